// The counter's bill dialogs by keyboard only: the place of supply (state, switch back to
// the seller's state, reverse charge, "Reset Auto", "Done") with the totals behind it,
// the line discount and the change of a line's rate from the cart's cells; the edit route
// that reads its invoice by id; and the shortcuts known by the key's position.
#include "counter_screen_fixture.h"

#include "features/billing/presentation/counter_key_positions.h"
#include "features/billing/presentation/dialogs/counter_bill_dialogs.h"
#include "support/widget_checks.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

#include <cmath>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// What a Cyrillic layout makes of the keys at C and D (Qt names a letter by its capital).
constexpr int kCyrillicEs = 0x0421;
constexpr int kCyrillicVe = 0x0412;

class CounterDialogsTest : public CounterScreenTest
{
protected:
    // A taxed product: 100 plus 18 % GST.
    void addTaxedProduct(const QString &id, const QString &name, const QString &barcode)
    {
        JsonMap row = JsonMap::object();
        row["id"] = id.toStdString();
        row["name"] = name.toStdString();
        row["selling_price"] = 100.0;
        row["purchase_price"] = 70.0;
        row["tax_rate"] = 18.0;
        row["unit"] = "pcs";
        row["barcode"] = barcode.toStdString();
        row["created_at"] = "2026-01-01T10:00:00.000";
        row["updated_at"] = "2026-01-01T10:00:00.000";
        helper().insertProduct(row, 50);
    }

    void openWithTaxedLine()
    {
        addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
        loadHolders();
        open();
        scan(QStringLiteral("890200001"));
        ASSERT_EQ(screen->bill().cart.size(), 1);
    }

    // Tab (or Shift+Tab) until `name` has the focus, as a cashier would.
    void tabTo(const QString &name, bool backwards = false)
    {
        for (int i = 0; i < 80 && focusedName() != name; ++i)
            key(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(focusedName(), name);
    }

    template<typename Dialog> Dialog *openDialog()
    {
        Dialog *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = screen->findChild<Dialog *>()) != nullptr && dialog->isVisible()); }();
        return dialog;
    }

    template<typename Dialog> void waitClosed()
    {
        QTRY_VERIFY(screen->findChild<Dialog *>() == nullptr || !screen->findChild<Dialog *>()->isVisible());
    }

    QString chipText() const
    {
        return screen->findChild<QToolButton *>(QStringLiteral("placeOfSupplyChipButton"))->toolTip();
    }

    // The key at a position of the keyboard, meaning `key` under the layout in use.
    void pressAt(quint32 scanCode, int key, Qt::KeyboardModifiers modifiers, const QString &text = {})
    {
        clock->advanceMs(200);
        QWidget *target = focused();
        QKeyEvent down(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0, text);
        QApplication::sendEvent(focused(), &up);
    }
};

TEST_F(CounterDialogsTest, PlaceOfSupplyByKeyboardAndTheTotalsFollow)
{
    openWithTaxedLine();
    EXPECT_EQ(screen->bill().placeOfSupply.taxStateCode(), QStringLiteral("21"));
    EXPECT_NEAR(screen->bill().totals().taxTotal(), 18, 1e-9);
    EXPECT_TRUE(chipText().startsWith(QStringLiteral("Intra-State (CGST+SGST) · 21")));

    // From the discount field back to the place-of-supply chip, and open it.
    key(Qt::Key_F6);
    tabTo(QStringLiteral("placeOfSupplyChipButton"), true);
    key(Qt::Key_Space);
    auto *dialog = openDialog<PlaceOfSupplyDialog>();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("GST Place of Supply (POS)"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("storeLocationLabel"))->text(),
        QStringLiteral("Store Location: 21 - Odisha"));
    QComboBox *states = dialog->stateList();
    EXPECT_EQ(states->count(), 37);
    EXPECT_EQ(states->currentData().toString(), QStringLiteral("21"));
    EXPECT_EQ(focusedName(), QStringLiteral("stateComboBox"));

    // Down: the next state, another one than the seller's, chosen at once.
    key(Qt::Key_Down);
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("22"));
    EXPECT_TRUE(screen->bill().placeOfSupply.isInterState);
    EXPECT_TRUE(screen->bill().placeOfSupply.manual);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("supplyKindLabel"))->text(),
        QStringLiteral("• Inter-State Supply: 100% IGST applied."));
    EXPECT_TRUE(chipText().startsWith(QStringLiteral("⚡ Inter-State (IGST) · 22")));
    EXPECT_NEAR(screen->bill().totals().gstBreakdown().igstAmount, 18, 1e-9);
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("intraStateNoteLabel"))->isVisible());

    // "Switch to Intra-State" puts the seller's state back.
    tabTo(QStringLiteral("switchToIntraStateButton"));
    key(Qt::Key_Space);
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("21"));
    EXPECT_FALSE(screen->bill().placeOfSupply.isInterState);
    EXPECT_TRUE(screen->bill().placeOfSupply.manual);
    EXPECT_EQ(states->currentData().toString(), QStringLiteral("21"));
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("intraStateNoteLabel"))->isVisible());

    // Reverse charge: no tax on the bill, and the received amount follows the total.
    tabTo(QStringLiteral("reverseChargeSwitch"));
    // F4 under the dialog saves nothing.
    key(Qt::Key_F4);
    EXPECT_FALSE(screen->bill().isSaving);
    EXPECT_TRUE(storedInvoices().empty());
    key(Qt::Key_Space);
    EXPECT_TRUE(screen->bill().placeOfSupply.reverseCharge);
    EXPECT_NEAR(screen->bill().totals().taxTotal(), 0, 1e-9);
    EXPECT_NEAR(screen->bill().totals().grandTotal(), 100, 1e-9);
    EXPECT_EQ(screen->bill().amountReceivedText, QStringLiteral("100"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("reverseChargeLabel"))->text(),
        QStringLiteral("Tax payable on reverse charge (Yes)"));

    // "Done" closes; every change stays.
    tabTo(QStringLiteral("doneButton"));
    key(Qt::Key_Return);
    waitClosed<PlaceOfSupplyDialog>();
    EXPECT_TRUE(screen->bill().placeOfSupply.reverseCharge);
    EXPECT_TRUE(screen->bill().placeOfSupply.manual);

    // Again: a state chosen by hand, then "Reset Auto" resolves it from the (walk-in) customer.
    QTRY_COMPARE(focusedName(), QStringLiteral("placeOfSupplyChipButton"));
    key(Qt::Key_Space);
    dialog = openDialog<PlaceOfSupplyDialog>();
    key(Qt::Key_Down);
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("22"));
    tabTo(QStringLiteral("resetAutoButton"));
    key(Qt::Key_Space);
    waitClosed<PlaceOfSupplyDialog>();
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("21"));
    EXPECT_FALSE(screen->bill().placeOfSupply.manual);
    EXPECT_FALSE(screen->bill().placeOfSupply.isInterState);

    // Enter after choosing a state closes with it; Escape dismisses the dialog like "Done".
    QTRY_COMPARE(focusedName(), QStringLiteral("placeOfSupplyChipButton"));
    key(Qt::Key_Space);
    openDialog<PlaceOfSupplyDialog>();
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    waitClosed<PlaceOfSupplyDialog>();
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("20"));
    EXPECT_TRUE(screen->bill().placeOfSupply.manual);
    QTRY_COMPARE(focusedName(), QStringLiteral("placeOfSupplyChipButton"));
    key(Qt::Key_Space);
    openDialog<PlaceOfSupplyDialog>();
    key(Qt::Key_Escape);
    waitClosed<PlaceOfSupplyDialog>();
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("20"));
}

TEST_F(CounterDialogsTest, LineDiscountAndRateFromTheCartCells)
{
    openWithTaxedLine();
    QLineEdit *quantity = screen->findChild<CounterCartTable *>()->quantityField(QStringLiteral("tea"));
    ASSERT_NE(quantity, nullptr);

    // Two of the line, then Tab on to its discount cell: Enter opens the dialog.
    key(Qt::Key_F6);
    tabTo(QStringLiteral("quantityLineEdit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("2"));
    ASSERT_DOUBLE_EQ(screen->bill().cart.lineOf(QStringLiteral("tea"))->item.quantity, 2);
    tabTo(QStringLiteral("discountCellButton"));
    key(Qt::Key_Return);
    auto *discount = openDialog<ItemDiscountDialog>();
    EXPECT_EQ(discount->windowTitle(), QStringLiteral("Item Discount: Assam Tea"));
    EXPECT_EQ(focusedName(), QStringLiteral("discountValueLineEdit"));
    EXPECT_TRUE(discount->valueField()->text().isEmpty());
    EXPECT_FALSE(discount->isPercent());
    type(QStringLiteral("10"));
    tabTo(QStringLiteral("discountPercentModeButton"));
    key(Qt::Key_Space);
    EXPECT_TRUE(discount->isPercent());
    key(Qt::Key_Return); // APPLY
    waitClosed<ItemDiscountDialog>();
    const CartLine *line = screen->bill().cart.lineOf(QStringLiteral("tea"));
    EXPECT_NEAR(line->item.discountAmount, 20, 1e-9);
    EXPECT_TRUE(line->itemDiscountIsPercent);
    EXPECT_EQ(
        screen->findChild<CounterCartTable *>()->discountCell(QStringLiteral("tea"))->text(), QStringLiteral("-₹20"));
    EXPECT_NEAR(screen->bill().totals().grandTotal(), std::round((200 - 20) * 1.18), 1e-9);

    // Opened again it shows the value as typed and its mode; CANCEL keeps the line.
    QTRY_COMPARE(focusedName(), QStringLiteral("discountCellButton"));
    key(Qt::Key_Space);
    discount = openDialog<ItemDiscountDialog>();
    EXPECT_EQ(discount->valueField()->text(), QStringLiteral("10"));
    EXPECT_TRUE(discount->isPercent());
    type(QStringLiteral("50"));
    tabTo(QStringLiteral("cancelButton"));
    key(Qt::Key_Return); // Enter on CANCEL cancels
    waitClosed<ItemDiscountDialog>();
    EXPECT_NEAR(screen->bill().cart.lineOf(QStringLiteral("tea"))->item.discountAmount, 20, 1e-9);

    // Text that is no number is a discount of 0.
    QTRY_COMPARE(focusedName(), QStringLiteral("discountCellButton"));
    key(Qt::Key_Return);
    openDialog<ItemDiscountDialog>();
    type(QStringLiteral("abc"));
    key(Qt::Key_Return);
    waitClosed<ItemDiscountDialog>();
    EXPECT_NEAR(screen->bill().cart.lineOf(QStringLiteral("tea"))->item.discountAmount, 0, 1e-9);

    // The rate cell: the current rate, a new one for this line only.
    tabTo(QStringLiteral("rateCellButton"), true);
    key(Qt::Key_Return);
    auto *rate = openDialog<ChangeRateDialog>();
    EXPECT_EQ(rate->windowTitle(), QStringLiteral("Change Rate: Assam Tea"));
    EXPECT_EQ(rate->findChild<QLabel *>(QStringLiteral("currentRateLabel"))->text(),
        QStringLiteral("Current Selling Rate: ₹100.00 / pcs"));
    EXPECT_EQ(rate->rateField()->text(), QStringLiteral("100"));
    EXPECT_EQ(focusedName(), QStringLiteral("newRateLineEdit"));
    type(QStringLiteral("85.5"));
    key(Qt::Key_Return);
    waitClosed<ChangeRateDialog>();
    line = screen->bill().cart.lineOf(QStringLiteral("tea"));
    EXPECT_DOUBLE_EQ(line->item.unitPrice, 85.5);
    EXPECT_DOUBLE_EQ(line->item.quantity, 2);
    EXPECT_DOUBLE_EQ(products->loaded()->products.at(0).sellingPrice, 100); // the catalogue keeps its price
    EXPECT_EQ(screen->bill().amountReceivedText, formatExactAmount(screen->bill().totals().grandTotal()));

    // A negative rate, or text, changes nothing; the dialog still closes.
    for (const char *typed : { "-5", "abc" }) {
        SCOPED_TRACE(typed);
        QTRY_COMPARE(focusedName(), QStringLiteral("rateCellButton"));
        key(Qt::Key_Space);
        openDialog<ChangeRateDialog>();
        type(QString::fromLatin1(typed));
        key(Qt::Key_Return);
        waitClosed<ChangeRateDialog>();
        EXPECT_DOUBLE_EQ(screen->bill().cart.lineOf(QStringLiteral("tea"))->item.unitPrice, 85.5);
    }
}

// The edit route with an id only: the list of the sales holder is not loaded (the app was
// restarted on that route), so the invoice is read by its id.
TEST_F(CounterDialogsTest, TheEditRouteReadsItsInvoiceByIdWhenTheListIsNotLoaded)
{
    openWithTaxedLine();
    key(Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT(storedInvoices().size() == 1 && !screen->bill().isSaving, 20000);
    const QString id = toQString(storedInvoices()[0]["id"]);
    const QString number = toQString(storedInvoices()[0]["invoice_number"]);

    screen.reset();
    invoices = std::make_unique<InvoiceBloc>(databaseInvoiceRepository());
    ASSERT_EQ(invoices->loaded(), nullptr);
    AddInvoiceScreen::Args edit;
    edit.isEditMode = true;
    edit.invoiceId = id;
    open(edit);
    QTRY_VERIFY(screen->bill().effectiveInvoice() != nullptr);
    EXPECT_EQ(screen->bill().invoiceNumber, number);
    ASSERT_EQ(screen->bill().cart.size(), 1);
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("invoiceUnavailableCard")), nullptr);
    QTRY_VERIFY(screen->findChild<CounterCheckoutPanel *>() != nullptr);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("invoiceLoadingLabel")), nullptr);
    EXPECT_EQ(invoices->loaded(), nullptr); // the read changed nothing of the holder's state

    // The keys work on the filled bill: one more by scan, then F4 updates the stored sale.
    scan(QStringLiteral("890200001"));
    EXPECT_DOUBLE_EQ(screen->bill().cart.lineOf(QStringLiteral("tea"))->item.quantity, 2);
    key(Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT(!went.isEmpty(), 20000);
    ASSERT_EQ(storedInvoices().size(), 1u);
    EXPECT_EQ(toQString(storedInvoices()[0]["invoice_number"]), number);
    EXPECT_EQ(count(QStringLiteral("invoice_items")), 1);

    // An id the books do not hold ends on the unavailable card.
    AddInvoiceScreen::Args lost;
    lost.isEditMode = true;
    lost.invoiceId = QStringLiteral("no-such-invoice");
    open(lost, 1280, false);
    EXPECT_NE(screen->findChild<QLabel *>(QStringLiteral("invoiceLoadingLabel")), nullptr);
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("invoiceUnavailableCard")) != nullptr);
    EXPECT_EQ(screen->findChild<CounterCheckoutPanel *>(), nullptr);
    key(Qt::Key_F2); // no counter keys on the card
    EXPECT_EQ(screen->findChild<QLineEdit *>(QStringLiteral("productSearchLineEdit")), nullptr);
}

// The repository reads one of the owner's invoices by its key, never another owner's.
TEST_F(CounterDialogsTest, TheRepositoryReadsOneInvoiceOfTheOwner)
{
    for (const auto &[id, owner] : { std::pair { "mine", "local_default_user" }, std::pair { "theirs", "someone" } })
        db()->execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_number, customer_name, date, "
                                     "total_amount, status, created_at) VALUES (?, ?, ?, 'Cash Sale', "
                                     "'2026-06-15T10:00:00', 100, 'paid', '2026-06-15T10:00:00')"),
            { QString::fromLatin1(id), QString::fromLatin1(owner),
                QString(QStringLiteral("INV-") + QString::fromLatin1(id)) });
    const auto repository = databaseInvoiceRepository();
    const std::optional<JsonMap> mine = repository->getInvoiceById(QStringLiteral("mine"));
    ASSERT_TRUE(mine);
    EXPECT_EQ((*mine)["invoice_number"], "INV-mine");
    EXPECT_FALSE(repository->getInvoiceById(QStringLiteral("theirs")));
    EXPECT_FALSE(repository->getInvoiceById(QStringLiteral("' OR 1=1 --")));
}

// Scan codes of the platform's keyboards: X keycodes, and set-1 codes with the extended
// mark (Insert is not numpad 0); 0 is an event the program made itself.
TEST(CounterKeyPositions, ScanCodesNameTheCounterKeys)
{
    struct Case
    {
        quint32 code;
        ScanCodeScheme scheme;
        CounterKeyPosition position;
    };
    const Case cases[] = { { 67, ScanCodeScheme::xkb, CounterKeyPosition::f1 },
        { 68, ScanCodeScheme::xkb, CounterKeyPosition::f2 }, { 69, ScanCodeScheme::xkb, CounterKeyPosition::f3 },
        { 72, ScanCodeScheme::xkb, CounterKeyPosition::f6 }, { 118, ScanCodeScheme::xkb, CounterKeyPosition::insert },
        { 38, ScanCodeScheme::xkb, CounterKeyPosition::a }, { 54, ScanCodeScheme::xkb, CounterKeyPosition::c },
        { 40, ScanCodeScheme::xkb, CounterKeyPosition::d }, { 64, ScanCodeScheme::xkb, CounterKeyPosition::leftAlt },
        { 108, ScanCodeScheme::xkb, CounterKeyPosition::rightAlt },
        { 39, ScanCodeScheme::xkb, CounterKeyPosition::none }, { 0, ScanCodeScheme::xkb, CounterKeyPosition::none },
        { 0x3B, ScanCodeScheme::windows, CounterKeyPosition::f1 },
        { 0x152, ScanCodeScheme::windows, CounterKeyPosition::insert },
        { 0x52, ScanCodeScheme::windows, CounterKeyPosition::none },
        { 0x2E, ScanCodeScheme::windows, CounterKeyPosition::c },
        { 0x138, ScanCodeScheme::windows, CounterKeyPosition::rightAlt },
        { 54, ScanCodeScheme::none, CounterKeyPosition::none } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(counterKeyPosition(c.code, c.scheme), c.position);
    }
}

// On this platform the counter takes Alt and the letter at the C position, whatever the
// layout makes of it, and an F-key that reports another meaning.
TEST_F(CounterDialogsTest, ShortcutsByTheKeysPosition)
{
    if (nativeScanCodeScheme() != ScanCodeScheme::xkb)
        GTEST_SKIP() << "the positions here are X keycodes";
    addCatalogue();
    open();
    auto *add = screen->findChild<QPushButton *>(QStringLiteral("addItemButton"));
    add->setFocus();
    // Alt and the key at C under a Cyrillic layout.
    pressAt(54, kCyrillicEs, Qt::AltModifier, QStringLiteral("с"));
    EXPECT_EQ(focusedName(), QStringLiteral("customerLineEdit"));
    // The right Alt of a layout that makes it AltGr (no Alt in the event) held, then D.
    QKeyEvent altGr(QEvent::KeyPress, Qt::Key_AltGr, Qt::NoModifier, 108, 0, 0);
    QApplication::sendEvent(focused(), &altGr);
    pressAt(40, kCyrillicVe, Qt::NoModifier, QStringLiteral("в"));
    QKeyEvent altGrUp(QEvent::KeyRelease, Qt::Key_AltGr, Qt::NoModifier, 108, 0, 0);
    QApplication::sendEvent(focused(), &altGrUp);
    EXPECT_TRUE(screen->bill().showDoctorFields);
    EXPECT_EQ(focusedName(), QStringLiteral("doctorLineEdit"));
    // The key at F2 opens the search.
    pressAt(68, Qt::Key_unknown, Qt::NoModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("productSearchLineEdit"));
    // With Alt up again the letter at C is typing.
    key(Qt::Key_Escape);
    screen->findChild<QPushButton *>(QStringLiteral("addItemButton"))->setFocus();
    pressAt(54, kCyrillicEs, Qt::NoModifier, QStringLiteral("с"));
    EXPECT_EQ(focusedName(), QStringLiteral("addItemButton"));
}

TEST_F(CounterDialogsTest, Screenshots)
{
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    loadHolders();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        open();
        scan(QStringLiteral("890200001"));
        screen->findChild<QToolButton *>(QStringLiteral("placeOfSupplyChipButton"))->click();
        auto *place = openDialog<PlaceOfSupplyDialog>();
        place->stateList()->setFocus();
        key(Qt::Key_Down);
        place->findChild<QCheckBox *>(QStringLiteral("reverseChargeSwitch"))->setChecked(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(
            place->content(), { QStringLiteral("GST Place of Supply (POS)"), QStringLiteral("Reverse Charge (RCM)") }));
        saveScreenshotAsShown(place->content(), QStringLiteral("counter_place_of_supply") + suffix);
        place->accept();
        waitClosed<PlaceOfSupplyDialog>();

        screen->findChild<CounterCartTable *>()->discountCell(QStringLiteral("tea"))->click();
        auto *discount = openDialog<ItemDiscountDialog>();
        discount->valueField()->setText(QStringLiteral("10"));
        discount->setPercent(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(discount->content(), { QStringLiteral("Item Discount: Assam Tea") }));
        saveScreenshotAsShown(discount->content(), QStringLiteral("counter_item_discount") + suffix);
        discount->reject();
        waitClosed<ItemDiscountDialog>();

        screen->findChild<CounterCartTable *>()->rateCell(QStringLiteral("tea"))->click();
        auto *rate = openDialog<ChangeRateDialog>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(rate->content(), { QStringLiteral("Change Rate: Assam Tea") }));
        saveScreenshotAsShown(rate->content(), QStringLiteral("counter_change_rate") + suffix);
        rate->reject();
        waitClosed<ChangeRateDialog>();
    }
}

} // namespace
