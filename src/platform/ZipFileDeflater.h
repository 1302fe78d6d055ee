// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <vector>

#include <zlib.h>

namespace platform {

// Reads an open file from its start to its end and deflates it as the
// archive stores it (raw deflate, window 15, memory level 8, the default
// strategy; level 0 keeps the bytes as they are), handing the output to a
// sink. The writer and the read-ahead workers both use it, so an entry's
// bytes never depend on which of them read the file.
class FileDeflater {
public:
    FileDeflater() = default;
    ~FileDeflater();
    FileDeflater(const FileDeflater&) = delete;
    FileDeflater& operator=(const FileDeflater&) = delete;

    struct Result {
        uLong crc = 0;
        quint64 usize = 0;
        quint64 csize = 0;
        int readErrno = 0;   // the read that cut the file short; 0 when read to its end
        bool gaveUp = false; // the sink or stop() ended it early, or zlib failed
        bool deflateFailed = false;
    };
    // sink(data, n) returns false to give up (the result is then incomplete).
    // stop(), when given, is asked between blocks. Raises out of memory when
    // zlib cannot be set up.
    Result run(int fd, int method, int level, bool zip64,
               const std::function<bool(const unsigned char*, size_t)>& sink,
               const std::function<bool()>& stop = {});

    // How a file of this size is stored at a level, and whether its entry
    // gets ZIP64 headers.
    static int MethodFor(int level, qint64 size) { return (level == 0 || size == 0) ? 0 : Z_DEFLATED; }
    static bool Zip64For(qint64 size) { return quint64(size) >= kZip64Threshold; }

    // zlib's crc32 of the bytes, carried on from `crc`; where the processor
    // multiplies without carries, large blocks are folded by that (about
    // twice as fast).
    static uLong Crc(uLong crc, const unsigned char* data, size_t n);

    static constexpr quint64 kZip64Threshold = 0xF0000000ull;   // files this large get ZIP64 headers
    static constexpr quint64 kPlainEntryLimit = 0xF8000000ull;  // an entry without them stops here

private:
    void ensure(int level);
    z_stream z_{};
    int level_ = -1;
    std::vector<unsigned char> in_;
    std::vector<unsigned char> out_;
};

// The opening of a source file as the archive does it: read-only, without
// updating the access time where allowed, and without blocking (a FIFO in
// the file's place must not wait for a writer).
int OpenSourceFile(const QByteArray& encodedHostPath);

// Tells the system that an open source file of this size is read from its
// start to its end. A file within the first read-ahead the system makes of
// any file comes in one read anyway, so it is spared the call (one system
// call fewer for each small file).
void AdviseSequentialRead(int fd, qint64 size);

}  // namespace platform
