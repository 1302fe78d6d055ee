// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

// Starting programs (VB's Shell) and asking for their end.
namespace platform {

// Window styles of Shell (accepted; a Linux program places its own window).
enum ShellWindowStyle : int {
    vbHide = 0,
    vbNormalFocus = 1,
    vbMinimizedFocus = 2,
    vbMaximizedFocus = 3,
    vbNormalNoFocus = 4,
    vbMinimizedNoFocus = 6,
};

// The exit code that ProcessExitCode gives while the program still runs.
constexpr int kStillActive = 259;

// How a Windows command line is taken apart: the program and its arguments.
struct CommandLine {
    QString program;  // host path
    QStringList arguments;
};
// A quoted program path ends at its closing quote. An unquoted one ends at the
// first blank after which the text so far names an existing file, trying each
// blank in turn as Windows does; when no prefix names a file it ends at the
// first blank. The rest is split into arguments by the Windows rules (blanks
// separate, double quotes group, backslashes escape only before a quote).
CommandLine ParseCommandLine(const QString& windowsCommandLine);

// Starts the program of the command line directly (never through a shell) and
// returns its process id. Like VB's Shell it raises vb::VbError when the
// program cannot be started: 53 File not found, 70 Permission denied, 5 for an
// empty command or a file that is no program. The program's standard input is
// /dev/null; its output goes where ours goes. It runs in a process group of
// its own (the group's id is its process id), which the programs it starts
// join unless they leave it. It goes on running when this program ends.
qint64 Shell(const QString& windowsCommandLine, int windowStyle = vbMinimizedFocus);

// For a program started by Shell: still running? For another process id:
// whether such a process exists.
bool ProcessRunning(qint64 pid);
// The exit code of a program started by Shell once it has ended (killed by a
// signal: 128 + the signal number), with *stillActive false; while it runs
// kStillActive with *stillActive true. A process id that Shell did not start:
// 0 with *stillActive false.
int ProcessExitCode(qint64 pid, bool* stillActive);
// For a program that Shell started: whether any process of its group still
// runs (the program itself, or a program it started that is still in the
// group, also once the program has ended). False for any other process id.
bool ProgramGroupRunning(qint64 pid);

// What ending a program's group came to.
struct GroupEnd {
    bool ended = true;     // nothing of the group runs any more
    bool killed = false;   // it did not end within the grace period: SIGKILL
    QStringList members;   // "name (pid)" of each process of the group that ran when asked
};

// Ends a program that Shell started together with every process of its
// group: SIGTERM (and SIGCONT, for a stopped one) to the group, a wait of up
// to graceMs for all of it to end, and then SIGKILL to what is left and a
// short wait for that. Events run while it waits. Nothing happens for a
// group of which nothing runs, or a process id that Shell did not start.
GroupEnd EndProgramGroup(qint64 pid, int graceMs);

}  // namespace platform
