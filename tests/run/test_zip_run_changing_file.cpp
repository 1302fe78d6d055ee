// SPDX-License-Identifier: GPL-3.0-or-later
// A file that changes while a run stores it is left out of the archive and
// reported; the files around it are stored whole, and the file keeps its
// archive flag so that the next run of new and changed files takes it.
#include <unistd.h>

#include "RunHooks.h"
#include "ZipRunFixture.h"
#include "platform/FileSystem.h"
#include "platform/ZipArchiveState.h"

using namespace ziprun;

namespace {

class ChangingFileRun : public runhooks::RunReadsItselfTest {
protected:
    // Every entry of every archive at the destination by the last part of
    // its name, once each archive was found whole.
    QMap<QString, QByteArray> Stored() const {
        QMap<QString, QByteArray> stored;
        for (const QString& name : FilesIn(dest, QStringLiteral("*.zip"))) {
            EXPECT_TRUE(UnzipTestPasses(dest + QLatin1Char('/') + name)) << name.toStdString();
            const ZipListing z = ReadWithPython(dest + QLatin1Char('/') + name);
            EXPECT_TRUE(z.readable) << name.toStdString();
            for (const ZipEntry& e : z.entries)
                stored.insert(e.name.section(QLatin1Char('/'), -1), e.data);
        }
        return stored;
    }

};

// The file shrinks once the run has begun to read it: a file of its own, or
// one piece of a file split into pieces for volumes smaller than it.
TEST_F(ChangingFileRun, AFileThatShrinksWhileStoredIsLeftOutAndReported) {
    const struct {
        const char* name;
        bool split;
    } cases[] = {{"a file", false}, {"a piece of a split file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : FilesIn(dest))
            QFile::remove(dest + QLatin1Char('/') + name);
        QFile::remove(ErrorLogFile());
        ResetRunOutcome();
        f().List1->Clear();
        f().optNewOnly->setValue(false);
        const QByteArray a = QByteArray("first file");
        const QByteArray z = QByteArray("last file");
        const QByteArray bigBytes = Incompressible(12 << 20, 21);
        AddSource(Win(WriteSource(QStringLiteral("a.txt"), a)));
        const QString big = WriteSource(QStringLiteral("big.bin"), bigBytes);
        AddSource(Win(big));
        AddSource(Win(WriteSource(QStringLiteral("z.txt"), z)));
        f().chkMaxZIPsize->setValue(c.split ? 1 : 0);
        f().chkSplit->setValue(1);
        f().txtMaxZIPsize->setText(QStringLiteral("5"));   // pieces of 5 MiB less 10000 bytes
        // What is cut short: the file, or the second piece the run stores
        // (made in the run's working folder).
        const QString changing =
            c.split ? QStringLiteral("/splitfile/big.bin.2") : runhooks::WhileReading::Whole(big);
        const QString reported = c.split ? QStringLiteral("\\splitfile\\big.bin.2") : Win(big);
        runhooks::WhileReading shrink(changing, [&](const QString& host) {
            ASSERT_EQ(::truncate(QFile::encodeName(host).constData(), 1000), 0);
        });

        Run();

        ASSERT_TRUE(shrink.acted()) << "the file was never seen being stored";
        const QMap<QString, QByteArray> stored = Stored();
        EXPECT_EQ(stored.value(QStringLiteral("a.txt")), a);
        EXPECT_EQ(stored.value(QStringLiteral("z.txt")), z);
        EXPECT_FALSE(stored.contains(QStringLiteral("big.bin")));
        if (c.split) {
            EXPECT_FALSE(stored.contains(QStringLiteral("big.bin.2")));
            const qsizetype piece = (5 << 20) - 10000;
            EXPECT_EQ(stored.value(QStringLiteral("big.bin.1")), bigBytes.left(piece));
            EXPECT_EQ(stored.value(QStringLiteral("big.bin.3")), bigBytes.mid(2 * piece));
        }
        const QString errors = ErrorLog();
        EXPECT_TRUE(errors.contains(QStringLiteral("The file changed while it was read"))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(reported)) << errors.toStdString();
        EXPECT_EQ(ExitStatus(), 1);
        EXPECT_TRUE(platform::GetAttr(Win(big)) & platform::vbArchive) << "the file is not taken as backed up";
        EXPECT_FALSE(platform::GetAttr(Win(src + QStringLiteral("/a.txt"))) & platform::vbArchive);
    }

    // The next run of new and changed files takes the file as it is now.
    for (const QString& name : FilesIn(dest))
        QFile::remove(dest + QLatin1Char('/') + name);
    f().chkMaxZIPsize->setValue(0);
    f().optNewOnly->setValue(true);
    const QByteArray now = testenv::readFile(src + QStringLiteral("/big.bin"));
    Run();
    const QMap<QString, QByteArray> stored = Stored();
    EXPECT_EQ(stored.keys(), QStringList{QStringLiteral("big.bin")});
    EXPECT_EQ(stored.value(QStringLiteral("big.bin")), now);
}

}  // namespace
