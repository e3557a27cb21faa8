// One day of the books read by home, the profit and loss report and the assistant: the three
// give one net profit, by one definition (sales at taxable value, less each line's cost,
// less the day's expenses), whether a bill is paid or not.
#include "dashboard_fixture.h"
#include "features/assistant/services/ai_handler_context.h"
#include "features/assistant/services/answers/figure_answers.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

using OneProfit = DashboardDatabaseTest;

TEST_F(OneProfit, HomeTheProfitAndLossAndTheAssistantAgreeOverADay)
{
    db()->exec(QStringLiteral(R"(
INSERT INTO products (id, name, unit, purchase_price, current_stock, created_at)
VALUES ('p1', 'Mixer', 'pcs', 60, 40, 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, stock_quantity, unit_price,
                           purchase_price_snapshot, tax_rate, tax_amount, taxable_amount, total)
VALUES ('l1', 'paid', 'p1', 10, 'pcs', 10, 100, 55, 0, 0, 1000, 1000),
       ('l2', 'unpaid', 'p1', 5, 'pcs', 5, 100, NULL, 0, 0, 500, 500);
)"));
    addInvoice(QStringLiteral("paid"), at(0, -3600), QStringLiteral("paid"), 1000, 1000, 0, QStringLiteral("Cash"));
    addInvoice(QStringLiteral("unpaid"), at(0, -1800), QStringLiteral("pending"), 500, 0, 500);
    addExpense(QStringLiteral("tea"), at(0, -600), 30);
    // 1,500 of sales; 10 × 55 (the line's own cost) + 5 × 60 (the product's) = 850 of goods; 30 spent.
    const double expected = 1500 - 850 - 30;

    const DashboardLoaded home = loaded(QStringLiteral("Today"));
    EXPECT_DOUBLE_EQ(home.netProfit, expected);

    const QDate today = clock->now().date();
    const JsonMap report
        = helper().getProfitAndLossReport(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59, 999)));
    EXPECT_DOUBLE_EQ(report["netProfit"].get<double>(), expected);

    AiHandlerContext asked;
    asked.parsed.intent = AiIntent::profit;
    asked.parsed.language = AiLanguage::english;
    asked.parsed.timeframe = AiTimeframe::today;
    asked.database = db();
    asked.ownerId = QStringLiteral("owner-a");
    asked.question = QStringLiteral("today's profit");
    const AiQueryResult card = detail::_executeProfit(asked);
    EXPECT_EQ(card.title, QStringLiteral("Today's Net Profit"));
    EXPECT_EQ(card.headline, QStringLiteral("₹620"));
}
