// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/NRV_ShellAndWait.h"

#include <QThread>
#include <cmath>

#include "platform/Process.h"
#include "platform/TerminationRequest.h"
#include "vb/Clock.h"
#include "vb/DoEvents.h"
#include "vb/ErrorHandling.h"

qint32 fWait(qint32 ProcessId) {
    vb::Handler h(QStringLiteral("fWait of Modul NRV_ShellAndWait"), QStringLiteral("Common"));
    qint32 exitCode = 0;
    bool stillActive = false;
    // If this first query fails, stillActive stays false and the loop is never entered.
    h.Next(1, [&] { exitCode = platform::ProcessExitCode(ProcessId, &stillActive); });
    while (stillActive && !platform::TerminationRequested()) {
        vb::DoEvents();
        QThread::msleep(5);
        // Clearing the flag before each query means a query that fails ends the loop instead of
        // polling forever.
        stillActive = false;
        h.Next(2, [&] { exitCode = platform::ProcessExitCode(ProcessId, &stillActive); });
    }
    return exitCode;
}

bool fWaitSeconds(qint32 Seconds) {
    vb::Handler h(QStringLiteral("fWaitSeconds of Modul NRV_ShellAndWait"), QStringLiteral("Common"));
    bool passed = false;
    h.Try([&] {
        // Timed as Wait times it: from the time of day rounded to a whole
        // second, measured on the steady clock.
        const double now = vb::Timer();
        const qint64 startMs = vb::MonotonicMs();
        // For example, at now = 100.4 and Seconds = 3, the wait is (100 + 3 − 100.4) × 1000 = 2600
        // ms; at now = 100.6 it is 3400 ms.
        const double waitMs = (std::nearbyint(now) + double(Seconds) - now) * 1000.0;
        // The steady clock is used so that changing the time of day neither stretches nor cuts the
        // wait.
        while (double(vb::MonotonicMs() - startMs) < waitMs) {
            if (platform::TerminationRequested())
                return;
            vb::DoEvents();
            QThread::msleep(2);
        }
        vb::DoEvents();
        // A request that arrives during the last DoEvents still makes the wait count as not
        // passed.
        passed = !platform::TerminationRequested();
    });
    return passed;
}
