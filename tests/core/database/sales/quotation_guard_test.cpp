// A quotation is billed once and a stale editor's copy never reopens it: both rules hold
// in the database, whatever screen the write comes from.
#include "sales_test_support.h"

#include "core/database/database_errors.h"
#include "core/database/sales_book.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Checks the two refusals that protect a billed quotation: it cannot be edited and it cannot be
// billed again. Tests store a quotation, bill it with convert or store it in a given state, then
// run a write through refusal and compare the message. Reading the row, the stock and the counter
// afterwards shows that a refused write changed nothing.
class QuotationGuardTest : public SalesTest
{
protected:
    // Ten pieces, so one billed quotation leaves 9 and a second billing would show as 8.
    void SetUp() override
    {
        SalesTest::SetUp();
        addProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 10);
    }
    // The invoice link keys are present and null, as in a copy taken before billing. Were such a
    // map written over a billed row, it would wipe the link.
    static JsonMap quotation(const char *id, const char *status)
    {
        JsonMap row = JsonMap::object();
        row["id"] = id;
        row["quotation_number"] = std::string("QUO-") + id;
        row["customer_name"] = "Asha";
        row["status"] = status;
        row["date"] = "2026-04-01T10:00:00.000";
        row["items_json"] = "[]";
        row["total_amount"] = 100.0;
        row["created_at"] = "2026-04-01T10:00:00.000";
        row["converted_invoice_id"] = nullptr;
        row["converted_invoice_number"] = nullptr;
        return row;
    }
    // Posts through SalesBook, whose insertInvoice takes the quotation id as its last argument, so
    // the invoice and the quotation's new state come from one call.
    void convert(const QString &invoiceId, const QString &quotationId)
    {
        books::SalesBook(books::helperContext(*db()))
            .insertInvoice(
                invoice(invoiceId, 100, 100), { line(QStringLiteral("soap"), 1) }, std::nullopt, quotationId);
    }
    // Returns the refusal text, or an empty string if the write went through. Only
    // DatabaseStateError is caught; another exception leaves the helper and fails the test.
    QString refusal(const std::function<void()> &write)
    {
        try {
            write();
        } catch (const DatabaseStateError &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
    // The column name is joined into the SQL because a placeholder can bind only a value; callers
    // pass fixed names. A NULL reads as an empty string.
    QString stored(const char *column, const char *id)
    {
        return db()
            ->scalar(
                QStringLiteral("SELECT ") + QLatin1String(column) + QStringLiteral(" FROM quotations WHERE id = ?"),
                { QString::fromLatin1(id) })
            .toString();
    }
};

TEST_F(QuotationGuardTest, AStaleCopyOfABilledQuotationIsRefusedAndItIsNeverBilledTwice)
{
    helper().insertQuotation(quotation("q1", "open"));
    convert(QStringLiteral("i1"), QStringLiteral("q1"));
    EXPECT_EQ(stored("status", "q1"), QStringLiteral("converted"));

    // The desk's card still shows the open estimate; its edit writes that copy back.
    JsonMap stale = quotation("q1", "open");
    // The total differs from the stored 100, so a stale write that got through would be visible.
    stale["total_amount"] = 120.0;
    const qint64 before = counter();
    EXPECT_EQ(refusal([&] { helper().updateQuotation(stale); }),
        QStringLiteral("Quotation QUO-q1 is already billed as invoice #INV-i1; it can no longer be edited."));
    EXPECT_EQ(stored("status", "q1"), QStringLiteral("converted"));
    EXPECT_EQ(stored("converted_invoice_id", "q1"), QStringLiteral("i1"));
    EXPECT_EQ(stored("total_amount", "q1").toDouble(), 100.0);
    EXPECT_EQ(counter(), before);

    // A new invoice id is used, so the refusal can come only from the quotation and not from an
    // invoice already saved.
    EXPECT_EQ(refusal([&] { convert(QStringLiteral("i2"), QStringLiteral("q1")); }),
        QStringLiteral("Quotation QUO-q1 is already billed as invoice #INV-i1; it cannot be billed again."));
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toInt(), 1);
    // One piece left stock for i1 and none for the refused i2.
    EXPECT_EQ(stock(QStringLiteral("soap")), 9.0);
}

TEST_F(QuotationGuardTest, ARowThatLinksAnInvoiceIsBilledWhateverItsStatusSays)
{
    // As an older stale edit left it: open again, but with the invoice link kept.
    JsonMap reopened = quotation("q1", "open");
    // The link is set but no invoice number is, so the message below says "an invoice" where the
    // earlier one named #INV-i1. The link alone blocks billing, although the status is open.
    reopened["converted_invoice_id"] = "old";
    helper().insertQuotation(reopened);
    EXPECT_EQ(refusal([&] { convert(QStringLiteral("i2"), QStringLiteral("q1")); }),
        QStringLiteral("Quotation QUO-q1 is already converted to an invoice; it cannot be billed again."));
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toInt(), 0);
}

TEST_F(QuotationGuardTest, WhichStoredQuotationsAnEditMayChange)
{
    struct Case
    {
        const char *status;
        const char *expected; // empty: the edit is stored
    };
    // An empty status may be edited, just like open and expired. "Converted" is refused despite
    // its capital letter and without an invoice link, so here the status alone decides.
    const Case cases[] = {
        { "open", "" },
        { "expired", "" },
        { "", "" },
        { "cancelled", "Quotation QUO-c was cancelled; it can no longer be edited." },
        { "Converted", "Quotation QUO-c is already converted to an invoice; it can no longer be edited." },
    };
    for (const Case &c : cases) {
        // Every case reuses the id "c", so the previous row has to go first.
        db()->exec(QStringLiteral("DELETE FROM quotations"));
        helper().insertQuotation(quotation("c", c.status));
        JsonMap edit = quotation("c", "open");
        edit["customer_name"] = "Asha Rao";
        EXPECT_EQ(refusal([&] { helper().updateQuotation(edit); }), QString::fromUtf8(c.expected)) << c.status;
        // An empty expected text means the edit was stored, so the new name is looked for;
        // otherwise the old name must still be there.
        EXPECT_EQ(stored("customer_name", "c"), QString::fromUtf8(*c.expected ? "Asha" : "Asha Rao")) << c.status;
    }
}

} // namespace
} // namespace tarvello::test
