// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include <minizip/zip.h>
#include <zlib.h>

#include "platform/ZipArchiveReader.h"
#include "platform/ZipDeflateAhead.h"
#include "platform/ZipFileIo.h"
#include "platform/ZipEntryBytes.h"

namespace platform {

class KnownLinks;

// The open archive behind a ZipArchiveComponent, shared with its Files
// collection and its entries. The directory and the entries are read by
// ZipArchiveReader; entries are written through minizip (appending in place
// after the old entries), deflated here with zlib in one pass as the file
// is read.
class ZipArchiveState {
public:
    ZipArchiveState();
    ~ZipArchiveState();
    ZipArchiveState(const ZipArchiveState&) = delete;
    ZipArchiveState& operator=(const ZipArchiveState&) = delete;

    bool isOpen() const { return open_; }
    quint64 session() const { return session_; }

    void create(const QString& windowsPath);
    // Open an existing archive. An archive with an entry whose own header
    // does not match its directory is refused whole, unless `toRead`: then
    // the other entries are listed, that one is counted in refused(), and
    // nothing can be added.
    void open(const QString& windowsPath, bool toRead = false);
    void close();
    int refused() const { return refused_; }

    QString comment() const;
    void setComment(const QString& text);

    int count() const { return int(entries_.size() - hidden_.size()); }
    // The listed entries replaced in this session (dropped at close).
    int replacedCount() const { return replaced_; }
    // What addFile calls between the blocks of a file's data (may be empty).
    static std::function<void()>& WhileAdding();
    int physicalIndex(int visibleIndex) const;
    const ZipDirectory& directory() const { return entries_; }

    void addFile(const QString& windowsPath, int level, bool storePath, bool overwrite,
                 const QString& storedAs = {});
    // The files that will be added next, in their order: worker threads read
    // and deflate them ahead while the archive is written in order. Files
    // added without such a hint, or in another order, are read when added.
    // A later call adds to the list. `sizes`, when given, are the files'
    // sizes as listed: the largest are deflated first.
    void prefetch(const QStringList& windowsPaths, int level, const QStringList& hostPaths = {},
                  const QList<qint64>& sizes = {});
    // How many threads read ahead (0: none, every file is read when added),
    // and the most memory the read-ahead holds; for tests and measurements.
    static void setReadAhead(int threads, size_t boundBytes);
    static int readAheadThreads();
    void extract(int physicalIndex, quint64 session, const QString& windowsFolder, const KnownLinks* known);

    // The stored name for a Windows path: the path below its drive or share
    // root, "." and ".." resolved, folders separated by "/".
    static QString entryNameFor(const QString& windowsPath, bool storePath);

private:
    void requireOpen() const;
    void resetToClosed();
    void readDirectory(bool keepMarks);
    void closeReader();
    void openWriter();
    void commitWriter();
    void compact();
    [[noreturn]] void failWriter(const QString& what);
    // Closes the entry being written as one that failed (a checksum that
    // cannot match, never listed, dropped at Close), so that the archive is
    // never finished with a part of a file taken for the whole.
    void cutOpenEntry();

    bool open_ = false;
    bool selfKnown_ = false;  // the archive file's identity, for the add of a file onto itself
    dev_t selfDev_ = 0;
    ino_t selfIno_ = 0;
    quint64 session_ = 1;
    // What runs while the writer waits for a worker's file: the events of
    // WhileAdding(), as long as the archive it waits for is still open (a
    // handler that closed it gets no more calls).
    quint64 waitSession_ = 0;
    const std::function<void()> waitHook_ = [this] {
        if (session_ == waitSession_)
            if (const std::function<void()>& f = WhileAdding())
                f();
    };
    const std::function<void()>& waitHook() const;
    QString windowsPath_;
    QString hostPath_;
    QByteArray comment_;
    ZipDirectory entries_;
    std::vector<int> hidden_;                         // physical indices of the entries not listed, in order
    int replaced_ = 0;                                // of them, those replaced in this session
    int refused_ = 0;                                 // entries left out for a header that does not match
    QString firstRefusal_;
    // The entries not replaced, by name: the newest of each name here, and
    // for each entry kept beside an older one of its name that one, by entry
    // in order (most entries have none).
    ZipNameIndex liveByName_;
    std::vector<std::pair<int, int>> earlierSameName_;
    int earlierSameName(int index) const;   // -1 for none
    bool namesIndexed_ = true;   // false: liveByName_ is made when first needed
    void indexNames();

    std::unique_ptr<ZipArchiveReader> reader_;  // open while the file matches entries_

    std::unique_ptr<ZipFileIo> writerIo_;
    zipFile writer_ = nullptr;
    int entriesSinceSpill_ = 0;
    quint64 dataAdded_ = 0;   // the sizes of the files added while this state is open

    // The entry whose local header is written and whose data is not
    // finished yet (what its directory record will say, and its name).
    bool entryOpen_ = false;
    ZipEntryHead openHead_;
    QByteArray openName_;

    bool damaged_ = false;
    int damageNumber_ = 0;
    QString damageText_;

    FileDeflater deflater_;
    std::unique_ptr<DeflateAhead> ahead_;
    std::unique_ptr<DeflatedFile> spent_;  // the last file read ahead, handed back at the next take
};

}  // namespace platform
