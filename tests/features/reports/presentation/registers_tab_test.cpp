// The reports page's registers tab: the toggle with both counts, the banner, the bill cards,
// the empty register, the way in from a compliance workspace, and the real period rules.
#include "features/reports/presentation/sales_purchase_register_view.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/predictive_advisor.h"
#include "database_test_support.h"
#include "fake_report_queries.h"
#include "features/reports/domain/report_tabs.h"
#include "features/reports/presentation/compliance_reports_workspace.h"
#include "features/reports/presentation/docx_download_banner.h"
#include "features/reports/presentation/reports_screen.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Builds one sales row from its arguments, stored just as given. An empty date stays an empty
// string under "date" instead of a missing key, which is how INV-1 comes to show "Date: -".
JsonMap registerInvoice(
    const char *number, const char *customer, const char *date, double tax, double total, const char *status)
{
    JsonMap row = JsonMap::object();
    row["invoice_number"] = number;
    row["customer_name"] = customer;
    row["date"] = date;
    row["tax_amount"] = tax;
    row["total_amount"] = total;
    row["status"] = status;
    return row;
}

// Sends one key press to whatever should receive it at that moment. The target is looked up afresh
// on each call, so a run of calls follows the focus as it moves.
void registerKey(int key)
{
    // The details dialog in front takes the keys while it is shown.
    QWidget *focus = QApplication::focusWidget();
    // A visible details dialog wins over the application's focus widget. When the dialog has no
    // focused child yet, the key goes to the dialog itself.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ComplianceReportDetailsDialog *>(widget); dialog && dialog->isVisible())
            focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    // A fatal assertion leaves this helper only, so a calling test carries on and fails at its own
    // next check.
    ASSERT_TRUE(focus) << "nothing has the keyboard focus";
    QTest::keyClick(focus, Qt::Key(key));
}

// Runs the whole reports page over fake queries with the clock held at 14 December 2026. The rows
// are set before any test opens the page; a test that wants other rows must replace them before
// calling open().
class RegistersTabTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // A fixed day keeps the default "This Month" period from depending on the day the tests
        // run.
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30))));
        JsonMap invoices = JsonMap::array();
        // The three sales rows differ on purpose: a paid one, a cancelled one from another month,
        // and one with neither date nor tax.
        invoices.push_back(registerInvoice("INV-3", "Asha", "2026-12-10T11:00:00.000", 18, 118, "paid"));
        invoices.push_back(registerInvoice("INV-2", "Ravi", "2026-11-02T09:30:00.000", 90, 590, "cancelled"));
        invoices.push_back(registerInvoice("INV-1", "Meena", "", 0, 40, "partially_paid"));
        fake.setAnswer(ReportQuery::Invoices, QString(), invoices);
        JsonMap purchases = JsonMap::array();
        // The bill has no number of its own, and the tests expect its card to be titled "Bill •
        // Metro Pharma".
        JsonMap bill = JsonMap::object();
        bill["supplier_name"] = "Metro Pharma";
        bill["date"] = "2026-12-03T10:00:00.000";
        bill["tax_amount"] = 120;
        bill["total_amount"] = 1120;
        bill["status"] = "unpaid";
        purchases.push_back(bill);
        fake.setAnswer(ReportQuery::Purchases, QString(), purchases);
    }
    void TearDown() override
    {
        // The page goes first, while the fake queries and the counter that its export callback
        // writes to still exist. The fake lets go of its calls after that, and the base class
        // tears down last.
        screen.reset();
        fake.releaseAll();
        PlatformTest::TearDown();
    }
    // Shows the page and returns once its first load has ended, so a caller can read rows and
    // counts straight away. The default key lands on the registers tab; std::nullopt passes no
    // key. The checks inside are EXPECT ones because a fatal assertion cannot be used in a
    // function that returns a value.
    ReportsScreen &open(const std::optional<QString> &key = QStringLiteral("registers"))
    {
        ReportsScreen::Deps deps;
        deps.queries = fake.queries();
        // Exporting only counts here, so a test can tell that the download button reached the
        // callback exactly once.
        deps.exportDocx = [this](const ReportsState &) { ++downloads; };
        ComplianceReportsWorkspace::Deps compliance;
        deps.compliance = compliance;
        screen = std::make_unique<ReportsScreen>(std::move(deps), key);
        screen->resize(1280, 860);
        screen->show();
        // Key presses are sent to the application's focus widget, and there is none unless one of
        // its windows is active.
        QApplication::setActiveWindow(screen.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->bloc().state().isLoading; }, 10000));
        return *screen;
    }
    // Asked of the page on each call, so it and the helpers built on it can be used only after
    // open().
    SalesPurchaseRegisterView *view() const { return screen->registersView(); }
    // The name must belong to a button inside the view, as the tests use the returned pointer
    // directly.
    QPushButton *segment(const char *name) const { return view()->findChild<QPushButton *>(QString::fromUtf8(name)); }
    // A widget counts as visible only when its parents are shown too, so this also answers false
    // while another tab is in front.
    bool bannerShown() const { return view()->findChild<DocxDownloadBanner *>()->isVisible(); }
    // Reads the cards in row order, so comparing the list checks the order along with the text.
    QStringList titles() const
    {
        QStringList list;
        for (int row = 0; row < view()->rowModel()->rowCount(); ++row)
            list << view()->rowModel()->card(row).title;
        return list;
    }

    // Declared before the page so that it is destroyed after it, members being destroyed in
    // reverse order.
    test::FakeReports fake;
    std::unique_ptr<ReportsScreen> screen;
    int downloads = 0;
};

} // namespace

// Walks the tab from top to bottom by keyboard: the toggle, the banner's button, then the list.
// Each part starts from the focus the last one left, so the order of the steps matters.
TEST_F(RegistersTabTest, TheToggleSwitchesRegistersAndTheBannerFromTheKeyboard)
{
    ReportsScreen &page = open();
    ASSERT_EQ(page.currentTab(), int(ReportTab::SalesPurchase));
    // The counts are those of the rows from SetUp, with the cancelled invoice counted among the
    // three.
    EXPECT_EQ(segment("salesRegisterButton")->text(), QStringLiteral("Sales Register (3)"));
    EXPECT_EQ(segment("purchaseRegisterButton")->text(), QStringLiteral("Purchase Register (1)"));
    EXPECT_TRUE(segment("salesRegisterButton")->isChecked());
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(view()->findChild<QLabel *>(QStringLiteral("docxBannerTitleLabel"))->text(),
        QStringLiteral("Export Full Sales Register (.docx)"));
    EXPECT_EQ(titles(), QStringList({ q("INV-3 • Asha"), q("INV-2 • Ravi"), q("INV-1 • Meena") }));
    // The cancelled bill keeps its full total; the one without a date shows none.
    const RegisterCardText cancelled = view()->rowModel()->card(1);
    EXPECT_EQ(cancelled.total, q("₹590.00"));
    EXPECT_EQ(cancelled.status, QStringLiteral("CANCELLED"));
    EXPECT_FALSE(cancelled.paid);
    EXPECT_EQ(view()->rowModel()->card(2).subtitle, q("Date: - • Tax: ₹0.00"));
    test::saveScreenshot(view(), QStringLiteral("reports_registers_sales"));

    // The arrows need a starting point, so the checked half of the toggle is given the focus by
    // hand.
    segment("salesRegisterButton")->setFocus(Qt::TabFocusReason);
    // One arrow press both moves along the toggle and chooses the register; no Space or Return
    // follows it.
    registerKey(Qt::Key_Right);
    EXPECT_EQ(view()->registerType(), RegisterKind::purchase);
    EXPECT_TRUE(segment("purchaseRegisterButton")->isChecked());
    // The banner goes with the sales register only, so it must leave when purchases are chosen.
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(titles(), QStringList { q("Bill • Metro Pharma") });
    test::saveScreenshot(view(), QStringLiteral("reports_registers_purchase"));
    registerKey(Qt::Key_Left);
    EXPECT_EQ(view()->registerType(), RegisterKind::sales);
    EXPECT_TRUE(bannerShown());

    // Tab goes on to the banner's button, then to the rows, whose arrows move the current card.
    auto *download = view()->findChild<QPushButton *>(QStringLiteral("docxBannerDownloadButton"));
    // Four presses are a ceiling, not the exact distance. The loop stops early on the button, and
    // the assertion after it fails if the button was never reached.
    for (int i = 0; i < 4 && QApplication::focusWidget() != download; ++i)
        registerKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), download);
    registerKey(Qt::Key_Space);
    EXPECT_EQ(downloads, 1);
    for (int i = 0; i < 4 && QApplication::focusWidget() != view()->list(); ++i)
        registerKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view()->list());
    registerKey(Qt::Key_Down);
    // The first Down may land on the first card or move past it, so the row it reaches is read,
    // not assumed. The second Down must then move on by exactly one.
    const int row = view()->list()->currentIndex().row();
    ASSERT_GE(row, 0);
    registerKey(Qt::Key_Down);
    EXPECT_EQ(view()->list()->currentIndex().row(), row + 1);
}

// The chosen register has to outlast both a spell behind another tab and a reload for another
// period.
TEST_F(RegistersTabTest, TheToggleSurvivesOtherTabsAndAnotherPeriod)
{
    ReportsScreen &page = open();
    QTest::mouseClick(segment("purchaseRegisterButton"), Qt::LeftButton);
    // Leaves the registers tab, so the period changes while the register view is hidden.
    page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(0);
    page.bloc().add(ApplyPeriodFilter { QStringLiteral("All Time") });
    ASSERT_TRUE(QTest::qWaitFor([&page] { return !page.bloc().state().isLoading; }, 10000));
    page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(int(ReportTab::SalesPurchase));
    EXPECT_EQ(view()->registerType(), RegisterKind::purchase);
    EXPECT_FALSE(bannerShown());
}

// Follows a link from a compliance card to the purchase register, then goes straight to the sales
// one. The query count and the data are noted beforehand, so the end of the test can show that
// neither step loaded anything.
TEST_F(RegistersTabTest, AWorkspaceLinkLandsOnTheChosenRegisterWithoutALoad)
{
    ReportsScreen &page = open(std::nullopt);
    const int loads = fake.callsOf(ReportQuery::Invoices);
    const auto shown = page.bloc().state().data;
    page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(int(ReportTab::GstAndTax));
    ComplianceReportsWorkspace *gst = page.workspace(ComplianceWorkspace::gst);
    ASSERT_TRUE(gst->isVisible());
    // The purchase-tax card's link, from the keyboard: focus it, open it, press its link.
    auto *card = gst->findChild<ComplianceReportCard *>(QStringLiteral("gst-purchase-itcReportCard"));
    card->setFocus(Qt::TabFocusReason);
    registerKey(Qt::Key_Return);
    ComplianceReportDetailsDialog *dialog = nullptr;
    // The dialog is a window of its own, so it is looked for among the application's top-level
    // windows. It may appear after the key press has returned, hence the wait of up to three
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&dialog] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<ComplianceReportDetailsDialog *>(widget); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        },
        3000));
    auto *link = dialog->findChild<QPushButton *>(QStringLiteral("sourceLinkButton"));
    // The dialog's own focus is followed here, since the link is inside it and not on the page.
    for (int i = 0; i < 6 && dialog->focusWidget() != link; ++i)
        registerKey(Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), link);
    registerKey(Qt::Key_Return);
    // The page may change tab after the key press has returned, so the result is polled for.
    ASSERT_TRUE(QTest::qWaitFor([&page] { return page.currentTab() == int(ReportTab::SalesPurchase); }, 3000));
    EXPECT_EQ(view()->registerType(), RegisterKind::purchase);
    EXPECT_TRUE(segment("purchaseRegisterButton")->isChecked());

    // The argument false asks for the sales register. The link has just chosen purchases, so this
    // call has a real change to make.
    page.openExistingRegister(false);
    EXPECT_EQ(page.currentTab(), int(ReportTab::SalesPurchase));
    EXPECT_EQ(view()->registerType(), RegisterKind::sales);
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(fake.callsOf(ReportQuery::Invoices), loads);
    EXPECT_EQ(page.bloc().state().data, shown);
    // The workspaces show the page's period.
    EXPECT_EQ(gst->periodLabel(), QStringLiteral("This Month"));
}

// With no rows, a single label takes the place of the list and its wording follows the chosen
// register.
TEST_F(RegistersTabTest, AnEmptyRegisterShowsItsOneCard)
{
    // These answers replace the ones from SetUp and must be in place before open() starts the
    // load.
    fake.setAnswer(ReportQuery::Invoices, QString(), JsonMap::array());
    fake.setAnswer(ReportQuery::Purchases, QString(), JsonMap::array());
    open();
    auto *empty = view()->findChild<QLabel *>(QStringLiteral("emptyRegisterLabel"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(view()->list()->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No sales invoices recorded."));
    // The banner depends on which register is chosen and not on how many rows it has.
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(segment("salesRegisterButton")->text(), QStringLiteral("Sales Register (0)"));
    test::saveScreenshot(view(), QStringLiteral("reports_registers_empty"));
    // The same label is kept and given new words, so the pointer found above still serves.
    view()->setRegisterType(RegisterKind::purchase);
    EXPECT_EQ(empty->text(), QStringLiteral("No supplier purchases recorded."));
    EXPECT_FALSE(bannerShown());
}

// The registers over a real business database: every invoice whatever the period, the
// period's purchase bills only.
class RegistersTabDatabaseTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Makes April 2026 the current month, which the dates of the rows inserted below are
        // chosen around.
        clock->set(QDateTime(QDate(2026, 4, 20), QTime(15, 0)));
        // The advisor is shared by the whole process, so it is cleared before the page loads.
        PredictiveAdvisor::setInstance(nullptr);
    }
    void TearDown() override
    {
        // The page goes before the base class tears down, because its queries run against the test
        // database.
        screen.reset();
        DatabaseTest::TearDown();
    }
    std::unique_ptr<ReportsScreen> screen;
};

TEST_F(RegistersTabDatabaseTest, ThisMonthListsEarlierSalesButOnlyThisMonthsPurchases)
{
    // Sales fall in February and April, purchases in March and April, so each table has one row
    // outside the current month. The supplier is inserted before the purchases that refer to it.
    db()->exec(QStringLiteral(R"(
INSERT INTO contacts (id, name, type, created_at) VALUES ('s1', 'Metro Pharma', 'vendor', 'x');
INSERT INTO invoices (id, invoice_number, date, customer_name, subtotal, tax_amount, total_amount, paid_amount,
                      remaining_amount, status, created_at)
VALUES ('i1', 'INV-1', '2026-02-10T11:00:00.000', 'Asha', 100, 18, 118, 118, 0, 'paid', 'x'),
       ('i2', 'INV-2', '2026-04-02T11:00:00.000', 'Ravi', 500, 90, 590, 0, 590, 'cancelled', 'x'),
       ('i3', 'INV-3', '2026-04-12T11:00:00.000', 'Meena', 40, 0, 40, 20, 20, 'partially_paid', 'x');
INSERT INTO purchases (id, supplier_id, supplier_name, date, reference_number, status, tax_amount, total_amount,
                       created_at)
VALUES ('p1', 's1', 'Metro Pharma', '2026-03-05T10:00:00.000', 'MP/1', 'paid', 10, 110, 'x'),
       ('p2', 's1', 'Metro Pharma', '2026-04-06T10:00:00.000', '', 'unpaid', 120, 1120, 'x');
)"));
    ReportsScreen::Deps deps;
    deps.queries = ReportQueries::production();
    screen = std::make_unique<ReportsScreen>(std::move(deps), QStringLiteral("registers"));
    screen->resize(1280, 860);
    screen->show();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->bloc().state().isLoading, 20000);
    // Stops with the load's own message, since the counts below mean nothing after a failed load.
    ASSERT_FALSE(screen->bloc().state().loadError) << screen->bloc().state().loadError->toStdString();
    SalesPurchaseRegisterView *view = screen->registersView();
    auto *sales = view->findChild<QPushButton *>(QStringLiteral("salesRegisterButton"));
    auto *purchases = view->findChild<QPushButton *>(QStringLiteral("purchaseRegisterButton"));
    EXPECT_EQ(sales->text(), QStringLiteral("Sales Register (3)"));
    EXPECT_EQ(purchases->text(), QStringLiteral("Purchase Register (1)"));
    // The rows were inserted oldest first, so INV-3 at the top shows that they are sorted by date.
    EXPECT_EQ(view->rowModel()->card(0).title, q("INV-3 • Meena")); // newest first
    EXPECT_EQ(view->rowModel()->card(1).status, QStringLiteral("CANCELLED"));
    EXPECT_EQ(view->rowModel()->card(1).total, q("₹590.00"));
    view->setRegisterType(RegisterKind::purchase);
    // The bill of 5 March falls outside April and is left out; only the one of 6 April remains.
    ASSERT_EQ(view->rowModel()->rowCount(), 1);
    EXPECT_EQ(view->rowModel()->card(0).title, q("Bill • Metro Pharma"));
    EXPECT_EQ(view->rowModel()->card(0).subtitle, q("Date: 06 Apr 2026 • Tax: ₹120.00"));

    // A wider period brings in the March bill, taking purchases from 1 to 2, while sales stay at 3
    // because they were never limited.
    screen->bloc().add(ApplyPeriodFilter { QStringLiteral("All Time") });
    QTRY_VERIFY_WITH_TIMEOUT(!screen->bloc().state().isLoading, 20000);
    EXPECT_EQ(sales->text(), QStringLiteral("Sales Register (3)"));
    EXPECT_EQ(purchases->text(), QStringLiteral("Purchase Register (2)"));
    // The purchase register is still the chosen one after the reload, so the two rows are bills.
    EXPECT_EQ(view->rowModel()->rowCount(), 2);
}
