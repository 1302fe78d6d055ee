// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunTransaction.h"

#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "common/NRV_File_Dir.h"
#include "platform/ArchiveBits.h"
#include "platform/ArchiveFlag.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/Paths.h"
#include "platform/WorkJournal.h"
#include "vb/ErrorHandling.h"
#include "vb/VbError.h"

namespace run {

// Starts a run with no staging folder and no pending flags. Errors from opening the journal are
// swallowed.
void RunTransaction::begin(const QString& profile) {
    staging_.clear();
    flags_.clear();
    vb::Quiet([&] { platform::WorkJournal::Begin(profile); });
}

// The staging folder is made once per run and reused by later calls. mkdtemp replaces the six X
// with unique characters and creates the folder, and its failure is raised from errno. The journal
// notes the folder, and the returned path is in the Windows form "<tempFolder>\<name>".
QString RunTransaction::stage(const QString& tempFolder) {
    if (!staging_.isEmpty())
        return staging_;
    CreateDirectoryStruct(tempFolder);
    const QString host = platform::HostPathOrRaise(tempFolder);
    QByteArray tmpl = platform::HostBytes(host) + "/.vaultora-run-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        platform::RaiseErrno(errno, false);
    const QString made = platform::HostText(tmpl);
    platform::WorkJournal::NoteFolder(made);
    platform::NoteEntryCreated(made);
    staging_ = tempFolder + QLatin1Char('\\') + platform::HostName(made);
    return staging_;
}

// Tries names until a delivery succeeds and returns the name used. Only errFileExists asks
// nextName for another name. Any other error, a missing nextName or an empty answer rethrows.
QString RunTransaction::deliver(const QString& staged, const QString& target,
                                const platform::FileIdentity& replaceable,
                                const std::function<QString(const QString&)>& nextName) {
    const QString from = platform::HostPathOrRaise(staged);
    QString name = target;
    for (;;) {
        try {
            platform::DeliverHostFile(from, platform::HostPathOrRaise(name), replaceable);
            return name;
        } catch (const vb::VbError& e) {
            const QString next = e.number() == vb::errFileExists && nextName ? nextName(name) : QString();
            if (next.isEmpty())
                throw;
            name = next;
        }
    }
}

// Appends, so the batches of several calls wait together until commit or rollBack.
void RunTransaction::flagsToRecord(std::vector<StoredFile> files) {
    flags_.insert(flags_.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
}

// The swap empties flags_ first, so a second commit does not record the same files again. retire
// runs only when asked and given, and its errors are swallowed.
void RunTransaction::commit(bool retireOld, const std::function<void()>& retire) {
    std::vector<StoredFile> files;
    files.swap(flags_);
    RecordFlags(files);
    if (retireOld && retire)
        vb::Quiet(retire);
}

// Drops only the pending flags; staging and journal are left for end().
void RunTransaction::rollBack() { flags_.clear(); }

// The staging folder is removed unless it is kept, and is forgotten either way before the journal
// is closed.
void RunTransaction::end(bool keepStaging) {
    if (!staging_.isEmpty() && !keepStaging)
        vb::Quiet([&] { platform::RemoveHostTree(platform::HostPathOrRaise(staging_), true); });
    staging_.clear();
    platform::WorkJournal::End();
}

// Forgets the staging folder without deleting it and rolls the journal back.
void RunTransaction::abandon() {
    flags_.clear();
    staging_.clear();
    vb::Quiet([] { platform::WorkJournal::RollBack(); });
}

void RunTransaction::RecordFlags(const std::vector<StoredFile>& files) {
    if (files.empty())
        return;
    // The flags say the files are safe: they are written in a transaction
    // that is on the disk before the run goes on (a file changed since it
    // was stored keeps its flag).
    vb::Quiet([&] {
        platform::WriteArchiveBitsDurably([&] {
            for (const StoredFile& f : files)
                vb::Quiet([&] {
                    const QString& host = f.hostPath;
                    // The flag is cleared only when size and modification seconds still match what
                    // was stored. Each file has its own Quiet, so one failing file does not stop
                    // the others.
                    struct stat st {};
                    if (!host.isEmpty() && ::stat(platform::HostBytes(host).constData(), &st) == 0 &&
                        qint64(st.st_size) == f.size && qint64(st.st_mtim.tv_sec) == f.writtenSecs)
                        platform::ClearArchiveFlag(host, qint64(st.st_size), st.st_mtim);
                });
        });
    });
}

}  // namespace run
