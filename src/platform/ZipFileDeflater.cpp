// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ZipFileDeflater.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "vb/VbError.h"

namespace platform {
namespace {
// Reads a source file in 1 MiB blocks, checksums it and hands it to a sink either as it is or
// raw-deflated through one zlib stream that is kept and reset between runs at the same level. run
// ends early when stop() asks or the sink refuses, and without ZIP64 it stops reading before the
// entry reaches kPlainEntryLimit. OpenSourceFile opens the source and AdviseSequentialRead advises
// the kernel on it before run reads it.
constexpr size_t kIoBlock = size_t(1) << 20;
}

FileDeflater::~FileDeflater() {
    if (level_ >= 0)
        deflateEnd(&z_);
}

void FileDeflater::ensure(int level) {
    if (level_ == level) {
        deflateReset(&z_);
        return;
    }
    if (level_ >= 0)
        deflateEnd(&z_);
    // Cleared before the init, so a failed deflateInit2 leaves no stream for the destructor to
    // end.
    level_ = -1;
    std::memset(&z_, 0, sizeof z_);
    // Negative window bits give raw deflate with no zlib header or trailer, which is what a ZIP
    // entry holds.
    if (deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        vb::Raise(vb::errOutOfMemory);
    level_ = level;
}

FileDeflater::Result FileDeflater::run(int fd, int method, int level, bool zip64,
                                       const std::function<bool(const unsigned char*, size_t)>& sink,
                                       const std::function<bool()>& stop) {
    Result r;
    r.crc = crc32(0L, Z_NULL, 0);
    if (method == Z_DEFLATED)
        ensure(level);
    in_.resize(kIoBlock);
    out_.resize(kIoBlock / 2);
    auto put = [&](const unsigned char* data, size_t n) {
        if (n == 0 || r.gaveUp)
            return;
        if (!sink(data, n))
            r.gaveUp = true;
        // Counted even for a block the sink refused.
        r.csize += n;
    };
    auto drain = [&](int flush) {
        do {
            z_.next_out = out_.data();
            z_.avail_out = uInt(out_.size());
            if (deflate(&z_, flush) == Z_STREAM_ERROR) {
                r.deflateFailed = r.gaveUp = true;
                return;
            }
            put(out_.data(), out_.size() - z_.avail_out);
        } while (z_.avail_out == 0 && !r.gaveUp);
    };
    for (;;) {
        if (r.gaveUp || (stop && stop())) {
            r.gaveUp = true;
            return r;
        }
        size_t want = in_.size();
        if (!zip64) {
            // Without ZIP64 headers an entry must stay below 4 GiB, even if the file grows.
            const quint64 room = kPlainEntryLimit - std::max(r.usize, r.csize);
            if (room == 0)
                break;
            want = size_t(std::min<quint64>(want, room));
        }
        const ssize_t got = ::read(fd, in_.data(), want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            r.readErrno = errno;
            break;
        }
        if (got == 0)
            break;
        r.crc = Crc(r.crc, in_.data(), size_t(got));
        r.usize += quint64(got);
        if (method == Z_DEFLATED) {
            z_.next_in = in_.data();
            z_.avail_in = uInt(got);
            drain(Z_NO_FLUSH);
        } else {
            put(in_.data(), size_t(got));
        }
    }
    if (method == Z_DEFLATED && !r.gaveUp) {
        z_.next_in = nullptr;
        z_.avail_in = 0;
        drain(Z_FINISH);
    }
    return r;
}

int OpenSourceFile(const QByteArray& encodedHostPath) {
    int fd = ::open(encodedHostPath.constData(), O_RDONLY | O_CLOEXEC | O_NOATIME | O_NONBLOCK);
    // O_NOATIME is refused with EPERM on files the process does not own, so it is tried again
    // without it.
    if (fd < 0 && errno == EPERM)
        fd = ::open(encodedHostPath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // (O_NONBLOCK stays: reads of a regular file never wait either way.)
    return fd;
}

void AdviseSequentialRead(int fd, qint64 size) {
    constexpr qint64 kFirstReadAhead = qint64(128) << 10;
    // Only files larger than 128 KiB get the sequential hint.
    if (size > kFirstReadAhead)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

}  // namespace platform
