// A customer's own sales invoices from the business database.
#include "features/parties/data/party_invoice_book.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/parties/domain/ledger_rules.h"

#include <QtCore/QMutexLocker>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <stdexcept>

namespace tarvello {

namespace {

constexpr const char *kFoldedName = "tarvello_folded_name";

// A name as the ledger compares it (trimmed, lower-cased in full Unicode), for the query to
// pick out the rows that go by name; SQLite's own lower() folds ASCII letters only.
void foldedName(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const QByteArray folded = ledger::normalisedName(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Makes the name function known to the connection. Where a statement in use holds it
// already, SQLite refuses to define it again (SQLITE_BUSY): it is there.
void defineFoldedName(sqlite::Database &db)
{
    const int rc = sqlite3_create_function_v2(db.handle(), kFoldedName, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        &foldedName, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        throw std::runtime_error(std::string("Could not define the name function: ") + sqlite3_errstr(rc));
}

} // namespace

QList<Invoice> readPartyInvoices(
    sqlite::Database &db, const QString &userId, const Contact &party, const QSet<QString> &knownIds)
{
    const QString name = ledger::normalisedName(party.name);
    std::vector<JsonMap> rows;
    {
        const QMutexLocker lock(&db.lock());
        defineFoldedName(db);
        // A bill's party is its contact_id, or in older files customer_id where that is empty.
        const bool customerIds = !db.select(QStringLiteral("SELECT 1 FROM pragma_table_info('invoices') "
                                                           "WHERE name = 'customer_id'"))
                                      .empty();
        const QString id
            = customerIds ? QStringLiteral("COALESCE(contact_id, customer_id)") : QStringLiteral("contact_id");
        // The rows that may be the party's: its id; or, where the id is empty or names no
        // party, its name; or an id or name stored as something other than text. The
        // ledger's own rule then picks among them.
        const QString mayBe
            = QStringLiteral("%1 = ? OR typeof(%1) NOT IN ('text', 'null') OR ((%1 IS NULL OR %1 = '' "
                             "OR %1 NOT IN (SELECT value FROM json_each(?))) AND (%2(customer_name) = ? "
                             "OR typeof(customer_name) NOT IN ('text', 'null')))")
                  .arg(id, QLatin1String(kFoldedName));
        nlohmann::json ids = nlohmann::json::array();
        for (const QString &known : knownIds)
            ids.push_back(known.toStdString());
        // The holder's statement and order, narrowed to those rows.
        rows = db::selectMaps(db,
            QStringLiteral("SELECT * FROM invoices WHERE ") + DatabaseHelper::ownerFilter() + QStringLiteral(" AND (")
                + mayBe + QStringLiteral(") ORDER BY date DESC"),
            { userId, party.id, QString::fromStdString(ids.dump()), name.isEmpty() ? QVariant() : QVariant(name) });
    }
    QList<Invoice> invoices;
    invoices.reserve(qsizetype(rows.size()));
    for (const JsonMap &row : rows)
        invoices.append(Invoice::fromMap(row, {}));
    return ledger::partyInvoices(invoices, party, &knownIds);
}

QList<Invoice> readPartyInvoices(const Contact &party, const QSet<QString> &knownIds)
{
    const std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    return readPartyInvoices(*db, DatabaseHelper::_currentUserId(), party, knownIds);
}

} // namespace tarvello
