// SPDX-License-Identifier: GPL-3.0-or-later
// The restore window's archive list, its settings, and the search.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "restore/RestoreCopies.h"
#include "RestoreTest.h"
#include "crypto/clsBlowfish.h"
#include "platform/SettingsStore.h"
#include "settings/SettingsKeys.h"
#include "ui/controls/VbControl.h"
#include "vb/ErrorHandling.h"

using namespace restoretest;
using platform::vbCritical;

namespace {

// Six entries in one archive: "notes" has no dot, "Deep.txt" sits in a subfolder, and the three
// ".log" names differ in how many characters come before the dot, so each pattern below can match
// or miss them.
const QMap<QString, QByteArray> kNames = {
    {QStringLiteral("Report.TXT"), "report"}, {QStringLiteral("notes"), "no dot"},
    {QStringLiteral("a1.log"), "a1"},         {QStringLiteral("b2.log"), "b2"},
    {QStringLiteral("d.log"), "d"},           {QStringLiteral("sub/Deep.txt"), "deep"}};

class RestoreSearch : public RestoreTest {};

TEST_F(RestoreSearch, ListsTheArchivesOfAFolderAndCreatesNoFolderWhileTyping) {
    const QString dir = testenv::tempDir(QStringLiteral("list"));
    // Of these five files, only names ending in ".zip" or ".cry", in any letter case, are expected
    // in the list; "d.zip.bak" and "e.txt" are left out.
    for (const char* n : {"a.zip", "B.ZIP", "c.Cry", "d.zip.bak", "e.txt"})
        testenv::writeFile(dir + QLatin1Char('/') + QLatin1String(n), "x");
    OpenWindow();
    w().txtPathSearch->setText(ziprun::Win(dir));
    // Four entries: entry 0, which stands for every archive, followed by the three archive files.
    ASSERT_EQ(w().List3->ListCount(), 4);
    EXPECT_EQ(w().List3->List(0), LangText(243));
    EXPECT_TRUE(w().List3->Selected(0));
    EXPECT_EQ(QStringList({w().List3->List(1), w().List3->List(2), w().List3->List(3)}),
              QStringList({QStringLiteral("a.zip"), QStringLiteral("B.ZIP"), QStringLiteral("c.Cry")}));
    EXPECT_EQ(f().File1->Path().left(2), QStringLiteral("C:"));

    // A path typed letter by letter lists nothing for the missing folders and
    // makes none of them.
    const QString typed = ziprun::Win(dir) + QStringLiteral("\\new");
    // Sets each prefix past the folder in turn ("\", "\n", "\ne", "\new"), as typing would, so the
    // list is rebuilt for paths that do not exist.
    for (int n = ziprun::Win(dir).size() + 1; n <= typed.size(); ++n)
        w().txtPathSearch->setText(typed.left(n));
    EXPECT_EQ(w().List3->ListCount(), 1);
    // A "\n" taken literally on the host would be a file named "\n" inside dir; none may appear.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/\\n")));
    EXPECT_EQ(QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    // A path of blanks leaves the list empty, without even entry 0.
    w().txtPathSearch->setText(QStringLiteral("   "));
    EXPECT_EQ(w().List3->ListCount(), 0);
}

TEST_F(RestoreSearch, PatternTable) {
    MakeArchive(QStringLiteral("N"), kNames);
    OpenWindow();
    struct Case {
        const char* pattern;
        int caseSensitive;
        QStringList hits;
    } cases[] = {
        // A pattern means what it means in a source entry: "*.*" is every
        // file, a name without a dot included, as the run took them.
        {"*.*", 0, {"Deep.txt", "Report.TXT", "a1.log", "b2.log", "d.log", "notes"}},
        {"*.*", 1, {"Deep.txt", "Report.TXT", "a1.log", "b2.log", "d.log", "notes"}},
        {"*", 0, {"Deep.txt", "Report.TXT", "a1.log", "b2.log", "d.log", "notes"}},
        {"*.", 0, {"notes"}},
        {"REPORT.*", 0, {"Report.TXT"}},
        // With the case option on the pattern meets the stored name's case.
        {"REPORT.*", 1, {}},
        {"Report.*", 1, {"Report.TXT"}},
        {"report.txt", 1, {}},
        // "?" is one character, or none before the dot.
        {"??.log", 0, {"a1.log", "b2.log", "d.log"}},
        {"?1.log", 0, {"a1.log"}},
        {"[a-c]*.log", 0, {}},        // brackets are characters of a name
        {"deep*", 0, {"Deep.txt"}},   // the file name only, never its folders
        {"sub*", 0, {}},
    };
    // Hits come back in archive order, so they are sorted before being compared. The counters read
    // entries searched, archives searched, hits, and archives with a hit. Here that is 6 entries
    // in 1 archive every time, and the last counter is 1 only when something matched.
    for (const Case& c : cases) {
        Search(QString::fromLatin1(c.pattern), c.caseSensitive);
        QStringList hits = Hits();
        hits.sort();
        EXPECT_EQ(hits, c.hits) << c.pattern << " case " << c.caseSensitive;
        EXPECT_EQ(Counters(), QStringList({"6", "1", QString::number(c.hits.size()), c.hits.isEmpty() ? "0" : "1"}))
            << c.pattern;
        EXPECT_TRUE(Prompts().isEmpty()) << c.pattern;
    }
    // A row carries the entry as the restore needs it, under its stored name.
    Search(QStringLiteral("deep.txt"));
    // Two rows: the header row plus one hit. The lower-case pattern still finds "Deep.txt" because
    // the case option defaults to off.
    ASSERT_EQ(w().FG3->Rows(), 2);
    EXPECT_EQ(w().FG3->TextMatrix(0, 6), QStringLiteral("Path"));
    // Column 3 is the size, 4 for the four bytes "deep". Column 6 keeps the stored case and the
    // subfolder.
    EXPECT_EQ(w().FG3->TextMatrix(1, 3), QStringLiteral("4"));
    EXPECT_TRUE(w().FG3->TextMatrix(1, 6).endsWith(QStringLiteral("\\sub\\Deep.txt")));
    EXPECT_TRUE(w().tbTools->Buttons(QStringLiteral("search")).Enabled());
    EXPECT_FALSE(w().tbTools->Buttons(QStringLiteral("cancel")).Enabled());
}

TEST_F(RestoreSearch, RefusedInputsShowTheirMessageAndSearchNothing) {
    MakeArchive(QStringLiteral("N"), kNames);
    OpenWindow();
    const QString empty = testenv::tempDir(QStringLiteral("empty"));
    struct Case {
        QString folder, pattern, message;
    } cases[] = {
        {QString(), QStringLiteral("*"), QStringLiteral("No ZIP archive directory defined !\r\nPlease retry")},
        {ziprun::Win(dest), QStringLiteral("  "), QStringLiteral("No search name defined !\r\nPlease retry")},
        {ziprun::Win(dest), QString(), QStringLiteral("No search name defined !\r\nPlease retry")},
        {ziprun::Win(empty), QStringLiteral("*"),
         QStringLiteral("There are no ZIP archives in the seleted directory !\r\nPlease try again.")},
    };
    // Every refused input ends with only its message and with all four counters at zero.
    for (const Case& c : cases) {
        w().txtPathSearch->setText(c.folder);
        Search(c.pattern);
        EXPECT_EQ(Prompts(), QStringList({c.message})) << c.message.toStdString();
        EXPECT_EQ(Counters(), QStringList({"0", "0", "0", "0"}));
    }
}

TEST_F(RestoreSearch, EntryZeroTakesEveryArchiveAndAnotherEntryOnlyItself) {
    MakeArchive(QStringLiteral("A"), {{QStringLiteral("one.txt"), "1"}});
    MakeArchive(QStringLiteral("B"), {{QStringLiteral("two.txt"), "2"}, {QStringLiteral("three.txt"), "3"}});
    OpenWindow();
    ASSERT_EQ(w().List3->ListCount(), 3);
    // Entry 2 is added while entry 0 is still selected, so all three files in both archives are
    // searched.
    w().List3->setSelected(2, true);   // with entry 0 still selected: all
    Search(QStringLiteral("*.txt"));
    EXPECT_EQ(Counters(), QStringList({"3", "2", "3", "2"}));
    // With entry 0 cleared, only the archive in list row 2 is searched; column 4 of the hit names
    // that archive.
    w().List3->setSelected(0, false);
    Search(QStringLiteral("*.txt"));
    EXPECT_EQ(Counters(), QStringList({"2", "1", "2", "1"}));
    EXPECT_EQ(w().FG3->TextMatrix(1, 4), w().List3->List(2));
}

TEST_F(RestoreSearch, EncryptedArchivesWithARightAndAWrongPassword) {
    MakeArchive(QStringLiteral("A"), {{QStringLiteral("alpha.txt"), "a"}}, QStringLiteral("right"));
    const QString b = MakeArchive(QStringLiteral("B"), {{QStringLiteral("beta.txt"), "b"}}, QStringLiteral("other"));
    const QString c = MakeArchive(QStringLiteral("C"), {{QStringLiteral("gamma.txt"), "c"}}, QStringLiteral("right"));
    // A password makes the archives ".cry" files, so no ".zip" is in the folder.
    ASSERT_TRUE(ziprun::FilesIn(dest, QStringLiteral("*.zip")).isEmpty());  // only ".cry" archives
    // Any letter case of the extension is an encrypted archive, and a temp
    // folder that is not there yet is made.
    const QString upper = c.left(c.size() - 3) + QStringLiteral("CRY");
    ASSERT_TRUE(QFile::rename(dest + QLatin1Char('/') + c, dest + QLatin1Char('/') + upper));
    // With the temp folder removed, the search has to create it again before it can decrypt into
    // it.
    ASSERT_TRUE(QDir(temp).removeRecursively());
    OpenWindow();
    w().txtEncryptPassword->setText(QStringLiteral("right"));
    Search(QStringLiteral("*"));
    // One message at the end names the archive that could not be decrypted.
    EXPECT_EQ(Prompts(), QStringList({QStringLiteral("These archives were not searched:\r\n") + b +
                                      QStringLiteral(": could not be decrypted - please check the password")}));
    QStringList hits = Hits();
    hits.sort();
    EXPECT_EQ(hits, QStringList({QStringLiteral("alpha.txt"), QStringLiteral("gamma.txt")}));
    EXPECT_EQ(Counters(), QStringList({"2", "2", "2", "2"}));
    // The decrypted working copy is gone once the search ends.
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/_BackUp_temp.zip")));
}

TEST_F(RestoreSearch, WithoutATempFolderNoCopyIsMadeAndNoPasswordBlamed) {
    const QString a =
        MakeArchive(QStringLiteral("A"), {{QStringLiteral("alpha.txt"), "a"}}, QStringLiteral("pw"));
    MakeArchive(QStringLiteral("B"), {{QStringLiteral("beta.txt"), "b"}});
    // With no temp folder set, the encrypted archive cannot be copied. It is reported without
    // blaming the password, and the unencrypted archive is still searched.
    f().txtPathTemp->setText(QString());
    OpenWindow();
    w().txtEncryptPassword->setText(QStringLiteral("pw"));
    QFile::remove(ErrorLogFile());
    Search(QStringLiteral("*"));
    ASSERT_EQ(Prompts().size(), 1);
    EXPECT_TRUE(Prompts().first().startsWith(QStringLiteral("These archives were not searched:\r\n") + a + ": "));
    EXPECT_FALSE(Prompts().first().contains(QStringLiteral("password")));
    EXPECT_EQ(Hits(), QStringList({QStringLiteral("beta.txt")}));
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("cmdSearch_Click of Formular frmMain_BackUp")));
    // An empty temp path must not turn into the file system root.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/_BackUp_temp.zip")));
}

TEST_F(RestoreSearch, TheDecryptedCopyIsPrivateAndGoesWhenTheKeyIsWrong) {
    const QString cry = MakeArchive(QStringLiteral("A"), {{QStringLiteral("alpha.txt"), "a"}}, QStringLiteral("pw"));
    const QString copy = ziprun::Win(temp) + QStringLiteral("\\_BackUp_temp.zip");
    clsBlowfish cypher;
    // Called directly, outside the window, to check the copy on disk.
    ASSERT_TRUE(restore_copies::DecryptToCopy(cypher, ziprun::Win(dest) + "\\" + cry, copy, QStringLiteral("pw")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(temp + QStringLiteral("/_BackUp_temp.zip")).constData(), &st), 0);
    // Only the owner may read and write the decrypted copy.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(ziprun::UnzipTestPasses(temp + QStringLiteral("/_BackUp_temp.zip")));
    clsBlowfish other;
    // A wrong key fails, and the copy at that path is removed, including the good one left by the
    // call above.
    EXPECT_FALSE(restore_copies::DecryptToCopy(other, ziprun::Win(dest) + "\\" + cry, copy, QStringLiteral("no")));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/_BackUp_temp.zip")));
}

TEST_F(RestoreSearch, TwoVolumesOfOneRunAreBothSearched) {
    // Two files per volume, so the three files are split over two archives. That gives three list
    // entries with entry 0, and 2 archives in the counters.
    f().chkMaxFiles->setValue(1);
    f().txtMaxFiles->setText(QStringLiteral("2"));
    MakeArchive(QStringLiteral("V"), {{QStringLiteral("v1.txt"), "1"}, {QStringLiteral("v2.txt"), "2"},
                                      {QStringLiteral("v3.txt"), "3"}});
    OpenWindow();
    ASSERT_EQ(w().List3->ListCount(), 3);
    Search(QStringLiteral("v?.txt"));
    EXPECT_EQ(Counters(), QStringList({"3", "2", "3", "2"}));
}

TEST_F(RestoreSearch, CancelAndCloseEndTheSearchAtItsNextStep) {
    MakeArchive(QStringLiteral("A"), {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "b"}},
                QStringLiteral("pw"));
    MakeArchive(QStringLiteral("B"), {{QStringLiteral("c.txt"), "c"}});
    OpenWindow();
    w().txtEncryptPassword->setText(QStringLiteral("pw"));
    // The cancel arrives while the first archive is decrypted: the search
    // ends after the entry it tests next.
    QTimer::singleShot(0, &w(), [this] { w().cmdCacelSearch_Click(); });
    Search(QStringLiteral("*"));
    EXPECT_EQ(Counters(), QStringList({"1", "1", "1", "1"}));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/_BackUp_temp.zip")));
    EXPECT_TRUE(w().tbTools->Buttons(QStringLiteral("search")).Enabled());

    // Another folder typed during the search ends it the same way; the list
    // then shows the new folder.
    const QString other = testenv::tempDir(QStringLiteral("other"));
    // Changing the folder during the search ends it the same way. The list then shows only entry
    // 0, because the new folder holds no archives.
    QTimer::singleShot(0, &w(), [&] { w().txtPathSearch->setText(ziprun::Win(other)); });
    Search(QStringLiteral("*"));
    EXPECT_EQ(Counters(), QStringList({"1", "1", "1", "1"}));
    EXPECT_EQ(w().List3->ListCount(), 1);
    // Points back at the archives for the close case below.
    w().txtPathSearch->setText(ziprun::Win(dest));

    // Closing the window during a search: the search cleans up first, then
    // the window closes and stores its settings.
    w().show();
    QTimer::singleShot(0, &w(), [this] { w().close(); });
    Search(QStringLiteral("*.txt"), 1);
    EXPECT_EQ(Counters(), QStringList({"1", "1", "1", "1"}));
    EXPECT_FALSE(w().isVisible());
    EXPECT_FALSE(w().Busy());
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/_BackUp_temp.zip")));
    // The pattern of the interrupted search is the one saved when the window closed.
    EXPECT_EQ(platform::GetSetting(settings::UserSettingsApp(), "Settings", "txtFileSearch"), QStringLiteral("*.txt"));
}

// An archive of `entries` empty stored entries "d<n>/f<n>.txt", written as
// it stands (more than 65535 entries: the end record's count of 65535 stands
// for "read to the end of the directory").
void WriteManyEntries(const QString& path, int entries) {
    QByteArray local, central;
    // Little-endian, as ZIP requires; put32 writes the low half first.
    auto put16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](QByteArray& b, quint32 v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    const quint32 dosDate = (46u << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (30u << 5);
    for (int i = 0; i < entries; ++i) {
        // One folder name per thousand entries, "d0" to "d149" for 150000.
        const QByteArray name = "d" + QByteArray::number(i / 1000) + "/f" + QByteArray::number(i) + ".txt";
        // Where this entry's local header starts; its central record points back to it.
        const quint32 offset = quint32(local.size());
        // Local header signature. Version 20, no flags, method 0 (stored), then the date field.
        put32(local, 0x04034b50);
        put16(local, 20), put16(local, 0), put16(local, 0), put32(local, dosDate);
        // CRC, compressed and uncompressed sizes are all zero, because every entry is empty.
        put32(local, 0), put32(local, 0), put32(local, 0);
        // Name length, then an extra-field length of zero.
        put16(local, quint32(name.size())), put16(local, 0);
        local += name;
        put32(central, 0x02014b50);
        // Central record: version made by and version needed, flags, method, date.
        put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0), put32(central, dosDate);
        put32(central, 0), put32(central, 0), put32(central, 0);
        // Name length, then zero extra, comment, start disk and internal attributes.
        put16(central, quint32(name.size())), put16(central, 0), put16(central, 0), put16(central, 0),
            put16(central, 0);
        // Zero external attributes, then the offset of the local header.
        put32(central, 0), put32(central, offset);
        central += name;
    }
    QByteArray end;
    put32(end, 0x06054b50);
    // Disk numbers are zero; both entry counts are 0xFFFF, so the reader must walk the whole
    // directory instead of trusting a count.
    put16(end, 0), put16(end, 0), put16(end, 0xFFFF), put16(end, 0xFFFF);
    // Directory size, then its offset, which equals the total size of the local part because the
    // directory follows it directly; no comment.
    put32(end, quint32(central.size())), put32(end, quint32(local.size())), put16(end, 0);
    WriteHost(path, local + central + end);
}

TEST_F(RestoreSearch, EventsRunWhileALargeArchiveIsReadAndSearchedAndCancelEndsIt) {
    constexpr int kEntries = 150000;
    WriteManyEntries(dest + QStringLiteral("/large.zip"), kEntries);
    OpenWindow();
    // A timer that fires whenever events run notes what the window shows.
    struct Seen {
        bool whileReading = false, whileSearching = false;
    } seen;
    bool cancel = false;
    // The first directory's reading waits until the window has shown, with
    // its events, that it is reading (or gives up after a while): however
    // fast the machine, the reading overlaps the window's events.
    std::atomic<bool> readingShown{false};
    // The hook waits in steps of 10 ms, up to 1000 times (about 10 s), until the probe has seen
    // the reading state.
    frmRestore::SetBeforeReadingForTest([&] {
        for (int i = 0; i < 1000 && !readingShown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Clears the hook when the test ends, however it ends, so later tests read without waiting.
    struct Unhook {
        ~Unhook() { frmRestore::SetBeforeReadingForTest({}); }
    } unhook;
    QTimer probe;
    // An interval of zero makes the probe fire each time the event loop runs, so it sees every
    // state the window shows.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!w().Busy())
            return;
        const qint64 files = w().lblSearchedFiles->Caption().toLongLong();
        // An archive counter still at "0" means the directory is being read. Setting readingShown
        // releases the hook.
        if (w().lblSearchedArchives->Caption() == QLatin1String("0"))
            seen.whileReading = readingShown = true;
        else if (files > 0 && files < kEntries)
            seen.whileSearching = true;
        EXPECT_FALSE(w().tbTools->Buttons(QStringLiteral("search")).Enabled());
        // Once entries are being searched, the probe presses Cancel as the toolbar would.
        if (cancel && files > 0)
            w().tbTools_ButtonClick(QStringLiteral("cancel"));
    });
    probe.start();
    Search(QStringLiteral("f1*.txt"));
    EXPECT_TRUE(seen.whileReading);
    EXPECT_TRUE(seen.whileSearching);
    // f1, f10 .. f19, f100 .. f199, ... f100000 .. f149999
    EXPECT_EQ(Counters(), QStringList({QString::number(kEntries), "1", "61111", "1"}));
    EXPECT_EQ(w().FG3->Rows(), 61112);
    EXPECT_TRUE(Prompts().isEmpty());

    // Cancelled from the toolbar once the entries are searched: the search
    // ends there, the window is ready for the next one.
    cancel = true;
    // "*" matches every entry, so the rows are exactly the entries searched before the cancel,
    // plus the header.
    Search(QStringLiteral("*"));
    const qint64 searched = w().lblSearchedFiles->Caption().toLongLong();
    EXPECT_GT(searched, 0);
    EXPECT_LT(searched, kEntries);
    EXPECT_EQ(w().FG3->Rows(), searched + 1);
    EXPECT_FALSE(w().Busy());
    EXPECT_TRUE(w().tbTools->Buttons(QStringLiteral("search")).Enabled());
    EXPECT_FALSE(w().tbTools->Buttons(QStringLiteral("cancel")).Enabled());
}

TEST_F(RestoreSearch, PatternAndCaseOptionCarryOverBetweenOpenings) {
    // Both keys are deleted, so the window opens with its defaults: "*.*", case option off, and
    // the archive folder.
    for (const char* key : {"txtFileSearch", "chkCaseSensitive"})
        vb::Quiet([&] {
            platform::DeleteSetting(settings::UserSettingsApp(), QStringLiteral("Settings"), QString::fromLatin1(key));
        });
    OpenWindow();
    EXPECT_EQ(w().txtFileSearch->Text(), QStringLiteral("*.*"));
    EXPECT_EQ(w().chkCaseSensitive->Value(), 0);
    EXPECT_EQ(w().txtPathSearch->Text(), ziprun::Win(dest));
    w().txtFileSearch->setText(QStringLiteral("*.doc"));
    w().chkCaseSensitive->setValue(1);
    // Leaving through the toolbar saves the pattern and the case option, and the next opening
    // reads them back.
    w().tbTools_ButtonClick(QStringLiteral("exitsearch"));
    OpenWindow();
    EXPECT_EQ(w().txtFileSearch->Text(), QStringLiteral("*.doc"));
    EXPECT_EQ(w().chkCaseSensitive->Value(), 1);
}

}  // namespace

namespace {

class RestoreWindow : public RestoreTest {};

TEST_F(RestoreWindow, HelpMenuOpensOnlyTheForumAndTheGridFollowsTheWindowSize) {
    OpenWindow();
    Dialogs::scriptAnswers({true});
    // Of the help menu's items, only "Forum" opens something. Together with the help button
    // itself, that makes exactly one shell open, aimed at the forum page.
    for (const char* key : {"Product", "Tips", "About", "Forum"})
        w().tbTools_ButtonMenuClick(QString::fromLatin1(key));
    w().tbTools_ButtonClick(QStringLiteral("help"));
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown().first().kind, Dialogs::Kind::ShellOpen);
    EXPECT_TRUE(Dialogs::shown().first().prompt.endsWith(
        QStringLiteral("/cgi-bin/forum/x-forum.cgi?show=subject&page=1&subject=300")));

    w().show();
    w().resize(ui::TwipsToPixels(12000), ui::TwipsToPixels(9000));
    QApplication::processEvents();
    // The grid and the progress bar are expected to be the window's frame width less 650 twips.
    // The same twips round trip is used so rounding matches.
    const int width = ui::TwipsToPixels(ui::PixelsToTwips(w().frameGeometry().width()) - 650);
    EXPECT_EQ(w().FG3->width(), width);
    EXPECT_EQ(w().ProgressBar3->width(), width);
    // The grid ends above the status bar, within 120 twips of it.
    EXPECT_LE(w().FG3->geometry().bottom(), w().sbStatusBar->geometry().top());
    // The grid takes the height down to the status bar.
    EXPECT_GE(w().FG3->geometry().bottom(), w().sbStatusBar->geometry().top() - ui::TwipsToPixels(120));
}

TEST_F(RestoreWindow, AtItsDefaultSizeEveryColumnIsInSightWithItsHeader) {
    MakeArchive(QStringLiteral("P"), {{QStringLiteral("a/rather/long/folder/path/of/some/depth/file.txt"), "x"}});
    OpenWindow();
    w().show();
    QApplication::processEvents();
    Search(QStringLiteral("*"));
    QApplication::processEvents();
    ui::VbFlexGrid* g = w().FG3;
    int total = 0;
    // Each column must be at least as wide as its header text, and all of them together must fit
    // the viewport, so nothing scrolls sideways.
    for (int c = 0; c < g->Cols(); ++c) {
        const int header = g->horizontalHeader()->fontMetrics().horizontalAdvance(g->TextMatrix(0, c));
        EXPECT_GE(g->columnWidth(c), header) << c;
        total += g->columnWidth(c);
    }
    EXPECT_LE(total, g->viewport()->width());
}

TEST_F(RestoreWindow, ThePasswordFromTheMainWindowIsReplacedByWhatIsTyped) {
    f().txtEncryptPassword->setText(QStringLiteral("secret123"));
    OpenWindow();
    w().show();
    w().activateWindow();
    QApplication::processEvents();
    // After the focus change, one typed key leaves "x" rather than "secret123x": the password
    // copied from the main window does not stay in front of it.
    w().txtEncryptPassword->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(w().txtEncryptPassword, &key);
    EXPECT_EQ(w().txtEncryptPassword->Text(), QStringLiteral("x"));
}

}  // namespace
