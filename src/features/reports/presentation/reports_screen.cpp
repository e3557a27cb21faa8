// The reports page frame: header, period bar, tabs and what each report tab shows.
#include "features/reports/presentation/reports_screen.h"

#include "core/database/change_watch.h"
#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/reports/domain/accountant_summary.h"
#include "features/reports/domain/report_tabs.h"
#include "features/reports/presentation/accountant_summary_sheet.h"
#include "features/reports/presentation/advisor_view.h"
#include "features/reports/presentation/aging_view.h"
#include "features/reports/presentation/comparative_view.h"
#include "features/reports/presentation/day_book_view.h"
#include "features/reports/presentation/expenses_view.h"
#include "features/reports/presentation/gst_summary_view.h"
#include "features/reports/presentation/item_profit_matrix_view.h"
#include "features/reports/presentation/profit_and_loss_view.h"
#include "features/reports/presentation/report_date_picker.h"
#include "features/reports/presentation/report_period_bar.h"
#include "features/reports/presentation/report_tab_frame.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/presentation/sales_purchase_register_view.h"
#include "features/reports/presentation/tarvello_sheet_view.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <utility>

namespace tarvello {

namespace {

// Builds the reports page and keeps it in step with one ReportsBloc. Period choices, date picks,
// retries and table changes become events added to the bloc, and its stateChanged signal comes
// back through applyState, which hands the period, the day and the changed results to the views.
// The header and tabs have to be built before the first applyState, which uses those views without
// null checks. Staff rights decide which tabs and share buttons show, at build time and again
// whenever they change. The window's width picks between two sets of page actions.
const QString kTitle = QStringLiteral("Reports & Intelligence");

// Tabs built on purchase costs or profit: hidden from a member who may not see both.
bool showsCostOrProfit(ReportTab tab)
{
    switch (tab) {
    case ReportTab::ProfitAndLoss:
    case ReportTab::TarvelloSheet:
    case ReportTab::ItemProfitMatrix:
    case ReportTab::SalesPurchase:
    case ReportTab::Comparative:
        return true;
    // A tab not listed above is shown to everyone, so a new tab with cost or profit figures has to
    // be added to the list. The day book must stay out of it, because shownTab and followRights
    // fall back to that tab.
    default:
        return false;
    }
}

// Both rights are needed; lacking either one hides the figures. The session is asked afresh on
// each call and nothing is cached, so callers get the rights as they stand at that moment.
bool costAndProfitShown()
{
    const StaffSession &counter = StaffSession::instance();
    return counter.allows(StaffSession::kViewPurchasePrice) && counter.allows(StaffSession::kViewFinancials);
}

// Two pairs share a symbol: the Tarvello sheet with GST and tax, and the expenses log with the GST
// summary. A glyph therefore does not identify a tab; the label does.
QString tabGlyph(ReportTab tab)
{
    switch (tab) {
    case ReportTab::ProfitAndLoss:
        return QStringLiteral("📈");
    case ReportTab::TarvelloSheet:
    case ReportTab::GstAndTax:
        return QStringLiteral("🏛");
    case ReportTab::DayBook:
        return QStringLiteral("📖");
    case ReportTab::ExpensesLog:
    case ReportTab::GstSummary:
        return QStringLiteral("🧾");
    case ReportTab::AgingAndDues:
        return QStringLiteral("⏱");
    case ReportTab::ItemProfitMatrix:
        return QStringLiteral("📊");
    case ReportTab::PharmacyInspection:
        return QStringLiteral("⚕");
    case ReportTab::SalesPurchase:
        return QStringLiteral("☰");
    case ReportTab::Comparative:
        return QStringLiteral("⇄");
    case ReportTab::Advisor:
        return QStringLiteral("🧠");
    }
    // Reached only by a value outside the cases above, which then gets an empty glyph. With no
    // default case, a compiler that checks enum switches can point out a newly added tab.
    return QString();
}

// The object name is more than a style hook: followRights finds the share buttons by it, so a
// rename has to be made in both places. The button has no parent until a layout places it.
QPushButton *actionButton(const QString &text, const QString &objectName, bool filled)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setMinimumHeight(36);
    const QString accent = palette::css(palette::reports::kAccent);
    // Each arg call fills the lowest placeholder left, so the order of the calls matters. Filled:
    // accent %1, text colour %2, radius %3, weight %4, focus colour %5. Outlined has no text
    // colour, so the radius moves up to %2, the weight to %3 and the focus colour to %4.
    button->setStyleSheet(filled ? QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                                  " border-radius: %3px; padding: 0 14px; font-weight: %4; }"
                                                  "QPushButton:focus { border: 2px solid %5; }")
                                       .arg(accent, palette::css(palette::reports::kOnAccent))
                                       .arg(palette::radius::kSmall)
                                       .arg(palette::font::kBold)
                                       .arg(palette::css(palette::brand::kAccentDeep))
                                 : QStringLiteral("QPushButton { border: 1px solid %1; background: transparent;"
                                                  " border-radius: %2px; padding: 0 14px; font-weight: %3; }"
                                                  "QPushButton:focus { border: 2px solid %4; }")
                                       .arg(accent)
                                       .arg(palette::radius::kSmall)
                                       .arg(palette::font::kBold)
                                       .arg(palette::css(palette::brand::kAccentDeep)));
    return button;
}

} // namespace

ReportsScreen::ReportsScreen(Deps deps, const std::optional<QString> &deepLinkKey, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _deepLinkKey(deepLinkKey)
{
    setObjectName(QStringLiteral("reportsScreen"));
    // The queries are copied rather than moved out, and _deps stays whole for the callbacks used
    // later. The timeout is set before the first event is added further down, so the first load
    // already runs under it.
    _bloc = new ReportsBloc(_deps.queries, _deps.pool, this);
    _bloc->setQueryTimeoutMs(_deps.queryTimeoutMs);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    buildTabs(column);

    // Connected before the first load is requested, so no state or failure from that load can be
    // missed.
    connect(_bloc, &ReportsBloc::stateChanged, this, &ReportsScreen::applyState);
    connect(_bloc, &ReportsBloc::loadFailed, this, [this](const QString &message) {
        FloatingMessageContent content;
        content.text = message;
        content.colour = message_colours::error;
        FloatingMessage::show(this, content);
    });
    connect(_bloc, &ReportsBloc::dayBookFailed, this, [this](const QString &message) {
        FloatingMessageContent content;
        content.text = message;
        content.colour = message_colours::error;
        FloatingMessage::show(this, content);
    });
    // A chosen chip does not change the page directly. It becomes a bloc event, and the selection
    // comes back through applyState, so the bar follows the bloc's state.
    connect(_periodBar, &ReportPeriodBar::periodChosen, this,
        [this](const QString &label) { _bloc->add(ApplyPeriodFilter { label }); });

    // Shows the bloc's starting state at once, without waiting for a signal. The event added next
    // then starts the load for the default period.
    applyState(_bloc->state());
    _bloc->add(ApplyPeriodFilter { defaultReportPeriodLabel() });
    // The list below has to name every table whose rows feed a report. A write to a table left out
    // would not trigger a reload, and the page would keep its old figures until something else
    // loads them.
    if (_deps.changes) {
        // Settings alone change no figure.
        new ChangeWatch(
            *_deps.changes,
            DataChange::of({ tables::kInvoices, tables::kInvoiceItems, tables::kInvoicePayments, tables::kPurchases,
                               tables::kPurchaseItems, tables::kPurchasePayments, tables::kPurchaseReturns,
                               tables::kExpenses, tables::kProducts, tables::kProductBatches, tables::kContacts,
                               tables::kCompliance, tables::kQuotations, tables::kStockMovements })
                .tables,
            [this] { _bloc->add(LoadAllReports {}); }, this);
    }
    connect(&StaffSession::instance(), &StaffSession::changed, this, &ReportsScreen::followRights);
    updateLayoutMode();
}

// Rights changed at the counter: the tabs and the accountant's summary that show costs or
// profit are offered or taken away at once; a tab taken away gives way to the day book.
void ReportsScreen::followRights()
{
    const bool shown = costAndProfitShown();
    // The two buttons are locals of buildHeader with no member pointing at them, so they are
    // looked up by object name. One belongs to the narrow header and one to the wide actions; both
    // are updated whichever layout is showing.
    for (const char *name : { "shareWithCaHeaderButton", "shareWithCaButton" }) {
        if (auto *share = findChild<QPushButton *>(QLatin1String(name)))
            share->setVisible(shown);
    }
    // Done before the loop hides anything. If the current tab were hidden first, QTabBar would
    // choose a neighbouring tab itself and the day book would not be the one shown.
    if (!shown && showsCostOrProfit(ReportTab(_tabBar->currentIndex())))
        _tabBar->setCurrentIndex(int(ReportTab::DayBook));
    // Runs over all tabs in both directions: with the rights granted each tab is visible, without
    // them only those that show no cost or profit.
    for (int i = 0; i < kReportTabCount; ++i)
        _tabBar->setTabVisible(i, shown || !showsCostOrProfit(ReportTab(i)));
}

// Destroying the members releases _alive, which expires the weak pointer that pickDayBookDate
// gives to its callback.
ReportsScreen::~ReportsScreen() = default;

// Creates both sets of page actions, one in the header band and one in the period bar, wired to
// the same two methods. updateLayoutMode later shows one set and hides the other; the period bar
// itself stays in both layouts.
void ReportsScreen::buildHeader(QLayout *column)
{
    // The narrow layout's header band: back, title, and the two page actions.
    _headerBand = new QWidget;
    _headerBand->setObjectName(QStringLiteral("reportsHeaderBand"));
    auto *band = new QVBoxLayout(_headerBand);
    band->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    band->setSpacing(palette::spacing::kSmall);
    auto *titleRow = new QHBoxLayout;
    _backButton = new QPushButton(QStringLiteral("←"));
    _backButton->setObjectName(QStringLiteral("backButton"));
    _backButton->setAccessibleName(QStringLiteral("Back"));
    _backButton->setFlat(true);
    _backButton->setFixedSize(36, 36);
    connect(_backButton, &QPushButton::clicked, this, [this] {
        if (_deps.goBack)
            _deps.goBack();
    });
    titleRow->addWidget(_backButton);
    _title = new ElidedLabel(kTitle);
    _title->setObjectName(QStringLiteral("reportsTitleLabel"));
    _title->setStyleSheet(QStringLiteral("ElidedLabel { font-size: %1px; font-weight: %2; }")
                              .arg(palette::font::kTitle)
                              .arg(palette::font::kBold));
    // The stretch gives the title all the width the fixed 36 pixel arrow leaves, and the label
    // elides its text when that is too little.
    titleRow->addWidget(_title, 1);
    band->addLayout(titleRow);
    auto *actions = new QHBoxLayout;
    QPushButton *download
        = actionButton(QStringLiteral("Download report"), QStringLiteral("downloadReportButton"), true);
    QPushButton *share
        = actionButton(QStringLiteral("Share with CA"), QStringLiteral("shareWithCaHeaderButton"), false);
    connect(download, &QPushButton::clicked, this, &ReportsScreen::exportDocxReport);
    connect(share, &QPushButton::clicked, this, &ReportsScreen::shareWithCA);
    actions->addWidget(download, 1);
    actions->addWidget(share, 1);
    share->setVisible(costAndProfitShown());
    band->addLayout(actions);
    auto *bandDivider = reportDivider();
    band->addWidget(bandDivider);
    column->addWidget(_headerBand);

    _periodBar = new ReportPeriodBar;
    _wideActions = new QWidget;
    _wideActions->setObjectName(QStringLiteral("reportsWideActions"));
    auto *wide = new QHBoxLayout(_wideActions);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(palette::spacing::kSmall);
    QPushButton *wideDownload
        = actionButton(QStringLiteral("📄 Download Sales (.docx)"), QStringLiteral("downloadSalesDocxButton"), true);
    QPushButton *wideShare = actionButton(QStringLiteral("Share with CA"), QStringLiteral("shareWithCaButton"), false);
    connect(wideDownload, &QPushButton::clicked, this, &ReportsScreen::exportDocxReport);
    connect(wideShare, &QPushButton::clicked, this, &ReportsScreen::shareWithCA);
    wide->addWidget(wideDownload);
    wide->addWidget(wideShare);
    wideShare->setVisible(costAndProfitShown());
    // Placed inside the period bar, so the wide layout needs no header row of its own.
    _periodBar->trailing()->addWidget(_wideActions);
    column->addWidget(_periodBar);
    column->addWidget(reportDivider());
}

// Creates the views once, in tab order, and keeps typed pointers to them for applyState. The order
// at the end matters: pages first, then visibility, then the starting tab, which depends on
// visibility.
void ReportsScreen::buildTabs(QLayout *column)
{
    _tabBar = new QTabBar;
    _tabBar->setObjectName(QStringLiteral("reportsTabBar"));
    _tabBar->setExpanding(false);
    _tabBar->setUsesScrollButtons(true);
    _tabBar->setDrawBase(false);
    _tabBar->setElideMode(Qt::ElideNone);
    _tabBar->setFocusPolicy(Qt::StrongFocus);
    _tabBar->setIconSize(QSize(18, 18));
    const QString accent = palette::css(palette::reports::kAccent);
    _tabBar->setStyleSheet(
        QStringLiteral("QTabBar::tab { height: %1px; padding: 0 14px; margin: 6px 3px;"
                       " font-weight: %2; border-radius: 10px; background: transparent; }"
                       "QTabBar::tab:selected { background: %3; color: %4; }"
                       "QTabBar:focus { border-bottom: 2px solid %5; }")
            .arg(palette::reports::kTabHeight)
            .arg(palette::font::kBold)
            .arg(accent, palette::css(palette::reports::kOnAccent), palette::css(palette::brand::kAccentDeep)));
    _tabStack = new QStackedWidget;
    _tabStack->setObjectName(QStringLiteral("reportsTabStack"));

    // One grey that reads on the light and the dark page and on the selected tab's green.
    const QColor iconColour = QColor::fromRgba(palette::brand::kFaintInk);
    // One number serves as ReportTab value, tab bar index and stack index. Each pass adds exactly
    // one tab and one stack page; skipping either would make every later tab open the wrong page.
    for (int i = 0; i < kReportTabCount; ++i) {
        const auto tab = ReportTab(i);
        // A tab text treats "&" as a mnemonic marker; the labels mean the sign itself.
        _tabBar->addTab(
            glyphIcon(tabGlyph(tab), iconColour), reportTabLabel(tab).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QWidget *page = nullptr;
        if (tab == ReportTab::ProfitAndLoss) {
            _profitAndLoss = new ProfitAndLossView([this] { exportDocxReport(); });
            page = _profitAndLoss;
        } else if (tab == ReportTab::TarvelloSheet) {
            _sheet = new TarvelloSheetView;
            page = _sheet;
        } else if (tab == ReportTab::DayBook) {
            _dayBook = new DayBookView;
            connect(_dayBook, &DayBookView::changeDateRequested, this, &ReportsScreen::pickDayBookDate);
            connect(_dayBook, &DayBookView::manageExpensesRequested, this,
                [this] { _tabBar->setCurrentIndex(int(ReportTab::ExpensesLog)); });
            connect(_dayBook, &DayBookView::addExpenseRequested, this, [this] {
                if (_deps.openLocation)
                    _deps.openLocation(QStringLiteral("/finance/expenses/add"));
            });
            page = _dayBook;
        } else if (tab == ReportTab::ExpensesLog) {
            // The expense holder may be null. This view gets its data from that holder and not
            // from the bloc's results, so applyState passes it nothing.
            _expenses = new ExpensesView(_deps.expenses, [this] {
                if (_deps.openLocation)
                    _deps.openLocation(QStringLiteral("/finance/expenses/add"));
            });
            page = _expenses;
        } else if (tab == ReportTab::AgingAndDues) {
            // The loader is set only when the bloc can list further aging rows. It asks the bloc
            // for `count` rows starting at `from` when the view calls it.
            _aging = new AgingView;
            if (_bloc->listsMoreAgingRows())
                _aging->setRowsLoader([this](qint64 from, qint64 count) { return _bloc->agingRows(from, count); });
            page = _aging;
        } else if (tab == ReportTab::ItemProfitMatrix) {
            _matrix = new ItemProfitMatrixView;
            page = _matrix;
        } else if (tab == ReportTab::GstSummary) {
            _gstSummary = new GstSummaryView;
            page = _gstSummary;
        } else if (tab == ReportTab::SalesPurchase) {
            _registers = new SalesPurchaseRegisterView([this] { exportDocxReport(); });
            page = _registers;
        } else if (tab == ReportTab::GstAndTax || tab == ReportTab::PharmacyInspection) {
            // Each workspace gets its own copy of the dependencies, because it is changed below
            // and then moved away. A location callback already set is kept; an unset one takes the
            // page's, so with only goLocation given, pushLocation becomes the page's openLocation.
            ComplianceReportsWorkspace::Deps compliance
                = _deps.compliance ? *_deps.compliance : ComplianceReportsWorkspace::Deps::production();
            if (!compliance.goLocation)
                compliance.goLocation = _deps.goLocation;
            if (!compliance.pushLocation)
                compliance.pushLocation = _deps.openLocation;
            // The workspace starts with the bloc's current period; later periods reach it through
            // applyState. Its callback leads back to this page's own registers tab.
            auto *workspace = new ComplianceReportsWorkspace(
                tab == ReportTab::GstAndTax ? ComplianceWorkspace::gst : ComplianceWorkspace::pharmacy,
                _bloc->state().selectedPeriod, [this](bool purchase) { openExistingRegister(purchase); },
                std::move(compliance));
            (tab == ReportTab::GstAndTax ? _gstWorkspace : _pharmacyWorkspace) = workspace;
            page = workspace;
        } else if (tab == ReportTab::Advisor) {
            _advisor = new AdvisorView(_deps.advisor);
            connect(_advisor, &AdvisorView::quickItemAdded, this, [this] { _bloc->add(LoadAllReports {}); });
            page = _advisor;
        } else {
            _comparative = new ComparativeView;
            page = _comparative;
        }
        // A tab filled by the shared load is wrapped in a frame that receives every state and
        // offers a retry. The frame, not the view, is then the stack page, while the view pointers
        // kept above still reach the view directly.
        if (isLoadedReportTab(tab)) {
            auto *frame = new ReportTabFrame(page);
            connect(frame, &ReportTabFrame::retryRequested, this, [this] { _bloc->add(LoadAllReports {}); });
            _frames.append(frame);
            _tabStack->addWidget(frame);
        } else {
            // The compliance workspaces keep their own state and work whatever the load did.
            _tabStack->addWidget(page);
        }
    }
    // Has to come before shownTab is called below, as that reads the visibility set here.
    if (!costAndProfitShown()) {
        for (int i = 0; i < kReportTabCount; ++i)
            _tabBar->setTabVisible(i, !showsCostOrProfit(ReportTab(i)));
    }
    // Connected only after all pages exist, so the index changes QTabBar makes while tabs are
    // added or hidden do not reach the stack.
    connect(_tabBar, &QTabBar::currentChanged, _tabStack, &QStackedWidget::setCurrentIndex);
    const int initial = shownTab(initialReportTabIndex(_deepLinkKey));
    _tabBar->setCurrentIndex(initial);
    // Set explicitly because currentChanged is not emitted when the initial tab is already the
    // bar's current one, for example after hiding moved the bar there before the connection
    // existed.
    _tabStack->setCurrentIndex(initial);

    column->addWidget(_tabBar);
    column->addWidget(_tabStack);
    // QLayout has no stretch factors, hence the cast. The stack must already be in the layout for
    // its factor to be set; it then takes the spare height.
    if (auto *box = qobject_cast<QVBoxLayout *>(column))
        box->setStretchFactor(_tabStack, 1);
}

void ReportsScreen::setDeepLinkKey(const std::optional<QString> &key)
{
    // Compares with the last key, not with the tab on screen. Receiving the same key again leaves
    // the person on the tab they have since moved to.
    if (key == _deepLinkKey)
        return;
    _deepLinkKey = key;
    _tabBar->setCurrentIndex(shownTab(initialReportTabIndex(key)));
}

int ReportsScreen::shownTab(int index) const
{
    // A tab the person at the counter may not see gives way to the day book.
    return _tabBar->isTabVisible(index) ? index : int(ReportTab::DayBook);
}

int ReportsScreen::currentTab() const
{
    return _tabBar->currentIndex();
}

// For a tab filled by the shared load this is the ReportTabFrame around the view; for the others
// it is the page itself.
QWidget *ReportsScreen::tabPage(int index) const
{
    return _tabStack->widget(index);
}

void ReportsScreen::openExistingRegister(bool purchase)
{
    // The register is chosen even if the tab is hidden, in which case shownTab opens the day book
    // instead.
    _registers->setRegisterType(purchase ? RegisterKind::purchase : RegisterKind::sales);
    _tabBar->setCurrentIndex(shownTab(int(ReportTab::SalesPurchase)));
}

// Runs once from the constructor and then on every stateChanged. The cheap parts are passed on
// each time, while the results go out only when the data or the period differs from what was last
// shown.
void ReportsScreen::applyState(const ReportsState &state)
{
    _periodBar->setSelected(state.selectedPeriod);
    _gstWorkspace->setPeriodLabel(state.selectedPeriod);
    _pharmacyWorkspace->setPeriodLabel(state.selectedPeriod);
    // Outside the check below, so a state that brings no new results still reaches the frames.
    for (ReportTabFrame *frame : std::as_const(_frames))
        frame->showState(state);
    // Also passed every time: a newly picked date can arrive while the results are still the old
    // ones.
    _dayBook->setDay(state.dayBookDate.date());
    // Compares the shared pointers, not the contents. The data is dereferenced next, so a state
    // must carry a results object even when nothing has been loaded.
    if (state.data != _shownData || state.selectedPeriod != _shownPeriod) {
        const ReportsData &results = *state.data;
        // Each view is set only when its own result changed: a new day book replaces
        // that result alone.
        const auto changed
            = [this, &results](ReportQuery query) { return !_shownData || &results[query] != &(*_shownData)[query]; };
        // The profit and loss view also receives the period label, so it is set again when the
        // period alone changes; the other views are then left as they are.
        if (changed(ReportQuery::ProfitAndLoss) || state.selectedPeriod != _shownPeriod)
            _profitAndLoss->setReport(results[ReportQuery::ProfitAndLoss], state.selectedPeriod);
        if (changed(ReportQuery::TarvelloSheet))
            _sheet->setSheet(results[ReportQuery::TarvelloSheet]);
        if (changed(ReportQuery::DayBook))
            _dayBook->setDayBook(results[ReportQuery::DayBook]);
        if (changed(ReportQuery::Aging))
            _aging->setAging(results[ReportQuery::Aging]);
        // This pointer shares ownership of the whole data set but points at one result in it, so
        // the view can keep the report without a copy and without it being freed.
        if (changed(ReportQuery::ItemProfitability))
            _matrix->setReport(std::shared_ptr<const JsonMap>(state.data, &results[ReportQuery::ItemProfitability]));
        if (changed(ReportQuery::GstSummary))
            _gstSummary->setSummary(results[ReportQuery::GstSummary]);
        if (changed(ReportQuery::Comparative))
            _comparative->setComparative(results[ReportQuery::Comparative]);
        // The registers take the whole data set, so a change in either the invoices or the
        // purchases passes it on once.
        if (changed(ReportQuery::Invoices) || changed(ReportQuery::Purchases))
            _registers->setData(state.data);
        // The advisor takes its four results in one call, so a change in any of them sends all
        // four.
        if (changed(ReportQuery::GstAnomalies) || changed(ReportQuery::CashflowPredictions)
            || changed(ReportQuery::FestivalPredictions) || changed(ReportQuery::DeadStockCombos))
            _advisor->setResults(results[ReportQuery::GstAnomalies], results[ReportQuery::CashflowPredictions],
                results[ReportQuery::FestivalPredictions], results[ReportQuery::DeadStockCombos]);
        // Updated only after the comparisons above, which need the previous data. Holding it also
        // keeps the old results alive, so a new result cannot reuse an old address and pass for
        // unchanged.
        _shownData = state.data;
        _shownPeriod = state.selectedPeriod;
    }
}

// Serves both download buttons as well as the callbacks given to the profit and loss view and the
// registers view.
void ReportsScreen::exportDocxReport()
{
    if (_deps.exportDocx) {
        _deps.exportDocx(_bloc->state());
        return;
    }
    FloatingMessageContent content;
    content.text = QStringLiteral("The sales register download (.docx) is not available in this version yet.");
    content.colour = message_colours::neutral;
    FloatingMessage::show(this, content);
}

void ReportsScreen::shareWithCA()
{
    // The accountant's summary carries the profit and the purchases.
    if (!costAndProfitShown())
        return;
    if (_deps.shareWithCa) {
        _deps.shareWithCa(_bloc->state());
        return;
    }
    // The figures of the last successful load, whatever the load now running does.
    AccountantSummarySheet::open(this, accountantSummaryText(_bloc->state()));
}

// Returns as soon as the picker is open; the choice arrives later in the callback. It goes to the
// bloc as an event, and the view changes when applyState receives the new state.
void ReportsScreen::pickDayBookDate()
{
    const QDate today = platform::clock().now().date();
    DatePickRequest request;
    request.helpText = QStringLiteral("Select Day Book Date");
    request.initial = _bloc->state().dayBookDate.date();
    request.first = QDate(2020, 1, 1);
    // A year past today, so today itself stays selectable for good.
    request.last = today.addYears(1);
    // Captured weakly: a strong copy in the callback would keep the flag alive after the page is
    // gone, and the check would never see it expire.
    const std::weak_ptr<bool> alive = _alive;
    ReportDatePicker::pick(this, request)
        .then(lifetimeSafeContext(), [this, alive](const std::optional<QDate> &picked) {
            // An empty value means no date was picked, and the current day stays. The expiry test
            // comes before any use of the page's members.
            if (alive.expired() || !picked)
                return;
            // The day is passed as its midnight; applyState takes only the date part back out.
            _bloc->add(ChangeDayBookDate { QDateTime(*picked, QTime(0, 0)) });
        });
}

void ReportsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

void ReportsScreen::showEvent(QShowEvent *event)
{
    // The page may have been built before it had its place in a window, when window() was the page
    // itself. Showing it measures again with the real window.
    QWidget::showEvent(event);
    updateLayoutMode();
}

void ReportsScreen::updateLayoutMode()
{
    // The window's width decides, as the shell gives the page only part of it.
    const QWidget *host = window() ? window() : this;
    // The limit itself counts as wide: 900 gives the wide layout, 899 the narrow one. A page 700
    // pixels wide in a 1000 pixel window is still wide.
    _wide = host->width() >= kWideLayoutWidth;
    _headerBand->setVisible(!_wide);
    _wideActions->setVisible(_wide);
    // Asked again on every layout update, as the navigator's history can change. Without a
    // canGoBack callback the arrow stays hidden, and since it sits in the header band it shows
    // only in the narrow layout.
    _backButton->setVisible(_deps.canGoBack && _deps.canGoBack());
}

} // namespace tarvello
