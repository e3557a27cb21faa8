// The item dialog on screen: chooser, frame, the 720-pixel layouts, the form's texts, the
// discard question and the keyboard path from the shell's quick-add shortcut.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "item_dialog_test_support.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/item_editor/unit_picker_field.h"
#include "core/presentation/item_editor/wholesale_tax_selection_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/auth_session.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/router_service.h"
#include "core/theme/app_theme.h"
#include "features/item_editor/presentation/category_picker_dialog.h"
#include "features/item_editor/presentation/discard_changes_dialog.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/signed_in_session.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace tarvello;
using namespace tarvello::test;

TEST_F(AddItemDialogTest, AnEditOpensTheFormWithoutBackOrAddAnother)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280);
    // Smart mode is requested on purpose: with a product given, the dialog has to open the form
    // regardless.
    AddItemDialog *dialog = open(AddItemMode::smart, riceProduct());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("titleLabel")), QStringLiteral("Edit Item"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("subtitleLabel")),
        QStringLiteral("Update product details, pricing and stock"));
    // A null child means the button was not built at all, which is stricter than being hidden. At
    // 1280 pixels an add would have the second save button, so its absence comes from the edit.
    EXPECT_EQ(child<QToolButton>(dialog, QStringLiteral("backButton")), nullptr);
    EXPECT_EQ(child<QPushButton>(dialog, QStringLiteral("saveAndAddAnotherButton")), nullptr);
    EXPECT_EQ(child<QPushButton>(dialog, QStringLiteral("primaryButton"))->text(), QStringLiteral("✓ Update Item"));
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("sellingPriceLineEdit"))->text(), QStringLiteral("120"));
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("purchasePriceLineEdit"))->text(), QStringLiteral("98.5"));
    // No stock shows as an empty field, while a missing minimum shows its default of 5.
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("stockLineEdit"))->text(), QString());
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("minStockLineEdit"))->text(), QStringLiteral("5"));
    EXPECT_EQ(
        child<QComboBox>(dialog, QStringLiteral("categoryComboBox"))->currentText(), QStringLiteral("Grains & Pulses"));
    EXPECT_LE(dialog->content()->width(), 780);

    // The edited item's width fits at most 780 and 650.
    EXPECT_LE(dialog->content()->height(), 650);
    // Untouched, Escape closes at once.
    press(Qt::Key_Escape);
    // Polls, because the closed callback may arrive a turn of the event loop after the key press.
    // An open discard question would keep the count at 0 and fail here.
    QTRY_COMPARE(closed, 1);
}

TEST_F(AddItemDialogTest, RestockBatchClosesTheDialogAndOpensTheRestock)
{
    startSettings(QStringLiteral("Electronics & Mobile"));
    showHost(1280);
    Product phone = riceProduct();
    phone.category = QStringLiteral("Mobiles");
    // Without a batch number the batch switch starts off, so turning it on below is a real change
    // to the form.
    phone.batchNumber.reset();
    // The chooser is requested, but the product leads straight to the form, where the batch switch
    // is.
    AddItemDialog *dialog = open(AddItemMode::select, phone);
    ASSERT_NE(dialog, nullptr);
    auto *batch = child<QCheckBox>(dialog, QStringLiteral("batchCheckBox"));
    ASSERT_TRUE(batch->isVisible());
    EXPECT_FALSE(batch->isChecked());
    batch->setFocus();
    // Space on the focused box toggles it as a keyboard user would. This one change both reveals
    // the restock button and makes the form count as edited.
    press(Qt::Key_Space);
    auto *restock = child<QPushButton>(dialog, QStringLiteral("restockBatchButton"));
    ASSERT_TRUE(restock->isVisible());
    // The switched batch tracking is typed work: the close asks first, and keeping it
    // leaves the dialog open without a restock.
    restock->setFocus();
    press(Qt::Key_Space);
    auto *question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    press(Qt::Key_Escape);
    QTRY_VERIFY(!question->isVisible());
    // Gives a wrongly queued close or restock time to arrive. Without the wait, the negative
    // checks below could pass too early.
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(restocked.isEmpty());
    // Asked again and discarded: the dialog closes, then the restock opens.
    restock->setFocus();
    press(Qt::Key_Space);
    question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    auto *discard = question->findChild<QPushButton *>(QStringLiteral("discardButton"));
    ASSERT_NE(discard, nullptr);
    discard->setFocus();
    press(Qt::Key_Space);
    QTRY_COMPARE(closed, 1);
    // Compares the whole list, so the restock must have run exactly once, with this product's id,
    // and the attempt that was called off must have added nothing.
    EXPECT_EQ(restocked, QStringList { QStringLiteral("p-rice") });
}

TEST_F(AddItemDialogTest, ChooserBackKeepsTypedFieldsAndTheTaxQuestionDecidesSmartMode)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280);
    AddItemDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("chooserTitleLabel")), QStringLiteral("Add Items to Inventory"));

    // Dismissing the tax question keeps the chooser and the flag.
    child<QPushButton>(dialog, QStringLiteral("smartImportButton"))->click();
    auto *question = shown<WholesaleTaxSelectionDialog>();
    ASSERT_NE(question, nullptr);
    // Rejecting stands for closing the question without choosing either card, so neither the mode
    // nor the tax flag may move.
    question->reject();
    QTRY_VERIFY(!question->isVisible());
    // Mode and flag are checked to be unchanged, so a late answer from the question gets a moment
    // to show up first.
    QTest::qWait(20);
    EXPECT_EQ(dialog->state().currentMode, AddItemMode::select);
    EXPECT_TRUE(dialog->state().isTaxInclusive);

    // Manual entry, typed name, back to the chooser and in again: the name stays.
    child<QPushButton>(dialog, QStringLiteral("manualEntryButton"))->click();
    auto *back = child<QToolButton>(dialog, QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to choices"));
    // The test focuses nothing itself: the text reaches the name field because the form puts the
    // focus there when it opens.
    type(QStringLiteral("Sugar 1kg"));
    back->click();
    EXPECT_EQ(dialog->state().currentMode, AddItemMode::select);
    // Enters the form through the chooser's other manual entry button, which has to lead to the
    // same fields.
    child<QPushButton>(dialog, QStringLiteral("manualEntryStripButton"))->click();
    // The line edit is looked up again after the mode switches and not kept from before, since the
    // form may have been built anew.
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"))->text(), QStringLiteral("Sugar 1kg"));

    // The smart card from manual mode asks nothing and keeps the flag.
    auto *smartCard = child<QFrame>(dialog, QStringLiteral("smartModeCard"));
    // The card is a QFrame and not a button, so taking focus and reacting to Space have to be
    // provided by the card itself.
    smartCard->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(dialog->state().currentMode, AddItemMode::smart);
    EXPECT_TRUE(dialog->state().isTaxInclusive);
    // Smart mode has no form to save, so the primary button is not there.
    EXPECT_EQ(child<QPushButton>(dialog, QStringLiteral("primaryButton")), nullptr);

    // From the chooser, "Without GST (Tax Extra)" clears the flag before smart mode.
    child<QToolButton>(dialog, QStringLiteral("backButton"))->click();
    child<QPushButton>(dialog, QStringLiteral("smartImportStripButton"))->click();
    question = shown<WholesaleTaxSelectionDialog>();
    ASSERT_NE(question, nullptr);
    auto *without = question->findChild<QFrame *>(QStringLiteral("withoutGstCard"));
    without->setFocus();
    QTest::keyClick(without, Qt::Key_Space);
    // The mode changes after the question has been answered, so it is polled. By the time smart
    // mode shows, the flag must already be off, which the next check relies on.
    QTRY_COMPARE(dialog->state().currentMode, AddItemMode::smart);
    EXPECT_FALSE(dialog->state().isTaxInclusive);
}

TEST_F(AddItemDialogTest, LayoutsSwitchAt720)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    // 719 and 720 sit on both sides of the switch, so an off-by-one in the comparison fails a row.
    // The shorter texts belong to the narrow layout, which also leaves out the second save button.
    struct Case
    {
        int width;
        const char *manual;
        const char *smart;
        const char *badge;
        const char *minStock;
        bool addAnother;
    } cases[] = {
        { 700, "One-by-one", "Photo / File", "AI", "Min Stock", false },
        { 719, "One-by-one", "Photo / File", "AI", "Min Stock", false },
        { 720, "Enter details yourself", "Photo / Invoice / PDF / Excel", "✨ AI POWERED", "Min Stock Alert", true },
    };
    for (const Case &c : cases) {
        showHost(c.width);
        AddItemDialog *dialog = open(AddItemMode::manual);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, QStringLiteral("manualModeCardSubtitleLabel")), QString::fromUtf8(c.manual));
        EXPECT_EQ(labelText(dialog, QStringLiteral("smartModeCardSubtitleLabel")), QString::fromUtf8(c.smart));
        EXPECT_EQ(labelText(dialog, QStringLiteral("smartModeCardBadgeLabel")), QString::fromUtf8(c.badge));
        EXPECT_EQ(labelText(dialog, QStringLiteral("minStockLabel")), QString::fromUtf8(c.minStock));
        // Compares presence with the expected flag, so the button has to be missing below 720 and
        // present from 720 on.
        EXPECT_EQ(child<QPushButton>(dialog, QStringLiteral("saveAndAddAnotherButton")) != nullptr, c.addAnother)
            << c.width;
        // Opened directly in manual mode, neither layout offers a way back to a chooser.
        EXPECT_EQ(child<QToolButton>(dialog, QStringLiteral("backButton")), nullptr);
        // The wide layout leaves 16 pixels on either side and stops at 780, the narrow one leaves
        // 12: 720 gives 688, 719 gives 695 and 700 gives 676.
        const int expected = c.width >= 720 ? qMin(780, c.width - 32) : c.width - 24;
        EXPECT_EQ(dialog->content()->width(), expected) << c.width;
        // Ends this round's dialog directly and lets the event loop run, so the next width does
        // not find the old dialog still open.
        dialog->done(0);
        QTest::qWait(10);
    }
    // Crossing 720 while open rebuilds the form in the other layout, keeping what was typed.
    showHost(760);
    AddItemDialog *dialog = open(AddItemMode::manual);
    type(QStringLiteral("Tea"));
    host->resize(700, 820);
    // The layout follows the host's resize through events, so the label is polled until the narrow
    // text appears.
    QTRY_COMPARE(labelText(dialog, QStringLiteral("minStockLabel")), QStringLiteral("Min Stock"));
    // Fetched anew, because a pointer to the name field from before the rebuild could be dangling.
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"))->text(), QStringLiteral("Tea"));
}

TEST_F(AddItemDialogTest, FormTextsFollowTheTypedNumbers)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *name = child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"));
    EXPECT_EQ(focused(), name);
    EXPECT_EQ(labelText(dialog, QStringLiteral("nameCounterLabel")), QStringLiteral("0/100"));
    type(QString(105, QLatin1Char('a')));
    // Of 105 typed characters 100 are kept, and the counter shows the kept length and not the
    // typed one.
    EXPECT_EQ(name->text().size(), 100);
    EXPECT_EQ(labelText(dialog, QStringLiteral("nameCounterLabel")), QStringLiteral("100/100"));
    // Enter follows the field chain from the name to the barcode.
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), child<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit")))
        << focused()->objectName().toStdString();

    auto *gst = child<QComboBox>(dialog, QStringLiteral("gstComboBox"));
    gst->setFocus();
    gst->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user. The
    // signal is sent by hand so that the form takes over the rate; index 3 is the 18% slab.
    Q_EMIT gst->activated(3);
    child<QLineEdit>(dialog, QStringLiteral("sellingPriceLineEdit"))->setFocus();
    type(QStringLiteral("118"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("taxNoteLabel")),
        QStringLiteral("✓ With GST (Inclusive) Breakdown (18.0% Slab):\n• Sticker/MRP ₹118.00 = Base Goods Price "
                       "₹100.00 + GST (18.0%) ₹18.00 (CGST ₹9.00 + SGST ₹9.00)"));
    // The switch to exclusive rewrites the note at once from the same price and rate, without
    // another key press.
    child<QPushButton>(dialog, QStringLiteral("exclusiveTaxButton"))->click();
    EXPECT_EQ(labelText(dialog, QStringLiteral("taxNoteLabel")),
        QStringLiteral(
            "ⓘ Without GST: Entered prices are base prices. 18.0% GST will be added on top during billing."));

    auto *selling = child<QLineEdit>(dialog, QStringLiteral("sellingPriceLineEdit"));
    selling->clear();
    // clear() emits textChanged but not textEdited, so the edit signal is sent by hand. Otherwise
    // the state would keep 118 as the selling price and the margin below would not use the MRP.
    Q_EMIT selling->textEdited(QString());
    child<QLineEdit>(dialog, QStringLiteral("mrpLineEdit"))->setFocus();
    type(QStringLiteral("50"));
    child<QLineEdit>(dialog, QStringLiteral("purchasePriceLineEdit"))->setFocus();
    type(QStringLiteral("40"));
    // With the selling price empty, the margin comes from the MRP: (50 - 40) / 50 = 20%, a profit
    // of 10.
    EXPECT_EQ(labelText(dialog, QStringLiteral("profitMarginLabel")), QStringLiteral("20.0% (+₹10)"));
    // Two Backspaces remove "40" from the field that still has the focus. Typing 50 then makes the
    // cost equal to the MRP, so the margin drops to 0%.
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    type(QStringLiteral("50"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("profitMarginLabel")), QStringLiteral("0%"));

    // Numbers are checked as numbers when saving.
    auto *mrp = child<QLineEdit>(dialog, QStringLiteral("mrpLineEdit"));
    mrp->setFocus();
    mrp->selectAll();
    // The field has to accept these letters for the check to happen at all: the refusal comes on
    // saving and not while typing.
    type(QStringLiteral("NaN"));
    child<QPushButton>(dialog, QStringLiteral("primaryButton"))->click();
    auto *mrpError = child<QLabel>(dialog, QStringLiteral("mrpErrorLabel"));
    EXPECT_TRUE(mrpError->isVisible());
    EXPECT_EQ(mrpError->text(), QStringLiteral("Invalid price"));
    // A failed save moves the focus to the field with the error, and nothing is submitted.
    EXPECT_EQ(focused(), mrp);
    EXPECT_TRUE(submitted.isEmpty());
    // The field kept the focus from the failed save, so selecting its text is enough for the
    // typing to replace it.
    mrp->selectAll();
    type(QStringLiteral("50"));
    child<QPushButton>(dialog, QStringLiteral("saveAndAddAnotherButton"))->click();
    // The recorded flag is the add-another argument. A single true shows that the second button
    // submitted once and that the refused attempt left no entry.
    EXPECT_EQ(submitted, QList<bool> { true });

    // While saving only Cancel stays enabled.
    dialog->setSaving(true);
    // Reads the accessible name, so the busy state is also announced to someone who cannot see the
    // button.
    EXPECT_EQ(
        child<QPushButton>(dialog, QStringLiteral("primaryButton"))->accessibleName(), QStringLiteral("Saving..."));
    EXPECT_FALSE(child<QPushButton>(dialog, QStringLiteral("primaryButton"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dialog, QStringLiteral("saveAndAddAnotherButton"))->isEnabled());
    EXPECT_TRUE(child<QPushButton>(dialog, QStringLiteral("cancelButton"))->isEnabled());
    dialog->setSaving(false);
}

TEST_F(AddItemDialogTest, PharmacyLabelsNameTheUnit)
{
    startSettings(QStringLiteral("Pharmacy & Medical"));
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("mrpLabel")), QStringLiteral("MRP per Strip (Max Retail)"));
    // Takes what follows the first double space, so the check does not depend on the mark drawn in
    // front of the text.
    EXPECT_EQ(labelText(dialog, QStringLiteral("storeModeBannerLabel")).section(QStringLiteral("  "), 1),
        QStringLiteral("Pharmacy & Medical Mode Active"));
    // Changing the state directly does not touch the widgets. The switchMode call after it, to the
    // mode already showing, is what brings the labels in line.
    dialog->state().selectedUnit = QStringLiteral("pcs");
    dialog->switchMode(AddItemMode::manual);
    EXPECT_EQ(labelText(dialog, QStringLiteral("mrpLabel")), QStringLiteral("MRP per Piece (Max Retail)"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("stockLabel")), QStringLiteral("Initial Stock (Piece)"));
    // The box is still built, just not shown: a single piece has no sub-unit to divide into.
    EXPECT_FALSE(child<QCheckBox>(dialog, QStringLiteral("secondaryUnitCheckBox"))->isVisible());
}

TEST_F(AddItemDialogTest, TypedWorkAsksBeforeItIsDiscarded)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    type(QStringLiteral("Ghee"));
    // Close button, then "Keep Editing".
    child<QToolButton>(dialog, QStringLiteral("closeButton"))->click();
    auto *question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(QStringLiteral("keepEditingButton"))->click();
    QTRY_VERIFY(!question->isVisible());
    // Keeping the dialog open is a negative result, so a mistaken close gets time to show before
    // it is checked.
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(closed, 0);
    // A click on the barrier asks too; "Discard" closes.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
    QTRY_COMPARE(closed, 1);
}

TEST_F(AddItemDialogTest, KeyboardOnlyFromTheQuickAddShortcut)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    AuthSession::setInstance(std::make_shared<SignedInSession>());
    // This clock moves when the test advances it, so the gaps between keys do not depend on how
    // fast the machine is.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    platform::setClock(clock);
    // The service is one shared instance. Shortcuts left by another test could answer the key
    // press below, so it starts empty.
    KeyboardShortcutService::instance().resetForTesting();
    RouterService::Deps routes;
    routes.initialLocation = QStringLiteral("/items");
    routes.settings = settings.get();
    // Stands in for the application's own wiring: the shortcut reaches the router, which calls
    // this to open the dialog in chooser mode. The settings are passed as a raw pointer, so the
    // fixture has to keep them alive.
    routes.openAddItemDialog = [this](QWidget *context, std::function<void()> onClosed) {
        AddItemDialog::Deps deps;
        deps.settings = settings.get();
        deps.submitManual = [this](AddItemDialog &, bool addAnother) { submitted.append(addAnother); };
        AddItemDialog::show(context, std::move(deps), AddItemMode::select, std::nullopt, [this, onClosed] {
            // Counts the close for the test and then passes it on to the router's callback. The
            // callback may be empty, and calling an empty std::function throws.
            ++closed;
            if (onClosed)
                onClosed();
        });
    };
    RouterService router(std::move(routes));
    host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the view to the layout makes the host its parent, which ties it to the host's
    // lifetime.
    layout->addWidget(router.view());
    host->resize(1280, 820);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    QApplication::setActiveWindow(host.get());
    host->setFocus();

    clock->advanceMs(200);
    // Goes to the focused widget, or to the host if there is none, so the shortcut has to work
    // from wherever the focus is.
    QTest::keyClick(focused() ? focused() : host.get(), Qt::Key_N, Qt::AltModifier);
    // Keys come at a person's pace: the shell takes a fast burst ending in Enter for a
    // barcode scanner.
    auto key = [&clock](int code) {
        clock->advanceMs(150);
        press(code);
    };
    auto keys = [&clock](const QString &text) {
        for (const QChar ch : text) {
            clock->advanceMs(150);
            type(QString(ch));
        }
    };
    AddItemDialog *dialog = shown<AddItemDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->state().currentMode, AddItemMode::select);
    int open = 0;
    // Counts the visible dialogs among the top-level widgets, because one press of the shortcut
    // must not open two on top of each other.
    for (QWidget *top : QApplication::topLevelWidgets())
        open += qobject_cast<AddItemDialog *>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1);

    // Tab to "Select Manual Entry →" and take it.
    auto *manual = child<QPushButton>(dialog, QStringLiteral("manualEntryButton"));
    // The limit of 12 keeps a broken tab order from looping forever; the assertion after the loop
    // then reports it.
    for (int i = 0; i < 12 && focused() != manual; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), manual);
    key(Qt::Key_Space);
    ASSERT_EQ(dialog->state().currentMode, AddItemMode::manual);

    // Name, Enter to the category, Enter opens the picker on "Grocery"; Up wraps to
    // "Other", Down twice gives "Grains & Pulses".
    keys(QStringLiteral("Toor Dal 1kg"));
    EXPECT_EQ(dialog->state().nameController, QStringLiteral("Toor Dal 1kg"));
    // Enter follows the field chain to the barcode; Right at the end of the name reaches
    // the category beside it.
    key(Qt::Key_Return);
    ASSERT_EQ(focused(), child<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit")));
    key(Qt::Key_Up);
    ASSERT_EQ(focused(), child<QLineEdit>(dialog, QStringLiteral("nameLineEdit")));
    // Moves the cursor to the end first, since Right inside the text should move the cursor and
    // not the focus.
    key(Qt::Key_End);
    key(Qt::Key_Right);
    ASSERT_EQ(focused(), child<QComboBox>(dialog, QStringLiteral("categoryComboBox")))
        << focused()->objectName().toStdString() << " " << focused()->metaObject()->className();
    // On the category box Enter opens the picker, instead of following the field chain as it does
    // in the name field.
    key(Qt::Key_Return);
    auto *picker = shown<CategoryPickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->highlighted(), 0);
    key(Qt::Key_Up);
    // The list has 36 rows, so Up from row 0 wraps to 35. The two Downs then go to 0 and to 1,
    // "Grains & Pulses".
    EXPECT_EQ(picker->highlighted(), 35);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QTRY_COMPARE(dialog->state().categoryController, QStringLiteral("Grains & Pulses"));
    // After the choice the focus goes on to the barcode by itself, so entry continues without a
    // Tab. It is polled because the picker has to close first.
    QTRY_COMPARE(focused(), child<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit")));

    // Prices: Enter from the barcode into MRP, then from one price to the next.
    key(Qt::Key_Return);
    keys(QStringLiteral("150"));
    key(Qt::Key_Return);
    keys(QStringLiteral("140"));
    key(Qt::Key_Return);
    keys(QStringLiteral("120"));
    EXPECT_EQ(dialog->state().mrpController, QStringLiteral("150"));
    EXPECT_EQ(dialog->state().sellingPriceController, QStringLiteral("140"));
    EXPECT_EQ(dialog->state().purchasePriceController, QStringLiteral("120"));
    // The selling price is used and not the higher MRP: (140 - 120) / 140 is about 14.3%, a profit
    // of 20.
    EXPECT_EQ(labelText(dialog, QStringLiteral("profitMarginLabel")), QStringLiteral("14.3% (+₹20)"));

    // Stock, then Enter saves (the grocery form tracks batches in its details section).
    auto *stock = child<QLineEdit>(dialog, QStringLiteral("stockLineEdit"));
    for (int i = 0; i < 12 && focused() != stock; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), stock);
    keys(QStringLiteral("25"));
    EXPECT_EQ(dialog->state().stockController, QStringLiteral("25"));

    // Escape with typed input asks first; Escape again keeps editing; then Tab, Space
    // on "Discard" closes.
    key(Qt::Key_Escape);
    auto *question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    key(Qt::Key_Escape);
    QTRY_VERIFY(!question->isVisible());
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
    // Puts the focus back into the form, so the second Escape starts from a field again, whatever
    // the closed question left focused.
    stock->setFocus();
    key(Qt::Key_Escape);
    question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    auto *discard = question->findChild<QPushButton *>(QStringLiteral("discardButton"));
    // Three Tabs at most: the button has to be within easy reach, and a question without it on the
    // tab path fails at the assertion.
    for (int i = 0; i < 3 && focused() != discard; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), discard);
    key(Qt::Key_Space);
    QTRY_COMPARE(closed, 1);
    // The host goes while the router is still alive, because the router's view sits in the host's
    // layout and the dialog's callbacks lead back to the router.
    host.reset();
    // Shortcuts and session are shared by the whole process, so both are cleared for the tests
    // that follow.
    KeyboardShortcutService::instance().resetForTesting();
    AuthSession::setInstance(nullptr);
}

// Every picture of the item dialog, taken under make screenshots; under make test the
// same states must show their title and key texts, so a blank render fails.
TEST_F(AddItemDialogTest, Screenshots)
{
    // Each row fixes the store type, mode and width of a picture, and the texts that must be
    // visible in it. The 719 and 720 rows capture both sides of the layout switch.
    struct Shot
    {
        const char *name;
        const char *businessType;
        AddItemMode mode;
        bool edit;
        int width;
        std::initializer_list<const char *> texts;
    } shots[] = {
        { "item_chooser_wide", "Retail & Grocery", AddItemMode::select, false, 1280, { "Add Item", "Manual Entry" } },
        { "item_chooser_narrow", "Retail & Grocery", AddItemMode::select, false, 719, { "Add Item", "Manual Entry" } },
        { "item_form_grocery_720", "Retail & Grocery", AddItemMode::manual, false, 720,
            { "Add Item", "Grocery / Product Name", "GST Tax Slab", "With GST (Incl.)", "Save Item" } },
        { "item_form_grocery_719", "Retail & Grocery", AddItemMode::manual, false, 719,
            { "Add Item", "Grocery / Product Name", "Save Item" } },
        { "item_form_pharmacy", "Pharmacy & Medical", AddItemMode::manual, false, 1280, { "Add Item", "Save Item" } },
        { "item_form_electronics", "Electronics & Mobile", AddItemMode::manual, false, 1280,
            { "Add Item", "Save Item" } },
        { "item_form_apparel", "Apparel & Garments", AddItemMode::manual, false, 1280, { "Add Item", "Save Item" } },
        { "item_form_services", "General Services", AddItemMode::manual, false, 1280, { "Add Item", "Save Item" } },
        { "item_form_edit", "Retail & Grocery", AddItemMode::manual, true, 1280, { "Basmati" } },
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        // A fresh profile per store type: a load keeps the shop's type in the preferences.
        TearDown();
        // The fixture steps are called by hand, because gtest runs them once per test and not once
        // per row. TearDown comes first, to release what the previous row or gtest's own SetUp
        // created.
        SetUp();
        startSettings(QString::fromUtf8(shot.businessType));
        for (const bool dark : { false, true }) {
            // Lives for one pass of the loop, and is created before the host so that the widgets
            // are built under the right theme.
            ScopedAppTheme theme(dark);
            showHost(shot.width, 1100, dark);
            AddItemDialog *dialog
                = open(shot.mode, shot.edit ? std::optional<Product>(riceProduct()) : std::optional<Product>());
            ASSERT_NE(dialog, nullptr);
            if (shot.mode == AddItemMode::manual && !shot.edit) {
                // The prices bring up the tax note and the margin, so the pictures show them
                // filled. An edited item already has its own prices.
                child<QLineEdit>(dialog, QStringLiteral("sellingPriceLineEdit"))->setFocus();
                type(QStringLiteral("118"));
                child<QLineEdit>(dialog, QStringLiteral("purchasePriceLineEdit"))->setFocus();
                type(QStringLiteral("95"));
            }
            // Carries out pending layout work now, so that the checks and the picture see final
            // sizes and not the ones from before typing.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            ASSERT_TRUE(dialog->content()->isVisible());
            EXPECT_FALSE(rendersBlank(dialog->content()));
            QStringList texts;
            for (const char *text : shot.texts)
                texts << QString::fromUtf8(text);
            // Compares with an empty list, so a failure prints exactly the texts that are missing.
            EXPECT_EQ(missingTexts(shownTexts(dialog), texts), QStringList());
            if (auto *unit = child<UnitPickerField>(dialog, QStringLiteral("unitPickerField"));
                unit && shot.width == 720) {
                // The unit's whole name and symbol fit a 720 wide form.
                for (const char *code : { "pcs", "kg" }) {
                    unit->setValue(QString::fromLatin1(code));
                    // The drawn text is shorter than the full one when it had to be cut, so
                    // equality means that it fits.
                    EXPECT_EQ(unit->drawnText(), unit->shownText());
                }
                // Puts the opening unit back, so the picture does not show the last value tried.
                unit->setValue(QStringLiteral("pcs"));
            }
            // The button is looked up and tested for visibility, since the chooser rows have no
            // tax tabs to measure.
            if (auto *tab = child<QPushButton>(dialog, QStringLiteral("inclusiveTaxButton")); tab && tab->isVisible()) {
                // The checked tab draws its text bold: it still fits inside the tab.
                EXPECT_FALSE(inkTouchesSides(tab)) << (tab->isChecked() ? "checked" : "unchecked");
            }
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            saveScreenshotAsShown(dialog->content(), QString::fromUtf8(shot.name) + suffix);
            // The whole form, below what the dialog's height shows at once.
            if (auto *body = child<QWidget>(dialog, QStringLiteral("itemBody")))
                saveScreenshotAsShown(body, QString::fromUtf8(shot.name) + QStringLiteral("_body") + suffix);
            // done() closes without the discard question. The prices typed above would otherwise
            // make the dialog ask and stay open into the next theme.
            dialog->done(0);
            QTest::qWait(10);
        }
    }
}
