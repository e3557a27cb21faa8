// The generic compliance form without the prescription tick: initial values and the
// saved map, a click beside the form, and a form that saves without an action.
#include "compliance_forms_fixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using ComplianceFieldsDialogTest = ComplianceFormsTest;

// Opens the generic fields form over a window and checks what its future delivers: the saved map,
// or an empty optional when the window is destroyed. The form described here has two labelled
// fields, of which the period is required, and starts from a map that fills only the count. The
// tests reach the open form through the fixture's lookups by object name.
ComplianceFieldsForm importForm()
{
    ComplianceFieldsForm form;
    form.title = QStringLiteral("Import supplier statement");
    form.note = QStringLiteral("Owner-entered details.");
    form.labels = { { QStringLiteral("period"), QStringLiteral("Period") },
        { QStringLiteral("count"), QStringLiteral("Rows") } };
    // The count is a number and "extra" has no label, so the save test can see what happens to a
    // non-text value and to a key the form does not show.
    form.initial = JsonMap::parse(R"({"count": 12, "extra": [1, 2]})");
    form.requiredFields = { QStringLiteral("period") };
    return form;
}

TEST_F(ComplianceFieldsDialogTest, SavesTrimmedTextsOverTheInitialMapWithoutATick)
{
    QFuture<std::optional<JsonMap>> future = showComplianceFields(host.get(), importForm());
    ASSERT_TRUE(waitForFormOr(future));
    EXPECT_FALSE(form()->findChild<QWidget *>(QStringLiteral("prescriptionVerifiedCheckBox")));
    EXPECT_FALSE(form()->findChild<QLabel *>(QStringLiteral("complianceScheduleLabel")));
    EXPECT_EQ(text("periodLabel"), QStringLiteral("Period *"));
    EXPECT_EQ(text("countLabel"), QStringLiteral("Rows"));
    EXPECT_EQ(line("count")->text(), QStringLiteral("12"));

    // A click on the barrier beside the form leaves it open.
    QTest::mouseClick(form(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(form());
    line("period")->setText(QStringLiteral(" 2026-03 "));
    // Return in a field saves the form, so no button is clicked here.
    QTest::keyClick(line("period"), Qt::Key_Return);
    waitFinished(future);
    ASSERT_TRUE(future.result());
    // The number 12 comes back as the text "12", the period loses its outer spaces, and the
    // unlabelled "extra" passes through unchanged.
    EXPECT_EQ(*future.result(), JsonMap::parse(R"({"count": "12", "extra": [1, 2], "period": "2026-03"})"));
}

TEST_F(ComplianceFieldsDialogTest, AWindowThatGoesAwayGivesNothing)
{
    auto window = std::make_unique<QWidget>();
    window->show();
    QFuture<std::optional<JsonMap>> future = showComplianceFields(window.get(), importForm());
    // Destroyed without waiting for the form to show; the future must still finish, or a caller
    // would wait on it for good.
    window.reset();
    waitFinished(future);
    EXPECT_FALSE(future.result());
}

} // namespace
