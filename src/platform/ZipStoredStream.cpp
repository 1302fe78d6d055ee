// SPDX-License-Identifier: GPL-3.0-or-later
// The read-ahead's files kept as they are (level 0): read in pieces that the
// writer takes in order while the next are read, so that a stored file of
// any size needs only a few pieces of memory.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "platform/ZipDeflateAheadJob.h"

namespace platform {
using deflate_ahead::lockBriefly;
namespace {
constexpr size_t kSmallestPiece = 4096;
}

DeflatedFile::~DeflatedFile() {
    if (spillFd >= 0)
        ::close(spillFd);
    if (stream && owner) {
        bool roomFreed = false;
        {
            const auto lk = lockBriefly(owner->m_);
            roomFreed = owner->abandonLocked(*stream) && owner->waitingForRoom_ > 0;
            std::erase(owner->handed_, this);
        }
        if (roomFreed)
            owner->room_.notify_all();
    }
}

void DeflateAhead::wakeStreamLocked(const std::shared_ptr<Job>& job) {
    if (job && job->out && job->out->stream && job->out->stream->waiting)
        job->out->stream->room.notify_one();
}

bool DeflateAhead::abandonLocked(DeflatedFile::Stream& stream) {
    if (!stream.abandoned && !stream.ended)
        stream.room.notify_one();
    stream.abandoned = true;
    const bool freed = !stream.ready.empty();
    for (StoredPiece& p : stream.ready) {
        held_ -= p.capacity;
        streamHeld_ -= p.capacity;
        stream.held -= p.capacity;
        givePieceLocked(std::move(p));
    }
    stream.ready.clear();
    return freed;
}

void DeflateAhead::givePieceLocked(StoredPiece&& piece) {
    if (piece.bytes && pooled_ + piece.capacity <= streamBound_) {
        freePieces_[pieceClass(piece.capacity)].push_back(std::move(piece.bytes));
        pooled_ += piece.capacity;
    }
    piece.bytes.reset();
}

void DeflateAhead::givePiece(StoredPiece&& piece) {
    const auto lk = lockBriefly(m_);
    givePieceLocked(std::move(piece));
}

// Memory the writer gave back wakes the workers waiting for room once it
// adds up to a few pieces: woken for every piece, they would mostly find too
// little and wait again, and each wake costs the writer a system call.
// (Measured: level 0 and many small files were slower without the batch;
// bench/README.md, The read-ahead's heuristics, each left out in turn:
// 2026-12-12.)
bool DeflateAhead::freedEnough(size_t bytes) {
    freedSinceWake_ += bytes;
    if (freedSinceWake_ < wakeBatch_)
        return false;
    freedSinceWake_ = 0;
    return true;
}

bool DeflateAhead::nextPiece(DeflatedFile& file, StoredPiece* piece, const std::function<void()>& whileWaiting) {
    DeflatedFile::Stream& s = *file.stream;
    auto lk = lockBriefly(m_);
    if (s.ready.empty() && !s.ended) {
        // Its worker may have gone to wait for room before the file was the
        // writer's: it goes beyond the bound now.
        if (waitingForRoom_ > 0)
            room_.notify_all();
        writerWaitLocked(lk, [&] { return !s.ready.empty() || s.ended; }, whileWaiting, nullptr);
    }
    if (s.ready.empty()) {
        file.result = s.result;
        return false;
    }
    *piece = std::move(s.ready.front());
    s.ready.pop_front();
    held_ -= piece->capacity;
    streamHeld_ -= piece->capacity;
    s.held -= piece->capacity;
    const bool roomFreed = waitingForRoom_ > 0 && freedEnough(piece->capacity);
    const bool workerWaits = s.waiting;
    lk.unlock();
    if (workerWaits)
        s.room.notify_one();
    if (roomFreed)
        room_.notify_all();
    return true;
}

// A file kept as it is: read to its end in pieces, each checksummed as it
// comes, which the writer takes in order while the next are read. The front
// file (the writer's) may hold a few pieces of its own beyond the others, so
// that the writer never waits on a worker that waits for room.
void DeflateAhead::stream(const std::shared_ptr<Job>& job, std::unique_ptr<DeflatedFile> out, int fd) {
    const auto s = std::make_shared<DeflatedFile::Stream>();
    out->stream = s;
    out->owner = this;
    const bool zip64 = out->zip64;
    const quint64 expected = quint64(out->st.st_size);
    bool writerWaits = false;
    {
        const auto lk = lockBriefly(m_);
        if (job->dropped) {
            out->owner = nullptr;
            job->state = Job::Left;
            return;
        }
        // The writer is handed the file with its first piece (a small file
        // then comes whole, without a wait for each piece).
        job->out = std::move(out);
    }
    AdviseSequentialRead(fd, qint64(expected));
    // The writer's file may run a few pieces ahead of it; a later file a
    // few less, so that one large file never keeps the small ones after it
    // from being read.
    const size_t frontLimit = std::max(piece_, std::min(jobLimit_, size_t(8) << 20));
    const size_t laterLimit = std::max(piece_, std::min(jobLimit_, size_t(4) << 20));
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 total = 0;
    int readErrno = 0;
    bool atEnd = false;
    while (!atEnd) {
        // A file smaller than a piece gets one of its own size (and a byte,
        // to see its end in it).
        // (Its size rounded up to a power of two, so that the memory of
        // such pieces is used again for the next small files.)
        const size_t capacity = total == 0 && expected < piece_
                                    ? std::min(piece_, std::bit_ceil(std::max(size_t(expected) + 1, kSmallestPiece)))
                                    : piece_;
        StoredPiece piece;
        piece.capacity = capacity;
        {
            auto lk = lockBriefly(m_);
            for (;;) {
                if (ending_ || job->dropped || s->abandoned)
                    break;
                // The writer's file, or the one it waits for: only one of
                // them at a time goes beyond the bound shared by the others.
                const bool front = job->taken || awaited_ == job.get();
                const bool own = s->held == 0 || s->held + capacity <= (front ? frontLimit : laterLimit);
                const bool shared =
                    front || (streamHeld_ + capacity <= streamBound_ && held_ + capacity <= bound_ - jobLimit_);
                if (own && shared)
                    break;
                if (own) {
                    ++waitingForRoom_;
                    job->roomWait = Job::ForPiece;
                    room_.wait(lk);
                    job->roomWait = Job::NoWait;
                    --waitingForRoom_;
                } else {
                    s->waiting = true;
                    s->room.wait(lk);
                    s->waiting = false;
                }
            }
            if (ending_ || job->dropped || s->abandoned)
                break;
            held_ += capacity;
            streamHeld_ += capacity;
            s->held += capacity;
            deflate_ahead::notePeak(held_);
            auto& free = freePieces_[pieceClass(capacity)];
            if (!free.empty()) {
                piece.bytes = std::move(free.back());
                free.pop_back();
                pooled_ -= capacity;
            }
        }
        if (!piece.bytes)
            piece.bytes.reset(new (std::nothrow) unsigned char[capacity]);
        while (piece.bytes && piece.size < capacity) {
            size_t want = capacity - piece.size;
            if (!zip64) {
                // Without ZIP64 headers an entry must stay below 4 GiB, even if the file grows.
                const quint64 room = FileDeflater::kPlainEntryLimit - total;
                if (room == 0) {
                    atEnd = true;
                    break;
                }
                want = size_t(std::min<quint64>(want, room));
            }
            const ssize_t got = ::read(fd, piece.bytes.get() + piece.size, want);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                readErrno = got < 0 ? errno : 0;
                atEnd = true;
                break;
            }
            crc = FileDeflater::Crc(crc, piece.bytes.get() + piece.size, size_t(got));
            piece.size += size_t(got);
            total += quint64(got);
        }
        if (!piece.bytes)
            readErrno = ENOMEM, atEnd = true;
        bool roomFreed = false;
        {
            const auto lk = lockBriefly(m_);
            if (job->state == Job::Working)
                job->state = Job::Streaming;
            if (piece.size > 0 && !s->abandoned && !job->dropped && !ending_) {
                s->ready.push_back(std::move(piece));
            } else {
                held_ -= capacity;
                streamHeld_ -= capacity;
                s->held -= capacity;
                givePieceLocked(std::move(piece));
                roomFreed = waitingForRoom_ > 0;
            }
            if (atEnd) {
                s->ended = true;
                s->result.crc = crc;
                s->result.usize = s->result.csize = total;
                s->result.readErrno = readErrno;
                job->state = Job::Done;
            }
            writerWaits = writerWaiting_;
        }
        if (writerWaits)
            done_.notify_one();
        if (roomFreed)
            room_.notify_all();
    }
    // Given up (dropped, abandoned or the end of the read-ahead): nothing more comes.
    {
        const auto lk = lockBriefly(m_);
        if (s->ended)
            return;
        s->ended = true;
        s->result.gaveUp = true;
        if (job->state == Job::Streaming || job->state == Job::Working)
            job->state = Job::Done;
        writerWaits = writerWaiting_;
    }
    if (writerWaits)
        done_.notify_one();
}

}  // namespace platform
