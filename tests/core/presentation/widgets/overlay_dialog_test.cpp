// A dialog over a window that has not been laid out yet: taking the picture of the window
// sends the window its pending resize, which the dialog follows; it must not take the
// picture again from inside that.
#include "core/presentation/widgets/overlay_dialog.h"
#include "core/theme/app_theme.h"
#include "support/screenshots.h"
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

// A dialog over a dark window while the application is still light, then the
// application turns dark: the dialog already wears the dark sheet, and dressing it again
// must not send it into a palette change that dresses it again without end.
TEST_F(OverlayDialogTest, TheApplicationTurningToTheThemeTheDialogWearsDressesItOnce)
{
    test::ScopedAppTheme theme(false);
    QWidget window;
    window.setPalette(AppTheme::darkTheme().palette());
    window.resize(640, 480);
    QuestionDialog dialog(&window);
    const QString darkSheet = dialog.styleSheet();
    ASSERT_TRUE(darkSheet.contains(AppTheme::darkTheme().formStyleSheet()));

    theme.use(true);
    EXPECT_EQ(dialog.styleSheet(), darkSheet);
    theme.use(false);
    EXPECT_TRUE(dialog.styleSheet().contains(AppTheme::lightTheme().formStyleSheet()));
}

} // namespace
