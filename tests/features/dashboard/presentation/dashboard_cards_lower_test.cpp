// The home screen's collections card, recent invoices, counter shortcuts, bottom section
// and the assistant sheet, driven from the keyboard over a small real business database.
#include "dashboard_fixture.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "features/dashboard/presentation/widgets/collections_card.h"
#include "features/dashboard/presentation/widgets/counter_shortcuts.h"
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/staff_member.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;
namespace texts = tarvello::dashboard_texts;

namespace {

// Checks the lower half of the home screen and the text rules behind it. Tests that use this
// fixture write rows into the database, run loadFigures() so the holder has figures, then call
// open() to build a real DashboardScreen over that holder, and find its widgets by object name.
// Navigation is not carried out: the callbacks handed to the screen record where it wanted to go
// and how to report the target closed, and tests call the latter to see whether a reload is
// scheduled. The plain TESTs need no database or screen and call the dashboard_texts functions
// directly.
class DashboardLowerCardsTest : public DashboardDatabaseTest
{
protected:
    // The base set-up comes first because the holder is built over helper(), the database of the
    // base fixture.
    void SetUp() override
    {
        DashboardDatabaseTest::SetUp();
        storage = std::make_shared<MemorySettingsStorage>();
        settings = std::make_unique<SettingsBloc>(storage);
        bloc = std::make_unique<DashboardBloc>(helper());
    }
    // Takes things down in the reverse order of their use: the screen was given raw pointers to
    // the holder and the settings in open(), so it must go before both, and the database goes
    // last.
    void TearDown() override
    {
        // A test may end with the sheet still open, or without having opened a screen at all. The
        // sheet is deleted while the screen can still be asked for it.
        if (screen && screen->advisorSheet())
            delete screen->advisorSheet();
        screen.reset();
        bloc.reset();
        settings.reset();
        DashboardDatabaseTest::TearDown();
    }

    // Builds and shows a fresh screen, replacing the one before it, so a reference or widget
    // pointer from an earlier call is dead afterwards. Tests that loop over widths rely on this
    // and look their widgets up again each time round.
    DashboardScreen &open(int width = 1280, bool withPanel = true)
    {
        DashboardScreen::Deps d;
        d.bloc = bloc.get();
        d.database = &helper();
        d.settings = settings.get();
        d.changes = &DatabaseHelper::mutationNotifier();
        // Both navigation callbacks append one entry to pushes and one to closers, so the same
        // index in the two lists belongs to the same opening.
        d.push = [this](const QString &location, std::function<void()> onClosed) {
            pushes << location;
            closers << onClosed;
        };
        d.openAddItemDialog = [this](QWidget *, std::function<void()> onClosed) {
            pushes << QStringLiteral("add item dialog");
            closers << onClosed;
        };
        // Leaving makeAssistantPanel unset is how a test gets a home screen without the advisor
        // button.
        if (withPanel)
            d.makeAssistantPanel = [this](QWidget *host) {
                // The running number goes into the panel's text, which lets a test tell a newly
                // made panel from a reused one.
                ++panels;
                auto *panel = new QLabel(QStringLiteral("assistant panel %1").arg(panels), host);
                panel->setObjectName(QStringLiteral("fakeAssistantPanel"));
                return panel;
            };
        // Without this reset the assignment below would build the new screen while the old one was
        // still alive on the same holder.
        screen.reset();
        screen = std::make_unique<DashboardScreen>(std::move(d));
        screen->resize(width, 800);
        screen->show();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // tabTo() depends on it.
        QApplication::setActiveWindow(screen.get());
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // Delivers the pending layout requests now, so a test can read positions and sizes
        // straight after open().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return *screen;
    }

    // Runs one load to its end. Without a timeframe the load picks its own window: today's if
    // there is a live invoice of today, otherwise the week's. The wait in settle() matters because
    // the figures are not there when add() returns.
    void loadFigures(const std::optional<QString> &timeframe = std::nullopt)
    {
        bloc->add(LoadDashboardData { timeframe });
        settle(*bloc);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Searches the current screen at any depth and gives null when nothing matches, which tests
    // use to prove that a widget was not built. open() must have run first.
    template<typename T = QWidget> T *find(const char *name) const
    {
        return screen->findChild<T *>(QLatin1String(name));
    }

    // For labels that must exist: neither lookup is checked for null, so use find() where absence
    // is a possible result.
    QString labelIn(const char *parent, const char *label) const
    {
        return find(parent)->findChild<QLabel *>(QLatin1String(label))->text();
    }

    // Walks the real focus chain, so it fails for a widget the keyboard cannot reach. Focus is
    // checked before each key press, so a target that already has it costs no Tab, and once more
    // after the last press.
    static bool tabTo(QWidget *target, int limit = 80)
    {
        for (int i = 0; i < limit; ++i) {
            if (QApplication::focusWidget() == target)
                return true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

    std::shared_ptr<MemorySettingsStorage> storage;
    std::unique_ptr<SettingsBloc> settings;
    std::unique_ptr<DashboardBloc> bloc;
    std::unique_ptr<DashboardScreen> screen;
    // What the screen asked to open, in order: a route, or a fixed text for the add item dialog.
    QStringList pushes;
    // Calling an entry plays the part of the opened page or dialog being closed.
    QList<std::function<void()>> closers;
    int panels = 0;
};

// For expected texts with characters outside Latin-1, such as the rupee sign and the bullet, which
// QLatin1String would turn into several wrong characters.
QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(DashboardCollectionsSplitTest, SharesSegmentsAndTheNeutralBar)
{
    texts::CollectionsSplit zero = texts::collectionsSplit(0, 0, 0);
    // With nothing collected the total is 1 and not 0, so a share worked out against it is 0 and
    // not a division by zero.
    EXPECT_DOUBLE_EQ(zero.total, 1);
    for (const QString &text : zero.percentTexts)
        EXPECT_EQ(text, QStringLiteral("0"));
    EXPECT_TRUE(zero.neutralBar);
    EXPECT_TRUE(zero.segments.isEmpty());

    // The total is -500 + 1000 = 500. The shares would be -100% and 200%, and are held to 0 and
    // 100.
    texts::CollectionsSplit negative = texts::collectionsSplit(-500, 1000, 0);
    EXPECT_DOUBLE_EQ(negative.total, 500);
    EXPECT_EQ(negative.percentTexts[0], QStringLiteral("0"));
    EXPECT_EQ(negative.percentTexts[1], QStringLiteral("100"));
    ASSERT_EQ(negative.segments.size(), 1);
    // The category is the position of the amount in the call, so 1 is the second one. The negative
    // first amount gets no segment, and the weight is in thousandths, 1000 being the whole bar.
    EXPECT_EQ(negative.segments[0].category, 1);
    EXPECT_EQ(negative.segments[0].weight, 1000);
    EXPECT_FALSE(negative.neutralBar);

    texts::CollectionsSplit alone = texts::collectionsSplit(0, 0, 250);
    EXPECT_EQ(alone.percentTexts[2], QStringLiteral("100"));
    ASSERT_EQ(alone.segments.size(), 1);
    EXPECT_EQ(alone.segments[0].weight, 1000);

    // A tiny positive share still shows.
    texts::CollectionsSplit tiny = texts::collectionsSplit(1, 1000000, 0);
    // 1 of 1,000,001 rounds to 0 thousandths, so the weight is raised to 1 to keep the segment
    // visible, while the percent text still reads 0.
    ASSERT_EQ(tiny.segments.size(), 2);
    EXPECT_EQ(tiny.segments[0].weight, 1);
    EXPECT_EQ(tiny.percentTexts[0], QStringLiteral("0"));

    // Nothing positive but not all zero: no segment at all.
    texts::CollectionsSplit owing = texts::collectionsSplit(-10, 0, 0);
    // The neutral bar is kept for amounts that are all zero; a negative amount leaves the bar with
    // neither segments nor the neutral fill.
    EXPECT_TRUE(owing.segments.isEmpty());
    EXPECT_FALSE(owing.neutralBar);

    texts::CollectionsSplit split = texts::collectionsSplit(420, 380, 200);
    EXPECT_EQ(split.percentTexts[0], QStringLiteral("42"));
    EXPECT_EQ(split.percentTexts[1], QStringLiteral("38"));
    EXPECT_EQ(split.percentTexts[2], QStringLiteral("20"));
    // Turns a percent text back into a fraction from 0 to 1; a text that is not a number fills
    // nothing.
    EXPECT_DOUBLE_EQ(texts::progressFill(QStringLiteral("42")), 0.42);
    EXPECT_DOUBLE_EQ(texts::progressFill(QStringLiteral("nan%")), 0);
    EXPECT_EQ(texts::marginText(0), QStringLiteral("0.0%"));
    EXPECT_EQ(texts::marginText(12.46), QStringLiteral("12.5%"));
}

// A row with no fields still gives a complete line, each text having its own default. The second
// row shows the same functions with values present: the status is put in lower case and the method
// in capitals.
TEST(DashboardInvoiceTextsTest, RowTextsAndDefaults)
{
    const QDateTime now(QDate(2026, 4, 1), QTime(15, 45));
    const JsonMap bare = JsonMap::object();
    EXPECT_EQ(texts::invoiceStatus(bare), QStringLiteral("paid"));
    EXPECT_EQ(texts::invoiceNumberText(bare), QStringLiteral("#INV"));
    EXPECT_EQ(texts::invoiceMethodChip(bare), QStringLiteral("CASH"));
    // Without a date the time shown is that of `now`, 15:45. The unreadable date at the end of
    // this test falls back in the same way.
    EXPECT_EQ(texts::invoiceCustomerLine(bare, now), fromUtf8("Walk-in Customer • 03:45 PM"));
    EXPECT_EQ(texts::invoiceAmountText(bare, fromUtf8("₹")), fromUtf8("₹0"));
    EXPECT_EQ(texts::invoiceBadge(texts::invoiceStatus(bare)), QStringLiteral("PAID"));

    const JsonMap full = JsonMap::parse(R"({"invoice_number":"INV-7","customer_name":"Asha","total_amount":1250.5,
        "status":"Partially_Paid","payment_method":"upi","date":"2026-03-30T09:05:00"})");
    EXPECT_EQ(texts::invoiceStatus(full), QStringLiteral("partially_paid"));
    EXPECT_EQ(texts::invoiceNumberText(full), QStringLiteral("#INV-7"));
    EXPECT_EQ(texts::invoiceMethodChip(full), QStringLiteral("UPI"));
    EXPECT_EQ(texts::invoiceCustomerLine(full, now), fromUtf8("Asha • 09:05 AM"));
    // A fractional amount gets two decimals and a whole one gets none, even when it is stored as
    // 1250.0. No thousands separator is used here, unlike on the collections card.
    EXPECT_EQ(texts::invoiceAmountText(full, fromUtf8("₹")), fromUtf8("₹1250.50"));
    EXPECT_EQ(texts::invoiceBadge(texts::invoiceStatus(full)), QStringLiteral("UDHAR"));
    EXPECT_EQ(texts::invoiceAmountText(JsonMap::parse(R"({"total_amount":1250.0})"), fromUtf8("₹")), fromUtf8("₹1250"));
    EXPECT_EQ(texts::invoiceCustomerLine(JsonMap::parse(R"({"date":"yesterday"})"), now),
        fromUtf8("Walk-in Customer • 03:45 PM"));
}

// The chip becomes UDHAR when an amount is due and nothing was paid. With 200 of 500 paid the
// stored mode stands, since some money was taken. The last row has no mode at all and would
// otherwise fall to the CASH default.
TEST(DashboardInvoiceTextsTest, AnOldBillStoredAsCashShowsTheModeItTook)
{
    // Bills saved before the mode was stored as taken say "Cash" whatever was paid.
    const struct
    {
        const char *row;
        const char *chip;
    } cases[] = {
        { R"({"payment_method":"Cash","status":"paid","total_amount":500,"paid_amount":500,"remaining_amount":0})",
            "CASH" },
        { R"({"payment_method":"Cash","status":"pending","total_amount":500,"paid_amount":0,"remaining_amount":500})",
            "UDHAR" },
        { R"({"payment_method":"Cash","status":"partially_paid","total_amount":500,"paid_amount":200,
            "remaining_amount":300})",
            "CASH" },
        // No remaining amount kept: what is due is the total less what was paid.
        { R"({"payment_method":"Cash","status":"pending","total_amount":500,"paid_amount":0})", "UDHAR" },
        { R"({"status":"pending","total_amount":500,"paid_amount":0,"remaining_amount":500})", "UDHAR" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts::invoiceMethodChip(JsonMap::parse(c.row)), QString::fromLatin1(c.chip)) << c.row;
}

// Three ranges, each tested on both sides of its edge: 540 from 1200 up, 480 from 800 up, and
// below that 94% of the window without floating, so 799 gives 751.06 and 400 gives 376.
TEST(DashboardAdvisorSheetTest, WidthsForTheWindow)
{
    const struct
    {
        double window, width;
        bool floats;
    } cases[] = { { 1400, 540, true }, { 1200, 540, true }, { 1199, 480, true }, { 800, 480, true },
        { 799, 751.06, false }, { 400, 376, false } };
    for (const auto &c : cases) {
        // Compared with a tolerance because a width taken as a percentage is not exact in binary.
        EXPECT_NEAR(texts::advisorSheetWidth(c.window), c.width, 1e-9) << c.window;
        EXPECT_EQ(texts::advisorSheetFloats(c.window), c.floats) << c.window;
    }
}

TEST_F(DashboardLowerCardsTest, CollectionsWithNothingReadZeroAndAGreyBar)
{
    loadFigures();
    open();
    auto *card = find<CollectionsCard>("collectionsSection");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(labelIn("collectionsSection", "inHandChip"), fromUtf8("₹ 0 In Hand"));
    const QList<QLabel *> percents = card->findChildren<QLabel *>(QStringLiteral("paymentPercentLabel"));
    ASSERT_EQ(percents.size(), 3);
    for (QLabel *percent : percents)
        EXPECT_EQ(percent->text(), QStringLiteral("0%"));
    // The split has no segments for zero amounts, yet the card still reports one: the neutral fill
    // is drawn as a single grey segment.
    ASSERT_EQ(card->barSegments().size(), 1);
    EXPECT_EQ(card->barSegments().first().first, palette::dashboard::kNeutralSegment);
    EXPECT_EQ(labelIn("netMarginTile", "figureTileValue"), QStringLiteral("0.0%"));
    // A margin of exactly zero takes the upward arrow.
    EXPECT_EQ(labelIn("netMarginTile", "figureTileIcon"), QStringLiteral("↗"));
}

// Two paid bills of 600 and 400 make the total 1,000, so the percents are 60 and 40 and the
// weights 600 and 400. The dues are zero: they keep their row, the third amount, but get no
// segment in the bar.
TEST_F(DashboardLowerCardsTest, CollectionsSplitTheWindowsMoney)
{
    addInvoice(QStringLiteral("a"), at(0, -60), QStringLiteral("paid"), 600, 600, 0, QStringLiteral("cash"));
    addInvoice(QStringLiteral("b"), at(0, -120), QStringLiteral("paid"), 400, 400, 0, QStringLiteral("UPI"));
    loadFigures(QStringLiteral("Today"));
    open();
    auto *card = find<CollectionsCard>("collectionsSection");
    const QList<QLabel *> amounts = card->findChildren<QLabel *>(QStringLiteral("paymentAmountLabel"));
    ASSERT_EQ(amounts.size(), 3);
    EXPECT_EQ(amounts[0]->text(), fromUtf8("₹ 600"));
    EXPECT_EQ(amounts[1]->text(), fromUtf8("₹ 400"));
    const QList<QLabel *> percents = card->findChildren<QLabel *>(QStringLiteral("paymentPercentLabel"));
    EXPECT_EQ(percents[0]->text(), QStringLiteral("60%"));
    EXPECT_EQ(percents[1]->text(), QStringLiteral("40%"));
    // The chip adds cash and bank together, 600 + 400, and groups thousands with a comma.
    EXPECT_EQ(labelIn("collectionsSection", "inHandChip"), fromUtf8("₹ 1,000 In Hand"));
    ASSERT_EQ(card->barSegments().size(), 2);
    EXPECT_EQ(card->barSegments()[0], qMakePair(palette::dashboard::kCash, 600));
    EXPECT_EQ(card->barSegments()[1], qMakePair(palette::dashboard::kBank, 400));
}

// A member without the right to the shop's money sees what customers owe, and neither
// the cash and bank figures nor a split that would give them away.
TEST_F(DashboardLowerCardsTest, WithoutFinancialsTheCollectionsShowOnlyTheDues)
{
    addInvoice(QStringLiteral("a"), at(0, -60), QStringLiteral("paid"), 600, 600, 0, QStringLiteral("cash"));
    addInvoice(QStringLiteral("b"), at(0, -120), QStringLiteral("paid"), 400, 400, 0, QStringLiteral("UPI"));
    addInvoice(QStringLiteral("c"), at(0, -30), QStringLiteral("pending"), 250, 0, 250, QStringLiteral("udhar"));
    const OwnerAgain ownerAgain;
    // Signing in comes before the load and before the screen is built, so both happen under the
    // member's restricted rights.
    ASSERT_TRUE(signInRavi({ { StaffSession::kViewFinancials, false } }));
    loadFigures(QStringLiteral("Today"));
    open();
    auto *card = find<CollectionsCard>("collectionsSection");
    ASSERT_NE(card, nullptr);
    // findChild() also finds hidden widgets, so null here means the widget was not created, not
    // just made invisible.
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("inHandChip")), nullptr);
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("collectionsBar")), nullptr);
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("cashRow")), nullptr);
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("bankRow")), nullptr);
    EXPECT_TRUE(card->findChildren<QLabel *>(QStringLiteral("paymentPercentLabel")).isEmpty());
    const QList<QLabel *> amounts = card->findChildren<QLabel *>(QStringLiteral("paymentAmountLabel"));
    ASSERT_EQ(amounts.size(), 1);
    EXPECT_EQ(amounts[0]->text(), fromUtf8("₹ 250"));
    EXPECT_EQ(
        labelIn("collectionsSection", "collectionsHiddenLabel"), fromUtf8("🔒 Cash and bank collections: Owner only"));
    // Goes through every label in the card, so a withheld figure would be caught in an unexpected
    // place too. The texts are the cash, the bank and their sum as the card would write it.
    for (QLabel *label : card->findChildren<QLabel *>()) {
        for (const char *figure : { "600", "400", "1,000" })
            EXPECT_FALSE(label->text().contains(QLatin1String(figure))) << label->text().toStdString();
    }
}

TEST_F(DashboardLowerCardsTest, TheRecentInvoicesCardShowsSixRowsWithTheirStatus)
{
    // Bill i is dated i days back, so the newest-first list puts i0 in the first row and row n
    // holds 100 + n. Ten bills are more than the six rows the card shows.
    for (int i = 0; i < 10; ++i)
        addInvoice(QStringLiteral("i%1").arg(i), at(-i), QStringLiteral("pending"), 100 + i);
    // Mixed-case statuses are written straight into the table before the load, to show that colour
    // and badge do not depend on the spelling's case.
    db()->execute(QStringLiteral("UPDATE invoices SET status = 'PAID' WHERE id = 'i0'"));
    db()->execute(QStringLiteral("UPDATE invoices SET status = 'Partially_Paid' WHERE id = 'i1'"));
    loadFigures();
    open();
    const QList<QWidget *> rows
        = find("recentInvoicesCard")->findChildren<QWidget *>(QStringLiteral("recentInvoiceRow"));
    ASSERT_EQ(rows.size(), 6);
    const auto badge
        = [](QWidget *row) { return row->findChild<QLabel *>(QStringLiteral("invoiceBadgeLabel"))->text(); };
    EXPECT_EQ(rows[0]->property("statusColour").value<QColor>(), QColor::fromRgb(palette::dashboard::kHealthy));
    EXPECT_EQ(badge(rows[0]), QStringLiteral("PAID"));
    EXPECT_EQ(rows[1]->property("statusColour").value<QColor>(), QColor::fromRgb(palette::dashboard::kOpenInvoice));
    EXPECT_EQ(badge(rows[1]), QStringLiteral("UDHAR"));
    EXPECT_EQ(rows[2]->property("statusColour").value<QColor>(), QColor::fromRgb(palette::dashboard::kPending));
    EXPECT_EQ(rows[2]->findChild<QLabel *>(QStringLiteral("invoiceAmountLabel"))->text(), fromUtf8("₹102"));
    EXPECT_EQ(find("noInvoicesLabel"), nullptr);

    // A row opens the invoice desk, from the keyboard; closing it reloads.
    ASSERT_TRUE(tabTo(rows[3]));
    QTest::keyClick(rows[3], Qt::Key_Return);
    EXPECT_EQ(pushes, QStringList { QStringLiteral("/finance/invoices") });
    closers.last()();
    // Closing the desk starts the reload timer; the reload itself is not run here.
    EXPECT_TRUE(screen->reloadTimer().isActive());
}

TEST_F(DashboardLowerCardsTest, ASingleOldInvoiceKeepsTheList)
{
    // With no sale today the load settles on the week, and this bill is far older. It is listed
    // all the same, because the recent invoices are not limited to the window of the figures.
    addInvoice(QStringLiteral("old"), at(-200), QStringLiteral("paid"), 50, 50);
    loadFigures();
    open();
    EXPECT_EQ(find("recentInvoicesCard")->findChildren<QWidget *>(QStringLiteral("recentInvoiceRow")).size(), 1);
    EXPECT_EQ(find("noInvoicesLabel"), nullptr);
}

TEST_F(DashboardLowerCardsTest, NoInvoicesOffersANewBill)
{
    loadFigures();
    open();
    EXPECT_EQ(find<QLabel>("noInvoicesLabel")->text(), QStringLiteral("No invoices billed yet today"));
    auto *start = find<QPushButton>("startNewBillButton");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), QStringLiteral("Start New Bill (F1)"));
    ASSERT_TRUE(tabTo(start));
    QTest::keyClick(start, Qt::Key_Space);
    auto *viewAll = find<QPushButton>("invoicesViewAllButton");
    viewAll->setFocus();
    QTest::keyClick(viewAll, Qt::Key_Space);
    EXPECT_EQ(pushes, (QStringList { QStringLiteral("/finance/add"), QStringLiteral("/finance/invoices") }));
}

// The two widths sit on either side of the breakpoint. At 1100 the invoices stand on the left,
// with the radar and the shortcuts stacked in a column to their right; at 1099 all three form one
// column.
TEST_F(DashboardLowerCardsTest, TheBottomSectionIsOneRowFrom1100)
{
    loadFigures();
    for (const int width : { 1100, 1099 }) {
        open(width);
        QWidget *invoices = find("recentInvoicesCard");
        QWidget *radar = find("stockRadarCard");
        QWidget *shortcuts = find("quickShortcutsCard");
        ASSERT_TRUE(invoices && radar && shortcuts) << width;
        if (width == 1100) {
            // x() and y() are relative to the parent widget, so these comparisons mean something
            // only while the cards share one.
            EXPECT_EQ(invoices->y(), radar->y());
            EXPECT_GT(radar->x(), invoices->x());
            EXPECT_GT(shortcuts->y(), radar->y());
            EXPECT_EQ(shortcuts->x(), radar->x());
        } else {
            EXPECT_EQ(invoices->x(), radar->x());
            EXPECT_GT(radar->y(), invoices->y());
            EXPECT_GT(shortcuts->y(), radar->y());
        }
    }
}

TEST_F(DashboardLowerCardsTest, ShortcutTilesOpenTheirTargetsAndReloadWhenTheyClose)
{
    loadFigures();
    open();
    // In grid order, which the position checks below rely on: the first two share a row and the
    // third starts the next.
    const char *names[] = { "newSaleShortcut", "purchasesShortcut", "addProductShortcut", "expiryShortcut" };
    for (const char *name : names) {
        auto *tile = find(name);
        ASSERT_NE(tile, nullptr) << name;
        ASSERT_TRUE(tabTo(tile)) << name;
        QTest::keyClick(tile, Qt::Key_Space);
    }
    // Adding a product goes through openAddItemDialog and not through a route, hence the text in
    // the third place.
    EXPECT_EQ(pushes,
        (QStringList { QStringLiteral("/finance/add"), QStringLiteral("/finance/purchases"),
            QStringLiteral("add item dialog"), QStringLiteral("/items/expiry") }));
    // Two columns.
    EXPECT_EQ(find(names[0])->y(), find(names[1])->y());
    EXPECT_GT(find(names[2])->y(), find(names[0])->y());
    for (const auto &closed : closers) {
        // Stopped before each call, so an active timer afterwards was started by this callback and
        // not by the one before it.
        screen->reloadTimer().stop();
        closed();
        EXPECT_TRUE(screen->reloadTimer().isActive());
    }
}

TEST_F(DashboardLowerCardsTest, WithoutAPanelThereIsNoAdvisorButton)
{
    loadFigures();
    open(1280, false);
    EXPECT_EQ(find("advisorButton"), nullptr);
}

TEST_F(DashboardLowerCardsTest, TheAdvisorSheetSlidesInAtItsWidthAndStaysOnABarrierClick)
{
    loadFigures();
    const struct
    {
        int window;
        double width;
        bool floats;
    } cases[] = { { 1200, 540, true }, { 1199, 480, true }, { 800, 480, true }, { 799, 751.06, false } };
    for (const auto &c : cases) {
        DashboardScreen &home = open(c.window);
        auto *button = find<AdvisorButton>("advisorButton");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Dizodevi VO (Local Duruda Intelligence)"));
        // QRect::right() is one less than the true edge, hence the + 1. The button ends 24 pixels
        // from the window's right side.
        EXPECT_EQ(button->geometry().right() + 1, home.width() - 24);
        ASSERT_TRUE(tabTo(button)) << c.window;
        QTest::keyClick(button, Qt::Key_Space);
        AdvisorSheet *sheet = home.advisorSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_NEAR(sheet->sheetWidth(), c.width, 1e-9);
        EXPECT_EQ(sheet->floats(), c.floats);
        // The sheet slides in, so its geometry is polled until it comes to rest; measuring earlier
        // would catch it on the way.
        QTRY_COMPARE(sheet->content()->geometry(), sheet->restingGeometry());
        const QRect rest = sheet->content()->geometry();
        // Pixels are whole, so 751.06 becomes 751.
        EXPECT_EQ(rest.width(), qRound(c.width));
        // A floating sheet keeps 10 pixels from the top and the right; one that does not float
        // reaches the top, right and bottom edges.
        if (c.floats) {
            EXPECT_EQ(rest.top(), 10);
            EXPECT_EQ(sheet->width() - rest.right() - 1, 10);
        } else {
            EXPECT_EQ(rest.top(), 0);
            EXPECT_EQ(rest.right(), sheet->width() - 1);
            EXPECT_EQ(rest.bottom(), sheet->height() - 1);
        }
        // A click on the barrier leaves it open.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, sheet->height() / 2));
        // The click at x = 5 misses the content even in the narrowest case, where 799 - 751 leaves
        // 48 pixels of barrier on the left.
        EXPECT_TRUE(sheet->isVisible());
        if (c.window == 1200)
            test::saveScreenshotAsShown(sheet, QStringLiteral("dashboard_advisor_sheet_1200"));
        // Deleted before the next open() destroys the screen it belongs to.
        delete sheet;
    }
}

TEST_F(DashboardLowerCardsTest, TheAdvisorSheetKeepsItsWidthClosesByKeyboardAndAsksNoReload)
{
    loadFigures();
    DashboardScreen &home = open(1280);
    home.openPrakoriaAi();
    AdvisorSheet *sheet = home.advisorSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->panel(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(sheet->panel())->text(), QStringLiteral("assistant panel 1"));
    // The sheet follows the window down to 900, but its content stays at the 540 chosen when it
    // opened. A sheet opened at 900 would have been 480 wide.
    home.resize(900, 800);
    QTRY_COMPARE(sheet->width(), 900);
    QTRY_COMPARE(sheet->content()->geometry(), sheet->restingGeometry());
    EXPECT_EQ(sheet->content()->width(), 540);
    auto *close = sheet->findChild<QToolButton *>(QStringLiteral("advisorCloseButton"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close AI Panel"));
    // The close button has the focus as soon as the sheet opens, so Space alone closes it.
    ASSERT_EQ(sheet->focusWidget(), close);
    QTest::keyClick(close, Qt::Key_Space);
    QTRY_VERIFY(home.advisorSheet() == nullptr);
    // Unlike a page or dialog opened from home, closing the assistant does not schedule a reload.
    EXPECT_FALSE(home.reloadTimer().isActive());

    // Each opening starts a new panel; Escape closes it too.
    home.openPrakoriaAi();
    sheet = home.advisorSheet();
    EXPECT_EQ(qobject_cast<QLabel *>(sheet->panel())->text(), QStringLiteral("assistant panel 2"));
    // An X server without a window manager may activate no window: the sheet's own focus.
    QWidget *target = sheet->focusWidget() ? sheet->focusWidget() : QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_Escape);
    QTRY_VERIFY(home.advisorSheet() == nullptr);
    EXPECT_FALSE(home.reloadTimer().isActive());
}

TEST_F(DashboardLowerCardsTest, ScreenshotsOfTheWholeHomeScreen)
{
    addInvoice(QStringLiteral("a"), at(0, -60), QStringLiteral("paid"), 1250, 1250, 0, QStringLiteral("cash"));
    addInvoice(QStringLiteral("b"), at(0, -3600), QStringLiteral("pending"), 4200, 1000, 3200, QStringLiteral("UPI"));
    addInvoice(
        QStringLiteral("c"), at(-1), QStringLiteral("partially_paid"), 899.5, 400, 499.5, QStringLiteral("card"));
    addProduct(QStringLiteral("p"), 2);
    addContact(QStringLiteral("v"), QStringLiteral("vendor"), 2500);
    // 1280 gives the bottom section in two columns; 900 and 500 give it stacked.
    for (const int width : { 1280, 900, 500 }) {
        loadFigures(QStringLiteral("Today"));
        DashboardScreen &home = open(width);
        // Made tall enough for the picture to take in the lower sections as well. The resize
        // queues a new layout, which is delivered before anything is measured.
        home.resize(width, 1600);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(500); // the chart's line has run its animation
        // The shortcut tile must stay at least 44 pixels high at every one of these widths.
        EXPECT_GE(find("newSaleShortcut")->height(), 44);
        test::saveScreenshot(&home, QStringLiteral("dashboard_home_whole_%1").arg(width));
    }
}
