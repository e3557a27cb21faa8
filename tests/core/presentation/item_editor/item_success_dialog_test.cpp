// The item success dialog: its two views, its figures and its buttons.
#include "core/presentation/item_editor/item_success_dialog.h"

#include "core/theme/app_theme.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// "a|b|c" as a list of texts.
QStringList buttonTexts(const char *text)
{
    // Splitting an empty text gives a list with one empty entry, not an empty list.
    return q(text).split(QLatin1Char('|'));
}

// Takes the barcode before the SKU, while the structure is filled with the SKU first. Both have
// the same type, so the compiler would not notice if they were swapped.
ItemSuccessLine successLine(const char *name, double quantity, const char *unit, std::optional<QString> barcode,
    std::optional<QString> sku, std::optional<double> price)
{
    return ItemSuccessLine { q(name), quantity, q(unit), std::move(sku), std::move(barcode), price };
}

// One line for each code case: a barcode, an empty barcode with a SKU, and no code and no price.
// The figures tested elsewhere follow from these lines: stock 2.5 + 3 + 10 = 15.5, value ₹550 and
// one printable line.
QList<ItemSuccessLine> threeLines()
{
    return {
        successLine("Basmati Rice 5kg", 2.5, "kg", QStringLiteral("8901234567890"), std::nullopt, 40.0),
        successLine("Sunflower Oil", 3, "ltr", QStringLiteral(""), QStringLiteral("OIL-1L"), 150.0),
        successLine("Loose Sugar", 10, "kg", std::nullopt, std::nullopt, std::nullopt),
    };
}

// Opens each dialog over a host window and keeps the future of the latest one. The future finishes
// when the dialog closes, so a test that opens several waits for it before showing the next.
class ItemSuccessDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { showHost(900, 760); }

    // May be called again for another size: the new host replaces the old one, which is destroyed
    // together with the dialogs it owns.
    void showHost(int width, int height)
    {
        host = std::make_unique<QWidget>();
        host->resize(width, height);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Activation, where the platform gives it, must not land after the dialog's.
        static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
    }

    ItemSuccessDialog *shownDialog()
    {
        ItemSuccessDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            // A closed dialog can remain a child of the host for a while, so only a visible one
            // counts.
            for (auto *candidate : host->findChildren<ItemSuccessDialog *>())
                if (candidate->isVisible())
                    dialog = candidate;
            return dialog != nullptr;
        });
        // Keys go to the active window: wait until the dialog is it.
        // Keys are sent to the dialog's focus widget: an X server without a window
        // manager (make screenshots) activates no window, so the application's focus
        // widget may stay unset.
        if (dialog)
            static_cast<void>(QTest::qWaitForWindowExposed(dialog));
        // Not an ASSERT, which GoogleTest allows only in functions returning void. The caller gets
        // null and has to stop the test itself.
        EXPECT_TRUE(shown) << "the dialog did not open";
        return dialog;
    }

    // Null when there is no such child, which tests also use to show that a part was left out.
    template<typename T> T *child(ItemSuccessDialog *dialog, const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }

    QString text(ItemSuccessDialog *dialog, const char *name)
    {
        auto *label = child<QLabel>(dialog, name);
        // A missing label gives a readable mismatch instead of a crash.
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Collects every push button of the dialog, so comparing the list also catches a button that
    // should not be there.
    QStringList buttons(ItemSuccessDialog *dialog)
    {
        QStringList texts;
        for (auto *button : dialog->findChildren<QPushButton *>())
            texts.append(button->text());
        return texts;
    }

    // Despite its name it also opens the list view, when the options carry a list with lines. The
    // price is fixed at 249.6 and the unit at kg; the single view's expected texts rest on both.
    ItemSuccessDialog *showSingle(const char *name = "Amul Butter", double quantity = 2.5,
        std::optional<QString> code = QStringLiteral("8901262010017"), ItemSuccessOptions options = {})
    {
        future = ItemSuccessDialog::show(
            host.get(), code, QStringLiteral("₹"), q(name), QStringLiteral("kg"), quantity, 249.6, std::move(options));
        return shownDialog();
    }

    std::unique_ptr<QWidget> host;
    QFuture<void> future;
};

TEST(ItemSuccessNumbers, WholeOrDecimals)
{
    EXPECT_EQ(ItemSuccessDialog::wholeOrOneDecimal(3), QStringLiteral("3"));
    EXPECT_EQ(ItemSuccessDialog::wholeOrOneDecimal(2.5), QStringLiteral("2.5"));
    // 2.25 is exact in binary, so this is a true half: it rounds away from zero, where rounding to
    // even would give 2.2.
    EXPECT_EQ(ItemSuccessDialog::wholeOrOneDecimal(2.25), QStringLiteral("2.3"));
    EXPECT_EQ(ItemSuccessDialog::wholeOrTwoDecimals(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(ItemSuccessDialog::wholeOrTwoDecimals(3), QStringLiteral("3"));
    EXPECT_EQ(ItemSuccessDialog::noDecimals(249.5), QStringLiteral("250"));
    // Rounding gives negative zero, which must not appear as "-0".
    EXPECT_EQ(ItemSuccessDialog::noDecimals(-0.2), QStringLiteral("0"));
    EXPECT_EQ(ItemSuccessDialog::noDecimals(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0"));
}

// The chip falls back to the SKU when the barcode is absent or empty. The print rule falls back
// only when it is absent, and it also needs a code that is more than blanks. So an empty barcode
// with a SKU has a chip but is not printable.
TEST(ItemSuccessLineCode, BarcodeThenSku)
{
    // The chip shows an empty barcode's SKU; the print count takes an empty barcode as no code.
    const ItemSuccessLine emptyBarcode = successLine("a", 1, "pcs", QStringLiteral(""), QStringLiteral("SKU-1"), 1.0);
    EXPECT_EQ(emptyBarcode.lineCode(), QStringLiteral("SKU-1"));
    EXPECT_FALSE(emptyBarcode.printable());
    const ItemSuccessLine noBarcode = successLine("b", 1, "pcs", std::nullopt, QStringLiteral("SKU-2"), 1.0);
    EXPECT_EQ(noBarcode.lineCode(), QStringLiteral("SKU-2"));
    EXPECT_TRUE(noBarcode.printable());
    const ItemSuccessLine blank = successLine("c", 1, "pcs", QStringLiteral("  "), QStringLiteral("SKU-3"), 1.0);
    // Two blanks are not an empty barcode: the chip keeps them and the SKU is not used.
    EXPECT_EQ(blank.lineCode(), QStringLiteral("  "));
    EXPECT_FALSE(blank.printable());
    const ItemSuccessLine none = successLine("d", 1, "pcs", std::nullopt, std::nullopt, 1.0);
    EXPECT_EQ(none.lineCode(), QString());
    EXPECT_FALSE(none.printable());
}

TEST_F(ItemSuccessDialogTest, SingleViewShowsTheItemAndEscapeLeavesWithoutAction)
{
    int ran = 0;
    ItemSuccessDialog *dialog = showSingle("Amul Butter", 2.5, QStringLiteral("8901262010017"),
        { .onAddAnother = [&] { ++ran; }, .onViewInventory = [&] { ++ran; } });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "successTitleLabel"), QStringLiteral("🎉 Item Added Successfully!"));
    EXPECT_EQ(
        text(dialog, "successSubtitleLabel"), QStringLiteral("Product details, price & stock are ready for billing."));
    EXPECT_EQ(text(dialog, "successItemNameLabel"), QStringLiteral("Amul Butter"));
    EXPECT_EQ(text(dialog, "successItemLineLabel"), QStringLiteral("Unit: KG"));
    // 249.6 is rounded to whole rupees. The stock below is shown with two decimals because 2.5 is
    // not whole.
    EXPECT_EQ(text(dialog, "sellingPriceValueLabel"), QStringLiteral("₹ 250"));
    EXPECT_EQ(text(dialog, "stockAddedValueLabel"), QStringLiteral("2.50 kg"));
    EXPECT_EQ(text(dialog, "barcodeValueLabel"), QStringLiteral("8901262010017"));
    EXPECT_EQ(buttons(dialog), buttonTexts("Add Another|Done"));
    EXPECT_EQ(dialog->barrierLabel(), QStringLiteral("Dismiss"));
    EXPECT_EQ(dialog->content()->width(), 460);
    // Nothing takes the focus at the start: Enter does nothing.
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // Escape is sent only after the dialog reports that it has settled.
    QTRY_VERIFY(dialog->hasSettled());
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    QTRY_VERIFY(future.isFinished());
    // Both actions raise the same counter, so zero means that neither ran.
    EXPECT_EQ(ran, 0);
}

TEST_F(ItemSuccessDialogTest, TabToDoneAndEnterRunsTheActionAfterClosing)
{
    bool closedFirst = false;
    // Declared before the call because the action refers to it. The action runs much later, when
    // the pointer has been set.
    ItemSuccessDialog *dialog = nullptr;
    dialog = showSingle(
        "Amul Butter", 3, std::nullopt, { .onViewInventory = [&] { closedFirst = !dialog->isVisible(); } });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "stockAddedValueLabel"), QStringLiteral("3 kg"));
    EXPECT_EQ(child<QLabel>(dialog, "barcodeValueLabel"), nullptr); // no code
    // Nothing has the focus at first, so the first Tab reaches Add Another and the second reaches
    // Done. In the single view Done runs the inventory action.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dialog->focusWidget()->objectName(), QStringLiteral("addAnotherButton"));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dialog->focusWidget()->objectName(), QStringLiteral("doneButton"));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(future.isFinished());
    EXPECT_TRUE(closedFirst);
}

TEST_F(ItemSuccessDialogTest, CountsAndTitles)
{
    // An empty list: count 0 and the single view.
    ItemSuccessDialog *dialog
        = showSingle("Amul Butter", 1, std::nullopt, { .itemCount = 5, .itemsList = QList<ItemSuccessLine>() });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->itemCount(), 0);
    EXPECT_EQ(text(dialog, "successTitleLabel"), QStringLiteral("🎉 Item Added Successfully!"));
    EXPECT_NE(child<QWidget>(dialog, "successItemBox"), nullptr);
    // Closes this dialog, and the next line waits for its future, before another is opened.
    // Otherwise two could be visible and the future would be overwritten too early.
    dialog->reject();
    QTRY_VERIFY(future.isFinished());

    // A count of 3 without lines: the title of several, still the single view.
    dialog = showSingle("3 products", 12, std::nullopt, { .itemCount = 3 });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "successTitleLabel"), QStringLiteral("🎉 3 Items Added to Inventory!"));
    EXPECT_EQ(text(dialog, "successSubtitleLabel"),
        QStringLiteral("All extracted products are reviewed, saved, and ready for instant billing."));
    // With a count above one, this line gives the total instead of the unit.
    EXPECT_EQ(text(dialog, "successItemLineLabel"), QStringLiteral("3 total products imported"));
    EXPECT_EQ(buttons(dialog), buttonTexts("Add Another|Done"));
    EXPECT_EQ(dialog->content()->width(), 520);
    dialog->reject();
    QTRY_VERIFY(future.isFinished());

    // Three lines: the count is theirs whatever the caller said.
    dialog = showSingle("Basmati Rice 5kg", 15.5, std::nullopt, { .itemCount = 7, .itemsList = threeLines() });
    ASSERT_NE(dialog, nullptr);
    // The length of the list wins over the 7 passed by the caller.
    EXPECT_EQ(dialog->itemCount(), 3);
    EXPECT_EQ(text(dialog, "successTitleLabel"), QStringLiteral("🎉 3 Items Added to Inventory!"));
    EXPECT_EQ(text(dialog, "productsFigureLabel"), QStringLiteral("3"));
    EXPECT_EQ(text(dialog, "totalStockFigureLabel"), QStringLiteral("15.5"));
    // 2.5 × 40 + 3 × 150 + 10 × 0
    EXPECT_EQ(text(dialog, "retailValueFigureLabel"), QStringLiteral("₹550"));
    EXPECT_EQ(child<QWidget>(dialog, "successItemBox"), nullptr);
    // Checks the model's consistency while the test reads it; in this mode problems are logged as
    // warnings and do not fail the test.
    QAbstractItemModelTester tester(dialog->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ItemSuccessLineModel *model = dialog->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("Basmati Rice 5kg"));
    EXPECT_EQ(
        model->index(0).data(ItemSuccessLineModel::DetailRole).toString(), QStringLiteral("Qty: 2.5 kg · Sell: ₹40"));
    EXPECT_EQ(model->index(0).data(ItemSuccessLineModel::CodeRole).toString(), QStringLiteral("8901234567890"));
    EXPECT_EQ(
        model->index(1).data(ItemSuccessLineModel::DetailRole).toString(), QStringLiteral("Qty: 3 ltr · Sell: ₹150"));
    EXPECT_EQ(model->index(1).data(ItemSuccessLineModel::CodeRole).toString(), QStringLiteral("OIL-1L"));
    // A line without a price is shown, and counted in the total, as ₹0.
    EXPECT_EQ(
        model->index(2).data(ItemSuccessLineModel::DetailRole).toString(), QStringLiteral("Qty: 10 kg · Sell: ₹0"));
    EXPECT_EQ(model->index(2).data(ItemSuccessLineModel::CodeRole).toString(), QString());
    // No print action: no print button although one line has a code.
    EXPECT_EQ(buttons(dialog), buttonTexts("Inventory|Billing"));
    dialog->reject();
    QTRY_VERIFY(future.isFinished());
}

TEST_F(ItemSuccessDialogTest, PrintButtonNeedsCodesAndTheAction)
{
    // Neither line is printable: one barcode is empty, although its SKU would show on the chip,
    // and the other is only blanks. The button therefore stays away even though the print action
    // is set.
    QList<ItemSuccessLine> uncoded {
        successLine("a", 1, "pcs", QStringLiteral(""), QStringLiteral("SKU-CHIP-ONLY"), 1.0),
        successLine("b", 1, "pcs", QStringLiteral("   "), std::nullopt, 1.0),
    };
    int printed = 0;
    ItemSuccessDialog *dialog
        = showSingle("a", 2, std::nullopt, { .itemsList = uncoded, .onPrintBarcodes = [&] { ++printed; } });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->printableCount(), 0);
    EXPECT_EQ(buttons(dialog), buttonTexts("Inventory|Billing"));
    dialog->reject();
    QTRY_VERIFY(future.isFinished());

    dialog = showSingle("a", 2, std::nullopt, { .itemsList = threeLines(), .onPrintBarcodes = [&] { ++printed; } });
    ASSERT_NE(dialog, nullptr);
    // The line with an empty barcode counts as having no code.
    EXPECT_EQ(buttons(dialog), buttonTexts("Print (1)|Inventory|Billing"));
    child<QPushButton>(dialog, "printBarcodesButton")->click();
    QTRY_VERIFY(future.isFinished());
    // The first dialog had the same action but no button, so the single count comes from this
    // click.
    EXPECT_EQ(printed, 1);
}

TEST_F(ItemSuccessDialogTest, BillingFallsBackToInventory)
{
    const struct
    {
        bool billing;
        bool inventory;
        const char *ran;
    } cases[] = {
        { true, true, "billing" },
        { false, true, "inventory" },
        { false, false, "" },
    };
    // The billing button prefers its own action, then the inventory action, and with neither it
    // simply closes the dialog.
    for (const auto &c : cases) {
        QString ran;
        ItemSuccessOptions options { .itemsList = threeLines() };
        if (c.billing)
            options.onStartBilling = [&] { ran += QStringLiteral("billing"); };
        if (c.inventory)
            options.onViewInventory = [&] { ran += QStringLiteral("inventory"); };
        ItemSuccessDialog *dialog = showSingle("a", 1, std::nullopt, std::move(options));
        ASSERT_NE(dialog, nullptr);
        auto *billing = child<QPushButton>(dialog, "startBillingButton");
        billing->setFocus();
        QTest::keyClick(billing, Qt::Key_Space);
        QTRY_VERIFY(future.isFinished());
        // The actions append their names, so running both would give "billinginventory" and fail.
        EXPECT_EQ(ran, q(c.ran));
    }
}

TEST_F(ItemSuccessDialogTest, ABarrierClickClosesWithoutAction)
{
    int ran = 0;
    ItemSuccessDialog *dialog
        = showSingle("", 1, std::nullopt, { .onAddAnother = [&] { ++ran; }, .onViewInventory = [&] { ++ran; } });
    ASSERT_NE(dialog, nullptr);
    // The empty name passed above is replaced by this text.
    EXPECT_EQ(text(dialog, "successItemNameLabel"), QStringLiteral("Unnamed Product"));
    // A click on the card keeps it open.
    QTest::mouseClick(child<QLabel>(dialog, "successTitleLabel"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // The corner lies on the barrier, outside the card.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(future.isFinished());
    EXPECT_EQ(ran, 0);
}

TEST_F(ItemSuccessDialogTest, RetailValueGroupsTheIndianWay)
{
    QList<ItemSuccessLine> lines { successLine("Gold coin", 1, "pcs", std::nullopt, std::nullopt, 1234567.8) };
    ItemSuccessDialog *dialog = showSingle("Gold coin", 1, std::nullopt, { .itemsList = lines });
    ASSERT_NE(dialog, nullptr);
    // 1234567.8 rounds to 1234568; the last three digits form one group and those before them go
    // in pairs.
    EXPECT_EQ(text(dialog, "retailValueFigureLabel"), QStringLiteral("₹12,34,568"));
    EXPECT_EQ(text(dialog, "totalStockFigureLabel"), QStringLiteral("1"));
    dialog->reject();
}

TEST_F(ItemSuccessDialogTest, CardIsNarrowerOnANarrowScreen)
{
    showHost(400, 760);
    ItemSuccessDialog *dialog = showSingle();
    ASSERT_NE(dialog, nullptr);
    // 28 pixels less than the host's 400. The list view below gets the same width, so the limit
    // replaces both usual widths, 460 and 520.
    EXPECT_EQ(dialog->content()->width(), 372);
    dialog->reject();
    QTRY_VERIFY(future.isFinished());
    dialog = showSingle("a", 1, std::nullopt, { .itemsList = threeLines() });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->content()->width(), 372);
    dialog->reject();
}

TEST_F(ItemSuccessDialogTest, ClosingTheWindowFinishesTheFuture)
{
    ASSERT_NE(showSingle(), nullptr);
    // Destroys the dialog along with its parent, without accept or reject. The future still has to
    // finish, or code waiting for it would never go on.
    host.reset();
    QTRY_VERIFY(future.isFinished());
}

TEST_F(ItemSuccessDialogTest, ScreenshotsOfBothViewsLightAndDark)
{
    QList<ItemSuccessLine> lines = threeLines();
    // A long name and a fourth line show in the picture how the list deals with text that may not
    // fit.
    lines.append(successLine("Tata Salt 1kg — iodised, free-flowing, vacuum evaporated", 24, "pcs",
        QStringLiteral("8904043901015"), std::nullopt, 28.0));
    for (const bool dark : { false, true }) {
        // Set before the dialogs of this round are opened, so that they are shown in the theme
        // under test.
        host->setPalette(dark ? AppTheme::darkTheme().palette() : AppTheme::lightTheme().palette());
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        ItemSuccessDialog *dialog = showSingle("Amul Butter 500g", 2.5, QStringLiteral("8901262010017"));
        ASSERT_NE(dialog, nullptr);
        // Waits until the dialog has settled, so the picture does not catch it while it is still
        // opening.
        QTRY_VERIFY(dialog->hasSettled());
        saveScreenshotAsShown(dialog->content(), QStringLiteral("item_success_single") + suffix);
        dialog->reject();
        QTRY_VERIFY(future.isFinished());

        dialog = showSingle("a", 1, std::nullopt, { .itemsList = lines, .onPrintBarcodes = [] {} });
        ASSERT_NE(dialog, nullptr);
        QTRY_VERIFY(dialog->hasSettled());
        saveScreenshotAsShown(dialog->content(), QStringLiteral("item_success_list") + suffix);
        dialog->reject();
        QTRY_VERIFY(future.isFinished());
    }
}

} // namespace
