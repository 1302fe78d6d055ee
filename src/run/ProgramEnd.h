// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

// VB's End statement: the program stops at once, in the middle of whatever
// it was doing. Open file numbers are closed first. The exit status is the
// outcome of the run (see common/RunOutcome.h); an unattended run that did
// not complete writes why to standard error first (TellStandardErrorWhy).
//
// Tests replace the stop with a hook; End() then returns, and the code after
// each call of End() leaves its procedure when ProgramEnded() is true, so an
// in-process run ends as the program would.
void End();
bool ProgramEnded();

// What a run at work undoes when the program ends in its middle (the new-medium
// prompt cancelled, the session ending): set by the run as it starts, cleared
// as it ends. End() runs it before the program stops.
void SetRunRollBack(std::function<void()> rollBack);

// An empty hook restores the real end of the process; the flag is cleared.
void SetEndHookForTest(std::function<void()> hook);
