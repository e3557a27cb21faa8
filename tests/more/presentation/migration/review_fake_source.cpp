// The review workspace's stand-in staging store.
#include "review_fake_source.h"

#include <QtCore/QMutexLocker>

#include <map>
#include <stdexcept>

namespace tarvello::test {

// Sets a flag that the next page call takes and clears, so one call of this holds one load. It
// must run before the load starts; a load already past the check isn't held.
void ReviewFakeStore::holdNextPage()
{
    QMutexLocker lock(&mutex);
    _holdNext = true;
}

// Adds one permit. The semaphore keeps it if no load is waiting yet, so a release that comes
// before the held load reaches the gate isn't lost.
void ReviewFakeStore::release()
{
    _gate->release();
}

// The permits must come first, because waitForDone would never return while a worker is still
// blocked on the gate. Unused permits stay in the semaphore and would let later held loads
// straight through, so this belongs at the end of a test.
void ReviewFakeStore::drain()
{
    _gate->release(64);
    pool.waitForDone();
}

int ReviewFakeStore::pageCallCount()
{
    QMutexLocker lock(&mutex);
    return int(pageCalls.size());
}

// Returns a copy made under the lock, since a worker may append to the list meanwhile. Before the
// first call it gives a default PageCall with limit 0 and offset 0.
PageCall ReviewFakeStore::lastPageCall()
{
    QMutexLocker lock(&mutex);
    return pageCalls.empty() ? PageCall() : pageCalls.back();
}

// Builds the callbacks over this store. They capture it by pointer, so the store must outlive the
// source and any load still running. Each callback takes the mutex itself, which is why a test
// must not hold it while waiting for a load.
MigrationReviewSource ReviewFakeStore::source()
{
    MigrationReviewSource source;
    source.getJob = [this](const QString &) {
        QMutexLocker lock(&mutex);
        // Only the job read raises this counter; the other workspace queries leave no trace.
        ++workspaceLoads;
        return job;
    };
    source.financialYearSummaries = [this](const QString &) {
        QMutexLocker lock(&mutex);
        return yearSummaries;
    };
    source.sourceFilesForJob = [this](const QString &) {
        QMutexLocker lock(&mutex);
        return sourceFiles;
    };
    source.stagedRecordTypeSummaries = [this](const QString &) {
        QMutexLocker lock(&mutex);
        if (workspaceFailure)
            throw std::runtime_error(workspaceFailure->toStdString());
        return typeSummaries;
    };
    source.stagedRecordPage = [this](const std::optional<QString> &year, const QString &, int limit, int offset,
                                  const QStringList &types, const QString &search) {
        bool hold = false;
        {
            // The lock ends with this block, before the wait below. Held any longer, it would
            // block pageCallCount() and stop a test from changing the rows while a load waits.
            QMutexLocker lock(&mutex);
            pageCalls.push_back({ year, limit, offset, types, search });
            // Reads and clears the flag in one step under the lock, so of several page loads at
            // once only one is held and the others pass it.
            hold = std::exchange(_holdNext, false);
        }
        if (hold)
            _gate->acquire();
        // Locked again after the wait, so a failure or rows set while the load was held decide its
        // answer.
        QMutexLocker lock(&mutex);
        if (pageFailure)
            throw std::runtime_error(pageFailure->toStdString());
        std::vector<QVariantMap> matches;
        for (const QVariantMap &row : records) {
            // An empty type list matches no row; it doesn't mean all types.
            if (!types.contains(row.value(QStringLiteral("record_type")).toString()))
                continue;
            // No year means no filter. An empty year text matches rows whose year is null, as a
            // null QVariant reads as an empty text.
            if (year && row.value(QStringLiteral("financial_year")).toString() != *year)
                continue;
            if (!search.isEmpty()
                && !row.value(QStringLiteral("raw_payload_json")).toString().contains(search, Qt::CaseInsensitive)
                && !row.value(QStringLiteral("source_locator")).toString().contains(search, Qt::CaseInsensitive))
                continue;
            matches.push_back(row);
        }
        MigrationReviewPage page;
        // Counted before the page is cut out. With 30 matches, limit 25 and offset 25, the page
        // holds rows 25 to 29 and the total stays 30; an offset past the end gives no rows but the
        // same total.
        page.totalCount = qint64(matches.size());
        for (qsizetype i = offset; i < qsizetype(matches.size()) && i < offset + limit; ++i)
            page.records.push_back(matches[size_t(i)]);
        return page;
    };
    return source;
}

QVariantMap stagedRow(const QString &recordType, const QString &locator, const QString &year,
    const QString &normalizedJson, const QString &rawJson)
{
    // An empty year is stored as a null value. The file name and path are the same for each row,
    // so tests tell rows apart by type, locator, year or payload.
    return { { QStringLiteral("record_type"), recordType }, { QStringLiteral("source_locator"), locator },
        { QStringLiteral("financial_year"), year.isEmpty() ? QVariant() : QVariant(year) },
        { QStringLiteral("normalized_payload_json"), normalizedJson }, { QStringLiteral("raw_payload_json"), rawJson },
        { QStringLiteral("file_name"), QStringLiteral("Stock.csv") },
        { QStringLiteral("relative_path"), QStringLiteral("Data/Stock.csv") } };
}

std::vector<QVariantMap> typeSummariesOf(const std::vector<QVariantMap> &records)
{
    // The ordered map is what puts the types in ascending order.
    std::map<QString, qint64> counts;
    for (const QVariantMap &row : records)
        ++counts[row.value(QStringLiteral("record_type")).toString()];
    std::vector<QVariantMap> rows;
    for (const auto &[type, count] : counts)
        rows.push_back({ { QStringLiteral("record_type"), type }, { QStringLiteral("record_count"), count } });
    return rows;
}

QVariantMap yearSummary(const QString &year, const QString &recordType, qint64 count, qint64 documents, double net)
{
    return { { QStringLiteral("financial_year"), year }, { QStringLiteral("record_type"), recordType },
        { QStringLiteral("record_count"), count }, { QStringLiteral("document_count"), documents },
        { QStringLiteral("net_amount"), net } };
}

QVariantMap jobRow(const QString &status, const QString &sourceName)
{
    QVariantMap job { { QStringLiteral("id"), QStringLiteral("job-1") }, { QStringLiteral("status"), status },
        { QStringLiteral("confirmed_data_path"), QStringLiteral("D:/TallyPrime/Data/10001") },
        { QStringLiteral("selected_root_path"), QStringLiteral("D:/TallyPrime") } };
    // A null name leaves the key out of the row altogether, whereas an empty name is stored as it
    // is.
    if (!sourceName.isNull())
        job.insert(QStringLiteral("source_name"), sourceName);
    return job;
}

} // namespace tarvello::test
