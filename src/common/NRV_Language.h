// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Loads "<program folder>\..\Common\language\<fileName>" into LangText.
//
// A text line is, after blanks at both ends are removed: "T", the number in
// four digits, a TAB and the text (blanks at both ends removed, TABs inside
// kept). Any other line is a comment: empty lines, lines not starting with a
// capital T, lines without a TAB or whose only TAB ends them. Only the four
// characters after the T form the number; a later line of the same number
// wins.
//
// A text is cut to its first kLangTextMaxChars characters: texts are shown in
// captions, message boxes, the status line and the run log, which lay them out
// again and again, and a text of a megabyte (a damaged or hostile language
// file) would hold the window for minutes. The longest text of the shipped
// English file has 227 characters; translations run longer, but not tenfold.
//
// Returns true when the whole file was read. A missing file shows a message
// (in English, no language is loaded yet) and returns false; a line whose
// number cannot be read stops the loading, is logged and returns false.
bool set_language(const QString& fileName);

inline constexpr qsizetype kLangTextMaxChars = 2000;
