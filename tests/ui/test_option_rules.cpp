// SPDX-License-Identifier: GPL-3.0-or-later
// The option rules of the main window: the numeric boxes, the destination
// rules, the one-time warning, the autostart entry and the mode-dependent
// switches.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include "UiTest.h"
#include "platform/Autostart.h"
#include "platform/Drives.h"
#include "settings/LoadSettings.h"
#include "run/Vaultora_Disk.h"
#include "settings/SaveSettings.h"
#include "platform/UserFolders.h"
#include "ui/controls/VbControl.h"

namespace {

// Each test drives the window's controls directly and checks the text, values and recorded dialogs
// that follow; focusOn is the one helper, for the tests that need real keyboard focus and skip
// where it cannot be had.
class OptionRules : public UiTest {
protected:
    // Shows the window on the tab that holds `box` and gives the box the
    // keyboard focus, as a click into it would; false where the platform
    // gives none.
    bool focusOn(ui::VbTextBox* box) {
        // The window is shown and made active first because Qt gives focus only to a visible
        // widget in the active window.
        w->show();
        QApplication::setActiveWindow(w.get());
        // Steps through the tabs from the first and stops at the first one on which the box is
        // visible; if no tab shows it, the loop ends at count() and the focus wait below fails.
        for (int tab = 0; tab < w->SSTab1->count() && !box->isVisibleTo(w.get()); ++tab)
            w->SSTab1->setTab(tab);
        box->setFocus();
        // Runs the event loop for up to 2000 ms until focus arrives; false from here makes the
        // callers skip rather than fail.
        return QTest::qWaitFor([&] { return box->hasFocus(); }, 2000);
    }
};
using platform::Dialogs;

// Setting text on a count box cleans it at once: only the leading whole number is kept, its sign
// dropped, a non-number or empty text becomes "0", and anything above the 32-bit top is clamped,
// so "1.5" is cut to "1" rather than rounded, and "-1e30" is read as a huge magnitude and shows
// 2147483647.
TEST_F(OptionRules, CountBoxesKeepTheAbsoluteLeadingNumber) {
    const struct {
        const char* typed;
        const char* shown;
    } table[] = {
        {"12abc", "12"}, {"-5", "5"},   {"", "0"},           {"abc", "0"},          {"1.5", "1"},
        {"007", "7"},    {"+3", "3"},   {"2147483647", "2147483647"}, {"99999999999999", "2147483647"},
        {"-1e30", "2147483647"},
    };
    // All three boxes run the whole table, and each setText replaces what the previous row left.
    for (ui::VbTextBox* box : {w->txtExclYoungDay, w->txtWaitSecondsBefore, w->txtWaitSecondsAfter})
        for (const auto& c : table) {
            box->setText(c.typed);
            EXPECT_EQ(box->Text(), c.shown) << box->objectName().toStdString() << " " << c.typed;
        }
    // None of this cleaning raises a dialog, not even the clamped rows.
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// The days an old archive is kept: a whole number while typing, at least 1
// once the box is left.
TEST_F(OptionRules, TheOldArchiveDayBoxKeepsAWholeNumberOfAtLeastOne) {
    const struct {
        const char* typed;
        const char* shown;  // while typing
        const char* left;   // once the box is left
    } table[] = {
        {"12abc", "12", "12"}, {"-5", "5", "5"},  {"abc", "0", "1"},     {"", "0", "1"},
        {"0", "0", "1"},       {"1.9", "1", "1"}, {"0.5", "0", "1"},     {"365", "365", "365"},
        {"99999999999999", "2147483647", "2147483647"},
    };
    // Calling the LostFocus handler directly does what leaving the box does, with no focus needed;
    // rows such as "abc" or "0.5" show "0" while typing and only become "1" here, so the minimum
    // of 1 applies on leaving only.
    for (const auto& c : table) {
        w->txtDeleteArchive->setText(c.typed);
        EXPECT_EQ(w->txtDeleteArchive->Text(), c.shown) << c.typed;
        w->txtDeleteArchive_LostFocus();
        EXPECT_EQ(w->txtDeleteArchive->Text(), c.left) << c.typed;
    }
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// What the user types stays as typed until the box is left: "2.5" is not
// read as "2" and "5" (which made 25), and leaving takes the whole part.
TEST_F(OptionRules, CountBoxesAreCleanedWhenLeftNotWhileTyped) {
    // Leaving cuts the fraction off, so "2.5" becomes "2" and "7.9" becomes "7", with no rounding.
    const struct {
        const char* typed;
        const char* left;
    } table[] = {{"2.5", "2"}, {"7.9", "7"}, {"-3", "3"}, {"12abc", "12"}, {"", "0"}, {"40", "40"}};
    // The old-archive box runs the same rows; its rule of at least 1 is handled where the expected
    // text is picked.
    for (ui::VbTextBox* box : {w->txtExclYoungDay, w->txtWaitSecondsBefore, w->txtWaitSecondsAfter, w->txtDeleteArchive}) {
        // One box without focus skips the whole test, since every box needs the same platform
        // support.
        if (!focusOn(box))
            GTEST_SKIP() << "the platform gives no keyboard focus";
        for (const auto& c : table) {
            SCOPED_TRACE(box->objectName().toStdString() + " " + c.typed);
            // Cleared first so each row types into an empty box; keyClicks sends one key at a
            // time, and the text must still read exactly as typed.
            box->clear();
            QTest::keyClicks(box, c.typed);
            EXPECT_EQ(box->Text(), c.typed);
            // Moving focus elsewhere is what triggers the cleaning, so the wait must see the box
            // lose focus before its text is checked.
            w->cmbProfiles->setFocus();  // leaves the box
            ASSERT_TRUE(QTest::qWaitFor([&] { return !box->hasFocus(); }, 2000));
            // Only the empty row expects "0"; in the old-archive box that becomes "1".
            const QString left = box == w->txtDeleteArchive && QString(c.left) == "0" ? "1" : c.left;
            EXPECT_EQ(box->Text(), left);
            // Focus goes back into the box so the next row types into it.
            box->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 2000));
        }
    }
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// The spare space is a 32-bit whole number: a larger one is refused as it
// is typed and the box keeps the number it had; a stored one that is too
// large loads as 0. Neither leaves an error in the log.
TEST_F(OptionRules, SpareSpaceBeyondRangeIsRefused) {
    // Eleven digits are beyond the 32-bit range: the text is refused and the box is expected to
    // show 0.
    w->txtSpareSpace->setText("99999999999");
    EXPECT_EQ(w->txtSpareSpace->Text(), "0");
    // Unlike the count boxes, this box rounds: 1.5 becomes 2.
    w->txtSpareSpace->setText("1.5");
    EXPECT_EQ(w->txtSpareSpace->Text(), "2");
    w->txtSpareSpace->setText("x");
    EXPECT_EQ(w->txtSpareSpace->Text(), "0");
    // Of the three setText calls, only the out-of-range one leaves a prompt.
    EXPECT_EQ(prompts(), QStringList({LangText(331)})) << "the program's own text is refused with the message";

    // An empty script resets the recorded dialogs, so later checks count only what comes after.
    Dialogs::scriptAnswers({});
    if (!focusOn(w->txtSpareSpace))
        GTEST_SKIP() << "the platform gives no keyboard focus";
    w->txtSpareSpace->clear();
    QTest::keyClicks(w->txtSpareSpace, "2.5");
    EXPECT_EQ(w->txtSpareSpace->Text(), "2.5") << "a decimal stays while typed";
    w->txtSpareSpace->clear();
    // Ten digits fit, 2147483647; the eleventh keystroke would overflow and is refused, which
    // raises the same message once.
    QTest::keyClicks(w->txtSpareSpace, "21474836470");
    EXPECT_EQ(w->txtSpareSpace->Text(), "2147483647") << "the digit too many is refused";
    EXPECT_EQ(prompts(), QStringList({LangText(331)}));
    w->txtSpareSpace_LostFocus();
    EXPECT_EQ(w->txtSpareSpace->Text(), "2147483647");
    // A save, load and media update round trip with the top value in the box must write no
    // "Overflow" line to the log.
    Save_Settings();
    Load_Settings();
    Update_Media();
    EXPECT_FALSE(QString::fromUtf8(testenv::readFile(logHost())).contains("Overflow"));
}

TEST_F(OptionRules, CleaningKeepsTheCaretWhereTheUserTyped) {
    ui::VbTextBox* box = w->txtExclYoungDay;
    box->setText("12");
    // With the caret at 0, a "-" typed in front is removed by the cleaning, and the caret must
    // stay at 0 rather than jump to the end.
    box->setCursorPosition(0);
    box->insert("-");  // typed in front: "-12" becomes "12"
    EXPECT_EQ(box->Text(), "12");
    EXPECT_EQ(box->cursorPosition(), 0);
    box->setCursorPosition(1);
    box->insert("x");  // "1x2" is cut at the letter
    EXPECT_EQ(box->Text(), "1");
    box->selectAll();
    box->del();  // emptied: "0", the caret after it, so the next digit replaces it
    EXPECT_EQ(box->Text(), "0");
    EXPECT_EQ(box->cursorPosition(), 1);
    box->insert("7");
    EXPECT_EQ(box->Text(), "7");
}

// The size box accepts 0.7 through 1000 and resets anything else to 100: numbers out of range give
// message 229, non-numbers and empty text give 228. The file-count box rounds half to even (2.5 to
// 2, 3.5 to 4) and resets zero, negative, non-numeric or oversized values to 100 with message 242.
TEST_F(OptionRules, ArchiveSizeAndFileCountChecks) {
    const QString size229 = LangText(229), size228 = LangText(228), files242 = LangText(242);
    const struct {
        ui::VbTextBox* box;
        const char* typed;
        const char* shown;
        QString message;  // "" for none
    } table[] = {
        {w->txtMaxZIPsize, "0.69", "100", size229}, {w->txtMaxZIPsize, "0.7", "0.7", ""},
        {w->txtMaxZIPsize, "1000", "1000", ""},     {w->txtMaxZIPsize, "1000.5", "100", size229},
        {w->txtMaxZIPsize, "-3", "100", size229},   {w->txtMaxZIPsize, "abc", "100", size228},
        {w->txtMaxZIPsize, "", "100", size228},         {w->txtMaxFiles, "2.5", "2", ""},
        {w->txtMaxFiles, "3.5", "4", ""},           {w->txtMaxFiles, "7", "7", ""},
        {w->txtMaxFiles, "0", "100", files242},     {w->txtMaxFiles, "", "100", files242},
        {w->txtMaxFiles, "xyz", "100", files242},   {w->txtMaxFiles, "-5", "100", files242},
        {w->txtMaxFiles, "1e20", "100", files242},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.typed);
        // Recorded dialogs are reset per row, and emitting LostFocus runs the same check as
        // leaving the box.
        Dialogs::scriptAnswers({});
        c.box->setText(c.typed);
        emit c.box->LostFocus();
        EXPECT_EQ(c.box->Text(), c.shown);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Dialogs::shown().isEmpty());
        } else {
            // A refused value raises exactly one dialog, and its title is always text 16.
            ASSERT_EQ(Dialogs::shown().size(), 1);
            EXPECT_EQ(Dialogs::shown()[0].prompt, c.message);
            EXPECT_EQ(Dialogs::shown()[0].title, LangText(16));
        }
    }
}

TEST_F(OptionRules, TheLastDestinationCannotBeCleared) {
    // Mode 0 with FTP off and media on leaves media as the only destination.
    w->optBuMode(0)->setValue(true);
    w->chkFTP->setValue(0);
    w->chkMedia->setValue(1);
    Dialogs::scriptAnswers({});
    // Clearing the last destination is undone at once, with an information message.
    w->chkMedia->setValue(0);
    EXPECT_EQ(w->chkMedia->Value(), 1);
    EXPECT_EQ(prompts(), QStringList{LangText(287)});
    EXPECT_EQ(Dialogs::shown()[0].style, platform::vbInformation);

    // With FTP ticked the folder destination may go.
    w->chkFTP->setValue(1);
    Dialogs::scriptAnswers({});
    w->chkMedia->setValue(0);
    EXPECT_EQ(w->chkMedia->Value(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());

    // E-mail is a destination of its own: ticked it stays, and the folder
    // destination may go; clearing it as the last one brings the folder back.
    w->chkSendEmail->setValue(1);
    // With e-mail ticked and FTP off, media may still be cleared, because e-mail counts as a
    // destination.
    w->chkFTP->setValue(0);
    Dialogs::scriptAnswers({});
    w->chkMedia->setValue(0);
    EXPECT_EQ(w->chkSendEmail->Value(), 1);
    EXPECT_EQ(w->chkMedia->Value(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    // Clearing e-mail while nothing else is ticked ticks media again, with the same message.
    w->chkSendEmail->setValue(0);
    EXPECT_EQ(w->chkMedia->Value(), 1);
    EXPECT_EQ(prompts(), QStringList{LangText(287)});

    // A profile being loaded passes through "nothing ticked" without a message.
    w->LoadingSettings = true;
    // While the loading flag is up, media is still put back when nothing is ticked, but no message
    // is shown.
    Dialogs::scriptAnswers({});
    w->chkMedia->setValue(0);
    EXPECT_EQ(w->chkMedia->Value(), 1);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    // The flag is lowered again so later tests see the normal rules.
    w->LoadingSettings = false;
}

TEST_F(OptionRules, TheDestinationLosesItsTrailingSeparatorsButNotWhileTyped) {
    const struct {
        const char* set;
        const char* stored;
    } table[] = {{"C:\\Backup\\", "C:\\Backup"}, {"C:\\Backup\\\\", "C:\\Backup"}, {"C:\\", "C:"}, {"D:", "D:"}};
    for (const auto& c : table) {
        // setText strips every trailing backslash, several at once too: "C:\" ends as "C:", and
        // "D:" is left as it is.
        w->txtPathBackUp->setText(c.set);
        EXPECT_EQ(w->txtPathBackUp->Text(), c.stored) << c.set;
    }

    if (!focusOn(w->txtPathBackUp))
        GTEST_SKIP() << "the platform gives no keyboard focus";
    w->txtPathBackUp->clear();
    QTest::keyClicks(w->txtPathBackUp, "E:\\dest\\");
    EXPECT_EQ(w->txtPathBackUp->Text(), "E:\\dest\\");  // typed as it is
    // Only leaving the box strips what was typed.
    w->txtPathBackUp_LostFocus();
    EXPECT_EQ(w->txtPathBackUp->Text(), "E:\\dest");
}

TEST_F(OptionRules, LoadingAProfileAsksNothingAboutItsDestination) {
    // After a run a missing medium is asked for; a profile being loaded does not ask.
    platform::SetDriveOverride('R', testenv::root() + "/no-medium-here");
    storeProfile("Away", "txtPathBackUp", "R:\\Backup");
    storeProfile("Away", "chkFTP", "1");
    storeProfile("Away", "chkMedia", "0");
    // Raising bBackupStarted gives the state after a run, in which a missing medium would be asked
    // for; the profile is chosen by its name in the combo box before loading.
    bBackupStarted = true;
    w->cmbProfiles->setText("Away");
    Dialogs::scriptAnswers({});
    Load_Settings();
    // Both globals are undone right after the load, before any checks, so later tests start from
    // the defaults.
    bBackupStarted = false;
    platform::SetDriveOverride('R', QString());
    // The stored destination and ticks load unchanged, even though the medium is missing.
    EXPECT_EQ(w->txtPathBackUp->Text(), "R:\\Backup");
    EXPECT_EQ(w->chkMedia->Value(), 0);
    EXPECT_EQ(w->chkFTP->Value(), 1);
    // On failure, the prompts that appeared are joined into the message.
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(" | ").toStdString();
}

TEST_F(OptionRules, TheSubfolderWarningComesOncePerProfile) {
    // Counts the recorded dialogs whose title is text 227, so other dialogs do not disturb the
    // count.
    const auto warnings = [] {
        int n = 0;
        for (const auto& s : Dialogs::shown())
            n += s.title == LangText(227);
        return n;
    };
    w->cmbProfiles->setText("Work");
    w->chkAddNewSub->setValue(1);
    EXPECT_EQ(warnings(), 1);
    // The warning's text begins with two texts joined by CR LF.
    EXPECT_TRUE(Dialogs::shown()[0].prompt.startsWith(LangText(221) + "\r\n" + LangText(222)));
    // The warning is remembered per profile by storing "-1" under chkAddNewSubWarning in that
    // profile's settings.
    EXPECT_EQ(platform::GetSetting(settings::ProfileSettingsApp("Work"), "Settings", "chkAddNewSubWarning"), "-1");
    w->chkAddNewSub->setValue(0);  // clearing never warns
    // Ticking again for the same profile gives no second warning; the count stays at 1.
    w->chkAddNewSub->setValue(1);
    EXPECT_EQ(warnings(), 1);
    w->chkAddNewSub->setValue(0);
    // A different profile has no stored mark, so ticking warns again and the recorded count
    // reaches 2.
    w->cmbProfiles->setText("Home");
    w->chkAddNewSub->setValue(1);
    EXPECT_EQ(warnings(), 2);
}

TEST_F(OptionRules, StartWithTheSessionWritesAndRemovesAnAutostartEntry) {
    // The entry lies under ConfigHome()/autostart/.
    const QString entry = platform::AutostartEntryPath();
    EXPECT_TRUE(entry.startsWith(platform::ConfigHome() + "/autostart/"));
    // Removed first so the tick alone is what creates the entry.
    QFile::remove(entry);
    w->chkStartWithWindow->setValue(1);
    ASSERT_TRUE(QFileInfo::exists(entry));
    // The desktop entry is read as an INI file, whose keys sit in the "Desktop Entry" group.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup("Desktop Entry");
    EXPECT_EQ(desktop.value("Type").toString(), "Application");
    const QString exec = desktop.value("Exec").toString();
    EXPECT_EQ(exec, platform::ProgramExecutable());  // a plain path needs no quoting
    // Exec must name a file that can actually be run.
    EXPECT_TRUE(QFileInfo(exec).isExecutable()) << exec.toStdString();
    w->chkStartWithWindow->setValue(0);
    EXPECT_FALSE(QFileInfo::exists(entry));
    w->chkStartWithWindow->setValue(1);
    w->chkStartWithWindow->setValue(0);
    // Clearing a second time, with no entry left, must write nothing to the log; a missing log
    // file means no error was logged.
    w->chkStartWithWindow->setValue(0);  // nothing to remove: no error
    EXPECT_FALSE(QFile::exists(logHost()));
}

// Arguments with no special characters are written bare; one with a space is quoted; % is doubled;
// $ and " inside quotes get a backslash, which appears doubled here only as C++ escaping, so the
// line holds "/opt/\\$x/v"; an empty argument becomes a pair of quotes; non-ASCII text passes
// through unchanged.
TEST(DesktopExecLine, QuotesAndEscapesAsTheDesktopEntryRulesSay) {
    const struct {
        QStringList command;
        const char* line;
    } table[] = {
        {{"/opt/vaultora/vaultora"}, "/opt/vaultora/vaultora"},
        {{"/opt/my apps/vaultora"}, "\"/opt/my apps/vaultora\""},
        {{"/opt/100%/v"}, "/opt/100%%/v"},
        {{"/opt/$x/v", "a\"b"}, "\"/opt/\\\\$x/v\" \"a\\\\\"b\""},
        {{"/opt/v", ""}, "/opt/v \"\""},
        {{"/opt/Übung/v"}, "/opt/Übung/v"},
    };
    for (const auto& c : table)
        EXPECT_EQ(platform::DesktopExecLine(c.command), QString::fromUtf8(c.line)) << c.line;
}

TEST_F(OptionRules, HiddenFilesAndAppendingOnADisc) {
    // Cleared first so that the tick below is a real change and its handler runs.
    w->chkHiddenFolders->setValue(0);
    w->chkHiddenFolders->setValue(1);
    // Ticking shows hidden folders in the tree, and hidden and system files in the file list;
    // clearing hides all three again.
    EXPECT_TRUE(w->FolderTreeview1->ShowHidden());
    EXPECT_TRUE(w->File1->Hidden());
    EXPECT_TRUE(w->File1->System());
    w->chkHiddenFolders->setValue(0);
    EXPECT_FALSE(w->FolderTreeview1->ShowHidden());
    EXPECT_FALSE(w->File1->Hidden());
    EXPECT_FALSE(w->File1->System());

    w->chkAppendArchive->setValue(0);
    {
        // The blocker mutes the recorder box's signals only until the closing brace, so its value
        // changes without its handler running.
        const QSignalBlocker quiet(w->chkUseCDRecorder);  // no recorder to look for
        w->chkUseCDRecorder->setValue(1);
    }
    Dialogs::scriptAnswers({});
    // With the recorder ticked, ticking append is undone and one message with a fixed title is
    // shown.
    w->chkAppendArchive->setValue(1);
    EXPECT_EQ(w->chkAppendArchive->Value(), 0);
    EXPECT_EQ(prompts(), QStringList{LangText(233)});
    EXPECT_EQ(Dialogs::shown()[0].title, "Vaultora Info");
    {
        const QSignalBlocker quiet(w->chkUseCDRecorder);
        w->chkUseCDRecorder->setValue(0);
    }
    // With the recorder cleared, append may be ticked and stays ticked.
    w->chkAppendArchive->setValue(1);
    EXPECT_EQ(w->chkAppendArchive->Value(), 1);
}

TEST_F(OptionRules, OutlookOptionsAreOnlyAnnounced) {
    // Each of the two boxes refuses its tick and shows exactly one dialog.
    for (ui::VbCheckBox* box : {w->chkInclOutlook, w->chkInclOutlookE}) {
        Dialogs::scriptAnswers({});
        box->setValue(1);
        EXPECT_EQ(box->Value(), 0);
        EXPECT_EQ(Dialogs::shown().size(), 1);
    }
}

TEST_F(OptionRules, SetUpButtonsSwitchPanelsAndOnlyMediaTicks) {
    // Opening the FTP set-up shows Frame10, hides Frame3 and leaves media unticked.
    w->chkFTP->setValue(1);
    w->chkMedia->setValue(0);
    w->cmdSetupFTP_Click();
    EXPECT_TRUE(ui::Visible(w->Frame10));
    EXPECT_FALSE(ui::Visible(w->Frame3));
    EXPECT_EQ(w->chkMedia->Value(), 0);
    // The media set-up shows Frame3, hides both other panels and also ticks media.
    w->cmdSetupMedia_Click();
    EXPECT_TRUE(ui::Visible(w->Frame3));
    EXPECT_FALSE(ui::Visible(w->Frame10));
    EXPECT_FALSE(ui::Visible(w->Frame11));
    EXPECT_EQ(w->chkMedia->Value(), 1);

    // The e-mail button has no panel: it says where the notice is set up
    // (the wizard), and its click (the real button's) changes nothing else.
    Dialogs::scriptAnswers({});
    // The button's Click signal is emitted directly; it shows one prompt and leaves the visible
    // panel as it was.
    emit w->cmdSetupEmail->Click();
    EXPECT_EQ(prompts(), QStringList{LangText(334)});
    EXPECT_TRUE(ui::Visible(w->Frame3));
}

TEST_F(OptionRules, ModesShowHideTickAndLock) {
    // Each flag says whether that group of controls is expected to be visible in the mode.
    struct Row {
        int mode;
        bool sources, counters, filters, zipOptions, destinations;
    };
    const Row table[] = {
        {0, true, true, true, true, true},
        {1, true, true, true, false, false},
        {2, false, false, false, false, false},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.mode);
        // Clicking mode 0 first makes each row a fresh change from the same starting mode.
        w->optBuMode_Click(0);
        w->optBuMode_Click(r.mode);
        // The source controls are visible in modes 0 and 1; in mode 2, Label26 is shown in their
        // place.
        for (QWidget* c : std::initializer_list<QWidget*>{w->List1, w->cmdSelect, w->cmdUnselect, w->cmdExclude,
                                                          w->FolderTreeview1, w->File1, w->cmdDirPlus,
                                                          w->cmdSubPlus, w->chkAddNewSub, w->cmdFilesPlus})
            EXPECT_EQ(ui::Visible(c), r.sources) << c->objectName().toStdString();
        EXPECT_EQ(ui::Visible(w->Label26), !r.sources);
        EXPECT_EQ(ui::Visible(w->txtTotalFiles), r.counters);
        EXPECT_EQ(ui::Visible(w->ProgressBar1), r.counters);
        // The archive size appears only in mode 0.
        EXPECT_EQ(ui::Visible(w->txtZipSize), r.mode == 0);
        for (QWidget* c : std::initializer_list<QWidget*>{w->Frame5, w->Frame12, w->Frame4})
            EXPECT_EQ(ui::Visible(c), r.filters);
        EXPECT_EQ(ui::Visible(w->pctArchive), r.zipOptions);
        // The destination checks and the enabled toolbar button 10 are checked for modes 0 and 1
        // only.
        if (r.mode != 2) {
            EXPECT_EQ(ui::Visible(w->chkFTP), r.destinations);
            EXPECT_EQ(ui::Visible(w->chkSendEmail), r.destinations);
            EXPECT_EQ(ui::Visible(w->cmdSetupMedia), r.destinations);
            EXPECT_EQ(w->tbTools->Buttons(10).Enabled(), true);
        }
    }
}

}  // namespace
