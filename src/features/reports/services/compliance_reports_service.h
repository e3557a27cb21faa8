// The one object through which the GST and pharmacy compliance screens read their
// registers and write the owner-entered compliance records of one shop.
//
// A service is made per use and bound to the shop that was signed in when it was made:
// every statement binds that shop id as the owner. The registers read the shop's books as
// every other report does (`compliance::shopBooks`: the shop's rows, rows without an owner
// and rows kept before signing in), so GST Summary and GSTR-1 count the same sales; the
// compliance records the owner enters (profiles, setups, reviews, audits, imports) carry
// exactly the shop id.
// Once the signed-in account changes, every call that reaches the database fails with
// "Shop changed. Reopen this report for the current shop." and the screen makes a new one.
//
// The API is synchronous and thread-safe, like the database service it sits on: screens
// call it through QtConcurrent::run. Failures are the kinds of database_errors.h:
// validation errors are DatabaseFormatError (raised before any SQL runs), state errors
// DatabaseStateError (raised inside the write's transaction, which then rolls back) and
// argument errors DatabaseArgumentError; a report id outside the catalogue raises
// ComplianceUnsupportedError. Database and JSON errors pass through unchanged.
#pragma once

#include "core/database/database_errors.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// The looked-up document below holds its rows by value.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello {

// An operation the service does not offer (a report id outside its catalogue).
class ComplianceUnsupportedError : public DatabaseException
{
public:
    using DatabaseException::DatabaseException;
    QString textForm() const override { return QStringLiteral("Unsupported operation: ") + message(); }
};

// The arguments of savePharmacyLicenceProfile. A business value left absent keeps what is
// stored; the six licence values are always written (the empty text clears one).
struct PharmacyLicenceProfileInput
{
    std::optional<QString> businessName;
    std::optional<QString> businessAddress;
    std::optional<QString> businessGstin;
    std::optional<QString> taxProfile;
    QString dlRetail;
    QString dlWholesale;
    QString pharmacistName;
    QString pharmacistRegNo;
    QString pharmacistCouncil;
    QString validity;
};

// A product or supplier as the setup dialogs list it.
struct OwnedEntity
{
    QString id;
    QString name;
};

// One stored sale or purchase with its lines and its compliance audit trail.
struct ComplianceSourceDocument
{
    JsonMap header; // the header row, every column
    std::vector<JsonMap> items; // the line rows as stored
    std::vector<JsonMap> audit; // the audit rows of the document, newest first
};

// The selection of getPrescriptionSalesRows: the full register, or only the lines of
// Schedule H1 (`h1Only`) or Schedule X (`controlledOnly`) supplies.
struct PrescriptionRegister
{
    bool h1Only = false;
    bool controlledOnly = false;
};

class ComplianceReportsService final
{
public:
    using DatabaseProvider = std::function<std::shared_ptr<sqlite::Database>()>;
    using ShopIdProvider = std::function<QString()>;
    using ChangeNotifier = std::function<void()>;

    // A register: rows of column key -> value, keys in the order the columns are shown.
    using Rows = std::vector<JsonMap>;

    // Defaults: DatabaseHelper::database, the shop id signed in now, and
    // DatabaseHelper::notifyMutation.
    ComplianceReportsService();
    ComplianceReportsService(DatabaseProvider database, ShopIdProvider shopId, ChangeNotifier notifier);
    ComplianceReportsService(const ComplianceReportsService &) = delete;
    ComplianceReportsService &operator=(const ComplianceReportsService &) = delete;

    // A new service for the shop signed in now, on every call.
    static std::shared_ptr<ComplianceReportsService> instance();
    // Computes the shop id once; the provider always answers that value.
    static ShopIdProvider _captureUser();

    // The captured shop id, bound as the owner of every statement.
    QString userId() const;

    // The business database, after the scope check, the open, the scope check again (the
    // account may change while the database opens) and the compliance tables' set-up
    // (with the index the registers find migrated sale dates by), made once per open
    // connection, not on every read.
    std::shared_ptr<sqlite::Database> database() const;

    // Throws DatabaseStateError "Shop changed. Reopen this report for the current shop."
    // when the signed-in shop is no longer the captured one. Touches no database.
    void checkScope() const;

    // The rows of one register for the range (either bound may be absent). The id is
    // compared exactly; one outside the catalogue throws ComplianceUnsupportedError
    // "This report is handled in a separate phase.".
    Rows getReportRows(const QString &reportId, const std::optional<QDateTime> &from = std::nullopt,
        const std::optional<QDateTime> &to = std::nullopt) const;

    // -------------------------------------------------------------------------------
    // Registers. Each only reads, binds the shop id to every statement and keeps only the
    // shop's own rows; a row without evidence carries a fixed review text, never a made-up
    // value. Rows are ordered by their date as `date` reads it (unreadable dates last) and
    // then limited to the bounds with `filter`. Database errors and stored JSON that is not
    // valid pass through; a snapshot whose line or schedule list is of the wrong kind
    // throws DatabaseFormatError.
    // -------------------------------------------------------------------------------

    // One row per posted sale (a status that is neither draft nor cancelled, no deletion),
    // newest first: the recipient as the compliance snapshot recorded it, "B2B", "B2C" or
    // "Review", the taxable value and the GST components of its lines.
    Rows getSalesRows(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt) const;
    // The sales rows classified "B2B", respectively "B2C"; "Review" rows are in neither.
    Rows getGstB2BRows(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt) const;
    Rows getGstB2CRows(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt) const;
    // One row per recorded prescription line. The full register lists posted supplies and,
    // once per line, older doctor sales recorded without a prescription snapshot; the H1
    // and Schedule X registers also keep cancelled and deleted supplies, with their status.
    Rows getPrescriptionSalesRows(const std::optional<QDateTime> &from = std::nullopt,
        const std::optional<QDateTime> &to = std::nullopt, PrescriptionRegister which = {}) const;

    // One row per purchase of the shop that is neither draft nor cancelled (a purchase
    // without a status counts), with its tax as recorded; eligibility is never decided.
    Rows purchaseTaxRows(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt) const;
    // One row per line of those purchases, with the supplier and its saved drug licence.
    Rows getPharmacyInwardRows(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt) const;

    // The purchase tax rows of the period matched against the newest imported statement
    // of each period (its records within the bounds), by supplier GSTIN and bill number
    // (trimmed, ignoring case). A single pair is matched when it is on one day and both
    // amounts agree within one paisa, and carries the statement's amounts, file and period;
    // a key on more than one bill or record is ambiguous and claims every record of it.
    // Records no bill claimed follow, "Only on statement". Without any import, the one row
    // "Statement not imported". A stored statement that is no list of records throws
    // DatabaseFormatError.
    Rows reconciliationRows(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt) const;

    // Stores `records` (as ComplianceReportExport::parseStatement reads them) unchanged as a
    // new version of the statement of `period` (YYYY-MM), then runs the change notifier;
    // older versions stay stored. Checks everything before the database is touched:
    // throws DatabaseFormatError "Period must be YYYY-MM.", "No statement records were
    // found." or, for the first record without a GSTIN (upper-cased, not trimmed), a bill
    // number, a readable date and two finite numbers, the sentence naming those keys.
    void importStatement(const QString &period, const QString &fileName, const Rows &records) const;

    // -------------------------------------------------------------------------------
    // Value rules every register and writer reads stored values through. They never fail.
    // -------------------------------------------------------------------------------

    // A stored date: ISO 8601 (extended or basic form, optional time after "T" or a blank,
    // fractional seconds, "Z" or a numeric offset, which is kept) or day, month and year
    // separated by "/", "." or "-" (local midnight). A date or time that does not exist
    // (2024-02-30, 31/04/2025, 10:61) and every other text gives nothing.
    static std::optional<QDateTime> date(const JsonMap &value);
    static std::optional<QDateTime> date(const QString &text);

    // The rows, in their order, that contain the trimmed query in any value (ignoring
    // case) and, when a bound is given, whose `dateKey` value reads as a date within the
    // inclusive bounds. With no bounds the date is not read at all.
    static Rows filter(const Rows &rows, const QString &dateKey, const std::optional<QDateTime> &from = std::nullopt,
        const std::optional<QDateTime> &to = std::nullopt, const QString &query = {});

    // Whether a sale row is a posted document: it has a status that, trimmed and
    // lower-cased, is neither "draft" nor "cancelled", and no `deleted_at` text. A sale
    // without a status is no sale in any register, so it is not posted either.
    // (Purchase registers select their own rows, where a missing status is included.)
    static bool posted(const JsonMap &row);

    // A stored number: numbers as they are, numeric text parsed; anything else is 0.
    static double number(const JsonMap &value);

    // Whether the whole text is a well-formed GSTIN (15 characters, capitals, no check
    // digit computed). Case-sensitive: callers upper-case and trim first.
    static bool validGstin(const QString &text);

    // -------------------------------------------------------------------------------
    // Owner-entered records. Each write is one transaction that holds the connection,
    // appends its audit row and commits; the change notifier runs once, after the commit.
    // -------------------------------------------------------------------------------

    // The shop's business, tax and licence profile as texts (null reads as ""); empty
    // when none is stored.
    JsonMap getPharmacyLicenceProfile() const;
    // Validation errors: a validity that is no date, a pharmacist without registration,
    // a tax profile outside Regular, Composition and Unregistered, a bad business GSTIN.
    void savePharmacyLicenceProfile(const PharmacyLicenceProfileInput &input) const;

    // The prescription recorded for a sale of this shop; empty when there is none.
    JsonMap existingPrescription(const QString &invoiceId) const;

    // Product id -> its reviewed schedule codes ("H", "H1", "X"), joined with those recorded
    // on the sale's snapshot when an invoice id is given. Products without any are absent.
    QMap<QString, QStringList> medicineRules(
        const QStringList &productIds, const std::optional<QString> &invoiceId = std::nullopt) const;
    // Stores the distinct codes (an empty list records a reviewed, non-scheduled medicine).
    void saveMedicineRules(const QString &productId, const QStringList &schedules, const QString &reference) const;

    // Stores the drug licence of a contact of this shop (any contact type).
    void saveSupplierLicence(const QString &contactId, const QString &licence) const;

    // The stored supplier-licence row (isSupplier) or medicine-rule row of an id; empty
    // when there is none.
    JsonMap entitySetup(const QString &id, bool isSupplier) const;

    // "products": the shop's products; "contacts": the shop's contacts of type "vendor";
    // both by name, ignoring case. Any other table throws DatabaseArgumentError
    // "Unsupported entity".
    Rows getOwnedEntities(const QString &table) const;
    // The same entities, only their id and name: what a picker over tens of thousands of
    // products needs, without building a map of every column per row.
    std::vector<OwnedEntity> getOwnedEntityNames(const QString &table) const;

    // Records prescription details for a posted sale of this shop after the fact, through
    // the snapshot capture in its retrospective form (which checks the details).
    void saveHistoricalPrescription(const QString &invoiceId, const JsonMap &details) const;

    // Records a dated review of a posted sale's recipient GSTIN (empty: an unregistered
    // recipient) in its tax snapshot. The invoice and the customer master stay unchanged.
    void reviewIdentity(const QString &invoiceId, const QString &customerGstin, const QString &reason) const;

    // The sale ("sale", or any kind but "purchase") or purchase of this shop with its
    // lines and audit rows. Throws DatabaseStateError "Document not found in this shop.".
    ComplianceSourceDocument sourceDocument(const QString &kind, const QString &id) const;

private:
    struct SalesPass;
    // The posted sales of the period in one read: their rows and, when asked, the lines
    // their snapshots recorded.
    SalesPass _salesPass(
        const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, bool snapshotLines) const;
    // The prescription registers asked for (non-null), from one read of the snapshots.
    void _prescriptionRows(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, Rows *full,
        Rows *h1, Rows *controlled) const;
    // One row per line recorded on the snapshot of each sales row (HSN working).
    Rows _hsnRows(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    // Batches of the shop in stock by expiry date, then its saved supplier returns.
    Rows _expiryRows(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    // The combined registers.
    Rows _overviewRows(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    Rows _gstr3bRows(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    Rows _caPackRows(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    Rows _inspectionPackRows(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    // The readiness table for the shop's owner-entered tax profile.
    Rows _readinessRows() const;

    // Runs `work` in one transaction on the scoped database, then the change notifier.
    void _write(const std::function<void(sqlite::Database &)> &work) const;
    JsonMap _profile(sqlite::Database &db) const;
    // A stored value as text: text as is, numbers in their plain form, null as empty
    // text, nested values as JSON.
    static QString _text(const JsonMap &value);
    // The rule of `posted` on a status (none when null) and a deletion text, and on the two
    // columns as a statement returns them.
    static bool _posted(const std::optional<QString> &status, const QString &deletedAt);
    static bool _posted(const QVariant &status, const QVariant &deletedAt);

    DatabaseProvider _database;
    ShopIdProvider _shopId;
    ChangeNotifier _notifier;
};

} // namespace tarvello
