// SPDX-License-Identifier: GPL-3.0-or-later
// A copy-mode run and a two-way synchronisation killed (kill -9, by strace as
// the run enters a chosen system call) while a large file replaces its older
// copy: the older copy stays whole, and the next run leaves no working file
// anywhere in the destination tree or the source, while the user's own files
// named like the working files stay as they are.
#include <QDirIterator>
#include <QRandomGenerator>

#include "run/SavedRunTest.h"

using namespace ziprun;

namespace {

class CopyRunKilled : public SavedRunTest {
protected:
    // The names below `root` that start as the program's working files do,
    // relative to it.
    static QStringList WorkingNames(const QString& root) {
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().startsWith(QLatin1String(".vaultora-")))
                out << path.mid(root.size() + 1);
        }
        out.sort();
        return out;
    }
    static QByteArray Noise(qsizetype size, quint32 seed) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator gen(seed);
        gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return bytes;
    }
};

}  // namespace

TEST_F(CopyRunKilled, TheNextRunLeavesNoWorkingFileAndTheOlderCopyWasWhole) {
    if (testenv::Strace().isEmpty())
        GTEST_SKIP() << "strace cannot trace here";
    struct Moment {
        const char* name;
        int mode;               // optBuMode: 1 copy, 2 synchronisation both ways (the copy goes back into the source)
        const char* syscalls;   // killed as the run enters the first of these
    } const moments[] = {
        {"copy mode: the new copy just made, empty", 1, "copy_file_range"},
        {"copy mode: written, not yet synced", 1, "fdatasync"},
        {"copy mode: synced, about to replace the older copy", 1, "rename,renameat,renameat2"},
        {"synchronisation: the copy into the source just made, empty", 2, "copy_file_range"},
        {"synchronisation: about to replace the source's older file", 2, "rename,renameat,renameat2"},
    };
    const QByteArray older = Noise(16 << 20, 1), newer = Noise(24 << 20, 2);
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        SetUp();
        const QString target = testenv::tempDir(QStringLiteral("target"));
        const QString root = m.mode == 1 ? dest + src : target;   // where the copies of the source go
        WriteSource(QStringLiteral("sub/big.bin"), older);
        f().optBuMode(m.mode)->setValue(true);
        f().chkInclSubDirStruct->setValue(1);
        if (m.mode == 1) {
            AddSource(Win(src + QStringLiteral("/sub")) + QStringLiteral("\\*.*"));
        } else {
            f().txtSourceSync->setText(Win(src));
            f().txtDestinySync->setText(Win(target));
            f().chkSyncSubDirs->setValue(1);
            f().chkSyncBothDirections->setValue(1);
        }
        Save_Settings();
        ASSERT_EQ(RunSaved(), 0) << said.toStdString();

        // The user's own files under working-like names, at the top of each
        // tree and beside the copy.
        const QStringList mine{QStringLiteral(".vaultora-copy-abcdef"), QStringLiteral("sub/.vaultora-copy-abcdef")};
        for (const QString& r : mine) {
            testenv::writeFile(root + QLatin1Char('/') + r, QByteArray("mine"));
            testenv::writeFile(src + QLatin1Char('/') + r.section(QLatin1Char('/'), -1), QByteArray("mine"));
        }
        // The large file changes: in the source for copy mode, at the
        // destination for the synchronisation, which copies it back.
        const QString changed = (m.mode == 1 ? src : target) + QStringLiteral("/sub/big.bin");
        const QString replaced = (m.mode == 1 ? root : src) + QStringLiteral("/sub/big.bin");
        testenv::writeFile(changed, newer);
        Later(changed);
        EXPECT_EQ(RunSaved({QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                            QStringLiteral("-e"), QStringLiteral("trace=") + QLatin1String(m.syscalls),
                            QStringLiteral("-e"),
                            QStringLiteral("inject=") + QLatin1String(m.syscalls) + QStringLiteral(":signal=KILL")}),
                  -1)
            << said.toStdString();
        EXPECT_TRUE(testenv::readFile(replaced) == older);
        const QString workingIn = m.mode == 1 ? root : src;
        // (the user's files there, and the killed copy's working file)
        EXPECT_EQ(WorkingNames(workingIn).size(), m.mode == 1 ? 3 : 2)
            << WorkingNames(workingIn).join(QLatin1Char(' ')).toStdString();

        // The next run.
        ASSERT_EQ(RunSaved(), 0) << said.toStdString();
        EXPECT_TRUE(testenv::readFile(replaced) == newer);
        EXPECT_EQ(WorkingNames(root).join(QLatin1Char(' ')).toStdString(), mine.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(WorkingNames(src).join(QLatin1Char(' ')).toStdString(), ".vaultora-copy-abcdef");
        for (const QString& r : mine)
            EXPECT_EQ(testenv::readFile(root + QLatin1Char('/') + r), QByteArray("mine"));
        EXPECT_EQ(testenv::readFile(src + QStringLiteral("/.vaultora-copy-abcdef")), QByteArray("mine"));
    }
}
