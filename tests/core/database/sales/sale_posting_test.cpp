// Posting a sale: stock check across the bill, party, payment, lines, stock and batches,
// all or nothing; and the sale reads.
#include "sales_test_support.h"

#include "core/database/database_errors.h"
#include "core/database/sales_book.h"
#include "core/models/invoice.h"

#include <nlohmann/json.hpp>

#include <thread>

namespace tarvello::test {
namespace {

// Posts sales through insertInvoice and reads back each table a sale touches: invoice, lines,
// payments, stock, batches, movements, contacts and compliance records. A refused or failed sale
// is compared by a dump of the whole database and by the change counter, since none of its parts
// may stay. Further tests cover the IMEI lookup, the invoice reads and the numbering, which is
// also tried from several threads at once.
class SalePostingTest : public SalesTest
{
protected:
    // Just five pieces of one product, so a test can reach the limit with small quantities: 5
    // sells out and 6 is refused.
    void SetUp() override
    {
        SalesTest::SetUp();
        addProduct(QStringLiteral("para"), QStringLiteral("Paracetamol"), 5);
    }

    // A sale posted without a number: its financial year's next number, taken in the posting.
    static JsonMap unnumbered(const QString &id, const char *date, double total = 100)
    {
        JsonMap row = invoice(id, total, total);
        // The key is removed and not blanked, so posting finds no number at all and has to assign
        // one.
        row.erase("invoice_number");
        // The sale's own date, not today's, decides which financial year the number belongs to.
        row["date"] = date;
        return row;
    }

    // Reads the number as stored, which for an unnumbered sale is the only place the test can
    // learn it from.
    static QString numberOf(sqlite::Database &database, const QString &id)
    {
        return database.scalar(QStringLiteral("SELECT invoice_number FROM invoices WHERE id = ?"), { id }).toString();
    }
};

TEST_F(SalePostingTest, CashPartialAndCreditSalesPostWithTheirPayments)
{
    struct Case
    {
        const char *id;
        double paid;
        bool paymentRow;
    };
    // A payment row is expected only where something was paid; the credit sale still moves stock
    // and gets its compliance record.
    const Case cases[] = { { "cash", 100, true }, { "part", 40, true }, { "credit", 0, false } };
    // Carried through the loop, since the three sales draw on the same five pieces: 4, 3, then 2.
    double expectedStock = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const qint64 before = counter();
        helper().insertInvoice(invoice(QString::fromLatin1(c.id), 100, c.paid), { line(QStringLiteral("para"), 1) });
        expectedStock -= 1;
        EXPECT_DOUBLE_EQ(stock(QStringLiteral("para")), expectedStock);
        // One sale is one change signal, however many tables it wrote to.
        EXPECT_EQ(counter(), before + 1);
        const auto payments = db::selectMaps(*db(),
            QStringLiteral("SELECT * FROM invoice_payments WHERE invoice_id = ?"), { QString::fromLatin1(c.id) });
        ASSERT_EQ(payments.size(), c.paymentRow ? 1u : 0u);
        if (c.paymentRow) {
            EXPECT_DOUBLE_EQ(payments[0]["amount"].get<double>(), c.paid);
            EXPECT_EQ(payments[0]["note"], "Initial payment on Invoice #INV-" + std::string(c.id));
            EXPECT_EQ(payments[0]["customer_name"], "Walk-in Customer");
        }
        // Movements refer to the sale by invoice id, while inventory_transactions below refers to
        // it by invoice number.
        const auto movement = db::selectOne(*db(),
            QStringLiteral("SELECT * FROM stock_movements WHERE reference_id = ?"), { QString::fromLatin1(c.id) });
        ASSERT_TRUE(movement);
        EXPECT_EQ((*movement)["type"], "sale");
        EXPECT_DOUBLE_EQ((*movement)["new_quantity"].get<double>(), expectedStock);
        EXPECT_EQ(db()->scalar(QStringLiteral("SELECT type FROM inventory_transactions WHERE reference = ?"),
                          { QString(QStringLiteral("INV-") + QString::fromLatin1(c.id)) })
                      .toString(),
            QStringLiteral("Sale"));
    }
    EXPECT_EQ(count(QStringLiteral("compliance_invoice_records")), 3);
}

TEST_F(SalePostingTest, ShortageIsRefusedWithItsOwnTextAndWritesNothing)
{
    const QString before = dumpDatabase(*db());
    const qint64 signals = counter();
    try {
        // 6 asked of 5 in stock. The message gives both with one decimal, and the test fails at
        // FAIL() if nothing is thrown.
        helper().insertInvoice(invoice(QStringLiteral("i1"), 600, 600), { line(QStringLiteral("para"), 6) });
        FAIL();
    } catch (const InsufficientStockException &error) {
        EXPECT_STREQ(error.what(), "Insufficient stock for \"Paracetamol\". Available: 5.0, Requested: 6.0");
    }
    // Equal dumps mean that no header, line or payment was left behind by the refused sale.
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(counter(), signals);
}

TEST_F(SalePostingTest, StockIsCheckedPerProductAcrossTheWholeBill)
{
    // Each line of 3 would pass on its own against 5; only their sum of 6 is too much, so lines of
    // one product must be added up before the check.
    EXPECT_THROW(helper().insertInvoice(invoice(QStringLiteral("i1"), 600, 0),
                     { line(QStringLiteral("para"), 3), line(QStringLiteral("para"), 3) }),
        InsufficientStockException);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("para")), 5);
    // 3 + 2 = 5 takes exactly what is there, which is allowed and leaves 0.
    helper().insertInvoice(
        invoice(QStringLiteral("i2"), 500, 0), { line(QStringLiteral("para"), 3), line(QStringLiteral("para"), 2) });
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("para")), 0);
}

TEST_F(SalePostingTest, ItemsThatTrackNoStockAreNeverRefused)
{
    // With track_stock at 0, a stock of 0 must not stop the sale.
    JsonMap service = JsonMap::object();
    service["track_stock"] = 0;
    addProduct(QStringLiteral("repair"), QStringLiteral("Screen repair"), 0, service);
    EXPECT_NO_THROW(
        helper().insertInvoice(invoice(QStringLiteral("i1"), 100, 100), { line(QStringLiteral("repair"), 1) }));
}

TEST_F(SalePostingTest, DraftAndCancelledSalesMoveNoStock)
{
    // 9 is more than the 5 in stock, so these sales would be refused if the stock check applied to
    // them.
    for (const char *status : { "draft", "cancelled" }) {
        helper().insertInvoice(invoice(QString::fromLatin1(status), 900, 900, QString::fromLatin1(status)),
            { line(QStringLiteral("para"), 9) });
        EXPECT_DOUBLE_EQ(stock(QStringLiteral("para")), 5);
    }
    // Lines and compliance records are kept for both, but the 900 given as paid makes no payment
    // row.
    EXPECT_EQ(count(QStringLiteral("invoice_items")), 2);
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), 0);
    EXPECT_EQ(count(QStringLiteral("stock_movements")), 0);
    EXPECT_EQ(count(QStringLiteral("compliance_invoice_records")), 2);
    // The converted quantity is stored on a draft's line as well, even though no stock has moved.
    EXPECT_DOUBLE_EQ(
        db()->scalar(QStringLiteral("SELECT stock_quantity FROM invoice_items WHERE invoice_id = 'draft'")).toDouble(),
        9);
}

TEST_F(SalePostingTest, SameInvoicePostedTwiceIsRefusedAndCountedOnce)
{
    helper().insertInvoice(invoice(QStringLiteral("i1"), 100, 100), { line(QStringLiteral("para"), 1) });
    // Caught by hand to compare the text shown to the user. The refusal comes before a second
    // deduction, leaving stock at 4 and one payment.
    try {
        helper().insertInvoice(invoice(QStringLiteral("i1"), 100, 100), { line(QStringLiteral("para"), 1) });
        FAIL();
    } catch (const DatabaseStateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invoice INV-i1 is already saved. Open it to make changes."));
    }
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("para")), 4);
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), 1);
}

TEST_F(SalePostingTest, BatchDeductionTakesTheNamedBatchThenEarliestExpiry)
{
    addProduct(QStringLiteral("amox"), QStringLiteral("Amoxicillin"), 20);
    // The line takes 6. The batch named in its description gives its 2 first, matched as "b1" to
    // B1 without regard to case. Then comes the earliest expiry, "early", with 2, and "late" gives
    // the last 2 and keeps 3. The undated batch would come after the dated ones, and the expired
    // one is passed over.
    addBatch(QStringLiteral("named"), QStringLiteral("amox"), QStringLiteral("B1"), 2, "2030-01-01");
    addBatch(QStringLiteral("late"), QStringLiteral("amox"), QStringLiteral("B2"), 5, "2031-06-01");
    addBatch(QStringLiteral("early"), QStringLiteral("amox"), QStringLiteral("B3"), 2, "2030-06-01");
    addBatch(QStringLiteral("none"), QStringLiteral("amox"), QStringLiteral("B4"), 5, nullptr);
    addBatch(QStringLiteral("expired"), QStringLiteral("amox"), QStringLiteral("B5"), 5, "2020-01-01");
    helper().insertInvoice(invoice(QStringLiteral("i1"), 600, 600),
        { line(
            QStringLiteral("amox"), 6, QStringLiteral("pcs"), QStringLiteral("Amoxicillin [Batch: b1, Exp: 01/30]")) });
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("named")), 0);
    // A batch emptied by a sale is also marked as depleted, not just set to 0.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT status FROM product_batches WHERE id = 'named'")).toString(),
        QStringLiteral("depleted"));
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("early")), 0);
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("late")), 3);
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("none")), 5);
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("expired")), 5);
    // The product's own stock falls by the full 6, from 20 to 14, alongside the batches.
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("amox")), 14);
}

TEST_F(SalePostingTest, LinesConvertToTheStockUnitAndKeepTheirCost)
{
    JsonMap pack = JsonMap::object();
    pack["unit"] = "pcs";
    addProduct(QStringLiteral("egg"), QStringLiteral("Eggs"), 30, pack);
    // 2 dozen are 24 pieces, so 30 falls to 6. The cost snapshot is for one unit as sold, a dozen
    // at 12 x 40 = 480, and not for the whole line.
    helper().insertInvoice(
        invoice(QStringLiteral("i1"), 100, 100), { line(QStringLiteral("egg"), 2, QStringLiteral("dozen")) });
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("egg")), 6);
    const auto item = helper().getInvoiceItems(QStringLiteral("i1"));
    ASSERT_EQ(item.size(), 1u);
    EXPECT_DOUBLE_EQ(item[0]["stock_quantity"].get<double>(), 24);
    EXPECT_DOUBLE_EQ(item[0]["purchase_price_snapshot"].get<double>(), 480); // 40 a piece, 12 a dozen
}

TEST_F(SalePostingTest, CustomerNamesFindOrMakeTheirParty)
{
    // The stored name has stray spaces and the contact is a vendor. Both names are trimmed and
    // compared without case, and the type does not matter, so the sale goes to c1.
    db()->exec(QStringLiteral(
        "INSERT INTO contacts (id, name, type, created_at) VALUES ('c1', ' Asha Traders ', 'vendor', 'x')"));
    JsonMap known = invoice(QStringLiteral("i1"), 100, 0);
    known["customer_name"] = "  asha traders ";
    helper().insertInvoice(known, { line(QStringLiteral("para"), 1) });
    EXPECT_EQ(invoiceRow(QStringLiteral("i1"))["contact_id"], "c1");

    JsonMap fresh = invoice(QStringLiteral("i2"), 100, 0);
    // Nobody has this name yet, so posting creates the contact, trimmed to "Ravi" and of type
    // customer, and links the invoice to it.
    fresh["customer_name"] = " Ravi ";
    helper().insertInvoice(fresh, { line(QStringLiteral("para"), 1) });
    const auto ravi = db::selectOne(*db(), QStringLiteral("SELECT * FROM contacts WHERE name = 'Ravi'"));
    ASSERT_TRUE(ravi);
    EXPECT_EQ(invoiceRow(QStringLiteral("i2"))["contact_id"], (*ravi)["id"]);
    EXPECT_EQ((*ravi)["type"], "customer");

    // A sale with the default walk-in name gets no contact, so the count stays at the vendor and
    // Ravi.
    helper().insertInvoice(invoice(QStringLiteral("i3"), 100, 100), { line(QStringLiteral("para"), 1) });
    EXPECT_TRUE(invoiceRow(QStringLiteral("i3"))["contact_id"].is_null());
    EXPECT_EQ(count(QStringLiteral("contacts")), 2);
}

TEST_F(SalePostingTest, FaultAfterTheFirstStatementLeavesTheDatabaseAsItWas)
{
    const QString before = dumpDatabase(*db());
    const qint64 signals = counter();
    JsonMap bad = line(QStringLiteral("para"), 1);
    // A key without a matching column makes the insert fail. The bad line stands second, so a good
    // line goes ahead of it and would remain if the sale were not undone as a whole.
    bad["no_such_column"] = 1;
    EXPECT_THROW(
        helper().insertInvoice(invoice(QStringLiteral("i1"), 200, 200), { line(QStringLiteral("para"), 1), bad }),
        std::exception);
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(counter(), signals);
}

TEST_F(SalePostingTest, RecordMapsOfTheInvoiceModelPost)
{
    // The line comes from the model's toMap and not from the test builder, so this fails if the
    // model's keys stop fitting what posting accepts.
    InvoiceItem item;
    item.id = QStringLiteral("line-1");
    item.productId = QStringLiteral("para");
    item.quantity = 2;
    item.unitPrice = 10;
    const JsonMap itemMap = item.toMap();
    helper().insertInvoice(invoice(QStringLiteral("i1"), 20, 20), { itemMap });
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("para")), 3);
}

TEST_F(SalePostingTest, ImeiLookupMatchesLiterallyAndSkipsCancelledAndExcluded)
{
    addProduct(QStringLiteral("phone"), QStringLiteral("Phone"), 10);
    // The IMEI exists only inside the line's description, and that is the text the lookup has to
    // search.
    helper().insertInvoice(invoice(QStringLiteral("sold"), 100, 100),
        { line(QStringLiteral("phone"), 1, QStringLiteral("pcs"),
            QStringLiteral("Phone [IMEI: 356938035643809, Color: Black]")) });
    helper().insertInvoice(invoice(QStringLiteral("gone"), 100, 100, QStringLiteral("cancelled")),
        { line(QStringLiteral("phone"), 1, QStringLiteral("pcs"), QStringLiteral("Phone [IMEI:111]")) });
    struct Case
    {
        const char *imei;
        const char *excluded;
        bool sold;
    };
    // Spaces are trimmed, and the first 14 digits are enough to find the 15 stored. Excluding
    // "sold" hides that invoice's own line, and 111 is only on a cancelled sale. The last three
    // would match under SQL LIKE, where % stands for any text and _ for one character, so they
    // must be taken literally. An empty IMEI finds nothing.
    const Case cases[] = {
        { "356938035643809", "", true },
        { " 35693803564380 ", "", true },
        { "356938035643809", "sold", false },
        { "111", "", false },
        { "", "", false },
        { "%", "", false },
        { "35693803564380_", "", false },
        { "3569%", "", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(helper().isImeiAlreadySold(QString::fromLatin1(c.imei), QString::fromLatin1(c.excluded)), c.sold)
            << c.imei;
}

TEST_F(SalePostingTest, InvoicesAreReadNewestFirstWithinTheAccount)
{
    JsonMap older = invoice(QStringLiteral("old"), 1, 0);
    older["date"] = "2026-03-01T10:00:00.000";
    JsonMap foreign = invoice(QStringLiteral("other"), 1, 0);
    // An invoice of another user_id is stored in the same table but must not appear in the list.
    foreign["user_id"] = "someone-else";
    helper().insertInvoice(older, {});
    helper().insertInvoice(invoice(QStringLiteral("new"), 1, 0), {});
    helper().insertInvoice(foreign, {});
    const auto invoices = helper().getInvoices();
    ASSERT_EQ(invoices.size(), 2u);
    EXPECT_EQ(invoices[0]["id"], "new");
    EXPECT_EQ(invoices[1]["id"], "old");
}

TEST_F(SalePostingTest, LinesOfManyInvoicesComeInChunksByInvoice)
{
    addProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 5000);
    QStringList ids;
    // 950 ids are asked for, but only every hundredth, i0 to i900, gets an invoice, which makes
    // ten with two lines each. The other ids match nothing and must simply be missing from the
    // result.
    for (int i = 0; i < 950; ++i) {
        const QString id = QStringLiteral("i%1").arg(i);
        ids << id;
        if (i % 100 == 0)
            helper().insertInvoice(invoice(id, 20, 20),
                { line(QStringLiteral("soap"), 1, QStringLiteral("pcs")),
                    line(QStringLiteral("soap"), 1, QStringLiteral("pcs")) });
    }
    const auto lines = helper().getInvoiceItemsForInvoices(ids);
    EXPECT_EQ(lines.size(), 10); // only the invoices that have lines, across both chunks
    // i900 is near the end of the id list, so finding it shows that the later ids were queried
    // too.
    ASSERT_TRUE(lines.contains(QStringLiteral("i900")));
    EXPECT_EQ(lines.value(QStringLiteral("i900")).size(), 2u);
    // The bulk read must give the same lines, in the same order, as reading that invoice alone.
    EXPECT_EQ(lines.value(QStringLiteral("i900")), helper().getInvoiceItems(QStringLiteral("i900")));
    // An empty id list gives an empty result and no error.
    EXPECT_TRUE(helper().getInvoiceItemsForInvoices({}).empty());
}

TEST_F(SalePostingTest, UnnumberedSalesTakeTheNextNumberOfTheirFinancialYear)
{
    struct Case
    {
        const char *id;
        const char *date;
        const char *number;
    };
    // The year runs from April to March, so 31 March 2026 falls in 2526 and 1 April in 2627, where
    // counting starts again at 0001. January 2027 still belongs to 2627 and takes 0003.
    const Case cases[] = {
        { "a", "2026-03-31T23:00:00.000", "INV-2526-0001" },
        { "b", "2026-03-31T23:30:00.000", "INV-2526-0002" },
        { "c", "2026-04-01T09:00:00.000", "INV-2627-0001" }, // 1 April starts a new year
        { "d", "2026-12-01T09:00:00.000", "INV-2627-0002" },
        { "e", "2027-01-15T09:00:00.000", "INV-2627-0003" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // The preview is read before posting and must not use the number up, since the sale that
        // follows has to get the same one.
        EXPECT_EQ(books::previewInvoiceNumber(*db(), QString::fromLatin1(c.date)), QString::fromLatin1(c.number));
        helper().insertInvoice(unnumbered(QString::fromLatin1(c.id), c.date), { line(QStringLiteral("para"), 1) });
        const QString number = numberOf(*db(), QString::fromLatin1(c.id));
        EXPECT_EQ(number, QString::fromLatin1(c.number));
        EXPECT_LE(number.size(), books::kMaxInvoiceNumberLength);
    }
}

TEST_F(SalePostingTest, ARefusedSaleTakesNoNumberAndStoredNumbersAreNeverReused)
{
    // 50 asked of 5 in stock, so the sale is refused before the numbers below are looked at.
    EXPECT_THROW(helper().insertInvoice(unnumbered(QStringLiteral("short"), "2026-05-01T10:00:00.000"),
                     { line(QStringLiteral("para"), 50) }),
        InsufficientStockException);
    // A restored database already holds a number of this year that the sequence never saw.
    JsonMap restored = invoice(QStringLiteral("old"), 10, 10);
    // A number supplied by the caller is stored as given. The next unnumbered sale must go on from
    // the highest one stored for the year, 41, and take 42.
    restored["invoice_number"] = "INV-2627-0041";
    helper().insertInvoice(restored, { line(QStringLiteral("para"), 1) });
    helper().insertInvoice(
        unnumbered(QStringLiteral("next"), "2026-05-01T10:00:00.000"), { line(QStringLiteral("para"), 1) });
    EXPECT_EQ(numberOf(*db(), QStringLiteral("next")), QStringLiteral("INV-2627-0042"));
}

TEST_F(SalePostingTest, TwoSalesPostedAtOnceGetConsecutiveNumbers)
{
    // Plenty for eight sales, so no thread can fail for lack of stock.
    addProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 100);
    std::vector<std::thread> posts;
    // The index is captured by value, because the loop variable changes while the threads run. An
    // exception leaving a thread's function would end the whole test program through
    // std::terminate.
    for (int i = 0; i < 8; ++i)
        posts.emplace_back([this, i] {
            helper().insertInvoice(unnumbered(QStringLiteral("s%1").arg(i), "2026-06-01T10:00:00.000"),
                { line(QStringLiteral("soap"), 1) });
        });
    // All posts must be finished before the numbers are read, and a std::thread that is still
    // joinable must not be destroyed.
    for (std::thread &post : posts)
        post.join();
    QStringList numbers;
    for (int i = 0; i < 8; ++i)
        numbers.append(numberOf(*db(), QStringLiteral("s%1").arg(i)));
    // Which thread gets which number is not fixed, so only the set is checked. Zero padding makes
    // text order the same as number order.
    numbers.sort();
    // Width 4, base 10 and fill '0' turn 1 into "0001". Matching 0001 to 0008 one by one rules out
    // both gaps and repeats.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(numbers.at(i), QStringLiteral("INV-2627-%1").arg(i + 1, 4, 10, QLatin1Char('0')));
}

} // namespace
} // namespace tarvello::test
