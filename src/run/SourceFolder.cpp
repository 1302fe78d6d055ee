// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/SourceFolder.h"

#include "common/NRV_File_Dir.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/PathResolver.h"
#include "platform/HostNames.h"
#include "vb/ErrorHandling.h"

#include <fcntl.h>
#include <unistd.h>

SourceFolder::OpenFolder::~OpenFolder() {
    if (fd >= 0)
        ::close(fd);
}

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

void SourceFolder::clear() { *this = SourceFolder{}; }

void LookedAtFile::keep(const QString& file, const QString& host, const platform::HostStat& st,
                        std::shared_ptr<const platform::DriveTable> table) {
    file_ = file;
    host_ = host;
    st_ = st;
    table_ = std::move(table);
}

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

bool SourceFolder::plainName(const QString& file, QString* name) const {
    *name = file.mid(windows_.size());
    return !host_.isEmpty() && file.startsWith(windows_) && platform::IsPlainName(*name);
}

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
    if (!plainName(file, &name) || (fresh && platform::DriveTable::Current() != table_))
        return GetAttributes(file);
    vb::Handler h(QStringLiteral("GetAttributes of Modul Vaultora_Sub"));
    qint32 result = -1;
    h.Try([&] {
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
    if (!plainName(file, &name))
        return attributes(file, host, st, false);
    vb::Handler h(QStringLiteral("GetAttributes of Modul Vaultora_Sub"));
    qint32 result = -1;
    h.Try([&] { result = lookedAt(name, seen, host, st); });
    return result;
}
