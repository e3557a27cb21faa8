// Printable-text evidence: runs, limits, batches and the digest check.
#include "more/data/migration_binary_text_evidence.h"

#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Writes byte arrays to a temporary file, runs the printable-text extractor over that file and
// checks the fragments it hands to its callback. The fixture's run() is the way in for the tests:
// it supplies the file's own SHA-256 unless a test passes another digest, and collects batch sizes
// and records in the order of delivery. Small inputs pin the rules on run length, separators, caps
// and limits. The last test compares the extractor with a plain byte-by-byte scan over data larger
// than one read piece.
class TextEvidenceTest : public tarvello::test::PlatformTest
{
protected:
    struct Outcome
    {
        bool matched;
        // Sizes in order of delivery, which show how the records were grouped; records holds the
        // same batches joined end to end.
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
    // The explicit length of 10 keeps the zero bytes, where a plain C string would end after
    // "abc". The three-byte run is too short to count, so the one record is "Hello" at offset 4.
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

    // No separator follows this run, so the end of the file has to close it.
    const auto whole = run(QByteArray("0123456789"));
    ASSERT_EQ(whole.records.size(), 1u);
    EXPECT_EQ(whole.records[0]["raw"]["byte_offset"], 0);
}

TEST_F(TextEvidenceTest, separatorsAndLongRuns)
{
    // The bytes lie on both sides of the printable range 32 to 126, and each must split the text
    // into two five-byte runs.
    for (const char separator : { '\t', '\n', '\r', char(127), char(128), char(255) }) {
        const auto outcome = run(QByteArray("abcde") + separator + QByteArray("fghij"));
        EXPECT_EQ(outcome.records.size(), 2u) << int(quint8(separator));
    }
    // The 600-byte run gives one record cut to 512 characters, and its other 88 bytes start no
    // second one. The zero byte is at offset 600, so "tail!" starts at 601.
    const auto longRun = run(QByteArray(600, 'x') + QByteArray(1, '\0') + QByteArray("tail!"));
    ASSERT_EQ(longRun.records.size(), 2u);
    EXPECT_EQ(longRun.records[0]["raw"]["text_fragment"].get<std::string>().size(), 512u);
    EXPECT_EQ(longRun.records[1]["raw"]["byte_offset"], 601);
}

TEST_F(TextEvidenceTest, limitsFragmentsAndBatches)
{
    QByteArray bytes;
    // Each pass adds five printable bytes and a zero, so there are 6000 valid runs. The first 5000
    // are kept, in 20 batches of 250, while the digest still covers the whole file.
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
    // These 11 printable bytes would make a fragment by themselves, so the empty batch list is due
    // to the digest alone.
    const auto outcome = run(QByteArray("Hello world"), QString(64, QLatin1Char('0')));
    EXPECT_FALSE(outcome.matched);
    EXPECT_TRUE(outcome.batches.empty());
}

namespace {

// The fragments (offset, text) as the reader first found them: byte by byte.
std::vector<std::pair<qint64, std::string>> fragmentsByteByByte(const QByteArray &bytes)
{
    std::vector<std::pair<qint64, std::string>> found;
    qint64 start = 0, length = 0;
    std::string text;
    // Closes the current run, keeping it if it is long enough, and resets the state in either case
    // so that a short run can't leak into the next.
    const auto endRun = [&] {
        if (length >= 5 && found.size() < 5000)
            found.emplace_back(start, text);
        length = 0;
        text.clear();
    };
    for (qint64 offset = 0; offset < bytes.size(); ++offset) {
        const auto value = quint8(bytes[offset]);
        if (found.size() >= 5000)
            continue;
        if (value >= 32 && value <= 126) {
            if (length == 0)
                start = offset;
            // Only the stored text is capped; length goes on counting.
            if (text.size() < 512)
                text.push_back(char(value));
            ++length;
        } else {
            endRun();
        }
    }
    // A run that reaches the last byte has met no separator, so it is closed here.
    endRun();
    return found;
}

} // namespace

TEST_F(TextEvidenceTest, sameFragmentsAsAByteByByteScanAcrossReadPieces)
{
    // Runs of lengths up to 700 among binary bytes through the first 4 MiB read piece, one run
    // across its end, then runs between single separators until the 5000-fragment limit falls
    // in the middle of the second piece; runs pass the 512-character cap on both sides.
    const qsizetype piece = qsizetype(4) << 20;
    QByteArray bytes;
    quint32 state = 7;
    const auto appendRun = [&] {
        // Unsigned arithmetic wraps, so the bytes are the same on every run of the test. From 7
        // the first state is 3429651764, which gives a run of 52332 % 700 = 532 bytes, already
        // past the cap.
        state = state * 1103515245u + 12345u;
        const int length = int(state >> 16) % 700;
        for (int i = 0; i < length; ++i)
            bytes.append(char(32 + (i * 7 + length) % 95));
        bytes.append(state % 2 ? '\0' : '\x90');
    };
    while (bytes.size() < piece - 2000) {
        bytes.append(QByteArray(4000, '\x01'));
        appendRun();
    }
    bytes.append(QByteArray(piece + 300 - bytes.size(), 'p')); // across the piece's end
    bytes.append('\0');
    while (bytes.size() < piece + (qsizetype(3) << 20))
        appendRun();
    // The cuts end the file inside the first piece, exactly at its end, and in the second piece.
    for (const qsizetype cut : { qsizetype(20000), piece, bytes.size() }) {
        const QByteArray head = bytes.first(cut);
        const auto outcome = run(head);
        ASSERT_TRUE(outcome.matched);
        const auto expected = fragmentsByteByByte(head);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(outcome.records.size(), expected.size()) << cut;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outcome.records[i]["raw"]["byte_offset"], expected[i].first) << cut << " " << i;
            EXPECT_EQ(outcome.records[i]["raw"]["text_fragment"], expected[i].second) << cut << " " << i;
        }
    }
}
