// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/RunOutcome.h"

#include <QSet>
#include <algorithm>
#include <cstdio>

#include "common/Globals.h"
#include "common/NRV_ErrorLog.h"
#include "platform/Paths.h"

namespace {

// Within a start the outcome only rises, until ResetRunOutcome.
RunOutcome g_outcome = RunOutcome::Complete;
// ResetRunOutcome leaves this count alone, so a run compares the values from its start and its
// end.
int g_notBackedUp = 0;

// The error lines (by their number in this start) that went to standard
// error already.
QSet<qsizetype> g_told;
bool g_summaryWritten = false;

// std::max works because the enum values rise with severity: Incomplete (1) reported after NotRun
// (2) keeps 2.
void Raise(RunOutcome o) { g_outcome = std::max(g_outcome, o); }

}  // namespace

void ReportNotBackedUp(const QString& label, int erl, int errNumber, const QString& description,
                       const QString& what) {
    Raise(RunOutcome::Incomplete);
    ++g_notBackedUp;
    // A description that names the file already is not followed by it again.
    const QString text = description.isEmpty()      ? what
                         : description.contains(what) ? description
                                                      : description + QStringLiteral(": ") + what;
    WriteErrorLog(false, ProgramName, label, erl, errNumber, text);
}

void MarkIncomplete() {
    Raise(RunOutcome::Incomplete);
    ++g_notBackedUp;
}

int NotBackedUpReports() { return g_notBackedUp; }

void ReportCouldNotRun(const QString& label, int erl, int errNumber, const QString& reason) {
    Raise(RunOutcome::NotRun);
    WriteErrorLog(false, ProgramName, label, erl, errNumber, reason);
    // The line just written is count − 1 among this start's lines; remembering it keeps
    // TellStandardErrorWhy from repeating the reason.
    g_told.insert(ErrorLinesWritten().count - 1);
    // Whoever started the program unattended reads why on standard error.
    std::fprintf(stderr, "%s: %s\n", ProgramName.toLocal8Bit().constData(), reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

void TellStandardErrorWhy() {
    if (g_summaryWritten || g_outcome == RunOutcome::Complete)
        return;
    g_summaryWritten = true;
    const ErrorLinesOfThisStart lines = ErrorLinesWritten();
    QStringList untold;
    for (qsizetype i = 0; i < lines.first.size(); ++i)
        if (!g_told.contains(i))
            untold << lines.first.at(i);
    // These are lines counted but not kept in first, e.g. count 25 with 20 kept gives 5.
    const qsizetype notKept = lines.count - lines.first.size();
    // A run that is not complete but has told nothing still gets the summary, even with zero
    // lines.
    if (untold.isEmpty() && notKept == 0 && !g_told.isEmpty())
        return;   // what there was to tell is told
    QString log;
    // If converting the path fails, the log name stays empty and the summary is still written.
    vb::Quiet([&] { log = platform::ToHost(ErrorLogPath()); });
    QString text = QStringLiteral("%1: the run ended with status %2; ").arg(ProgramName).arg(int(g_outcome));
    if (lines.count == 0)
        text += QStringLiteral("it wrote nothing to the error log %1\n").arg(log);
    else
        text += QStringLiteral("it wrote %1 line%2 to the error log %3:\n")
                    .arg(lines.count)
                    .arg(lines.count == 1 ? QString() : QStringLiteral("s"), log);
    for (const QString& line : untold)
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    if (notKept > 0)
        text += QStringLiteral("  ... and %1 more line%2 there\n").arg(notKept).arg(notKept == 1 ? QString() : QStringLiteral("s"));
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

RunOutcome CurrentRunOutcome() { return g_outcome; }

int ExitStatus() { return int(g_outcome); }

// Only the outcome is reset; the count, the told lines and the summary flag are kept.
void ResetRunOutcome() { g_outcome = RunOutcome::Complete; }
