// The review workspace's loads, off the UI thread, and its filters, paging and search.
#include "more/presentation/pages/migration/migration_review_workspace_controller.h"

#include "more/data/migration_thread_share.h"

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <utility>

namespace tarvello {

namespace {

// Runs the review's queries on a thread pool and applies their answers to _state on the UI thread.
// User actions change _state, emit stateChanged and, where records are shown, start a page query
// through loadRecordPage. Workers get copies of what they need and never touch _state, so it needs
// no lock. A generation number drops overtaken page answers, and the revision counters rise when
// loaded rows are replaced.
struct WorkspaceRows
{
    QVariantMap job;
    std::vector<QVariantMap> yearSummaries;
    std::vector<QVariantMap> sourceFiles;
    std::vector<QVariantMap> typeSummaries;
};

// What a worker hands back: the value, or the failure's text.
template<typename T> struct Outcome
{
    // Test this and not the error text: an exception with an empty what() is still a failure.
    std::optional<T> value;
    QString error;
};

// Runs `work` on `pool`, catching what it throws (what() becomes the error text).
template<typename T, typename Work> QFuture<Outcome<T>> runCaught(QThreadPool *pool, Work work)
{
    return QtConcurrent::run(pool, [work, pool]() -> Outcome<T> {
        lowerMigrationWorkerThread(pool);
        // Catching here keeps exceptions out of the future, where taking the result would throw
        // them again on the UI thread.
        try {
            return { work(), QString() };
        } catch (const std::exception &error) {
            return { std::nullopt, QString::fromUtf8(error.what()) };
        } catch (...) {
            return { std::nullopt, QStringLiteral("An unexpected error occurred.") };
        }
    });
}

// Hands the outcome to `handler` on the UI thread, through the event loop, unless `context`
// is gone by then. The check runs on the UI thread, where `context` is deleted, so it
// cannot race the deletion.
template<typename T, typename Handler> void deliver(QFuture<Outcome<T>> future, QObject *context, Handler handler)
{
    QPointer<QObject> guard(context);
    // A synchronous continuation may run on the worker, so it does nothing but post the real work
    // to the UI thread.
    future.then(QtFuture::Launch::Sync, [guard, handler](QFuture<Outcome<T>> finished) {
        // Posts to the application object and not to the context, which may be in deletion while
        // the worker is still finishing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, handler, finished]() mutable {
                // takeResult moves the value out and empties the future, so the handler can run
                // only once for each load.
                if (guard)
                    handler(finished.takeResult());
            },
            Qt::QueuedConnection);
    });
}

} // namespace

MigrationReviewWorkspaceController::MigrationReviewWorkspaceController(
    MigrationReviewSource source, QString runId, QThreadPool *pool, QObject *parent)
    : QObject(parent)
    , _source(std::move(source))
    , _runId(std::move(runId))
    , _pool(pool ? pool : QThreadPool::globalInstance())
    , _searchTimer(new QTimer(this))
{
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(kSearchDebounceMs);
    connect(_searchTimer, &QTimer::timeout, this, &MigrationReviewWorkspaceController::searchRested);
}

// Does not wait for running queries; their answers find the guard in deliver empty and are
// dropped.
MigrationReviewWorkspaceController::~MigrationReviewWorkspaceController()
{
    _searchTimer->stop();
}

// Loads the job and its three summaries as one unit. If any of the four reads throws, none is
// applied and the earlier rows stay in _state beside the error.
void MigrationReviewWorkspaceController::loadWorkspace()
{
    _state.loading = true;
    _state.error.reset();
    Q_EMIT stateChanged();

    // Copied so that the worker does not reach into this object, which may be destroyed while the
    // query runs.
    const MigrationReviewSource source = _source;
    const QString runId = _runId;
    QFuture<Outcome<WorkspaceRows>> loaded = runCaught<WorkspaceRows>(_pool, [source, runId] {
        WorkspaceRows rows;
        std::optional<QVariantMap> job = source.getJob(runId);
        // Thrown inside the work so that a missing run takes the same path as a failed query and
        // its text becomes the error.
        if (!job)
            throw std::runtime_error("Migration run could not be found.");
        rows.job = std::move(*job);
        rows.yearSummaries = source.financialYearSummaries(runId);
        rows.sourceFiles = source.sourceFilesForJob(runId);
        rows.typeSummaries = source.stagedRecordTypeSummaries(runId);
        return rows;
    });
    deliver(loaded, this, [this](Outcome<WorkspaceRows> outcome) {
        if (!outcome.value) {
            _state.error = outcome.error;
            _state.loading = false;
            Q_EMIT stateChanged();
            return;
        }
        WorkspaceRows &rows = *outcome.value;
        _state.job = std::move(rows.job);
        _state.yearSummaries = std::move(rows.yearSummaries);
        _state.sourceFiles = std::move(rows.sourceFiles);
        _state.typeSummaries = std::move(rows.typeSummaries);
        _state.loading = false;
        // Raised only when new rows are in place, so a watcher can tell fresh data from a mere
        // change of loading or error.
        ++_state.workspaceRevision;
        Q_EMIT stateChanged();
    });
}

void MigrationReviewWorkspaceController::loadRecordPage()
{
    // Raised before the early return too, so a query still running for the previous tab cannot
    // refill a list that was just cleared.
    const quint64 generation = ++_state.pageGeneration;
    const QStringList types = migration_review::recordTypesForTab(_state.activeTab, _state.typeSummaries);
    _state.loading = true;
    _state.error.reset();
    // No matching types means there is nothing to ask for: the list is emptied at once and no
    // query is started.
    if (types.isEmpty()) {
        _state.records.clear();
        _state.totalCount = 0;
        _state.loading = false;
        ++_state.recordsRevision;
        Q_EMIT stateChanged();
        return;
    }
    Q_EMIT stateChanged();

    ++_pageQueries;
    const MigrationReviewSource source = _source;
    const QString runId = _runId;
    const std::optional<QString> year = _state.selectedYear;
    const int limit = _state.pageSize;
    const int offset = _state.pageOffset;
    // The query gets the trimmed text, while _state keeps the spaces as typed so that
    // setSearchText compares like with like.
    const QString search = _state.searchText.trimmed();
    QFuture<Outcome<MigrationReviewPage>> loaded
        = runCaught<MigrationReviewPage>(_pool, [source, runId, year, limit, offset, types, search] {
              return source.stagedRecordPage(year, runId, limit, offset, types, search);
          });
    deliver(loaded, this, [this, generation](Outcome<MigrationReviewPage> outcome) {
        // A newer load began meanwhile: its answer is the one to show (an overtaken query
        // ends here too, whatever it answered).
        if (generation != _state.pageGeneration)
            return;
        // A failure leaves the previous records and total in place beside the error.
        if (!outcome.value) {
            _state.error = outcome.error;
            _state.loading = false;
            Q_EMIT stateChanged();
            return;
        }
        _state.records = std::move(outcome.value->records);
        // Held at zero or more, which previousPage relies on for the upper bound of its range.
        _state.totalCount = std::max<qint64>(0, outcome.value->totalCount);
        _state.loading = false;
        ++_state.recordsRevision;
        Q_EMIT stateChanged();
    });
}

// Choosing the current tab does nothing. Otherwise paging starts again at the first page, and only
// a record tab runs a query.
void MigrationReviewWorkspaceController::selectTab(const QString &tabKey)
{
    if (tabKey == _state.activeTab)
        return;
    _state.activeTab = tabKey;
    _state.pageOffset = 0;
    Q_EMIT stateChanged();
    if (migration_review::isRecordTab(tabKey))
        loadRecordPage();
}

// Has no early return for an unchanged year, because openYearSummary changes the tab first and
// relies on this call to load.
void MigrationReviewWorkspaceController::selectYear(const std::optional<QString> &year)
{
    _state.selectedYear = year;
    _state.pageOffset = 0;
    Q_EMIT stateChanged();
    if (migration_review::isRecordTab(_state.activeTab))
        loadRecordPage();
}

void MigrationReviewWorkspaceController::openYearSummary(const QVariantMap &yearSummary)
{
    const QVariant type = yearSummary.value(QStringLiteral("record_type"));
    // Set directly and not through selectTab, which would start a second query and reset the page
    // twice.
    _state.activeTab = migration_review::tabForRecordType(type.isNull() ? QStringLiteral("null") : type.toString());
    const QString year = migration_review::plainText(yearSummary.value(QStringLiteral("financial_year")));
    selectYear(year.isEmpty() ? std::nullopt : std::optional<QString>(year));
}

// Stores the text at once but delays the query: each change restarts the timer, so a burst of
// typing ends in one load. On other tabs the text is only kept.
void MigrationReviewWorkspaceController::setSearchText(const QString &text)
{
    if (text == _state.searchText)
        return;
    _state.searchText = text;
    _searchTimer->stop();
    Q_EMIT stateChanged();
    if (migration_review::isRecordTab(_state.activeTab))
        _searchTimer->start();
}

// Runs a waiting search now. Stopping the timer first prevents a second run, and with none waiting
// nothing happens.
void MigrationReviewWorkspaceController::flushSearchTimer()
{
    if (!_searchTimer->isActive())
        return;
    _searchTimer->stop();
    searchRested();
}

void MigrationReviewWorkspaceController::searchRested()
{
    _state.pageOffset = 0;
    loadRecordPage();
}

// Ignores sizes outside kPageSizes, then returns to the first page because the old offset need not
// start a page of the new size.
void MigrationReviewWorkspaceController::setPageSize(int pageSize)
{
    if (pageSize == _state.pageSize
        || std::find(std::begin(kPageSizes), std::end(kPageSizes), pageSize) == std::end(kPageSizes))
        return;
    _state.pageSize = pageSize;
    _state.pageOffset = 0;
    loadRecordPage();
}

void MigrationReviewWorkspaceController::previousPage()
{
    if (!canGoPrevious())
        return;
    // With 25 rows a page, offset 50 goes to 25, and offset 10 would give -15 and is held at 0.
    const qint64 offset = qBound<qint64>(0, qint64(_state.pageOffset) - _state.pageSize, _state.totalCount);
    _state.pageOffset = int(offset);
    loadRecordPage();
}

void MigrationReviewWorkspaceController::nextPage()
{
    if (!canGoNext())
        return;
    _state.pageOffset += _state.pageSize;
    loadRecordPage();
}

// Blocked while loading, so quick repeated clicks cannot step past pages before an answer arrives.
bool MigrationReviewWorkspaceController::canGoPrevious() const
{
    return _state.pageOffset > 0 && !_state.loading;
}

// Counts the rows received, not the page size: offset 50 with 25 rows has a next page at a total
// of 76 but not at 75. The 64-bit sum avoids overflow.
bool MigrationReviewWorkspaceController::canGoNext() const
{
    return qint64(_state.pageOffset) + qint64(_state.records.size()) < _state.totalCount && !_state.loading;
}

QString MigrationReviewWorkspaceController::rangeText() const
{
    return migration_review::rangeText(_state.pageOffset, qint64(_state.records.size()), _state.totalCount);
}

QStringList MigrationReviewWorkspaceController::yearOptions() const
{
    // The set drops duplicates and sorts by text in descending order, so 2024 comes before 2023.
    // It reads all summaries, so picking a year does not shrink the choices.
    std::set<QString, std::greater<>> years;
    for (const QVariantMap &row : _state.yearSummaries) {
        const QString year = migration_review::plainText(row.value(QStringLiteral("financial_year")));
        if (!year.isEmpty())
            years.insert(year);
    }
    return QStringList(years.begin(), years.end());
}

std::vector<QVariantMap> MigrationReviewWorkspaceController::visibleYearSummaries() const
{
    if (!_state.selectedYear)
        return _state.yearSummaries;
    std::vector<QVariantMap> rows;
    // Uses the same text conversion as yearOptions, so a year picked there matches its rows here.
    for (const QVariantMap &row : _state.yearSummaries)
        if (migration_review::plainText(row.value(QStringLiteral("financial_year"))) == *_state.selectedYear)
            rows.push_back(row);
    return rows;
}

migration_review::CategoryCounts MigrationReviewWorkspaceController::categoryCounts() const
{
    // With a year selected the counts come from that year's rows; otherwise from the summaries by
    // type.
    return migration_review::categoryCounts(_state.selectedYear ? visibleYearSummaries() : _state.typeSummaries);
}

} // namespace tarvello
