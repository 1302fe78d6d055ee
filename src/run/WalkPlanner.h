// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "platform/HostFiles.h"
#include "run/FolderLookAhead.h"

class frmMain_BackUp;
namespace ui {
class VbListBox;
}

namespace run {

// The attribute bits of a file as a 16-bit value (Overflow when they do not
// fit, as the run's field holds them).
qint16 AttributesAs16(qint32 attributes);

// What the walk decided for one file of a folder in ZIP mode.
struct Choice {
    int attr = 0;        // its attributes as the walk read them
    bool hidden = false; // left out as a hidden or system file
    bool take = false;   // it goes into the archive
    QString host;        // its host path when the walk saw a plain file, else ""
    platform::HostStat st;  // and what it saw then
};

// The planning of a ZIP run's walk: a folder's files are listed and chosen
// (hidden files, filters, new files only) before they are stored, and the
// next folders' while it is stored, so that the archive can read and
// deflate them ahead. The next folders are also listed on a thread of their
// own (the folder look-ahead) where the archive reads ahead on threads.
class WalkPlanner {
public:
    WalkPlanner(frmMain_BackUp& form, bool listOnAThread);

    struct Folder {
        QStringList files;            // as Find_Files gives them (an empty element last)
        std::vector<Choice> chosen;   // one for each file
    };
    // The folder entry `index` ("<folder>\*.*"): its files, chosen now or
    // planned earlier; the folders after it are planned as far as the
    // bounds allow.
    Folder take(int index, const QString& entry);

    // An entry "<folder>\*.*" that is ticked (not a marker entry).
    static bool TickedFolder(ui::VbListBox* list, int index, const QString& text);

private:
    struct Plan {
        QStringList files;
        std::vector<Choice> chosen;
        int taken = 0;
        qint64 bytes = 0;  // about what the plan holds in memory
    };
    Plan plan(int index, const QString& mask);
    void hint(const Plan& plan);
    void listAhead(int from);
    bool leftOutAsHidden(int attr) const;

    frmMain_BackUp& form_;
    std::map<int, Plan> plans_;   // by source-list index
    int plannedUpTo_ = 0;         // entries below this were looked at for a plan
    int hintedAhead_ = 0;
    qint64 bytesAhead_ = 0;
    std::optional<FolderLookAhead> lookAhead_;
    int requestedUpTo_ = 0;       // entries below this were looked at for the look-ahead
};

}  // namespace run
