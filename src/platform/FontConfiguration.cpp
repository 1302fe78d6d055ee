// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace platform {

namespace {

bool HasCacheFolder(FcConfig* config) {
    FcStrList* dirs = FcConfigGetCacheDirs(config);
    if (!dirs)
        return false;
    const bool any = FcStrListNext(dirs) != nullptr;
    FcStrListDone(dirs);
    return any;
}

}  // namespace

void LoadFontConfiguration(FontSet set) {
    FcConfig* config = FcConfigCreate();
    if (!config)
        return;
    // The configuration file named by FONTCONFIG_FILE (or fonts.conf), read
    // as fontconfig's initialisation reads it. One without a cache folder is
    // left to fontconfig, which warns and adds its fallback.
    const bool ready = set == FontSet::None || (FcConfigParseAndLoad(config, nullptr, FcTrue) &&
                                                HasCacheFolder(config) && FcConfigBuildFonts(config));
    if (ready)
        FcConfigSetCurrent(config);
    // Made current, the configuration holds a reference of its own.
    FcConfigDestroy(config);
}

}  // namespace platform
