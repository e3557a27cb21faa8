// The review workspace's reads, answered by the staging store.
#include "more/presentation/pages/migration/migration_review_source.h"

#include "more/data/migration_staging_store.h"

namespace tarvello {

// Binds the calls of the review source to one staging store, passing run ids and filters on
// unchanged. The lambdas hold a plain pointer, so the store has to outlive the source and every
// copy of it. Only the page call does more: it repacks the result and translates one exception.
MigrationReviewSource MigrationReviewSource::of(MigrationStagingStore &store)
{
    MigrationReviewSource source;
    MigrationStagingStore *held = &store;
    source.getJob = [held](const QString &runId) { return held->getJob(runId); };
    source.financialYearSummaries = [held](const QString &runId) { return held->financialYearSummaries(runId); };
    source.sourceFilesForJob = [held](const QString &runId) { return held->sourceFilesForJob(runId); };
    source.stagedRecordTypeSummaries = [held](const QString &runId) { return held->stagedRecordTypeSummaries(runId); };
    source.stagedRecordPage = [held](const std::optional<QString> &financialYear, const QString &runId, int limit,
                                  int offset, const QStringList &recordTypes, const QString &searchText) {
        try {
            MigrationStagingStore::StagedRecordPage page
                = held->stagedRecordPage(financialYear, runId, limit, offset, recordTypes, searchText);
            return MigrationReviewPage { std::move(page.records), page.totalCount };
        } catch (const MigrationPageLoadOvertaken &) {
            // Callers see just the source's own exception type and need not know the store's; any
            // other exception passes through as thrown.
            throw MigrationReviewPageOvertaken();
        }
    };
    return source;
}

} // namespace tarvello
