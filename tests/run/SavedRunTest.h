// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QProcess>
#include <fcntl.h>
#include <sys/stat.h>

#include "run/ZipRunFixture.h"
#include "settings/SaveSettings.h"
#include "support/SystemCallTrace.h"

// Runs of the built program ("/run /profile:P") on the profile that the test
// set up in the window and saved, directly or under strace.
class SavedRunTest : public ziprun::ZipRunTest {
protected:
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        ziprun::ZipRunTest::TearDown();
    }

    // Runs the saved profile "P" unattended, under strace with `straceArgs`
    // when given; its exit status (-1 when it did not end normally).
    int RunSaved(const QStringList& straceArgs = {}) {
        QStringList args{QStringLiteral("/run"), QStringLiteral("/profile:P")};
        QString command = testenv::builtProgram();
        if (!straceArgs.isEmpty()) {
            args = straceArgs + QStringList{command} + args;
            command = testenv::Strace();
        }
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setProcessEnvironment(env);
        program.start(command, args);
        EXPECT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(program.waitForFinished(120000)) << program.readAll().toStdString();
        said = QString::fromLocal8Bit(program.readAll());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // A file changed later than its copy: its time ten seconds ahead.
    static void Later(const QString& host) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(host).constData(), times, 0), 0);
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString said;
};
