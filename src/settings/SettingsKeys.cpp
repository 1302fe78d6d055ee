// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsKeys.h"

#include <QHash>

#include "common/Globals.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "ui/frmMain_BackUp.h"
#include "vb/Clock.h"

namespace settings {
namespace {
using L = Level;
using K = Kind;
using D = DefaultFrom;
}  // namespace

// The user-level keys, built once at the first call; the returned reference stays valid for the
// program's life, which FindKey relies on when it keeps pointers into this vector. Each entry
// gives the key's name, its level (which settings path it is stored under, see AppOf), the kind of
// control it belongs to and a literal default.
const std::vector<Key>& UserKeys() {
    static const std::vector<Key> keys = {
        {"ProfileText", L::User, K::ComboText, "Standard"},
        {"chkStartWithWindow", L::User, K::Check, "0"},
        {"chkSystray", L::User, K::Check, "0"},
        {"chkWinOnTop", L::User, K::Check, "0"},
        {"txtSpareSpace", L::User, K::Text, "0"},
        {"chkSound", L::User, K::Check, "1"},
        {"txtFTPserver", L::User, K::Text, "ftp.example.com"},
        {"txtFTPuser", L::User, K::Text, ""},
        {"txtFTPpassword", L::User, K::Text, ""},
        {"txtFTPrestoreDir", L::User, K::Text, "C:\\backup\\temp"},
        {"txtFTPProxy", L::User, K::Text, ""},
        {"txtFTPport", L::User, K::Text, "21"},
        {"chkProxy", L::User, K::Check, "0"},
        {"chkProfileStandard", L::User, K::Check, "0"},
    };
    return keys;
}

const std::vector<Key>& ProfileKeys() {
    // The profile-level keys, stored under the path of the profile chosen in the combo box. Of
    // each family of option keys (optNewOnly, optComplete, optCompleteNoFilter; optBuMode0 to 2;
    // and so on), one defaults to "-1" and the others to "0".
    static const std::vector<Key> keys = {
        {"chkRemeberPassword", L::Profile, K::Check, "0"},
        {"txtEncryptPassword", L::Profile, K::Text, ""},
        {"chkWriteLog", L::Profile, K::Check, "0"},
        {"chkSelectionWarning", L::Profile, K::Check, "0"},
        {"chkShutdown", L::Profile, K::Check, "0"},
        {"txtFTPdir", L::Profile, K::Text, "backup"},
        {"SldRatio", L::Profile, K::Slider, "6"},
        {"txtPathBackUp", L::Profile, K::Text, "", D::ProgramFolder},
        {"txtPathTemp", L::Profile, K::Text, "", D::ProgramFolderTemp},
        {"chkExclOldFiles", L::Profile, K::Check, "0"},
        {"chkExclYoungFiles", L::Profile, K::Check, "0"},
        {"chkExclYoungDayFiles", L::Profile, K::Check, "0"},
        {"txtExclYoungDay", L::Profile, K::Text, "0"},
        {"txtExclusions", L::Profile, K::Text,
         "*.swp,*.exe,*.bak,*.vbw,*.tmp,*.zip,*.cry,*.cab,*.rar,*.dll,*.ocx,*.log,*.wav,*.avi,*.nrv"},
        {"txtDirExclusions", L::Profile, K::Text, "backup,temp"},
        {"txtInclusions", L::Profile, K::Text, ""},
        {"chkEncrypt", L::Profile, K::Check, "0"},
        {"chkHiddenFolders", L::Profile, K::Check, "1"},
        {"chkDeleteArchive", L::Profile, K::Check, "0"},
        {"txtDeleteArchive", L::Profile, K::Text, "365"},
        {"txtMaxFiles", L::Profile, K::Text, "1000"},
        {"txtMaxZIPsize", L::Profile, K::Text, "100"},
        {"chkMaxFiles", L::Profile, K::Check, "1"},
        {"optNewOnly", L::Profile, K::Option, "-1"},
        {"optComplete", L::Profile, K::Option, "0"},
        {"optCompleteNoFilter", L::Profile, K::Option, "0"},
        {"optBuMode0", L::Profile, K::Option, "-1"},
        {"optBuMode1", L::Profile, K::Option, "0"},
        {"optBuMode2", L::Profile, K::Option, "0"},
        {"optArchive0", L::Profile, K::Option, "-1"},
        {"optArchive1", L::Profile, K::Option, "0"},
        {"optArchive2", L::Profile, K::Option, "0"},
        {"chkSendEmail", L::Profile, K::Check, "0"},
        {"chkFTP", L::Profile, K::Check, "0"},
        {"chkMedia", L::Profile, K::Check, "1"},
        {"chkAddNewSub", L::Profile, K::Check, "0"},
        {"chkSplit", L::Profile, K::Check, "1"},
        {"chkOverwriteFile", L::Profile, K::Check, "1"},
        {"chkInclSubDirStruct", L::Profile, K::Check, "1"},
        {"chkResetArchiveBit", L::Profile, K::Check, "1"},
        {"chkAppendArchive", L::Profile, K::Check, "1"},
        {"chkRunBefore", L::Profile, K::Check, "0"},
        {"chkRunAfter", L::Profile, K::Check, "0"},
        {"txtPathBefore", L::Profile, K::Text, ""},
        {"txtCommandlineBefore", L::Profile, K::Text, ""},
        {"txtPathAfter", L::Profile, K::Text, ""},
        {"txtCommandlineAfter", L::Profile, K::Text, ""},
        {"chkInclRegistry", L::Profile, K::Check, "0"},
        {"optRegistryTXT", L::Profile, K::Option, "0"},
        {"optRegistryREG", L::Profile, K::Option, "-1"},
        {"chkInclOutlookE", L::Profile, K::Check, "0"},
        {"chkUseCDRecorder", L::Profile, K::Check, "0"},
        {"chkUseBurnProof", L::Profile, K::Check, "0"},
        {"cboDevices", L::Profile, K::ListIndex, "0"},
        {"cboWriteSpeed", L::Profile, K::ListIndex, "0"},
        {"txtWaitSecondsBefore", L::Profile, K::Text, "30"},
        {"txtWaitSecondsAfter", L::Profile, K::Text, "30"},
        {"optWaitBefore0", L::Profile, K::Option, "0"},
        {"optWaitBefore1", L::Profile, K::Option, "-1"},
        {"optWaitBefore2", L::Profile, K::Option, "0"},
        {"optWaitAfter3", L::Profile, K::Option, "0"},
        {"optWaitAfter4", L::Profile, K::Option, "-1"},
        {"optWaitAfter5", L::Profile, K::Option, "0"},
        {"txtSourceSync", L::Profile, K::Text, ""},
        {"txtDestinySync", L::Profile, K::Text, ""},
        {"chkSyncBothDirections", L::Profile, K::Check, "0"},
        {"chkSyncSubDirs", L::Profile, K::Check, "0"},
        {"DTPicker1", L::Profile, K::Date, "", D::Today},
        {"DTPicker2", L::Profile, K::Date, "", D::Today},
    };
    return keys;
}

// Names of profile keys. Together with the two lists below they name every profile key except
// chkRemeberPassword and txtEncryptPassword.
const QStringList kLoadMaskTexts = {"txtExclusions", "txtDirExclusions", "txtInclusions"};

// Profile key names, disjoint from kLoadProfileAfterMode and kLoadMaskTexts; optNewOnly and
// optComplete are here, while optCompleteNoFilter of the same family is in the other list.
const QStringList kLoadProfileBeforeMode = {
    "chkWriteLog",      "chkSelectionWarning", "SldRatio",        "txtPathBackUp",    "txtPathTemp",
    "chkExclOldFiles",  "chkExclYoungFiles",   "chkExclYoungDayFiles", "txtExclYoungDay", "chkHiddenFolders",
    "chkEncrypt",       "chkDeleteArchive",    "txtDeleteArchive", "txtMaxFiles",      "txtMaxZIPsize",
    "chkMaxFiles",      "optNewOnly",          "optComplete",     "optBuMode0",       "optBuMode1",
    "optBuMode2",       "optArchive0",         "optArchive1",     "optArchive2",      "chkSendEmail",
    "chkFTP",           "chkMedia",            "chkAppendArchive",
};

const QStringList kLoadProfileAfterMode = {
    "optCompleteNoFilter", "chkAddNewSub",        "DTPicker1",           "DTPicker2",
    "chkSplit",            "chkOverwriteFile",    "chkInclSubDirStruct", "chkResetArchiveBit",
    "chkShutdown",         "txtFTPdir",           "chkRunBefore",        "chkRunAfter",
    "txtPathBefore",       "txtCommandlineBefore", "txtPathAfter",       "txtCommandlineAfter",
    "cboDevices",          "cboWriteSpeed",       "chkUseCDRecorder",    "chkUseBurnProof",
    "chkInclRegistry",     "optRegistryTXT",      "optRegistryREG",      "chkInclOutlookE",
    "txtSourceSync",       "txtDestinySync",      "chkSyncBothDirections", "chkSyncSubDirs",
    "txtWaitSecondsBefore", "txtWaitSecondsAfter", "optWaitBefore0",     "optWaitBefore1",
    "optWaitBefore2",      "optWaitAfter3",       "optWaitAfter4",       "optWaitAfter5",
};

// txtPass is in neither key table, so FindKey returns null for it; callers must reach it by name,
// for example through ReadUser or ReadProfile.
const QStringList kPasswordKeys = {QStringLiteral("txtEncryptPassword"), QStringLiteral("txtFTPpassword"),
                                   QStringLiteral("txtPass")};

// Together with kSaveOnlyUserKeys this names every user key except chkSound.
const QStringList kLoadUserKeys = {
    "txtFTPserver", "txtFTPuser", "txtFTPpassword", "txtFTPrestoreDir", "txtFTPProxy", "txtFTPport",
    "chkProxy",     "chkSystray", "chkStartWithWindow", "txtSpareSpace", "chkWinOnTop",
};

const QStringList kSaveOnlyUserKeys = {"ProfileText", "chkProfileStandard"};

// Keys with numeric defaults and no level or kind, so they are not Key entries and FindKey never
// finds them; the numbers are kept as given.
const std::vector<PlacementKey>& PlacementKeys() {
    static const std::vector<PlacementKey> keys = {
        {"MainLeft", 1000.0f},
        {"MainTop", 1000.0f},
        {"MainWidth", 9730.0f},
        {"MainHeight", 7785.0f},
    };
    return keys;
}

// Finds a key by name regardless of case, for example "CHKSPLIT" yields the chkSplit entry; an
// unknown name yields nullptr.
const Key* FindKey(const QString& name) {
    // The keys by their case-folded names (a load looks up every key); of a
    // name both tables hold, the user-level one.
    static const QHash<QString, const Key*> byName = [] {
        // Built once by the static initializer; the stored pointers refer to the static vectors
        // above, which are never changed.
        QHash<QString, const Key*> keys;
        // User keys go in first, so on a clash the contains() check below keeps the user-level
        // entry; the two tables currently share no name.
        for (const auto* table : {&UserKeys(), &ProfileKeys()})
            for (const Key& k : *table) {
                const QString folded = QString::fromLatin1(k.name).toCaseFolded();
                if (!keys.contains(folded))
                    keys.insert(folded, &k);
            }
        return keys;
    }();
    // The argument is case-folded the same way as the stored names, so the lookup matches only
    // when the folded forms agree.
    return byName.value(name.toCaseFolded(), nullptr);
}

// Computed defaults are made at each call, so a Today default is the current date when the setting
// is read, not when the table was built.
QString DefaultText(const Key& key) {
    switch (key.from) {
    // For the computed sources the entry's literal (empty in the tables) is ignored.
    case DefaultFrom::ProgramFolder:
        return platform::ProgramFolder();
    case DefaultFrom::ProgramFolderTemp:
        return platform::ProgramFolder() + QStringLiteral("\\Temp");
    case DefaultFrom::Today:
        return vb::ShortDateText(vb::Date());
    case DefaultFrom::Literal:
        break;
    }
    // Reached only for Literal, through the break above.
    return QString::fromLatin1(key.literal);
}

// Every setting sits under NRV\<ProgramName>\<UserName>, so two users of one machine keep separate
// settings.
QString UserSettingsApp() {
    return QStringLiteral("NRV\\") + ProgramName + QStringLiteral("\\") + UserName;
}

// Example: profile "Standard" gives NRV\<ProgramName>\<UserName>\Standard.
QString ProfileSettingsApp(const QString& profile) { return UserSettingsApp() + QStringLiteral("\\") + profile; }

// Reads the combo box at every call, so a profile key is read from or written to whichever profile
// is shown at that moment; fMainForm must already exist.
QString ProfileSettingsApp() { return ProfileSettingsApp(fMainForm->cmbProfiles->Text()); }

// Any level other than User is treated as a profile level.
QString AppOf(Level level) { return level == Level::User ? UserSettingsApp() : ProfileSettingsApp(); }

// The default is computed even when a stored value exists, because GetSetting receives it as an
// argument.
QString ReadSetting(const Key& key) {
    return platform::GetSetting(AppOf(key.level), QString::fromLatin1(kSettings), QString::fromLatin1(key.name),
                                DefaultText(key));
}

// Counterpart of ReadSetting; the level picks the path just as it does for reading.
void WriteSetting(const Key& key, const QString& value) {
    platform::SaveSetting(AppOf(key.level), QString::fromLatin1(kSettings), QString::fromLatin1(key.name), value);
}

// By raw name, with no table entry, so the caller supplies the default, for keys such as txtPass
// that FindKey does not know.
QString ReadUser(const QString& key, const QString& defaultText) {
    return platform::GetSetting(UserSettingsApp(), QString::fromLatin1(kSettings), key, defaultText);
}

// Same as ReadUser, but under the path of the profile currently shown.
QString ReadProfile(const QString& key, const QString& defaultText) {
    return platform::GetSetting(ProfileSettingsApp(), QString::fromLatin1(kSettings), key, defaultText);
}

void WriteUser(const QString& key, const QString& value) {
    platform::SaveSetting(UserSettingsApp(), QString::fromLatin1(kSettings), key, value);
}

// Writes to the profile shown in the combo box at the time of the call, not the one that was
// loaded.
void WriteProfile(const QString& key, const QString& value) {
    platform::SaveSetting(ProfileSettingsApp(), QString::fromLatin1(kSettings), key, value);
}

}  // namespace settings
