// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZipTestSupport.h"
#include "platform/KnownLinks.h"
#include "platform/ZipArchiveComponent.h"
#include "platform/ZipArchiveState.h"

using platform::ZipArchiveComponent;
using namespace ziptest;

namespace {

// Sets both the access and the modification time to whole seconds, following links. The ASSERT
// inside this void helper only returns from the helper on failure, so the calling test goes on
// running.
void setMtime(const QString& host, qint64 secs) {
    struct timespec t[2] = {{time_t(secs), 0}, {time_t(secs), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(host).constData(), t, 0), 0);
}

// Returns the first entry in the "entries" array of a pythonRead result whose name matches
// exactly, so for a name stored twice only the earliest entry is found. If no entry matches, it
// records a non-fatal failure and returns an empty object, so later field lookups read null
// instead of crashing.
QJsonObject entryNamed(const QJsonObject& read, const QString& name) {
    for (const auto& v : read["entries"].toArray())
        if (v.toObject()["name"].toString() == name)
            return v.toObject();
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// Collects the entry names in the order of the "entries" array; the tests compare this order with
// the order in which files were added or replaced.
QStringList names(const QJsonObject& read) {
    QStringList n;
    for (const auto& v : read["entries"].toArray())
        n << v.toObject()["name"].toString();
    return n;
}

}  // namespace

TEST(ZipArchive, CreateWritesAnEmptyArchiveAtOnceAndTheCommentWithIt) {
    const QString dir = testenv::tempDir("zip-create");
    const QString zip = dir + "/Office_BackUp_d20040307.zip";
    // The file is already there with unrelated bytes, so Create must replace it rather than append
    // to it or open it.
    testenv::writeFile(zip, "old content that must go");
    {
        ZipArchiveComponent c;
        // Close with nothing open must neither throw nor write.
        c.Close();  // nothing open: harmless
        c.Create(win(zip));
        // 22 bytes is the size of a zip end-of-central-directory record with no comment and no
        // entries, so Create writes it at once.
        EXPECT_EQ(QFileInfo(zip).size(), 22);  // the bare end record, on disk already
        EXPECT_EQ(c.Files().Count(), 0);
        const QString comment = "Archiv created with n.r.v Vaultora 3.6";
        c.SetComment(comment);
        // The comment is ASCII, so its QString length equals its byte count; with this
        // 38-character comment the file becomes 60 bytes.
        EXPECT_EQ(QFileInfo(zip).size(), 22 + comment.size());
        // Reading before Close checks that SetComment has already rewritten the end record on
        // disk.
        const QJsonObject read = pythonRead(zip);  // read while still open
        EXPECT_EQ(read["comment"].toString(), comment);
        EXPECT_TRUE(read["entries"].toArray().isEmpty());
        c.Close();
        // A second Close after a real one must also be harmless.
        c.Close();
    }
    const ProcResult t = unzipTest(zip);
    // An empty archive makes unzip report "zipfile is empty" with exit code 1, on either stream,
    // so 1 is the expected result here.
    EXPECT_EQ(t.rc, 1);
    EXPECT_TRUE(t.out.contains("zipfile is empty") || t.err.contains("zipfile is empty")) << t.out.toStdString();
    // A null testzip means the Python reader found no member with a bad checksum.
    EXPECT_TRUE(pythonRead(zip)["testzip"].isNull());
    // Opening again reads back the comment written by SetComment.
    ZipArchiveComponent again;
    again.Open(win(zip));
    EXPECT_EQ(again.Comment(), "Archiv created with n.r.v Vaultora 3.6");
    EXPECT_EQ(again.Files().Count(), 0);
}

TEST(ZipArchive, CreateThenOpenAndReleaseWithoutClose) {
    // The error report creates its archive and opens it again before adding;
    // a component released while open still writes what it holds.
    const QString dir = testenv::tempDir("zip-release");
    testenv::writeFile(dir + "/error.log", "log line\r\n");
    // The stale report must be replaced by Create, not appended to.
    testenv::writeFile(dir + "/error.zip", "an older report");
    {
        ZipArchiveComponent c;
        c.Create(win(dir + "/error.zip"));
        c.Open(win(dir + "/error.zip"));
        // Level 8, with the stored path, overwriting; the component then leaves scope without
        // Close, and its destructor must still finish the archive.
        c.Files().AddFileByName(win(dir + "/error.log"), 8, true, true);
    }
    EXPECT_EQ(unzipTest(dir + "/error.zip").rc, 0);
    const QJsonObject read = pythonRead(dir + "/error.zip");
    ASSERT_EQ(read["entries"].toArray().size(), 1);
    EXPECT_EQ(read["entries"][0].toObject()["sha"].toString(), sha256("log line\r\n"));
}

TEST(ZipArchive, StoredFilesReadBackThroughBothReaders) {
    const QString src = testenv::tempDir("zip-src");
    const QString zip = testenv::tempDir("zip-out") + "/a.zip";
    struct Case {
        QString rel;
        QByteArray data;
        int level;
    };
    const std::vector<Case> cases = {
        {"Data/report.doc", textBytes(24576), 6},
        {"Data/random.bin", randomBytes(70000, 1), 9},      // grows when deflated
        {"Data/empty.txt", {}, 6},                          // 0 and 0 bytes
        {"Data/stored.txt", textBytes(5000), 0},            // level 0: stored as it is
        {QString::fromUtf8("Grüße/日本語 ファイル.txt"), textBytes(300), 6},
        {"Data/.hidden", "dot file", 1},
        {"Data/deep/er/and/deeper/big.log", textBytes(3 * 1024 * 1024 + 17), 6},  // several read blocks
    };
    // The odd second (13) is chosen so that the DOS date field and the exact mtime can be told
    // apart at the check near the end.
    const qint64 mtime = QDateTime(QDate(2004, 3, 7), QTime(10, 11, 13)).toSecsSinceEpoch();
    ZipArchiveComponent c;
    c.Create(win(zip));
    for (const Case& k : cases) {
        const QString host = src + "/" + k.rel;
        testenv::writeFile(host, k.data);
        setMtime(host, mtime);
        // Count()-1 is the index of the last item, -1 for an empty archive, so the first added
        // file must land at index 0.
        const qint32 before = c.Files().Count() - 1;
        c.Files().AddFileByName(win(host), k.level, true, true);
        const qint32 after = c.Files().Count() - 1;
        ASSERT_EQ(after, before + 1) << k.rel.toStdString();
        const auto e = c.Files().Item(after);
        // mid(1) drops the leading '/', so "/tmp/x/a.txt" is expected back as "tmp\x\a.txt" in the
        // component's own separators.
        const QString stored = QString(host).mid(1);  // below the root of Z:
        EXPECT_EQ(e.Name(), QString(stored).replace('/', '\\'));
        EXPECT_EQ(e.UncompressedSize(), k.data.size());
        EXPECT_EQ(e.ModificationDate(), QDateTime::fromSecsSinceEpoch(mtime));
        // Level 0 and empty input are stored without compression, so the compressed size equals
        // the input size; for empty.txt both are 0.
        if (k.level == 0 || k.data.isEmpty()) {
            EXPECT_EQ(e.CompressedSize(), k.data.size()) << k.rel.toStdString();
        }
    }
    // Item(1) is random.bin: deflating 70000 random bytes yields more than 70000 bytes, and the
    // component keeps the deflated form anyway.
    EXPECT_GT(c.Files().Item(1).CompressedSize(), c.Files().Item(1).UncompressedSize());
    // The 24576-byte repetitive text must shrink below 6144 bytes.
    EXPECT_LT(c.Files().Item(0).CompressedSize(), 24576 / 4);
    // The sizes reported before Close are those in the finished archive.
    std::vector<qint64> compressed;
    for (int i = 0; i < c.Files().Count(); ++i)
        compressed.push_back(c.Files().Item(i).CompressedSize());
    c.Close();

    EXPECT_EQ(unzipTest(zip).rc, 0) << unzipTest(zip).out.toStdString();
    const QJsonObject read = pythonRead(zip);
    EXPECT_TRUE(read["testzip"].isNull());
    const QJsonArray entries = read["entries"].toArray();
    // Entries come back in the order they were added: one per case.
    ASSERT_EQ(entries.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const QJsonObject e = entries[qsizetype(i)].toObject();
        EXPECT_EQ(e["name"].toString(), QString(src + "/" + cases[i].rel).mid(1));
        EXPECT_EQ(e["sha"].toString(), sha256(cases[i].data));
        EXPECT_EQ(e["csize"].toInteger(), compressed[i]);
        // Bit 11 (0x800) of the general purpose flags marks UTF-8 names in the zip format, which
        // the Japanese and German names need.
        EXPECT_TRUE(e["flags"].toInt() & 0x800);  // UTF-8 names
        // Method 0 is stored and 8 is deflate, matching the level-0 and empty cases above.
        EXPECT_EQ(e["method"].toInt(), cases[i].level == 0 || cases[i].data.isEmpty() ? 0 : 8);
        EXPECT_EQ(e["mtime"].toInteger(), mtime);
        // The DOS date keeps only even seconds, so 10:11:13 is recorded as 10:11:12, while mtime
        // above still reads back the exact second.
        EXPECT_EQ(e["date"].toArray(), (QJsonArray{2004, 3, 7, 10, 11, 12}));  // DOS time: 2 s steps
        // The Unix mode stored in the entry must carry the file's permission bits, expected here
        // as 0644.
        EXPECT_EQ(e["mode"].toInt() & 0777, 0644 & 0777) << "permissions kept";
    }
}

TEST(ZipArchive, StorePathOffKeepsTheFileNameOnly) {
    const QString src = testenv::tempDir("zip-name");
    testenv::writeFile(src + "/sub/x.txt", "x");
    ZipArchiveComponent c;
    c.Create(win(testenv::tempDir("zip-name-out") + "/n.zip"));
    // The third argument false drops the folders, leaving only the base name.
    c.Files().AddFileByName(win(src + "/sub/x.txt"), 6, false, true);
    EXPECT_EQ(c.Files().Item(0).Name(), "x.txt");
}

TEST(ZipArchive, EntryNamesAreThePathBelowTheRoot) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Data\\report.doc", "Data/report.doc"},
        {"c:/Data/x.txt", "Data/x.txt"},
        {"\\\\server\\share\\dir\\f.txt", "dir/f.txt"},
        {"C:\\app\\Vaultora\\..\\Common\\error.log", "app/Common/error.log"},
        {"C:\\.\\a\\\\b.txt", "a/b.txt"},
        {"\\\\?\\C:\\long\\path.txt", "long/path.txt"},
        {"C:\\", ""},
        {"C:\\a\\.hidden", "a/.hidden"},
        {"C:\\a\\..b\\...", "a/..b/..."},
        {"C:\\a\\b\\", "a/b"},
        {"C:\\a\\b\\..", "a"},
        {"C:\\a\\b/c", "a/b/c"},
        {"C:\\Bücher\\Ärger über.txt", "Bücher/Ärger über.txt"},
        {"C:\\x", "x"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(platform::ZipArchiveState::entryNameFor(k.path, true), QString::fromUtf8(k.name)) << k.path;
    // Without the path only the last level is kept, after ".." is resolved, so "C:\a\b\..\c.txt"
    // gives "c.txt".
    EXPECT_EQ(platform::ZipArchiveState::entryNameFor("C:\\a\\b\\c.txt", false), "c.txt");
    EXPECT_EQ(platform::ZipArchiveState::entryNameFor("C:\\a\\b\\..\\c.txt", false), "c.txt");
}

TEST(ZipArchive, OpenAppendsAfterTheOldEntriesAndKeepsTheComment) {
    const QString src = testenv::tempDir("zip-append");
    const QString zip = testenv::tempDir("zip-append-out") + "/v.zip";
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        testenv::writeFile(src + "/" + n, textBytes(1000) + n);
    {
        ZipArchiveComponent c;
        c.Create(win(zip));
        c.SetComment("Archiv created with n.r.v Vaultora 3.6");
        c.Files().AddFileByName(win(src + "/a.txt"), 6, true, true);
        c.Files().AddFileByName(win(src + "/b.txt"), 6, true, true);
        c.Close();
    }
    // The size after the first session is the baseline for checking that the second session
    // appends.
    const qint64 sizeBefore = QFileInfo(zip).size();
    {
        ZipArchiveComponent c;
        c.Open(win(zip));
        // Open must list the two entries written before, so the new one is added at index 2.
        ASSERT_EQ(c.Files().Count(), 2);
        c.Files().AddFileByName(win(src + "/c.txt"), 6, true, true);
        EXPECT_EQ(c.Files().Count(), 3);
        c.Close();
    }
    EXPECT_GT(QFileInfo(zip).size(), sizeBefore);
    EXPECT_EQ(unzipTest(zip).rc, 0);
    const QJsonObject read = pythonRead(zip);
    EXPECT_TRUE(read["testzip"].isNull());
    // The comment of the first session must survive a session that wrote none.
    EXPECT_EQ(read["comment"].toString(), "Archiv created with n.r.v Vaultora 3.6");
    const QString base = src.mid(1);
    EXPECT_EQ(names(read), (QStringList{base + "/a.txt", base + "/b.txt", base + "/c.txt"}));
    EXPECT_EQ(entryNamed(read, base + "/a.txt")["sha"].toString(), sha256(textBytes(1000) + "a.txt"));
}

TEST(ZipArchive, OverwriteReplacesTheEntryAndCountStillGrows) {
    const QString src = testenv::tempDir("zip-replace");
    const QString out = testenv::tempDir("zip-replace-out");
    const QString a = src + "/a.txt";
    const QString b = src + "/b.txt";
    const QString an = a.mid(1);
    const QString bn = b.mid(1);
    struct Case {
        const char* what;
        bool reopen;      // the replaced entry is an old one (Open) or one of this session
        bool overwrite;
        QStringList expected;
    };
    // With overwrite the older "a" entry is dropped and the new one is appended last, giving b
    // then a; without it, both copies of "a" stay.
    const std::vector<Case> cases = {
        {"old entry replaced", true, true, {bn, an}},
        {"entry of this session replaced", false, true, {bn, an}},
        {"without overwrite both are kept", true, false, {an, bn, an}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString zip = out + "/" + QString(k.what).replace(' ', '_') + ".zip";
        testenv::writeFile(a, "first version of a");
        testenv::writeFile(b, "b");
        ZipArchiveComponent c;
        c.Create(win(zip));
        c.Files().AddFileByName(win(a), 6, true, true);
        c.Files().AddFileByName(win(b), 6, true, true);
        // Close and Open make the first "a" an entry read from the archive rather than one added
        // in this session.
        if (k.reopen) {
            c.Close();
            c.Open(win(zip));
        }
        testenv::writeFile(a, "second, longer version of a.txt");
        const qint32 before = c.Files().Count() - 1;
        c.Files().AddFileByName(win(a), 6, true, k.overwrite);
        const qint32 after = c.Files().Count() - 1;
        // Count grows even when an entry is replaced; the replaced entry leaves only the finished
        // archive, as the check after reopening shows.
        EXPECT_EQ(after, before + 1);  // a replacement is a stored file, not a locked one
        EXPECT_EQ(c.Files().Item(after).Name(), QString(an).replace('/', '\\'));
        // 31 is the byte length of "second, longer version of a.txt", the content written just
        // before.
        EXPECT_EQ(c.Files().Item(after).UncompressedSize(), 31);
        c.Close();
        EXPECT_EQ(unzipTest(zip).rc, 0);
        const QJsonObject read = pythonRead(zip);
        EXPECT_TRUE(read["testzip"].isNull());
        EXPECT_EQ(names(read), k.expected);
        const QJsonArray e = read["entries"].toArray();
        EXPECT_EQ(e.last().toObject()["sha"].toString(), sha256("second, longer version of a.txt"));
        // A fresh Open counts only the entries that survived, unlike the session's Count above.
        ZipArchiveComponent check;
        check.Open(win(zip));
        EXPECT_EQ(check.Files().Count(), k.expected.size());
    }
}

TEST(ZipArchive, ExtractWritesBelowTheFolderAndReplacesAnExistingFile) {
    const QString src = testenv::tempDir("zip-x-src");
    const QString zip = testenv::tempDir("zip-x") + "/x.zip";
    const QString file = src + "/Docs/letter.txt";
    testenv::writeFile(file, textBytes(200000));
    ::chmod(QFile::encodeName(file).constData(), 0750);
    // One odd second again: the restored time must be exact, not rounded to the DOS two-second
    // step.
    const qint64 mtime = QDateTime(QDate(2021, 6, 1), QTime(8, 0, 1)).toSecsSinceEpoch();
    setMtime(file, mtime);
    {
        ZipArchiveComponent c;
        c.Create(win(zip));
        c.Files().AddFileByName(win(file), 6, true, true);
        c.Close();
    }
    const QString target = testenv::tempDir("zip-x-target");
    // file is absolute, so appending it places the whole stored path below the target folder.
    const QString restored = target + file;  // the stored path below the folder
    // A file already at the restore path must be replaced by Extract.
    testenv::writeFile(restored, "an older file that is replaced");
    ZipArchiveComponent c;
    c.Open(win(zip));
    // The folder is given with and without a trailing backslash; the second pass overwrites the
    // first result and must give the same file.
    for (const QString& folder : {win(target) + "\\", win(target)}) {
        c.Files().Item("0").Extract(folder);
        EXPECT_EQ(testenv::readFile(restored), textBytes(200000));
        EXPECT_EQ(QFileInfo(restored).lastModified().toSecsSinceEpoch(), mtime);
        EXPECT_EQ(QFileInfo(restored).permissions() & QFile::ExeOwner, QFile::ExeOwner);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(restored).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"letter.txt"});
}

TEST(ZipArchive, ExtractRefusesNamesThatLeaveTheFolder) {
    const QString dir = testenv::tempDir("zip-evil");
    const QString zip = dir + "/evil.zip";
    const ProcResult made = pythonZip(zip,
                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                      "    for n in sys.argv[2:]:\n"
                                      "        i = zipfile.ZipInfo('x'); i.filename = n\n"
                                      "        z.writestr(i, b'evil')\n",
                                      {"../evil1.txt", "/tmp/evil2.txt", "a/../../evil3.txt", "C:/evil4.txt",
                                       "..\\evil5.txt", "ok/../evil6.txt", "fine/ok.txt"});
    ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    const QString target = dir + "/target/inner";
    QDir().mkpath(target);
    ZipArchiveComponent c;
    c.Open(win(zip));
    ASSERT_EQ(c.Files().Count(), 7);
    // Indexes 0, 1, 2, 3 and 5 are refused with errBadFileNameOrNumber; this includes
    // "ok/../evil6.txt", which would resolve inside the folder.
    for (int i : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(c.Files().Item(i).Name().toStdString());
        expectVbError(vb::errBadFileNameOrNumber, [&] { c.Files().Item(i).Extract(win(target)); });
    }
    // Made on Unix, "..\\evil5.txt" is one name, and it stays in the folder.
    c.Files().Item(4).Extract(win(target));
    EXPECT_EQ(testenv::readFile(target + "/..\\evil5.txt"), "evil");
    c.Files().Item(6).Extract(win(target));
    EXPECT_EQ(testenv::readFile(target + "/fine/ok.txt"), "evil");
    const QStringList written = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Nothing may appear beside the archive and the target folder, and below target only inner may
    // exist.
    EXPECT_EQ(written, (QStringList{"evil.zip", "target"}));
    EXPECT_FALSE(QFile::exists("/tmp/evil2.txt"));
    EXPECT_EQ(QDir(dir + "/target").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inner"});
}

// The user's own links are followed wherever they lead; a link that was not
// there before the restore, one that now leads elsewhere, and a link stored
// as an entry are refused, and nothing is written through them.
TEST(ZipArchive, ExtractFollowsTheUsersLinksOnly) {
    const QString dir = testenv::tempDir("zip-links");
    const QString zip = dir + "/links.zip";
    const ProcResult made = pythonZip(zip,
                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                      "    z.writestr('Docs/a.txt', 'a')\n"
                                      "    z.writestr('Docs/sub/b.txt', 'b')\n"
                                      "    i = zipfile.ZipInfo('Docs/planted'); i.create_system = 3\n"
                                      "    i.external_attr = 0o120777 << 16\n"
                                      "    z.writestr(i, sys.argv[2])\n"
                                      "    z.writestr('New/c.txt', 'c')\n",
                                      {dir + "/elsewhere"});
    ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    const QString target = dir + "/target", disk = dir + "/disk", elsewhere = dir + "/elsewhere";
    for (const QString& d : {target, disk, elsewhere})
        QDir().mkpath(d);
    // Replaces whatever is at `at` with a symlink to `to`; a failing symlink call ends only this
    // lambda.
    const auto link = [](const QString& to, const QString& at) {
        QFile::remove(at);
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
    };
    // Docs below the target is a link to another folder, as a user might have.
    link(disk, target + "/Docs");   // the user keeps the documents on another disk
    ZipArchiveComponent c;
    c.Open(win(zip));

    // Followed, the missing folder made behind it.
    c.Files().Item(0).Extract(win(target));
    c.Files().Item(1).Extract(win(target));
    EXPECT_EQ(testenv::readFile(disk + "/a.txt"), "a");
    EXPECT_EQ(testenv::readFile(disk + "/sub/b.txt"), "b");
    // A link entry is not made.
    expectVbError(vb::errBadFileNameOrNumber, [&] { c.Files().Item(2).Extract(win(target)); });
    EXPECT_FALSE(QFileInfo(disk + "/planted").exists() || QFileInfo(disk + "/planted").isSymLink());

    // Links as they were when the restore began: the user's link is followed
    // still; one made since, and the user's link made anew to lead
    // elsewhere, are refused.
    platform::KnownLinks known;
    // Two paths below the target are noted while Docs still leads to disk and New does not yet
    // exist.
    known.note(target, target + "/Docs/sub");
    known.note(target, target + "/New");
    QFile::remove(disk + "/sub/b.txt");
    // The link that is unchanged since the note is still followed; b.txt was removed first so that
    // this extract is seen to write it.
    c.Files().Item(1).Extract(win(target), &known);
    EXPECT_EQ(testenv::readFile(disk + "/sub/b.txt"), "b");
    // New is now a link made after the note, so writing New/c.txt through it must fail.
    link(elsewhere, target + "/New");
    expectVbError(vb::errBadFileNameOrNumber, [&] { c.Files().Item(3).Extract(win(target), &known); });
    // Docs now leads elsewhere, unlike when it was noted, so a.txt is refused too.
    link(elsewhere, target + "/Docs");
    expectVbError(vb::errBadFileNameOrNumber, [&] { c.Files().Item(0).Extract(win(target), &known); });
    // No refused extract may have written anything at the link targets.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST(ZipArchive, ExtractOfADamagedEntryKeepsTheOldFile) {
    const QString dir = testenv::tempDir("zip-crc");
    const QString zip = dir + "/d.zip";
    testenv::writeFile(dir + "/src/f.txt", textBytes(50000));
    {
        ZipArchiveComponent c;
        c.Create(win(zip));
        // Level 0 keeps the text as it is inside the archive, so its bytes can be found and
        // altered below.
        c.Files().AddFileByName(win(dir + "/src/f.txt"), 0, false, true);
        c.Close();
    }
    QByteArray bytes = testenv::readFile(zip);
    // The first match lies in the stored data, and changing one byte there breaks the entry's CRC.
    const qsizetype at = bytes.indexOf("Line 100 ");
    ASSERT_GT(at, 0);
    bytes[at] = 'X';  // stored data: the checksum no longer fits
    testenv::writeFile(zip, bytes);
    testenv::writeFile(dir + "/out/f.txt", "keep me");
    ZipArchiveComponent c;
    c.Open(win(zip));
    // The failed extract raises 321 and must leave the older file and no temporary file behind.
    expectVbError(321, [&] { c.Files().Item(0).Extract(win(dir + "/out")); });
    EXPECT_EQ(testenv::readFile(dir + "/out/f.txt"), "keep me");
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{"f.txt"});
}

TEST(ZipArchive, ExtractOfAnEntryAddedInThisSession) {
    const QString dir = testenv::tempDir("zip-session");
    testenv::writeFile(dir + "/a.txt", "first");
    testenv::writeFile(dir + "/b.txt", "second");
    ZipArchiveComponent c;
    c.Create(win(dir + "/s.zip"));
    c.Files().AddFileByName(win(dir + "/a.txt"), 6, false, true);
    // An entry can be extracted before Close, straight after it was added, and again after a later
    // addition.
    c.Files().Item(0).Extract(win(dir + "/out"));
    c.Files().AddFileByName(win(dir + "/b.txt"), 6, false, true);
    c.Files().Item(1).Extract(win(dir + "/out"));
    c.Close();
    EXPECT_EQ(testenv::readFile(dir + "/out/a.txt"), "first");
    EXPECT_EQ(testenv::readFile(dir + "/out/b.txt"), "second");
    EXPECT_EQ(pythonRead(dir + "/s.zip")["entries"].toArray().size(), 2);
}

// Entries that are not listed (refused for a local header that does not
// match, or left unfinished by a file that could not be read) are passed
// over by the index of every item after them.
TEST(ZipArchive, EntriesLeftOutOfTheListArePassedOverByIndex) {
    const QString dir = testenv::tempDir("zip-left-out");
    for (int i = 0; i < 6; ++i)
        testenv::writeFile(dir + QStringLiteral("/name%1.txt").arg(i), "data " + QByteArray::number(i));
    auto file = [&](int i) { return win(dir + QStringLiteral("/name%1.txt").arg(i)); };
    auto listed = [](const ZipArchiveComponent& c) {
        QStringList n;
        for (qint32 i = 0; i < c.Files().Count(); ++i)
            n << c.Files().Item(i).Name();
        return n;
    };
    const QString refusedZip = dir + "/refused.zip";
    {
        ZipArchiveComponent c;
        c.Create(win(refusedZip));
        for (int i = 0; i < 6; ++i)
            c.Files().AddFileByName(file(i), 6, false, false);
        c.Close();
    }
    // The local headers of the second and the fifth entry name another file.
    QByteArray bytes = testenv::readFile(refusedZip);
    // Each name first appears in its entry's local header, which precedes the central directory;
    // capitalising its first letter makes the local and central names differ.
    for (const char* n : {"name1.txt", "name4.txt"}) {
        const qsizetype at = bytes.indexOf(n);
        ASSERT_GT(at, 0);
        bytes[at] = 'N';
    }
    testenv::writeFile(refusedZip, bytes);
    {
        ZipArchiveComponent c;
        c.OpenToRead(win(refusedZip));
        // The two mismatching entries are counted as refused and left out, so later items move
        // down: index 3 is name5.txt, and index 4 is out of range.
        EXPECT_EQ(c.Files().Refused(), 2);
        EXPECT_EQ(listed(c), (QStringList{"name0.txt", "name2.txt", "name3.txt", "name5.txt"}));
        c.Files().Item(3).Extract(win(dir + "/out"));
        EXPECT_EQ(testenv::readFile(dir + "/out/name5.txt"), "data 5");
        expectVbError(vb::errSubscript, [&] { c.Files().Item(4); });
    }

    // Files that cannot be read, between and after the others.
    const QString failedZip = dir + "/failed.zip";
    ZipArchiveComponent c;
    c.Create(win(failedZip));
    // The component maps this name to a host file whose read fails, so each add raises errDeviceIO
    // and leaves an unfinished entry.
    const QString unreadable = QStringLiteral("Z:\\proc\\self\\mem");
    // -1 adds the failing file and any other number adds that name file; failures come before,
    // between and after the good ones.
    for (const int i : {-1, 0, -1, -1, 1, 2, -1, 3, -1}) {
        if (i < 0)
            expectVbError(vb::errDeviceIO, [&] { c.Files().AddFileByName(unreadable, 6, false, true); });
        else
            c.Files().AddFileByName(file(i), 6, false, true);
    }
    // Only the four readable files are listed, at indexes 0 to 3.
    EXPECT_EQ(listed(c), (QStringList{"name0.txt", "name1.txt", "name2.txt", "name3.txt"}));
    c.Files().Item(2).Extract(win(dir + "/out"));
    EXPECT_EQ(testenv::readFile(dir + "/out/name2.txt"), "data 2");
    // One of the names again, replacing the entry between the left-out ones.
    testenv::writeFile(dir + "/name1.txt", "data 1, second version");
    // Overwriting name1.txt replaces its entry, which lies between failed ones, and appends the
    // new one after name3.txt.
    c.Files().AddFileByName(file(1), 6, false, true);
    // Kept counts the entries that will survive Close: the four names, with name1.txt counted
    // once.
    EXPECT_EQ(c.Files().Kept(), 4);
    c.Close();
    const QJsonObject read = pythonRead(failedZip);
    EXPECT_TRUE(read["testzip"].isNull());
    EXPECT_EQ(names(read), (QStringList{"name0.txt", "name2.txt", "name3.txt", "name1.txt"}));
    EXPECT_EQ(entryNamed(read, "name1.txt")["sha"].toString(), sha256("data 1, second version"));
}

// A name stored again without overwriting keeps the older entries; one
// stored with overwriting replaces all of them, whether they were added in
// this session or read from the archive when it was opened.
TEST(ZipArchive, OverwriteReplacesEveryOlderEntryOfTheName) {
    const QString dir = testenv::tempDir("zip-same-name");
    struct Step {
        char file;        // 'a' or 'b'; '|' closes and opens the archive again
        bool overwrite;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        QStringList kept;   // after Close, in order
    };
    const std::vector<Case> cases = {
        {"kept twice, then replaced", {{'a', false}, {'a', false}, {'b', true}, {'a', false}, {'a', true}}, {"b", "a"}},
        {"the older ones read from the archive",
         {{'a', false}, {'a', false}, {'b', true}, {'a', false}, {'|', false}, {'a', true}}, {"b", "a"}},
        {"kept beside an entry read from the archive", {{'a', true}, {'|', false}, {'a', false}, {'b', false}}, {"a", "a", "b"}},
        {"replaced, kept, replaced again", {{'a', true}, {'a', true}, {'a', false}, {'|', false}, {'a', true}}, {"a"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString zip = dir + "/" + QString(k.what).replace(' ', '_') + ".zip";
        ZipArchiveComponent c;
        c.Create(win(zip));
        // The version number runs across all steps, so every added file has content that differs
        // from every other.
        int version = 0;
        QByteArray lastA;
        for (const Step& s : k.steps) {
            if (s.file == '|') {
                c.Close();
                c.Open(win(zip));
                continue;
            }
            // Content is, for example, "a version 3"; lastA keeps the latest "a" for the final
            // hash check.
            const QByteArray content = QByteArray(1, s.file) + " version " + QByteArray::number(++version);
            testenv::writeFile(dir + "/" + s.file, content);
            if (s.file == 'a')
                lastA = content;
            const qint32 before = c.Files().Count();
            c.Files().AddFileByName(win(dir + "/" + s.file), 6, false, s.overwrite);
            // Count grows by one on every add, even one that replaces older entries.
            EXPECT_EQ(c.Files().Count(), before + 1);
        }
        // In the first case two kept "a" entries, one "b" and a third "a" are followed by an
        // overwriting "a", which leaves only b and that last a: two kept.
        EXPECT_EQ(c.Files().Kept(), k.kept.size());
        c.Close();
        const QJsonObject read = pythonRead(zip);
        EXPECT_TRUE(read["testzip"].isNull());
        EXPECT_EQ(names(read), k.kept);
        const QJsonArray e = read["entries"].toArray();
        // The last entry named "a" must hold the most recently written content of a.
        for (qsizetype i = e.size(); i-- > 0;)
            if (e[i].toObject()["name"].toString() == "a") {
                EXPECT_EQ(e[i].toObject()["sha"].toString(), sha256(lastA));
                break;
            }
    }
}
