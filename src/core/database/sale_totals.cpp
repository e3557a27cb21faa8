// The per-product totals of posted sales and the triggers that keep them.
#include "core/database/sale_totals.h"

#include "core/database/sale_totals_bills.h"

#include <QtCore/QStringList>

#include <vector>

namespace tarvello {
namespace {

const char *const kCreateTable = R"(CREATE TABLE IF NOT EXISTS sale_totals (
  product_id TEXT NOT NULL, user_id TEXT NOT NULL, item_name TEXT NOT NULL, paid INTEGER NOT NULL,
  unit TEXT NOT NULL, cost REAL NOT NULL, lines INTEGER NOT NULL, quantity REAL NOT NULL, total REAL NOT NULL,
  gross REAL NOT NULL, net REAL NOT NULL, stock_quantity REAL NOT NULL, loose_quantity REAL NOT NULL,
  PRIMARY KEY (product_id, user_id, item_name, paid, unit, cost)) WITHOUT ROWID)";

// The key of a line (alias %1) on its bill (alias %2), in the table's key order.
const char *const kKey[] = {
    "%1.product_id",
    "COALESCE(%2.user_id, 'local_default_user')",
    "COALESCE(%1.item_name_snapshot, '')",
    "LOWER(%2.status) = 'paid'",
    "COALESCE(%1.unit, '')",
    "COALESCE(%1.purchase_price_snapshot, 0)",
};

// What a line adds to each sum after `lines`, in the table's column order.
const char *const kSums[] = {
    "%1.quantity",
    "%1.total",
    "%1.quantity * %1.unit_price",
    "%1.quantity * %1.unit_price - COALESCE(%1.discount_amount, 0)",
    "%1.stock_quantity",
    "CASE WHEN %1.stock_quantity IS NULL THEN %1.quantity END",
};

const char *const kInsert = "INSERT INTO sale_totals (product_id, user_id, item_name, paid, unit, cost, lines, "
                            "quantity, total, gross, net, stock_quantity, loose_quantity) SELECT ";

const char *const kAddOnConflict
    = " ON CONFLICT (product_id, user_id, item_name, paid, unit, cost) DO UPDATE SET lines = lines + excluded.lines, "
      "quantity = quantity + excluded.quantity, total = total + excluded.total, gross = gross + excluded.gross, "
      "net = net + excluded.net, stock_quantity = stock_quantity + excluded.stock_quantity, "
      "loose_quantity = loose_quantity + excluded.loose_quantity;";

// `part` with its line alias (%1) and bill alias (%2) filled in.
QString fill(const char *part, const QString &line, const QString &bill = {})
{
    return QString::fromLatin1(part).replace(QLatin1String("%1"), line).replace(QLatin1String("%2"), bill);
}

// The posted-sale condition of a bill row or alias ("i", "NEW" or "OLD").
QString posted(const QString &bill)
{
    return fill("LOWER(%2.status) NOT IN ('cancelled', 'draft')", {}, bill);
}

QStringList keyOf(const QString &line, const QString &bill)
{
    QStringList key;
    for (const char *part : kKey)
        key.append(fill(part, line, bill));
    return key;
}

// The columns after the key: for one line its own values (a missing one counts 0), for a
// group of lines their sums; `sign` is "" to add and "-" to take away.
QString sumsOfLine(const QString &line, const QString &sign)
{
    QStringList sums { sign + QStringLiteral("1") };
    for (const char *sum : kSums)
        sums.append(sign + QStringLiteral("(0.0 + COALESCE(") + fill(sum, line) + QStringLiteral(", 0))"));
    return sums.join(QStringLiteral(", "));
}
QString sumsOfGroup(const QString &line, const QString &sign)
{
    QStringList sums { sign + QStringLiteral("COUNT(*)") };
    for (const char *sum : kSums)
        sums.append(sign + QStringLiteral("TOTAL(") + fill(sum, line) + QLatin1Char(')'));
    return sums.join(QStringLiteral(", "));
}

// One line (NEW or OLD of invoice_items) added or taken away under its bill as it stands.
QString lineStatement(const QString &line, const QString &sign)
{
    return QLatin1String(kInsert) + keyOf(line, QStringLiteral("i")).join(QStringLiteral(", ")) + QStringLiteral(", ")
        + sumsOfLine(line, sign) + QStringLiteral(" FROM invoices i WHERE i.id = ") + line
        + QStringLiteral(".invoice_id AND ") + posted(QStringLiteral("i")) + QLatin1String(kAddOnConflict);
}

// Every line of one bill (NEW or OLD of invoices) added or taken away under that bill's
// state.
QString billStatement(const QString &bill, const QString &sign)
{
    const QStringList key = keyOf(QStringLiteral("ii"), bill);
    return QLatin1String(kInsert) + key.join(QStringLiteral(", ")) + QStringLiteral(", ")
        + sumsOfGroup(QStringLiteral("ii"), sign) + QStringLiteral(" FROM invoice_items ii WHERE ii.invoice_id = ")
        + bill + QStringLiteral(".id AND ") + posted(bill) + QStringLiteral(" GROUP BY ")
        + key.join(QStringLiteral(", ")) + QLatin1String(kAddOnConflict);
}

// Rows left without lines once a line or a bill's lines are taken away.
QString dropEmptiedForLine(const QString &line)
{
    return fill("DELETE FROM sale_totals WHERE product_id = %1.product_id AND lines <= 0;", line);
}
QString dropEmptiedForBill(const QString &bill)
{
    return fill("DELETE FROM sale_totals WHERE lines <= 0 AND product_id IN "
                "(SELECT product_id FROM invoice_items WHERE invoice_id = %2.id);",
        {}, bill);
}

// The bills that lines name but that are not there (yet): a bill that comes takes its lines
// only when it is waited for, so adding a bill never reads the lines unless some line
// came first (a bulk writer may have dropped the lines' bill index while it adds bills).
const char *const kCreateWaiting
    = "CREATE TABLE IF NOT EXISTS sale_totals_waiting (invoice_id TEXT PRIMARY KEY) WITHOUT ROWID";
QString waitForLinesBill(const QString &line)
{
    return fill("INSERT OR IGNORE INTO sale_totals_waiting (invoice_id) SELECT %1.invoice_id WHERE NOT EXISTS "
                "(SELECT 1 FROM invoices WHERE id = %1.invoice_id);",
        line);
}
QString stopWaitingWithoutLines(const QString &line)
{
    return fill("DELETE FROM sale_totals_waiting WHERE invoice_id = %1.invoice_id AND NOT EXISTS "
                "(SELECT 1 FROM invoice_items WHERE invoice_id = %1.invoice_id);",
        line);
}
// `condition` is what else must hold, e.g. that the id changed.
QString waitForLeavingBill(const QString &condition)
{
    return QStringLiteral("INSERT OR IGNORE INTO sale_totals_waiting (invoice_id) SELECT OLD.id WHERE ") + condition
        + QStringLiteral(" EXISTS (SELECT 1 FROM invoice_items WHERE invoice_id = OLD.id);");
}
const char *const kStopWaitingForNew = "DELETE FROM sale_totals_waiting WHERE invoice_id = NEW.id;";

// "OLD.x IS NOT NEW.x OR …" over the key and sums of a line or bill.
QString anyChanged(const QStringList &oldParts, const QStringList &newParts)
{
    QStringList changes;
    for (qsizetype at = 0; at < oldParts.size(); ++at)
        changes.append(QStringLiteral("(%1) IS NOT (%2)").arg(oldParts[at], newParts[at]));
    return changes.join(QStringLiteral(" OR "));
}

struct Trigger
{
    const char *name;
    // What follows "CREATE TEMP TRIGGER IF NOT EXISTS name".
    QString head;
    QStringList body;
};

std::vector<Trigger> triggers()
{
    const QString old = QStringLiteral("OLD");
    const QString fresh = QStringLiteral("NEW");
    const QString minus = QStringLiteral("-");
    const QString plus;
    // A line counts elsewhere once its bill, key or any summed value changes.
    QStringList oldLine { QStringLiteral("OLD.invoice_id") };
    QStringList newLine { QStringLiteral("NEW.invoice_id") };
    for (const char *part : kKey) {
        if (QLatin1String(part).contains(QLatin1String("%2")))
            continue;
        oldLine.append(fill(part, old));
        newLine.append(fill(part, fresh));
    }
    for (const char *sum : kSums) {
        oldLine.append(fill(sum, old));
        newLine.append(fill(sum, fresh));
    }
    // A bill's lines count elsewhere once its id, owner, posting or paid state changes.
    const QStringList oldBill { QStringLiteral("OLD.id"), keyOf(old, old)[1], posted(old), keyOf(old, old)[3] };
    const QStringList newBill { QStringLiteral("NEW.id"), keyOf(fresh, fresh)[1], posted(fresh),
        keyOf(fresh, fresh)[3] };
    const QString stopWaiting = QLatin1String(kStopWaitingForNew);
    // A bill is taken away before its row goes, while its lines can still be read: with
    // cascading deletes the lines go after the bill and find no bill to count under.
    return {
        { "sale_totals_line_added", QStringLiteral("AFTER INSERT ON invoice_items"),
            { lineStatement(fresh, plus), waitForLinesBill(fresh) } },
        { "sale_totals_line_removed", QStringLiteral("AFTER DELETE ON invoice_items"),
            { lineStatement(old, minus), dropEmptiedForLine(old), stopWaitingWithoutLines(old) } },
        { "sale_totals_line_changed",
            QStringLiteral("AFTER UPDATE ON invoice_items WHEN ") + anyChanged(oldLine, newLine),
            { lineStatement(old, minus), dropEmptiedForLine(old), stopWaitingWithoutLines(old),
                lineStatement(fresh, plus), waitForLinesBill(fresh) } },
        { "sale_totals_bill_added",
            QStringLiteral("AFTER INSERT ON invoices WHEN EXISTS (SELECT 1 FROM sale_totals_waiting WHERE invoice_id = "
                           "NEW.id)"),
            { billStatement(fresh, plus), stopWaiting } },
        { "sale_totals_bill_removed", QStringLiteral("BEFORE DELETE ON invoices"),
            { billStatement(old, minus), dropEmptiedForBill(old), waitForLeavingBill({}) } },
        { "sale_totals_bill_changed", QStringLiteral("AFTER UPDATE ON invoices WHEN ") + anyChanged(oldBill, newBill),
            { billStatement(old, minus), dropEmptiedForBill(old),
                waitForLeavingBill(QStringLiteral("OLD.id IS NOT NEW.id AND")), billStatement(fresh, plus),
                stopWaiting } },
    };
}

void createTriggers(sqlite::Database &db)
{
    for (const Trigger &trigger : triggers())
        db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") + QLatin1String(trigger.name) + QLatin1Char(' ')
            + trigger.head + QStringLiteral(" BEGIN ") + trigger.body.join(QLatin1Char(' ')) + QStringLiteral(" END"));
}

// Fills the per-product table afresh from the lines and (re)makes its triggers.
void rebuildLineTotals(sqlite::Database &db)
{
    db.exec(QStringLiteral("DELETE FROM sale_totals"));
    // Lines first, each bill found by its key: this needs none of the plain indexes that a
    // bulk writer may have dropped.
    const QStringList key = keyOf(QStringLiteral("ii"), QStringLiteral("i"));
    db.exec(QLatin1String(kInsert) + key.join(QStringLiteral(", ")) + QStringLiteral(", ")
        + sumsOfGroup(QStringLiteral("ii"), QString())
        + QStringLiteral(" FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE ")
        + posted(QStringLiteral("i")) + QStringLiteral(" GROUP BY 1, 2, 3, 4, 5, 6"));
    db.exec(QStringLiteral("DELETE FROM sale_totals_waiting; INSERT INTO sale_totals_waiting (invoice_id) SELECT "
                           "DISTINCT ii.invoice_id FROM invoice_items ii WHERE NOT EXISTS (SELECT 1 FROM invoices i "
                           "WHERE i.id = ii.invoice_id)"));
    createTriggers(db);
}

void rebuildBillTotals(sqlite::Database &db)
{
    sale_totals_bills::fill(db);
    sale_totals_bills::createTriggers(db);
}

} // namespace

void ensureSaleTotals(sqlite::Database &db)
{
    sqlite::Transaction transaction(db);
    if (!db.tableExists(QStringLiteral("sale_totals"))) {
        db.exec(QString::fromLatin1(kCreateTable));
        db.exec(QString::fromLatin1(kCreateWaiting));
        rebuildLineTotals(db);
    } else {
        createTriggers(db);
    }
    if (!sale_totals_bills::exists(db)) {
        sale_totals_bills::createTable(db);
        rebuildBillTotals(db);
    } else {
        sale_totals_bills::createTriggers(db);
    }
    transaction.commit();
}

void pauseSaleTotals(sqlite::Database &db)
{
    for (const Trigger &trigger : triggers())
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + QLatin1String(trigger.name));
    sale_totals_bills::dropTriggers(db);
}

void rebuildSaleTotals(sqlite::Database &db)
{
    rebuildLineTotals(db);
    rebuildBillTotals(db);
}

} // namespace tarvello
