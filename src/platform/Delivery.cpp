// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Delivery.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PathResolver.h"
#include "platform/WorkJournal.h"
#include "vb/VbError.h"

namespace platform {
namespace {

QByteArray enc(const QString& p) { return HostBytes(p); }

void syncPath(const QString& hostPath, int flags, bool dataOnly) {
    const int fd = ::open(enc(hostPath).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        RaiseErrno(errno, true);
    const int rc = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    const int e = errno;
    ::close(fd);
    // A file system that cannot sync a folder (some network and FUSE ones
    // say EINVAL) has nothing more to give.
    if (rc != 0 && e != EINVAL && e != EROFS)
        RaiseErrno(e, false);
}

QString hiddenNameBeside(const QString& targetHost) {
    const QString folder = HostParent(targetHost);
    for (;;) {
        const QString name = QStringLiteral(".vaultora-deliver-%1")
                                 .arg(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'));
        const QString path = folder + QLatin1Char('/') + name;
        struct stat st {};
        if (::lstat(enc(path).constData(), &st) != 0 && errno == ENOENT)
            return path;
    }
}

// Gives `from` the name `to` without replacing what is there: an atomic
// rename where the file system has one, else a link (which refuses a taken
// name too), else a look before the rename.
void renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    int e = errno;
    if (e != EINVAL && e != ENOSYS)
        RaiseErrno(e, false);
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return;
    }
    e = errno;
    if (e == EEXIST)
        vb::Raise(vb::errFileExists);
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        vb::Raise(vb::errFileExists);
    if (::rename(from.constData(), to.constData()) != 0)
        RaiseErrno(errno, false);
}

}  // namespace

FileIdentity IdentityOf(const QString& hostPath) {
    FileIdentity id;
    struct stat st {};
    if (::lstat(enc(hostPath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.known = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = qint64(st.st_size);
    id.mtime = st.st_mtim;
    return id;
}

namespace {
// The device of the folder's file system; false when the folder is not there
// (or its path cannot be mapped).
bool folderDevice(const QString& windowsPath, dev_t* device) {
    try {
        struct stat st {};
        if (::stat(enc(HostPathOrRaise(windowsPath)).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        *device = st.st_dev;
        return true;
    } catch (const vb::VbError&) {
        return false;
    }
}
}  // namespace

void FolderMedium::note(const QString& windowsPath) {
    windowsPath_ = windowsPath;
    known_ = folderDevice(windowsPath_, &device_);
}

FolderMedium::Now FolderMedium::now() const {
    if (!known_)
        return Now::Same;
    dev_t device = 0;
    if (!folderDevice(windowsPath_, &device))
        return Now::Gone;
    return device == device_ ? Now::Same : Now::Elsewhere;
}

void SyncHostFile(const QString& hostPath) { syncPath(hostPath, O_RDONLY | O_NOFOLLOW, true); }

void SyncHostFolder(const QString& hostPath) { syncPath(hostPath, O_RDONLY | O_DIRECTORY, false); }

void DeliverHostFile(const QString& sourceHost, const QString& targetHost, const FileIdentity& replaceable) {
    // A name taken now is refused before the copy is made.
    const FileIdentity there = IdentityOf(targetHost);
    struct stat st {};
    const bool taken = ::lstat(enc(targetHost).constData(), &st) == 0;
    if (taken && !(replaceable.known && there == replaceable))
        vb::Raise(vb::errFileExists);

    const QString hidden = hiddenNameBeside(targetHost);
    // Noted before it is made: the name is new, and a run killed during
    // the copy leaves it to the next run's clean-up.
    WorkJournal::NoteFile(hidden);
    CopyHostFile(sourceHost, hidden, false);
    const QByteArray from = enc(hidden);
    const QByteArray to = enc(targetHost);
    try {
        SyncHostFile(hidden);
        if (replaceable.known && IdentityOf(targetHost) == replaceable) {
            if (::rename(from.constData(), to.constData()) != 0)
                RaiseErrno(errno, false);
        } else {
            renameNoReplace(from, to);
        }
    } catch (...) {
        ::unlink(from.constData());
        NoteEntryRemoved(hidden);
        throw;
    }
    NoteEntryRemoved(hidden);
    NoteEntryCreated(targetHost);
    SyncHostFolder(HostParent(targetHost));
}

}  // namespace platform
