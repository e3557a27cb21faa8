// Every limit, rate, day count and sample figure the tax, movement and overhead answers
// compute with, in one place, so that a dated rule table can later replace this file alone.
// The texts of the cards name the same figures in words; they change together.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tarvello::statutory {

// GST registration: aggregate turnover of a supplier of goods, and of services.
inline constexpr double kGoodsRegistrationLimit = 4'000'000.0;
inline constexpr double kServicesRegistrationLimit = 2'000'000.0;
// The composition scheme's turnover ceiling and its flat tax on turnover.
inline constexpr double kCompositionCeiling = 15'000'000.0;
inline constexpr double kCompositionTaxPercent = 1.0;
// A consignment from this value on needs an e-way bill.
inline constexpr double kEWayBillThreshold = 50'000.0;
// What a card swipe typically costs the merchant, against UPI's zero fee.
inline constexpr double kCardMdrPercent = 1.8;
// The shortest HSN code a tax invoice may carry.
inline constexpr int kMinimumHsnDigits = 4;
// The rate assumed for stock whose product has no rate, in the input credit estimate.
inline constexpr double kAssumedStockGstPercent = 18.0;

// The financial year starts on this day of this month.
inline constexpr int kFinancialYearFirstMonth = 4;
inline constexpr int kFinancialYearFirstDay = 1;

// Overheads: the healthy ceiling as a share of sales, the bounds the shown ratio is held
// to, and the working days a month's overhead is spread over.
inline constexpr double kOverheadBenchmarkPercent = 18.0;
inline constexpr double kOverheadRatioFloorPercent = 1.0;
inline constexpr double kOverheadRatioCeilingPercent = 95.0;
inline constexpr int kWorkingDaysPerMonth = 26;

// Profit leaks: the shares of discounts and of expenses taken as leaking, the fixed
// estimates of supplier shortfalls and till drift, and the estimates shown when the books
// give no figure.
inline constexpr double kDiscountLeakShare = 0.15;
inline constexpr double kPettyCashLeakShare = 0.08;
inline constexpr double kSupplierShortfallEstimate = 1250.0;
inline constexpr double kTillDriftEstimate = 480.0;
inline constexpr double kDiscountLeakFallback = 2400.0;
inline constexpr double kPettyCashLeakFallback = 1850.0;

// Sample figures a card shows, marked as an example, when the books hold none.
inline constexpr double kSampleUpiCollections = 34'500.0;
inline constexpr double kSampleMonthlyOverhead = 14'200.0;
inline constexpr double kSampleMonthlyRevenue = 115'000.0;

// The financial year a day falls in: from its first day at midnight to the last whole
// second of the day before the next one begins.
struct FinancialYear
{
    // The calendar year in which it began.
    int startYear = 0;
    QDateTime start;
    QDateTime end;

    // "2025-26".
    QString label() const;
};

FinancialYear financialYearOf(const QDate &day);

} // namespace tarvello::statutory
