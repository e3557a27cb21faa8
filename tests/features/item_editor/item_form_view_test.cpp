// The item form on a 1280x720 window: the wheel over a field without focus scrolls the
// form and changes nothing; a typed month and four-digit year is the month's last day;
// a refused expiry is brought into view with its message.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "item_dialog_test_support.h"

#include "core/presentation/widgets/wheel_guard.h"
#include "support/qtry_gtest.h"
#include "support/widget_checks.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Whether all of `widget` lies inside the visible part of `area`.
bool inView(const QScrollArea *area, const QWidget *widget)
{
    const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    return widget->isVisible() && area->viewport()->rect().contains(shown);
}

} // namespace

TEST_F(AddItemDialogTest, TheWheelOverTheUnfocusedSlabScrollsTheFormAndKeepsTheSlab)
{
    WheelGuard::install();
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280, 720);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *gst = child<QComboBox>(dialog, QStringLiteral("gstComboBox"));
    auto *area = child<QScrollArea>(dialog, QStringLiteral("itemBodyScrollArea"));
    ASSERT_NE(gst, nullptr);
    ASSERT_NE(area, nullptr);
    const int twelve = static_cast<int>(AddItemDialogState::gstSlabs().indexOf(12.0));
    ASSERT_GE(twelve, 0);
    dialog->state().gstRate = 12.0;
    gst->setCurrentIndex(twelve);
    area->ensureWidgetVisible(gst, 0, 200);
    ASSERT_FALSE(gst->hasFocus());
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form fits: nothing to scroll";
    const int notches = bar->value() < bar->maximum() ? -1 : 1;
    const int before = bar->value();

    turnWheelOver(gst, notches);

    EXPECT_EQ(gst->currentIndex(), twelve);
    EXPECT_EQ(dialog->state().gstRate, 12.0);
    EXPECT_NE(bar->value(), before);
    EXPECT_FALSE(gst->hasFocus());
    // Once the slab has the focus (Tab, or a click), the wheel picks again.
    gst->setFocus();
    turnWheelOver(gst, notches);
    EXPECT_NE(gst->currentIndex(), twelve);
    EXPECT_NE(dialog->state().gstRate, 12.0);
}

TEST_F(AddItemDialogTest, AMonthAndFullYearIsTheMonthsLastDayAndABadExpiryComesIntoView)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280, 720);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *name = child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"));
    auto *expiry = child<QLineEdit>(dialog, QStringLiteral("groceryExpiryLineEdit"));
    auto *area = child<QScrollArea>(dialog, QStringLiteral("itemBodyScrollArea"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(expiry, nullptr);
    ASSERT_NE(area, nullptr);
    QTest::keyClicks(name, QStringLiteral("Amul Butter 500g"));

    QTest::keyClicks(expiry, QStringLiteral("082027"));
    EXPECT_EQ(expiry->text(), QStringLiteral("08/2027"));
    EXPECT_EQ(dialog->state().expiryDate.value_or(QDate()), QDate(2027, 8, 31));

    // A month that is none: Save refuses it and shows the field with its message, even
    // from the top of the form.
    expiry->clear();
    QTest::keyClicks(expiry, QStringLiteral("1326"));
    area->verticalScrollBar()->setValue(0);
    name->setFocus();
    ASSERT_FALSE(inView(area, expiry)) << "the expiry field is on screen already: the case shows nothing";
    child<QPushButton>(dialog, QStringLiteral("primaryButton"))->click();

    EXPECT_TRUE(submitted.isEmpty());
    QTRY_VERIFY(expiry->hasFocus());
    EXPECT_TRUE(inView(area, expiry));
    auto *message = child<QLabel>(dialog, QStringLiteral("groceryExpiryErrorLabel"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(inView(area, message));
    EXPECT_EQ(message->text(), QStringLiteral("Enter a valid date (MM/YY or DD/MM/YYYY)"));
}
