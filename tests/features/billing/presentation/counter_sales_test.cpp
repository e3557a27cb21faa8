// Every kind of sale through the counter on a real database: a stored party typed by name
// is taxed for its own state, reverse charge ends with the bill it was set for, a converted
// estimate bills what it quoted, a service sells without stock, the scanner sheet bills
// what it reads and is heard, Enter in Quick Add Customer chooses the new contact, and an
// udhar bill never prints a mode it did not take, and a pharmacy's first scheduled sale
// goes on once the shop's pharmacist is filled in.
#include "counter_screen_fixture.h"

#include "app/counter_compliance_wiring.h"
#include "core/models/quotation.h"
#include "core/platform/scan_feedback.h"
#include "core/presentation/scanner/barcode_scanner_sheet.h"
#include "features/compliance/presentation/compliance_fields_dialog.h"
#include "features/invoices/domain/quotation_desk.h"
#include "features/reports/services/compliance_reports_service.h"
#include "support/poppler_reader.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Each test keeps one order: rows go into the database first, then loadHolders, then open, and
// only then keys and scans. The helpers that add rows write to the database directly, so a row
// added after loadHolders may not be known to the screen.
class CounterSalesTest : public CounterScreenTest
{
protected:
    // A shop in Karnataka.
    void setShopGstin(const QString &gstin)
    {
        UpdateBusinessDetails details;
        details.businessName = QStringLiteral("Mysore Stores");
        details.businessType = QStringLiteral("Retail");
        details.businessGstin = gstin;
        settingsBloc->add(details);
        // The update is an event and the state follows later, so this waits until the new GSTIN
        // has arrived. Its first two digits are the state: "29AABCM1234F1Z5" gives "29".
        QTRY_COMPARE(settingsBloc->state().sellerStateCode(), gstin.left(2));
    }

    // 100 plus 18 % GST, or 118 with the GST inside.
    void addTaxedProduct(const QString &id, const QString &name, const QString &barcode, bool inclusive = false)
    {
        JsonMap row = JsonMap::object();
        row["id"] = id.toStdString();
        row["name"] = name.toStdString();
        row["selling_price"] = inclusive ? 118.0 : 100.0;
        row["purchase_price"] = 70.0;
        row["tax_rate"] = 18.0;
        row["unit"] = "pcs";
        row["barcode"] = barcode.toStdString();
        // The tag, not the price, marks the GST as included. At 18 %, 118 / 1.18 = 100, so both
        // kinds of product have the same taxable value and the same total.
        if (inclusive)
            row["tags"] = "tax_inclusive";
        row["created_at"] = "2026-01-01T10:00:00.000";
        row["updated_at"] = "2026-01-01T10:00:00.000";
        // Fifty in stock, far more than a test here sells, so a scan is not held up by a shortage.
        helper().insertProduct(row, 50);
    }

    // No state is written for the party. Its GSTIN is the only thing here that tells it:
    // "27AAACC1234D1Z2" puts the party in state 27.
    void addParty(const QString &id, const QString &name, const QString &gstin)
    {
        db()->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, gstin, type, opening_reridar, "
                                     "credit_limit, created_at, updated_at, sync_status, sync_version) VALUES (?, "
                                     "'local_default_user', ?, ?, 'customer', 0, 0, ?, ?, 'local_only', 1)"),
            { id, name, gstin, QStringLiteral("2026-01-01T10:00:00.000"), QStringLiteral("2026-01-01T10:00:00.000") });
    }

    // Reads the chip by its tool tip. The screen must be open, as the button is looked up by name
    // and used at once.
    QString chipText() const
    {
        return screen->findChild<QToolButton *>(QStringLiteral("placeOfSupplyChipButton"))->toolTip();
    }

    // The query sets no order, so this suits bills with a single line. An invoice without items
    // gives an empty object.
    JsonMap firstItemOf(const JsonMap &invoice)
    {
        const auto items = db::selectMaps(
            *db(), QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id = ?"), { toQString(invoice["id"]) });
        return items.empty() ? JsonMap::object() : items.front();
    }

    // The argument is the number of invoices in the database after the save, not the number added,
    // so a test's second save passes 2. It also waits for the cart to empty, which is how a new
    // sale ends; the test that edits a bill waits for the screen to be left instead.
    void saveAndWait(std::size_t stored)
    {
        key(Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(storedInvoices().size() == stored && !screen->bill().isSaving, 20000);
        QTRY_VERIFY(screen->bill().cart.isEmpty());
    }
};

TEST_F(CounterSalesTest, APartyTypedByNameIsTaxedForItsOwnState)
{
    setShopGstin(QStringLiteral("29AABCM1234F1Z5"));
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    addParty(QStringLiteral("city"), QStringLiteral("City Medicals"), QStringLiteral("27AAACC1234D1Z2"));
    loadHolders();
    open();
    // The shop's own state stands first, so the later change to 27 can only come from the typed
    // name.
    QTRY_COMPARE(screen->bill().placeOfSupply.stateCode, QStringLiteral("29"));

    key(Qt::Key_F1);
    ASSERT_EQ(focusedName(), QStringLiteral("customerLineEdit"));
    // Typed in lower case and not picked from a list. The match ignores case, and the saved row
    // carries the stored spelling "City Medicals" with the contact's id.
    type(QStringLiteral("city medicals"));
    scan(QStringLiteral("890200001"));
    ASSERT_EQ(screen->bill().cart.size(), 1);
    // As soon as the name is taken, as choosing the party would: Maharashtra, IGST.
    QTRY_COMPARE(screen->bill().placeOfSupply.stateCode, QStringLiteral("27"));
    EXPECT_TRUE(chipText().startsWith(QStringLiteral("⚡ Inter-State (IGST) · 27")));
    // The shop is in 29 and the party in 27, so the whole 18 % of 100 goes to IGST and nothing to
    // CGST or SGST.
    EXPECT_NEAR(screen->bill().totals().gstBreakdown().igstAmount, 18, 1e-9);

    saveAndWait(1);
    JsonMap row = storedInvoices()[0];
    EXPECT_EQ(row["contact_id"], "city");
    EXPECT_EQ(row["customer_name"], "City Medicals");
    EXPECT_EQ(row["place_of_supply_state_code"], "27");
    EXPECT_EQ(row["place_of_supply"], "27 - Maharashtra");
    EXPECT_EQ(row["supplier_state_code"], "29");
    const JsonMap item = firstItemOf(row);
    EXPECT_NEAR(item["igst_amount"].get<double>(), 18, 1e-9);
    EXPECT_NEAR(item["cgst_amount"].get<double>(), 0, 1e-9);
    EXPECT_NEAR(row["total_amount"].get<double>(), 118, 1e-9);

    // The next bill is a walk-in's again: the shop's own state.
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("29"));
    EXPECT_FALSE(screen->bill().customer());
}

TEST_F(CounterSalesTest, AStateChosenByHandWinsOverTheTypedParty)
{
    setShopGstin(QStringLiteral("29AABCM1234F1Z5"));
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    addParty(QStringLiteral("city"), QStringLiteral("City Medicals"), QStringLiteral("27AAACC1234D1Z2"));
    loadHolders();
    open();
    QTRY_COMPARE(screen->bill().placeOfSupply.stateCode, QStringLiteral("29"));
    // Three different codes are in play: 33 chosen by hand, 29 the shop's, 27 the party's.
    // Whichever ends up on the bill tells where it came from.
    screen->bill().placeOfSupply.choose(QStringLiteral("33"), QStringLiteral("29"));

    key(Qt::Key_F1);
    type(QStringLiteral("City Medicals"));
    EXPECT_EQ(screen->bill().placeOfSupply.stateCode, QStringLiteral("33"));
    scan(QStringLiteral("890200001"));
    saveAndWait(1);
    JsonMap row = storedInvoices()[0];
    // The party is still linked to the bill; only its state gives way to the chosen one.
    EXPECT_EQ(row["contact_id"], "city");
    EXPECT_EQ(row["place_of_supply_state_code"], "33");
}

TEST_F(CounterSalesTest, TheWalkInBillAfterAReverseChargeBillCarriesGst)
{
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    loadHolders();
    open();
    scan(QStringLiteral("890200001"));
    ASSERT_EQ(screen->bill().cart.size(), 1);
    // Reverse charge switched on in the place-of-supply dialog, by keyboard.
    key(Qt::Key_F6);
    // Walks back through the focus order with Shift+Tab. The limit of 20 ends the loop if the chip
    // cannot be reached, and the assertion after it then reports where the focus stopped.
    for (int i = 0; i < 20 && focusedName() != QStringLiteral("placeOfSupplyChipButton"); ++i)
        key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(), QStringLiteral("placeOfSupplyChipButton"));
    key(Qt::Key_Space);
    QCheckBox *rcm = nullptr;
    // The dialog is built after the key press, so the lookup sits inside the condition and is
    // repeated until the switch exists and is visible.
    QTRY_VERIFY((rcm = screen->findChild<QCheckBox *>(QStringLiteral("reverseChargeSwitch"))) && rcm->isVisible());
    for (int i = 0; i < 20 && focusedName() != QStringLiteral("reverseChargeSwitch"); ++i)
        key(Qt::Key_Tab);
    key(Qt::Key_Space);
    ASSERT_TRUE(screen->bill().placeOfSupply.reverseCharge);
    key(Qt::Key_Escape);
    QTRY_VERIFY(!rcm->isVisible() || !screen->findChild<QCheckBox *>(QStringLiteral("reverseChargeSwitch")));

    saveAndWait(1);
    EXPECT_EQ(storedInvoices()[0]["is_reverse_charge"], 1);
    // Under reverse charge the customer is billed the bare 100; the 18 of tax is not added to the
    // total.
    EXPECT_NEAR(storedInvoices()[0]["total_amount"].get<double>(), 100, 1e-9);

    // Nothing in the test switches it off: the save itself has to clear it for the next bill.
    EXPECT_FALSE(screen->bill().placeOfSupply.reverseCharge);
    scan(QStringLiteral("890200001"));
    // The same product now carries its tax again, 18 on 100, and the saved total rises from 100 to
    // 118.
    EXPECT_NEAR(screen->bill().totals().taxTotal(), 18, 1e-9);
    saveAndWait(2);
    const JsonMap walkIn = storedInvoices()[1];
    EXPECT_EQ(walkIn["is_reverse_charge"], 0);
    EXPECT_NEAR(walkIn["tax_amount"].get<double>(), 18, 1e-9);
    EXPECT_NEAR(walkIn["total_amount"].get<double>(), 118, 1e-9);
}

// Follows an estimate from the quotation desk through the counter to the saved bill. The figures
// must be the same at each stop: 236 in all, of which 36 is tax.
TEST_F(CounterSalesTest, AConvertedEstimateBillsWhatItQuotedForItsParty)
{
    setShopGstin(QStringLiteral("29AABCM1234F1Z5"));
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    addTaxedProduct(QStringLiteral("syrup"), QStringLiteral("Cough Syrup"), QStringLiteral("890200002"), true);
    addParty(QStringLiteral("city"), QStringLiteral("City Medicals"), QStringLiteral("27AAACC1234D1Z2"));
    loadHolders();

    // The estimate as the quotation editor makes it: one exclusive, one inclusive line.
    const QList<Product> &catalogue = products->loaded()->products;
    quotation_desk::EditorValues values;
    values.number = QStringLiteral("QUO-2601-001");
    values.date = clock->now();
    values.customerName = QStringLiteral("City Medicals");
    // Both products go in, each as its own line with a fresh id.
    for (const Product &product : catalogue)
        quotation_desk::addProduct(values.items, product, QUuid::createUuid().toString(QUuid::WithoutBraces));
    ASSERT_EQ(values.items.size(), 2);
    // The id "q1" is given here so the row's status can be looked up by it after the sale.
    const Quotation quotation = quotation_desk::build(values, std::nullopt, QStringLiteral("q1"), clock->now());
    // 100 + 18 and 118 with its GST inside.
    EXPECT_NEAR(quotation.totalAmount, 236, 1e-9);
    EXPECT_NEAR(quotation.taxAmount, 36, 1e-9);
    helper().insertQuotation(quotation.toMap());

    AddInvoiceScreen::Args args;
    args.invoice = quotation.toInvoice(QString(), clock->now());
    // The estimate hands over no invoice number of its own; the bill opens as a new sale, not as
    // one already numbered.
    args.invoice->invoiceNumber.clear();
    // This id ties the sale to the estimate, and saving the bill then marks that estimate as
    // converted.
    args.quotationId = quotation.id;
    open(args);
    // Resolved like a new sale: the party's state, IGST, on the chip and in the totals.
    QTRY_COMPARE(screen->bill().placeOfSupply.stateCode, QStringLiteral("27"));
    EXPECT_TRUE(chipText().startsWith(QStringLiteral("⚡ Inter-State (IGST) · 27")));
    EXPECT_NEAR(screen->bill().totals().grandTotal(), quotation.totalAmount, 1e-9);
    EXPECT_NEAR(screen->bill().totals().taxTotal(), quotation.taxAmount, 1e-9);

    saveAndWait(1);
    const JsonMap row = storedInvoices()[0];
    EXPECT_EQ(row["place_of_supply_state_code"], "27");
    EXPECT_EQ(row["contact_id"], "city");
    EXPECT_NEAR(row["total_amount"].get<double>(), 236, 1e-9);
    // Summed over both lines: 18 on the exclusive line and 18 taken out of the inclusive 118 make
    // 36, all IGST. A line taxed as a local sale would show up in the second sum.
    const auto items = db::selectMaps(*db(),
        QStringLiteral("SELECT SUM(igst_amount) AS igst, SUM(cgst_amount + sgst_amount) AS local FROM invoice_items"),
        {});
    EXPECT_NEAR(items[0]["igst"].get<double>(), 36, 1e-9);
    EXPECT_NEAR(items[0]["local"].get<double>(), 0, 1e-9);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT status FROM quotations WHERE id = 'q1'")).toString(),
        QStringLiteral("converted"));

    // The next bill is a new sale at the counter, not the estimate again.
    EXPECT_FALSE(screen->bill().effectiveInvoice());
    EXPECT_TRUE(screen->bill().quotationId.isEmpty());
    const auto titled = [this](const QString &title) {
        // Only visible labels count, since a hidden one may still hold the other title.
        for (QLabel *label : screen->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == title)
                return true;
        }
        return false;
    };
    QTRY_VERIFY(titled(QStringLiteral("Billing Counter")));
    EXPECT_FALSE(titled(QStringLiteral("Edit Invoice")));
}

// Bills saved before the place-of-supply code was kept, edited and saved again: each keeps
// its own state (its text, else the head its tax was saved under, else its stored party's),
// never the state of the party its typed name now matches.
TEST_F(CounterSalesTest, AnOldBillWithoutAStateCodeKeepsItsOwnStateWhenEdited)
{
    setShopGstin(QStringLiteral("29AABCM1234F1Z5"));
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    // The bill's party, renamed since; its old name now belongs to a party in Tamil Nadu.
    addParty(QStringLiteral("city"), QStringLiteral("City Medicals Pvt Ltd"), QStringLiteral("27AAACC1234D1Z2"));
    // Holds the name the old bills carry. Its state, 33, appears in no expected result below, so a
    // 33 on a bill would mean the name match had changed the state.
    addParty(QStringLiteral("ganga"), QStringLiteral("City Medicals"), QStringLiteral("33AAACG1234D1Z2"));
    // A party in the shop's own state.
    addParty(QStringLiteral("local"), QStringLiteral("Mysore Traders"), QStringLiteral("29AAACM4321D1Z2"));
    loadHolders();

    // One row for each way the state can be worked out. Text naming a state comes first, then the
    // tax head, then the stored party. IGST with a party in the shop's state 29 contradicts
    // itself, so the bill stays inter-state with no code.
    const struct
    {
        const char *name;
        const char *placeText; // the old row's place_of_supply and place_of_supply_state_name
        const char *contactId;
        double igst, cgst; // the line's saved tax heads
        const char *expectedCode; // none: inter-state, its state not known
        bool inter;
        // Without a stored id the name "City Medicals" matches "ganga"; with one, the stored party
        // is kept although it has been renamed.
        const char *expectedContact;
    } cases[] = {
        { "the state named in its text", "Maharashtra", nullptr, 18, 0, "27", true, "ganga" },
        { "its code and name in its text", "27 - Maharashtra", nullptr, 18, 0, "27", true, "ganga" },
        { "a text naming no state, taxed within the state", "Somewhere", nullptr, 0, 9, "29", false, "ganga" },
        { "no text, taxed within the state", nullptr, nullptr, 0, 9, "29", false, "ganga" },
        { "no text, IGST: its stored party's state", nullptr, "city", 18, 0, "27", true, "city" },
        { "no text, no tax head: its stored party's state", nullptr, "city", 0, 0, "27", true, "city" },
        { "no text, IGST, no stored party: inter-state, state not known", nullptr, nullptr, 18, 0, nullptr, true,
            "ganga" },
        { "no text, IGST, a stored party of the shop's state: still inter-state", nullptr, "local", 18, 0, nullptr,
            true, "local" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that storedInvoices()[0] is this case's bill and the update of
        // invoice_items, which has no condition, touches this bill's line alone.
        db()->execute(QStringLiteral("DELETE FROM invoice_items"));
        db()->execute(QStringLiteral("DELETE FROM invoices"));
        open();
        // The bill is first saved as an ordinary sale and then changed by SQL to look old, so its
        // other columns hold what the counter really writes.
        scan(QStringLiteral("890200001"));
        ASSERT_EQ(screen->bill().cart.size(), 1);
        saveAndWait(1);
        const QString id = toQString(storedInvoices()[0]["id"]);
        // A null pointer becomes a null QVariant and so NULL in the row, which is how an old bill
        // without the text looks.
        const auto text = [](const char *t) { return t ? QVariant(QString::fromLatin1(t)) : QVariant(); };
        // The "local" case keeps its party's present name; the others carry the old name that now
        // belongs to another party.
        const QString storedName = c.contactId && QByteArray(c.contactId) == "local" ? QStringLiteral("Mysore Traders")
                                                                                     : QStringLiteral("City Medicals");
        db()->execute(QStringLiteral("UPDATE invoices SET place_of_supply_state_code = NULL, place_of_supply = ?, "
                                     "place_of_supply_state_name = ?, contact_id = ?, customer_name = ? "
                                     "WHERE id = ?"),
            { text(c.placeText), text(c.placeText), text(c.contactId), storedName, id });
        // One figure fills both local heads: 9 stands for 9 CGST and 9 SGST, the same 18 in all as
        // the IGST cases.
        db()->execute(QStringLiteral("UPDATE invoice_items SET igst_amount = ?, cgst_amount = ?, sgst_amount = ?"),
            { c.igst, c.cgst, c.cgst });

        // The screen goes before the bloc it was working with is replaced. The new bloc has to
        // read the bill from the database, so it sees the rows as the SQL left them.
        screen.reset();
        invoices = std::make_unique<InvoiceBloc>(databaseInvoiceRepository());
        AddInvoiceScreen::Args edit;
        edit.isEditMode = true;
        edit.invoiceId = id;
        // Emptied so that an entry found after F4 comes from this edit and not from an earlier
        // case.
        went.clear();
        open(edit);
        QTRY_VERIFY(screen->bill().effectiveInvoice() != nullptr);
        // The parties are matched (the stored party's state is taken) before the checks.
        QTRY_COMPARE(screen->bill().customer() ? screen->bill().customer()->id : QString(),
            QString::fromLatin1(c.expectedContact));
        // No code is a result of its own here, compared as an empty optional: the bill is
        // inter-state but its state is not known.
        const std::optional<QString> expected
            = c.expectedCode ? std::optional<QString>(QString::fromLatin1(c.expectedCode)) : std::nullopt;
        QTRY_COMPARE(screen->bill().placeOfSupply.stateCode, expected);
        EXPECT_EQ(screen->bill().placeOfSupply.isInterState, c.inter);
        // Worked out afresh from the line, not read back: the case saved with no tax head at all
        // also shows 18, as its party's state 27 makes it inter-state.
        EXPECT_NEAR(screen->bill().totals().gstBreakdown().igstAmount, c.inter ? 18 : 0, 1e-9);
        if (!expected) {
            EXPECT_EQ(chipText(), QStringLiteral("⚡ Inter-State (IGST) · State not known ▾"));
        }

        key(Qt::Key_F4);
        // An edit ends by leaving the screen, not with an empty cart, so saveAndWait would not
        // fit.
        QTRY_VERIFY_WITH_TIMEOUT(!went.isEmpty(), 20000);
        // Saving the edit updates the row it came from; a second row would mean the bill had been
        // stored as a new sale.
        ASSERT_EQ(storedInvoices().size(), 1u);
        const JsonMap row = storedInvoices()[0];
        EXPECT_EQ(
            toQString(row["place_of_supply_state_code"]), QString::fromLatin1(c.expectedCode ? c.expectedCode : ""));
        EXPECT_EQ(toQString(row["contact_id"]), QString::fromLatin1(c.expectedContact));
        const JsonMap item = firstItemOf(row);
        EXPECT_NEAR(item["igst_amount"].get<double>(), c.inter ? 18 : 0, 1e-9);
        EXPECT_NEAR(item["cgst_amount"].get<double>(), c.inter ? 0 : 9, 1e-9);
    }
}

// Sells the service twice from a stock of 0, where a product whose stock is tracked could not be
// sold.
TEST_F(CounterSalesTest, AServiceSellsWithoutStockAndMovesNone)
{
    JsonMap row = JsonMap::object();
    row["id"] = "repair";
    row["name"] = "Screen Repair";
    row["selling_price"] = 500.0;
    row["unit"] = "job";
    row["barcode"] = "SRV001";
    // This flag is what takes the product out of stock keeping. With it at 0 the count is not
    // checked on a scan and not changed by a sale.
    row["track_stock"] = 0;
    row["created_at"] = "2026-01-01T10:00:00.000";
    row["updated_at"] = "2026-01-01T10:00:00.000";
    helper().insertProduct(row, 0);
    loadHolders();
    open();

    scan(QStringLiteral("SRV001"));
    ASSERT_EQ(screen->bill().cart.size(), 1) << screen->lastMessage().text.toStdString();
    // A second job on the same bill is no stock question either.
    scan(QStringLiteral("SRV001"));
    EXPECT_DOUBLE_EQ(screen->bill().cart.lines().at(0).item.quantity, 2);
    saveAndWait(1);

    // Still 0 after two were sold, not -2, and neither of the two stock tables gets a row.
    EXPECT_DOUBLE_EQ(
        db()->scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'repair'")).toDouble(), 0);
    EXPECT_EQ(count(QStringLiteral("stock_movements")), 0);
    EXPECT_EQ(count(QStringLiteral("inventory_transactions")), 0);
    // The second scan raised the quantity to 2 on the line already there, so a single item is
    // stored.
    EXPECT_EQ(count(QStringLiteral("invoice_items")), 1);
}

TEST_F(CounterSalesTest, TheScanButtonOpensTheSheetAndEveryScanIsHeard)
{
    auto feedback = std::make_shared<RecordingScanFeedback>();
    // This replaces the feedback for the whole process, so it is set back at the end of the test.
    // The test keeps its own pointer to read what was recorded.
    platform::setScanFeedback(feedback);
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    // Price 30 and stock 0: the code is known, but there is nothing to sell.
    addProduct(QStringLiteral("gone"), QStringLiteral("Sold Out Soap"), 30, 0, QStringLiteral("890200009"));
    loadHolders();
    open();

    auto *button = screen->findChild<QPushButton *>(QStringLiteral("scanBarcodeButton"));
    ASSERT_NE(button, nullptr);
    button->setFocus();
    key(Qt::Key_Space);
    BarcodeScannerSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = screen->findChild<BarcodeScannerSheet *>()) != nullptr && sheet->isVisible());
    // The strip shows the bill as the sheet opened.
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("scannerItemsLabel"))->text(),
        QStringLiteral("🛒 Items in Bill: 0"));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("scannerTotalLabel"))->text(), QStringLiteral("Total: ₹0"));
    auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("typedCodeLineEdit"));
    ASSERT_NE(field, nullptr);
    // The field takes the focus by itself when the sheet opens, so a code can be typed without a
    // click first.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    type(QStringLiteral("890200001"));
    key(Qt::Key_Return);
    QTRY_COMPARE(screen->bill().cart.size(), 1);
    // Continuous: the sheet stays for the next code.
    EXPECT_TRUE(sheet->isVisible());
    // Counted from 0, so this is the second effect recorded since the screen was opened.
    EXPECT_EQ(feedback->effects().value(1), RecordingScanFeedback::Effect::click);

    // The count so far is kept, so the wait below ends only on an effect that the second code
    // brought.
    const qsizetype before = feedback->effects().size();
    // The test's clock is moved on by hand, so two seconds pass between the codes without a real
    // wait.
    clock->advanceMs(2000);
    type(QStringLiteral("890200009"));
    key(Qt::Key_Return);
    QTRY_VERIFY(feedback->effects().size() > before);
    EXPECT_TRUE(feedback->effects().contains(RecordingScanFeedback::Effect::alert));
    // The sold-out soap was refused: the alert sounded and the cart still holds only the tea.
    EXPECT_EQ(screen->bill().cart.size(), 1);
    platform::setScanFeedback(nullptr);
}

TEST_F(CounterSalesTest, EnterInQuickAddCustomerChoosesOneNewContact)
{
    loadHolders();
    open();
    key(Qt::Key_F1);
    type(QStringLiteral("Ravi Kumar"));
    auto *add = screen->findChild<QPushButton *>(QStringLiteral("newCustomerButton"));
    ASSERT_NE(add, nullptr);
    add->click();
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = screen->findChild<QDialog *>(QStringLiteral("quickAddCustomerDialog"))) != nullptr
        && dialog->isVisible());
    // The dialog starts on the name, and one Tab leads to the phone number. The name is not typed
    // again; it comes from the customer field, as the check on the chosen contact shows.
    QTRY_COMPARE(focusedName(), QStringLiteral("customerNameLineEdit"));
    key(Qt::Key_Tab);
    type(QStringLiteral("9876543210"));
    key(Qt::Key_Return);
    QTRY_VERIFY(screen->bill().selectedContact.has_value());
    EXPECT_EQ(screen->bill().selectedContact->name, QStringLiteral("Ravi Kumar"));
    // Enter must save once. Were it to press the save button and also submit the field, a second
    // contact could appear here.
    EXPECT_EQ(count(QStringLiteral("contacts")), 1);
    // The dialog may be hidden or already destroyed, and either will do. It is looked up again on
    // each try because the earlier pointer could be stale by now.
    QTRY_VERIFY(!screen->findChild<QDialog *>(QStringLiteral("quickAddCustomerDialog"))
        || !screen->findChild<QDialog *>(QStringLiteral("quickAddCustomerDialog"))->isVisible());
}

TEST_F(CounterSalesTest, AnUdharBillPrintsNoCashMode)
{
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    loadHolders();
    open();
    screen->bill().printFormat = print_format::thermal;
    scan(QStringLiteral("890200001"));
    key(Qt::Key_F6);
    // Tab moves from the place F6 leads to until the unpaid chip has the focus, at most eight
    // steps.
    for (int i = 0; i < 8 && focusedName() != QStringLiteral("paymentUnpaidChipButton"); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("paymentUnpaidChipButton"));
    key(Qt::Key_Space);
    saveAndWait(1);
    const JsonMap row = storedInvoices()[0];
    EXPECT_EQ(row["status"], "pending");
    EXPECT_EQ(row["payment_method"], "Udhar");
    // Nothing was taken, so there is no payment row; the mode is kept on the invoice alone.
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), 0);
    ASSERT_EQ(printer->jobs().size(), 1);
    // Runs of spaces and line breaks become single spaces, so the label and the mode match even if
    // the layout puts them apart.
    const QString text = pdfText(printer->jobs()[0].pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Payment Mode: UDHAR"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Payment Mode: CASH"))) << text.toStdString();

    // Settled later in one go: the payment is cash, and so is the bill's mode from then on.
    helper().updateInvoiceStatus(toQString(row["id"]), QStringLiteral("paid"));
    EXPECT_EQ(
        db()->scalar(QStringLiteral("SELECT payment_method FROM invoice_payments")).toString(), QStringLiteral("Cash"));
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT payment_method FROM invoices")).toString(), QStringLiteral("Cash"));
}

TEST_F(CounterSalesTest, AnOldBillStoredAsCashPrintsTheModeItTook)
{
    addTaxedProduct(QStringLiteral("tea"), QStringLiteral("Assam Tea"), QStringLiteral("890200001"));
    addCustomer(QStringLiteral("asha"), QStringLiteral("Asha Traders"));
    loadHolders();
    open();
    scan(QStringLiteral("890200001"));
    saveAndWait(1);
    const QString id = toQString(storedInvoices()[0]["id"]);

    // Rows as bills were saved before the mode was stored as taken: "Cash" whatever was paid.
    const struct
    {
        const char *name;
        double paid, remaining;
        const char *status;
        const char *receiptMode; // the thermal receipt's, upper case
        const char *cardMode; // the A4 executive card's
    } cases[] = {
        { "paid in cash", 118, 0, "paid", "CASH", "Cash" },
        { "udhar, nothing paid", 0, 118, "pending", "UDHAR", "Udhar" },
        { "part-paid in cash", 50, 68, "partially_paid", "CASH", "Cash" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same bill is rewritten for each case, so no new sale is needed between them.
        db()->execute(QStringLiteral("UPDATE invoices SET payment_method = 'Cash', paid_amount = ?, remaining_amount = "
                                     "?, status = ?, payment_status = ?, contact_id = 'asha', customer_name = 'Asha "
                                     "Traders' WHERE id = ?"),
            { c.paid, c.remaining, QString::fromLatin1(c.status), QString::fromLatin1(c.status), id });
        const std::shared_ptr<InvoiceRepository> books = databaseInvoiceRepository();
        const std::optional<JsonMap> row = books->getInvoiceById(id);
        ASSERT_TRUE(row.has_value());
        QList<InvoiceItem> lines;
        for (const JsonMap &line : books->getInvoiceItemsForInvoices({ id }).value(id))
            lines.append(InvoiceItem::fromMap(line));
        // Built from the rows just read, so the print shows what the database holds and not what
        // the counter remembers of the sale.
        const Invoice stored = Invoice::fromMap(*row, lines);

        // Both layouts print the mode, one in upper case and one not, so each has its own expected
        // text.
        const struct
        {
            QString format, templateId, mode;
        } prints[] = {
            { print_format::thermal, kDefaultInvoiceTemplateId, QString::fromLatin1(c.receiptMode) },
            { print_format::a4, QStringLiteral("corporate_geometric"), QString::fromLatin1(c.cardMode) },
        };
        for (const auto &[format, templateId, mode] : prints) {
            const QString expected = QStringLiteral("Payment Mode: ") + mode;
            // The print jobs pile up over all the cases, so each print is recognised by the count
            // going up by one, and the last job is the one to read.
            const qsizetype before = printer->jobs().size();
            // Prints the stored bill directly, without F4, so the row prepared above is not saved
            // over.
            printCounterSale(screen.get(), AddInvoiceScreen::PrintJob { stored, std::nullopt, format, templateId },
                settingsBloc->state(), nullptr);
            QTRY_COMPARE_WITH_TIMEOUT(printer->jobs().size(), before + 1, 20000);
            const QString text = pdfText(printer->jobs().back().pdf).simplified();
            EXPECT_TRUE(text.contains(expected)) << format.toStdString() << ": " << text.toStdString();
            // The opposite mode must be absent in either case of letters, so "UDHAR" on the
            // receipt of a cash bill fails as "Udhar" does.
            const QString other = QString::fromLatin1(QByteArray(c.cardMode) == "Cash" ? "Udhar" : "Cash");
            EXPECT_FALSE(text.contains(QStringLiteral("Payment Mode: ") + other, Qt::CaseInsensitive))
                << format.toStdString();
        }
    }
}

// One F4 has to carry the sale through two forms. The prescription form finds no pharmacist, leads
// to the shop's profile, and the sale then completes without being started again.
TEST_F(CounterSalesTest, AScheduleHSaleWithoutAShopPharmacistGoesOnOnceTheProfileIsFilled)
{
    signIn(QStringLiteral("pharmacy-1"));
    addProduct(QStringLiteral("azi"), QStringLiteral("Azithral 500"), 120, 20, QStringLiteral("890300001"));
    // The rule under "H" is what makes this product ask for prescription details when it is sold.
    ComplianceReportsService::instance()->saveMedicineRules(
        QStringLiteral("azi"), { QStringLiteral("H") }, QStringLiteral("Label review"));
    // The application's own capture is put in before the screen opens, so F4 brings up the real
    // forms.
    capture = productionPrescriptionCapture();
    loadHolders();
    open();
    // Both forms are of the same class, so the title tells them apart. The search starts from the
    // window, and a form that is hidden does not count.
    const auto shownForm = [this](const QString &title) -> ComplianceFieldsDialog * {
        for (ComplianceFieldsDialog *form : screen->window()->findChildren<ComplianceFieldsDialog *>())
            if (form->isVisible() && form->windowTitle() == title)
                return form;
        return nullptr;
    };

    scan(QStringLiteral("890300001"));
    ASSERT_EQ(screen->bill().cart.size(), 1);
    key(Qt::Key_F3);
    ASSERT_EQ(focusedName(), QStringLiteral("doctorLineEdit"));
    // Typed at the counter and not in the form; it has to reach the record as the prescriber's
    // name.
    type(QStringLiteral("Dr Rao"));
    key(Qt::Key_F4);

    ComplianceFieldsDialog *prescription = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (prescription = shownForm(QStringLiteral("Prescription supply details"))) != nullptr, 20000);
    prescription->findChild<QLineEdit *>(QStringLiteral("patient_nameLineEdit"))->setText(QStringLiteral("Meena"));
    prescription->findChild<QCheckBox *>(QStringLiteral("prescriptionVerifiedCheckBox"))->setChecked(true);
    auto *save = prescription->findChild<QPushButton *>(QStringLiteral("complianceFieldsSaveButton"));
    // The first save is refused: the form stays open and names the two details it lacks.
    save->click();
    // No pharmacist in the shop's profile, and no field for one here: the profile is offered.
    QTRY_COMPARE(prescription->errorText(), QStringLiteral("Required: Dispensing pharmacist, Pharmacist registration"));
    auto *offer = prescription->findChild<QPushButton *>(QStringLiteral("complianceFieldsPharmacistButton"));
    ASSERT_NE(offer, nullptr);
    QTRY_VERIFY(offer->isVisible());
    // The focus moves to the offered button by itself, so Space alone opens the profile.
    QTRY_COMPARE(focused(), static_cast<QWidget *>(offer));
    key(Qt::Key_Space);

    ComplianceFieldsDialog *profile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((profile = shownForm(QStringLiteral("Shop licence & pharmacist"))) != nullptr, 20000);
    profile->findChild<QLineEdit *>(QStringLiteral("pharmacist_nameLineEdit"))->setText(QStringLiteral("Sunil Shah"));
    profile->findChild<QLineEdit *>(QStringLiteral("pharmacist_reg_noLineEdit"))->setText(QStringLiteral("PH-778"));
    // While the profile is open the sale is only held: the cart is whole and no invoice has been
    // stored.
    EXPECT_EQ(screen->bill().cart.size(), 1);
    EXPECT_TRUE(storedInvoices().empty());
    // The last action of the test. Neither F4 nor the prescription's save button is pressed again.
    profile->findChild<QPushButton *>(QStringLiteral("complianceFieldsSaveButton"))->click();

    // The sale goes on by itself with the cart it had.
    QTRY_VERIFY_WITH_TIMEOUT(storedInvoices().size() == 1 && !screen->bill().isSaving, 20000);
    QTRY_VERIFY(screen->bill().cart.isEmpty());
    const QString stored
        = db()->scalar(QStringLiteral("SELECT prescription_json FROM compliance_invoice_records")).toString();
    // The record joins three sources: the pharmacist from the profile, the patient from the form
    // and the doctor from the counter.
    const JsonMap recorded = JsonMap::parse(stored.toStdString());
    EXPECT_EQ(recorded["details"]["pharmacist_name"], "Sunil Shah");
    EXPECT_EQ(recorded["details"]["pharmacist_reg_no"], "PH-778");
    EXPECT_EQ(recorded["details"]["patient_name"], "Meena");
    EXPECT_EQ(recorded["details"]["prescriber_name"], "Dr Rao");
    EXPECT_EQ(count(QStringLiteral("invoice_items")), 1);
}

} // namespace
