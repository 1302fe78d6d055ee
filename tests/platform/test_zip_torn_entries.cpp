// SPDX-License-Identifier: GPL-3.0-or-later
// An archive never keeps a file's entry that was not written whole: a file
// that changes while it is stored is left out (the entries around it stay),
// and an archive closed or destroyed while a file is being stored into it
// keeps the entries before that file only. Independent readers check what is
// left.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QJsonArray>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "ZipTestSupport.h"
#include "run/RunHooks.h"
#include "platform/Paths.h"
#include "platform/ZipArchiveComponent.h"
#include "platform/ZipArchiveState.h"

using namespace ziptest;

namespace {

constexpr int kBigSize = 4 << 20;

struct ReadAheadMode {
    const char* name;
    int threads;
    size_t bound;
};
// Read by the writer; read ahead into memory; read ahead with a bound so
// small that a deflated file's output goes to a file of its own and a stored
// one is handed over in pieces while it is read.
const ReadAheadMode kReadAhead[] = {{"read when added", 0, size_t(128) << 20},
                                    {"read ahead into memory", 2, size_t(128) << 20},
                                    {"read ahead, spilled or streamed", 2, size_t(1) << 20}};

class TornEntries : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallPathLayer();
        src = testenv::tempDir(QStringLiteral("src"));
        out = testenv::tempDir(QStringLiteral("out"));
    }
    void TearDown() override {
        platform::ZipArchiveComponent::SetWhileAdding({});
        platform::ZipArchiveState::setReadAhead(0, size_t(128) << 20);
    }

    QString put(const QString& name, const QByteArray& data) {
        const QString host = src + QLatin1Char('/') + name;
        testenv::writeFile(host, data);
        return host;
    }

    // The names of the archive's entries (their last part), once Python's
    // zipfile and unzip have found every entry whole.
    static QSet<QString> wholeEntries(const QString& hostZip) {
        const QJsonObject o = pythonRead(hostZip);
        EXPECT_TRUE(o.value(QStringLiteral("testzip")).isNull()) << "a damaged entry";
        EXPECT_EQ(unzipTest(hostZip).rc, 0);
        QSet<QString> names;
        for (const QJsonValue& v : o.value(QStringLiteral("entries")).toArray())
            names << v.toObject().value(QStringLiteral("name")).toString().section(QLatin1Char('/'), -1);
        return names;
    }

    QString src, out;
};

// The file is changed while it is being read: it shrinks, grows, or is written over with other bytes of the same length
// and a new modification time. Whoever read it (the writer itself, or a
// worker ahead of it, into memory or a file of its own), the archive holds
// the files before and after it whole and nothing of it; the add says why.
TEST_F(TornEntries, AFileThatChangesWhileStoredIsLeftOut) {
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
    } changes[] = {
        {"shrinks", [](const QString& host) { ASSERT_EQ(::truncate(QFile::encodeName(host).constData(), 1000), 0); }},
        {"grows",
         [](const QString& host) {
             QFile f(host);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(randomBytes(300000, 99));
         }},
        {"is rewritten at the same length",
         [](const QString& host) {
             const int fd = ::open(QFile::encodeName(host).constData(), O_WRONLY);
             ASSERT_GE(fd, 0);
             const QByteArray other = randomBytes(kBigSize, 42);
             ASSERT_EQ(::pwrite(fd, other.constData(), size_t(other.size()), 0), ssize_t(other.size()));
             struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 100, 0}};
             ASSERT_EQ(::futimens(fd, times), 0);
             ::close(fd);
         }},
    };
    for (const auto& change : changes) {
        for (const ReadAheadMode& mode : kReadAhead) {
            for (const int level : {0, 6}) {
                SCOPED_TRACE(std::string(change.name) + ", " + mode.name + ", level " + std::to_string(level));
                const QString before = put(QStringLiteral("before.txt"), textBytes(5000));
                const QString big = put(QStringLiteral("big.bin"), randomBytes(kBigSize, 7));
                const QString after = put(QStringLiteral("after.txt"), textBytes(7000));
                platform::ZipArchiveState::setReadAhead(mode.threads, mode.bound);
                const QString zipPath = out + QStringLiteral("/changed.zip");
                QString description;
                bool stored = false;
                {
                    platform::ZipArchiveComponent zip;
                    zip.Create(win(zipPath));
                    zip.Files().Prefetch({win(before), win(big), win(after)}, level);
                    zip.Files().AddFileByName(win(before), level, true, true);
                    bool changed = false;
                    // Changed once it is being read (by the writer, or by a
                    // worker while the writer waits for it).
                    platform::ZipArchiveComponent::SetWhileAdding([&] {
                        if (!changed && !runhooks::OpenForReading(QByteArrayLiteral("/big.bin")).isEmpty()) {
                            changed = true;
                            change.change(big);
                        }
                    });
                    try {
                        zip.Files().AddFileByName(win(big), level, true, true);
                        stored = true;
                    } catch (const vb::VbError& e) {
                        EXPECT_EQ(e.number(), vb::errPathFileAccess);
                        description = e.description();
                    }
                    platform::ZipArchiveComponent::SetWhileAdding({});
                    // The writer reads with the events between its blocks; a
                    // worker may have read the whole file before they first run.
                    if (mode.threads == 0) {
                        EXPECT_TRUE(changed);
                    }
                    zip.Files().AddFileByName(win(after), level, true, true);
                    EXPECT_EQ(zip.Files().Count(), stored ? 3 : 2);
                    zip.Close();
                }
                const QJsonObject read = pythonRead(zipPath);
                EXPECT_TRUE(read.value(QStringLiteral("testzip")).isNull()) << "a damaged entry";
                EXPECT_EQ(unzipTest(zipPath).rc, 0);
                QMap<QString, QString> sha;
                for (const QJsonValue& v : read.value(QStringLiteral("entries")).toArray())
                    sha[v.toObject().value(QStringLiteral("name")).toString().section(QLatin1Char('/'), -1)] =
                        v.toObject().value(QStringLiteral("sha")).toString();
                EXPECT_TRUE(sha.contains(QStringLiteral("before.txt")) && sha.contains(QStringLiteral("after.txt")));
                if (stored) {
                    // A worker that lets the file go before it has read any
                    // of it leaves it to the writer, which reads it as it is
                    // now: the entry is then the new version, whole. The
                    // writer itself never gets that far.
                    EXPECT_NE(mode.threads, 0);
                    EXPECT_EQ(sha.value(QStringLiteral("big.bin")),
                              QString::fromLatin1(QCryptographicHash::hash(testenv::readFile(big), QCryptographicHash::Sha256).toHex()))
                        << "a torn entry";
                } else {
                    EXPECT_TRUE(description.startsWith(QStringLiteral("The file changed while it was read")))
                        << description.toStdString();
                    EXPECT_FALSE(sha.contains(QStringLiteral("big.bin")));
                }
            }
        }
    }
}

TEST_F(TornEntries, AnArchiveLetGoWhileAFileIsStoredKeepsOnlyWholeEntries) {
    const QString first = put(QStringLiteral("first.txt"), textBytes(5000));
    const QString big = put(QStringLiteral("big.bin"), randomBytes(kBigSize, 3));
    for (const bool destroy : {false, true}) {
        for (const ReadAheadMode& mode : kReadAhead) {
            for (const int level : {0, 6}) {
                SCOPED_TRACE(std::string(destroy ? "destroyed" : "closed") + ", " + mode.name + ", level " +
                             std::to_string(level));
                platform::ZipArchiveState::setReadAhead(mode.threads, mode.bound);
                const QString zipPath = out + QStringLiteral("/let-go.zip");
                auto zip = std::make_unique<platform::ZipArchiveComponent>();
                zip->Create(win(zipPath));
                zip->Files().Prefetch({win(first), win(big)}, level);
                zip->Files().AddFileByName(win(first), level, true, true);
                int calls = 0;
                platform::ZipArchiveComponent::SetWhileAdding([&] {
                    if (++calls != 2)
                        return;
                    if (destroy)
                        zip.reset();
                    else
                        zip->Close();
                });
                platform::ZipArchiveFiles files = zip->Files();
                expectVbError(vb::errPathFileAccess, [&] { files.AddFileByName(win(big), level, true, true); });
                platform::ZipArchiveComponent::SetWhileAdding({});
                EXPECT_EQ(calls, 2);
                zip.reset();
                EXPECT_EQ(wholeEntries(zipPath), QSet<QString>{QStringLiteral("first.txt")});
            }
        }
    }
}

}  // namespace
