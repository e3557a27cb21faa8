// Supplier statements: the import's checks and stored versions, and the register that
// matches the purchase books against the newest statement of each period.
#include "compliance_service_fixture.h"

#include "core/database/database_rows.h"
#include "features/reports/services/compliance_export.h"

#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

#include <atomic>
#include <limits>

namespace tarvello::test {
namespace {

using Rows = ComplianceReportsService::Rows;
using Strings = std::vector<std::string>;

// One text covers every fault a single record can have, so the tests below tell the faults apart
// by their trace and not by the message.
const char *const kNeeds
    = "Statement needs supplier_gstin, invoice_number, invoice_date, numeric taxable_value and total_tax.";
// The three results for a bill whose key is found on the statement. Even a match leaves the
// eligibility open, and the wording has to keep saying so.
const char *const kMatched = "Matched — eligibility review still required";
const char *const kMismatch = "Date / amount mismatch";
const char *const kAmbiguous = "Duplicate / ambiguous — review";

// v1's GSTIN in the fixture's contacts.
const char *const kZenith = "27AAAAA0000A1Z5";

// Builds a record with the five required keys in a fixed order. Nothing is checked, so a test can
// pass a faulty GSTIN or date, and the amounts are stored as floating-point numbers; a test that
// needs an integer sets it afterwards.
JsonMap record(const char *gstin, const char *number, const char *date, double taxable, double tax)
{
    JsonMap row = JsonMap::object();
    row["supplier_gstin"] = gstin;
    row["invoice_number"] = number;
    row["invoice_date"] = date;
    row["taxable_value"] = taxable;
    row["total_tax"] = tax;
    return row;
}

// One purchase of the books. The cases fill it by position, so the order of the fields matters.
struct Bill
{
    const char *id;
    const char *supplier; // contact id
    const char *number;
    const char *date;
    double taxable;
    double tax;
};

// Puts bills into the books and reads the register back. Bills go straight into the table, while
// statements mostly go through importStatement, so its checks apply to them.
class ReconciliationTest : public ComplianceServiceTest
{
protected:
    void SetUp() override
    {
        ComplianceServiceTest::SetUp();
        // v4 has a GSTIN of its own, which lets a test give two suppliers the same bill number and
        // still have two different keys.
        db()->exec(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, gstin, created_at) VALUES "
                                  " ('v4', 'shop-a', 'Nova Distributors', 'vendor', '29AABCN1234F1Z8', 'x')"));
    }

    // The bill is stored as "paid" so that it counts as a purchase, and its total is derived: 1000
    // and 180 give 1180. The row holds no GSTIN, only the supplier id, so the contact has to exist
    // for the bill to be matched.
    void addBill(const Bill &bill)
    {
        db()->execute(QStringLiteral("INSERT INTO purchases (id, user_id, supplier_id, supplier_name, "
                                     "reference_number, date, status, subtotal, tax_amount, total_amount, created_at) "
                                     "VALUES (?, 'shop-a', ?, 'Supplier', ?, ?, 'paid', ?, ?, ?, 'x')"),
            { QString::fromUtf8(bill.id), QString::fromUtf8(bill.supplier), QString::fromUtf8(bill.number),
                QString::fromUtf8(bill.date), bill.taxable, bill.tax, bill.taxable + bill.tax });
    }

    // Without arguments the register is read for all dates.
    Rows reconciliation(const std::optional<QDateTime> &from = {}, const std::optional<QDateTime> &to = {})
    {
        return service->getReportRows(QStringLiteral("gst-reconciliation"), from, to);
    }

    // Reads the table itself and not the register, so older versions are seen too, in the order
    // they were stored.
    std::vector<JsonMap> imports()
    {
        return db::selectMaps(*db(), QStringLiteral("SELECT * FROM compliance_statement_imports ORDER BY rowid"));
    }

    // "<bill or invoice number>: <status>" for each row, in order.
    static Strings outcome(const Rows &rows)
    {
        // A row from the books has bill_number and a row found only on the statement has
        // invoice_number, so the key tells which one to read. The number is kept as written,
        // blanks included, and at() throws if a row lacks both.
        Strings lines;
        for (const JsonMap &row : rows) {
            const JsonMap &number = row.contains("bill_number") ? row.at("bill_number") : row.at("invoice_number");
            lines.push_back(number.get<std::string>() + ": " + row.at("match_status").get<std::string>());
        }
        return lines;
    }
};

TEST_F(ReconciliationTest, WithoutAnyImportTheRegisterIsOneRowSayingSo)
{
    // The bill is there to show that it is not listed as "Only in books" while there is no
    // statement to compare it with.
    addBill({ "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 });
    // Another shop's statement is not this shop's.
    db()->exec(QStringLiteral("INSERT INTO compliance_statement_imports VALUES ('i1', 'shop-b', '2026-03', "
                              "'other.csv', '[]', '2026-03-31T10:00:00.000')"));
    const Rows rows = reconciliation();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].dump(),
        R"({"match_status":"Statement not imported","action":"Import reviewed JSON/CSV statement working data; )"
        R"(no ITC eligibility is inferred."})");
}

// The form is taken strictly: blanks and line ends around the period are not trimmed away, and 00
// and 13 have the right shape but are no months.
TEST_F(ReconciliationTest, PeriodsMustBeFourDigitsAndAMonth)
{
    const Rows records { record(kZenith, "ZP/1", "2026-03-03", 1000, 180) };
    for (const char *period : { "2026-13", "2026-1", "2026-00", "26-01", " 2026-01", "2026-01 ", "2026/01", "",
             "2026-01\n", "\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA6-01" }) {
        SCOPED_TRACE(period);
        expectError<DatabaseFormatError>(QStringLiteral("Period must be YYYY-MM."),
            [&] { service->importStatement(QString::fromUtf8(period), QStringLiteral("s.csv"), records); });
    }
    // 01 and 12 are the outermost months that must pass, next to the refused 00 and 13. The count
    // of two also shows that none of the refused periods left a row behind.
    service->importStatement(QStringLiteral("2026-01"), QStringLiteral("s.csv"), records);
    service->importStatement(QStringLiteral("2026-12"), QStringLiteral("s.csv"), records);
    EXPECT_EQ(imports().size(), 2u);
}

TEST_F(ReconciliationTest, EveryRecordNeedsTheFiveKeysInTheirForm)
{
    // Changes a single key of a valid record, so a refusal can only come from that key.
    const auto with = [](const char *key, JsonMap value) {
        JsonMap row = record(kZenith, "ZP/1", "2026-03-03", 1000, 180);
        row[key] = std::move(value);
        return row;
    };
    JsonMap missing = record(kZenith, "ZP/1", "2026-03-03", 1000, 180);
    missing.erase("total_tax");
    // The label of each pair goes into the trace. Infinity is still a number to the JSON type, so
    // testing the kind of value alone would let it pass. 03/31/2026 fails because, read day first,
    // it has a month 31.
    const std::pair<const char *, JsonMap> refused[] = {
        { "a leading blank in the GSTIN", with("supplier_gstin", " 27AAAAA0000A1Z5") },
        { "a GSTIN with a wrong check letter", with("supplier_gstin", "27AAAAA0000A1Y5") },
        { "a blank bill number", with("invoice_number", "  ") },
        { "an impossible date", with("invoice_date", "2026-02-30") },
        { "a month-first date", with("invoice_date", "03/31/2026") },
        { "numeric text as an amount", with("taxable_value", "1000") },
        { "null as an amount", with("total_tax", nullptr) },
        { "a boolean as an amount", with("total_tax", true) },
        { "an infinite amount", with("taxable_value", std::numeric_limits<double>::infinity()) },
        { "a missing amount", missing },
        { "a list", JsonMap::array() },
    };
    for (const auto &[what, bad] : refused) {
        SCOPED_TRACE(what);
        // The bad record comes after a good one: the whole file is refused.
        expectError<DatabaseFormatError>(QString::fromUtf8(kNeeds), [&] {
            service->importStatement(
                QStringLiteral("2026-03"), QStringLiteral("s.csv"), { record(kZenith, "A", "2026-03-01", 1, 1), bad });
        });
    }
    // An empty list has its own message, since no record is at fault.
    expectError<DatabaseFormatError>(QStringLiteral("No statement records were found."),
        [&] { service->importStatement(QStringLiteral("2026-03"), QStringLiteral("s.csv"), {}); });
    // A refusal stores nothing, not even the good record ahead of the bad one, and announces no
    // change.
    EXPECT_TRUE(imports().empty());
    EXPECT_EQ(changes->count(), 0);

    // A GSTIN in lower case is upper-cased for the test; whole numbers and day-first
    // dates are the template's forms too.
    service->importStatement(QStringLiteral("2026-03"), QStringLiteral("s.csv"),
        { with("supplier_gstin", "27aaaaa0000a1z5"), with("taxable_value", 1000), with("invoice_date", "3/3/2026") });
    // The three records are one file, so they make one stored row and one change notice.
    EXPECT_EQ(imports().size(), 1u);
    EXPECT_EQ(changes->count(), 1);
}

// The checks must come before the database is opened. A second service gets an opener that counts
// its calls; one import fails on its period, the other on a GSTIN that is one character short, and
// the count must stay at 0.
TEST_F(ReconciliationTest, ARefusedImportOpensNoDatabase)
{
    std::atomic<int> opens { 0 };
    ComplianceReportsService counted(
        [&] {
            ++opens;
            return DatabaseHelper::instance().database();
        },
        ComplianceReportsService::_captureUser(), &DatabaseHelper::notifyMutation);
    EXPECT_THROW(counted.importStatement(QStringLiteral("2026-3"), QStringLiteral("s.csv"),
                     { record(kZenith, "ZP/1", "2026-03-03", 1, 1) }),
        DatabaseFormatError);
    EXPECT_THROW(counted.importStatement(QStringLiteral("2026-03"), QStringLiteral("s.csv"),
                     { record("27AAAAA0000A1Z", "ZP/1", "2026-03-03", 1, 1) }),
        DatabaseFormatError);
    EXPECT_EQ(opens.load(), 0);
    EXPECT_EQ(changes->count(), 0);
}

// Import checks a record but does not tidy it. The blanks around the bill number, the integer 1000
// beside 180.0, the null note and the additional tags must all come back unchanged in the stored
// text.
TEST_F(ReconciliationTest, AnImportStoresTheRecordsAsReadAsANewVersion)
{
    const Rows records = ComplianceReportExport::parseStatement(
        QByteArray(R"({"records":[{"supplier_gstin":"27AAAAA0000A1Z5","invoice_number":" ZP/1 ",)"
                   R"("invoice_date":"03/03/2026","taxable_value":1000,"total_tax":180.0,"note":null,"tags":["x"]}]})"),
        QStringLiteral("march.json"));
    service->importStatement(QStringLiteral("2026-03"), QStringLiteral("march.json"), records);
    ASSERT_EQ(imports().size(), 1u);
    const JsonMap stored = imports().front();
    EXPECT_EQ(stored["user_id"], "shop-a");
    EXPECT_EQ(stored["period"], "2026-03");
    EXPECT_EQ(stored["filename"], "march.json");
    EXPECT_EQ(stored["records_json"],
        R"([{"supplier_gstin":"27AAAAA0000A1Z5","invoice_number":" ZP/1 ","invoice_date":"03/03/2026",)"
        R"("taxable_value":1000,"total_tax":180.0,"note":null,"tags":["x"]}])");
    // The id must be a random UUID, and the line after it asks that the creation time can be read
    // by the service's own date rule.
    EXPECT_TRUE(QUuid::fromString(QString::fromStdString(stored["id"].get<std::string>())).version() == QUuid::Random);
    EXPECT_TRUE(ComplianceReportsService::date(stored["created_at"]).has_value());
    EXPECT_EQ(changes->count(), 1);
}

// The first March file has 999 against a bill of 1000, which would be a mismatch, so "Matched"
// proves that the second file is used. The February import in between shows that the newest file
// is chosen for each period and not overall.
TEST_F(ReconciliationTest, TheNewestImportOfAPeriodIsItsStatement)
{
    addBill({ "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 });
    addBill({ "b2", "v1", "ZP/2", "2026-02-10T10:00:00.000", 500, 90 });
    service->importStatement(
        QStringLiteral("2026-03"), QStringLiteral("first.csv"), { record(kZenith, "ZP/1", "2026-03-03", 999, 180) });
    service->importStatement(
        QStringLiteral("2026-02"), QStringLiteral("february.csv"), { record(kZenith, "ZP/2", "2026-02-10", 500, 90) });
    service->importStatement(
        QStringLiteral("2026-03"), QStringLiteral("second.csv"), { record(kZenith, "ZP/1", "2026-03-03", 1000, 180) });
    // A later import adds a version and leaves the earlier ones in place.
    EXPECT_EQ(imports().size(), 3u);

    const Rows rows = reconciliation();
    EXPECT_EQ(outcome(rows), (Strings { std::string("ZP/1: ") + kMatched, std::string("ZP/2: ") + kMatched }));
    EXPECT_EQ(rows[0]["statement_file"], "second.csv");
    EXPECT_EQ(rows[0]["statement_period"], "2026-03");
    EXPECT_EQ(rows[1]["statement_file"], "february.csv");
}

// The statement's amounts differ from the bill by one paisa each. That is still a match, and it
// makes the portal columns distinguishable from the book's 1000 and 180.
TEST_F(ReconciliationTest, AMatchedBillCarriesTheStatementsAmountsAfterTheBookColumns)
{
    addBill({ "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 });
    service->importStatement(QStringLiteral("2026-03"), QStringLiteral("march.csv"),
        { record(kZenith, "ZP/1", "2026-03-03", 1000.01, 179.99) });
    const Rows rows = reconciliation();
    ASSERT_EQ(rows.size(), 1u);
    Strings keys;
    for (const auto &entry : rows[0].items())
        keys.push_back(entry.key());
    // The order of the keys is compared as well: the purchase columns first, then the match
    // columns.
    EXPECT_EQ(keys,
        (Strings { "purchase_id", "bill_number", "purchase_date", "supplier_name", "supplier_gstin", "taxable_value",
            "recorded_purchase_tax", "total_amount", "itc_review", "match_status", "portal_taxable", "portal_tax",
            "statement_file", "statement_period" }));
    EXPECT_EQ(rows[0]["portal_taxable"], 1000.01);
    EXPECT_EQ(rows[0]["portal_tax"], 179.99);
    EXPECT_EQ(rows[0]["itc_review"], "Eligibility not determined from purchase alone");
}

// These texts are written straight into the table because importStatement would not accept such
// records. One wrong entry is enough, as in the list that holds an object and then a string, and
// text that is no JSON at all gives the same type of error.
TEST_F(ReconciliationTest, AStoredStatementThatIsNoListOfRecordsFailsTheRegister)
{
    for (const char *json : { R"({"a":1})", "[1]", "[{\"a\":1}, \"x\"]", "not json" }) {
        SCOPED_TRACE(json);
        // Every pass inserts the same id, so the row of the pass before has to go first.
        db()->exec(QStringLiteral("DELETE FROM compliance_statement_imports"));
        db()->execute(QStringLiteral("INSERT INTO compliance_statement_imports VALUES ('i1', 'shop-a', '2026-03', "
                                     "'s.csv', ?, '2026-03-31T10:00:00.000')"),
            { QString::fromUtf8(json) });
        EXPECT_THROW(reconciliation(), DatabaseFormatError);
    }
}

// One comparison of books and statement. The fields are filled by position, so a new one belongs
// at the end with a default, as with march.
struct MatchCase
{
    // Used as the name of the test, so it may hold only letters, digits and underscores and must
    // be unique among the cases.
    const char *name;
    std::vector<Bill> bills;
    std::vector<JsonMap> statement;
    // The rows of the register in order, in the form that outcome() gives.
    Strings expected;
    bool march = false; // bounded to March 2026
};

class ReconciliationMatch : public ReconciliationTest, public ::testing::WithParamInterface<MatchCase>
{
};

// The statement is imported for March 2026 in every case, whatever dates its records have. Bounds,
// where a case sets them, are therefore tested against the date of the record and not against the
// period of the file.
TEST_P(ReconciliationMatch, MatchesTheBooksAgainstTheStatement)
{
    const MatchCase &row = GetParam();
    for (const Bill &bill : row.bills)
        addBill(bill);
    service->importStatement(QStringLiteral("2026-03"), QStringLiteral("march.csv"), row.statement);
    // The upper bound is the last millisecond of 31 March, so the whole final day is inside.
    const Rows rows = row.march ? reconciliation(QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                          QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59, 999)))
                                : reconciliation();
    EXPECT_EQ(outcome(rows), row.expected);
}

// Writes an expected line in the same form as outcome(); the two have to change together.
std::string is(const char *number, const char *status)
{
    return std::string(number) + ": " + status;
}

// In paise, 100001 against 100000 differs by 1 and matches, while 100002 differs by 2 and does
// not; the tax is treated alike, 17998 against 18000. Ambiguous records count as claimed, so they
// do not show up again as "Only on statement". In the bounded case the record of 28 February is
// ignored, which leaves the bill of 1 March without a partner; that of 1 April is dropped, and
// that of 31 March is listed.
INSTANTIATE_TEST_SUITE_P(Cases, ReconciliationMatch,
    ::testing::Values(
        MatchCase { "WithinOnePaisaOnTheSameDay", { { "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-03-03", 1000.01, 179.99) }, { is("ZP/1", kMatched) } },
        // 1.01 - 1.00 exceeds 0.01 in binary floating point; in paise it is one.
        MatchCase { "OnePaisaAboveAWholeRupee", { { "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 100, 1 } },
            { record(kZenith, "ZP/1", "2026-03-03", 100.01, 1.01) }, { is("ZP/1", kMatched) } },
        MatchCase { "TwoPaiseOffTheTaxableValue", { { "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-03-03", 1000.02, 180) }, { is("ZP/1", kMismatch) } },
        MatchCase { "TwoPaiseOffTheTax", { { "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-03-03", 1000, 179.98) }, { is("ZP/1", kMismatch) } },
        MatchCase { "OneDayApart", { { "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "04/03/2026", 1000, 180) }, { is("ZP/1", kMismatch) } },
        MatchCase { "ADayFirstDateOnTheSameDay", { { "b1", "v1", "ZP/1", "2026-03-03T23:59:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "03/03/2026", 1000, 180) }, { is("ZP/1", kMatched) } },
        // The day of a date with an offset is the day written, not the day in UTC.
        MatchCase { "AnOffsetDateKeepsTheDayItWasWrittenOn",
            { { "b1", "v1", "ZP/1", "2026-03-04T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-03-04T01:00:00+05:30", 1000, 180) }, { is("ZP/1", kMatched) } },
        MatchCase { "TwoBillsOfOneKeyAreAmbiguousAndClaimTheRecord",
            { { "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 },
                { "b2", "v1", " zp/1", "2026-03-02T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-03-03", 1000, 180) }, { is("ZP/1", kAmbiguous), is(" zp/1", kAmbiguous) } },
        MatchCase { "TwoRecordsOfOneKeyAreAmbiguousAndBothClaimed",
            { { "b1", "v1", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-03-03", 1000, 180), record(kZenith, "ZP/1", "2026-03-04", 1, 1) },
            { is("ZP/1", kAmbiguous) } },
        MatchCase { "KeysAreTrimmedAndUpperCased", { { "b1", "v1", " inv-7 ", "2026-03-03T10:00:00.000", 10, 1.8 } },
            { record("27aaaaa0000a1z5", "INV-7", "2026-03-03", 10, 1.8) }, { is(" inv-7 ", kMatched) } },
        MatchCase { "AnotherSuppliersBillOfTheSameNumberIsNoMatch",
            { { "b1", "v4", "ZP/1", "2026-03-03T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-03-03", 1000, 180) },
            { is("ZP/1", "Only in books"), is("ZP/1", "Only on statement") } },
        MatchCase { "UnclaimedRecordsComeLastInStatementOrder",
            { { "b1", "v1", "ZP/1", "2026-03-05T10:00:00.000", 1000, 180 },
                { "b2", "v1", "ZP/2", "2026-03-04T10:00:00.000", 10, 1 } },
            { record(kZenith, "ZP/9", "2026-03-03", 5, 1), record(kZenith, "ZP/2", "2026-03-04", 10, 1),
                record(kZenith, "ZP/8", "2026-03-01", 5, 1) },
            { is("ZP/1", "Only in books"), is("ZP/2", kMatched), is("ZP/9", "Only on statement"),
                is("ZP/8", "Only on statement") } },
        MatchCase { "ARecordOutsideTheBoundsIsNeitherMatchedNorListed",
            { { "b1", "v1", "ZP/1", "2026-03-01T10:00:00.000", 1000, 180 } },
            { record(kZenith, "ZP/1", "2026-02-28", 1000, 180), record(kZenith, "ZP/7", "2026-04-01", 5, 1),
                record(kZenith, "ZP/6", "2026-03-31", 5, 1) },
            { is("ZP/1", "Only in books"), is("ZP/6", "Only on statement") }, true }),
    CaseNamed {});

} // namespace
} // namespace tarvello::test
