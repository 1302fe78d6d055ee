// SPDX-License-Identifier: GPL-3.0-or-later
// Open_Zip of the main window: names the archive of a ZIP run, finds the
// volumes that exist already, continues the last one or starts the next,
// brings an archive to append to into the temporary folder, and opens the
// working archive and its log.
#include "common/Globals.h"
#include "common/NRV_ErrorLog.h"
#include "common/NRV_File_Dir.h"
#include "common/RunOutcome.h"
#include "crypto/ArchiveKey.h"
#include "crypto/clsBlowfish.h"
#include "destinations/NRV_InetFTP.h"
#include "destinations/Vaultora_CDWriterXP.h"
#include "platform/Delivery.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/HostFiles.h"
#include "platform/ZipArchiveComponent.h"
#include "run/ArchiveNaming.h"
#include "run/ArchivePaths.h"
#include "run/ProgramEnd.h"
#include "run/RunDisplay.h"
#include "run/Vaultora_Disk.h"
#include "ui/frmMain_BackUp.h"
#include "vb/Clock.h"
#include "vb/Conversions.h"
#include "vb/DoEvents.h"
#include "vb/ErrorHandling.h"
#include "vb/FileNumbers.h"
#include "vb/Strings.h"

using namespace run_display;

namespace {

// Windows paths are compared without regard to case, so C:\A.zip and c:\a.ZIP count as the same
// file.
bool SamePathText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A symbolic link under a working file's name goes before the file is made.
void RemoveLinkAt(const QString& windowsPath) {
    // A failure to resolve or remove the link is swallowed, and the file is then made or opened as
    // it would be otherwise.
    vb::Quiet([&] { platform::RemoveHostLink(platform::HostPathOrRaise(windowsPath)); });
}

}  // namespace

QString frmMain_BackUp::ArchiveKey() const {
    return ArchiveKeyFor(txtEncryptPassword->Text());
}

// When decrypting in place (inPath equal to outPath), the file is not prepared again, as on the
// FTP path, which prepared it before fetching. A failure to prepare returns false without
// decrypting.
bool frmMain_BackUp::DecryptArchive(const QString& inPath, const QString& outPath) {
    // The archive in the clear is for its owner's eyes only.
    if (!SamePathText(inPath, outPath) &&
        !vb::Quiet([&] { platform::PreparePrivateFile(platform::HostPathOrRaise(outPath), true); }))
        return false;
    // Cypher is set only for the length of the call, so cypher_Progress can report progress. It is
    // deleted and reset right after.
    Cypher = new clsBlowfish(this);
    connect(Cypher, &clsBlowfish::Progress, this, &frmMain_BackUp::cypher_Progress);
    const bool ok = Cypher->DecryptFile(inPath, outPath, true, ArchiveKey(), false);
    delete Cypher;
    Cypher = nullptr;
    return ok;
}

bool frmMain_BackUp::Open_Zip(bool NewVolume) {
    vb::Handler h(QStringLiteral("Open_Zip of Formular frmMain_BackUp"));
    QString pattern;  // the search pattern for existing volumes
    bool result = false;

    // Read once: every name built below, and each .cry suffix, follows this setting.
    const bool encrypt = chkEncrypt->Value() == 1;
    // The log follows the temp path. When encrypting, ArchiveName also gets .cry, e.g. X__2.zip
    // becomes X__2.zip.cry, with the log at X__2.zip.cry.log in the temp folder.
    auto setLogPath = [&] {
        if (encrypt) {
            ArchiveLogPath = ArchiveTempPath + QStringLiteral(".cry.log");
            ArchiveName += QStringLiteral(".cry");
        } else {
            ArchiveLogPath = ArchiveTempPath + QStringLiteral(".log");
        }
    };
    auto baseName = [&] {
        return archive_naming::BaseName(cmbProfiles->Text(), SelectedArchivePeriod(), vb::Date());
    };
    // The volume number after n: 0 gives 1, and 3 gives 4.
    auto nextNumber = [](int n) { return int(vb::CInt(double(n) + 1)); };

    const bool ok = h.Try([&] {
        h.Erl = 1;
        Refresh();
        vb::DoEvents();

        // FirstNaming goes to BuildNames for a new volume or to Opening to append. NextVolume goes
        // to BuildNames, BuildNames to Opening, and Opening to Done. Opening goes back to
        // NextVolume when an existing archive will not open, and a failed append step also falls
        // back to NextVolume.
        enum class At { FirstNaming, NextVolume, BuildNames, Opening, Done };
        At at = At::FirstNaming;
        int highest = 0;
        // A volume change runs Zip_Copy(true, false) first. When the program has ended meanwhile,
        // the lambda returns with result still false.
        if (NewVolume) {
            h.Erl = 2;
            Zip_Copy(true, false);
            if (ProgramEnded())
                return;
            at = At::NextVolume;
        }

        while (at != At::Done) {
            switch (at) {
            case At::FirstNaming: {
                h.Erl = 3;
                const QString base = baseName();
                ArchiveName = base;
                ArchiveDestPath = BackupDestination + QLatin1Char('\\') + base;
                ArchiveTempPath = BackupTempPath + QLatin1Char('\\') + base;
                h.Erl = 4;
                setLogPath();
                h.Erl = 5;
                CreateDirectoryStruct(BackupTempPath);
                Status(299);

                // the highest volume that exists already
                h.Erl = 6;
                highest = 0;
                // ArchiveDestPath ends in ".zip", which is cut by its 4 characters: ...\X.zip
                // becomes ...\X__*.zip, or ...\X__*.zip.cry when encrypting.
                pattern = vb::Left(ArchiveDestPath, ArchiveDestPath.size() - 4) + QStringLiteral("__*.zip");
                if (encrypt)
                    pattern += QStringLiteral(".cry");
                // A name found is a volume of this profile only when it is
                // the profile's stem, "__", digits and the suffix, letter for
                // letter: a profile name may hold "__", "#", "[", "?" or "*".
                const QString stem = sParseFile(vb::Left(ArchiveDestPath, ArchiveDestPath.size() - 4));
                const QString suffix = encrypt ? QStringLiteral(".zip.cry") : QStringLiteral(".zip");
                auto volumeOf = [&](const QString& name) { return archive_naming::ListedVolume(name, stem, suffix); };
                // For a local or disc destination, each listed name's number can only raise
                // highest. A failure while listing is swallowed by vb::Quiet, leaving what was
                // found so far.
                if (chkMedia->Value() == 1) {
                    h.Erl = 7;
                    PlayClip(QStringLiteral("newfiletree.avi"));
                    Refresh();
                    if (chkUseCDRecorder->Value() != 1)
                        CreateDirectoryStruct(BackupDestination);
                    vb::Quiet([&] {
                        // A disc is numbered after the archives of its last session.
                        if (chkUseCDRecorder->Value() == 1) {
                            for (const QString& name : CdDiscFiles(sParseFile(pattern)))
                                highest = std::max(highest, volumeOf(name));
                            return;
                        }
                        // Dir(pattern, ...) starts the search, and each Dir() without arguments
                        // returns the next match, empty at the end.
                        for (QString name = platform::Dir(pattern, platform::vbNormal); !name.isEmpty();
                             name = platform::Dir()) {
                            highest = std::max(highest, volumeOf(name));
                        }
                    });
                    StopClip();
                }
                // The server is searched only when no media destination is chosen. The pattern is
                // cut to its file name for the server.
                if (chkFTP->Value() == 1 && chkMedia->Value() == 0) {
                    h.Erl = 8;
                    PlayClip(QStringLiteral("earthspin.avi"));
                    Refresh();
                    txtZipArchive->setText(QStringLiteral("ftp:// ... ") + txtFTPdir->Text() + QStringLiteral(" ..."));
                    if (encrypt)
                        txtZipArchive->setText(txtZipArchive->Text() + QStringLiteral(".cry"));
                    pattern = sParseFile(pattern);
                    QString subFolder;
                    bool flag = true;
                    // A failed connection check leaves result false. The return leaves the whole
                    // Try lambda, not just the switch, so Open_Zip returns false without the final
                    // WriteLog.
                    if (!FTPtest_connection(subFolder, flag)) {
                        ReportCouldNotRun(h.label(), 8, FtpLastFailure().code,
                                          FtpFailureText(QStringLiteral("connection check before appending")));
                        SetLog(LangText(141));
                        StopClip();
                        Refresh();
                        platform::MsgBox(LangText(141), platform::vbCritical, LangText(109));
                        platform::MsgBox(LangText(249) + vb::vbCrLf + LangText(174), platform::vbCritical,
                                         LangText(23));
                        vb::DoEvents();
                        result = false;
                        at = At::Done;
                        return;
                    }
                    // The highest volume's own listed name is kept in ArchiveName, because it is
                    // the remote file fetched when appending.
                    for (int k = 0; k < lstServerFiles->ListCount(); ++k) {
                        const QString listed = lstServerFiles->List(k);
                        const int number = volumeOf(listed);
                        if (number > highest) {
                            highest = number;
                            ArchiveName = listed;
                        }
                    }
                }

                // continue the last volume, or start the next one
                h.Erl = 9;
                // With an existing volume the paths move to it, e.g. highest 3 turns ...\X.zip
                // into ...\X__3.zip, and the temp path takes the same file name.
                if (highest > 0) {
                    Status(102);
                    ArchiveDestPath = vb::Left(ArchiveDestPath, ArchiveDestPath.size() - 4) + QStringLiteral("__") +
                                      QString::number(highest) + QStringLiteral(".zip");
                    ArchiveTempPath = BackupTempPath + QLatin1Char('\\') + sParseFile(ArchiveDestPath);
                }
                h.Erl = 10;
                // Without appending, the next number is taken and the names are rebuilt: volumes 1
                // to 3 found gives 4, and none found gives 1.
                if (chkAppendArchive->Value() == 0) {
                    highest = nextNumber(highest);
                    at = At::BuildNames;
                    break;
                }
                // Appending goes on to Opening unless a step below sends it to NextVolume.
                at = At::Opening;
                if (chkMedia->Value() == 1) {
                    h.Erl = 11;
                    PlayClip(QStringLiteral("copy_from_sourcesafe.avi"));
                    Refresh();
                    if (encrypt) {
                        h.Erl = 12;
                        const QString found = ArchiveDestPath + QStringLiteral(".cry");
                        txtZipArchive->setText(found);
                        // A missing archive is not an error here: Opening then creates it under
                        // the temp name.
                        if (FileExists(found)) {
                            // The one file the delivery may replace.
                            appendingTo_ = platform::IdentityOf(platform::HostPathOrRaise(found));
                            // The encrypted archive is copied to the temp folder as .cry and
                            // decrypted into ArchiveTempPath. Both files are noted as the run's
                            // own.
                            const QString copy = ArchiveTempPath + QStringLiteral(".cry");
                            NoteWorkFile(copy);
                            NoteWorkFile(ArchiveTempPath);
                            platform::FileCopy(found, copy);
                            // An archive that cannot be decrypted is left as it is, and a new
                            // volume is started instead.
                            if (!DecryptArchive(copy, ArchiveTempPath)) {
                                platform::MsgBox(LangText(302), platform::vbCritical, LangText(16));
                                at = At::NextVolume;
                                break;
                            }
                        }
                    } else {
                        h.Erl = 13;
                        txtZipArchive->setText(ArchiveDestPath);
                        if (FileExists(ArchiveDestPath)) {
                            appendingTo_ = platform::IdentityOf(platform::HostPathOrRaise(ArchiveDestPath));
                            NoteWorkFile(ArchiveTempPath);
                            platform::FileCopy(ArchiveDestPath, ArchiveTempPath);
                            platform::PreparePrivateFile(platform::HostPathOrRaise(ArchiveTempPath), false);
                        }
                    }
                    h.Erl = 14;
                    const QString destLog =
                        ArchiveDestPath + (encrypt ? QStringLiteral(".cry.log") : QStringLiteral(".log"));
                    // The destination's log is copied only when logging is on and the log exists,
                    // so Opening appends the new lines to it.
                    if (chkWriteLog->Value() == 1 && FileExists(destLog)) {
                        appendingLogTo_ = platform::IdentityOf(platform::HostPathOrRaise(destLog));
                        NoteWorkFile(ArchiveLogPath);
                        platform::FileCopy(destLog, ArchiveLogPath);
                    }
                    StopClip();
                }
                if (chkFTP->Value() == 1 && chkMedia->Value() == 0) {
                    h.Erl = 15;
                    PlayClip(QStringLiteral("ftpdownload.avi"));
                    Refresh();
                    QString subFolder;
                    // remote is the highest volume's name found on the server, or the base name
                    // when none was listed.
                    QString remote = ArchiveName;
                    QString localFolder = sParsePath(ArchiveTempPath);
                    QString localName = sParseFile(ArchiveTempPath);
                    // The fetched archive is for its owner's eyes only, from
                    // its first byte (the download keeps the file's mode).
                    NoteWorkFile(ArchiveTempPath);
                    platform::PreparePrivateFile(platform::HostPathOrRaise(ArchiveTempPath), true);
                    // A download that fails starts a new volume instead of appending.
                    if (!FTPretrieve_files(subFolder, remote, localFolder, localName)) {
                        at = At::NextVolume;
                        break;
                    }
                    h.Erl = 16;
                    txtZipArchive->setText(QStringLiteral("... ") + txtFTPdir->Text() + QLatin1Char('\\') + ArchiveName);
                    // Decrypted in place: with both paths the same, DecryptArchive does not
                    // prepare the file again.
                    if (encrypt && !DecryptArchive(ArchiveTempPath, ArchiveTempPath)) {
                        platform::MsgBox(LangText(302), platform::vbCritical, LangText(16));
                        at = At::NextVolume;
                        break;
                    }
                    h.Erl = 17;
                    if (chkWriteLog->Value() == 1) {
                        QString remoteLog = ArchiveName + QStringLiteral(".log");
                        QString logFolder = sParsePath(ArchiveLogPath);
                        QString logName = sParseFile(ArchiveLogPath);
                        NoteWorkFile(ArchiveLogPath);
                        platform::PreparePrivateFile(platform::HostPathOrRaise(ArchiveLogPath), true);
                        // The log fetch's result is not checked, so an archive fetched without its
                        // log is still appended to.
                        FTPretrieve_files(subFolder, remoteLog, logFolder, logName);
                    }
                    StopClip();
                }
                break;
            }

            case At::NextVolume:
                // the volume after the working archive's
                h.Erl = 19;
                Status(106);
                h.Erl = 20;
                // (a working archive without a volume number is followed by 1)
                highest = nextNumber(archive_naming::VolumeNumber(ArchiveTempPath));
                at = At::BuildNames;
                break;

            case At::BuildNames: {
                h.Erl = 22;
                // A new volume replaces nothing at the destination.
                appendingTo_ = {};
                appendingLogTo_ = {};
                // The name comes from the profile's base name and the chosen number, e.g. volume 4
                // after volumes 1 to 3.
                const QString volume = archive_naming::VolumeName(baseName(), highest);
                ArchiveName = volume;
                ArchiveDestPath = BackupDestination + QLatin1Char('\\') + volume;
                ArchiveTempPath = BackupTempPath + QLatin1Char('\\') + volume;
                setLogPath();
                h.Erl = 23;
                // The archive box shows the temp path for media or email runs, and the FTP folder
                // form for FTP-only runs.
                if (chkMedia->Value() == 1 || chkSendEmail->Value() == 1)
                    txtZipArchive->setText(ArchiveTempPath);
                if (chkFTP->Value() == 1 && chkMedia->Value() == 0)
                    txtZipArchive->setText(QStringLiteral("... ") + txtFTPdir->Text() + QLatin1Char('\\') + ArchiveName);
                at = At::Opening;
                break;
            }

            case At::Opening: {
                h.Erl = 25;
                Status(105);
                h.Erl = 26;
                // ZipArchive must exist. The previous archive and log file are closed, and a fresh
                // file number is taken for the log.
                if (!ZipArchive)
                    vb::Raise(vb::errObjectNotSet);
                ZipArchive->Close();
                vb::Close(LogFileNo);
                LogFileNo = qint16(vb::FreeFile());
                h.Erl = 27;
                // A link under the archive's name is removed, never written through.
                RemoveLinkAt(ArchiveTempPath);
                // What the run makes here is its own to delete; a file that
                // was there before (and not brought in by the run) is not.
                if (!FileExists(ArchiveTempPath))
                    NoteWorkFile(ArchiveTempPath);
                if (chkWriteLog->Value() == 1 && !FileExists(ArchiveLogPath))
                    NoteWorkFile(ArchiveLogPath);
                // An archive that exists, whether continued or fetched, is opened. One that will
                // not open is reported and logged, and the run moves to the next volume.
                if (FileExists(ArchiveTempPath)) {
                    vb::Handler openProblem(QStringLiteral("Open_Zip ziparchive_problem of Formular frmMain_BackUp"));
                    openProblem.Erl = 27;
                    if (!openProblem.Try([&] { ZipArchive->Open(ArchiveTempPath); })) {
                        platform::MsgBox(LangText(107) + vb::vbCrLf + LangText(108), platform::vbCritical,
                                         LangText(109));
                        WriteLog(BackupDestination, BackupTempPath, ArchiveTempPath, ArchiveDestPath, {}, {}, {}, {},
                                 {}, {});
                        at = At::NextVolume;
                        break;
                    }
                } else {
                    h.Erl = 28;
                    // A new archive is created empty under the temp name and given the archive
                    // comment.
                    Status(106);
                    ZipArchive->Close();
                    ZipArchive->Create(ArchiveTempPath);
                    ZipArchive->SetComment(archive_naming::Comment());
                }
                h.Erl = 29;
                // The per-volume count starts at 0, while CurrentZipSize starts from the file's
                // length, so an appended volume counts the bytes it already holds.
                storedInVolume_ = 0;
                CurrentZipSize = double(platform::FileLen(ArchiveTempPath));
                h.Erl = 30;
                if (chkMedia->Value() == 1)
                    txtZipArchive->setText(ArchiveDestPath + (encrypt ? QStringLiteral(".cry") : QString()));
                h.Erl = 31;
                if (chkWriteLog->Value() == 1) {
                    // The log is made private before it is opened for appending, whether it was
                    // copied, fetched or is new.
                    platform::PreparePrivateFile(platform::HostPathOrRaise(ArchiveLogPath), false);
                    vb::Open(ArchiveLogPath, vb::OpenMode::Append, LogFileNo);
                }
                h.Erl = 32;
                vb::DoEvents();
                result = true;
                at = At::Done;
                break;
            }

            case At::Done:
                break;
            }
        }
    });
    // Only a raised error lands here: the clip stops and the search pattern is passed to WriteLog.
    if (!ok) {
        StopClip();
        WriteLog(pattern, {}, {}, {}, {}, {}, {}, {}, {}, {});
        return false;
    }
    return result;
}

int frmMain_BackUp::SelectedArchivePeriod() const {
    // optArchive(1) gives weekly and optArchive(2) monthly. Any other choice, including none,
    // gives daily.
    if (optArchive(1)->Value())
        return archive_naming::Weekly;
    if (optArchive(2)->Value())
        return archive_naming::Monthly;
    return archive_naming::Daily;
}
