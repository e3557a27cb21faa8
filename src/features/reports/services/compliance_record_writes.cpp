// The owner-entered compliance records: the shop's licence profile, medicine
// classifications, supplier licences, recipient identity reviews and historical
// prescriptions. Each write checks its input before any SQL, then runs in one
// transaction that also appends its audit row.
#include "core/database/compliance_record_store.h"
#include "core/database/database_rows.h"
#include "features/reports/services/compliance_reports_service.h"

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Saves compliance records that the owner types in and keeps a before and after picture of each
// change. Input that can be judged alone is checked first; checks that need stored data, such as
// ownership or posted state, run inside the callback given to _write, so they see the same
// transaction as the change. The methods then read the old state, store the new one and pass both
// to the audit. A historical prescription differs in that captureInvoice does the storing and the
// audit. The helpers below supply the owner checks, the earlier rows and the JSON lists.
const QStringList kScheduleCodes = { QStringLiteral("H"), QStringLiteral("H1"), QStringLiteral("X") };

JsonMap jsonList(const QStringList &texts)
{
    // Started as an array so that an empty list is written as [] and not as null.
    JsonMap list = JsonMap::array();
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}

JsonMap rowList(const std::vector<JsonMap> &rows)
{
    // A first save has no earlier rows, so its audit shows an empty array as the old state.
    JsonMap list = JsonMap::array();
    for (const JsonMap &row : rows)
        list.push_back(row);
    return list;
}

// The invoice row of the shop, or nothing.
std::optional<JsonMap> shopInvoice(sqlite::Database &db, const QString &shopId, const QString &invoiceId)
{
    // The owner is part of the condition, so an invoice of another shop looks the same as one that
    // does not exist.
    return db::selectOne(
        db, QStringLiteral("SELECT * FROM invoices WHERE id = ? AND user_id = ?"), { invoiceId, shopId });
}

std::vector<JsonMap> invoiceLines(sqlite::Database &db, const QString &invoiceId)
{
    // Has no owner condition of its own. Callers must first have found the invoice through
    // shopInvoice.
    return db::selectMaps(
        db, QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY rowid"), { invoiceId });
}

// The setup rows stored for one product or contact, after checking that the shop holds
// it (`ownedSql` selects it by id and owner); throws the state error `notInShop` otherwise.
std::vector<JsonMap> setupRows(sqlite::Database &db, const QString &shopId, const QString &id, const QString &ownedSql,
    const QString &setupSql, const QString &notInShop)
{
    // The owner query selects a constant, so an invalid result means that no row matched. The two
    // queries bind in opposite order: id then shop here, shop then id for the setup rows. New SQL
    // passed in must keep to that.
    if (!db.scalar(ownedSql, { id, shopId }).isValid())
        throw DatabaseStateError(notInShop);
    return db::selectMaps(db, setupSql, { shopId, id });
}

// Blank fields pass, because a profile may be filled in bit by bit; the checks apply to what was
// entered. It throws at the first failure, before the transaction starts.
void checkProfile(const PharmacyLicenceProfileInput &input)
{
    if (!input.validity.trimmed().isEmpty() && !ComplianceReportsService::date(input.validity))
        throw DatabaseFormatError(QStringLiteral("Enter a valid licence date (DD/MM/YYYY or YYYY-MM-DD)."));
    // The rule runs one way: a name needs a registration number, but a number without a name is
    // accepted.
    if (!input.pharmacistName.trimmed().isEmpty() && input.pharmacistRegNo.trimmed().isEmpty())
        throw DatabaseFormatError(QStringLiteral("Pharmacist registration is required."));
    // An absent value and a blank one both skip the list check. Case and outer blanks are ignored
    // in the comparison, so " Regular " is accepted.
    if (input.taxProfile && !input.taxProfile->trimmed().isEmpty()) {
        static const QStringList profiles
            = { QStringLiteral("regular"), QStringLiteral("composition"), QStringLiteral("unregistered") };
        if (!profiles.contains(input.taxProfile->trimmed().toLower()))
            throw DatabaseFormatError(QStringLiteral("Tax profile must be Regular, Composition or Unregistered."));
    }
    if (input.businessGstin) {
        // Normalised in the same way as when it is saved, so the text that is checked is the text
        // that is stored.
        const QString gstin = input.businessGstin->trimmed().toUpper();
        if (!gstin.isEmpty() && !ComplianceReportsService::validGstin(gstin))
            throw DatabaseFormatError(QStringLiteral("Check the 15-character GSTIN."));
    }
}

} // namespace

// Merges the input into the stored profile instead of replacing it, so keys that this form does
// not handle survive.
void ComplianceReportsService::savePharmacyLicenceProfile(const PharmacyLicenceProfileInput &input) const
{
    checkProfile(input);
    _write([&](sqlite::Database &db) {
        // Read inside the transaction, so two dialogs saving together keep each other's keys.
        const JsonMap before = _profile(db);
        // The untouched copy is kept for the audit, and the edits go into this one.
        JsonMap profile = before;
        // Keys already stored keep their place; new ones follow in this order.
        profile["dl_retail"] = input.dlRetail.trimmed().toStdString();
        // The licence, pharmacist and validity fields are written on every save, so a blank input
        // clears the stored value.
        profile["dl_wholesale"] = input.dlWholesale.trimmed().toStdString();
        profile["pharmacist_name"] = input.pharmacistName.trimmed().toStdString();
        profile["pharmacist_reg_no"] = input.pharmacistRegNo.trimmed().toStdString();
        profile["pharmacist_council"] = input.pharmacistCouncil.trimmed().toStdString();
        profile["validity"] = input.validity.trimmed().toStdString();
        // The optional fields tell "not supplied" from "blank": without a value the stored key
        // stays as it is, while an empty string overwrites it.
        if (input.businessName)
            profile["business_name"] = input.businessName->trimmed().toStdString();
        if (input.businessAddress)
            profile["business_address"] = input.businessAddress->trimmed().toStdString();
        if (input.businessGstin)
            profile["business_gstin"] = input.businessGstin->trimmed().toUpper().toStdString();
        if (input.taxProfile)
            profile["tax_profile"] = input.taxProfile->toStdString();

        // The row is replaced as a whole, which is why the payload has to be the merged profile
        // and not just the entered fields.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO compliance_profiles (user_id, payload_json, updated_at) "
                                  "VALUES (?, ?, ?)"),
            { userId(), QString::fromStdString(profile.dump()), db::nowText() });
        // The shop id is passed twice, as the owner and as the entity changed, because the profile
        // belongs to the shop itself.
        ComplianceRecordStore::audit(db, userId(), userId(), QStringLiteral("profile"), before, profile,
            QStringLiteral("Owner-entered profile updated"));
    });
}

// Stores the full set of classifications for a product, replacing the earlier set. An empty list
// is valid and is stored as [], but the review reference is still required.
void ComplianceReportsService::saveMedicineRules(
    const QString &productId, const QStringList &schedules, const QString &reference) const
{
    if (reference.trimmed().isEmpty())
        throw DatabaseFormatError(QStringLiteral("Add the classification review reference."));
    // The codes are compared exactly, so "h1" is refused. One unknown code rejects the whole save.
    for (const QString &code : schedules)
        if (!kScheduleCodes.contains(code))
            throw DatabaseFormatError(QStringLiteral("Unsupported classification."));

    _write([&](sqlite::Database &db) {
        // Read before the replace below, which would otherwise destroy the earlier row that the
        // audit has to show.
        const std::vector<JsonMap> before
            = setupRows(db, userId(), productId, QStringLiteral("SELECT 1 FROM products WHERE id = ? AND user_id = ?"),
                QStringLiteral("SELECT * FROM compliance_product_rules WHERE user_id = ? AND product_id = ?"),
                QStringLiteral("Product is not in this shop."));
        // Repeats are dropped while the order of first appearance is kept: H, X, H is stored as H,
        // X.
        QStringList distinct;
        for (const QString &code : schedules)
            if (!distinct.contains(code))
                distinct.append(code);
        db.execute(
            QStringLiteral("INSERT OR REPLACE INTO compliance_product_rules "
                           "(user_id, product_id, schedules_json, reference, updated_at) VALUES (?, ?, ?, ?, ?)"),
            { userId(), productId, QString::fromStdString(jsonList(distinct).dump()), reference.trimmed(),
                db::nowText() });

        JsonMap after = JsonMap::object();
        after["schedules"] = jsonList(schedules);
        after["reference"] = reference.toStdString();
        ComplianceRecordStore::audit(db, userId(), productId, QStringLiteral("medicine_classification"),
            rowList(before), after, QStringLiteral("Classification reviewed"));
    });
}

// Keeps one current licence text per contact; a new save replaces it, and the earlier row goes to
// the audit. The licence format is not checked beyond being non-blank.
void ComplianceReportsService::saveSupplierLicence(const QString &contactId, const QString &licence) const
{
    const QString trimmed = licence.trimmed();
    if (trimmed.isEmpty())
        throw DatabaseFormatError(QStringLiteral("Enter the supplier drug licence."));

    _write([&](sqlite::Database &db) {
        // This also confirms that the contact belongs to the shop. If it does not, the throw comes
        // before anything is written.
        const std::vector<JsonMap> before
            = setupRows(db, userId(), contactId, QStringLiteral("SELECT 1 FROM contacts WHERE id = ? AND user_id = ?"),
                QStringLiteral("SELECT * FROM compliance_suppliers WHERE user_id = ? AND contact_id = ?"),
                QStringLiteral("Supplier is not in this shop."));
        db.execute(QStringLiteral("INSERT OR REPLACE INTO compliance_suppliers (user_id, contact_id, licence, "
                                  "updated_at) VALUES (?, ?, ?, ?)"),
            { userId(), contactId, trimmed, db::nowText() });

        JsonMap after = JsonMap::object();
        after["licence"] = trimmed.toStdString();
        ComplianceRecordStore::audit(db, userId(), contactId, QStringLiteral("supplier_licence"), rowList(before),
            after, QStringLiteral("Owner-entered supplier licence"));
    });
}

// Limited to posted invoices of this shop. A missing invoice and an unposted one give the same
// error.
void ComplianceReportsService::saveHistoricalPrescription(const QString &invoiceId, const JsonMap &details) const
{
    _write([&](sqlite::Database &db) {
        const std::optional<JsonMap> invoice = shopInvoice(db, userId(), invoiceId);
        if (!invoice || !posted(*invoice))
            throw DatabaseStateError(QStringLiteral("A confirmed invoice from this shop is required."));
        // The capture checks the details, rebuilds the snapshot and appends its own audit row.
        ComplianceRecordStore::captureInvoice(db, userId(), *invoice, invoiceLines(db, invoiceId), details, true);
    });
}

// Records the owner's decision on the recipient's GSTIN in the invoice's tax snapshot; the invoice
// row itself is not changed.
void ComplianceReportsService::reviewIdentity(
    const QString &invoiceId, const QString &customerGstin, const QString &reason) const
{
    // A blank GSTIN is accepted and stored as empty text, so a review can also settle that none is
    // recorded. The reason is required in both cases.
    const QString gstin = customerGstin.trimmed().toUpper();
    if (!gstin.isEmpty() && !validGstin(gstin))
        throw DatabaseFormatError(QStringLiteral("Check the recipient GSTIN."));
    if (reason.trimmed().isEmpty())
        throw DatabaseFormatError(QStringLiteral("Review reason is required."));

    _write([&](sqlite::Database &db) {
        const std::optional<JsonMap> invoice = shopInvoice(db, userId(), invoiceId);
        if (!invoice)
            throw DatabaseStateError(QStringLiteral("Invoice not found in this shop."));
        if (!posted(*invoice))
            throw DatabaseStateError(QStringLiteral("Only a posted invoice can be reviewed."));

        const std::optional<JsonMap> record = db::selectOne(db,
            QStringLiteral("SELECT tax_json FROM compliance_invoice_records WHERE user_id = ? AND invoice_id = ?"),
            { userId(), invoiceId });
        // Without a record this is an empty object, which then adds nothing to the merge and
        // serves as the old state in the audit.
        const JsonMap stored
            = record ? ComplianceRecordStore::decode(record->value("tax_json", JsonMap())) : JsonMap::object();

        // The invoice's columns, overridden by what the snapshot recorded, then the review.
        JsonMap tax = *invoice;
        // Snapshot values win over the invoice's present columns, so a figure captured earlier is
        // not replaced by a later edit of the invoice.
        for (const auto &entry : stored.items())
            tax[entry.key()] = entry.value();
        // Taken once, so the review time in the JSON and the time columns of the row are
        // identical.
        const QString now = db::nowText();
        // The review fields must be set after the merge, or the values from an earlier snapshot
        // would overwrite them.
        tax["customer_gstin"] = gstin.toStdString();
        tax["identity_source"] = "Historical review";
        tax["identity_missing"] = false;
        tax["identity_reviewed_at"] = now.toStdString();
        // Lines already in the snapshot are kept. The current invoice items are used only when the
        // snapshot has no "lines" or holds something other than an array there.
        const auto storedLines = stored.find("lines");
        tax["lines"] = storedLines != stored.end() && storedLines->is_array() ? *storedLines
                                                                              : rowList(invoiceLines(db, invoiceId));

        // Uses the decoded copies in memory, so the old state is still intact whichever of the two
        // writes follows.
        ComplianceRecordStore::audit(db, userId(), invoiceId, QStringLiteral("identity_review"), stored, tax, reason);
        const QString taxJson = QString::fromStdString(tax.dump());
        // An existing record is updated in place so that its prescription and first capture time
        // remain; replacing the row would lose both. A new record starts with no prescription and
        // with equal capture and update times.
        if (!record)
            db.execute(QStringLiteral("INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, "
                                      "prescription_json, captured_at, updated_at) VALUES (?, ?, ?, NULL, ?, ?)"),
                { userId(), invoiceId, taxJson, now, now });
        else
            db.execute(QStringLiteral("UPDATE compliance_invoice_records SET tax_json = ?, updated_at = ? "
                                      "WHERE user_id = ? AND invoice_id = ?"),
                { taxJson, now, userId(), invoiceId });
    });
}

} // namespace tarvello
