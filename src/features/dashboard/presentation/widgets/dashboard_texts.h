// The home screen's money format and the texts its figure tiles, chart and stock alerts
// derive from the loaded figures. Pure functions, so the rules are tested without widgets.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

namespace tarvello::dashboard_texts {

// The symbol, a blank, then the amount in whole units (halves away from zero) grouped the
// Indian way: "₹ 1,25,001", "₹ -1,234", "₹ 0".
QString formatCurrency(double amount, const QString &symbol);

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

} // namespace tarvello::dashboard_texts
