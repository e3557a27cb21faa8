// The compliance snapshot of every posted sale (tax and prescription), drug schedules per
// product and the compliance audit trail. Stateless: every operation works on the
// connection the caller hands in, inside the caller's transaction; none commits or raises
// the change signal.
#pragma once

#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarvello {

class ComplianceRecordStore final
{
public:
    ComplianceRecordStore() = delete;

    // Creates the six compliance tables and their indexes when missing (errors propagate).
    static void ensureSchema(sqlite::Database &db);

    // The expressions of the index on prescription snapshots by the sale date they recorded,
    // as a query must spell them to use it (over compliance_invoice_records, unqualified):
    // the recorded sale date (null when the snapshot is no valid JSON), and whether it is
    // ISO text that compares as text (an ISO date, alone or followed by "T" or a blank).
    static const QString kSaleDate;
    static const QString kSaleDateIsIso;

    // Whether the stored date `expression` is ISO text that compares as text, in the form
    // the indexes above and below spell it.
    static QString isoDateText(const QString &expression);
    // The partial index of the sales whose date is no such text (migrated day-first dates,
    // blanks), so a register's period finds them without reading the date of every sale.
    // Its condition is `NOT isoDateText("date")`. Does nothing without an invoices table.
    static void ensureUndatedSalesIndex(sqlite::Database &db);

    // A map value copied; text parsed as JSON and kept when it is an object; anything else
    // gives an empty map. Text that is not JSON throws DatabaseFormatError.
    static JsonMap decode(const JsonMap &value);

    // Product id -> drug schedules ("H", "H1", "X") for the requested products: the
    // owner's stored rules, joined with the schedules frozen on the invoice's captured lines
    // when an invoice id is given. Products without any are absent.
    static QMap<QString, QStringList> rules(sqlite::Database &db, const QString &ownerId, const QStringList &productIds,
        const std::optional<QString> &invoiceId);

    // Labels of the prescription fields still missing for `schedules`, in a fixed order;
    // empty when complete.
    static QStringList missingPrescription(const JsonMap &details, const QSet<QString> &schedules);

    // Inserts one compliance_audit row. `before` may be null; `after` is a map.
    static void audit(sqlite::Database &db, const QString &ownerId, const QString &entityId, const QString &kind,
        const JsonMap &before, const JsonMap &after, const QString &reason);

    // Writes or refreshes the compliance record of one invoice and audits it. Throws
    // DatabaseFormatError "Prescription details required: …" when a posted sale of
    // scheduled medicines lacks prescription details (nothing is written then).
    static void captureInvoice(sqlite::Database &db, const QString &ownerId, const JsonMap &invoice,
        const std::vector<JsonMap> &lines, const std::optional<JsonMap> &details, bool retrospective = false);
};

} // namespace tarvello
