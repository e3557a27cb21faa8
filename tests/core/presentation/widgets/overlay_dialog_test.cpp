// A dialog over a window that has not been laid out yet: taking the picture of the window
// sends the window its pending resize, which the dialog follows; it must not take the
// picture again from inside that.
#include "core/presentation/widgets/overlay_dialog.h"
#include "support/test_support.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

class OverlayDialogTest : public test::PlatformTest
{
};

class QuestionDialog final : public OverlayDialog
{
public:
    explicit QuestionDialog(QWidget *context)
        : OverlayDialog(context)
    {
        setContent(new QLabel(QStringLiteral("Question")));
    }
};

TEST_F(OverlayDialogTest, AWindowNotYetLaidOutIsPicturedOnceAndFollowed)
{
    QWidget window;
    window.resize(640, 480); // not shown: its resize is still pending
    ASSERT_TRUE(window.testAttribute(Qt::WA_PendingResizeEvent));
    QuestionDialog dialog(&window);

    window.resize(800, 600);
    QResizeEvent resized(QSize(800, 600), QSize(640, 480));
    QCoreApplication::sendEvent(&window, &resized);
    EXPECT_EQ(dialog.size(), QSize(800, 600));
}

} // namespace
