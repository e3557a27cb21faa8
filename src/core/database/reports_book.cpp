// Report queries: day book, reridar sheet, profit and loss, finance page, month
// comparison, GST slabs, item profitability and receivable ageing.
//
// Money read from stored columns is summed in whole paise, so the figures are exact to
// the paisa however many rows they cover; computed amounts (quantity times price) are
// summed as reals and rounded to the paisa once, at the end.
#include "core/database/reports_book.h"
#include "core/models/opening_payments.h"

#include "core/database/database_helper.h"
#include "core/database/posted_invoice.h"
#include "core/database/sale_totals.h"
#include "core/database/sale_totals_days.h"
#include "core/database/sale_totals_months.h"
#include "core/database/sale_totals_states.h"
#include "core/utils/indian_gst_utils.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"
#include "core/utils/stored_date_parts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace tarvello::books {

namespace {

// SUM of a money column in whole paise.
QString paise(const QString &column)
{
    return QStringLiteral("SUM(CAST(ROUND(COALESCE(%1, 0) * 100) AS INTEGER))").arg(column);
}

double rupees(const QVariant &paiseSum)
{
    return paiseSum.isNull() ? 0.0 : paiseToRupees(paiseSum.toLongLong());
}

double real(const QVariant &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

// Date bounds as stored text. A day runs from its date (so that a date stored without
// a time belongs to it) up to, not including, the next day's date; a bound given alone
// bounds its own side only.
struct DateRange
{
    std::optional<QString> from; // date >= from
    std::optional<QString> before; // date < before
    std::optional<QString> through; // date <= through

    static DateRange of(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
    {
        DateRange range;
        if (from)
            range.from = from->time() == QTime(0, 0) ? isoDateText(from->date()) : isoDateTimeText(*from);
        if (to) {
            // An end of day (23:59:59…) means the whole day, including its last second.
            if (to->time() >= QTime(23, 59, 59))
                range.before = isoDateText(to->date().addDays(1));
            else
                range.through = isoDateTimeText(*to);
        }
        return range;
    }

    static DateRange day(const QDate &date)
    {
        DateRange range;
        range.from = isoDateText(date);
        range.before = isoDateText(date.addDays(1));
        return range;
    }

    // Whole days only: the kept per-day totals answer such a range.
    bool wholeDays() const { return (!from || from->size() == 10) && !through; }

    // " AND <column> >= ? …", with its values appended to `values`.
    QString sql(const QString &column, QVariantList &values) const
    {
        QString clause;
        if (from) {
            clause += QStringLiteral(" AND ") + column + QStringLiteral(" >= ?");
            values.append(*from);
        }
        if (before) {
            clause += QStringLiteral(" AND ") + column + QStringLiteral(" < ?");
            values.append(*before);
        }
        if (through) {
            clause += QStringLiteral(" AND ") + column + QStringLiteral(" <= ?");
            values.append(*through);
        }
        return clause;
    }
};

// Lines are always reached through their invoice (CROSS JOIN keeps that order): walking
// the lines by product instead would read the whole table in random order.

// Posted sales: neither cancelled nor drafts (a null status is no sale either).
const QString kPosted = postedInvoiceCondition(QStringLiteral("i."));
const QString kLiveExpense = QStringLiteral("(e.status IS NULL OR LOWER(e.status) != 'rejected')");

// What the posted bills of the owner within the range billed, in paise.
struct SaleDaySums
{
    qint64 total = 0;
    qint64 taxable = 0;
    qint64 discount = 0;
    qint64 tax = 0;
    qint64 bills = 0;

    void add(const sqlite::Row &row)
    {
        total += row.value(0).toLongLong();
        taxable += row.value(1).toLongLong();
        discount += row.value(2).toLongLong();
        tax += row.value(3).toLongLong();
        bills += row.value(4).toLongLong();
    }
};

// Bills of a range of whole days come from the kept per-day totals, which hold the bills
// dated by text (or not at all); the few dated otherwise are summed from the bills, found
// through the date index (a number sorts before any text, a blob after). Any other range
// sums the bills themselves.
SaleDaySums saleSums(sqlite::Database &db, const QString &userId, const DateRange &range)
{
    const QString sums = QStringLiteral("SUM(CAST(ROUND(COALESCE(i.total_amount, 0) * 100) AS INTEGER)), ")
        + QStringLiteral("SUM(") + sale_totals_days::taxablePaiseOf(QStringLiteral("i"))
        + QStringLiteral(
            "), SUM(CAST(ROUND(COALESCE(i.discount_amount, 0) * 100) AS INTEGER)), "
            "SUM(CAST(ROUND(COALESCE(i.tax_amount, 0) * 100) AS INTEGER)), COUNT(*) FROM invoices i WHERE ")
        + ownerFilter(QStringLiteral("i.")) + QStringLiteral(" AND ") + kPosted;
    SaleDaySums result;
    // Whole days up to a time of day (a month to now): the days before it from the kept
    // totals, its own day from the bills.
    if ((!range.from || range.from->size() == 10) && range.through && !range.before && sale_totals_days::isKept(db)) {
        const std::optional<QDateTime> end = parseIsoDateTime(*range.through);
        const QString lastDay = end ? isoDateText(end->date()) : QString();
        if (lastDay.size() == 10 && range.through->startsWith(lastDay) && (!range.from || *range.from < lastDay)) {
            DateRange days;
            days.from = range.from;
            days.before = lastDay;
            DateRange edge;
            edge.from = lastDay;
            edge.through = range.through;
            result = saleSums(db, userId, days);
            const SaleDaySums rest = saleSums(db, userId, edge);
            result.total += rest.total;
            result.taxable += rest.taxable;
            result.discount += rest.discount;
            result.tax += rest.tax;
            result.bills += rest.bills;
            return result;
        }
    }
    if (!range.wholeDays() || !sale_totals_days::isKept(db)) {
        QVariantList values { userId };
        result.add(
            db.select(QStringLiteral("SELECT ") + sums + range.sql(QStringLiteral("i.date"), values), values).front());
        return result;
    }
    QVariantList values { userId };
    QString kept = QStringLiteral("SELECT SUM(total_paise), SUM(taxable_paise), SUM(discount_paise), SUM(tax_paise), "
                                  "SUM(bills) FROM sale_totals_days WHERE (user_id = ? OR user_id = "
                                  "'local_default_user')");
    if (range.from || range.before)
        kept += QStringLiteral(" AND typeof(day) = 'text'") + range.sql(QStringLiteral("day"), values);
    result.add(db.select(kept, values).front());
    for (const char *otherwise : { " AND i.date < ''", " AND i.date >= X''" }) {
        QVariantList residue { userId };
        result.add(db.select(QStringLiteral("SELECT ") + sums + QLatin1String(otherwise)
                             + range.sql(QStringLiteral("i.date"), residue),
                         residue)
                       .front());
    }
    return result;
}

// Sold lines summed per product, line unit and stored cost, before any product is read:
// every cost rule below is linear in the quantity, so a group costs what its lines cost
// together, and each product row is read once per group instead of once per line.
// Groups follow the unit as stored (sorting by its lowered form is much slower); units
// that differ only in case or spaces make separate groups with the same `lu`, which add up alike.
// Takes the invoice filter (after WHERE) as %1.
const QString kLineGroups = QStringLiteral(
    "SELECT ii.product_id AS product_id, LOWER(TRIM(COALESCE(ii.unit, ''))) AS lu, "
    "ii.purchase_price_snapshot AS snap, SUM(ii.quantity) AS q, "
    "SUM(ii.quantity * ii.unit_price - COALESCE(ii.discount_amount, 0)) AS revenue, "
    "SUM(ii.stock_quantity) AS stock_q, SUM(CASE WHEN ii.stock_quantity IS NULL THEN ii.quantity END) AS loose_q "
    "FROM invoices i CROSS JOIN invoice_items ii ON ii.invoice_id = i.id WHERE %1 "
    "GROUP BY ii.product_id, ii.unit, snap");

// The years and months a range of dates holds whole, for the kept per-period totals, and
// the days at its edges, which the lines answer. Only a range bounded on both sides (and by
// dates the program writes) is split; any other is read from the lines whole.
struct KeptPeriods
{
    sale_totals_months::Period period;
    QString from; // "yyyy-MM" or "yyyy", the first whole period
    QString before; // the period after the last whole one
};
struct MonthSpan
{
    std::vector<KeptPeriods> kept;
    DateRange lower; // from the range's start to the first whole month
    DateRange upper; // from the end of the last whole month to the range's end
};

bool emptyRange(const DateRange &range)
{
    return range.from && range.before && !range.through && *range.from >= *range.before;
}

std::optional<MonthSpan> monthSpan(sqlite::Database &db, const DateRange &range)
{
    using sale_totals_months::Period;
    const std::optional<QString> &end = range.before ? range.before : range.through;
    if (!range.from || !end || (range.before && range.through))
        return std::nullopt;
    const QDate startDay = QDate::fromString(range.from->left(10), Qt::ISODate);
    const QDate endDay = QDate::fromString(end->left(10), Qt::ISODate);
    if (!startDay.isValid() || !endDay.isValid())
        return std::nullopt;
    QDate first(startDay.year(), startDay.month(), 1);
    if (isoDateText(first) < *range.from)
        first = first.addMonths(1);
    const QDate last(endDay.year(), endDay.month(), 1);
    const QString firstText = isoDateText(first);
    const QString lastText = isoDateText(last);
    if (firstText.size() != 10 || lastText.size() != 10 || firstText >= lastText || firstText < *range.from
        || lastText > *end || !sale_totals_months::isKept(db))
        return std::nullopt;
    MonthSpan span;
    // Whole years from the first January on or after the first whole month to the last
    // January on or before the end of the last; the months either side.
    const QDate firstYear(first.month() == 1 ? first.year() : first.year() + 1, 1, 1);
    const QDate lastYear(last.year(), 1, 1);
    const auto months = [&span](const QDate &from, const QDate &before) {
        if (from < before)
            span.kept.push_back({ Period::Month, isoDateText(from).left(7), isoDateText(before).left(7) });
    };
    if (firstYear < lastYear) {
        months(first, firstYear);
        span.kept.push_back({ Period::Year, isoDateText(firstYear).left(4), isoDateText(lastYear).left(4) });
        months(lastYear, last);
    } else {
        months(first, last);
    }
    span.lower.from = range.from;
    span.lower.before = firstText;
    span.upper.from = lastText;
    span.upper.before = range.before;
    span.upper.through = range.through;
    return span;
}

// The sold lines of the owner's posted bills within `range`, in groups of kLineGroups'
// columns: the whole months from the kept per-month totals, the edges from the lines.
QString rangedLineGroups(sqlite::Database &db, const QString &userId, const DateRange &range, QVariantList &values)
{
    const auto linesOf = [&](const DateRange &part) {
        values.append(userId);
        const QString filter = ownerFilter(QStringLiteral("i.")) + QStringLiteral(" AND ") + kPosted;
        return kLineGroups.arg(filter + part.sql(QStringLiteral("i.date"), values));
    };
    const std::optional<MonthSpan> span = monthSpan(db, range);
    if (!span)
        return linesOf(range);
    QStringList parts;
    for (const KeptPeriods &kept : span->kept) {
        values.append(userId);
        parts.append(QStringLiteral("SELECT product_id, LOWER(TRIM(unit)) AS lu, cost AS snap, quantity AS q, revenue, "
                                    "stock_quantity AS stock_q, loose_quantity AS loose_q FROM ")
            + sale_totals_months::linesTableOf(kept.period)
            + QStringLiteral(" WHERE (user_id = ? OR user_id = 'local_default_user')")
            + sale_totals_months::periodsSql(kept.period, kept.from, kept.before, values));
    }
    QString sql = parts.join(QStringLiteral(" UNION ALL "));
    for (const DateRange *edge : { &span->lower, &span->upper }) {
        if (!emptyRange(*edge))
            sql += QStringLiteral(" UNION ALL ") + linesOf(*edge);
    }
    return sql;
}

// A month to a moment within it (this month to now): the whole month from the kept
// per-month totals, less the lines dated after the moment, which are few or none (bills are
// dated when they are made), when they are fewer than the bills up to it.
std::optional<QString> monthToDateLineGroups(
    sqlite::Database &db, const QString &userId, const DateRange &range, QVariantList &values)
{
    if (!range.from || range.from->size() != 10 || !range.from->endsWith(QLatin1String("-01"))
        || (range.before && range.through) || (!range.before && !range.through))
        return std::nullopt;
    const QDate start = QDate::fromString(*range.from, Qt::ISODate);
    if (!start.isValid() || isoDateText(start) != *range.from)
        return std::nullopt;
    const QString next = isoDateText(start.addMonths(1));
    const QString &end = range.before ? *range.before : *range.through;
    if (end < *range.from || end >= next || !sale_totals_months::isKept(db))
        return std::nullopt;
    // After the range: from its end (left out when the end is "before") to the next month.
    const QString after
        = range.before ? QStringLiteral("i.date >= ? AND i.date < ?") : QStringLiteral("i.date > ? AND i.date < ?");
    const qint64 later
        = db.scalar(QStringLiteral("SELECT COUNT(*) FROM invoices i WHERE ") + after, { end, next }).toLongLong();
    QVariantList within;
    const qint64 earlier = db.scalar(QStringLiteral("SELECT COUNT(*) FROM invoices i WHERE 1")
                                     + range.sql(QStringLiteral("i.date"), within),
                                 within)
                               .toLongLong();
    if (later >= earlier)
        return std::nullopt;
    values.append(userId);
    QString sql = QStringLiteral("SELECT product_id, LOWER(TRIM(unit)) AS lu, cost AS snap, quantity AS q, revenue, "
                                 "stock_quantity AS stock_q, loose_quantity AS loose_q FROM ")
        + sale_totals_months::linesTableOf(sale_totals_months::Period::Month)
        + QStringLiteral(" WHERE (user_id = ? OR user_id = 'local_default_user')")
        + sale_totals_months::periodsSql(sale_totals_months::Period::Month, range.from->left(7), next.left(7), values);
    if (later > 0) {
        values.append(userId);
        values.append(end);
        values.append(next);
        sql += QStringLiteral(" UNION ALL SELECT product_id, lu, snap, -q, -revenue, -stock_q, -loose_q FROM (")
            + kLineGroups.arg(
                ownerFilter(QStringLiteral("i.")) + QStringLiteral(" AND ") + kPosted + QStringLiteral(" AND ") + after)
            + QLatin1Char(')');
    }
    return sql;
}

// The cost of a group of sold lines (l) of a product (p), for the statements: sub-unit
// lines (a tablet of a strip) cost their share of the pack, also when the stored cost is
// that of a whole pack.
const QString kLineCost = QStringLiteral(R"(
CASE
  WHEN p.id IS NULL THEN CASE WHEN l.snap > 0 THEN l.q * l.snap ELSE 0 END
  WHEN ((TRIM(COALESCE(p.secondary_unit, '')) != '' AND COALESCE(p.conversion_rate, 1.0) > 1.0)
        OR (LOWER(TRIM(COALESCE(p.unit, ''))) IN ('strip', 'strips', 'box')
            AND l.lu IN ('tablet', 'tablets', 'pcs', 'loose')))
   AND (l.lu = LOWER(TRIM(COALESCE(p.secondary_unit, 'tablet')))
        OR instr(l.lu, LOWER(TRIM(COALESCE(p.secondary_unit, 'tablet')))) > 0
        OR instr(LOWER(TRIM(COALESCE(p.secondary_unit, 'tablet'))), l.lu) > 0
        OR l.lu IN ('tablet', 'tablets', 'loose'))
  THEN CASE
    WHEN l.snap > 0 THEN
      CASE WHEN l.snap > 1.5 * (CASE WHEN COALESCE(p.purchase_price, 0) > 0 THEN p.purchase_price ELSE l.snap END)
                         / p.conversion_rate
           THEN l.q / p.conversion_rate * l.snap
           ELSE l.q * l.snap END
    ELSE l.q / COALESCE(p.conversion_rate, 1.0) * COALESCE(p.purchase_price, 0) END
  ELSE CASE WHEN l.snap > 0 THEN l.q * l.snap ELSE l.q * COALESCE(p.purchase_price, 0) END
END)");

// The narrower cost rule of the item matrix: only a declared pack makes a sub-unit line.
const QString kSubUnitLine
    = QStringLiteral("(TRIM(COALESCE(p.secondary_unit, '')) != '' AND COALESCE(p.conversion_rate, 1.0) > 1.0 "
                     "AND (l.lu = LOWER(TRIM(p.secondary_unit)) OR instr(l.lu, LOWER(TRIM(p.secondary_unit))) > 0 "
                     "OR instr(LOWER(TRIM(p.secondary_unit)), l.lu) > 0))");

// A product's (p) units in its stock unit, revenue and cost over its groups of sold lines
// (l), by the item matrix's cost rule: only a declared pack makes a sub-unit line.
const QString kItemSums = QStringLiteral(
    "SUM(COALESCE(l.stock_q, 0) + CASE WHEN l.loose_q IS NULL THEN 0 WHEN %1 THEN l.loose_q / p.conversion_rate "
    "ELSE l.loose_q END) AS units, "
    "SUM(l.revenue) AS revenue, "
    "SUM(CASE WHEN %1 THEN "
    "  CASE WHEN l.snap > 0 THEN "
    "    CASE WHEN l.snap > 1.5 * (CASE WHEN COALESCE(p.purchase_price, 0) > 0 "
    "         THEN p.purchase_price ELSE l.snap END) / p.conversion_rate "
    "         THEN l.q / p.conversion_rate * l.snap ELSE l.q * l.snap END "
    "  ELSE l.q / p.conversion_rate * COALESCE(p.purchase_price, 0) END "
    "WHEN l.snap > 0 THEN l.q * l.snap ELSE l.q * COALESCE(p.purchase_price, 0) END) AS cost")
                              .arg(kSubUnitLine);

// A number column as the reports read it: a stored number as it is, text parsed whole
// (anything else 0), NULL 0.
double realAt(const sqlite::Statement &row, int column)
{
    switch (row.columnType(column)) {
    case sqlite::Statement::ColumnType::Integer:
    case sqlite::Statement::ColumnType::Real:
        return row.real(column);
    case sqlite::Statement::ColumnType::Null:
        return 0.0;
    default:
        return row.column(column).toDouble();
    }
}

double margin(double profit, double base)
{
    return base > 0 ? profit / base * 100.0 : 0.0;
}

// Whole days from a stored local date-time to `now`, as msecsTo between the two local times
// gives them (0 for a text that is no date). Each local time asks the system's zone for its
// offset from UTC, which over a long list of bills took most of the report's time; so a
// calendar day that keeps one offset from its start to the next day's start asks once,
// and only a day whose offset changes (a clock change) converts each of its times.
class DaysBefore
{
public:
    explicit DaysBefore(const QDateTime &now)
        : _now(now)
        , _nowUtc(now.toMSecsSinceEpoch())
    { }

    qint64 operator()(const QString &text)
    {
        qint64 msecs = 0;
        std::optional<qint64> offset;
        if (const auto parts = storedParts(text); parts && (offset = dayOffset(parts->first)))
            msecs = _nowUtc - (QDateTime(parts->first, parts->second, Qt::UTC).toMSecsSinceEpoch() - *offset);
        else if (const auto date = parseIsoDateTime(text))
            msecs = date->msecsTo(_now);
        return msecs / (24LL * 60 * 60 * 1000);
    }

private:
    // The date and time of the stored forms when they name a real day and time; anything
    // else goes to the general reader.
    static std::optional<std::pair<QDate, QTime>> storedParts(const QString &text)
    {
        const auto parts = storedDateParts(text);
        if (!parts || !*parts)
            return std::nullopt;
        return **parts;
    }

    // The day's offset from UTC in milliseconds when it keeps one all day.
    std::optional<qint64> dayOffset(const QDate &date)
    {
        if (date != _day) {
            _day = date;
            const int start = QDateTime(date, QTime(0, 0)).offsetFromUtc();
            const int end = QDateTime(date.addDays(1), QTime(0, 0)).offsetFromUtc();
            _offset = start == end ? std::optional<qint64>(qint64(start) * 1000) : std::nullopt;
        }
        return _offset;
    }

    QDateTime _now;
    qint64 _nowUtc;
    QDate _day;
    std::optional<qint64> _offset;
};

} // namespace

double growthPct(double current, double previous)
{
    // Against the base's magnitude, so a smaller loss reads as a rise and not a fall.
    return previous != 0.0 ? (current - previous) / std::abs(previous) * 100.0 : 0.0;
}

ItemMatrixQuery allTimeItemMatrixQuery(const QString &userId)
{
    // The kept per-product totals of posted sales (see sale_totals.h) stand for the lines:
    // each kept row is a group of lines of one unit and cost, and every cost rule is linear
    // in the quantity, so the rule applies to the row as to its lines. Products are read in
    // rowid order and each finds its rows by their key, so only the last step sorts; ties
    // keep the rowid order. A product that never sold has no revenue or cost (NULL, read as 0).
    return { QStringLiteral("SELECT p.id, p.name, p.category, p.purchase_price, p.selling_price, p.current_stock, ")
            + kItemSums
            + QStringLiteral(
                ", p.rowid FROM products p LEFT JOIN (SELECT product_id, LOWER(TRIM(unit)) AS lu, cost AS snap, "
                "quantity AS q, net AS revenue, stock_quantity AS stock_q, loose_quantity AS loose_q "
                "FROM sale_totals WHERE user_id = ? OR user_id = 'local_default_user') l ON l.product_id "
                "= p.id WHERE ")
            + ownerScanFilter(QStringLiteral("p."))
            + QStringLiteral(" GROUP BY p.rowid ORDER BY COALESCE(SUM(l.revenue), 0) DESC, p.rowid"),
        { userId, userId } };
}

RowMap ReportsBook::getDayBookReport(const QDateTime &day)
{
    auto &db = _ctx.database();
    const QString userId = _ctx.userId();
    const DateRange range = DateRange::day(day.date());

    QVariantList values { userId };
    const QString invoiceDates = range.sql(QStringLiteral("i.date"), values);
    RowList invoices = rowsToMaps(
        db.select(QStringLiteral("SELECT i.id, i.invoice_number, i.customer_name, i.total_amount, i.paid_amount, "
                                 "i.payment_method, i.date, i.status FROM invoices i WHERE ")
                + ownerFilter(QStringLiteral("i.")) + QStringLiteral(" AND LOWER(i.status) != 'cancelled'")
                + invoiceDates + QStringLiteral(" ORDER BY i.date ASC"),
            values));

    QVariantList expenseValues;
    const QString expenseDates = range.sql(QStringLiteral("e.date"), expenseValues);
    RowList expenses
        = rowsToMaps(db.select(QStringLiteral("SELECT e.id, e.description, e.amount, e.payment_method, e.date, "
                                              "COALESCE(c.name, 'Expense') AS category FROM expenses e "
                                              "LEFT JOIN expense_categories c ON c.id = e.category_id WHERE ")
                + kLiveExpense + expenseDates + QStringLiteral(" ORDER BY e.date ASC"),
            expenseValues));
    QVariantList outValues;
    const QVariant outflow = db.scalar(QStringLiteral("SELECT ") + paise(QStringLiteral("e.amount"))
            + QStringLiteral(" FROM expenses e WHERE ") + kLiveExpense + range.sql(QStringLiteral("e.date"), outValues),
        outValues);

    // Money in is what was received that day, whichever day the bill is dated.
    QVariantList inValues { userId };
    const QVariant inflow = db.scalar(QStringLiteral("SELECT ") + paise(QStringLiteral("pay.amount"))
            + QStringLiteral(" FROM invoice_payments pay LEFT JOIN invoices i ON i.id = pay.invoice_id WHERE ")
            + ownerFilter(QStringLiteral("pay.")) + QStringLiteral(" AND COALESCE(LOWER(i.status), '') != 'cancelled'")
            + range.sql(QStringLiteral("pay.date"), inValues),
        inValues);

    RowMap result = RowMap::object();
    result["date"] = isoDateTimeText(day).toStdString();
    result["invoices"] = JsonMap::array();
    for (auto &row : invoices)
        result["invoices"].push_back(std::move(row));
    result["expenses"] = JsonMap::array();
    for (auto &row : expenses)
        result["expenses"].push_back(std::move(row));
    const double in = rupees(inflow);
    const double out = rupees(outflow);
    result["totalInflow"] = in;
    result["totalOutflow"] = out;
    result["netTarvello"] = roundMoney(in - out);
    return result;
}

RowMap ReportsBook::getTarvelloSheetReport()
{
    auto &db = _ctx.database();
    // Its retained profit is the all-time profit, from the kept per-product totals.
    requireSaleTotals(db);
    const QString userId = _ctx.userId();

    // Every posted bill: from the kept per-state totals when this connection keeps them.
    const auto sales = sale_totals_states::isKept(db)
        ? db.select(QStringLiteral("SELECT SUM(paid_paise), SUM(CASE WHEN LOWER(status) != 'paid' THEN "
                                   "remaining_paise END), SUM(tax_paise) FROM sale_totals_states WHERE user_id = ? "
                                   "OR user_id = 'local_default_user'"),
            { userId })
        : db.select(QStringLiteral("SELECT ") + paise(QStringLiteral("i.paid_amount")) + QStringLiteral(", ")
                + paise(QStringLiteral("CASE WHEN LOWER(i.status) != 'paid' THEN i.remaining_amount END"))
                + QStringLiteral(", ") + paise(QStringLiteral("i.tax_amount"))
                + QStringLiteral(" FROM invoices i WHERE ") + ownerFilter(QStringLiteral("i."))
                + QStringLiteral(" AND ") + kPosted,
            { userId });
    const double paidIn = rupees(sales.front().value(0));
    const double pendingDues = rupees(sales.front().value(1));
    const double gstPayable = rupees(sales.front().value(2));

    // Bills from suppliers: what was paid left the till; what remains is owed.
    const auto bills
        = db.select(QStringLiteral("SELECT ") + paise(QStringLiteral("b.paid_amount")) + QStringLiteral(", ")
                + paise(QStringLiteral("CASE WHEN b.remaining_amount > 0 THEN b.remaining_amount END"))
                + QStringLiteral(" FROM purchases b WHERE ") + ownerFilter(QStringLiteral("b."))
                + QStringLiteral(" AND COALESCE(LOWER(b.status), '') NOT IN ('cancelled', 'draft')"),
            { userId });
    const double paidOut = rupees(bills.front().value(0));
    const double supplierDues = rupees(bills.front().value(1));

    const double expenses = rupees(db.scalar(QStringLiteral("SELECT ") + paise(QStringLiteral("e.amount"))
        + QStringLiteral(" FROM expenses e WHERE ") + kLiveExpense));

    const auto openings = db.select(QStringLiteral("SELECT ")
            + paise(QStringLiteral("CASE WHEN LOWER(type) = 'customer' AND (opening_reridar_type IS NULL "
                                   "OR LOWER(opening_reridar_type) = 'dr') THEN opening_reridar END"))
            + QStringLiteral(", ")
            + paise(QStringLiteral("CASE WHEN LOWER(type) = 'vendor' OR LOWER(opening_reridar_type) = 'cr' "
                                   "THEN opening_reridar END"))
            + QStringLiteral(" FROM contacts WHERE ") + ownerFilter(),
        { userId });
    // Openings stay as entered; what was paid towards them comes off.
    const auto openingPaid = db.select(QStringLiteral("SELECT (SELECT ") + paise(QStringLiteral("amount"))
            + QStringLiteral(" FROM invoice_payments WHERE invoice_id = ?), (SELECT ") + paise(QStringLiteral("amount"))
            + QStringLiteral(" FROM purchase_payments WHERE purchase_id = ?)"),
        { QLatin1String(kOpeningPaymentRef), QLatin1String(kOpeningPaymentRef) });
    const double receivedOnAccount = rupees(openingPaid.front().value(0));
    const double paidOnAccount = rupees(openingPaid.front().value(1));
    const double receivable = roundMoney(pendingDues + rupees(openings.front().value(0)) - receivedOnAccount);
    const double payable = roundMoney(supplierDues + rupees(openings.front().value(1)) - paidOnAccount);
    // Money on account came in or went out as surely as money against a bill: what a
    // customer paid off an opening due moves from the receivables into the till, and what
    // was paid off a supplier's opening leaves it.
    const double cash = std::max(0.0, roundMoney(paidIn + receivedOnAccount - paidOut - paidOnAccount - expenses));

    const double inventory
        = roundMoney(real(db.scalar(QStringLiteral("SELECT SUM(current_stock * purchase_price) FROM products WHERE ")
                + ownerFilter() + QStringLiteral(" AND current_stock > 0 AND purchase_price > 0"),
            { userId })));

    const double totalAssets = roundMoney(cash + receivable + inventory);
    const double totalLiabilities = roundMoney(payable + gstPayable);
    const double retained = getProfitAndLossReport(std::nullopt, std::nullopt)["netProfit"].get<double>();
    const double capital = std::max(0.0, roundMoney(totalAssets - totalLiabilities - retained));
    const double equity = roundMoney(capital + retained);

    RowMap result = RowMap::object();
    result["cashAndBank"] = cash;
    result["accountsReceivable"] = receivable;
    result["inventoryValuation"] = inventory;
    result["totalAssets"] = totalAssets;
    result["accountsPayable"] = payable;
    result["gstPayable"] = gstPayable;
    result["totalLiabilities"] = totalLiabilities;
    result["openingCapital"] = capital;
    result["retainedEarnings"] = retained;
    result["totalEquity"] = equity;
    result["totalLiabilitiesAndEquity"] = roundMoney(totalLiabilities + equity);
    return result;
}

RowMap ReportsBook::getSalesSummary(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    const SaleDaySums sums = saleSums(_ctx.database(), _ctx.userId(), DateRange::of(from, to));
    const double turnover = paiseToRupees(sums.total);
    const double taxable = paiseToRupees(sums.taxable);
    const double taxes = paiseToRupees(sums.tax);
    RowMap result = RowMap::object();
    // Books that kept no taxable value count the bill totals less their GST.
    result["grossSales"] = taxable > 0 ? taxable : roundMoney(turnover - taxes);
    result["grossTurnover"] = turnover;
    result["taxableRevenue"] = taxable;
    result["totalDiscounts"] = paiseToRupees(sums.discount);
    result["totalTaxes"] = taxes;
    result["invoiceCount"] = sums.bills;
    return result;
}

RowList ReportsBook::getSalesByPaymentMethod(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    auto &db = _ctx.database();
    QVariantList values { _ctx.userId() };
    const DateRange range = DateRange::of(from, to);
    // All time reads the kept bill totals of posted sales; a range its bills by date.
    const bool allTime = !range.from && !range.before && !range.through;
    if (allTime)
        requireSaleTotals(db);
    const QString source = allTime
        ? QString(
            QStringLiteral("SELECT COALESCE(NULLIF(payment_method, X''), 'Cash') AS method, COALESCE(SUM(total), 0) AS "
                           "amount, SUM(bills) AS bills FROM sale_totals_bills WHERE ")
            + ownerScanFilter())
        : QString(
            QStringLiteral("SELECT COALESCE(i.payment_method, 'Cash') AS method, COALESCE(SUM(i.total_amount), 0) AS "
                           "amount, COUNT(*) AS bills FROM invoices i WHERE ")
            + ownerScanFilter(QStringLiteral("i.")) + QStringLiteral(" AND ") + kPosted
            + range.sql(QStringLiteral("i.date"), values));
    return rowsToMaps(db.select(source + QStringLiteral(" GROUP BY method ORDER BY amount DESC, method"), values));
}

RowMap ReportsBook::getProfitAndLossReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    auto &db = _ctx.database();
    const QString userId = _ctx.userId();
    const DateRange range = DateRange::of(from, to);
    // A range reads the bills and lines themselves while the kept totals are being filled.
    if (!range.from && !range.before && !range.through)
        requireSaleTotals(db);

    const RowMap sales = getSalesSummary(from, to);
    const double grossSales = sales["grossSales"].get<double>();

    QVariantList lineValues;
    QString lineGroups;
    if (!range.from && !range.before && !range.through) {
        lineValues.append(userId);
        // All time: the kept per-product totals of posted sales are the lines' groups
        // already (one unit and cost each), and the cost rule is linear in the quantity.
        lineGroups = QStringLiteral("SELECT product_id, LOWER(TRIM(unit)) AS lu, cost AS snap, quantity AS q "
                                    "FROM sale_totals WHERE user_id = ? OR user_id = 'local_default_user'");
    } else if (const std::optional<QString> monthToDate = monthToDateLineGroups(db, userId, range, lineValues)) {
        // The cost rule is linear in the quantity, so the later lines' groups, negated, take
        // their cost off the month's.
        lineGroups = *monthToDate;
    } else {
        lineGroups = rangedLineGroups(db, userId, range, lineValues);
    }
    const double cogs = roundMoney(
        real(db.scalar(QStringLiteral("WITH l AS MATERIALIZED (") + lineGroups + QStringLiteral(") SELECT SUM(")
                + kLineCost + QStringLiteral(") FROM l LEFT JOIN products p ON p.id = l.product_id"),
            lineValues)));
    const double grossProfit = roundMoney(grossSales - cogs);

    QVariantList expenseValues;
    const auto groups = db.select(QStringLiteral("SELECT COALESCE(c.name, 'General Expenses') AS name, ")
            + paise(QStringLiteral("e.amount"))
            + QStringLiteral(" AS total FROM expenses e LEFT JOIN expense_categories c ON c.id = e.category_id WHERE ")
            + kLiveExpense + range.sql(QStringLiteral("e.date"), expenseValues)
            + QStringLiteral(" GROUP BY c.id ORDER BY total DESC"),
        expenseValues);
    RowMap byCategory = RowMap::object();
    qint64 expensePaise = 0;
    for (const auto &group : groups) {
        byCategory[group.value(0).toString().toStdString()] = rupees(group.value(1));
        expensePaise += group.value(1).toLongLong();
    }
    const double totalExpenses = paiseToRupees(expensePaise);
    // What the shop earned after paying its running costs: the accountant's net profit.
    const double netProfit = roundMoney(grossProfit - totalExpenses);

    RowMap result = sales;
    result["cogs"] = cogs;
    result["grossProfit"] = grossProfit;
    result["grossMarginPct"] = margin(grossProfit, grossSales);
    result["expensesByCategory"] = byCategory;
    result["totalExpenses"] = totalExpenses;
    result["netProfit"] = netProfit;
    result["netMarginPct"] = margin(netProfit, grossSales);
    return result;
}

RowMap ReportsBook::getFinancePageData()
{
    auto &db = _ctx.database();
    requireSaleTotals(db);
    const QString userId = _ctx.userId();
    const QDateTime now = platform::clock().now();

    // Per product first (quantity, quantity at price, line totals in paise), then each
    // product once. The paid bills' lines come from the kept per-product totals; their
    // line totals are whole paise, so each kept sum rounds to the paise its lines add up to.
    const auto lines = db.select(
        QStringLiteral("WITH l AS MATERIALIZED (SELECT product_id, SUM(quantity) AS q, SUM(gross) AS sold, "
                       "SUM(CAST(ROUND(total * 100) AS INTEGER)) AS total FROM sale_totals WHERE paid = 1 "
                       "AND (user_id = ? OR user_id = 'local_default_user') GROUP BY product_id) "
                       "SELECT SUM(CASE WHEN p.purchase_price > 0 THEN l.sold - l.q * p.purchase_price END), "
                       "SUM(CASE WHEN p.purchase_price > 0 THEN l.total END), "
                       "SUM(CASE WHEN COALESCE(p.purchase_price, 0) <= 0 THEN l.total END) "
                       "FROM l JOIN products p ON p.id = l.product_id"),
        { userId });

    // What is still to come in: the remaining amounts, not the whole bills.
    // (Bills of these states are posted ones, which the kept per-state totals hold.)
    const QString pendingStates = QStringLiteral("('pending', 'unpaid', 'partially_paid')");
    const double pending = rupees(sale_totals_states::isKept(db)
            ? db.scalar(QStringLiteral("SELECT SUM(remaining_paise) FROM sale_totals_states WHERE (user_id = ? OR "
                                       "user_id = 'local_default_user') AND LOWER(status) IN ")
                    + pendingStates,
                { userId })
            : db.scalar(QStringLiteral("SELECT ") + paise(QStringLiteral("i.remaining_amount"))
                    + QStringLiteral(" FROM invoices i WHERE ") + ownerFilter(QStringLiteral("i."))
                    + QStringLiteral(" AND LOWER(i.status) IN ") + pendingStates,
                { userId }));

    const QString monthStart = isoDateText(QDate(now.date().year(), now.date().month(), 1));
    const double monthly = rupees(db.scalar(QStringLiteral("SELECT ") + paise(QStringLiteral("e.amount"))
            + QStringLiteral(" FROM expenses e WHERE ") + kLiveExpense + QStringLiteral(" AND e.date >= ?"),
        { monthStart }));
    const auto top = db.select(QStringLiteral("SELECT c.id, c.name, ") + paise(QStringLiteral("e.amount"))
            + QStringLiteral(" AS total FROM expenses e LEFT JOIN expense_categories c "
                             "ON c.id = e.category_id WHERE ")
            + kLiveExpense + QStringLiteral(" AND e.date >= ? GROUP BY c.id ORDER BY total DESC LIMIT 1"),
        { monthStart });
    JsonMap topCategory = nullptr;
    if (!top.empty() && !top.front().value(0).isNull())
        topCategory = top.front().value(1).toString().toStdString();

    struct Entry
    {
        QDateTime when;
        RowMap map;
    };
    std::vector<Entry> entries;
    const auto dateOf = [&now](const QVariant &value) { return parseIsoDateTime(value.toString()).value_or(now); };
    for (const auto &row : db.select(QStringLiteral("SELECT i.id, i.customer_name, i.status, i.total_amount, i.date "
                                                    "FROM invoices i WHERE ")
                 + ownerFilter(QStringLiteral("i.")) + QStringLiteral(" ORDER BY i.date DESC LIMIT 20"),
             { userId })) {
        const QString status = row.value(2).toString().toUpper();
        const QString name = row.value(1).toString();
        const QDateTime when = dateOf(row.value(4));
        RowMap entry = RowMap::object();
        entry["id"] = row.value(0).toString().toStdString();
        entry["title"] = (name.isEmpty() ? QStringLiteral("Walk-in Customer") : name).toStdString();
        entry["subtitle"] = status == QLatin1String("PAID") ? "Paid"
            : status == QLatin1String("CANCELLED")          ? "Cancelled"
                                                            : "Pending";
        entry["amount"] = real(row.value(3));
        entry["date"] = isoDateTimeText(when).toStdString();
        entry["type"] = "invoice";
        entries.push_back({ when, std::move(entry) });
    }
    for (const auto &row :
        db.select(QStringLiteral("SELECT e.id, c.name, e.description, e.amount, e.date FROM expenses e "
                                 "LEFT JOIN expense_categories c ON c.id = e.category_id WHERE ")
            + kLiveExpense + QStringLiteral(" ORDER BY e.date DESC LIMIT 20"))) {
        const QString category = row.value(1).toString();
        const QString description = row.value(2).toString();
        const QDateTime when = dateOf(row.value(4));
        RowMap entry = RowMap::object();
        entry["id"] = row.value(0).toString().toStdString();
        entry["title"] = (category.isEmpty() ? QStringLiteral("Uncategorized") : category).toStdString();
        entry["subtitle"] = (description.isEmpty() ? QStringLiteral("Expense") : description).toStdString();
        entry["amount"] = real(row.value(3));
        entry["date"] = isoDateTimeText(when).toStdString();
        entry["type"] = "expense";
        entries.push_back({ when, std::move(entry) });
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.when > b.when; });
    JsonMap recent = JsonMap::array();
    for (size_t i = 0; i < entries.size() && i < 20; ++i)
        recent.push_back(std::move(entries[i].map));

    RowMap result = RowMap::object();
    result["profit"] = roundMoney(real(lines.front().value(0)));
    result["salesFromProfit"] = rupees(lines.front().value(1));
    result["salesWithoutProfit"] = rupees(lines.front().value(2));
    result["monthlyExpenses"] = monthly;
    result["pendingAmount"] = pending;
    result["topExpenseCategory"] = topCategory;
    result["recentActivity"] = recent;
    return result;
}

RowMap ReportsBook::getComparativeReport()
{
    const QDateTime now = platform::clock().now();
    const QDate monthStart(now.date().year(), now.date().month(), 1);
    const QDate previousStart = monthStart.addMonths(-1);
    RowMap current = getProfitAndLossReport(QDateTime(monthStart, QTime(0, 0)), now);
    RowMap previous = getProfitAndLossReport(
        QDateTime(previousStart, QTime(0, 0)), QDateTime(monthStart.addDays(-1), QTime(23, 59, 59)));
    const auto figure = [](const RowMap &map, const char *key) { return map[key].get<double>(); };
    RowMap result = RowMap::object();
    result["salesGrowthPct"] = growthPct(figure(current, "grossSales"), figure(previous, "grossSales"));
    result["expensesGrowthPct"] = growthPct(figure(current, "totalExpenses"), figure(previous, "totalExpenses"));
    result["profitGrowthPct"] = growthPct(figure(current, "netProfit"), figure(previous, "netProfit"));
    result["invoicesGrowthPct"] = growthPct(figure(current, "invoiceCount"), figure(previous, "invoiceCount"));
    RowMap ordered = RowMap::object();
    ordered["currentMonth"] = std::move(current);
    ordered["previousMonth"] = std::move(previous);
    for (auto it = result.begin(); it != result.end(); ++it)
        ordered[it.key()] = it.value();
    return ordered;
}

QString ReportsBook::homeStateCode()
{
    const auto setting = [this](const QString &key) {
        return _ctx.database()
            .scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), { key })
            .toString()
            .trimmed();
    };
    return IndianGstUtils::homeStateCode(
        setting(QStringLiteral("businessGstin")), setting(QStringLiteral("businessPincode")));
}

RowList ReportsBook::getGstRateWiseSummaryReport(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    const QString home = homeStateCode();
    auto &db = _ctx.database();
    const QString userId = _ctx.userId();
    const DateRange range = DateRange::of(from, to);
    const std::optional<MonthSpan> span = monthSpan(db, range);

    struct Slab
    {
        qint64 invoices = 0;
        double taxable = 0;
        qint64 cgst = 0, sgst = 0, utgst = 0, igst = 0, tax = 0, total = 0;
    };
    std::map<double, Slab> slabs;
    // Tax that no line splits goes by the place of supply: within the home state (or none
    // named) CGST and SGST, CGST taking the odd paisa; elsewhere IGST.
    const auto splitByPlace = [&home](Slab &slab, const QString &place, qint64 tax, qint64 central) {
        if (place.isEmpty() || place == home) {
            slab.cgst += central;
            slab.sgst += tax - central;
        } else {
            slab.igst += tax;
        }
    };

    QMutexLocker lock(&db.lock());
    // The whole years and months from their kept slabs: each bill lies in one period, so
    // the periods' bill counts add up.
    for (const KeptPeriods &periods : span ? span->kept : std::vector<KeptPeriods>()) {
        QVariantList values { userId };
        auto kept = db.prepare(
            QStringLiteral("SELECT rate, place, SUM(bills), TOTAL(taxable), SUM(tax_paise), SUM(total_paise), "
                           "SUM(cgst_paise), SUM(sgst_paise), SUM(utgst_paise), SUM(igst_paise), SUM(unsplit_paise), "
                           "SUM(half_paise) FROM ")
            + sale_totals_months::slabsTableOf(periods.period)
            + QStringLiteral(" WHERE (user_id = ? OR user_id = 'local_default_user')")
            + sale_totals_months::periodsSql(periods.period, periods.from, periods.before, values)
            + QStringLiteral(" GROUP BY rate, place"));
        kept.bindAll(values);
        while (kept.step()) {
            Slab &slab = slabs[kept.column(0).toDouble()];
            slab.invoices += kept.integer(2);
            slab.taxable += kept.real(3);
            slab.tax += kept.integer(4);
            slab.total += kept.integer(5);
            slab.cgst += kept.integer(6);
            slab.sgst += kept.integer(7);
            slab.utgst += kept.integer(8);
            slab.igst += kept.integer(9);
            splitByPlace(slab, kept.column(1).toString(), kept.integer(10), kept.integer(11));
        }
    }

    // One pass over the lines, invoice by invoice (CROSS JOIN keeps that order), summed
    // per slab here: counting distinct invoices in SQL would sort every line.
    const auto addLines = [&](const DateRange &part) {
        QVariantList values { userId };
        const QString dates = part.sql(QStringLiteral("i.date"), values);
        auto statement = db.prepare(
            QStringLiteral("SELECT ii.invoice_id, ROUND(COALESCE(ii.tax_rate, 0), 1), ii.tax_rate, ii.taxable_amount, "
                           "COALESCE(ii.tax_amount, 0), ii.is_tax_inclusive, COALESCE(ii.quantity, 0), "
                           "COALESCE(ii.unit_price, 0), COALESCE(ii.discount_amount, 0), COALESCE(ii.cgst_amount, 0), "
                           "COALESCE(ii.sgst_amount, 0), COALESCE(ii.utgst_amount, 0), COALESCE(ii.igst_amount, 0), "
                           "COALESCE(ii.total, 0), i.place_of_supply_state_code "
                           "FROM invoices i CROSS JOIN invoice_items ii ON ii.invoice_id = i.id WHERE ")
            + ownerFilter(QStringLiteral("i.")) + QStringLiteral(" AND ") + kPosted + dates);
        statement.bindAll(values);
        std::map<double, QString> lastInvoices;
        while (statement.step()) {
            const double rate = statement.column(1).toDouble();
            Slab &slab = slabs[rate];
            const QString invoice = statement.column(0).toString();
            const auto [last, first] = lastInvoices.try_emplace(rate, invoice);
            if (first || last->second != invoice) {
                ++slab.invoices;
                last->second = invoice;
            }
            const double lineRate = statement.column(2).toDouble();
            const QVariant storedTaxable = statement.column(3);
            const double taxAmount = statement.column(4).toDouble();
            const double gross
                = statement.column(6).toDouble() * statement.column(7).toDouble() - statement.column(8).toDouble();
            if (!storedTaxable.isNull())
                slab.taxable += storedTaxable.toDouble();
            else if (rate > 0 && taxAmount > 0)
                slab.taxable += taxAmount / (lineRate / 100.0);
            else if (statement.column(5).toLongLong() == 1 && lineRate > 0)
                slab.taxable += gross / (1 + lineRate / 100.0);
            else
                slab.taxable += gross;

            const qint64 taxPaise = rupeesToPaise(taxAmount);
            slab.tax += taxPaise;
            slab.total += rupeesToPaise(statement.column(13).toDouble());
            const double cgst = statement.column(9).toDouble();
            const double sgst = statement.column(10).toDouble();
            const double utgst = statement.column(11).toDouble();
            const double igst = statement.column(12).toDouble();
            if (cgst > 0 || sgst > 0 || utgst > 0 || igst > 0) {
                // A line that stores its split reports it as stored.
                slab.cgst += cgst > 0 ? rupeesToPaise(cgst) : 0;
                slab.sgst += sgst > 0 ? rupeesToPaise(sgst) : 0;
                slab.utgst += utgst > 0 ? rupeesToPaise(utgst) : 0;
                slab.igst += igst > 0 ? rupeesToPaise(igst) : 0;
            } else {
                const qint64 half = taxPaise >= 0 ? (taxPaise + 1) / 2 : -((-taxPaise + 1) / 2);
                splitByPlace(slab, statement.column(14).toString(), taxPaise, half);
            }
        }
    };
    if (!span) {
        addLines(range);
    } else {
        for (const DateRange *edge : { &span->lower, &span->upper }) {
            if (!emptyRange(*edge))
                addLines(*edge);
        }
    }

    RowList result;
    for (const auto &[rate, slab] : slabs) {
        RowMap map = RowMap::object();
        map["taxRate"] = rate;
        const bool whole = rate == std::floor(rate);
        map["slabLabel"] = QString(QString::number(rate, 'f', whole ? 0 : 1) + QStringLiteral("% GST")).toStdString();
        map["invoiceCount"] = slab.invoices;
        map["taxableAmount"] = roundMoney(slab.taxable);
        map["cgst"] = paiseToRupees(slab.cgst);
        map["sgst"] = paiseToRupees(slab.sgst);
        map["utgst"] = paiseToRupees(slab.utgst);
        map["igst"] = paiseToRupees(slab.igst);
        map["totalTax"] = paiseToRupees(slab.tax);
        map["totalInvoiced"] = paiseToRupees(slab.total);
        result.push_back(std::move(map));
    }
    return result;
}

ItemMatrix ReportsBook::itemMatrix(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, bool withTexts)
{
    const QString userId = _ctx.userId();
    auto &db = _ctx.database();
    ItemMatrixQuery query;
    if (!from && !to)
        requireSaleTotals(db);
    if (from || to) {
        QVariantList values;
        const QString lineGroups = rangedLineGroups(db, userId, DateRange::of(from, to), values);
        values.append(userId);
        query.sql = QStringLiteral("WITH l AS MATERIALIZED (") + lineGroups
            + QStringLiteral("), s AS (SELECT l.product_id, ") + kItemSums
            + QStringLiteral(" FROM l JOIN products p ON p.id = l.product_id GROUP BY l.product_id) "
                             "SELECT p.id, p.name, p.category, p.purchase_price, p.selling_price, p.current_stock, "
                             "COALESCE(s.units, 0), COALESCE(s.revenue, 0), COALESCE(s.cost, 0), p.rowid FROM "
                             "products p LEFT JOIN s ON s.product_id = p.id "
                             "WHERE (p.user_id = ? OR p.user_id IS NULL OR p.user_id = 'local_default_user') "
                             "ORDER BY COALESCE(s.revenue, 0) DESC");
        query.values = values;
    } else {
        query = allTimeItemMatrixQuery(userId);
    }

    QMutexLocker lock(&db.lock());
    sqlite::Statement rows = db.prepare(query.sql);
    rows.bindAll(query.values);
    // Room for every product at once: a large block that grows is copied and its pages are
    // touched afresh each time.
    const auto expected = size_t(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM products p WHERE ") + ownerScanFilter(QStringLiteral("p.")),
              { userId })
            .toLongLong());
    ItemMatrix matrix;
    matrix.items.reserve(expected);
    if (withTexts)
        matrix.texts.reserve(expected);
    while (rows.step()) {
        ItemFigures &item = matrix.items.emplace_back();
        item.rowid = rows.integer(9);
        if (withTexts)
            matrix.texts.push_back({ rows.text(0), rows.text(1),
                rows.columnType(2) == sqlite::Statement::ColumnType::Null ? QStringLiteral("General") : rows.text(2) });
        item.purchasePrice = realAt(rows, 3);
        item.sellingPrice = realAt(rows, 4);
        item.currentStock = realAt(rows, 5);
        item.unitsSold = realAt(rows, 6);
        item.totalRevenue = roundMoney(realAt(rows, 7));
        item.totalCost = roundMoney(realAt(rows, 8));
        item.grossProfit = roundMoney(item.totalRevenue - item.totalCost);
        item.profitMarginPct = margin(item.grossProfit, item.totalRevenue);
    }
    lock.unlock();

    // The middle value (the upper one of an even count), found in one scratch list.
    std::vector<double> scratch(matrix.items.size());
    const auto median = [&](double ItemFigures::*figure) {
        if (scratch.empty())
            return 0.0;
        std::transform(matrix.items.begin(), matrix.items.end(), scratch.begin(),
            [figure](const ItemFigures &item) { return item.*figure; });
        const auto middle = scratch.begin() + std::ptrdiff_t(scratch.size() / 2);
        std::nth_element(scratch.begin(), middle, scratch.end());
        return *middle;
    };
    matrix.medianQty = median(&ItemFigures::unitsSold);
    matrix.medianMargin = median(&ItemFigures::profitMarginPct);
    matrix.quadrants.resize(matrix.items.size());
    const double qtyThreshold = matrix.medianQty > 0 ? matrix.medianQty : 1.0;
    const double marginThreshold = matrix.medianMargin > 0 ? matrix.medianMargin : 15.0;
    for (size_t i = 0; i < matrix.items.size(); ++i) {
        const bool many = matrix.items[i].unitsSold >= qtyThreshold;
        const bool rich = matrix.items[i].profitMarginPct >= marginThreshold;
        matrix.quadrants[i] = many && rich ? ItemQuadrant::star
            : rich                         ? ItemQuadrant::hiddenGem
            : many                         ? ItemQuadrant::volumeDriver
                                           : ItemQuadrant::underperformer;
    }
    return matrix;
}

RowMap ReportsBook::getItemProfitabilityReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    ItemMatrix matrix = itemMatrix(from, to);
    // Each entry is built once with its keys in their final order; the quadrant lists take
    // the one copy each entry needs while the list of all items takes the entry itself.
    static const char *const kQuadrantNames[] = { "Star", "Hidden Gem", "Volume Driver", "Underperformer" };
    const size_t count = matrix.items.size();
    size_t sizes[4] = { 0, 0, 0, 0 };
    for (const ItemQuadrant quadrant : matrix.quadrants)
        ++sizes[size_t(quadrant)];
    JsonMap lists[4] = { JsonMap::array(), JsonMap::array(), JsonMap::array(), JsonMap::array() };
    for (int q = 0; q < 4; ++q)
        lists[q].get_ref<JsonMap::array_t &>().reserve(sizes[q]);
    JsonMap allItems = JsonMap::array();
    auto &all = allItems.get_ref<JsonMap::array_t &>();
    all.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const ItemFigures &figures = matrix.items[i];
        const ItemTexts &texts = matrix.texts[i];
        const auto quadrant = size_t(matrix.quadrants[i]);
        JsonMap item = JsonMap::object();
        auto &fields = item.get_ref<JsonMap::object_t &>();
        fields.reserve(12);
        fields.emplace_back("productId", texts.productId.toStdString());
        fields.emplace_back("productName", texts.productName.toStdString());
        fields.emplace_back("category", texts.category.toStdString());
        fields.emplace_back("purchasePrice", figures.purchasePrice);
        fields.emplace_back("sellingPrice", figures.sellingPrice);
        fields.emplace_back("currentStock", figures.currentStock);
        fields.emplace_back("unitsSold", figures.unitsSold);
        fields.emplace_back("totalRevenue", figures.totalRevenue);
        fields.emplace_back("totalCost", figures.totalCost);
        fields.emplace_back("grossProfit", figures.grossProfit);
        fields.emplace_back("profitMarginPct", figures.profitMarginPct);
        fields.emplace_back("quadrant", kQuadrantNames[quadrant]);
        lists[quadrant].get_ref<JsonMap::array_t &>().push_back(item);
        all.push_back(std::move(item));
    }

    // Room for every key first: a growing object copies its members (their keys are const),
    // and these members are the long lists.
    RowMap result = RowMap::object();
    result.get_ref<RowMap::object_t &>().reserve(7);
    result["allItems"] = std::move(allItems);
    result["stars"] = std::move(lists[size_t(ItemQuadrant::star)]);
    result["gems"] = std::move(lists[size_t(ItemQuadrant::hiddenGem)]);
    result["volumeDrivers"] = std::move(lists[size_t(ItemQuadrant::volumeDriver)]);
    result["traps"] = std::move(lists[size_t(ItemQuadrant::underperformer)]);
    result["medianQty"] = matrix.medianQty;
    result["medianMargin"] = matrix.medianMargin;
    return result;
}

RowMap ReportsBook::getAgingReport(const AgingRows &listed)
{
    auto &db = _ctx.database();
    const QString userId = _ctx.userId();
    // The bills still owed (the open dues index holds them, with their date and amount), in
    // date order; bills of one date in the order they were written.
    const QString open = ownerFilter(QStringLiteral("i.")) + QStringLiteral(" AND ") + kPosted
        + QStringLiteral(" AND LOWER(i.status) != 'paid' AND i.remaining_amount > 0");
    DaysBefore daysBefore(platform::clock().now());
    std::vector<qint64> buckets[4];
    qint64 totals[4] = { 0, 0, 0, 0 };
    {
        QMutexLocker lock(&db.lock());
        sqlite::Statement rows
            = db.prepare(QStringLiteral("SELECT i.rowid, i.date, i.remaining_amount FROM invoices i WHERE ") + open
                + QStringLiteral(" ORDER BY i.date ASC"));
        rows.bindAll({ userId });
        QVariant runDate;
        int runBucket = -1;
        size_t runStart = 0;
        const auto closeRun = [&] {
            if (runBucket >= 0)
                std::sort(buckets[runBucket].begin() + std::ptrdiff_t(runStart), buckets[runBucket].end());
        };
        while (rows.step()) {
            const QVariant date = rows.column(1);
            if (runBucket < 0 || date != runDate) {
                closeRun();
                runDate = date;
                const qint64 age = daysBefore(date.toString());
                runBucket = age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3;
                runStart = buckets[runBucket].size();
            }
            buckets[runBucket].push_back(rows.integer(0));
            totals[runBucket] += rupeesToPaise(real(rows.column(2)));
        }
        closeRun();
    }

    // The listed part of the order shown: the oldest bucket first, each by date.
    const qint64 count = qint64(buckets[0].size() + buckets[1].size() + buckets[2].size() + buckets[3].size());
    const qint64 first = std::clamp<qint64>(listed.offset, 0, count);
    const qint64 last = listed.limit < 0 ? count : std::min(count, first + listed.limit);
    JsonMap lists[4] = { JsonMap::array(), JsonMap::array(), JsonMap::array(), JsonMap::array() };
    std::vector<std::pair<int, qint64>> wanted; // bucket, rowid
    wanted.reserve(size_t(last - first));
    qint64 at = 0;
    for (int bucket = 3; bucket >= 0; --bucket) {
        const auto size = qint64(buckets[bucket].size());
        for (qint64 from = std::max(first - at, qint64(0)); from < size && at + from < last; ++from)
            wanted.emplace_back(bucket, buckets[bucket][size_t(from)]);
        at += size;
    }
    // Each listed bill read by its rowid, a few hundred at a time.
    constexpr size_t kChunk = 500;
    for (size_t chunk = 0; chunk < wanted.size(); chunk += kChunk) {
        const size_t end = std::min(wanted.size(), chunk + kChunk);
        QVariantList ids;
        QStringList marks;
        for (size_t n = chunk; n < end; ++n) {
            ids.append(wanted[n].second);
            marks.append(QStringLiteral("?"));
        }
        const auto rows = db.select(
            QStringLiteral("SELECT i.id AS invoice_id, i.invoice_number, i.date, i.due_date, i.total_amount, "
                           "i.remaining_amount, c.id AS contact_id, COALESCE(c.name, i.customer_name, 'Customer') "
                           "AS customer_name, c.phone, i.rowid AS listed_rowid FROM invoices i LEFT JOIN contacts c "
                           "ON c.id = "
                           "i.contact_id WHERE i.rowid IN (")
                + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
            ids);
        RowList entries = rowsToMaps(rows);
        std::unordered_map<qint64, size_t> byRowid;
        for (size_t n = 0; n < rows.size(); ++n)
            byRowid.emplace(rows[n].value(9).toLongLong(), n);
        for (size_t n = chunk; n < end; ++n) {
            const auto found = byRowid.find(wanted[n].second);
            if (found == byRowid.end())
                continue;
            RowMap &entry = entries[found->second];
            entry.erase("listed_rowid");
            entry["days_overdue"] = daysBefore(rows[found->second].value(2).toString());
            lists[wanted[n].first].push_back(std::move(entry));
        }
    }

    RowMap result = RowMap::object();
    result.get_ref<RowMap::object_t &>().reserve(10); // no copies of the lists while it grows
    result["bucket0To30"] = std::move(lists[0]);
    result["bucket31To60"] = std::move(lists[1]);
    result["bucket61To90"] = std::move(lists[2]);
    result["bucket90Plus"] = std::move(lists[3]);
    result["total0To30"] = paiseToRupees(totals[0]);
    result["total31To60"] = paiseToRupees(totals[1]);
    result["total61To90"] = paiseToRupees(totals[2]);
    result["total90Plus"] = paiseToRupees(totals[3]);
    result["grandTotalDue"] = paiseToRupees(totals[0] + totals[1] + totals[2] + totals[3]);
    result["openInvoiceCount"] = count;
    return result;
}

} // namespace tarvello::books

namespace tarvello {

JsonMap DatabaseHelper::getDayBookReport(const QDateTime &day)
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getDayBookReport(day);
}
JsonMap DatabaseHelper::getTarvelloSheetReport()
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getTarvelloSheetReport();
}
JsonMap DatabaseHelper::getProfitAndLossReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getProfitAndLossReport(from, to);
}
JsonMap DatabaseHelper::getFinancePageData()
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getFinancePageData();
}
JsonMap DatabaseHelper::getComparativeReport()
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getComparativeReport();
}
std::vector<JsonMap> DatabaseHelper::getGstRateWiseSummaryReport(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getGstRateWiseSummaryReport(from, to);
}
JsonMap DatabaseHelper::getItemProfitabilityReport(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getItemProfitabilityReport(from, to);
}
JsonMap DatabaseHelper::getAgingReport()
{
    const auto db = database();
    return books::ReportsBook(books::helperContext(*db)).getAgingReport();
}

} // namespace tarvello
