// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// strace, for the tests that look at the order of a program's system calls or
// kill it at a chosen one. Empty when it is missing or may not trace here (a
// container without ptrace).
namespace testenv {

inline QString Strace() {
    static const QString usable = [] {
        const QString path = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (path.isEmpty())
            return QString();
        QProcess p;
        p.start(path, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? path
                                                                                                       : QString();
    }();
    return usable;
}

}  // namespace testenv
