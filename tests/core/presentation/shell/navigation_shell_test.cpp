// The navigation shell by keyboard: layouts, hotkeys, scanner capture and quick actions.
#include "core/presentation/app_sidebar.h"
#include "core/presentation/app_top_bar.h"
#include "shell_fixture.h"
#include "support/widget_checks.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using NavigationShellTest = ShellTest;

// 899 is the last narrow width and 900 the first wide one, so the pair pins the exact boundary.
TEST_F(NavigationShellTest, LayoutSwitchesAt900)
{
    start(899);
    MainNavigationWrapper *shell = router->shell();
    EXPECT_FALSE(shell->isWideLayout());
    EXPECT_FALSE(shell->sidebar()->isVisible());
    // The bar and the button are looked up once and asked again after later changes, so the shell
    // must hide and show these same widgets, not delete and rebuild them.
    auto *bar = shell->findChild<QWidget *>(QStringLiteral("bottomNavigationBar"));
    auto *fab = shell->findChild<QToolButton *>(QStringLiteral("quickActionsButton"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(fab->isVisible());
    EXPECT_EQ(fab->toolTip(), QStringLiteral("Quick actions"));
    saveScreenshot(window.get(), QStringLiteral("shell_narrow"));
    router->goBranch(1);
    EXPECT_FALSE(fab->isVisible()); // hidden on POS
    router->goBranch(3);
    EXPECT_TRUE(fab->isVisible());

    window->resize(900, 720);
    // Lets the resize be handled before the layout is checked.
    QApplication::processEvents();
    EXPECT_TRUE(shell->isWideLayout());
    EXPECT_TRUE(shell->sidebar()->isVisible());
    EXPECT_TRUE(shell->topBar()->isVisible());
    EXPECT_FALSE(bar->isVisible());
    router->go(QStringLiteral("/finance/add"));
    EXPECT_FALSE(shell->topBar()->isVisible()); // the counter has no top bar
}

// Space presses the focused button, so this covers the route a user without a mouse takes. The
// button must also end up checked, in step with the location.
TEST_F(NavigationShellTest, BottomBarSwitchesBranchesByKeyboard)
{
    start(800);
    auto *invoices = router->shell()->findChild<QToolButton *>(QStringLiteral("invoicesBottomButton"));
    invoices->setFocus();
    QTest::keyClick(invoices, Qt::Key_Space);
    EXPECT_EQ(location(), QStringLiteral("/finance/invoices"));
    EXPECT_TRUE(invoices->isChecked());
}

// Alt+N takes two paths. On /items the dialog count is 1 as soon as the key is handled; from
// /reports the location changes at once, but the count reaches 2 later, hence the polling check.
TEST_F(NavigationShellTest, HotkeysOpenBranchesAndTheAddItemDialog)
{
    start();
    press(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(location(), QStringLiteral("/items"));
    EXPECT_EQ(router->currentBranch(), 2);
    press(Qt::Key_N, Qt::AltModifier); // on /items: the dialog at once
    EXPECT_EQ(addItemDialogs, 1);
    router->go(QStringLiteral("/reports"));
    press(Qt::Key_N, Qt::AltModifier); // elsewhere: inventory first, the dialog after the next frame
    EXPECT_EQ(location(), QStringLiteral("/items"));
    QTRY_COMPARE(addItemDialogs, 2);
    press(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(location(), QStringLiteral("/finance/add"));
    EXPECT_EQ(router->currentBranch(), 1);
    // On the billing counter the shell's hotkeys rest.
    press(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(location(), QStringLiteral("/finance/add"));
}

TEST_F(NavigationShellTest, StoredCustomShortcutAppliesFromTheStart)
{
    // Stored before start(), so the shortcut must be picked up when the shell comes up, without a
    // later reload.
    platform::preferences().setValue(
        KeyboardShortcutService::storageKey(), QStringLiteral(R"({"open_inventory":"Alt+K"})"));
    start();
    press(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(location(), QStringLiteral("/"));
    press(Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(location(), QStringLiteral("/items"));
}

TEST_F(NavigationShellTest, FastBurstEndingInEnterOpensTheCounterWithTheCode)
{
    start();
    // Focus goes to the window itself so that no text field takes the keys;
    // ScanIntoAFocusedFieldStaysInTheField covers the other case.
    window->setFocus();
    scan(QStringLiteral("8901234567890"), 20);
    EXPECT_EQ(location(), QStringLiteral("/finance/add?barcode=8901234567890"));
    EXPECT_EQ(router->currentBranch(), 1);
    router->pop();
}

// Separates the two conditions for a scan. Seven digits at 120 fail on pace alone, and "89" at 10
// fails on length alone.
TEST_F(NavigationShellTest, SlowTypingAndShortBurstsOpenNothing)
{
    start();
    window->setFocus();
    scan(QStringLiteral("8901234"), 120);
    EXPECT_EQ(location(), QStringLiteral("/"));
    scan(QStringLiteral("89"), 10);
    EXPECT_EQ(location(), QStringLiteral("/"));
    // The length is judged before trimming: " 12 " passes with four characters although the code
    // left over is as short as the refused "89".
    scan(QStringLiteral(" 12 "), 10); // blanks around the code are trimmed away
    EXPECT_EQ(location(), QStringLiteral("/finance/add?barcode=12"));
}

TEST_F(NavigationShellTest, AScanWhileABillIsEditedStaysWithThatBill)
{
    start();
    router->go(QStringLiteral("/finance/invoices/edit?id=inv-1"));
    const QString editing = location();
    // Makes sure the edit page really opened. After a redirect, the comparison below would hold
    // without testing anything.
    ASSERT_TRUE(editing.startsWith(QStringLiteral("/finance/invoices/edit")));
    scan(QStringLiteral("8901234567890"), 10);
    EXPECT_EQ(location(), editing); // no second counter is opened over the edit
}

TEST_F(NavigationShellTest, ScanIntoAFocusedFieldStaysInTheField)
{
    start();
    // The field is a child of the current page, so it lives and dies with that page.
    auto *field = new QLineEdit(router->currentPage());
    field->setObjectName(QStringLiteral("noteLineEdit"));
    field->show();
    field->setFocus();
    int enters = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&enters] { ++enters; });
    // All thirteen digits must reach the field, followed by one Enter. A shell that held back the
    // first keys while deciding whether this is a scan would leave the text short.
    scan(QStringLiteral("8901234567890"), 10);
    EXPECT_EQ(location(), QStringLiteral("/"));
    EXPECT_EQ(field->text(), QStringLiteral("8901234567890"));
    EXPECT_EQ(enters, 1); // the field got its Enter
    // "+" typed in a field stays text too.
    QTest::keyClick(field, Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(location(), QStringLiteral("/"));
}

TEST_F(NavigationShellTest, QuickActionSheetByKeyboard)
{
    // Starts narrow because the quick actions button is hidden in the wide layout.
    start(800);
    auto *fab = router->shell()->findChild<QToolButton *>(QStringLiteral("quickActionsButton"));
    fab->setFocus();
    QTest::keyClick(fab, Qt::Key_Space);
    // The sheet is looked up right after the key press, so it must open without blocking; a nested
    // exec() would keep keyClick from returning.
    auto *sheet = window->findChild<QDialog *>(QStringLiteral("quickActionSheet"));
    ASSERT_NE(sheet, nullptr);
    auto *customer = sheet->findChild<QPushButton *>(QStringLiteral("addCustomerTile"));
    customer->setFocus();
    QTest::keyClick(customer, Qt::Key_Space);
    EXPECT_EQ(location(), QStringLiteral("/finance/contacts/add?type=customer"));
    EXPECT_EQ(screenName(), QStringLiteral("AddContactScreen"));
}

TEST_F(NavigationShellTest, SidebarDrivesEveryBranchByKeyboard)
{
    start();
    saveScreenshot(window.get(), QStringLiteral("shell_wide"));
    // Buttons and the profile menu show their "&" as written.
    EXPECT_EQ(loneAmpersands(window.get()), QStringList());
    // Finds the button again for each step and presses it with Space. The name is added to the
    // failure message, as a null button would otherwise not say which entry was missing.
    const auto activate = [this](const char *name) {
        auto *button = router->shell()->sidebar()->findChild<QToolButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    };
    activate("invoicesNavButton");
    EXPECT_EQ(router->currentBranch(), 3);
    activate("settingsNavButton");
    EXPECT_EQ(location(), QStringLiteral("/more"));
    activate("customersNavButton");
    EXPECT_EQ(location(), QStringLiteral("/finance/contacts?tab=customers"));
    // The highlight follows the query as well as the path: tab=customers marks the customers
    // entry.
    EXPECT_TRUE(router->shell()->sidebar()->button(AppSidebar::Entry::customers)->property("active").toBool());
    activate("newBillNavButton");
    EXPECT_EQ(router->currentBranch(), 1);
    // Comes last because the team page is full-screen and takes the shell, sidebar included, off
    // the display.
    activate("teamNavButton");
    EXPECT_EQ(location(), QStringLiteral("/team"));
    EXPECT_FALSE(router->isShellShown());
}

TEST_F(NavigationShellTest, ReloadCallbackGreetsTheUser)
{
    start();
    // Checked first because the next line calls whatever the accessor returns: the first pair of
    // brackets fetches the callback, the second runs it.
    ASSERT_TRUE(dataReloadedCallback());
    dataReloadedCallback()();
    EXPECT_NE(router->shell()->findChild<QWidget *>(QStringLiteral("restoreMessageLabel")), nullptr);
}

} // namespace
