// SPDX-License-Identifier: GPL-3.0-or-later
// A run that cannot be made says why by its real cause: a setting that
// cannot be used is named as such (status 2), not taken for a full medium,
// a full temporary folder or a missing path.
#include "run/ZipRunFixture.h"

using namespace ziprun;

namespace {
class RefusalCauses : public ZipRunTest {};
}  // namespace

TEST_F(RefusalCauses, EachRefusalNamesItsCause) {
    enum Setting { MaxSize, NoTemp, FullTemp, LongDestination, FtpPort, LongSyncSource };
    struct Case {
        const char* name;
        Setting setting;
        int status;
        QString logged;   // in the error log
    } const cases[] = {
        {"a maximum archive size of 1e30 Mb", MaxSize, 2,
         "The maximum archive size cannot be used: 1e30 (larger than any file can be)"},
        {"no temporary folder", NoTemp, 2, "No temporary folder is set; choose one in the options"},
        {"a temporary folder without the space", FullTemp, 2, LangText(111)},
        {"a destination path of 10,000 characters", LongDestination, 2,
         "cmdBackUpNow  8  0  The destination folder's path is longer than the system allows: "},
        {"an FTP port that is no number", FtpPort, 1,
         "FTP_ini of Modul NRV_InetFTP  2  13  The FTP port must be a whole number from 1 to 65535: abc"},
        {"a synchronisation source folder whose path is too long", LongSyncSource, 2,
         "The path of the synchronisation's source folder is longer than the system allows: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        WriteSource(QStringLiteral("a.txt"), QByteArray("a file\n"));
        AddSource(Win(src) + QStringLiteral("\\*.*"));
        switch (c.setting) {
        case MaxSize:
            f().txtMaxZIPsize->setText(QStringLiteral("1e30"));
            break;
        case NoTemp:
            f().txtPathTemp->setText(QString());
            break;
        case FullTemp:   // all of the free space is to be kept spare
            f().txtSpareSpace->setText(QStringLiteral("2147483647"));   // Kb, 2 Tb
            break;
        case LongDestination: {
            QString path = Win(dest);
            while (path.size() < 10000)
                path += QLatin1Char('\\') + QString(200, QLatin1Char('d'));
            f().txtPathBackUp->setText(path);
            break;
        }
        case FtpPort:   // the server as the only destination
            f().chkMedia->setValue(0);
            f().chkFTP->setValue(1);
            f().txtFTPserver->setText(QStringLiteral("127.0.0.1"));
            f().txtFTPport->setText(QStringLiteral("abc"));
            f().txtFTPuser->setText(QStringLiteral("tester"));
            f().txtFTPdir->setText(QStringLiteral("backup"));
            break;
        case LongSyncSource:
            f().optBuMode(2)->setValue(true);
            f().txtSourceSync->setText(Win(src) + QLatin1Char('\\') + QString(300, QLatin1Char('s')));
            f().txtDestinySync->setText(Win(dest) + QStringLiteral("\\sync"));
            break;
        }
        Run();
        const QString errors = ErrorLog();
        EXPECT_EQ(int(CurrentRunOutcome()), c.status) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.logged)) << errors.toStdString();
        // What none of them is.
        if (c.setting != FullTemp) {
            EXPECT_FALSE(errors.contains(LangText(111))) << errors.toStdString();
        }
        for (const QString& wrong : {LangText(124), QStringLiteral("The server name is not valid"),
                                     QStringLiteral("Path not found")})
            EXPECT_FALSE(errors.contains(wrong)) << errors.toStdString();
        if (c.status == 2) {
            EXPECT_TRUE(FilesIn(dest, QStringLiteral("*.zip")).isEmpty());
        }
        TearDown();
    }
}
