// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ZipArchiveFiles.h"

#include <cmath>

#include "platform/ZipArchiveState.h"
#include "platform/ZipDirectory.h"
#include "vb/VbError.h"

namespace platform {

// Both counts ask the shared state only while it is open. Kept leaves out the entries replaced in
// this session: 10 listed with 2 replaced gives 8.
qint32 ZipArchiveFiles::Count() const { return state_->isOpen() ? qint32(state_->count()) : 0; }
qint32 ZipArchiveFiles::Kept() const { return state_->isOpen() ? qint32(state_->count() - state_->replacedCount()) : 0; }

// The zero-based index is turned into a physical directory slot by the state before the entry
// copies its fields.
ZipArchiveEntry ZipArchiveFiles::Item(qint32 index) const {
    return ZipArchiveEntry(state_, state_->physicalIndex(index));
}

// Reads the directory head directly, so the entry's name is never decoded.
ZipEntryFigures ZipArchiveFiles::Figures(qint32 index) const {
    const ZipEntryHead r = state_->directory().head(size_t(state_->physicalIndex(index)));
    ZipEntryFigures f;
    f.compressed = qint64(r.compressedSize);
    f.uncompressed = qint64(r.uncompressedSize);
    f.modificationSecs = r.modifiedSecs();
    return f;
}

// The trimmed text is read as a whole number first. Failing that, it is read as a double, which
// must lie within ±2147483647.5 or raises overflow, and is rounded by std::nearbyint in the
// current rounding mode. Text that is neither raises type mismatch.
ZipArchiveEntry ZipArchiveFiles::Item(const QString& index) const {
    bool ok = false;
    const QString t = index.trimmed();
    qint64 n = t.toLongLong(&ok);
    if (!ok) {
        const double d = t.toDouble(&ok);
        if (!ok)
            vb::Raise(vb::errTypeMismatch);
        if (d < -2147483648.5 || d > 2147483647.5)
            vb::Raise(vb::errOverflow);
        n = qint64(std::nearbyint(d));
    }
    // A negative result is a subscript error; for example, "-0.6" rounds to -1 and raises error 9.
    if (n < 0 || n > 0x7FFFFFFF)
        vb::Raise(vb::errSubscript);
    return Item(qint32(n));
}

qint32 ZipArchiveFiles::Refused() const { return state_->isOpen() ? qint32(state_->refused()) : 0; }

void ZipArchiveFiles::AddFileByName(const QString& path, qint32 level, bool storePath, bool overwrite,
                                    const QString& storedAs) {
    state_->addFile(path, int(level), storePath, overwrite, storedAs);
}

void ZipArchiveFiles::Prefetch(const QStringList& paths, qint32 level, const QStringList& hostPaths,
                               const QList<qint64>& sizes) {
    state_->prefetch(paths, int(level), hostPaths, sizes);
}

}  // namespace platform
