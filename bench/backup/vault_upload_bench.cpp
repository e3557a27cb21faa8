// Uploading a 50 MB backup ZIP to the server vault of the loopback double: its time
// against a plain POST of the same bytes through QNetworkAccessManager, and the growth of
// the client's resident memory during the upload against the ZIP's size. The client runs
// in a child process, so the double's own copies are not counted.
#include "core/config/config_values.h"
#include "core/zip/memory_zip_writer.h"
#include "fake_outside_services.h"
#include "features/backup/data/vps_sync_repository.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarvello;

namespace {

constexpr qint64 kZipBytes = qint64(50) << 20;
constexpr int kRuns = 3;

qint64 procStatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeakResident()
{
    QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
    if (peakReset.open(QIODevice::WriteOnly))
        peakReset.write("5"); // VmHWM back to the current resident size
}

template<typename T> T waitFor(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return future.result();
}

// One plain POST of `body`, the way any Qt program sends bytes; seconds.
double plainPost(QNetworkAccessManager &network, const QUrl &url, const QByteArray &token, const QByteArray &body)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setRawHeader("Content-Type", "application/octet-stream");
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.post(request, body);
    while (!reply->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = timer.nsecsElapsed() / 1e9;
    reply->deleteLater();
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The child: plain POSTs and vault uploads of the ZIP at `zipPath`, alternating; prints
// the median seconds of each, the peak growth of the resident memory during the first
// upload, the peak resident size of the whole process, and the ZIP's size (bytes).
int uploadInChild(const QString &base, const QString &token, const QString &uid, const QString &zipPath)
{
    config::setOverride(QStringLiteral("backend.base-url"), base);
    config::setOverride(QStringLiteral("network.allow-loopback-http"), QStringLiteral("true"));
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray zip = file.readAll();
    file.close();

    VaultAccount account;
    account.isLoggedIn = [] { return true; };
    account.uid = [uid] { return std::optional<QString>(uid); };
    account.email = [] { return std::optional<QString>(); };
    account.idToken = [token] { return QtFuture::makeReadyFuture(std::optional<QString>(token)); };
    VpsSyncRepository vault(account);
    const BackupRecordCounts counts = { { QStringLiteral("items"), 120000 }, { QStringLiteral("sales"), 300000 } };

    QNetworkAccessManager network;
    const QUrl plainUrl(base + QStringLiteral("/api/backup/upload"));
    plainPost(network, plainUrl, token.toUtf8(), zip); // warms up the network stack

    std::vector<double> plain;
    std::vector<double> upload;
    qint64 growth = 0;
    for (int run = 0; run < kRuns; ++run) {
        plain.push_back(plainPost(network, plainUrl, token.toUtf8(), zip));
        const qint64 before = procStatusKiB("VmRSS:");
        if (run == 0)
            resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        try {
            waitFor(vault.uploadSnapshot(true, counts, zip));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "upload failed: %s\n", error.what());
            return 4;
        }
        upload.push_back(timer.nsecsElapsed() / 1e9);
        if (run == 0)
            growth = (procStatusKiB("VmHWM:") - before) * 1024;
    }
    std::printf("%.6f %.6f %lld %lld %lld\n", median(plain), median(upload), static_cast<long long>(growth),
        static_cast<long long>(procStatusKiB("VmHWM:") * 1024), static_cast<long long>(zip.size()));
    return 0;
}

// A ZIP of about 50 MB that does not shrink: random bytes, stored.
QString writeZip(const QTemporaryDir &folder)
{
    QByteArray random(kZipBytes, Qt::Uninitialized);
    QRandomGenerator generator(7510);
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / qsizetype(sizeof(quint32)));
    MemoryZipWriter writer;
    writer.add(QStringLiteral("metadata.json"), QByteArrayLiteral("{}"), 0, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    writer.add(QStringLiteral("items.json"), random, 0, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    const QString path = folder.filePath(QStringLiteral("backup.zip"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(writer.finish());
    return path;
}

void BM_VaultUploadAgainstPlainPost(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString zipPath = writeZip(folder);
    test::FakeOutsideServices services;
    const std::string uid = services.addAccount("bench@example.com", "secret", "Bench");
    const std::string token = services.issueTokens(uid).first;

    double plain = 0;
    double upload = 0;
    qint64 growth = 0;
    qint64 peak = 0;
    qint64 zipBytes = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--upload-child"), QString::fromStdString(services.baseUrl()),
                QString::fromStdString(token), QString::fromStdString(uid), zipPath });
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the uploading child failed");
            return;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        plain = figures.value(0).toDouble();
        upload = figures.value(1).toDouble();
        growth = figures.value(2).toLongLong();
        peak = figures.value(3).toLongLong();
        zipBytes = figures.value(4).toLongLong();
        state.SetIterationTime(upload);
    }
    state.counters["zip_MiB"] = double(zipBytes) / (1 << 20);
    state.counters["plain_post_s"] = plain;
    state.counters["upload_s"] = upload;
    state.counters["upload_per_plain"] = upload / plain; // at most 1.5
    state.counters["peak_growth_MiB"] = double(growth) / (1 << 20);
    state.counters["peak_growth_per_zip"] = double(growth) / double(zipBytes); // at most 3
    state.counters["process_peak_MiB"] = double(peak) / (1 << 20);
    state.counters["process_peak_per_zip"] = double(peak) / double(zipBytes);
}
BENCHMARK(BM_VaultUploadAgainstPlainPost)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && QByteArray(argv[1]) == "--upload-child")
        return uploadInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
            QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
