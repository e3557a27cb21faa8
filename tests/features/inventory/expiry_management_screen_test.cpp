// The expiry review by keyboard: counts, chips, search, the date range and reloads.
#include "features/inventory/presentation/pages/expiry_management_screen.h"

#include "inventory_fixture.h"
#include "support/staff_member.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <algorithm>

using namespace tarvello;
using tarvello::test::batchRow;
using tarvello::test::makeProduct;

namespace {

// Four products are placed around the limits of the review: c expired yesterday, e expires today,
// a has a batch due in 20 days and d lies at 61 days, one past the sixty that count as near. That
// makes two near records and one expired, the numbers the tests rely on.
class ExpiryScreenTest : public test::InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        Product amox = makeProduct(QStringLiteral("a"), QStringLiteral("Amoxicillin 500"), 9);
        amox.category = QStringLiteral("Antibiotic");
        amox.unit = QStringLiteral("strip");
        add(amox);
        // The two batches hold 4 + 5 = 9, the stock of the product. The one without a date adds no
        // record, so a is listed once.
        repo->batches.push_back(batchRow(QStringLiteral("a"), QStringLiteral("AMX-7"), 4, today().addDays(20)));
        repo->batches.push_back(batchRow(QStringLiteral("a"), QStringLiteral("AMX-6"), 5, std::nullopt));
        Product crocin = makeProduct(QStringLiteral("c"), QStringLiteral("Crocin Advance"), 5);
        crocin.expiryDate = QDateTime(today().addDays(-1), QTime(0, 0));
        add(crocin);
        Product eno = makeProduct(QStringLiteral("e"), QStringLiteral("Eno Lemon"), 1.5);
        eno.expiryDate = QDateTime(today(), QTime(0, 0));
        add(eno);
        Product dolo = makeProduct(QStringLiteral("d"), QStringLiteral("Dolo 650"), 3);
        dolo.expiryDate = QDateTime(today().addDays(61), QTime(0, 0));
        add(dolo);
        repo->returnSources = 1;
        startHolders(QStringLiteral("Pharmacy & Medical"));
    }
    // Waits for the first page load to finish, so the tests can compare pageLoads with 1 from here
    // on. The window owns the screen, and the returned pointer is good only as long as the window
    // keeps it.
    ExpiryManagementScreen *open(int width = 1280)
    {
        ExpiryManagementScreen::Deps deps;
        deps.products = bloc.get();
        deps.push = [this](const QString &location) { pushed << location; };
        // Stands in for the date dialog and answers at once with nextRange, so the filter is
        // already set when the key press returns.
        deps.pickDateRange = [this](QWidget *, const std::optional<ExpiryDateRange> &,
                                 std::function<void(std::optional<ExpiryDateRange>)> answer) { answer(nextRange); };
        auto *screen = new ExpiryManagementScreen(std::move(deps));
        window.reset(screen);
        show(screen, width);
        EXPECT_TRUE(waitFor([screen] { return !screen->isPageLoading() && screen->pageLoads() == 1; }));
        QApplication::processEvents();
        return screen;
    }
    QString text(QWidget *screen, const char *name) { return child<QLabel>(screen, QString::fromLatin1(name))->text(); }
    // Works by keyboard alone: Space triggers a focused button just as a click would.
    void press(QWidget *widget)
    {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Space);
    }
    // Gives the product ids in the order shown, so comparing with a list checks the sorting as
    // well as the filter.
    QStringList names(ExpiryManagementScreen *screen)
    {
        QStringList out;
        for (const ExpiryEntry &e : screen->visibleEntries())
            out << e.product.id;
        return out;
    }

    QStringList pushed;
    // Has to be set before the calendar button is pressed; left empty, it answers that no range
    // was chosen.
    std::optional<ExpiryDateRange> nextRange;
};

TEST_F(ExpiryScreenTest, CountsTheRecordsAndFiltersByStatusAndText)
{
    auto *screen = open();
    EXPECT_EQ(text(screen, "nearExpiryCardCountLabel"), QStringLiteral("2 records"));
    EXPECT_EQ(text(screen, "expiredStockCardCountLabel"), QStringLiteral("1 record"));
    EXPECT_EQ(text(screen, "returnSourcesCardCountLabel"), QStringLiteral("1 record"));
    // Earliest date first: yesterday, today, 20 days and 61 days ahead. Dolo is in the full list
    // although it counts as neither near nor expired.
    EXPECT_EQ(names(screen),
        (QStringList { QStringLiteral("c"), QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("d") }));
    EXPECT_EQ(text(screen, "expiryListCountLabel"), QStringLiteral("4 records"));
    test::saveScreenshot(screen, QStringLiteral("expiry_management"));
    press(child<QPushButton>(screen, QStringLiteral("nearExpiryChip")));
    EXPECT_EQ(names(screen), (QStringList { QStringLiteral("e"), QStringLiteral("a") }));
    press(child<QPushButton>(screen, QStringLiteral("expiredChip")));
    EXPECT_EQ(names(screen), QStringList { QStringLiteral("c") });
    EXPECT_EQ(text(screen, "expiryListCountLabel"), QStringLiteral("1 record"));
    press(child<QPushButton>(screen, QStringLiteral("allExpiryChip")));
    auto *search = child<QLineEdit>(screen, QStringLiteral("expirySearchLineEdit"));
    search->setFocus();
    // The text matches batch number AMX-7 in spite of the lower case, and finds the product that
    // holds the batch.
    QTest::keyClicks(search, QStringLiteral("amx-7"));
    EXPECT_EQ(names(screen), QStringList { QStringLiteral("a") });
    search->clear();
    QTest::keyClicks(search, QStringLiteral("8901")); // a barcode text finds nothing
    EXPECT_TRUE(names(screen).isEmpty());
    EXPECT_NE(screen->findChild<QLabel *>(QStringLiteral("noExpiryRecordsLabel")), nullptr);
}

TEST_F(ExpiryScreenTest, TodayIsNearAndADateRangeReplacesTheSixtyDays)
{
    auto *screen = open();
    const auto entries = screen->visibleEntries();
    const auto eno = std::find_if(
        entries.begin(), entries.end(), [](const ExpiryEntry &e) { return e.product.id == QLatin1String("e"); });
    ASSERT_NE(eno, entries.end());
    // Each card has a label of this name, so it is enough that one of them shows the text.
    bool sawToday = false;
    for (QLabel *label : screen->findChildren<QLabel *>(QStringLiteral("entryDaysLabel")))
        sawToday = sawToday || label->text() == QStringLiteral("Expires today");
    EXPECT_TRUE(sawToday);
    // Seventy days from 14 December end on 22 February. Dolo at 61 days now counts as near, which
    // makes three, while Crocin expired before the first day and drops out of the expired count.
    nextRange = ExpiryDateRange { today(), today().addDays(70) };
    press(child<QPushButton>(screen, QStringLiteral("calendarFilterButton")));
    EXPECT_EQ(child<QPushButton>(screen, QStringLiteral("calendarFilterButton"))->text(),
        QString::fromUtf8("📅 14 Dec 26 – 22 Feb 27"));
    EXPECT_EQ(text(screen, "nearExpiryCardCountLabel"), QStringLiteral("3 records"));
    EXPECT_EQ(text(screen, "expiredStockCardCountLabel"), QStringLiteral("0 records"));
    press(child<QToolButton>(screen, QStringLiteral("clearDateFilterButton")));
    EXPECT_FALSE(screen->dateRange());
    // Without the range the sixty days apply again, and Dolo is no longer near.
    EXPECT_EQ(text(screen, "nearExpiryCardCountLabel"), QStringLiteral("2 records"));
}

TEST_F(ExpiryScreenTest, ReturnsAreOneKeyAwayAndNarrowCardsHaveNoReturnButton)
{
    auto *screen = open();
    EXPECT_FALSE(screen->findChildren<QPushButton *>(QStringLiteral("entryReturnButton")).isEmpty());
    press(child<QPushButton>(screen, QStringLiteral("returnSourcesCard")));
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/items/expiry/returns") });
    // The cards are laid out anew for the smaller width, possibly after the resize returns, so the
    // missing buttons are waited for.
    screen->resize(560, 800);
    QTRY_VERIFY(screen->findChildren<QPushButton *>(QStringLiteral("entryReturnButton")).isEmpty());
}

// Supplier returns show purchase rates: a member without that right is offered no way to
// them, and the way comes and goes as soon as the rights change.
TEST_F(ExpiryScreenTest, OnlyThoseWhoMayOpenSupplierReturnsAreOfferedThem)
{
    // A named local that lives until the test ends, even when an ASSERT returns early.
    const test::OwnerAgain ownerAgain;
    ASSERT_TRUE(
        test::signInRavi({ { StaffSession::kEditInventory, true }, { StaffSession::kViewPurchasePrice, false } }));
    auto *screen = open();
    // Pairs whether the card is offered with the number of return buttons. isHidden reports the
    // card's own state, so it does not depend on whether its parents are on screen.
    const auto offered = [this, screen] {
        return std::pair { !child<QPushButton>(screen, QStringLiteral("returnSourcesCard"))->isHidden(),
            screen->findChildren<QPushButton *>(QStringLiteral("entryReturnButton")).size() };
    };
    EXPECT_EQ(offered(), std::pair(false, qsizetype(0)));
    // The missing right takes away the way to the returns, not the records themselves.
    EXPECT_EQ(text(screen, "nearExpiryCardCountLabel"), QStringLiteral("2 records"));
    test::saveScreenshot(screen, QStringLiteral("expiry_management_staff"));

    ASSERT_TRUE(
        test::signInRavi({ { StaffSession::kEditInventory, true }, { StaffSession::kViewPurchasePrice, true } }));
    // The open screen follows the new rights without being reopened: the card is back and each of
    // the four records has its button.
    EXPECT_EQ(offered(), std::pair(true, qsizetype(4)));
    // The cards built anew show with their buttons.
    QTRY_VERIFY(std::ranges::all_of(screen->findChildren<QPushButton *>(QStringLiteral("entryReturnButton")),
        [](const QPushButton *button) { return button->isVisible(); }));
    test::saveScreenshot(screen, QStringLiteral("expiry_management_staff_returns"));
    press(child<QPushButton>(screen, QStringLiteral("returnSourcesCard")));
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/items/expiry/returns") });

    // The other half of the rule: purchase prices without inventory editing are not enough either,
    // so both rights are needed.
    ASSERT_TRUE(
        test::signInRavi({ { StaffSession::kEditInventory, false }, { StaffSession::kViewPurchasePrice, true } }));
    EXPECT_EQ(offered(), std::pair(false, qsizetype(0)));
}

TEST_F(ExpiryScreenTest, AProductChangeReloadsAndFiltersDoNot)
{
    auto *screen = open();
    press(child<QPushButton>(screen, QStringLiteral("nearExpiryChip")));
    EXPECT_EQ(screen->pageLoads(), 1);
    reload(); // same products: the cached page stays
    EXPECT_EQ(screen->pageLoads(), 1);
    // A changed stock figure makes the products differ from those the page was loaded for, so the
    // next reload has to fetch the page again.
    repo->rows.front()["current_stock"] = 2.0;
    reload();
    QTRY_COMPARE(screen->pageLoads(), 2);
}

TEST_F(ExpiryScreenTest, AFailedPageLoadOffersRetry)
{
    // Set before the screen is built, so that its very first load fails.
    repo->failReturnSources = true;
    // The callbacks for routes and dates stay unset, as nothing pressed in this test uses them.
    ExpiryManagementScreen::Deps deps;
    deps.products = bloc.get();
    auto *screen = new ExpiryManagementScreen(std::move(deps));
    window.reset(screen);
    show(screen);
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("expiryErrorLabel")));
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("expiryErrorLabel"))->text(),
        QStringLiteral("Could not load expiry records."));
    // Cleared before the press, because the retry loads through the same repository.
    repo->failReturnSources = false;
    press(child<QPushButton>(screen, QStringLiteral("retryButton")));
    // The failed load counts as well, so the successful retry is the second one.
    QTRY_VERIFY(!screen->isPageLoading() && screen->pageLoads() == 2);
    QTRY_COMPARE(text(screen, "expiredStockCardCountLabel"), QStringLiteral("1 record"));
}

} // namespace
