// Reads of the owner-entered compliance records and of the documents behind a register
// row, each limited to rows whose owner is exactly the service's shop.
#include "core/database/compliance_record_store.h"
#include "core/database/database_rows.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QMutexLocker>

#include <nlohmann/json.hpp>

namespace tarvello {

// Loads stored compliance records and source documents for the current shop, without writing
// anything. A missing profile, prescription or setup row comes back as an empty object, while a
// missing source document is an error. The profile reader takes the connection as an argument so
// that a save can also call it inside its own transaction, and it turns each stored value into
// text. Owner checks sit in the queries themselves; the line items of a source document are read
// by document id alone and therefore depend on its header having been found first.
JsonMap ComplianceReportsService::_profile(sqlite::Database &db) const
{
    const std::optional<JsonMap> row = db::selectOne(
        db, QStringLiteral("SELECT payload_json FROM compliance_profiles WHERE user_id = ?"), { userId() });
    JsonMap profile = JsonMap::object();
    if (!row)
        return profile;
    const JsonMap stored = ComplianceRecordStore::decode(row->value("payload_json", JsonMap()));
    for (const auto &entry : stored.items())
        profile[entry.key()] = _text(entry.value()).toStdString();
    return profile;
}

JsonMap ComplianceReportsService::getPharmacyLicenceProfile() const
{
    // The temporary shared pointer lives until the full expression ends, so the connection
    // outlasts the read.
    return _profile(*database());
}

// Gives an empty object when the invoice has no compliance record. A record may also exist with a
// NULL prescription, as an identity review creates it, and that value goes through the decoder.
JsonMap ComplianceReportsService::existingPrescription(const QString &invoiceId) const
{
    const std::optional<JsonMap> row = db::selectOne(*database(),
        QStringLiteral("SELECT prescription_json FROM compliance_invoice_records WHERE user_id = ? AND invoice_id = ?"),
        { userId(), invoiceId });
    return row ? ComplianceRecordStore::decode(row->value("prescription_json", JsonMap())) : JsonMap::object();
}

QMap<QString, QStringList> ComplianceReportsService::medicineRules(
    const QStringList &productIds, const std::optional<QString> &invoiceId) const
{
    return ComplianceRecordStore::rules(*database(), userId(), productIds, invoiceId);
}

// The id is a contact id for a supplier and a product id otherwise. Ownership of the contact or
// product is not tested here: an id from another shop simply finds no setup row and gives an empty
// object.
JsonMap ComplianceReportsService::entitySetup(const QString &id, bool isSupplier) const
{
    const QString sql = isSupplier
        ? QStringLiteral("SELECT * FROM compliance_suppliers WHERE user_id = ? AND contact_id = ?")
        : QStringLiteral("SELECT * FROM compliance_product_rules WHERE user_id = ? AND product_id = ?");
    return db::selectOne(*database(), sql, { userId(), id }).value_or(JsonMap::object());
}

namespace {

// The owned entities of `table` by name, ignoring case; `columns` is spliced only from the
// two fixed lists below.
QString ownedEntitiesSql(const QString &table, const char *columns)
{
    // The caller's table name is compared with fixed names and never joined into the SQL. Sorting
    // by name and then id after the lower-cased name gives names such as "Aspirin" and "aspirin" a
    // stable order.
    const QString select = QStringLiteral("SELECT ") + QLatin1String(columns);
    if (table == QLatin1String("products"))
        return select + QStringLiteral(" FROM products WHERE user_id = ? ORDER BY LOWER(name), name, id");
    if (table == QLatin1String("contacts"))
        return select
            + QStringLiteral(" FROM contacts WHERE user_id = ? AND type = 'vendor' ORDER BY LOWER(name), name, id");
    // Any other table name ends here, before a query exists.
    throw DatabaseArgumentError(QStringLiteral("Unsupported entity"));
}

} // namespace

ComplianceReportsService::Rows ComplianceReportsService::getOwnedEntities(const QString &table) const
{
    return db::selectMaps(*database(), ownedEntitiesSql(table, "*"), { userId() });
}

// Reads two columns straight from the statement into plain structs, which avoids building a full
// JSON row for each entity as getOwnedEntities does.
std::vector<OwnedEntity> ComplianceReportsService::getOwnedEntityNames(const QString &table) const
{
    // Built first, so an unsupported table throws before a connection is requested or locked.
    const QString sql = ownedEntitiesSql(table, "id, name");
    const std::shared_ptr<sqlite::Database> db = database();
    // Held across the whole stepping loop. The declaration order matters: on return the statement
    // is destroyed first, then the lock is released, and the connection handle goes last.
    QMutexLocker hold(&db->lock());
    sqlite::Statement statement = db->prepare(sql);
    statement.bindAll({ userId() });
    std::vector<OwnedEntity> entities;
    while (statement.step())
        entities.push_back({ statement.text(0), statement.text(1) });
    return entities;
}

// Collects the header, the line items and the audit trail under one lock, so the three parts
// describe the same state of the document.
ComplianceSourceDocument ComplianceReportsService::sourceDocument(const QString &kind, const QString &id) const
{
    // Any kind other than exactly "purchase" is read as an invoice, including misspelt or
    // differently cased text.
    const bool purchase = kind == QLatin1String("purchase");
    const std::shared_ptr<sqlite::Database> db = database();
    // One connection: holding it keeps a concurrent write from landing between the reads.
    QMutexLocker hold(&db->lock());
    const std::optional<JsonMap> header = db::selectOne(*db,
        purchase ? QStringLiteral("SELECT * FROM purchases WHERE id = ? AND user_id = ?")
                 : QStringLiteral("SELECT * FROM invoices WHERE id = ? AND user_id = ?"),
        { id, userId() });
    // This is the owner check for the item query below, which has no user condition, so it must
    // stay ahead of it.
    if (!header)
        throw DatabaseStateError(QStringLiteral("Document not found in this shop."));
    ComplianceSourceDocument document;
    document.header = *header;
    document.items = db::selectMaps(*db,
        purchase ? QStringLiteral("SELECT * FROM purchase_items WHERE purchase_id = ? ORDER BY rowid")
                 : QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY rowid"),
        { id });
    // Newest entries come first, and rowid settles entries that share one creation time.
    document.audit = db::selectMaps(*db,
        QStringLiteral("SELECT * FROM compliance_audit WHERE user_id = ? AND entity_id = ? "
                       "ORDER BY created_at DESC, rowid DESC"),
        { userId(), id });
    return document;
}

} // namespace tarvello
