// The prescription registers: the full register, Schedule H1 and Schedule X, the state of
// the sale behind each supply, legacy doctor sales and damaged snapshots.
#include "compliance_register_shop.h"

namespace tarvello::test {
namespace {

using CompliancePrescriptionRegistersTest = ComplianceRegisterTest;

// Each sale is looked up in both registers, because they keep different sales: s-cancelled and
// s-deleted drop out of the full register, while the H1 register still lists them with their
// state. A sale the H1 register must leave out has a null h1Status, so "absent" and "listed with
// some status" share one column.
TEST_F(CompliancePrescriptionRegistersTest, ASupplyIsListedByTheStateOfItsSale)
{
    const struct
    {
        const char *invoiceId;
        bool inFullRegister;
        const char *h1Status; // null: not in the H1 register
    } cases[] = {
        { "s-h1x", true, "paid" }, { "s-cancelled", false, "cancelled" },
        { "s-deleted", false, "Deleted — audit retained" }, { "s-removed", true, "Source removed — audit retained" },
        { "s-walkin", true, nullptr }, // Schedule H only
        { "s-nostatus", false, nullptr }, // no status: no sale
    };
    // Both registers are read once, so all the cases are judged against the same two results.
    const Rows full = rows("pharmacy-prescription");
    const Rows h1 = rows("pharmacy-h1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.invoiceId);
        // Only presence is compared here, not the number of rows, since one sale can have several
        // lines: s-h1x has three in this register.
        EXPECT_EQ(where(full, "invoice_id", c.invoiceId).empty(), !c.inFullRegister);
        const Rows inH1 = where(h1, "invoice_id", c.invoiceId);
        if (!c.h1Status) {
            EXPECT_TRUE(inH1.empty());
            continue;
        }
        // This has to be an assertion that stops the test, because front() on an empty list is
        // undefined. The price is that the remaining cases are then not run.
        ASSERT_EQ(inH1.size(), 1u);
        EXPECT_EQ(inH1.front()["document_status"], c.h1Status);
    }
    EXPECT_EQ(where(full, "invoice_id", "s-removed").front()["document_status"], "Source removed — audit retained");
}

// A medicine in two schedules must not be filed under just one of them. The codeine line of s-h1x
// is therefore looked for in each schedule register, and its classification must name both
// schedules there.
TEST_F(CompliancePrescriptionRegistersTest, ALineOfScheduleH1AndXIsInBothRegisters)
{
    for (const char *reportId : { "pharmacy-h1", "pharmacy-controlled" }) {
        SCOPED_TRACE(reportId);
        const Rows codeine = where(rows(reportId), "medicine_name", "Codeine syrup");
        ASSERT_EQ(codeine.size(), 1u);
        EXPECT_EQ(codeine.front()["classification"], "H1, X");
        EXPECT_EQ(codeine.front()["invoice_id"], "s-h1x");
    }
    // The comparison covers order as well as content: s-x has to come before s-h1x.
    EXPECT_EQ(column(rows("pharmacy-controlled"), "invoice_id"), (Strings { "s-x", "s-h1x" }));
    // Both selections at once: the lines of both schedules.
    const Rows both = service->getPrescriptionSalesRows(std::nullopt, std::nullopt, { true, true });
    // The two flags narrow each other instead of adding up. Schedule X alone also gives s-x, which
    // is gone here because its line is not in H1 as well.
    EXPECT_EQ(column(both, "medicine_name"), (Strings { "Codeine syrup" }));
}

// A legacy sale has no prescription snapshot, so what was not captured reads "Not recorded" and
// the row asks for a review. Neither schedule register may list such a sale.
TEST_F(CompliancePrescriptionRegistersTest, ALegacyDoctorSaleIsListedOncePerLineAndOnlyInTheFullRegister)
{
    const Rows legacy = where(rows("pharmacy-prescription"), "invoice_id", "m-legacy");
    EXPECT_EQ(column(legacy, "medicine_name"), (Strings { "Cough syrup", "Vitamin C" }));
    for (const JsonMap &row : legacy) {
        EXPECT_EQ(row["doctor_name"], "Dr. Rao");
        EXPECT_EQ(row["patient_name"], "Not recorded");
        EXPECT_EQ(row["prescriber_address"], "Not recorded");
        EXPECT_EQ(row["capture_mode"], "Legacy — details require review");
        EXPECT_EQ(row["document_status"], "Review required");
    }
    EXPECT_TRUE(where(rows("pharmacy-h1"), "invoice_id", "m-legacy").empty());
    EXPECT_TRUE(where(rows("pharmacy-controlled"), "invoice_id", "m-legacy").empty());

    // A doctor sale that has a prescription snapshot is listed from the snapshot only.
    db()->exec(QStringLiteral("UPDATE invoices SET doctor_name = 'Dr. Iyer' WHERE id = 's-h1x'"));
    // With a doctor's name set, s-h1x would also pass for a legacy doctor sale. Its lines must not
    // be added a second time, so the count stays at the three from the snapshot.
    EXPECT_EQ(where(rows("pharmacy-prescription"), "invoice_id", "s-h1x").size(), 3u);
}

// The new details are bound as plain SQL text without json(), so json_set stores them as a JSON
// string and not as an object. Keys absent from that text come back as empty strings, unlike the
// "Not recorded" of a legacy sale.
TEST_F(CompliancePrescriptionRegistersTest, DetailsAreShownAsRecordedAndNeverInvented)
{
    // Details saved as JSON text are read like an object; absent ones show empty text.
    db()->exec(QStringLiteral(
        "UPDATE compliance_invoice_records SET prescription_json = json_set(prescription_json, '$.details', "
        "'{\"patient_name\": \"Meena\"}') WHERE invoice_id = 's-x'"));
    const JsonMap row = where(rows("pharmacy-controlled"), "invoice_id", "s-x").front();
    EXPECT_EQ(row["patient_name"], "Meena");
    EXPECT_EQ(row["doctor_name"], "");
    EXPECT_EQ(row["prescription_reference"], "");
    EXPECT_EQ(row["register_reference"].get<qint64>(), 8);
    EXPECT_EQ(row["capture_mode"], "At supply");
}

// Damage of this sort must stop the whole register with a message that names the damaged list,
// instead of leaving the line out unnoticed.
TEST_F(CompliancePrescriptionRegistersTest, ASnapshotLineOrScheduleListOfTheWrongKindFailsTheRegister)
{
    const struct
    {
        const char *path;
        // JSON text, which json(?) turns into a real value when it is stored. "\"H1\"" thus
        // becomes a string where a list belongs, and [1] a list whose entry is no string.
        const char *value;
        const char *message;
    } cases[] = {
        { "$.lines", "{\"a\": 1}", "A prescription snapshot holds a line list of the wrong kind." },
        { "$.lines", "[\"Codeine\"]", "A prescription snapshot holds a line list of the wrong kind." },
        { "$.lines[0].schedules", "\"H1\"", "A prescription snapshot holds a schedule list of the wrong kind." },
        { "$.lines[0].schedules", "[1]", "A prescription snapshot holds a schedule list of the wrong kind." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The savepoint gives every case an undamaged snapshot to start from. ROLLBACK TO undoes
        // the update but keeps the savepoint open, so RELEASE has to follow before the next case
        // opens it again.
        db()->exec(QStringLiteral("SAVEPOINT damaged"));
        db()->execute(QStringLiteral("UPDATE compliance_invoice_records SET prescription_json = "
                                     "json_set(prescription_json, ?, json(?)) WHERE invoice_id = 's-x'"),
            { QString::fromLatin1(c.path), QString::fromLatin1(c.value) });
        expectError<DatabaseFormatError>(QString::fromUtf8(c.message), [&] { service->getPrescriptionSalesRows(); });
        db()->exec(QStringLiteral("ROLLBACK TO damaged; RELEASE damaged"));
    }
}

TEST_F(CompliancePrescriptionRegistersTest, APrescriptionSnapshotThatIsNotValidJsonFailsTheRegisterNotTheWrite)
{
    // The index on the recorded sale date reads no value from such a text, so storing it
    // still works; every register that reaches it reports the damage.
    EXPECT_NO_THROW(db()->exec(QStringLiteral(
        "UPDATE compliance_invoice_records SET prescription_json = '{\"sale_date\": ' WHERE invoice_id = 's-x'")));
    // The error comes from SQLite here, not as a DatabaseFormatError, and it must come both
    // without a period and with one.
    EXPECT_THROW(service->getPrescriptionSalesRows(), sqlite::SqliteError);
    EXPECT_THROW(service->getPrescriptionSalesRows(marchStart(), marchEnd()), sqlite::SqliteError);
    // Without this check the successful write above would prove nothing, as it would also succeed
    // if the index did not exist.
    EXPECT_TRUE(db()->scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = "
                                            "'compliance_records_sale_date'"))
                    .isValid());
}

TEST_F(CompliancePrescriptionRegistersTest, APeriodAppliesToTheSaleDateOfEachRow)
{
    // Only the lower bound is given, so the period is open at its end.
    EXPECT_TRUE(service->getPrescriptionSalesRows(QDateTime(QDate(2026, 3, 19), QTime(0, 0)), std::nullopt).size()
        == 1u); // s-x, 22 March
    // The period and the H1 selection apply together, and s-deleted is found by its sale date
    // although the sale itself is deleted.
    const Rows h1 = service->getPrescriptionSalesRows(
        QDateTime(QDate(2026, 3, 9), QTime(0, 0)), QDateTime(QDate(2026, 3, 11), QTime(23, 59)), { .h1Only = true });
    EXPECT_EQ(column(h1, "invoice_id"), (Strings { "s-removed", "s-deleted" }));

    // Sale dates of every form the date rule reads, through the index on the recorded date.
    for (const char *saleDate : { "22/03/2026", "0001-03-2026", "2026-03-22 15:00", "20260322" }) {
        // Each pass overwrites the same key, so no rollback is needed between the forms.
        SCOPED_TRACE(saleDate);
        db()->execute(QStringLiteral("UPDATE compliance_invoice_records SET prescription_json = "
                                     "json_set(prescription_json, '$.sale_date', ?) WHERE invoice_id = 's-x'"),
            { QString::fromLatin1(saleDate) });
        const Rows march = service->getPrescriptionSalesRows(marchStart(), marchEnd(), { .controlledOnly = true });
        EXPECT_EQ(where(march, "invoice_id", "s-x").size(), 1u);
        // The second query guards against a date that cannot be read and is then let through by
        // any period: s-x must be in March and must be missing from 1 April on.
        const Rows april = service->getPrescriptionSalesRows(
            QDateTime(QDate(2026, 4, 1), QTime(0, 0)), std::nullopt, { .controlledOnly = true });
        EXPECT_TRUE(where(april, "invoice_id", "s-x").empty());
    }
}

} // namespace
} // namespace tarvello::test
