// The accountant summary text and the click-to-chat link.
#include "features/reports/domain/accountant_summary.h"

#include "core/utils/indian_money_format.h"
#include "core/utils/whatsapp_link.h"
#include "features/reports/domain/reports_bloc.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Builds a plain-text financial summary and a chat link that can carry it. accountantSummaryText
// takes two result maps and the period from a ReportsState, formats amounts and dates, and joins
// the lines with line feeds. clickToChatUrl forwards its arguments to the WhatsApp helper. Neither
// calls the other, so a caller that wants to send the summary passes the first one's text to the
// second. Nothing is kept between calls.
QString summaryDate(const std::optional<QDateTime> &moment, const QString &none)
{
    // The C locale keeps month names English whatever the system language: 1 April 2025 gives "01
    // Apr 2025". An unset moment gives the caller's word instead.
    return moment ? QLocale::c().toString(moment->date(), QStringLiteral("dd MMM yyyy")) : none;
}

} // namespace

QString accountantSummaryText(const ReportsState &state)
{
    // state.data must already hold results, because it is dereferenced here without a test.
    const JsonMap &pl = (*state.data)[ReportQuery::ProfitAndLoss];
    const JsonMap &sheet = (*state.data)[ReportQuery::TarvelloSheet];
    const auto money = [](const JsonMap &map, const char *key) { return formatIndianMoney(readDouble(map, key)); };
    const QString rule(42, QLatin1Char('-'));
    const QStringList lines {
        QStringLiteral("*TARVELLO MSME - FINANCIAL SUMMARY FOR CA*"),
        QStringLiteral("*Period:* ") + state.selectedPeriod + QStringLiteral(" (")
            + summaryDate(state.periodStart, QStringLiteral("Start")) + QStringLiteral(" to ")
            + summaryDate(state.periodEnd, QStringLiteral("Present")) + QStringLiteral(")"),
        rule,
        QStringLiteral("*1. PROFIT & LOSS:*"),
        QStringLiteral("• Gross Turnover: ") + money(pl, "grossSales"),
        QStringLiteral("• Cost of Goods Sold (COGS): ") + money(pl, "cogs"),
        QStringLiteral("• Gross Margin: ") + money(pl, "grossProfit"),
        QStringLiteral("• Operating Expenses: ") + money(pl, "totalExpenses"),
        QStringLiteral("• *Net Profit:* ") + money(pl, "netProfit") + QStringLiteral(" (")
            + QString::number(readDouble(pl, "netMarginPct"), 'f', 1) + QStringLiteral("%)"),
        QString(),
        QStringLiteral("*2. TAX & STATUTORY:*"),
        QStringLiteral("• Output GST Collected: ") + money(pl, "totalTaxes"),
        QString(),
        QStringLiteral("*3. ASSETS & RECEIVABLES:*"),
        QStringLiteral("• Total Debtors (Receivables): ") + money(sheet, "accountsReceivable"),
        QStringLiteral("• Closing Inventory Valuation: ") + money(sheet, "inventoryValuation"),
        rule,
        QStringLiteral("_Generated securely via Tarvello MSME Business App._"),
    };
    // join puts line feeds only between the lines, so the last one gets its own.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QUrl clickToChatUrl(const QString &phoneDigits, const QString &text)
{
    return whatsapp::chatLink(phoneDigits, text);
}

} // namespace tarvello
