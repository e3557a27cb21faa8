// The packed substring index finds the records a plain substring test finds, in order.
#include "core/utils/folded_text_index.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// Compares FoldedTextIndex with a plain QString search over the same records. Records are appended
// in list order, so a match's number in the index is its position in the list, and the two result
// lists can be compared directly, order included. One helper collects matches through the index's
// callback, the other is the simple reference. A second test covers the empty query, stopping
// early and an index with no records.
QList<qsizetype> packedMatches(const FoldedTextIndex &index, const QString &query, int limit = -1)
{
    QList<qsizetype> found;
    index.forEachMatch(FoldedTextIndex::pack(query), [&](qsizetype i) {
        found.append(i);
        // Returning false ends the search. The match is added before the count is tested, so a
        // limit of 1 yields exactly one record, and a negative limit never stops.
        return limit < 0 || found.size() < limit;
    });
    return found;
}

// The reference answer: a case-sensitive scan in list order, in which an empty query is contained
// in every text.
QList<qsizetype> plainMatches(const QStringList &texts, const QString &query)
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i].contains(query))
            found.append(i);
    return found;
}

// Names, codes, phones, Devanagari, characters outside the basic plane, empty texts, and
// texts long enough that matches fall on both sides of every sixteen-byte block edge.
QStringList fixture()
{
    // The literals are broken after each \x1f because a hex escape swallows all hex digits that
    // follow: "\x1f" joined to "8901" or "chai" would be read as a different, longer escape.
    QStringList texts { QStringLiteral("tata salt 1kg\x1f"
                                       "ts-001\x1f"
                                       "grocery\x1f"
                                       "8901234567890"),
        QStringLiteral("amul taaza\x1f"
                       "\x1f"
                       "\x1f"
                       "8901262010016"),
        QString(),
        QStringLiteral("ramesh kirana\x1f"
                       "9876543210"),
        QStringLiteral("चाय पत्ती\x1f"
                       "chai-01\x1f"
                       "पेय"),
        QStringLiteral("दूध\x1f"
                       "\x1f"
                       "dairy"),
        QStringLiteral("gift 🎁 box\x1f"
                       "gb😀1"),
        QStringLiteral("a"), QStringLiteral("aa"),
        QStringLiteral("inv-2026-000123\x1f"
                       "suresh\x1f"
                       "1250.75"),
        QStringLiteral("9876543210") };
    // Each step moves "needle" one character further along, from offset 1 to 40, while 0 to 6
    // trailing characters vary how much text follows it. For n = 8 the record is eight x, "needle"
    // and one y.
    for (int n = 1; n <= 40; ++n)
        texts.append(QString(n, QLatin1Char('x')) + QStringLiteral("needle") + QString(n % 7, QLatin1Char('y')));
    // The match sits at the very end of the last record, where a search reading past the record
    // would show.
    texts.append(QStringLiteral("ends with needle"));
    return texts;
}

TEST(FoldedTextIndex, FindsWhatAPlainSubstringTestFindsInOrder)
{
    const QStringList texts = fixture();
    FoldedTextIndex index;
    for (const QString &text : texts)
        index.append(text);
    ASSERT_EQ(index.size(), texts.size());

    // Includes queries that must find nothing, such as "ends with needle!", which is one character
    // longer than the record it resembles, and "aaa", which must not match "aa".
    QStringList queries { QStringLiteral("a"), QStringLiteral("ta"),
        QStringLiteral("tata salt 1kg\x1f"
                       "ts"),
        QStringLiteral("890"), QStringLiteral("98765"), QStringLiteral("3210"), QStringLiteral("चाय"),
        QStringLiteral("त्ती"), QStringLiteral("ध"), QStringLiteral("🎁"), QStringLiteral("😀1"), QStringLiteral("needle"),
        QStringLiteral("xneedley"), QStringLiteral("aaa"), QStringLiteral("zzz"), QStringLiteral("\x1f"),
        QStringLiteral("1250.75"), QStringLiteral("ends with needle!"), QStringLiteral("dle") };
    // Every piece of some texts, so each length and place is tried.
    for (const QString &text : { texts[0], texts[4], texts[6], texts.last() })
        for (qsizetype from = 0; from < text.size(); ++from)
            for (qsizetype length = 1; from + length <= text.size(); length += 3)
                queries.append(text.mid(from, length));
    // The slices of the emoji record also cut surrogate pairs in half, so the index must agree
    // with QString on single UTF-16 units, not just on whole characters.
    for (const QString &query : queries)
        EXPECT_EQ(packedMatches(index, query), plainMatches(texts, query)) << query.toStdString();
}

TEST(FoldedTextIndex, EmptyNeedleFindsEveryRecordAndTheCallerCanStop)
{
    FoldedTextIndex index;
    for (const QString &text : { QStringLiteral("one"), QString(), QStringLiteral("three") })
        index.append(text);
    // The empty record at position 1 counts as a match too.
    EXPECT_EQ(packedMatches(index, QString()), (QList<qsizetype> { 0, 1, 2 }));
    // Both "one" and "three" contain the letter, so only the early stop keeps record 2 out.
    EXPECT_EQ(packedMatches(index, QStringLiteral("e"), 1), (QList<qsizetype> { 0 }));
    EXPECT_TRUE(packedMatches(FoldedTextIndex(), QStringLiteral("e")).isEmpty());
}

} // namespace
