// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WorkJournal.h"

#include <QDir>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/UserFolders.h"
#include "vb/VbError.h"

namespace platform {
namespace {

std::mutex g_lock;
int g_fd = -1;               // this process's journal, locked
QByteArray g_path;           // and its path

QByteArray folderBytes() { return HostBytes(WorkJournal::Folder()); }

// The journals of one profile share this prefix: its name's UTF-8 bytes in
// hexadecimal (a profile name may hold any character), then "-".
QByteArray ownerPrefix(const QString& owner) { return owner.toUtf8().toHex() + '-'; }

void writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;   // a journal that cannot be written only costs a clean-up
        }
        p += n;
        left -= n;
    }
}

// One line for each working entry: its kind ('F' file, 'D' folder), a space,
// the length of its path, ':', the path's bytes (which may hold a line end).
void note(char kind, const QString& hostPath) {
    const QByteArray bytes = HostBytes(hostPath);
    QByteArray line;
    line.reserve(bytes.size() + 24);
    line += kind;
    line += ' ';
    line += QByteArray::number(bytes.size());
    line += ':';
    line += bytes;
    line += '\n';
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_fd >= 0)
        writeAll(g_fd, line);
}

// Removes one entry a killed run noted, when it is still what the run made:
// a file (or a link in its place) is unlinked; a folder only while it is a
// real folder of this user, with what is below it.
int removeNoted(char kind, const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return 0;
    if (kind == 'F') {
        if (S_ISDIR(st.st_mode))
            return 0;
        return ::unlink(path.constData()) == 0 ? 1 : 0;
    }
    if (kind != 'D' || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return 0;
    try {
        RemoveHostTree(HostText(path), true);
        return 1;
    } catch (const vb::VbError&) {
        return 0;
    }
}

QByteArray readWhole(int fd) {
    QByteArray contents;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        contents.append(buffer, n);
    }
    return contents;
}

int rollBack(const QByteArray& contents) {
    int removed = 0;
    qsizetype at = 0;
    while (at + 3 < contents.size()) {
        const char kind = contents.at(at);
        const qsizetype colon = contents.indexOf(':', at + 2);
        if (colon < 0)
            break;
        bool ok = false;
        const qsizetype length = contents.mid(at + 2, colon - at - 2).toLongLong(&ok);
        if (!ok || length <= 0 || colon + 1 + length > contents.size())
            break;   // a line cut short by the kill: nothing after it was made
        removed += removeNoted(kind, contents.mid(colon + 1, length));
        at = colon + 1 + length + 1;
    }
    return removed;
}

}  // namespace

QString WorkJournal::Folder() { return ConfigHome() + QStringLiteral("/vaultora/runs"); }

int WorkJournal::RollBackAbandoned(const QString& owner) {
    const QByteArray folder = folderBytes();
    const QByteArray prefix = ownerPrefix(owner);
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return 0;
    std::vector<QByteArray> journals;
    while (dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name.startsWith(prefix) && name.endsWith(".journal"))
            journals.push_back(folder + '/' + name);
    }
    ::closedir(d);
    int removed = 0;
    for (const QByteArray& path : journals) {
        if (path == g_path)
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A journal held by a run at work is that run's.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        removed += rollBack(readWhole(fd));
        ::unlink(path.constData());
        ::close(fd);
    }
    return removed;
}

int WorkJournal::Begin(const QString& owner) {
    End();
    const QByteArray folder = folderBytes();
    if (!QDir().mkpath(HostText(folder)))
        vb::Raise(vb::errPathNotFound);
    ::chmod(folder.constData(), 0700);
    const int removed = RollBackAbandoned(owner);
    const QByteArray path = folder + '/' + ownerPrefix(owner) + QByteArray::number(qint64(::getpid())) + ".journal";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        vb::Raise(vb::errPathFileAccess, QStringLiteral("The run's journal cannot be made: ") + HostText(path));
    ::flock(fd, LOCK_EX);
    std::lock_guard<std::mutex> hold(g_lock);
    g_fd = fd;
    g_path = path;
    return removed;
}

void WorkJournal::NoteFile(const QString& hostPath) { note('F', hostPath); }

void WorkJournal::NoteFolder(const QString& hostPath) {
    note('D', hostPath);
    // A staging folder is noted once a run: its line is made durable, so a
    // power loss cannot leave the folder behind unlisted.
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_fd >= 0)
        ::fdatasync(g_fd);
}

void WorkJournal::End() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_fd < 0)
        return;
    ::unlink(g_path.constData());
    ::close(g_fd);
    g_fd = -1;
    g_path.clear();
}

int WorkJournal::RollBack() {
    QByteArray path;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        path = g_path;
    }
    int removed = 0;
    if (!path.isEmpty()) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            removed = rollBack(readWhole(fd));
            ::close(fd);
        }
    }
    End();
    return removed;
}

bool WorkJournal::Active() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_fd >= 0;
}

}  // namespace platform
