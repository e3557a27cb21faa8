// The per-state totals of posted bills and the triggers that keep them.
#include "core/database/sale_totals_states.h"

#include "core/database/kept_totals_triggers.h"

#include "core/database/posted_invoice.h"

#include <QtCore/QStringList>

namespace tarvello::sale_totals_states {
namespace {

// The status carries no type, so that it is kept exactly as the bill stores it.
const char *const kCreateTable = R"(CREATE TABLE IF NOT EXISTS sale_totals_states (
  user_id TEXT NOT NULL, status NOT NULL, bills INTEGER NOT NULL, paid_paise INTEGER NOT NULL,
  remaining_paise INTEGER NOT NULL, tax_paise INTEGER NOT NULL,
  PRIMARY KEY (user_id, status)) WITHOUT ROWID)";

const char *const kColumns = "user_id, status, bills, paid_paise, remaining_paise, tax_paise";

QString paiseOf(const QString &expression)
{
    return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 100) AS INTEGER)").arg(expression);
}

QStringList keyOf(const QString &bill)
{
    return { kept_totals::fill("COALESCE(%1.user_id, 'local_default_user')", bill),
        kept_totals::fill("%1.status", bill) };
}

QStringList figuresOf(const QString &bill)
{
    return { paiseOf(kept_totals::fill("%1.paid_amount", bill)),
        paiseOf(kept_totals::fill("%1.remaining_amount", bill)), paiseOf(kept_totals::fill("%1.tax_amount", bill)) };
}

// A posted bill; its status is never NULL (LOWER(NULL) is in no list).
QString posted(const QString &bill)
{
    return postedInvoiceCondition(bill + QLatin1Char('.'));
}

// One bill (NEW or OLD) added or taken away, when it is a posted sale; `sign` is "" or "-".
QString billStatement(const QString &bill, const QString &sign)
{
    QStringList values = keyOf(bill);
    values.append(sign + QStringLiteral("1"));
    for (const QString &figure : figuresOf(bill))
        values.append(sign + QLatin1Char('(') + figure + QLatin1Char(')'));
    return QStringLiteral("INSERT INTO sale_totals_states (%1) SELECT %2 WHERE %3 ON CONFLICT (user_id, status) DO "
                          "UPDATE SET bills = bills + excluded.bills, paid_paise = paid_paise + excluded.paid_paise, "
                          "remaining_paise = remaining_paise + excluded.remaining_paise, tax_paise = tax_paise + "
                          "excluded.tax_paise;")
        .arg(QLatin1String(kColumns), values.join(QStringLiteral(", ")), posted(bill));
}

QString dropEmptied(const QString &bill)
{
    const QStringList key = keyOf(bill);
    return QStringLiteral("DELETE FROM sale_totals_states WHERE user_id = %1 AND status = %2 AND bills <= 0;")
        .arg(key[0], key[1]);
}

// A bill counts elsewhere once its key, its posting or one of its amounts changes.
QString anyChanged()
{
    const QString old = QStringLiteral("OLD");
    const QString fresh = QStringLiteral("NEW");
    return kept_totals::anyPartChanged(
        keyOf(old) << posted(old) << figuresOf(old), keyOf(fresh) << posted(fresh) << figuresOf(fresh));
}

kept_totals::Triggers triggers()
{
    return kept_totals::invoiceTriggers(QStringLiteral("sale_totals_states"), billStatement, dropEmptied, anyChanged());
}

// The figures recomputed from the bills, grouped as the table keeps them; total() rather
// than SUM(), as for the per-day totals (a sum past 2^63 paise saturates instead of failing).
// `bills` is what else the bills (alias i) must hold.
QString recomputed(const QString &bills = QStringLiteral("1"))
{
    const QString bill = QStringLiteral("i");
    QStringList sums;
    for (const QString &figure : figuresOf(bill))
        sums.append(QStringLiteral("CAST(total(") + figure + QStringLiteral(") AS INTEGER)"));
    return QStringLiteral("SELECT %1, COUNT(*), %2 FROM invoices i WHERE %3 AND (%4) GROUP BY 1, 2")
        .arg(keyOf(bill).join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")), posted(bill), bills);
}

} // namespace

bool exists(sqlite::Database &db)
{
    return db.tableExists(QStringLiteral("sale_totals_states"));
}

bool isKept(sqlite::Database &db)
{
    return exists(db) && kept_totals::countMade(db, triggers()) == int(kept_totals::names(triggers()).size())
        && !kept_totals::filling(db);
}

void createTable(sqlite::Database &db)
{
    db.exec(QString::fromLatin1(kCreateTable));
}

void fill(sqlite::Database &db)
{
    db.exec(QStringLiteral("DELETE FROM sale_totals_states; INSERT INTO sale_totals_states (%1) ")
                .arg(QLatin1String(kColumns))
        + recomputed());
}

void addBills(sqlite::Database &db, const QString &bills)
{
    QStringList sums = QString::fromLatin1(kColumns).split(QStringLiteral(", "));
    sums.remove(0, 2);
    db.exec(QStringLiteral("INSERT INTO sale_totals_states (%1) ").arg(QLatin1String(kColumns)) + recomputed(bills)
        + kept_totals::addOnConflict({ QStringLiteral("user_id"), QStringLiteral("status") }, sums));
}

void createTriggers(sqlite::Database &db)
{
    kept_totals::create(db, triggers());
}

void dropTriggers(sqlite::Database &db)
{
    kept_totals::drop(db, triggers());
}

qint64 differences(sqlite::Database &db)
{
    const QString kept
        = QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM sale_totals_states");
    const QString fresh = recomputed();
    return db
        .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM (%1 EXCEPT %2)) + (SELECT COUNT(*) FROM (%2 EXCEPT %1))")
                    .arg(kept, fresh))
        .toLongLong();
}

} // namespace tarvello::sale_totals_states
