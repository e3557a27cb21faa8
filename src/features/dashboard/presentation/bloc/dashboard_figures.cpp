// The home screen's figures: window rule, dues, stock lists, receipts and the sales chart.
#include "features/dashboard/presentation/bloc/dashboard_figures.h"

#include "core/utils/date_text.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <array>
#include <functional>

namespace tarvello {
namespace {

constexpr qint64 kDaySeconds = 24 * 60 * 60;

const nlohmann::ordered_json *field(const JsonMap &row, const char *key)
{
    if (!row.is_object())
        return nullptr;
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return nullptr;
    return &*it;
}

// A numeric column: integers and reals alike, nothing when missing or null. Anything else
// (text left in a REAL column by an import, say) fails the load rather than counting as 0.
std::optional<double> optionalFigure(const JsonMap &row, const char *key)
{
    const auto *value = field(row, key);
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    const std::string shown = value->is_string() ? value->get<std::string>() : value->dump();
    throw DashboardDataError("the column \"" + std::string(key) + "\" holds \"" + shown + "\", which is not a number");
}

double figure(const JsonMap &row, const char *key)
{
    return optionalFigure(row, key).value_or(0.0);
}

// A text column in lower case, for comparing with fixed words; empty when missing.
QString word(const JsonMap &row, const char *key)
{
    const auto *value = field(row, key);
    return value ? toQString(*value).trimmed().toLower() : QString();
}

std::optional<QDateTime> dateOf(const JsonMap &row)
{
    const auto *value = field(row, "date");
    if (!value || !value->is_string())
        return std::nullopt;
    return parseIsoDateTime(QString::fromStdString(value->get<std::string>()));
}

bool isLive(const JsonMap &invoice)
{
    const QString status = word(invoice, "status");
    return status != QLatin1String("cancelled") && status != QLatin1String("draft");
}

// The last second of today: a window ends with the day, as the reports' and the
// assistant's periods do, and the report reads it as the whole day.
QDateTime endOfToday(const QDateTime &now)
{
    return QDateTime(now.date(), QTime(23, 59, 59));
}

// Not after the window's end; an end in the day's last second takes in the whole day.
bool notAfter(const QDateTime &date, const QDateTime &end)
{
    if (end.time() >= QTime(23, 59, 59))
        return date.date() <= end.date();
    return date <= end;
}

// Dated in the window: from its start up to its end, as the report over the window counts
// it (a bill dated after today is in no tile and no chart); everything without a start.
bool inWindow(const JsonMap &row, const DashboardWindow &window)
{
    if (!window.start)
        return true;
    const auto date = dateOf(row);
    return date && *date >= *window.start && (!window.end || notAfter(*date, *window.end));
}

bool paidInCash(const JsonMap &row)
{
    const QString method = word(row, "payment_method");
    return method.isEmpty() || method == QLatin1String("cash");
}

double stockOf(const JsonMap &product)
{
    if (const auto calculated = optionalFigure(product, "calculated_stock"))
        return *calculated;
    return figure(product, "current_stock");
}

double reorderLevelOf(const JsonMap &product)
{
    const double minimum = figure(product, "min_stock");
    return minimum > 0 ? minimum : 5.0;
}

QDateTime startOfDay(const QDateTime &moment)
{
    return QDateTime(moment.date(), QTime(0, 0));
}

struct Chart
{
    QList<double> values;
    QStringList labels;
};

// What a bill adds to the chart: its taxable value, as the sales tile counts it. Like the
// report, books that keep no taxable value at all (the window sums to 0) fall back to the
// bill total less its GST.
std::function<double(const JsonMap &)> chartValueOf(const std::vector<const JsonMap *> &invoices)
{
    double taxable = 0;
    for (const JsonMap *invoice : invoices)
        taxable += figure(*invoice, "taxable_amount");
    if (taxable > 0)
        return [](const JsonMap &invoice) { return figure(invoice, "taxable_amount"); };
    return [](const JsonMap &invoice) { return figure(invoice, "total_amount") - figure(invoice, "tax_amount"); };
}

Chart salesChart(const DashboardWindow &window, const std::vector<const JsonMap *> &invoices, const QDateTime &now)
{
    Chart chart;
    const QLocale locale;
    const auto valueOf = chartValueOf(invoices);
    if (window.name == QLatin1String("Today")) {
        for (int i = 0; i < 6; ++i) {
            chart.labels.append(QStringLiteral("%1:00").arg(4 * i, 2, 10, QLatin1Char('0')));
            chart.values.append(0.0);
        }
        for (const JsonMap *invoice : invoices) {
            const auto date = dateOf(*invoice);
            if (!date)
                continue;
            chart.values[std::min(date->time().hour() / 4, 5)] += valueOf(*invoice);
        }
    } else if (window.name == QLatin1String("Weekly")) {
        for (int n = 6; n >= 0; --n) {
            const QDate day = now.addSecs(-n * kDaySeconds).date();
            double total = 0;
            for (const JsonMap *invoice : invoices) {
                const auto date = dateOf(*invoice);
                if (date && date->date() == day)
                    total += valueOf(*invoice);
            }
            chart.values.append(total);
            chart.labels.append(locale.toString(day, QStringLiteral("ddd")));
        }
    } else if (window.name == QLatin1String("Monthly")) {
        // Six five-day spans back from now; an invoice on a boundary belongs to the older one.
        // The newest span runs on to the window's end, so the rest of today counts too.
        for (int n = 5; n >= 0; --n) {
            const QDateTime from = now.addSecs(-(n + 1) * 5 * kDaySeconds);
            const QDateTime to = now.addSecs(-n * 5 * kDaySeconds);
            double total = 0;
            for (const JsonMap *invoice : invoices) {
                const auto date = dateOf(*invoice);
                if (date && *date > from && (n == 0 || *date <= to))
                    total += valueOf(*invoice);
            }
            chart.values.append(total);
            chart.labels.append(locale.toString(from.addDays(1).date(), QStringLiteral("MMM d")));
        }
    }
    return chart;
}

} // namespace

DashboardWindow chooseDashboardWindow(
    const std::optional<QString> &requested, const std::vector<JsonMap> &invoices, const QDateTime &now)
{
    const QDateTime todayStart = startOfDay(now);
    DashboardWindow window;
    if (requested) {
        window.name = *requested;
    } else {
        const QDateTime threshold = todayStart.addSecs(-1);
        const bool soldToday = std::any_of(invoices.begin(), invoices.end(), [&](const JsonMap &invoice) {
            const auto date = dateOf(invoice);
            return date && *date > threshold && notAfter(*date, endOfToday(now)) && isLive(invoice);
        });
        window.name = soldToday ? QStringLiteral("Today") : QStringLiteral("Weekly");
    }
    if (window.name == QLatin1String("Today")) {
        window.start = todayStart;
    } else if (window.name == QLatin1String("Weekly")) {
        window.start = now.addSecs(-7 * kDaySeconds);
    } else if (window.name == QLatin1String("Monthly")) {
        // The same day number a month back; a day the month lacks runs on into the next.
        const QDate today = now.date();
        const QDate firstOfPrevious = QDate(today.year(), today.month(), 1).addMonths(-1);
        window.start = QDateTime(firstOfPrevious.addDays(today.day() - 1), QTime(0, 0));
    }
    if (window.start)
        window.end = endOfToday(now);
    return window;
}

std::optional<QString> dashboardReadsFrom(const std::optional<QString> &requested, const QDateTime &now)
{
    // Without a request the window is today's or the week's: the week reaches further.
    const DashboardWindow window = chooseDashboardWindow(requested.value_or(QStringLiteral("Weekly")), {}, now);
    if (!window.start)
        return std::nullopt;
    // Today's sales decide the window, so today is always read; a date with a zone can
    // land a day either side of its text.
    const QDateTime from = std::min(*window.start, startOfDay(now)).addDays(-2);
    return from.date().toString(Qt::ISODate);
}

DashboardLoaded computeDashboardFigures(
    const DashboardWindow &window, const DashboardReads &reads, const QDateTime &now)
{
    DashboardLoaded loaded;
    loaded.timeframe = window.name;

    std::vector<const JsonMap *> windowInvoices;
    for (const JsonMap &invoice : reads.invoices) {
        if (isLive(invoice) && inWindow(invoice, window))
            windowInvoices.push_back(&invoice);
    }

    // The report's net profit has the window's expenses deducted; its net margin is that
    // same figure over sales, so the two always agree.
    const JsonMap &report = reads.profitAndLoss;
    loaded.totalSales = figure(report, "grossSales");
    if (const auto net = optionalFigure(report, "netProfit"))
        loaded.netProfit = *net;
    else if (const auto gross = optionalFigure(report, "grossProfit"))
        loaded.netProfit = *gross;
    else
        loaded.netProfit = loaded.totalSales - figure(report, "cogs");
    loaded.netMarginPercent = figure(report, "netMarginPct");

    // Drafts and cancelled bills bought nothing.
    for (const JsonMap &purchase : reads.purchases) {
        if (isLive(purchase))
            loaded.totalPurchases += figure(purchase, "total_amount");
    }

    for (const JsonMap &invoice : reads.invoices) {
        const QString status = word(invoice, "status");
        if (status == QLatin1String("paid") || !isLive(invoice))
            continue;
        // What is still open; a fully paid bill left "pending" owes nothing.
        const double remaining = figure(invoice, "remaining_amount");
        const double due = remaining > 0
            ? remaining
            : std::max(figure(invoice, "total_amount") - figure(invoice, "paid_amount"), 0.0);
        if (due > 0)
            loaded.customerDues += due;
    }

    for (const JsonMap &product : reads.products) {
        // A service keeps no stock: it is never low and never out.
        if (optionalFigure(product, "track_stock").value_or(1) == 0)
            continue;
        const double stock = stockOf(product);
        if (stock <= reorderLevelOf(product))
            loaded.lowStockProducts.push_back(product);
        if (stock <= 0)
            loaded.outOfStockProducts.push_back(product);
    }
    std::stable_sort(loaded.lowStockProducts.begin(), loaded.lowStockProducts.end(),
        [](const JsonMap &a, const JsonMap &b) { return stockOf(a) < stockOf(b); });
    loaded.lowStockCount = int(loaded.lowStockProducts.size());
    loaded.outOfStockCount = int(loaded.outOfStockProducts.size());

    Chart chart = salesChart(window, windowInvoices, now);
    loaded.salesChartValues = std::move(chart.values);
    loaded.salesChartLabels = std::move(chart.labels);

    double cash = 0;
    double online = 0;
    for (const JsonMap *invoice : windowInvoices) {
        double received = figure(*invoice, "paid_amount");
        if (word(*invoice, "status") == QLatin1String("paid") && received <= 0)
            received = figure(*invoice, "total_amount");
        if (received <= 0)
            continue;
        (paidInCash(*invoice) ? cash : online) += received;
    }
    // Only money that left the till in the window: rejected claims never did, and pending
    // or unpaid ones are still owed (they count in the supplier dues below).
    for (const JsonMap &expense : reads.expenses) {
        const QString status = word(expense, "status");
        if (status == QLatin1String("rejected") || status == QLatin1String("pending")
            || status == QLatin1String("unpaid") || !inWindow(expense, window))
            continue;
        (paidInCash(expense) ? cash : online) -= figure(expense, "amount");
    }
    loaded.cashInHand = cash;
    loaded.onlineCollections = online;

    for (const JsonMap &contact : reads.contacts) {
        if (word(contact, "type") != QLatin1String("vendor"))
            continue;
        const auto pending = optionalFigure(contact, "pending_due");
        const double owed = pending ? *pending : figure(contact, "opening_reridar");
        if (owed > 0)
            loaded.supplierDues += owed;
    }
    for (const JsonMap &expense : reads.expenses) {
        const QString status = word(expense, "status");
        if (status == QLatin1String("pending") || status == QLatin1String("unpaid"))
            loaded.supplierDues += figure(expense, "amount");
    }

    if (reads.recentInvoices) {
        loaded.recentInvoices = *reads.recentInvoices;
    } else {
        const size_t recent = std::min<size_t>(kDashboardRecentInvoices, reads.invoices.size());
        loaded.recentInvoices.assign(reads.invoices.begin(), reads.invoices.begin() + qsizetype(recent));
    }
    return loaded;
}

} // namespace tarvello
