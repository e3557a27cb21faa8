// Uploading a 50 MB backup ZIP to the server vault of the loopback double: its time
// against a plain POST of the ZIP's bytes through QNetworkAccessManager to the same route
// with the same headers (the double takes the token and the shop, then refuses the bytes
// as no upload body), and the growth of the client's resident memory during the upload
// against the ZIP's size. Also against a plain POST of the upload's own body, which the
// double checks and stores like the upload. The client runs in a child process, so the
// double's own copies are not counted; each run sends the three one after the other, and
// every figure is the median of the runs.
#include "core/config/config_values.h"
#include "core/zip/memory_zip_writer.h"
#include "fake_outside_services.h"
#include "features/backup/data/vps_sync_repository.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFutureWatcher>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace tarvello;

namespace {

constexpr qint64 kZipBytes = qint64(50) << 20;
constexpr int kRuns = 7;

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

// The processor time of the whole client process (all its threads) so far; seconds.
double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').value(0).toDouble() : -1;
}

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The wall and processor seconds of one transfer, and the reply's status.
struct Timing
{
    double wall = 0;
    double processor = 0;
    int status = 0;
};

// One plain POST of `body` with `headers`, the way any Qt program sends bytes, waited
// for in an event loop as the application waits.
Timing plainPost(QNetworkAccessManager &network, const QUrl &url, const Headers &headers, const QByteArray &body)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    const double processor = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const Timing timing { timer.nsecsElapsed() / 1e9, processorSeconds() - processor,
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() };
    reply->deleteLater();
    return timing;
}

// The vault client's upload, waited for the same way. The digest comes with the ZIP, as
// the packer hands it to the sync coordinator.
Timing vaultUpload(
    VpsSyncRepository &vault, const BackupRecordCounts &counts, const QByteArray &zip, const QByteArray &zipSha256)
{
    const double processor = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    QFuture<VpsFileInfo> uploading = vault.uploadSnapshot(true, counts, zip, zipSha256);
    QFutureWatcher<VpsFileInfo> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(uploading);
    if (!uploading.isFinished())
        loop.exec();
    const Timing timing { timer.nsecsElapsed() / 1e9, processorSeconds() - processor, 200 };
    uploading.result(); // rethrows a failure
    return timing;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The body the vault client writes for a forced upload of `zip` with the counts below.
QByteArray uploadBodyOf(const QByteArray &zip)
{
    return "{\"zipBase64\":\"" + zip.toBase64()
        + "\",\"totalRecords\":420000,\"itemsCount\":120000,\"salesCount\":300000,\"batchesCount\":0,"
          "\"partiesCount\":0,\"doctorsCount\":0,\"force\":true}";
}

// The child: each run a plain POST of the ZIP at `zipPath`, a vault upload of it and a
// plain POST of the upload's body; prints its figures as name=value. The memory figures
// are of the first upload, before the copy of its body for the plain POST is made.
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
    const QUrl url(base + QString::fromLatin1(test::FakeOutsideServices::vaultUploadPath));
    // The vault client's headers; the ZIP goes as bytes, the upload's body as JSON.
    const QByteArray bearer = "Bearer " + token.toUtf8();
    const Headers zipHeaders = { { "Authorization", bearer }, { "X-Shop-Id", uid.toUtf8() },
        { "Content-Type", "application/octet-stream" } };
    const QByteArray zipSha256 = QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex();
    const Headers bodyHeaders = { { "Authorization", bearer }, { "X-Shop-Id", uid.toUtf8() },
        { "Content-Type", "application/json" }, { VpsSyncRepository::kDigestHeader, zipSha256 } };
    QByteArray body;
    plainPost(network, url, zipHeaders, zip); // warms up the network stack

    std::map<std::string, std::vector<double>> figures;
    qint64 growth = 0;
    qint64 peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        const Timing plain = plainPost(network, url, zipHeaders, zip);
        const qint64 before = procStatusKiB("VmRSS:");
        if (run == 0)
            resetPeakResident();
        Timing upload;
        try {
            upload = vaultUpload(vault, counts, zip, zipSha256);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "upload failed: %s\n", error.what());
            return 4;
        }
        if (run == 0) {
            peak = procStatusKiB("VmHWM:") * 1024;
            growth = peak - before * 1024;
            body = uploadBodyOf(zip);
        }
        const Timing sameBody = plainPost(network, url, bodyHeaders, body);
        // The ZIP's bytes pass the token and shop checks and are then refused as no upload
        // body; the upload's body is stored.
        if (plain.status != 400 || sameBody.status != 200) {
            std::fprintf(stderr, "unexpected replies: %d to the ZIP, %d to the body\n", plain.status, sameBody.status);
            return 5;
        }
        figures["plain_post_s"].push_back(plain.wall);
        figures["plain_post_cpu_s"].push_back(plain.processor);
        figures["same_body_post_s"].push_back(sameBody.wall);
        figures["upload_s"].push_back(upload.wall);
        figures["upload_cpu_s"].push_back(upload.processor);
        figures["run_upload_per_plain"].push_back(upload.wall / plain.wall);
    }
    for (const auto &[name, values] : figures)
        std::printf("%s=%.6f\n", name.c_str(), median(values));
    const std::vector<double> &ratios = figures["run_upload_per_plain"];
    std::printf("run_upload_per_plain_min=%.6f\nrun_upload_per_plain_max=%.6f\n",
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("peak_growth=%lld\nprocess_peak=%lld\nzip=%lld\nruns=%d\n", static_cast<long long>(growth),
        static_cast<long long>(peak), static_cast<long long>(zip.size()), kRuns);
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

    std::map<std::string, double> figures;
    const double loadBefore = loadAverage();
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
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                figures[line.left(equals).toStdString()] = line.mid(equals + 1).toDouble();
        }
        state.SetIterationTime(figures["upload_s"]);
    }
    const double zipBytes = figures["zip"];
    const double plain = figures["plain_post_s"];
    const double upload = figures["upload_s"];
    state.counters["runs"] = figures["runs"];
    state.counters["load_1min"] = (loadBefore + loadAverage()) / 2;
    state.counters["zip_MiB"] = zipBytes / (1 << 20);
    state.counters["plain_post_s"] = plain;
    state.counters["plain_post_cpu_s"] = figures["plain_post_cpu_s"];
    state.counters["upload_s"] = upload;
    state.counters["upload_cpu_s"] = figures["upload_cpu_s"];
    state.counters["upload_per_plain"] = upload / plain; // at most 1.5
    state.counters["run_upload_per_plain_min"] = figures["run_upload_per_plain_min"];
    state.counters["run_upload_per_plain_max"] = figures["run_upload_per_plain_max"];
    state.counters["same_body_post_s"] = figures["same_body_post_s"];
    state.counters["upload_per_same_body"] = upload / figures["same_body_post_s"];
    state.counters["peak_growth_MiB"] = figures["peak_growth"] / (1 << 20);
    state.counters["peak_growth_per_zip"] = figures["peak_growth"] / zipBytes; // at most 3
    state.counters["process_peak_MiB"] = figures["process_peak"] / (1 << 20);
    state.counters["process_peak_per_zip"] = figures["process_peak"] / zipBytes;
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
