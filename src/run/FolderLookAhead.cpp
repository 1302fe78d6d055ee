// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FolderLookAhead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/HostNames.h"
#include "platform/PathResolver.h"

// The attribute flags are ORed together so that one Dir search returns plain, read-only, hidden
// and system files alike, the same set the walk's own search asks for.
const int FolderLookAhead::kEveryFile = platform::vbNormal | platform::vbReadOnly | platform::vbHidden | platform::vbSystem;

FolderLookAhead::~FolderLookAhead() {
    {
        // Setting ending and clearing the jobs under the mutex lets the worker's wait predicate
        // see the end at once, and leaves nothing for a later take().
        std::lock_guard lk(shared_->m);
        shared_->ending = true;
        shared_->jobs.clear();
    }
    shared_->queued.notify_all();
    // The thread may be busy reading a folder that no longer answers, so it is detached, not
    // joined. Its own copy of shared_ keeps the mutex and queue alive until it returns.
    if (thread_.joinable())
        thread_.detach();
}

void FolderLookAhead::request(int index, const QString& mask, const QString& folderHost) {
    if (folderHost.isEmpty())
        return;
    auto job = std::make_shared<Job>();
    job->index = index;
    job->mask = mask;
    job->host = folderHost;
    QString folder;
    platform::SplitWindowsPath(mask, &folder, &job->namePattern);
    // A mask whose last part is empty is not queued: there is no name pattern to search for.
    if (job->namePattern.isEmpty())
        return;
    {
        std::lock_guard lk(shared_->m);
        shared_->jobs.push_back(std::move(job));
    }
    // The thread starts with the first queued folder. After that, a new job only needs to wake it.
    if (!thread_.joinable())
        thread_ = std::thread([shared = shared_] { work(shared); });
    else
        shared_->queued.notify_one();
}

size_t FolderLookAhead::pending() const {
    std::lock_guard lk(shared_->m);
    return shared_->jobs.size();
}

bool FolderLookAhead::ready(int index) const {
    std::lock_guard lk(shared_->m);
    return std::any_of(shared_->jobs.begin(), shared_->jobs.end(),
                       [&](const auto& j) { return j->index == index && j->state == Job::Done; });
}

std::unique_ptr<FolderLookAhead::Listing> FolderLookAhead::take(int index, const QString& mask,
                                                                const QString& folderHost) {
    Shared& s = *shared_;
    std::unique_lock lk(s.m);
    const auto it = std::find_if(s.jobs.begin(), s.jobs.end(), [&](const auto& j) { return j->index == index; });
    if (it == s.jobs.end())
        return nullptr;
    const std::shared_ptr<Job> job = *it;
    // A folder being read is waited for. One still Queued is erased below and yields null, so the
    // walk never waits for work that has not begun.
    if (job->state == Job::Working)
        s.done.wait(lk, [&] { return job->state == Job::Done; });
    s.jobs.erase(std::find(s.jobs.begin(), s.jobs.end(), job));
    // A listing made for another mask or host path than the one now asked for is discarded, and so
    // is a read that failed.
    if (job->state != Job::Done || job->mask != mask || job->host != folderHost)
        return nullptr;
    return std::move(job->result);
}

void FolderLookAhead::work(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lk(s.m);
            s.queued.wait(lk, [&] {
                if (s.ending)
                    return true;
                const auto it = std::find_if(s.jobs.begin(), s.jobs.end(),
                                             [](const auto& j) { return j->state == Job::Queued; });
                if (it != s.jobs.end())
                    job = *it;
                return job != nullptr;
            });
            if (s.ending)
                return;
            // Jobs are picked in deque order, so folders are read in the order requested. Marking
            // the job Working before the lock drops is what makes take() wait for it.
            job->state = Job::Working;
        }
        // Whatever goes wrong here is left to the walk, which lists the
        // folder itself and tells it.
        std::unique_ptr<Listing> result;
        try {
            // An exception leaves a null result, which take() treats as not read whole.
            result = read(*job, s.ending);
        } catch (...) {
            result.reset();
        }
        {
            std::lock_guard lk(s.m);
            job->result = std::move(result);
            job->state = Job::Done;
        }
        s.done.notify_all();
    }
}

std::unique_ptr<FolderLookAhead::Listing> FolderLookAhead::read(const Job& job, const std::atomic<bool>& ending) {
    auto out = std::make_unique<Listing>();
    if (!platform::ListFolderAsDir(job.host, job.namePattern, kEveryFile, kMostNames, &out->names, &out->uncopyable))
        return nullptr;
    // Each name is looked at in the folder that was listed.
    const int fd = ::open(platform::HostBytes(job.host).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    out->seen.reserve(size_t(out->names.size()));
    for (const QString& name : out->names) {
        if (ending)
            break;
        out->seen.push_back(platform::StatHostAt(fd, platform::HostBytes(name).constData()));
    }
    ::close(fd);
    // A loop cut short by ending leaves fewer stats than names, so the partial listing is dropped.
    if (out->seen.size() != size_t(out->names.size()))
        return nullptr;
    return out;
}
