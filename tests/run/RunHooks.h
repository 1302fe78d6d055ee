// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ways for a test to act in the middle of a file being stored by a run: the
// run lets events run between the blocks of a large file, and a repeating
// timer of the test sees there which file the program has open.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "ZipRunFixture.h"
#include "platform/ZipArchiveState.h"

namespace runhooks {

// The host path of a file this process has open for reading only (as the
// archive reads a file it stores; a splitter writing it has it open
// otherwise) whose path ends with `ending`; "" when there is none.
inline QString OpenForReading(const QByteArray& ending) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return {};
    QString found;
    while (const dirent* d = ::readdir(fds)) {
        if (d->d_name[0] == '.')
            continue;
        char target[4096];
        const QByteArray link = QByteArray("/proc/self/fd/") + d->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        const QByteArray path(target, n > 0 ? int(n) : 0);
        if (path.isEmpty() || !path.endsWith(ending))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + QString::fromLatin1(d->d_name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("flags:") && (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE) == O_RDONLY)
                found = QFile::decodeName(path);
    }
    ::closedir(fds);
    return found;
}

// Calls `act` once with the file's host path, from the events that run while
// a file whose path ends with `ending` is open for reading by the program
// (that is, while it is being stored).
class WhileReading {
public:
    WhileReading(const QString& ending, std::function<void(const QString&)> act)
        : ending_(QFile::encodeName(ending)), act_(std::move(act)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const QString path = OpenForReading(ending_);
            if (path.isEmpty())
                return;
            timer_.stop();
            acted_ = true;
            act_(path);
        });
        timer_.start();
    }
    bool acted() const { return acted_; }

    // The ending of a file's path as the system gives it.
    static QString Whole(const QString& host) { return QFileInfo(host).canonicalFilePath(); }

private:
    QByteArray ending_;
    std::function<void(const QString&)> act_;
    QTimer timer_;
    bool acted_ = false;
};

// A ZIP run that reads its files itself, not ahead on workers: what a test
// does while a file is open for reading happens while the run stores it.
class RunReadsItselfTest : public ziprun::ZipRunTest {
protected:
    void SetUp() override {
        ZipRunTest::SetUp();
        threads_ = platform::ZipArchiveState::readAheadThreads();
        platform::ZipArchiveState::setReadAhead(0, size_t(128) << 20);
    }
    void TearDown() override {
        platform::ZipArchiveState::setReadAhead(threads_, size_t(128) << 20);
        ZipRunTest::TearDown();
    }

private:
    int threads_ = 0;
};

}  // namespace runhooks
