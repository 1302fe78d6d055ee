// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Why a run cannot be made, named by its real cause. Each gives "" when the
// run can go on.

// A ZIP run's temporary folder and largest archive size ("Mb" of the
// profile): no temporary folder set, a size that is no number above 0 or
// more than 1000 Mb (the most the window takes), or less free space in the
// folder than 1.2 times the size. `reason` is the error-log line, `message`
// the text of the message box.
struct TempFolderRefusal {
    QString reason;
    QString message;
};
TempFolderRefusal TempFolderRefusalFor(const QString& tempFolder, const QString& maxSizeText);

// A folder of the run whose path the system refuses for its length (the
// whole path, or one of its names, is longer than it allows): "<role>'s path
// is longer than the system allows: <folder>". `role` starts the sentence
// ("The destination folder").
QString FolderPathTooLong(const QString& role, const QString& windowsFolder);
