// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ZipDirectory.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

#include "platform/ZipArchiveReader.h"

namespace platform {

namespace {
// Unpacks the date half of a DOS stamp: bits 25–31 are years after 1980, 21–24 the month, 16–20
// the day; a year field of 44 gives 2024.
QDate dosDay(quint32 dos) { return {int((dos >> 25) & 0x7F) + 1980, int((dos >> 21) & 0x0F), int((dos >> 16) & 0x1F)}; }
// Unpacks the time half: bits 11–15 hours, 5–10 minutes, 0–4 seconds in two-second steps, so a
// field of 29 gives 58 seconds.
QTime dosClock(quint32 dos) { return {int((dos >> 11) & 0x1F), int((dos >> 5) & 0x3F), int(dos & 0x1F) * 2}; }
}  // namespace

// Both halves must be valid, so a month of 0 or an hour of 24 makes the whole stamp invalid.
bool ZipEntryHead::validDosDate(quint32 dos) { return dosDay(dos).isValid() && dosClock(dos).isValid(); }

// An extended stamp is read as UTC seconds; a DOS stamp becomes a local date and time, and an
// invalid or missing one gives an invalid QDateTime.
QDateTime ZipEntryHead::modified() const {
    if (time == Time::Unix)
        return QDateTime::fromSecsSinceEpoch(unixTime);
    if (time == Time::None || !validDosDate(dosDate))
        return {};
    return QDateTime(dosDay(dosDate), dosClock(dosDate));
}

// The Unix case returns the stored seconds directly, and everything else goes through modified();
// 0 stands for no time or an invalid DOS stamp.
qint64 ZipEntryHead::modifiedSecs() const {
    if (time == Time::Unix)
        return unixTime;
    const QDateTime m = modified();
    return m.isValid() ? m.toSecsSinceEpoch() : 0;
}

// shrink_to_fit is what actually releases the blocks; clear() alone would keep the vectors'
// capacity.
void ZipDirectory::clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    bytes_.clear();
    bytes_.shrink_to_fit();
    lastBlockUsed_ = 0;
    positions_ = {};
    kinds_ = {};
    kindNumbers_ = {};
    wide_ = {};
    count_ = 0;
    lastName_ = QByteArray();
    lastKind_ = 0;
}

// The kind of the previous entry is tried before the map because neighbouring entries are usually
// alike. Kind numbers must fit in the 15 bits below kHasVar, so once kKindMask kinds exist a new
// one gets -1 and its entry is stored wide.
int ZipDirectory::kindOf(const ZipEntryHead& h) {
    const Kind k{h.externalAttributes, h.flags, h.method, h.versionMadeBy, h.internalAttributes};
    if (lastKind_ < kinds_.size() && kinds_[lastKind_] == k)
        return int(lastKind_);
    if (auto it = kindNumbers_.find(k); it != kindNumbers_.end()) {
        lastKind_ = it->second;
        return it->second;
    }
    if (kinds_.size() >= kKindMask)
        return -1;
    kinds_.push_back(k);
    kindNumbers_.emplace(k, quint16(kinds_.size() - 1));
    lastKind_ = kinds_.size() - 1;
    return int(lastKind_);
}

// Every kWholeNameEvery-th entry (0, 16, 32, …) stores its whole name, so shared stays 0 there.
// For the others, with "dir/a.txt" before "dir/b.txt", shared is 4 and only "b.txt" is stored.
void ZipDirectory::append(const ZipEntryHead& head, QByteArrayView rawName, QByteArrayView extra,
                          QByteArrayView comment) {
    qsizetype shared = 0;
    if (count_ % kWholeNameEvery != 0) {
        const qsizetype most = std::min(rawName.size(), lastName_.size());
        while (shared < most && rawName[shared] == lastName_[shared])
            ++shared;
    }
    rawName = rawName.sliced(shared);
    // lastName_ always ends up as the full name just appended, ready for the next comparison.
    lastName_.truncate(shared);
    lastName_.append(rawName);
    const bool hasVar = !extra.isEmpty() || !comment.isEmpty();
    // The 4 extra bytes hold the two 16-bit lengths, and they are only written when there is extra
    // data or a comment.
    const size_t need = size_t(rawName.size() + extra.size() + comment.size()) + (hasVar ? 4 : 0);
    // A new block of 4096 slots is added only when the count reaches a block boundary and no block
    // exists there yet.
    if (count_ % kSlotsPerBlock == 0 && count_ / kSlotsPerBlock == slots_.size())
        slots_.push_back(std::make_unique_for_overwrite<Slot[]>(kSlotsPerBlock));
    // A name, extra data and comment of at most 65535 bytes each always fit
    // one block. Every entry starts inside its block, even one of no bytes.
    bool newBlock = false;
    // The kNewBlock mark set here lets next() jump straight to the start of the following block,
    // without knowing how much of the old block was used.
    if (bytes_.empty() || kByteBlock - lastBlockUsed_ < need || lastBlockUsed_ == kByteBlock) {
        bytes_.push_back(std::make_unique_for_overwrite<char[]>(kByteBlock));
        lastBlockUsed_ = 0;
        newBlock = true;
    }
    // Positions pack the block number above 20 bits of offset: block 2 at offset 100 is (2 << 20)
    // + 100.
    const quint64 position = (quint64(bytes_.size() - 1) << kByteBlockBits) + lastBlockUsed_;
    if (count_ % kWholeNameEvery == 0)
        positions_.push_back(position);

    Slot& s = slot(count_);
    // Zeroing the slot leaves a wide entry with kind 0 and zero fields, except for the marks and
    // name fields set below.
    s = Slot{};
    const int kind = kindOf(head);
    // An offset of 2^40, a size of 2^32, or a time past the 32-bit range forces the entry into
    // wide_.
    const bool wide = kind < 0 || head.compressedSize > 0xFFFFFFFFull || head.uncompressedSize > 0xFFFFFFFFull ||
                      head.localOffset >> 40 != 0 || head.unixTime != qint64(qint32(head.unixTime));
    if (wide) {
        ZipEntryHead h = head;
        h.replaced = h.failed = false;
        h.refusal = ZipEntryHead::Refusal::None;
        // The copy's marks are cleared because marks live only in the slot, where they may change
        // later. Pushing in count order keeps wide_ sorted for the binary search in head().
        wide_.emplace_back(count_, h);
    } else {
        s.crc = head.crc;
        s.compressedSize = quint32(head.compressedSize);
        s.uncompressedSize = quint32(head.uncompressedSize);
        s.offsetLow = quint32(head.localOffset);
        s.offsetHigh = quint8(head.localOffset >> 32);
        s.dosDate = head.dosDate;
        s.unixTime = qint32(head.unixTime);
        s.kind = quint16(kind);
    }
    // This is set for wide entries too, so next() and varPart() know that lengths lead the
    // variable part.
    if (hasVar)
        s.kind |= kHasVar;
    // Bits 0–1 hold the time source, bits 2–3 the refusal, and bits 4–7 the single-bit marks.
    s.marks = quint8(quint8(head.time) & kTimeMask) | quint8((quint8(head.refusal) & 3) << kRefusalShift) |
              (head.replaced ? kReplaced : 0) | (head.failed ? kFailed : 0) | (wide ? kWide : 0) |
              (newBlock ? kNewBlock : 0);
    s.shared = quint16(shared);
    s.nameLen = quint16(rawName.size());

    char* out = bytes_.back().get() + lastBlockUsed_;
    if (hasVar) {
        const quint16 lens[2] = {quint16(extra.size()), quint16(comment.size())};
        std::memcpy(out, lens, 4);
        out += 4;
    }
    // Name rest, extra data and comment are laid back to back. An empty view may have no data
    // pointer, so it is not copied.
    for (QByteArrayView part : {rawName, extra, comment}) {
        if (!part.isEmpty())
            std::memcpy(out, part.data(), size_t(part.size()));
        out += part.size();
    }
    lastBlockUsed_ += need;
    ++count_;
}

// Marks are read from the slot in both branches, so setReplaced and the like show up even for wide
// entries. The binary search always finds its entry, because append() added one for every wide
// slot.
ZipEntryHead ZipDirectory::head(size_t i) const {
    const Slot& s = slot(i);
    ZipEntryHead h;
    if (s.marks & kWide) {
        const auto it = std::lower_bound(wide_.begin(), wide_.end(), i,
                                         [](const auto& w, size_t at) { return w.first < at; });
        h = it->second;
    } else {
        const Kind& k = kinds_[s.kind & kKindMask];
        h.compressedSize = s.compressedSize;
        h.uncompressedSize = s.uncompressedSize;
        h.localOffset = (quint64(s.offsetHigh) << 32) | s.offsetLow;
        h.unixTime = s.unixTime;
        h.crc = s.crc;
        h.dosDate = s.dosDate;
        h.externalAttributes = k.externalAttributes;
        h.flags = k.flags;
        h.method = k.method;
        h.versionMadeBy = k.versionMadeBy;
        h.internalAttributes = k.internalAttributes;
    }
    h.time = ZipEntryHead::Time(s.marks & kTimeMask);
    h.refusal = refusal(i);
    h.replaced = replaced(i);
    h.failed = failed(i);
    return h;
}

// A narrow entry rebuilds its 40-bit offset without assembling a whole head.
quint64 ZipDirectory::localOffset(size_t i) const {
    const Slot& s = slot(i);
    if (s.marks & kWide)
        return head(i).localOffset;
    return (quint64(s.offsetHigh) << 32) | s.offsetLow;
}

void ZipDirectory::setMark(size_t i, quint8 mark, bool on) {
    Slot& s = slot(i);
    s.marks = on ? quint8(s.marks | mark) : quint8(s.marks & ~mark);
}

void ZipDirectory::setRefusal(size_t i, ZipEntryHead::Refusal r) {
    Slot& s = slot(i);
    // Clears bits 2–3 and then writes the refusal there.
    s.marks = quint8((s.marks & ~(3 << kRefusalShift)) | ((quint8(r) & 3) << kRefusalShift));
}

// Needs entry i + 1 to exist. If that entry starts a new block, the result is the start of the
// following block: position 0x100050 gives 0x200000.
quint64 ZipDirectory::next(size_t i, quint64 position) const {
    if (slot(i + 1).marks & kNewBlock)
        return ((position >> kByteBlockBits) + 1) << kByteBlockBits;
    const Slot& s = slot(i);
    quint64 len = s.nameLen;
    if (s.kind & kHasVar) {
        quint16 lens[2];
        std::memcpy(lens, bytesAt(position), 4);
        len += 4 + quint64(lens[0]) + lens[1];
    }
    return position + len;
}

// Starts at the nearest saved position and steps at most 15 entries: for i = 37 it starts from
// positions_[2] (entry 32) and takes 5 steps.
quint64 ZipDirectory::positionOf(size_t i) const {
    size_t j = i - i % kWholeNameEvery;
    quint64 position = positions_[j / kWholeNameEvery];
    for (; j < i; ++j)
        position = next(j, position);
    return position;
}

// Without kHasVar both lengths stay 0, so extra and comment are empty views just past the name.
ZipDirectory::VarPart ZipDirectory::varPart(size_t i) const {
    const Slot& s = slot(i);
    VarPart v;
    const quint64 position = positionOf(i);
    if (s.kind & kHasVar) {
        const char* at = bytesAt(position);
        quint16 lens[2];
        std::memcpy(lens, at, 4);
        v.extraLen = lens[0];
        v.commentLen = lens[1];
        v.name = at + 4;
    } else {
        v.name = s.nameLen ? bytesAt(position) : "";
    }
    v.extra = v.name + s.nameLen;
    v.comment = v.extra + v.extraLen;
    return v;
}

// At multiples of kWholeNameEvery shared is 0, so the string passed in does not matter there.
void ZipDirectory::nextRawName(size_t i, QByteArray* name) const {
    const Slot& s = slot(i);
    name->truncate(s.shared);
    if (s.nameLen)
        name->append(varPart(i).name, s.nameLen);
}

// Rebuilds the name from the last whole name, applying each entry's shared prefix and rest in
// turn, at most 16 rounds.
QByteArray ZipDirectory::rawName(size_t i) const {
    QByteArray name;
    size_t j = i - i % kWholeNameEvery;
    quint64 position = positions_[j / kWholeNameEvery];
    for (;; ++j) {
        const Slot& s = slot(j);
        name.truncate(s.shared);
        if (s.nameLen)
            name.append(bytesAt(position) + ((s.kind & kHasVar) ? 4 : 0), s.nameLen);
        if (j == i)
            return name;
        position = next(j, position);
    }
}

// The view points into the byte blocks, which do not move while the directory grows; clear() frees
// them.
QByteArrayView ZipDirectory::extra(size_t i) const {
    const VarPart v = varPart(i);
    return {v.extra, v.extraLen};
}

QByteArrayView ZipDirectory::comment(size_t i) const {
    const VarPart v = varPart(i);
    return {v.comment, v.commentLen};
}

// The flags and versionMadeBy used for decoding come from the side table for wide entries and from
// the kinds table otherwise.
QString ZipDirectory::name(size_t i) const {
    const Slot& s = slot(i);
    if (s.marks & kWide) {
        const ZipEntryHead h = head(i);
        return ZipArchiveReader::decodeName(rawName(i), h.flags, h.versionMadeBy);
    }
    const Kind& k = kinds_[s.kind & kKindMask];
    return ZipArchiveReader::decodeName(rawName(i), k.flags, k.versionMadeBy);
}

// The refusal text is built from the decoded name, so it needs the name set first.
ZipEntryRecord ZipDirectory::record(size_t i) const {
    ZipEntryRecord r;
    static_cast<ZipEntryHead&>(r) = head(i);
    r.rawName = rawName(i);
    const VarPart v = varPart(i);
    r.centralExtra = QByteArray(v.extra, v.extraLen);
    r.fileComment = QByteArray(v.comment, v.commentLen);
    r.name = ZipArchiveReader::decodeName(r.rawName, r.flags, r.versionMadeBy);
    if (r.refusal == ZipEntryHead::Refusal::NoLocalHeader)
        r.refusedText = "no local header for " + r.name;
    else if (r.refusal == ZipEntryHead::Refusal::LocalHeaderDiffers)
        r.refusedText = "the local header of " + r.name + " does not match the directory";
    return r;
}

void ZipNameIndex::clear() {
    buckets_.clear();
    buckets_.shrink_to_fit();
    indexMask_ = 0;
    used_ = 0;
    hashes_.clear();
    hashes_.shrink_to_fit();
}

// The seed is fixed at 0, so a hash stored by set() matches later lookups.
quint32 ZipNameIndex::hashOf(const QString& name) { return quint32(qHash(name, size_t(0))); }

// Takes the smallest power of two from 16 up that keeps the load under three quarters with one
// spare bucket. For 12 entries: 16 gives 12 < 13, so 32. The table only grows.
void ZipNameIndex::reserve(size_t entries) {
    size_t want = 16;
    while (want - want / 4 < entries + 1)
        want *= 2;
    if (want > buckets_.size())
        rebuild(want, 0);
}

// The index part gets enough bits for twice the larger of the index count and the bucket count,
// plus 2. For 32 buckets and 10 indices that needs at least 66, so 7 bits, mask 127, and the upper
// 25 bits carry the hash tag. Entries are reinserted from their full hashes in hashes_.
void ZipNameIndex::rebuild(size_t buckets, size_t indices) {
    std::vector<quint32> old;
    old.swap(buckets_);
    const quint32 oldMask = indexMask_;
    for (const quint32 b : old)
        if (b != kEmpty)
            indices = std::max<size_t>(indices, size_t(b & oldMask) + 1);
    // Room for twice the indices and the buckets, so that neither a growing
    // directory nor the next growth of the table asks for more soon; the
    // index all ones in every bit is never used (kEmpty).
    int bits = 1;
    while (bits < 32 && (quint64(1) << bits) < 2 * quint64(std::max(indices, buckets)) + 2)
        ++bits;
    indexMask_ = bits >= 32 ? 0xFFFFFFFFu : (quint32(1) << bits) - 1;
    buckets_.assign(buckets, kEmpty);
    const size_t mask = buckets - 1;
    for (const quint32 b : old) {
        if (b == kEmpty)
            continue;
        const quint32 index = b & oldMask;
        const quint32 hash = hashOfEntry(index);
        size_t at = hash & mask;
        while (buckets_[at] != kEmpty)
            at = (at + 1) & mask;
        buckets_[at] = (hash & ~indexMask_) | index;
    }
}

// Linear probing ends because the table is never full. Names are decoded and compared only when
// the stored tag matches.
size_t ZipNameIndex::bucketOf(const ZipDirectory& dir, const QString& name, quint32 hash) const {
    const size_t mask = buckets_.size() - 1;
    const quint32 tag = hash & ~indexMask_;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const quint32 b = buckets_[at];
        if (b == kEmpty || ((b & ~indexMask_) == tag && dir.name(indexOf(b)) == name))
            return at;
    }
}

int ZipNameIndex::find(const ZipDirectory& dir, const QString& name, quint32 hash) const {
    if (buckets_.empty())
        return -1;
    const quint32 b = buckets_[bucketOf(dir, name, hash)];
    return b == kEmpty ? -1 : int(indexOf(b));
}

// An index equal to the mask is also widened, because with 32 bits it would encode kEmpty. Setting
// a name again overwrites its bucket, so the newest entry wins and used_ counts only newly filled
// buckets.
void ZipNameIndex::set(const ZipDirectory& dir, const QString& name, quint32 hash, int index) {
    reserve(used_ + 1);
    if (quint32(index) >= indexMask_)
        rebuild(buckets_.size(), size_t(index) + 1);
    while (hashes_.size() * kHashesPerBlock <= size_t(index))
        hashes_.push_back(std::make_unique_for_overwrite<quint32[]>(kHashesPerBlock));
    hashOfEntry(size_t(index)) = hash;
    quint32& b = buckets_[bucketOf(dir, name, hash)];
    if (b == kEmpty)
        ++used_;
    b = (hash & ~indexMask_) | quint32(index);
}

}  // namespace platform
