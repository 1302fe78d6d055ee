// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/WalkPlanner.h"

#include "common/Globals.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PathResolver.h"
#include "platform/ZipArchiveComponent.h"
#include "run/SourceFolder.h"
#include "ui/frmMain_BackUp.h"
#include "vb/DoEvents.h"
#include "vb/ErrorHandling.h"
#include "vb/Strings.h"

namespace run {
namespace {

// The look-ahead is bounded in files taken and in the memory the plans hold:
// a run that takes few files (new files only, narrow filters) would
// otherwise keep the listings of every folder of the profile.
constexpr int kFilesAhead = 4096;  // files chosen beyond the folder at work
constexpr qint64 kBytesAhead = qint64(16) << 20;
constexpr size_t kFoldersListedAhead = 8;


}  // namespace

qint16 AttributesAs16(qint32 attributes) {
    if (attributes < -32768 || attributes > 32767)
        vb::Raise(vb::errOverflow);
    return qint16(attributes);
}

WalkPlanner::WalkPlanner(frmMain_BackUp& form, bool listOnAThread) : form_(form) {
    if (listOnAThread)
        lookAhead_.emplace();
}

bool WalkPlanner::TickedFolder(ui::VbListBox* list, int index, const QString& text) {
    return !text.startsWith(QLatin1String("**")) && list->Selected(index) && text.endsWith(QLatin1Char('*'));
}

bool WalkPlanner::leftOutAsHidden(int attr) const {
    return (attr & (platform::vbHidden | platform::vbSystem)) && form_.chkHiddenFolders->Value() == 0;
}

void WalkPlanner::listAhead(int from) {
    if (!lookAhead_)
        return;
    ui::VbListBox* list = form_.List1;
    for (int k = std::max(requestedUpTo_, from); k < list->ListCount() && lookAhead_->pending() < kFoldersListedAhead;
         ++k) {
        requestedUpTo_ = k + 1;
        const QString next = list->List(k);
        if (!TickedFolder(list, k, next))
            continue;
        const platform::HostPath mapped = platform::ResolveWindowsPath(vb::Left(next, vb::Len(next) - 3));
        if (mapped.ok())
            lookAhead_->request(k, next, mapped.path);
    }
}

WalkPlanner::Plan WalkPlanner::plan(int index, const QString& mask) {
    Plan plan;
    listAhead(index + 1);
    // The folder is opened before it is listed: its files are looked at in
    // the folder whose listing is walked.
    SourceFolder folder;
    const QString prefix = vb::Left(mask, vb::Len(mask) - 3);
    folder.enter(prefix);
    const std::unique_ptr<FolderLookAhead::Listing> listed =
        lookAhead_ ? lookAhead_->take(index, mask, folder.host()) : nullptr;
    QStringList listing{QString()};
    std::swap(listing, form_.FileList);
    if (listed)
        form_.Find_Files(mask, &listed->names, &listed->uncopyable);
    else
        form_.Find_Files(mask);
    std::swap(listing, form_.FileList);
    plan.files = std::move(listing);
    const qint32 last = qint32(plan.files.size()) - 2;
    plan.chosen.resize(size_t(std::max(last + 1, 0)));
    for (qint32 j = 0; j <= last; ++j) {
        Choice& c = plan.chosen[size_t(j)];
        const QString& f = plan.files.at(j);
        // The drive table is not asked again for each file: the files are
        // those of the folder mapped and opened above (they are read by the
        // host paths found here, whatever is mounted later). A file listed
        // ahead was looked at then.
        const bool seen = listed && j < listed->names.size() &&
                          f.size() == prefix.size() + listed->names.at(j).size() &&
                          f.endsWith(listed->names.at(j)) && f.startsWith(prefix);
        c.attr = AttributesAs16(seen ? folder.attributesSeen(f, listed->seen[size_t(j)], &c.host, &c.st)
                                     : folder.attributes(f, &c.host, &c.st, false));
        if (c.st.kind != platform::EntryKind::File)
            c.host.clear();
        plan.bytes += qint64(sizeof(Choice) + 2 * sizeof(QString)) + (f.size() + c.host.size()) * 2;
        c.hidden = leftOutAsHidden(c.attr);
        if (c.hidden) {
            ++form_.runFilteredOut_;
            continue;
        }
        form_.CurrentFileAttr = qint16(c.attr);
        form_.CurrentArchiveBit = (c.attr & platform::vbArchive) != 0;
        if (form_.File_Filter(f))
            ++form_.runFilteredOut_;
        else if (!form_.Zip_Wanted(f))
            ++form_.runUnchanged_;
        else
            c.take = true;
        plan.taken += c.take ? 1 : 0;
        vb::DoEventsThrottled();
    }
    return plan;
}

void WalkPlanner::hint(const Plan& plan) {
    QStringList files;
    QStringList hosts;
    QList<qint64> sizes;
    for (size_t j = 0; j < plan.chosen.size(); ++j)
        if (plan.chosen[j].take) {
            files << plan.files.at(qsizetype(j));
            hosts << plan.chosen[j].host;
            sizes << (plan.chosen[j].host.isEmpty() ? qint64(-1) : plan.chosen[j].st.size);
        }
    vb::Quiet([&] { form_.ZipArchive->Files().Prefetch(files, form_.Slider1->Value(), hosts, sizes); });
}

WalkPlanner::Folder WalkPlanner::take(int index, const QString& entry) {
    auto planned = plans_.find(index);
    if (planned == plans_.end()) {
        planned = plans_.emplace(index, plan(index, entry)).first;
        hint(planned->second);
    } else {
        hintedAhead_ -= planned->second.taken;
        bytesAhead_ -= planned->second.bytes;
    }
    Folder out{std::move(planned->second.files), std::move(planned->second.chosen)};
    plans_.erase(planned);
    ui::VbListBox* list = form_.List1;
    for (int k = std::max(plannedUpTo_, index + 1);
         k < list->ListCount() && hintedAhead_ < kFilesAhead && bytesAhead_ < kBytesAhead; ++k) {
        plannedUpTo_ = k + 1;
        const QString next = list->List(k);
        if (!TickedFolder(list, k, next))
            continue;
        Plan& p = plans_.emplace(k, plan(k, next)).first->second;
        hint(p);
        hintedAhead_ += p.taken;
        bytesAhead_ += p.bytes;
    }
    return out;
}

}  // namespace run
