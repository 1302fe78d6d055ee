// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

// The fixed part of what the central directory says of one entry, with the
// component's own marks.
struct ZipEntryHead {
    enum class Refusal : quint8 { None, NoLocalHeader, LocalHeaderDiffers };
    enum class Time : quint8 { None, Dos, Unix };

    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint64 localOffset = 0;      // of the local header, from the start of the file
    qint64 unixTime = 0;          // seconds since 1970 (UTC) of an extended time stamp
    quint32 crc = 0;
    quint32 dosDate = 0;
    quint32 externalAttributes = 0;
    quint16 flags = 0;            // general purpose bit flags
    quint16 method = 0;           // 0 stored, 8 deflated
    quint16 versionMadeBy = 0;
    quint16 internalAttributes = 0;
    Time time = Time::None;       // where the modification time comes from
    Refusal refusal = Refusal::None;  // why the entry cannot be read (its own header does not match)
    bool replaced = false;        // a later entry of the same name replaces it at Close
    bool failed = false;          // left unfinished by a failed add: never listed, dropped at Close

    bool hasModified() const { return time != Time::None; }
    // The entry's local date and time (invalid without one).
    QDateTime modified() const;
    // The same as seconds since 1970 (UTC); an extended time stamp is taken
    // as it is, without a time-zone conversion.
    qint64 modifiedSecs() const;
    bool refused() const { return refusal != Refusal::None; }
    // Whether a DOS date and time names a real moment.
    static bool validDosDate(quint32 dos);
};

// One entry in full: the fixed part with its name, extra data and comment.
struct ZipEntryRecord : ZipEntryHead {
    QString name;                 // stored name, folders separated by "/"
    QByteArray rawName;           // as stored
    QByteArray centralExtra;      // extra data of the directory record, ZIP64 block removed
    QByteArray fileComment;
    QString refusedText;          // why the entry cannot be read, or empty
};

// The entries of an archive, more compactly than the central directory holds
// them: a fixed part of 32 bytes per entry, and the names, extra data and
// comments side by side in large blocks. A name keeps only what differs from
// the name before it (entries of one folder follow each other), with a whole
// name every few entries. The fixed part holds sizes and times of 32 bits,
// offsets of 40, and the flags, method, versions and attributes as a number
// in a table of the kinds met; an entry with a value beyond these (ZIP64
// sizes, a time past 2038, ...) keeps its whole fixed part in a side table.
// Nothing is kept twice and no block is moved as the directory grows.
// Entries are handed out whole by value.
class ZipDirectory {
public:
    ZipDirectory() = default;
    ZipDirectory(ZipDirectory&&) noexcept = default;
    ZipDirectory& operator=(ZipDirectory&&) noexcept = default;
    ZipDirectory(const ZipDirectory&) = delete;
    ZipDirectory& operator=(const ZipDirectory&) = delete;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Drops every entry and gives the memory back.
    void clear();

    // Adds an entry; `extra` without its ZIP64 block.
    void append(const ZipEntryHead& head, QByteArrayView rawName, QByteArrayView extra = {},
                QByteArrayView comment = {});

    ZipEntryHead head(size_t i) const;
    quint64 localOffset(size_t i) const;
    // The marks of an entry, which may change after it was appended.
    bool replaced(size_t i) const { return slot(i).marks & kReplaced; }
    bool failed(size_t i) const { return slot(i).marks & kFailed; }
    ZipEntryHead::Refusal refusal(size_t i) const { return ZipEntryHead::Refusal((slot(i).marks >> kRefusalShift) & 3); }
    bool refused(size_t i) const { return refusal(i) != ZipEntryHead::Refusal::None; }
    void setReplaced(size_t i, bool on) { setMark(i, kReplaced, on); }
    void setFailed(size_t i, bool on) { setMark(i, kFailed, on); }
    void setRefusal(size_t i, ZipEntryHead::Refusal r);

    QByteArray rawName(size_t i) const;
    // Makes `name`, which holds the stored name of entry i - 1 (or anything
    // for i = 0), the stored name of entry i: walking the entries in order
    // costs one step per entry.
    void nextRawName(size_t i, QByteArray* name) const;
    // The length of entry i's stored name.
    size_t rawNameSize(size_t i) const { return size_t(slot(i).shared) + slot(i).nameLen; }
    QByteArrayView extra(size_t i) const;
    QByteArrayView comment(size_t i) const;
    // The stored name decoded (see ZipArchiveReader::decodeName).
    QString name(size_t i) const;
    ZipEntryRecord record(size_t i) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ZipEntryRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ZipEntryRecord;
        const_iterator(const ZipDirectory* d, size_t i) : d_(d), i_(i) {}
        ZipEntryRecord operator*() const { return d_->record(i_); }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const ZipDirectory* d_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    // The marks byte of a slot.
    static constexpr quint8 kTimeMask = 3;         // ZipEntryHead::Time
    static constexpr int kRefusalShift = 2;        // ZipEntryHead::Refusal, 2 bits
    static constexpr quint8 kReplaced = 1 << 4;
    static constexpr quint8 kFailed = 1 << 5;
    static constexpr quint8 kWide = 1 << 6;        // the fixed part is in wide_
    static constexpr quint8 kNewBlock = 1 << 7;    // the variable part starts a new byte block
    // The kind field: its number in kinds_, and whether the variable part
    // has extra data or a comment (their lengths then lead it).
    static constexpr quint16 kHasVar = 0x8000;
    static constexpr quint16 kKindMask = 0x7FFF;

    struct Slot {
        quint32 crc;
        quint32 compressedSize;
        quint32 uncompressedSize;
        quint32 offsetLow;
        quint32 dosDate;
        qint32 unixTime;
        quint16 kind;
        quint8 offsetHigh;
        quint8 marks;
        quint16 shared;    // leading bytes of the name the same as the name before
        quint16 nameLen;   // the rest of the name, kept in the byte blocks
    };
    static_assert(sizeof(Slot) == 32);
    // The fields of an entry that are alike in most entries.
    struct Kind {
        quint32 externalAttributes;
        quint16 flags, method, versionMadeBy, internalAttributes;
        bool operator==(const Kind&) const = default;
    };
    static constexpr size_t kSlotsPerBlock = 4096;
    static constexpr size_t kWholeNameEvery = 16;   // also: a byte position is kept every this many entries
    static constexpr int kByteBlockBits = 20;
    static constexpr size_t kByteBlock = size_t(1) << kByteBlockBits;

    const Slot& slot(size_t i) const { return slots_[i / kSlotsPerBlock][i % kSlotsPerBlock]; }
    Slot& slot(size_t i) { return slots_[i / kSlotsPerBlock][i % kSlotsPerBlock]; }
    void setMark(size_t i, quint8 mark, bool on);
    // Where entry i's variable part starts (block << kByteBlockBits | offset).
    quint64 positionOf(size_t i) const;
    // Where entry i + 1's variable part starts, from where entry i's does.
    quint64 next(size_t i, quint64 position) const;
    const char* bytesAt(quint64 position) const {
        return bytes_[size_t(position >> kByteBlockBits)].get() + (position & (kByteBlock - 1));
    }
    struct VarPart {
        const char* name;
        const char* extra;
        const char* comment;
        quint16 extraLen = 0;
        quint16 commentLen = 0;
    };
    VarPart varPart(size_t i) const;
    // The number of the head's kind in kinds_ (added when new), or -1 when the table is full.
    int kindOf(const ZipEntryHead& h);

    std::vector<std::unique_ptr<Slot[]>> slots_;
    std::vector<std::unique_ptr<char[]>> bytes_;
    size_t lastBlockUsed_ = 0;
    std::vector<quint64> positions_;                      // of every kWholeNameEvery-th entry
    struct KindHash {
        size_t operator()(const Kind& k) const {
            return std::hash<quint64>()((quint64(k.externalAttributes) << 32) ^ (quint64(k.flags) << 48) ^
                                        (quint64(k.method) << 16) ^ (quint64(k.versionMadeBy) << 24) ^
                                        k.internalAttributes);
        }
    };
    std::vector<Kind> kinds_;
    std::unordered_map<Kind, quint16, KindHash> kindNumbers_;
    std::vector<std::pair<size_t, ZipEntryHead>> wide_;   // by entry, in order
    size_t count_ = 0;
    QByteArray lastName_;   // the stored name of the last entry appended
    size_t lastKind_ = 0;   // the kind last appended, looked at first
};

// The entries not replaced, by name: for each name the newest entry. It
// keeps one number of 32 bits per bucket, the entry's index in its low bits
// and the name's hash in the bits the index leaves free, and the whole hash
// of each entry set, for when the table grows; the names themselves stay in
// the directory.
class ZipNameIndex {
public:
    void clear();
    void reserve(size_t entries);
    // The newest entry of the name, or -1.
    int find(const ZipDirectory& dir, const QString& name, quint32 hash) const;
    // Makes `index` the newest entry of the name.
    void set(const ZipDirectory& dir, const QString& name, quint32 hash, int index);
    static quint32 hashOf(const QString& name);

private:
    static constexpr quint32 kEmpty = 0xFFFFFFFF;
    static constexpr size_t kHashesPerBlock = 4096;
    quint32 indexOf(quint32 bucket) const { return bucket & indexMask_; }
    quint32& hashOfEntry(size_t index) { return hashes_[index / kHashesPerBlock][index % kHashesPerBlock]; }
    // The bucket of the name, or the empty one where it would go.
    size_t bucketOf(const ZipDirectory& dir, const QString& name, quint32 hash) const;
    // Makes the table `buckets` large, with room for indices below `indices`.
    void rebuild(size_t buckets, size_t indices);

    std::vector<quint32> buckets_;
    quint32 indexMask_ = 0;
    size_t used_ = 0;
    std::vector<std::unique_ptr<quint32[]>> hashes_;   // by entry
};

}  // namespace platform
