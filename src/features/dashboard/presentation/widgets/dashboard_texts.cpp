// The home screen's money format and the texts of its tiles, chart and stock alerts.
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include "core/models/payment_mode.h"
#include "core/utils/counted_text.h"
#include "core/utils/date_text.h"
#include "core/utils/indian_money_format.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tarvello::dashboard_texts {

// Turns loaded figures and JSON rows into the words, numbers and proportions the dashboard shows.
// The functions keep no state, and the current time is passed in where it is needed. Product texts
// build on the row readers, which supply the fallbacks for stock, unit and alert level, so the
// radar and the stock sheet agree on them. Invoice texts read their row directly, while the chart,
// collections and assistant sheet functions work out sizes from plain numbers.
QString formatCurrency(double amount, const QString &symbol)
{
    return symbol + QLatin1Char(' ') + formatIndianWholeUnits(amount);
}

QString formatCurrencyExact(double amount, const QString &symbol)
{
    const qint64 paise = rupeesToPaise(amount);
    // Tested in paise rather than on the double, so an amount that comes to full rupees takes the
    // shorter form.
    if (paise % 100 == 0)
        return formatCurrency(amount, symbol);
    const qint64 whole = std::abs(paise) / 100;
    const qint64 fraction = std::abs(paise) % 100;
    // The sign is written by hand because `whole` and `fraction` are absolute: -51.72 is -5172
    // paise, giving 51 and 72, and -0.50 would otherwise lose its minus. The fraction is padded to
    // two digits, so 5 paise read "05".
    return symbol + QLatin1Char(' ') + (paise < 0 ? QStringLiteral("-") : QString())
        + groupIndianDigits(QString::number(whole)) + QLatin1Char('.')
        + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

QString salesDefinition()
{
    return QStringLiteral("Taxable value of the period's bills (excl. GST)");
}

QString profitDefinition()
{
    return QStringLiteral("Sales excl. GST − cost of goods − expenses, as in Profit & Loss");
}

QString salesNote()
{
    return QStringLiteral("excl. GST");
}

QString profitNote()
{
    return QStringLiteral("after expenses");
}

QString salesTitle(const QString &timeframe)
{
    if (timeframe == QLatin1String("Today"))
        return QStringLiteral("Today's Sales");
    if (timeframe == QLatin1String("Weekly"))
        return QStringLiteral("Weekly Sales");
    if (timeframe == QLatin1String("Monthly"))
        return QStringLiteral("Monthly Sales");
    return QStringLiteral("Total Sales");
}

QString purchasesTitle(const QString &timeframe)
{
    if (timeframe == QLatin1String("Today"))
        return QStringLiteral("Today's Purchases");
    if (timeframe == QLatin1String("Weekly"))
        return QStringLiteral("Weekly Purchases");
    if (timeframe == QLatin1String("Monthly"))
        return QStringLiteral("Monthly Purchases");
    return QStringLiteral("Total Purchases");
}

QString profitSubLabel(double sales, double profit, double marginPercent)
{
    const QString margin = QString::number(marginPercent, 'f', 1);
    if (sales > 0 && profit > 0)
        return margin + QStringLiteral("% Margin • Profitable");
    // Reached when sales or profit is not above 0. Break-even with sales, such as 500 and 0, reads
    // "Profitable"; the "No sales" text needs both figures at exactly 0.
    if (profit >= 0)
        return sales == 0 && profit == 0 ? QStringLiteral("No sales in period") : QStringLiteral("Profitable");
    return QStringLiteral("Loss (") + margin + QStringLiteral("%)");
}

QString lowStockSubLabel(int lowStock, int outOfStock)
{
    // The low count is taken to include the items that are out: 5 low with 2 out reads "2 out of
    // stock • 3 low". When the two counts are equal the second part would be 0, so the last line
    // shows the out-of-stock count alone.
    if (outOfStock > 0 && outOfStock < lowStock)
        return QStringLiteral("%1 out of stock • %2 low").arg(outOfStock).arg(lowStock - outOfStock);
    if (outOfStock == 0)
        return lowStock == 0 ? QStringLiteral("Stock healthy") : QStringLiteral("%1 running low").arg(lowStock);
    return QStringLiteral("%1 out of stock").arg(outOfStock);
}

double chartTop(double largest)
{
    // Written as a negation so that a NaN also takes the default top.
    if (!(largest > 0))
        return 1000;
    double step = 50000;
    if (largest <= 5000)
        step = 1000;
    else if (largest <= 20000)
        step = 2500;
    else if (largest <= 100000)
        step = 10000;
    // Rounded up to the step, and one step more when already on it: the highest point
    // always lies below the top line.
    const double top = std::ceil(largest / step) * step;
    // 12,300 uses the 2,500 step and rounds up to 12,500; 5,000 is already on its 1,000 step and
    // goes to 6,000.
    return top == largest ? top + step : top;
}

QString chartAxisLabel(double value, const QString &symbol)
{
    const QString prefix = symbol + QLatin1Char(' ');
    if (value == 0)
        return prefix + QLatin1Char('0');
    if (value >= 1000) {
        const double thousands = value / 1000;
        // Decides the decimals from the remainder: 5,000 leaves 0 and reads "5K", 2,500 leaves 500
        // and reads "2.5K".
        const bool whole = std::fmod(value, 1000) == 0;
        return prefix + QString::number(thousands, 'f', whole ? 0 : 1) + QLatin1Char('K');
    }
    // Decimals are cut, not rounded, so 750.9 reads 750. Negative values end up here too and are
    // not shortened to K.
    return prefix + QString::number(std::trunc(value), 'f', 0);
}

double rowStock(const JsonMap &row)
{
    // Tests whether a value is there, not its size: a calculated stock of 0 still wins over
    // "current_stock".
    if (const auto calculated = readOptionalDouble(row, "calculated_stock"))
        return *calculated;
    return readDouble(row, "current_stock", 0);
}

double rowAlertLevel(const JsonMap &row)
{
    const double level = readDouble(row, "min_stock", 0);
    return level > 0 ? level : 5;
}

QString rowUnit(const JsonMap &row)
{
    const QString unit = readString(row, "unit");
    return unit.isEmpty() ? QStringLiteral("pcs") : unit;
}

QString rowName(const JsonMap &row)
{
    const QString name = readString(row, "name");
    return name.isEmpty() ? QStringLiteral("Item") : name;
}

QString stockFigure(double stock)
{
    // Wholeness is judged before rounding, so 2.04 keeps its decimal and reads "2.0".
    return QString::number(stock, 'f', std::floor(stock) == stock ? 0 : 1);
}

QString radarSubtitle(int outOfStock, int lowStock)
{
    // Out of stock takes precedence; the low count is not mentioned while an item is out.
    if (outOfStock > 0)
        return countedText(outOfStock, QStringLiteral("item"), QStringLiteral("items"))
            + QStringLiteral(" out of stock");
    if (lowStock > 0)
        return countedText(lowStock, QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" running low");
    return QStringLiteral("All inventory healthy");
}

QString radarStockLine(const JsonMap &row, bool *outOfStock)
{
    const double stock = rowStock(row);
    const bool none = stock <= 0;
    if (outOfStock)
        *outOfStock = none;
    // Negative stock is shown as 0 here, whereas sheetStockText prints the negative figure as it
    // stands.
    if (none)
        return QStringLiteral("0 ") + rowUnit(row) + QStringLiteral(" remaining (Out of stock)");
    return stockFigure(stock) + QLatin1Char(' ') + rowUnit(row) + QStringLiteral(" remaining");
}

QString toastLine(int outOfStock)
{
    return QString::number(outOfStock) + QStringLiteral(" Item") + (outOfStock > 1 ? QStringLiteral("s") : QString())
        + QStringLiteral(" Out of Stock");
}

QString sheetAlertLine(const JsonMap &row)
{
    // The level is cut to a whole number for display, so a minimum of 7.5 reads 7.
    QString line = QStringLiteral("Min Alert: ") + QString::number(std::trunc(rowAlertLevel(row)), 'f', 0)
        + QLatin1Char(' ') + rowUnit(row);
    const QString barcode = readString(row, "barcode");
    if (!barcode.isEmpty())
        line += QStringLiteral(" • Barcode: ") + barcode;
    return line;
}

QString sheetStockText(const JsonMap &row)
{
    return stockFigure(rowStock(row)) + QLatin1Char(' ') + rowUnit(row) + QStringLiteral(" left");
}

CollectionsSplit collectionsSplit(double cash, double online, double dues)
{
    CollectionsSplit split;
    const double amounts[3] = { cash, online, dues };
    const double sum = cash + online + dues;
    // A divisor of 1 avoids dividing by zero or by a negative sum. With 500, 250 and 250 the total
    // is 1000 and the shares are 50, 25 and 25.
    split.total = sum > 0 ? sum : 1; // also when the sum is not a number
    bool anyPositive = false;
    for (int i = 0; i < 3; ++i) {
        double share = amounts[i] / split.total * 100;
        // The negated test catches NaN as well as negative shares, which keeps the later cast to
        // int in range.
        if (!(share >= 0))
            share = 0;
        // A negative amount shrinks the sum, so another share can pass 100: 100 and -50 give a
        // total of 50 and a first share of 200.
        share = std::min(share, 100.0);
        split.shares[i] = share;
        // Each text is rounded by itself, so the three need not add up to 100: equal thirds read
        // 33, 33 and 33.
        split.percentTexts[i] = QString::number(std::round(share), 'f', 0);
        if (amounts[i] > 0) {
            anyPositive = true;
            // The lower bound of 1 keeps a tiny positive amount in the bar: 1 out of 10,000 is a
            // share of 0.01, which would be cut to a weight of 0.
            split.segments.append({ i, std::clamp(int(share * 10), 1, 1000) });
        }
    }
    // Negative amounts with no positive one give neither segments nor a neutral bar, so a caller
    // must cope with an empty list.
    split.neutralBar = !anyPositive && cash == 0 && online == 0 && dues == 0;
    return split;
}

double progressFill(const QString &percentText)
{
    bool ok = false;
    const double value = percentText.toDouble(&ok);
    // Expects a bare number like those in percentTexts: "42" gives 0.42 and "150" is held at 1,
    // but a text with a "%" sign does not parse and gives 0.
    return ok ? std::clamp(value / 100, 0.0, 1.0) : 0.0;
}

QString marginText(double marginPercent)
{
    return QString::number(marginPercent, 'f', 1) + QLatin1Char('%');
}

QString invoiceStatus(const JsonMap &invoice)
{
    const QString status = readString(invoice, "status").toLower();
    return status.isEmpty() ? QStringLiteral("paid") : status;
}

QString invoiceNumberText(const JsonMap &invoice)
{
    const QString number = readString(invoice, "invoice_number");
    return QLatin1Char('#') + (number.isEmpty() ? QStringLiteral("INV") : number);
}

QString invoiceMethodChip(const JsonMap &invoice)
{
    return takenPaymentMode(invoice, QStringLiteral("Cash")).toUpper();
}

QString invoiceCustomerLine(const JsonMap &invoice, const QDateTime &now)
{
    QString customer = readString(invoice, "customer_name");
    if (customer.isEmpty())
        customer = QStringLiteral("Walk-in Customer");
    const std::optional<QDateTime> dated = parseIsoDateTime(readString(invoice, "date"));
    // Only the time of day is shown, whatever the invoice's date.
    return customer + QStringLiteral(" • ") + englishDateTimeText(dated ? *dated : now, u"hh:mm AP");
}

QString invoiceAmountText(const JsonMap &invoice, const QString &symbol)
{
    const double total = readDouble(invoice, "total_amount", 0);
    return symbol + QString::number(total, 'f', std::floor(total) == total ? 0 : 2);
}

QString invoiceBadge(const QString &status)
{
    // The comparison is case-sensitive, so pass the result of invoiceStatus, which lowers the case
    // and turns a blank status into "paid".
    return status == QLatin1String("paid") ? QStringLiteral("PAID") : QStringLiteral("UDHAR");
}

double advisorSheetWidth(double windowWidth)
{
    if (windowWidth >= 1200)
        return 540;
    // The same 800 decides advisorSheetFloats; change both together, or a sheet of fixed width
    // would stop matching its floating layout.
    if (windowWidth >= 800)
        return 480;
    return windowWidth * 0.94;
}

bool advisorSheetFloats(double windowWidth)
{
    return windowWidth >= 800;
}

} // namespace tarvello::dashboard_texts
