// The day book tab over a busy day: 2,000 invoices and 500 expenses, set into the view and
// painted in full (the view at its size in a window, as the tab shows it).
#include "features/reports/presentation/day_book_view.h"
#include "support/gui_bench_main.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

JsonMap busyDay()
{
    JsonMap book = JsonMap::object();
    book["invoices"] = JsonMap::array();
    double in = 0;
    for (int i = 0; i < 2000; ++i) {
        JsonMap row = JsonMap::object();
        row["customer_name"] = "Customer " + std::to_string(i);
        row["invoice_number"] = "INV-" + std::to_string(10000 + i);
        row["payment_method"] = i % 3 == 0 ? "UPI" : "Cash";
        row["paid_amount"] = 100.0 + i;
        in += 100.0 + i;
        book["invoices"].push_back(std::move(row));
    }
    book["expenses"] = JsonMap::array();
    double out = 0;
    for (int i = 0; i < 500; ++i) {
        JsonMap row = JsonMap::object();
        row["description"] = "Expense " + std::to_string(i);
        row["category"] = "General";
        row["payment_method"] = "Cash";
        row["amount"] = 50.0 + i;
        out += 50.0 + i;
        book["expenses"].push_back(std::move(row));
    }
    book["totalInflow"] = in;
    book["totalOutflow"] = out;
    book["netTarvello"] = in - out;
    return book;
}

// Sets the day and paints the tab as the page shows it: a window-high part of a scrolled
// column, whose lists paint only the rows in sight.
void BM_DayBookTabSetAndPaint(benchmark::State &state)
{
    const JsonMap day = busyDay();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *view = new DayBookView;
    area.setWidget(view);
    area.resize(1280, 720);
    area.show();
    QApplication::processEvents();
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->setDayBook(day);
        QApplication::processEvents(); // the layout of the new rows
        image.fill(Qt::transparent);
        area.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_DayBookTabSetAndPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
