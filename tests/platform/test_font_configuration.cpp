// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/FontConfiguration.h"

namespace {

QString Unparse(FcPattern* pattern) {
    FcChar8* text = FcNameUnparse(pattern);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(text));
    free(text);
    return s;
}

// Every font the configuration lists, and what it gives for the requests a
// window makes: its families, the window's own size, bold, a family that is
// not installed, and a script the Latin fonts lack.
QStringList Fonts(FcConfig* config) {
    QStringList out;
    FcPattern* all = FcPatternCreate();
    FcFontSet* listed = FcFontList(config, all, nullptr);
    for (int i = 0; listed && i < listed->nfont; ++i)
        out << Unparse(listed->fonts[i]);
    out.sort();
    if (listed)
        FcFontSetDestroy(listed);
    FcPatternDestroy(all);
    for (const char* request : {"sans-serif", "serif", "monospace", "Sans Serif:pixelsize=11", "DejaVu Sans:size=8",
                                "Bookman Old Style:bold:size=22", "MS Sans Serif:size=8", "Helvetica:italic",
                                "sans-serif:lang=ja"}) {
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(request));
        FcConfigSubstitute(config, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result;
        FcFontSet* sorted = FcFontSort(config, p, FcTrue, nullptr, &result);
        out << QString::fromLatin1(request);
        for (int i = 0; sorted && i < sorted->nfont; ++i) {
            FcPattern* prepared = FcFontRenderPrepare(config, p, sorted->fonts[i]);
            out << Unparse(prepared);
            FcPatternDestroy(prepared);
        }
        if (sorted)
            FcFontSetDestroy(sorted);
        FcPatternDestroy(p);
    }
    return out;
}

TEST(FontConfiguration, SystemFontsAreFoundAndMatchedAsFontconfigsOwnSetUpDoes) {
    platform::LoadFontConfiguration(platform::FontSet::System);
    FcConfig* ours = FcConfigReference(nullptr);
    FcConfig* own = FcInitLoadConfigAndFonts();
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(ours, own);
    const QStringList expected = Fonts(own);
    EXPECT_EQ(Fonts(ours), expected);
    EXPECT_GT(expected.size(), 9) << "no font installed: the comparison shows little";
    FcConfigDestroy(own);
    FcConfigDestroy(ours);
}

TEST(FontConfiguration, UnseenWindowsAreGivenNoFonts) {
    platform::LoadFontConfiguration(platform::FontSet::None);
    FcPattern* all = FcPatternCreate();
    FcFontSet* listed = FcFontList(nullptr, all, nullptr);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->nfont, 0);
    FcFontSetDestroy(listed);
    FcPatternDestroy(all);
    // The system's configuration can be made current again.
    platform::LoadFontConfiguration(platform::FontSet::System);
    listed = FcFontList(nullptr, all = FcPatternCreate(), nullptr);
    ASSERT_NE(listed, nullptr);
    EXPECT_GT(listed->nfont, 0);
    FcFontSetDestroy(listed);
    FcPatternDestroy(all);
}

// A configuration that cannot be read is left to fontconfig's own set-up,
// which falls back and warns: the current configuration stays as it was.
TEST(FontConfiguration, UnreadableConfigurationChangesNothing) {
    platform::LoadFontConfiguration(platform::FontSet::None);
    FcConfig* before = FcConfigGetCurrent();
    const QByteArray saved = qgetenv("FONTCONFIG_FILE");
    const bool had = qEnvironmentVariableIsSet("FONTCONFIG_FILE");
    qputenv("FONTCONFIG_FILE", "/nonexistent/fonts.conf");
    platform::LoadFontConfiguration(platform::FontSet::System);
    if (had)
        qputenv("FONTCONFIG_FILE", saved);
    else
        qunsetenv("FONTCONFIG_FILE");
    EXPECT_EQ(FcConfigGetCurrent(), before);
}

}  // namespace
