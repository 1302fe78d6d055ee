// SPDX-License-Identifier: GPL-3.0-or-later
// The program asked to end while a run stores a large file: the run is asked
// to stop, as Stop does, it rolls back, and only then does the program end.
#include <QDir>
#include <QTimer>

#include "RunHooks.h"
#include "ZipRunFixture.h"
#include "platform/ZipArchiveState.h"

using namespace ziprun;

namespace {

// A way to end the program, named for the test's name and for failure messages.
struct ExitWay {
    const char* name;
    std::function<void(frmMain_BackUp&)> exit;
};

// Google Test calls this to print a parameter in messages, instead of its raw bytes.
void PrintTo(const ExitWay& way, std::ostream* os) { *os << way.name; }

const ExitWay kExitWays[] = {
    {"menu bar Exit", [](frmMain_BackUp& f) { f.mnuExit1->trigger(); }},
    {"tray menu Exit", [](frmMain_BackUp& f) { f.mnuExit->trigger(); }},
    {"toolbar Exit", [](frmMain_BackUp& f) { f.tbTools_ButtonClick(QStringLiteral("Exit")); }},
    {"window closed", [](frmMain_BackUp& f) { f.close(); }},
};

class ExitDuringRun : public runhooks::RunReadsItselfTest, public ::testing::WithParamInterface<ExitWay> {
protected:
    // The runs' own working folders in the temporary folder.
    QStringList StagingFolders() const {
        // The Hidden flag is needed because the names begin with a dot.
        return QDir(temp).entryList({QStringLiteral(".vaultora-run-*")},
                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Each file at the destination with its bytes.
    QMap<QString, QByteArray> Destination() const {
        // Only the destination's own files are read, keyed by name; folders below it are not read.
        QMap<QString, QByteArray> files;
        for (const QString& name : FilesIn(dest))
            files.insert(name, testenv::readFile(dest + QLatin1Char('/') + name));
        return files;
    }

};

TEST_P(ExitDuringRun, EndsTheProgramOnceTheRunHasRolledBack) {
    // The earlier backup.
    AddSource(Win(WriteSource(QStringLiteral("small.txt"), QByteArray("small"))));
    // The first run makes an earlier backup; the stopped run must leave it exactly as it is.
    Run();
    const QMap<QString, QByteArray> earlier = Destination();
    ASSERT_FALSE(earlier.isEmpty());

    // Cleared so that the second run holds only the 24 MiB file. Exit is asked for while that file
    // is stored.
    f().List1->Clear();
    const QString big = WriteSource(QStringLiteral("big.bin"), Incompressible(24 << 20, 5));
    AddSource(Win(big));
    QString takenAtExit;
    bool runningAtExit = false;
    runhooks::WhileReading exitWhileStored(runhooks::WhileReading::Whole(big), [&](const QString&) {
        takenAtExit = f().txtTotalFiles->Text();
        runningAtExit = f().RunInProgress();
        GetParam().exit(f());
    });
    int ended = 0;
    bool endedInRun = true;
    QStringList stagingAtEnd;
    QMap<QString, QByteArray> destinationAtEnd;
    // Counts each end of the program, so ending twice fails the check for 1. It also records
    // whether a run, a working folder or a changed destination was still there at that moment.
    SetEndHookForTest([&] {
        ++ended;
        endedInRun = f().RunInProgress();
        stagingAtEnd = StagingFolders();
        destinationAtEnd = Destination();
    });

    // The whole run, the exit and the end hook all happen inside this call; the checks below read
    // what they recorded.
    f().tbTools_ButtonClick(QStringLiteral("Start"));

    ASSERT_TRUE(exitWhileStored.acted()) << "the file was never seen being stored";
    EXPECT_TRUE(runningAtExit);
    EXPECT_EQ(takenAtExit, "0") << "the exit came while the file was stored";
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(endedInRun) << "the program ended inside the run";
    EXPECT_TRUE(stagingAtEnd.isEmpty()) << stagingAtEnd.join(", ").toStdString();
    EXPECT_EQ(destinationAtEnd, earlier) << "the stopped run delivered nothing and left the earlier backup";
    EXPECT_EQ(Destination(), earlier);
    EXPECT_TRUE(TempIsClean());
    EXPECT_EQ(f().txtNews->Text(), LangText(120));
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitDuringRun, ::testing::ValuesIn(kExitWays),
                         [](const ::testing::TestParamInfo<ExitWay>& info) {
                             // Test names may not contain spaces, so "menu bar Exit" becomes
                             // "menubarExit".
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

}  // namespace
