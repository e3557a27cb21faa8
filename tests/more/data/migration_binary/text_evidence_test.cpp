// Printable-text evidence: runs, limits, batches and the digest check.
#include "more/data/migration_binary_text_evidence.h"

#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

class TextEvidenceTest : public tarvello::test::PlatformTest
{
protected:
    struct Outcome
    {
        bool matched;
        std::vector<std::size_t> batches;
        MigrationRecordList records;
    };

    Outcome run(const QByteArray &bytes, std::optional<QString> digest = std::nullopt)
    {
        const QString path = tempPath(QStringLiteral("backup.bak"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QString expected
            = digest.value_or(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        Outcome outcome { false, {}, {} };
        outcome.matched = extractOpaqueTextEvidence(
            expected,
            [&outcome](const MigrationRecordList &batch) {
                outcome.batches.push_back(batch.size());
                outcome.records.insert(outcome.records.end(), batch.begin(), batch.end());
            },
            QStringLiteral("marg/backup.bak"), path);
        return outcome;
    }
};

} // namespace

TEST_F(TextEvidenceTest, keepsRunsOfFivePrintableBytes)
{
    const auto outcome = run(QByteArray("abc\0Hello\0", 10));
    ASSERT_TRUE(outcome.matched);
    ASSERT_EQ(outcome.records.size(), 1u);
    const JsonMap &record = outcome.records[0];
    EXPECT_EQ(record["source_key"], "byte-text:4");
    EXPECT_EQ(record["source_locator"], "byte-offset:4");
    EXPECT_EQ(record["raw"]["text_fragment"], "Hello");
    EXPECT_EQ(record["raw"]["byte_offset"], 4);
    EXPECT_EQ(record["raw"]["source_path"], "marg/backup.bak");
    EXPECT_EQ(record["normalized"]["evidence_type"], "opaque_binary_text_fragment");
    EXPECT_EQ(record["normalized"]["payload_interpreted"], false);

    const auto whole = run(QByteArray("0123456789"));
    ASSERT_EQ(whole.records.size(), 1u);
    EXPECT_EQ(whole.records[0]["raw"]["byte_offset"], 0);
}

TEST_F(TextEvidenceTest, separatorsAndLongRuns)
{
    for (const char separator : { '\t', '\n', '\r', char(127), char(128), char(255) }) {
        const auto outcome = run(QByteArray("abcde") + separator + QByteArray("fghij"));
        EXPECT_EQ(outcome.records.size(), 2u) << int(quint8(separator));
    }
    const auto longRun = run(QByteArray(600, 'x') + QByteArray(1, '\0') + QByteArray("tail!"));
    ASSERT_EQ(longRun.records.size(), 2u);
    EXPECT_EQ(longRun.records[0]["raw"]["text_fragment"].get<std::string>().size(), 512u);
    EXPECT_EQ(longRun.records[1]["raw"]["byte_offset"], 601);
}

TEST_F(TextEvidenceTest, limitsFragmentsAndBatches)
{
    QByteArray bytes;
    for (int i = 0; i < 6000; ++i)
        bytes += QByteArray("run") + QByteArray::number(i % 10) + QByteArray("x", 1) + QByteArray(1, '\0');
    const auto outcome = run(bytes);
    EXPECT_TRUE(outcome.matched);
    EXPECT_EQ(outcome.records.size(), 5000u);
    EXPECT_EQ(outcome.batches, std::vector<std::size_t>(20, 250));

    const auto empty = run(QByteArray());
    EXPECT_TRUE(empty.matched);
    EXPECT_TRUE(empty.records.empty());
}

TEST_F(TextEvidenceTest, differentDigestHandsNothingOver)
{
    const auto outcome = run(QByteArray("Hello world"), QString(64, QLatin1Char('0')));
    EXPECT_FALSE(outcome.matched);
    EXPECT_TRUE(outcome.batches.empty());
}
