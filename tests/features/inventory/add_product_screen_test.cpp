// The product form by keyboard: store-type defaults, generated codes, tags, the stock
// adjustment, number fields and the unavailable view.
#include "features/inventory/presentation/pages/add_product_screen.h"

#include "core/services/security/staff_session.h"
#include "features/inventory/presentation/form/unit_choice_field.h"
#include "inventory_fixture.h"
#include "support/staff_member.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using tarvello::test::makeProduct;

namespace {

// Opens the product form in a window, operates it with simulated keys and checks both what it
// shows and what reaches the repository. The callbacks given to the form record its pops, visits
// and messages, while takenCodes and failGeneration steer the answers it gets about codes. A test
// prepares its rows, calls startHolders and only then open(), because the form takes the product
// and settings holders as plain pointers. A successful save goes on after the key press, so
// saveAndWait waits for the reload before the repository is read.
class AddProductScreenTest : public test::InventoryTest
{
protected:
    // Opens an empty form by default, or the editor when given an id and edit. The window member
    // takes over the screen, so the returned pointer is valid only until the next open() or the
    // end of the fixture.
    AddProductScreen *open(const QString &id = {}, bool edit = false)
    {
        AddProductScreen::Deps deps;
        deps.products = bloc.get();
        deps.settings = settings.get();
        deps.canPop = [] { return true; };
        deps.pop = [this] { ++pops; };
        deps.go = [this](const QString &location) { visited << location; };
        deps.showMessage = [this](const QString &text, bool) { messages << text; };
        // Stands in for the lookup in the books. Reserved codes match without regard to case. A
        // code in takenCodes counts as used unless the excluded id is "owner"; with no excluded id
        // the comparison is true, so the code is refused.
        deps.isBarcodeUsed
            = [this](const QString &code, const std::optional<QString> &excluded, const QSet<QString> &reserved) {
                  checked << code;
                  for (const QString &r : reserved) {
                      if (r.compare(code, Qt::CaseInsensitive) == 0)
                          return true;
                  }
                  return takenCodes.contains(code.toUpper()) && excluded != QStringLiteral("owner");
              };
        deps.generateBarcode = [this](const QSet<QString> &) {
            // Failure is reported by throwing, and the form is expected to catch it and show the
            // exception's text.
            if (failGeneration)
                throw std::runtime_error("Could not check the barcodes in use. Please try again.");
            return QStringLiteral("8900000000001");
        };
        auto *screen = new AddProductScreen(std::move(deps), id, edit);
        window.reset(screen);
        show(screen, 1100, 900);
        return screen;
    }
    // Relies on the form naming each input as the field's name followed by LineEdit.
    QLineEdit *field(AddProductScreen *screen, const char *name)
    {
        return child<QLineEdit>(screen, QString::fromLatin1(name) + QStringLiteral("LineEdit"));
    }
    // Replaces the content with key events rather than setText, because QLineEdit emits textEdited
    // only for the user's edits.
    void retype(QLineEdit *f, const QString &text)
    {
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }
    // Space presses the button that has the focus. The focus therefore leaves the field being
    // edited before the save starts.
    void save(AddProductScreen *screen)
    {
        auto *button = child<QPushButton>(screen, QStringLiteral("saveButton"));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    // For saves that should succeed; a refused one never emits saved and runs into the timeout.
    void saveAndWait(AddProductScreen *screen)
    {
        // Both spies exist before the key press, since a signal sent during the press would
        // otherwise be missed.
        QSignalSpy saved(screen, &AddProductScreen::saved);
        QSignalSpy idle(bloc.get(), &ProductBloc::idle);
        save(screen);
        QTRY_COMPARE(saved.count(), 1);
        // The write and its reload have run.
        QTRY_VERIFY(idle.count() >= 1);
        QTRY_VERIFY(std::holds_alternative<ProductsLoaded>(bloc->state()));
    }
    JsonMap stored(const QString &id)
    {
        for (const JsonMap &row : repo->rows) {
            if (row["id"] == id.toStdString())
                return row;
        }
        return {};
    }

    int pops = 0;
    QStringList visited, messages, checked;
    // Entries must be in upper case, because the lookup raises the asked code to upper case before
    // searching.
    QSet<QString> takenCodes;
    bool failGeneration = false;
};

TEST_F(AddProductScreenTest, PharmacyDefaults)
{
    startHolders(QStringLiteral("Pharmacy & Medical"));
    auto *screen = open();
    EXPECT_EQ(screen->stockUnit(), QStringLiteral("strip"));
    EXPECT_EQ(field(screen, "category")->text(), QStringLiteral("Medicine"));
    EXPECT_TRUE(screen->isPackEnabled());
    EXPECT_EQ(screen->subUnit(), QStringLiteral("tablet"));
    // An untouched price shows 0, so the field is not blank when the form opens.
    EXPECT_EQ(field(screen, "purchasePrice")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("batchLabel"))->text(), QStringLiteral("Batch Number"));
    // isVisible() is true only when the parents are shown too, which is why open() shows the
    // window.
    EXPECT_TRUE(field(screen, "packQuantity")->isVisible());
    test::saveScreenshot(screen, QStringLiteral("product_form_pharmacy"));
}

TEST_F(AddProductScreenTest, ElectronicsDefaultsAndTheNameDerivesTheUnit)
{
    startHolders(QStringLiteral("Electronics & Mobile"));
    auto *screen = open();
    EXPECT_EQ(screen->stockUnit(), QStringLiteral("pcs"));
    EXPECT_EQ(field(screen, "category")->text(), QStringLiteral("Electronics"));
    // The form's own state and the checkbox are checked separately, as they could drift apart.
    EXPECT_FALSE(screen->isPackEnabled());
    EXPECT_FALSE(child<QCheckBox>(screen, QStringLiteral("packSwitchCheckBox"))->isChecked());
    test::saveScreenshot(screen, QStringLiteral("product_form_new"));
}

TEST_F(AddProductScreenTest, ANewItemWithoutACodeGetsOneAsBarcodeAndSku)
{
    startHolders();
    auto *screen = open();
    QTest::keyClicks(field(screen, "name"), QStringLiteral("Sugar 1kg"));
    // A typed thousands comma is accepted and the price is read as 1250.5.
    retype(field(screen, "sellingPrice"), QStringLiteral("1,250.50"));
    retype(field(screen, "currentStock"), QStringLiteral("7"));
    saveAndWait(screen);
    ASSERT_EQ(repo->rows.size(), 1u);
    const Product saved = Product::fromMap(repo->rows.front());
    EXPECT_EQ(saved.barcode, QStringLiteral("8900000000001"));
    EXPECT_EQ(saved.sku, QStringLiteral("8900000000001"));
    EXPECT_DOUBLE_EQ(saved.sellingPrice, 1250.5);
    // Skips the first two words of the log entry and compares the rest, the opening stock, so the
    // generated id need not be known.
    EXPECT_EQ(repo->log.first().section(QLatin1Char(' '), 2), QStringLiteral("7"));
    EXPECT_EQ(pops, 1);
}

// A typed code another item holds is refused, naming that item, and nothing is saved;
// the field keeps the code for the user to change. A code only the books know (not the
// loaded list) is refused all the same.
TEST_F(AddProductScreenTest, ATakenCodeIsRefusedNamingTheItemThatHasIt)
{
    // The other item holds the code as its SKU, so a typed barcode must be compared with SKUs as
    // well. It is added before startHolders so that the loaded list contains it.
    add([] {
        Product p = makeProduct(QStringLiteral("x"), QStringLiteral("Other"), 1);
        p.sku = QStringLiteral("ABC123");
        return p;
    }());
    // No row has this code; only the lookup callback knows it, so the message cannot name an item.
    takenCodes.insert(QStringLiteral("ZZ9"));
    startHolders();
    auto *screen = open();
    const std::size_t rowsBefore = repo->rows.size();
    QTest::keyClicks(field(screen, "name"), QStringLiteral("Salt"));
    const struct
    {
        const char *typed;
        const char *message;
    } cases[] = {
        { " abc123 ",
            "Barcode abc123 is already used by \u201COther\u201D. Enter another code, or clear it to get a new one." },
        { "zz9", nullptr },
    };
    for (const auto &c : cases) {
        // Emptied for each case, so that a size of 1 means this save produced exactly one message.
        messages.clear();
        retype(field(screen, "barcode"), QString::fromUtf8(c.typed));
        save(screen);
        QTRY_COMPARE(messages.size(), 1);
        if (c.message)
            EXPECT_EQ(messages.front(), QString::fromUtf8(c.message));
        else
            EXPECT_TRUE(messages.front().contains(QStringLiteral("already used by another item")))
                << messages.front().toStdString();
        // The message quotes the code without its outer blanks, but the field keeps the text
        // exactly as typed, blanks included.
        EXPECT_EQ(field(screen, "barcode")->text(), QString::fromUtf8(c.typed));
        EXPECT_TRUE(field(screen, "barcode")->hasFocus());
        EXPECT_EQ(repo->rows.size(), rowsBefore) << "nothing saved";
        EXPECT_EQ(pops, 0);
    }
    // Another code saves.
    retype(field(screen, "barcode"), QStringLiteral("NEW-1"));
    saveAndWait(screen);
    EXPECT_EQ(Product::fromMap(repo->rows.back()).barcode, QStringLiteral("NEW-1"));
}

TEST_F(AddProductScreenTest, NotANumberIsAFieldErrorAndSavesNothing)
{
    startHolders();
    auto *screen = open();
    QTest::keyClicks(field(screen, "name"), QStringLiteral("Rice"));
    // NaN is listed because common number parsers accept it as a value, and it must not get into a
    // price.
    for (const QString &bad : { QStringLiteral("abc"), QStringLiteral("NaN") }) {
        retype(field(screen, "purchasePrice"), bad);
        save(screen);
        auto *error = child<QLabel>(screen, QStringLiteral("purchasePriceErrorLabel"));
        EXPECT_TRUE(error->isVisible()) << bad.toStdString();
        EXPECT_EQ(error->text(), QStringLiteral("Enter a valid number"));
        // Gives a save that was wrongly started time to reach the repository; without the wait an
        // empty log would prove little.
        QTest::qWait(50);
        EXPECT_TRUE(repo->log.isEmpty());
        EXPECT_EQ(pops, 0);
    }
}

TEST_F(AddProductScreenTest, ABlankNameIsRequired)
{
    startHolders();
    auto *screen = open();
    // A name of blanks only counts as empty.
    QTest::keyClicks(field(screen, "name"), QStringLiteral("   "));
    save(screen);
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("nameErrorLabel"))->text(), QStringLiteral("Name is required"));
    // save() had moved the focus to the button, so the form itself must have brought it back to
    // the name.
    EXPECT_EQ(QApplication::focusWidget(), field(screen, "name"));
}

TEST_F(AddProductScreenTest, AFailedGenerationKeepsTheFormAndSavesNothing)
{
    startHolders();
    failGeneration = true;
    auto *screen = open();
    QTest::keyClicks(field(screen, "name"), QStringLiteral("Oil"));
    // The barcode was left empty, so this save asks for a generated code and receives the
    // exception.
    save(screen);
    QTRY_COMPARE(messages, QStringList { QStringLiteral("Could not check the barcodes in use. Please try again.") });
    EXPECT_TRUE(repo->log.isEmpty());
    EXPECT_EQ(pops, 0);
    // The saving state must end after the failure, or the user could not try again.
    EXPECT_FALSE(screen->isSaving());
}

// Starts each test with one stored phone and the holders of an electronics shop. The phone is
// added before startHolders so that the editor finds it in the loaded list.
class EditProductTest : public AddProductScreenTest
{
protected:
    void SetUp() override
    {
        AddProductScreenTest::SetUp();
        Product phone = makeProduct(QStringLiteral("p"), QStringLiteral("Redmi 13C"), 12, 9999);
        phone.barcode = QStringLiteral("RM13C");
        phone.sku = QStringLiteral("RM13C");
        phone.tags = QStringLiteral("tax_inclusive");
        phone.purchasePrice = 45;
        phone.mrp = 10999;
        // The owner and sync values are distinctive, so a test can tell whether a save carries
        // them through or replaces them with defaults.
        phone.userId = QStringLiteral("uid-1");
        phone.syncStatus = QStringLiteral("synced");
        phone.syncVersion = 4;
        add(phone);
        startHolders(QStringLiteral("Electronics & Mobile"));
    }
};

TEST_F(EditProductTest, FillsTheFormAndKeepsOwnerSyncStockAndMrp)
{
    auto *screen = open(QStringLiteral("p"), true);
    // A whole price is shown with .0 while a whole stock is not; both are compared as text, so
    // this format matters.
    EXPECT_EQ(field(screen, "purchasePrice")->text(), QStringLiteral("45.0"));
    EXPECT_EQ(field(screen, "currentStock")->text(), QStringLiteral("12"));
    EXPECT_EQ(field(screen, "barcode")->text(), QStringLiteral("RM13C"));
    test::saveScreenshot(screen, QStringLiteral("product_form_edit"));
    retype(field(screen, "sellingPrice"), QStringLiteral("9499"));
    saveAndWait(screen);
    // The log holds the update alone: with the stock unchanged, no adjustment may follow.
    EXPECT_EQ(repo->log, QStringList { QStringLiteral("update p") });
    const Product sent = Product::fromMap(repo->updates.back());
    EXPECT_EQ(sent.userId, QStringLiteral("uid-1"));
    EXPECT_EQ(sent.syncStatus, QStringLiteral("synced"));
    EXPECT_EQ(sent.syncVersion, 4);
    EXPECT_DOUBLE_EQ(sent.mrp, 10999);
    EXPECT_DOUBLE_EQ(sent.sellingPrice, 9499);
    // The time stamp comes from the fixture's clock, not the system's, which makes an exact
    // comparison possible.
    EXPECT_EQ(sent.updatedAt, clock->now());
}

// A member who may edit items but not see purchase rates: the editor shows no cost, and
// the save keeps the stored one whatever was in the hidden field.
TEST_F(EditProductTest, WithoutPurchaseRatesTheCostIsNeitherShownNorChanged)
{
    // Declared before the sign-in, so its destructor runs at the end of the test even if
    // ASSERT_TRUE returns early.
    const test::OwnerAgain ownerAgain;
    ASSERT_TRUE(
        test::signInRavi({ { StaffSession::kEditInventory, true }, { StaffSession::kViewPurchasePrice, false } }));

    auto *screen = open(QStringLiteral("p"), true);
    EXPECT_FALSE(field(screen, "purchasePrice")->isVisible());
    // Being hidden is not enough: the field must not contain the stored cost either.
    EXPECT_NE(field(screen, "purchasePrice")->text(), QStringLiteral("45.0"));
    // Searches every visible label, so a cost caption anywhere on the form fails the test, not
    // just the one beside the field.
    for (QLabel *label : screen->findChildren<QLabel *>()) {
        if (label->isVisible()) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("Purchase"), Qt::CaseInsensitive))
                << label->text().toStdString();
        }
    }
    retype(field(screen, "sellingPrice"), QStringLiteral("9499"));
    saveAndWait(screen);
    const Product sent = Product::fromMap(repo->updates.back());
    EXPECT_DOUBLE_EQ(sent.sellingPrice, 9499);
    EXPECT_DOUBLE_EQ(sent.purchasePrice, 45);
}

TEST_F(EditProductTest, ChangingTheStockAdjustsByTheDifference)
{
    auto *screen = open(QStringLiteral("p"), true);
    retype(field(screen, "currentStock"), QStringLiteral("15"));
    saveAndWait(screen);
    // Stock is recorded as a movement and not overwritten: 15 typed over 12 gives an adjustment of
    // 3, logged after the update of the other fields.
    EXPECT_EQ(
        repo->log, (QStringList { QStringLiteral("update p"), QStringLiteral("adjust p 3 Manual Adjustment (Edit)") }));
}

TEST_F(EditProductTest, AnUntouchedRoundedStockRecordsNothing)
{
    // The field shows two decimals, so 2.345 appears as 2.35. Comparing that text with the stored
    // number would record a movement of 0.005 nobody entered.
    repo->rows.front()["current_stock"] = 2.345;
    // The row was changed behind the holder's back, so the list has to be read again before the
    // editor opens.
    reload();
    auto *screen = open(QStringLiteral("p"), true);
    EXPECT_EQ(field(screen, "currentStock")->text(), QStringLiteral("2.35"));
    saveAndWait(screen);
    EXPECT_EQ(repo->log, QStringList { QStringLiteral("update p") });
}

TEST_F(EditProductTest, TheImeiTravelsInTagsAndBatch)
{
    auto *screen = open(QStringLiteral("p"), true);
    QTest::keyClicks(field(screen, "imei"), QStringLiteral("356938035643809"));
    saveAndWait(screen);
    const Product sent = Product::fromMap(repo->updates.back());
    // The number is appended after the existing tag with a comma and an imei: prefix, so
    // tax_inclusive survives; the batch gets the bare number.
    EXPECT_EQ(sent.tags, QStringLiteral("tax_inclusive,imei:356938035643809"));
    EXPECT_EQ(sent.batchNumber, QStringLiteral("356938035643809"));
}

TEST_F(EditProductTest, EmptyingTheCodeClearsBarcodeAndSku)
{
    auto *screen = open(QStringLiteral("p"), true);
    field(screen, "barcode")->setFocus();
    field(screen, "barcode")->selectAll();
    QTest::keyClick(field(screen, "barcode"), Qt::Key_Delete);
    saveAndWait(screen);
    const Product sent = Product::fromMap(repo->updates.back());
    // Both codes end up unset. Clearing the field of an existing item does not generate a new
    // code, unlike saving a new item without one.
    EXPECT_FALSE(sent.barcode);
    EXPECT_FALSE(sent.sku);
}

TEST_F(EditProductTest, AnUnknownIdShowsTheUnavailableView)
{
    auto *screen = open(QStringLiteral("missing"), true);
    EXPECT_TRUE(screen->isUnavailable());
    // The save button must not exist at all, as there is no product to write to.
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("saveButton")), nullptr);
    auto *back = child<QPushButton>(screen, QStringLiteral("returnToInventoryButton"));
    back->setFocus();
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_EQ(pops, 1);
}

} // namespace
