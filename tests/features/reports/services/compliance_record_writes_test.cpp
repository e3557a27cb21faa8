// The owner-entered compliance records: what each write stores, audits and signals, and
// how its refusals leave the database untouched.
#include "compliance_service_fixture.h"

#include "core/database/database_rows.h"

#include <nlohmann/json.hpp>

#include <atomic>

namespace tarvello::test {
namespace {

// Checks the owner-entered writes of the compliance service: the licence profile, medicine
// classifications and supplier licences. A successful write is followed through the stored row,
// the audit row with its before and after images, and one change signal. Some tests build their
// own service with a database opener that counts its calls or runs a competing save, which makes
// visible when the service reaches for the database. The closing tests show that a refusal or a
// failing step leaves no row, signal or open transaction.
class ComplianceWritesTest : public ComplianceServiceTest
{
protected:
    // A valid input for tests to vary one field at a time. Two values are padded to show trimming,
    // and the business fields stay unset, which means \"keep what is stored\" and not \"clear
    // it\".
    PharmacyLicenceProfileInput licence()
    {
        PharmacyLicenceProfileInput input;
        input.dlRetail = QStringLiteral(" RL-20B ");
        input.dlWholesale = QStringLiteral("WL-21B");
        input.pharmacistName = QStringLiteral(" Meena ");
        input.pharmacistRegNo = QStringLiteral("PR-1");
        input.pharmacistCouncil = QStringLiteral("MSPC");
        input.validity = QStringLiteral("01/10/2026");
        return input;
    }
    // Reads without a shop filter, so it suits tests in which just one shop has a profile. An
    // empty table gives a JSON null, which differs from a stored empty object.
    JsonMap storedProfile()
    {
        const auto row = db::selectOne(*db(), QStringLiteral("SELECT payload_json FROM compliance_profiles"));
        return row ? parse((*row)["payload_json"]) : JsonMap(nullptr);
    }
    // Lists the keys in the order the map holds them, so a test can compare the order of the
    // stored JSON as well as its content.
    static std::vector<std::string> keys(const JsonMap &map)
    {
        std::vector<std::string> list;
        for (const auto &entry : map.items())
            list.push_back(entry.key());
        return list;
    }
};

TEST_F(ComplianceWritesTest, ProfileSaveStoresTrimmedTextsAuditsAndSignalsOnce)
{
    PharmacyLicenceProfileInput input = licence();
    input.businessName = QStringLiteral(" Shree Medicals ");
    input.businessGstin = QStringLiteral(" 27aapfu0939f1zv ");
    input.taxProfile = QStringLiteral("  composition ");
    service->savePharmacyLicenceProfile(input);

    const JsonMap profile = storedProfile();
    // The key business_address is missing because the input never set it: an unset business value
    // adds no key to a new profile.
    EXPECT_EQ(keys(profile),
        (std::vector<std::string> { "dl_retail", "dl_wholesale", "pharmacist_name", "pharmacist_reg_no",
            "pharmacist_council", "validity", "business_name", "business_gstin", "tax_profile" }));
    EXPECT_EQ(profile["dl_retail"], "RL-20B");
    EXPECT_EQ(profile["pharmacist_name"], "Meena");
    EXPECT_EQ(profile["business_name"], "Shree Medicals");
    EXPECT_EQ(profile["business_gstin"], "27AAPFU0939F1ZV");
    // The tax profile passes its check despite the blanks and small letters, so the check
    // normalises the text for comparison only and the stored value is not changed.
    EXPECT_EQ(profile["tax_profile"], "  composition "); // stored as entered

    const JsonMap audit = auditRow();
    EXPECT_EQ(audit["kind"], "profile");
    EXPECT_EQ(audit["entity_id"], kShop.toStdString());
    EXPECT_EQ(audit["user_id"], kShop.toStdString());
    // The first save has no earlier profile, and its before image is an empty object.
    EXPECT_EQ(audit["before_json"], "{}");
    EXPECT_EQ(parse(audit["after_json"]), profile);
    EXPECT_EQ(audit["reason"], "Owner-entered profile updated");
    EXPECT_EQ(changes->count(), 1);

    const JsonMap read = service->getPharmacyLicenceProfile();
    EXPECT_EQ(read, profile);
}

TEST_F(ComplianceWritesTest, ProfileSaveKeepsAbsentBusinessValuesAndKeyOrderAndClearsLicences)
{
    // The stored profile holds a key the input does not know, a number and a null, in an order the
    // service would not produce itself. Each of these shows how old content survives a save.
    db()->execute(QStringLiteral("INSERT INTO compliance_profiles VALUES (?, ?, 'x')"),
        { kShop, QStringLiteral(R"({"business_name":"Old Name","custom":7,"dl_retail":"RL-1","tax_profile":null})") });
    PharmacyLicenceProfileInput input = licence();
    // A null licence field is written as empty text and so removes RL-1, whereas an unset business
    // field keeps \"Old Name\".
    input.dlRetail = QString();
    service->savePharmacyLicenceProfile(input);

    const JsonMap profile = storedProfile();
    // Keys that were already stored keep their places, even when their value changes as with
    // dl_retail; new keys are appended after them.
    EXPECT_EQ(keys(profile),
        (std::vector<std::string> { "business_name", "custom", "dl_retail", "tax_profile", "dl_wholesale",
            "pharmacist_name", "pharmacist_reg_no", "pharmacist_council", "validity" }));
    EXPECT_EQ(profile["business_name"], "Old Name");
    EXPECT_EQ(profile["custom"], "7"); // every stored value reads as text
    // A stored null reads as empty text, in line with the number 7 turning into \"7\".
    EXPECT_EQ(profile["tax_profile"], "");
    EXPECT_EQ(profile["dl_retail"], "");
    EXPECT_EQ(parse(auditRow()["before_json"])["dl_retail"], "RL-1");
}

TEST_F(ComplianceWritesTest, ProfileSaveReadsTheStoredProfileInsideItsTransaction)
{
    // A second dialog saves each time the first one reaches the database; the first save
    // must build on the second's last commit, never on a copy read before it.
    std::atomic<int> otherSaves { 0 };
    ComplianceReportsService other;
    // The opener completes a whole save by the other service before it hands over the database.
    // Anything the first service had read earlier would therefore be out of date by the time it
    // writes.
    ComplianceReportsService first(
        [&] {
            PharmacyLicenceProfileInput input = licence();
            input.businessAddress = QStringLiteral("Address %1").arg(++otherSaves);
            other.savePharmacyLicenceProfile(input);
            return helper().database();
        },
        ComplianceReportsService::_captureUser(), &DatabaseHelper::notifyMutation);
    PharmacyLicenceProfileInput input = licence();
    input.businessName = QStringLiteral("First");
    first.savePharmacyLicenceProfile(input);

    const JsonMap profile = storedProfile();
    EXPECT_EQ(profile["business_name"], "First");
    // The expected address uses the final count because the test does not fix how often the opener
    // runs. If it ran twice, \"Address 2\" must be stored; \"Address 1\" would mean a stale read.
    EXPECT_EQ(profile["business_address"], QStringLiteral("Address %1").arg(otherSaves.load()).toStdString());
}

TEST_F(ComplianceWritesTest, ProfileChecksComeInOrderBeforeTheDatabase)
{
    std::atomic<int> opens { 0 };
    // This service counts each request for the database. A count of zero at the end shows that the
    // checks ran before the database was even asked for.
    ComplianceReportsService counted(
        [&] {
            ++opens;
            return helper().database();
        },
        ComplianceReportsService::_captureUser(), &DatabaseHelper::notifyMutation);
    // Some cases hold two errors, and the message shows which check comes first: the date before
    // the registration, the tax profile before the GSTIN. The date 31/02/2026 has the right form
    // but no such day exists, and 2026/10/01 puts slashes in the year-first form. The last GSTIN
    // differs from the accepted 27AAPFU0939F1ZV in its 13th character, 0 instead of 1.
    const struct
    {
        std::function<void(PharmacyLicenceProfileInput &)> change;
        const char *message;
    } cases[] = {
        { [](auto &i) { i.validity = QStringLiteral("31/02/2026"); },
            "Enter a valid licence date (DD/MM/YYYY or YYYY-MM-DD)." },
        { [](auto &i) { i.validity = QStringLiteral("2026/10/01"); },
            "Enter a valid licence date (DD/MM/YYYY or YYYY-MM-DD)." },
        { [](auto &i) {
             i.validity = QStringLiteral("bad");
             i.pharmacistRegNo = QString();
         },
            "Enter a valid licence date (DD/MM/YYYY or YYYY-MM-DD)." },
        { [](auto &i) { i.pharmacistRegNo = QStringLiteral("  "); }, "Pharmacist registration is required." },
        { [](auto &i) {
             i.taxProfile = QStringLiteral("Regular Scheme");
             i.businessGstin = QStringLiteral("bad");
         },
            "Tax profile must be Regular, Composition or Unregistered." },
        { [](auto &i) { i.businessGstin = QStringLiteral("27AAPFU0939F0ZV"); }, "Check the 15-character GSTIN." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh valid input for each case keeps the error of one case from reaching the next.
        PharmacyLicenceProfileInput input = licence();
        c.change(input);
        expectError<DatabaseFormatError>(
            QString::fromLatin1(c.message), [&] { counted.savePharmacyLicenceProfile(input); },
            QStringLiteral("FormatException: ") + QString::fromLatin1(c.message));
    }
    EXPECT_EQ(opens.load(), 0);
    EXPECT_EQ(changes->count(), 0);
    EXPECT_EQ(count(QStringLiteral("compliance_profiles")), 0);
}

TEST_F(ComplianceWritesTest, EveryValidationErrorComesBeforeTheDatabase)
{
    std::atomic<int> opens { 0 };
    ComplianceReportsService counted(
        [&] {
            ++opens;
            return helper().database();
        },
        ComplianceReportsService::_captureUser(), &DatabaseHelper::notifyMutation);
    const QString id = QStringLiteral("para");
    const QString blank = QStringLiteral(" ");
    // Every other argument is filled so that the intended check is the one that fails. For
    // example, \"para\" serves as a non-blank reference so that the unknown code Y is reached. The
    // long GSTIN has 16 characters, and the last case pairs a good GSTIN with a blank reason.
    const struct
    {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        { [&] { counted.saveMedicineRules(id, {}, blank); }, "Add the classification review reference." },
        { [&] {
             counted.saveMedicineRules(id, texts({ "H", "Y" }), id);
         },
            "Unsupported classification." },
        { [&] { counted.saveSupplierLicence(id, blank); }, "Enter the supplier drug licence." },
        { [&] { counted.reviewIdentity(id, QStringLiteral("27AAPFU0939F1ZV1"), id); }, "Check the recipient GSTIN." },
        { [&] { counted.reviewIdentity(id, QStringLiteral(" 27aapfu0939f1zv "), blank); },
            "Review reason is required." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        expectError<DatabaseFormatError>(QString::fromLatin1(c.message), c.call);
    }
    EXPECT_EQ(opens.load(), 0);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(ComplianceWritesTest, ProfileAcceptsEveryReadableLicenceDateAndBlanks)
{
    // Day-first dates may use slashes, hyphens or dots, and year-first dates use hyphens. Empty
    // and blank texts pass as well, so the validity is optional.
    for (const char *validity : { "01/10/2026", "01-10-2026", "01.10.2026", "2026-10-01", "", "   " }) {
        SCOPED_TRACE(validity);
        PharmacyLicenceProfileInput input = licence();
        input.validity = QString::fromLatin1(validity);
        input.pharmacistName = QString();
        // A missing registration number is accepted here because the pharmacist name is empty too;
        // with a name given, the same gap is refused.
        input.pharmacistRegNo = QString();
        input.taxProfile = QStringLiteral("UNREGISTERED");
        input.businessGstin = QStringLiteral("  ");
        EXPECT_NO_THROW(service->savePharmacyLicenceProfile(input));
    }
    EXPECT_EQ(storedProfile()["business_gstin"], "");
}

TEST_F(ComplianceWritesTest, ClassificationStoresDistinctCodesWhileTheAuditKeepsWhatWasPassed)
{
    service->saveMedicineRules(QStringLiteral("alpr"), texts({ "H1", "H1", "X" }), QStringLiteral(" CDSCO list 2025 "));

    const auto rule = db::selectOne(*db(), QStringLiteral("SELECT * FROM compliance_product_rules"));
    ASSERT_TRUE(rule);
    EXPECT_EQ((*rule)["user_id"], kShop.toStdString());
    // The repeated H1 is stored once and the order of first appearance is kept, while the audit
    // below still shows both entries and the untrimmed reference.
    EXPECT_EQ((*rule)["schedules_json"], R"(["H1","X"])");
    EXPECT_EQ((*rule)["reference"], "CDSCO list 2025");

    const JsonMap audit = auditRow();
    EXPECT_EQ(audit["kind"], "medicine_classification");
    EXPECT_EQ(audit["entity_id"], "alpr");
    // The before image of a classification is a list of rows, so no earlier rule gives an empty
    // list, not the empty object used for profiles.
    EXPECT_EQ(audit["before_json"], "[]");
    EXPECT_EQ(
        parse(audit["after_json"]), JsonMap::parse(R"({"schedules":["H1","H1","X"],"reference":" CDSCO list 2025 "})"));
    EXPECT_EQ(audit["reason"], "Classification reviewed");
    EXPECT_EQ(changes->count(), 1);
}

TEST_F(ComplianceWritesTest, ASecondClassificationReplacesTheRowAndAuditsThePreviousOne)
{
    service->saveMedicineRules(QStringLiteral("para"), texts({ "H" }), QStringLiteral("first"));
    // An empty list of codes is a valid classification. It stores \"[]\" in the row and does not
    // delete it, so the product still counts as reviewed with its new reference.
    service->saveMedicineRules(QStringLiteral("para"), {}, QStringLiteral("second"));

    EXPECT_EQ(count(QStringLiteral("compliance_product_rules")), 1);
    EXPECT_EQ(service->entitySetup(QStringLiteral("para"), false)["schedules_json"], "[]");
    const auto audits = auditRows();
    ASSERT_EQ(audits.size(), 2u);
    const JsonMap before = parse(audits[1]["before_json"]);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]["reference"], "first");
    // The before image holds the whole earlier row, and its schedules_json is still JSON text
    // inside JSON, so it is compared as a string.
    EXPECT_EQ(before[0]["schedules_json"], R"(["H"])");
    EXPECT_EQ(changes->count(), 2);
}

TEST_F(ComplianceWritesTest, ClassificationRefusals)
{
    const QString before = dumpDatabase(*db());
    // The state flag says which exception type a case must raise: a format error for bad input, a
    // state error for a product the shop cannot use. Codes are matched exactly, so \"h1\" is
    // refused, and one unknown code such as \"G\" refuses the list even beside a valid H.
    const struct
    {
        const char *product;
        QStringList schedules;
        const char *reference;
        const char *message;
        bool state;
    } cases[] = {
        { "alpr", texts({ "H" }), "  ", "Add the classification review reference.", false },
        { "alpr", texts({ "h1" }), "ref", "Unsupported classification.", false },
        { "alpr", texts({ "H", "G" }), "ref", "Unsupported classification.", false },
        { "dflt", texts({ "H" }), "ref", "Product is not in this shop.", true },
        { "none", texts({ "H" }), "ref", "Product is not in this shop.", true },
        { "othr", texts({ "H" }), "ref", "Product is not in this shop.", true },
        { "gone", texts({ "H" }), "ref", "Product is not in this shop.", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.message);
        // Two catch clauses are used so that the type is checked along with the message.
        // ADD_FAILURE reports a call that did not throw and lets the remaining cases run.
        try {
            service->saveMedicineRules(QString::fromLatin1(c.product), c.schedules, QString::fromLatin1(c.reference));
            ADD_FAILURE() << "expected a refusal";
        } catch (const DatabaseStateError &error) {
            EXPECT_TRUE(c.state);
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        } catch (const DatabaseFormatError &error) {
            EXPECT_FALSE(c.state);
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(changes->count(), 0);
    // An open transaction left by a refusal would affect later writes on the same connection, so
    // its absence is checked separately from the data.
    EXPECT_FALSE(db()->inTransaction());
}

TEST_F(ComplianceWritesTest, SupplierLicenceForAnyContactOfTheShop)
{
    service->saveSupplierLicence(QStringLiteral("c1"), QStringLiteral("  20B-MH-1  ")); // a customer too
    // The second save replaces the licence instead of adding a row, and the first value lives on
    // in the before image of the second audit.
    service->saveSupplierLicence(QStringLiteral("c1"), QStringLiteral("21B-MH-2"));

    const JsonMap setup = service->entitySetup(QStringLiteral("c1"), true);
    EXPECT_EQ(setup["licence"], "21B-MH-2");
    EXPECT_EQ(setup["user_id"], kShop.toStdString());
    const auto audits = auditRows();
    ASSERT_EQ(audits.size(), 2u);
    EXPECT_EQ(audits[0]["kind"], "supplier_licence");
    EXPECT_EQ(audits[0]["entity_id"], "c1");
    EXPECT_EQ(audits[0]["before_json"], "[]");
    // The audit holds the trimmed licence here, in contrast to classifications, whose audit keeps
    // the reference as it was passed.
    EXPECT_EQ(parse(audits[0]["after_json"]), JsonMap::parse(R"({"licence":"20B-MH-1"})"));
    EXPECT_EQ(audits[0]["reason"], "Owner-entered supplier licence");
    EXPECT_EQ(parse(audits[1]["before_json"])[0]["licence"], "20B-MH-1");
    EXPECT_EQ(changes->count(), 2);
}

TEST_F(ComplianceWritesTest, SupplierLicenceRefusals)
{
    const QString before = dumpDatabase(*db());
    // A tab counts as blank, so the text is empty after trimming and refused even though v1 is a
    // contact of the shop.
    expectError<DatabaseFormatError>(QStringLiteral("Enter the supplier drug licence."),
        [&] { service->saveSupplierLicence(QStringLiteral("v1"), QStringLiteral(" \t ")); });
    // A contact that exists elsewhere and one that does not exist get the same message.
    for (const char *contact : { "v3", "missing" }) {
        SCOPED_TRACE(contact);
        expectError<DatabaseStateError>(QStringLiteral("Supplier is not in this shop."),
            [&] { service->saveSupplierLicence(QString::fromLatin1(contact), QStringLiteral("DL")); });
    }
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(ComplianceWritesTest, AFailingStepRollsBackTheWholeWrite)
{
    // The audit insert fails after the rule row was written: neither may remain.
    db()->exec(QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON compliance_audit "
                              "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
    // The SQLite error reaches the caller with its own type and is not turned into one of the
    // service's format or state errors.
    EXPECT_THROW(
        service->saveMedicineRules(QStringLiteral("para"), texts({ "H" }), QStringLiteral("ref")), sqlite::SqliteError);
    EXPECT_EQ(count(QStringLiteral("compliance_product_rules")), 0);
    EXPECT_EQ(changes->count(), 0);
    EXPECT_FALSE(db()->inTransaction());
}

} // namespace
} // namespace tarvello::test
