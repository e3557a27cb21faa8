// A dialog over its window on a real X display with no window manager or compositor:
// the window shows dimmed through the barrier, and after the dialog closes the window
// takes the keyboard again, so the first click on a field focuses it.
#include "core/presentation/widgets/overlay_dialog.h"

#include "core/theme/palette.h"
#include "support/qtry_gtest.h"
#include "support/test_support.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

class NoteDialog final : public OverlayDialog
{
public:
    NoteDialog(QWidget *context, QRgb barrier)
        : OverlayDialog(context, barrier)
    {
        auto *note = new QLabel(QStringLiteral("Saved"));
        note->setFixedSize(160, 60);
        setContent(note);
    }
};

// A window painted in one known colour, with two fields.
struct PaintedWindow
{
    PaintedWindow()
        : window(std::make_unique<QWidget>())
    {
        QPalette colours = window->palette();
        colours.setColor(QPalette::Window, QColor::fromRgb(kPage));
        window->setPalette(colours);
        window->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(window.get());
        first = new QLineEdit;
        second = new QLineEdit;
        column->addWidget(first);
        column->addStretch(1);
        column->addWidget(second);
        window->setGeometry(40, 40, 640, 400);
        window->show();
    }

    static constexpr QRgb kPage = palette::kLight.primary;
    std::unique_ptr<QWidget> window;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
};

// What the screen shows at `point` of `widget`, as a person would see it.
QRgb onScreen(QWidget *widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    const QImage shot = widget->screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.pixel(0, 0);
}

// `page` under `barrier`, as the eye sees one laid over the other.
QRgb dimmed(QRgb page, QRgb barrier)
{
    const double cover = qAlpha(barrier) / 255.0;
    const auto channel = [cover](int below, int over) { return static_cast<int>(below * (1 - cover) + over * cover); };
    return qRgb(channel(qRed(page), qRed(barrier)), channel(qGreen(page), qGreen(barrier)),
        channel(qBlue(page), qBlue(barrier)));
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6
        && std::abs(qBlue(a) - qBlue(b)) <= 6;
}

class DialogBarrierTest : public ::testing::TestWithParam<QRgb>
{
};

} // namespace

TEST_P(DialogBarrierTest, TheWindowShowsDimmedBehindTheDialogNotBlack)
{
    PaintedWindow below;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(below.window.get()));
    auto *dialog = new NoteDialog(below.first, GetParam());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    const QRgb expected = dimmed(PaintedWindow::kPage, GetParam());
    QTRY_VERIFY(near(onScreen(below.window.get(), QPoint(20, 200)), expected));
    EXPECT_NE(onScreen(below.window.get(), QPoint(20, 200)) & 0xFFFFFF, 0u);
    dialog->reject();
}

INSTANTIATE_TEST_SUITE_P(Barriers, DialogBarrierTest,
    ::testing::Values(palette::dialog_accent::kBarrier, palette::dialog_accent::kDeepBarrier),
    [](const ::testing::TestParamInfo<QRgb> &row) { return row.index == 0 ? "plain" : "deep"; });

TEST(DialogClosing, TheFirstClickAfterTheDialogFocusesTheFieldBelow)
{
    PaintedWindow below;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(below.window.get()));
    below.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(below.window.get()));
    below.first->setFocus();

    for (const bool byEscape : { true, false }) {
        auto *dialog = new NoteDialog(below.first, palette::dialog_accent::kBarrier);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->present();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10)); // on the barrier
        QTRY_VERIFY(!QApplication::activeModalWidget());

        QLineEdit *target = byEscape ? below.second : below.first;
        QTest::mouseClick(target, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 2000);
        QTest::keyClicks(target, QStringLiteral("42"));
        EXPECT_EQ(target->text(), QStringLiteral("42"));
        target->clear();
    }
}
