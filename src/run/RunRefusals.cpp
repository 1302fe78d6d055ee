// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunRefusals.h"

#include <cmath>

#include "common/Globals.h"
#include "platform/HostFiles.h"
#include "platform/PathResolver.h"
#include "run/Vaultora_Disk.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"

namespace {
// Bytes in one Mb, used to turn the profile's Mb into bytes.
constexpr double kMb = 1048576.0;
constexpr double kLargestArchiveMb = 1000;
}  // namespace

// The checks run in order and the first one that fails is returned. For the first two, the log
// line and the box text are the same.
TempFolderRefusal TempFolderRefusalFor(const QString& tempFolder, const QString& maxSizeText) {
    if (vb::Trim(tempFolder).isEmpty()) {
        const QString why = QStringLiteral("No temporary folder is set; choose one in the options");
        return {why, why};
    }
    const double size = vb::Val(maxSizeText);
    // Written as negations so that a NaN from Val also fails. Text that is no number gives 0 and
    // is refused, as are "0" and "1500".
    if (!(size > 0) || !(size <= kLargestArchiveMb)) {
        const QString why = QStringLiteral("The maximum archive size cannot be used: %1 (a number of Mb above 0 "
                                           "and up to 1000)")
                                .arg(maxSizeText);
        return {why, why};
    }
    // For example, 500 Mb needs 500 × 1048576 × 1.2 = 629145600 bytes free.
    if (size * kMb * 1.2 > Get_DiskFree(tempFolder))
        return {LangText(111) + QLatin1Char(' ') + tempFolder,
                LangText(111) + vb::vbCrLf + LangText(112) + vb::vbCrLf + LangText(113)};
    return {};
}

// A path that cannot be resolved gives "" as well, so only a resolved path that is too long is
// refused.
QString FolderPathTooLong(const QString& role, const QString& windowsFolder) {
    const platform::HostPath host = platform::ResolveWindowsPath(windowsFolder);
    if (!host.ok() || !platform::HostPathTooLong(host.path))
        return {};
    return role + QStringLiteral("'s path is longer than the system allows: ") + windowsFolder;
}
