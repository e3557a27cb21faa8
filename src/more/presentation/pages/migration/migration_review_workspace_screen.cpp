// The review workspace page: title bar, run header, tab chips and the active tab's view.
#include "more/presentation/pages/migration/migration_review_workspace_screen.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "more/presentation/pages/migration/migration_review_mapping.h"
#include "more/presentation/pages/migration/migration_review_record_list.h"
#include "more/presentation/pages/migration/migration_review_widgets.h"
#include "more/presentation/pages/migration/migration_review_workspace_controller.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

using namespace migration_review;

namespace {

// Builds the page's widgets once and then redraws them from the controller's state. Three nested
// stacks decide what shows: first load, failure or workspace; then the tab's content; then the
// busy bar, list or empty text of a record tab. These enums are the indexes into the stacks, so
// the addWidget calls must keep the same order. User actions go to the controller, whose
// stateChanged signal runs render(); that picks the pages and rebuilds cards and rows only where a
// stored revision or year differs. Theme and chip height are handled apart from this, by restyle()
// and fitTabBar().
enum BodyPage { FirstLoad = 0, FirstLoadFailed = 1, Workspace = 2 };
enum ContentPage { ContentLoading = 0, OverviewContent = 1, RecordsContent = 2, FilesContent = 3 };
enum RecordsPage { RecordsLoading = 0, RecordsList = 1, RecordsEmpty = 2 };

QProgressBar *busyIndicator()
{
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("loadingIndicator"));
    // Equal minimum and maximum put a QProgressBar into its busy mode, which moves without a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(220);
    bar->setMaximumHeight(6);
    return bar;
}

// Equal stretches above and below hold the widget in the middle, and the alignment keeps it at its
// own width instead of the page's. The holder takes ownership of it through the layout.
QWidget *centred(QWidget *inner)
{
    auto *holder = new QWidget;
    holder->setProperty("reviewRole", QStringLiteral("page"));
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(inner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return holder;
}

QScrollArea *scrolling(QWidget *inner)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, content wider than the view would be cut off, so labels in these
    // pages have to wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->setProperty("reviewRole", QStringLiteral("page"));
    // setWidget() hands the widget to the scroll area, which deletes it.
    scroll->setWidget(inner);
    return scroll;
}

// Empties a layout so that it can be filled again. The widgets are deleted at once and not by
// deleteLater(), so this must not run from a signal of a widget inside the layout.
void clearLayout(QLayout *layout)
{
    // Taking an item moves the rest down, so index 0 is asked for until takeAt() returns null.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A layout item does not own its widget: deleting the item alone would leave the old card
        // on the page.
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
}

// The placeholder names what the tab lists: the parties tab reads "Search parties by name, code,
// date or source…", and a tab with no word of its own falls back to "staged records".
QString searchHint(const QString &tab)
{
    QString what = QStringLiteral("staged records");
    if (tab == kInventoryTab)
        what = QStringLiteral("items");
    else if (tab == kPartiesTab)
        what = QStringLiteral("parties");
    else if (tab == kInvoicesTab)
        what = QStringLiteral("invoices");
    return QStringLiteral("Search ") + what + QStringLiteral(" by name, code, date or source…");
}

QPushButton *titleButton(const QString &text, const QString &objectName, const QString &toolTip)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    // The visible text is a lone symbol, so the tooltip doubles as the name a screen reader
    // speaks.
    button->setAccessibleName(toolTip);
    button->setProperty("reviewRole", QStringLiteral("tool"));
    // An auto-default button inside a dialog would answer the Enter key, for example one pressed
    // in the search field.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

// _deps is declared before _controller, so it is filled first; the controller must be built from
// _deps, since the parameter has been moved from by then. As a child of the screen, the controller
// is deleted with it.
MigrationReviewWorkspaceScreen::MigrationReviewWorkspaceScreen(Deps deps, const QString &runId, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _controller(new MigrationReviewWorkspaceController(_deps.source, runId, _deps.pool, this))
{
    setObjectName(QStringLiteral("migrationReviewWorkspaceScreen"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);

    _body = new QStackedWidget;
    _body->setObjectName(QStringLiteral("reviewBody"));
    _body->setProperty("reviewRole", QStringLiteral("page"));
    _body->addWidget(centred(busyIndicator()));
    _errorState = new ReviewErrorState;
    _body->addWidget(_errorState);
    // Creates the tab bar, the record list and the other views that restyle() and render() use
    // without a null check, so it has to come before both.
    _body->addWidget(buildWorkspace());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(buildTitleBar());
    column->addWidget(_body, 1);

    connect(_errorState, &ReviewErrorState::retryRequested, _controller,
        &MigrationReviewWorkspaceController::loadWorkspace);
    // Connected before the first load starts, so no change of state goes by without a render.
    connect(
        _controller, &MigrationReviewWorkspaceController::stateChanged, this, &MigrationReviewWorkspaceScreen::render);
    // Without settings, a theme change arrives through changeEvent() instead.
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, &MigrationReviewWorkspaceScreen::restyle);
    restyle();
    // The state starts as loading and without a job, so this first pass shows the busy page.
    render();
    // Comes last because a state change made inside the call reaches render() immediately, which
    // needs every widget in place.
    _controller->loadWorkspace();
}

MigrationReviewWorkspaceScreen::~MigrationReviewWorkspaceScreen() = default;

QWidget *MigrationReviewWorkspaceScreen::buildTitleBar()
{
    auto *bar = new QWidget;
    bar->setProperty("reviewRole", QStringLiteral("page"));
    auto *back = titleButton(QStringLiteral("←"), QStringLiteral("backButton"), QStringLiteral("Back to migration"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the test. The callback closes the page, so
        // nothing after it may use the screen.
        if (_deps.back)
            _deps.back();
    });
    auto *title = new QLabel(QStringLiteral("Migration review"));
    title->setObjectName(QStringLiteral("pageTitleLabel"));
    title->setProperty("reviewRole", QStringLiteral("title"));
    _refresh = titleButton(QStringLiteral("⟳"), QStringLiteral("refreshButton"), QStringLiteral("Refresh review data"));
    // The same load as the error page's retry; render() disables the button while a load runs, so
    // clicks do not stack up loads.
    connect(_refresh, &QPushButton::clicked, _controller, &MigrationReviewWorkspaceController::loadWorkspace);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(back);
    row->addWidget(title, 1);
    row->addWidget(_refresh);
    return bar;
}

QWidget *MigrationReviewWorkspaceScreen::buildWorkspace()
{
    auto *workspace = new QWidget;
    workspace->setProperty("reviewRole", QStringLiteral("page"));
    _header = new ReviewHeader;
    _tabBar = new ReviewTabBar;
    auto *tabScroll = new QScrollArea;
    tabScroll->setObjectName(QStringLiteral("tabBarScroll"));
    tabScroll->setWidgetResizable(true);
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keeps the scroll area itself out of the Tab key's path.
    tabScroll->setFocusPolicy(Qt::NoFocus);
    _tabBar->setProperty("reviewRole", QStringLiteral("page"));
    tabScroll->setWidget(_tabBar);
    _tabScroll = tabScroll;
    connect(_tabBar, &ReviewTabBar::tabChosen, _controller, &MigrationReviewWorkspaceController::selectTab);

    // Overview: year filter, four counts, the year summary cards, the read-only note.
    auto *overview = new QWidget;
    auto *overviewColumn = new QVBoxLayout(overview);
    overviewColumn->setContentsMargins(0, 0, palette::spacing::kSmall, 0);
    overviewColumn->setSpacing(palette::spacing::kMedium);
    _overviewYears = new YearFilterCard;
    connect(_overviewYears, &YearFilterCard::yearChosen, _controller, &MigrationReviewWorkspaceController::selectYear);
    overviewColumn->addWidget(_overviewYears);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(palette::spacing::kMedium);
    // renderOverview() fills these cards by position, 0 to 3, so a reordering here needs the same
    // change there.
    _metrics = { new MetricCard(QStringLiteral("Source files"), QStringLiteral("📂")),
        new MetricCard(QStringLiteral("Inventory records"), QStringLiteral("📦")),
        new MetricCard(QStringLiteral("Party records"), QStringLiteral("👥")),
        new MetricCard(QStringLiteral("Invoice / tax rows"), QStringLiteral("🧾")) };
    // as_const keeps the range loop from detaching the shared QList.
    for (MetricCard *metric : std::as_const(_metrics))
        metrics->addWidget(metric, 1);
    overviewColumn->addLayout(metrics);
    QWidget *section = makeSectionTitle(QStringLiteral("Financial year summary"), QStringLiteral(" "));
    // The result is used unchecked, so makeSectionTitle() has to supply a QLabel with exactly this
    // name.
    _groupsNote = section->findChild<QLabel *>(QStringLiteral("sectionNoteLabel"));
    // Renamed because the files page starts with a label of the same name; afterwards a lookup by
    // name tells the two apart.
    _groupsNote->setObjectName(QStringLiteral("overviewGroupsLabel"));
    overviewColumn->addWidget(section);
    // The cards get a widget and layout of their own, so that clearLayout() can empty it without
    // touching the filter, the counts or the read-only note.
    auto *yearCards = new QWidget;
    _overviewLayout = new QVBoxLayout(yearCards);
    _overviewLayout->setContentsMargins(0, 0, 0, 0);
    _overviewLayout->setSpacing(palette::spacing::kSmall);
    overviewColumn->addWidget(yearCards);
    auto *readOnly = new QLabel(QStringLiteral("Review is read-only. It does not create or change live inventory, "
                                               "parties, invoices or reridars."));
    readOnly->setObjectName(QStringLiteral("readOnlyNoteLabel"));
    readOnly->setProperty("reviewRole", QStringLiteral("muted"));
    readOnly->setWordWrap(true);
    overviewColumn->addWidget(readOnly);
    // Takes up the spare height, which keeps a short page packed at the top.
    overviewColumn->addStretch(1);
    _overviewPage = scrolling(overview);
    _overviewPage->setObjectName(QStringLiteral("overviewPage"));

    // Source files: the title with the summary group count, then one card a file.
    auto *files = new QWidget;
    auto *filesColumn = new QVBoxLayout(files);
    filesColumn->setContentsMargins(0, 0, palette::spacing::kSmall, 0);
    filesColumn->setSpacing(palette::spacing::kSmall);
    QWidget *filesSection = makeSectionTitle(QStringLiteral("Files processed in this run"), QStringLiteral(" "));
    // Found and renamed as on the overview page, and equally dependent on the label's name.
    _filesGroupsNote = filesSection->findChild<QLabel *>(QStringLiteral("sectionNoteLabel"));
    _filesGroupsNote->setObjectName(QStringLiteral("filesGroupsLabel"));
    filesColumn->addWidget(filesSection);
    // Holds nothing but file cards, since renderFiles() clears its layout as a whole.
    auto *fileCards = new QWidget;
    _filesLayout = new QVBoxLayout(fileCards);
    _filesLayout->setContentsMargins(0, 0, 0, 0);
    _filesLayout->setSpacing(palette::spacing::kSmall);
    filesColumn->addWidget(fileCards);
    filesColumn->addStretch(1);
    _filesPage = scrolling(files);
    _filesPage->setObjectName(QStringLiteral("filesPage"));

    _content = new QStackedWidget;
    _content->setProperty("reviewRole", QStringLiteral("page"));
    _content->addWidget(centred(busyIndicator()));
    _content->addWidget(_overviewPage);
    _content->addWidget(buildRecordsPage());
    _content->addWidget(_filesPage);

    auto *column = new QVBoxLayout(workspace);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(_header);
    column->addWidget(tabScroll);
    column->addWidget(_content, 1);
    return workspace;
}

QWidget *MigrationReviewWorkspaceScreen::buildRecordsPage()
{
    _recordsPage = new QWidget;
    _recordsPage->setObjectName(QStringLiteral("recordsPage"));
    _recordsPage->setProperty("reviewRole", QStringLiteral("page"));
    _recordYears = new YearFilterCard;
    connect(_recordYears, &YearFilterCard::yearChosen, _controller, &MigrationReviewWorkspaceController::selectYear);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("searchLineEdit"));
    _search->setClearButtonEnabled(true);
    // textChanged also fires when code sets the text, which is why renderRecords() blocks signals
    // before it writes to the field.
    connect(_search, &QLineEdit::textChanged, _controller, &MigrationReviewWorkspaceController::setSearchText);
    auto *searchRow = new QHBoxLayout;
    auto *glass = new QLabel(QStringLiteral("🔍"));
    glass->setProperty("reviewRole", QStringLiteral("icon"));
    searchRow->addWidget(glass);
    searchRow->addWidget(_search, 1);

    _recordList = new RecordListView;
    _recordsEmpty = new QLabel;
    _recordsEmpty->setObjectName(QStringLiteral("recordsEmptyLabel"));
    _recordsEmpty->setProperty("reviewRole", QStringLiteral("muted"));
    _recordsEmpty->setAlignment(Qt::AlignCenter);
    _recordsEmpty->setWordWrap(true);
    _recordsStack = new QStackedWidget;
    _recordsStack->setProperty("reviewRole", QStringLiteral("page"));
    _recordsStack->addWidget(centred(busyIndicator()));
    _recordsStack->addWidget(_recordList);
    _recordsStack->addWidget(_recordsEmpty);

    _footer = new PagingFooter;
    connect(_footer, &PagingFooter::pageSizeChosen, _controller, &MigrationReviewWorkspaceController::setPageSize);
    connect(_footer, &PagingFooter::previousRequested, this, [this] {
        // Remembered before the call, because the load may render at once and disable the button,
        // and a disabled widget loses the focus. renderRecords() gives the focus back when the
        // load ends.
        _pagerFocus = QApplication::focusWidget();
        _controller->previousPage();
    });
    connect(_footer, &PagingFooter::nextRequested, this, [this] {
        _pagerFocus = QApplication::focusWidget();
        _controller->nextPage();
    });

    auto *column = new QVBoxLayout(_recordsPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(_recordYears);
    column->addLayout(searchRow);
    column->addWidget(_recordsStack, 1);
    column->addWidget(_footer);
    return _recordsPage;
}

// Runs on every stateChanged, so it has to be cheap to repeat: it switches stack pages and leaves
// it to the render methods to skip views that are up to date.
void MigrationReviewWorkspaceScreen::render()
{
    const MigrationReviewState &state = _controller->state();
    _refresh->setEnabled(!state.loading);
    // No job means that no workspace load has succeeded yet, so there is nothing to show behind an
    // error.
    if (!state.job) {
        // Loading is tested before the error, so a retry shows the busy bar even while the old
        // error text is still stored.
        if (state.loading || !state.error) {
            _body->setCurrentIndex(FirstLoad);
        } else {
            _errorState->setError(*state.error);
            _body->setCurrentIndex(FirstLoadFailed);
        }
        return;
    }
    // Once a job is stored, a later failed refresh leaves the workspace on screen instead of
    // replacing it with the error page.
    _body->setCurrentIndex(Workspace);
    _header->setJob(*state.job);
    _tabBar->setActiveTab(state.activeTab);

    // Record tabs are tested before the loading flag because they have a busy page of their own;
    // the search field and year filter stay visible while a page loads, so typing can go on.
    if (isRecordTab(state.activeTab)) {
        _content->setCurrentIndex(RecordsContent);
        renderRecords();
    } else if (state.loading) {
        _content->setCurrentIndex(ContentLoading);
    } else if (state.activeTab == kFilesTab) {
        // The cards are built before the page is raised, so the old ones do not flash up.
        renderFiles();
        _content->setCurrentIndex(FilesContent);
    } else {
        renderOverview();
        _content->setCurrentIndex(OverviewContent);
    }
}

void MigrationReviewWorkspaceScreen::renderOverview()
{
    const MigrationReviewState &state = _controller->state();
    // Both parts are needed: choosing a year changes the cards without a new workspace revision.
    // The stored revision starts at the largest quint64 and the state's at 0, so the first call
    // does build.
    if (_overviewBuiltFrom == state.workspaceRevision && _overviewYear == state.selectedYear)
        return;
    _overviewBuiltFrom = state.workspaceRevision;
    _overviewYear = state.selectedYear;
    _overviewYears->setYears(_controller->yearOptions(), state.selectedYear);
    const CategoryCounts counts = _controller->categoryCounts();
    // Counts the files of the whole run, whatever year is chosen, while the other three values
    // follow the year through categoryCounts().
    _metrics[0]->setValue(qint64(state.sourceFiles.size()));
    _metrics[1]->setValue(counts.inventory);
    _metrics[2]->setValue(counts.parties);
    // Rows of no other category are added to the invoices: 40 invoices and 5 others show as 45.
    _metrics[3]->setValue(counts.invoices + counts.other);
    // Counts the summaries of all years. With six summaries, two of them in the chosen year, the
    // note speaks of six while two cards follow.
    _groupsNote->setText(countedText(state.yearSummaries.size(), QStringLiteral("group"), QStringLiteral("groups")));

    clearLayout(_overviewLayout);
    if (state.yearSummaries.empty()) {
        _overviewLayout->addWidget(makeEmptyCard(QStringLiteral("No financial-year summaries available"),
            QStringLiteral("Raw records without a confidently parsed date stay available in the review list.")));
        return;
    }
    for (const QVariantMap &row : _controller->visibleYearSummaries()) {
        ActivatableCard *card = makeYearSummaryCard(row);
        // The row is captured by value because the loop's reference ends with the loop, long
        // before a click. The controller is the context object, so the connection ends with it.
        connect(card, &ActivatableCard::activated, _controller, [this, row] { _controller->openYearSummary(row); });
        _overviewLayout->addWidget(card);
    }
}

void MigrationReviewWorkspaceScreen::renderFiles()
{
    const MigrationReviewState &state = _controller->state();
    // No year is compared here, since the file cards do not depend on the year filter.
    if (_filesBuiltFrom == state.workspaceRevision)
        return;
    _filesBuiltFrom = state.workspaceRevision;
    _filesGroupsNote->setText(
        countedText(state.yearSummaries.size(), QStringLiteral("group"), QStringLiteral("groups")));
    clearLayout(_filesLayout);
    for (const QVariantMap &row : state.sourceFiles)
        _filesLayout->addWidget(makeSourceFileCard(row));
}

void MigrationReviewWorkspaceScreen::renderRecords()
{
    const MigrationReviewState &state = _controller->state();
    _recordYears->setYears(_controller->yearOptions(), state.selectedYear);
    _search->setPlaceholderText(searchHint(state.activeTab));
    // Written only when it differs: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the text.
    if (_search->text() != state.searchText) {
        // Without the blocker, the write would come back through setSearchText() as if the user
        // had typed it, and could start another search.
        const QSignalBlocker blocker(_search);
        _search->setText(state.searchText);
    }
    // Covers loads that did not start from the two paging handlers. It must run before
    // setPaging(), which may disable the focused button and so lose its focus.
    if (state.loading && QApplication::focusWidget()
        && (QApplication::focusWidget()->objectName() == QLatin1String("previousPageButton")
            || QApplication::focusWidget()->objectName() == QLatin1String("nextPageButton")))
        _pagerFocus = QApplication::focusWidget();
    _footer->setPaging(
        _controller->rangeText(), state.pageSize, _controller->canGoPrevious(), _controller->canGoNext());

    if (state.loading) {
        _recordsStack->setCurrentIndex(RecordsLoading);
    } else if (state.records.empty()) {
        // A failed load also leads here when no rows are held, so the error is tested first;
        // otherwise it would read as a search without matches.
        _recordsEmpty->setText(state.error ? QStringLiteral("Records could not be loaded: ") + *state.error
                                           : QStringLiteral("No matching staged records."));
        _recordsStack->setCurrentIndex(RecordsEmpty);
    } else {
        // Renders that bring no new rows skip setRows(), so the list is not reset for a change
        // elsewhere on the page.
        if (_recordsBuiltFrom != state.recordsRevision) {
            _recordsBuiltFrom = state.recordsRevision;
            // One view paints the page's cards: a new page costs a model reset, not a
            // widget tree per record.
            _recordList->setRows(state.records);
        }
        _recordsStack->setCurrentIndex(RecordsList);
    }

    // A page button that had the focus when its load began keeps it, or hands it to the other.
    if (!state.loading && _pagerFocus) {
        QPointer<QWidget> wanted = _pagerFocus;
        // Cleared before any setFocus(), so one load hands the focus back once, even if the focus
        // change leads to another render.
        _pagerFocus = nullptr;
        auto *previous = _footer->findChild<QPushButton *>(QStringLiteral("previousPageButton"));
        auto *next = _footer->findChild<QPushButton *>(QStringLiteral("nextPageButton"));
        // The button that was used comes first, then its opposite, then the page size box. Say
        // Next leads from offset 100 to 200 of 250 records: if Next is then disabled, Previous
        // takes the focus, and the keyboard user stays in the footer.
        if (wanted->isEnabled())
            wanted->setFocus(Qt::OtherFocusReason);
        else if (wanted == next && previous->isEnabled())
            previous->setFocus(Qt::OtherFocusReason);
        else if (wanted == previous && next->isEnabled())
            next->setFocus(Qt::OtherFocusReason);
        else
            _footer->findChild<QWidget *>(QStringLiteral("pageSizeComboBox"))->setFocus(Qt::OtherFocusReason);
    }
}

// The settings decide when there are any. Otherwise the window colour does: lightness runs from 0
// to 255, so 127 counts as dark and 128 as light.
bool MigrationReviewWorkspaceScreen::isDark() const
{
    if (_deps.settings)
        return _deps.settings->state().isDark();
    // The application's palette, not the screen's: the screen's own style sheet colours its
    // palette, so after a light restyle it would always read as light.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

void MigrationReviewWorkspaceScreen::restyle()
{
    const bool dark = isDark();
    // _styledDark starts as false, so without _styled a first light pass would look finished and
    // the page would get no style sheet.
    if (_styled && dark == _styledDark)
        return;
    // Both fields are set before setStyleSheet(), which can raise a StyleChange event that leads
    // through changeEvent() back into this method. The nested call then finds the theme unchanged
    // and returns instead of recursing.
    _styled = true;
    _styledDark = dark;
    setStyleSheet(reviewStyleSheet(dark));
    // The record cards are painted by a delegate and are not widgets, so the delegate is told the
    // theme separately and the viewport is repainted.
    _recordList->cardDelegate()->setDark(dark);
    _recordList->viewport()->update();
    fitTabBar();
}

void MigrationReviewWorkspaceScreen::fitTabBar()
{
    // The chips' height comes from the style sheet: the row is as tall as they are, plus
    // room for the scroll bar a narrow window shows.
    _tabBar->ensurePolished();
    // Room for the scroll bar is kept even while it is hidden, so the row does not jump when it
    // appears. A chip row of 34 and a bar of 14 give 48 plus the tight spacing.
    _tabScroll->setFixedHeight(_tabBar->sizeHint().height() + _tabScroll->horizontalScrollBar()->sizeHint().height()
        + palette::spacing::kTight);
}

void MigrationReviewWorkspaceScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Measured again on showing, when the widget has its final style and screen.
    fitTabBar();
}

void MigrationReviewWorkspaceScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // With settings present, a palette change gives the same answer as before and restyle()
    // returns early; without them, this is how a switch of theme is noticed.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
    // A new font or style can change the chips' height without changing light or dark, a case in
    // which restyle() returns before its own fit.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitTabBar();
}

} // namespace tarvello
