// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ErrorOf.h"
#include "support/TestEnv.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/WindowsPattern.h"
#include "vb/VbError.h"

using namespace platform;

namespace {

using testenv::errorOf;

// Collects every name of one search: the first call sets the pattern and attributes, and each
// later call without arguments gives the next name, until an empty string ends the search (a
// search that finds nothing gives an empty list).
QStringList listAll(const QString& pattern, int attributes) {
    QStringList out;
    for (QString n = Dir(pattern, attributes); !n.isEmpty(); n = Dir())
        out << n;
    return out;
}

// Turns a listing into a set, so the attribute cases compare names without regard to the order the
// file system gives them in.
QSet<QString> asSet(const QStringList& l) { return QSet<QString>(l.begin(), l.end()); }

// Each row pairs a pattern with a name and whether the pattern should take it; the rows cover case
// folding, names with and without dots, and "?" matching nothing before a dot or at the end but
// never matching a dot itself.
TEST(WindowsPattern, MatchesAsTheDirectorySearchDoes) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "abc", true},          // also names without a dot
        {"*.*", "a.b.c", true},
        {"*.*", ".profile", true},
        {"*", "x", true},
        {"*.txt", "a.TXT", true},      // without regard to case
        {"*.TXT", "report.txt", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"*.", "abc", true},           // names without a dot
        {"*.", "a.b", false},
        {"a?.txt", "ab.txt", true},
        {"a?.txt", "a.txt", true},     // "?" before a dot may match nothing
        {"a?.txt", "abc.txt", false},
        {"file?", "file", true},       // ... and at the end
        {"file?", "file12", false},
        {"a?b", "a.b", false},         // "?" does not take a dot
        {"a?b", "axb", true},
        {"??", "abc", false},
        {"*_BackUp_*", "x_backup_1.zip", true},
        {"*_BackUp_*", "backup.zip", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXcYYb", false},
        {"*.d?c", "x.doc", true},
        {"*.d?c", "x.dc", false},
        {"Prüfung.TXT", "prüfung.txt", true},
        {"*.lng", "english.lng", true},
        {"*.pfl", "Standard.pfl", true},
        {"*.pfl", "Standard.pfl~", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsPattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)), c.match)
            << c.pattern << " ~ " << c.name;
}

// Dir must give names in readdir's order, not sorted, so the files are created out of order and
// then compared with a raw readdir listing.
TEST(Dir, GivesNamesInTheFileSystemsOrder) {
    const QString dir = testenv::tempDir("order");
    // Because 17 and 40 share no factor, (i * 17) % 40 makes each of f0..f39 exactly once, in a
    // scrambled order: i = 1, 2, 3 give f17, f34, f11.
    for (int i = 0; i < 40; ++i)
        testenv::writeFile(dir + QString("/f%1.dat").arg((i * 17) % 40), "x");
    QStringList raw;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    ASSERT_NE(d, nullptr);
    // readdir also gives "." and "..", which a plain listing leaves out, so they are skipped here.
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            raw << QFile::decodeName(e->d_name);
    ::closedir(d);

    const QString w = ToWindows(dir);
    EXPECT_EQ(listAll(w + "\\*.*", vbNormal), raw);
    EXPECT_EQ(listAll(w + "\\", vbNormal), raw);   // a trailing "\" lists the folder

    // One name per call, "" at the end, and error 5 when asked again.
    Dir(w + "\\*.dat");
    // The first name was taken by the call above, and every file ends in .dat, so raw.size() - 1
    // further names remain before the empty string.
    for (int i = 1; i < raw.size(); ++i)
        EXPECT_FALSE(Dir().isEmpty());
    EXPECT_EQ(Dir(), "");
    EXPECT_EQ(errorOf([] { Dir(); }), vb::errInvalidCall);
}

// The files cover the attribute cases: ro.txt has no write bits, a leading dot means hidden, and
// link.txt leads to plain.txt. The dead link dead.txt and the pipe are left out of every expected
// set.
TEST(Dir, AttributeSets) {
    const QString dir = testenv::tempDir("attrs");
    testenv::writeFile(dir + "/plain.txt", "p");
    testenv::writeFile(dir + "/ro.txt", "r");
    ::chmod(QFile::encodeName(dir + "/ro.txt").constData(), 0444);
    testenv::writeFile(dir + "/.hidden.txt", "h");
    testenv::writeFile(dir + "/sub/x", "x");
    testenv::writeFile(dir + "/.hsub/x", "x");
    ::symlink("plain.txt", QFile::encodeName(dir + "/link.txt").constData());
    ::symlink("nowhere", QFile::encodeName(dir + "/dead.txt").constData());
    ::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600);   // never listed: reading it would hang

    const QSet<QString> files{"plain.txt", "ro.txt", "link.txt"};
    const struct {
        int attributes;
        QSet<QString> names;
    } cases[] = {
        {vbNormal, files},
        {vbReadOnly, files},
        {vbSystem, files},
        {vbArchive, files},
        {vbHidden, files + QSet<QString>{".hidden.txt"}},
        {vbReadOnly | vbHidden | vbSystem, files + QSet<QString>{".hidden.txt"}},
        {vbDirectory, files + QSet<QString>{"sub", ".", ".."}},
        {vbDirectory | vbHidden, files + QSet<QString>{".hidden.txt", "sub", ".hsub", ".", ".."}},
    };
    const QString w = ToWindows(dir);
    for (const auto& c : cases) {
        EXPECT_EQ(asSet(listAll(w + "\\*.*", c.attributes)), c.names) << c.attributes;
        // The same pass tells what cannot be copied, as its own listing would
        // (the pipe, not the links).
        QStringList passedOver;
        // DirUncopyable is called after listAll has read the search to its end, and it reports on
        // the folder that search read.
        ASSERT_TRUE(DirUncopyable(dir, &passedOver)) << c.attributes;
        EXPECT_EQ(passedOver, ListUncopyableEntries(dir)) << c.attributes;
        EXPECT_EQ(passedOver, QStringList{"pipe"}) << c.attributes;
    }
    QStringList passedOver;
    // Both calls return false: first because another folder is asked for, then because the new
    // search has not been read to its end.
    EXPECT_FALSE(DirUncopyable(dir + "/sub", &passedOver));  // another folder
    EXPECT_FALSE(Dir(w + "\\*.*", vbNormal).isEmpty());
    EXPECT_FALSE(DirUncopyable(dir, &passedOver));   // not read to its end
    // Reads the open search to its end, so no unfinished search is left behind.
    while (!Dir().isEmpty()) {
    }

    // The same rules in the records.
    QSet<QString> recorded;
    // Each record's attribute bits are checked against the name: folders are the two subfolders
    // and the dot entries, hidden names start with a dot, and only ro.txt is read-only.
    for (const FindRecord& r : FindEntries(w + "\\*", vbDirectory | vbHidden)) {
        recorded << r.name;
        const bool folder = r.name == "sub" || r.name == ".hsub" || r.name == "." || r.name == "..";
        const bool hidden = r.name == ".hidden.txt" || r.name == ".hsub";
        EXPECT_EQ(bool(r.attributes & vbDirectory), folder) << r.name.toStdString();
        EXPECT_EQ(bool(r.attributes & vbHidden), hidden) << r.name.toStdString();
        EXPECT_EQ(bool(r.attributes & vbReadOnly), r.name == "ro.txt") << r.name.toStdString();
        if (r.name == "plain.txt") {
            EXPECT_FALSE(r.attributes & (vbReadOnly | vbHidden | vbDirectory));
            EXPECT_EQ(r.size, 1);
        }
    }
    // cases[7] used the same attributes as this search, so the records must hold the same names
    // that Dir gave.
    EXPECT_EQ(recorded, cases[7].names);
    ::chmod(QFile::encodeName(dir + "/ro.txt").constData(), 0644);
}

// A name without wildcards is matched without regard to case, and the name comes back as it is on
// disk.
TEST(Dir, SingleNamesMissingFoldersAndBadPaths) {
    const QString dir = testenv::tempDir("single");
    testenv::writeFile(dir + "/Report.Doc", "r");
    testenv::writeFile(dir + "/Folder/x", "x");
    const QString w = ToWindows(dir);

    EXPECT_EQ(Dir(w + "\\REPORT.DOC"), "Report.Doc");      // the name as it is on disk
    EXPECT_EQ(Dir(), "");
    EXPECT_EQ(Dir(w + "\\folder"), "");                    // folders only when asked for
    EXPECT_EQ(Dir(w + "\\folder", vbDirectory), "Folder");
    EXPECT_EQ(Dir(w + "\\none.doc"), "");
    EXPECT_EQ(Dir(w + "\\no-folder\\*.*"), "");
    EXPECT_EQ(Dir(""), "");
    EXPECT_EQ(Dir("\\\\nobody\\share\\*.*"), "");
    // An unknown drive letter raises an error, while a missing folder or an unreachable share only
    // gives an empty string.
    EXPECT_EQ(errorOf([&] { Dir("Q:\\*.*"); }), vb::errDeviceUnavailable);
    // A wildcard in a folder part of the path is refused with an error instead of being searched.
    EXPECT_EQ(errorOf([&] { Dir(w + "\\*\\x"); }), vb::errBadFileNameOrNumber);

    const std::vector<FindRecord> one = FindEntries(w + "\\report.doc", vbNormal);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "Report.Doc");
    // The written time comes back in UTC.
    EXPECT_EQ(one[0].written.timeSpec(), Qt::UTC);
    EXPECT_TRUE(FindEntries(w + "\\nothing*.x", vbNormal).empty());
}

}  // namespace
