// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/HostNames.h"
#include "platform/ArchiveFlag.h"
#include "platform/DriveTable.h"
#include "platform/Drives.h"
#include "platform/HostFiles.h"
#include "platform/PathResolver.h"
#include "platform/WindowsPattern.h"
#include "vb/VbError.h"

namespace platform {
namespace {

QByteArray enc(const QString& p) { return platform::HostBytes(p); }

// True when the host path is exactly the host root of a drive or network share in the current
// drive table. Such folders get no "." or ".." entries, and RmDir refuses them.
bool isDriveRoot(const QString& host) {
    const auto table = DriveTable::Current();
    for (const DriveRoot& d : table->drives())
        if (d.hostRoot == host)
            return true;
    for (const NetworkShare& s : table->shares())
        if (s.hostRoot == host)
            return true;
    return false;
}

// Dir's attribute rule: every special attribute of the entry (hidden,
// system, directory) must be asked for.
bool admitted(const QString& name, EntryKind kind, int attributes) {
    // Hidden comes only from a leading dot ("." and ".." excepted) and directory from the kind;
    // system is never counted. For example, a file ".profile" searched with vbNormal gives special
    // = 2 and 2 & ~0 = 2, so it is refused; with vbHidden, 2 & ~2 = 0 admits it. A hidden folder
    // needs vbHidden | vbDirectory.
    int special = 0;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        special |= vbHidden;
    if (kind == EntryKind::Folder)
        special |= vbDirectory;
    return (special & ~attributes) == 0;
}

// What a search pattern names: the folder to read and the name pattern.
struct Search {
    bool folderMissing = false;   // nothing to list
    QString folderHost;
    QString namePattern;          // the last part ("*" for a trailing "\")
    bool wildcards = false;
    bool dots = false;            // "." and ".." are offered (folders asked for, not a drive root)
};

// Wildcards are allowed only in the last part; in the folder part they raise 52. An empty folder
// part searches the current folder. A share that cannot be found only marks the search empty,
// while other mapping failures raise through HostPathOrRaise. A path that is not a folder also
// gives an empty search.
Search prepareSearch(const QString& pattern, int attributes) {
    Search s;
    QString folder, last;
    SplitWindowsPath(pattern, &folder, &last);
    if (HasWildcards(folder))
        vb::Raise(vb::errBadFileNameOrNumber);
    if (last.isEmpty())
        last = QStringLiteral("*");
    s.namePattern = last;
    s.wildcards = HasWildcards(last);
    if (folder.isEmpty()) {
        s.folderHost = QDir::currentPath();
    } else {
        const HostPath h = ResolveWindowsPath(folder);
        if (h.status == HostPathStatus::NoShare) {
            s.folderMissing = true;
            return s;
        }
        s.folderHost = HostPathOrRaise(folder);
    }
    if (StatHost(s.folderHost).kind != EntryKind::Folder) {
        s.folderMissing = true;
        return s;
    }
    // The dot entries are offered only when folders are asked for and the folder is not a drive or
    // share root.
    s.dots = (attributes & vbDirectory) && !isDriveRoot(s.folderHost);
    return s;
}

// Keeps the root from giving a doubled "//" before the name.
QString childPath(const QString& folderHost, const QString& name) {
    return folderHost == QLatin1String("/") ? QLatin1Char('/') + name : folderHost + QLatin1Char('/') + name;
}

// The single entry a pattern without wildcards names (its actual name), or
// "" when there is none.
QString exactEntry(const Search& s, EntryKind* kind) {
    // The name is mapped through the resolver, so the entry found can differ in case from the
    // pattern. If the mapping lands outside the searched folder, there is no entry. Only files and
    // folders count.
    const HostPath h = ResolveWindowsPath(childPath(s.folderHost, s.namePattern));
    if (!h.ok() || HostParent(h.path) != s.folderHost)
        return {};
    const HostStat st = StatHost(h.path);
    if (st.kind != EntryKind::File && st.kind != EntryKind::Folder)
        return {};
    *kind = st.kind;
    return HostName(h.path);
}

// "." and ".." start with a dot but are not reported hidden. A result of 0 becomes
// kFileAttributeNormal (0x80). Folders and other kinds report size 0.
FindRecord recordFor(const QString& hostPath, const QString& name) {
    FindRecord r;
    const HostStat st = StatHost(hostPath);
    quint32 a = AttributesOf(hostPath, st);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        a &= ~quint32(vbHidden);
    r.attributes = a ? a : kFileAttributeNormal;
    r.created = UtcTime(st.btime);
    r.accessed = UtcTime(st.atime);
    r.written = UtcTime(st.mtime);
    r.size = st.kind == EntryKind::File ? st.size : 0;
    r.name = name;
    return r;
}

// One static instance carries every Dir search between calls. Phase is None after a refused Dir()
// call, Listing while Dir() may still hand out names, and Ended once a search has run out or
// failed to start.
struct DirState {
    enum class Phase { None, Listing, Ended } phase = Phase::None;
    HostFolderReader reader;
    std::optional<WindowsPattern> pattern;
    int attributes = 0;
    QStringList pending;   // names handed out before the folder's own ("." and "..")
    QString folderHost;    // the folder being listed, or listed to its end
    bool complete = false; // the listing of folderHost reached its end
    QStringList uncopyable;   // what it passed over that cannot be copied
};

DirState& dirState() {
    static DirState s;
    return s;
}

// Queued dot names come first. After them come reader entries that pass both the pattern and the
// attribute rule. At the end the pattern is dropped and the phase set to Ended. complete is set
// only for a wildcard listing, since an exact-name search leaves folderHost empty.
QString nextName(DirState& d) {
    if (!d.pending.isEmpty())
        return d.pending.takeFirst();
    QString name;
    EntryKind kind = EntryKind::Missing;
    while (d.reader.next(&name, &kind, nullptr)) {
        if (d.pattern->matches(name) && admitted(name, kind, d.attributes))
            return name;
    }
    d.phase = DirState::Phase::Ended;
    d.pattern.reset();
    d.complete = !d.folderHost.isEmpty();
    return {};
}

// Writes the flag only when it differs from the wanted state.
void setArchive(const QString& host, bool on) {
    if (ArchiveFlagIsSet(host) == on)
        return;
    if (on)
        SetArchiveFlag(host);
    else
        ClearArchiveFlag(host);
}

// A missing entry raises. Read-only follows the bit for any kind. Only regular files keep an
// archive flag, so folders ignore vbArchive.
void applyAttributes(const QString& host, int attributes) {
    const HostStat st = StatHost(host);
    if (st.kind == EntryKind::Missing)
        RaiseMissing(host);
    SetHostReadOnly(host, attributes & vbReadOnly);
    // Hidden follows from the name and system does not exist here: both
    // are left as they are.
    if (st.kind == EntryKind::File)
        setArchive(host, attributes & vbArchive);
}

}  // namespace

// Every field is reset before anything can raise. A search that fails or finds nothing therefore
// leaves phase Ended, and the following Dir() raises 5.
QString Dir(const QString& pattern, int attributes) {
    DirState& d = dirState();
    d.reader.close();
    d.pattern.reset();
    d.pending.clear();
    d.folderHost.clear();
    d.complete = false;
    d.uncopyable.clear();
    d.phase = DirState::Phase::Ended;
    // Only the drive part is kept: "C:\Data" becomes "C:". An empty pattern asks about the current
    // folder. No search state is set up.
    if (attributes & vbVolume) {
        QString drive = pattern;
        if (drive.isEmpty())
            drive = QDir::currentPath();
        else if (drive.size() >= 2 && drive[1] == QLatin1Char(':'))
            drive = drive.left(2);
        return GetDriveFacts(drive).volumeName;
    }
    if (pattern.isEmpty())
        return {};
    const Search s = prepareSearch(pattern, attributes);
    if (s.folderMissing)
        return {};
    if (!s.wildcards) {
        EntryKind kind = EntryKind::Missing;
        const QString name = exactEntry(s, &kind);
        if (name.isEmpty() || !admitted(name, kind, attributes))
            return {};
        // The reader stays closed and nothing is pending. The next Dir() therefore returns "" and
        // ends the search, and a Dir() after that raises 5.
        d.phase = DirState::Phase::Listing;   // the next call ends the search
        return name;
    }
    // A folder that cannot be opened gives "" with phase Ended.
    if (!d.reader.open(s.folderHost))
        return {};
    // Uncopyable entries are gathered in the same pass that hands out names. DirUncopyable reads
    // them.
    d.reader.keepUncopyable(&d.uncopyable);
    d.folderHost = s.folderHost;
    d.pattern.emplace(s.namePattern);
    d.attributes = attributes;
    d.phase = DirState::Phase::Listing;
    // Dot names are queued ahead of the folder's entries, and only those the pattern matches.
    if (s.dots) {
        for (const QString& dot : {QStringLiteral("."), QStringLiteral("..")})
            if (d.pattern->matches(dot))
                d.pending << dot;
    }
    return nextName(d);
}

// Raises 5 unless a search is listing; the phase is left at None. The call that reaches the end
// returns "", and any call after it raises.
QString Dir() {
    DirState& d = dirState();
    if (d.phase != DirState::Phase::Listing) {
        d.phase = DirState::Phase::None;
        vb::Raise(vb::errInvalidCall);
    }
    return nextName(d);
}

// Answers only for the folder whose wildcard listing nextName read to its end. A new Dir call
// clears this.
bool DirUncopyable(const QString& folderHost, QStringList* names) {
    const DirState& d = dirState();
    if (!d.complete || d.folderHost != folderHost)
        return false;
    *names = d.uncopyable;
    return true;
}

// Uses a local reader and touches no DirState. Asking for folders or the volume is refused, which
// also rules out dot entries. The result is false as soon as a match beyond `most` turns up, so
// with most = 0 any match gives false.
bool ListFolderAsDir(const QString& folderHost, const QString& namePattern, int attributes, qsizetype most,
                     QStringList* names, QStringList* uncopyable) {
    names->clear();
    uncopyable->clear();
    if (attributes & (vbDirectory | vbVolume))
        return false;
    HostFolderReader reader;
    if (!reader.open(folderHost))
        return false;
    reader.keepUncopyable(uncopyable);
    const WindowsPattern pattern(namePattern);
    QString name;
    EntryKind kind = EntryKind::Missing;
    while (reader.next(&name, &kind, nullptr)) {
        if (!pattern.matches(name) || !admitted(name, kind, attributes))
            continue;
        if (names->size() >= most)
            return false;
        names->append(name);
    }
    return true;
}

// The dot records describe the folder itself and its parent. They are added before the reader
// opens, so they remain even when the folder cannot be read.
std::vector<FindRecord> FindEntries(const QString& pattern, int attributeMask) {
    std::vector<FindRecord> out;
    if (pattern.isEmpty())
        return out;
    const Search s = prepareSearch(pattern, attributeMask);
    if (s.folderMissing)
        return out;
    if (!s.wildcards) {
        EntryKind kind = EntryKind::Missing;
        const QString name = exactEntry(s, &kind);
        if (!name.isEmpty() && admitted(name, kind, attributeMask))
            out.push_back(recordFor(childPath(s.folderHost, name), name));
        return out;
    }
    const WindowsPattern wp(s.namePattern);
    if (s.dots) {
        if (wp.matches(QStringLiteral(".")))
            out.push_back(recordFor(s.folderHost, QStringLiteral(".")));
        if (wp.matches(QStringLiteral("..")))
            out.push_back(recordFor(HostParent(s.folderHost), QStringLiteral("..")));
    }
    HostFolderReader reader;
    if (!reader.open(s.folderHost))
        return out;
    QString name;
    EntryKind kind = EntryKind::Missing;
    while (reader.next(&name, &kind, nullptr)) {
        if (wp.matches(name) && admitted(name, kind, attributeMask))
            out.push_back(recordFor(childPath(s.folderHost, name), name));
    }
    return out;
}

// Returns the raw bits, which can be 0, unlike GetFileAttributes, which turns 0 into 0x80.
int GetAttr(const QString& path) {
    const QString host = HostPathOrRaise(path);
    const HostStat st = StatHost(host);
    if (st.kind == EntryKind::Missing)
        RaiseMissing(host);
    return int(AttributesOf(host, st));
}

// Volume, directory and unknown bits raise 5. Hidden and system are accepted but change nothing.
void SetAttr(const QString& path, int attributes) {
    if (attributes & ~(vbReadOnly | vbHidden | vbSystem | vbArchive))
        vb::Raise(vb::errInvalidCall);
    applyAttributes(HostPathOrRaise(path), attributes);
}

// Folders, and anything else that is not a regular file, report 0.
qint64 FileLen(const QString& path) {
    const QString host = HostPathOrRaise(path);
    const HostStat st = StatHost(host);
    if (st.kind == EntryKind::Missing)
        RaiseMissing(host);
    return st.kind == EntryKind::File ? st.size : 0;
}

QDateTime FileDateTime(const QString& path) {
    const QString host = HostPathOrRaise(path);
    const HostStat st = StatHost(host);
    if (st.kind == EntryKind::Missing)
        RaiseMissing(host);
    return LocalTime(st.mtime, true);
}

// All victims are collected before any deletion. An exact name may delete a hidden file, while a
// wildcard search skips hidden ones through admitted with vbNormal. Folders are never deleted.
void Kill(const QString& pattern) {
    if (pattern.isEmpty())
        vb::Raise(vb::errFileNotFound);
    const Search s = prepareSearch(pattern, vbNormal);
    if (s.folderMissing)
        vb::Raise(vb::errPathNotFound);
    QStringList victims;
    if (!s.wildcards) {
        EntryKind kind = EntryKind::Missing;
        const QString name = exactEntry(s, &kind);
        if (!name.isEmpty() && kind == EntryKind::File)
            victims << childPath(s.folderHost, name);
    } else {
        const WindowsPattern wp(s.namePattern);
        HostFolderReader reader;
        if (reader.open(s.folderHost)) {
            QString name;
            EntryKind kind = EntryKind::Missing;
            while (reader.next(&name, &kind, nullptr))
                if (kind == EntryKind::File && wp.matches(name) && admitted(name, kind, vbNormal))
                    victims << childPath(s.folderHost, name);
        }
    }
    if (victims.isEmpty())
        vb::Raise(vb::errFileNotFound);
    // Entries gone since they were listed are skipped. A file whose owner write bit is off raises
    // 75 and stops, and files already deleted stay deleted.
    for (const QString& v : victims) {
        const HostStat st = StatHost(v);
        if (st.kind == EntryKind::Missing)
            continue;
        if (!(st.mode & S_IWUSR))
            vb::Raise(vb::errPathFileAccess);
        RemoveHostFile(v, true);
    }
}

// Any existing entry, even a dangling link, gives 75. mkdir's mode is narrowed by the umask, and
// an EEXIST from it also gives 75.
void MkDir(const QString& path) {
    const QString host = HostPathOrRaise(path);
    struct stat st {};
    const QByteArray p = enc(host);
    if (::lstat(p.constData(), &st) == 0)
        vb::Raise(vb::errPathFileAccess);
    if (::mkdir(p.constData(), 0777) != 0) {
        if (errno == EEXIST)
            vb::Raise(vb::errPathFileAccess);
        RaiseErrno(errno, false);
    }
    NoteEntryCreated(host);
}

// Anything but a folder gives 76. Drive or share roots and the home folder give 75, as does a
// folder that still holds entries.
void RmDir(const QString& path) {
    const QString host = HostPathOrRaise(path);
    const HostStat st = StatHost(host);
    if (st.kind != EntryKind::Folder)
        vb::Raise(vb::errPathNotFound);
    if (isDriveRoot(host) || host == HomeFolderHost())
        vb::Raise(vb::errPathFileAccess);
    const QByteArray p = enc(host);
    if (::rmdir(p.constData()) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST)
            vb::Raise(vb::errPathFileAccess);
        RaiseErrno(errno, false);
    }
    NoteEntryRemoved(host);
}

// The final argument lets the copy replace an existing target.
void FileCopy(const QString& source, const QString& destination) {
    const QString src = HostPathOrRaise(source);
    const QString dst = HostPathOrRaise(destination);
    CopyHostFile(src, dst, true);
}

// The old entry must exist, without following links. A target that is a different entry raises 58.
void Name(const QString& oldPath, const QString& newPath) {
    const QString from = HostPathOrRaise(oldPath);
    QString to = HostPathOrRaise(newPath);
    struct stat ost {};
    const QByteArray fp = enc(from);
    if (::lstat(fp.constData(), &ost) != 0)
        RaiseErrno(errno, true);

    struct stat nst {};
    QByteArray tp = enc(to);
    if (::lstat(tp.constData(), &nst) == 0) {
        if (nst.st_dev != ost.st_dev || nst.st_ino != ost.st_ino)
            vb::Raise(vb::errFileExists);
        // The same entry: a change of case only, to the name as written.
        QString trimmed = newPath;
        // Trailing separators are trimmed so the last part is the new name as written. For
        // example, "C:\a\Foo" renamed to "C:\a\foo" resolves to the existing "Foo", and the target
        // becomes ".../a/foo". When that equals the old path, there is nothing to do.
        while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('\\')) || trimmed.endsWith(QLatin1Char('/'))))
            trimmed.chop(1);
        QString last;
        SplitWindowsPath(trimmed, nullptr, &last);
        to = childPath(HostParent(to), last);
        if (to == from)
            return;
        tp = enc(to);
    }
    if (StatHost(HostParent(to)).kind != EntryKind::Folder)
        vb::Raise(vb::errPathNotFound);

    // The no-replace rename is tried first. Where the file system lacks it, the target is looked
    // at and plain rename follows. In that case an existing target is allowed only when it is the
    // same entry.
    int rc = ::renameat2(AT_FDCWD, fp.constData(), AT_FDCWD, tp.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        struct stat probe {};
        if (::lstat(tp.constData(), &probe) == 0 && (probe.st_dev != ost.st_dev || probe.st_ino != ost.st_ino))
            vb::Raise(vb::errFileExists);
        rc = ::rename(fp.constData(), tp.constData());
    }
    if (rc != 0) {
        const int e = errno;
        if (e == EEXIST)
            vb::Raise(vb::errFileExists);
        // Only regular files move across file systems, by copying without replacement and then
        // removing the original. Folders raise instead.
        if (e == EXDEV && S_ISREG(ost.st_mode)) {
            // Another file system: copy, then remove the original.
            CopyHostFile(from, to, false);
            RemoveHostFile(from, true);
            return;
        }
        RaiseErrno(e, true);
    }
    NoteEntryRemoved(from);
    NoteEntryCreated(to);
}

// Never raises. A path that cannot be mapped, or is missing, gives kInvalidFileAttributes.
quint32 GetFileAttributes(const QString& path) {
    const HostPath h = ResolveWindowsPath(path);
    if (!h.ok())
        return kInvalidFileAttributes;
    const HostStat st = StatHost(h.path);
    if (st.kind == EntryKind::Missing)
        return kInvalidFileAttributes;
    const quint32 a = AttributesOf(h.path, st);
    return a ? a : kFileAttributeNormal;
}

// kInvalidFileAttributes is refused, bits other than the four settable ones are masked off, and a
// raised VB error becomes false.
bool SetFileAttributes(const QString& path, quint32 attributes) {
    if (attributes == kInvalidFileAttributes)
        return false;
    const HostPath h = ResolveWindowsPath(path);
    if (!h.ok())
        return false;
    try {
        applyAttributes(h.path, int(attributes & (vbReadOnly | vbHidden | vbSystem | vbArchive)));
        return true;
    } catch (const vb::VbError&) {
        return false;
    }
}

}  // namespace platform
