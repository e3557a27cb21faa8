// Upload bodies of segments: their content against Qt's own Base64, read whole and from
// any place in any slices, and what the device refuses.
#include "core/net/upload_body.h"

#include "support/test_support.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvello {
namespace {

// Builds upload bodies from lists of raw and Base64 segments and compares them with the same
// content put together by Qt. A row of the case table goes through bodyOf to become the device
// under test and through expectedOf to become the reference, so the two sides meet only in the
// assertions. The parameterized tests check the row whole and in slices. The last two tests need
// no table: they cover the open modes and writes the device refuses, and the sharing of the
// caller's buffer. Seeds are fixed, so a failing case gives the same bytes on the next run.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // The buffer holds indeterminate bytes until the loop has written each one, so nothing may
    // read it earlier.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// One piece of a body: the bytes are kept unencoded here, and the flag decides whether they enter
// the body as they are or as Base64.
struct Segment
{
    QByteArray bytes;
    bool base64 = false;
};

struct BodyCase
{
    const char *name;
    std::vector<Segment> segments;
};

// Base64 segments of 0 to 20 bytes, each after a separator: every way a segment's groups
// can split between runs of whole groups and a padded end.
std::vector<Segment> everyShortLength()
{
    std::vector<Segment> segments;
    // The separator goes in front, so the empty segment leaves two of them side by side: the
    // content starts with "||", followed by the four characters for one byte. The seed moves with
    // the length, from 10 to 30, so the segments are not prefixes of one another.
    for (qsizetype length = 0; length <= 20; ++length) {
        segments.push_back({ QByteArrayLiteral("|"), false });
        segments.push_back({ randomBytes(length, quint32(10 + length)), true });
    }
    return segments;
}

// Each byte value in each of the three places of a group.
QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int shift = 0; shift < 3; ++shift) {
        bytes += QByteArray(shift, 'x');
        for (int value = 0; value < 256; ++value)
            bytes += char(value);
    }
    return bytes;
}

// Returned by pointer because a QIODevice can be neither copied nor moved.
std::unique_ptr<UploadBody> bodyOf(const BodyCase &row)
{
    auto body = std::make_unique<UploadBody>();
    for (const Segment &segment : row.segments) {
        if (segment.base64)
            body->appendBase64(segment.bytes);
        else
            body->appendBytes(segment.bytes);
    }
    return body;
}

// The content as Qt writes it, segment by segment.
QByteArray expectedOf(const BodyCase &row)
{
    QByteArray expected;
    // Each segment is encoded alone, so padding can stand in the middle of the content. Encoding
    // the joined bytes instead would give another text: segments of 5 and 7 bytes make 8 and 12
    // characters, while 12 bytes in one run make 16 without padding.
    for (const Segment &segment : row.segments)
        expected += segment.base64 ? segment.bytes.toBase64() : segment.bytes;
    return expected;
}

class UploadBodyTest : public ::testing::TestWithParam<BodyCase>
{
};

TEST_P(UploadBodyTest, HoldsTheSegmentsOneAfterTheOtherWithStandardBase64)
{
    const QByteArray expected = expectedOf(GetParam());
    auto body = bodyOf(GetParam());
    // Size and joined content are asked for before open, so both must work on a closed device.
    EXPECT_EQ(body->size(), expected.size());
    EXPECT_EQ(body->joined(), expected);
    ASSERT_TRUE(body->open(QIODevice::ReadOnly));
    // A random-access device has a known size and can seek, which the slice test relies on.
    EXPECT_FALSE(body->isSequential());
    EXPECT_EQ(body->readAll(), expected);
    EXPECT_TRUE(body->atEnd());
}

TEST_P(UploadBodyTest, ReadsAnySliceFromAnyPlace)
{
    const QByteArray expected = expectedOf(GetParam());
    auto body = bodyOf(GetParam());
    ASSERT_TRUE(body->open(QIODevice::ReadOnly));
    // Sizes 1, 2, 3, 5 and 7 make reads start and stop inside the four-character groups of Base64;
    // 4096 spans many groups and crosses segment borders.
    for (const qint64 slice : { 1, 2, 3, 5, 7, 4096 }) {
        // The step keeps long contents affordable: below 194 characters it is 1 and tries every
        // offset, while the 70016 characters of the large raw case give a step of 721 and 98
        // starting places. Empty content skips the loop.
        for (qint64 start = 0; start < expected.size(); start += std::max<qint64>(1, expected.size() / 97)) {
            // The same body serves all rounds, so seeking must also work after the end has been
            // reached.
            ASSERT_TRUE(body->seek(start));
            QByteArray read;
            while (!body->atEnd()) {
                const QByteArray part = body->read(slice);
                // An empty read before the end would keep this loop running forever, so it has to
                // stop the test at once.
                ASSERT_FALSE(part.isEmpty()) << "at " << body->pos();
                ASSERT_LE(part.size(), slice);
                read += part;
            }
            ASSERT_EQ(read, expected.mid(start)) << "slices of " << slice << " from " << start;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, UploadBodyTest,
    ::testing::Values(BodyCase { "Nothing", {} },
        BodyCase { "BytesOnly", { { QByteArrayLiteral("--b\r\n"), false }, { QByteArrayLiteral("{}"), false } } },
        BodyCase { "EmptySegmentsAddNothing",
            { { QByteArray(), false }, { QByteArray(), true }, { QByteArrayLiteral("x"), false } } },
        BodyCase { "Base64OfOneByte", { { QByteArrayLiteral("\xff"), true } } },
        BodyCase { "Base64OfTwoBytes", { { QByteArrayLiteral("\xfb\xef"), true } } },
        BodyCase { "Base64OfThreeBytes", { { QByteArrayLiteral("\xfb\xef\xbe"), true } } },
        BodyCase { "Base64OfFourBytes", { { QByteArrayLiteral("\x00\x10\x83\x10"), true } } },
        BodyCase { "JsonAroundBase64",
            { { QByteArrayLiteral("{\"zipBase64\":\""), false }, { randomBytes(1000, 1), true },
                { QByteArrayLiteral("\",\"force\":true}"), false } } },
        BodyCase { "TwoBase64SegmentsPadEachOnItsOwn",
            { { randomBytes(5, 2), true }, { QByteArrayLiteral("|"), false }, { randomBytes(7, 3), true } } },
        BodyCase { "Base64OfEveryShortLength", everyShortLength() },
        BodyCase { "Base64OfEveryByteValue", { { everyByteValue(), true } } },
        BodyCase { "LargeRawBetweenHeaders",
            { { QByteArrayLiteral("--x\r\n\r\n"), false }, { randomBytes(70000, 4), false },
                { QByteArrayLiteral("\r\n--x--\r\n"), false } } }),
    test::CaseNamed());

TEST(UploadBodyDeviceTest, OpensForReadingOnlyAndTakesNoWrites)
{
    UploadBody body;
    body.appendBytes(QByteArrayLiteral("abc"));
    // The refused opens come first on purpose: they must leave the device closed and still fit for
    // the read-only open that follows.
    EXPECT_FALSE(body.open(QIODevice::ReadWrite));
    EXPECT_FALSE(body.open(QIODevice::WriteOnly));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    EXPECT_EQ(body.write("z"), -1);
    EXPECT_EQ(body.readAll(), QByteArrayLiteral("abc"));
    EXPECT_EQ(body.read(1), QByteArray());
}

TEST(UploadBodyDeviceTest, SharesItsSegmentsInsteadOfCopyingThem)
{
    // Being const, the array cannot be detached by an access in this test, so its reference count
    // reflects what the body holds.
    const QByteArray large = randomBytes(1 << 20, 5);
    UploadBody body;
    body.appendBytes(large);
    body.appendBase64(large);
    // Both segments point at the caller's buffer; nothing is detached or encoded ahead.
    EXPECT_FALSE(large.isDetached());
    // The 1048576 raw bytes are followed by 1398104 characters of Base64, four for each started
    // group of three bytes.
    EXPECT_EQ(body.size(), large.size() + large.toBase64().size());
}

} // namespace
} // namespace tarvello
