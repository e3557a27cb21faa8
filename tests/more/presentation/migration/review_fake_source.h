// A stand-in for the staging store behind the review workspace: rows in memory, every call
// counted, any call made to fail, and page loads that can be held until a test lets them go.
#pragma once

#include "more/presentation/pages/migration/migration_review_source.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <memory>

namespace tarvello::test {

struct PageCall
{
    std::optional<QString> year;
    int limit = 0;
    int offset = 0;
    QStringList types;
    QString search;
};

class ReviewFakeStore
{
public:
    // Everything the source answers. Guarded by `mutex` once loads run.
    QMutex mutex;
    std::optional<QVariantMap> job;
    std::vector<QVariantMap> yearSummaries;
    std::vector<QVariantMap> typeSummaries;
    std::vector<QVariantMap> sourceFiles;
    std::vector<QVariantMap> records; // filtered by type, year and search text
    std::optional<QString> workspaceFailure; // thrown by the type summaries
    std::optional<QString> pageFailure;
    std::vector<PageCall> pageCalls;
    int workspaceLoads = 0;

    // The next page load waits until release() is called, then answers with the rows as
    // they are at that moment.
    void holdNextPage();
    void release();
    // Gives every waiting load go and waits for the workers to finish.
    void drain();

    int pageCallCount();
    PageCall lastPageCall();

    MigrationReviewSource source();
    QThreadPool pool;

private:
    bool _holdNext = false;
    std::shared_ptr<QSemaphore> _gate = std::make_shared<QSemaphore>(0);
    int _held = 0;
};

// A staged row as the page query gives it back.
QVariantMap stagedRow(const QString &recordType, const QString &locator, const QString &year = QString(),
    const QString &normalizedJson = QStringLiteral("{}"), const QString &rawJson = QStringLiteral("{}"));
// Type summary rows counting `records` per type, in ascending type order.
std::vector<QVariantMap> typeSummariesOf(const std::vector<QVariantMap> &records);
QVariantMap yearSummary(const QString &year, const QString &recordType, qint64 count, qint64 documents, double net);
QVariantMap jobRow(const QString &status, const QString &sourceName = QStringLiteral("Tally Prime"));

} // namespace tarvello::test
