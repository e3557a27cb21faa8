// Time per keystroke and memory of universal search over 100,000 and 1,000,000 loaded
// records (a quarter each of products, invoices, parties and expenses), the packed index
// beside a plain substring scan (one lower-cased text per record, tested one by one).
// Counters: p50 and p95 of one keystroke in ms over the typed queries; the resident memory
// the records and each index add, in MiB.
#include "core/services/universal_search_index.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <unistd.h>
#include <vector>

using namespace tarvello;

namespace {

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages, so it is scaled by the page size: 25,600
    // pages of 4,096 bytes give 100 MiB.
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Builds the same data for the same count, so both benchmarks search equal records. The division
// drops a remainder: 100,000 gives 25,000 of each kind, and 10 would give 2.
std::shared_ptr<SearchData> records(int count)
{
    auto data = std::make_shared<SearchData>();
    QList<SearchProduct> products;
    QList<SearchInvoice> invoices;
    QList<SearchContact> contacts;
    QList<SearchExpense> expenses;
    const int each = count / 4;
    for (int i = 0; i < each; ++i) {
        // Padding the number to nine digits keeps these barcodes 13 characters long: i = 42 gives
        // 8901000000042.
        products.append(
            { QString::number(i), QStringLiteral("Product %1 Tata Salt").arg(i), QStringLiteral("SKU%1").arg(i),
                QStringLiteral("8901%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("Grocery"), 28.5, 10 });
        invoices.append({ QStringLiteral("INV-%1").arg(i), QStringLiteral("Customer %1").arg(i % 977), std::nullopt,
            QStringLiteral("2026-12-14"), 100.0 + i * 0.25, QStringLiteral("paid") });
        // The padded phone lets the typed "9800012" find parties 12000 to 12999, such as
        // 9800012345, at both benchmark sizes.
        contacts.append({ QString::number(i), QStringLiteral("Party %1").arg(i),
            QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("party%1@shop.in").arg(i),
            std::nullopt, i % 3 == 0, {} });
        expenses.append({ QStringLiteral("Rent and electricity %1").arg(i), 5000.0 + i, QStringLiteral("2026-12-01") });
    }
    data->products = products;
    data->invoices = invoices;
    data->contacts = contacts;
    data->expenses = expenses;
    return data;
}

// What a user types, letter by letter: names, a phone, a bill number, an amount, a miss.
QStringList keystrokes()
{
    QStringList typed;
    // Each prefix is a query of its own, so "rent" adds "r", "re", "ren" and "rent"; the eight
    // words give 48 queries.
    for (const QString &word : { QStringLiteral("tata salt"), QStringLiteral("party 99"), QStringLiteral("9800012"),
             QStringLiteral("inv-1234"), QStringLiteral("1250"), QStringLiteral("rent"), QStringLiteral("zzz"),
             QStringLiteral("sku77") })
        for (qsizetype n = 1; n <= word.size(); ++n)
            typed.append(word.left(n));
    return typed;
}

// Takes its own copy because it sorts the times, and needs at least one. For the 48 queries p50 is
// ms[24] and p95 is ms[45], since 48 * 0.95 = 45.6 is cut to 45.
void report(benchmark::State &state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
}

// The records once per size, kept for every case (their memory is counted once).
const std::shared_ptr<SearchData> &recordsOf(int count, double *addedMiB = nullptr)
{
    // Lives until the process ends. Inserting into a std::map leaves its other elements in place,
    // so a reference returned for one size stays valid when the next size is added.
    static std::map<int, std::pair<std::shared_ptr<SearchData>, double>> made;
    auto it = made.find(count);
    if (it == made.end()) {
        const double before = residentMiB();
        auto data = records(count);
        // std::move only casts here, so the new records are still held while the second reading is
        // taken.
        it = made.emplace(count, std::make_pair(std::move(data), residentMiB() - before)).first;
    }
    if (addedMiB)
        *addedMiB = it->second.second;
    return it->second.first;
}

void BM_PackedIndexKeystroke(benchmark::State &state)
{
    double recordsMiB = 0;
    // The records must exist before the next memory reading, or their size would be counted as
    // part of the index.
    const auto &data = recordsOf(int(state.range(0)), &recordsMiB);
    const double before = residentMiB();
    QElapsedTimer build;
    build.start();
    // Built once, ahead of the benchmark loop, so its cost shows in build_ms and not in the
    // keystroke times.
    const UniversalSearchIndex index(data);
    state.counters["build_ms"] = double(build.nsecsElapsed()) / 1e6;
    state.counters["index_MiB"] = residentMiB() - before;
    state.counters["records_MiB"] = recordsMiB;
    const QStringList typed = keystrokes();
    for (auto _ : state) {
        std::vector<double> ms;
        for (const QString &query : typed) {
            QElapsedTimer timer;
            timer.start();
            SearchResults results = index.search(query, SearchCategory::all);
            benchmark::DoNotOptimize(results);
            // The clock is read while the results are still alive, which leaves the cost of
            // freeing them out of the keystroke.
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        report(state, std::move(ms));
    }
}
// With one iteration, the percentiles come from a single pass over the typed queries; a further
// pass would overwrite the counters of the one before.
BENCHMARK(BM_PackedIndexKeystroke)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One lower-cased QString per record, each tested with `contains` (the index as it was).
void BM_PlainScanKeystroke(benchmark::State &state)
{
    const auto &data = recordsOf(int(state.range(0)));
    const double before = residentMiB();
    // The separator 0x1F stops a query from matching across two fields: without it "sku7" followed
    // by "grocery" would answer to "7g". Empty fields are left out, so an absent value passed as
    // an empty string adds no separator.
    const auto join = [](std::initializer_list<QString> fields) {
        QString text;
        for (const QString &field : fields) {
            if (field.isEmpty())
                continue;
            if (!text.isEmpty())
                text.append(QChar(0x1F));
            text.append(field.toLower());
        }
        return text;
    };
    // One list per kind, filled in the order of the records, so a position in a list is also the
    // position of its record.
    QStringList lists[4];
    for (const SearchProduct &p : *data->products)
        lists[0].append(join({ p.name, p.sku, p.category, p.barcode }));
    for (const SearchInvoice &i : *data->invoices)
        lists[1].append(join({ i.invoiceNumber, i.customerName.value_or(QString()), i.notes.value_or(QString()),
            UniversalSearchIndex::amountText(i.totalAmount) }));
    for (const SearchContact &c : *data->contacts)
        lists[2].append(
            join({ c.name, c.phone.value_or(QString()), c.email.value_or(QString()), c.company.value_or(QString()) }));
    for (const SearchExpense &e : *data->expenses)
        lists[3].append(join({ e.description.value_or(QString()), UniversalSearchIndex::amountText(e.amount) }));
    state.counters["index_MiB"] = residentMiB() - before;
    const QStringList typed = keystrokes();
    for (auto _ : state) {
        std::vector<double> ms;
        for (const QString &query : typed) {
            QElapsedTimer timer;
            timer.start();
            // The stored texts are already lower-cased and contains is case-sensitive, so the
            // query is lowered too, inside the timed part.
            const QString q = query.toLower();
            int totals[4] = {};
            QList<int> shown[4];
            for (int l = 0; l < 4; ++l)
                for (qsizetype i = 0; i < lists[l].size(); ++i)
                    if (lists[l][i].contains(q) && ++totals[l] <= UniversalSearchIndex::maxRowsPerSection)
                        shown[l].append(int(i));
            benchmark::DoNotOptimize(totals);
            benchmark::DoNotOptimize(shown);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        report(state, std::move(ms));
    }
}
BENCHMARK(BM_PlainScanKeystroke)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
