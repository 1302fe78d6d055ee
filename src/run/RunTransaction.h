// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/Delivery.h"

// A run as one transaction. It starts by removing what an earlier, killed run
// of the same profile left (the work journal), stages its archives in a
// private folder of its own inside the temporary folder, delivers each
// finished volume without replacing anything it did not make and makes it
// durable, and only then commits: the archive flags of what it delivered are
// recorded in a synced transaction, the earlier archives are retired, and
// the staging folder goes. A run that ends early commits nothing: what it
// staged goes (or is kept below "undelivered" by the caller), the flags stay
// set, the earlier backup is untouched.
namespace run {

// A file stored in a volume, whose archive flag is cleared once the volume is
// safely delivered: its host path, and the size and modification time it was
// stored with (a file changed since keeps its flag).
struct StoredFile {
    QString hostPath;
    qint64 size;
    qint64 writtenSecs;
};

class RunTransaction {
public:
    // Start: opens the run's journal for `profile`, removing what abandoned
    // journals of that profile list.
    void begin(const QString& profile);

    // Stage: makes the run's private staging folder inside `tempFolder`
    // (Windows path, created when missing) and returns it (Windows path).
    QString stage(const QString& tempFolder);
    const QString& stagingFolder() const { return staging_; }

    // Deliver: puts the finished `staged` file at `target` (Windows paths),
    // durable, without replacing anything but `replaceable` (an appending
    // run's own archive, when known). When the name is taken, `nextName`
    // gives the next one to try ("" when there is none: the error stands).
    // The name it got.
    QString deliver(const QString& staged, const QString& target, const platform::FileIdentity& replaceable,
                    const std::function<QString(const QString&)>& nextName = {});

    // The files of a delivered volume, whose flags the commit records.
    void flagsToRecord(std::vector<StoredFile> files);
    bool hasFlagsToRecord() const { return !flags_.empty(); }

    // Commit: records the flags (synced), then `retire` runs (the earlier
    // archives) when `retireOld`; the staging folder goes at end().
    void commit(bool retireOld, const std::function<void()>& retire);

    // Roll back: the flags are forgotten; the staging folder goes at end().
    void rollBack();

    // Removes what is left in the staging folder (when `keepStaging` is
    // false; a notice still sending from it keeps it, and deletes it when it
    // is done) and ends the journal.
    void end(bool keepStaging = false);

    // The run ends in its middle with the program: nothing is committed, and
    // everything its journal lists goes (the staging folder, hidden copies
    // still being written).
    void abandon();

    // Clears the archive flags of files that are safely stored, in one
    // settings transaction that is synced to the disk before it returns.
    static void RecordFlags(const std::vector<StoredFile>& files);

private:
    QString staging_;
    std::vector<StoredFile> flags_;
};

}  // namespace run
