// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ProgramEnd.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/RunOutcome.h"
#include "destinations/MailNotice.h"
#include "run/Vaultora_Main.h"
#include "vb/ErrorHandling.h"
#include "vb/FileNumbers.h"

namespace {
std::function<void()> endHook;
std::function<void()> runRollBack;
bool ended = false;
}  // namespace

void SetRunRollBack(std::function<void()> rollBack) { runRollBack = std::move(rollBack); }

void End() {
    // An e-mail notice on its way gets its minute first.
    WaitForMailNotice();
    ended = true;
    // A run at work ends here too: it commits nothing, and what it made
    // goes (an unfinished volume is kept below "undelivered").
    if (std::function<void()> rollBack = std::exchange(runRollBack, {}))
        vb::Quiet(rollBack);
    vb::Quiet([] { vb::CloseAll(); });
    // Nobody reads the window of an unattended run: a run that did not
    // complete says why where it was started.
    if (UnattendedStart())
        TellStandardErrorWhy();
    if (endHook) {
        endHook();
        return;
    }
    std::fflush(nullptr);
    // No destructors of static objects and no Qt shutdown: the program stops
    // here, in the middle of the run, as End does. The status tells how the
    // run went.
    std::_Exit(ExitStatus());
}

bool ProgramEnded() { return ended; }

void SetEndHookForTest(std::function<void()> hook) {
    endHook = std::move(hook);
    ended = false;
}
