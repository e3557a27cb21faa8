// The outward registers: which sales they list, how each is classified and valued, their
// order by the date as read, and the period bound on dates of every form.
#include "compliance_register_shop.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"

#include <algorithm>

namespace tarvello::test {
namespace {

using ComplianceSalesRegistersTest = ComplianceRegisterTest;

TEST_F(ComplianceSalesRegistersTest, EachSaleIsClassifiedAndValuedFromItsSnapshotAndLines)
{
    const struct
    {
        const char *invoiceId;
        const char *category;
        double taxable;
        double cgst;
        double igst;
        const char *gstin;
    } cases[] = {
        { "s-b2b", "B2B", 200.0, 12.0, 0.0, "27AAAPM1234C1Z5" }, // every line taxed: their sum
        { "s-lower", "B2B", 50.0, 0.0, 2.5, "29AABCL5678D1Z2" }, // saved " 29aabcl5678d1z2 "
        { "s-malformed", "Review", 100.0, 6.0, 0.0, "27ABCDE1234F0Z9" },
        { "s-identity", "Review", 50.0, 3.0, 0.0, "27AAAPM1234C1Z5" }, // identity missing, valid GSTIN
        { "s-walkin", "B2C", 280.0, 16.8, 0.0, "" }, // a line untaxed, basis 1: 300 less 20
        { "s-basis2", "B2C", 180.0, 10.8, 0.0, "" }, // a line untaxed, basis 2: 180 whole
        { "s-no-lines", "B2C", 70.0, 0.0, 0.0, "" }, // no lines: 75 less 5, no components
        { "m-legacy", "Review", 140.0, 0.0, 0.0, "" }, // no snapshot
    };
    const Rows sales = rows("gst-gstr1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.invoiceId);
        const Rows found = where(sales, "invoice_id", c.invoiceId);
        ASSERT_EQ(found.size(), 1u);
        const JsonMap &row = found.front();
        EXPECT_EQ(row["reporting_category"], c.category);
        EXPECT_DOUBLE_EQ(row["taxable_value"].get<double>(), c.taxable);
        EXPECT_DOUBLE_EQ(row["cgst_amount"].get<double>(), c.cgst);
        EXPECT_DOUBLE_EQ(row["igst_amount"].get<double>(), c.igst);
        EXPECT_EQ(row["customer_gstin"], c.gstin);
    }

    const JsonMap legacy = where(sales, "invoice_id", "m-legacy").front();
    EXPECT_EQ(legacy["identity_source"], "Legacy identity missing — review");
    EXPECT_EQ(legacy["customer_name"], "Legacy Patient");
}

TEST_F(ComplianceSalesRegistersTest, ReviewRowsAreInNeitherTheB2BNorTheB2CRegister)
{
    EXPECT_EQ(column(rows("gst-b2b"), "invoice_id"), (Strings { "s-lower", "s-b2b" }));
    EXPECT_EQ(
        column(rows("gst-b2c"), "invoice_id"), (Strings { "s-no-lines", "s-x", "s-h1x", "s-walkin", "s-basis2" }));
    for (const JsonMap &row : rows("gst-gstr1")) {
        if (row["reporting_category"] != "Review")
            continue;
        const std::string id = row["invoice_id"];
        EXPECT_TRUE(where(rows("gst-b2b"), "invoice_id", id).empty()) << id;
        EXPECT_TRUE(where(rows("gst-b2c"), "invoice_id", id).empty()) << id;
    }
}

TEST_F(ComplianceSalesRegistersTest, ASnapshotThatIsNoObjectMakesTheSaleReview)
{
    for (const char *stored : { "[1, 2]", "\"text\"", "", "{}" }) {
        SCOPED_TRACE(stored);
        db()->execute(QStringLiteral("UPDATE compliance_invoice_records SET tax_json = ? WHERE invoice_id = 's-b2b'"),
            { QString::fromLatin1(stored) });
        const JsonMap row = where(rows("gst-gstr1"), "invoice_id", "s-b2b").front();
        EXPECT_EQ(row["reporting_category"], "Review");
        EXPECT_EQ(row["identity_source"], "Legacy identity missing — review");
        EXPECT_EQ(row["customer_gstin"], "");
        EXPECT_EQ(row["customer_name"], "Mehta Traders"); // the invoice's own
    }
}

TEST_F(ComplianceSalesRegistersTest, StoredJsonThatIsNotValidFailsTheRegister)
{
    db()->exec(QStringLiteral("UPDATE compliance_invoice_records SET tax_json = '{\"customer_gstin\": ' "
                              "WHERE invoice_id = 's-b2b'"));
    EXPECT_THROW(rows("gst-gstr1"), sqlite::SqliteError);
    EXPECT_THROW(rows("gst-hsn-documents"), sqlite::SqliteError);
}

TEST_F(ComplianceSalesRegistersTest, AnHsnLineListOfTheWrongKindFailsTheHsnRegister)
{
    for (const char *lines : { "{\"a\": 1}", "3", "[1]" }) {
        SCOPED_TRACE(lines);
        db()->execute(QStringLiteral("UPDATE compliance_invoice_records SET tax_json = json_set(tax_json, '$.lines', "
                                     "json(?)) WHERE invoice_id = 's-b2b'"),
            { QString::fromLatin1(lines) });
        expectError<DatabaseFormatError>(
            QStringLiteral("A compliance snapshot holds a line list that is not a list of lines."),
            [&] { rows("gst-hsn-documents"); });
        EXPECT_EQ(where(rows("gst-gstr1"), "invoice_id", "s-b2b").size(), 1u); // the sales row reads no lines
    }
}

TEST_F(ComplianceSalesRegistersTest, SalesThatAreNotPostedAreInNoSalesSideRegister)
{
    // Draft, cancelled, deleted, removed, without a status, and rows of other owners.
    const Strings absent { "s-draft", "s-cancelled", "s-deleted", "s-removed", "s-nostatus", "o-other", "o-null",
        "o-default" };
    for (const char *reportId : { "gst-gstr1", "gst-b2b", "gst-b2c", "gst-hsn-documents", "gst-overview" }) {
        SCOPED_TRACE(reportId);
        for (const std::string &id : column(rows(reportId), "invoice_id"))
            EXPECT_EQ(std::find(absent.begin(), absent.end(), id), absent.end()) << id;
    }
    // " Paid " is posted; the status-less sale carries an H1 prescription snapshot and is still in none.
    EXPECT_EQ(where(rows("gst-gstr1"), "invoice_id", "s-lower").size(), 1u);
    for (const char *reportId : { "pharmacy-prescription", "pharmacy-h1", "pharmacy-controlled" })
        EXPECT_TRUE(where(rows(reportId), "invoice_id", "s-nostatus").empty()) << reportId;
}

TEST_F(ComplianceSalesRegistersTest, RowsFollowTheDateAsReadNewestFirst)
{
    // "28/02/2026" (a migrated day-first date) sorts between 2 March and 20 February, not after them.
    const Strings expected { "s-no-lines", "s-x", "s-identity", "s-h1x", "s-walkin", "s-lower", "s-b2b", "s-malformed",
        "m-legacy", "m-dayfirst", "s-basis2" };
    EXPECT_EQ(column(rows("gst-gstr1"), "invoice_id"), expected);

    // An unreadable date comes last without bounds and is in no register with them.
    db()->exec(QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_number, date, subtotal, total_amount, status, created_at) VALUES"
        " ('m-unreadable', 'shop-a', 'INV-070', 'sometime in March', 10, 10, 'paid', 'x')"));
    EXPECT_EQ(column(rows("gst-gstr1"), "invoice_id").back(), "m-unreadable");
    EXPECT_TRUE(where(rows("gst-gstr1", true), "invoice_id", "m-unreadable").empty());
    EXPECT_TRUE(where(rows("gst-hsn-documents", true), "invoice_id", "m-unreadable").empty());
}

TEST_F(ComplianceSalesRegistersTest, APeriodKeepsExactlyTheSalesWhoseDateAsReadFallsWithinIt)
{
    // Dates of every stored form near the bounds of March 2026; the register must agree with
    // the date rule for each, whatever the machine's time zone.
    const char *const dates[]
        = { "2026-02-28T23:59:59.000", "2026-03-01", "01/03/2026", "1.3.2026", "2026-03-31T23:59:59.999", "31-03-2026",
              "2026-04-01T00:00:00.000", "20260315", "2026-04-01T03:00:00+05:30", "2026-03-31T22:00:00-05:00",
              " 2026-03-20 ", "2026-02-27T20:00:00Z", "0001-03-2026", "2026-03-05 10:00", "20260101" };
    int n = 0;
    for (const char *date : dates)
        db()->execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_number, date, subtotal, "
                                     "total_amount, status, created_at) VALUES (?, 'shop-a', ?, ?, 1, 1, 'paid', 'x')"),
            { QStringLiteral("z%1").arg(n++), QStringLiteral("Z-%1").arg(n), QString::fromLatin1(date) });

    const Rows march = rows("gst-gstr1", true);
    n = 0;
    for (const char *date : dates) {
        SCOPED_TRACE(date);
        const std::optional<QDateTime> when = ComplianceReportsService::date(QString::fromLatin1(date));
        ASSERT_TRUE(when.has_value());
        const bool within = *when >= marchStart() && *when <= marchEnd();
        EXPECT_EQ(where(march, "invoice_id", QStringLiteral("z%1").arg(n++).toStdString()).size(), within ? 1u : 0u);
    }
}

TEST_F(ComplianceSalesRegistersTest, HsnRowsComeFromTheSnapshotLinesOrSayWhyNot)
{
    const Rows hsn = rows("gst-hsn-documents");
    const Rows b2b = where(hsn, "invoice_id", "s-b2b");
    ASSERT_EQ(b2b.size(), 2u);
    EXPECT_EQ(b2b[0]["hsn"], "3004");
    EXPECT_EQ(b2b[1]["hsn"], "Not recorded — review"); // the bandage has no HSN
    EXPECT_EQ(b2b[1]["document_status"], "Posted document; notes/amendments require their original references");

    // No lines on the snapshot, or no snapshot: one copy of the sales row with the review text last.
    for (const char *id : { "s-no-lines", "m-legacy", "m-dayfirst" }) {
        SCOPED_TRACE(id);
        const Rows copies = where(hsn, "invoice_id", id);
        ASSERT_EQ(copies.size(), 1u);
        JsonMap sale = where(rows("gst-gstr1"), "invoice_id", id).front();
        sale["hsn"] = "Historical HSN not recorded — review original bill";
        EXPECT_EQ(copies.front(), sale);
    }
}

using GstCountsTest = ComplianceServiceTest;

// GST Summary (the reports screen) and the GSTR-1 working read the same sales: the shop's,
// those without an owner and those kept before it signed in; never another shop's.
TEST_F(GstCountsTest, GstSummaryAndGstr1CountTheSameSales)
{
    const struct
    {
        const char *id;
        QVariant owner;
    } sales[] = {
        { "mine", kShop },
        { "before-sign-in", QStringLiteral("local_default_user") },
        { "unowned", QVariant() },
        { "elsewhere", kOtherShop },
    };
    for (const auto &sale : sales) {
        const QString id = QString::fromLatin1(sale.id);
        db()->execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_number, date, customer_name, status,"
                                     " subtotal, tax_amount, total_amount, created_at) VALUES (?, ?, ?,"
                                     " '2026-03-01T09:00:00.000', 'Asha', 'paid', 100, 12, 112, 'x')"),
            { id, sale.owner, QString(QStringLiteral("INV-") + id) });
        db()->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot,"
                                     " quantity, unit, unit_price, tax_rate, taxable_amount, cgst_amount, sgst_amount,"
                                     " total) VALUES (?, ?, 'para', 'Paracetamol', 1, 'strip', 112, 12, 100, 6, 6,"
                                     " 112)"),
            { db::newId(), id });
    }

    std::vector<std::string> gstr1;
    for (const JsonMap &row : service->getReportRows(QStringLiteral("gst-gstr1")))
        gstr1.push_back(row["invoice_id"].get<std::string>());
    std::sort(gstr1.begin(), gstr1.end());
    EXPECT_EQ(gstr1, (std::vector<std::string> { "before-sign-in", "mine", "unowned" }));

    const std::vector<JsonMap> slabs
        = DatabaseHelper::instance().getGstRateWiseSummaryReport(std::nullopt, std::nullopt);
    ASSERT_EQ(slabs.size(), 1u);
    EXPECT_EQ(slabs[0]["invoiceCount"].get<qint64>(), static_cast<qint64>(gstr1.size()));
}

} // namespace
} // namespace tarvello::test
