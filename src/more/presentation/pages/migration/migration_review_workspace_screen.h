// The read-only review of one migration run: totals per financial year and kind, the staged
// records page by page with a year filter and a search, and the processed source files.
#pragma once

#include "more/presentation/pages/migration/migration_review_source.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QThreadPool;
class QVBoxLayout;

namespace tarvello {

class MigrationReviewWorkspaceController;
class SettingsBloc;

namespace migration_review {
class PagingFooter;
class ReviewErrorState;
class ReviewHeader;
class ReviewTabBar;
class YearFilterCard;
class MetricCard;
class RecordListView;
} // namespace migration_review

class MigrationReviewWorkspaceScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MigrationReviewWorkspaceScreen)

public:
    struct Deps
    {
        MigrationReviewSource source; // production: MigrationReviewSource::of(MigrationStagingStore::instance())
        QThreadPool *pool = nullptr; // where the store is read; the global pool when null
        std::function<void()> back; // closes the page ("Back to migration")
        SettingsBloc *settings = nullptr; // the theme; without it the palette tells light from dark
    };

    // Starts loading the run's workspace at once; no record page is read until a record tab
    // opens.
    MigrationReviewWorkspaceScreen(Deps deps, const QString &runId, QWidget *parent = nullptr);
    ~MigrationReviewWorkspaceScreen() override;

    MigrationReviewWorkspaceController &controller() const { return *_controller; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTitleBar();
    QWidget *buildWorkspace();
    QWidget *buildRecordsPage();
    void render();
    void renderOverview();
    void renderFiles();
    void renderRecords();
    void restyle();
    void fitTabBar();
    bool isDark() const;

    Deps _deps;
    MigrationReviewWorkspaceController *_controller;
    bool _styledDark = false;
    bool _styled = false;

    QPushButton *_refresh = nullptr;
    QStackedWidget *_body = nullptr;
    migration_review::ReviewErrorState *_errorState = nullptr;
    migration_review::ReviewHeader *_header = nullptr;
    migration_review::ReviewTabBar *_tabBar = nullptr;
    QScrollArea *_tabScroll = nullptr;
    QStackedWidget *_content = nullptr;
    QWidget *_overviewPage = nullptr;
    QVBoxLayout *_overviewLayout = nullptr;
    QWidget *_filesPage = nullptr;
    QVBoxLayout *_filesLayout = nullptr;
    QWidget *_recordsPage = nullptr;
    migration_review::YearFilterCard *_overviewYears = nullptr;
    migration_review::YearFilterCard *_recordYears = nullptr;
    QList<migration_review::MetricCard *> _metrics;
    QLabel *_groupsNote = nullptr;
    QLabel *_filesGroupsNote = nullptr;
    QLineEdit *_search = nullptr;
    QStackedWidget *_recordsStack = nullptr;
    migration_review::RecordListView *_recordList = nullptr;
    QLabel *_recordsEmpty = nullptr;
    migration_review::PagingFooter *_footer = nullptr;

    // What the views were last built from, so a change rebuilds only what it touched.
    quint64 _overviewBuiltFrom = ~quint64(0);
    std::optional<QString> _overviewYear;
    quint64 _filesBuiltFrom = ~quint64(0);
    quint64 _recordsBuiltFrom = ~quint64(0);
    QPointer<QWidget> _pagerFocus; // a page button that had the focus when a load began
};

} // namespace tarvello
