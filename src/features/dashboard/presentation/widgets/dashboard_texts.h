// The home screen's money format and the texts its figure tiles, chart and stock alerts
// derive from the loaded figures. Pure functions, so the rules are tested without widgets.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

namespace tarvello::dashboard_texts {

// The symbol, a blank, then the amount in whole units (halves away from zero) grouped the
// Indian way: "₹ 1,25,001", "₹ -1,234", "₹ 0".
QString formatCurrency(double amount, const QString &symbol);
// The same, to the paisa where the amount has paise ("₹ -51.72", "₹ 1,500"): a figure that
// the Profit & Loss report shows to the paisa reads the same here.
QString formatCurrencyExact(double amount, const QString &symbol);
// What the sales and profit figures are: in full for the tiles' tooltips, and in short
// beside each figure ("excl. GST", "after expenses").
QString salesDefinition();
QString profitDefinition();
QString salesNote();
QString profitNote();

// Tile titles for a window: "Today's Sales", "Weekly Sales", "Monthly Sales", else
// "Total Sales"; the same for "Purchases".
QString salesTitle(const QString &timeframe);
QString purchasesTitle(const QString &timeframe);

// The profit tile's sub-label from the sales S, the profit P and the margin M (percent).
QString profitSubLabel(double sales, double profit, double marginPercent);
// The low-stock tile's sub-label from the low-stock count L and the out-of-stock count O.
QString lowStockSubLabel(int lowStock, int outOfStock);

// The top of the chart's value axis for its largest value: always above that value, on a
// step that suits its size (1,000 for nothing to show).
double chartTop(double largest);
// A value-axis label: "₹ 0", "₹ 750", "₹ 2.5K", "₹ 5K".
QString chartAxisLabel(double value, const QString &symbol);

// A product row's stock: "calculated_stock", else "current_stock", else 0.
double rowStock(const JsonMap &row);
// Its alert level: "min_stock" when above 0, else 5.
double rowAlertLevel(const JsonMap &row);
// Its unit, "pcs" when none; its name, "Item" when none.
QString rowUnit(const JsonMap &row);
QString rowName(const JsonMap &row);
// A stock figure: whole numbers without decimals, others with one ("4", "2.5", "-3").
QString stockFigure(double stock);

// The radar's subtitle: "<n> items out of stock", "<n> items running low" or
// "All inventory healthy".
QString radarSubtitle(int outOfStock, int lowStock);
// The radar's stock line of a row, and whether it reads as out of stock (0 or less reads 0).
QString radarStockLine(const JsonMap &row, bool *outOfStock = nullptr);
// The toast's line: "1 Item Out of Stock", "3 Items Out of Stock".
QString toastLine(int outOfStock);
// The sheet's lines of a row: "Min Alert: 5 pcs • Barcode: 890…" and "2.5 kg left".
QString sheetAlertLine(const JsonMap &row);
QString sheetStockText(const JsonMap &row);

// The collections card's split of cash C, bank and UPI B and customer dues D: the total
// T (1 when C + B + D is not above 0), each share of T in percent clamped to 0..100 and
// its rounded text, and the stacked bar's segments.
struct CollectionsSplit
{
    double total = 1;
    double shares[3] = { 0, 0, 0 }; // cash, bank and UPI, dues
    QString percentTexts[3]; // "42"
    // Flex weights of the bar's segments, in the order cash, bank and UPI, dues; a
    // category without a positive amount has none.
    struct Segment
    {
        int category; // 0, 1, 2
        int weight; // share x 10, cut to a whole number, 1..1000
    };
    QList<Segment> segments;
    bool neutralBar = false; // all three exactly 0: one grey segment
};
CollectionsSplit collectionsSplit(double cash, double online, double dues);
// A progress bar's fill for a percent text: its number over 100, 0 when it does not read.
double progressFill(const QString &percentText);
// A margin with one decimal and "%": "12.5%", "0.0%".
QString marginText(double marginPercent);

// A recent invoice row's texts.
QString invoiceStatus(const JsonMap &invoice); // lower case, "paid" when absent
QString invoiceNumberText(const JsonMap &invoice); // "#INV-7", "#INV" when absent
QString invoiceMethodChip(const JsonMap &invoice); // upper case, "CASH" when absent
// "Walk-in Customer • 03:45 PM"; a date that does not read shows the time of `now`.
QString invoiceCustomerLine(const JsonMap &invoice, const QDateTime &now);
// The symbol and the total, no grouping: "₹1250", "₹99.50".
QString invoiceAmountText(const JsonMap &invoice, const QString &symbol);
// "PAID" for a paid invoice, "UDHAR" for any other.
QString invoiceBadge(const QString &status);

// The assistant sheet's width for a window W wide: 540 from 1200, 480 from 800, else 94 %
// of W; and whether it floats with a margin (from 800).
double advisorSheetWidth(double windowWidth);
bool advisorSheetFloats(double windowWidth);

} // namespace tarvello::dashboard_texts
