// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <functional>
#include <unistd.h>

#include "support/ErrorOf.h"
#include "support/TestEnv.h"
#include "platform/Process.h"
#include "vb/VbError.h"

using namespace platform;

namespace {

QString windowsPath(QString host) { return "Z:" + host.replace('/', '\\'); }

QString writeScript(const QString& hostPath, const QByteArray& body, bool executable = true) {
    testenv::writeFile(hostPath, "#!/bin/sh\n" + body);
    QFile::setPermissions(hostPath, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               : QFile::ReadOwner | QFile::WriteOwner);
    return hostPath;
}

// Polls the exit code the way a waiting caller does; -1 after 20 s.
int waitForExit(qint64 pid) {
    QElapsedTimer t;
    t.start();
    bool active = true;
    int code = 0;
    while (t.elapsed() < 20000) {
        code = ProcessExitCode(pid, &active);
        if (!active)
            return code;
        usleep(10000);
    }
    return -1;
}

using testenv::errorOf;

}  // namespace

TEST(Process, CommandLinesAreTakenApartLikeWindowsDoes) {
    const QString dir = testenv::tempDir("cmdline");
    writeScript(dir + "/my tools/run job.sh", "exit 0\n");
    writeScript(dir + "/plain.sh", "exit 0\n");
    const QString w = windowsPath(dir);
    struct Case {
        QString line;
        QString program;
        QStringList args;
    } cases[] = {
        // unquoted: the shortest prefix that names a file, blank by blank
        {w + "\\my tools\\run job.sh -x y", dir + "/my tools/run job.sh", {"-x", "y"}},
        {w + "\\plain.sh ", dir + "/plain.sh", {}},  // empty arguments leave a trailing blank
        // no prefix names a file: split at the first blank
        {w + "\\missing prog.sh a", dir + "/missing", {"prog.sh", "a"}},
        // quoted program path
        {"\"" + w + "\\my tools\\run job.sh\" \"two words\" three", dir + "/my tools/run job.sh", {"two words", "three"}},
        // the argument rules: quotes group, backslashes escape only before a quote
        {w + "\\plain.sh C:\\Data\\ \"C:\\My Files\\\\\" a\\\"b \"x\"\"y\" \"\"", dir + "/plain.sh",
         {"C:\\Data\\", "C:\\My Files\\", "a\"b", "x\"y", ""}},
        {"   " + w + "\\plain.sh\t$HOME;rm *", dir + "/plain.sh", {"$HOME;rm", "*"}},
        // a bare name is looked up on the search path
        {"sh -c true", QStandardPaths::findExecutable("sh"), {"-c", "true"}},
    };
    for (const Case& c : cases) {
        const CommandLine cl = ParseCommandLine(c.line);
        EXPECT_EQ(cl.program, c.program) << c.line.toStdString();
        EXPECT_EQ(cl.arguments, c.args) << c.line.toStdString();
    }
}

TEST(Process, ShellStartsTheProgramItselfAndItsExitCodeIsKnown) {
    const QString dir = testenv::tempDir("shell");
    const QString out = dir + "/args.txt";
    const QString script = writeScript(dir + "/job with blank.sh",
                                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$1\"; done\nexit 3\n");
    // No shell ever sees the command: "$HOME" and ";" reach the program as they are.
    const qint64 pid = Shell(windowsPath(script) + " " + out + " \"two words\" $HOME;exit", vbNormalFocus);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitForExit(pid), 3);
    EXPECT_EQ(ProcessExitCode(pid, nullptr), 3);  // asked again: still known
    EXPECT_FALSE(ProcessRunning(pid));
    EXPECT_EQ(testenv::readFile(out), (out + "\ntwo words\n$HOME;exit\n").toUtf8());
}

TEST(Process, RunningProgramIsStillActiveUntilItEnds) {
    const QString dir = testenv::tempDir("running");
    const QString script = writeScript(dir + "/wait.sh", "exec sleep 30\n");
    const qint64 pid = Shell(windowsPath(script), vbHide);
    bool active = false;
    EXPECT_EQ(ProcessExitCode(pid, &active), kStillActive);
    EXPECT_TRUE(active);
    EXPECT_TRUE(ProcessRunning(pid));
    ::kill(pid_t(pid), SIGKILL);
    EXPECT_EQ(waitForExit(pid), 128 + SIGKILL);
    EXPECT_FALSE(ProcessRunning(pid));
}

TEST(Process, UnknownProcessIdsAndProgramsThatCannotStart) {
    bool active = true;
    EXPECT_EQ(ProcessExitCode(999999999, &active), 0);
    EXPECT_FALSE(active);
    EXPECT_EQ(ProcessExitCode(0, &active), 0);
    EXPECT_FALSE(ProcessRunning(999999999));

    const QString dir = testenv::tempDir("nostart");
    writeScript(dir + "/notexec.sh", "exit 0\n", false);
    testenv::writeFile(dir + "/noprogram", "plain text, no program\n");
    QFile::setPermissions(dir + "/noprogram", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(errorOf([&] { Shell(windowsPath(dir + "/missing.exe") + " /x", vbNormalFocus); }), 53);
    EXPECT_EQ(errorOf([&] { Shell(windowsPath(dir + "/notexec.sh"), vbNormalFocus); }), 70);
    EXPECT_EQ(errorOf([&] { Shell(windowsPath(dir + "/noprogram"), vbNormalFocus); }), 5);
    EXPECT_EQ(errorOf([&] { Shell(windowsPath(dir), vbNormalFocus); }), 5);
    EXPECT_EQ(errorOf([&] { Shell("   ", vbNormalFocus); }), 5);
}

namespace {

// Whether the process runs: it exists and has not ended (an ended process
// that nobody has collected yet counts as gone).
bool runs(pid_t pid) {
    const QByteArray stat = testenv::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

pid_t pidFrom(const QString& file) {
    QElapsedTimer t;
    t.start();
    while (testenv::readFile(file).trimmed().isEmpty() && t.elapsed() < 10000)
        usleep(10000);
    return pid_t(testenv::readFile(file).trimmed().toInt());
}

}  // namespace

// A program runs in a process group of its own with what it starts; ending
// it ends all of that: with SIGTERM, or with SIGKILL after the grace period
// when SIGTERM is ignored, also when the program itself is gone already and
// only what it started is left.
TEST(Process, EndingAProgramEndsItsWholeProcessGroup) {
    struct Case {
        const char* what;
        QByteArray prefix;       // before the child is started
        bool waitsForChild;      // the program waits for its child, else it ends
        bool killed;
    } const cases[] = {
        {"a script waiting on its child", "", true, false},
        {"a script and child that ignore SIGTERM", "trap '' TERM\n", true, true},
        {"only the child left", "", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::tempDir(QStringLiteral("group%1").arg(n++));
        // The child writes its own process id and becomes the sleep.
        const QString script = writeScript(
            dir + "/job.sh",
            c.prefix + "/bin/sh -c 'echo $$ > \"$1\"; exec sleep 600' sh '" + (dir + "/child").toUtf8() + "'" +
                (c.waitsForChild ? "\n" : " &\nexit 0\n"));
        const qint64 pid = Shell(windowsPath(script), vbHide);
        const pid_t child = pidFrom(dir + "/child");
        ASSERT_GT(child, 0);
        EXPECT_EQ(::getpgid(pid_t(pid)), pid_t(pid)) << "a group of its own";
        EXPECT_EQ(::getpgid(child), pid_t(pid)) << "what it starts joins it";
        if (!c.waitsForChild) {
            EXPECT_EQ(waitForExit(pid), 0);
        }
        EXPECT_TRUE(ProgramGroupRunning(pid));

        const GroupEnd end = EndProgramGroup(pid, c.killed ? 300 : 10000);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.killed, c.killed);
        EXPECT_TRUE(end.members.contains(QStringLiteral("sleep (%1)").arg(child))) << end.members.join(", ").toStdString();
        EXPECT_EQ(end.members.size(), c.waitsForChild ? 2 : 1) << end.members.join(", ").toStdString();
        EXPECT_FALSE(runs(child));
        EXPECT_FALSE(ProgramGroupRunning(pid));
        EXPECT_FALSE(ProcessRunning(pid));

        // Nothing left to end: nothing happens.
        const GroupEnd again = EndProgramGroup(pid, 300);
        EXPECT_TRUE(again.ended);
        EXPECT_TRUE(again.members.isEmpty());
    }
    EXPECT_FALSE(ProgramGroupRunning(999999999));
    EXPECT_TRUE(EndProgramGroup(999999999, 300).members.isEmpty());
}
