// The vault double's work on a body on a thread of its own while the body arrives: what
// the work sees is always the body as it came, also across a regrown buffer; once caught
// up it has seen all of it; and the ZIP text's checks give the same verdict through it.
#include "body_follower.h"
#include "vault_zip_text.h"

#include "core/zip/memory_zip_writer.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvello::test {
namespace {

std::string patterned(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7 + i / 251) % 26);
    return body;
}

// What `follow` saw: each view's size, whether each was the start of the body, and on
// which threads it ran.
struct Seen
{
    std::mutex mutex;
    std::vector<size_t> sizes;
    bool allPrefixes = true;
    std::vector<std::thread::id> threads;
};

// Takes `body` in pieces of `piece` bytes into a buffer reserved for `reserved` bytes,
// the way the double receives it, with `seen` filled by the follower.
void receive(const std::string &body, size_t piece, size_t reserved, size_t stride, Seen &seen)
{
    std::string arrived;
    arrived.reserve(reserved);
    BodyFollower follower(
        [&seen, &body](std::string_view view) {
            const bool prefix = view == std::string_view(body).substr(0, view.size());
            std::lock_guard lock(seen.mutex);
            seen.sizes.push_back(view.size());
            seen.allPrefixes = seen.allPrefixes && prefix;
            seen.threads.push_back(std::this_thread::get_id());
        },
        stride);
    for (size_t at = 0; at < body.size(); at += piece) {
        const size_t length = std::min(piece, body.size() - at);
        if (arrived.size() + length > arrived.capacity())
            follower.release();
        arrived.append(body, at, length);
        follower.grew(arrived);
    }
    follower.catchUp();
    std::lock_guard lock(seen.mutex);
    ASSERT_FALSE(seen.sizes.empty());
    EXPECT_EQ(seen.sizes.back(), body.size()) << "caught up";
}

struct ArrivalCase
{
    const char *name;
    size_t bodySize;
    size_t piece;
    bool reserved; // the whole body's buffer from the start, or one that regrows
    size_t stride;
};

class BodyFollowerTest : public ::testing::TestWithParam<ArrivalCase>
{
};

TEST_P(BodyFollowerTest, SeesOnlyTheBodyAsItCameAndAllOfItOnceCaughtUp)
{
    const ArrivalCase &row = GetParam();
    const std::string body = patterned(row.bodySize);
    Seen seen;
    receive(body, row.piece, row.reserved ? body.size() : 0, row.stride, seen);
    EXPECT_TRUE(seen.allPrefixes);
    EXPECT_TRUE(std::is_sorted(seen.sizes.begin(), seen.sizes.end()));
    // A body of several strides is followed on a thread of its own; one shorter than a
    // stride only when caught up, on the receiving thread.
    const bool ownThread = row.bodySize >= row.stride;
    EXPECT_EQ(seen.threads.front() != std::this_thread::get_id(), ownThread);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, BodyFollowerTest,
    ::testing::Values(ArrivalCase { "ReservedInSmallPieces", 1 << 20, 4096, true, 64 << 10 },
        ArrivalCase { "RegrownInSmallPieces", 1 << 20, 4096, false, 64 << 10 },
        ArrivalCase { "RegrownByteByByte", 40000, 1, false, 1000 },
        ArrivalCase { "PiecesAcrossStrides", 1 << 20, (64 << 10) + 3, false, 64 << 10 },
        ArrivalCase { "AllAtOnce", 1 << 20, 1 << 20, true, 64 << 10 },
        ArrivalCase { "ShorterThanAStride", 1000, 100, false, 64 << 10 }),
    CaseNamed());

TEST(BodyFollowerTest, ReleaseWaitsUntilTheBodyIsNoLongerRead)
{
    const std::string body = patterned(1 << 16);
    std::atomic<bool> reading = false;
    std::atomic<bool> started = false;
    BodyFollower follower(
        [&](std::string_view) {
            reading = true;
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reading = false;
        },
        1024);
    follower.grew(body);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(started);
    follower.release();
    EXPECT_FALSE(reading);
}

// As when the client goes away mid-body: the follower's end waits for a running call of
// the work, and none comes after it.
TEST(BodyFollowerTest, AFollowerLeftBeforeCatchingUpStopsCleanly)
{
    const std::string body = patterned(1 << 20);
    std::atomic<int> calls = 0;
    std::atomic<bool> reading = false;
    {
        BodyFollower follower(
            [&](std::string_view) {
                reading = true;
                ++calls;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                reading = false;
            },
            4096);
        for (size_t size = 4096; size <= body.size(); size += 4096)
            follower.grew(std::string_view(body).substr(0, size));
    }
    EXPECT_FALSE(reading);
    const int atEnd = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, atEnd);
}

QByteArray zipOfContent(qsizetype size)
{
    QByteArray content(size, Qt::Uninitialized);
    QRandomGenerator generator(75);
    for (char &byte : content)
        byte = char(generator.bounded(256));
    MemoryZipWriter writer;
    writer.add(QStringLiteral("items.json"), content, 0, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    return writer.finish();
}

TEST(BodyFollowerTest, TheZipTextChecksGiveTheSameVerdictThroughIt)
{
    const QByteArray zip = zipOfContent(600000);
    const std::string text = zip.toBase64().toStdString();
    const std::string prefix = R"({"zipBase64":")";
    for (const bool good : { true, false }) {
        std::string body = prefix + text + R"(","totalRecords":1})";
        if (!good)
            body[prefix.size() + text.size() / 2] = '.';
        ZipTextCheck check;
        std::string arrived;
        {
            BodyFollower follower([&check](std::string_view view) { check.advance(view); }, 16 << 10);
            for (size_t at = 0; at < body.size(); at += 4096) {
                const size_t length = std::min<size_t>(4096, body.size() - at);
                if (arrived.size() + length > arrived.capacity())
                    follower.release();
                arrived.append(body, at, length);
                follower.grew(arrived);
            }
            follower.catchUp();
        }
        if (good) {
            EXPECT_GT(check.checkedAhead(), text.size() / 2) << "checked while it arrived";
        }
        const std::optional<CheckedZipText> verdict
            = check.finish(std::string_view(arrived).substr(prefix.size(), text.size()), arrived);
        ASSERT_EQ(verdict.has_value(), good);
        if (good) {
            EXPECT_EQ(verdict->sha256, QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toStdString());
        }
    }
}

} // namespace
} // namespace tarvello::test
