// The home screen's tiles, sales overview, stock radar, out-of-stock toast and stock
// sheet, driven from the keyboard over a small real business database.
#include "dashboard_fixture.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "features/dashboard/presentation/widgets/key_figure_tiles.h"
#include "features/dashboard/presentation/widgets/sales_overview_card.h"
#include "features/dashboard/presentation/widgets/stock_alerts.h"

#include "core/models/product.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/list_row_delegate.h"
#include "core/theme/palette.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/widget_checks.h"

#include <QtCore/QAbstractItemModel>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the real screen and its bloc over a small database and drives them mostly by key presses. A
// test fills the tables, calls loadFigures() so the bloc holds a state, then open() to build a
// screen from it; a second loadFigures() sends a further state to the shown screen, which is what
// brings the toast. Navigation and the restock dialog are replaced by callbacks that record what
// was asked for and hand the completion callback to the test, so returning from a page is played
// by calling a closer. Rows added after a load are not in the figures until the next one.
class DashboardCardsTest : public DashboardDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the bloc below is built on its helper().
        DashboardDatabaseTest::SetUp();
        storage = std::make_shared<MemorySettingsStorage>();
        settings = std::make_unique<SettingsBloc>(storage);
        bloc = std::make_unique<DashboardBloc>(helper());
    }
    void TearDown() override
    {
        // A test stopped early by an ASSERT can leave the stock sheet open, so it is deleted while
        // the screen that hands out its pointer still exists.
        if (screen && screen->stockSheet())
            delete screen->stockSheet();
        // The screen holds raw pointers to the bloc, the settings and the database helper, so it
        // goes before them and the base is torn down last.
        screen.reset();
        bloc.reset();
        settings.reset();
        DashboardDatabaseTest::TearDown();
    }

    // Builds a new screen of the given size and waits until it is shown and laid out. The
    // reference returned, and any widget found in the screen, dies at the next open(), so a test
    // that opens twice must look its widgets up again. The recorded pushes and closers are kept
    // across calls.
    DashboardScreen &open(int width = 1280, int height = 760)
    {
        DashboardScreen::Deps d;
        d.bloc = bloc.get();
        d.database = &helper();
        d.settings = settings.get();
        d.changes = &DatabaseHelper::mutationNotifier();
        d.cachedUserName = [] { return QStringLiteral("User"); };
        d.cachedBusinessName = [] { return QStringLiteral("My Store"); };
        d.logout = [] {};
        // Nothing is opened here: the location is noted and the callback kept, so the focus stays
        // on the widget that was pressed and the test decides when the page counts as closed.
        d.push = [this](const QString &location, std::function<void()> onClosed) {
            pushes << location;
            closers << onClosed;
        };
        // Keeps the completion callback instead of showing a dialog; the test later calls it with
        // nothing, false or true to play each way the dialog can end.
        d.openQuickRestock = [this](QWidget *, const Product &product, std::function<void(std::optional<bool>)> done) {
            restocked << product.name;
            restockDone = std::move(done);
        };
        // Destroyed before the next one is built. With the assignment alone the new screen would
        // be constructed first, and for a moment two screens would share one bloc.
        screen.reset();
        screen = std::make_unique<DashboardScreen>(std::move(d));
        screen->resize(width, height);
        screen->show();
        // Key presses are sent to the application's focus widget, which is normally set only while
        // a window is active.
        QApplication::setActiveWindow(screen.get());
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot stand
        // in a method that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // Delivers the layout requests still queued, so that positions and sizes read straight
        // after open() are the final ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return *screen;
    }

    // Asks the bloc for a load and waits for it to settle, so a test can read the state or the
    // widgets on the next line. Without a timeframe the event carries none, and the choice is left
    // to the bloc.
    void loadFigures(const std::optional<QString> &timeframe = std::nullopt)
    {
        bloc->add(LoadDashboardData { timeframe });
        settle(*bloc);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Gives null when no widget has that name and type. The page is built again for each state, so
    // a pointer kept across loadFigures() may be stale.
    template<typename T = QWidget> T *find(const char *name) const
    {
        return screen->findChild<T *>(QLatin1String(name));
    }

    // Dereferences the tile without a check, so the name must be that of a tile on the open
    // screen.
    QString tileSub(const char *tile) const { return find<KeyFigureTile>(tile)->subLabel(); }

    // The focus widget of the top dialog: an X server without a window manager (make
    // screenshots) activates no window, so the application's focus widget may be unset.
    static QWidget *focused()
    {
        if (QWidget *top = QApplication::activeModalWidget()) {
            if (QWidget *w = top->focusWidget())
                return w;
        }
        return QApplication::focusWidget();
    }

    // Tab from the page until `target` has the focus; false when it is not reached.
    static bool tabTo(QWidget *target, int limit = 60)
    {
        // The focus is checked before each press, so a target that already has it costs no key.
        // With a limit of 60 there are 60 presses at most, and the check after the loop covers the
        // last of them.
        for (int i = 0; i < limit; ++i) {
            if (QApplication::focusWidget() == target)
                return true;
            // The key goes to whichever widget has the focus now, so each press starts from where
            // the one before it ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

    void setUnit(const QString &id, const QString &unit)
    {
        // Values are bound in the order of the placeholders: unit first, then id, the reverse of
        // the parameters.
        db()->execute(QStringLiteral("UPDATE products SET unit = ? WHERE id = ?"), { unit, id });
    }

    std::shared_ptr<MemorySettingsStorage> storage;
    std::unique_ptr<SettingsBloc> settings;
    std::unique_ptr<DashboardBloc> bloc;
    // Declared after the bloc and the settings it points to, so it would also be destroyed before
    // them by default.
    std::unique_ptr<DashboardScreen> screen;
    QStringList pushes;
    // One entry for each entry in pushes, in the same order.
    QList<std::function<void()>> closers;
    QStringList restocked;
    std::function<void(std::optional<bool>)> restockDone;
};

// For texts with the rupee sign or the bullet: these take several bytes in UTF-8, and
// QLatin1String would read each byte as a character of its own.
QString utf(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST_F(DashboardCardsTest, TilesNameTheWindowAndTheirFigures)
{
    // A pending invoice of 1,500 with no payment given: the whole amount must come back as the
    // dues under the sales tile.
    addInvoice(QStringLiteral("a"), at(-2), QStringLiteral("pending"), 1500);
    loadFigures(QStringLiteral("Weekly"));
    open();
    EXPECT_EQ(find<KeyFigureTile>("salesTile")->title(), QStringLiteral("Weekly Sales"));
    EXPECT_EQ(find<KeyFigureTile>("purchasesTile")->title(), QStringLiteral("Weekly Purchases"));
    EXPECT_EQ(find<KeyFigureTile>("profitTile")->title(), QStringLiteral("Net Profit"));
    EXPECT_EQ(find<KeyFigureTile>("lowStockTile")->title(), QStringLiteral("Low Stock Items"));
    EXPECT_TRUE(find<TimeframePill>("weeklyPill")->isSelected());
    EXPECT_FALSE(find<TimeframePill>("todayPill")->isSelected());
    EXPECT_FALSE(find<TimeframePill>("monthlyPill")->isSelected());
    EXPECT_EQ(find<TimeframePill>("weeklyPill")->text(), QStringLiteral("7 Days"));

    EXPECT_EQ(tileSub("salesTile"), utf("₹ 1,500 Udhar"));
    // The colour changes with the text: dues have a colour of their own, and a window without dues
    // takes the sales colour, as the next test checks.
    EXPECT_EQ(find<KeyFigureTile>("salesTile")->subLabelColour(), QColor::fromRgb(palette::dashboard::kDues));
    EXPECT_EQ(tileSub("purchasesTile"), QStringLiteral("No purchases in period"));
    EXPECT_EQ(tileSub("lowStockTile"), QStringLiteral("Stock healthy"));
    EXPECT_EQ(find<KeyFigureTile>("lowStockTile")->value(), QStringLiteral("0"));
    // The two figures that could be read two ways say what they are.
    EXPECT_TRUE(find<KeyFigureTile>("salesTile")->toolTip().contains(QStringLiteral("excl. GST")));
    EXPECT_TRUE(find<KeyFigureTile>("profitTile")->toolTip().contains(QStringLiteral("expenses")));
    // And say it on screen, beside the figure and on the chart that plots it.
    const struct
    {
        const char *tile;
        const char *note;
    } notes[] = { { "salesTile", "excl. GST" }, { "profitTile", "after expenses" } };
    for (const auto &n : notes) {
        const auto *note = find<KeyFigureTile>(n.tile)->findChild<QLabel *>(QStringLiteral("tileNoteLabel"));
        // Stops here when the label is missing, since the next lines would go through a null
        // pointer.
        ASSERT_NE(note, nullptr) << n.tile;
        EXPECT_TRUE(note->isVisible()) << n.tile;
        EXPECT_EQ(note->text(), QLatin1String(n.note));
    }
    // The purchases tile must have no note label at all, not merely an empty or hidden one.
    EXPECT_EQ(find<KeyFigureTile>("purchasesTile")->findChild<QLabel *>(QStringLiteral("tileNoteLabel")), nullptr);
    const auto *legendNote = find<QLabel>("salesTrendNote");
    ASSERT_NE(legendNote, nullptr);
    EXPECT_TRUE(legendNote->isVisible());
    EXPECT_EQ(legendNote->text(), QStringLiteral("excl. GST"));
}

TEST_F(DashboardCardsTest, NoDuesReadAllSettledInGreen)
{
    // No rows are added, so sales and dues are both zero; the profit tile then says there were no
    // sales instead of showing a figure derived from nothing.
    loadFigures(QStringLiteral("Monthly"));
    open();
    EXPECT_EQ(tileSub("salesTile"), QStringLiteral("All Settled"));
    EXPECT_EQ(find<KeyFigureTile>("salesTile")->subLabelColour(), QColor::fromRgb(palette::dashboard::kSales));
    EXPECT_EQ(find<KeyFigureTile>("salesTile")->value(), utf("₹ 0"));
    EXPECT_EQ(tileSub("profitTile"), QStringLiteral("No sales in period"));
    EXPECT_EQ(find<KeyFigureTile>("salesTile")->title(), QStringLiteral("Monthly Sales"));
}

TEST_F(DashboardCardsTest, TheLowStockTileCountsOutOfStockApart)
{
    for (const char *id : { "a", "b" })
        addProduct(QLatin1String(id), 0);
    for (const char *id : { "c", "d", "e" })
        addProduct(QLatin1String(id), 2);
    // A stock of 50 counts in neither group. The tile's value is the sum of the two that do: 2 at
    // zero and 3 at two pieces make 5, and the line below it splits them again.
    addProduct(QStringLiteral("f"), 50);
    loadFigures();
    open();
    EXPECT_EQ(find<KeyFigureTile>("lowStockTile")->value(), QStringLiteral("5"));
    EXPECT_EQ(tileSub("lowStockTile"), utf("2 out of stock • 3 low"));
    EXPECT_EQ(find<KeyFigureTile>("lowStockTile")->accent(), QColor::fromRgb(palette::dashboard::kLoss));
}

TEST_F(DashboardCardsTest, TilesArrangeInFourTwoOrOneColumns)
{
    // One load serves all the widths: each open() builds its screen from the state the bloc
    // already holds.
    loadFigures();
    const struct
    {
        // The widths sit on both sides of each limit: 1100 still has four columns and 1099 two,
        // 600 still has two and 599 one.
        int width, columns;
    } cases[] = { { 1280, 4 }, { 1100, 4 }, { 1099, 2 }, { 900, 2 }, { 600, 2 }, { 599, 1 }, { 500, 1 } };
    for (const auto &c : cases) {
        open(c.width);
        auto *section = find<KeyFiguresSection>("keyFiguresSection");
        ASSERT_NE(section, nullptr) << c.width;
        EXPECT_EQ(section->columns(), c.columns) << c.width;
        auto *sales = find<KeyFigureTile>("salesTile");
        auto *profit = find<KeyFigureTile>("profitTile");
        auto *purchases = find<KeyFigureTile>("purchasesTile");
        if (c.columns == 4) {
            EXPECT_EQ(sales->y(), purchases->y()) << c.width;
        }
        // With two columns sales and profit share the first row and purchases starts the second,
        // so the tiles fill row by row in the order sales, profit, purchases.
        if (c.columns == 2) {
            EXPECT_EQ(sales->y(), profit->y()) << c.width;
            EXPECT_GT(purchases->y(), sales->y()) << c.width;
        }
        if (c.columns == 1) {
            EXPECT_GT(profit->y(), sales->y()) << c.width;
        }
    }
    // Narrowing a shown screen rearranges it.
    screen->resize(700, 760);
    // The loop left the screen 500 wide with one column, so two columns at 700 can only come from
    // the resize. The section is looked up again on each try, as the change may take a turn of the
    // event loop.
    QTRY_COMPARE(find<KeyFiguresSection>("keyFiguresSection")->columns(), 2);
}

TEST_F(DashboardCardsTest, TilesOpenTheirTargetsFromTheKeyboardAndReloadOnReturn)
{
    loadFigures();
    open();
    auto *sales = find<KeyFigureTile>("salesTile");
    // Return, Space and Enter are each used on one tile, so the three keys are covered along with
    // the tab order sales, profit, purchases.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sales); // the first stop after the page
    QTest::keyClick(sales, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), find<KeyFigureTile>("profitTile"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(pushes,
        (QStringList {
            QStringLiteral("/finance/invoices"), QStringLiteral("/reports"), QStringLiteral("/finance/purchases") }));
    // Opening a page must not start a reload; it is the closing callback that does, as the figures
    // may have changed while the page was open.
    EXPECT_FALSE(screen->reloadTimer().isActive());
    for (const auto &closed : closers) {
        // Calling an empty std::function throws, so a push made without a callback is reported
        // here instead.
        ASSERT_TRUE(closed);
        closed();
    }
    EXPECT_TRUE(screen->reloadTimer().isActive());
}

TEST_F(DashboardCardsTest, EveryPillTapReloadsItsWindowTheChosenOneToo)
{
    loadFigures(QStringLiteral("Weekly"));
    open();
    // The spy is set after the first load, so the counts below are of loads started by the pills.
    // It is never cleared: 1 after the first press, 2 after the second.
    QSignalSpy loads(bloc.get(), &DashboardBloc::loadStarted);
    auto *weekly = find<TimeframePill>("weeklyPill");
    ASSERT_TRUE(tabTo(weekly));
    // Weekly is already the chosen window. Pressing it must still start a load, with the same
    // timeframe.
    QTest::keyClick(weekly, Qt::Key_Space);
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.last().first().toString(), QStringLiteral("Weekly"));
    settle(*bloc);
    // Looked up after the bloc has settled, because the new state has built the page again and
    // replaced the pills.
    auto *today = find<TimeframePill>("todayPill");
    today->setFocus();
    QTest::keyClick(today, Qt::Key_Space);
    ASSERT_EQ(loads.count(), 2);
    EXPECT_EQ(loads.last().first().toString(), QStringLiteral("Today"));
    settle(*bloc);
    EXPECT_TRUE(find<TimeframePill>("todayPill")->isSelected());
    EXPECT_EQ(find<KeyFigureTile>("salesTile")->title(), QStringLiteral("Today's Sales"));
}

TEST_F(DashboardCardsTest, PillsMoveUnderTheTitleOnANarrowCard)
{
    loadFigures();
    open(1280);
    auto *card = find<SalesOverviewCard>("salesOverviewSection");
    // Confirms that the card really is on the wide side of the limit, so a change of margins or of
    // the limit cannot turn the checks below into checks of the other layout.
    ASSERT_GE(card->width(), SalesOverviewCard::kPillsBelowWidth);
    EXPECT_FALSE(card->pillsBelowTitle());
    auto *title = find<QLabel>("salesOverviewTitle");
    auto *pills = find("timeframePills");
    // Equal centres mean one row, even though title and pills differ in height.
    EXPECT_EQ(pills->geometry().center().y(), title->geometry().center().y());
    open(500);
    // The first card died with its screen in the second open(), so the pointer is fetched again.
    card = find<SalesOverviewCard>("salesOverviewSection");
    ASSERT_LT(card->width(), SalesOverviewCard::kPillsBelowWidth);
    EXPECT_TRUE(card->pillsBelowTitle());
    EXPECT_GT(find("timeframePills")->y(), find<QLabel>("salesOverviewTitle")->y());
}

TEST_F(DashboardCardsTest, TheChartShowsTheSeriesWithARoundTop)
{
    addInvoice(QStringLiteral("a"), at(-1), QStringLiteral("paid"), 3000, 3000);
    addInvoice(QStringLiteral("b"), at(-2), QStringLiteral("paid"), 200, 200);
    loadFigures(QStringLiteral("Weekly"));
    open();
    SalesTrendChart *chart = find<SalesOverviewCard>("salesOverviewSection")->chart();
    ASSERT_NE(chart, nullptr);
    // The largest value is 3,000, and the axis goes one step above it: four steps of 1,000 give a
    // top of 4,000 and five labels.
    EXPECT_DOUBLE_EQ(chart->axisTop(), 4000);
    EXPECT_EQ(chart->valueLabels(), (QStringList { utf("₹ 0"), utf("₹ 1K"), utf("₹ 2K"), utf("₹ 3K"), utf("₹ 4K") }));
    EXPECT_EQ(chart->bucketLabels(), std::get<DashboardLoaded>(bloc->state()).salesChartLabels);
    // The invoice at(-1) lands at index 5. A plain 3,000 there also shows that the 200 of the
    // invoice at(-2) went to another bucket.
    EXPECT_EQ(chart->pointText(5), utf("₹ 3,000"));

    // Nothing sold: the axis runs to 1,000 in steps of 250.
    chart->setSeries({ 0, 0, 0 }, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, utf("₹"));
    EXPECT_DOUBLE_EQ(chart->axisTop(), 1000);
    // Labels shorten from a thousand on: 750 is written in full while 1,000 becomes 1K.
    EXPECT_EQ(
        chart->valueLabels(), (QStringList { utf("₹ 0"), utf("₹ 250"), utf("₹ 500"), utf("₹ 750"), utf("₹ 1K") }));
    // Repeated bucket labels still show.
    chart->setSeries({ 1, 2 }, { QStringLiteral("Mon"), QStringLiteral("Mon") }, utf("₹"));
    EXPECT_EQ(chart->bucketLabels(), (QStringList { QStringLiteral("Mon"), QStringLiteral("Mon") }));
    // Puts the loaded figures back in place of the hand-made series, so the screenshot shows the
    // card as the bloc filled it.
    chart->setSeries(std::get<DashboardLoaded>(bloc->state()).salesChartValues,
        std::get<DashboardLoaded>(bloc->state()).salesChartLabels, utf("₹"));
    QTest::qWait(SalesTrendChart::kAnimationMs * 3); // the line's animation has run
    test::saveScreenshot(find("salesOverviewSection"), QStringLiteral("dashboard_sales_overview"));
}

TEST_F(DashboardCardsTest, AWindowWithoutBucketsShowsTheNoDataNote)
{
    // Yearly belongs to none of the three pills. The load then gives no buckets, so the card shows
    // a note in place of a chart, the title falls back to Total Sales and no pill is marked.
    loadFigures(QStringLiteral("Yearly"));
    open();
    auto *note = find<QLabel>("noSalesDataLabel");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("No sales data available for this timeframe"));
    EXPECT_EQ(find<SalesOverviewCard>("salesOverviewSection")->chart(), nullptr);
    EXPECT_EQ(find<KeyFigureTile>("salesTile")->title(), QStringLiteral("Total Sales"));
    for (const char *pill : { "todayPill", "weeklyPill", "monthlyPill" })
        EXPECT_FALSE(find<TimeframePill>(pill)->isSelected());
}

TEST_F(DashboardCardsTest, OneProductOutOfStockReadsInTheToastAndTheRadar)
{
    addProduct(QStringLiteral("a"), 0);
    addProduct(QStringLiteral("b"), 30);
    loadFigures();
    DashboardScreen &home = open();
    EXPECT_EQ(home.toast(), nullptr); // not for the state the screen first showed
    // A second state reaches the screen while it is shown, and this one brings the toast.
    loadFigures();
    ASSERT_NE(home.toast(), nullptr);
    EXPECT_EQ(find<QLabel>("toastTitleLabel")->text(), QStringLiteral("1 Item Out of Stock"));
    EXPECT_EQ(find<QLabel>("radarSubtitleLabel")->text(), QStringLiteral("1 item out of stock"));
    EXPECT_LE(home.toast()->width(), StockAlertToast::kMaxWidth);
    // Top right of the page: 14 from the top, 24 from the right on a wide window.
    EXPECT_EQ(home.toast()->y(), 14);
    // QRect::right() is the last column inside the rectangle, one less than the real edge, hence
    // the + 1. On a page 1280 wide the edge must be at 1256.
    EXPECT_EQ(home.toast()->geometry().right() + 1, home.width() - 24);
}

// The toast covers no figure, at a wide and a narrow width, and the figures go back up
// once it has gone.
TEST_F(DashboardCardsTest, TheToastCoversNoTile)
{
    addProduct(QStringLiteral("a"), 0);
    // Each width gets a new screen, so dismissing the toast at the first does not keep it away at
    // the second.
    for (const int width : { 1204, 700 }) {
        SCOPED_TRACE(width);
        loadFigures();
        DashboardScreen &home = open(width);
        // Each state builds the page again: the section is looked up after each.
        const auto figuresTop = [&] { return find<QWidget>("keyFiguresSection")->mapTo(&home, QPoint(0, 0)).y(); };
        // Where the figures start without a toast; they must be back at this height after the
        // dismissal.
        const int top = figuresTop();
        loadFigures();
        QWidget *toast = home.toast();
        ASSERT_NE(toast, nullptr);
        // The room made for the toast takes effect with the layout, so the queued requests are
        // delivered before positions are compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<KeyFigureTile *> tiles = find<QWidget>("keyFiguresSection")->findChildren<KeyFigureTile *>();
        ASSERT_FALSE(tiles.isEmpty());
        for (const KeyFigureTile *tile : tiles) {
            // Mapped to the screen's coordinates, since a tile's own position is relative to its
            // parent and could not be compared with the toast's.
            const QRect area(tile->mapTo(&home, QPoint(0, 0)), tile->size());
            EXPECT_FALSE(toast->geometry().intersects(area)) << tile->objectName().toStdString();
        }
        home.dismissStockAlert();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(figuresTop(), top);
    }
}

// At 1280x720 in both themes the toast's texts have their room, and when the font grows
// while it shows (a theme switch can do that) it is sized and placed again.
TEST_F(DashboardCardsTest, TheToastKeepsItsTextsWholeWhenTheFontGrows)
{
    addProduct(QStringLiteral("a"), 0);
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedAppTheme theme(dark);
        loadFigures();
        DashboardScreen &home = open(1280, 720);
        loadFigures();
        QWidget *toast = home.toast();
        ASSERT_NE(toast, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(test::clippedTexts(toast), QStringList());
        // The size is raised by a fifth, so that 10 points would become 12.
        QFont larger = QApplication::font();
        larger.setPointSizeF(larger.pointSizeF() * 1.2);
        // Dressed again in a larger font, as a theme switch dresses every widget; the
        // theme puts the font back after.
        const QString sheet = qApp->styleSheet();
        QApplication::setFont(larger);
        qApp->setStyleSheet(QString());
        qApp->setStyleSheet(sheet);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The toast must be the same object, sized again in place; the checks below go on using
        // this pointer.
        ASSERT_EQ(home.toast(), toast);
        // Shows that the larger font really reached the label. Without this the check for clipped
        // texts could pass on the old size.
        EXPECT_EQ(find<QLabel>("toastTitleLabel")->font().pointSizeF(), larger.pointSizeF());
        EXPECT_EQ(test::clippedTexts(toast), QStringList());
        EXPECT_LE(toast->width(), StockAlertToast::kMaxWidth);
        // The right edge stays 24 from the page's edge, so any extra width goes to the left.
        EXPECT_EQ(toast->geometry().right() + 1, home.width() - 24);
    }
}

TEST_F(DashboardCardsTest, TheToastCloseButtonHidesItForGood)
{
    addProduct(QStringLiteral("a"), 0);
    addProduct(QStringLiteral("b"), 0);
    loadFigures();
    DashboardScreen &home = open(900);
    loadFigures();
    ASSERT_NE(home.toast(), nullptr);
    EXPECT_EQ(find<QLabel>("toastTitleLabel")->text(), QStringLiteral("2 Items Out of Stock"));
    // The margin is 16 on this narrower page, against 24 on the wide ones: at 900 the toast ends
    // at 884.
    EXPECT_EQ(home.toast()->geometry().right() + 1, home.width() - 16);
    auto *close = find<QToolButton>("toastCloseButton");
    ASSERT_TRUE(tabTo(close));
    QTest::keyClick(close, Qt::Key_Space);
    QTRY_VERIFY(home.toast() == nullptr);
    EXPECT_FALSE(home.isToastVisible());
    // The toast's timer must stop with it, or it would still fire for a toast that has gone.
    EXPECT_FALSE(home.toastTimer().isActive());
    // Both products are still at zero, yet a further state on the same screen must not bring the
    // toast back.
    loadFigures();
    EXPECT_EQ(home.toast(), nullptr);
}

TEST_F(DashboardCardsTest, TheToastsViewOpensTheOutOfStockSheet)
{
    addProduct(QStringLiteral("a"), 0);
    // A stock below zero counts as out of stock and 3 does not, so the sheet has two rows.
    addProduct(QStringLiteral("b"), -2);
    addProduct(QStringLiteral("c"), 3);
    loadFigures();
    DashboardScreen &home = open();
    loadFigures();
    auto *view = find<QPushButton>("toastViewButton");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(tabTo(view));
    // Taken before the press, because opening the sheet hides the toast.
    test::saveScreenshot(&home, QStringLiteral("dashboard_home_toast_1280"));
    QTest::keyClick(view, Qt::Key_Space);
    QTRY_VERIFY(home.stockSheet() != nullptr);
    EXPECT_FALSE(home.isToastVisible());
    StockAlertSheet *sheet = home.stockSheet();
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheetTitleLabel"))->text(), QStringLiteral("Out of Stock"));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheetSubtitleLabel"))->text(),
        QStringLiteral("Items currently at zero stock."));
    ASSERT_EQ(sheet->list()->model()->rowCount(), 2);
    // The negative stock stays negative in the sheet.
    QStringList lefts;
    // Both badges are collected first, so the check does not depend on which of the two comes
    // first.
    for (int i = 0; i < 2; ++i)
        lefts << sheet->list()->model()->index(i, 0).data(ListRowDelegate::BadgeRole).toString();
    EXPECT_TRUE(lefts.contains(QStringLiteral("-2 pcs left"))) << lefts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QColor::fromRgba(sheet->list()->model()->index(0, 0).data(ListRowDelegate::ColourRole).toUInt()),
        QColor::fromRgb(palette::dashboard::kAlert));
    // Sent through focused(), as the sheet is a dialog of its own. Leaving it with Escape must
    // open no page.
    QTest::keyClick(focused(), Qt::Key_Escape);
    QTRY_VERIFY(home.stockSheet() == nullptr);
    EXPECT_TRUE(pushes.isEmpty());
}

TEST_F(DashboardCardsTest, TheRadarListsTheFirstThreeOutOfStockInRed)
{
    for (const char *id : { "a", "b", "c", "d" })
        addProduct(QLatin1String(id), 0);
    addProduct(QStringLiteral("e"), 2);
    // Set below zero to check the radar's wording: its lines never go under 0 pcs, while the sheet
    // shows a negative stock as it is.
    db()->execute(QStringLiteral("UPDATE products SET current_stock = -4 WHERE id = 'a'"));
    loadFigures();
    open();
    const QList<QLabel *> lines = find("stockRadarCard")->findChildren<QLabel *>(QStringLiteral("radarStockLabel"));
    ASSERT_EQ(lines.size(), 3);
    for (QLabel *line : lines) {
        EXPECT_EQ(line->text(), QStringLiteral("0 pcs remaining (Out of stock)"));
        EXPECT_EQ(line->property("stockColour").value<QColor>(), QColor::fromRgb(palette::dashboard::kOutOfStock));
    }
    // The subtitle counts all four, though the radar lists three. The product with 2 pieces
    // appears nowhere here, as low stock is listed when nothing is out of stock.
    EXPECT_EQ(find<QLabel>("radarSubtitleLabel")->text(), QStringLiteral("4 items out of stock"));
    EXPECT_NE(find<QPushButton>("radarViewAllButton"), nullptr);
}

TEST_F(DashboardCardsTest, TheRadarFallsBackToLowStockInAmber)
{
    addProduct(QStringLiteral("a"), 4);
    setUnit(QStringLiteral("a"), QStringLiteral("pcs"));
    // Written as SQL to set a fractional stock, a minimum and a unit in one row. The radar must
    // keep the half in 2.5 kg and write 4 without decimals.
    db()->execute(QStringLiteral("INSERT INTO products (id, name, current_stock, min_stock, unit, created_at) "
                                 "VALUES ('r', 'Rice', 2.5, 10, 'kg', 'x')"));
    addProduct(QStringLiteral("b"), 40);
    loadFigures();
    open();
    const QList<QLabel *> lines = find("stockRadarCard")->findChildren<QLabel *>(QStringLiteral("radarStockLabel"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), QStringLiteral("2.5 kg remaining")); // lowest stock first
    EXPECT_EQ(lines[1]->text(), QStringLiteral("4 pcs remaining"));
    EXPECT_EQ(lines[0]->property("stockColour").value<QColor>(), QColor::fromRgb(palette::dashboard::kRunningLow));
    EXPECT_EQ(find<QLabel>("radarSubtitleLabel")->text(), QStringLiteral("2 items running low"));
}

TEST_F(DashboardCardsTest, AHealthyRadarHasNoViewAll)
{
    addProduct(QStringLiteral("a"), 40);
    loadFigures();
    open();
    EXPECT_EQ(find<QLabel>("radarSubtitleLabel")->text(), QStringLiteral("All inventory healthy"));
    // With nothing to list, the button is not created at all.
    EXPECT_EQ(find<QPushButton>("radarViewAllButton"), nullptr);
    EXPECT_EQ(find<QLabel>("radarHealthyLabel")->text(),
        QStringLiteral("No items out of stock! All inventory levels are optimal."));
}

TEST_F(DashboardCardsTest, OnlyAStoredRestockReloads)
{
    addProduct(QStringLiteral("a"), 0);
    loadFigures();
    open();
    auto *restock = find<QPushButton>("restockButton");
    ASSERT_NE(restock, nullptr);
    EXPECT_EQ(restock->text(), QStringLiteral("+ Restock"));
    ASSERT_TRUE(tabTo(restock));
    QTest::keyClick(restock, Qt::Key_Space);
    // The product's name arrives with the press; the result does not, so the screen must wait for
    // restockDone.
    ASSERT_EQ(restocked, QStringList { QStringLiteral("Item a") });
    ASSERT_TRUE(restockDone);
    restockDone(std::nullopt); // closed without saving
    EXPECT_FALSE(screen->reloadTimer().isActive());
    restockDone(false);
    EXPECT_FALSE(screen->reloadTimer().isActive());
    // Out of the three results, true alone starts the reload timer.
    restockDone(true);
    EXPECT_TRUE(screen->reloadTimer().isActive());
}

TEST_F(DashboardCardsTest, TheLowStockSheetOpensFromItsTileAndLeadsToTheInventory)
{
    // A minimum of 0 is read as 5, as the subtitle checked below shows, so a stock of 3 counts as
    // low.
    addProduct(QStringLiteral("a"), 3, 0);
    db()->execute(QStringLiteral("UPDATE products SET barcode = '8901030' WHERE id = 'a'"));
    addProduct(QStringLiteral("b"), 1, 4);
    loadFigures();
    DashboardScreen &home = open();
    auto *tile = find<KeyFigureTile>("lowStockTile");
    ASSERT_TRUE(tabTo(tile));
    QTest::keyClick(tile, Qt::Key_Return);
    QTRY_VERIFY(home.stockSheet() != nullptr);
    StockAlertSheet *sheet = home.stockSheet();
    // The screen can know its sheet before it is on view, and the sizes and the focus checked
    // below need it shown.
    QTRY_VERIFY(sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheetTitleLabel"))->text(), QStringLiteral("Low Stock Items"));
    // Watches the model while the sheet is used. In this mode a broken model rule is logged as a
    // warning and does not itself fail the test.
    QAbstractItemModelTester tester(sheet->list()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(sheet->list()->model()->rowCount(), 2);
    const QModelIndex first = sheet->list()->model()->index(0, 0);
    const QModelIndex second = sheet->list()->model()->index(1, 0);
    // Lowest stock first: b with 1 comes before a with 3, although it was added later. It has no
    // barcode, so its subtitle ends after the minimum.
    EXPECT_EQ(first.data(ListRowDelegate::TitleRole).toString(), QStringLiteral("Item b"));
    EXPECT_EQ(first.data(ListRowDelegate::SubtitleRole).toString(), QStringLiteral("Min Alert: 4 pcs"));
    EXPECT_EQ(second.data(ListRowDelegate::SubtitleRole).toString(), utf("Min Alert: 5 pcs • Barcode: 8901030"));
    EXPECT_EQ(second.data(ListRowDelegate::BadgeRole).toString(), QStringLiteral("3 pcs left"));
    // The sheet: 72 % of the window, along its bottom edge.
    QWidget *panel = sheet->findChild<QWidget *>(QStringLiteral("stockAlertSheetPanel"));
    // The share seldom gives a whole number of pixels: 72 % of 760 is 547.2, so a difference of
    // one is allowed.
    EXPECT_NEAR(panel->height(), sheet->height() * StockAlertSheet::kHeightShare, 1);
    EXPECT_EQ(panel->geometry().bottom(), sheet->height() - 1);
    EXPECT_EQ(panel->width(), sheet->width());
    test::saveScreenshotAsShown(sheet, QStringLiteral("dashboard_stock_sheet_1280"));

    // The list has the focus on its first row; Down then Enter opens the inventory.
    ASSERT_EQ(focused(), sheet->list());
    QTest::keyClick(sheet->list(), Qt::Key_Down);
    QTest::keyClick(sheet->list(), Qt::Key_Return);
    QTRY_VERIFY(home.stockSheet() == nullptr);
    EXPECT_EQ(pushes, QStringList { QStringLiteral("/items") });
    // As with the tiles, the reload waits until the inventory page is closed, which the last
    // closer plays here.
    EXPECT_FALSE(home.reloadTimer().isActive());
    closers.last()();
    EXPECT_TRUE(home.reloadTimer().isActive());
}

TEST_F(DashboardCardsTest, TheSheetsButtonAndCloseAndEmptyList)
{
    loadFigures();
    DashboardScreen &home = open(900);
    // The call returns while the sheet is open instead of blocking until it closes, so the test
    // can go on to press its buttons.
    StockAlertSheet *sheet = home.showStockAlertModal({}, QStringLiteral("Stock Alerts"),
        QStringLiteral("Items requiring inventory replenishment."), palette::dashboard::kOutOfStock);
    QTRY_VERIFY(sheet->isVisible());
    EXPECT_FALSE(sheet->list()->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheetEmptyLabel"))->text(),
        QStringLiteral("All items have healthy stock levels!"));
    auto *manage = sheet->findChild<QPushButton *>(QStringLiteral("sheetManageButton"));
    // Qt takes a single & in a button's text as the mark of a shortcut key; the doubled one is
    // drawn as one &.
    EXPECT_EQ(manage->text(), QStringLiteral("Manage Inventory && Stock"));
    // The list is hidden when empty, so the focus must start on the button, or the keyboard would
    // have nothing to act on.
    ASSERT_EQ(focused(), manage);
    QTest::keyClick(manage, Qt::Key_Space);
    QTRY_VERIFY(home.stockSheet() == nullptr);
    EXPECT_EQ(pushes, QStringList { QStringLiteral("/items") });

    // The close button leaves without opening anything.
    sheet = home.showStockAlertModal({}, QStringLiteral("Stock Alerts"), QString(), palette::dashboard::kOutOfStock);
    QTRY_VERIFY(sheet->isVisible());
    auto *close = sheet->findChild<QToolButton *>(QStringLiteral("sheetCloseButton"));
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Space);
    QTRY_VERIFY(home.stockSheet() == nullptr);
    // Still the one push made by the manage button.
    EXPECT_EQ(pushes.size(), 1);
}

// Figures and links drawn in an accent read on their card or tint in both themes, and
// follow a switch of theme with the screen shown: in light the cash-in-hand chip, the
// share percentages, the running-low lines, the bills' badges and the tiles' captions
// stood at 2-3.7:1.
TEST_F(DashboardCardsTest, TextsInAnAccentReadInBothThemes)
{
    addInvoice(QStringLiteral("a"), at(-1), QStringLiteral("paid"), 12500, 12500, 0, QStringLiteral("cash"));
    addInvoice(QStringLiteral("b"), at(-2), QStringLiteral("pending"), 4200, 1000, 3200, QStringLiteral("upi"));
    // Low but not at zero, so the radar has a running-low line to measure and no toast comes to
    // cover any of the texts.
    addProduct(QStringLiteral("a"), 2, 10);
    addContact(QStringLiteral("v1"), QStringLiteral("supplier"), 2500);
    test::ScopedAppTheme theme(false);
    loadFigures();
    DashboardScreen &home = open(1280, 900);
    loadFigures();
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The same screen stays open through both rounds, so the second one checks colours that
        // had to follow the switch.
        theme.use(dark);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // One picture for each theme, from which all the texts are measured as they were really
        // drawn.
        const QImage shot = home.grab().toImage();
        for (const char *name : { "inHandChip", "paymentPercentLabel", "figureTileLabel", "radarStockLabel",
                 "tileSubLabel", "radarViewAllButton", "invoiceBadgeLabel" }) {
            const QList<QWidget *> found = home.findChildren<QWidget *>(QLatin1String(name));
            // A label that was renamed or not built would leave the inner loop empty and pass
            // unseen.
            EXPECT_FALSE(found.isEmpty()) << name;
            for (QWidget *widget : found) {
                // A hidden widget is not drawn in the picture, so there is nothing of it to
                // measure. 4.5 is the usual least contrast for normal text.
                if (widget->isVisible()) {
                    EXPECT_GE(test::renderedContrast(shot, &home, widget), 4.5) << name;
                }
            }
        }
    }
}

TEST_F(DashboardCardsTest, ScreenshotsOfTheHomeScreenWithToastAndSheet)
{
    addInvoice(QStringLiteral("a"), at(-1), QStringLiteral("paid"), 12500, 12500);
    addInvoice(QStringLiteral("b"), at(-3), QStringLiteral("pending"), 4200, 1000, 3200);
    addInvoice(QStringLiteral("c"), at(-5), QStringLiteral("paid"), 8000, 8000);
    addProduct(QStringLiteral("a"), 0);
    addProduct(QStringLiteral("b"), 2);
    // The long name shows in the pictures how a row copes when its text outgrows the narrower
    // widths.
    db()->execute(QStringLiteral("INSERT INTO products (id, name, current_stock, min_stock, unit, created_at) "
                                 "VALUES ('r', 'Basmati Rice Premium Long Grain 25 kg', 2.5, 10, 'kg', 'x')"));
    for (const int width : { 1280, 900, 500 }) {
        loadFigures(QStringLiteral("Weekly"));
        DashboardScreen &home = open(width, 900);
        loadFigures(QStringLiteral("Weekly")); // brings the toast
        ASSERT_NE(home.toast(), nullptr) << width;
        // Gives the chart's line time to finish its animation, so the picture does not catch it
        // half drawn.
        QTest::qWait(SalesTrendChart::kAnimationMs * 3);
        test::saveScreenshot(&home, QStringLiteral("dashboard_home_%1").arg(width));
        home.showStockAlertModal(std::get<DashboardLoaded>(bloc->state()).lowStockProducts,
            QStringLiteral("Low Stock Items"), QStringLiteral("Items at or below minimum stock alert level."),
            palette::dashboard::kLoss);
        QTRY_VERIFY(home.stockSheet() && home.stockSheet()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        test::saveScreenshot(home.stockSheet(), QStringLiteral("dashboard_stock_sheet_%1").arg(width));
        // The sheet is closed and gone before the next round, where open() destroys the screen it
        // belongs to.
        home.stockSheet()->reject();
        QTRY_VERIFY(home.stockSheet() == nullptr);
    }
}
