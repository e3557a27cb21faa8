// The register viewer and the source document dialog.
#include "features/reports/presentation/compliance_register_view.h"

#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/utils/counted_text.h"
#include "core/utils/failure_message.h"
#include "features/compliance/domain/off_ui_thread.h"
#include "features/compliance/presentation/compliance_dialog_style.h"
#include "features/compliance/presentation/compliance_fields_dialog.h"
#include "features/compliance/presentation/compliance_forms.h"
#include "features/reports/presentation/report_date_picker.h"
#include "features/reports/services/compliance_export.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tarvello {

namespace {

// Report id that switches on the statement import and template buttons in the constructor. For
// other ids `_import` is not created, so code that touches it tests it for null first.
const QString kReconciliation = QStringLiteral("gst-reconciliation");
// Widest a table column may grow, in pixels. Longer text wraps, and is elided once the row height
// limit is reached too.
constexpr int kCellWidth = 240;
// Lines of text a table row may show before it is cut off.
constexpr int kCellLines = 4;

// Indexes into the `_body` stack. The order must match the order of the `addWidget` calls in the
// constructor, because `showState` and `eventFilter` address pages by these numbers alone.
enum BodyPage { kLoadingPage, kErrorPage, kTablePage, kEmptyPage };

// Runs `done` with the future's value, or `failed` with its failure's message, on the UI
// thread once it finished.
template<typename T, typename Done, typename Failed> void whenDone(QFuture<T> future, Done done, Failed failed)
{
    // The continuation runs in the thread of the context object, so both callbacks may touch
    // widgets. They still have to check that their dialog exists, since the work can outlast it.
    future.then(lifetimeSafeContext(), [done, failed](QFuture<T> finished) {
        try {
            // This has to come before the cancel test. Qt also marks a future that holds an
            // exception as cancelled, so testing `isCanceled` first would swallow the failure and
            // `failed` would not run.
            finished.waitForFinished(); // rethrows a stored failure
            if (finished.isCanceled())
                return; // the work was given up (a form closed, a window gone)
            // `QFuture<void>` has no `result()`, so the branch is picked at compile time and
            // `done` takes no argument there.
            if constexpr (std::is_void_v<T>) {
                done();
            } else {
                // `done` runs inside the try block, so an exception it throws is reported through
                // `failed` as well. Callbacks must therefore tolerate `failed` following a `done`
                // that got only part of the way.
                done(finished.result());
            }
        } catch (...) {
            failed(failureMessage(std::current_exception(), QStringLiteral("Unknown error")));
        }
    });
}

// PDF is the fallback for any format not listed, which matches the last branch of the export in
// `download`. A new format needs a case in both places, or its file is written and labelled as
// PDF.
QString mediaTypeOf(const QString &format)
{
    if (format == QLatin1String("csv"))
        return QStringLiteral("text/csv");
    if (format == QLatin1String("xlsx"))
        return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    if (format == QLatin1String("json"))
        return QStringLiteral("application/json");
    return QStringLiteral("application/pdf");
}

// Uses the export's own cell formatter, so a value reads the same in the dialogs as in a
// downloaded file. Callers pass an empty `JsonMap`, which is null, for a missing key.
QString plainText(const JsonMap &value)
{
    return ComplianceReportExport::cell(value);
}

} // namespace

// Builds the three operations from the real service. Each lambda holds its own `shared_ptr`, so
// work already started keeps the service alive after the dialog closes. Passing other `Deps` to
// the constructor replaces the loading, lookup and import calls, but `download` still goes to
// `_service` directly.
ComplianceRegisterViewModal::Deps ComplianceRegisterViewModal::Deps::of(
    std::shared_ptr<ComplianceReportsService> service)
{
    Deps deps;
    deps.loadRows = [service](const QString &reportId, const ComplianceRange &range) {
        return offUiThread([service, reportId, range] {
            Rows rows = service->getReportRows(reportId, range.start, range.end);
            // Checked after the read rather than before it, so that rows fetched while the scope
            // changed are dropped: a throw here replaces the result with a failure.
            service->checkScope();
            return rows;
        });
    };
    deps.sourceDocument = [service](const QString &kind, const QString &id) {
        return offUiThread([service, kind, id] { return service->sourceDocument(kind, id); });
    };
    // The arguments are copied into the task, because the references are valid only during this
    // call while the import runs later on another thread.
    deps.importStatement = [service](const QString &period, const QString &fileName, const Rows &records) {
        return offUiThread(
            [service, period, fileName, records] { service->importStatement(period, fileName, records); });
    };
    return deps;
}

// Opens the register on the service named in the request, or on the shared instance if it names
// none. The future finishes when the dialog closes and carries no answer, since a viewer has
// nothing to return.
QFuture<void> ComplianceRegisterViewModal::show(QWidget *context, ComplianceRegisterRequest request)
{
    auto *dialog = new ComplianceRegisterViewModal(context, std::move(request));
    // The answer is hooked up before `present()`, so a close that follows at once is still seen.
    // The final `then` throws the boolean away and leaves a plain completion signal.
    QFuture<std::optional<bool>> closed = answerOf<bool>(dialog, [] { return std::optional<bool>(true); });
    dialog->present();
    return closed.then([](std::optional<bool>) {});
}

// Same as the overload above, but with the data operations supplied by the caller. `openRow` uses
// it to open a nested register.
QFuture<void> ComplianceRegisterViewModal::show(QWidget *context, ComplianceRegisterRequest request, Deps deps)
{
    auto *dialog = new ComplianceRegisterViewModal(context, std::move(request), std::move(deps));
    QFuture<std::optional<bool>> closed = answerOf<bool>(dialog, [] { return std::optional<bool>(true); });
    dialog->present();
    return closed.then([](std::optional<bool>) {});
}

// The initialisers depend on each other: `_service` reads the moved-in `_request`, and `_deps`
// reads `_service`. Members are initialised in the order the class declares them, so that order
// must be kept in the header. The body builds all widgets first and starts the first load last.
ComplianceRegisterViewModal::ComplianceRegisterViewModal(
    QWidget *context, ComplianceRegisterRequest request, std::optional<Deps> deps)
    : OverlayDialog(context)
    , _request(std::move(request))
    , _service(_request.service ? _request.service : ComplianceReportsService::instance())
    , _deps(deps ? std::move(*deps) : Deps::of(_service))
{
    setObjectName(QStringLiteral("complianceRegisterViewModal"));
    setWindowTitle(_request.title);
    const bool dark = isDark(context);
    QFrame *card = compliance_style::card(QStringLiteral("complianceRegisterCard"), dark);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kSmall);

    auto *heading = new QHBoxLayout;
    auto *icon = compliance_style::label(_request.icon, QStringLiteral("title"), QStringLiteral("registerIconLabel"));
    icon->setWordWrap(false);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(_request.color.name()));
    heading->addWidget(icon, 0, Qt::AlignVCenter);
    heading->addWidget(
        compliance_style::label(_request.title, QStringLiteral("title"), QStringLiteral("registerTitleLabel")), 1);
    QPushButton *close
        = compliance_style::closeButton(QStringLiteral("closeRegisterButton"), QStringLiteral("Close report"));
    connect(close, &QPushButton::clicked, this, &ComplianceRegisterViewModal::reject);
    heading->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(heading);
    layout->addWidget(compliance_style::label(
        _request.description, QStringLiteral("muted"), QStringLiteral("registerDescriptionLabel")));
    QLabel *warning = compliance_style::label(
        QStringLiteral("Working records only. Missing identity, classification and ITC eligibility require review. "
                       "JSON is not GSTN upload JSON; no return has been filed."),
        QStringLiteral("caption"), QStringLiteral("registerWarningLabel"));
    warning->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::accent::kAmber)));
    layout->addWidget(warning);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(palette::spacing::kSmall);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("registerSearchLineEdit"));
    _search->setPlaceholderText(QStringLiteral("Search saved report records"));
    _search->setClearButtonEnabled(true);
    _search->setFixedWidth(280);
    // Routes the box's key presses through `eventFilter`, which handles the Down key.
    _search->installEventFilter(this);
    // Filters the rows already held in memory, so typing does not start a new load. `showState`
    // then refreshes the table, count, pager and download button together.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _rows.setQuery(text);
        showState();
    });
    tools->addWidget(_search);
    _period = compliance_style::button(QString(), QStringLiteral("plain"), QStringLiteral("registerPeriodButton"));
    connect(_period, &QPushButton::clicked, this, &ComplianceRegisterViewModal::pickPeriod);
    tools->addWidget(_period);
    _refresh = compliance_style::button(
        QStringLiteral("⟳"), QStringLiteral("plain"), QStringLiteral("refreshRegisterButton"));
    _refresh->setToolTip(QStringLiteral("Refresh report"));
    connect(_refresh, &QPushButton::clicked, this, &ComplianceRegisterViewModal::load);
    tools->addWidget(_refresh);
    _downloadMenu = new QToolButton;
    _downloadMenu->setObjectName(QStringLiteral("downloadRegisterToolButton"));
    _downloadMenu->setToolTip(QStringLiteral("Download report file"));
    _downloadMenu->setPopupMode(QToolButton::InstantPopup);
    _downloadMenu->setFocusPolicy(Qt::StrongFocus);
    auto *menu = new QMenu(_downloadMenu);
    const std::pair<const char *, const char *> formats[]
        = { { "PDF", "pdf" }, { "XLSX", "xlsx" }, { "CSV", "csv" }, { "JSON working data", "json" } };
    for (const auto &[label, format] : formats) {
        QAction *action = menu->addAction(QString::fromUtf8(label));
        // An owned copy for the lambda, which runs long after the loop variables are gone. It also
        // forms the object name, for example `pdfDownloadAction`.
        const QString value = QString::fromUtf8(format);
        action->setObjectName(value + QStringLiteral("DownloadAction"));
        connect(action, &QAction::triggered, this, [this, value] { download(value); });
    }
    _downloadMenu->setMenu(menu);
    tools->addWidget(_downloadMenu);
    _count = compliance_style::label(QString(), QStringLiteral("muted"), QStringLiteral("registerCountLabel"));
    _count->setWordWrap(false);
    tools->addWidget(_count);
    tools->addStretch(1);
    if (_request.reportId == kReconciliation) {
        _import = compliance_style::button(QStringLiteral("Import reviewed statement"), QStringLiteral("plain"),
            QStringLiteral("importStatementButton"));
        connect(_import, &QPushButton::clicked, this, &ComplianceRegisterViewModal::importStatement);
        tools->addWidget(_import);
        QPushButton *templateButton = compliance_style::button(QStringLiteral("Download import template"),
            QStringLiteral("plain"), QStringLiteral("statementTemplateButton"));
        connect(templateButton, &QPushButton::clicked, this, &ComplianceRegisterViewModal::downloadTemplate);
        tools->addWidget(templateButton);
    }
    layout->addLayout(tools);

    _body = new QStackedWidget;
    _body->setObjectName(QStringLiteral("registerBody"));
    auto *loading = new QProgressBar;
    loading->setObjectName(QStringLiteral("registerProgressBar"));
    // An empty range turns the bar into a busy indicator, as the load reports no progress.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumWidth(240);
    auto *loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(loading, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    _body->addWidget(loadingPage);

    auto *errorPage = new QWidget;
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->addStretch(1);
    _errorLabel = compliance_style::label(QString(), QStringLiteral("error"), QStringLiteral("registerErrorLabel"));
    _errorLabel->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(_errorLabel);
    QPushButton *retry
        = compliance_style::button(QStringLiteral("Retry"), QStringLiteral("primary"), QStringLiteral("retryButton"));
    // Retry repeats the load with the current `_range`, so a period picked before the failure is
    // kept.
    connect(retry, &QPushButton::clicked, this, &ComplianceRegisterViewModal::load);
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);
    _body->addWidget(errorPage);

    _model = new ComplianceRegisterTableModel(this);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("registerTableView"));
    _table->setModel(_model);
    _table->setWordWrap(true);
    _table->setTextElideMode(Qt::ElideRight);
    _table->setSelectionBehavior(QAbstractItemView::SelectItems);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QFont small = _table->font();
    small.setPixelSize(palette::font::kCaption);
    _table->setFont(small);
    // The header measures and paints its titles in one explicit font; inheriting it let
    // the theme's sheet paint a larger one than the columns were sized for.
    QFont headerFont = small;
    headerFont.setWeight(QFont::DemiBold);
    _table->horizontalHeader()->setFont(headerFont);
    // Caps what `resizeColumnsToContents` may choose in `showState`, so one long value cannot push
    // the other columns out of view.
    _table->horizontalHeader()->setMaximumSectionSize(kCellWidth);
    // The row limit is worked out from the font the table uses: with a line spacing of 15 pixels
    // it is 15 * 4 + 8 = 68. The 8 leaves room around the text.
    _table->verticalHeader()->setMaximumSectionSize(QFontMetrics(small).lineSpacing() * kCellLines + 8);
    _table->verticalHeader()->hide();
    // The row number in the view counts within the shown page, whereas `openRow` needs a position
    // in the full row list. Column 0 carries that position under `kRowIndexRole`, so it is read
    // from there whichever cell was activated.
    connect(_table, &QTableView::activated, this, [this](const QModelIndex &index) {
        openRow(_model->index(index.row(), 0).data(ComplianceRegisterTableModel::kRowIndexRole).toInt());
    });
    _body->addWidget(_table);
    QLabel *empty = compliance_style::label(QStringLiteral("No saved records match this period and search."),
        QStringLiteral("muted"), QStringLiteral("registerEmptyLabel"));
    empty->setAlignment(Qt::AlignCenter);
    _body->addWidget(empty);
    layout->addWidget(_body, 1);

    _pager = new QWidget;
    _pager->setObjectName(QStringLiteral("registerPager"));
    auto *pager = new QHBoxLayout(_pager);
    pager->setContentsMargins(0, 0, 0, 0);
    pager->addStretch(1);
    _pagerText = compliance_style::label(QString(), QStringLiteral("muted"), QStringLiteral("registerPagerLabel"));
    _pagerText->setWordWrap(false);
    _previous
        = compliance_style::button(QStringLiteral("‹"), QStringLiteral("plain"), QStringLiteral("previousPageButton"));
    _previous->setToolTip(QStringLiteral("Previous page"));
    _next = compliance_style::button(QStringLiteral("›"), QStringLiteral("plain"), QStringLiteral("nextPageButton"));
    _next->setToolTip(QStringLiteral("Next page"));
    // Paging changes only the view of the loaded rows. The range needs no test here because
    // `showState` disables the button on the first page, and the next button on the last.
    connect(_previous, &QPushButton::clicked, this, [this] {
        _rows.setPage(_rows.page() - 1);
        showState();
    });
    connect(_next, &QPushButton::clicked, this, [this] {
        _rows.setPage(_rows.page() + 1);
        showState();
    });
    pager->addWidget(_pagerText);
    pager->addWidget(_previous);
    pager->addWidget(_next);
    layout->addWidget(_pager);

    setContent(card);

    // Starts from the period the label names, then replaces each end on its own if the request
    // gives one. A request with only an end date keeps the label's start.
    ComplianceRange first = compliancePeriod(_request.periodLabel);
    if (_request.initialRange) {
        if (_request.initialRange->start)
            first.start = _request.initialRange->start;
        if (_request.initialRange->end)
            first.end = _request.initialRange->end;
    }
    _range = first;
    _search->setFocus();
    // Must stay last. `load` reads `_range` and calls `showState`, which touches the search box,
    // buttons, table and pager, so all of them have to exist by now.
    load();
}

ComplianceRegisterViewModal::~ComplianceRegisterViewModal()
{
    *_alive = false;
}

// Takes 88% of the height but keeps at least 16 pixels free. An area 900 high gives min(792, 884)
// = 792; one 100 high gives min(88, 84) = 84. The multiplication comes before the division because
// 88 / 100 alone is 0 in integers.
QSize ComplianceRegisterViewModal::contentSize(QSize area) const
{
    return QSize(qMin(kWidth, area.width() - 16), qMin(area.height() * 88 / 100, area.height() - 16));
}

bool ComplianceRegisterViewModal::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the search box moves into the table, so a bill opens without the mouse.
    if (watched == _search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && _body->currentIndex() == kTablePage) {
        // The table may have no current cell yet, and arrow keys need one to start from, so the
        // first cell is chosen then. An existing position is kept.
        _table->setFocus();
        if (!_table->currentIndex().isValid())
            _table->setCurrentIndex(_model->index(0, 0));
        // Marks the key as handled, so the search box does not also receive it.
        return true;
    }
    return OverlayDialog::eventFilter(watched, event);
}

// Starts a fresh load and clears the old rows and error first, so stale records can be neither
// searched nor exported meanwhile. It is called for the first show, refresh, retry, a new period,
// a finished import and a closed bill, and a later call makes earlier ones irrelevant.
void ComplianceRegisterViewModal::load()
{
    // Numbers this load so a late answer can be recognised. If load 3 is still running when load 4
    // starts, the answer to 3 finds `_loadCount` at 4 and is ignored, even if it arrives last.
    const int number = ++_loadCount;
    _loading = true;
    _error.clear();
    _rows.setRows({});
    showState();
    std::weak_ptr<bool> alive = _alive;
    QPointer<ComplianceRegisterViewModal> self(this);
    // Both callbacks ask this before touching the dialog. The order matters: `self` has to be
    // tested before `_loadCount` is read through it.
    const auto current = [alive, self, number] { return !alive.expired() && self && self->_loadCount == number; };
    QFuture<Rows> rows;
    // The operation can throw before it returns a future, in which case no callback would run.
    // This path ends the loading state itself; otherwise the busy page would stay up with its
    // controls disabled.
    try {
        rows = _deps.loadRows(_request.reportId, _range);
    } catch (...) {
        _loading = false;
        _error = failureMessage(std::current_exception(), QStringLiteral("Unknown error"));
        showState();
        return;
    }
    whenDone(
        rows,
        [self, current](const Rows &loaded) {
            if (!current())
                return;
            // The rows and the flag are set before `showState`, which derives the whole display
            // from them.
            self->_rows.setRows(loaded);
            self->_loading = false;
            self->showState();
        },
        [self, current](const QString &failure) {
            if (!current())
                return;
            self->_error = failure;
            self->_loading = false;
            self->showState();
        });
}

// The one place that turns `_loading`, `_error`, `_exporting` and `_rows` into what is shown. Code
// that changes any of these calls it afterwards, so no widget has to be updated separately.
void ComplianceRegisterViewModal::showState()
{
    _search->setEnabled(!_loading);
    _period->setEnabled(!_loading);
    _period->setText(QStringLiteral("📅 ") + periodText());
    _refresh->setEnabled(!_loading);
    if (_import)
        _import->setEnabled(!_loading);
    // Downloading needs a finished load without error, at least one row that passes the search,
    // and no export already running. `download` repeats these checks for itself.
    _downloadMenu->setEnabled(!_loading && !_exporting && _error.isEmpty() && _rows.filteredCount() > 0);
    _downloadMenu->setText(_exporting ? QStringLiteral("⌛") : QStringLiteral("⤓ Download"));
    _count->setText(countedText(_rows.filteredCount(), QStringLiteral("record"), QStringLiteral("records")));
    // Focus and position are read before the model is refilled and the page switched, since either
    // can lose them.
    const bool hadFocus = _table->hasFocus();
    const int focusRow = _table->currentIndex().row();
    const int focusColumn = _table->currentIndex().column();
    // The order of the cases sets their priority. Loading hides an old error, and an error hides
    // the empty message, so a failed load is not mistaken for a period without records.
    if (_loading) {
        _body->setCurrentIndex(kLoadingPage);
    } else if (!_error.isEmpty()) {
        _errorLabel->setText(_error);
        _body->setCurrentIndex(kErrorPage);
    } else if (_rows.filteredCount() > 0) {
        _model->refresh(_rows);
        // Measured once the table shows, so the header is measured in its own styled font.
        _body->setCurrentIndex(kTablePage);
        _table->horizontalHeader()->ensurePolished();
        _table->resizeColumnsToContents();
        _table->resizeRowsToContents();
        if (hadFocus && _model->rowCount() > 0) {
            // The old position is clamped to the new contents. If the cell was in row 40 and the
            // page now has 12 rows, row 11 is chosen; with no earlier cell, row -1 becomes 0.
            _table->setCurrentIndex(_model->index(
                qBound(0, focusRow, _model->rowCount() - 1), qBound(0, focusColumn, _model->columnCount() - 1)));
        }
    } else {
        _body->setCurrentIndex(kEmptyPage);
    }
    // The pager is hidden when everything fits on one page, and while loading or showing an error.
    const bool paged = !_loading && _error.isEmpty() && _rows.pageCount() > 1;
    _pager->setVisible(paged);
    _pagerText->setText(_rows.pagerText());
    _previous->setEnabled(_rows.page() > 0);
    // Pages count from 0, so with 3 pages the last is page 2, and 2 + 1 < 3 is false.
    _next->setEnabled(_rows.page() + 1 < _rows.pageCount());
}

// Shows a short notice over the register in the error or success colour. Unlike `_error`, it
// leaves the loaded rows on screen, so it suits failures of a single action.
void ComplianceRegisterViewModal::message(const QString &text, bool failure)
{
    FloatingMessage::show(this,
        FloatingMessageContent { text, failure ? message_colours::error : message_colours::success, QString(),
            FloatingMessageContent::kDefaultMs, QString(), {} });
}

// Asks for the first day and then the last day, each in its own picker. Cancelling either one
// leaves `_range` as it was and loads nothing.
void ComplianceRegisterViewModal::pickPeriod()
{
    if (_loading)
        return;
    QPointer<ComplianceRegisterViewModal> self(this);
    const QDate firstAllowed(2000, 1, 1);
    const QDate lastAllowed(2100, 1, 1);
    // The current range is offered as the default only if both ends are set; otherwise the pickers
    // start from today and from the chosen first day.
    const bool both = _range.start && _range.end;
    DatePickRequest firstRequest { QStringLiteral("First day of the period"),
        both ? _range.start->date() : QDate::currentDate(), firstAllowed, lastAllowed };
    ReportDatePicker::pick(this, firstRequest)
        .then(lifetimeSafeContext(), [self, both, lastAllowed](const std::optional<QDate> &first) {
            if (!self || !first)
                return;
            // The last day may not precede the first, so the first day is also the lower limit. If
            // the range ended on 31 March and the new first day is 10 April, the picker starts at
            // 10 April, because the old end would lie outside its limits.
            DatePickRequest lastRequest { QStringLiteral("Last day of the period"),
                both ? std::max(*first, self->_range.end->date()) : *first, *first, lastAllowed };
            ReportDatePicker::pick(self, lastRequest)
                .then(lifetimeSafeContext(), [self, first](const std::optional<QDate> &last) {
                    if (!self || !last)
                        return;
                    // `_range` is written only after both answers are in, so a half-chosen period
                    // is never loaded.
                    self->_range = complianceRangeOfDays(*first, *last);
                    self->load();
                });
        });
}

// Exports the rows that match the search, across all pages and not just the visible one. The file
// is built off the UI thread, then saved and reported back on it.
void ComplianceRegisterViewModal::download(const QString &format)
{
    if (_loading || _exporting || !_error.isEmpty())
        return;
    Rows rows = _rows.filteredRows();
    if (rows.empty()) {
        message(QStringLiteral("No records to download."), true);
        return;
    }
    // Set before the work starts, and shown at once, so a second click cannot begin another export
    // while this one runs.
    _exporting = true;
    showState();
    const auto service = _service;
    const QString period = periodText();
    const QString reportId = _request.reportId;
    const QString title = _request.title;
    QPointer<ComplianceRegisterViewModal> self(this);
    // Both callbacks below end with this, which makes the download button usable again. It does
    // nothing if the dialog has gone.
    const auto finish = [self] {
        if (!self)
            return;
        self->_exporting = false;
        self->showState();
    };
    const int count = static_cast<int>(rows.size());
    // The task works on its own copies and does not touch the dialog, which may close meanwhile.
    // It is `mutable` because the CSV branch writes into its copy of the rows.
    QFuture<QByteArray> bytes = offUiThread([service, format, period, reportId, title, rows]() mutable {
        service->checkScope();
        const QString shopId = service->userId();
        if (format == QLatin1String("csv")) {
            // A CSV has no place for details about the file as a whole, so shop, period and time
            // are added to each row as extra columns. Only the task's copy changes, so these
            // columns do not appear in the table.
            for (JsonMap &row : rows) {
                row["_export_shop_id"] = toStdString(shopId);
                row["_export_period"] = toStdString(period);
                row["_export_generated_at"] = toStdString(QDateTime::currentDateTime().toString(Qt::ISODate));
            }
            return ComplianceReportExport::csv(rows);
        }
        if (format == QLatin1String("xlsx"))
            return ComplianceReportExport::xlsx(period, rows, shopId, title);
        // JSON is given the report id, while the XLSX and PDF files are given the readable title.
        if (format == QLatin1String("json"))
            return ComplianceReportExport::json(period, reportId, rows, shopId);
        return ComplianceReportExport::pdf(period, rows, shopId, title);
    });
    whenDone(
        bytes,
        [self, service, format, reportId, count, finish](const QByteArray &file) {
            if (!self)
                return;
            try {
                // The scope is checked again just before saving, since it may have changed while
                // the file was being built. A throw lands in the catch below and nothing is saved.
                service->checkScope();
                // The time in the name keeps repeated downloads apart down to the second, for
                // example `gst-reconciliation-20261001-090507.csv`.
                const QString name = reportId + QLatin1Char('-')
                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.')
                    + format;
                // A false result shows no message, either of success or of failure. `self` is
                // tested again because the dialog may be gone by the time the save returns.
                if (ComplianceReportExport::saveReportFile(file, name, mediaTypeOf(format)) && self) {
                    self->message(QStringLiteral("Report file prepared: ")
                            + countedText(count, QStringLiteral("record"), QStringLiteral("records"))
                            + QLatin1Char('.'),
                        false);
                }
            } catch (...) {
                if (self)
                    self->message(QStringLiteral("Download failed: ")
                            + failureMessage(std::current_exception(), QStringLiteral("Unknown error")),
                        true);
            }
            finish();
        },
        [self, finish](const QString &failure) {
            if (self)
                self->message(QStringLiteral("Download failed: ") + failure, true);
            finish();
        });
}

// One sample row whose keys are the column names listed in the import form's note. Its figures fit
// together: tax of 50 on 1000, a rate of 5%. If the expected columns change, this row and that
// note must change with them.
QByteArray ComplianceRegisterViewModal::statementTemplate()
{
    JsonMap row = JsonMap::object();
    row["supplier_gstin"] = "29AABCN1234F1Z8";
    row["invoice_number"] = "SUP-001";
    row["invoice_date"] = "2026-10-01";
    row["taxable_value"] = 1000;
    row["total_tax"] = 50;
    return ComplianceReportExport::csv({ row });
}

// Built and saved directly on the UI thread, as it is a single row. Only a failure is reported.
void ComplianceRegisterViewModal::downloadTemplate()
{
    try {
        ComplianceReportExport::saveReportFile(
            statementTemplate(), QStringLiteral("reviewed-statement-template.csv"), QStringLiteral("text/csv"));
    } catch (...) {
        message(failureMessage(std::current_exception(), QStringLiteral("Unknown error")), true);
    }
}

// Runs in steps: choose a file, read and parse it off the UI thread, ask for the statement period,
// store it, then reload. Stopping at the file choice or the form stores nothing.
void ComplianceRegisterViewModal::importStatement()
{
    if (_loading)
        return;
    const std::optional<QString> path = platform::fileSelector().openFile(
        QStringLiteral("Import reviewed statement"), { QStringLiteral("Reviewed statement (*.json *.csv)") });
    if (!path)
        return;
    const QString fileName = QFileInfo(*path).fileName();
    QFuture<Rows> parsed = offUiThread([file = *path, fileName] {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(in.errorString().toStdString());
        // One byte past the limit is enough for the reader to refuse a larger file, which
        // is then never read whole.
        const QByteArray bytes = in.read(ComplianceReportExport::kStatementByteLimit + 1);
        // A failed read can still return the bytes it got so far, so the error is checked before
        // parsing. Without this, a cut-off statement could be taken for a complete one.
        if (in.error() != QFileDevice::NoError)
            throw std::runtime_error(in.errorString().toStdString());
        return ComplianceReportExport::parseStatement(bytes, fileName);
    });
    QPointer<ComplianceRegisterViewModal> self(this);
    whenDone(
        parsed,
        [self, fileName](const Rows &records) {
            if (!self)
                return;
            ComplianceFieldsForm form;
            form.title = QStringLiteral("Import reviewed statement working data");
            form.note = QStringLiteral("Use supplier_gstin, invoice_number, invoice_date, taxable_value and total_tax. "
                                       "This import preserves prior versions. It does not mark ITC eligible.");
            form.labels = { { QStringLiteral("period"), QStringLiteral("Statement period (YYYY-MM)") } };
            // Suggests the current month in the form the label asks for, such as `2026-10`. The
            // user can change it, as a statement often covers an earlier month.
            form.initial["period"] = toStdString(platform::clock().now().toString(QStringLiteral("yyyy-MM")));
            form.requiredFields = { QStringLiteral("period") };
            // Copied out of the dialog so the save step does not need `self`, and works even if
            // the register closes while the form is open.
            const auto store = self->_deps.importStatement;
            showComplianceFields(self, std::move(form), [store, fileName, records](const JsonMap &values) {
                return store(readString(values, "period"), fileName, records);
            }).then(lifetimeSafeContext(), [self](const std::optional<JsonMap> &saved) {
                // `saved` is empty when the form was given up, and then nothing has changed that
                // would need a reload.
                if (self && saved)
                    self->load();
            });
        },
        [self](const QString &failure) {
            if (self)
                self->message(QStringLiteral("Statement import failed: ") + failure, true);
        });
}

// Opens what a row stands for: a nested register for a working report, or the source document for
// a bill. `index` counts in the full, unfiltered row list, and a value outside it is ignored.
void ComplianceRegisterViewModal::openRow(int index)
{
    if (index < 0 || index >= static_cast<int>(_rows.rows().size()))
        return;
    const JsonMap row = _rows.rows()[static_cast<size_t>(index)];
    switch (registerRowAction(row)) {
    case RegisterRowAction::none:
        return;
    case RegisterRowAction::openWorkingReport: {
        // The fields are filled by position and several neighbours are strings, so reordering them
        // in the struct would still compile but swap the texts.
        ComplianceRegisterRequest nested { _request.color, _request.icon, _request.periodLabel,
            plainText(row.value("remaining_before_filing", JsonMap())), plainText(row["working_report_id"]),
            plainText(row.value("form_or_requirement", JsonMap())) + QStringLiteral(" working records"), _service,
            std::nullopt };
        // The label still names the period this register was opened with, so a range picked since
        // then has to be passed on separately. With one end missing, the nested register falls
        // back to the label.
        if (_range.start && _range.end)
            nested.initialRange = _range;
        // The returned future is dropped, so this register does not reload when the nested one
        // closes.
        show(this, std::move(nested), Deps::of(_service));
        return;
    }
    case RegisterRowAction::openBill:
        break;
    }
    // A key that is present but null counts as absent. A row with a null `purchase_id` and a
    // filled `invoice_id` is therefore treated as a sale, and a row with both filled as a
    // purchase.
    const auto has = [&row](const char *key) { return row.contains(key) && !row[key].is_null(); };
    const bool purchase = has("purchase_id");
    const QString id = plainText(purchase ? row["purchase_id"] : row["invoice_id"]);
    const QString kind = purchase ? QStringLiteral("purchase") : QStringLiteral("sale");
    QPointer<ComplianceRegisterViewModal> self(this);
    QFuture<ComplianceSourceDocument> lookup;
    // As in `load`, the call itself may throw before there is a future to wait on, so that case is
    // reported here.
    try {
        lookup = _deps.sourceDocument(kind, id);
    } catch (...) {
        message(failureMessage(std::current_exception(), QStringLiteral("Unknown error")), true);
        return;
    }
    whenDone(
        lookup,
        [self, purchase, id](const ComplianceSourceDocument &document) {
            if (!self)
                return;
            // The invoice id is passed for sales only. The dialog offers its review actions only
            // when it has one, so a purchase opens for reading alone.
            auto *dialog = new SourceDocumentDialog(
                self, document, purchase ? std::nullopt : std::optional<QString>(id), self->_service);
            // Reloads however the dialog was closed, because a review saved inside it may have
            // changed the rows. `deleteLater` is used since the dialog is still sending this
            // signal and must not be destroyed within it.
            connect(dialog, &QDialog::finished, self, [self, dialog](int) {
                dialog->deleteLater();
                if (self)
                    self->load();
            });
            dialog->present();
        },
        [self](const QString &failure) {
            if (self)
                self->message(failure, true);
        });
}

// Shows one saved bill: header values, lines, and an optional audit section. The document is fixed
// at construction, so a review saved from here appears only when the bill is opened again.
SourceDocumentDialog::SourceDocumentDialog(QWidget *context, ComplianceSourceDocument document,
    std::optional<QString> invoiceId, std::shared_ptr<ComplianceReportsService> service)
    : OverlayDialog(context)
    , _document(std::move(document))
    , _invoiceId(std::move(invoiceId))
    , _service(std::move(service))
{
    setObjectName(QStringLiteral("sourceDocumentDialog"));
    // Reads the member, not the `document` parameter, which has already been moved from.
    const QString title = titleOf(_document.header);
    setWindowTitle(title);
    QFrame *card = compliance_style::card(QStringLiteral("sourceDocumentCard"), isDark(context));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kSmall);
    layout->addWidget(compliance_style::label(title, QStringLiteral("title"), QStringLiteral("sourceTitleLabel")));

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sourceDocumentScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *lines = new QVBoxLayout(inner);
    lines->setContentsMargins(0, 0, 8, 0);
    // Builds labels whose text can be selected and copied. The plain text format matters because a
    // `QLabel` otherwise guesses, and saved text containing tags would be drawn as markup instead
    // of as stored.
    const auto selectable = [](const QString &text, const QString &role, const QString &name) {
        QLabel *label = compliance_style::label(text, role, name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    for (const QString &line : headerLines(_document.header))
        lines->addWidget(selectable(line, QStringLiteral("muted"), QStringLiteral("sourceHeaderLine")));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    lines->addWidget(divider);
    QLabel *linesHeading = compliance_style::label(
        QStringLiteral("Saved bill lines"), QStringLiteral("caption"), QStringLiteral("savedLinesHeading"));
    QFont bold = linesHeading->font();
    bold.setBold(true);
    linesHeading->setFont(bold);
    lines->addWidget(linesHeading);
    for (const JsonMap &item : _document.items)
        lines->addWidget(selectable(lineText(item), QString(), QStringLiteral("sourceItemLine")));
    // The section and its toggle exist only if there are corrections to show. It starts hidden, in
    // line with the unchecked button and its closed arrow.
    if (!_document.audit.empty()) {
        auto *toggle = compliance_style::button(
            QStringLiteral("▸ Saved correction audit"), QStringLiteral("plain"), QStringLiteral("auditToggleButton"));
        toggle->setCheckable(true);
        auto *audit = new QWidget;
        audit->setObjectName(QStringLiteral("auditSection"));
        auto *auditLayout = new QVBoxLayout(audit);
        auditLayout->setContentsMargins(12, 0, 0, 0);
        for (const JsonMap &row : _document.audit) {
            auditLayout->addWidget(compliance_style::label(
                plainText(row.value("kind", JsonMap())), QStringLiteral("caption"), QStringLiteral("auditKindLabel")));
            auditLayout->addWidget(selectable(plainText(row.value("created_at", JsonMap())) + QStringLiteral(" · ")
                    + plainText(row.value("reason", JsonMap())),
                QStringLiteral("muted"), QStringLiteral("auditLineLabel")));
        }
        audit->hide();
        // One handler sets both visibility and arrow from the button's checked state, so the two
        // cannot drift apart.
        connect(toggle, &QPushButton::toggled, audit, [audit, toggle](bool open) {
            audit->setVisible(open);
            toggle->setText(
                (open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + QStringLiteral("Saved correction audit"));
        });
        lines->addWidget(toggle, 0, Qt::AlignLeft);
        lines->addWidget(audit);
    }
    lines->addStretch(1);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    // Reviews need a sale with an id and a header the service counts as posted. For other
    // documents the buttons are not created at all.
    if (_invoiceId && ComplianceReportsService::posted(_document.header)) {
        QPushButton *identity = compliance_style::button(QStringLiteral("Review recipient identity"),
            QStringLiteral("plain"), QStringLiteral("reviewIdentityButton"));
        connect(identity, &QPushButton::clicked, this, &SourceDocumentDialog::reviewIdentity);
        actions->addWidget(identity);
        QPushButton *prescription = compliance_style::button(QStringLiteral("Review prescription details"),
            QStringLiteral("plain"), QStringLiteral("reviewPrescriptionButton"));
        connect(prescription, &QPushButton::clicked, this, &SourceDocumentDialog::reviewPrescription);
        actions->addWidget(prescription);
    }
    QPushButton *close = compliance_style::button(
        QStringLiteral("Close"), QStringLiteral("primary"), QStringLiteral("closeSourceButton"));
    // `openRow` listens for `finished`, which Qt sends for accept and reject alike, so the way of
    // closing makes no difference to the register.
    connect(close, &QPushButton::clicked, this, &SourceDocumentDialog::accept);
    actions->addWidget(close);
    layout->addLayout(actions);
    setContent(card);
    // Keyboard input starts on Close instead of on a review action.
    close->setFocus();
}

SourceDocumentDialog::~SourceDocumentDialog() = default;

// Same scheme as the register, with 80% of the height: an area 900 high gives min(720, 884) = 720,
// and one 60 high gives min(48, 44) = 44.
QSize SourceDocumentDialog::contentSize(QSize area) const
{
    return QSize(qMin(kWidth, area.width() - 16), qMin(area.height() * 80 / 100, area.height() - 16));
}

// Uses the first of the three keys that is present and not null. A bill with a null
// `invoice_number` is named by its `reference_number`, and by its `id` if that is missing as well.
// An empty string still counts as a value and ends the search.
QString SourceDocumentDialog::titleOf(const JsonMap &header)
{
    for (const char *key : { "invoice_number", "reference_number", "id" }) {
        if (header.is_object() && header.contains(key) && !header[key].is_null())
            return QStringLiteral("Original bill · ") + plainText(header[key]);
    }
    return QStringLiteral("Original bill · ");
}

// One line for each header value, with null entries and the `user_id` left out. Underscores become
// spaces, so `invoice_date` is shown as "invoice date". A header that is not an object gives no
// lines.
QStringList SourceDocumentDialog::headerLines(const JsonMap &header)
{
    QStringList lines;
    if (!header.is_object())
        return lines;
    for (const auto &entry : header.items()) {
        if (entry.value().is_null() || entry.key() == "user_id")
            continue;
        QString key = fromStdString(entry.key());
        lines.append(key.replace(QLatin1Char('_'), QLatin1Char(' ')) + QStringLiteral(": ") + plainText(entry.value()));
    }
    return lines;
}

// Joins a bill line's values into a single text and skips nulls: a line with `name`, `qty` and a
// null `rate` gives two parts. Keys keep their underscores here, unlike in `headerLines`. Anything
// but an object gives an empty text.
QString SourceDocumentDialog::lineText(const JsonMap &line)
{
    QStringList parts;
    if (line.is_object()) {
        for (const auto &entry : line.items()) {
            if (!entry.value().is_null())
                parts.append(fromStdString(entry.key()) + QStringLiteral(": ") + plainText(entry.value()));
        }
    }
    return parts.join(QStringLiteral("  ·  "));
}

// Collects a GSTIN and a reason and hands them to the service. Only the reason is required, since
// the form gives a blank GSTIN a meaning of its own: an unregistered recipient.
void SourceDocumentDialog::reviewIdentity()
{
    if (!_invoiceId)
        return;
    ComplianceFieldsForm form;
    form.title = QStringLiteral("Review historical recipient identity");
    form.note = QStringLiteral("Use the original bill. Leave GSTIN blank only for an unregistered recipient. This "
                               "records a dated review; the customer master is not changed.");
    form.labels = { { QStringLiteral("gstin"), QStringLiteral("Original recipient GSTIN (blank = B2C)") },
        { QStringLiteral("reason"), QStringLiteral("Review reason") } };
    form.requiredFields = { QStringLiteral("reason") };
    const auto service = _service;
    const QString invoiceId = *_invoiceId;
    // The save step captures the service and id by value, so it does not depend on this dialog.
    // The form values are converted to strings before the task starts, because `values` is only a
    // reference.
    showComplianceFields(this, std::move(form), [service, invoiceId](const JsonMap &values) {
        const QString gstin = toQString(values.value("gstin", JsonMap()));
        const QString reason = toQString(values.value("reason", JsonMap()));
        return offUiThread([service, invoiceId, gstin, reason] { service->reviewIdentity(invoiceId, gstin, reason); });
    });
}

// Opens the prescription form for a sale that is already saved, filled in from the bill where it
// has the details, and stores the answer as a historical record for that invoice.
void SourceDocumentDialog::reviewPrescription()
{
    if (!_invoiceId)
        return;
    const JsonMap &header = _document.header;
    // Returns no value for a missing or null key, so the form can tell "not recorded" from a
    // recorded text. It refers to `header` by reference, so it must not be kept beyond this
    // method.
    const auto text = [&header](const char *key) -> std::optional<QString> {
        if (!header.is_object() || !header.contains(key) || header[key].is_null())
            return std::nullopt;
        return plainText(header[key]);
    };
    PrescriptionCaptureRequest request;
    request.prescriberName = text("doctor_name");
    request.prescriberRegNo = text("doctor_reg_no");
    request.invoiceId = _invoiceId;
    // Adds one id for each bill line, so a product billed on two lines appears twice.
    for (const JsonMap &item : _document.items)
        request.productIds.append(plainText(item.value("product_id", JsonMap())));
    request.retrospective = true;
    const auto service = _service;
    // A separate copy for the save step, as `request` and the id inside it are moved away in the
    // call below.
    const QString invoiceId = *_invoiceId;
    QPointer<SourceDocumentDialog> self(this);
    QFuture<PrescriptionCaptureResult> capture = capturePrescriptionForSale(
        this, std::move(request),
        [service, invoiceId](const JsonMap &details) {
            return offUiThread(
                [service, invoiceId, details] { service->saveHistoricalPrescription(invoiceId, details); });
        },
        PrescriptionSources::of(service));
    // Success needs no action here; only a failure is shown, and only if the dialog is still open.
    whenDone(
        capture, [](const PrescriptionCaptureResult &) {},
        [self](const QString &failure) {
            if (self) {
                FloatingMessage::show(self,
                    FloatingMessageContent { failure, message_colours::error, QString(),
                        FloatingMessageContent::kDefaultMs, QString(), {} });
            }
        });
}

} // namespace tarvello
