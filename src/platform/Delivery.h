// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <sys/stat.h>

// Putting a finished file into a folder that holds the user's backups, so
// that nothing there is replaced that the run did not mean to replace, and
// that what was put there is on the medium before anything is deleted on its
// strength. Host paths; errors raise the VB error.
namespace platform {

// What a file is (its device, inode, size and modification time), to tell
// later whether a name still stands for the same file.
struct FileIdentity {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 size = 0;
    struct timespec mtime {};
    bool operator==(const FileIdentity& o) const {
        return known && o.known && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};
FileIdentity IdentityOf(const QString& hostPath);   // not known when missing (links are not followed)

// The file system a folder was on when it was noted (links followed, as a
// run writes there). A folder of a run that is no longer on it is not the
// one the run began with: its medium was removed or unmounted (a mount point
// left as a plain folder of the disk below it).
class FolderMedium {
public:
    enum class Now { Same, Elsewhere, Gone };
    // Notes the file system of the folder `windowsPath` (mapped again each
    // time it is looked at); a folder that is not there now is not watched.
    void note(const QString& windowsPath);
    void forget() { known_ = false; }
    // Where the folder is now: Same while it is not watched.
    Now now() const;

private:
    QString windowsPath_;
    dev_t device_ = 0;
    bool known_ = false;
};

// Writes the file's data (fdatasync) and the folder's entries (fsync) to the
// medium.
void SyncHostFile(const QString& hostPath);
void SyncHostFolder(const QString& hostPath);

// Copies `sourceHost` into the folder of `targetHost` under a hidden name of
// the run's own (noted in the work journal), makes that copy durable, and
// gives it the target's name:
// - without replacing anything, when `replaceable` is not known;
// - replacing the file under the target's name only while it is still the
//   file `replaceable` describes (an appending run's own archive).
// A name that is taken (by anything else) raises 58 "File already exists",
// and the hidden copy is removed. The folder is synced once the name is
// given.
void DeliverHostFile(const QString& sourceHost, const QString& targetHost, const FileIdentity& replaceable);

}  // namespace platform
