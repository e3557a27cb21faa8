// Speed and peak memory of the Stage-1 scan over a generated tree of Marg-like company folders.
// The tree comes from TARVELLO_SCAN_BENCH_ROOT (compare_with_python.py writes it and walks it
// with Python's os.scandir too); without it a small tree is written to a temporary folder.
#include "more/data/migration_folder_selection.h"
#include "more/data/migration_scan_service.h"
#include "support/peak_memory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// A dBASE header with three fields and a few records.
QByteArray dbfTable()
{
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    // 32 bytes of header, three field blocks of 32 and one closing byte make 129, stored low byte
    // first as 0x81 and 0x00. A change to the field list below must change this sum too.
    const int headerLength = 32 + 3 * 32 + 1;
    bytes[8] = char(headerLength & 0xFF);
    bytes[9] = char(headerLength >> 8);
    for (const char *name : { "ITEM_NAME", "PARTYNAME", "QTY" }) {
        QByteArray field(32, '\0');
        // Replaces as many zero bytes as the name has letters, so the block stays 32 bytes long.
        // Names must end before offset 11, where the type letter goes; the longest here has nine
        // letters.
        field.replace(0, int(qstrlen(name)), name);
        field[11] = 'C';
        bytes.append(field);
    }
    bytes.append('\x0D');
    bytes.append(QByteArray(2000, ' '));
    return bytes;
}

// The small tree: 500 folders of 40 files, the same mix as compare_with_python.py writes.
QString benchRoot()
{
    // Static, so the written tree lasts until the process ends and is then removed. It is declared
    // before the root because the lambda below writes into it.
    static QTemporaryDir folder;
    static const QString root = [] {
        const char *named = std::getenv("TARVELLO_SCAN_BENCH_ROOT");
        // An empty variable counts as unset. A named folder is returned unchecked, and
        // scanMargFolders tests that it exists.
        if (named && *named)
            return QString::fromLocal8Bit(named);
        const QString written = folder.filePath(QStringLiteral("Marg ERP"));
        const QByteArray dbf = dbfTable();
        const QByteArray csv = "Code,Item,Qty,Rate\n" + QByteArray("1,Soap,10,25.50\n").repeated(120);
        const QByteArray text = QByteArray("Backup taken at closing.\n").repeated(40);
        // The explicit length is needed because the first byte is zero: read as a C string, the
        // literal would be empty. The result is 20,000 bytes.
        const QByteArray opaque = QByteArray("\x00\xFE", 2).repeated(10000);
        for (int group = 0; group < 5; ++group) {
            for (int leaf = 0; leaf < 100; ++leaf) {
                const QString dir = QStringLiteral("%1/G%2/C%3")
                                        .arg(written)
                                        .arg(group, 2, 10, QLatin1Char('0'))
                                        .arg(leaf, 3, 10, QLatin1Char('0'));
                QDir().mkpath(dir);
                for (int i = 0; i < 40; ++i) {
                    // Each folder gets ten dbf, ten csv, ten txt, five dat and five xml files,
                    // such as F07.dbf and F32.dat. The content on the next line is chosen by the
                    // same limits, so both must change together; the xml files hold plain text.
                    const char *ext = i < 10 ? "dbf" : i < 20 ? "csv" : i < 30 ? "txt" : i < 35 ? "dat" : "xml";
                    const QByteArray &content = i < 10 ? dbf : i < 20 ? csv : i < 30 ? text : i < 35 ? opaque : text;
                    QFile file(
                        QStringLiteral("%1/F%2.%3").arg(dir).arg(i, 2, 10, QLatin1Char('0')).arg(QLatin1String(ext)));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(content);
                }
            }
        }
        return written;
    }();
    return root;
}

void scanMargFolders(benchmark::State &state)
{
    const QString root = benchRoot();
    if (!QDir(root).exists()) {
        state.SkipWithError("set TARVELLO_SCAN_BENCH_ROOT to a generated tree");
        return;
    }
    qint64 files = 0;
    for (auto _ : state) {
        const tarvello::MigrationScanResult result = tarvello::scanMigrationFolder(
            tarvello::MigrationFolderSelection(root), QStringLiteral("Marg ERP"), [](qint64) {});
        // Summed over the iterations for the rate, while the counters below are overwritten and
        // show the last scan.
        files += result.scannedFileCount;
        benchmark::DoNotOptimize(result.candidates.data());
        state.counters["files"] = double(result.scannedFileCount);
        state.counters["folders"] = double(result.scannedDirectoryCount);
        state.counters["manifest_entries"] = double(result.files.size());
    }
    // kIsRate divides the sum by the measured time, which is wall-clock time because of
    // UseRealTime.
    state.counters["files_per_second"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = tarvello::bench::peakResidentMiB();
}
BENCHMARK(scanMargFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// The scan is called directly and builds no widgets, so the library's own main is enough here.
BENCHMARK_MAIN();
