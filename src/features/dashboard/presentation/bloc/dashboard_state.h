// The states of the dashboard state holder and the figures of a loaded home screen.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The loaded state holds row maps by value, which needs the whole JSON type.
#include <nlohmann/json.hpp>

#include <variant>
#include <vector>

namespace tarvello {

struct DashboardInitial
{
};

struct DashboardLoading
{
};

// Everything the home screen shows, computed by one load. Amounts are rupees; rows are the
// column maps the database service returned and are never changed afterwards.
struct DashboardLoaded
{
    double netProfit = 0; // the window's net profit (after its expenses)
    double totalSales = 0; // the window's taxable sales value
    double totalPurchases = 0; // the window's purchase bills, drafts and cancelled ones left out
    int lowStockCount = 0;
    int outOfStockCount = 0;
    double customerDues = 0; // still owed on every open invoice, whatever its date
    std::vector<JsonMap> lowStockProducts; // at or below their reorder level, lowest stock first
    std::vector<JsonMap> outOfStockProducts; // no stock, in the database's order
    std::vector<JsonMap> recentInvoices; // the ten newest invoices, any status
    QString timeframe; // the window computed
    QList<double> salesChartValues; // one total per bucket, oldest first
    QStringList salesChartLabels; // one label per bucket, same order
    double cashInHand = 0; // cash received in the window less the window's cash expenses paid
    double onlineCollections = 0; // the same for every other payment method
    double supplierDues = 0; // owed to vendors plus pending or unpaid expenses
    double netMarginPercent = 0; // net profit as a percentage of the window's sales
};

struct DashboardError
{
    QString message; // "Failed to load dashboard data: " and the failure
};

// Values without equality: every state the holder emits reaches its listeners.
using DashboardState = std::variant<DashboardInitial, DashboardLoading, DashboardLoaded, DashboardError>;

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::DashboardState)
