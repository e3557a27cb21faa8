// The sidebar's assistant button opens the panel in a modal sheet; Escape closes it.
#include "core/presentation/app_sidebar.h"
#include "core/presentation/shell/shell_fixture.h"
#include "core/services/router_service.h"
#include "features/assistant/presentation/ai_history_list.h"
#include "features/assistant/presentation/assistant_sheet.h"
#include "features/assistant/presentation/execution_ai_panel.h"
#include "support/screenshots.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace tarvello::test {
namespace {

// Drives the assistant sheet through a running shell: the sidebar button opens a modal dialog
// holding the panel, and Escape or a navigate action closes it. The sheet is looked up by object
// name under the window, so a null result is how the tests see that it is gone. Opening, closing
// and the greeting take time, so those states are polled with QTRY macros before plain checks
// follow. Both tests register the sheet before they start the shell.
TEST_F(ShellTest, SidebarButtonOpensThePanelAndEscapeClosesIt)
{
    registerAssistantSheet();
    start();
    auto *button = window->findChild<QToolButton *>(QStringLiteral("assistantButton"));
    ASSERT_NE(button, nullptr);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);

    QDialog *sheet = nullptr;
    // The lookup is part of the polled condition, so it is repeated on each try and leaves the
    // pointer set once the sheet is visible.
    QTRY_VERIFY((sheet = window->findChild<QDialog *>(QStringLiteral("assistantSheet"))) && sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());
    // The sheet covers the window, dimming it; its panel takes the bottom 70 %.
    auto *sheetPanel = sheet->findChild<QFrame *>(QStringLiteral("assistantSheetPanel"));
    ASSERT_NE(sheetPanel, nullptr);
    // The conversion to int cuts off the fraction: a window 765 high gives 535.5, so 535 is
    // expected.
    QTRY_COMPARE(sheetPanel->height(), int(window->height() * 0.7));
    // Maps the point just below the panel into the sheet. It must equal the sheet's height, which
    // means the panel sits flush with the bottom edge.
    EXPECT_EQ(sheetPanel->mapTo(sheet, QPoint(0, sheetPanel->height())).y(), sheet->height());
    auto *panel = sheet->findChild<ExecutionAiPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isModal());
    QTRY_COMPARE(QApplication::focusWidget(), panel->findChild<QLineEdit *>(QStringLiteral("questionLineEdit")));
    // The greeting is answered from fixed texts, with no database.
    QTRY_COMPARE(panel->history().count(), 1);
    EXPECT_EQ(panel->history().card(0).query, QStringLiteral("hi"));
    QTest::qWait(450);
    saveScreenshot(sheet, QStringLiteral("assistant_sheet_greeting"));

    // The key goes to the focused question field, not to the sheet, so this also shows that the
    // field lets Escape through.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!window->findChild<QDialog *>(QStringLiteral("assistantSheet")));
}

TEST_F(ShellTest, ANavigateButtonClosesTheSheetThenOpensItsPage)
{
    registerAssistantSheet();
    start();
    auto *button = window->findChild<QToolButton *>(QStringLiteral("assistantButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    QDialog *sheet = nullptr;
    QTRY_VERIFY((sheet = window->findChild<QDialog *>(QStringLiteral("assistantSheet"))) && sheet->isVisible());
    auto *panel = sheet->findChild<ExecutionAiPanel *>();
    ASSERT_NE(panel, nullptr);

    RouterService *routes = router.get();
    QSignalSpy locations(routes, &RouterService::locationChanged);
    // Starts as true, so the final check fails if the handler never runs.
    bool sheetOpenAtNavigation = true;
    QObject::connect(routes, &RouterService::locationChanged, window.get(), [&] {
        // Looks at the sheet at the moment the location changes. A check after the test has waited
        // could not tell which of the two came first.
        sheetOpenAtNavigation = window->findChild<QDialog *>(QStringLiteral("assistantSheet")) != nullptr
            && window->findChild<QDialog *>(QStringLiteral("assistantSheet"))->isVisible();
    });
    AiAction open;
    open.label = QStringLiteral("Open Parties");
    open.type = AiActionType::navigate;
    // The label says Parties but the target is /items, so the location check shows that the target
    // decides the page.
    open.target = QStringLiteral("/items");
    panel->_handleAction({}, open);
    QTRY_VERIFY(!window->findChild<QDialog *>(QStringLiteral("assistantSheet")));
    // Polled on its own, because the navigation may come after the sheet has gone.
    QTRY_VERIFY(!locations.isEmpty());
    EXPECT_EQ(locations.last().at(0).toString(), QStringLiteral("/items"));
    EXPECT_FALSE(sheetOpenAtNavigation);
}

} // namespace
} // namespace tarvello::test
