// The compliance record store.
#include "core/database/compliance_record_store.h"

#include "core/database/database_errors.h"
#include "core/database/database_rows.h"

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Builds and stores one tax and prescription snapshot per invoice, with an audit row for each
// capture. captureInvoice drives the flow: it reads the stored record, asks rules for the
// schedules of the sold products, merges new values with the ones frozen earlier, checks the
// result with missingPrescription, then writes the audit row and the record. ensureSchema must
// have run on the database before that. The sale date expressions defined here serve both the
// indexes and the queries that want to use them, so their text has to stay the same in both
// places.
const char *const kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS compliance_profiles (
      user_id TEXT PRIMARY KEY, payload_json TEXT NOT NULL, updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS compliance_suppliers (
      user_id TEXT NOT NULL, contact_id TEXT NOT NULL, licence TEXT NOT NULL, updated_at TEXT NOT NULL,
      PRIMARY KEY (user_id, contact_id)))",
    R"(CREATE TABLE IF NOT EXISTS compliance_product_rules (
      user_id TEXT NOT NULL, product_id TEXT NOT NULL, schedules_json TEXT NOT NULL, reference TEXT NOT NULL,
      updated_at TEXT NOT NULL, PRIMARY KEY (user_id, product_id)))",
    R"(CREATE TABLE IF NOT EXISTS compliance_invoice_records (
      serial INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL, invoice_id TEXT NOT NULL,
      tax_json TEXT NOT NULL, prescription_json TEXT, captured_at TEXT NOT NULL, updated_at TEXT NOT NULL,
      UNIQUE (user_id, invoice_id)))",
    R"(CREATE TABLE IF NOT EXISTS compliance_audit (
      id TEXT PRIMARY KEY, user_id TEXT NOT NULL, entity_id TEXT NOT NULL, kind TEXT NOT NULL, before_json TEXT,
      after_json TEXT NOT NULL, reason TEXT NOT NULL, created_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS compliance_statement_imports (
      id TEXT PRIMARY KEY, user_id TEXT NOT NULL, period TEXT NOT NULL, filename TEXT NOT NULL,
      records_json TEXT NOT NULL, created_at TEXT NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS compliance_records_user ON compliance_invoice_records (user_id, invoice_id))",
};

// The sale date each prescription snapshot recorded, so a prescription register for a period
// reads only that period's snapshots instead of decoding every one of them.
const QString kSaleDateIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS compliance_records_sale_date ON compliance_invoice_records (user_id, %1, %2) "
    "WHERE prescription_json IS NOT NULL");

// A missing key, a stored null and a value that is not a map all come back as null, so lookups can
// be chained without checking each level.
JsonMap valueOf(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? JsonMap(nullptr) : *it;
}

// Null becomes empty text, which lets callers test for "absent" with isEmpty. Maps and lists come
// back as their JSON text.
QString textOf(const JsonMap &value)
{
    if (value.is_null())
        return {};
    if (value.is_object() || value.is_array())
        return QString::fromStdString(value.dump());
    return toQString(value);
}

// The tolerant counterpart of scheduleList: a value that is no list counts as empty, and items
// that are not text are converted instead of refused.
QStringList textList(const JsonMap &value)
{
    QStringList list;
    if (!value.is_array())
        return list;
    for (const JsonMap &item : value)
        list.append(textOf(item));
    return list;
}

// schedules_json must be an array of texts.
QStringList scheduleList(const QString &json)
{
    JsonMap parsed;
    try {
        // Empty text is no valid JSON either, so it ends in the format error and not in an empty
        // list.
        parsed = JsonMap::parse(json.toStdString());
    } catch (const JsonMap::parse_error &error) {
        throw DatabaseFormatError(QString::fromUtf8(error.what()));
    }
    if (!parsed.is_array())
        throw DatabaseFormatError(QStringLiteral("schedules_json is not a list"));
    QStringList list;
    for (const JsonMap &item : parsed) {
        // One wrong item refuses the whole list, so a damaged rule can't pass as a shorter one.
        if (!item.is_string())
            throw DatabaseFormatError(QStringLiteral("schedules_json holds a value that is not text"));
        list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

JsonMap toJsonList(const QStringList &list)
{
    JsonMap array = JsonMap::array();
    for (const QString &item : list)
        array.push_back(item.toStdString());
    return array;
}

} // namespace

// json_extract raises an error on malformed JSON. The CASE keeps it from running on such a row,
// which would otherwise make the index reject the write. This constant must stay above
// kSaleDateIsIso, which is built from it at start-up.
const QString ComplianceRecordStore::kSaleDate = QStringLiteral(
    "(CASE WHEN json_valid(prescription_json) THEN json_extract(prescription_json, '$.sale_date') END)");
const QString ComplianceRecordStore::kSaleDateIsIso
    = ComplianceRecordStore::isoDateText(ComplianceRecordStore::kSaleDate);

// GLOB checks the shape of the first ten characters and substr looks at the eleventh: "2024-03-05"
// and "2024-03-05T10:00" pass, "2024-03-051" and "05/03/2024" don't. Only digits are checked, not
// the calendar. COALESCE turns a null date into empty text, so the result is 0 and not null, and a
// `NOT` around it still selects that row.
QString ComplianceRecordStore::isoDateText(const QString &expression)
{
    return QStringLiteral("(COALESCE(%1, '') GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'"
                          " AND substr(COALESCE(%1, ''), 11, 1) IN ('', 'T', ' '))")
        .arg(expression);
}

void ComplianceRecordStore::ensureUndatedSalesIndex(sqlite::Database &db)
{
    // SQLite refuses an index on a table that doesn't exist.
    if (!db.tableExists(QStringLiteral("invoices")))
        return;
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS compliance_invoices_undated ON invoices (date) WHERE NOT ")
        + isoDateText(QStringLiteral("date")));
}

void ComplianceRecordStore::ensureSchema(sqlite::Database &db)
{
    for (const char *sql : kSchema)
        db.exec(QString::fromLatin1(sql));
    // Runs after the loop because the index needs compliance_invoice_records. The flag comes
    // before the date in the index, so a query can fix the owner and the flag and then read a
    // range of dates in order.
    db.exec(kSaleDateIndex.arg(kSaleDateIsIso, kSaleDate));
}

JsonMap ComplianceRecordStore::decode(const JsonMap &value)
{
    if (value.is_object())
        return value;
    if (value.is_null())
        return JsonMap::object();
    const QString text = textOf(value);
    if (text.isEmpty())
        return JsonMap::object();
    JsonMap parsed;
    try {
        parsed = JsonMap::parse(text.toStdString());
    } catch (const JsonMap::parse_error &error) {
        throw DatabaseFormatError(QString::fromUtf8(error.what()));
    }
    // Valid JSON of another kind, such as a list or a number, is dropped here without an error;
    // only text that fails to parse throws.
    return parsed.is_object() ? parsed : JsonMap::object();
}

QMap<QString, QStringList> ComplianceRecordStore::rules(sqlite::Database &db, const QString &ownerId,
    const QStringList &productIds, const std::optional<QString> &invoiceId)
{
    // The set removes repeated ids and later also decides which of the invoice's captured lines
    // count.
    const QSet<QString> wanted(productIds.begin(), productIds.end());
    QMap<QString, QStringList> result;
    // A cart repeats products and may hold hundreds: the distinct ids are read in batches
    // of at most kRuleBatch bound values (well under SQLite's limit of host parameters).
    constexpr qsizetype kRuleBatch = 900;
    const QStringList distinct(wanted.begin(), wanted.end());
    for (qsizetype start = 0; start < distinct.size(); start += kRuleBatch) {
        // For example, 2000 distinct ids are read in batches of 900, 900 and 200.
        const qsizetype count = qMin(kRuleBatch, distinct.size() - start);
        // The owner id comes first because its mark stands before the id list; a full batch
        // therefore binds 901 values.
        QVariantList values { ownerId };
        QStringList marks;
        for (qsizetype i = start; i < start + count; ++i) {
            values.append(distinct.at(i));
            marks.append(QStringLiteral("?"));
        }
        const std::vector<sqlite::Row> rows = db.select(
            QStringLiteral("SELECT product_id, schedules_json FROM compliance_product_rules WHERE user_id = ? AND "
                           "product_id IN (%1)")
                .arg(marks.join(QLatin1Char(','))),
            values);
        for (const sqlite::Row &row : rows) {
            const QVariant schedules = row.value(1);
            if (!schedules.isNull())
                result.insert(row.value(0).toString(), scheduleList(schedules.toString()));
        }
    }
    // Frozen schedules are only ever added to the stored ones. With a stored rule of H and a
    // captured line holding H and H1, the product ends with H, H1. A schedule taken out of the
    // product's rule later thus still applies to an invoice that was captured with it.
    if (invoiceId) {
        const auto record = db::selectOne(db,
            QStringLiteral(
                "SELECT prescription_json FROM compliance_invoice_records WHERE user_id = ? AND invoice_id = ?"),
            { ownerId, *invoiceId });
        if (record) {
            const JsonMap prescription = decode(valueOf(*record, "prescription_json"));
            const JsonMap lines = valueOf(prescription, "lines");
            if (lines.is_array()) {
                for (const JsonMap &line : lines) {
                    const QString productId = textOf(valueOf(line, "product_id"));
                    if (!wanted.contains(productId))
                        continue;
                    QStringList merged = result.value(productId);
                    for (const QString &schedule : textList(valueOf(line, "schedules")))
                        if (!merged.contains(schedule))
                            merged.append(schedule);
                    result.insert(productId, merged);
                }
            }
        }
    }
    return result;
}

// The schedules decide which texts are needed: H alone asks for four, H1 adds the prescriber
// address, and X adds both the address and the evidence reference. The verification flag is asked
// for in every case. Labels come out in the order the fields are pushed.
QStringList ComplianceRecordStore::missingPrescription(const JsonMap &details, const QSet<QString> &schedules)
{
    struct Field
    {
        const char *key;
        const char *label;
    };
    std::vector<Field> required = { { "patient_name", "Patient name" }, { "prescriber_name", "Prescriber name" } };
    const bool strict = schedules.contains(QStringLiteral("H1")) || schedules.contains(QStringLiteral("X"));
    if (strict)
        required.push_back({ "prescriber_address", "Prescriber address" });
    required.push_back({ "pharmacist_name", "Dispensing pharmacist" });
    required.push_back({ "pharmacist_reg_no", "Pharmacist registration" });
    if (schedules.contains(QStringLiteral("X")))
        required.push_back({ "prescription_reference", "Prescription evidence reference" });

    QStringList missing;
    // Text made only of blanks counts as missing.
    for (const Field &field : required)
        if (textOf(valueOf(details, field.key)).trimmed().isEmpty())
            missing.append(QString::fromLatin1(field.label));
    const JsonMap verified = valueOf(details, "prescription_verified");
    // Only the JSON value true passes; the text "true" or the number 1 does not.
    if (!(verified.is_boolean() && verified.get<bool>()))
        missing.append(QStringLiteral("Prescription verification"));
    return missing;
}

void ComplianceRecordStore::audit(sqlite::Database &db, const QString &ownerId, const QString &entityId,
    const QString &kind, const JsonMap &before, const JsonMap &after, const QString &reason)
{
    // A null `before` is stored as SQL NULL, which sets a first capture apart from a change to an
    // existing record.
    db.execute(QStringLiteral("INSERT INTO compliance_audit (id, user_id, entity_id, kind, before_json, after_json, "
                              "reason, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        { db::newId(), ownerId, entityId, kind,
            before.is_null() ? QVariant() : QVariant(QString::fromStdString(before.dump())),
            QString::fromStdString(after.dump()), reason, db::nowText() });
}

void ComplianceRecordStore::captureInvoice(sqlite::Database &db, const QString &ownerId, const JsonMap &invoice,
    const std::vector<JsonMap> &lines, const std::optional<JsonMap> &details, bool retrospective)
{
    const QString invoiceId = textOf(valueOf(invoice, "id"));

    const auto existing = db::selectOne(db,
        QStringLiteral(
            "SELECT tax_json, prescription_json FROM compliance_invoice_records WHERE user_id = ? AND invoice_id = ?"),
        { ownerId, invoiceId });
    // Without a stored record both old maps are empty, and the tests below read an empty map as
    // "nothing to preserve".
    const JsonMap oldTax = existing ? decode(valueOf(*existing, "tax_json")) : JsonMap::object();
    const JsonMap oldPrescription = existing ? decode(valueOf(*existing, "prescription_json")) : JsonMap::object();

    QStringList productIds;
    for (const JsonMap &line : lines)
        productIds.append(textOf(valueOf(line, "product_id")));
    // Passing the invoice id brings in the schedules frozen by an earlier capture, so a new
    // capture can't lose them when a product rule changes.
    const QMap<QString, QStringList> schedules = rules(db, ownerId, productIds, invoiceId);

    const JsonMap contactId = valueOf(invoice, "contact_id");
    const JsonMap party = db::selectOne(db, QStringLiteral("SELECT * FROM contacts WHERE id = ? AND user_id = ?"),
        { contactId.is_null() ? QString() : textOf(contactId), ownerId })
                              .value_or(JsonMap::object());
    const bool partyFound = !party.empty();
    // While the contact stays the same, the recipient's name and GSTIN come from the old snapshot,
    // even if the contact was edited since. Two null contact ids also count as the same.
    const bool recipientUnchanged = !oldTax.empty() && valueOf(oldTax, "contact_id") == contactId;

    const JsonMap oldLines = valueOf(oldTax, "lines");
    JsonMap snapshots = JsonMap::array();
    QSet<QString> scheduleSet;
    for (const JsonMap &line : lines) {
        const JsonMap productId = valueOf(line, "product_id");
        const JsonMap product
            = db::selectOne(db, QStringLiteral("SELECT name, hsn_code FROM products WHERE id = ? AND user_id = ?"),
                { textOf(productId), ownerId })
                  .value_or(JsonMap::object());
        JsonMap snapshot = line.is_object() ? line : JsonMap::object();
        // The name written on the line wins, then the product's present name, then a fixed word,
        // so product_name is never empty.
        QString name = textOf(valueOf(line, "item_name_snapshot"));
        if (name.isEmpty())
            name = textOf(valueOf(product, "name"));
        if (name.isEmpty())
            name = QStringLiteral("Item");
        snapshot["product_name"] = name.toStdString();

        // The first old line with the same product and unit supplies the code. If it held A1 and
        // the product now says B2, the snapshot keeps A1; a line in a new unit finds no match and
        // takes B2. The optional matters: an old code of null is also kept, which a plain null
        // test would mistake for no match.
        std::optional<JsonMap> frozenHsn;
        if (oldLines.is_array()) {
            for (const JsonMap &old : oldLines) {
                if (valueOf(old, "product_id") == productId && valueOf(old, "unit") == valueOf(line, "unit")) {
                    frozenHsn = valueOf(old, "hsn_code");
                    break;
                }
            }
        }
        snapshot["hsn_code"] = frozenHsn ? *frozenHsn : valueOf(product, "hsn_code");
        const QStringList lineSchedules = schedules.value(textOf(productId));
        snapshot["schedules"] = toJsonList(lineSchedules);
        for (const QString &schedule : lineSchedules)
            scheduleSet.insert(schedule);
        snapshots.push_back(std::move(snapshot));
    }

    JsonMap tax = invoice.is_object() ? invoice : JsonMap::object();
    if (recipientUnchanged) {
        tax["customer_gstin"] = valueOf(oldTax, "customer_gstin");
        tax["customer_name"] = valueOf(oldTax, "customer_name");
    } else {
        // For a new recipient the GSTIN comes from the contact, while a name on the invoice goes
        // before the contact's name.
        tax["customer_gstin"] = valueOf(party, "gstin");
        const JsonMap invoiceName = valueOf(invoice, "customer_name");
        tax["customer_name"] = invoiceName.is_null() ? valueOf(party, "name") : invoiceName;
    }
    if (db::has(oldTax, "identity_source"))
        tax["identity_source"] = oldTax.at("identity_source");
    else
        tax["identity_source"] = retrospective ? "Historical review" : "At posting";
    // Once recorded, this flag is carried over unchanged. Otherwise a first retrospective capture
    // is marked true, and the remaining cases are true only when the invoice names a contact that
    // wasn't found; a sale without a contact gives false.
    if (db::has(oldTax, "identity_missing"))
        tax["identity_missing"] = oldTax.at("identity_missing");
    else if (retrospective && !existing)
        tax["identity_missing"] = true;
    else
        tax["identity_missing"] = !contactId.is_null() && !partyFound;
    tax["lines"] = snapshots;

    // Starting from the old prescription means that an update to a draft or cancelled invoice
    // writes it back instead of clearing it.
    std::optional<JsonMap> prescription;
    if (!oldPrescription.empty())
        prescription = oldPrescription;
    const QString status = textOf(valueOf(invoice, "status")).trimmed().toLower();
    if (status != QLatin1String("draft") && status != QLatin1String("cancelled")) {
        if (!scheduleSet.isEmpty() || details || !oldPrescription.empty()) {
            // When an edit brings no details, the stored ones are used again, so they needn't be
            // entered twice to pass the check below.
            const JsonMap givenDetails = details ? *details : decode(valueOf(oldPrescription, "details"));
            if (!scheduleSet.isEmpty()) {
                // This check must stay ahead of the audit and the record, since its throw relies
                // on nothing having been written yet.
                const QStringList missing = missingPrescription(givenDetails, scheduleSet);
                if (!missing.isEmpty())
                    throw DatabaseFormatError(
                        QStringLiteral("Prescription details required: ") + missing.join(QStringLiteral(", ")));
            }
            JsonMap snapshot = JsonMap::object();
            snapshot["invoice_number"] = valueOf(invoice, "invoice_number");
            // kSaleDate extracts this key by name, so renaming it would empty the sale date index.
            snapshot["sale_date"] = valueOf(invoice, "date");
            snapshot["details"] = givenDetails;
            snapshot["lines"] = snapshots;
            if (db::has(oldPrescription, "capture_mode"))
                snapshot["capture_mode"] = oldPrescription.at("capture_mode");
            else
                snapshot["capture_mode"] = retrospective ? "Historical review" : "At supply";
            prescription = std::move(snapshot);
        }
    }

    const QString now = db::nowText();

    JsonMap before = nullptr;
    if (existing) {
        before = JsonMap::object();
        before["tax"] = oldTax;
        before["prescription"] = oldPrescription;
    }
    JsonMap after = JsonMap::object();
    after["tax"] = tax;
    after["prescription"] = prescription ? *prescription : JsonMap(nullptr);
    QString reason;
    if (details && db::has(*details, "correction_reason"))
        reason = textOf(details->at("correction_reason"));
    else
        reason = existing ? QStringLiteral("Invoice updated") : QStringLiteral("Supply posted");
    audit(db, ownerId, invoiceId, QStringLiteral("invoice_snapshot"), before, after, reason);

    const QVariant taxJson = QString::fromStdString(tax.dump());
    const QVariant prescriptionJson
        = prescription ? QVariant(QString::fromStdString(prescription->dump())) : QVariant();
    // The update leaves serial and captured_at as the first capture set them and moves only
    // updated_at.
    if (!existing) {
        db.execute(QStringLiteral("INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, "
                                  "prescription_json, updated_at, captured_at) VALUES (?, ?, ?, ?, ?, ?)"),
            { ownerId, invoiceId, taxJson, prescriptionJson, now, now });
    } else {
        db.execute(QStringLiteral("UPDATE compliance_invoice_records SET tax_json = ?, prescription_json = ?, "
                                  "updated_at = ? WHERE user_id = ? AND invoice_id = ?"),
            { taxJson, prescriptionJson, now, ownerId, invoiceId });
    }
}

} // namespace tarvello
