// The advisor tab over fake report queries and a fake advisor, its quick item entry over
// a fake product store and over the business database, driven from the keyboard.
#include "features/reports/presentation/reports_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/security/staff_session.h"
#include "database_test_support.h"
#include "fake_report_queries.h"
#include "features/reports/domain/report_tabs.h"
#include "features/reports/presentation/advisor_view.h"
#include "features/reports/presentation/metric_tile.h"
#include "support/screenshots.h"
#include "support/staff_member.h"
#include "support/test_support.h"

#include <QtCore/QPromise>
#include <QtCore/QUuid>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Drives the advisor tab of a ReportsScreen and checks both what its cards show and what its quick
// item line adds. Report answers come from FakeReports and are set before open(), which builds the
// screen, waits for the first load and switches to the tab; later results are pushed in with
// setResults. Typed lines end in FakeStore, which records each product with its stock and answers
// at once, with a failure, or only when finish() is called. The last test gives no insert function
// and reads the result back from a database.
JsonMap anomalyOf(int n)
{
    JsonMap anomaly = JsonMap::object();
    anomaly["invoiceNumber"] = "INV-" + std::to_string(n);
    anomaly["customerName"] = "Customer " + std::to_string(n);
    anomaly["issues"] = JsonMap::array({ "Missing GSTIN", "Tax mismatch" });
    return anomaly;
}

// The count and the list agree by construction, and the anomalies are numbered from 1: scanOf(89,
// 5) lists INV-1 to INV-5. With zero anomalies the list is present but empty.
JsonMap scanOf(int score, int anomalies)
{
    JsonMap scan = JsonMap::object();
    scan["complianceScore"] = score;
    scan["totalScanned"] = 40;
    scan["anomalyCount"] = anomalies;
    scan["anomalies"] = JsonMap::array();
    for (int i = 1; i <= anomalies; ++i)
        scan["anomalies"].push_back(anomalyOf(i));
    return scan;
}

// What the tab's store saw, and how it answers.
struct FakeStore
{
    // Filled before the outcome is decided, so an insert that fails is recorded as well as one
    // that succeeds.
    std::vector<std::pair<JsonMap, double>> inserted;
    // The same field carries success: left empty, the future resolves to an empty string, which
    // the view takes as a completed add.
    QString failure; // answered at once when set
    bool hold = false; // the insert stays pending until finish()
    // Holds a single promise. A second held insert would replace the first, whose future is then
    // cancelled when its QPromise is destroyed.
    std::shared_ptr<QPromise<QString>> pending;

    // The insert function captures this store by pointer, so the store has to outlive the view
    // that receives the deps.
    AdvisorView::Deps deps(bool available = true)
    {
        AdvisorView::Deps d;
        d.isAvailable = [available] { return available; };
        d.insertProduct = [this](const JsonMap &product, double stock) {
            inserted.emplace_back(product, stock);
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            QFuture<QString> future = promise->future();
            if (hold) {
                // Keeping the promise alive is what leaves the insert pending; if it went out of
                // scope here, its destructor would cancel the future.
                pending = promise;
                return future;
            }
            // The result goes in before finish(), since a finished future accepts no more results.
            promise->addResult(failure);
            promise->finish();
            return future;
        };
        return d;
    }
    // Needs an insert made while `hold` was set, otherwise `pending` is null. It answers with
    // success whatever `failure` contains.
    void finish()
    {
        pending->addResult(QString());
        pending->finish();
        pending.reset();
    }
};

template<typename Pred> bool tabAcrossUntil(Pred reached)
{
    for (int i = 0; i < 80; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && reached(focus))
            return true;
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

class AdvisorTabTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The fixed time makes created_at predictable: the add test expects exactly
        // 2026-12-14T10:30:00.000.
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30))));
    }
    void TearDown() override
    {
        // The screen goes first, while the fake queries, the store and the signed-in session it
        // works with are still in place.
        screen.reset();
        fake.releaseAll();
        StaffSession::instance().resetForTests(); // the owner again after a member's test
        PlatformTest::TearDown();
    }
    // Signs in the member Ravi, who may read the reports, with `rights` set as given.
    static bool signInReportsMember(test::StaffRights rights)
    {
        TeamMember ravi = test::memberRavi(rights);
        // Set after the caller's rights are applied, so no combination passed in can take away the
        // right to read the reports.
        ravi.permissions.set(StaffSession::kViewReports, true);
        return StaffSession::instance().signInMember(ravi);
    }
    // Sign in before calling this, as the view is built under the current session. Each call
    // replaces the former screen, so a reference returned earlier is dead after the next open()
    // and after TearDown.
    AdvisorView &open(AdvisorView::Deps deps)
    {
        ReportsScreen::Deps screenDeps;
        screenDeps.queries = fake.queries();
        screenDeps.advisor = std::move(deps);
        screen = std::make_unique<ReportsScreen>(std::move(screenDeps));
        screen->resize(1280, 900);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        // The result is dropped on purpose: a platform that never reports the window as active
        // does not fail the test at this point.
        static_cast<void>(QTest::qWaitForWindowActive(screen.get()));
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function has to return a reference.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->bloc().state().isLoading; }, 15000));
        // The enum value is used directly as the tab index, so the order of ReportTab and the
        // order of the tabs must stay the same.
        screen->findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(int(ReportTab::Advisor));
        return *screen->advisorView();
    }
    // An ASSERT that fails in here leaves only this helper; the calling test runs on.
    void typeAndAdd(AdvisorView &view, const QString &text)
    {
        QLineEdit *field = view.quickItemField();
        field->setFocus(Qt::TabFocusReason);
        // Selecting and deleting first clears whatever an earlier add left in the field, so the
        // helper can be called repeatedly in one test.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        // One Tab has to lead from the field straight to the button. A focusable widget placed
        // between them would break keyboard entry and fail here.
        ASSERT_EQ(QApplication::focusWidget(), view.quickItemButton());
        QTest::keyClick(view.quickItemButton(), Qt::Key_Space);
    }

    test::FakeReports fake;
    FakeStore store;
    // Declared last so that it is destroyed first: its callbacks point into `fake` and `store`.
    std::unique_ptr<ReportsScreen> screen;
};

// The number is written with as many digits as it takes to read the same double back, and with at
// least one decimal: 30 gives "30.0", while 0.1 + 0.2 shows all of 0.30000000000000004.
TEST(AdvisorPlainNumber, AtLeastOneDecimal)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = { { 30, "30.0" }, { 12.5, "12.5" }, { 0, "0.0" }, { 27.5, "27.5" },
        { 0.1 + 0.2, "0.30000000000000004" }, { -4, "-4.0" } };
    for (const auto &c : cases)
        EXPECT_EQ(AdvisorView::plainNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST_F(AdvisorTabTest, ScoreColourAndTheFirstThreeAnomalies)
{
    // The colour changes between 89 and 90: 89 is still orange, 90 is already green.
    const struct
    {
        int score;
        QRgb colour;
    } cases[] = { { 90, palette::reports::kGain }, { 89, palette::reports::kLiabilitiesOrange },
        { 100, palette::reports::kGain } };
    fake.setAnswer(ReportQuery::GstAnomalies, QString(), scanOf(89, 5));
    AdvisorView &view = open(store.deps());
    EXPECT_FALSE(view.isNoticeShown());
    EXPECT_EQ(view.scoreText(), QStringLiteral("89% Audit Ready"));
    // The sentence counts all five anomalies, while the list below it stops at the third.
    EXPECT_EQ(view.scannedText(),
        QStringLiteral("Scanned 40 invoices. Detected 5 potential GST discrepancy issue(s) before tax filing."));
    EXPECT_EQ(view.anomalyLines(),
        (QStringList { QStringLiteral("Invoice #INV-1 (Customer 1): Missing GSTIN, Tax mismatch"),
            QStringLiteral("Invoice #INV-2 (Customer 2): Missing GSTIN, Tax mismatch"),
            QStringLiteral("Invoice #INV-3 (Customer 3): Missing GSTIN, Tax mismatch") }));
    for (const auto &c : cases) {
        // setResults replaces the loaded scan without a new query. Passing no anomalies also
        // proves that the three lines from the first load are removed.
        view.setResults(scanOf(c.score, 0), JsonMap::object(), JsonMap::array(), JsonMap::array());
        EXPECT_EQ(view.scoreColour(), c.colour) << c.score;
        EXPECT_TRUE(view.anomalyLines().isEmpty());
    }
    // A scan without a score reads fully ready, and green.
    view.setResults(JsonMap::object(), JsonMap::object(), JsonMap::array(), JsonMap::array());
    EXPECT_EQ(view.scoreText(), QStringLiteral("100% Audit Ready"));
    EXPECT_EQ(view.scoreColour(), palette::reports::kGain);
}

TEST_F(AdvisorTabTest, CashTilesTheAtRiskStripAndTheCards)
{
    JsonMap cash = JsonMap::object();
    cash["next7DaysInflow"] = 12500.0;
    cash["next15DaysInflow"] = 30000.0;
    cash["next30DaysInflow"] = 125000.5;
    // Exactly zero, the limit at which the at-risk strip stays hidden; the second half of the test
    // raises it to 4200 to bring the strip out.
    cash["criticalOverdue"] = 0.0;
    JsonMap festival = JsonMap::object();
    festival["festivalName"] = "Diwali";
    festival["daysUntil"] = 12;
    festival["matchedProductCount"] = 8;
    festival["criticalStockCount"] = 3;
    festival["actionAdvice"] = "Stock up on diyas and sweets.";
    JsonMap combo = JsonMap::object();
    combo["title"] = "Rice + Soap";
    combo["originalPrice"] = 500.0;
    combo["promoPrice"] = 450.0;
    combo["savings"] = 50.0;
    combo["rationale"] = "Moves slow soap with a best seller.";
    fake.setAnswer(ReportQuery::GstAnomalies, QString(), scanOf(96, 1));
    fake.setAnswer(ReportQuery::CashflowPredictions, QString(), cash);
    JsonMap tomorrow = JsonMap::object(); // counts of one, in the singular
    tomorrow["festivalName"] = "Onam";
    tomorrow["daysUntil"] = 1;
    tomorrow["matchedProductCount"] = 1;
    tomorrow["criticalStockCount"] = 1;
    tomorrow["actionAdvice"] = "Keep banana chips in front.";
    fake.setAnswer(ReportQuery::FestivalPredictions, QString(), JsonMap::array({ festival, tomorrow }));
    fake.setAnswer(ReportQuery::DeadStockCombos, QString(), JsonMap::array({ combo }));
    AdvisorView &view = open(store.deps());
    ASSERT_EQ(view.cashTiles().size(), 3);
    EXPECT_EQ(view.cashTiles()[0]->label(), QStringLiteral("Next 7 Days"));
    EXPECT_EQ(view.cashTiles()[0]->value(), q("₹12,500.00"));
    // Indian grouping again: 125000.5 reads as ₹1,25,000.50.
    EXPECT_EQ(view.cashTiles()[2]->value(), q("₹1,25,000.50"));
    EXPECT_FALSE(view.isAtRiskShown()) << "nothing overdue hides the strip";
    // Each card is compared as one string, its parts separated by line breaks, in the order of the
    // answers. The Diwali card covers the plurals and the Onam card the singulars of days,
    // catalogue items and low-stock items.
    EXPECT_EQ(view.festivalCards(),
        (QStringList { q("🪔 Diwali\nIn 12 days\nStock up on diyas and sweets.\n8 festive items in catalog\n• 3 "
                         "items at low stock!"),
            q("🪔 Onam\nIn 1 day\nKeep banana chips in front.\n1 festive item in catalog\n• 1 item at low "
              "stock!") }));
    EXPECT_EQ(view.comboCards(),
        QStringList { q("Rice + Soap\nSave ₹50.00\nMoves slow soap with a best seller.\nOriginal: ₹500.00\nBundle "
                        "Offer: ₹450.00") });
    EXPECT_FALSE(view.isNoFestivalsShown());
    EXPECT_FALSE(view.isNoCombosShown());
    // Lets pending layout and paint events run, so the picture shows the finished tab.
    QApplication::processEvents();
    test::saveScreenshot(screen.get(), QStringLiteral("reports_advisor"));

    cash["criticalOverdue"] = 4200.0;
    // The empty lists check the other direction as well: the festival and combo cards from the
    // first load must give way to their "none" texts.
    view.setResults(scanOf(96, 0), cash, JsonMap::array(), JsonMap::array());
    EXPECT_TRUE(view.isAtRiskShown());
    EXPECT_EQ(view.atRiskText(),
        q("⚠  Delayed / At-Risk Inflow: ₹4,200.00 (Overdue >30 days. Proactive WhatsApp reminder recommended)."));
    EXPECT_TRUE(view.isNoFestivalsShown());
    EXPECT_TRUE(view.isNoCombosShown());
    EXPECT_TRUE(view.festivalCards().isEmpty());
}

TEST_F(AdvisorTabTest, WithoutARealAdvisorOnlyANotice)
{
    AdvisorView &view = open(store.deps(false));
    EXPECT_TRUE(view.isNoticeShown());
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("advisorResults"))->isVisible())
        << "no \"100% Audit Ready\" read as a finding";
    // Quick item entry does not depend on the advisor being available, so it stays when the
    // results are hidden.
    EXPECT_TRUE(view.quickItemField()->isVisible());
    QApplication::processEvents();
    test::saveScreenshot(screen.get(), QStringLiteral("reports_advisor_unavailable"));
}

TEST_F(AdvisorTabTest, TheHintLineAddsItsProductFromTheKeyboard)
{
    AdvisorView &view = open(store.deps());
    // Taken after open() has finished its first load, so that a higher number later can only come
    // from a reload caused by the add.
    const int loadsBefore = fake.callsOf(ReportQuery::DeadStockCombos);
    // "650" has to stay in the name and "50 strips" has to become the stock, although both are
    // bare numbers in the line. The rest are keyword and value pairs, in which "buy" is the
    // purchase price and "sell" the selling price.
    typeAndAdd(view, QStringLiteral("Paracetamol 650 50 strips buy 22 sell 30 mrp 35 hsn 3004 tax 12%"));
    QTRY_VERIFY(!view.isQuickItemPending());
    ASSERT_EQ(store.inserted.size(), 1u);
    const JsonMap &product = store.inserted[0].first;
    EXPECT_EQ(readString(product, "name"), QStringLiteral("Paracetamol 650"));
    EXPECT_EQ(readDouble(product, "purchase_price"), 22.0);
    EXPECT_EQ(readDouble(product, "selling_price"), 30.0);
    EXPECT_EQ(readDouble(product, "mrp"), 35.0);
    EXPECT_EQ(readDouble(product, "tax_rate"), 12.0);
    EXPECT_EQ(readString(product, "hsn_code"), QStringLiteral("3004"));
    EXPECT_FALSE(product.contains("batch_number"));
    EXPECT_FALSE(product.contains("unit")) << "the store's default unit applies";
    EXPECT_EQ(store.inserted[0].second, 50.0);
    // The view makes the id itself: a random UUID, which is not null and differs between two adds.
    const QUuid id(readString(product, "id"));
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(id.version(), QUuid::Random);
    EXPECT_EQ(readString(product, "created_at"), QStringLiteral("2026-12-14T10:30:00.000"));

    EXPECT_TRUE(view.quickItemField()->text().isEmpty());
    FloatingMessage *message = FloatingMessage::of(screen.get());
    ASSERT_TRUE(message);
    // The price has the single decimal that plainNumber gives, ₹30.0, and not the two decimals
    // used on the cards.
    EXPECT_EQ(message->text(), q("Added \"Paracetamol 650\" (SP: ₹30.0, HSN: 3004) to catalog!"));
    QTRY_VERIFY(fake.callsOf(ReportQuery::DeadStockCombos) > loadsBefore);
    // The reload started by the first add has to end before the second add begins, or the two
    // would overlap.
    QTRY_VERIFY(!screen->bloc().state().isLoading);

    // Without an HSN code the message says so.
    typeAndAdd(view, QStringLiteral("Sugar 1kg sell 45"));
    QTRY_VERIFY(!view.isQuickItemPending());
    ASSERT_EQ(store.inserted.size(), 2u);
    EXPECT_FALSE(store.inserted[1].first.contains("hsn_code"));
    ASSERT_TRUE(FloatingMessage::of(screen.get()));
    // Only the end of the message is compared, so this test does not fix whether "1kg" belongs to
    // the name.
    EXPECT_TRUE(FloatingMessage::of(screen.get())->text().endsWith(q("(SP: ₹45.0, HSN: N/A) to catalog!")))
        << FloatingMessage::of(screen.get())->text().toStdString();
    EXPECT_NE(readString(store.inserted[0].first, "id"), readString(store.inserted[1].first, "id"));
}

// Adding an item is a stock edit: a member with the reports but without that right is not
// offered the parser, and its button adds nothing even when pressed all the same.
TEST_F(AdvisorTabTest, WithoutStockEditsTheQuickItemParserIsNotOffered)
{
    ASSERT_TRUE(signInReportsMember({ { StaffSession::kEditInventory, false } }));
    AdvisorView &view = open(store.deps());
    // isVisibleTo asks whether the card would show if the view did, so the answer does not depend
    // on the state of the window around it.
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("quickItemCard"))->isVisibleTo(&view));
    QLineEdit *field = view.quickItemField();
    // Set directly, since a hidden field cannot take the focus that typeAndAdd relies on.
    field->setText(QStringLiteral("Sugar 1kg sell 45"));
    view.quickItemButton()->click();
    // Nothing can signal an insert that does not happen, so the test allows one 100 ms to turn up
    // before it checks.
    QTest::qWait(100);
    EXPECT_TRUE(store.inserted.empty());
}

// The cash-flow forecast is the shop's cash: only whoever may see cash and bank figures
// gets its card; the other cards stay for every reader of the reports.
TEST_F(AdvisorTabTest, TheCashflowCardNeedsTheFinancialsRight)
{
    for (bool financials : { true, false }) {
        SCOPED_TRACE(financials ? "with financials" : "without financials");
        ASSERT_TRUE(signInReportsMember({ { StaffSession::kViewFinancials, financials } }));
        // Opened again for each right, so the card's visibility is decided by a view built under
        // that session.
        AdvisorView &view = open(store.deps());
        EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("cashflowCard"))->isVisibleTo(&view), financials);
        EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("gstAnomalyCard"))->isVisibleTo(&view));
    }
}

// A member who adds stock but may not see purchase rates sets no cost through the parser:
// the typed "buy" is dropped, the rest of the line is kept.
TEST_F(AdvisorTabTest, WithoutPurchaseRatesTheParserStoresNoTypedCost)
{
    // Both rights are stated outright: editing stock has to be on for the parser to be offered,
    // and only the purchase price is withheld.
    ASSERT_TRUE(
        signInReportsMember({ { StaffSession::kEditInventory, true }, { StaffSession::kViewPurchasePrice, false } }));
    AdvisorView &view = open(store.deps());
    typeAndAdd(view, QStringLiteral("Paracetamol 650 50 strips buy 22 sell 30 mrp 35"));
    QTRY_VERIFY(!view.isQuickItemPending());
    ASSERT_EQ(store.inserted.size(), 1u);
    const JsonMap &product = store.inserted[0].first;
    EXPECT_EQ(readDouble(product, "purchase_price"), 0.0);
    EXPECT_EQ(readDouble(product, "selling_price"), 30.0);
    EXPECT_EQ(readDouble(product, "mrp"), 35.0);
    EXPECT_EQ(store.inserted[0].second, 50.0);
}

TEST_F(AdvisorTabTest, SpacesDoNothingAndADoublePressAddsOneProduct)
{
    AdvisorView &view = open(store.deps());
    // A line of spaces counts as empty: the press starts no insert and shows no error state to
    // wait for.
    typeAndAdd(view, QStringLiteral("    "));
    QApplication::processEvents();
    EXPECT_TRUE(store.inserted.empty());
    EXPECT_FALSE(view.isQuickItemPending());

    // With the answer held back, the presses that follow arrive while the first insert is still
    // running.
    store.hold = true;
    typeAndAdd(view, QStringLiteral("Basmati rice stock 20 buy 80 sell 95"));
    EXPECT_TRUE(view.isQuickItemPending());
    EXPECT_FALSE(view.quickItemButton()->isEnabled());
    // Calling the method directly goes past the disabled button, so the method itself has to
    // refuse while an insert is pending. The Space key after it tries the button's own path.
    view.addQuickItem(); // a second press by any path while the first is pending
    QTest::keyClick(view.quickItemButton(), Qt::Key_Space);
    EXPECT_EQ(store.inserted.size(), 1u);
    // The text stays until the store has answered; it is cleared only after finish() reports
    // success.
    EXPECT_EQ(view.quickItemField()->text(), QStringLiteral("Basmati rice stock 20 buy 80 sell 95"));
    store.finish();
    QTRY_VERIFY(!view.isQuickItemPending());
    EXPECT_TRUE(view.quickItemButton()->isEnabled());
    EXPECT_EQ(store.inserted.size(), 1u);
    EXPECT_TRUE(view.quickItemField()->text().isEmpty());
}

TEST_F(AdvisorTabTest, AFailedAddSaysSoAndKeepsTheText)
{
    store.failure = QStringLiteral("database is locked");
    AdvisorView &view = open(store.deps());
    const int loadsBefore = fake.callsOf(ReportQuery::DeadStockCombos);
    typeAndAdd(view, QStringLiteral("Soap 10 pcs sell 40"));
    QTRY_VERIFY(!view.isQuickItemPending());
    EXPECT_TRUE(view.isQuickItemErrorShown());
    // The store's own text is passed on to the user after a fixed prefix.
    EXPECT_EQ(view.quickItemError(), QStringLiteral("Could not add the item: database is locked"));
    EXPECT_EQ(view.quickItemField()->text(), QStringLiteral("Soap 10 pcs sell 40"));
    EXPECT_TRUE(view.quickItemButton()->isEnabled());
    // Lets queued events run first, so a reload triggered by mistake would already be counted in
    // the next check.
    QApplication::processEvents();
    EXPECT_EQ(fake.callsOf(ReportQuery::DeadStockCombos), loadsBefore) << "nothing reloads";

    // The next try that works clears the red line.
    store.failure.clear();
    // The button is pressed with no retyping: the text kept from the failed try is what gets sent.
    QTest::keyClick(view.quickItemButton(), Qt::Key_Space);
    QTRY_VERIFY(!view.isQuickItemPending());
    EXPECT_FALSE(view.isQuickItemErrorShown());
    // Two entries for one added product, because the store records the failed attempt too.
    EXPECT_EQ(store.inserted.size(), 2u);
}

class AdvisorQuickItemDatabaseTest : public test::DatabaseTest
{
};

TEST_F(AdvisorQuickItemDatabaseTest, TheDefaultStoreAddsToTheCatalogueWithItsOpeningStock)
{
    AdvisorView::Deps deps;
    deps.isAvailable = [] { return true; };
    // insertProduct is left unset, so the view falls back on its own store, which writes to this
    // fixture's database.
    AdvisorView view(std::move(deps));
    view.quickItemField()->setText(QStringLiteral("Paracetamol 650 50 strips buy 22 sell 30 mrp 35 hsn 3004 tax 12%"));
    // Connected before the first call, so no signal can be missed.
    QSignalSpy added(&view, &AdvisorView::quickItemAdded);
    view.addQuickItem();
    // The second call comes while the first is still running and must be dropped: one signal and
    // one product are expected.
    view.addQuickItem();
    QTRY_COMPARE(added.size(), 1);
    const std::vector<JsonMap> products = helper().getProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(readString(products[0], "name"), QStringLiteral("Paracetamol 650"));
    EXPECT_EQ(readDouble(products[0], "current_stock"), 50.0);
    // The typed "strips" is not stored as the unit. The parser leaves the unit out and the store
    // fills in its default, "pcs".
    EXPECT_EQ(readString(products[0], "unit"), QStringLiteral("pcs"));
    EXPECT_EQ(readString(products[0], "hsn_code"), QStringLiteral("3004"));
}

} // namespace
