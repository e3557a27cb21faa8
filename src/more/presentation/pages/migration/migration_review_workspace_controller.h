// The review workspace's state and its loads: one run's overview, the paged records of a
// tab with the year filter and the debounced search, and the source files. No widgets.
#pragma once

#include "more/presentation/pages/migration/migration_review_mapping.h"
#include "more/presentation/pages/migration/migration_review_source.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>
#include <vector>

class QThreadPool;
class QTimer;

namespace tarvello {

struct MigrationReviewState
{
    bool loading = true; // a workspace or page load is running
    std::optional<QString> error; // the text of the last failed load
    QString activeTab = migration_review::kOverviewTab;
    std::optional<QString> selectedYear; // none: every year
    std::optional<QVariantMap> job; // the run's migration_jobs row, once loaded
    std::vector<QVariantMap> yearSummaries;
    std::vector<QVariantMap> typeSummaries;
    std::vector<QVariantMap> sourceFiles;
    std::vector<QVariantMap> records; // the rows of the current page
    int pageOffset = 0;
    int pageSize = 100; // 50, 100 or 200
    qint64 totalCount = 0;
    quint64 pageGeneration = 0; // raised by every page load; only the newest applies
    QString searchText; // as typed; trimmed when a page is asked for
    // Raised each time the workspace rows, or the records and total, are stored, so a view
    // rebuilds only what changed.
    quint64 workspaceRevision = 0;
    quint64 recordsRevision = 0;
};

// Loads run on `pool` (the global pool when null) and come back on this object's thread; a
// result that arrives after the controller is gone is dropped, and so is a page that a newer
// page load overtook. Never writes.
class MigrationReviewWorkspaceController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MigrationReviewWorkspaceController)

public:
    static constexpr int kSearchDebounceMs = 300;
    static constexpr int kPageSizes[] = { 50, 100, 200 };

    MigrationReviewWorkspaceController(
        MigrationReviewSource source, QString runId, QThreadPool *pool = nullptr, QObject *parent = nullptr);
    ~MigrationReviewWorkspaceController() override;

    const MigrationReviewState &state() const { return _state; }
    const QString &runId() const { return _runId; }

    // The job, the year and type summaries and the source files, all again (start, refresh,
    // "Retry"). A failure keeps what was loaded before and stores its text as the error.
    void loadWorkspace();
    // The page of the active tab's record types at the current year, offset, size and
    // search. A tab without record types shows an empty page without asking the store.
    void loadRecordPage();

    // A chip of the tab bar: the tab and offset 0, and its first page on a record tab.
    void selectTab(const QString &tabKey);
    // The year filter ("All years" is none): offset 0, and the page again on a record tab.
    void selectYear(const std::optional<QString> &year);
    // A year card: its record type's tab at its year, from the first page.
    void openYearSummary(const QVariantMap &yearSummary);
    // Every change of the search field. On a record tab the page is asked for again, from
    // offset 0, once the text has rested for kSearchDebounceMs.
    void setSearchText(const QString &text);
    void setPageSize(int pageSize);
    void previousPage();
    void nextPage();

    bool canGoPrevious() const;
    bool canGoNext() const;
    QString rangeText() const;
    // Every distinct financial year of the year summaries, newest first (as text).
    QStringList yearOptions() const;
    // The year summaries of the selected year, or all of them.
    std::vector<QVariantMap> visibleYearSummaries() const;
    // The overview's counts: over the type summaries, or the selected year's summaries.
    migration_review::CategoryCounts categoryCounts() const;

    // The one debounce timer (tests look at it); flushSearchTimer() ends a pending wait at once.
    QTimer *searchTimer() const { return _searchTimer; }
    void flushSearchTimer();
    // How many page queries were handed to the store (tests and benchmarks).
    quint64 pageQueriesStarted() const { return _pageQueries; }

Q_SIGNALS:
    void stateChanged();

private:
    void searchRested();

    MigrationReviewSource _source;
    QString _runId;
    QThreadPool *_pool;
    QTimer *_searchTimer;
    MigrationReviewState _state;
    quint64 _pageQueries = 0;
};

} // namespace tarvello
