// SPDX-License-Identifier: GPL-3.0-or-later
// What copy mode and the synchronisation deliver is on the disk before the
// run builds on it: the built program, run under strace, syncs every copy
// before it takes its target's name (replacing an older copy or not) and
// syncs the copy's folder before the settings database commits anything
// durably after it (the archive flags of the copies' sources among it).
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <map>
#include <set>

#include "platform/Database.h"
#include "platform/FileSystem.h"
#include "run/SavedRunTest.h"

using namespace ziprun;

namespace {

// The events of a trace that the order is about, with the line each began
// and ended on (a call another thread interrupted is split over two lines).
struct Traced {
    enum Kind { FileSync, FolderSync, DatabaseSync, Named } kind;
    QString path;   // what was synced, or the name a copy took
    QString from;   // a named copy: the file it was before (its working name)
    int began = 0, ended = 0;
};

class TraceOrder {
public:
    TraceOrder(const QString& log, const QString& database) {
        const QStringList lines = QString::fromUtf8(testenv::readFile(log)).split(QLatin1Char('\n'));
        static const QRegularExpression head(QStringLiteral("^(\\d+) +(.*)$"));
        static const QRegularExpression resumed(QStringLiteral("^<\\.\\.\\. \\w+ resumed>(.*)$"));
        static const QRegularExpression fdPath(QStringLiteral("(\\d+)<([^>]*)>"));
        QHash<QString, std::pair<QString, int>> pending;   // pid -> the call begun, its line
        QHash<QString, QHash<QString, QString>> fds;       // pid -> fd -> path
        for (int i = 0; i < lines.size(); ++i) {
            const auto m = head.match(lines[i]);
            if (!m.hasMatch())
                continue;
            const QString pid = m.captured(1);
            QString call = m.captured(2);
            int began = i;
            if (call.endsWith(QLatin1String(" <unfinished ...>"))) {
                pending[pid] = {call.chopped(17), i};
                continue;
            }
            if (const auto r = resumed.match(call); r.hasMatch()) {
                if (!pending.contains(pid))
                    continue;
                began = pending[pid].second;
                call = pending.take(pid).first + r.captured(1);
            }
            for (auto it = fdPath.globalMatch(call); it.hasNext();) {
                const auto f = it.next();
                fds[pid][f.captured(1)] = f.captured(2);
            }
            static const QRegularExpression succeeded(QStringLiteral("\\)\\s*=\\s*0$"));
            if (!succeeded.match(call).hasMatch())
                continue;
            const QStringList args = Arguments(call);
            const QString name = call.left(call.indexOf(QLatin1Char('(')));
            auto pathOf = [&](const QString& arg) {
                const auto f = fdPath.match(arg);
                return f.hasMatch() ? f.captured(2) : Unquoted(arg);
            };
            if (name == QLatin1String("fsync") || name == QLatin1String("fdatasync")) {
                const QString path = pathOf(args.value(0));
                const Traced::Kind kind = path.startsWith(database) ? Traced::DatabaseSync
                                          : QFileInfo(path).isDir()  ? Traced::FolderSync
                                                                     : Traced::FileSync;
                events.push_back({kind, path, {}, began, i});
            } else if (name == QLatin1String("rename")) {
                events.push_back({Traced::Named, Unquoted(args.value(1)), Unquoted(args.value(0)), began, i});
            } else if (name == QLatin1String("renameat") || name == QLatin1String("renameat2")) {
                events.push_back({Traced::Named, Unquoted(args.value(3)), Unquoted(args.value(1)), began, i});
            } else if (name == QLatin1String("linkat")) {
                // A file made without a name gets one: directly, or through
                // its entry in /proc.
                QString from = pathOf(args.value(0));
                if (args.value(1).startsWith(QLatin1String("\"/proc/self/fd/")))
                    from = fds[pid].value(Unquoted(args.value(1)).mid(14));
                events.push_back({Traced::Named, Unquoted(args.value(3)), from, began, i});
            }
        }
    }

    // The names copies took below `root`.
    std::vector<Traced> NamedBelow(const QString& root) const {
        std::vector<Traced> out;
        for (const Traced& e : events)
            if (e.kind == Traced::Named && e.path.startsWith(root + QLatin1Char('/')))
                out.push_back(e);
        return out;
    }

    // Each copy was synced, under its working name, before it took its name.
    QStringList NamedUnsynced(const std::vector<Traced>& named) const {
        QStringList faults;
        for (const Traced& n : named) {
            const bool synced = std::any_of(events.begin(), events.end(), [&](const Traced& e) {
                return e.kind == Traced::FileSync && e.path == n.from && e.ended < n.began;
            });
            if (!synced)
                faults << n.path + QStringLiteral(" (from ") + n.from + QLatin1Char(')');
        }
        return faults;
    }

    // Each copy's folder was synced after it took its name and before the
    // next durable commit of the database; with `atAll`, also when no commit
    // followed.
    QStringList FoldersUnsynced(const std::vector<Traced>& named, bool atAll) const {
        QStringList faults;
        for (const Traced& n : named) {
            const QString folder = n.path.left(n.path.lastIndexOf(QLatin1Char('/')));
            int commit = std::numeric_limits<int>::max();
            for (const Traced& e : events)
                if (e.kind == Traced::DatabaseSync && e.began > n.ended)
                    commit = std::min(commit, e.began);
            const bool synced = std::any_of(events.begin(), events.end(), [&](const Traced& e) {
                return e.kind == Traced::FolderSync && e.path == folder && e.began > n.ended && e.ended < commit;
            });
            if (!synced && (atAll || commit != std::numeric_limits<int>::max()))
                faults << n.path;
        }
        return faults;
    }

    bool CommitAfter(const std::vector<Traced>& named) const {
        int last = 0;
        for (const Traced& n : named)
            last = std::max(last, n.ended);
        return std::any_of(events.begin(), events.end(),
                           [&](const Traced& e) { return e.kind == Traced::DatabaseSync && e.began > last; });
    }

    std::vector<Traced> events;

private:
    // The arguments of a call as written, split at the commas outside quotes
    // and brackets.
    static QStringList Arguments(const QString& call) {
        QStringList args;
        QString current;
        int depth = 0;
        bool quoted = false;
        const qsizetype open = call.indexOf(QLatin1Char('('));
        for (qsizetype i = open + 1; i < call.size(); ++i) {
            const QChar c = call[i];
            if (quoted) {
                current += c;
                if (c == QLatin1Char('\\') && i + 1 < call.size())
                    current += call[++i];
                else if (c == QLatin1Char('"'))
                    quoted = false;
                continue;
            }
            if (c == QLatin1Char('"'))
                quoted = true;
            else if (c == QLatin1Char(')') && depth == 0)
                break;
            else if (QStringView(u"<{[(").contains(c))
                ++depth;
            else if (QStringView(u">}])").contains(c))
                --depth;
            if (c == QLatin1Char(',') && depth == 0) {
                args << current.trimmed();
                current.clear();
                continue;
            }
            current += c;
        }
        args << current.trimmed();
        return args;
    }
    static QString Unquoted(const QString& arg) {
        return arg.startsWith(QLatin1Char('"')) ? arg.mid(1, arg.size() - 2) : arg;
    }
};

class CopyDurable : public SavedRunTest {
protected:
    // Runs the saved profile under strace, which writes the calls that tell
    // the order to `trace`.
    int RunTraced(const QString& trace) {
        return RunSaved({QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-s"),
                         QStringLiteral("4096"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                         QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2,linkat")});
    }

    static QString WriteFile(const QString& host, const char* data) {
        testenv::writeFile(host, QByteArray(data));
        return host;
    }

};

}  // namespace

TEST_F(CopyDurable, EveryCopyAndItsFolderAreSyncedBeforeTheRunBuildsOnThem) {
    if (testenv::Strace().isEmpty())
        GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* name;
        int mode;              // optBuMode: 1 copy, 2 synchronisation (both ways)
        const char* threads;   // VAULTORA_COPY_THREADS ("" the default)
    } const cases[] = {
        {"copy mode, copy threads", 1, ""},
        {"copy mode, on the window's thread", 1, "0"},
        {"synchronisation both ways", 2, ""},
    };
    const QString database = platform::Database::defaultPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList relative{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt"),
                                   QStringLiteral("sub/deeper/c.bin")};
        for (const QString& r : relative)
            WriteSource(r, QByteArray("first ") + r.toUtf8());
        const QString target = testenv::tempDir(QStringLiteral("target"));
        f().optBuMode(c.mode)->setValue(true);
        f().chkInclSubDirStruct->setValue(1);
        if (c.mode == 1) {
            for (const QString& folder : {src, src + QStringLiteral("/sub"), src + QStringLiteral("/sub/deeper")})
                AddSource(Win(folder) + QStringLiteral("\\*.*"));
        } else {
            f().txtSourceSync->setText(Win(src));
            f().txtDestinySync->setText(Win(target));
            f().chkSyncSubDirs->setValue(1);
            f().chkSyncBothDirections->setValue(1);
        }
        Save_Settings();
        env.insert(QStringLiteral("VAULTORA_COPY_THREADS"), QLatin1String(c.threads));
        if (!*c.threads)
            env.remove(QStringLiteral("VAULTORA_COPY_THREADS"));
        ASSERT_EQ(RunSaved(), 0) << said.toStdString();

        // The second run replaces the older copies and makes new ones; the
        // synchronisation also copies a newer file and a new one back into
        // the source.
        const QString root = c.mode == 1 ? dest + src : target;
        QStringList changed = relative;
        if (c.mode == 2) {
            changed.removeAll(QStringLiteral("a.txt"));
            Later(WriteFile(target + QStringLiteral("/a.txt"), "changed at the destination"));
            WriteFile(target + QStringLiteral("/sub/back.txt"), "back");
        }
        for (const QString& r : changed)
            Later(WriteSource(r, QByteArray("second, longer ") + r.toUtf8()));
        WriteSource(QStringLiteral("sub/new.txt"), QByteArray("new"));
        const QString trace = testenv::tempDir(QStringLiteral("trace")) + QStringLiteral("/run.trace");
        ASSERT_EQ(RunTraced(trace), 0) << said.toStdString();
        for (const QString& r : changed)
            EXPECT_EQ(testenv::readFile(root + QLatin1Char('/') + r), QByteArray("second, longer ") + r.toUtf8());
        if (c.mode == 2) {
            EXPECT_EQ(testenv::readFile(src + QStringLiteral("/a.txt")), QByteArray("changed at the destination"));
            EXPECT_EQ(testenv::readFile(src + QStringLiteral("/sub/back.txt")), QByteArray("back"));
        }

        const TraceOrder order(trace, database);
        std::vector<Traced> named = order.NamedBelow(root);
        if (c.mode == 2)
            for (const Traced& t : order.NamedBelow(src))
                named.push_back(t);
        QStringList names;
        for (const Traced& t : named)
            names << t.path;
        EXPECT_EQ(named.size(), relative.size() + (c.mode == 2 ? 2u : 1u)) << names.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(order.NamedUnsynced(named).join(QLatin1Char(' ')).toStdString(), "");
        EXPECT_EQ(order.FoldersUnsynced(named, true).join(QLatin1Char(' ')).toStdString(), "");
        if (c.mode == 1) {
            // The sources' archive flags were recorded, in a synced commit.
            EXPECT_TRUE(order.CommitAfter(named));
            for (const QString& r : relative)
                EXPECT_FALSE(platform::GetAttr(Win(src + QLatin1Char('/') + r)) & platform::vbArchive) << r.toStdString();
        }
    }
}
