// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "ZipTestSupport.h"
#include "platform/ZipArchiveComponent.h"

using platform::ZipArchiveComponent;
using namespace ziptest;

TEST(ZipArchiveLarge, AnEntryOfMoreThanFourGiBUsesZip64) {
    const QString dir = testenv::tempDir("zip64");
    const qint64 size = (qint64(1) << 32) + 1234567;  // just over 4 GiB
    // The source file is sparse and takes almost no room, so this threshold is for the archive and
    // everything else the test writes. A short disk skips the test rather than failing it.
    if (freeBytes(dir) < (qint64(2) << 30))
        GTEST_SKIP() << "less than 2 GiB free";
    const QString big = dir + "/sparse.img";
    {
        const int fd = ::open(QFile::encodeName(big).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Only the first and last four bytes are written. The gap between them is a hole that
        // reads back as zeros, so the file is 4296201863 bytes long (4294967296 + 1234567), past
        // what a 32-bit size field holds.
        ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
        ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
        ::close(fd);
    }
    testenv::writeFile(dir + "/small.txt", "after the big one");
    const QString zip = dir + "/big.zip";
    {
        ZipArchiveComponent c;
        c.Create(win(zip));
        c.Files().AddFileByName(win(big), 1, true, true);
        EXPECT_EQ(c.Files().Item(0).UncompressedSize(), size);
        // The zeros deflate to far less than size / 100, about 43 MB, even at level 1.
        EXPECT_LT(c.Files().Item(0).CompressedSize(), size / 100);
        c.Close();
    }
    ::unlink(QFile::encodeName(big).constData());
    {
        ZipArchiveComponent c;  // appending after a ZIP64 entry
        c.Open(win(zip));
        ASSERT_EQ(c.Files().Count(), 1);
        EXPECT_EQ(c.Files().Item(0).UncompressedSize(), size);
        c.Files().AddFileByName(win(dir + "/small.txt"), 6, true, true);
        c.Close();
    }
    {
        // The entry after the big one lies past 4 GiB: it is found there again.
        ZipArchiveComponent c;
        c.OpenToRead(win(zip));
        ASSERT_EQ(c.Files().Count(), 2);
        EXPECT_EQ(c.Files().Item(0).UncompressedSize(), size);
        c.Files().Item(1).Extract(win(dir + "/out"));
        // The name keeps the full source path, so the file comes out under "out" followed by dir
        // again, e.g. dir/out/dir/small.txt.
        EXPECT_EQ(testenv::readFile(dir + "/out" + dir + "/small.txt"), "after the big one");
    }
    const ProcResult t = unzipTest(zip);
    EXPECT_EQ(t.rc, 0) << t.out.toStdString() << t.err.toStdString();
    const QJsonObject read = pythonRead(zip);
    EXPECT_TRUE(read["testzip"].isNull());
    const QJsonArray e = read["entries"].toArray();
    ASSERT_EQ(e.size(), 2);
    // toInteger, since the size does not fit in an int.
    EXPECT_EQ(e[0].toObject()["size"].toInteger(), size);
    EXPECT_EQ(e[1].toObject()["sha"].toString(), sha256("after the big one"));
    // The entry that needs ZIP64 is made on Unix like the other: its name
    // and mode are read the Unix way.
    for (const QJsonValue& v : e) {
        SCOPED_TRACE(v.toObject()["name"].toString().toStdString());
        // The high byte of "version made by" is 3 for Unix, and the mode 0100644 is a plain file.
        // Both entries are checked, the ZIP64 one included.
        EXPECT_EQ(v.toObject()["system"].toInt(), 3);
        EXPECT_EQ(v.toObject()["mode"].toInt(), 0100644);
    }
}

// An archive behind a long run of other bytes (a hole here): its entries lie
// past 4 GiB, or past 1 TiB, from the start of the file, and are read from
// there.
TEST(ZipArchiveLarge, EntriesFarIntoTheFileAreFoundWhereTheyLie) {
    const QString dir = testenv::tempDir("zip-far");
    const QStringList files{"a.txt", "b.txt", "c.txt"};
    for (const QString& f : files)
        testenv::writeFile(dir + "/" + f, "content of " + f.toUtf8());
    {
        ZipArchiveComponent c;
        c.Create(win(dir + "/near.zip"));
        for (const QString& f : files)
            c.Files().AddFileByName(win(dir + "/" + f), 6, false, false);
        c.Close();
    }
    const QByteArray near = testenv::readFile(dir + "/near.zip");
    // 5368709123 bytes puts the archive past 4 GiB; 1099511640121 puts it past 1 TiB.
    for (const qint64 hole : {(qint64(5) << 30) + 3, (qint64(1) << 40) + 12345}) {
        SCOPED_TRACE(hole);
        const QString zip = dir + QStringLiteral("/far%1.zip").arg(hole);
        {
            const int fd = ::open(QFile::encodeName(zip).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            // Writing near.zip whole at offset hole leaves a hole before it. Its bytes are those
            // of near.zip, moved back by hole.
            const bool made = ::pwrite(fd, near.constData(), size_t(near.size()), off_t(hole)) == near.size();
            ::close(fd);
            // A short or failed write means the file system refused the size. That offset is
            // skipped, not failed.
            if (!made) {
                ::unlink(QFile::encodeName(zip).constData());
                continue;   // the file system takes no file this large
            }
        }
        {
            ZipArchiveComponent c;
            c.OpenToRead(win(zip));
            ASSERT_EQ(c.Files().Count(), 3);
            for (int i = 0; i < 3; ++i)
                c.Files().Item(i).Extract(win(dir + "/out"));
            for (const QString& f : files)
                EXPECT_EQ(testenv::readFile(dir + "/out/" + f), "content of " + f.toUtf8());
        }
        ::unlink(QFile::encodeName(zip).constData());
    }
}

// 100 × 660 = 66000 entries, more than the 65535 that the classic end record can count.
TEST(ZipArchiveLarge, MoreThan65535EntriesUseTheZip64EndRecord) {
    // 100 files, each stored 660 times under the same name (no overwrite).
    const QString dir = testenv::tempDir("zip-many");
    const int files = 100;
    const int times = 660;
    for (int i = 0; i < files; ++i)
        testenv::writeFile(dir + "/f/" + QString::number(i), QByteArray::number(i % 7));
    const QString zip = dir + "/many.zip";
    {
        ZipArchiveComponent c;
        c.Create(win(zip));
        for (int t = 0; t < times; ++t)
            for (int i = 0; i < files; ++i)
                if (t + 1 < times || i + 1 < files)
                    c.Files().AddFileByName(win(dir + "/f/" + QString::number(i)), 6, false, false);
        c.Close();
        c.Open(win(zip));  // and once more after reopening
        EXPECT_EQ(c.Files().Count(), files * times - 1);
        c.Files().AddFileByName(win(dir + "/f/" + QString::number(files - 1)), 6, false, false);
        c.Close();
    }
    ZipArchiveComponent c;
    c.Open(win(zip));
    ASSERT_EQ(c.Files().Count(), files * times);
    // With both flags false the name is the bare file name "99", not the path as in the first
    // test.
    EXPECT_EQ(c.Files().Item(files * times - 1).Name(), QString::number(files - 1));
    c.Close();
    const ProcResult t = unzipTest(zip);
    EXPECT_EQ(t.rc, 0) << t.err.toStdString();
    const QJsonObject read = pythonRead(zip);
    EXPECT_TRUE(read["testzip"].isNull());
    EXPECT_EQ(read["entries"].toArray().size(), files * times);
}

// A 1 MiB tmpfs takes the 100000-byte file but not the 3000000 random bytes, which do not compress
// below 1 MiB.
TEST(ZipArchiveLarge, AFullDiskIsReportedAsDiskFull) {
    if (!testenv::isRoot())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString dir = testenv::tempDir("zip-full");
    testenv::writeFile(dir + "/small.bin", randomBytes(100000, 1));
    testenv::writeFile(dir + "/large.bin", randomBytes(3000000, 2));
    // Deflated, and stored (whose data is written by other means).
    for (const int level : {6, 0}) {
        SCOPED_TRACE(level);
        const QString mnt = dir + QStringLiteral("/mnt%1").arg(level);
        QDir().mkpath(mnt);
        if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        struct Unmount {
            QByteArray p;
            ~Unmount() { ::umount2(p.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(mnt)};
        ZipArchiveComponent c;
        c.Create(win(mnt + "/full.zip"));
        c.Files().AddFileByName(win(dir + "/small.bin"), level, true, true);
        expectVbError(vb::errDiskFull, [&] { c.Files().AddFileByName(win(dir + "/large.bin"), level, true, true); });
        // The failed add leaves the count at 1, so no half-written entry is listed.
        EXPECT_EQ(c.Files().Count(), 1);
        // After the failure, the small file that fitted before is refused the same way.
        expectVbError(vb::errDiskFull, [&] { c.Files().AddFileByName(win(dir + "/small.bin"), level, true, true); });
        // The first Close reports the full disk; the second, on an archive already closed, raises
        // nothing.
        expectVbError(vb::errDiskFull, [&] { c.Close(); });
        c.Close();  // closed now: harmless
    }
}
