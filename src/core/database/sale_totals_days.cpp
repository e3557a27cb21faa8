// The per-day totals of posted bills and the triggers that keep them.
#include "core/database/sale_totals_days.h"

#include "core/database/kept_totals_triggers.h"

#include "core/database/posted_invoice.h"

#include <QtCore/QStringList>

#include <array>

namespace tarvello::sale_totals_days {
namespace {

// The day carries no type, so that a bill without a date keeps X'', which sorts after
// every text and is left out of any range the reports ask for.
const char *const kCreateTable = R"(CREATE TABLE IF NOT EXISTS sale_totals_days (
  user_id TEXT NOT NULL, day NOT NULL, bills INTEGER NOT NULL, total_paise INTEGER NOT NULL,
  taxable_paise INTEGER NOT NULL, discount_paise INTEGER NOT NULL, tax_paise INTEGER NOT NULL,
  PRIMARY KEY (user_id, day)) WITHOUT ROWID)";

const char *const kColumns = "user_id, day, bills, total_paise, taxable_paise, discount_paise, tax_paise";

QString paiseOf(const QString &expression)
{
    return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 100) AS INTEGER)").arg(expression);
}

QStringList keyOf(const QString &bill)
{
    return { kept_totals::fill("COALESCE(%1.user_id, 'local_default_user')", bill),
        kept_totals::fill("COALESCE(SUBSTR(%1.date, 1, 10), X'')", bill) };
}

QStringList figuresOf(const QString &bill)
{
    return { paiseOf(kept_totals::fill("%1.total_amount", bill)), taxablePaiseOf(bill),
        paiseOf(kept_totals::fill("%1.discount_amount", bill)), paiseOf(kept_totals::fill("%1.tax_amount", bill)) };
}

// A posted bill dated by text or not at all; the reports sum the rare others from the bills.
QString posted(const QString &bill)
{
    return postedInvoiceCondition(bill + QLatin1Char('.'))
        + kept_totals::fill(" AND (%1.date IS NULL OR typeof(%1.date) = 'text')", bill);
}

// One bill (NEW or OLD) added or taken away, when it is a posted sale; `sign` is "" or "-".
QString billStatement(const QString &bill, const QString &sign)
{
    QStringList values = keyOf(bill);
    values.append(sign + QStringLiteral("1"));
    for (const QString &figure : figuresOf(bill))
        values.append(sign + QLatin1Char('(') + figure + QLatin1Char(')'));
    return QStringLiteral("INSERT INTO sale_totals_days (%1) SELECT %2 WHERE %3 ON CONFLICT (user_id, day) DO UPDATE "
                          "SET bills = bills + excluded.bills, total_paise = total_paise + excluded.total_paise, "
                          "taxable_paise = taxable_paise + excluded.taxable_paise, discount_paise = discount_paise "
                          "+ excluded.discount_paise, tax_paise = tax_paise + excluded.tax_paise;")
        .arg(QLatin1String(kColumns), values.join(QStringLiteral(", ")), posted(bill));
}

QString dropEmptied(const QString &bill)
{
    const QStringList key = keyOf(bill);
    return QStringLiteral("DELETE FROM sale_totals_days WHERE user_id = %1 AND day = %2 AND bills <= 0;")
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
    return kept_totals::invoiceTriggers(QStringLiteral("sale_totals_days"), billStatement, dropEmptied, anyChanged());
}

// The figures recomputed from the bills, grouped as the table keeps them. total() rather
// than SUM(): SUM() fails the whole statement when a day's paise pass 2^63 (a restored
// file may hold any number), while total() is exact up to 2^53 paise and then saturates;
// the triggers' additions likewise turn to floating point instead of failing.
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

QString taxablePaiseOf(const QString &bill)
{
    return paiseOf(kept_totals::fill("CASE WHEN COALESCE(%1.subtotal_basis_version, 1) >= 2 THEN %1.subtotal ELSE "
                                     "COALESCE(%1.subtotal, 0) - COALESCE(%1.discount_amount, 0) END",
        bill));
}

bool exists(sqlite::Database &db)
{
    return db.tableExists(QStringLiteral("sale_totals_days"));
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
    db.exec(
        QStringLiteral("DELETE FROM sale_totals_days; INSERT INTO sale_totals_days (%1) ").arg(QLatin1String(kColumns))
        + recomputed());
}

void addBills(sqlite::Database &db, const QString &bills)
{
    QStringList sums = QString::fromLatin1(kColumns).split(QStringLiteral(", "));
    sums.remove(0, 2);
    db.exec(QStringLiteral("INSERT INTO sale_totals_days (%1) ").arg(QLatin1String(kColumns)) + recomputed(bills)
        + kept_totals::addOnConflict({ QStringLiteral("user_id"), QStringLiteral("day") }, sums));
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
    const QString kept = QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM sale_totals_days");
    const QString fresh = recomputed();
    return db
        .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM (%1 EXCEPT %2)) + (SELECT COUNT(*) FROM (%2 EXCEPT %1))")
                    .arg(kept, fresh))
        .toLongLong();
}

} // namespace tarvello::sale_totals_days
