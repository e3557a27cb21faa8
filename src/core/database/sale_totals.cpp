// The per-product totals of posted sales and the triggers that keep them.
#include "core/database/sale_totals.h"

#include "core/database/kept_totals_triggers.h"
#include "core/database/sale_totals_bills.h"
#include "core/database/sale_totals_days.h"
#include "core/database/sale_totals_months.h"
#include "core/database/sale_totals_states.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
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

kept_totals::Triggers triggers()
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
    const QString space = QStringLiteral(" ");
    const QString lineRemoved
        = QStringList { lineStatement(old, minus), dropEmptiedForLine(old), stopWaitingWithoutLines(old) }.join(space);
    const QString lineAdded = QStringList { lineStatement(fresh, plus), waitForLinesBill(fresh) }.join(space);
    return {
        { QStringLiteral("sale_totals_line_added"), QStringLiteral("AFTER INSERT ON invoice_items"), {}, {},
            lineAdded },
        { QStringLiteral("sale_totals_line_removed"), QStringLiteral("AFTER DELETE ON invoice_items"), {}, lineRemoved,
            {} },
        { QStringLiteral("sale_totals_line_changed"), QStringLiteral("AFTER UPDATE ON invoice_items"),
            anyChanged(oldLine, newLine), lineRemoved, lineAdded },
        { QStringLiteral("sale_totals_bill_added"), QStringLiteral("AFTER INSERT ON invoices"),
            QStringLiteral("EXISTS (SELECT 1 FROM sale_totals_waiting WHERE invoice_id = NEW.id)"), {},
            QStringList { billStatement(fresh, plus), sale_totals_months::billAdded(fresh), stopWaiting }.join(space) },
        { QStringLiteral("sale_totals_bill_removed"), QStringLiteral("BEFORE DELETE ON invoices"), {},
            QStringList { billStatement(old, minus), dropEmptiedForBill(old), waitForLeavingBill({}) }.join(space),
            {} },
        { QStringLiteral("sale_totals_bill_changed"), QStringLiteral("AFTER UPDATE ON invoices"),
            anyChanged(oldBill, newBill),
            QStringList { billStatement(old, minus), dropEmptiedForBill(old),
                waitForLeavingBill(QStringLiteral("OLD.id IS NOT NEW.id AND")) }
                .join(space),
            QStringList { billStatement(fresh, plus), stopWaiting }.join(space) },
    };
}

// One value of a row's key as GROUP BY tells keys apart: NULLs are alike, an integer and a
// real are alike when equal, text and BLOBs by their bytes, and no value of one class is
// alike to one of another.
struct KeyValue
{
    enum class Class : char { Number = 'n', Text = 't', Blob = 'b' };
    Class kind = Class::Number;
    bool integer = false; // as the first line gave it; the column's affinity makes both alike
    double number = 0;
    std::string bytes;
};

struct Group
{
    std::array<KeyValue, 6> key;
    qint64 lines = 0;
    std::array<double, std::size(kSums)> sums {};
};

// SQLite's order of key values: numbers, then text, then BLOBs (no NULL gets here).
bool keyLess(const Group *left, const Group *right)
{
    for (std::size_t at = 0; at < left->key.size(); ++at) {
        const KeyValue &a = left->key[at];
        const KeyValue &b = right->key[at];
        if (a.kind != b.kind)
            return (a.kind == KeyValue::Class::Number && b.kind != KeyValue::Class::Number)
                || (a.kind == KeyValue::Class::Text && b.kind == KeyValue::Class::Blob);
        if (a.kind == KeyValue::Class::Number) {
            if (a.number != b.number)
                return a.number < b.number;
        } else if (a.bytes != b.bytes) {
            return a.bytes < b.bytes; // std::string compares bytes unsigned, as memcmp does
        }
    }
    return false;
}

// One value of a key as read from a row or worked out as the grouping statement would.
struct KeyCell
{
    sqlite::Statement::ColumnType type = sqlite::Statement::ColumnType::Null;
    double number = 0;
    QByteArrayView bytes;
};

constexpr int kKeys = int(std::tuple_size_v<decltype(Group::key)>);
// The paid state and the cost are numbers; the other key values are text.
constexpr bool kNumericKey[kKeys] = { false, false, false, true, false, true };

// Appends `cell` as the grouping tells it apart from others; false for a value it may
// compare otherwise: NULL, a number where text belongs, a negative zero or an integer past
// 2^53.
bool appendKey(std::string &id, const KeyCell &cell, int at)
{
    using Type = sqlite::Statement::ColumnType;
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (cell.type == Type::Null)
        return false;
    if (cell.type == Type::Integer || cell.type == Type::Real) {
        const double number = cell.number;
        if (!kNumericKey[at] || std::fabs(number) > kExact || (number == 0 && std::signbit(number)))
            return false;
        id.push_back(char(KeyValue::Class::Number));
        id.append(reinterpret_cast<const char *>(&number), sizeof number);
        return true;
    }
    const auto size = std::uint32_t(cell.bytes.size());
    id.push_back(char(cell.type == Type::Text ? KeyValue::Class::Text : KeyValue::Class::Blob));
    id.append(reinterpret_cast<const char *>(&size), sizeof size);
    id.append(cell.bytes.data(), std::size_t(cell.bytes.size()));
    return true;
}

KeyCell keyCell(const sqlite::Statement::Cell &cell)
{
    return { cell.type, cell.real, cell.bytes };
}

// A value an arithmetic step or TOTAL takes: none for NULL, false for text or a BLOB,
// which SQLite would convert first.
bool numberOf(const sqlite::Statement::Cell &cell, std::optional<double> *number)
{
    using Type = sqlite::Statement::ColumnType;
    if (cell.type == Type::Text || cell.type == Type::Blob)
        return false;
    *number = cell.type == Type::Null ? std::nullopt : std::optional<double>(cell.real);
    return true;
}

// The bills as the lines' grouping joins them, by the class and bytes of their id.
struct PostedBill
{
    bool posted = false;
    int owner = 0; // in `owners`
    bool paid = false;
};

// The grouping of rebuildSaleTotals done in memory, for what sorting every line costs
// when the lines are many. It reads the bills once, then the lines' own columns in rowid
// order, and works out each line's key and sums as the grouping statement does: a NULL
// name or unit is '', a NULL cost the integer 0, a product or difference with a NULL is
// NULL (and so is one that is not a number), and TOTAL adds each value as a double in the
// order of the lines (the statement's sorter keeps equal keys in that order), NULL not at
// all. Writes nothing and answers false for lines it does not follow exactly: a NULL key,
// a number where text belongs, a negative zero or an integer past 2^53 in a key, text or
// a BLOB where arithmetic or TOTAL would convert it, a product of two integers. `orphans`
// tells whether some line names no bill that is there.
bool fillByGrouping(sqlite::Database &db, bool *orphans)
{
    using Type = sqlite::Statement::ColumnType;
    sqlite::Statement bills = db.prepare(QStringLiteral("SELECT id, ") + keyOf({}, QStringLiteral("i"))[1]
        + QStringLiteral(", COALESCE(") + posted(QStringLiteral("i")) + QStringLiteral(", 0), ")
        + keyOf({}, QStringLiteral("i"))[3] + QStringLiteral(" FROM invoices i"));
    sqlite::Statement lines = db.prepare(
        QStringLiteral("SELECT invoice_id, product_id, item_name_snapshot, unit, purchase_price_snapshot, quantity, "
                       "total, unit_price, discount_amount, stock_quantity FROM invoice_items NOT INDEXED "
                       "ORDER BY rowid"));
    std::unordered_map<std::string, PostedBill> billsById;
    std::vector<std::string> owners;
    std::unordered_map<std::string, int> ownerPlaces;
    std::unordered_map<std::string, Group> groups;
    std::string id;
    *orphans = false;
    // SQLite's lock is taken once for the whole fill (after the layer's, as the hold asks).
    const QMutexLocker layer(&db.lock());
    const sqlite::ConnectionHold hold(db);
    const auto classed = [&id](const sqlite::Statement::Cell &cell) {
        id.assign(1, char(cell.type == Type::Text ? KeyValue::Class::Text : KeyValue::Class::Blob));
        id.append(cell.bytes.data(), std::size_t(cell.bytes.size()));
    };
    while (bills.step()) {
        const sqlite::Statement::Cell billId = bills.cell(0, hold);
        if (billId.type == Type::Null)
            continue; // joins no line
        const sqlite::Statement::Cell owner = bills.cell(1, hold);
        const sqlite::Statement::Cell posting = bills.cell(2, hold);
        const sqlite::Statement::Cell paid = bills.cell(3, hold);
        if (billId.type == Type::Integer || billId.type == Type::Real || posting.type != Type::Integer)
            return false;
        PostedBill bill;
        bill.posted = posting.integer != 0;
        if (bill.posted) {
            // The owner and the paid state become key values of the bill's lines.
            if (owner.type != Type::Text && owner.type != Type::Blob)
                return false;
            if (paid.type != Type::Integer)
                return false;
            bill.paid = paid.integer != 0;
            classed(owner);
            const auto [place, isNew] = ownerPlaces.try_emplace(id, int(owners.size()));
            if (isNew)
                owners.push_back(id);
            bill.owner = place->second;
        }
        classed(billId);
        if (!billsById.try_emplace(id, bill).second)
            return false; // ids the join could match twice
    }

    std::array<KeyCell, kKeys> keys;
    while (lines.step()) {
        const sqlite::Statement::Cell billId = lines.cell(0, hold);
        if (billId.type != Type::Text && billId.type != Type::Blob) {
            if (billId.type != Type::Null)
                return false;
            *orphans = true;
            continue;
        }
        classed(billId);
        const auto found = billsById.find(id);
        if (found == billsById.end()) {
            *orphans = true;
            continue;
        }
        const PostedBill &bill = found->second;
        if (!bill.posted)
            continue;
        const std::string &owner = owners[std::size_t(bill.owner)];
        keys[0] = keyCell(lines.cell(1, hold));
        keys[1]
            = { owner[0] == char(KeyValue::Class::Text) ? Type::Text : Type::Blob, 0, QByteArrayView(owner).sliced(1) };
        keys[2] = keyCell(lines.cell(2, hold));
        keys[3] = { Type::Integer, bill.paid ? 1.0 : 0.0, {} };
        keys[4] = keyCell(lines.cell(3, hold));
        keys[5] = keyCell(lines.cell(4, hold));
        for (const int absent : { 2, 4 }) {
            if (keys[std::size_t(absent)].type == Type::Null)
                keys[std::size_t(absent)] = { Type::Text, 0, QByteArrayView("") };
        }
        if (keys[5].type == Type::Null)
            keys[5] = { Type::Integer, 0, {} };

        const sqlite::Statement::Cell quantityCell = lines.cell(5, hold);
        const sqlite::Statement::Cell priceCell = lines.cell(7, hold);
        std::optional<double> quantity, total, price, discount, stock;
        if (!numberOf(quantityCell, &quantity) || !numberOf(lines.cell(6, hold), &total) || !numberOf(priceCell, &price)
            || !numberOf(lines.cell(8, hold), &discount) || !numberOf(lines.cell(9, hold), &stock))
            return false;
        std::optional<double> gross, net;
        if (quantity && price) {
            if (quantityCell.type == Type::Integer && priceCell.type == Type::Integer)
                return false; // an integer product
            // Kept apart from the difference below: a fused multiply-add rounds once.
            const volatile double product = *quantity * *price;
            if (!std::isnan(product)) {
                gross = product;
                const double difference = product - discount.value_or(0.0);
                if (!std::isnan(difference))
                    net = difference;
            }
        }
        const std::optional<double> loose = stock ? std::nullopt : quantity;

        id.clear();
        for (int at = 0; at < kKeys; ++at) {
            if (!appendKey(id, keys[std::size_t(at)], at))
                return false;
        }
        auto [place, isNew] = groups.try_emplace(id);
        Group &group = place->second;
        if (isNew) {
            for (std::size_t at = 0; at < keys.size(); ++at) {
                const KeyCell &cell = keys[at];
                KeyValue &value = group.key[at];
                if (cell.type == Type::Integer || cell.type == Type::Real) {
                    value.integer = cell.type == Type::Integer;
                    value.number = cell.number;
                } else {
                    value.kind = cell.type == Type::Text ? KeyValue::Class::Text : KeyValue::Class::Blob;
                    value.bytes.assign(cell.bytes.data(), std::size_t(cell.bytes.size()));
                }
            }
        }
        ++group.lines;
        const std::optional<double> sums[] = { quantity, total, gross, net, stock, loose };
        static_assert(std::size(sums) == std::tuple_size_v<decltype(Group::sums)>);
        for (std::size_t at = 0; at < std::size(sums); ++at) {
            if (sums[at])
                group.sums[at] += *sums[at];
        }
    }

    // In key order, as the grouping statement writes them.
    std::vector<const Group *> ordered;
    ordered.reserve(groups.size());
    for (const auto &[key, group] : groups)
        ordered.push_back(&group);
    std::sort(ordered.begin(), ordered.end(), keyLess);
    QStringList marks;
    for (int at = 0; at < kKeys + 1 + int(std::size(kSums)); ++at)
        marks.append(QStringLiteral("?"));
    sqlite::Statement insert = db.prepare(QString::fromLatin1(kInsert).replace(
        QLatin1String(" SELECT "), QStringLiteral(" VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')')));
    for (const Group *group : ordered) {
        int position = 0;
        for (const KeyValue &value : group->key) {
            ++position;
            const QByteArrayView bytes(value.bytes.data(), qsizetype(value.bytes.size()));
            if (value.kind == KeyValue::Class::Text)
                insert.bindTextView(position, bytes);
            else if (value.kind == KeyValue::Class::Blob)
                insert.bindBlobView(position, bytes);
            else if (value.integer)
                insert.bindInteger(position, qint64(value.number));
            else
                insert.bindReal(position, value.number);
        }
        insert.bindInteger(++position, group->lines);
        for (const double sum : group->sums)
            insert.bindReal(++position, sum);
        insert.step();
        insert.reset();
    }
    return true;
}

void createTriggers(sqlite::Database &db)
{
    kept_totals::create(db, triggers());
}

// Adds the lines of the bills that `bills` (a condition on a bill id column, %c) holds
// for, and the bills they name that are not there to the waiting list.
void addLinesOfBills(sqlite::Database &db, const QString &bills)
{
    const QStringList key = keyOf(QStringLiteral("ii"), QStringLiteral("i"));
    db.exec(QLatin1String(kInsert) + key.join(QStringLiteral(", ")) + QStringLiteral(", ")
        + sumsOfGroup(QStringLiteral("ii"), QString())
        + QStringLiteral(" FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE ")
        + posted(QStringLiteral("i")) + QStringLiteral(" AND (") + kept_totals::partOn(bills, QStringLiteral("i.id"))
        + QStringLiteral(") GROUP BY 1, 2, 3, 4, 5, 6") + QLatin1String(kAddOnConflict));
    db.exec(QStringLiteral("INSERT OR IGNORE INTO sale_totals_waiting (invoice_id) SELECT DISTINCT ii.invoice_id FROM "
                           "invoice_items ii WHERE (")
        + kept_totals::partOn(bills, QStringLiteral("ii.invoice_id"))
        + QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM invoices i WHERE i.id = ii.invoice_id)"));
}

// Every kept table emptied and the fill marked as not begun, for the steps to fill.
void startFill(sqlite::Database &db)
{
    using sale_totals_months::Period;
    for (const QString &table : { QStringLiteral("sale_totals"), QStringLiteral("sale_totals_waiting"),
             sale_totals_months::linesTableOf(Period::Month), sale_totals_months::slabsTableOf(Period::Month),
             sale_totals_months::linesTableOf(Period::Year), sale_totals_months::slabsTableOf(Period::Year),
             QStringLiteral("sale_totals_bills"), QStringLiteral("sale_totals_days"),
             QStringLiteral("sale_totals_states") })
        db.exec(QStringLiteral("DELETE FROM ") + table);
    db.exec(QStringLiteral("DELETE FROM sale_totals_fill; INSERT INTO sale_totals_fill (upto, through) VALUES "
                           "(NULL, NULL)"));
}

// Each table's triggers, the per-month ones before the per-product ones (whose trigger
// for a late bill adds its lines to them too).
void createAllTriggers(sqlite::Database &db)
{
    sale_totals_months::createTriggers(db);
    createTriggers(db);
    sale_totals_bills::createTriggers(db);
    sale_totals_days::createTriggers(db);
    sale_totals_states::createTriggers(db);
}

// Fills the per-product table afresh from the lines and (re)makes its triggers.
void rebuildLineTotals(sqlite::Database &db)
{
    db.exec(QStringLiteral("DELETE FROM sale_totals"));
    // Lines first, each bill found by its key: this needs none of the plain indexes that a
    // bulk writer may have dropped. The statement groups the lines that the grouping in
    // memory does not follow exactly.
    const QStringList key = keyOf(QStringLiteral("ii"), QStringLiteral("i"));
    bool orphans = true;
    if (!fillByGrouping(db, &orphans)) {
        orphans = true;
        db.exec(QLatin1String(kInsert) + key.join(QStringLiteral(", ")) + QStringLiteral(", ")
            + sumsOfGroup(QStringLiteral("ii"), QString())
            + QStringLiteral(" FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE ")
            + posted(QStringLiteral("i")) + QStringLiteral(" GROUP BY 1, 2, 3, 4, 5, 6"));
    }
    db.exec(QStringLiteral("DELETE FROM sale_totals_waiting"));
    // Only lines whose bill is not there wait for it; the grouping in memory saw every line.
    if (orphans)
        db.exec(QStringLiteral("INSERT INTO sale_totals_waiting (invoice_id) SELECT DISTINCT ii.invoice_id FROM "
                               "invoice_items ii WHERE NOT EXISTS (SELECT 1 FROM invoices i WHERE i.id = "
                               "ii.invoice_id)"));
    createTriggers(db);
}

void rebuildBillTotals(sqlite::Database &db)
{
    sale_totals_months::fill(db);
    sale_totals_months::createTriggers(db);
    sale_totals_bills::fill(db);
    sale_totals_bills::createTriggers(db);
    sale_totals_days::fill(db);
    sale_totals_days::createTriggers(db);
    sale_totals_states::fill(db);
    sale_totals_states::createTriggers(db);
}

} // namespace

bool ensureSaleTotals(sqlite::Database &db, std::chrono::milliseconds fillFor)
{
    {
        sqlite::Transaction transaction(db);
        kept_totals::createFillTable(db);
        bool made = false;
        if (!sale_totals_months::exists(db)) {
            sale_totals_months::createTables(db);
            made = true;
        }
        if (!db.tableExists(QStringLiteral("sale_totals"))) {
            db.exec(QString::fromLatin1(kCreateTable));
            made = true;
        }
        db.exec(QString::fromLatin1(kCreateWaiting));
        using Exists = bool (*)(sqlite::Database &);
        using Create = void (*)(sqlite::Database &);
        const std::pair<Exists, Create> billTables[] = { { sale_totals_bills::exists, sale_totals_bills::createTable },
            { sale_totals_days::exists, sale_totals_days::createTable },
            { sale_totals_states::exists, sale_totals_states::createTable } };
        for (const auto &[exists, create] : billTables) {
            if (!exists(db)) {
                create(db);
                made = true;
            }
        }
        // A table made now is filled from the bills with all the others, so that every
        // table holds the same bills whichever step the fill is at.
        if (made)
            startFill(db);
        createAllTriggers(db);
        transaction.commit();
    }
    QElapsedTimer clock;
    clock.start();
    bool done = !kept_totals::filling(db);
    while (!done && clock.elapsed() < fillFor.count())
        done = fillSaleTotalsStep(db, kSaleTotalsFillStepBills);
    return done;
}

bool saleTotalsFilling(sqlite::Database &db)
{
    return kept_totals::filling(db);
}

SaleTotalsPreparingError::SaleTotalsPreparingError()
    : std::runtime_error("The sales figures of the earlier bills are still being prepared. They show here as soon "
                         "as they are ready.")
{ }

void requireSaleTotals(sqlite::Database &db)
{
    if (saleTotalsFilling(db))
        throw SaleTotalsPreparingError();
}

bool fillSaleTotalsStep(sqlite::Database &db, int bills)
{
    sqlite::Transaction transaction(db);
    if (!kept_totals::filling(db))
        return true;
    const bool first = db.scalar(QStringLiteral("SELECT upto IS NULL FROM sale_totals_fill")).toInt() != 0;
    const QString after = QStringLiteral("%c > (SELECT upto FROM sale_totals_fill)");
    db.execute(QStringLiteral("UPDATE sale_totals_fill SET through = (SELECT id FROM invoices WHERE ")
            + kept_totals::partOn(first ? QStringLiteral("%c IS NOT NULL") : after, QStringLiteral("id"))
            + QStringLiteral(" ORDER BY id LIMIT 1 OFFSET ?)"),
        { std::max(bills, 1) - 1 });
    const bool last = db.scalar(QStringLiteral("SELECT through IS NULL FROM sale_totals_fill")).toInt() != 0;
    // Ranges of the index on the bills' ids, and the bills without one after all the others.
    kept_totals::StepParts parts;
    const QString through = QStringLiteral("%c <= (SELECT through FROM sale_totals_fill)");
    if (!last)
        parts.append(first ? through : after + QStringLiteral(" AND ") + through);
    else
        parts << (first ? QStringLiteral("%c IS NOT NULL") : after) << QStringLiteral("%c IS NULL");
    for (const QString &part : parts) {
        addLinesOfBills(db, part);
        const QString onBills = kept_totals::partOn(part, QStringLiteral("i.id"));
        sale_totals_months::addBills(db, onBills);
        sale_totals_bills::addBills(db, onBills);
        sale_totals_days::addBills(db, onBills);
        sale_totals_states::addBills(db, onBills);
    }
    db.exec(last ? QStringLiteral("DELETE FROM sale_totals_fill")
                 : QStringLiteral("UPDATE sale_totals_fill SET upto = through, through = NULL"));
    transaction.commit();
    return last;
}

void pauseSaleTotals(sqlite::Database &db)
{
    kept_totals::drop(db, triggers());
    sale_totals_bills::dropTriggers(db);
    sale_totals_days::dropTriggers(db);
    sale_totals_states::dropTriggers(db);
    sale_totals_months::dropTriggers(db);
}

void rebuildSaleTotals(sqlite::Database &db)
{
    // Every bill is counted here: a fill under way has nothing left to add.
    kept_totals::createFillTable(db);
    db.exec(QStringLiteral("DELETE FROM sale_totals_fill"));
    rebuildLineTotals(db);
    rebuildBillTotals(db);
}

} // namespace tarvello
