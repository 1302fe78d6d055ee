// SPDX-License-Identifier: GPL-3.0-or-later
// The read-ahead's scheduling: which file a worker reads next, the bounds of
// what is held in memory and in spill files, and the hand-over of results to
// the writer.
#include "platform/ZipDeflateAhead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/ZipDeflateAheadJob.h"

namespace platform {
using deflate_ahead::kIoBlock;
using deflate_ahead::lockBriefly;

namespace {
std::atomic<size_t> peakEver{0};
std::atomic<size_t> spillsEver{0};

// How often the writer, waiting for a worker's file, runs the window's
// events: often enough that the window never seems to hang.
constexpr auto kEventsEvery = std::chrono::milliseconds(10);

// What an entry of a file of this size can add to the archive: its deflated
// bytes at worst (zlib's bound), and its headers and directory record.
quint64 outputBound(quint64 size) { return size + (size >> 12) + (size >> 14) + (size >> 25) + 13; }
constexpr quint64 kEntryOverhead = 1024;
// Room kept free in the spill folder beyond what is counted: the archive's
// directory, the run's other small files there.
constexpr quint64 kSpillSlack = quint64(4) << 20;

// The room free for files in a folder (statvfs), in bytes.
std::optional<quint64> FolderFreeRoom(const QByteArray& folder) {
    struct statvfs vfs {};
    if (::statvfs(folder.constData(), &vfs) != 0)
        return std::nullopt;
    return quint64(vfs.f_bavail) * quint64(vfs.f_frsize);
}
}  // namespace

namespace deflate_ahead {
std::unique_lock<std::mutex> lockBriefly(std::mutex& m) {
    for (int i = 0; i < 128; ++i) {
        if (m.try_lock())
            return std::unique_lock<std::mutex>(m, std::adopt_lock);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        _mm_pause();
#endif
    }
    return std::unique_lock<std::mutex>(m);
}

void notePeak(size_t held) {
    size_t seen = peakEver.load();
    while (held > seen && !peakEver.compare_exchange_weak(seen, held)) {
    }
}
void noteSpill() { ++spillsEver; }
}  // namespace deflate_ahead

DeflateAhead::DeflateAhead(size_t boundBytes, int threads, const QByteArray& spillFolder, quint64 spillBound)
    : bound_(boundBytes), jobLimit_(boundBytes / 4), spillFolder_(spillFolder), spillBound_(spillBound),
      piece_(std::clamp<size_t>(boundBytes / 8, 4096, kIoBlock)),
      // Stored files need little read ahead: reading and checksumming a
      // piece is quicker than writing it, and memory first touched is dear.
      streamBound_(std::min(boundBytes - boundBytes / 4, size_t(48) << 20)),
      wakeBatch_(std::max(piece_, streamBound_ / 8)), threadCount_(size_t(std::max(threads, 1))) {}

DeflateAhead::~DeflateAhead() {
    {
        // Every wait of a worker ends here: ending_ is one of the
        // conditions of each (see the condition variables), and each is
        // notified after it is set. A worker deflating a file sees it
        // between blocks, one streaming a file between pieces; a stream
        // the writer holds (taken, whatever it took of it) is abandoned.
        const auto lk = lockBriefly(m_);
        ending_ = true;
        for (const auto& j : queue_) {
            j->dropped = true;
            if (j->out && j->out->stream)
                j->out->stream->room.notify_all();
        }
        for (DeflatedFile* f : handed_)
            abandonLocked(*f->stream);
    }
    wake_.notify_all();
    room_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    // What the writer still holds no longer comes back here.
    for (const auto& j : queue_) {
        if (j->out)
            j->out->owner = nullptr;
    }
    for (DeflatedFile* f : handed_)
        f->owner = nullptr;
}

void DeflateAhead::enqueue(const QList<QPair<QString, QByteArray>>& files, int level, const QList<qint64>& sizes) {
    size_t toWake = 0;
    {
        const auto lk = lockBriefly(m_);
        const bool sized = sizes.size() == files.size();
        for (qsizetype i = 0; i < files.size(); ++i) {
            auto job = std::make_shared<Job>();
            job->key = files.at(i).first;
            job->host = files.at(i).second;
            job->level = level;
            job->listedSize = sized ? sizes.at(i) : -1;
            queue_.push_back(std::move(job));
        }
        toWake = moreHandsLocked() ? 1 : 0;
    }
    // One idle worker is woken; it wakes the next while more are wanted
    // (see work()), so that the wakes are paid by the workers rather than by
    // the writer, and busy workers look again when done.
    if (toWake > 0)
        wake_.notify_one();
    // A worker for each file queued, up to the number asked for: a run of a
    // few files starts no threads that would find nothing to do.
    filesQueued_ += quint64(files.size());
    while (threads_.size() < std::min<quint64>(quint64(threadCount_), filesQueued_))
        threads_.emplace_back([this] { work(); });
}

// Another worker is wanted while a large file waits to be started, or while
// the workers are fewer than a few dozen files ahead of the writer (or none
// is at work). Once they are well ahead, those at work keep the lead: a
// worker woken for each folder's few small files would cost the writer more
// in wakes and in the shared lock than it saves. (Measured: "The last change
// alone (the wakes by the workers' lead)" in bench/README.md, What was
// measured last: 2026-12-12, 16:30 UTC, this code.)
bool DeflateAhead::moreHandsLocked() const {
    if (idleWorkers_ == 0)
        return false;
    if (next_ >= queue_.size())
        return false;
    return next_ < kLeadWanted || workersLive_ == idleWorkers_;
}

void DeflateAhead::releaseLocked(Job& job) {
    held_ -= job.reserved;
    job.reserved = 0;
    spilled_ -= job.spillReserved;
    job.spillReserved = 0;
}

void DeflateAhead::popFrontLocked(bool drop) {
    if (drop)
        dropLocked(queue_.front());
    queue_.pop_front();
    if (next_ > 0)
        --next_;
}


void DeflateAhead::writerWaitLocked(std::unique_lock<std::mutex>& lk, const std::function<bool()>& ready,
                                    const std::function<void()>& whileWaiting, const Job* awaited) {
    writerWaiting_ = true;
    if (awaited)
        awaited_ = awaited;
    const auto done = [&] {
        writerWaiting_ = false;
        if (awaited)
            awaited_ = nullptr;
    };
    while (!ready()) {
        if (!whileWaiting) {
            done_.wait(lk, ready);
            break;
        }
        if (done_.wait_for(lk, kEventsEvery, ready))
            break;
        // The window's events, without the lock: the workers go on.
        lk.unlock();
        try {
            whileWaiting();
        } catch (...) {
            lk.lock();
            done();
            throw;
        }
        lk.lock();
    }
    done();
}

bool DeflateAhead::spillRoomLocked(const Job& job, quint64 need, std::optional<quint64> freeNow) const {
    if (!freeNow)
        return false;
    // Until the job's output is written to the archive and its spill file
    // closed, the archive in the same folder gains the output of every file
    // before it, of the file the writer is at, and its own.
    quint64 gain = writing_ + kSpillSlack;
    bool found = false;
    for (const auto& j : queue_) {
        if (j.get() == &job) {
            found = true;
            break;
        }
        if (j->listedSize < 0)
            return false;  // a file of unknown size: its part cannot be bounded
        gain += outputBound(quint64(j->listedSize)) + kEntryOverhead;
    }
    if (!found)
        return false;
    // The spill file itself, the other spill files, and the job's output
    // once more in the archive while its spill file is still open.
    return spilled_ + need + gain + need <= *freeNow;
}
void DeflateAhead::dropLocked(const std::shared_ptr<Job>& job) {
    job->dropped = true;
    if (job->out && job->out->stream) {
        abandonLocked(*job->out->stream);
        job->out->owner = nullptr;
        job->out.reset();
    }
    if (job->state == Job::Done) {
        releaseLocked(*job);
        job->out.reset();
    }
    // A job at work gives its room back when its worker sees the drop.
}

bool DeflateAhead::Reusable(const DeflatedFile& file) {
    return !file.stream && file.spillFd < 0 && file.data.capacity() <= kSpareLargest;
}

std::unique_ptr<DeflatedFile> DeflateAhead::take(const QString& key, int level, std::unique_ptr<DeflatedFile> spent,
                                                 const std::function<void()>& whileWaiting) {
    auto lk = lockBriefly(m_);
    if (spent && Reusable(*spent) && spare_.size() < kSpareMost)
        spare_.push_back(std::move(spent));
    const auto it = std::find_if(queue_.begin(), queue_.end(),
                                 [&](const auto& j) { return j->key == key && j->level == level; });
    if (it == queue_.end())
        return nullptr;
    // The files before it were passed over by the writer.
    while (queue_.front()->key != key || queue_.front()->level != level)
        popFrontLocked(true);
    const std::shared_ptr<Job> job = queue_.front();
    wakeStreamLocked(job);  // it is the writer's now
    const auto ready = [&] { return job->state == Job::Done || job->state == Job::Left || job->state == Job::Streaming; };
    // The writer's file not yet picked while the workers at work are busy
    // with others (files the writer passed over): an idle one takes it.
    if (job->state == Job::Queued && idleWorkers_ > 0)
        wake_.notify_one();
    if (!ready()) {
        // It is the first now: it may take room beyond the others.
        if (waitingForRoom_ > 0)
            room_.notify_all();
        writerWaitLocked(lk, ready, whileWaiting, job.get());
    }
    popFrontLocked(false);
    std::unique_ptr<DeflatedFile> out;
    const size_t released = job->reserved;
    if (job->state == Job::Done || job->state == Job::Streaming) {
        releaseLocked(*job);
        out = std::move(job->out);
        job->taken = true;
    }
    if (out && out->stream)
        handed_.push_back(out.get());
    writing_ = out ? outputBound(quint64(std::max<qint64>(out->st.st_size, 0))) + kEntryOverhead
                   : outputBound(quint64(std::max<qint64>(job->listedSize, 0))) + kEntryOverhead;
    if (!queue_.empty())
        wakeStreamLocked(queue_.front());
    // The file taken, and a file to deflate that is next now, may go beyond
    // the bound: a worker of theirs that waits for room is woken at once.
    const bool roomFreed =
        waitingForRoom_ > 0 && (freedEnough(released) || job->roomWait != Job::NoWait ||
                                (!queue_.empty() && queue_.front()->roomWait == Job::ToDeflate));
    lk.unlock();
    if (roomFreed)
        room_.notify_all();
    return out;
}

void DeflateAhead::clear() {
    {
        const auto lk = lockBriefly(m_);
        for (const auto& j : queue_)
            dropLocked(j);
        queue_.clear();
        next_ = 0;
    }
    room_.notify_all();
}


size_t DeflateAhead::PeakHeldEver() { return peakEver.load(); }
void DeflateAhead::ResetPeakHeldEver() {
    peakEver = 0;
    spillsEver = 0;
}
size_t DeflateAhead::SpillsEver() { return spillsEver.load(); }

DeflateAhead::Reserve DeflateAhead::reserveFor(qint64 size) const {
    const size_t need = size_t(compressBound(uLong(std::min<qint64>(size, 0x7FFFFFFF))));
    // A large output goes to a file without a name beside the archive.
    return {need, size >= qint64(jobLimit_) || need > jobLimit_};
}

bool DeflateAhead::fitsLocked(const Reserve& r) const {
    if (r.spill)
        return spilled_ + r.need <= spillBound_;
    return held_ + r.need <= bound_ - jobLimit_;
}

std::shared_ptr<DeflateAhead::Job> DeflateAhead::pickLocked() {
    // The files in their order.
    while (next_ < queue_.size() && queue_[next_]->state != Job::Queued)
        ++next_;
    if (next_ >= queue_.size())
        return nullptr;
    return queue_[next_++];
}

void DeflateAhead::work() {
    FileDeflater deflater;
    {
        const auto lk = lockBriefly(m_);
        ++workersLive_;
    }
    struct Ended {
        DeflateAhead* self;
        ~Ended() {
            const auto lk = lockBriefly(self->m_);
            --self->workersLive_;
        }
    } ended{this};
    for (;;) {
        std::shared_ptr<Job> job;
        bool wakeNext = false;
        std::unique_ptr<DeflatedFile> spare;  // a result the writer gave back, used again
        {
            auto lk = lockBriefly(m_);
            ++idleWorkers_;
            wake_.wait(lk, [&] { return ending_ || (job = pickLocked()) != nullptr; });
            --idleWorkers_;
            if (ending_)
                return;
            job->state = Job::Working;
            wakeNext = moreHandsLocked();
            if (!spare_.empty()) {
                spare = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (wakeNext)
            wake_.notify_one();
        auto finish = [&](Job::State state, std::unique_ptr<DeflatedFile> out) {
            bool roomFreed = false;
            bool writerWaits = false;
            {
                const auto lk = lockBriefly(m_);
                if (job->dropped || ending_) {
                    roomFreed = job->reserved > 0 || job->spillReserved > 0;
                    releaseLocked(*job);
                } else {
                    job->out = std::move(out);
                }
                job->state = state;
                writerWaits = writerWaiting_;
                roomFreed = roomFreed && waitingForRoom_ > 0;
            }
            if (writerWaits)
                done_.notify_one();
            if (roomFreed)
                room_.notify_all();
        };

        std::unique_ptr<DeflatedFile> out;
        if (spare) {
            std::vector<unsigned char> data = std::move(spare->data);
            data.clear();
            *spare = DeflatedFile{};
            spare->data = std::move(data);
            out = std::move(spare);
        } else {
            out = std::make_unique<DeflatedFile>();
        }
        const int fd = OpenSourceFile(job->host);
        if (fd < 0 || ::fstat(fd, &out->st) != 0) {
            out->openErrno = errno;
            if (fd >= 0)
                ::close(fd);
            finish(Job::Done, std::move(out));
            continue;
        }
        struct Fd {
            int fd;
            ~Fd() { ::close(fd); }
        } guard{fd};
        out->regular = S_ISREG(out->st.st_mode);
        if (!out->regular) {
            finish(Job::Done, std::move(out));
            continue;
        }
        const qint64 size = out->st.st_size;
        out->method = FileDeflater::MethodFor(job->level, size);
        out->zip64 = FileDeflater::Zip64For(size);
        if (out->method == 0) {
            stream(job, std::move(out), fd);
            continue;
        }
        const Reserve reserve = reserveFor(size);
        const size_t need = reserve.need;
        bool spill = reserve.spill;
        // The spill folder's room, looked at before the lock is taken.
        std::optional<quint64> freeNow;
        if (spill && !out->zip64 && !spillFolder_.isEmpty())
            freeNow = FolderFreeRoom(spillFolder_);
        {
            // Room: within the bound less one file's share, or beyond it for
            // the file the writer will take next (so the writer never waits
            // on a worker that waits on the writer).
            auto lk = lockBriefly(m_);
            const auto roomNow = [&] {
                if (ending_ || job->dropped || (!queue_.empty() && queue_.front() == job))
                    return true;
                return fitsLocked(reserve);
            };
            ++waitingForRoom_;
            job->roomWait = Job::ToDeflate;
            room_.wait(lk, roomNow);
            job->roomWait = Job::NoWait;
            --waitingForRoom_;
            if (ending_ || job->dropped) {
                lk.unlock();
                finish(Job::Left, nullptr);
                continue;
            }
            // A spill file that the folder has no room for: the output is
            // held in memory where it fits the bound now, and otherwise
            // the file is left to the writer. A worker never waits for the
            // folder's room: only the writer frees it.
            if (spill && !(freeNow && !out->zip64 && spillRoomLocked(*job, need, freeNow))) {
                const Reserve inMemory{need, false};
                if (out->zip64 || need > bound_ - jobLimit_ || !fitsLocked(inMemory)) {
                    lk.unlock();
                    finish(Job::Left, nullptr);
                    continue;
                }
                spill = false;
            }
            if (spill) {
                spilled_ += need;
                job->spillReserved = need;
            } else {
                held_ += need;
                job->reserved = need;
                deflate_ahead::notePeak(held_);
            }
        }
        if (spill) {
            out->spillFd = ::open(spillFolder_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (out->spillFd < 0) {
                {
                    const auto lk = lockBriefly(m_);
                    releaseLocked(*job);
                }
                finish(Job::Left, nullptr);
                continue;
            }
            deflate_ahead::noteSpill();
        }
        AdviseSequentialRead(fd, size);
        std::vector<unsigned char>& data = out->data;
        const int spillFd = out->spillFd;
        quint64 spilledBytes = 0;
        bool failed = false;
        try {
            if (!spill)
                data.reserve(need);
            out->result = deflater.run(
                fd, out->method, job->level, out->zip64,
                [&](const unsigned char* p, size_t n) {
                    // A file that grew past its room is left to the writer,
                    // which reads it again.
                    if (spill) {
                        if (spilledBytes + n > need)
                            return false;
                        size_t done = 0;
                        while (done < n) {
                            const ssize_t w = ::write(spillFd, p + done, n - done);
                            if (w < 0 && errno == EINTR)
                                continue;
                            if (w <= 0)
                                return false;
                            done += size_t(w);
                        }
                        spilledBytes += n;
                        return true;
                    }
                    if (data.size() + n > need)
                        return false;
                    data.insert(data.end(), p, p + n);
                    return true;
                },
                [&] {
                    return job->dropped.load(std::memory_order_relaxed) || ending_.load(std::memory_order_relaxed);
                });
        } catch (...) {
            failed = true;  // no memory for zlib: the writer tries itself
        }
        if (failed || out->result.gaveUp) {
            {
                const auto lk = lockBriefly(m_);
                releaseLocked(*job);
            }
            finish(Job::Left, nullptr);
            continue;
        }
        finish(Job::Done, std::move(out));
    }
}

}  // namespace platform
