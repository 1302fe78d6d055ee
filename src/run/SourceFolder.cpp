// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/SourceFolder.h"

#include "common/NRV_File_Dir.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/PathResolver.h"
#include "platform/HostNames.h"
#include "ui/frmMain_BackUp.h"
#include "vb/ErrorHandling.h"
#include "vb/Strings.h"

#include <fcntl.h>
#include <unistd.h>

// Closes the descriptor only when the open succeeded; copies of a SourceFolder share one
// OpenFolder, so it is closed once, when the last copy lets go.
SourceFolder::OpenFolder::~OpenFolder() {
    if (fd >= 0)
        ::close(fd);
}

// Records the drive table current at mapping time, so that `attributes` with `fresh` can tell when
// it changed. A folder that cannot be mapped or opened leaves `open_` empty, and each look then
// resolves the child's path instead.
void SourceFolder::enter(const QString& windowsFolder) {
    windows_ = windowsFolder;
    table_ = platform::DriveTable::Current();
    const platform::HostPath mapped = platform::ResolveWindowsPath(windowsFolder);
    host_ = mapped.ok() ? mapped.path : QString();
    open_.reset();
    if (!host_.isEmpty()) {
        auto open = std::make_shared<OpenFolder>();
        open->fd = ::open(platform::HostBytes(host_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (open->fd >= 0)
            open_ = std::move(open);
    }
}

// Assigning a default object also drops this copy's share of the open descriptor.
void SourceFolder::clear() { *this = SourceFolder{}; }

void LookedAtFile::keep(const QString& file, const QString& host, const platform::HostStat& st,
                        std::shared_ptr<const platform::DriveTable> table) {
    file_ = file;
    host_ = host;
    st_ = st;
    table_ = std::move(table);
}

// Hands the kept look back only for the very same path, and only once: the kept name is cleared,
// and the table is released even when the caller does not ask for it.
bool LookedAtFile::take(const QString& file, QString* host, platform::HostStat* st,
                        std::shared_ptr<const platform::DriveTable>* table) {
    if (file_.isEmpty() || file_ != file)
        return false;
    *host = host_;
    *st = st_;
    if (table)
        *table = std::move(table_);
    table_.reset();
    file_.clear();
    return true;
}

LookedAtFile& LookedAt() {
    static LookedAtFile kept;
    return kept;
}

// `*name` is set even when false is returned. For example, with folder "C:\Data\" and file
// "C:\Data\a.txt" the name is "a.txt".
bool SourceFolder::plainName(const QString& file, QString* name) const {
    *name = file.mid(windows_.size());
    return !host_.isEmpty() && file.startsWith(windows_) && platform::IsPlainName(*name);
}

// A found entry whose attributes come out as 0 reports kFileAttributeNormal instead, so only a
// missing entry gives -1 and a found one is never 0.
qint32 SourceFolder::lookedAt(const QString& name, const platform::HostStat& seen, QString* host,
                              platform::HostStat* st) const {
    if (seen.kind == platform::EntryKind::Missing)
        return -1;
    const QString path = platform::ResolveHostChild(host_, name);
    const quint32 a = platform::AttributesOf(path, seen);
    if (host)
        *host = path;
    if (st)
        *st = seen;
    return qint32(a ? a : platform::kFileAttributeNormal);
}

qint32 SourceFolder::attributes(const QString& file, QString* host, platform::HostStat* st, bool fresh) const {
    if (host)
        host->clear();
    // Anything but a plain name of the folder is mapped as a whole.
    QString name;
    // Files outside the folder, or any file once the drive table has changed when `fresh` is set,
    // take the full-path GetAttributes route.
    if (!plainName(file, &name) || (fresh && platform::DriveTable::Current() != table_))
        return GetAttributes(file);
    vb::Handler h(QStringLiteral("GetAttributes of Modul Vaultora_Sub"));
    qint32 result = -1;
    // If the look throws, the handler takes it and `result` stays -1.
    h.Try([&] {
        // With the folder open, the name is looked up relative to its descriptor, so no path needs
        // resolving.
        const platform::HostStat seen =
                open_ ? platform::StatHostAt(open_->fd, platform::HostBytes(name).constData())
                      : platform::StatHost(platform::ResolveHostChild(host_, name));
        result = lookedAt(name, seen, host, st);
    });
    return result;
}

qint32 SourceFolder::attributesSeen(const QString& file, const platform::HostStat& seen, QString* host,
                                    platform::HostStat* st) const {
    if (host)
        host->clear();
    QString name;
    // A file that is not a plain name has no usable `seen` status, so it is looked at anew without
    // the drive-table check.
    if (!plainName(file, &name))
        return attributes(file, host, st, false);
    vb::Handler h(QStringLiteral("GetAttributes of Modul Vaultora_Sub"));
    qint32 result = -1;
    h.Try([&] { result = lookedAt(name, seen, host, st); });
    return result;
}

QString TypedPathMatchesSeveral(frmMain_BackUp& f) {
    QStringList typed;
    // In synchronisation mode only the two sync folders are checked. Otherwise the ticked entries
    // not starting with "**" are checked, plus the destination unless a recorder is used, plus the
    // temporary folder.
    if (f.optBuMode(2)->Value()) {
        typed << f.txtSourceSync->Text() << f.txtDestinySync->Text();
    } else {
        for (int i = 0; i < f.List1->ListCount(); ++i) {
            const QString entry = f.List1->List(i);
            if (!f.List1->Selected(i) || entry.startsWith(QLatin1String("**")))
                continue;
            // A folder entry "<folder>\*.*": the folder.
            typed << (entry.endsWith(QLatin1Char('*')) ? vb::Left(entry, vb::Len(entry) - 3) : entry);
        }
        if (f.chkUseCDRecorder->Value() != 1)
            typed << f.txtPathBackUp->Text();
        typed << f.txtPathTemp->Text();
    }
    // The first path that matches several entries decides the text; blank paths are skipped.
    for (const QString& path : typed) {
        if (path.trimmed().isEmpty())
            continue;
        const QStringList several = platform::OtherCaseMatches(path);
        if (!several.isEmpty())
            return QStringLiteral("The path %1 matches several entries in other letter case, none as written; "
                                  "type the one meant: %2")
                .arg(path, several.join(QStringLiteral(", ")));
    }
    return {};
}
