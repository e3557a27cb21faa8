// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <QtCore/QDateTime>

#include <optional>
#include <vector>

namespace tarvello::books {

// The change from `previous` to `current` in percent of the previous value's magnitude
// (a loss of 1,000 turning into a profit of 500 is +150 %); 0 when `previous` is 0.
double growthPct(double current, double previous);

// One product of the item profitability matrix over a range.
struct ItemFigures
{
    qint64 rowid = 0; // the product row's
    double purchasePrice = 0.0;
    double sellingPrice = 0.0;
    double currentStock = 0.0;
    double unitsSold = 0.0; // in the product's stock unit
    double totalRevenue = 0.0;
    double totalCost = 0.0;
    double grossProfit = 0.0;
    double profitMarginPct = 0.0;
};

struct ItemTexts
{
    QString productId;
    QString productName;
    QString category; // "General" for none
};

enum class ItemQuadrant { star, hiddenGem, volumeDriver, underperformer };

// The owner's products, highest revenue first, each with its quadrant: many units sold
// (at least the median, or 1 when that is 0) and a rich margin (at least the median, or
// 15 % when that is 0 or less). Texts are kept apart, so that a caller that needs only a
// few of them holds no string per product.
struct ItemMatrix
{
    std::vector<ItemFigures> items;
    std::vector<ItemTexts> texts; // of each item, or none
    std::vector<ItemQuadrant> quadrants; // of each item
    double medianQty = 0.0;
    double medianMargin = 0.0;
};

// The one statement behind the all-time matrix and its values, for a benchmark to run bare.
struct ItemMatrixQuery
{
    QString sql;
    QVariantList values;
};
ItemMatrixQuery allTimeItemMatrixQuery(const QString &userId);

// Which open bills the ageing report lists, in the order it shows them (the oldest bucket
// first, each by date): `limit` of them (every one when negative) from `offset` on.
struct AgingRows
{
    qint64 offset = 0;
    qint64 limit = -1;
};

// Financial statements and analytic reports. Reads only; database errors reach the
// caller. Date bounds: `from` and `to` each bound their own side when given.
class ReportsBook
{
public:
    explicit ReportsBook(const BooksContext &context)
        : _ctx(context)
    { }

    RowMap getDayBookReport(const QDateTime &day);
    RowMap getTarvelloSheetReport();
    RowMap getProfitAndLossReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    // The sales lines of that report alone: "grossSales" (the taxable value, GST excluded),
    // "grossTurnover" (bill totals), "taxableRevenue", "totalDiscounts", "totalTaxes" and
    // "invoiceCount", so that every screen that shows sales shows this one figure.
    RowMap getSalesSummary(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    // The same bills by payment method as stored (a missing one is "Cash"): "method",
    // "amount" (their bill totals, GST included) and "bills", the largest amount first.
    RowList getSalesByPaymentMethod(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    RowMap getFinancePageData();
    RowMap getComparativeReport();

    RowList getGstRateWiseSummaryReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    RowMap getItemProfitabilityReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    // The same figures without their JSON form; without `withTexts` the matrix holds no
    // texts (a caller that needs a few reads them by rowid).
    ItemMatrix itemMatrix(
        const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, bool withTexts = true);
    // What customers still owe, by age: each bucket's total and the grand total over every
    // open bill ("openInvoiceCount" of them), and the bills of `listed` in the buckets' lists.
    RowMap getAgingReport(const AgingRows &listed = {});

    // The seller's home state code for the GST split: from the business GSTIN
    // setting, else the business state setting, else "21".
    QString homeStateCode();

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
