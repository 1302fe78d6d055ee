// SPDX-License-Identifier: GPL-3.0-or-later
#include <link.h>

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QFontMetricsF>

#include "GlimmoraFixture.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"
#include "ui/GlimmoraSite.h"

using glimmora::ControlError;
using glimmora::Glimmora;
using glimmora::PropertyBag;

namespace {
// Each filter is a run of description|pattern pairs, so FilterIndex 1 picks the GIF pair and
// FilterIndex 2 the all-files pair; the tests below expect these strings character for character.
const QString kImageFilter = QStringLiteral("GIF (also animated) files (*.gif)|*.gif|All files(*.*)|*.*");
const QString kBackgroundFilter = QStringLiteral(
    "Background Image files (*.jpg;*.jpeg;*.bmp;*wmf;*.emf)|*.jpg;*.jpeg;*.bmp;*wmf;*.emf|All files (*.*)|*.*");
// The settings name for a control that is not in an array: the form name and control name joined
// with dots; an index, when there is one, is added in parentheses.
const QString kApp = QStringLiteral("Glimmora.frmSplash.Glimmora1");
// The host keeps its settings in one flat map whose key is app, section and key joined by '|'; the
// section is always "Glimmora" here.
QString setting(const TestHost& h, const QString& app, const char* key) {
    return h.settings.value(app + "|Glimmora|" + key);
}
}  // namespace

// A developer places a new control: both dialogs open, titled with the
// control's settings name, starting in the library's folders.
TEST_F(GlimmoraTest, ANewInstanceOnAFormBeingEditedOffersBothDialogs) {
    // A form being edited opens both dialogs when the control is placed, and their answers are
    // consumed in order: the first goes to the image dialog, the second to the background dialog.
    host.userMode = false;
    host.openAnswers = {"D:\\art\\sun.gif", "D:\\art\\sky.jpg"};
    Glimmora c(&host, form.get());
    c.InitProperties();
    c.LayoutPass();
    ASSERT_EQ(host.opened.size(), 2);
    const glimmora::CommonDialog& image = host.opened[0];
    EXPECT_EQ(image.DialogTitle, "Browse for an Image file for Control: " + kApp);
    // Each dialog starts at the library folder plus a mask, "anim\*.gif" for images and "bg\*.*"
    // for backgrounds.
    EXPECT_EQ(image.FileName, "C:\\Lib\\anim\\*.gif");
    EXPECT_EQ(image.Filter, kImageFilter);
    EXPECT_EQ(image.FilterIndex, 1);
    EXPECT_TRUE(image.CancelError);
    EXPECT_EQ(image.Flags, 0);
    const glimmora::CommonDialog& background = host.opened[1];
    EXPECT_EQ(background.DialogTitle,
              "Browse for a Background tiling image (for transparent GIFs) for Control: " + kApp);
    EXPECT_EQ(background.FileName, "C:\\Lib\\bg\\*.*");
    EXPECT_EQ(background.Filter, kBackgroundFilter);
    // FilterIndex 2 starts the background dialog on the all-files pair.
    EXPECT_EQ(background.FilterIndex, 2);
    EXPECT_EQ(c.ImagePath(), "D:\\art\\sun.gif");
    EXPECT_EQ(c.BackgroundPath(), "D:\\art\\sky.jpg");
    // The remembered value is the chosen file's folder plus a mask: sun.gif gives "D:\art\*.gif",
    // while sky.jpg gives "D:\art\*.*".
    EXPECT_EQ(setting(host, kApp, "Image file"), "D:\\art\\*.gif");
    EXPECT_EQ(setting(host, kApp, "Background tiling file"), "D:\\art\\*.*");
    EXPECT_EQ(c.SettingsAppName(), kApp);
}

// The remembered folder and the filter the next dialog starts with.
TEST_F(GlimmoraTest, TheImageDialogRemembersFolderAndMask) {
    Glimmora* c = stored(bag({{"SizeMode", qint32(1)}}));
    struct Case {
        QString chosen;
        QString remembered;
        int nextFilter;
    } cases[] = {
        {"D:\\art\\logo.jpg", "D:\\art\\*.*", 2},
        {"D:\\art\\sun.gif", "D:\\art\\*.gif", 1},
        {"D:\\art\\SUN.GIF", "D:\\art\\*.*", 2},
        {"/home/u/pics/a.gif", "/home/u/pics/*.gif", 1},
    };
    // Each case chooses a file and then opens the dialog again with an empty answer, which is a
    // cancel, to see where the next dialog starts. The mask stays *.gif only for a lower-case
    // ".gif" ending: "SUN.GIF" falls back to *.* and filter 2. A path with forward slashes keeps
    // them.
    for (const Case& k : cases) {
        host.openAnswers = {k.chosen};
        c->SetImagePath_OPEN(true);
        EXPECT_EQ(setting(host, kApp, "Image file"), k.remembered);
        host.openAnswers = {""};
        c->SetImagePath_OPEN(true);
        EXPECT_EQ(host.opened.last().FileName, k.remembered);
        EXPECT_EQ(host.opened.last().FilterIndex, k.nextFilter);
        // Opened through the _OPEN property, the title has no "for Control:" suffix, unlike the
        // dialogs shown when the control is first placed.
        EXPECT_EQ(host.opened.last().DialogTitle, "Browse for an Image file");
        EXPECT_EQ(c->ImagePath(), k.chosen) << "cancel put the path back";
    }
    // The first answer is a GIF, yet the background setting still remembers the *.* mask; the
    // second, empty answer cancels the second dialog.
    host.openAnswers = {"D:\\art\\sun.gif", ""};
    c->SetBackgroundPath_OPEN(true);
    EXPECT_EQ(setting(host, kApp, "Background tiling file"), "D:\\art\\*.*");
    c->SetBackgroundPath_OPEN(true);
    EXPECT_EQ(host.opened.last().FilterIndex, 2) << "the background dialog always opens with all files";
    EXPECT_EQ(host.opened.last().DialogTitle, "Browse for a Background tiling image (for transparent GIFs)");
}

TEST_F(GlimmoraTest, CancelRestoresTheSavedPathAndStoresNothing) {
    // Both paths are already stored, so a cancel has a saved value to return to.
    Glimmora* c = stored(bag({{"SizeMode", qint32(1)}, {"ImagePath", file("wide.png")}, {"BackgroundPath", file("tile.png")}}));
    host.openAnswers = {""};
    c->SetImagePath_OPEN(true);
    EXPECT_EQ(c->ImagePath(), file("wide.png"));
    // The page is rebuilt from the restored path, not from the empty answer.
    EXPECT_TRUE(c->Page().contains("<img src='" + file("wide.png") + "' ALIGN"));
    // A cancel writes no remembered folder.
    EXPECT_TRUE(host.settings.isEmpty());
    host.openAnswers = {""};
    c->SetBackgroundPath_OPEN(true);
    EXPECT_EQ(c->BackgroundPath(), file("tile.png"));
    EXPECT_EQ(host.opened.size(), 2);
}

TEST_F(GlimmoraTest, AControlInAnArrayKeepsItsFoldersUnderItsIndex) {
    // A non-zero index makes the control an array element, and its settings are kept under an app
    // name that carries that index.
    host.index = 2;
    host.form = "frmWizard";
    Glimmora* c = stored(bag({{"SizeMode", qint32(1)}}));
    host.openAnswers = {"D:\\art\\sun.gif"};
    c->SetImagePath_OPEN(true);
    EXPECT_EQ(c->SettingsAppName(), "Glimmora.frmWizard.Glimmora1(2)");
    EXPECT_EQ(setting(host, "Glimmora.frmWizard.Glimmora1(2)", "Image file"), "D:\\art\\*.gif");
}

// The program's site: the dialog goes through the Dialogs service, the
// folders to the settings store, and a running form opens no dialog.
TEST_F(GlimmoraTest, TheProgramSiteUsesTheDialogsServiceAndTheSettingsStore) {
    // Only one answer is scripted, so the background dialog gets the default answer; that is why
    // its setting below stays empty.
    platform::Dialogs::scriptAnswers({QStringLiteral("C:\\art\\sun.gif")});
    GlimmoraSite design(QStringLiteral("frmSplash"), QStringLiteral("Glimmora1"), false);
    Glimmora c(&design, form.get());
    PropertyBag b;
    b.Set("SizeMode", qint32(2));
    c.ReadProperties(b);  // empty paths on a form being edited: the dialogs open
    const auto& shown = platform::Dialogs::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].kind, platform::Dialogs::Kind::OpenFile);
    EXPECT_EQ(shown[0].title, "Browse for an Image file for Control: " + kApp);
    EXPECT_EQ(shown[0].filter, kImageFilter);
    EXPECT_EQ(shown[0].style, 1);
    EXPECT_TRUE(shown[0].defaultText.endsWith("\\anim\\*.gif")) << shown[0].defaultText.toStdString();
    // The start folder must begin with a drive letter and a colon.
    EXPECT_EQ(shown[0].defaultText.left(2).at(1), ':') << "the library folder in Windows form";
    EXPECT_EQ(shown[1].title, "Browse for a Background tiling image (for transparent GIFs) for Control: " + kApp);
    EXPECT_EQ(platform::GetSetting(kApp, "Glimmora", "Image file"), "C:\\art\\*.gif");
    EXPECT_EQ(platform::GetSetting(kApp, "Glimmora", "Background tiling file"), "");
    // Clearing the service between the halves lets the running-form check see only its own
    // dialogs.
    platform::Dialogs::reset();

    platform::Dialogs::scriptAnswers({});
    // A control created on a running form opens no dialog and takes its width from the value
    // passed in, 2370.
    glimmora::Glimmora* running = CreateFormGlimmora(form.get(), "frmWizard", 2370, 840);
    EXPECT_TRUE(platform::Dialogs::shown().isEmpty());
    EXPECT_EQ(running->SizeMode(), 2);
    EXPECT_EQ(running->SizeWidth(), 2370);
    EXPECT_TRUE(running->Enabled());
    platform::Dialogs::reset();
}

TEST_F(GlimmoraTest, HelpAndAboutBoxes) {
    Glimmora* c = stored(bag({}));
    c->SetGlimmora_HELP(true);
    // Help is three boxes in turn; only the last has style 4, and it carries the print question
    // after page 3.
    ASSERT_EQ(host.boxes.size(), 3);
    EXPECT_EQ(host.boxes[0].title, "Glimmora Help, page 1 of 3 - GENERAL");
    EXPECT_EQ(host.boxes[0].style, 0);
    EXPECT_EQ(host.boxes[1].title, "Glimmora Help, page 2 of 3 - VB EXAMPLE");
    EXPECT_EQ(host.boxes[2].title, "Glimmora Help, page 3 of 3 - SOME NOTES");
    EXPECT_EQ(host.boxes[2].style, 4);
    EXPECT_EQ(host.boxes[0].prompt, Glimmora::HelpPage(1));
    EXPECT_TRUE(host.boxes[0].prompt.contains("ImagePath") && host.boxes[0].prompt.contains("\"anim\""));
    EXPECT_TRUE(Glimmora::HelpPage(2).startsWith("\r\n\r\n"));
    EXPECT_TRUE(Glimmora::HelpPage(2).contains("ImagePath_OPEN") && Glimmora::HelpPage(2).contains("Auto_Size"));
    EXPECT_EQ(host.boxes[2].prompt,
              Glimmora::HelpPage(3) + "\r\n\r\n\r\nWANT YOU PRINT-OUT THIS HELP ON YOUR PRINTER?\r\n");
    // The property reads back false after it is set, and the change is notified once.
    EXPECT_FALSE(c->Glimmora_HELP());
    EXPECT_EQ(host.count("Glimmora_HELP"), 1);

    host.boxes.clear();
    c->SetGlimmora_About(true);
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].title, "Glimmora About");
    EXPECT_EQ(host.boxes[0].style, 4);
    EXPECT_EQ(host.boxes[0].prompt,
              Glimmora::AboutText() + "\r\n\r\n\r\nWANT YOU PRINT-OUT THIS ABOUT ON YOUR PRINTER?\r\n");
}

// Yes prints; without a printer the error ends the assignment and no
// notification is sent.
TEST_F(GlimmoraTest, PrintingTheHelpAndAbout) {
    Glimmora* c = stored(bag({}));
    // The two help pages are answered with 1 and the third box with 6; in the Yes/No box of style
    // 4, 6 is Yes, so printing is attempted.
    host.boxAnswers = {1, 1, 6};
    try {
        c->SetGlimmora_HELP(true);
        FAIL() << "printed without a printer";
    } catch (const ControlError& e) {
        EXPECT_EQ(e.number(), 482);
    }
    // The error left the setter before any notification was sent.
    EXPECT_EQ(host.count("Glimmora_HELP"), 0);

    // With a print file set, the printout becomes a PDF that can be read back.
    host.printFile = file("about.pdf");
    host.boxAnswers = {6};
    c->SetGlimmora_About(true);
    EXPECT_EQ(host.count("Glimmora_About"), 1);
    const QByteArray pdf = testenv::readFile(host.printFile);
    EXPECT_TRUE(pdf.startsWith("%PDF")) << "one document was sent to the printer";
    // PDF writers space and end the page marker in different ways, so all three forms are counted;
    // a total of exactly one means one page was printed.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type/Page\n"), 1)
        << pdf.left(200).toStdString();
}

TEST(GlimmoraPrint, TheTextBlockIsCentredOnThePage) {
    QFont font;
    font.setPointSize(12);
    font.setBold(true);
    const QFontMetricsF m(font);
    // The text is split on CRLF and the empty line is kept, so there are 4 lines. The block is
    // centred on the widest line: left = (1000 − its width) / 2 and top = (800 − 4 × line spacing)
    // / 2.
    const Glimmora::PrintPlan plan =
        Glimmora::PlanPrint("short\r\na much longer middle line\r\n\r\nend", m, QSizeF(1000, 800));
    EXPECT_EQ(plan.lines, (QStringList{"short", "a much longer middle line", "", "end"}));
    EXPECT_DOUBLE_EQ(plan.left, (1000 - m.horizontalAdvance("a much longer middle line")) / 2);
    EXPECT_DOUBLE_EQ(plan.top, (800 - 4 * m.lineSpacing()) / 2);
}

// The control's own printer comes from its print module beside its library,
// loaded at the first print and not before: the control does not link Qt's
// print support. Without a usable printer there is none, as before.
TEST_F(GlimmoraTest, TheDefaultPrinterComesFromThePrintModuleLoadedAtTheFirstPrint) {
    // dl_iterate_phdr calls the callback once for each loaded object; returning 0 keeps the walk
    // going, and the flag is set when a name ends with the print module's file name.
    auto printModuleLoaded = [] {
        bool found = false;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                if (info->dlpi_name && QByteArray(info->dlpi_name).endsWith("/libglimmora_print.so"))
                    *static_cast<bool*>(data) = true;
                return 0;
            },
            &found);
        return found;
    };
    EXPECT_FALSE(printModuleLoaded());
    // Naming the Host base explicitly runs its own Printer rather than the test host's version, so
    // the real module load is what gets exercised.
    const std::unique_ptr<QPagedPaintDevice> printer = host.glimmora::Host::Printer();
    EXPECT_TRUE(printModuleLoaded());
    // Without a usable printer the result is null, so the size is only checked when a printer
    // exists.
    if (printer) {
        EXPECT_GT(printer->width(), 0);
    }
}
