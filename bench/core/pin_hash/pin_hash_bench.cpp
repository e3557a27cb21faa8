// One PIN check at full strength (PBKDF2-HMAC-SHA256, 600,000 rounds) and the legacy
// master-PIN hash it replaced (SHA-256 stretched 5,000 times), each on one core. Trying
// all 10,000 four-digit PINs costs 10,000 such checks.
#include "core/utils/pin_hash.h"

#include <QtCore/QCryptographicHash>

#include <benchmark/benchmark.h>

namespace {

void BM_StaffPinCheck(benchmark::State &state)
{
    const QString stored = tarvello::pin_hash::make(QStringLiteral("4821"));
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvello::pin_hash::verify(QStringLiteral("4822"), stored));
    state.counters["all_10000_pins_s"] = benchmark::Counter(
        double(state.iterations()) / 10000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StaffPinCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// The earlier master-PIN hash, for comparison: salt ":" secret, then 5,000 more digests.
void BM_LegacyMasterPinCheck(benchmark::State &state)
{
    const QByteArray input = QByteArrayLiteral("00112233445566778899aabbccddeeff:4821");
    for (auto _ : state) {
        QByteArray digest = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
        for (int round = 0; round < 5000; ++round) {
            QCryptographicHash next(QCryptographicHash::Sha256);
            next.addData(digest);
            next.addData(input);
            digest = next.result();
        }
        benchmark::DoNotOptimize(digest);
    }
    state.counters["all_10000_pins_s"] = benchmark::Counter(
        double(state.iterations()) / 10000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LegacyMasterPinCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
