// The search's batch cache: fills per product, one read in flight per product, a forced
// request during a read runs after it, failures keep what was cached.
#include "features/billing/presentation/bloc/search_batch_cache.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtCore/QSet>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include <atomic>

using namespace tarvello;
using tarvello::test::product;

namespace {

// Drives the batch cache with an in-memory reader that logs the ids it is asked for, counts
// overlapping reads, and can be made to wait or to throw. A test calls fetch(), lets the event
// loop run until the cache signals an update or stops fetching, and then looks at the cached maps
// and the reader's log. Reads run off the test's thread, which is why the counters are atomic and
// the log is filled under a mutex. The fixture and the cache share one reader, so a test can
// change its answers between reads.
class FakeSearchReader final : public SearchBatchReader
{
public:
    std::vector<JsonMap> getProductBatchesForProducts(const QStringList &ids) override
    {
        // Counted before the gate, so a read held there already shows as running.
        const int now = ++running;
        maxRunning = std::max(maxRunning.load(), now);
        // The wait comes before the mutex is taken, so a held read does not keep the lock.
        if (gate)
            gate->acquire();
        QMutexLocker lock(&mutex);
        // One entry per call with the ids joined, such as "a,b", so the size of the log is the
        // number of batch reads.
        asked << ids.join(QLatin1Char(','));
        // Lowered before the possible throw, so a failed read does not stay counted as running.
        --running;
        if (fail)
            throw std::runtime_error("disk I/O error");
        std::vector<JsonMap> rows;
        for (const QString &id : ids) {
            if (withoutRows.contains(id))
                continue;
            // The quantity is taken when the row is built, so a change of batchQuantity shows up
            // in later rows.
            rows.push_back(JsonMap { { "id", QString(id + QStringLiteral("-b")).toStdString() },
                { "product_id", id.toStdString() }, { "batch_number", "B1" }, { "quantity", double(batchQuantity) },
                { "created_at", "2026-01-01T10:00:00.000" } });
        }
        return rows;
    }
    std::vector<JsonMap> getProductReturnsForProducts(const QStringList &ids) override
    {
        std::vector<JsonMap> rows;
        QMutexLocker lock(&mutex);
        for (const QString &id : ids)
            if (!withoutRows.contains(id))
                rows.push_back(
                    JsonMap { { "product_id", id.toStdString() }, { "batch_number", "B1" }, { "returned_qty", 1.0 } });
        // A row for a product nobody asked about, which the cache must not keep.
        rows.push_back(JsonMap { { "product_id", "not-asked" }, { "returned_qty", 1.0 } });
        return rows;
    }
    std::vector<JsonMap> getProductBatches(const QString &) override { return {}; }

    QMutex mutex;
    QStringList asked;
    QSet<QString> withoutRows; // products read with no batches and no returns
    std::atomic<int> running { 0 };
    std::atomic<int> maxRunning { 0 };
    std::atomic<int> batchQuantity { 5 };
    // Not owned; null lets reads pass without waiting. A test that sets it must keep the semaphore
    // alive until its reads are done.
    QSemaphore *gate = nullptr;
    bool fail = false;
};

class SearchBatchCacheTest : public test::PlatformTest
{
protected:
    std::shared_ptr<FakeSearchReader> reader = std::make_shared<FakeSearchReader>();
    // Declared after the reader, since members are initialised in this order and the cache is
    // built from it.
    SearchBatchCache cache { reader };
    QList<Product> products { product(QStringLiteral("a"), QStringLiteral("A"), 1, 1),
        product(QStringLiteral("b"), QStringLiteral("B"), 1, 1) };
};

} // namespace

TEST_F(SearchBatchCacheTest, FillsEachProductAndDropsOthers)
{
    // The spy is connected before the first fetch so that no update can be missed.
    QSignalSpy updated(&cache, &SearchBatchCache::updated);
    cache.fetch(products);
    QTRY_COMPARE(updated.count(), 1);
    EXPECT_EQ(cache.batchesByProduct().value(QStringLiteral("a")).size(), 1);
    EXPECT_EQ(cache.returnsByProduct().value(QStringLiteral("b")).size(), 1);
    EXPECT_FALSE(cache.returnsByProduct().contains(QStringLiteral("not-asked")));
    cache.fetch(products); // all cached: nothing to read
    EXPECT_FALSE(cache.isFetching());
    // Still one logged read, so the second fetch was answered from the cache.
    EXPECT_EQ(reader->asked.size(), 1);

    // A product read with no rows keeps no entry, and is not read again either.
    const QList<Product> bare { product(QStringLiteral("none"), QStringLiteral("None"), 1, 1) };
    reader->withoutRows.insert(QStringLiteral("none"));
    cache.fetch(bare);
    QTRY_COMPARE(updated.count(), 2);
    EXPECT_FALSE(cache.batchesByProduct().contains(QStringLiteral("none")));
    EXPECT_FALSE(cache.returnsByProduct().contains(QStringLiteral("none")));
    cache.fetch(bare);
    EXPECT_FALSE(cache.isFetching());
    EXPECT_EQ(reader->asked.size(), 2);
    // Forgotten, it is read again.
    cache.forget({ QStringLiteral("none") });
    cache.fetch(bare);
    QTRY_COMPARE(updated.count(), 3);
    EXPECT_EQ(reader->asked.size(), 3);
    // A product whose rows are gone when read again has none left.
    reader->withoutRows.insert(QStringLiteral("a"));
    // The forced fetch reads both products again although they are cached. The entries of "a" must
    // go, while "b" still has its batch.
    cache.fetch(products, true);
    QTRY_COMPARE(updated.count(), 4);
    EXPECT_FALSE(cache.batchesByProduct().contains(QStringLiteral("a")));
    EXPECT_FALSE(cache.returnsByProduct().contains(QStringLiteral("a")));
    EXPECT_EQ(cache.batchesByProduct().value(QStringLiteral("b")).size(), 1);
}

// Three forced requests for the same products give two reads: the first one, and a single
// follow-up that stands for both requests made while it ran.
TEST_F(SearchBatchCacheTest, OneReadInFlightPerProductAndAForcedOneAfterIt)
{
    QSemaphore gate;
    reader->gate = &gate;
    QSignalSpy updated(&cache, &SearchBatchCache::updated);
    cache.fetch(products, true);
    cache.fetch(products, true); // keystrokes while the first read runs
    cache.fetch(products, true);
    // Gives a second read time to start if the cache allowed one; the first is still held at the
    // gate.
    QTest::qWait(50);
    EXPECT_EQ(reader->running.load(), 1);
    // Rows are built after the gate, so the cached quantity must end as 7 and not the initial 5.
    reader->batchQuantity = 7;
    // One permit for each of the two expected reads. With a single permit the follow-up would stay
    // blocked and the second update would never come.
    gate.release(2);
    QTRY_COMPARE(updated.count(), 2);
    QTRY_VERIFY(!cache.isFetching());
    EXPECT_EQ(reader->maxRunning.load(), 1);
    EXPECT_EQ(reader->asked, (QStringList { QStringLiteral("a,b"), QStringLiteral("a,b") }));
    EXPECT_DOUBLE_EQ(cache.batchesByProduct().value(QStringLiteral("a")).at(0).quantity, 7.0);
}

TEST_F(SearchBatchCacheTest, AFailedReadKeepsWhatWasCached)
{
    QSignalSpy updated(&cache, &SearchBatchCache::updated);
    cache.fetch(products);
    QTRY_COMPARE(updated.count(), 1);
    reader->fail = true;
    cache.fetch(products, true);
    // A failed read sends no update, so the test waits for the fetching to end instead. The count
    // staying at 1 and the batch of "a" still being there show that the old entries were left
    // alone.
    QTRY_VERIFY(!cache.isFetching());
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(cache.batchesByProduct().value(QStringLiteral("a")).size(), 1);
    cache.clear();
    EXPECT_TRUE(cache.batchesByProduct().isEmpty());
}
