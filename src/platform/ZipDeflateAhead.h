// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <sys/stat.h>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ZipFileDeflater.h"

namespace platform {

class DeflateAhead;

// A piece of a stored file's bytes as a worker read them.
struct StoredPiece {
    std::unique_ptr<unsigned char[]> bytes;
    size_t capacity = 0;
    size_t size = 0;
};

// What a worker made of one file ahead of its turn.
struct DeflatedFile {
    int openErrno = 0;          // open or fstat failed with this
    struct stat st {};          // the file as it was opened
    bool regular = false;
    int method = 0;             // 0 stored, Z_DEFLATED
    bool zip64 = false;
    FileDeflater::Result result;
    std::vector<unsigned char> data;  // the entry's stored bytes, or
    int spillFd = -1;                 // a file without a name that holds them, or
    // for a file kept as it is (level 0), its bytes in pieces handed over by
    // DeflateAhead::nextPiece while the worker still reads them; `result`
    // is complete once the last piece was taken.
    struct Stream;
    std::shared_ptr<Stream> stream;
    DeflateAhead* owner = nullptr;
    ~DeflatedFile();  // a stream not taken to its end is given up
};

// Reads and deflates the files that the archive is told will come next, on
// worker threads, holding the output until the writer takes it in order. The
// memory held is bounded: the output of a file that could need more than a
// quarter of the bound goes to a private file without a name in the spill
// folder (the archive's own folder), and the bytes held there are bounded
// too, both by a fixed bound and by the room that folder has once what the
// archive written there still needs is left free; where no such file can be
// made, the output is held in memory if it fits the bound, or else the file
// is left to the writer, which reads it itself while the workers go on with
// the files after it.
//
// One thread, the writer, calls every member and owns every result taken;
// the workers are this class's own.
class DeflateAhead {
public:
    DeflateAhead(size_t boundBytes, int threads, const QByteArray& spillFolder,
                 quint64 spillBound = quint64(4) << 30);
    // Drops what is held, wakes every worker from whatever it waits for
    // (a file being deflated is given up between blocks) and joins them. A
    // result taken before and still held may outlive it: its stream then
    // ends as given up.
    ~DeflateAhead();
    DeflateAhead(const DeflateAhead&) = delete;
    DeflateAhead& operator=(const DeflateAhead&) = delete;

    // Queues files: (the Windows path the writer will be given, the host
    // path), with the sizes the caller saw (when given, one for each file):
    // the largest files to deflate are started first, while the others are
    // read in their order.
    void enqueue(const QList<QPair<QString, QByteArray>>& files, int level, const QList<qint64>& sizes = {});
    // The result for the next queued file with this key and level: waits
    // until it is ready, and drops the queued files before it, which the
    // writer has passed over. Null when the file was not queued, or was left
    // to the writer.
    // `spent`: a file taken before and written, whose memory the workers use
    // again (the writer then spares itself freeing memory of their heaps).
    // `whileWaiting`, when given, is called every few milliseconds while
    // the file is not ready (the window's events run there); it must not
    // call this object.
    std::unique_ptr<DeflatedFile> take(const QString& key, int level, std::unique_ptr<DeflatedFile> spent = nullptr,
                                       const std::function<void()>& whileWaiting = {});
    // Whether a file taken can be handed back as `spent`: one held in memory.
    static bool Reusable(const DeflatedFile& file);
    // Drops every queued file.
    void clear();

    // The next piece of a streamed file's bytes, in order, waiting until the
    // worker has read it (calling `whileWaiting` as take() does); false at
    // the end of the file (its result is then set). The piece's memory is no
    // longer counted against the bound.
    bool nextPiece(DeflatedFile& file, StoredPiece* piece, const std::function<void()>& whileWaiting = {});
    // Gives a piece's memory back for the next pieces.
    void givePiece(StoredPiece&& piece);

    // The most that any read-ahead held at once since the last reset; for tests.
    static size_t PeakHeldEver();
    static void ResetPeakHeldEver();
    // How many outputs went to a spill file since the last reset; for tests.
    static size_t SpillsEver();

private:
    struct Job;
    void work();
    std::shared_ptr<Job> pickLocked();
    // What deflating a file of a size reserves: bytes of memory, or of the
    // spill folder for a large output.
    struct Reserve {
        size_t need;
        bool spill;
    };
    Reserve reserveFor(qint64 size) const;
    // Whether the reserve fits its bound now.
    bool fitsLocked(const Reserve& r) const;
    // Whether a spill file of `need` bytes for `job` leaves the spill folder
    // room for the other spill files and for what the archive gains until
    // the job's output is written to it; `freeNow` is the folder's room.
    bool spillRoomLocked(const Job& job, quint64 need, std::optional<quint64> freeNow) const;
    void dropLocked(const std::shared_ptr<Job>& job);
    void popFrontLocked(bool drop);
    void releaseLocked(Job& job);
    bool abandonLocked(DeflatedFile::Stream& stream);  // true when it gave room back
    void wakeStreamLocked(const std::shared_ptr<Job>& job);
    void givePieceLocked(StoredPiece&& piece);
    void stream(const std::shared_ptr<Job>& job, std::unique_ptr<DeflatedFile> out, int fd);
    // The writer's wait on done_ until `ready()`, running `whileWaiting`
    // between short timed waits (the lock is not held while it runs).
    void writerWaitLocked(std::unique_lock<std::mutex>& lk, const std::function<bool()>& ready,
                          const std::function<void()>& whileWaiting, const Job* awaited);
    friend struct DeflatedFile;

    const size_t bound_;
    const size_t jobLimit_;
    const QByteArray spillFolder_;
    const quint64 spillBound_;
    const size_t piece_;        // bytes of a stored file's piece
    const size_t streamBound_;  // pieces held for files the writer has not come to
    const size_t wakeBatch_;    // memory given back before the workers waiting for room are woken
    size_t freedSinceWake_ = 0;
    bool freedEnough(size_t bytes);
    // Pieces given back, by their capacity (a full piece, or a power of two
    // below it), to be used again; at most the stream bound is kept.
    std::array<std::vector<std::unique_ptr<unsigned char[]>>, 65> freePieces_;
    size_t pooled_ = 0;
    size_t pieceClass(size_t capacity) const { return capacity == piece_ ? 64 : size_t(std::countr_zero(capacity)); }
    quint64 spilled_ = 0;
    // What the file in the writer's hands may still add to the archive.
    quint64 writing_ = 0;
    // Small files' results given back by the writer, for the workers' next
    // files (measured on many small files: bench/README.md, The
    // read-ahead's heuristics, each left out in turn: 2026-12-12).
    static constexpr size_t kSpareMost = 32;
    static constexpr size_t kSpareLargest = size_t(64) << 10;
    std::vector<std::unique_ptr<DeflatedFile>> spare_;
    mutable std::mutex m_;
    // The condition variables. Every predicate below is changed under m_,
    // and whoever changes it notifies after the change (under m_ or after
    // unlocking it), so no wake is lost.
    //
    // wake_: idle workers in work() wait for `ending_ || pickLocked()` (a
    //   file to start). Notified by enqueue() (files queued), by a worker
    //   that picked a file while more hands are wanted (moreHandsLocked),
    //   by take() when the writer's file is not yet picked, and by the
    //   destructor (ending_).
    std::condition_variable wake_;
    // room_: workers wait for room shared with the others: in work() for
    //   `ending_ || dropped || the job is the front || fitsLocked` (room to
    //   deflate into), and in stream() for the shared piece bound, the job
    //   becoming the writer's, dropped, abandoned or ending_ (their loops
    //   test these after each wake). Notified (notify_all) whenever held_,
    //   streamHeld_ or spilled_ fall while someone waits (take(), nextPiece()
    //   by the wake batch, a dropped or abandoned job, finish()), when the
    //   front of the queue changes (take(), nextPiece() of a file whose
    //   worker may wait here), by clear() and by the destructor. The writer
    //   notifies it before each of its own waits, so a worker that waits
    //   here for room only the writer's file may take is never left asleep
    //   while the writer waits for it.
    std::condition_variable room_;
    // done_: the writer waits in take() for its job's state to be Done,
    //   Left or Streaming, and in nextPiece() for a piece or the stream's
    //   end. Notified by a worker after each of these changes while
    //   writerWaiting_ is set (which the writer sets under m_ before it
    //   waits).
    std::condition_variable done_;
    // Each stream's own `room` (see DeflatedFile::Stream) is the fourth.
    int waitingForRoom_ = 0;
    size_t idleWorkers_ = 0;                   // workers waiting on wake_ for a job
    size_t workersLive_ = 0;                   // workers started and not ended
    // Whether an idle worker is woken for the files queued: see work().
    bool moreHandsLocked() const;
    static constexpr size_t kLeadWanted = 64;  // files picked ahead of the writer that need no more workers
    bool writerWaiting_ = false;
    const Job* awaited_ = nullptr;             // the file the writer waits for in take()
    std::deque<std::shared_ptr<Job>> queue_;   // not yet taken by the writer, in order
    size_t next_ = 0;                          // every file before it was picked
    // Streamed files handed to the writer and not yet destroyed: the
    // destructor ends their workers and unties them from this object.
    std::vector<DeflatedFile*> handed_;
    const size_t threadCount_;                 // workers at most (started as files are queued)
    size_t held_ = 0;
    size_t streamHeld_ = 0;                    // of held_, the pieces of stored files
    // Set under m_; read without it by a worker between blocks of a file.
    std::atomic<bool> ending_{false};
    std::vector<std::thread> threads_;   // started as files are queued, up to threadCount_
    quint64 filesQueued_ = 0;
};

}  // namespace platform
