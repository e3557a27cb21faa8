// The item form's barcode section, duplicate-item notice and store-type details section,
// on screen and in the dialog's state.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "item_dialog_test_support.h"

#include "core/models/unit_definition.h"
#include "core/presentation/scanner/barcode_scanner_sheet.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/store_adaptive_config.h"
#include "features/item_editor/domain/duplicate_name_index.h"
#include "features/item_editor/presentation/discard_changes_dialog.h"
#include "support/screenshots.h"
#include "support/widget_checks.h"

#include <QtCore/QPromise>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <stdexcept>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Sets just the fields that name matching and the stock text read. The rest keep their defaults,
// so a test that needs a barcode or SKU assigns it afterwards.
Product stocked(const QString &id, const QString &name, double stock, const QString &unit)
{
    Product product;
    product.id = id;
    product.name = name;
    product.currentStock = stock;
    product.unit = unit;
    return product;
}

// Searches below every top-level window, because the message may hang under whichever window was
// active. Returns the first visible one, and an empty string while there is none, so the result
// can be polled with QTRY_COMPARE.
QString floatingText()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *message : top->findChildren<FloatingMessage *>())
            if (message->isVisible())
                return message->text();
    return {};
}

// Builds the form's state without a dialog, so titles, validation and loose rates can be checked
// as plain values with no widgets or event loop.
AddItemDialogState newState(const QString &storeType)
{
    return AddItemDialogState(StoreAdaptiveConfig::fromType(storeType), AddItemMode::manual);
}

class ItemFormSectionsTest : public AddItemDialogTest
{
protected:
    // Code generation answers with the futures the test hands out, one per press.
    void generateWith(std::function<QFuture<QString>(const QSet<QString> &)> generator)
    {
        // An existing backend is kept, so callbacks already set on it survive and just the
        // generator is swapped. Both callers do this before opening the dialog.
        if (!backend)
            backend = std::make_shared<ItemSaveBackend>();
        backend->generateCode = std::move(generator);
    }
};

} // namespace

TEST_F(ItemFormSectionsTest, GenerateReplacesTheCodeOneGenerationAtATime)
{
    // Both layouts run inside one test body, so the fixture is rebuilt by hand. The first TearDown
    // pairs with the SetUp the framework already ran, and the last SetUp is undone by the
    // framework's own TearDown.
    for (const int width : { 1280, 700 }) {
        TearDown();
        SetUp();
        startSettings(QStringLiteral("Retail & Grocery"));
        Product coded = stocked(QStringLiteral("p1"), QStringLiteral("Sugar"), 3, QStringLiteral("kg"));
        coded.barcode = QStringLiteral("2000000000015");
        coded.sku = QStringLiteral("SKU-1");
        loadProducts(QList<Product> { coded });
        // Keeps each promise alive until it is finished by hand. A QPromise destroyed before it
        // finishes cancels its future, which would end the generation early.
        QList<std::shared_ptr<QPromise<QString>>> pending;
        QList<QSet<QString>> asked;
        // Captures this pass's two lists by reference, so it must not outlive the pass. The next
        // pass installs a new generator before it opens its dialog.
        generateWith([&pending, &asked](const QSet<QString> &known) {
            asked.append(known);
            auto promise = std::make_shared<QPromise<QString>>();
            // Started but not finished, so the dialog sees a generation that is still running
            // while the presses below are tried.
            promise->start();
            pending.append(promise);
            return promise->future();
        });
        showHost(width);
        AddItemDialog *dialog = open(AddItemMode::manual);
        ASSERT_NE(dialog, nullptr);
        auto *generate = child<QPushButton>(dialog, QStringLiteral("generateBarcodeButton"));
        ASSERT_NE(generate, nullptr);
        // Writing the state does not go through the line edit, so refreshForm follows. The text
        // gives the generated code something to replace.
        dialog->state().barcodeController = QStringLiteral("typed");
        dialog->refreshForm();

        generate->click();
        // While a code is on its way the button takes no second press, in either layout.
        EXPECT_FALSE(generate->isEnabled()) << width;
        // click() on a disabled button does nothing, so this covers the button alone. Calling
        // generateBarcode directly goes round the button and shows that the dialog itself refuses
        // a second run. One pending promise proves that both were turned away.
        generate->click();
        dialog->generateBarcode();
        ASSERT_EQ(pending.size(), 1) << width;
        // The generator is told every code already in use, the stored product's barcode as well as
        // its SKU, so it can avoid both. The text typed in the form is not among them.
        EXPECT_EQ(asked.first(), (QSet<QString> { QStringLiteral("2000000000015"), QStringLiteral("SKU-1") }));
        pending.first()->addResult(QStringLiteral("2000000000022"));
        pending.first()->finish();
        // The result reaches the form through the event loop, so the checks poll instead of
        // reading at once. The button comes back only after the future has finished.
        QTRY_COMPARE(dialog->state().barcodeController, QStringLiteral("2000000000022"));
        QTRY_VERIFY(generate->isEnabled());
        auto *field = child<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit"));
        EXPECT_EQ(field->text(), QStringLiteral("2000000000022"));

        // A second run after the first has ended shows that the block is lifted and that a
        // generated code is replaced just like a typed one.
        generate->click();
        ASSERT_EQ(pending.size(), 2);
        pending.at(1)->addResult(QStringLiteral("2000000000039"));
        pending.at(1)->finish();
        QTRY_COMPARE(field->text(), QStringLiteral("2000000000039"));
        dialog->state().barcodeController.clear();
        dialog->done(0);
    }
}

TEST_F(ItemFormSectionsTest, AFailedGenerationSaysSoAndKeepsTheField)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    generateWith([](const QSet<QString> &) {
        // This future has already failed when it is returned, so the error path runs without a
        // promise to finish. The exception's what() text becomes the part of the message after the
        // colon.
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(std::runtime_error("No free barcode was found")));
    });
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *field = child<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit"));
    field->setFocus();
    type(QStringLiteral("89012"));
    child<QPushButton>(dialog, QStringLiteral("generateBarcodeButton"))->click();
    // Waiting for the message comes first, since it shows that the failure was handled. The checks
    // after it then prove that the typed digits survived and that the busy flag was reset, so the
    // user can try again.
    QTRY_COMPARE(floatingText(), QStringLiteral("Failed to generate barcode: No free barcode was found"));
    EXPECT_EQ(field->text(), QStringLiteral("89012"));
    EXPECT_FALSE(dialog->state().isGeneratingBarcode);
    EXPECT_TRUE(child<QPushButton>(dialog, QStringLiteral("generateBarcodeButton"))->isEnabled());
}

TEST_F(ItemFormSectionsTest, AScanReplacesTheCodeAndAClosedSheetChangesNothing)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *field = child<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit"));
    field->setFocus();
    type(QStringLiteral("111"));
    auto *scan = child<QPushButton>(dialog, QStringLiteral("scanBarcodeButton"));
    scan->setFocus();
    press(Qt::Key_Space);
    auto *sheet = shown<BarcodeScannerSheet>();
    ASSERT_NE(sheet, nullptr);
    // The sheet may be deleted once it closes, so it is watched through a QPointer, which turns
    // null in that case. The wait accepts either a deleted or a hidden sheet.
    QPointer<BarcodeScannerSheet> closing(sheet);
    sheet->reject();
    QTRY_VERIFY(!closing || !closing->isVisible());
    // That nothing happens cannot be polled for, so the event loop runs for a moment. A late
    // result from the closed sheet would arrive here and alter the field before the check.
    QTest::qWait(20);
    EXPECT_EQ(field->text(), QStringLiteral("111"));

    scan->click();
    // Each press opens a sheet of its own, so the pointer is fetched again; the earlier one may
    // dangle.
    sheet = shown<BarcodeScannerSheet>();
    ASSERT_NE(sheet, nullptr);
    // Feeds a code in as if the camera had read it. The result must be the scanned digits alone,
    // not "111" with the digits appended.
    EXPECT_TRUE(sheet->handleDetectedCode(QStringLiteral("8901030865278")));
    QTRY_COMPARE(field->text(), QStringLiteral("8901030865278"));
    EXPECT_EQ(dialog->state().barcodeController, QStringLiteral("8901030865278"));
}

TEST_F(ItemFormSectionsTest, PreviewAndClearOnlyOnWideScreensWithACode)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(700);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    dialog->state().barcodeController = QStringLiteral("8901030865278");
    dialog->refreshForm();
    // The narrow layout does not create these two buttons at all, even with a code present. The
    // wide layout below creates them and toggles their visibility, hence nullptr here and
    // isVisible() there.
    EXPECT_EQ(child<QToolButton>(dialog, QStringLiteral("previewBarcodeButton")), nullptr);
    EXPECT_EQ(child<QToolButton>(dialog, QStringLiteral("clearBarcodeButton")), nullptr);
    EXPECT_EQ(
        child<QPushButton>(dialog, QStringLiteral("generateBarcodeButton"))->text(), QStringLiteral("⟨/⟩  Generate"));
    dialog->state().barcodeController.clear();
    dialog->done(0);

    showHost(1280);
    dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *preview = child<QToolButton>(dialog, QStringLiteral("previewBarcodeButton"));
    auto *clear = child<QToolButton>(dialog, QStringLiteral("clearBarcodeButton"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isVisible());
    auto *field = child<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit"));
    field->setFocus();
    // These two blanks stay in the field and the digits typed next follow them, so the state ends
    // up holding "  4006381333931 ". Whether a preview is offered depends on the trimmed text.
    type(QStringLiteral("  "));
    EXPECT_FALSE(preview->isVisible()) << "a blank code offers no preview";
    type(QStringLiteral("4006381333931 "));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(clear->isVisible());
    // type() sends its keys to the focused widget, so focus has to move before each field is
    // filled.
    child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"))->setFocus();
    type(QStringLiteral(" Pen "));
    child<QLineEdit>(dialog, QStringLiteral("sellingPriceLineEdit"))->setFocus();
    type(QStringLiteral("abc"));
    preview->setFocus();
    press(Qt::Key_Space);
    ASSERT_EQ(previews.size(), 1);
    // The preview gets trimmed values: the code without its blanks, and "Pen" from " Pen ". The
    // state keeps the code exactly as typed, as the comparison with the blanks further down shows.
    EXPECT_EQ(previews.first().code, QStringLiteral("4006381333931"));
    EXPECT_EQ(previews.first().currencySymbol, QStringLiteral("₹"));
    EXPECT_EQ(previews.first().price, std::nullopt) << "a price that is no number prints no price line";
    EXPECT_EQ(previews.first().productName, QStringLiteral("Pen"));
    EXPECT_EQ(dialog->state().barcodeController, QStringLiteral("  4006381333931 "));
    // Clearing empties the field and hides both buttons together, since both depend on there being
    // a code.
    clear->click();
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(preview->isVisible());
}

TEST(DuplicateNameIndexTest, MatchesWholeNamesIgnoringCaseAndBlanksFirstInListOrder)
{
    // Items "b" and "c" have the same name once case and outer blanks are ignored, so they test
    // which one wins. Item "e" has a one-letter name, which must not match even when typed
    // exactly.
    const QList<Product> products { stocked(QStringLiteral("a"), QStringLiteral("Tea 250g"), 1, QStringLiteral("pcs")),
        stocked(QStringLiteral("b"), QStringLiteral("  Parle-G Biscuit "), 12, QStringLiteral("packet")),
        stocked(QStringLiteral("c"), QStringLiteral("parle-g biscuit"), 4, QStringLiteral("pcs")),
        stocked(QStringLiteral("d"), QStringLiteral("Ox"), 2.5, QStringLiteral("kg")),
        stocked(QStringLiteral("e"), QStringLiteral("O"), 1, QStringLiteral("kg")) };
    DuplicateNameIndex index;
    const struct
    {
        // The typed text is trimmed and compared whole. "parle-g" is only the start of a name and
        // "Parle-G Biscuits" is one letter too long, so neither matches. "ox" is long enough at
        // two letters, while " o " trims to one letter and finds nothing although "O" is in the
        // list.
        const char *typed;
        const char *id; // empty: no match
    } cases[] = { { "PARLE-G BISCUIT  ", "b" }, { "parle-g", "" }, { "Parle-G Biscuits", "" }, { "ox", "d" },
        { " o ", "" }, { "", "" }, { "tea 250g", "a" } };
    for (const auto &row : cases) {
        const std::optional<Product> match = index.find(QString::fromUtf8(row.typed), products);
        // An absent match is turned into an empty id, so one comparison covers both the rows that
        // match and those that do not.
        EXPECT_EQ(match ? match->id : QString(), QString::fromUtf8(row.id)) << row.typed;
    }
    // A new list from the holder is indexed again.
    QList<Product> changed = products;
    // The same index object is used again on purpose. If it still answered from the first list it
    // would return "d"; the item put in front must win instead.
    changed.prepend(stocked(QStringLiteral("z"), QStringLiteral("Ox"), 0, QStringLiteral("kg")));
    EXPECT_EQ(index.find(QStringLiteral("OX"), changed)->id, QStringLiteral("z"));
    // The stock text has at least one decimal, so whole numbers gain ".0" and 2.5 stays as it is.
    EXPECT_EQ(DuplicateNameIndex::stockText(12), QStringLiteral("12.0"));
    EXPECT_EQ(DuplicateNameIndex::stockText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(DuplicateNameIndex::stockText(0), QStringLiteral("0.0"));
}

TEST_F(ItemFormSectionsTest, TheDuplicateNoticeNamesTheStoredItem)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    // Both names are equal apart from case, so the first in the list decides what the notice says:
    // 12 kg of "Sugar 1kg", not 3 pcs of the other.
    const QList<Product> products { stocked(QStringLiteral("p-sugar"), QStringLiteral("Sugar 1kg"), 12,
                                        QStringLiteral("kg")),
        stocked(QStringLiteral("p-sugar-2"), QStringLiteral("sugar 1KG"), 3, QStringLiteral("pcs")) };
    // Before the products load there is no notice.
    loadProducts(std::nullopt);
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *name = child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"));
    auto *notice = child<QWidget>(dialog, QStringLiteral("duplicateNotice"));
    ASSERT_NE(notice, nullptr);
    name->setFocus();
    type(QStringLiteral("  SUGAR 1kg "));
    EXPECT_FALSE(notice->isVisible());
    dialog->state().nameController.clear();
    dialog->done(0);

    loadProducts(products);
    for (const int width : { 1280, 700 }) {
        showHost(width);
        dialog = open(AddItemMode::manual);
        ASSERT_NE(dialog, nullptr);
        name = child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"));
        notice = child<QWidget>(dialog, QStringLiteral("duplicateNotice"));
        name->setFocus();
        // The name is typed in two parts to pass through the one-letter state. Together they give
        // "SUGAR 1kg ", which matches after trimming and ignoring case.
        type(QStringLiteral("S"));
        EXPECT_FALSE(notice->isVisible()) << "one letter never matches";
        type(QStringLiteral("UGAR 1kg "));
        ASSERT_TRUE(notice->isVisible()) << width;
        // The accessible name carries the whole sentence. It quotes the stored spelling, not the
        // typed one, and shows the stock of 12 as "12.0".
        EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("duplicateNoticeLabel"))->accessibleName(),
            QStringLiteral("Existing Item: \"Sugar 1kg\" already exists in inventory (12.0 kg in stock). To add stock "
                           "or a new batch to this item, use Quick Restock."));
        // On narrow screens it sits between the name and the category, on wide ones below both.
        const int noticeTop = notice->mapTo(dialog, QPoint()).y();
        const int categoryTop = child<QWidget>(dialog, QStringLiteral("categoryComboBox"))->mapTo(dialog, QPoint()).y();
        // The order flips at a width of 720. At 700 the notice must lie above the category, and at
        // 1280 it must not, so one comparison serves both passes.
        EXPECT_EQ(noticeTop < categoryTop, width < 720) << width;
        // The text becomes "SUGAR 1kg x", no longer a whole stored name, so the notice has to go
        // away while typing continues.
        type(QStringLiteral("x"));
        EXPECT_FALSE(notice->isVisible());
        dialog->state().nameController.clear();
        dialog->done(0);
    }

    // Editing that very item shows none.
    showHost(1280);
    // The edited item is the first match for its own name and is left out. The list also holds
    // "p-sugar-2" under the same name, and the notice stays hidden all the same.
    dialog = open(AddItemMode::manual, products.first());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(child<QWidget>(dialog, QStringLiteral("duplicateNotice"))->isVisible());
}

TEST_F(ItemFormSectionsTest, RestockThisAsksBeforeDroppingTheFormThenRestocks)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    loadProducts(
        QList<Product> { stocked(QStringLiteral("p-dal"), QStringLiteral("Toor Dal"), 4, QStringLiteral("kg")) });
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"))->setFocus();
    type(QStringLiteral("toor dal"));
    auto *restock = child<QPushButton>(dialog, QStringLiteral("restockThisButton"));
    ASSERT_TRUE(restock->isVisible());
    // The button is pressed by keyboard first and with click() the second time, so both ways lead
    // to the question.
    restock->setFocus();
    press(Qt::Key_Space);
    auto *question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(QStringLiteral("keepEditingButton"))->click();
    QTRY_VERIFY(!question->isVisible());
    // Gives a wrongly queued close or restock time to show up before the checks that nothing
    // happened.
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(restocked.isEmpty());

    restock->click();
    // The question is fetched anew, because this press opens another one and the first has been
    // dismissed.
    question = shown<DiscardChangesDialog>();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
    // The dialog has to be closed before the restock request is read. The list must then hold the
    // stored item's id exactly once, so the earlier "keep editing" answer left nothing behind.
    QTRY_COMPARE(closed, 1);
    EXPECT_EQ(restocked, QStringList { QStringLiteral("p-dal") });
}

TEST(StoreDetailsTest, TitlesFollowPharmacyModeAndStoreType)
{
    const struct
    {
        // Three things lead to the pharmacy variant: the store type, a medicine category, or
        // packaging switched on in another kind of store. The unit alters just the title there,
        // since "strip" adds "& Strip" to it. The other store types each have one variant and one
        // title.
        const char *store;
        const char *unit;
        const char *category;
        bool packaging;
        DetailsVariant variant;
        const char *title;
    } cases[] = {
        { "Pharmacy & Medical", "strip", "", false, DetailsVariant::pharmacy, "Pharmacy, Batch & Strip Details" },
        { "Pharmacy & Medical", "bottle", "", false, DetailsVariant::pharmacy, "Pharmacy & Batch Details" },
        { "Retail & Grocery", "pcs", "Medicine", false, DetailsVariant::pharmacy, "Pharmacy & Batch Details" },
        { "Retail & Grocery", "pcs", "", true, DetailsVariant::pharmacy, "Pharmacy & Batch Details" },
        { "Electronics & Mobile", "pcs", "", false, DetailsVariant::electronics, "Electronics & Device Details" },
        { "Apparel & Garments", "pcs", "", false, DetailsVariant::apparel, "Apparel Size, Color & Style Details" },
        { "General Services", "job", "", false, DetailsVariant::services, "Service, SAC Code & Warranty Details" },
        { "Retail & Grocery", "pcs", "", false, DetailsVariant::grocery, "Grocery Batch, Expiry & Wholesale Details" },
    };
    for (const auto &row : cases) {
        AddItemDialogState state = newState(QString::fromUtf8(row.store));
        state.selectedUnit = QString::fromUtf8(row.unit);
        // The category is written only for a row that names one. Otherwise the state keeps the
        // category it started with instead of being forced to blank.
        if (*row.category)
            state.categoryController = QString::fromUtf8(row.category);
        state.enableSecondaryUnit = row.packaging;
        EXPECT_EQ(state.detailsVariant(), row.variant) << row.store << " " << row.unit;
        EXPECT_EQ(state.detailsTitle(), QString::fromUtf8(row.title)) << row.store << " " << row.unit;
    }
}

TEST(StoreDetailsTest, PackQuantitiesAreCheckedForNewItemsOnly)
{
    const struct
    {
        // Each refused row breaks a different rule: equal units, a quantity of 1, a quantity
        // without a sub-unit, and a pair such as kg and g that already has a fixed conversion. The
        // last two rows pass, and the final one shows that the quantity may stay blank even when a
        // sub-unit is chosen.
        const char *unit;
        const char *subUnit;
        const char *conversion;
        const char *message; // empty: accepted
    } cases[] = {
        { "pcs", "pcs", "10", "Stock unit and sub-unit must be different." },
        { "strip", "tablet", "1", "Enter a finite pack quantity greater than 1, or leave it blank." },
        { "strip", "", "10", "Choose the contained/sub-unit before entering a pack quantity." },
        { "kg", "g", "1000", "These units already have a standard conversion. Leave pack quantity blank." },
        { "strip", "tablet", "10", "" },
        { "strip", "tablet", "", "" },
    };
    for (const auto &row : cases) {
        AddItemDialogState state = newState(QStringLiteral("Pharmacy & Medical"));
        state.nameController = QStringLiteral("Paracetamol");
        state.selectedUnit = QString::fromUtf8(row.unit);
        state.enableSecondaryUnit = true;
        state.secondaryUnitController = QString::fromUtf8(row.subUnit);
        state.conversionRateController = QString::fromUtf8(row.conversion);
        QString found;
        // Validation covers the whole form, so errors for other fields are skipped. With no error
        // on this field the text stays empty, which is how the table marks an accepted row.
        for (const FieldError &error : state.validate())
            if (error.field == QLatin1String("conversionRate"))
                found = error.message;
        EXPECT_EQ(found, QString::fromUtf8(row.message)) << row.unit << " " << row.subUnit << " " << row.conversion;
    }
    // An edited item's pack stays as stored, checked or not.
    Product stored;
    stored.id = QStringLiteral("p-rx");
    stored.name = QStringLiteral("Crocin");
    stored.unit = QStringLiteral("strip");
    AddItemDialogState edit(
        StoreAdaptiveConfig::fromType(QStringLiteral("Pharmacy & Medical")), AddItemMode::manual, stored);
    // On a new item a quantity of 1 with no sub-unit would be refused. Here the state was built
    // from a stored product, so the same input must raise no error on this field.
    edit.conversionRateController = QStringLiteral("1");
    edit.secondaryUnitController.clear();
    for (const FieldError &error : edit.validate())
        EXPECT_NE(error.field, QStringLiteral("conversionRate")) << error.message.toStdString();
    EXPECT_FALSE(edit.showsAddPackaging());
}

TEST(StoreDetailsTest, LooseRateOfOneSubUnit)
{
    const struct
    {
        // The rate is the MRP divided by the pack quantity. 120 / 10 gives a whole 12 and is shown
        // without decimals, while 125 / 10 gives 12.5 and is shown as 12.50. A quantity of 1 or
        // none asks for a verified quantity instead. An MRP that is no number counts as 0, giving
        // ₹0.
        const char *mrp;
        const char *conversion;
        const char *text;
    } cases[] = { { "120", "10", "₹12 / tablet" }, { "125", "10", "₹12.50 / tablet" },
        { "120", "1", "Enter the verified quantity to calculate" },
        { "120", "", "Enter the verified quantity to calculate" }, { "abc", "10", "₹0 / tablet" } };
    for (const auto &row : cases) {
        AddItemDialogState state = newState(QStringLiteral("Pharmacy & Medical"));
        state.mrpController = QString::fromUtf8(row.mrp);
        state.conversionRateController = QString::fromUtf8(row.conversion);
        state.secondaryUnitController = QStringLiteral("tablet");
        EXPECT_EQ(state.looseRateText(QStringLiteral("₹")), QString::fromUtf8(row.text))
            << row.mrp << "/" << row.conversion;
    }
    // With no sub-unit chosen the texts fall back to the words "sub-unit", but the rate is still
    // worked out: 50 / 4 = 12.50. Once a sub-unit is set, its name is added to the field's label.
    AddItemDialogState state = newState(QStringLiteral("Pharmacy & Medical"));
    state.secondaryUnitController.clear();
    state.mrpController = QStringLiteral("50");
    state.conversionRateController = QStringLiteral("4");
    EXPECT_EQ(state.looseRateText(QStringLiteral("₹")), QStringLiteral("₹12.50 / sub-unit"));
    EXPECT_EQ(state.looseRateLabel(), QStringLiteral("Loose Rate / Sub-Unit"));
    EXPECT_EQ(state.subUnitLabel(), QStringLiteral("Sub-Unit (Loose Sale)"));
    state.secondaryUnitController = QStringLiteral("tablet");
    EXPECT_EQ(state.subUnitLabel(), QStringLiteral("Sub-Unit (Loose Sale · tablet)"));
}

TEST_F(ItemFormSectionsTest, GroceryPackagingTurnsThePharmacyVariantOnUntilRemoved)
{
    startSettings(QStringLiteral("Retail & Grocery"));
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *title = child<QLabel>(dialog, QStringLiteral("detailsSectionTitleLabel"));
    EXPECT_EQ(title->text(), QStringLiteral("Grocery Batch, Expiry & Wholesale Details"));
    EXPECT_TRUE(child<QWidget>(dialog, QStringLiteral("groceryWholesaleLineEdit"))->isVisible());
    // Set in the state alone, without a refresh. The check at the end finds it in the line edit,
    // so the value has to get there through the refreshes that the packaging changes cause, even
    // though the field is hidden in between.
    dialog->state().wholesalePriceController = QStringLiteral("90");
    auto *packaging = child<QCheckBox>(dialog, QStringLiteral("secondaryUnitCheckBox"));
    packaging->setFocus();
    // Ticking the box switches the whole section at once: the title changes, the packaging fields
    // appear and the grocery wholesale field is hidden.
    press(Qt::Key_Space);
    EXPECT_EQ(title->text(), QStringLiteral("Pharmacy & Batch Details"));
    auto *remove = child<QPushButton>(dialog, QStringLiteral("removePackagingButton"));
    EXPECT_TRUE(remove->isVisible());
    EXPECT_TRUE(child<QWidget>(dialog, QStringLiteral("conversionRateLineEdit"))->isVisible());
    EXPECT_FALSE(child<QWidget>(dialog, QStringLiteral("groceryWholesaleLineEdit"))->isVisible());
    // Removing the packaging takes back everything the tick did, including the flag in the state,
    // so the store's own variant returns.
    remove->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(title->text(), QStringLiteral("Grocery Batch, Expiry & Wholesale Details"));
    // A hidden field keeps its text.
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("groceryWholesaleLineEdit"))->text(), QStringLiteral("90"));
    EXPECT_FALSE(dialog->state().enableSecondaryUnit);
}

TEST_F(ItemFormSectionsTest, PharmacyPacksOnScreen)
{
    startSettings(QStringLiteral("Pharmacy & Medical"));
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    // A reference, not a copy: the later steps change the open dialog's state through it, so it
    // may be used only while the dialog lives.
    AddItemDialogState &state = dialog->state();
    // A unit other than "strip" makes packaging optional, so the form starts with the button that
    // adds it and the block hidden.
    state.onUnitChosen(QStringLiteral("pcs"));
    dialog->refreshForm();
    auto *add = child<QPushButton>(dialog, QStringLiteral("addPackagingButton"));
    ASSERT_TRUE(add->isVisible());
    EXPECT_FALSE(child<QWidget>(dialog, QStringLiteral("packagingBlock"))->isVisible());
    add->setFocus();
    press(Qt::Key_Space);
    // Adding the packaging leaves "pcs" as the sub-unit, the same as the stock unit. The refused
    // save further down relies on this. Focus also moves to the quantity, so typing can start
    // there.
    EXPECT_EQ(state.secondaryUnit(), QStringLiteral("pcs"));
    auto *conversion = child<QLineEdit>(dialog, QStringLiteral("conversionRateLineEdit"));
    ASSERT_TRUE(conversion->isVisible());
    EXPECT_EQ(focused(), conversion);
    // 10 is a valid quantity by itself, so the error after the save can only come from the two
    // equal units.
    type(QStringLiteral("10"));
    child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"))->setFocus();
    type(QStringLiteral("Cotton roll"));
    child<QPushButton>(dialog, QStringLiteral("primaryButton"))->click();
    // A refused save submits nothing, shows the reason beside the quantity and brings the focus
    // back there from wherever it was.
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(labelText(dialog, QStringLiteral("conversionRateErrorLabel")),
        QStringLiteral("Stock unit and sub-unit must be different."));
    EXPECT_EQ(focused(), conversion);

    // A strip shows its packaging rows without "Remove".
    state.onUnitChosen(QStringLiteral("strip"));
    state.secondaryUnitController = QStringLiteral("tablet");
    state.mrpController = QStringLiteral("120");
    dialog->refreshForm();
    EXPECT_EQ(labelText(dialog, QStringLiteral("detailsSectionTitleLabel")),
        QStringLiteral("Pharmacy, Batch & Strip Details"));
    EXPECT_FALSE(child<QWidget>(dialog, QStringLiteral("removePackagingButton"))->isVisible());
    // The 10 typed earlier is still the pack quantity after the unit changed, so the rate is 120 /
    // 10 = 12.
    EXPECT_EQ(labelText(dialog, QStringLiteral("looseRateValueLabel")), QStringLiteral("₹12 / tablet"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("conversionRateLabel")), QStringLiteral("Units per Strip"));
    dialog->state().nameController.clear();
}

TEST_F(ItemFormSectionsTest, AnEditedPharmacyItemShowsItsPackReadOnly)
{
    startSettings(QStringLiteral("Pharmacy & Medical"));
    showHost(1280);
    // Starts from the ready-made product of the test support and changes what makes it a pharmacy
    // item sold by the strip.
    Product stored = riceProduct();
    stored.name = QStringLiteral("Crocin 500");
    stored.category = QStringLiteral("Tablets");
    stored.unit = QStringLiteral("strip");
    AddItemDialog *dialog = open(AddItemMode::manual, stored);
    ASSERT_NE(dialog, nullptr);
    auto *conversion = child<QLineEdit>(dialog, QStringLiteral("conversionRateLineEdit"));
    ASSERT_TRUE(conversion->isVisible());
    // The pack stays visible but cannot be changed on an item that already exists, and no button
    // offers to add another.
    EXPECT_TRUE(conversion->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(dialog, QStringLiteral("subUnitLineEdit"))->isReadOnly());
    EXPECT_FALSE(child<QWidget>(dialog, QStringLiteral("addPackagingButton"))->isVisible());
}

TEST_F(ItemFormSectionsTest, ApparelSizeChipsAndTheServiceCode)
{
    startSettings(QStringLiteral("Apparel & Garments"));
    showHost(1280);
    AddItemDialog *dialog = open(AddItemMode::manual);
    ASSERT_NE(dialog, nullptr);
    auto *size = child<QLineEdit>(dialog, QStringLiteral("sizeLineEdit"));
    size->setFocus();
    // The chip is picked by the trimmed text, so " M " must still tick "M".
    type(QStringLiteral(" M "));
    QStringList chosen;
    // All chips share one object name, so they are told apart by their text. Collecting every
    // ticked one also proves that no second chip is ticked along with "M".
    for (auto *chip : dialog->findChildren<QPushButton *>(QStringLiteral("sizeChipButton")))
        if (chip->isChecked())
            chosen << chip->text();
    EXPECT_EQ(chosen, QStringList { QStringLiteral("M") });
    // A chip replaces the typed size instead of adding to it, so the field ends up as "XL" alone.
    for (auto *chip : dialog->findChildren<QPushButton *>(QStringLiteral("sizeChipButton")))
        if (chip->text() == QLatin1String("XL"))
            chip->click();
    EXPECT_EQ(size->text(), QStringLiteral("XL"));
    dialog->state().sizeController.clear();
    dialog->done(0);

    // The second half needs another store type, so the fixture is rebuilt. The old dialog pointer
    // is not used again until a new dialog is assigned to it.
    TearDown();
    SetUp();
    startSettings(QStringLiteral("General Services"));
    showHost(1280);
    Product service = riceProduct();
    service.name = QStringLiteral("AC Repair");
    service.category = QStringLiteral("Repair");
    // A service keeps its SAC code in the product's batch number, so the value set here has to
    // appear in the SAC field.
    service.batchNumber = QStringLiteral("998719");
    dialog = open(AddItemMode::manual, service);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("sacCodeLineEdit"))->text(), QStringLiteral("998719"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("sacCodeLabel")), QStringLiteral("SAC / Service Code"));
}

TEST_F(ItemFormSectionsTest, Screenshots)
{
    struct Shot
    {
        const char *name;
        const char *businessType;
        int width;
        // Runs on the open dialog's state before the refresh, so it can call the state's own
        // methods as well as set its texts.
        std::function<void(AddItemDialogState &)> fill;
        QStringList shows; // texts the form shows for it
    };
    const Shot shots[] = {
        { "item_details_pharmacy_strip", "Pharmacy & Medical", 1280,
            [](AddItemDialogState &state) {
                state.onUnitChosen(QStringLiteral("strip"));
                state.secondaryUnitController = QStringLiteral("tablet");
                state.mrpController = QStringLiteral("125");
                state.conversionRateController = QStringLiteral("10");
                state.batchNumberController = QStringLiteral("B-2207");
            },
            { QStringLiteral("Salt / Composition / Rack No."), QStringLiteral("B-2207") } },
        { "item_details_pharmacy_narrow", "Pharmacy & Medical", 700,
            [](AddItemDialogState &state) {
                // The unit is chosen before the packaging is added, the same order a user follows
                // on screen.
                state.onUnitChosen(QStringLiteral("pcs"));
                state.addPackaging();
            },
            { QStringLiteral("Salt / Composition / Rack No."), QStringLiteral("Secondary Packaging / Conversion") } },
        { "item_details_electronics", "Electronics & Mobile", 1280, [](AddItemDialogState &) {},
            { QStringLiteral("IMEI / Serial Number"), QStringLiteral("Warranty") } },
        { "item_details_apparel", "Apparel & Garments", 1280,
            [](AddItemDialogState &state) { state.sizeController = QStringLiteral("M"); },
            { QStringLiteral("Size"), QStringLiteral("Color / Shade") } },
        { "item_details_services", "General Services", 1280, [](AddItemDialogState &) {},
            { QStringLiteral("SAC / Service Code") } },
        { "item_details_grocery", "Retail & Grocery", 1280, [](AddItemDialogState &) {},
            { QStringLiteral("Barcode"), QStringLiteral("GST Tax Slab") } },
        { "item_duplicate_notice_wide", "Retail & Grocery", 1280,
            [](AddItemDialogState &state) {
                state.nameController = QStringLiteral("basmati rice 5kg");
                // The code makes the preview and clear buttons appear in the wide picture too.
                state.barcodeController = QStringLiteral("8901030865278");
            },
            { QStringLiteral("basmati rice 5kg") } },
        { "item_duplicate_notice_narrow", "Retail & Grocery", 700,
            [](AddItemDialogState &state) { state.nameController = QStringLiteral("Basmati Rice 5KG"); },
            { QStringLiteral("Basmati Rice 5KG") } },
    };
    // The stored product is loaded for every shot, but just the two notice shots type a name to
    // set against it.
    Product stored = riceProduct();
    stored.currentStock = 12;
    stored.unit = QStringLiteral("bag");
    for (const Shot &shot : shots) {
        // Every shot has its own store type, so each starts from a fresh fixture. The light and
        // dark passes then share it and reopen the dialog.
        TearDown();
        SetUp();
        startSettings(QString::fromUtf8(shot.businessType));
        loadProducts(QList<Product> { stored });
        for (const bool dark : { false, true }) {
            // Created before the host and the dialog, so both are built under this theme. It lasts
            // until the end of the pass, after the dialog has been closed.
            ScopedAppTheme theme(dark);
            showHost(shot.width, 1100, dark);
            AddItemDialog *dialog = open(AddItemMode::manual);
            ASSERT_NE(dialog, nullptr);
            shot.fill(dialog->state());
            dialog->refreshForm();
            // Delivers the layout requests still queued for all widgets, so sizes and positions
            // have settled before the texts are checked and the picture is taken.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            auto *body = child<QWidget>(dialog, QStringLiteral("itemBody"));
            ASSERT_NE(body, nullptr);
            // Checked before saving but without stopping, so a form that lacks a text still leaves
            // a picture to look at. Eight shots in two themes give sixteen pictures, with names
            // such as "item_details_apparel_dark".
            EXPECT_TRUE(showsTexts(body, shot.shows)) << shot.name;
            saveScreenshotAsShown(body, QString::fromUtf8(shot.name) + suffix);
            dialog->done(0);
            // Lets the event loop handle what closing the dialog has queued before the next pass
            // shows its host.
            QTest::qWait(10);
        }
    }
}
