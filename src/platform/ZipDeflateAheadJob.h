// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The read-ahead's own parts shared by its scheduling (ZipDeflateAhead.cpp)
// and its streaming of stored files (ZipStoredStream.cpp); nothing else
// includes this.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/ZipDeflateAhead.h"

namespace platform {
namespace deflate_ahead {

constexpr size_t kIoBlock = size_t(1) << 20;

// The read-ahead's lock is held for a few hundred instructions at a time, by
// the writer and every worker. A thread that finds it taken spins a moment
// before it sleeps: one that sleeps costs whoever unlocks next a system call
// to wake it, and the writer unlocks it for every file. (Measured: level 6
// and many small files were slower without the spinning; bench/README.md,
// The read-ahead's heuristics, each left out in turn: 2026-12-12.)
std::unique_lock<std::mutex> lockBriefly(std::mutex& m);

// The most held at once and the spill files made by any read-ahead since
// the last reset (for tests).
void notePeak(size_t held);
void noteSpill();

}  // namespace deflate_ahead

struct DeflatedFile::Stream {
    std::deque<StoredPiece> ready;  // read, not yet taken by the writer
    size_t held = 0;                // memory of the pieces read or being read, not yet taken
    bool ended = false;             // the worker read its last piece
    bool abandoned = false;         // the writer or the queue gave the file up
    FileDeflater::Result result;
    // The worker waits here, for its file's own bound of pieces (the
    // writer to take some), for the file to become the writer's, or for it
    // to be abandoned, dropped or the end (its loop in stream() tests each
    // after a wake). Notified by nextPiece() when it took a piece while
    // `waiting`, by take() when the file becomes the front (wakeStreamLocked),
    // by abandonLocked() and by the destructor through it.
    std::condition_variable room;
    bool waiting = false;
};

struct DeflateAhead::Job {
    // Streaming: the file's bytes are being read into pieces, which the
    // writer may take as they come.
    enum State { Queued, Working, Streaming, Done, Left };
    QString key;
    QByteArray host;
    int level = 0;
    qint64 listedSize = -1;    // the size the walk saw; -1 when not known
    State state = Queued;
    size_t reserved = 0;       // bytes of memory
    quint64 spillReserved = 0; // bytes of the spill folder
    std::atomic<bool> dropped{false};
    bool taken = false;        // the writer takes its pieces
    // Its worker waits for room shared with the others: to deflate the
    // file into, or for the next piece of a file kept as it is.
    enum RoomWait { NoWait, ToDeflate, ForPiece };
    RoomWait roomWait = NoWait;
    std::unique_ptr<DeflatedFile> out;
};

}  // namespace platform
