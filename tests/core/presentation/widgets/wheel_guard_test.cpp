// The wheel over a field: it changes a combo box, spin box or date field only while that
// field has the focus; otherwise the page around it scrolls.
#include "core/presentation/widgets/wheel_guard.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

struct FieldCase
{
    const char *name;
    std::function<QWidget *()> make;
    std::function<QString(QWidget *)> value;
};

QComboBox *slabs(bool editable)
{
    auto *box = new QComboBox;
    box->setEditable(editable);
    box->addItems({ QStringLiteral("5 %"), QStringLiteral("12 %"), QStringLiteral("28 %") });
    box->setCurrentIndex(1);
    return box;
}

QString comboValue(QWidget *field)
{
    return static_cast<QComboBox *>(field)->currentText();
}

QString spinValue(QWidget *field)
{
    return static_cast<QAbstractSpinBox *>(field)->text();
}

const FieldCase kFields[] = {
    { "combo", [] { return slabs(false); }, comboValue },
    { "editable_combo", [] { return slabs(true); }, comboValue },
    { "spin_box",
        [] {
            auto *spin = new QSpinBox;
            spin->setValue(12);
            return spin;
        },
        spinValue },
    { "decimal_spin_box",
        [] {
            auto *spin = new QDoubleSpinBox;
            spin->setValue(12.5);
            return spin;
        },
        spinValue },
    { "date_field", [] { return new QDateEdit(QDate(2027, 8, 15)); }, spinValue },
};

// A form taller than its window, scrolled so that `field` sits in the middle of it.
struct TallForm
{
    explicit TallForm(QWidget *shown)
        : window(std::make_unique<QScrollArea>())
        , field(shown)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // Where the keyboard is while the wheel turns over the field.
        typing = new QLineEdit;
        column->addWidget(typing);
        column->addSpacing(600);
        column->addWidget(field);
        column->addSpacing(1200);
        window->setWidget(page);
        window->setWidgetResizable(true);
        window->resize(360, 300);
        window->show();
        window->verticalScrollBar()->setValue(480);
        window->activateWindow();
        typing->setFocus();
    }

    int scrolled() const { return window->verticalScrollBar()->value(); }

    std::unique_ptr<QScrollArea> window;
    QWidget *field;
    QLineEdit *typing = nullptr;
};

class WheelOverField : public ::testing::TestWithParam<FieldCase>
{
protected:
    void SetUp() override { WheelGuard::install(); }
};

} // namespace

TEST_P(WheelOverField, WithoutFocusTheWheelScrollsThePageAndLeavesTheValue)
{
    TallForm form(GetParam().make());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.window.get()));
    form.typing->setFocus();
    ASSERT_FALSE(form.field->hasFocus());
    const QString before = GetParam().value(form.field);
    const int scrolledBefore = form.scrolled();

    test::turnWheelOver(form.field, -1);

    EXPECT_EQ(GetParam().value(form.field), before);
    EXPECT_GT(form.scrolled(), scrolledBefore);
    // The wheel no longer hands the field the focus, so a second turn scrolls on too.
    EXPECT_FALSE(form.field->hasFocus());
}

TEST_P(WheelOverField, WithFocusTheWheelChangesTheValueAndNotThePage)
{
    TallForm form(GetParam().make());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.window.get()));
    form.field->setFocus();
    ASSERT_TRUE(form.field->hasFocus());
    const QString before = GetParam().value(form.field);
    const int scrolledBefore = form.scrolled();

    test::turnWheelOver(form.field, 1);

    EXPECT_NE(GetParam().value(form.field), before);
    EXPECT_EQ(form.scrolled(), scrolledBefore);
}

INSTANTIATE_TEST_SUITE_P(Fields, WheelOverField, ::testing::ValuesIn(kFields), test::CaseNamed {});

TEST(WheelGuard, AFieldWithoutFocusOutsideAnyPageKeepsItsValue)
{
    // With nothing to scroll, a field without focus keeps its value and nothing breaks.
    WheelGuard::install();
    WheelGuard::install(); // a second install adds no second guard
    auto box = std::unique_ptr<QComboBox>(slabs(false));
    box->show();
    test::turnWheelOver(box.get(), -1);
    EXPECT_EQ(box->currentText(), QStringLiteral("12 %"));
    EXPECT_EQ(qApp->findChildren<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}
