// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/NRV_FileSplit.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/HostNames.h"
#include "common/NRV_File_Dir.h"
#include "platform/FileSystem.h"
#include "platform/HostFiles.h"
#include "platform/PathResolver.h"
#include "platform/WorkJournal.h"
#include "vb/Cp1252.h"
#include "vb/ErrorHandling.h"
#include "vb/VbError.h"

namespace {

// Appended to each handler's procedure name, giving e.g. "SplitFiles of Modul NRV_FileSplit".
const QString kModule = QStringLiteral(" of Modul NRV_FileSplit");

// Bytes moved per read: a piece may be hundreds of megabytes, the buffer
// need not be.
constexpr qint64 kChunk = qint64(8) << 20;

// A file descriptor that is closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes and reports the result of close (a late write error shows here).
    bool close() {
        const int fd = fd_;
        // fd_ is cleared before ::close, so the destructor never closes the number a second time,
        // even when close fails.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Reads up to `n` bytes; fewer only at the end of the file. Raises on a
// read error.
qint64 readUpTo(int fd, char* buf, qint64 n) {
    qint64 got = 0;
    while (got < n) {
        // ::read may return fewer bytes than asked before the end. The loop repeats until n bytes
        // have arrived or a read returns 0, and it retries on EINTR.
        const ssize_t r = ::read(fd, buf + got, size_t(n - got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            platform::RaiseErrno(errno, true);
        }
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

void writeAll(int fd, const char* buf, qint64 n) {
    qint64 done = 0;
    while (done < n) {
        // ::write may take only part of the buffer. The rest goes out in further calls, and EINTR
        // is retried.
        const ssize_t w = ::write(fd, buf + done, size_t(n - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            platform::RaiseErrno(errno, false);
        }
        done += w;
    }
}

// A file written under a hidden temporary name in its folder and renamed onto
// its name once complete; removed again when it is not committed.
class PendingFile {
public:
    PendingFile(const QString& folderHost, const QString& finalHost) : final_(finalHost) {
        // mkostemp replaces the six X's with a unique suffix and creates the file with mode 0600.
        // The template buffer then holds the real name.
        tmpl_ = platform::HostBytes(folderHost) + "/.vaultora-piece-XXXXXX";
        fd_.reset(::mkostemp(tmpl_.data(), O_CLOEXEC));
        if (fd_.get() < 0) {
            // Cleared so that the destructor does not unlink a name that was never created.
            tmpl_.clear();
            platform::RaiseErrno(errno, false);
        }
        // The run's own: the run after a killed one removes it.
        platform::WorkJournal::NoteFile(platform::HostText(tmpl_));
        ::fchmod(fd_.get(), 0666 & ~currentUmask());
    }
    ~PendingFile() {
        // An uncommitted file is closed and unlinked here, so a failure anywhere during writing
        // leaves no temporary file behind.
        fd_.reset();
        if (!tmpl_.isEmpty())
            ::unlink(tmpl_.constData());
    }
    int fd() const { return fd_.get(); }
    // Flushes to disk, closes and renames onto the final name.
    void commit() {
        // EINVAL from fsync means the descriptor cannot be synced, which is not counted as a
        // failure.
        if (::fsync(fd_.get()) != 0 && errno != EINVAL)
            platform::RaiseErrno(errno, false);
        if (!fd_.close())
            platform::RaiseErrno(errno, false);
        if (::rename(tmpl_.constData(), platform::HostBytes(final_).constData()) != 0)
            platform::RaiseErrno(errno, false);
        // rename replaces any file under the final name in one step. Clearing tmpl_ afterwards
        // keeps the destructor from unlinking.
        tmpl_.clear();
        platform::NoteEntryCreated(final_);
    }

private:
    static mode_t currentUmask() {
        // The umask can only be read by setting it, so it is set to 0 and restored at once. With
        // umask 022, a piece gets 0644 rather than mkostemp's 0600.
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }
    QString final_;
    QByteArray tmpl_;
    Fd fd_;
};

QByteArray toAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Each character becomes its Windows-1252 byte. One with no such byte is written as '?', so
    // the batch file stays single-byte.
    for (const QChar c : text) {
        const int b = vb::UnicodeToCp1252(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

}  // namespace

// Example for "a.dat" and 3 pieces: COPY /B "a.dat.1"+"a.dat.2"+"a.dat.3", with no target, joins
// into the first piece. The other pieces are deleted, REN "a.dat.1" "a.dat" restores the name, and
// the batch deletes itself.
QByteArray RejoinBatchText(const QString& name, qint32 pieces) {
    const QString q = QStringLiteral("\"");
    const QString crlf = QStringLiteral("\r\n");
    auto piece = [&](qint32 i) { return q + name + QLatin1Char('.') + QString::number(i) + q; };
    QString text;
    text += QStringLiteral("@ECHO OFF") + crlf;
    text += QStringLiteral("ECHO Joining Files...") + crlf;
    // An older joined file is deleted first, because REN fails when its target name exists.
    text += QStringLiteral("IF EXIST ") + q + name + q + QStringLiteral(" DEL ") + q + name + q + crlf;
    // With a single piece there is nothing to join, and only the REN below is needed.
    if (pieces >= 2) {
        QString copy = QStringLiteral("COPY /B ") + piece(1);
        for (qint32 i = 2; i <= pieces; ++i)
            copy += QLatin1Char('+') + piece(i);
        text += copy + crlf;
        for (qint32 i = 2; i <= pieces; ++i)
            text += QStringLiteral("DEL ") + piece(i) + crlf;
    }
    text += QStringLiteral("REN ") + piece(1) + QLatin1Char(' ') + q + name + q + crlf;
    text += QStringLiteral("DEL ") + q + name + QStringLiteral(".bat") + q + crlf;
    text += QStringLiteral("ECHO Done!") + crlf;
    return toAnsi(text);
}

bool SplitFiles(const QString& source, const QString& destFolder, qint32 pieceSize) {
    vb::Handler h(QStringLiteral("SplitFiles") + kModule);
    return h.Guard(false, [&] {
        h.Erl = 1;
        // A piece size under 1 byte could never advance, so it raises an invalid call.
        if (pieceSize < 1)
            vb::Raise(vb::errInvalidCall);
        const QString name = DetermineFilename(source);
        const QString sourcePath = DetermineDirectory(source) + name;

        // The source is opened for reading only: a file that is gone is not
        // created again, and a read-only file can be split as well.
        h.Erl = 2;
        const QString sourceHost = platform::HostPathOrRaise(sourcePath);
        // Only a regular file is split. A folder, or an entry that is gone, is raised as missing.
        if (platform::StatHost(sourceHost).kind != platform::EntryKind::File)
            platform::RaiseMissing(sourceHost);
        Fd in(::open(platform::HostBytes(sourceHost).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (in.get() < 0)
            platform::RaiseErrno(errno, true);

        // The buffer is the smaller of the piece size and kChunk, so a 100-byte piece needs only a
        // 100-byte buffer.
        std::vector<char> buffer(size_t(std::min<qint64>(pieceSize, kChunk)));
        const qint64 chunk = qint64(buffer.size());

        h.Erl = 3;
        // The first chunk is read before the destination is touched, so a source that cannot be
        // read creates no folder.
        qint64 got = readUpTo(in.get(), buffer.data(), std::min<qint64>(chunk, pieceSize));

        h.Erl = 4;
        CreateDirectoryStruct(destFolder);
        const QString folderHost = platform::HostPathOrRaise(destFolder);
        if (platform::StatHost(folderHost).kind != platform::EntryKind::Folder)
            vb::Raise(vb::errPathNotFound);

        qint32 k = 1;
        while (got > 0) {
            h.Erl = 5;
            const QString pieceName = name + QLatin1Char('.') + QString::number(k);
            const QString piecePath = destFolder + QLatin1Char('\\') + pieceName;
            if (FileExists(piecePath))
                platform::Kill(piecePath);

            h.Erl = 6;
            // Each piece is written under a temporary name in the destination folder, and only
            // becomes name.k on commit.
            PendingFile piece(folderHost, folderHost + QLatin1Char('/') + pieceName);
            qint64 inPiece = 0;
            while (got > 0) {
                writeAll(piece.fd(), buffer.data(), got);
                inPiece += got;
                if (inPiece >= pieceSize) {
                    got = 0;
                    break;
                }
                // Reads are capped at what the piece still lacks, so inPiece lands exactly on
                // pieceSize. Example: with pieceSize 10 MiB and an 8 MiB chunk, reads of 8 MiB
                // then 2 MiB fill piece 1.
                got = readUpTo(in.get(), buffer.data(), std::min<qint64>(chunk, pieceSize - inPiece));
            }
            h.Erl = 7;
            piece.commit();

            h.Erl = 8;
            // The next piece's first read happens after the commit, and a result of 0 ends the
            // outer loop. A 25 MiB file in 10 MiB pieces gives name.1 and name.2 at 10 MiB each
            // and name.3 at 5 MiB, with k ending at 4.
            got = readUpTo(in.get(), buffer.data(), std::min<qint64>(chunk, pieceSize));
            if (k == 32767)
                vb::Raise(vb::errOverflow);   // the piece number is a 16-bit integer
            ++k;
        }
        in.reset();

        h.Erl = 9;
        const QString batchName = name + QStringLiteral(".bat");
        // k was incremented after each piece, so k - 1 is the piece count. An empty source writes
        // no piece and passes 0.
        const QByteArray batch = RejoinBatchText(name, k - 1);
        PendingFile bat(folderHost, folderHost + QLatin1Char('/') + batchName);
        writeAll(bat.fd(), batch.constData(), batch.size());
        bat.commit();
        return true;
    });
}

// Everything up to and including the last backslash: C:\Data\x.txt gives C:\Data\, and a path
// without one gives an empty string.
QString DetermineDirectory(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

// The part after the last backslash: C:\Data\x.txt gives x.txt, and a path without one is returned
// whole.
QString DetermineFilename(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}
