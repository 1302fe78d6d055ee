// SPDX-License-Identifier: GPL-3.0-or-later
// A copy killed at each moment of its work (a helper program that copies as a
// run's copy threads do, killed by strace as it enters a chosen system call):
// the next run of its profile removes exactly the working file it made, the
// older copy stays whole until the new one has replaced it, and a file of the
// user's under a name like the working files' stays as it is.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

#include "platform/WorkJournal.h"
#include "support/SystemCallTrace.h"
#include "support/TestEnv.h"

namespace {

// The names in a folder, sorted, as one text.
std::string Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name).join(QLatin1Char(' ')).toStdString();
}

QByteArray Noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(44);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

}  // namespace

TEST(CopyKilled, TheNextRunRemovesWhatTheKilledCopyMadeAndNothingElse) {
    const QString strace = testenv::Strace();
    if (strace.isEmpty())
        GTEST_SKIP() << "strace cannot trace here";
    struct Moment {
        const char* name;
        const char* syscalls;   // killed as it enters the first of these
        bool older;             // an older copy is at the target
        bool newInPlace;        // the new copy has taken the target's name
        bool workingFile;       // a hidden working file is left until the next run (older copy cases)
    } const moments[] = {
        {"the copy has just been made, empty", "copy_file_range", true, false, true},
        {"its bytes are written", "fchmod", true, false, true},
        {"it is about to be synced", "fdatasync", true, false, true},
        {"it is about to replace the older copy", "rename,renameat,renameat2", true, false, true},
        {"it has replaced the older copy", "unlink,unlinkat", true, true, false},
        {"a new target: its first bytes", "copy_file_range", false, false, false},
        {"a new target: about to take its name", "linkat", false, false, false},
    };
    const QByteArray newer = Noise(8 << 20);
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        const QString src = testenv::tempDir(QStringLiteral("src"));
        const QString dst = testenv::tempDir(QStringLiteral("dst"));
        testenv::writeFile(src + QStringLiteral("/big.bin"), newer);
        if (m.older)
            testenv::writeFile(dst + QStringLiteral("/big.bin"), QByteArray("the older copy"));
        // The user's own file, named as the copy's working files are.
        testenv::writeFile(dst + QStringLiteral("/.vaultora-copy-abcdef"), QByteArray("mine"));
        QProcess peer;
        peer.start(strace, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                            QStringLiteral("-e"), QStringLiteral("trace=") + QLatin1String(m.syscalls),
                            QStringLiteral("-e"),
                            QStringLiteral("inject=") + QLatin1String(m.syscalls) + QStringLiteral(":signal=KILL"),
                            QStringLiteral(COPY_PEER), QStringLiteral("P"), src + QStringLiteral("/big.bin"),
                            dst + QStringLiteral("/big.bin")});
        ASSERT_TRUE(peer.waitForFinished(60000));
        ASSERT_NE(peer.exitCode(), 0) << "the copy was not killed: " << peer.readAll().toStdString();
        QStringList names{QStringLiteral(".vaultora-copy-abcdef")};
        if (m.older || m.newInPlace)
            names << QStringLiteral("big.bin");
        const std::string expected = names.join(QLatin1Char(' ')).toStdString();
        // (A new target is written without a name where the file system can
        // make such a file: then nothing is left at all.)
        const std::string left = Entries(dst);
        if (m.older) {
            EXPECT_EQ(QString::fromStdString(left).count(QLatin1Char(' ')) + 1, names.size() + (m.workingFile ? 1 : 0))
                << left;
        }

        // The next run of the profile begins.
        platform::WorkJournal::Begin(QStringLiteral("P"));
        platform::WorkJournal::End();
        EXPECT_EQ(Entries(dst), expected);
        EXPECT_EQ(testenv::readFile(dst + QStringLiteral("/.vaultora-copy-abcdef")), QByteArray("mine"));
        if (m.newInPlace) {
            EXPECT_TRUE(testenv::readFile(dst + QStringLiteral("/big.bin")) == newer);
        } else if (m.older) {
            EXPECT_EQ(testenv::readFile(dst + QStringLiteral("/big.bin")), QByteArray("the older copy"));
        }
        EXPECT_EQ(Entries(src), "big.bin");
    }
}
