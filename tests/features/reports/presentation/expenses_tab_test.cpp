// The expenses log tab over an in-memory expense book, driven from the keyboard.
#include "features/reports/presentation/reports_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "fake_parties_repository.h"
#include "fake_report_queries.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/reports/domain/report_tabs.h"
#include "features/reports/presentation/expenses_view.h"
#include "features/reports/presentation/metric_tile.h"
#include "features/reports/presentation/report_row_list.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Goes through Expense and its toMap() so that the seeded records have the form the model itself
// writes. An empty description or method stays unset, which the tab shows with a default text.
JsonMap expenseOf(
    const char *id, std::optional<QString> description, double amount, std::optional<QString> method, QDate date)
{
    Expense expense;
    expense.id = QString::fromLatin1(id);
    expense.description = std::move(description);
    expense.amount = amount;
    expense.paymentMethod = std::move(method);
    expense.date = QDateTime(date, QTime(9, 0));
    expense.createdAt = expense.date;
    return expense.toMap();
}

// Puts a real expense bloc over an in-memory book and opens the reports screen on the expenses
// tab. Tests that need records call seed() before open(), because open() loads the book once.
class ExpensesTabTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30))));
    }
    void TearDown() override
    {
        // The screen holds a plain pointer to the bloc, so it has to go before the holder does.
        screen.reset();
        holder.reset();
        fake.releaseAll();
        PlatformTest::TearDown();
    }
    // The three amounts add up to 12500. The second record has no payment method and the third no
    // description, to reach both default texts.
    void seed()
    {
        books->expenses = {
            expenseOf("e1", QStringLiteral("Shop Rent"), 12000, QStringLiteral("UPI"), QDate(2026, 12, 10)),
            expenseOf("e2", QStringLiteral("Chai for staff"), 150.5, std::nullopt, QDate(2026, 12, 9)),
            expenseOf("e3", std::nullopt, 349.5, QStringLiteral("Bank Transfer"), QDate(2025, 3, 5)),
        };
    }
    ExpensesView &open()
    {
        // The expenses are loaded before the screen exists, so the tab opens on a finished list.
        holder = std::make_unique<ExpenseBloc>(books);
        holder->add(LoadExpenses {});
        EXPECT_TRUE(QTest::qWaitFor([this] { return holder->loaded() != nullptr; }, 10000));
        ReportsScreen::Deps deps;
        deps.queries = fake.queries();
        // The screen only borrows the bloc; the fixture keeps it alive.
        deps.expenses = holder.get();
        // Navigation is recorded instead of carried out, so a test can check which location was
        // asked for.
        deps.openLocation = [this](const QString &location) { pushed.append(location); };
        // The second argument names the tab to start on, and the check on currentTab() below
        // confirms that it was understood.
        screen = std::make_unique<ReportsScreen>(std::move(deps), QStringLiteral("expenses"));
        screen->resize(1280, 860);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        static_cast<void>(QTest::qWaitForWindowActive(screen.get()));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->bloc().state().isLoading; }, 15000));
        EXPECT_EQ(screen->currentTab(), int(ReportTab::ExpensesLog));
        return *screen->expensesView();
    }

    std::shared_ptr<test::FakePartiesRepository> books = std::make_shared<test::FakePartiesRepository>();
    // Declared before the screen that points to it, so it is also destroyed after it.
    std::unique_ptr<ExpenseBloc> holder;
    test::FakeReports fake;
    std::unique_ptr<ReportsScreen> screen;
    QStringList pushed;
};

// An empty book that has been loaded is a normal page with zero totals and a hint, not a loading
// or error state.
TEST_F(ExpensesTabTest, NoExpensesShowZerosAndTheEmptyState)
{
    ExpensesView &view = open();
    EXPECT_EQ(view.shown(), ExpensesView::Shown::page);
    EXPECT_EQ(view.totalCard()->value(), q("₹0.00"));
    EXPECT_EQ(view.countCard()->value(), QStringLiteral("0"));
    EXPECT_TRUE(view.isEmptyStateShown());
    EXPECT_EQ(view.emptyTitle(), QStringLiteral("No expenses recorded yet"));
    EXPECT_EQ(view.emptyHint(), QStringLiteral("Tap \"+ Record Expense\" to log shop expenses (Rent, Tea, Bijli)."));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("expensesInfoLabel"))->text(),
        q("ⓘ  Expenses logged here are deducted from gross profit to give Net Profit; they never change Total Sales."));
}

// The search narrows the rows only, while the two cards at the top go on counting the whole book.
TEST_F(ExpensesTabTest, RowsTotalsAndSearchFromTheKeyboard)
{
    seed();
    ExpensesView &view = open();
    // 12000 + 150.50 + 349.50 gives the total.
    EXPECT_EQ(view.totalCard()->value(), q("₹12,500.00"));
    EXPECT_EQ(view.countCard()->value(), QStringLiteral("3"));
    const QList<ReportListRow> &rows = view.rowList()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].title, QStringLiteral("Shop Rent"));
    EXPECT_EQ(rows[0].subtitle, q("Paid via UPI • 10 Dec 2026"));
    EXPECT_EQ(rows[0].trailing, q("- ₹12,000.00"));
    EXPECT_EQ(rows[0].trailingColour, palette::reports::kLoss);
    EXPECT_EQ(rows[1].subtitle, q("Paid via Cash • 09 Dec 2026")) << "a missing method reads Cash";
    EXPECT_EQ(rows[2].title, QStringLiteral("Uncategorized Expense"));
    EXPECT_EQ(rows[2].subtitle, q("Paid via Bank Transfer • 05 Mar 2025"));
    QApplication::processEvents();
    test::saveScreenshot(screen.get(), QStringLiteral("reports_expenses"));

    QLineEdit *search = view.searchField();
    search->setFocus(Qt::TabFocusReason);
    // Each case gives the typed text, the ids that remain and whether the clear button shows.
    // Spaces around the text are ignored, so spaces alone list everything and offer nothing to
    // clear.
    const struct
    {
        const char *typed;
        QStringList ids;
        bool clear;
    } cases[] = {
        { "upi", { QStringLiteral("e1") }, true }, // the method, any case
        { "CHAI", { QStringLiteral("e2") }, true }, // the description, any case
        { "   ", { QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3") }, false },
        { "  bank ", { QStringLiteral("e3") }, true },
        { "cash", {}, true }, // "Cash" is only how a missing method is shown
        { "rent upi", {}, true }, // never across the two texts
    };
    for (const auto &c : cases) {
        // Select and Backspace empty the field by key, so that each case starts from nothing and
        // not from the text of the case before.
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, QString::fromLatin1(c.typed));
        EXPECT_EQ(view.shownIds(), c.ids) << c.typed;
        EXPECT_EQ(view.isClearShown(), c.clear) << c.typed;
        EXPECT_EQ(view.countCard()->value(), QStringLiteral("3")) << "the totals count every expense";
        EXPECT_EQ(view.totalCard()->value(), q("₹12,500.00"));
    }

    search->clear();
    QTest::keyClicks(search, QStringLiteral("petrol"));
    EXPECT_TRUE(view.isEmptyStateShown());
    // No match has its own title that quotes the search, unlike the one for a book without
    // expenses.
    EXPECT_EQ(view.emptyTitle(), QStringLiteral("No expenses match \"petrol\""));
    view.clearSearch();
    EXPECT_EQ(view.shownIds().size(), 3);
    EXPECT_FALSE(view.isClearShown());
    EXPECT_EQ(view.searchQuery(), QString());

    // The search outlives a switch of tabs and a reload of the page.
    QTest::keyClicks(search, QStringLiteral("rent"));
    screen->findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(int(ReportTab::DayBook));
    // This reloads the reports while another tab is in front; the search text must survive both.
    screen->bloc().add(ApplyPeriodFilter { QStringLiteral("This Year") });
    QTRY_VERIFY(!screen->bloc().state().isLoading);
    screen->findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(int(ReportTab::ExpensesLog));
    EXPECT_EQ(view.shownIds(), QStringList { QStringLiteral("e1") });
}

// The button only asks for the location of the entry form, so the recorded path is the whole
// result.
TEST_F(ExpensesTabTest, RecordExpensePushesTheEntryForm)
{
    ExpensesView &view = open();
    auto *record = view.findChild<QPushButton *>(QStringLiteral("recordExpenseButton"));
    ASSERT_TRUE(record);
    record->setFocus(Qt::TabFocusReason);
    QTest::keyClick(record, Qt::Key_Space);
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/finance/expenses/add") });
}

TEST_F(ExpensesTabTest, DeleteAsksFirstThenRemovesTheRowAfterTheReload)
{
    seed();
    ExpensesView &view = open();
    QTest::keyClicks(view.searchField(), QStringLiteral("a")); // the tea and the transfer
    // Neither "Shop Rent" nor "UPI" contains an a, so e2 and e3 are listed and e2 comes first.
    const QStringList before = view.shownIds();
    ASSERT_FALSE(before.isEmpty());

    // Down from the search into the list, Delete: the question; Escape keeps the expense.
    QTest::keyClick(view.searchField(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), view.rowList());
    QTest::keyClick(view.rowList(), Qt::Key_Delete);
    // The guarded pointer turns null when the box is destroyed, which is what the test waits for
    // after Escape.
    QPointer<QMessageBox> box = view.openConfirmation();
    ASSERT_TRUE(box);
    QApplication::setActiveWindow(box);
    static_cast<void>(QTest::qWaitForWindowActive(box));
    EXPECT_EQ(box->text(), QStringLiteral("Are you sure you want to remove this recorded expense?"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Delete Expense?"));
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!box);
    QApplication::processEvents();
    EXPECT_EQ(books->expenses.size(), 3u);
    EXPECT_EQ(view.shownIds(), before);

    // Enter on the row asks again; Tab to Delete and Space: the holder deletes and reloads.
    view.rowList()->setFocus(Qt::TabFocusReason);
    // The first row is still the current one, so the question is about the first id in the list
    // taken before.
    QTest::keyClick(view.rowList(), Qt::Key_Return);
    box = view.openConfirmation();
    ASSERT_TRUE(box);
    auto *remove = box->findChild<QPushButton *>(QStringLiteral("confirmDeleteExpenseButton"));
    ASSERT_TRUE(remove);
    QApplication::setActiveWindow(box);
    static_cast<void>(QTest::qWaitForWindowActive(box));
    // The number of Tab presses depends on which button has focus at first, so the loop stops at
    // the delete button and gives up after four.
    for (int i = 0; i < 4 && QApplication::focusWidget() != remove; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), remove);
    QTest::keyClick(remove, Qt::Key_Space);
    // Both conditions are needed: the bloc must have finished its work and hold a loaded list
    // again.
    QTRY_VERIFY(!holder->isBusy() && holder->loaded());
    EXPECT_EQ(books->expenses.size(), 2u);
    EXPECT_FALSE(view.shownIds().contains(before.first()));
    // One of three expenses is gone. The card counts the whole book, although the search lists
    // fewer.
    EXPECT_EQ(view.countCard()->value(), QStringLiteral("2"));
    EXPECT_EQ(view.searchQuery(), QStringLiteral("a")) << "the search stays";
}

// A delete that fails puts the tab into its error state with the reason from the repository, and
// the book keeps all its records.
TEST_F(ExpensesTabTest, AFailedDeleteShowsTheHoldersMessage)
{
    seed();
    ExpensesView &view = open();
    books->failDelete = QStringLiteral("disk is full");
    // Asks about the first row directly, without the list or the keyboard; nothing is deleted
    // until the button in the box is pressed.
    view.confirmDelete(0);
    QPointer<QMessageBox> box = view.openConfirmation();
    ASSERT_TRUE(box);
    box->findChild<QPushButton *>(QStringLiteral("confirmDeleteExpenseButton"))->click();
    QTRY_VERIFY(std::holds_alternative<ExpenseError>(holder->state()));
    EXPECT_EQ(view.shown(), ExpensesView::Shown::error);
    EXPECT_TRUE(view.errorText().startsWith(QLatin1String("Failed to delete expense: ")))
        << view.errorText().toStdString();
    EXPECT_TRUE(view.errorText().contains(QLatin1String("disk is full")));
    EXPECT_EQ(books->expenses.size(), 3u);

    // A later load brings the page back.
    books->failDelete.clear();
    holder->add(LoadExpenses {});
    QTRY_COMPARE(view.shown(), ExpensesView::Shown::page);
    EXPECT_EQ(view.shownIds().size(), 3);
}

// A reload over a shown page (a write elsewhere, a new load) keeps the page in place: the
// spinner is for a holder that has shown nothing yet.
TEST_F(ExpensesTabTest, AReloadKeepsThePageWhileTheHolderLoads)
{
    seed();
    ExpensesView &view = open();
    holder->add(LoadExpenses {});
    // Checked straight after the request, before the test runs the event loop, and once more after
    // a wait that gives the load time to proceed.
    EXPECT_EQ(view.shown(), ExpensesView::Shown::page);
    QTest::qWait(50);
    EXPECT_EQ(view.shown(), ExpensesView::Shown::page);
    EXPECT_EQ(view.shownIds().size(), 3);
}

} // namespace
