// Party, doctor and expense records: map forms, the lenient party reader and the strict
// expense reader.
#include "core/models/contact.h"
#include "core/models/doctor.h"
#include "core/models/expense.h"
#include "core/models/record_fields.h"

#include "record_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace tarvello;
using tarvello::test::fixedNow;
using tarvello::test::keysOf;
using tarvello::test::parse;
using tarvello::test::q;

namespace {

// Checks how contacts, doctors and expenses are written to maps and read back. Contact and Doctor
// accept whatever the row holds: bad values fall back to defaults, and missing creation times to
// the moment passed in, which makes the results repeatable. Expense takes no such moment and
// throws RecordFormatError instead, because it does not guess at required or mistyped values. The
// tests start from fully filled records, compare column order and round trips, and then feed in
// odd rows.
Contact fullContact()
{
    Contact c;
    c.id = q("con_1");
    c.userId = q("uid_9");
    c.name = q("Sharma Traders");
    c.company = q("Sharma & Sons");
    c.gstin = q("27AAAPL1234C1ZV");
    c.type = ContactType::vendor;
    c.email = q("sharma@example.com");
    c.phone = q("9876543210");
    c.address = q("12 MG Road, Pune");
    c.shippingAddress = q("Godown 4, Pune");
    c.openingReridar = 1500.75;
    c.openingReridarType = q("cr");
    c.openingReridarDate = QDateTime(QDate(2025, 4, 1), QTime(0, 0));
    c.creditLimit = 50000;
    c.createdAt = QDateTime(QDate(2026, 1, 2), QTime(9, 30, 0, 5));
    c.updatedAt = QDateTime(QDate(2026, 1, 3), QTime(10, 0));
    c.syncStatus = q("synced");
    c.syncVersion = 3;
    c.lastSyncedAt = QDateTime(QDate(2026, 1, 4), QTime(1, 0));
    c.serverUpdatedAt = QDateTime(QDate(2026, 1, 4), QTime(1, 1));
    c.deletedAt = QDateTime(QDate(2026, 1, 5), QTime(0, 0));
    return c;
}

// Must stay a record that Expense::fromMap accepts, since the refusal tests start from its map and
// spoil one column at a time.
Expense fullExpense()
{
    Expense e;
    e.id = q("exp_1");
    e.description = q("Shop rent, March");
    e.amount = 12000.5;
    e.categoryId = q("cat_rent");
    e.date = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    e.paymentMethod = q("UPI");
    e.status = ExpenseStatus::approved;
    e.receiptPath = q("/receipts/rent.pdf");
    e.vendorId = q("con_1");
    e.isReimbursable = true;
    e.createdAt = QDateTime(QDate(2026, 3, 1), QTime(11, 15, 30, 250));
    return e;
}

// Builds a new row on each call, so a test can change or erase columns without affecting the next
// case.
JsonMap expenseRow()
{
    return fullExpense().toMap();
}

} // namespace

TEST(Contact, MapFormHasItsStoredColumnsInOrder)
{
    const JsonMap map = fullContact().toMap();
    EXPECT_EQ(keysOf(map),
        test::words("id user_id name company gstin type email phone address shipping_address "
                    "opening_reridar opening_reridar_type opening_reridar_date credit_limit "
                    "created_at updated_at sync_status sync_version last_synced_at "
                    "server_updated_at deleted_at"));
    // The column stores the bare name, while contactTypeText puts the type name in front. The two
    // forms are not interchangeable: the reader would not recognise "ContactType.vendor" and would
    // fall back to customer.
    EXPECT_EQ(map["type"], "vendor");
    EXPECT_TRUE(map["sync_version"].is_number_integer());
    EXPECT_EQ(contactTypeText(ContactType::vendor), q("ContactType.vendor"));
    EXPECT_EQ(contactTypeText(ContactType::customer), q("ContactType.customer"));
}

// The four ledger figures are fields of the contact but not columns of its map, so they are lost
// in a round trip. Reading still accepts them when a row supplies them, as the number tests show.
TEST(Contact, RoundTripsAndNeverWritesTheLedgerTotals)
{
    Contact original = fullContact();
    original.pendingDue = 300;
    original.totalInvoices = 4;
    original.totalPurchases = 900;
    original.totalPaid = 600;
    const JsonMap map = original.toMap();
    for (const char *key : { "pending_due", "total_invoices", "total_purchases", "total_paid" })
        EXPECT_FALSE(map.contains(key)) << key;

    const Contact back = Contact::fromMap(map, fixedNow());
    EXPECT_EQ(back.pendingDue, 0);
    EXPECT_EQ(back.totalInvoices, 0);
    // The expected contact is the original with the four unsaved figures back at zero. The
    // comparison of whole records then covers all that equality looks at.
    Contact expected = original;
    expected.pendingDue = expected.totalPurchases = expected.totalPaid = 0;
    expected.totalInvoices = 0;
    EXPECT_EQ(back, expected);
    // Goes through JSON text as well, so numbers and texts must survive being printed and parsed,
    // not just copied in memory.
    EXPECT_EQ(Contact::fromMap(JsonMap::parse(map.dump()), fixedNow()), expected);
}

// Case is ignored but spaces are not, so " vendor" becomes a customer, unlike invoice statuses,
// which are trimmed. Unknown words, other types and a missing key also end as customer.
TEST(Contact, ReadsTheTypeByName)
{
    const struct
    {
        const char *json;
        ContactType expected;
    } cases[] = {
        { R"({"type": "customer"})", ContactType::customer },
        { R"({"type": "VENDOR"})", ContactType::vendor },
        { R"({"type": "Vendor"})", ContactType::vendor },
        // Stock inward and supplier returns store new suppliers under this word.
        { R"({"type": "supplier"})", ContactType::vendor },
        { R"({"type": "Supplier"})", ContactType::vendor },
        { R"({"type": " vendor"})", ContactType::customer }, // not trimmed
        { R"({"type": ""})", ContactType::customer },
        { R"({"type": null})", ContactType::customer },
        { R"({"type": 1})", ContactType::customer },
        { R"({})", ContactType::customer },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Contact::fromMap(parse(c.json), fixedNow()).type, c.expected) << c.json;
}

// Only "cr" in either case means the credit side. Anything else reads as "dr", including "Cr "
// with a trailing space and the full word "credit", so a new spelling in stored rows would flip
// the side of an opening amount.
TEST(Contact, ReadsTheOpeningSide)
{
    const struct
    {
        const char *json;
        const char *expected;
    } cases[] = {
        { R"({"opening_reridar_type": "CR"})", "cr" },
        { R"({"opening_reridar_type": "cr"})", "cr" },
        { R"({"opening_reridar_type": "Cr "})", "dr" },
        { R"({"opening_reridar_type": "credit"})", "dr" },
        { R"({"opening_reridar_type": "DR"})", "dr" },
        { R"({})", "dr" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Contact::fromMap(parse(c.json), fixedNow()).openingReridarType, q(c.expected)) << c.json;
}

// Text is read as a plain decimal number after trimming. A thousands comma makes it unreadable, so
// "1,500" gives 0 and not 1500. Whole-number fields drop the fraction, "2.9" becoming 2, and
// unusable values give 0, or 1 for the sync version.
TEST(Contact, ReadsNumbersStoredAsNumbersOrDecimalText)
{
    const struct
    {
        const char *json;
        double opening;
        qint64 invoices;
        qint64 syncVersion;
    } cases[] = {
        { R"({"opening_reridar": "1,500", "total_invoices": 3.0})", 0, 3, 1 },
        { R"({"opening_reridar": "1500.75", "total_invoices": "7", "sync_version": "2.9"})", 1500.75, 7, 2 },
        { R"({"opening_reridar": " 42 ", "total_invoices": "many", "sync_version": "x"})", 42, 0, 1 },
        { R"({"opening_reridar": true, "total_invoices": [1], "sync_version": {}})", 0, 0, 1 },
        { R"({"opening_reridar": "Infinity", "total_invoices": "NaN", "sync_version": 1e300})", 0, 0, 1 },
        { R"({"opening_reridar": 250, "total_invoices": 12, "sync_version": 5})", 250, 12, 5 },
    };
    for (const auto &c : cases) {
        const Contact contact = Contact::fromMap(parse(c.json), fixedNow());
        EXPECT_DOUBLE_EQ(contact.openingReridar, c.opening) << c.json;
        EXPECT_EQ(contact.totalInvoices, c.invoices) << c.json;
        EXPECT_EQ(contact.syncVersion, c.syncVersion) << c.json;
    }
    // JSON text has no notation for NaN or infinity, so this row is built in memory instead of
    // being parsed like the cases above.
    JsonMap nonFinite = JsonMap::object();
    nonFinite["credit_limit"] = std::numeric_limits<double>::quiet_NaN();
    nonFinite["total_paid"] = -std::numeric_limits<double>::infinity();
    const Contact contact = Contact::fromMap(nonFinite, fixedNow());
    EXPECT_EQ(contact.creditLimit, 0);
    EXPECT_EQ(contact.totalPaid, 0);
}

// An empty object still yields a usable contact, with a placeholder name, a default user and both
// times set to the moment passed in.
TEST(Contact, ReadsAnythingWithoutFailing)
{
    const Contact empty = Contact::fromMap(JsonMap::object(), fixedNow());
    EXPECT_EQ(empty.name, q("Contact"));
    EXPECT_EQ(empty.userId, q("local_default_user"));
    EXPECT_EQ(empty.syncStatus, q("local_only"));
    EXPECT_EQ(empty.createdAt, fixedNow());
    EXPECT_EQ(empty.updatedAt, fixedNow());

    // Numbers in text columns become their text, so a phone number stored as 9876543210 is not
    // lost.
    const Contact odd = Contact::fromMap(parse(R"({"id": 7, "name": 3.5, "phone": 9876543210,
        "created_at": "2026-01-05T10:00:00", "updated_at": "2026-02-29T10:00:00",
        "opening_reridar_date": "01/04/2025", "deleted_at": "2026-13-01"})"),
        fixedNow());
    EXPECT_EQ(odd.id, q("7"));
    EXPECT_EQ(odd.name, q("3.5"));
    EXPECT_EQ(odd.phone, q("9876543210"));
    EXPECT_EQ(odd.createdAt, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    EXPECT_EQ(odd.updatedAt, odd.createdAt); // 29 February 2026 does not exist
    // Optional dates become unset when unreadable. Day-first text is not interpreted, and the
    // thirteenth month in deleted_at leaves the contact not deleted.
    EXPECT_FALSE(odd.openingReridarDate.has_value());
    EXPECT_FALSE(odd.deletedAt.has_value());
}

// The shortcut key is text even when it looks like a digit, and the round trip must keep it as
// "7".
TEST(Doctor, MapFormRoundTripsInOrder)
{
    Doctor d;
    d.id = q("doc_1");
    d.userId = q("uid_9");
    d.name = q("Dr. Mehta");
    d.regNo = q("MMC-12345");
    d.specialization = q("General Physician");
    d.clinicHospital = q("City Clinic");
    d.phone = q("9000000001");
    d.address = q("Station Road");
    d.shortcutKey = q("7");
    d.createdAt = QDateTime(QDate(2026, 1, 2), QTime(9, 0));
    d.updatedAt = QDateTime(QDate(2026, 1, 3), QTime(9, 0));
    const JsonMap map = d.toMap();
    EXPECT_EQ(keysOf(map),
        test::words("id user_id name reg_no specialization clinic_hospital phone address "
                    "shortcut_key created_at updated_at"));
    EXPECT_EQ(Doctor::fromMap(map, fixedNow()), d);
    // A registration number that was not given is written as null, so the column is present in
    // each row.
    EXPECT_TRUE(Doctor().toMap()["reg_no"].is_null());
}

// Unlike a contact, a doctor without a name gets an empty text and no placeholder.
TEST(Doctor, ReadsLeniently)
{
    const Doctor empty = Doctor::fromMap(JsonMap::object(), fixedNow());
    EXPECT_EQ(empty.name, QString());
    EXPECT_EQ(empty.userId, q("local_default_user"));
    EXPECT_EQ(empty.createdAt, fixedNow());
    EXPECT_EQ(empty.updatedAt, fixedNow());

    const Doctor odd = Doctor::fromMap(parse(R"({"shortcut_key": 12, "reg_no": 4411, "created_at": "2026-01-05",
        "updated_at": "not a date"})"),
        fixedNow());
    EXPECT_EQ(odd.shortcutKey, q("12"));
    EXPECT_EQ(odd.regNo, q("4411"));
    // A date without a time is accepted and read as midnight.
    EXPECT_EQ(odd.createdAt, QDateTime(QDate(2026, 1, 5), QTime(0, 0)));
    // A bad updated_at falls back to the moment passed in, not to created_at as it does for
    // contacts. Here that gives fixedNow although the row has a valid creation date.
    EXPECT_EQ(odd.updatedAt, fixedNow());
}

TEST(Expense, MapFormRoundTripsInOrder)
{
    const Expense original = fullExpense();
    const JsonMap map = original.toMap();
    EXPECT_EQ(keysOf(map),
        test::words("id description amount category_id date payment_method status receipt_path "
                    "vendor_id is_reimbursable created_at"));
    EXPECT_EQ(map["status"], "approved");
    EXPECT_EQ(map["is_reimbursable"], 1);
    EXPECT_EQ(Expense::fromMap(map), original);

    // Clears the optional fields to show that null columns read back as unset. A missing status is
    // allowed and stays distinct from pending.
    Expense bare = original;
    bare.description.reset();
    bare.status.reset();
    bare.isReimbursable = false;
    EXPECT_TRUE(bare.toMap()["status"].is_null());
    EXPECT_EQ(bare.toMap()["is_reimbursable"], 0);
    EXPECT_EQ(Expense::fromMap(bare.toMap()), bare);
    EXPECT_EQ(expenseStatusText(ExpenseStatus::rejected), q("ExpenseStatus.rejected"));
}

// The status must match a name exactly, and null means none. The flag is true only for the number
// 1, also when written as 1.0. JSON true and the text "1" both read as false, although an invoice
// accepts both for is_reverse_charge.
TEST(Expense, ReadsTheStatusAndFlagExactly)
{
    const struct
    {
        JsonMap status;
        std::optional<ExpenseStatus> expected;
    } statuses[] = {
        { JsonMap(nullptr), std::nullopt },
        { JsonMap("pending"), ExpenseStatus::pending },
        { JsonMap("approved"), ExpenseStatus::approved },
        { JsonMap("rejected"), ExpenseStatus::rejected },
    };
    for (const auto &c : statuses) {
        JsonMap row = expenseRow();
        row["status"] = c.status;
        EXPECT_EQ(Expense::fromMap(row).status, c.expected) << c.status.dump();
    }
    const struct
    {
        JsonMap flag;
        bool expected;
    } flags[] = {
        { JsonMap(1), true },
        { JsonMap(1.0), true },
        { JsonMap(0), false },
        { JsonMap(true), false },
        { JsonMap("1"), false },
        { JsonMap(nullptr), false },
    };
    for (const auto &c : flags) {
        JsonMap row = expenseRow();
        row["is_reimbursable"] = c.flag;
        EXPECT_EQ(Expense::fromMap(row).isReimbursable, c.expected) << c.flag.dump();
    }
    // A missing flag is the lenient case in this strict reader: it reads as false and does not
    // throw.
    JsonMap withoutFlag = expenseRow();
    withoutFlag.erase("is_reimbursable");
    EXPECT_FALSE(Expense::fromMap(withoutFlag).isReimbursable);
}

// Each case spoils one column of a row that otherwise reads well, so the error can only come from
// that column. Several values would pass elsewhere: a contact reads the text "120" as a number and
// the number 7 as an id, but here both are refused.
TEST(Expense, RefusesRowsThatAreMissingOrMalformed)
{
    const struct
    {
        const char *key;
        JsonMap value;
        // When set, the column is removed and value goes unused. This keeps a missing key apart
        // from one that is present and null, as in the created_at case.
        bool erase;
    } cases[] = {
        { "id", JsonMap(nullptr), true },
        { "id", JsonMap(7), false },
        { "amount", JsonMap(nullptr), true },
        { "amount", JsonMap("120"), false },
        { "amount", JsonMap(std::numeric_limits<double>::quiet_NaN()), false },
        { "date", JsonMap(nullptr), true },
        { "date", JsonMap("01/03/2026"), false },
        { "date", JsonMap("2026-02-30"), false },
        { "date", JsonMap(20260301), false },
        { "created_at", JsonMap("2026-13-01T10:00:00"), false },
        { "created_at", JsonMap(nullptr), false },
        { "status", JsonMap("Approved"), false },
        { "status", JsonMap("paid"), false },
        { "status", JsonMap(1), false },
        { "description", JsonMap(12), false },
        { "vendor_id", JsonMap(5), false },
        { "category_id", JsonMap::array(), false },
    };
    for (const auto &c : cases) {
        JsonMap row = expenseRow();
        if (c.erase)
            row.erase(c.key);
        else
            row[c.key] = c.value;
        EXPECT_THROW(Expense::fromMap(row), RecordFormatError) << c.key << " = " << c.value.dump();
    }
    // A row must be an object with the required columns. An empty object and an array both raise
    // the same error type, so callers need to catch only one.
    EXPECT_THROW(Expense::fromMap(JsonMap::object()), RecordFormatError);
    EXPECT_THROW(Expense::fromMap(JsonMap::array()), RecordFormatError);
}

TEST(Expense, SaysWhatIsWrongInItsMessage)
{
    JsonMap row = expenseRow();
    row["status"] = "Approved";
    // EXPECT_THROW would discard the exception, so it is caught by hand to read its text. FAIL
    // covers the path where nothing is thrown, which would otherwise let the test pass.
    try {
        Expense::fromMap(row);
        FAIL() << "expected an error";
    } catch (const RecordFormatError &error) {
        // Looks only for the rejected value, which leaves the wording of the message free to
        // change.
        EXPECT_NE(std::string(error.what()).find("Approved"), std::string::npos) << error.what();
    }
}
