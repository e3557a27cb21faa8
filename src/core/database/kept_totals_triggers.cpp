// The temporary triggers that keep sale totals, and the mark of a fill under way.
#include "core/database/kept_totals_triggers.h"

namespace tarvello::kept_totals {

// Replaces every "%1" in the SQL part, so one part may name the bill several times.
QString fill(const char *part, const QString &bill)
{
    return QString::fromLatin1(part).replace(QLatin1String("%1"), bill);
}

// IS NOT treats NULL as a value: NULL to 5 is a change, NULL to NULL is not, whereas <> would
// yield NULL and miss the first. Parts are paired by position, and surplus ones in the longer list
// are ignored.
QString anyPartChanged(const QStringList &oldParts, const QStringList &newParts)
{
    QStringList changes;
    for (qsizetype at = 0; at < oldParts.size() && at < newParts.size(); ++at)
        changes.append(QStringLiteral("(%1) IS NOT (%2)").arg(oldParts[at], newParts[at]));
    return changes.join(QStringLiteral(" OR "));
}

// An update is handled as a removal of the old row followed by an addition of the new one. The
// clean-up of emptied totals comes straight after the subtraction, before the new values are
// added.
Triggers invoiceTriggers(const QString &table, const std::function<QString(const QString &, const QString &)> &bill,
    const std::function<QString(const QString &)> &dropEmptied, const QString &changed)
{
    const QString old = QStringLiteral("OLD");
    const QString fresh = QStringLiteral("NEW");
    const QString minus = QStringLiteral("-");
    return {
        { table + QStringLiteral("_added"), QStringLiteral("AFTER INSERT ON invoices"), {}, {}, bill(fresh, {}) },
        { table + QStringLiteral("_removed"), QStringLiteral("AFTER DELETE ON invoices"), {},
            bill(old, minus) + dropEmptied(old), {} },
        { table + QStringLiteral("_changed"), QStringLiteral("AFTER UPDATE ON invoices"), changed,
            bill(old, minus) + dropEmptied(old), bill(fresh, {}) },
    };
}

namespace {

// One trigger as made: its name, its WHEN and its body.
struct Made
{
    QString name;
    QString when;
    QString body;
};

// Turns one description into the triggers needed while a fill is under way. With upto at 'm', a
// line moved from bill 'c' to bill 't' leaves a bill that is kept for one that is not, so only the
// "_old_only" trigger fires and the old amount is subtracted.
std::vector<Made> madeOf(const Trigger &trigger)
{
    // The bill a row belongs to: its own id, or the bill a line names.
    const QString column
        = trigger.event.contains(QLatin1String(" invoice_items")) ? QStringLiteral("invoice_id") : QStringLiteral("id");
    const QString oldKept = keptFor(QStringLiteral("OLD.") + column);
    const QString newKept = keptFor(QStringLiteral("NEW.") + column);
    const QString also
        = trigger.when.isEmpty() ? QString() : QLatin1Char('(') + trigger.when + QStringLiteral(") AND ");
    // An insert has no OLD row and a delete has no NEW row, so their conditions may name just one
    // side.
    if (trigger.removed.isEmpty())
        return { { trigger.name, also + newKept, trigger.added } };
    if (trigger.added.isEmpty())
        return { { trigger.name, also + oldKept, trigger.removed } };
    // The three conditions exclude each other, so at most one fires per row; if neither bill is
    // kept, none does.
    return {
        { trigger.name, also + oldKept + QStringLiteral(" AND ") + newKept, trigger.removed + trigger.added },
        { trigger.name + QStringLiteral("_old_only"), also + oldKept + QStringLiteral(" AND NOT ") + newKept,
            trigger.removed },
        { trigger.name + QStringLiteral("_new_only"),
            also + QStringLiteral("NOT ") + oldKept + QStringLiteral(" AND ") + newKept, trigger.added },
    };
}

} // namespace

// IF NOT EXISTS leaves a trigger of the same name with its old body, so a changed definition takes
// effect only after drop. Temporary triggers belong to this connection and vanish when it closes.
void create(sqlite::Database &db, const Triggers &triggers)
{
    for (const Trigger &trigger : triggers) {
        for (const Made &made : madeOf(trigger))
            db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") + made.name + QLatin1Char(' ') + trigger.event
                + QStringLiteral(" WHEN ") + made.when + QStringLiteral(" BEGIN ") + made.body
                + QStringLiteral(" END"));
    }
}

void drop(sqlite::Database &db, const Triggers &triggers)
{
    for (const QString &name : names(triggers))
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + name);
}

// Goes through madeOf so that the "_old_only" and "_new_only" variants are also dropped and
// counted.
QStringList names(const Triggers &triggers)
{
    QStringList all;
    for (const Trigger &trigger : triggers) {
        for (const Made &made : madeOf(trigger))
            all.append(made.name);
    }
    return all;
}

int countMade(sqlite::Database &db, const Triggers &triggers)
{
    const QStringList all = names(triggers);
    QVariantList values;
    QStringList marks;
    for (const QString &name : all) {
        values.append(name);
        marks.append(QStringLiteral("?"));
    }
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name IN (")
                + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
            values)
        .toInt();
}

// The conditions from keptFor read this table, so it must exist whenever the triggers fire.
void createFillTable(sqlite::Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sale_totals_fill (upto, through)"));
}

bool filling(sqlite::Database &db)
{
    // The table is checked first, because selecting from a missing one is an SQL error.
    return db.tableExists(QStringLiteral("sale_totals_fill"))
        && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sale_totals_fill)")).toInt() != 0;
}

// An empty fill table means every bill is kept. A row with a NULL upto means none is, and
// otherwise only keys up to and including upto are.
QString keptFor(const QString &key)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM sale_totals_fill WHERE upto IS NULL OR %1 IS NULL OR %1 > upto)")
        .arg(key);
}

QString partOn(const QString &part, const QString &column)
{
    return QString(part).replace(QLatin1String("%c"), column);
}

// For key "day" and sum "total" this yields ON CONFLICT (day) DO UPDATE SET total = total +
// excluded.total; so an existing row grows instead of being replaced. The closing semicolon ends
// the statement within a trigger body.
QString addOnConflict(const QStringList &keyColumns, const QStringList &sums)
{
    QStringList sets;
    for (const QString &sum : sums)
        sets.append(sum + QStringLiteral(" = ") + sum + QStringLiteral(" + excluded.") + sum);
    return QStringLiteral(" ON CONFLICT (") + keyColumns.join(QStringLiteral(", ")) + QStringLiteral(") DO UPDATE SET ")
        + sets.join(QStringLiteral(", ")) + QLatin1Char(';');
}

} // namespace tarvello::kept_totals
