// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ZipArchiveEntry.h"

#include "platform/ZipArchiveState.h"
#include "vb/Clock.h"

namespace platform {

// The name, sizes and time fields are copied out of the shared directory when the entry is made.
// The state's session is kept with the physical index so that Extract can hand both back to the
// state.
ZipArchiveEntry::ZipArchiveEntry(std::shared_ptr<ZipArchiveState> state, int physicalIndex)
    : state_(std::move(state)), physical_(physicalIndex) {
    const ZipDirectory& d = state_->directory();
    const ZipEntryHead r = d.head(size_t(physicalIndex));
    session_ = state_->session();
    name_ = d.name(size_t(physicalIndex));
    dosDate_ = r.dosDate;
    unixTime_ = r.unixTime;
    time_ = r.time;
    uncompressed_ = qint64(r.uncompressedSize);
    compressed_ = qint64(r.compressedSize);
}

// Rebuilds a head that holds only the three time fields, so that ZipEntryHead's date conversions
// can be reused without keeping the whole record.
ZipEntryHead ZipArchiveEntry::time() const {
    ZipEntryHead h;
    h.dosDate = dosDate_;
    h.unixTime = unixTime_;
    h.time = time_;
    return h;
}

QDateTime ZipArchiveEntry::ModificationDate() const { return time().modified(); }

// For a time taken from an extended time-stamp, the local fields come from vb::LocalFields of its
// seconds; any other entry gives the same value as ModificationDate.
QDateTime ZipArchiveEntry::ModificationFields() const {
    return time_ == ZipEntryHead::Time::Unix ? vb::LocalFields(unixTime_) : time().modified();
}

qint64 ZipArchiveEntry::ModificationSecs() const { return time().modifiedSecs(); }

// Names are kept with '/' separators and shown with '\\'; for example, "dir/a.txt" becomes
// "dir\\a.txt".
QString ZipArchiveEntry::Name() const {
    QString n = name_;
    n.replace('/', '\\');
    return n;
}

void ZipArchiveEntry::Extract(const QString& folder, const KnownLinks* known) const {
    state_->extract(physical_, session_, folder, known);
}

}  // namespace platform
