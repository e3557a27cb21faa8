// The temporary triggers that keep sale totals.
#include "core/database/kept_totals_triggers.h"

namespace tarvello::kept_totals {

QString fill(const char *part, const QString &bill)
{
    return QString::fromLatin1(part).replace(QLatin1String("%1"), bill);
}

QString anyPartChanged(const QStringList &oldParts, const QStringList &newParts)
{
    QStringList changes;
    for (qsizetype at = 0; at < oldParts.size() && at < newParts.size(); ++at)
        changes.append(QStringLiteral("(%1) IS NOT (%2)").arg(oldParts[at], newParts[at]));
    return changes.join(QStringLiteral(" OR "));
}

Triggers invoiceTriggers(const QString &table, const std::function<QString(const QString &, const QString &)> &bill,
    const std::function<QString(const QString &)> &dropEmptied, const QString &changed)
{
    const QString old = QStringLiteral("OLD");
    const QString fresh = QStringLiteral("NEW");
    const QString minus = QStringLiteral("-");
    return { {
        { table + QStringLiteral("_added"), QStringLiteral("AFTER INSERT ON invoices"), bill(fresh, {}) },
        { table + QStringLiteral("_removed"), QStringLiteral("AFTER DELETE ON invoices"),
            bill(old, minus) + dropEmptied(old) },
        { table + QStringLiteral("_changed"), QStringLiteral("AFTER UPDATE ON invoices WHEN ") + changed,
            bill(old, minus) + dropEmptied(old) + bill(fresh, {}) },
    } };
}

void create(sqlite::Database &db, const Triggers &triggers)
{
    for (const Trigger &trigger : triggers)
        db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") + trigger.name + QLatin1Char(' ') + trigger.head
            + QStringLiteral(" BEGIN ") + trigger.body + QStringLiteral(" END"));
}

void drop(sqlite::Database &db, const Triggers &triggers)
{
    for (const Trigger &trigger : triggers)
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + trigger.name);
}

} // namespace tarvello::kept_totals
