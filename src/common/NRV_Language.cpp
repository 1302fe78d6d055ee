// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/NRV_Language.h"

#include "common/Globals.h"
#include "common/NRV_File_Dir.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "vb/Conversions.h"
#include "vb/DoEvents.h"
#include "vb/ErrorHandling.h"
#include "vb/FileNumbers.h"
#include "vb/Strings.h"

namespace {

// A text longer than kLangTextMaxChars keeps its first characters only (a
// character made of two UTF-16 units is not split).
QString bounded(const QString& text) {
    // Texts of up to kLangTextMaxChars UTF-16 units come back unchanged.
    if (text.size() <= kLangTextMaxChars)
        return text;
    qsizetype cut = kLangTextMaxChars;
    // If the last unit kept would be the first half of a surrogate pair, it is dropped as well.
    // With 2000, a pair at units 1999–2000 gives a result of 1999 units.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

}  // namespace

bool set_language(const QString& fileName) {
    vb::Handler h(QStringLiteral("set_language of Modul NRV_Language"));
    int fileNo = 0;
    bool result = false;
    const bool ok = h.Try([&] {
        QString path = platform::ProgramFolder() + QStringLiteral("\\..\\Common\\language\\") + fileName;
        if (!FileExists(path)) {
            platform::MsgBox(QStringLiteral("The language file ") + fileName + QStringLiteral(" is missing!") +
                                 vb::vbCrLf + QStringLiteral("Please install the n.r.v language package.") +
                                 vb::vbCrLf + QStringLiteral("The program will be terminated now."),
                             4096, ProgramName);
            vb::DoEvents();
            return;
        }
        // The file number lives outside the lambda so that the failure path below can still close
        // it.
        fileNo = vb::FreeFile();
        vb::Open(path, vb::OpenMode::Input, fileNo);
        int highest = 0;
        while (!vb::Eof(fileNo)) {
            const QString line = vb::Trim(vb::LineInput(fileNo));
            if (line.isEmpty() || line.at(0) != QLatin1Char('T'))
                continue;
            const int tab = line.indexOf(QLatin1Char('\t'));
            // A line whose only TAB is its last character has no text after it and is skipped like
            // a comment.
            if (tab < 0 || tab == line.size() - 1)
                continue;
            // Mid is 1-based, so this takes the four characters after "T": "T0012<TAB>Hello" gives
            // 12. A number that cannot be read raises and stops the loading.
            const int k = vb::CInt(vb::Mid(line, 2, 4));
            // Lines may come in any order, and LangText is grown only for a number above the
            // highest seen so far.
            if (k > highest) {
                highest = k;
                LangText.Grow(k);
            }
            // Set overwrites, so a later line with the same number wins.
            LangText.Set(k, bounded(vb::Trim(line.mid(tab + 1))));
        }
        vb::Close(fileNo);
        fileNo = 0;
        result = true;
    });
    // Closing runs under Quiet so that a failing Close does not raise a second error.
    if (!ok) {
        // Leave no file number behind.
        if (fileNo)
            vb::Quiet([&] { vb::Close(fileNo); });
        vb::DoEvents();
    }
    return result;
}
