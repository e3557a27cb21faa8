// The vault double's checks of an upload's ZIP text made while the body arrives: the same
// verdicts as once the body is whole, for texts good and bad on either side of the
// stretches checked at once, bodies coming in pieces of any size, and texts that are not
// where the work ahead took them to be.
#include "vault_zip_text.h"

#include "core/zip/memory_zip_writer.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvello::test {
namespace {

constexpr size_t kStretch = 4 * 16384; // characters checked ahead at once
const std::string kPrefix = R"({"zipBase64":")";
const std::string kSuffix = R"(","totalRecords":1})";

QByteArray storedZip(const QByteArray &content)
{
    MemoryZipWriter writer;
    writer.add(QStringLiteral("items.json"), content, 0, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    return writer.finish();
}

// A ZIP of exactly `size` bytes, of random content stored as it is.
QByteArray zipOfSize(qsizetype size)
{
    const qsizetype frame = storedZip(QByteArray()).size();
    QByteArray content(size - frame, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    for (char &byte : content)
        byte = char(generator.bounded(256));
    return storedZip(content);
}

struct TextCase
{
    const char *name;
    qsizetype zipSize;
    // The text sent for the Base64 `text` of the ZIP.
    std::string (*form)(const std::string &text);
    bool good;
};

std::string asWritten(const std::string &text)
{
    return text;
}

std::string withCharacter(std::string text, size_t at, char character)
{
    text[at] = character;
    return text;
}

// What a check made of a body that came in pieces of `piece` bytes: how much of the text
// it had checked when the last piece came, and its verdict on the text where the body holds it.
struct Arrival
{
    size_t checkedAhead = 0;
    std::optional<CheckedZipText> verdict;
};

Arrival checkArriving(const std::string &body, size_t textLength, size_t piece)
{
    ZipTextCheck check;
    std::string arrived;
    arrived.reserve(body.size());
    for (size_t at = 0; at < body.size(); at += piece) {
        arrived.append(body, at, piece);
        check.advance(arrived);
    }
    const size_t ahead = check.checkedAhead();
    return { ahead, check.finish(std::string_view(arrived).substr(kPrefix.size(), textLength), arrived) };
}

class ZipTextCheckTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ZipTextCheckTest, GivesTheVerdictOfTheWholeTextWhateverPiecesTheBodyCameIn)
{
    const TextCase &row = GetParam();
    const QByteArray zip = zipOfSize(row.zipSize);
    const std::string text = row.form(zip.toBase64().toStdString());
    const std::string body = kPrefix + text + kSuffix;

    for (const size_t piece : { size_t(1), size_t(4096), kStretch + 3, body.size() }) {
        const Arrival arrival = checkArriving(body, text.size(), piece);
        const std::optional<CheckedZipText> &verdict = arrival.verdict;
        ASSERT_EQ(verdict.has_value(), row.good) << "in pieces of " << piece;
        if (row.good) {
            EXPECT_EQ(verdict->size, size_t(zip.size()));
            EXPECT_EQ(verdict->sha256, QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toStdString());
        }
        // A good text longer than one stretch is mostly checked before its body is whole.
        if (row.good && text.size() > kStretch + 4) {
            EXPECT_GE(arrival.checkedAhead, text.size() / kStretch * kStretch - kStretch) << "in pieces of " << piece;
        }
    }
    // The same verdict, with no work ahead at all.
    EXPECT_EQ(ZipTextCheck().finish(text, std::string()).has_value(), row.good);
}

// Five stretches and a part, with two characters of padding.
constexpr qsizetype kLarge = 5 * 3 * 16384 + 1000;

INSTANTIATE_TEST_SUITE_P(Texts, ZipTextCheckTest,
    ::testing::Values(TextCase { "TwoPaddingCharacters", kLarge, asWritten, true },
        TextCase { "OnePaddingCharacter", kLarge + 1, asWritten, true },
        TextCase { "NoPaddingNeeded", kLarge + 2, asWritten, true },
        TextCase { "WholeStretchesOnly", 5 * 3 * 16384, asWritten, true },
        TextCase { "ShorterThanAStretch", 3000, asWritten, true },
        TextCase { "WithoutPadding", kLarge,
            [](const std::string &text) { return text.substr(0, text.find_last_not_of('=') + 1); }, true },
        TextCase { "PaddingInTheFirstStretch", kLarge,
            [](const std::string &text) { return text.substr(0, 4000) + "====" + text.substr(4000); }, false },
        TextCase { "PaddingInALaterStretch", kLarge,
            [](const std::string &text) {
                return text.substr(0, 3 * kStretch + 8) + "==" + text.substr(3 * kStretch + 8);
            },
            false },
        TextCase { "QuoteInALaterStretch", kLarge,
            [](const std::string &text) { return withCharacter(text, 2 * kStretch + 1, '"'); }, false },
        TextCase { "StrayCharacterAtAStretchEnd", kLarge,
            [](const std::string &text) { return withCharacter(text, kStretch - 1, '.'); }, false },
        TextCase { "StrayCharacterLate", kLarge,
            [](const std::string &text) { return withCharacter(text, text.size() - 100, '.'); }, false },
        TextCase { "OneCharacterTooMany", kLarge, [](const std::string &text) { return text + "A"; }, false },
        TextCase { "UrlSafeAlphabet", kLarge,
            [](const std::string &text) {
                std::string url = text;
                for (char &c : url)
                    c = c == '+' ? '-' : c == '/' ? '_' : c;
                return url;
            },
            false },
        TextCase { "CutBeforeTheDirectoryEnd", kLarge,
            [](const std::string &text) { return text.substr(0, (text.size() - 200) / 4 * 4); }, false },
        TextCase { "NoZipHeader", kLarge, [](const std::string &text) { return "QUJD" + text; }, false },
        TextCase { "Nothing", kLarge, [](const std::string &) { return std::string(); }, false }),
    CaseNamed());

TEST(ZipTextCheckTest, WorkAheadCountsOnlyForTheTextWhereItWasTakenToStart)
{
    const QByteArray zip = zipOfSize(kLarge);
    const std::string text = zip.toBase64().toStdString();
    const std::string body = kPrefix + text + kSuffix;

    // The text as the body holds it, but judged from a copy of it with a fault in a stretch
    // already checked ahead (as when the parser had to unescape the text).
    ZipTextCheck faulty;
    faulty.advance(body);
    ASSERT_GT(faulty.checkedAhead(), kStretch);
    EXPECT_FALSE(faulty.finish(withCharacter(text, 10, '!'), body));

    ZipTextCheck copied;
    copied.advance(body);
    const std::string copy = text;
    const std::optional<CheckedZipText> verdict = copied.finish(copy, body);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->sha256, QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toStdString());
}

TEST(ZipTextCheckTest, ABodyWrittenAnotherWayIsCheckedOnceWhole)
{
    const QByteArray zip = zipOfSize(kLarge);
    const std::string text = zip.toBase64().toStdString();
    const std::string body = R"({ "zipBase64": ")" + text + kSuffix;

    ZipTextCheck check;
    check.advance(body);
    EXPECT_EQ(check.checkedAhead(), 0u);
    const std::optional<CheckedZipText> verdict = check.finish(std::string_view(body).substr(16, text.size()), body);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->size, size_t(zip.size()));
}

TEST(ZipTextCheckTest, DecodesOnlyStrictBase64)
{
    EXPECT_EQ(decodeStrictBase64("aGVsbG8="), "hello");
    EXPECT_EQ(decodeStrictBase64("aGVsbG8"), "hello");
    EXPECT_EQ(decodeStrictBase64(""), "");
    EXPECT_FALSE(decodeStrictBase64("aGVs=bG8"));
    EXPECT_FALSE(decodeStrictBase64("aGVsbG8=="));
    EXPECT_FALSE(decodeStrictBase64("aGVsb"));
    EXPECT_FALSE(decodeStrictBase64("aGV-bG8="));
}

} // namespace
} // namespace tarvello::test
