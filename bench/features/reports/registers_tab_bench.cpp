// The registers tab over a shop's whole sales history: 100,000 invoices and the month's
// 2,000 purchase bills. Showing the tab on the sales register, and scrolling it a page.
#include "features/reports/presentation/sales_purchase_register_view.h"
#include "support/gui_bench_main.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace tarvello;

namespace {

std::shared_ptr<const ReportsData> history()
{
    auto data = std::make_shared<ReportsData>();
    JsonMap invoices = JsonMap::array();
    for (int i = 0; i < 100000; ++i) {
        JsonMap row = JsonMap::object();
        row["id"] = "inv-" + std::to_string(i);
        row["invoice_number"] = "INV-" + std::to_string(100000 - i);
        row["date"] = "2026-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-1"
            + std::to_string(i % 9) + "T10:30:00.000";
        row["customer_name"] = "Customer " + std::to_string(i % 700);
        row["tax_amount"] = 18.0 * (i % 50);
        row["total_amount"] = 118.0 * (i % 50) + 0.5;
        row["status"] = i % 17 == 0 ? "cancelled" : (i % 5 == 0 ? "partially_paid" : "paid");
        invoices.push_back(std::move(row));
    }
    data->set(ReportQuery::Invoices, std::move(invoices));
    JsonMap purchases = JsonMap::array();
    for (int i = 0; i < 2000; ++i) {
        JsonMap row = JsonMap::object();
        row["reference_number"] = "MP/" + std::to_string(i);
        row["supplier_name"] = "Supplier " + std::to_string(i % 40);
        row["date"] = "2026-12-0" + std::to_string(i % 9 + 1) + "T09:00:00.000";
        row["tax_amount"] = 120.0;
        row["total_amount"] = 1120.0;
        row["status"] = "unpaid";
        purchases.push_back(std::move(row));
    }
    data->set(ReportQuery::Purchases, std::move(purchases));
    return data;
}

// A window-sized tab as the page holds it: the view in the tab's scroll area.
struct Tab
{
    QScrollArea area;
    SalesPurchaseRegisterView *view = nullptr;
    QImage image;

    Tab()
        : image(1280, 720, QImage::Format_ARGB32_Premultiplied)
    {
        area.setWidgetResizable(true);
        view = new SalesPurchaseRegisterView([] {});
        area.setWidget(view);
        area.resize(1280, 720);
    }
    void paint()
    {
        image.fill(Qt::transparent);
        area.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
};

// The loaded rows arrive, the tab is shown on the purchase register the user left it on,
// and "Sales Register" is chosen: the full sales register is laid out and painted.
void BM_RegistersTabShowAndSwitchToSales(benchmark::State &state)
{
    const std::shared_ptr<const ReportsData> data = history();
    for (auto _ : state) {
        state.PauseTiming();
        auto tab = std::make_unique<Tab>();
        tab->view->setRegisterType(RegisterKind::purchase);
        state.ResumeTiming();
        tab->view->setData(data);
        tab->area.show();
        tab->view->setRegisterType(RegisterKind::sales);
        QApplication::processEvents();
        tab->paint();
        state.PauseTiming();
        tab.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RegistersTabShowAndSwitchToSales)->Unit(benchmark::kMillisecond)->Iterations(20);

// One page down the sales register and the paint of what comes into sight.
void BM_RegistersTabScrollPage(benchmark::State &state)
{
    const std::shared_ptr<const ReportsData> data = history();
    Tab tab;
    tab.view->setData(data);
    tab.area.show();
    QApplication::processEvents();
    tab.paint();
    QScrollBar *bar = tab.view->list()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        QApplication::processEvents();
        tab.paint();
    }
}
BENCHMARK(BM_RegistersTabScrollPage)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
