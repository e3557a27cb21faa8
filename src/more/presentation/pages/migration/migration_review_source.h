// What the review workspace reads of the staging store, as calls a test can replace. Each is
// called on a worker thread, may block, and fails by throwing (what() is shown to the user).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvello {

class MigrationStagingStore;

// One page of a run's staged records and how many match over all pages.
struct MigrationReviewPage
{
    std::vector<QVariantMap> records;
    qint64 totalCount = 0;
};

// A page query that a newer one stopped: nobody waits for its answer.
class MigrationReviewPageOvertaken : public std::runtime_error
{
public:
    MigrationReviewPageOvertaken()
        : std::runtime_error("A newer page load overtook this one.")
    { }
};

struct MigrationReviewSource
{
    // The run's migration_jobs row, or nothing for an unknown id.
    std::function<std::optional<QVariantMap>(const QString &runId)> getJob;
    std::function<std::vector<QVariantMap>(const QString &runId)> financialYearSummaries;
    std::function<std::vector<QVariantMap>(const QString &runId)> sourceFilesForJob;
    std::function<std::vector<QVariantMap>(const QString &runId)> stagedRecordTypeSummaries;
    // Filters by run, year (none: every year) and record types, matches the search text
    // literally, and may throw MigrationReviewPageOvertaken.
    std::function<MigrationReviewPage(const std::optional<QString> &financialYear, const QString &runId, int limit,
        int offset, const QStringList &recordTypes, const QString &searchText)>
        stagedRecordPage;

    // The calls of `store` (production passes MigrationStagingStore::instance()).
    static MigrationReviewSource of(MigrationStagingStore &store);
};

} // namespace tarvello
