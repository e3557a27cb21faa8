// The AI extraction service's costs: the memory a 15 MB PDF needs on its way to the gateway
// (the loopback double, in a child process so its copy of the upload is not counted), and
// reading a 2,000-line gateway answer into lines.
//
// Budgets: the request body at most 2x a bare Base64 encoding of the file; the peak memory
// of the extraction (file included) at most 4x the file; the 2,000-line answer read in at
// most 20 ms.
#include "fake_outside_services.h"

#include "core/config/config_values.h"
#include "core/services/ai/ai_answer_reader.h"
#include "core/services/ai/ai_service.h"
#include "support/peak_memory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tarvello;

std::string doubleBaseUrl;

// Resident memory now, in MiB.
double currentResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QByteArray pdfLikeFile(qsizetype size)
{
    QByteArray bytes;
    bytes.resize(size);
    quint32 state = 0x12345678u;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    bytes.replace(0, 9, "%PDF-1.7\n");
    return bytes;
}

void BM_PdfRequestMemory(benchmark::State &state)
{
    constexpr qsizetype kFileBytes = 15 * 1024 * 1024;
    const QString base = QString::fromStdString(doubleBaseUrl);
    config::setOverride(QStringLiteral("backend.base-url"), base);
    config::setOverride(QStringLiteral("network.allow-loopback-http"), QStringLiteral("true"));
    AIService service;
    for (auto _ : state) {
        const double before = currentResidentMiB();
        QByteArray file = pdfLikeFile(kFileBytes);
        QFuture<AISmartExtractionPackage> future
            = service.extractPackageFromImage(file, QStringLiteral("application/pdf"));
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const int lines = int(future.result().items.size());
        const double peak = bench::peakResidentMiB();
        const double fileMiB = double(kFileBytes) / (1024.0 * 1024.0);
        const double bareBase64 = double(4 * ((kFileBytes + 2) / 3));
        const double body = double(ai::gatewayRequestBody(file, QStringLiteral("application/pdf")).size());
        state.counters["lines"] = lines;
        state.counters["body_vs_base64"] = body / bareBase64;
        state.counters["peak_MiB_over_start"] = peak - before;
        state.counters["peak_vs_file"] = (peak - before) / fileMiB;
    }
}
// First, while the process's peak is still its start-up one.
BENCHMARK(BM_PdfRequestMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// "<prefix><n>", without the string concatenation GCC 12 warns about wrongly (-Wrestrict).
std::string numbered(const char *prefix, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", prefix, n);
    return text;
}

QByteArray gatewayAnswer(int lines, bool withIds)
{
    // Expiry dates over three years, month ends, as a large pharmacy bill has them.
    std::vector<std::string> expiries;
    for (int month = 0; month < 36; ++month) {
        const QDate end = QDate(2026, 1, 1).addMonths(month + 1).addDays(-1);
        expiries.push_back(end.toString(Qt::ISODate).toStdString());
    }
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int i = 0; i < lines; ++i) {
        nlohmann::ordered_json line = { { "name", numbered("Paracetamol 650 Tablet ", i) }, { "quantity", 10 + i % 7 },
            { "unit", i % 3 == 0 ? "15's" : (i % 3 == 1 ? "box" : "KG") }, { "purchasePrice", 22.5 + i % 11 },
            { "sellingPrice", 30.0 + i % 13 }, { "mrp", 33.6 + i % 13 }, { "taxRate", 12 }, { "hsnCode", "300490" },
            { "batchNumber", numbered("B", 1000 + i) }, { "expiryDate", expiries[size_t(i) % expiries.size()] },
            { "brand", "Micro Labs" }, { "sku", numbered("SKU-", i) } };
        if (withIds)
            line["id"] = numbered("line-", i);
        items.push_back(std::move(line));
    }
    nlohmann::ordered_json answer = test::FakeOutsideServices::cannedBill();
    answer["items"] = std::move(items);
    return QByteArray::fromStdString(answer.dump());
}

void BM_ReadGatewayAnswer(benchmark::State &state)
{
    const QByteArray body = gatewayAnswer(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        AISmartExtractionPackage package = ai::readGatewayAnswer(body);
        benchmark::DoNotOptimize(package);
    }
    state.counters["body_KiB"] = double(body.size()) / 1024.0;
}
BENCHMARK(BM_ReadGatewayAnswer)
    ->ArgsProduct({ { 2000 }, { 1, 0 } })
    ->ArgNames({ "lines", "ids" })
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The double runs in a child process: the upload it receives and records is not this
    // process's memory.
    int ready[2];
    int hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(hold[1]);
        test::FakeOutsideServices services;
        const std::string url = services.baseUrl() + "\n";
        if (write(ready[1], url.data(), url.size()) < 0)
            _exit(1);
        char byte;
        while (read(hold[0], &byte, 1) > 0) { }
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char buffer[128] = {};
    const ssize_t got = read(ready[0], buffer, sizeof buffer - 1);
    if (got <= 0)
        return 1;
    doubleBaseUrl = std::string(buffer, size_t(got));
    while (!doubleBaseUrl.empty() && doubleBaseUrl.back() == '\n')
        doubleBaseUrl.pop_back();

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    close(hold[1]);
    waitpid(child, nullptr, 0);
    return 0;
}
