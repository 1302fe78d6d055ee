// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <vector>

#include "platform/ZipDirectory.h"

using platform::ZipDirectory;
using platform::ZipEntryHead;
using platform::ZipNameIndex;

namespace {

// Names that share beginnings with the one before in every way: longer,
// shorter, equal, a prefix, nothing in common, empty, bytes that are not
// UTF-8; enough of them to cross the points where a whole name is kept.
std::vector<QByteArray> awkwardNames() {
    std::vector<QByteArray> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("folder/sub/file" + QByteArray::number(i) + ".txt");
        if (i % 7 == 0)
            names.push_back("folder/sub/file" + QByteArray::number(i) + ".txt");  // the same again
        if (i % 9 == 0)
            names.push_back("folder/sub");                                     // a prefix of the one before
        if (i % 11 == 0)
            names.push_back({});
        if (i % 13 == 0)
            names.push_back(QByteArray("caf\xe9/\xff\xfe name", 12));
    }
    names.push_back(QByteArray(3000, 'x'));
    names.push_back(QByteArray(3000, 'x') + "y");
    return names;
}

void expectSameHead(const ZipEntryHead& got, const ZipEntryHead& want) {
    EXPECT_EQ(got.compressedSize, want.compressedSize);
    EXPECT_EQ(got.uncompressedSize, want.uncompressedSize);
    EXPECT_EQ(got.localOffset, want.localOffset);
    EXPECT_EQ(got.unixTime, want.unixTime);
    EXPECT_EQ(got.crc, want.crc);
    EXPECT_EQ(got.dosDate, want.dosDate);
    EXPECT_EQ(got.externalAttributes, want.externalAttributes);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.method, want.method);
    EXPECT_EQ(got.versionMadeBy, want.versionMadeBy);
    EXPECT_EQ(got.internalAttributes, want.internalAttributes);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.refusal, want.refusal);
    EXPECT_EQ(got.replaced, want.replaced);
    EXPECT_EQ(got.failed, want.failed);
}

// The fixed part of entry i: ordinary values, and every few entries one at
// an edge of what the store keeps narrowly (sizes at and past 4 GiB, offsets
// at and past 1 TiB, times past 2038 and before 1902, a DOS date of nothing).
ZipEntryHead headFor(size_t i) {
    ZipEntryHead h;
    h.crc = quint32(i * 2654435761u);
    h.compressedSize = i * 7;
    h.uncompressedSize = i * 13;
    h.localOffset = quint64(i) * 4099;
    h.dosDate = 0x5A8B6C2Du + quint32(i);
    h.unixTime = 1700000000 + qint64(i);
    h.time = ZipEntryHead::Time(i % 3);
    h.flags = i % 2 ? 0x0800 : 0;
    h.method = i % 4 ? 8 : 0;
    h.versionMadeBy = (3u << 8) | 30u;
    h.externalAttributes = (0100644u << 16) | quint32(i % 3);
    h.replaced = i % 17 == 3;
    h.failed = i % 19 == 4;
    h.refusal = ZipEntryHead::Refusal(i % 23 == 5 ? 1 : i % 29 == 6 ? 2 : 0);
    switch (i % 41) {
    case 1: h.compressedSize = 0xFFFFFFFFull; h.uncompressedSize = 0xFFFFFFFFull; break;
    case 2: h.uncompressedSize = (quint64(1) << 32) + i; break;
    case 3: h.compressedSize = quint64(5) << 40; break;
    case 4: h.localOffset = (quint64(1) << 40) - 1; break;
    case 5: h.localOffset = (quint64(1) << 40) + i; break;
    case 6: h.localOffset = (quint64(1) << 32) + i; break;
    case 7: h.unixTime = 0x7FFFFFFF; break;
    case 8: h.unixTime = qint64(0x7FFFFFFF) + 1; break;
    case 9: h.unixTime = -qint64(0x80000000); break;
    case 10: h.unixTime = -qint64(0x80000000) - 1; break;
    case 11: h.dosDate = 0; h.time = ZipEntryHead::Time::None; break;
    case 12: h.dosDate = 0xFFFFFFFFu; break;
    }
    return h;
}

TEST(ZipDirectory, EveryEntryComesBackAsItWasAppended) {
    const std::vector<QByteArray> names = awkwardNames();
    ZipDirectory d;
    for (size_t i = 0; i < names.size(); ++i)
        d.append(headFor(i), names[i], i % 3 ? QByteArrayView() : QByteArrayView("\x55\x54\x05\x00\x01\x02\x03\x04\x05", 9),
                 i % 5 ? QByteArrayView() : QByteArrayView("comment"));
    ASSERT_EQ(d.size(), names.size());
    QByteArray walked;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        d.nextRawName(i, &walked);
        EXPECT_EQ(walked, names[i]);
        EXPECT_EQ(d.rawName(i), names[i]);
        EXPECT_EQ(d.rawNameSize(i), size_t(names[i].size()));
        expectSameHead(d.head(i), headFor(i));
        EXPECT_EQ(d.localOffset(i), headFor(i).localOffset);
        EXPECT_EQ(d.extra(i).size(), i % 3 ? 0 : 9);
        EXPECT_EQ(d.comment(i).toByteArray(), i % 5 ? QByteArray() : QByteArray("comment"));
        const platform::ZipEntryRecord r = d.record(i);
        EXPECT_EQ(r.rawName, names[i]);
        EXPECT_EQ(r.centralExtra.size(), i % 3 ? 0 : 9);
    }
    // Random access in any order gives the same names as the walk.
    for (size_t i = names.size(); i-- > 0;)
        EXPECT_EQ(d.rawName(i), names[i]) << i;
    d.clear();
    EXPECT_TRUE(d.empty());
}

// Many entries: the byte blocks fill up (with the largest extra data and
// comments, and entries of no bytes at all among them), the table of kinds
// overflows, and the marks change after the entries were appended.
TEST(ZipDirectory, ManyEntriesAcrossBlocksAndKindsComeBackWhole) {
    const QByteArray bigExtra(0xFFFF, 'e');
    const QByteArray bigComment(0xFFFF, 'c');
    // A long shared beginning, the whole name again every few entries.
    const QByteArray stem = "deep/" + QByteArray(60000, 'p') + "/";
    auto nameOf = [&](size_t i) -> QByteArray {
        if (i % 97 == 0)
            return {};
        return i % 50 < 25 ? stem + QByteArray::number(i) : "f" + QByteArray::number(i / 3);
    };
    auto headOf = [](size_t i) {
        ZipEntryHead h = headFor(i);
        h.externalAttributes = quint32(i);   // a kind of its own for every entry
        return h;
    };
    const size_t n = 40000;
    ZipDirectory d;
    for (size_t i = 0; i < n; ++i) {
        const bool big = i % 1000 == 7;
        d.append(headOf(i), nameOf(i), big ? QByteArrayView(bigExtra) : QByteArrayView(),
                 big ? QByteArrayView(bigComment) : i % 7 == 0 ? QByteArrayView("note") : QByteArrayView());
    }
    for (size_t i = 0; i < n; i += 3) {
        d.setReplaced(i, !d.replaced(i));
        d.setFailed(i, !d.failed(i));
        d.setRefusal(i, ZipEntryHead::Refusal((int(d.refusal(i)) + 1) % 3));
    }
    QByteArray walked;
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        ZipEntryHead want = headOf(i);
        if (i % 3 == 0) {
            want.replaced = !want.replaced;
            want.failed = !want.failed;
            want.refusal = ZipEntryHead::Refusal((int(want.refusal) + 1) % 3);
        }
        expectSameHead(d.head(i), want);
        EXPECT_EQ(d.refused(i), want.refusal != ZipEntryHead::Refusal::None);
        d.nextRawName(i, &walked);
        ASSERT_EQ(walked, nameOf(i));
        const bool big = i % 1000 == 7;
        EXPECT_EQ(d.extra(i), big ? QByteArrayView(bigExtra) : QByteArrayView());
        EXPECT_EQ(d.comment(i), big ? QByteArrayView(bigComment) : i % 7 == 0 ? QByteArrayView("note") : QByteArrayView());
    }
    for (size_t i = n; i-- > 0; i -= std::min<size_t>(i, 13))
        EXPECT_EQ(d.rawName(i), nameOf(i)) << i;
}

// Names that fill a block of the store to its last byte, then an entry of
// no bytes and more entries after it.
TEST(ZipDirectory, AnEntryOfNoBytesAfterAFullBlock) {
    std::vector<QByteArray> names;
    for (int i = 0; i < 16; ++i)
        names.push_back(QByteArray(1, char('a' + i % 2)) + QByteArray(65534, 'x'));
    names.push_back(QByteArray(16, 'c'));   // 16 x 65535 + 16 = 1 MiB
    names.push_back({});
    names.push_back({});
    names.push_back("after");
    ZipDirectory d;
    for (size_t i = 0; i < names.size(); ++i)
        d.append(headFor(i), names[i], {}, i + 1 == names.size() ? QByteArrayView("c") : QByteArrayView());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(d.rawName(i), names[i]) << i;
        expectSameHead(d.head(i), headFor(i));
    }
    EXPECT_EQ(d.comment(names.size() - 1), QByteArrayView("c"));
}

TEST(ZipNameIndex, FindsTheNewestEntryOfEachNameEvenWhenHashesCollide) {
    ZipDirectory d;
    std::vector<QString> names;
    for (int i = 0; i < 5000; ++i)
        names.push_back(QStringLiteral("f%1/n%2.txt").arg(i % 50).arg(i));
    names.push_back(names[10]);  // a second entry of one name replaces the first in the index
    for (const QString& n : names)
        d.append(ZipEntryHead{}, n.toUtf8());
    ZipNameIndex index;
    for (size_t i = 0; i < names.size(); ++i) {
        const QString n = d.name(i);
        index.set(d, n, ZipNameIndex::hashOf(n), int(i));
    }
    EXPECT_EQ(index.find(d, names[10], ZipNameIndex::hashOf(names[10])), int(names.size() - 1));
    EXPECT_EQ(index.find(d, names[11], ZipNameIndex::hashOf(names[11])), 11);
    EXPECT_EQ(index.find(d, "missing", ZipNameIndex::hashOf("missing")), -1);

    // Few names among many entries: the indices outgrow the table's size.
    ZipNameIndex sparse;
    for (size_t i = 0; i < names.size(); i += 97)
        sparse.set(d, d.name(i), ZipNameIndex::hashOf(d.name(i)), int(i));
    for (size_t i = 0; i < names.size() - 1; ++i)
        EXPECT_EQ(sparse.find(d, names[i], ZipNameIndex::hashOf(names[i])), i % 97 ? -1 : int(i)) << i;

    // Every name under one hash: the names themselves still tell them apart.
    ZipNameIndex same;
    for (size_t i = 0; i < 200; ++i)
        same.set(d, d.name(i), 7, int(i));
    for (size_t i = 0; i < 200; ++i)
        EXPECT_EQ(same.find(d, d.name(i), 7), int(i)) << i;
    EXPECT_EQ(same.find(d, d.name(300), 7), -1);
}

}  // namespace
