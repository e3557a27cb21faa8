// The reports page, "Reports & Intelligence": twelve tabs of reports over a chosen period,
// the period chips, and the two page actions (sales register download, share with CA).
#pragma once

#include "features/reports/domain/reports_bloc.h"
#include "features/reports/presentation/advisor_view.h"
#include "features/reports/presentation/compliance_reports_workspace.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QThreadPool;

namespace tarvello {

class ChangeWatch;
class MutationNotifier;

class AdvisorView;
class AgingView;
class ComparativeView;
class DayBookView;
class ElidedLabel;
class ExpenseBloc;
class ExpensesView;
class GstSummaryView;
class ItemProfitMatrixView;
class ProfitAndLossView;
class ReportPeriodBar;
class ReportTabFrame;
class SalesPurchaseRegisterView;
class TarvelloSheetView;

class ReportsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportsScreen)

public:
    struct Deps
    {
        // The thirteen report queries; unset ones make a load fail. Production wiring
        // passes ReportQueries::production().
        ReportQueries queries;
        QThreadPool *pool = nullptr; // null: the shared reports pool
        int queryTimeoutMs = ReportsBloc::kQueryTimeoutMs;
        // Whether the navigator can go back, and going back (the narrow header's arrow).
        std::function<bool()> canGoBack;
        std::function<void()> goBack;
        // The page actions, handed the page's state (period label and bounds, last
        // results). An unset download shows a short note that it is not available yet;
        // an unset share opens the page's own accountant summary sheet.
        std::function<void(const ReportsState &)> exportDocx;
        std::function<void(const ReportsState &)> shareWithCa;
        // The advisor tab's seams; unset ones are the production ones.
        AdvisorView::Deps advisor;
        // The application-wide expense holder the expenses tab shows (none: its spinner).
        ExpenseBloc *expenses = nullptr;
        // Pushes a location over the page ("/finance/expenses/add"). Unset: nothing.
        std::function<void(const QString &)> openLocation;
        // Switches to another location ("/finance/contacts?tab=vendors"). Unset: nothing.
        std::function<void(const QString &)> goLocation;
        // The dialogs the compliance workspaces open; none: the real ones. Their
        // locations, when unset, are the two above.
        std::optional<ComplianceReportsWorkspace::Deps> compliance;
        // The change signal: a write anywhere in the books loads the reports again for the
        // period and tab on screen. None: only the page's own actions load them.
        MutationNotifier *changes = nullptr;
    };

    // From this window width on the page uses its wide layout.
    static constexpr int kWideLayoutWidth = 900;

    // `deepLinkKey` picks the tab that opens first (the "tab" of the location). Starts the
    // first load at once, for "This Month".
    explicit ReportsScreen(
        Deps deps, const std::optional<QString> &deepLinkKey = std::nullopt, QWidget *parent = nullptr);
    ~ReportsScreen() override;

    // A new deep-link key for the open page: moves to its tab when it differs from the
    // key the page has (an added or dropped key differs); period and figures stay.
    void setDeepLinkKey(const std::optional<QString> &key);

    ReportsBloc &bloc() { return *_bloc; }
    int currentTab() const;
    QWidget *tabPage(int index) const;
    bool isWideLayout() const { return _wide; }

    // Shows the registers tab on the purchase register (`purchase`) or the sales register,
    // with the rows of the last load; nothing is loaded again.
    void openExistingRegister(bool purchase);
    SalesPurchaseRegisterView *registersView() const { return _registers; }
    ExpensesView *expensesView() const { return _expenses; }
    AdvisorView *advisorView() const { return _advisor; }
    ComplianceReportsWorkspace *workspace(ComplianceWorkspace which) const
    {
        return which == ComplianceWorkspace::gst ? _gstWorkspace : _pharmacyWorkspace;
    }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // `index`, or the tab shown instead when the person at the counter may not see it.
    int shownTab(int index) const;
    void buildHeader(QLayout *column);
    void buildTabs(QLayout *column);
    void followRights();
    void applyState(const ReportsState &state);
    void updateLayoutMode();
    void exportDocxReport();
    void shareWithCA();
    void pickDayBookDate();

    Deps _deps;
    ReportsBloc *_bloc = nullptr;
    std::optional<QString> _deepLinkKey;
    bool _wide = false;

    QWidget *_headerBand = nullptr;
    QPushButton *_backButton = nullptr;
    ElidedLabel *_title = nullptr;
    ReportPeriodBar *_periodBar = nullptr;
    QWidget *_wideActions = nullptr;
    QTabBar *_tabBar = nullptr;
    QStackedWidget *_tabStack = nullptr;
    QList<ReportTabFrame *> _frames;
    ProfitAndLossView *_profitAndLoss = nullptr;
    TarvelloSheetView *_sheet = nullptr;
    DayBookView *_dayBook = nullptr;
    ExpensesView *_expenses = nullptr;
    AdvisorView *_advisor = nullptr;
    GstSummaryView *_gstSummary = nullptr;
    AgingView *_aging = nullptr;
    ItemProfitMatrixView *_matrix = nullptr;
    ComparativeView *_comparative = nullptr;
    SalesPurchaseRegisterView *_registers = nullptr;
    ComplianceReportsWorkspace *_gstWorkspace = nullptr;
    ComplianceReportsWorkspace *_pharmacyWorkspace = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<const ReportsData> _shownData;
    QString _shownPeriod;
};

} // namespace tarvello
