// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A FAT file system of its own at a folder: a 16 MiB image made with
// mkfs.vfat and mounted with fusefat (root only; ok() is false, why() tells
// the reason, where it cannot be made). Unmounted at the end.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "support/TestEnv.h"

namespace testenv {

class FatMount {
public:
    explicit FatMount(const QString& where) : where_(where) {
        if (!isRoot()) {
            why_ = "mounting needs root";
            return;
        }
        const QString mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin", "/usr/bin"});
        const QString fuse = QStandardPaths::findExecutable("fusefat");
        if (mkfs.isEmpty() || fuse.isEmpty()) {
            why_ = "mkfs.vfat and fusefat are not installed";
            return;
        }
        image_ = where + ".img";
        QFile img(image_);
        if (!img.open(QIODevice::WriteOnly) || !img.resize(16 << 20)) {
            why_ = "no room for the image";
            return;
        }
        img.close();
        QDir().mkpath(where);
        if (QProcess::execute(mkfs, {image_}) != 0 || QProcess::execute(fuse, {"-o", "rw+", image_, where}) != 0) {
            why_ = "cannot mount a FAT image";
            return;
        }
        ok_ = true;
    }
    ~FatMount() {
        if (ok_)
            QProcess::execute("fusermount", {"-u", where_});
        if (!image_.isEmpty())
            QFile::remove(image_);
    }
    bool ok() const { return ok_; }
    const char* why() const { return why_; }

private:
    QString where_, image_;
    bool ok_ = false;
    const char* why_ = "";
};

}  // namespace testenv
