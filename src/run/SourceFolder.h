// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <memory>

#include "platform/HostFiles.h"

namespace platform {
class DriveTable;
}
class frmMain_BackUp;

// Why the run of the profile shown is refused for a path typed in it (a
// ticked source entry, the destination, the temporary folder, the folders
// of a synchronisation) that matches two or more existing entries in other
// letter case and none as written: the text names the path and them. ""
// when each such path names one entry (or none).
QString TypedPathMatchesSeveral(frmMain_BackUp& form);

// A folder of the source list whose listed files are looked at one by one:
// the folder is mapped to its host path and opened once, and a name of its
// listing (the name on disk) is looked up in that folder, so each file costs
// one look at the disk instead of a mapping of its whole path and a look.
class SourceFolder {
public:
    // The folder whose files come next ("C:\Data\", with its "\").
    void enter(const QString& windowsFolder);
    void clear();

    // GetAttributes of `file` (a Windows path): -1 when it does not exist.
    // When it is a file of the folder, *host and *st (when given) receive
    // its host path and the status the look saw; else *host is left empty.
    // `fresh`: the drive table is checked for each file, and a file is
    // mapped anew once it changed (a copy maps its target with the table of
    // the look); without, the files are looked at in the folder that enter
    // mapped and opened, the one whose listing is being walked.
    qint32 attributes(const QString& file, QString* host = nullptr, platform::HostStat* st = nullptr,
                      bool fresh = true) const;
    // The same for a plain name of the folder's listing whose status was
    // read already (`seen`: EntryKind::Missing when it was gone).
    qint32 attributesSeen(const QString& file, const platform::HostStat& seen, QString* host,
                          platform::HostStat* st) const;
    // The host path the folder was mapped to: "" when it could not be.
    const QString& host() const { return host_; }
    // The drive table the folder was mapped with: the current one whenever
    // `attributes` gave a host path.
    const std::shared_ptr<const platform::DriveTable>& table() const { return table_; }

private:
    // The name of `file` in the folder, when it is a plain name of it.
    bool plainName(const QString& file, QString* name) const;
    // What a look at the plain name saw: its attributes, host path and status.
    qint32 lookedAt(const QString& name, const platform::HostStat& seen, QString* host, platform::HostStat* st) const;
    struct OpenFolder {
        int fd = -1;
        ~OpenFolder();
    };
    QString windows_;   // "C:\Data\"
    QString host_;      // "" when it could not be mapped
    std::shared_ptr<const platform::DriveTable> table_;
    std::shared_ptr<const OpenFolder> open_;   // the folder, opened for looking up its names
};

// The look the walk took at the file it hands on next (to the copy or to
// the archive), kept so that handling the file takes no second look.
class LookedAtFile {
public:
    // `table`: the drive table that was current at the look, when known.
    void keep(const QString& file, const QString& host, const platform::HostStat& st,
              std::shared_ptr<const platform::DriveTable> table = nullptr);
    // What was kept for `file` (a Windows path), once: the next look is new.
    bool take(const QString& file, QString* host, platform::HostStat* st,
              std::shared_ptr<const platform::DriveTable>* table = nullptr);
    void clear() { file_.clear(); }

private:
    QString file_;  // "" when nothing is kept
    QString host_;
    platform::HostStat st_;
    std::shared_ptr<const platform::DriveTable> table_;
};

// The walk's one.
LookedAtFile& LookedAt();
