// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostFiles.h"

// Lists the source folders that a ZIP run's walk comes to next, and looks at
// each of their files, on a thread of its own: the window's thread, which
// also writes the archive, then finds them listed. Only a folder read to its
// end is handed on; any other the walk lists itself, as it would without
// this, and tells what went wrong there.
class FolderLookAhead {
public:
    // A listing as a Dir search of the folder for every file (hidden and
    // system ones too) gives it, with the status each name had.
    struct Listing {
        QStringList names;
        std::vector<platform::HostStat> seen;  // one for each name (Missing: gone before it was looked at)
        QStringList uncopyable;                // what DirUncopyable would give
    };

    FolderLookAhead() = default;
    ~FolderLookAhead();  // drops what is queued or held; the thread ends by itself
    FolderLookAhead(const FolderLookAhead&) = delete;
    FolderLookAhead& operator=(const FolderLookAhead&) = delete;

    // Queues the folder of the source list's entry `index`, `mask` being the
    // entry ("C:\Data\*.*"), mapped to `folderHost`. Folders are read in the
    // order they are queued.
    void request(int index, const QString& mask, const QString& folderHost);
    // How many folders are queued or held, not yet taken.
    size_t pending() const;
    // Whether the folder queued for an entry has been read (whole or not).
    bool ready(int index) const;
    // The listing of a queued entry, when it was read whole from the same
    // host folder: waits while it is being read. Null when it was not
    // queued, could not be read whole, or was not begun yet (it is then
    // dropped: the caller is as quick to read it itself).
    std::unique_ptr<Listing> take(int index, const QString& mask, const QString& folderHost);

    // A folder of more names than this is left to the walk, so that what is
    // held ahead stays small.
    static constexpr qsizetype kMostNames = 16384;
    // The files a source folder's search asks for: every file, hidden and
    // system ones too.
    static const int kEveryFile;

private:
    struct Job {
        int index = 0;
        QString mask;
        QString host;
        QString namePattern;  // the mask's last part
        enum State { Queued, Working, Done } state = Queued;
        std::unique_ptr<Listing> result;  // null when it could not be read whole
    };
    // Shared with the thread, which may outlive this object: a folder on a
    // file system that no longer answers must not hold up the end of a run
    // that never comes to it.
    struct Shared {
        std::mutex m;
        std::condition_variable queued;  // the thread: a folder was queued, or the end
        std::condition_variable done;    // the walk: a folder was read
        std::deque<std::shared_ptr<Job>> jobs;
        std::atomic<bool> ending{false};
    };
    static void work(const std::shared_ptr<Shared>& shared);
    static std::unique_ptr<Listing> read(const Job& job, const std::atomic<bool>& ending);

    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;  // started at the first request
};
