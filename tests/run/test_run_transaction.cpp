// SPDX-License-Identifier: GPL-3.0-or-later
// A ZIP run as one transaction: the earlier backup stays whole until the new
// one is delivered, nothing of the user's is taken for the run's own, and what
// a killed run left is removed by the names it wrote down.
#include <QStandardPaths>
#include <QTimer>

#include "FaultSupport.h"
#include "ZipRunFixture.h"
#include "platform/FileSystem.h"
#include "platform/WorkJournal.h"
#include "support/SmallMount.h"
#include "settings/SaveSettings.h"

#include <unistd.h>
#include <utime.h>

using namespace ziprun;

namespace {

class RunTransactionTest : public ZipRunTest {
protected:
    // Earlier archives of the profile, last changed long ago, that a day
    // count of 1 retires.
    QStringList WriteEarlierBackup() {
        const QStringList old = {QStringLiteral("P_BackUp_d20000101__1.zip"), QStringLiteral("P_BackUp_d20000101__1.zip.log"),
                                 QStringLiteral("P_BackUp_d20000101__2.zip")};
        for (const QString& n : old) {
            testenv::writeFile(dest + QLatin1Char('/') + n, QByteArray("earlier backup ") + n.toUtf8());
            struct utimbuf longAgo {946684800, 946684800};
            ::utime(QFile::encodeName(dest + QLatin1Char('/') + n).constData(), &longAgo);
        }
        f().chkDeleteArchive->setValue(1);
        f().txtDeleteArchive->setText(QStringLiteral("1"));
        return old;
    }
    bool AllThere(const QStringList& names) const {
        for (const QString& n : names)
            if (!QFileInfo::exists(dest + QLatin1Char('/') + n))
                return false;
        return true;
    }
    // Nothing of the run is left in the temporary folder but what the user
    // had there.
    QStringList TempLeftovers() const {
        QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("undelivered"));
        return left;
    }
};

// The earlier archives go only after a run that delivered its last volume,
// stored something and left nothing out; never after a run of new and
// changed files only.
TEST_F(RunTransactionTest, TheEarlierBackupStaysUntilARunHasDeliveredAWholeNewOne) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool earlierGone;
        int volumes;   // this run's volumes at the destination
    };
    const Case cases[] = {
        {"a complete run", [] {}, true, 3},
        {"stopped after its first volume",
         [this] {
             QObject::connect(f().txtTotalFiles, &ui::VbTextBox::Change, f().txtTotalFiles, [this] {
                 if (f().txtTotalFiles->Text() == QStringLiteral("3"))
                     f().cmdCancelBackUp_Click();
             });
         },
         false, 1},
        {"a file that could not be read",
         [this] {
             const QString locked = WriteSource(QStringLiteral("f9.txt"), "unreadable");
             ::chmod(QFile::encodeName(locked).constData(), 0);
         },
         false, 3},
        {"new and changed files only", [this] { f().optNewOnly->setValue(true); }, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QStringList earlier = WriteEarlierBackup();
        for (int i = 0; i < 5; ++i)
            WriteSource(QStringLiteral("f%1.txt").arg(i), QByteArray("file ") + QByteArray::number(i));
        AddSource(Win(src) + QStringLiteral("\\*.*"));
        f().chkMaxFiles->setValue(1);
        f().txtMaxFiles->setText(QStringLiteral("2"));
        c.arrange();
        {
            faults::ReadLikeAUser asAUser;
            Run();
        }
        EXPECT_EQ(AllThere(earlier), !c.earlierGone);
        for (const QString& n : earlier)
            EXPECT_EQ(QFileInfo::exists(dest + QLatin1Char('/') + n), !c.earlierGone) << n.toStdString();
        EXPECT_EQ(FilesIn(dest, QStringLiteral("P_BackUp_d2*__*.zip")).size() - (c.earlierGone ? 0 : 2), c.volumes);
        EXPECT_EQ(TempLeftovers(), QStringList());
        TearDown();
    }
}

// A run that stores nothing (its only new file is larger than a volume)
// delivers no archive and leaves the earlier ones.
TEST_F(RunTransactionTest, ARunThatStoresNothingDeliversNoArchiveAndDeletesNothing) {
    const QStringList earlier = WriteEarlierBackup();
    WriteSource(QStringLiteral("big.bin"), Incompressible(2 * 1048576, 7));
    AddSource(Win(src) + QStringLiteral("\\*.*"));
    f().chkMaxZIPsize->setValue(1);
    f().txtMaxZIPsize->setText(QStringLiteral("1"));

    Run();

    EXPECT_TRUE(AllThere(earlier));
    EXPECT_EQ(FilesIn(dest).size(), earlier.size()) << FilesIn(dest).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(CurrentRunOutcome(), RunOutcome::Incomplete);
    EXPECT_EQ(TempLeftovers(), QStringList());
}

// A file that appears under the volume's name at the destination while the
// run works is not replaced: the volume takes the next free number.
TEST_F(RunTransactionTest, ANameTakenAtTheDestinationDuringTheRunIsNotReplaced) {
    for (int i = 0; i < 3; ++i)
        WriteSource(QStringLiteral("f%1.txt").arg(i), QByteArray("file ") + QByteArray::number(i));
    AddSource(Win(src) + QStringLiteral("\\*.*"));
    const QString planted = dest + QLatin1Char('/') + TodaysName(1);
    QObject::connect(f().txtTotalFiles, &ui::VbTextBox::Change, f().txtTotalFiles, [&] {
        if (!QFileInfo::exists(planted))
            testenv::writeFile(planted, QByteArray("another run's archive"));
    });

    Run();

    EXPECT_EQ(testenv::readFile(planted), QByteArray("another run's archive"));
    const ZipListing z = ReadWithPython(dest + QLatin1Char('/') + TodaysName(2));
    EXPECT_TRUE(z.readable);
    EXPECT_EQ(z.entries.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(dest + QLatin1Char('/') + TodaysName(2) + QStringLiteral(".log")));
    EXPECT_TRUE(ErrorLog().contains(TodaysName(2))) << ErrorLog().toStdString() << FilesIn(dest).join(" ").toStdString();
}

// The user's files in the temporary folder are never the run's: not one
// under the working archive's name (neither merged nor deleted), nor files
// named like the registry export or the folder of split pieces.
TEST_F(RunTransactionTest, TheUsersFilesInTheTemporaryFolderAreLeftAlone) {
    const QStringList users = {TodaysName(1), TodaysName(1) + QStringLiteral(".log"), QStringLiteral("Windows_registry.txt"),
                               QStringLiteral("20190101registry.reg"), QStringLiteral("splitfile"),
                               QStringLiteral(".vaultora-copy-abcdef")};
    for (const QString& n : users)
        testenv::writeFile(temp + QLatin1Char('/') + n, QByteArray("the user's ") + n.toUtf8());
    WriteSource(QStringLiteral("a.txt"), QByteArray("a"));
    AddSource(Win(src) + QStringLiteral("\\*.*"));

    Run();

    for (const QString& n : users)
        EXPECT_EQ(testenv::readFile(temp + QLatin1Char('/') + n), QByteArray("the user's ") + n.toUtf8()) << n.toStdString();
    QStringList left = TempLeftovers();
    std::sort(left.begin(), left.end());
    QStringList expected = users;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    const ZipListing z = ReadWithPython(dest + QLatin1Char('/') + TodaysName(1));
    ASSERT_TRUE(z.readable);
    ASSERT_EQ(z.entries.size(), 1);
    EXPECT_TRUE(z.entries[0].name.endsWith(QStringLiteral("/a.txt")));
}

// What a killed run of the profile wrote down in its journal is removed at
// the next run's start; what a killed run of another profile made, and
// files of the same shape the program did not make, stay.
TEST_F(RunTransactionTest, TheNextRunRemovesWhatAKilledRunOfTheProfileWroteDown) {
    const QString staged = temp + QStringLiteral("/.vaultora-run-k1lled");
    testenv::writeFile(staged + QStringLiteral("/") + TodaysName(1), QByteArray("clear copy of the user's files"));
    const QString hiddenCopy = dest + QStringLiteral("/sub/.vaultora-copy-k1lled");
    testenv::writeFile(hiddenCopy, QByteArray("partial copy"));
    const QString othersStaged = temp + QStringLiteral("/.vaultora-run-others");
    testenv::writeFile(othersStaged + QStringLiteral("/x.zip"), QByteArray("another profile's"));
    const QString usersLookAlike = temp + QStringLiteral("/.vaultora-run-mine00");
    testenv::writeFile(usersLookAlike + QStringLiteral("/keep.txt"), QByteArray("the user's"));
    auto journal = [](const QString& owner, const QList<QPair<char, QString>>& entries) {
        QByteArray text;
        for (const auto& e : entries) {
            const QByteArray path = QFile::encodeName(e.second);
            text += e.first + QByteArray(" ") + QByteArray::number(path.size()) + ':' + path + '\n';
        }
        // A line cut short by the kill ends the journal.
        text += "F 99:/cut";
        QDir().mkpath(platform::WorkJournal::Folder());
        testenv::writeFile(platform::WorkJournal::Folder() + QLatin1Char('/') + owner.toUtf8().toHex() +
                               QStringLiteral("-999999.journal"),
                           text);
    };
    journal(QStringLiteral("P"), {{'D', staged}, {'F', hiddenCopy}});
    journal(QStringLiteral("Q"), {{'D', othersStaged}});
    WriteSource(QStringLiteral("a.txt"), QByteArray("a"));
    AddSource(Win(src) + QStringLiteral("\\*.*"));

    Run();

    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_FALSE(QFileInfo::exists(hiddenCopy));
    EXPECT_TRUE(QFileInfo::exists(othersStaged + QStringLiteral("/x.zip")));
    EXPECT_TRUE(QFileInfo::exists(usersLookAlike + QStringLiteral("/keep.txt")));
    // The run's own journal ended with it; the other profile's waits for its
    // own next run.
    EXPECT_EQ(QDir(platform::WorkJournal::Folder()).entryList(QDir::Files),
              QStringList{QStringLiteral("51-999999.journal")});
    EXPECT_TRUE(QFileInfo::exists(dest + QLatin1Char('/') + TodaysName(1)));
}

// An appending run replaces its own day's archive, and only while it is the
// file the run copied in: one rewritten meanwhile stays, and the run's
// archive goes to the next free number.
TEST_F(RunTransactionTest, AnAppendingRunReplacesOnlyTheArchiveItExtended) {
    WriteSource(QStringLiteral("a.txt"), QByteArray("a"));
    AddSource(Win(src) + QStringLiteral("\\*.*"));
    f().chkAppendArchive->setValue(1);
    Run();
    const QString day = dest + QLatin1Char('/') + TodaysName();
    ASSERT_EQ(ReadWithPython(day).entries.size(), 1);

    WriteSource(QStringLiteral("b.txt"), QByteArray("b"));
    Run();
    EXPECT_EQ(ReadWithPython(day).entries.size(), 2);   // extended in place

    WriteSource(QStringLiteral("c.txt"), QByteArray("c"));
    QObject::connect(f().txtTotalFiles, &ui::VbTextBox::Change, f().txtTotalFiles, [&] {
        testenv::writeFile(day, QByteArray("rewritten by someone else"));
    });
    Run();
    EXPECT_EQ(testenv::readFile(day), QByteArray("rewritten by someone else"));
    const ZipListing next = ReadWithPython(dest + QLatin1Char('/') + TodaysName(1));
    EXPECT_TRUE(next.readable);
    EXPECT_EQ(next.entries.size(), 3);
}

}  // namespace

namespace {

// The order of the system calls of a run through the built program, as
// strace records them: every delivered file is synced under its hidden name
// before it gets its own, its folder is synced after that, and only then are
// the archive flags committed (the settings database synced) and the earlier
// archives deleted.
TEST_F(RunTransactionTest, WhatARunDeliversIsDurableBeforeAnythingIsDeletedOrRecorded) {
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QStringList earlier = WriteEarlierBackup();
    for (int i = 0; i < 3; ++i)
        WriteSource(QStringLiteral("f%1.txt").arg(i), QByteArray("file ") + QByteArray::number(i));
    AddSource(Win(src) + QStringLiteral("\\*.*"));
    f().chkMaxFiles->setValue(1);
    f().txtMaxFiles->setText(QStringLiteral("2"));
    Save_Settings();
    const QString trace = testenv::tempDir(QStringLiteral("trace")) + QStringLiteral("/calls");

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral("strace"),
                  {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-s"),
                   QStringLiteral("4096"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                   QStringLiteral("trace=fdatasync,fsync,rename,renameat,renameat2,link,linkat,unlink,unlinkat"),
                   testenv::builtProgram(), QStringLiteral("/run"), QStringLiteral("/profile:P"),
                   QStringLiteral("/dir:") + Win(dest) + "\\"});
    ASSERT_TRUE(program.waitForFinished(180000)) << program.readAll().toStdString();
    ASSERT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    EXPECT_FALSE(AllThere(earlier));

    QStringList calls;
    for (const QByteArray& line : testenv::readFile(trace).split('\n'))
        if (!line.contains("unfinished") && !line.contains("resumed") && line.contains(" = 0"))
            calls << QString::fromUtf8(line);
    auto first = [&](const std::function<bool(const QString&)>& is, qsizetype from = 0) {
        for (qsizetype i = from; i < calls.size(); ++i)
            if (is(calls[i]))
                return i;
        return qsizetype(-1);
    };
    const QString destFolder = QFileInfo(dest).canonicalFilePath();
    qsizetype lastFolderSync = -1;
    int delivered = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QString& c = calls[i];
        if (!c.contains(QStringLiteral("rename")) || !c.contains(QStringLiteral("/.vaultora-deliver-")))
            continue;
        ++delivered;
        // renameat2(AT_FDCWD<...>, "<hidden>", AT_FDCWD<...>, "<target>", ...)
        const qsizetype q = c.indexOf(QLatin1Char('"'));
        const QString hidden = c.mid(q + 1, c.indexOf(QLatin1Char('"'), q + 1) - q - 1);
        const qsizetype synced = first([&](const QString& s) {
            return (s.contains(QStringLiteral("fdatasync(")) || s.contains(QStringLiteral("fsync("))) &&
                   s.contains(QLatin1Char('<') + hidden + QLatin1Char('>'));
        });
        EXPECT_TRUE(synced >= 0 && synced < i) << c.toStdString();
        const qsizetype folder = first(
            [&](const QString& s) {
                return s.contains(QStringLiteral("fsync(")) && s.contains(QLatin1Char('<') + destFolder + QLatin1Char('>'));
            },
            i);
        EXPECT_GT(folder, i) << c.toStdString();
        lastFolderSync = std::max(lastFolderSync, folder);
    }
    EXPECT_EQ(delivered, 4);   // two volumes and their logs
    const qsizetype flags = first(
        [](const QString& s) {
            return (s.contains(QStringLiteral("fsync(")) || s.contains(QStringLiteral("fdatasync("))) &&
                   s.contains(QStringLiteral("settings.db"));
        },
        lastFolderSync);
    EXPECT_GT(flags, lastFolderSync);
    const qsizetype retired = first([&](const QString& s) {
        return s.contains(QStringLiteral("unlink")) && s.contains(QStringLiteral("P_BackUp_d20000101"));
    });
    EXPECT_GT(retired, flags);
}

}  // namespace

namespace {

// The destination's file system goes away during a run (an unmount that
// leaves the mount point as a plain folder of the disk below): nothing more
// is written there; the run takes it as a medium that was removed, and
// unattended keeps the volume below "undelivered" with status 1.
// A destination on a medium of its own that a test takes away during the run.
class MediumGoneTest : public RunTransactionTest {
protected:
    void TearDown() override {
        mount.reset();
        RunTransactionTest::TearDown();
    }
    // The destination on a tmpfs of its own; false where none can be mounted.
    bool BackUpToAMedium() {
        medium = testenv::tempDir(QStringLiteral("medium"));
        mount = std::make_unique<testenv::SmallMount>(medium, "size=8m");
        if (!mount->ok())
            return false;
        dest = medium + QStringLiteral("/backup");
        QDir().mkpath(dest);
        f().txtPathBackUp->setText(Win(dest));
        return true;
    }
    // The medium is unmounted (lazily: the folder stays) once the run has
    // taken this many files.
    void TakeTheMediumAwayAfter(const QString& files) {
        QObject::connect(f().txtTotalFiles, &ui::VbTextBox::Change, f().txtTotalFiles, [this, files] {
            if (f().txtTotalFiles->Text() == files && mount)
                mount.reset();
        });
    }
    // Runs; the run finds the medium gone, writes nothing more into the plain
    // folder left behind, says so, and asks for a new medium (nobody answers).
    void RunUntilTheMediumIsGone() {
        Run();
        EXPECT_TRUE(ProgramEnded());
        EXPECT_TRUE(QDir(medium).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "written into the plain folder left behind";
        EXPECT_TRUE(ErrorLog().contains(QStringLiteral("medium was removed during the run"))) << ErrorLog().toStdString();
        EXPECT_EQ(CurrentRunOutcome(), RunOutcome::Incomplete);
    }

    QString medium;
    std::unique_ptr<testenv::SmallMount> mount;
};

TEST_F(MediumGoneTest, ADestinationWhoseMediumWentAwayGetsNothingMore) {
    if (!BackUpToAMedium())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
    for (int i = 0; i < 3; ++i)
        WriteSource(QStringLiteral("f%1.txt").arg(i), QByteArray("file ") + QByteArray::number(i));
    AddSource(Win(src) + QStringLiteral("\\*.*"));
    f().chkMaxFiles->setValue(1);
    f().txtMaxFiles->setText(QStringLiteral("1"));
    TakeTheMediumAwayAfter(QStringLiteral("2"));

    RunUntilTheMediumIsGone();
    const QStringList kept = QDir(temp + QStringLiteral("/undelivered")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(UnzipTestPasses(temp + QStringLiteral("/undelivered/") + kept[0] + QLatin1Char('/') + TodaysName(2)));
}

// The same in copy mode: the folders after the one at work are not built in
// the plain folder left behind.
TEST_F(MediumGoneTest, ACopyToAMediumThatWentAwayBuildsNoFolderThere) {
    if (!BackUpToAMedium())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
    f().optBuMode(1)->setValue(true);
    f().chkInclSubDirStruct->setValue(1);
    for (int i = 0; i < 3; ++i) {
        WriteSource(QStringLiteral("d%1/f.txt").arg(i), QByteArray("file ") + QByteArray::number(i));
        AddSource(Win(src) + QStringLiteral("\\d%1\\*.*").arg(i));
    }
    TakeTheMediumAwayAfter(QStringLiteral("1"));

    RunUntilTheMediumIsGone();
}

}  // namespace
