// The per-buyer and per-method totals of posted bills and the triggers that keep them.
#include "core/database/sale_totals_bills.h"

#include "core/database/kept_totals_triggers.h"

#include <QtCore/QStringList>

#include <array>

namespace tarvello::sale_totals_bills {
namespace {

// Key columns carry no type, so that a stored text and the empty blob standing for none
// are kept as they are.
const char *const kCreateTable = R"(CREATE TABLE IF NOT EXISTS sale_totals_bills (
  user_id TEXT NOT NULL, contact_id NOT NULL, customer_name NOT NULL, payment_method NOT NULL,
  bills INTEGER NOT NULL, total REAL NOT NULL,
  PRIMARY KEY (user_id, contact_id, customer_name, payment_method)) WITHOUT ROWID)";

const char *const kColumns = "user_id, contact_id, customer_name, payment_method";

// The key of a bill row or alias (%1), in the table's key order.
const std::array<const char *, 4> kKey = {
    "COALESCE(%1.user_id, 'local_default_user')",
    "COALESCE(%1.contact_id, X'')",
    "COALESCE(%1.customer_name, X'')",
    "COALESCE(%1.payment_method, X'')",
};

QStringList keyOf(const QString &bill)
{
    QStringList key;
    for (const char *part : kKey)
        key.append(kept_totals::fill(part, bill));
    return key;
}

QString posted(const QString &bill)
{
    return kept_totals::fill("LOWER(%1.status) NOT IN ('cancelled', 'draft')", bill);
}

QString amountOf(const QString &bill)
{
    return kept_totals::fill("(0.0 + COALESCE(%1.total_amount, 0))", bill);
}

// One bill (NEW or OLD) added or taken away, when it is a posted sale; `sign` is "" or "-".
QString billStatement(const QString &bill, const QString &sign)
{
    return QStringLiteral("INSERT INTO sale_totals_bills (%1, bills, total) SELECT %2, %3 1, %3 %4 WHERE %5 "
                          "ON CONFLICT (%1) DO UPDATE SET bills = bills + excluded.bills, "
                          "total = total + excluded.total;")
        .arg(QLatin1String(kColumns), keyOf(bill).join(QStringLiteral(", ")), sign, amountOf(bill), posted(bill));
}

QString dropEmptied(const QString &bill)
{
    const QStringList key = keyOf(bill);
    return QStringLiteral("DELETE FROM sale_totals_bills WHERE user_id = %1 AND contact_id = %2 AND customer_name = %3 "
                          "AND payment_method = %4 AND bills <= 0;")
        .arg(key[0], key[1], key[2], key[3]);
}

// A bill counts elsewhere once its key, its posting or its amount changes.
QString anyChanged()
{
    const QString old = QStringLiteral("OLD");
    const QString fresh = QStringLiteral("NEW");
    return kept_totals::anyPartChanged(
        keyOf(old) << posted(old) << amountOf(old), keyOf(fresh) << posted(fresh) << amountOf(fresh));
}

kept_totals::Triggers triggers()
{
    return kept_totals::invoiceTriggers(QStringLiteral("sale_totals_bills"), billStatement, dropEmptied, anyChanged());
}

} // namespace

bool exists(sqlite::Database &db)
{
    return db.tableExists(QStringLiteral("sale_totals_bills"));
}

void createTable(sqlite::Database &db)
{
    db.exec(QString::fromLatin1(kCreateTable));
}

void fill(sqlite::Database &db)
{
    const QStringList key = keyOf(QStringLiteral("i"));
    db.exec(QStringLiteral("DELETE FROM sale_totals_bills; INSERT INTO sale_totals_bills (%1, bills, total) SELECT %2, "
                           "COUNT(*), TOTAL(i.total_amount) FROM invoices i WHERE %3 GROUP BY 1, 2, 3, 4")
                .arg(QLatin1String(kColumns), key.join(QStringLiteral(", ")), posted(QStringLiteral("i"))));
}

void addBills(sqlite::Database &db, const QString &bills)
{
    const QStringList key = keyOf(QStringLiteral("i"));
    db.exec(
        QStringLiteral("INSERT INTO sale_totals_bills (%1, bills, total) SELECT %2, COUNT(*), TOTAL(i.total_amount) "
                       "FROM invoices i WHERE %3 AND (%4) GROUP BY 1, 2, 3, 4")
            .arg(QLatin1String(kColumns), key.join(QStringLiteral(", ")), posted(QStringLiteral("i")), bills)
        + kept_totals::addOnConflict(QString::fromLatin1(kColumns).split(QStringLiteral(", ")),
            { QStringLiteral("bills"), QStringLiteral("total") }));
}

void createTriggers(sqlite::Database &db)
{
    kept_totals::create(db, triggers());
}

void dropTriggers(sqlite::Database &db)
{
    kept_totals::drop(db, triggers());
}

} // namespace tarvello::sale_totals_bills
