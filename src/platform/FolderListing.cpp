// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderListing.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/HostNames.h"
#include "platform/HostFiles.h"

namespace platform {

// Keeps each entry whose status, with links followed, is a regular file. Entries are looked up
// relative to the open folder, so no full path is rebuilt for each name.
std::vector<ListedFile> ListFolderFiles(const QString& folderHost, QStringList* others) {
    std::vector<ListedFile> out;
    DIR* d = ::opendir(platform::HostBytes(folderHost).constData());
    // A folder that cannot be opened raises through RaiseErrno with missingFile false, so ENOENT
    // becomes "path not found", not "file not found".
    if (!d)
        RaiseErrno(errno, false);
    const int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (e->d_type == DT_DIR)
            continue;
        bool link = e->d_type == DT_LNK;
        // Reached for DT_UNKNOWN (file systems that leave d_type unset) and for FIFOs, sockets and
        // devices: the entry's own status, without following a link, decides.
        if (e->d_type != DT_REG && e->d_type != DT_LNK) {
            struct stat own {};
            if (::fstatat(fd, n, &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;   // gone meanwhile
            link = S_ISLNK(own.st_mode);
            if (!link && !S_ISREG(own.st_mode)) {
                // A folder found this way is skipped without being added to `others`.
                if (others && !S_ISDIR(own.st_mode))
                    others->append(platform::HostText(n));
                continue;
            }
        }
        struct stat st {};
        // This second look follows a link, so the recorded size, time and mode belong to the file
        // it points at.
        if (::fstatat(fd, n, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;   // gone meanwhile, a dangling link, or a link to no file
        ListedFile f;
        f.name = platform::HostText(n);
        f.size = qint64(st.st_size);
        f.mtimeSeconds = qint64(st.st_mtim.tv_sec);
        f.mode = st.st_mode;
        f.isLink = link;
        out.push_back(std::move(f));
    }
    ::closedir(d);
    return out;
}

QStringList ListUncopyableEntries(const QString& folderHost) {
    QStringList out;
    DIR* d = ::opendir(platform::HostBytes(folderHost).constData());
    // Unlike ListFolderFiles, an unreadable folder gives an empty list instead of raising.
    if (!d)
        return out;
    const int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Anything that is not a FIFO, socket or device is marked DT_REG here only so that the
            // test below passes over it.
            type = S_ISFIFO(st.st_mode) ? DT_FIFO : S_ISSOCK(st.st_mode) ? DT_SOCK
                   : S_ISCHR(st.st_mode) ? DT_CHR : S_ISBLK(st.st_mode) ? DT_BLK : DT_REG;
        }
        if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK)
            out << platform::HostText(e->d_name);
    }
    ::closedir(d);
    return out;
}

int FolderReadError(const QString& folderHost) {
    // Fails when the folder lacks read permission, for example with EACCES.
    const int fd = ::open(platform::HostBytes(folderHost).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Looking a name up in the folder needs search permission: "." shows it
    // without the name of any entry.
    int err = 0;
    // Opening "." succeeds only with search permission on the folder, and it names no entry.
    const int self = ::openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (self < 0)
        err = errno;
    else
        ::close(self);
    ::close(fd);
    return err;
}

}  // namespace platform
