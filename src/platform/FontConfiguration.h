// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Which fonts the program's windows are given.
enum class FontSet {
    // The system's fonts, found and matched as fontconfig's own configuration
    // says (fonts.conf with everything it includes).
    System,
    // No fonts: text is laid out with Qt's plain boxes. Only for windows
    // nobody can see (an unattended run without a display), where looking for
    // fonts and shaping text with them would be work for no one: the controls
    // hold and give back the same texts and values either way.
    None,
};

// Makes fontconfig's current configuration the one for `set`, before Qt
// first asks for a font. For the system's fonts this is the configuration
// fontconfig's own initialisation loads, without what that initialisation
// reads besides for tools that list configuration snippets (the descriptions
// of every snippet available, enabled or not): most of its cost at every
// start, and nothing that changes how fonts are found or matched. Where the
// configuration cannot be loaded this way nothing is changed, and fontconfig
// sets itself up as usual (with its fallbacks and warnings). Called once, at
// the start, before the first text is laid out.
void LoadFontConfiguration(FontSet set);

}  // namespace platform
