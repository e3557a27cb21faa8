// The item form by keyboard alone: the arrow grid, the field chain, the GST selector's
// Left and Right, held keys and the save at the end of the chain.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "item_dialog_test_support.h"

#include "core/presentation/item_editor/unit_picker_field.h"
#include "features/item_editor/presentation/manual_item_form.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Sends key presses to a real item dialog and checks where the focus lands and what changed in the
// dialog's state. openForm() has to run before the form is touched, because the helpers here read
// the dialog it stores. A usual step puts the focus on a field by its short name, calls press()
// and compares focusedName() with the expected name; field() adds the widget suffix to such a name
// and focusedName() takes it off again. Saves only reach the fixture's list, where the tests count
// them.
class ItemFormKeysTest : public AddItemDialogTest
{
protected:
    // Settings and host come first because open() hands both to the dialog. The width decides
    // whether the barcode buttons belong to the arrow grid. The result is null if the dialog never
    // became visible, so the tests assert it before going on.
    AddItemDialog *openForm(const QString &businessType, int width = 1280, std::optional<Product> product = {})
    {
        startSettings(businessType);
        showHost(width);
        const bool editing = product.has_value();
        dialog = open(AddItemMode::manual, std::move(product));
        if (dialog && !editing) {
            // A name, so that a save at the end of the chain passes the form's checks.
            dialog->state().nameController = QStringLiteral("Test item");
            // The name was written to the state and not typed, so the form has to be brought in
            // line with it. An edited product skips this and keeps its own name.
            dialog->refreshForm();
        }
        return dialog;
    }

    // The form's control by its short name ("unit" is the unit picker).
    QWidget *field(const QString &name) const
    {
        // The picker is made of several parts, so the part that takes the keys is returned; only
        // that one can be compared with the focus widget.
        if (name == QLatin1String("unit"))
            return child<UnitPickerField>(dialog, QStringLiteral("unitPickerField"))->focusTarget();
        // The suffixes are tried in this order and the first widget found wins, so "gst" gives
        // gstComboBox. A name with no such widget gives null.
        for (const char *suffix : { "LineEdit", "ComboBox", "Button", "CheckBox" })
            if (auto *found = child<QWidget>(dialog, name + QString::fromLatin1(suffix)))
                return found;
        return nullptr;
    }

    QString focusedName() const
    {
        QWidget *now = focused();
        if (!now)
            return QStringLiteral("<none>");
        // Compared as a widget, because field() does not find the unit by the suffix rule and its
        // object name need not yield "unit".
        if (now == field(QStringLiteral("unit")))
            return QStringLiteral("unit");
        QString name = now->objectName();
        // Cuts the suffix by its length: scanBarcodeButton loses the 6 letters of Button and
        // becomes scanBarcode.
        for (const char *suffix : { "LineEdit", "ComboBox", "Button", "CheckBox" })
            if (name.endsWith(QString::fromLatin1(suffix)))
                name.chop(static_cast<int>(qstrlen(suffix)));
        return name;
    }

    ManualItemForm *form() const { return dialog->findChild<ManualItemForm *>(); }

    // Lists the form's own chain in its order, so a test can compare the whole path at once
    // instead of pressing through it. Only two suffixes are removed, so a button or check box in
    // the chain would show its full name.
    QStringList chain() const
    {
        QStringList names;
        for (QWidget *entry : form()->fieldChain()) {
            QString name = entry == field(QStringLiteral("unit")) ? QStringLiteral("unit") : entry->objectName();
            name.remove(QStringLiteral("LineEdit")).remove(QStringLiteral("ComboBox"));
            names << name;
        }
        return names;
    }

    // Set by openForm() and not owned here: the host window deletes it in TearDown().
    AddItemDialog *dialog = nullptr;
};

// One key press with its start and expected end, both as short names for field(). Where the two
// are equal, the key must leave the focus where it is.
struct GridMove
{
    const char *from;
    int key;
    const char *to;
};

// Used only in failure messages; a key not listed is shown as its number.
QString keyName(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_PageUp:
        return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PageDown");
    default:
        return QString::number(key);
    }
}

} // namespace

// The moves are not mirror images: Down from scanBarcode goes to mrp, yet Up from sellingPrice
// goes to scanBarcode. PageUp and PageDown act like Up and Down where they are listed. Left and
// Right have no rows for gst, since there they change the tax and do not move.
TEST_F(ItemFormKeysTest, EveryGridMoveOnAWideForm)
{
    // Empty fields: the caret is at both ends, so Left and Right always leave.
    const GridMove moves[] = {
        { "name", Qt::Key_Right, "category" },
        { "name", Qt::Key_Down, "barcode" },
        { "name", Qt::Key_PageDown, "barcode" },
        { "name", Qt::Key_Up, "name" },
        { "name", Qt::Key_Left, "name" },
        { "category", Qt::Key_Left, "name" },
        { "category", Qt::Key_Up, "name" },
        { "category", Qt::Key_Down, "scanBarcode" },
        { "barcode", Qt::Key_Left, "name" },
        { "barcode", Qt::Key_Right, "scanBarcode" },
        { "barcode", Qt::Key_Up, "name" },
        { "barcode", Qt::Key_Down, "mrp" },
        { "scanBarcode", Qt::Key_Left, "barcode" },
        { "scanBarcode", Qt::Key_Right, "generateBarcode" },
        { "scanBarcode", Qt::Key_Up, "category" },
        { "scanBarcode", Qt::Key_Down, "mrp" },
        { "generateBarcode", Qt::Key_Left, "scanBarcode" },
        { "generateBarcode", Qt::Key_Up, "category" },
        { "generateBarcode", Qt::Key_Down, "purchasePrice" },
        { "mrp", Qt::Key_Left, "barcode" },
        { "mrp", Qt::Key_Right, "sellingPrice" },
        { "mrp", Qt::Key_Up, "barcode" },
        { "mrp", Qt::Key_PageUp, "barcode" },
        { "mrp", Qt::Key_Down, "gst" },
        { "sellingPrice", Qt::Key_Left, "mrp" },
        { "sellingPrice", Qt::Key_Right, "purchasePrice" },
        { "sellingPrice", Qt::Key_Up, "scanBarcode" },
        { "sellingPrice", Qt::Key_Down, "gst" },
        { "purchasePrice", Qt::Key_Left, "sellingPrice" },
        { "purchasePrice", Qt::Key_Right, "gst" },
        { "purchasePrice", Qt::Key_Up, "generateBarcode" },
        { "purchasePrice", Qt::Key_Down, "gst" },
        { "gst", Qt::Key_Up, "sellingPrice" },
        { "gst", Qt::Key_Down, "stock" },
        { "stock", Qt::Key_Left, "gst" },
        { "stock", Qt::Key_Right, "minStock" },
        { "stock", Qt::Key_Up, "gst" },
        { "stock", Qt::Key_Down, "minStock" },
        { "minStock", Qt::Key_Left, "stock" },
        { "minStock", Qt::Key_Right, "unit" },
        { "minStock", Qt::Key_Up, "gst" },
        { "minStock", Qt::Key_Down, "brand" },
        { "unit", Qt::Key_Left, "minStock" },
        { "unit", Qt::Key_Right, "brand" },
        { "unit", Qt::Key_Up, "gst" },
        { "unit", Qt::Key_Down, "brand" },
        { "brand", Qt::Key_Left, "unit" },
        { "brand", Qt::Key_Right, "brand" },
        { "brand", Qt::Key_Up, "gst" },
        { "brand", Qt::Key_Down, "styleNotes" },
        { "styleNotes", Qt::Key_Up, "brand" },
        { "styleNotes", Qt::Key_Left, "brand" },
    };
    ASSERT_NE(openForm(QStringLiteral("Apparel & Garments")), nullptr);
    // The table counts on empty fields, so a minimum stock filled in beforehand would hold the
    // caret and stop one of the two sideways moves.
    dialog->state().minStockController.clear();
    dialog->refreshForm();
    for (const GridMove &move : moves) {
        QWidget *from = field(QString::fromUtf8(move.from));
        ASSERT_NE(from, nullptr) << move.from;
        // Every row sets its own start, so one wrong move does not spoil the rows after it.
        from->setFocus(Qt::OtherFocusReason);
        // Without this check a field that refused the focus would look like a wrong move.
        ASSERT_EQ(focused(), from) << move.from;
        press(move.key);
        EXPECT_EQ(focusedName(), QString::fromUtf8(move.to)) << move.from << " " << keyName(move.key).toStdString();
    }
    // Nothing of this changed a value: the selectors kept theirs.
    EXPECT_EQ(dialog->state().categoryController, QStringLiteral("Clothing"));
    // styleNotes has no Down row in the table, as Down in the last field saves. An entry here
    // would mean that some other move ran off the end of the chain.
    EXPECT_TRUE(submitted.isEmpty());
}

TEST_F(ItemFormKeysTest, NarrowFormsHaveNoBarcodeButtonsInTheGrid)
{
    ASSERT_NE(openForm(QStringLiteral("Apparel & Garments"), 700), nullptr);
    // On the wide form the first four of these keys lead to a barcode button. Here they have no
    // target and the focus stays, rather than jumping to the next row. Down from mrp still reaches
    // gst, so the rest of the grid works.
    const GridMove moves[] = { { "category", Qt::Key_Down, "category" }, { "barcode", Qt::Key_Right, "barcode" },
        { "sellingPrice", Qt::Key_Up, "sellingPrice" }, { "purchasePrice", Qt::Key_Up, "purchasePrice" },
        { "mrp", Qt::Key_Down, "gst" } };
    for (const GridMove &move : moves) {
        field(QString::fromUtf8(move.from))->setFocus(Qt::OtherFocusReason);
        press(move.key);
        EXPECT_EQ(focusedName(), QString::fromUtf8(move.to)) << move.from << " " << keyName(move.key).toStdString();
    }
    // Down in a selector would normally pick its next entry, so the key has to be consumed even
    // where it moves nowhere.
    EXPECT_EQ(dialog->state().categoryController, QStringLiteral("Clothing"));
}

TEST_F(ItemFormKeysTest, DownFromTheStockRowFollowsBatchTracking)
{
    ASSERT_NE(openForm(QStringLiteral("Apparel & Garments")), nullptr);
    // Untracked comes first so that tracking is left on for the batch row checks after the loop.
    for (const bool tracked : { false, true }) {
        auto *batchSwitch = qobject_cast<QCheckBox *>(field(QStringLiteral("batch")));
        ASSERT_NE(batchSwitch, nullptr);
        // Pressed only when the state differs, so the test does not depend on how the switch
        // starts.
        if (batchSwitch->isChecked() != tracked) {
            batchSwitch->setFocus();
            press(Qt::Key_Space);
        }
        ASSERT_EQ(dialog->state().trackBatchExpiry, tracked);
        const QString below = tracked ? QStringLiteral("batchNumber") : QString();
        // With tracking on, all four fields lead down to batchNumber. With it off, stock goes to
        // its neighbour minStock, minStock and unit go to brand, and brand leaves the row for
        // styleNotes.
        const struct
        {
            const char *from;
            QString to;
        } cases[] = { { "stock", tracked ? below : QStringLiteral("minStock") },
            { "minStock", tracked ? below : QStringLiteral("brand") },
            { "unit", tracked ? below : QStringLiteral("brand") },
            { "brand", tracked ? below : QStringLiteral("styleNotes") } };
        for (const auto &row : cases) {
            field(QString::fromUtf8(row.from))->setFocus(Qt::OtherFocusReason);
            press(Qt::Key_Down);
            EXPECT_EQ(focusedName(), row.to) << row.from << (tracked ? " tracked" : " untracked");
        }
    }
    // The batch row moves along the chain.
    field(QStringLiteral("batchNumber"))->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("brand"));
    field(QStringLiteral("batchNumber"))->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("expiry"));
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("styleNotes"));
    // Checked before the last press, so the single save below can only come from that press.
    EXPECT_TRUE(submitted.isEmpty());
    // Down in the last field of the chain saves.
    press(Qt::Key_Down);
    // The value is the flag for adding another item: a save from the keyboard ends with this one.
    EXPECT_EQ(submitted, QList<bool> { false });
}

TEST_F(ItemFormKeysTest, TheChainWithPackagingOnAndOff)
{
    ASSERT_NE(openForm(QStringLiteral("Pharmacy & Medical")), nullptr);
    AddItemDialogState &state = dialog->state();
    // Choosing strip brings in the conversion field. The choice goes to the state, so
    // refreshForm() must follow before the chain is read.
    state.onUnitChosen(QStringLiteral("strip"));
    dialog->refreshForm();
    // The chain is not the grid: the category and the two barcode buttons are left out, so Down or
    // Return goes from the name straight to the barcode.
    const QStringList head { QStringLiteral("name"), QStringLiteral("barcode"), QStringLiteral("mrp"),
        QStringLiteral("sellingPrice"), QStringLiteral("purchasePrice"), QStringLiteral("gst"), QStringLiteral("stock"),
        QStringLiteral("minStock"), QStringLiteral("unit"), QStringLiteral("brand"), QStringLiteral("pharmacyBatch"),
        QStringLiteral("pharmacyExpiry") };
    const QStringList withPack
        = head + QStringList { QStringLiteral("conversionRate"), QStringLiteral("pharmacyDescription") };
    EXPECT_EQ(chain(), withPack);
    field(QStringLiteral("pharmacyExpiry"))->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("conversionRate"));
    // Return steps along the chain as Down does.
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("pharmacyDescription"));

    // Loose pieces without a pack: no conversion field, so the chain skips it.
    state.onUnitChosen(QStringLiteral("pcs"));
    dialog->refreshForm();
    const QStringList withoutPack = head + QStringList { QStringLiteral("pharmacyDescription") };
    EXPECT_EQ(chain(), withoutPack);
    field(QStringLiteral("pharmacyExpiry"))->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("pharmacyDescription"));
    // Going back skips the missing conversion field too, so both directions follow the same list.
    press(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("pharmacyExpiry"));
    EXPECT_TRUE(submitted.isEmpty());
    field(QStringLiteral("pharmacyDescription"))->setFocus(Qt::OtherFocusReason);
    // Return in the last field saves, just as Down does there.
    press(Qt::Key_Return);
    EXPECT_EQ(submitted, QList<bool> { false });
}

TEST_F(ItemFormKeysTest, AFieldReachedByAMoveHasItsTextSelected)
{
    ASSERT_NE(openForm(QStringLiteral("Retail & Grocery")), nullptr);
    auto *mrp = qobject_cast<QLineEdit *>(field(QStringLiteral("mrp")));
    mrp->setFocus();
    type(QStringLiteral("120"));
    field(QStringLiteral("barcode"))->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Down);
    ASSERT_EQ(focused(), mrp);
    // With the whole text selected, typing a new price replaces the old one instead of adding to
    // it.
    EXPECT_EQ(mrp->selectedText(), QStringLiteral("120"));
    // While everything is selected, Right leaves the field. A plain line edit would only drop the
    // selection.
    press(Qt::Key_Right);
    EXPECT_EQ(focusedName(), QStringLiteral("sellingPrice"));
    // With the caret inside the text the arrows move the caret.
    mrp->setFocus(Qt::OtherFocusReason);
    // Taking the focus may select the text again, so the selection is removed before the caret is
    // placed.
    mrp->deselect();
    // In "120" the caret goes from 1 to 2 with Right, then back to 0 with two Lefts, still in the
    // field. Only the third Left, at the start of the text, leaves for the barcode.
    mrp->setCursorPosition(1);
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), mrp);
    EXPECT_EQ(mrp->cursorPosition(), 2);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), mrp);
    press(Qt::Key_Left);
    EXPECT_EQ(focusedName(), QStringLiteral("barcode"));
    // Shift with an arrow selects inside the text.
    mrp->setFocus(Qt::OtherFocusReason);
    mrp->deselect();
    mrp->setCursorPosition(3);
    // From the end of "120" this selects the last digit. With Shift held the key belongs to the
    // text and not to the grid.
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(focused(), mrp);
    EXPECT_EQ(mrp->selectedText(), QStringLiteral("0"));
}

TEST_F(ItemFormKeysTest, LeftAndRightStepTheTaxModeThenTheSlab)
{
    ASSERT_NE(openForm(QStringLiteral("Retail & Grocery")), nullptr);
    AddItemDialogState &state = dialog->state();
    state.gstRate = 18;
    state.isTaxInclusive = true;
    dialog->refreshForm();
    auto *gst = qobject_cast<QComboBox *>(field(QStringLiteral("gst")));
    gst->setFocus(Qt::OtherFocusReason);
    auto now = [&state] {
        return QStringLiteral("%1 %2")
            .arg(state.gstRate)
            .arg(state.isTaxInclusive ? QStringLiteral("incl") : QStringLiteral("excl"));
    };
    // The first Left only turns inclusive into exclusive at 18; the next ones step down through 12
    // and 5 to 0, where a further press does nothing.
    const QStringList left { QStringLiteral("18 excl"), QStringLiteral("12 excl"), QStringLiteral("5 excl"),
        QStringLiteral("0 excl"), QStringLiteral("0 excl") };
    for (const QString &expected : left) {
        press(Qt::Key_Left);
        EXPECT_EQ(now(), expected);
    }
    // The way back is the same with the sides swapped: the first Right changes the mode at 0, then
    // the rate climbs to 28 and stops there.
    const QStringList right { QStringLiteral("0 incl"), QStringLiteral("5 incl"), QStringLiteral("12 incl"),
        QStringLiteral("18 incl"), QStringLiteral("28 incl"), QStringLiteral("28 incl") };
    for (const QString &expected : right) {
        press(Qt::Key_Right);
        EXPECT_EQ(now(), expected);
    }
    // The slabs are 0, 5, 12, 18 and 28, so 28 has index 4. This and the button below show that
    // the widgets followed the state.
    EXPECT_EQ(gst->currentIndex(), 4);
    EXPECT_TRUE(qobject_cast<QPushButton *>(field(QStringLiteral("inclusiveTax")))->isChecked());
    EXPECT_EQ(focused(), gst);
}

TEST_F(ItemFormKeysTest, AStoredRateOffTheSlabsOnlyFlipsTheMode)
{
    Product stored = riceProduct();
    // 3 lies between the slabs 0 and 5, so there is no slab to step from. Moving to the nearest
    // one would change the stored tax of a product that was only opened.
    stored.taxRate = 3;
    ASSERT_NE(openForm(QStringLiteral("Retail & Grocery"), 1280, stored), nullptr);
    AddItemDialogState &state = dialog->state();
    ASSERT_EQ(state.gstRate, 3);
    field(QStringLiteral("gst"))->setFocus(Qt::OtherFocusReason);
    for (const int key : { Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right }) {
        press(key);
        EXPECT_EQ(state.gstRate, 3);
    }
    // The last three presses are Right, so the mode ends as inclusive whatever it was at the
    // start.
    EXPECT_TRUE(state.isTaxInclusive);
}

TEST_F(ItemFormKeysTest, AHeldArrowMovesOnce)
{
    ASSERT_NE(openForm(QStringLiteral("Retail & Grocery")), nullptr);
    field(QStringLiteral("name"))->setFocus(Qt::OtherFocusReason);
    QWidget *target = focused();
    // The events are built by hand because QTest::keyClick() sends a press with its release and
    // cannot mark a press as a repeat.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(target, &first);
    EXPECT_EQ(focusedName(), QStringLiteral("barcode"));
    for (int i = 0; i < 4; ++i) {
        // The last argument marks the press as a repeat from a held key. It goes to the field that
        // has the focus now; if repeats counted, the first would already move on to mrp.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(focused(), &repeat);
    }
    EXPECT_EQ(focusedName(), QStringLiteral("barcode"));
    // Letting go of the key must not count as a second move.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(focused(), &release);
    EXPECT_EQ(focusedName(), QStringLiteral("barcode"));
}

TEST_F(ItemFormKeysTest, TabStaysWithTheFocusOrder)
{
    ASSERT_NE(openForm(QStringLiteral("Retail & Grocery")), nullptr);
    field(QStringLiteral("name"))->setFocus(Qt::OtherFocusReason);
    // Down from the name goes to the barcode, but Tab goes to the category, which the chain leaves
    // out. Tab must therefore not be tied to the chain.
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("category"));
    // Qt treats Tab with Shift as a step backwards, the same as its Backtab key.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("name"));
}
