// SPDX-License-Identifier: GPL-3.0-or-later
// Files read and deflated ahead on other threads: the archive's bytes are
// exactly those of the archive written reading every file in its turn, for
// every kind of file and every way the writer departs from the list it gave,
// and the memory held stays within its bound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

#include "ZipTestSupport.h"
#include "platform/Paths.h"
#include "platform/ZipArchiveComponent.h"
#include "platform/ZipArchiveState.h"
#include "platform/ZipDeflateAhead.h"
#include "support/SmallMount.h"

using namespace ziptest;

namespace {

struct Step {
    QString file;    // relative to the source folder
    int level;
};

class ReadAhead : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallPathLayer();
        src = testenv::tempDir(QStringLiteral("src"));
        out = testenv::tempDir(QStringLiteral("out"));
        put("empty.txt", QByteArray());
        put("one.txt", QByteArray("x"));
        put("text.txt", textBytes(300000));
        put("random.bin", randomBytes(700000, 7));
        put("big.bin", textBytes(30 * 1000 * 1000));
        put("mixed.bin", textBytes(200000) + randomBytes(200000, 8) + textBytes(5000));
        for (int i = 0; i < 20; ++i)
            put(QStringLiteral("small%1.txt").arg(i), textBytes(100 + i * 97));
        ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/fifo").constData(), 0600), 0);
    }
    void TearDown() override { platform::ZipArchiveState::setReadAhead(0, size_t(128) << 20); }

    void put(const QString& name, const QByteArray& data) {
        testenv::writeFile(src + QLatin1Char('/') + name, data);
    }
    QString w(const QString& name) const { return win(src + QLatin1Char('/') + name); }

    // Writes an archive: the hint lists `hinted`, the writer adds `added`.
    // Returns the archive bytes and the error number each add raised.
    // `sizes`, when given, are the sizes the hint tells for the files.
    std::pair<QByteArray, QList<int>> write(const QString& name, const QList<Step>& hinted, const QList<Step>& added,
                                            const std::function<void(int)>& beforeAdd = {},
                                            const QList<qint64>& sizes = {}) {
        const QString path = out + QLatin1Char('/') + name;
        QList<int> errors;
        {
            platform::ZipArchiveComponent zip;
            zip.Create(win(path));
            zip.SetComment(QStringLiteral("comment"));
            QStringList files;
            for (const Step& s : hinted)
                files << w(s.file);
            if (!hinted.isEmpty())
                zip.Files().Prefetch(files, hinted.first().level, {}, sizes);
            for (int i = 0; i < added.size(); ++i) {
                if (beforeAdd)
                    beforeAdd(i);
                int e = 0;
                try {
                    zip.Files().AddFileByName(w(added[i].file), added[i].level, true, true);
                } catch (const vb::VbError& err) {
                    e = err.number();
                }
                errors << e;
            }
            zip.Close();
        }
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return {f.readAll(), errors};
    }

    QString src, out;
};

QList<Step> steps(const QStringList& names, int level) {
    QList<Step> s;
    for (const QString& n : names)
        s.append({n, level});
    return s;
}

}  // namespace

TEST_F(ReadAhead, TheArchiveIsTheSameAsReadingEachFileInItsTurn) {
    const QStringList all = {"empty.txt", "one.txt", "text.txt", "random.bin", "big.bin", "mixed.bin",
                             "small0.txt", "small1.txt", "small2.txt", "small3.txt", "small4.txt",
                             "small5.txt", "small6.txt", "small7.txt", "small8.txt", "small9.txt",
                             "small10.txt", "small11.txt", "small12.txt", "small13.txt", "small14.txt",
                             "small15.txt", "small16.txt", "small17.txt", "small18.txt", "small19.txt"};
    struct Case {
        const char* what;
        QList<Step> hinted;
        QList<Step> added;
    };
    QList<Step> someSkipped = steps(all, 6);
    someSkipped.removeAt(12);
    someSkipped.removeAt(3);
    QList<Step> withMissing = steps(all, 6);
    withMissing.insert(2, {"gone.txt", 6});
    withMissing.insert(5, {"fifo", 6});
    QList<Step> reordered = steps(all, 6);
    std::swap(reordered[4], reordered[9]);
    const QList<Case> cases = {
        {"level 6, every file", steps(all, 6), steps(all, 6)},
        {"level 0 stores", steps(all, 0), steps(all, 0)},
        {"level 9", steps(all, 9), steps(all, 9)},
        {"files passed over", steps(all, 6), someSkipped},
        {"a missing file and a FIFO", withMissing, withMissing},
        {"added out of order", steps(all, 6), reordered},
        {"another level than hinted", steps(all, 6), steps(all, 1)},
        {"the same file twice", steps({"text.txt", "text.txt", "one.txt"}, 6),
         steps({"text.txt", "text.txt", "one.txt"}, 6)},
    };
    for (const auto& [threads, bound] : {std::pair{4, size_t(128) << 20}, std::pair{3, size_t(4) << 20},
                                         std::pair{1, size_t(1) << 20}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads) + ", bound " +
                         std::to_string(bound));
            platform::ZipArchiveState::setReadAhead(0, bound);
            const auto plain = write(QStringLiteral("plain.zip"), c.hinted, c.added);
            platform::ZipArchiveState::setReadAhead(threads, bound);
            const auto ahead = write(QStringLiteral("ahead.zip"), c.hinted, c.added);
            EXPECT_EQ(ahead.second, plain.second);
            EXPECT_EQ(ahead.first.size(), plain.first.size());
            EXPECT_TRUE(ahead.first == plain.first) << "the archives differ";
        }
    }
    // The errors are those of a file read in its turn: 53 for the missing
    // file, 75 for the FIFO; and the archive reads back whole.
    platform::ZipArchiveState::setReadAhead(4, size_t(128) << 20);
    const auto r = write(QStringLiteral("check.zip"), withMissing, withMissing);
    EXPECT_EQ(r.second.at(2), vb::errFileNotFound);
    EXPECT_EQ(r.second.at(5), vb::errPathFileAccess);
    EXPECT_EQ(unzipTest(out + QStringLiteral("/check.zip")).rc, 0);
}

TEST_F(ReadAhead, AFileChangedBeforeItsTurnIsStoredAsItWasReadOrLeftOut) {
    // The worker reads the file ahead; a later change does not mix old and
    // new bytes. A file changed before the worker opened it is stored whole
    // as it is then; one changed once it was opened (while the worker reads
    // it, or after) is left out and the add says so. Kept as it is (level
    // 0), a file larger than the read-ahead holds is read while it is
    // written. Either way every entry is whole and its checksum right.
    for (const int level : {6, 0}) {
        SCOPED_TRACE(level);
        put("mixed.bin", textBytes(200000) + randomBytes(200000, 8) + textBytes(5000));
        put("big.bin", textBytes(30 * 1000 * 1000));
        platform::ZipArchiveState::setReadAhead(2, size_t(1) << 20);
        const QList<Step> list = steps({"text.txt", "random.bin", "mixed.bin", "big.bin", "one.txt"}, level);
        const auto r = write(QStringLiteral("changed.zip"), list, list, [&](int i) {
            if (i == 1)
                put("mixed.bin", QByteArray("rewritten"));
            if (i == 2)
                put("big.bin", textBytes(level == 0 ? 40 * 1000 * 1000 : 1000));
        });
        for (const int i : {0, 1, 4})
            EXPECT_EQ(r.second.at(i), 0) << i;
        for (const int i : {2, 3})
            EXPECT_TRUE(r.second.at(i) == 0 || r.second.at(i) == vb::errPathFileAccess) << i << ": " << r.second.at(i);
        EXPECT_EQ(unzipTest(out + QStringLiteral("/changed.zip")).rc, 0);
    }
}

TEST_F(ReadAhead, TheMemoryHeldStaysWithinTheBound) {
    for (int i = 0; i < 40; ++i)
        put(QStringLiteral("r%1.bin").arg(i), randomBytes(300000 + i * 1000, 100 + i));
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("r%1.bin").arg(i);
    names << QStringLiteral("big.bin");   // kept as it is, larger than the bound
    const size_t bound = size_t(2) << 20;
    for (const int level : {6, 0}) {
        SCOPED_TRACE(level);
        platform::ZipArchiveState::setReadAhead(6, bound);
        platform::DeflateAhead::ResetPeakHeldEver();
        // The writer is slow: the workers run ahead until the bound stops them.
        const auto r = write(QStringLiteral("bounded.zip"), steps(names, level), steps(names, level),
                             [](int) { ::usleep(2000); });
        EXPECT_EQ(r.second, QList<int>(41, 0));
        EXPECT_GT(platform::DeflateAhead::PeakHeldEver(), size_t(0));
        EXPECT_LE(platform::DeflateAhead::PeakHeldEver(), bound);
        EXPECT_EQ(unzipTest(out + QStringLiteral("/bounded.zip")).rc, 0);
    }
}

TEST_F(ReadAhead, TheWritersFileIsReadToItsEndWhenItsWorkerWaitedForRoom) {
    // Stored files of one and of a few pieces, more of them than the
    // read-ahead holds: the workers fill it and wait for room, some with a
    // file's first pieces read, while the writer takes file after file. Each
    // file the writer takes must still be read to its end, however little
    // room each of its pieces gives back.
    QStringList names;
    for (int i = 0; i < 90; ++i) {
        const QString name = QStringLiteral("p%1.bin").arg(i);
        put(name, randomBytes(i % 3 == 2 ? 2'600'000 + i : 150'000 + i * 1000, 200 + i));
        names << name;
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        platform::ZipArchiveState::setReadAhead(7, size_t(64) << 20);
        const auto r = write(QStringLiteral("waited.zip"), steps(names, 0), steps(names, 0));
        EXPECT_EQ(r.second, QList<int>(names.size(), 0));
    }
    EXPECT_EQ(unzipTest(out + QStringLiteral("/waited.zip")).rc, 0);
}

TEST_F(ReadAhead, TheSizesToldLeaveTheArchiveAsItWas) {
    // The hint tells the files' sizes (which bound what their spill files
    // may take). Sizes that are wrong (a small file told as large, a large
    // one as small, a missing file, a FIFO) change nothing, and neither do
    // large files the writer passes over.
    put("late.bin", textBytes(12 * 1000 * 1000));
    put("later.bin", randomBytes(9 * 1000 * 1000, 9));
    const QStringList names = {"text.txt", "small0.txt", "gone.txt", "random.bin", "small1.txt", "fifo",
                               "mixed.bin", "small2.txt", "late.bin", "small3.txt", "big.bin", "one.txt",
                               "later.bin", "empty.txt"};
    QList<qint64> truth;
    for (const QString& n : names)
        truth << QFileInfo(src + QLatin1Char('/') + n).size();
    QList<qint64> wrong = truth;
    wrong[0] = 40 << 20;   // text.txt
    wrong[2] = 30 << 20;   // gone.txt
    wrong[5] = 20 << 20;   // fifo
    wrong[10] = 1000;      // big.bin
    wrong[13] = 10 << 20;  // empty.txt
    QList<Step> skipping = steps(names, 6);
    skipping.removeAt(8);  // late.bin, read ahead, is never added
    platform::ZipArchiveState::setReadAhead(0, size_t(128) << 20);
    const auto plainAll = write(QStringLiteral("plain.zip"), steps(names, 6), steps(names, 6));
    const auto plainSkipping = write(QStringLiteral("plain.zip"), steps(names, 6), skipping);
    for (const auto& [threads, bound] : {std::pair{7, size_t(128) << 20}, std::pair{3, size_t(4) << 20},
                                         std::pair{2, size_t(48) << 20}, std::pair{1, size_t(1) << 20}}) {
        for (const auto& [what, sizes] : {std::pair{"true sizes", truth}, std::pair{"wrong sizes", wrong}}) {
            for (const bool skip : {false, true}) {
                SCOPED_TRACE(std::string(what) + (skip ? ", a file passed over" : "") + ", threads " +
                             std::to_string(threads) + ", bound " + std::to_string(bound));
                const QList<Step> added = skip ? skipping : steps(names, 6);
                const auto& plain = skip ? plainSkipping : plainAll;
                platform::ZipArchiveState::setReadAhead(threads, bound);
                platform::DeflateAhead::ResetPeakHeldEver();
                const auto ahead = write(QStringLiteral("ahead.zip"), steps(names, 6), added, {}, sizes);
                EXPECT_EQ(ahead.second, plain.second);
                EXPECT_TRUE(ahead.first == plain.first) << "the archives differ";
                EXPECT_LE(platform::DeflateAhead::PeakHeldEver(), bound);
            }
        }
    }
    EXPECT_EQ(unzipTest(out + QStringLiteral("/ahead.zip")).rc, 0);
}

TEST_F(ReadAhead, LargeFilesHeldInMemoryStayWithinTheBound) {
    // Large files small enough to be held in memory, behind many small
    // ones, with a slow writer: what they hold and what the small files
    // hold together stay within the bound.
    QStringList names;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("r%1.bin").arg(i);
        put(name, randomBytes(300000 + i * 1000, 300 + i));
        names << name;
    }
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("large%1.txt").arg(i);
        put(name, textBytes(9 * 1000 * 1000 + i));
        names << name;
    }
    QList<qint64> sizes;
    for (const QString& n : names)
        sizes << QFileInfo(src + QLatin1Char('/') + n).size();
    const size_t bound = size_t(48) << 20;
    platform::ZipArchiveState::setReadAhead(6, bound);
    platform::DeflateAhead::ResetPeakHeldEver();
    const auto r = write(QStringLiteral("early.zip"), steps(names, 6), steps(names, 6), [](int) { ::usleep(3000); },
                         sizes);
    EXPECT_EQ(r.second, QList<int>(names.size(), 0));
    EXPECT_GT(platform::DeflateAhead::PeakHeldEver(), size_t(0));
    EXPECT_LE(platform::DeflateAhead::PeakHeldEver(), bound);
    EXPECT_EQ(unzipTest(out + QStringLiteral("/early.zip")).rc, 0);
}

TEST(FileDeflaterCrc, IsZlibsCrc32ForEveryLengthAndAlignment) {
    // Checked in one piece and carried on across pieces of every split, at
    // every start within a block, for the short tails and the folded runs.
    const QByteArray data = testenv::randomBytes(3 * 1000 * 1000 + 37, 77);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const uLong zero = crc32(0L, Z_NULL, 0);
    for (size_t start = 0; start < 17; ++start) {
        for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(63), size_t(64), size_t(65), size_t(79),
                         size_t(80), size_t(127), size_t(128), size_t(200), size_t(4096), size_t(65537),
                         size_t(data.size()) - 17}) {
            SCOPED_TRACE(std::to_string(start) + " + " + std::to_string(n));
            const uLong want = crc32_z(zero, bytes + start, n);
            EXPECT_EQ(platform::FileDeflater::Crc(zero, bytes + start, n), want);
            for (size_t cut : {size_t(1), size_t(64), n / 3}) {
                if (cut > n)
                    continue;
                const uLong first = platform::FileDeflater::Crc(zero, bytes + start, cut);
                EXPECT_EQ(platform::FileDeflater::Crc(first, bytes + start + cut, n - cut), want);
            }
        }
    }
    const QByteArray zeros(1 << 20, '\0'), ones(1 << 20, '\xff');
    for (const QByteArray& b : {zeros, ones})
        EXPECT_EQ(platform::FileDeflater::Crc(zero, reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size())),
                  crc32_z(zero, reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size())));
}

namespace {

// Ends the test program when `body` has not returned within a generous time:
// a wait that never ends fails the test instead of hanging it.
void returnsAtAll(const char* what, const std::function<void()>& body) {
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lk(m);
        if (!cv.wait_for(lk, std::chrono::minutes(2), [&] { return returned; })) {
            std::fprintf(stderr, "%s: did not return\n", what);
            std::abort();
        }
    });
    body();
    {
        const std::lock_guard<std::mutex> lk(m);
        returned = true;
    }
    cv.notify_all();
    watchdog.join();
}

}  // namespace

TEST_F(ReadAhead, TheWindowsEventsRunWhileTheWriterWaitsForAWorkersFile) {
    // A file that takes its worker a while (level 9 of bytes that do not
    // compress, larger than the bound, so it goes to a spill file): the
    // writer waits for it in take(), and a timer, a queued call and the
    // callback given run all the while, before the file is ready.
    put("slow.bin", randomBytes(24 << 20, 41));
    platform::DeflateAhead ahead(size_t(4) << 20, 1, QFile::encodeName(out));
    ahead.enqueue({{QStringLiteral("slow"), QFile::encodeName(src + QStringLiteral("/slow.bin"))}}, 9);
    bool inTake = true;
    int ticksInTake = 0;
    int callbacks = 0;
    bool stopSeen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ticksInTake += inTake ? 1 : 0; });
    timer.start(1);
    QTimer::singleShot(0, [&] { stopSeen = inTake; });
    const auto file = ahead.take(QStringLiteral("slow"), 9, nullptr, [&] {
        ++callbacks;
        QCoreApplication::processEvents();
    });
    inTake = false;
    timer.stop();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->result.usize, quint64(24 << 20));
    EXPECT_FALSE(file->result.gaveUp);
    EXPECT_GT(callbacks, 0);
    EXPECT_GT(ticksInTake, 0) << "the timer did not fire while the writer waited";
    EXPECT_TRUE(stopSeen) << "the queued call did not run while the writer waited";
}

TEST_F(ReadAhead, TheWritersOwnReadRunsTheEventsBetweenBlocksRead) {
    // Without the read-ahead the writer deflates the file itself: a file
    // that deflates to almost nothing (zeros) writes once or twice, yet the
    // callback still runs for the blocks read.
    const QString zeros = src + QStringLiteral("/zeros.bin");
    {
        QFile f(zeros);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(64) << 20));
    }
    int calls = 0;
    platform::ZipArchiveComponent::SetWhileAdding([&] { ++calls; });
    platform::ZipArchiveState::setReadAhead(0, size_t(128) << 20);
    const auto r = write(QStringLiteral("zeros.zip"), {}, steps({"zeros.bin"}, 9));
    platform::ZipArchiveComponent::SetWhileAdding({});
    EXPECT_EQ(r.second, QList<int>{0});
    EXPECT_GE(calls, 32) << calls;
}

TEST_F(ReadAhead, EndsAtOnceWithFilesMidWay) {
    // A large file kept as it is (its worker parks once it has read a few
    // pieces ahead of the writer) and a large file being deflated, while
    // the read-ahead is destroyed: taken or not, whatever the writer took
    // of the stored one, every worker's wait ends and the destructor
    // returns. A result the writer still holds is then untied from it.
    const QString stored = src + QStringLiteral("/stored.bin");
    {
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(64) << 20));  // sparse: quick to make and to read
    }
    put("deflated.bin", randomBytes(24 << 20, 42));
    struct Case {
        const char* what;
        bool takeStored;
        int piecesRead;
    };
    for (const Case& c : {Case{"nothing taken", false, 0}, Case{"the stored file taken, none of it read", true, 0},
                          Case{"the stored file taken, a piece read", true, 1},
                          Case{"the stored file taken, some pieces read", true, 3}}) {
        SCOPED_TRACE(c.what);
        auto ahead = std::make_unique<platform::DeflateAhead>(size_t(4) << 20, 2, QFile::encodeName(out));
        ahead->enqueue({{QStringLiteral("stored"), QFile::encodeName(stored)}}, 0);
        ahead->enqueue({{QStringLiteral("deflated"), QFile::encodeName(src + QStringLiteral("/deflated.bin"))}}, 9,
                       {qint64(24) << 20});
        std::unique_ptr<platform::DeflatedFile> held;
        if (c.takeStored) {
            held = ahead->take(QStringLiteral("stored"), 0);
            ASSERT_TRUE(held && held->stream);
            platform::StoredPiece piece;
            for (int i = 0; i < c.piecesRead; ++i) {
                ASSERT_TRUE(ahead->nextPiece(*held, &piece));
                ahead->givePiece(std::move(piece));
            }
        } else {
            ::usleep(50000);  // the workers at work
        }
        returnsAtAll(c.what, [&] { ahead.reset(); });
        if (held) {
            EXPECT_EQ(held->owner, nullptr);
        }
        held.reset();
    }
}

TEST_F(ReadAhead, SpillFilesLeaveTheArchiveTheRoomItNeeds) {
    // The archive's folder has room for the archive but not for it and a
    // large file's output beside it: that output is held in memory (a
    // large bound) or the file left to the writer (a small one), and the
    // archive is written whole, as without the read-ahead. With room to
    // spare, spill files are used as ever.
    const QString small = out + QStringLiteral("/small");
    testenv::SmallMount mount(small, "size=90m");
    if (!mount.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
    put("a.bin", randomBytes(30 << 20, 51));
    put("b.bin", randomBytes(40 << 20, 52));
    put("c.bin", textBytes(3 << 20));
    const QStringList names = {"c.bin", "a.bin", "b.bin", "one.txt"};
    QList<qint64> sizes;
    for (const QString& n : names)
        sizes << QFileInfo(src + QLatin1Char('/') + n).size();
    platform::ZipArchiveState::setReadAhead(0, size_t(128) << 20);
    const auto plain = write(QStringLiteral("plain.zip"), steps(names, 6), steps(names, 6), {}, sizes);
    const QString normal = out;
    for (const auto& [folder, bound, spills] :
         {std::tuple{small, size_t(128) << 20, false}, std::tuple{small, size_t(8) << 20, false},
          std::tuple{normal, size_t(8) << 20, true}}) {
        SCOPED_TRACE((folder == small ? "90 MB folder, bound " : "roomy folder, bound ") + std::to_string(bound));
        out = folder;
        platform::ZipArchiveState::setReadAhead(3, bound);
        platform::DeflateAhead::ResetPeakHeldEver();
        const auto ahead = write(QStringLiteral("ahead.zip"), steps(names, 6), steps(names, 6), {}, sizes);
        out = normal;
        EXPECT_EQ(ahead.second, QList<int>(names.size(), 0));
        EXPECT_TRUE(ahead.first == plain.first) << "the archives differ";
        EXPECT_LE(platform::DeflateAhead::PeakHeldEver(), bound);
        if (spills) {
            EXPECT_GT(platform::DeflateAhead::SpillsEver(), size_t(0));
        }
        QFile::remove(folder + QStringLiteral("/ahead.zip"));
    }
}
