// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ZipExtractTarget.h"

#include <QPair>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr char kPattern[] = ".vaultora-extract-";
constexpr size_t kPatternLength = sizeof(kPattern) - 1;

// A hidden name made from the pattern: six letters or digits after it.
bool isLeftoverName(const char* name) {
    if (std::strncmp(name, kPattern, kPatternLength) != 0 || std::strlen(name) != kPatternLength + 6)
        return false;
    for (const char* p = name + kPatternLength; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

// The hidden files a killed restore left in the folder, removed once per
// folder and process (the program runs once per user, so no restore of
// this process is writing them).
void removeLeftovers(int folder) {
    static std::mutex lock;
    static QSet<QPair<quint64, quint64>> done;
    struct stat self {};
    if (::fstat(folder, &self) != 0)
        return;
    {
        std::lock_guard<std::mutex> g(lock);
        const QPair<quint64, quint64> key(self.st_dev, self.st_ino);
        if (done.contains(key))
            return;
        done.insert(key);
    }
    const int dfd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return;
    }
    while (dirent* e = ::readdir(d)) {
        struct stat st {};
        if (isLeftoverName(e->d_name) && ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

QByteArray procPath(int fd) { return "/proc/self/fd/" + QByteArray::number(fd); }

// Errors of a file system that has no such call (FAT through a user-space
// driver answers ENOSYS, the kernel's FAT EPERM for a link).
bool notSupported(int err) { return err == EOPNOTSUPP || err == ENOSYS || err == ENOTTY; }

// The file systems (by device) where an unnamed file could not be linked:
// their files get a hidden name from the start.
struct NoLinks {
    std::mutex lock;
    QSet<quint64> devices;
};
NoLinks& noLinks() {
    static NoLinks n;
    return n;
}
bool linksRefused(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return false;
    NoLinks& n = noLinks();
    std::lock_guard<std::mutex> g(n.lock);
    return n.devices.contains(quint64(st.st_dev));
}
void noteLinksRefused(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return;
    NoLinks& n = noLinks();
    std::lock_guard<std::mutex> g(n.lock);
    n.devices.insert(quint64(st.st_dev));
}

// Whether linkat's error tells that the file system makes no links.
bool linkNotSupported(int err) { return notSupported(err) || err == EPERM || err == EMLINK || err == EXDEV; }

// Writes all of `n` bytes at `at`; false with errno set.
bool writeAllAt(int fd, const char* data, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        data += w;
        n -= size_t(w);
        at += w;
    }
    return true;
}

}  // namespace

ExtractTarget::ExtractTarget(int folder) : folder_(folder) {}

ExtractTarget::~ExtractTarget() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!named_.isEmpty())
        ::unlinkat(folder_, named_.constData(), 0);
}

template <typename Make>
bool ExtractTarget::hiddenName(QByteArray* name, Make make) {
    static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = kPattern;
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
        if (make(candidate)) {
            *name = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error_ = errno;
            return false;
        }
    }
    error_ = EEXIST;
    return false;
}

bool ExtractTarget::open() {
    removeLeftovers(folder_);
    if (!linksRefused(folder_)) {
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            unnamed_ = true;
            return true;
        }
        // File systems without unnamed files (and kernels that take the flag
        // for a folder) get a hidden name.
        if (!notSupported(errno) && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            error_ = errno;
            return false;
        }
    }
    return hiddenName(&named_, [this](const QByteArray& name) {
        fd_ = ::openat(folder_, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd_ >= 0;
    });
}

bool ExtractTarget::setMode(unsigned mode) {
    if (::fchmod(fd_, mode_t(mode)) == 0 || notSupported(errno) || errno == EPERM)
        return true;
    error_ = errno;
    return false;
}

// Links the unnamed file under a new hidden name beside the target.
bool ExtractTarget::linkNamed(QByteArray* name) {
    const QByteArray self = procPath(fd_);
    return hiddenName(name, [&](const QByteArray& candidate) {
        return ::linkat(AT_FDCWD, self.constData(), folder_, candidate.constData(), AT_SYMLINK_FOLLOW) == 0;
    });
}

// Copies the unnamed file into a new hidden file, which becomes the one
// written (the unnamed one goes when its descriptor is closed).
bool ExtractTarget::copyNamed(QByteArray* name) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        error_ = errno;
        return false;
    }
    int copy = -1;
    if (!hiddenName(name, [&](const QByteArray& candidate) {
            copy = ::openat(folder_, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return copy >= 0;
        }))
        return false;
    std::vector<char> block(size_t(1) << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd_, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !writeAllAt(copy, block.data(), size_t(got), at))) {
            error_ = errno;
            ::close(copy);
            return false;
        }
        if (got == 0)
            break;
        at += got;
    }
    if (::fchmod(copy, st.st_mode & 07777) != 0 && !notSupported(errno) && errno != EPERM) {
        error_ = errno;
        ::close(copy);
        return false;
    }
    const struct timespec times[2] = {{0, UTIME_NOW}, st.st_mtim};
    ::futimens(copy, times);
    if (::fdatasync(copy) != 0 && !notSupported(errno) && errno != EINVAL) {
        error_ = errno;
        ::close(copy);
        return false;
    }
    ::close(fd_);
    fd_ = copy;
    unnamed_ = false;
    return true;
}

bool ExtractTarget::nameUnnamed() {
    if (linkNamed(&named_))
        return true;
    if (!linkNotSupported(error_))
        return false;
    noteLinksRefused(folder_);
    error_ = 0;
    return copyNamed(&named_);
}

bool ExtractTarget::commit(const QByteArray& name) {
    if (unnamed_) {
        // A new file takes its name at once (a link never replaces anything);
        // one that replaces a file gets a hidden name first, which the rename
        // then moves over the old file.
        if (::linkat(AT_FDCWD, procPath(fd_).constData(), folder_, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST && !linkNotSupported(errno)) {
            error_ = errno;
            return false;
        }
        if (!nameUnnamed())
            return false;
    }
    // A file of that name is replaced; where there is none, nothing that
    // came meanwhile is (the check is all a file system without
    // RENAME_NOREPLACE allows).
    struct stat there {};
    const bool replace = ::fstatat(folder_, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    int rc = -1;
    if (!replace) {
        rc = ::renameat2(folder_, named_.constData(), folder_, name.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || notSupported(errno)))
            rc = ::fstatat(folder_, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
                         ? (errno = EEXIST, -1)
                         : ::renameat(folder_, named_.constData(), folder_, name.constData());
    } else {
        rc = ::renameat(folder_, named_.constData(), folder_, name.constData());
    }
    if (rc != 0) {
        error_ = errno;
        return false;
    }
    named_.clear();
    return true;
}

}  // namespace platform
