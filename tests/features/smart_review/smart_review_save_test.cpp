// The bill review on a real business database: matching against the stored catalogue
// and parties, and the save with its supplier, payment, codes, references and rollback.
#include "core/database/database_rows.h"
#include "core/platform/platform_services.h"
#include "core/services/barcode/barcode_service.h"
#include "database_test_support.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/smart_review/data/database_smart_review_backend.h"
#include "smart_review_fixture.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the review state over a real database. SetUp builds the backend, open() starts a state on
// it and waits until the catalogue and parties are matched, save() confirms and waits for the
// outcome, and rows(), count() and stockOf() read the tables back. Products and parties a test
// needs matched have to be stored before open(), because nothing in the fixture reads them again
// afterwards.
class SmartReviewSaveTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The barcode service is reset through a static call, so its state outlives one fixture.
        // Clearing it at both ends keeps codes of one test out of the next.
        BarcodeService::resetForTesting();
        // No product or contact holder is passed, so the two counters hooked on below stand in for
        // them and show how often a save asked for a reload.
        backend = databaseSmartReviewBackend(nullptr, nullptr);
        backend->reloadProducts = [this] { ++productReloads; };
        backend->reloadContacts = [this] { ++contactReloads; };
    }
    void TearDown() override
    {
        BarcodeService::resetForTesting();
        DatabaseTest::TearDown();
    }

    // The state shares `backend` rather than copying it, so a test that wants another backend
    // assigns the member before calling this.
    std::unique_ptr<SmartReviewState> open(QList<SmartExtractedItem> lines,
        std::optional<DocxInvoiceMetadata> header = {}, std::optional<Contact> supplier = {})
    {
        auto state = std::make_unique<SmartReviewState>(
            SmartReviewInput { std::move(lines), std::move(header), std::move(supplier) }, backend);
        settle(*state);
        return state;
    }

    // The stock goes to the insert as its own argument, not through the product. The optional code
    // lands in both barcode and SKU, so a bill line can find the product by either.
    void storeProduct(const QString &id, const QString &name, double stock, const std::optional<QString> &code = {})
    {
        Product product;
        product.id = id;
        product.name = name;
        product.purchasePrice = 20;
        product.sellingPrice = 30;
        product.unit = QStringLiteral("pcs");
        product.barcode = code;
        product.sku = code;
        product.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        product.updatedAt = product.createdAt;
        helper().insertProduct(product.toMap(), stock);
    }

    // Writes the row with plain SQL, past the parties repository. An empty GSTIN or phone is
    // stored as NULL, which the tests on filling empty contact fields rely on.
    void storeParty(const QString &id, const QString &name, const QString &type, const QString &gstin = {},
        const QString &phone = {})
    {
        db()->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, phone, gstin, created_at) "
                                     "VALUES (?, 'local_default_user', ?, ?, ?, ?, '2026-01-01')"),
            { id, name, type, phone.isEmpty() ? QVariant() : phone, gstin.isEmpty() ? QVariant() : gstin });
    }

    std::vector<JsonMap> rows(const char *sql) { return db::selectMaps(*db(), QString::fromLatin1(sql)); }
    // An id without a row hands fromMap an empty object instead of stopping here, so a wrong id
    // shows up as a wrong stock figure.
    double stockOf(const QString &id)
    {
        return Product::fromMap(helper().getProductById(id).value_or(JsonMap::object())).currentStock;
    }

    // Saves and gives what the state said last.
    bool save(SmartReviewState &state)
    {
        // The spy has to exist before confirmAndSave() runs, otherwise a refusal emitted during
        // the call itself would be missed.
        QSignalSpy messages(&state, &SmartReviewState::message);
        const bool done = awaited(state.confirmAndSave().future());
        // Overwritten by each save(), and empty when the state said nothing, so it never carries a
        // message over from an earlier attempt.
        lastMessage = messages.isEmpty() ? QString() : messages.last().at(0).value<SmartReviewMessage>().text;
        return done;
    }

    std::shared_ptr<SmartReviewBackend> backend;
    int productReloads = 0;
    int contactReloads = 0;
    QString lastMessage;
};

} // namespace

TEST_F(SmartReviewSaveTest, MatchesTheStoredCatalogueInItsOrder)
{
    // Without expiry dates the catalogue is in name order: "Atta" before "Zeera".
    storeProduct(QStringLiteral("zeera"), QStringLiteral("Zeera"), 0, QStringLiteral("890100"));
    // The first bill line carries this product's name and the other product's barcode. The
    // catalogue is tried in order and either kind of hit counts, so this earlier product wins
    // although the barcode belongs to the later one.
    storeProduct(QStringLiteral("atta"), QStringLiteral("Atta"), 0);
    storeProduct(QStringLiteral("rice"), QStringLiteral("Basmati Rice"), 0);
    // Stored with two spaces. Doubled spaces are folded in the bill's name but not in the stored
    // one, so "Basmati  Rice" finds "Basmati Rice" while "Toor Dal" does not find this product.
    storeProduct(QStringLiteral("dal"), QStringLiteral("Toor  Dal"), 0);
    SmartExtractedItem both = reviewLine(QStringLiteral("Atta"), 1, 10);
    both.barcode = QStringLiteral("890100");
    SmartExtractedItem spaced = reviewLine(QStringLiteral("Basmati  Rice"), 1, 10);
    SmartExtractedItem single = reviewLine(QStringLiteral("Toor Dal"), 1, 10);
    SmartExtractedItem code = reviewLine(QStringLiteral("Unknown"), 1, 10);
    // The padding has to be trimmed for a match, and the name matches nothing, so the SKU alone
    // decides this line.
    code.sku = QStringLiteral(" 890100 ");
    const auto state = open({ both, spaced, single, code });
    ASSERT_TRUE(state->matchOf(both.id));
    EXPECT_EQ(state->matchOf(both.id)->id, QStringLiteral("atta"));
    ASSERT_TRUE(state->matchOf(spaced.id));
    EXPECT_EQ(state->matchOf(spaced.id)->id, QStringLiteral("rice"));
    EXPECT_FALSE(state->matchOf(single.id));
    ASSERT_TRUE(state->matchOf(code.id));
    EXPECT_EQ(state->matchOf(code.id)->id, QStringLiteral("zeera"));
}

TEST_F(SmartReviewSaveTest, TheTypedSupplierMatchesStoredVendorsOnly)
{
    // A customer with exactly the name on the bill: it must stay out of the vendor list and must
    // not match by name.
    storeParty(QStringLiteral("c1"), QStringLiteral("Naya Traders"), QStringLiteral("customer"));
    storeParty(QStringLiteral("v1"), QStringLiteral("Gupta Wholesale"), QStringLiteral("vendor"),
        QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("98200 11111"));
    DocxInvoiceMetadata header;
    header.supplierName = QStringLiteral("Naya Traders");
    const auto state = open({ reviewLine(QStringLiteral("A"), 1, 10) }, header);
    EXPECT_EQ(state->vendorContacts().size(), 1);
    EXPECT_FALSE(state->matchedSupplier());
    // The GSTIN decides over the name, which still reads like the customer's. The match also
    // brings the vendor's stored phone into the field.
    state->setSupplierGstin(QStringLiteral("27AAPFU0939F1ZV"));
    ASSERT_TRUE(state->matchedSupplier());
    EXPECT_EQ(state->matchedSupplier()->id, QStringLiteral("v1"));
    EXPECT_EQ(state->supplierPhone(), QStringLiteral("98200 11111"));
    // Both fields have to be cleared to drop the match, since either one can select a vendor.
    state->setSupplierName({});
    state->setSupplierGstin({});
    EXPECT_FALSE(state->matchedSupplier());
}

TEST_F(SmartReviewSaveTest, CreditWithAnAmountPaidIsRefusedBeforeAnything)
{
    auto state = open({ reviewLine(QStringLiteral("A"), 10, 100) });
    state->setSupplierName(QStringLiteral("Naya Traders"));
    // The payment mode is left as the state starts it, which is credit. The refusal comes before
    // any write, so neither the new product nor the new supplier exists afterwards.
    state->setRecordInKhata(true);
    state->setPaidText(QStringLiteral("100"));
    EXPECT_FALSE(save(*state));
    EXPECT_EQ(lastMessage, q("Credit / Udhar bills must have ₹0 paid. Choose a payment mode for any amount paid now."));
    EXPECT_EQ(count(QStringLiteral("products")), 0);
    EXPECT_EQ(count(QStringLiteral("contacts")), 0);
    // The flag has to fall back after a refusal too, or the user could not try again.
    EXPECT_FALSE(state->isSaving());
}

TEST_F(SmartReviewSaveTest, AQuantityNotAboveZeroStopsTheSaveNamingTheLine)
{
    // The good line comes first on purpose: the whole bill is checked before codes are given out,
    // so even the valid line stays without one. Lines are counted from 1 in the message.
    auto state = open({ reviewLine(QStringLiteral("Good"), 2, 10), reviewLine(QStringLiteral("Sugar"), 0, 10) });
    EXPECT_FALSE(save(*state));
    EXPECT_TRUE(lastMessage.contains(QStringLiteral("Line 2 (Sugar)"))) << lastMessage.toStdString();
    EXPECT_EQ(count(QStringLiteral("products")), 0);
    EXPECT_FALSE(state->items().at(0).barcode); // no code was handed out
}

// One way of paying a bill of 1180: what the user picks and types, and what the purchase row and
// the payment table must then hold.
struct StatusCase
{
    const char *name;
    const char *mode;
    // Text as typed, so grouped digits such as "1,180" reach the same parsing as in the screen.
    const char *paid;
    const char *status;
    // Capped at the bill's total: 5000 typed against 1180 is stored as 1180, leaving 0 remaining.
    double storedPaid;
    // An unpaid credit bill writes no payment row; a full or part payment writes one.
    qint64 payments;
};

class SaveStatusTest : public SmartReviewSaveTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(SaveStatusTest, StoresTheStatusAndTheFirstPayment)
{
    // Two exclusive lines of 5 × 100 at 18 %: 1180.
    auto state = open({ reviewLine(QStringLiteral("Tea"), 5, 100), reviewLine(QStringLiteral("Sugar"), 5, 100) });
    state->setSupplierName(QStringLiteral("Naya Traders"));
    state->setRecordInKhata(true);
    state->setPaymentMode(q(GetParam().mode));
    state->setPaidText(q(GetParam().paid));
    ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    const auto bills = rows("SELECT * FROM purchases");
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0]["status"], GetParam().status);
    EXPECT_DOUBLE_EQ(bills[0]["paid_amount"].get<double>(), GetParam().storedPaid);
    EXPECT_DOUBLE_EQ(bills[0]["total_amount"].get<double>(), 1180);
    EXPECT_DOUBLE_EQ(bills[0]["remaining_amount"].get<double>(), 1180 - GetParam().storedPaid);
    EXPECT_EQ(bills[0]["notes"], "Imported via Smart Bulk Restock (.docx)");
    EXPECT_EQ(count(QStringLiteral("purchase_payments")), GetParam().payments);
    EXPECT_EQ(count(QStringLiteral("purchase_items")), 2);
    const auto parties = rows("SELECT * FROM contacts");
    ASSERT_EQ(parties.size(), 1u);
    EXPECT_EQ(parties[0]["type"], "vendor");
    // The supplier is new, so its contact is created in the same save and the bill has to point at
    // that very row.
    EXPECT_EQ(bills[0]["supplier_id"], parties[0]["id"]);
    // The bill brings the stock in: the new products start at 0 and gain the lines.
    for (const JsonMap &product : rows("SELECT * FROM products"))
        EXPECT_DOUBLE_EQ(product["current_stock"].get<double>(), 5);
    // One reload for the whole save, not one for each of the two lines.
    EXPECT_EQ(productReloads, 1);
    EXPECT_EQ(contactReloads, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveStatusTest,
    ::testing::Values(StatusCase { "CreditUnpaid", "credit", "0", "pending", 0, 0 },
        StatusCase { "CashPaidInFull", "cash", "1180", "paid", 1180, 1 },
        StatusCase { "GroupedDigitsPaidInFull", "cash", "1,180", "paid", 1180, 1 },
        StatusCase { "PaidAboveTheTotal", "cash", "5000", "paid", 1180, 1 },
        StatusCase { "UpiHalf", "upi", "590", "partially_paid", 590, 1 }),
    CaseNamed {});

TEST_F(SmartReviewSaveTest, WithoutTheLedgerTheLinesAreAStockIntake)
{
    storeProduct(QStringLiteral("tea"), QStringLiteral("Tea"), 4);
    // Two ways to end up without a purchase: the ledger off with a supplier named, and the ledger
    // on with a name of blanks. Both still add the stock, so tea goes 4 + 3 + 3 = 10 and the soap
    // 2 + 2 = 4.
    for (const bool ledger : { false, true }) {
        auto state = open({ reviewLine(QStringLiteral("Tea"), 3, 10), reviewLine(QStringLiteral("New Soap"), 2, 10) });
        state->setRecordInKhata(ledger);
        state->setSupplierName(ledger ? QStringLiteral("  ") : QStringLiteral("Naya Traders")); // blank: no supplier
        ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("purchases")), 0);
    EXPECT_EQ(count(QStringLiteral("contacts")), 0);
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("tea")), 10);
    const auto soaps = rows("SELECT * FROM products WHERE name = 'New Soap' ORDER BY created_at");
    ASSERT_EQ(soaps.size(), 1u); // the second review matched the first one's new product
    EXPECT_DOUBLE_EQ(soaps[0]["current_stock"].get<double>(), 4);
}

TEST_F(SmartReviewSaveTest, AGstinOfACustomerMakesThatPartyTheSupplier)
{
    storeParty(QStringLiteral("c1"), QStringLiteral("Sharma Stores"), QStringLiteral("customer"),
        QStringLiteral("27AAPFU0939F1ZV"));
    auto state = open({ reviewLine(QStringLiteral("A"), 1, 100) });
    state->setSupplierName(QStringLiteral("Sharma Wholesale"));
    // Typed in lower case against a stored upper-case number. Typing matches vendors alone, but
    // the save looks the GSTIN up among all parties, so the customer's row is reused instead of
    // adding a second party with the same GSTIN.
    state->setSupplierGstin(QStringLiteral("27aapfu0939f1zv"));
    state->setRecordInKhata(true);
    ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    EXPECT_EQ(count(QStringLiteral("contacts")), 1);
    EXPECT_EQ(rows("SELECT * FROM purchases")[0]["supplier_id"], "c1");
}

TEST_F(SmartReviewSaveTest, AStoredGstinIsNeverOverwritten)
{
    storeParty(QStringLiteral("v1"), QStringLiteral("Gupta Wholesale"), QStringLiteral("vendor"),
        QStringLiteral("27AAPFU0939F1ZV"));
    storeParty(QStringLiteral("v2"), QStringLiteral("Bina Gstin"), QStringLiteral("vendor"), {},
        QStringLiteral("98200 22222"));
    // Both vendors are matched by name and typed with the same new GSTIN. The first already has a
    // GSTIN and keeps it; had the save overwritten it, the second bill would have resolved to the
    // first vendor.
    struct Typed
    {
        QString name;
        QString gstin;
        QString phone;
    };
    for (const Typed &typed :
        { Typed { QStringLiteral("Gupta Wholesale"), QStringLiteral("29ABCDE1234F1Z5"), QStringLiteral("98200 11111") },
            Typed {
                QStringLiteral("Bina Gstin"), QStringLiteral("29ABCDE1234F1Z5"), QStringLiteral("90000 00000") } }) {
        auto state = open({ reviewLine(QStringLiteral("A"), 1, 100) });
        state->setSupplierName(typed.name);
        // Set after the name, because a name match can put the stored phone into the field and
        // this has to be the typed one.
        state->setSupplierPhone(typed.phone);
        state->setSupplierGstin(typed.gstin);
        state->setRecordInKhata(true);
        ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    }
    const auto gupta = db::selectOne(*db(), QStringLiteral("SELECT * FROM contacts WHERE id = 'v1'"));
    ASSERT_TRUE(gupta);
    EXPECT_EQ((*gupta)["gstin"], "27AAPFU0939F1ZV");
    EXPECT_EQ((*gupta)["phone"], "98200 11111"); // the empty phone is filled
    const auto bina = db::selectOne(*db(), QStringLiteral("SELECT * FROM contacts WHERE id = 'v2'"));
    ASSERT_TRUE(bina);
    EXPECT_EQ((*bina)["gstin"], "29ABCDE1234F1Z5"); // the empty GSTIN is filled
    EXPECT_EQ((*bina)["phone"], "98200 22222");
    EXPECT_EQ(count(QStringLiteral("contacts")), 2);
}

TEST_F(SmartReviewSaveTest, TwoNewLinesWithOneCodeKeepItOnlyOnce)
{
    SmartExtractedItem first = reviewLine(QStringLiteral("First"), 1, 10);
    first.barcode = QStringLiteral("555");
    // The first line keeps 555. The second gets a generated code of 13 characters, written to both
    // barcode and SKU.
    SmartExtractedItem second = reviewLine(QStringLiteral("Second"), 1, 10);
    second.barcode = QStringLiteral("555");
    SmartExtractedItem skuOnly = reviewLine(QStringLiteral("Sku Only"), 1, 10);
    // With a SKU and no barcode nothing is generated: the SKU serves as the barcode too. Sorted by
    // name, this product is the third row.
    skuOnly.sku = QStringLiteral("SKU-1");
    skuOnly.barcode = std::nullopt;
    auto state = open({ first, second, skuOnly });
    ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    const auto products = rows("SELECT name, barcode, sku FROM products ORDER BY name");
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0]["barcode"], "555");
    EXPECT_NE(products[1]["barcode"], "555");
    EXPECT_EQ(products[1]["barcode"], products[1]["sku"]);
    EXPECT_EQ(QString::fromStdString(products[1]["barcode"].get<std::string>()).size(), 13);
    EXPECT_EQ(products[2]["barcode"], "SKU-1");
    EXPECT_EQ(products[2]["sku"], "SKU-1");
}

TEST_F(SmartReviewSaveTest, AnEmptyBillNumberBecomesTheDatedReference)
{
    DocxInvoiceMetadata header;
    header.supplierName = QStringLiteral("Naya Traders");
    // The reference is built from date, hour and minute, so 14:07:33 gives 1407 and the seconds
    // are dropped. The supplier in the header is enough to have the bill recorded; the test never
    // turns the ledger on.
    header.billDate = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 33));
    auto state = open({ reviewLine(QStringLiteral("A"), 1, 100) }, header);
    QSignalSpy saved(state.get(), &SmartReviewState::saved);
    ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    EXPECT_EQ(rows("SELECT * FROM purchases")[0]["reference_number"], "BILL-20250305-1407");
    ASSERT_EQ(saved.size(), 1);
    const auto success = saved.at(0).at(0).value<SmartReviewSuccess>();
    EXPECT_EQ(success.name, QStringLiteral("A"));
    EXPECT_EQ(success.unit, QStringLiteral("pcs"));
    EXPECT_EQ(success.itemCount, 1);
    EXPECT_DOUBLE_EQ(success.quantity, 1);
    EXPECT_EQ(success.currencySymbol, q("₹"));
    // The generated code is written back to the reviewed line, so the dialog and the list show the
    // same one.
    EXPECT_EQ(success.code, state->items().at(0).barcode);
    // Opened without a chosen party, closing leads to the items; the last test opens with one and
    // gets the contacts route.
    EXPECT_EQ(success.closeRoute, QStringLiteral("/items"));
}

TEST_F(SmartReviewSaveTest, ABatchWithAnotherExpiryRollsBackAndARetryWritesTheSupplierOnce)
{
    storeProduct(QStringLiteral("syrup"), QStringLiteral("Cough Syrup"), 0);
    // Gives batch B1 its expiry of 31 January 2027 and a stock of 5, which the bill then
    // contradicts with 30 June.
    helper().restockProductBatch(
        QStringLiteral("syrup"), 5, QStringLiteral("B1"), QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
    const qint64 batchesBefore = count(QStringLiteral("product_batches"));
    SmartExtractedItem syrup = reviewLine(QStringLiteral("Cough Syrup"), 2, 50);
    syrup.batchNumber = QStringLiteral("B1");
    syrup.expiryDate = QDateTime(QDate(2027, 6, 30), QTime(0, 0));
    // The second line is a new product, so the rollback has to undo more than the failing line:
    // after the failure the syrup is still the single product.
    auto state = open({ syrup, reviewLine(QStringLiteral("New Balm"), 3, 20) });
    state->setSupplierName(QStringLiteral("Medi Distributors"));
    state->setRecordInKhata(true);
    EXPECT_FALSE(save(*state));
    EXPECT_EQ(lastMessage,
        q("Error saving items: Batch B1 for \"Cough Syrup\" already exists with a different expiry date. Check the "
          "bill before saving."));
    EXPECT_EQ(count(QStringLiteral("purchases")), 0);
    EXPECT_EQ(count(QStringLiteral("contacts")), 0);
    EXPECT_EQ(count(QStringLiteral("products")), 1);
    EXPECT_EQ(count(QStringLiteral("product_batches")), batchesBefore);
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("syrup")), 5);
    EXPECT_FALSE(state->matchedSupplier()); // never written, so not the bill's supplier
    EXPECT_FALSE(state->isSaving());

    // The bill's expiry corrected: the retry writes the supplier with the bill, once.
    syrup.expiryDate = QDateTime(QDate(2027, 1, 31), QTime(0, 0));
    state->replaceItem(0, syrup);
    // Replacing a line starts matching again, and the retry must not run before that is done.
    settle(*state);
    ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    const auto parties = rows("SELECT * FROM contacts");
    ASSERT_EQ(parties.size(), 1u);
    EXPECT_EQ(parties[0]["name"], "Medi Distributors");
    EXPECT_EQ(rows("SELECT * FROM purchases")[0]["supplier_id"], parties[0]["id"]);
    // Only the retry counts: 5 in stock + 2 on the bill = 7.
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("syrup")), 7);
    ASSERT_TRUE(state->matchedSupplier());
    EXPECT_EQ(QString::fromStdString(parties[0]["id"].get<std::string>()), state->matchedSupplier()->id);
}

TEST_F(SmartReviewSaveTest, TheSharedHoldersReloadAfterTheCommit)
{
    ProductBloc products(databaseProductRepository());
    ContactBloc contacts(databasePartiesRepository());
    // Real holders this time, so the save has to reload them itself. The callback supplies the
    // currency symbol that the success data carries.
    backend = databaseSmartReviewBackend(&products, &contacts, [] { return QStringLiteral("$"); });
    Contact chosen;
    chosen.id = QStringLiteral("v9");
    chosen.name = QStringLiteral("Chosen Vendor");
    chosen.type = ContactType::vendor;
    // The chosen contact is passed to the state as an object, but the purchase refers to it by id,
    // so the same party has to exist in the table.
    storeParty(chosen.id, chosen.name, QStringLiteral("vendor"));
    auto state = open({ reviewLine(QStringLiteral("Fresh Ghee"), 4, 300) }, std::nullopt, chosen);
    QSignalSpy saved(state.get(), &SmartReviewState::saved);
    ASSERT_TRUE(save(*state)) << lastMessage.toStdString();
    EXPECT_EQ(rows("SELECT * FROM purchases")[0]["supplier_id"], "v9");
    // The holders load asynchronously after the save has answered, so the test polls instead of
    // reading them at once.
    QTRY_VERIFY(products.loaded() && products.loaded()->products.size() == 1);
    EXPECT_EQ(products.loaded()->products.first().name, QStringLiteral("Fresh Ghee"));
    QTRY_VERIFY(contacts.loaded() && contacts.loaded()->contacts.size() == 1);
    ASSERT_EQ(saved.size(), 1);
    const auto success = saved.at(0).at(0).value<SmartReviewSuccess>();
    EXPECT_EQ(success.currencySymbol, QStringLiteral("$"));
    EXPECT_EQ(success.closeRoute, QStringLiteral("/finance/contacts"));
}
