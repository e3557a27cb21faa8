// The per-month totals of posted sales' lines and the triggers that keep them.
#include "core/database/sale_totals_months.h"

#include "core/database/kept_totals_triggers.h"
#include "core/database/posted_invoice.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvello::sale_totals_months {
namespace {

// %T is the table's name, %P its period column.
const char *const kCreateLines = R"(CREATE TABLE IF NOT EXISTS %T (
  user_id TEXT NOT NULL, whole INTEGER NOT NULL, %P TEXT NOT NULL, product_id TEXT NOT NULL, unit TEXT NOT NULL,
  cost REAL NOT NULL, lines INTEGER NOT NULL, quantity REAL NOT NULL, revenue REAL NOT NULL,
  stock_quantity REAL NOT NULL, loose_quantity REAL NOT NULL,
  PRIMARY KEY (user_id, whole, %P, product_id, unit, cost)) WITHOUT ROWID)";

// The place keeps its stored type, as the GST summary reads it.
const char *const kCreateSlabs = R"(CREATE TABLE IF NOT EXISTS %T (
  user_id TEXT NOT NULL, whole INTEGER NOT NULL, %P TEXT NOT NULL, rate REAL NOT NULL, place NOT NULL,
  bills INTEGER NOT NULL, lines INTEGER NOT NULL, taxable REAL NOT NULL, tax_paise INTEGER NOT NULL,
  total_paise INTEGER NOT NULL, cgst_paise INTEGER NOT NULL, sgst_paise INTEGER NOT NULL,
  utgst_paise INTEGER NOT NULL, igst_paise INTEGER NOT NULL, unsplit_paise INTEGER NOT NULL,
  half_paise INTEGER NOT NULL, PRIMARY KEY (user_id, whole, %P, rate, place)) WITHOUT ROWID)";

// `part` with its line alias (%1) and bill alias (%2) filled in.
QString fill(const QString &part, const QString &line, const QString &bill = {})
{
    return QString(part).replace(QLatin1String("%1"), line).replace(QLatin1String("%2"), bill);
}
QString fill(const char *part, const QString &line, const QString &bill = {})
{
    return fill(QString::fromLatin1(part), line, bill);
}

// The period key of a bill (%2): its owner, whether its date is no earlier than the first
// day of its period, and the period ("2026-04", "2026") or else the date itself.
std::array<QString, 3> periodKey(Period period)
{
    const bool month = period == Period::Month;
    const QString start = QStringLiteral("SUBSTR(%2.date, 1, %1)").arg(month ? 7 : 4);
    const QString whole = QStringLiteral("(%2.date >= ") + start
        + (month ? QStringLiteral(" || '-01')") : QStringLiteral(" || '-01-01')"));
    return { QStringLiteral("COALESCE(%2.user_id, 'local_default_user')"), whole,
        QStringLiteral("CASE WHEN ") + whole + QStringLiteral(" THEN ") + start + QStringLiteral(" ELSE %2.date END") };
}

// A posted bill dated by text: the only ones a range of dates can hold.
QString counted(const QString &bill)
{
    return postedInvoiceCondition(bill + QLatin1Char('.')) + fill(" AND typeof(%2.date) = 'text'", {}, bill);
}

// Money in whole paise as the program rounds it (half away from zero, nudged by four ulps
// so that 1.005 rounds up); 2^-50 is four ulps of 1.
QString paiseOf(const QString &rupees)
{
    return QStringLiteral("CAST(ROUND((%1) * 100.0 + (%1) * 100.0 / 1125899906842624.0) AS INTEGER)").arg(rupees);
}

struct Table
{
    const char *name;
    Period period;
    std::vector<QString> key; // after the period key, of a line %1 on its bill %2
    // The columns after the key: for one line (`single`, each a value for %1) and for a
    // group of one bill's lines (`grouped`).
    std::vector<QString> columns;
    std::vector<QString> single;
    std::vector<QString> grouped;
};

QString total(const QString &value)
{
    return QStringLiteral("TOTAL(") + value + QLatin1Char(')');
}
QString zeroed(const QString &value)
{
    return QStringLiteral("(0.0 + COALESCE(") + value + QStringLiteral(", 0))");
}

QString periodColumn(Period period)
{
    return period == Period::Month ? QStringLiteral("month") : QStringLiteral("year");
}

// LineValues works out the key and values below for one line as SQLite does: a change to
// them is a change there too.
Table linesTable(Period period)
{
    Table table { period == Period::Month ? "sale_totals_months" : "sale_totals_years", period,
        { QStringLiteral("%1.product_id"), QStringLiteral("COALESCE(%1.unit, '')"),
            QStringLiteral("COALESCE(%1.purchase_price_snapshot, 0)") },
        { QStringLiteral("lines"), QStringLiteral("quantity"), QStringLiteral("revenue"),
            QStringLiteral("stock_quantity"), QStringLiteral("loose_quantity") },
        { QStringLiteral("1") }, { QStringLiteral("COUNT(*)") } };
    for (const char *sum : { "%1.quantity", "%1.quantity * %1.unit_price - COALESCE(%1.discount_amount, 0)",
             "%1.stock_quantity", "CASE WHEN %1.stock_quantity IS NULL THEN %1.quantity END" }) {
        table.single.push_back(zeroed(QString::fromLatin1(sum)));
        table.grouped.push_back(total(QString::fromLatin1(sum)));
    }
    return table;
}

const char *const kRate = "ROUND(COALESCE(%1.tax_rate, 0), 1)";

// One line's taxable value as the GST summary works it out.
QString taxableOf()
{
    const QString gross
        = QStringLiteral("(COALESCE(%1.quantity, 0) * COALESCE(%1.unit_price, 0) - COALESCE(%1.discount_amount, 0))");
    return QStringLiteral("CASE WHEN %1.taxable_amount IS NOT NULL THEN %1.taxable_amount "
                          "WHEN ROUND(COALESCE(%1.tax_rate, 0), 1) > 0 AND COALESCE(%1.tax_amount, 0) > 0 "
                          "THEN COALESCE(%1.tax_amount, 0) / (COALESCE(%1.tax_rate, 0) / 100.0) "
                          "WHEN %1.is_tax_inclusive = 1 AND COALESCE(%1.tax_rate, 0) > 0 THEN ")
        + gross + QStringLiteral(" / (1 + COALESCE(%1.tax_rate, 0) / 100.0) ELSE ") + gross + QStringLiteral(" END");
}

// As linesTable(), followed by LineValues.
Table slabsTable(Period period)
{
    Table table { period == Period::Month ? "sale_totals_slabs" : "sale_totals_slab_years", period,
        { QString::fromLatin1(kRate), QStringLiteral("COALESCE(%2.place_of_supply_state_code, '')") },
        { QStringLiteral("bills"), QStringLiteral("lines"), QStringLiteral("taxable"), QStringLiteral("tax_paise"),
            QStringLiteral("total_paise"), QStringLiteral("cgst_paise"), QStringLiteral("sgst_paise"),
            QStringLiteral("utgst_paise"), QStringLiteral("igst_paise"), QStringLiteral("unsplit_paise"),
            QStringLiteral("half_paise") },
        // A line counts its bill when no other line of the bill has its rate (%3 is the
        // line's own row, which the other lines leave out).
        { QStringLiteral("(NOT EXISTS (SELECT 1 FROM invoice_items x WHERE x.invoice_id = %1.invoice_id AND "
                         "ROUND(COALESCE(x.tax_rate, 0), 1) = ROUND(COALESCE(%1.tax_rate, 0), 1) AND x.rowid "
                         "IS NOT %3))"),
            QStringLiteral("1") },
        { QStringLiteral("1"), QStringLiteral("COUNT(*)") } };
    const QString tax = paiseOf(QStringLiteral("COALESCE(%1.tax_amount, 0)"));
    const QString stored = QStringLiteral("(%1.cgst_amount > 0 OR %1.sgst_amount > 0 OR %1.utgst_amount > 0 OR "
                                          "%1.igst_amount > 0)");
    std::vector<QString> integers { tax, paiseOf(QStringLiteral("COALESCE(%1.total, 0)")) };
    for (const char *part : { "cgst", "sgst", "utgst", "igst" })
        integers.push_back(
            QStringLiteral("CASE WHEN %1.%2_amount > 0 THEN %3 ELSE 0 END")
                .arg(QStringLiteral("%1"), QLatin1String(part),
                    paiseOf(QStringLiteral("%1.%2_amount").arg(QStringLiteral("%1"), QLatin1String(part)))));
    integers.push_back(
        QStringLiteral("CASE WHEN ") + stored + QStringLiteral(" THEN 0 ELSE ") + tax + QStringLiteral(" END"));
    integers.push_back(QStringLiteral("CASE WHEN ") + stored + QStringLiteral(" THEN 0 WHEN ") + tax
        + QStringLiteral(" >= 0 THEN (") + tax + QStringLiteral(" + 1) / 2 ELSE -((1 - ") + tax
        + QStringLiteral(") / 2) END"));
    table.single.push_back(zeroed(taxableOf()));
    table.grouped.push_back(total(taxableOf()));
    for (const QString &value : integers) {
        table.single.push_back(value);
        table.grouped.push_back(QStringLiteral("SUM(") + value + QLatin1Char(')'));
    }
    return table;
}

const std::vector<Table> &tables()
{
    static const std::vector<Table> all { linesTable(Period::Month), slabsTable(Period::Month),
        linesTable(Period::Year), slabsTable(Period::Year) };
    return all;
}

QStringList keyOf(const Table &table, const QString &line, const QString &bill)
{
    QStringList key;
    for (const QString &part : periodKey(table.period))
        key.append(fill(part, line, bill));
    for (const QString &part : table.key)
        key.append(fill(part, line, bill));
    return key;
}

QStringList keyColumns(const Table &table)
{
    QStringList names { QStringLiteral("user_id"), QStringLiteral("whole"), periodColumn(table.period) };
    if (table.key.size() == 3)
        names << QStringLiteral("product_id") << QStringLiteral("unit") << QStringLiteral("cost");
    else
        names << QStringLiteral("rate") << QStringLiteral("place");
    return names;
}

QString insertHead(const Table &table)
{
    QStringList columns = keyColumns(table);
    for (const QString &column : table.columns)
        columns.append(column);
    return QStringLiteral("INSERT INTO ") + QLatin1String(table.name) + QStringLiteral(" (")
        + columns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ");
}

QString addOnConflict(const Table &table)
{
    QStringList sets;
    for (const QString &column : table.columns)
        sets.append(column + QStringLiteral(" = ") + column + QStringLiteral(" + excluded.") + column);
    return QStringLiteral(" ON CONFLICT (") + keyColumns(table).join(QStringLiteral(", "))
        + QStringLiteral(") DO UPDATE SET ") + sets.join(QStringLiteral(", ")) + QLatin1Char(';');
}

// One line (NEW or OLD of invoice_items) added or taken away under its bill as it stands;
// `self` is the line's row as it stands now (NEW.rowid, or NULL once it is gone).
QString lineStatement(const Table &table, const QString &line, const QString &sign, const QString &self)
{
    const QString bill = QStringLiteral("i");
    QStringList values = keyOf(table, line, bill);
    for (const QString &value : table.single)
        values.append(sign + QLatin1Char('(') + fill(QString(value).replace(QLatin1String("%3"), self), line, bill)
            + QLatin1Char(')'));
    return insertHead(table) + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM invoices i WHERE i.id = ")
        + line + QStringLiteral(".invoice_id AND ") + counted(bill) + addOnConflict(table);
}

// Every line of one bill (NEW or OLD of invoices) added or taken away under that bill's state.
QString billStatement(const Table &table, const QString &bill, const QString &sign)
{
    const QString line = QStringLiteral("ii");
    QStringList values = keyOf(table, line, bill);
    for (const QString &value : table.grouped)
        values.append(sign + QLatin1Char('(') + fill(value, line, bill) + QLatin1Char(')'));
    return insertHead(table) + values.join(QStringLiteral(", "))
        + QStringLiteral(" FROM invoice_items ii WHERE ii.invoice_id = ") + bill + QStringLiteral(".id AND ")
        + counted(bill) + QStringLiteral(" GROUP BY ") + keyOf(table, line, bill).join(QStringLiteral(", "))
        + addOnConflict(table);
}

// Rows left without lines once a line or a bill's lines are taken away, found by their key.
QString dropEmptied(const Table &table, const QString &bill, const QString &rest)
{
    const QStringList names = keyColumns(table);
    QStringList conditions;
    for (int at = 0; at < 3; ++at)
        conditions.append(names[at] + QStringLiteral(" = ") + fill(periodKey(table.period)[at], {}, bill));
    return QStringLiteral("DELETE FROM ") + QLatin1String(table.name) + QStringLiteral(" WHERE lines <= 0 AND ")
        + conditions.join(QStringLiteral(" AND ")) + rest + QLatin1Char(';');
}
QString dropEmptiedForLine(const Table &table, const QString &line)
{
    // The line's bill as it stands; no bill, nothing was counted.
    const QString bill
        = QStringLiteral("(SELECT %1 FROM invoices b WHERE b.id = ") + line + QStringLiteral(".invoice_id)");
    const QStringList names = keyColumns(table);
    QStringList conditions;
    for (int at = 0; at < 3; ++at)
        conditions.append(
            names[at] + QStringLiteral(" = ") + bill.arg(fill(periodKey(table.period)[at], {}, QStringLiteral("b"))));
    const QString own = table.key.size() == 3
        ? QString(QStringLiteral("product_id = ") + line + QStringLiteral(".product_id"))
        : QString(QStringLiteral("rate = ") + fill(kRate, line));
    return QStringLiteral("DELETE FROM ") + QLatin1String(table.name) + QStringLiteral(" WHERE lines <= 0 AND ")
        + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ") + own + QLatin1Char(';');
}
QString dropEmptiedForBill(const Table &table, const QString &bill)
{
    return dropEmptied(table, bill,
        table.key.size() == 3
            ? QString(QStringLiteral(" AND product_id IN (SELECT product_id FROM invoice_items WHERE invoice_id = ")
                + bill + QStringLiteral(".id)"))
            : QString());
}

QString linesAdded(const QString &line, const QString &self)
{
    QString body;
    for (const Table &table : tables())
        body += lineStatement(table, line, {}, self);
    return body;
}
QString linesRemoved(const QString &line, const QString &self)
{
    QString body;
    for (const Table &table : tables())
        body += lineStatement(table, line, QStringLiteral("-"), self) + dropEmptiedForLine(table, line);
    return body;
}
QString billRemoved(const QString &bill)
{
    QString body;
    for (const Table &table : tables())
        body += billStatement(table, bill, QStringLiteral("-")) + dropEmptiedForBill(table, bill);
    return body;
}

// The line columns the tables read.
const char *const kLineColumns[] = { "invoice_id", "product_id", "unit", "purchase_price_snapshot", "quantity",
    "unit_price", "discount_amount", "stock_quantity", "tax_rate", "taxable_amount", "tax_amount", "is_tax_inclusive",
    "cgst_amount", "sgst_amount", "utgst_amount", "igst_amount", "total" };

kept_totals::Triggers triggers()
{
    const QString old = QStringLiteral("OLD");
    const QString fresh = QStringLiteral("NEW");
    QStringList lineChanges;
    for (const char *column : kLineColumns)
        lineChanges.append(QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(QLatin1String(column)));
    QStringList billChanges;
    for (const char *column : { "id", "user_id", "date", "place_of_supply_state_code" })
        billChanges.append(QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(QLatin1String(column)));
    billChanges.append(QStringLiteral("(") + postedInvoiceCondition(QStringLiteral("OLD."))
        + QStringLiteral(") IS NOT (") + postedInvoiceCondition(QStringLiteral("NEW.")) + QLatin1Char(')'));
    // A bill is taken away before its row goes, while its lines can still be read; a bill
    // that comes is added by the per-product totals' trigger (billAdded), which knows
    // whether any line waits for it.
    return {
        { QStringLiteral("sale_totals_months_line_added"), QStringLiteral("AFTER INSERT ON invoice_items"), {}, {},
            linesAdded(fresh, QStringLiteral("NEW.rowid")) },
        { QStringLiteral("sale_totals_months_line_removed"), QStringLiteral("AFTER DELETE ON invoice_items"), {},
            linesRemoved(old, QStringLiteral("NULL")), {} },
        { QStringLiteral("sale_totals_months_line_changed"), QStringLiteral("AFTER UPDATE ON invoice_items"),
            lineChanges.join(QStringLiteral(" OR ")), linesRemoved(old, QStringLiteral("NEW.rowid")),
            linesAdded(fresh, QStringLiteral("NEW.rowid")) },
        { QStringLiteral("sale_totals_months_bill_removed"), QStringLiteral("BEFORE DELETE ON invoices"), {},
            billRemoved(old), {} },
        { QStringLiteral("sale_totals_months_bill_changed"), QStringLiteral("AFTER UPDATE ON invoices"),
            billChanges.join(QStringLiteral(" OR ")), billRemoved(old), billAdded(fresh) },
    };
}

// The figures recomputed from the lines, grouped as `table` keeps them; `bills` is what
// else the bills (alias i) must hold.
QString recomputed(const Table &table, const QString &bills = QStringLiteral("1"))
{
    const QString line = QStringLiteral("ii");
    const QString bill = QStringLiteral("i");
    QStringList values = keyOf(table, line, bill);
    const int keys = int(values.size());
    for (const QString &value : table.grouped) {
        // A bill counts once per group across all its lines.
        values.append(
            value == QLatin1String("1") ? QStringLiteral("COUNT(DISTINCT ii.invoice_id)") : fill(value, line, bill));
    }
    QStringList groups;
    for (int at = 1; at <= keys; ++at)
        groups.append(QString::number(at));
    return QStringLiteral("SELECT ") + values.join(QStringLiteral(", "))
        + QStringLiteral(" FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE ") + counted(bill)
        + QStringLiteral(" AND (") + bills + QStringLiteral(") GROUP BY ") + groups.join(QStringLiteral(", "));
}

QStringList columnsOf(const Table &table)
{
    QStringList columns = keyColumns(table);
    for (const QString &column : table.columns)
        columns.append(column);
    return columns;
}

// One value of a group's key as GROUP BY tells keys apart: NULLs are alike, an integer and
// a real are alike when equal, text and BLOBs by their bytes, and no value of one class is
// alike to one of another. The group keeps the value its first line gave.
struct KeyValue
{
    sqlite::Statement::ColumnType type = sqlite::Statement::ColumnType::Null;
    qint64 integer = 0;
    double real = 0;
    std::string bytes;
};

// A sum as SUM adds it: whole while every value is an integer, a real once one is not.
struct Sum
{
    qint64 whole = 0;
    double real = 0;
    bool approximate = false;
};

// How `cell` is told apart from other values of its column; equal keys give equal bytes.
void appendKey(std::string &id, const sqlite::Statement::Cell &cell)
{
    using Type = sqlite::Statement::ColumnType;
    constexpr double kExact = 9007199254740992.0; // 2^53
    constexpr double kWide = 9223372036854775808.0; // 2^63
    const auto number = [&id](char kind, const auto &value) {
        id.push_back(kind);
        id.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    switch (cell.type) {
    case Type::Null:
        id.push_back('z');
        break;
    case Type::Integer:
        if (std::fabs(double(cell.integer)) <= kExact)
            number('n', double(cell.integer));
        else
            number('i', cell.integer);
        break;
    case Type::Real:
        // An integral real past 2^53 is alike to the integer of its value, and -0.0 to 0.
        if (std::fabs(cell.real) > kExact && cell.real >= -kWide && cell.real < kWide
            && cell.real == std::floor(cell.real))
            number('i', qint64(cell.real));
        else
            number('n', cell.real == 0 ? 0.0 : cell.real);
        break;
    case Type::Text:
    case Type::Blob:
        id.push_back(cell.type == Type::Text ? 't' : 'b');
        id.append(cell.bytes.data(), std::size_t(cell.bytes.size()));
        break;
    }
}

// SQLite's order of values: NULL, numbers, text, then BLOBs.
int classOf(sqlite::Statement::ColumnType type)
{
    using Type = sqlite::Statement::ColumnType;
    return type == Type::Null ? 0 : type == Type::Text ? 2 : type == Type::Blob ? 3 : 1;
}
bool valueLess(const KeyValue &a, const KeyValue &b)
{
    using Type = sqlite::Statement::ColumnType;
    if (classOf(a.type) != classOf(b.type))
        return classOf(a.type) < classOf(b.type);
    if (a.type == Type::Integer && b.type == Type::Integer)
        return a.integer < b.integer;
    if (classOf(a.type) == 1) {
        const double x = a.type == Type::Integer ? double(a.integer) : a.real;
        const double y = b.type == Type::Integer ? double(b.integer) : b.real;
        return x < y;
    }
    return a.bytes < b.bytes; // std::string compares bytes unsigned, as memcmp does
}

// The distinct values of one key column, each numbered when first seen: two cells get the
// same number exactly when GROUP BY takes them as one value. The lines of a bill come
// together and share their bill's owner, date and place, so the last value is kept aside.
class Interned
{
public:
    std::uint32_t numberOf(const sqlite::Statement::Cell &cell)
    {
        _scratch.clear();
        appendKey(_scratch, cell);
        if (_hasLast && _scratch == _last)
            return _lastNumber;
        auto [found, isNew] = _numbers.try_emplace(_scratch, std::uint32_t(_values.size()));
        if (isNew)
            _values.push_back(
                { cell.type, cell.integer, cell.real, std::string(cell.bytes.data(), cell.bytes.size()) });
        _last.swap(_scratch);
        _hasLast = true;
        _lastNumber = found->second;
        return _lastNumber;
    }
    const KeyValue &value(std::uint32_t number) const { return _values[number]; }
    // Each value's place in SQLite's order of the column.
    std::vector<std::uint32_t> ranks() const
    {
        std::vector<std::uint32_t> order(_values.size());
        for (std::uint32_t at = 0; at < order.size(); ++at)
            order[at] = at;
        std::sort(order.begin(), order.end(),
            [this](std::uint32_t a, std::uint32_t b) { return valueLess(_values[a], _values[b]); });
        std::vector<std::uint32_t> rank(order.size());
        for (std::uint32_t at = 0; at < order.size(); ++at)
            rank[order[at]] = at;
        return rank;
    }

private:
    std::unordered_map<std::string, std::uint32_t> _numbers;
    std::vector<KeyValue> _values;
    std::string _scratch;
    std::string _last;
    std::uint32_t _lastNumber = 0;
    bool _hasLast = false;
};

// A group's key: the number of each key value in its column, unused places 0.
constexpr std::size_t kMostKeys = 6;
using GroupKey = std::array<std::uint32_t, kMostKeys>;

// The groups of one table, numbered in the order they first come, found by their key in
// an open-addressed table of group numbers. A line visits a group of each table, and the
// groups are many (one per product, unit, cost and period): each group's key and counts
// lie in one record, its sums beside each other, and a slot keeps part of its key's hash,
// so that a visit reads few places.
class Groups
{
public:
    struct Group
    {
        GroupKey key {};
        qint64 lines = 0;
        qint64 bills = 0;
        qint64 lastBill = 0;
        bool anyBill = false;
    };

    explicit Groups(std::size_t sums)
        : _width(sums)
    {
        _slots.assign(1024, Slot {});
    }
    // The group of `key`, made when new.
    std::uint32_t find(const GroupKey &key)
    {
        const std::uint64_t hash = hashOf(key);
        const auto tag = std::uint32_t(hash >> 32);
        std::size_t slot = std::size_t(hash) & (_slots.size() - 1);
        while (_slots[slot].group != kEmpty) {
            if (_slots[slot].tag == tag && groups[_slots[slot].group].key == key)
                return _slots[slot].group;
            slot = (slot + 1) & (_slots.size() - 1);
        }
        const auto group = std::uint32_t(groups.size());
        _slots[slot] = { group, tag };
        groups.push_back({ key });
        _sums.resize(_sums.size() + _width);
        if (groups.size() * 2 > _slots.size())
            grow();
        return group;
    }
    std::size_t size() const { return groups.size(); }
    Sum &sum(std::uint32_t group, std::size_t at) { return _sums[group * _width + at]; }
    const Sum &sum(std::uint32_t group, std::size_t at) const { return _sums[group * _width + at]; }

    std::vector<Group> groups;

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu;
    struct Slot
    {
        std::uint32_t group = kEmpty;
        std::uint32_t tag = 0;
    };
    static std::uint64_t hashOf(const GroupKey &key)
    {
        std::uint64_t hash = 0x9e3779b97f4a7c15ull;
        for (const std::uint32_t part : key) {
            hash = (hash ^ part) * 0xff51afd7ed558ccdull;
            hash ^= hash >> 32;
        }
        return hash;
    }
    void grow()
    {
        _slots.assign(_slots.size() * 2, Slot {});
        for (std::uint32_t group = 0; group < groups.size(); ++group) {
            const std::uint64_t hash = hashOf(groups[group].key);
            std::size_t slot = std::size_t(hash) & (_slots.size() - 1);
            while (_slots[slot].group != kEmpty)
                slot = (slot + 1) & (_slots.size() - 1);
            _slots[slot] = { group, std::uint32_t(hash >> 32) };
        }
    }

    std::size_t _width;
    std::vector<Sum> _sums;
    std::vector<Slot> _slots;
};

// Which bills a slab group has counted, past the last one.
struct BillOfGroup
{
    std::uint32_t group;
    qint64 bill;
    bool operator==(const BillOfGroup &other) const { return group == other.group && bill == other.bill; }
};
struct BillOfGroupHash
{
    std::size_t operator()(const BillOfGroup &key) const
    {
        return std::hash<qint64>()(key.bill) * 31 + std::hash<std::uint32_t>()(key.group);
    }
};

// What a line brings to the tables, each value one of the tables' own expressions of the
// line's columns (by its place in linesTable() and slabsTable()).
enum class LineValue : unsigned char {
    ProductId,
    Unit,
    Cost,
    Quantity,
    Revenue,
    Stock,
    Loose,
    Rate,
    Taxable,
    TaxPaise,
    TotalPaise,
    CgstPaise,
    SgstPaise,
    UtgstPaise,
    IgstPaise,
    UnsplitPaise,
    HalfPaise,
};

// The line expressions of the tables, each with the value it stands for.
std::vector<std::pair<QString, LineValue>> lineExpressions(const QString &line, const QString &bill)
{
    std::vector<std::pair<QString, LineValue>> known;
    const auto add = [&](const QString &expression, LineValue value) {
        known.push_back({ fill(expression, line, bill), value });
    };
    for (const Period period : { Period::Month, Period::Year }) {
        const Table lines = linesTable(period);
        add(lines.key[0], LineValue::ProductId);
        add(lines.key[1], LineValue::Unit);
        add(lines.key[2], LineValue::Cost);
        const LineValue sums[] = { LineValue::Quantity, LineValue::Revenue, LineValue::Stock, LineValue::Loose };
        for (std::size_t at = 0; at < std::size(sums); ++at)
            add(lines.single[at + 1], sums[at]);
        const Table slabs = slabsTable(period);
        add(slabs.key[0], LineValue::Rate);
        const LineValue amounts[] = { LineValue::Taxable, LineValue::TaxPaise, LineValue::TotalPaise,
            LineValue::CgstPaise, LineValue::SgstPaise, LineValue::UtgstPaise, LineValue::IgstPaise,
            LineValue::UnsplitPaise, LineValue::HalfPaise };
        for (std::size_t at = 0; at < std::size(amounts); ++at)
            add(slabs.single[at + 2], amounts[at]);
    }
    return known;
}

// The values of one line (its columns read as kLineColumns lists them), worked out here
// as SQLite works out the tables' expressions: a NULL operand, a NaN or a division by
// zero gives NULL, COALESCE's 0 is the integer 0, money in paise is rounded as ROUND
// rounds to a whole number, and the rate is rounded by ROUND itself (once per value).
// Follows only lines whose summed columns hold reals or NULL, whose flag is a number or
// NULL, and whose paise stay within 2^52: work() is false for any other line.
class LineValues
{
public:
    using Cell = sqlite::Statement::Cell;
    using Type = sqlite::Statement::ColumnType;

    LineValues(sqlite::Database &db, const sqlite::ConnectionHold &hold)
        : _round(db.prepare(QStringLiteral("SELECT ROUND(?1, 1)")))
        , _hold(hold)
    { }

    bool work(const sqlite::Statement &line, const sqlite::ConnectionHold &hold)
    {
        _odd = false;
        const std::optional<double> quantity = real(line.cell(4, hold));
        const std::optional<double> price = real(line.cell(5, hold));
        const std::optional<double> discount = real(line.cell(6, hold));
        const std::optional<double> stock = real(line.cell(7, hold));
        const std::optional<double> rate = real(line.cell(8, hold));
        const std::optional<double> taxableAmount = real(line.cell(9, hold));
        const std::optional<double> tax = real(line.cell(10, hold));
        const Cell inclusiveCell = line.cell(11, hold);
        const std::optional<double> parts[] = { real(line.cell(12, hold)), real(line.cell(13, hold)),
            real(line.cell(14, hold)), real(line.cell(15, hold)) };
        const std::optional<double> lineTotal = real(line.cell(16, hold));
        if (inclusiveCell.type == Type::Text || inclusiveCell.type == Type::Blob)
            return false;
        if (_odd)
            return false;

        set(LineValue::ProductId, line.cell(1, hold));
        const Cell unit = line.cell(2, hold);
        set(LineValue::Unit, unit.type == Type::Null ? Cell { Type::Text, 0, 0, QByteArrayView("") } : unit);
        const Cell cost = line.cell(3, hold);
        set(LineValue::Cost, cost.type == Type::Null ? Cell { Type::Integer, 0, 0, {} } : cost);

        const std::optional<double> revenue = minus(times(quantity, price), discount.value_or(0));
        set(LineValue::Quantity, zeroed(quantity));
        set(LineValue::Revenue, zeroed(revenue));
        set(LineValue::Stock, zeroed(stock));
        set(LineValue::Loose, zeroed(stock ? std::nullopt : quantity));

        const double rounded = roundedRate(rate.value_or(0));
        set(LineValue::Rate, Cell { Type::Real, 0, rounded, {} });
        const double rateOrZero = rate.value_or(0);
        const std::optional<double> gross = minus(times(quantity.value_or(0), price.value_or(0)), discount.value_or(0));
        std::optional<double> taxable;
        if (taxableAmount)
            taxable = taxableAmount;
        else if (rounded > 0 && tax.value_or(0) > 0)
            taxable = divided(tax.value_or(0), rateOrZero / 100.0);
        else if (isOne(inclusiveCell) && rateOrZero > 0)
            taxable = divided(gross, 1 + rateOrZero / 100.0);
        else
            taxable = gross;
        set(LineValue::Taxable, zeroed(taxable));

        const qint64 taxPaise = paise(tax.value_or(0));
        set(LineValue::TaxPaise, whole(taxPaise));
        set(LineValue::TotalPaise, whole(paise(lineTotal.value_or(0))));
        bool split = false;
        const LineValue splits[]
            = { LineValue::CgstPaise, LineValue::SgstPaise, LineValue::UtgstPaise, LineValue::IgstPaise };
        for (std::size_t at = 0; at < std::size(parts); ++at) {
            const bool positive = parts[at] && *parts[at] > 0;
            split = split || positive;
            set(splits[at], whole(positive ? paise(*parts[at]) : 0));
        }
        set(LineValue::UnsplitPaise, whole(split ? 0 : taxPaise));
        set(LineValue::HalfPaise, whole(split ? 0 : taxPaise >= 0 ? (taxPaise + 1) / 2 : -((1 - taxPaise) / 2)));
        return !_odd;
    }

    const Cell &value(LineValue which) const { return _values[std::size_t(which)]; }

private:
    static Cell whole(qint64 value) { return { Type::Integer, value, double(value), {} }; }
    static Cell zeroed(std::optional<double> value) { return { Type::Real, 0, 0.0 + value.value_or(0), {} }; }
    static bool isOne(const Cell &cell)
    {
        return (cell.type == Type::Integer && cell.integer == 1) || (cell.type == Type::Real && cell.real == 1.0);
    }
    // A summed column's value: a real or none; anything else is not followed here.
    std::optional<double> real(const Cell &cell)
    {
        if (cell.type == Type::Null)
            return std::nullopt;
        if (cell.type != Type::Real)
            _odd = true;
        return cell.real;
    }
    static std::optional<double> result(double value)
    {
        return std::isnan(value) ? std::nullopt : std::optional<double>(value);
    }
    static std::optional<double> times(std::optional<double> a, std::optional<double> b)
    {
        if (!a || !b)
            return std::nullopt;
        // Kept apart from what follows: a fused multiply-add rounds once.
        const volatile double product = *a * *b;
        return result(product);
    }
    static std::optional<double> minus(std::optional<double> a, double b) { return a ? result(*a - b) : std::nullopt; }
    static std::optional<double> divided(std::optional<double> a, double b)
    {
        if (!a || b == 0)
            return std::nullopt;
        return result(*a / b);
    }
    // As CAST(ROUND(x * 100.0 + x * 100.0 / 2^50) AS INTEGER); paise past 2^52, which
    // ROUND leaves as they are, are not followed here.
    qint64 paise(double rupees)
    {
        const volatile double hundredfold = rupees * 100.0;
        const double nudged = hundredfold + hundredfold / 1125899906842624.0;
        if (!(std::fabs(nudged) <= 4503599627370496.0)) {
            _odd = true;
            return 0;
        }
        return nudged < 0 ? -qint64(-nudged + 0.5) : qint64(nudged + 0.5);
    }
    double roundedRate(double rate)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &rate, sizeof bits);
        const auto [found, isNew] = _rates.try_emplace(bits, 0.0);
        if (isNew) {
            _round.bindReal(1, rate);
            _round.step();
            found->second = _round.cell(0, _hold).real;
            _round.reset();
        }
        return found->second;
    }
    void set(LineValue which, const Cell &cell) { _values[std::size_t(which)] = cell; }

    sqlite::Statement _round;
    const sqlite::ConnectionHold &_hold;
    std::unordered_map<std::uint64_t, double> _rates;
    std::array<Cell, std::size_t(LineValue::HalfPaise) + 1> _values {};
    bool _odd = false;
};

// The grouping's lines read here rather than through one statement that works out every
// value: the counted bills once, their key values by SQLite, then each line's own columns,
// its values worked out by LineValues. Fills `cells` and `numbers` for each line and calls
// `add`. Answers none, having possibly added some lines, when a line or the tables'
// expressions are not followed here; else what `add` last answered.
template<typename Add>
std::optional<bool> groupLinesHere(sqlite::Database &db, const sqlite::ConnectionHold &hold,
    const QStringList &selected, const std::vector<bool> &isKey, std::vector<Interned> &interned,
    std::vector<sqlite::Statement::Cell> &cells, std::vector<std::uint32_t> &numbers, Add add)
{
    using Type = sqlite::Statement::ColumnType;
    const QString line = QStringLiteral("ii");
    const QString bill = QStringLiteral("i");
    const std::vector<std::pair<QString, LineValue>> known = lineExpressions(line, bill);
    // Per column: the line value it is, or none for a key value of the bill.
    std::vector<std::optional<LineValue>> lineValue(std::size_t(selected.size()));
    QStringList billColumns { QStringLiteral("i.id") };
    std::vector<std::size_t> billKeys;
    for (qsizetype at = 1; at < selected.size(); ++at) {
        const QString &expression = selected[at];
        if (expression.contains(QLatin1String("ii."))) {
            const auto found = std::find_if(
                known.begin(), known.end(), [&expression](const auto &entry) { return entry.first == expression; });
            if (found == known.end())
                return std::nullopt;
            lineValue[std::size_t(at)] = found->second;
        } else {
            if (!isKey[std::size_t(at)])
                return std::nullopt;
            billKeys.push_back(std::size_t(at));
            billColumns.append(expression);
        }
    }

    // The counted bills by the class and bytes of their id: their row and key numbers.
    struct CountedBill
    {
        qint64 row;
        std::vector<std::uint32_t> keys; // as billKeys lists them
    };
    std::unordered_map<std::string, CountedBill> bills;
    std::string id;
    const auto classed = [&id](const sqlite::Statement::Cell &cell) {
        id.assign(1, cell.type == Type::Text ? 't' : 'b');
        id.append(cell.bytes.data(), std::size_t(cell.bytes.size()));
    };
    {
        sqlite::Statement rows = db.prepare(QStringLiteral("SELECT i.rowid, ") + billColumns.join(QStringLiteral(", "))
            + QStringLiteral(" FROM invoices i WHERE ") + counted(bill));
        while (rows.step()) {
            const sqlite::Statement::Cell billId = rows.cell(1, hold);
            if (billId.type == Type::Null)
                continue; // joins no line
            if (billId.type != Type::Text && billId.type != Type::Blob)
                return std::nullopt;
            CountedBill entry { rows.cell(0, hold).integer, {} };
            for (std::size_t at = 0; at < billKeys.size(); ++at)
                entry.keys.push_back(interned[billKeys[at]].numberOf(rows.cell(int(at) + 2, hold)));
            classed(billId);
            if (!bills.try_emplace(id, std::move(entry)).second)
                return std::nullopt; // ids the join could match twice
        }
    }

    LineValues values(db, hold);
    QStringList columns;
    for (const char *column : kLineColumns)
        columns.append(QLatin1String(column));
    sqlite::Statement lines = db.prepare(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM invoice_items NOT INDEXED"));
    bool worked = true;
    while (lines.step()) {
        const sqlite::Statement::Cell billId = lines.cell(0, hold);
        if (billId.type == Type::Null)
            continue;
        if (billId.type != Type::Text && billId.type != Type::Blob)
            return std::nullopt;
        classed(billId);
        const auto found = bills.find(id);
        if (found == bills.end())
            continue; // a bill not counted, or none
        if (!values.work(lines, hold))
            return std::nullopt;
        const CountedBill &lineBill = found->second;
        cells[0] = { Type::Integer, lineBill.row, double(lineBill.row), {} };
        for (std::size_t at = 0; at < billKeys.size(); ++at)
            numbers[billKeys[at]] = lineBill.keys[at];
        for (std::size_t at = 1; at < cells.size(); ++at) {
            if (!lineValue[at])
                continue;
            cells[at] = values.value(*lineValue[at]);
            if (isKey[at])
                numbers[at] = interned[at].numberOf(cells[at]);
        }
        worked = add();
        if (!worked)
            break;
    }
    return worked;
}

// The grouping of the four tables done in memory, for what sorting every line four times
// costs when the lines are many. The lines' values are the tables' own expressions for one
// line: worked out here from each line's columns (groupLinesHere), or where a line is not
// followed there, by one statement that reads each counted line joined to its bill. Each
// key value is numbered within its column, the groups are found by those numbers and
// summed here, and written in key order. A bill is told apart by its row (its
// id is the table's key), so a slab counts each bill once however its lines lie.
// Writes nothing and answers false for what it does not follow: text or a BLOB in a
// summed value, or an integer sum past 64 bits (SUM would fail).
bool fillByGrouping(sqlite::Database &db)
{
    using Type = sqlite::Statement::ColumnType;
    const QString line = QStringLiteral("ii");
    const QString bill = QStringLiteral("i");
    QStringList selected { QStringLiteral("i.rowid") };
    const auto columnOf = [&selected](const QString &expression) {
        qsizetype at = selected.indexOf(expression);
        if (at < 0) {
            at = selected.size();
            selected.append(expression);
        }
        return int(at);
    };
    // Per table: the columns of its key, and of each value after the key (-1 for the
    // count of lines, -2 for the count of bills).
    struct Plan
    {
        const Table *table;
        std::vector<int> key;
        std::vector<int> values;
        Groups groups;
        // The (group, bill) pairs a slab table has counted; group numbers are its own.
        std::unordered_set<BillOfGroup, BillOfGroupHash> billsCounted;
    };
    std::vector<Plan> plans;
    for (const Table &table : tables()) {
        Plan plan { &table, {}, {}, Groups(table.columns.size()), {} };
        for (const QString &part : keyOf(table, line, bill))
            plan.key.push_back(columnOf(part));
        Q_ASSERT(plan.key.size() <= kMostKeys);
        for (std::size_t at = 0; at < table.columns.size(); ++at) {
            if (table.columns[at] == QLatin1String("lines"))
                plan.values.push_back(-1);
            else if (table.columns[at] == QLatin1String("bills"))
                plan.values.push_back(-2);
            else
                plan.values.push_back(columnOf(fill(table.single[at], line, bill)));
        }
        plans.push_back(std::move(plan));
    }
    // Every column that is part of a key, numbered once per line whatever the tables
    // sharing it.
    std::vector<bool> isKey(std::size_t(selected.size()), false);
    for (const Plan &plan : plans) {
        for (const int column : plan.key)
            isKey[std::size_t(column)] = true;
    }
    std::vector<Interned> interned(std::size_t(selected.size()));
    std::vector<sqlite::Statement::Cell> cells(std::size_t(selected.size()));
    std::vector<std::uint32_t> numbers(std::size_t(selected.size()), 0);
    // The line in `cells` (its key values numbered in `numbers`) added to every table;
    // false for a sum that cannot be followed.
    const auto add = [&]() {
        const qint64 billRow = cells[0].integer;
        for (Plan &plan : plans) {
            GroupKey key {};
            for (std::size_t at = 0; at < plan.key.size(); ++at)
                key[at] = numbers[std::size_t(plan.key[at])];
            const std::uint32_t group = plan.groups.find(key);
            Groups::Group &counts = plan.groups.groups[group];
            ++counts.lines;
            for (std::size_t at = 0; at < plan.values.size(); ++at) {
                const int column = plan.values[at];
                if (column == -2) {
                    if ((!counts.anyBill || counts.lastBill != billRow)
                        && plan.billsCounted.insert({ group, billRow }).second)
                        ++counts.bills;
                    counts.anyBill = true;
                    counts.lastBill = billRow;
                    continue;
                }
                if (column < 0)
                    continue;
                const sqlite::Statement::Cell &cell = cells[std::size_t(column)];
                Sum &sum = plan.groups.sum(group, at);
                if (cell.type == Type::Integer) {
                    if (__builtin_add_overflow(sum.whole, cell.integer, &sum.whole))
                        return false;
                } else if (cell.type == Type::Real) {
                    sum.real += cell.real;
                    sum.approximate = true;
                } else if (cell.type != Type::Null) {
                    return false;
                }
            }
        }
        return true;
    };

    {
        QMutexLocker lock(&db.lock());
        const sqlite::ConnectionHold hold(db);
        const std::optional<bool> worked = groupLinesHere(db, hold, selected, isKey, interned, cells, numbers, add);
        if (worked && !*worked)
            return false;
        if (!worked) {
            // Some line's values are left to SQLite's own expressions: the grouping starts again.
            for (Plan &plan : plans) {
                plan.groups = Groups(plan.table->columns.size());
                plan.billsCounted.clear();
            }
            interned.assign(interned.size(), Interned());
            sqlite::Statement lines = db.prepare(QStringLiteral("SELECT ") + selected.join(QStringLiteral(", "))
                + QStringLiteral(" FROM invoice_items ii NOT INDEXED JOIN invoices i ON i.id = ii.invoice_id WHERE ")
                + counted(bill));
            while (lines.step()) {
                for (std::size_t at = 0; at < cells.size(); ++at) {
                    cells[at] = lines.cell(int(at), hold);
                    if (isKey[at])
                        numbers[at] = interned[at].numberOf(cells[at]);
                }
                if (!add())
                    return false;
            }
        }
    }

    std::vector<std::vector<std::uint32_t>> ranks(interned.size());
    for (std::size_t at = 0; at < interned.size(); ++at) {
        if (isKey[at])
            ranks[at] = interned[at].ranks();
    }
    for (Plan &plan : plans) {
        const Table &table = *plan.table;
        const Groups &groups = plan.groups;
        // In SQLite's order of the keys, so that every row goes in after the one before.
        std::vector<GroupKey> ranked(groups.size());
        for (std::uint32_t group = 0; group < groups.size(); ++group) {
            for (std::size_t at = 0; at < plan.key.size(); ++at)
                ranked[group][at] = ranks[std::size_t(plan.key[at])][groups.groups[group].key[at]];
        }
        std::vector<std::uint32_t> ordered(groups.size());
        for (std::uint32_t group = 0; group < ordered.size(); ++group)
            ordered[group] = group;
        std::sort(ordered.begin(), ordered.end(),
            [&ranked](std::uint32_t a, std::uint32_t b) { return ranked[a] < ranked[b]; });
        const QStringList columns = columnsOf(table);
        QStringList marks;
        for (int at = 0; at < int(columns.size()); ++at)
            marks.append(QStringLiteral("?"));
        sqlite::Statement insert = db.prepare(QStringLiteral("INSERT INTO ") + QLatin1String(table.name)
            + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (const std::uint32_t group : ordered) {
            int position = 0;
            for (std::size_t at = 0; at < plan.key.size(); ++at) {
                ++position;
                const KeyValue &value = interned[std::size_t(plan.key[at])].value(groups.groups[group].key[at]);
                const QByteArrayView bytes(value.bytes.data(), qsizetype(value.bytes.size()));
                switch (value.type) {
                case Type::Null:
                    insert.bindNull(position);
                    break;
                case Type::Integer:
                    insert.bindInteger(position, value.integer);
                    break;
                case Type::Real:
                    insert.bindReal(position, value.real);
                    break;
                case Type::Text:
                    insert.bindTextView(position, bytes);
                    break;
                case Type::Blob:
                    insert.bindBlobView(position, bytes);
                    break;
                }
            }
            for (std::size_t at = 0; at < plan.values.size(); ++at) {
                ++position;
                const Sum &sum = groups.sum(group, at);
                if (plan.values[at] == -1)
                    insert.bindInteger(position, groups.groups[group].lines);
                else if (plan.values[at] == -2)
                    insert.bindInteger(position, groups.groups[group].bills);
                else if (sum.approximate)
                    insert.bindReal(position, double(sum.whole) + sum.real);
                else
                    insert.bindInteger(position, sum.whole);
            }
            insert.step();
            insert.reset();
        }
    }
    return true;
}

} // namespace

QString billAdded(const QString &bill)
{
    QString body;
    for (const Table &table : tables())
        body += billStatement(table, bill, {});
    return body;
}

bool exists(sqlite::Database &db)
{
    for (const Table &table : tables()) {
        if (!db.tableExists(QLatin1String(table.name)))
            return false;
    }
    return true;
}

bool isKept(sqlite::Database &db)
{
    return exists(db) && kept_totals::countMade(db, triggers()) == int(kept_totals::names(triggers()).size())
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name = "
                                    "'sale_totals_bill_added'"))
               .toInt()
        == 1
        && !kept_totals::filling(db);
}

void createTables(sqlite::Database &db)
{
    for (const Table &table : tables())
        db.exec(QString::fromLatin1(table.key.size() == 3 ? kCreateLines : kCreateSlabs)
                    .replace(QLatin1String("%T"), QLatin1String(table.name))
                    .replace(QLatin1String("%P"), periodColumn(table.period)));
}

void fill(sqlite::Database &db)
{
    for (const Table &table : tables())
        db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table.name));
    if (fillByGrouping(db))
        return;
    for (const Table &table : tables())
        db.exec(QStringLiteral("INSERT INTO ") + QLatin1String(table.name) + QStringLiteral(" (")
            + columnsOf(table).join(QStringLiteral(", ")) + QStringLiteral(") ") + recomputed(table));
}

void addBills(sqlite::Database &db, const QString &bills)
{
    for (const Table &table : tables())
        db.exec(QStringLiteral("INSERT INTO ") + QLatin1String(table.name) + QStringLiteral(" (")
            + columnsOf(table).join(QStringLiteral(", ")) + QStringLiteral(") ") + recomputed(table, bills)
            + kept_totals::addOnConflict(keyColumns(table), QStringList(table.columns.begin(), table.columns.end())));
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
    qint64 count = 0;
    for (const Table &table : tables()) {
        const QStringList columns = columnsOf(table);
        const int keys = int(keyColumns(table).size());
        QStringList same;
        for (int at = 0; at < int(columns.size()); ++at) {
            const QString &column = columns[at];
            same.append(at < keys ? QStringLiteral("a.%1 IS b.%1").arg(column)
                                  : QStringLiteral("ABS(a.%1 - b.%1) <= 1e-6 * (1 + ABS(b.%1))").arg(column));
        }
        const QString kept = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + QLatin1String(table.name);
        const QString match = same.join(QStringLiteral(" AND "));
        count += db.scalar(QStringLiteral("WITH k AS (") + kept + QStringLiteral("), f (")
                       + columns.join(QStringLiteral(", ")) + QStringLiteral(") AS (") + recomputed(table)
                       + QStringLiteral(") SELECT (SELECT COUNT(*) FROM k a WHERE NOT EXISTS (SELECT 1 FROM f b "
                                        "WHERE ")
                       + match
                       + QStringLiteral(")) + (SELECT COUNT(*) FROM f a WHERE NOT EXISTS (SELECT 1 FROM k b "
                                        "WHERE ")
                       + match + QStringLiteral("))"))
                     .toLongLong();
    }
    return count;
}

QString periodsSql(Period period, const QString &from, const QString &before, QVariantList &values)
{
    const QString first = period == Period::Month ? QStringLiteral("-01") : QStringLiteral("-01-01");
    values << from << before << QString(from + first) << QString(before + first);
    return QStringLiteral(" AND ((whole = 1 AND %1 >= ? AND %1 < ?) OR (whole = 0 AND %1 >= ? AND %1 < ?))")
        .arg(periodColumn(period));
}

QString linesTableOf(Period period)
{
    return QLatin1String(linesTable(period).name);
}

QString slabsTableOf(Period period)
{
    return QLatin1String(slabsTable(period).name);
}

} // namespace tarvello::sale_totals_months
