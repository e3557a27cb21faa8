// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <QtCore/QDateTime>

#include <optional>

namespace tarvello::books {

// The change from `previous` to `current` in percent of the previous value's magnitude
// (a loss of 1,000 turning into a profit of 500 is +150 %); 0 when `previous` is 0.
double growthPct(double current, double previous);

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
    RowMap getFinancePageData();
    RowMap getComparativeReport();

    RowList getGstRateWiseSummaryReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    RowMap getItemProfitabilityReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    RowMap getAgingReport();

    // The seller's home state code for the GST split: from the business GSTIN
    // setting, else the business state setting, else "21".
    QString homeStateCode();

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
