// The sidebar's assistant button opens the panel in a modal sheet; Escape closes it.
#include "core/presentation/app_sidebar.h"
#include "core/presentation/shell/shell_fixture.h"
#include "features/assistant/presentation/assistant_sheet.h"
#include "features/assistant/presentation/execution_ai_panel.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace tarvello::test {
namespace {

TEST_F(ShellTest, SidebarButtonOpensThePanelAndEscapeClosesIt)
{
    registerAssistantSheet();
    start();
    auto *button = window->findChild<QToolButton *>(QStringLiteral("assistantButton"));
    ASSERT_NE(button, nullptr);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);

    QDialog *sheet = nullptr;
    QTRY_VERIFY((sheet = window->findChild<QDialog *>(QStringLiteral("assistantSheet"))) && sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->height(), int(window->height() * 0.7));
    auto *panel = sheet->findChild<ExecutionAiPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isModal());
    QTRY_COMPARE(QApplication::focusWidget(), panel->findChild<QLineEdit *>(QStringLiteral("questionLineEdit")));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!window->findChild<QDialog *>(QStringLiteral("assistantSheet")));
}

} // namespace
} // namespace tarvello::test
