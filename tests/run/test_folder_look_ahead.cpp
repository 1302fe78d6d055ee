// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a ZIP run lists ahead on a thread of their own: a listing is
// handed on only as the walk's own listing would be, and a folder that was
// not read whole, or is mapped elsewhere by the time the walk comes to it,
// is left to the walk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestEnv.h"
#include "platform/FileSystem.h"
#include "platform/HostNames.h"
#include "platform/Paths.h"
#include "run/FolderLookAhead.h"

namespace {

QStringList DirListing(const QString& mask) {
    QStringList names;
    for (QString n = platform::Dir(mask, FolderLookAhead::kEveryFile); !n.isEmpty(); n = platform::Dir())
        names << n;
    return names;
}

void WaitUntilRead(const FolderLookAhead& ahead, std::initializer_list<int> indexes) {
    for (int i = 0; i < 2000; ++i) {
        if (std::all_of(indexes.begin(), indexes.end(), [&](int k) { return ahead.ready(k); }))
            return;
        ::usleep(5000);
    }
    FAIL() << "the folders were not read within 10 s";
}

TEST(FolderLookAhead, HandsOnWhatTheWalksOwnListingGivesOrNothing) {
    const QString dir = testenv::tempDir(QStringLiteral("ahead"));
    testenv::writeFile(dir + QStringLiteral("/Note.txt"), "upper");
    testenv::writeFile(dir + QStringLiteral("/note.txt"), "lower");
    testenv::writeFile(dir + QStringLiteral("/.hidden"), "hidden");
    testenv::writeFile(dir + QStringLiteral("/sub/inner.txt"), "a folder is no file of the listing");
    const QByteArray raw = QFile::encodeName(dir);
    ASSERT_EQ(::mkfifo((raw + "/pipe").constData(), 0644), 0);
    const int fd = ::open((raw + "/caf\xe9.txt").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString mask = platform::ToWindows(dir) + QStringLiteral("\\*.*");
    const QString gone = platform::ToWindows(dir) + QStringLiteral("\\nothing\\*.*");

    FolderLookAhead ahead;
    ahead.request(1, mask, dir);
    ahead.request(2, gone, dir + QStringLiteral("/nothing"));
    ahead.request(3, mask, dir);
    WaitUntilRead(ahead, {1, 2, 3});

    // The walk's own listing: the same names in the same order, each seen
    // as the file it is, the FIFO among what cannot be copied.
    const auto listed = ahead.take(1, mask, dir);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->names, DirListing(mask));
    EXPECT_EQ(listed->names.size(), 4);
    ASSERT_EQ(listed->seen.size(), size_t(listed->names.size()));
    for (size_t i = 0; i < listed->seen.size(); ++i)
        EXPECT_EQ(listed->seen[i].kind, platform::EntryKind::File) << listed->names.at(qsizetype(i)).toStdString();
    EXPECT_EQ(listed->uncopyable, QStringList{QStringLiteral("pipe")});

    // A folder that is not there, one mapped elsewhere by now, an entry
    // never asked for, and one taken already: the walk lists them itself.
    EXPECT_FALSE(ahead.take(2, gone, dir + QStringLiteral("/nothing")));
    EXPECT_FALSE(ahead.take(3, mask, dir + QStringLiteral("/sub")));
    EXPECT_FALSE(ahead.take(4, mask, dir));
    EXPECT_FALSE(ahead.take(1, mask, dir));
    EXPECT_EQ(ahead.pending(), size_t(0));
}

// A folder of more names than the look-ahead holds is left to the walk.
TEST(FolderLookAhead, AFolderOfTooManyNamesIsLeftToTheWalk) {
    const QString dir = testenv::tempDir(QStringLiteral("ahead-many"));
    for (qsizetype i = 0; i <= FolderLookAhead::kMostNames; ++i)
        ::close(::open(QFile::encodeName(dir + QStringLiteral("/f%1").arg(i)).constData(), O_WRONLY | O_CREAT, 0644));
    const QString mask = platform::ToWindows(dir) + QStringLiteral("\\*.*");
    FolderLookAhead ahead;
    ahead.request(0, mask, dir);
    WaitUntilRead(ahead, {0});
    EXPECT_FALSE(ahead.take(0, mask, dir));
}

}  // namespace
