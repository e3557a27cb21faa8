// Uploading and downloading a 200 MB snapshot through the Drive snapshot store against
// the loopback Google double: each against a plain POST or GET of the same bytes through
// QNetworkAccessManager, and the peak growth of the client's resident memory against the
// file's size. The client runs in a child process, so the double's own copies are not
// counted.
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"
#include "fake_outside_services.h"
#include "features/backup/data/desktop_drive_auth_platform.h"
#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/drive_credentials.h"
#include "features/backup/data/drive_sync_repository.h"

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
#include <type_traits>
#include <vector>

using namespace tarvello;

namespace {

// 200 << 20 is 209,715,200 bytes, a multiple of four, so the 32-bit words of writeSnapshot fill
// the buffer to its last byte.
constexpr qint64 kSnapshotBytes = qint64(200) << 20;
// Odd, so the median is a time that was really measured: the second of three.
constexpr int kRuns = 3;
const QString kShop = QStringLiteral("bench-shop");

// Gives the number of one line of /proc/self/status, in KiB, or -1 if the file does not open or no
// line starts with `field`. The field is passed with its colon: for "VmRSS:" and the line
// "VmRSS:\t  204800 kB", the first 7 characters are cut, the blanks trimmed and the part before "
// kB" is read as 204800.
qint64 statusKiB(const char *field)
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

// VmHWM otherwise holds the highest size since the process began, so an earlier plain request
// could hide the growth of the transfer being measured. If the file does not open, the old peak
// stays.
void resetPeak()
{
    QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
    if (peakReset.open(QIODevice::WriteOnly))
        peakReset.write("5"); // VmHWM back to the current resident size
}

// Waits while still handling this thread's events, because network replies on this thread make no
// progress during a blocking wait. A failure kept in the future is thrown here, which the try
// blocks in runChild rely on.
template<typename T> T await(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // QFuture<void> has no result() to return, so that case only waits, which also rethrows a
    // failure.
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// One plain request, the way any Qt program sends or fetches bytes; seconds.
double plainExchange(QNetworkAccessManager &network, const QUrl &url, const QByteArray &token, const QByteArray *body)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setRawHeader("Content-Type", "application/octet-stream");
    QElapsedTimer timer;
    timer.start();
    // A null `body` makes it a GET, otherwise a POST.
    QNetworkReply *reply = body ? network.post(request, *body) : network.get(request);
    QByteArray read;
    // Collects the reply as it arrives, so a plain download also ends with all its bytes in
    // memory. The lambda writes to a local variable, so the function must not return before the
    // reply has finished.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&read, reply] { read += reply->readAll(); });
    while (!reply->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Takes what came after the last readyRead, before the time is read.
    read += reply->readAll();
    const double seconds = timer.nsecsElapsed() / 1e9;
    reply->deleteLater();
    return seconds;
}

// Sorts its own copy and takes the middle: of 1.2, 0.9 and 1.0 it gives 1.0. An even count gives
// the upper of the two middle values, and the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The figures of one direction: seconds for each run, and a single growth in bytes, the largest
// seen over the runs.
struct Figures
{
    std::vector<double> plain;
    std::vector<double> ours;
    qint64 growth = 0;
};

// The child: alternates plain requests with snapshot uploads, then with downloads, and
// prints for each the median seconds of both and the peak growth of the resident memory
// during the first of ours.
int runChild(
    const QString &base, const QString &access, const QString &refresh, const QString &email, const QString &zipPath)
{
    test::FakeOutsideServices::configureFor(base.toStdString());
    DriveBackupAuth::setAccountSource([] { return kShop; });
    DriveCredentials credentials;
    credentials.accessToken = access;
    credentials.refreshToken = refresh;
    // 50 minutes ahead, longer than the 15 minutes the parent waits for the child, so the token
    // does not reach its expiry during the runs.
    credentials.expiry = QDateTime::currentDateTimeUtc().addSecs(3000);
    credentials.scopes = { QString::fromLatin1(DesktopDriveAuthPlatform::kDriveAppDataScope) };
    // Stored under the same shop the account source returns, and before initialize() runs.
    platform::secureStore().write(DesktopDriveAuthPlatform::credentialsKey(kShop), credentials.toStoredText(email));
    DriveBackupAuth auth;
    await(auth.initialize());
    DriveSyncRepository repository(auth);

    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    // Stays in memory through all the runs, so it is already part of `before` and does not count
    // as growth.
    const QByteArray zip = file.readAll();
    file.close();
    const BackupRecordCounts counts = { { QStringLiteral("items"), 120000 }, { QStringLiteral("sales"), 300000 } };
    QNetworkAccessManager network;
    const QByteArray token = access.toUtf8();
    const QUrl postUrl(base + QString::fromLatin1(test::FakeOutsideServices::driveUploadPath));
    plainExchange(network, postUrl, token, &zip); // warms up the network stack

    Figures upload;
    QString id;
    for (int run = 0; run < kRuns; ++run) {
        // The plain request goes right before ours in each run, so both meet much the same load on
        // the machine.
        upload.plain.push_back(plainExchange(network, postUrl, token, &zip));
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        try {
            // The id of the last upload is kept, and the downloads below fetch that file.
            id = await(repository.uploadSnapshot(true, counts, zip)).id;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "upload failed: %s\n", error.what());
            return 4;
        }
        upload.ours.push_back(timer.nsecsElapsed() / 1e9);
        // KiB to bytes: from 409,600 KiB before to a peak of 614,400 KiB is 204,800 * 1024 =
        // 209,715,200 bytes, once the file's size. A negative difference leaves the growth as it
        // was.
        upload.growth = std::max(upload.growth, (statusKiB("VmHWM:") - before) * 1024);
    }

    Figures download;
    // alt=media asks Drive for the file's content instead of its metadata.
    const QUrl getUrl(base + QString::fromLatin1(test::FakeOutsideServices::driveFilesPath) + QLatin1Char('/') + id
        + QStringLiteral("?alt=media"));
    for (int run = 0; run < kRuns; ++run) {
        download.plain.push_back(plainExchange(network, getUrl, token, nullptr));
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        try {
            // Compares sizes only; a different length ends the child with its own exit code.
            if (await(repository.downloadSnapshot(id)).size() != zip.size())
                return 5;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "download failed: %s\n", error.what());
            return 6;
        }
        download.ours.push_back(timer.nsecsElapsed() / 1e9);
        download.growth = std::max(download.growth, (statusKiB("VmHWM:") - before) * 1024);
    }
    // The parent reads these seven fields by position, 0 to 6, so their order must match there,
    // and nothing else may go to standard output.
    std::printf("%.6f %.6f %lld %.6f %.6f %lld %lld\n", median(upload.plain), median(upload.ours),
        static_cast<long long>(upload.growth), median(download.plain), median(download.ours),
        static_cast<long long>(download.growth), static_cast<long long>(zip.size()));
    return 0;
}

// Random bytes: a snapshot that does not shrink on the way.
QString writeSnapshot(const QTemporaryDir &folder)
{
    // Left unset because the generator overwrites it all; the fixed seed gives the same bytes each
    // time.
    QByteArray random(kSnapshotBytes, Qt::Uninitialized);
    QRandomGenerator generator(7710);
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / qsizetype(sizeof(quint32)));
    const QString path = folder.filePath(QStringLiteral("snapshot.zip"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(random);
    return path;
}

// Holds the double and the snapshot file in this process, starts the child against them and turns
// its line of figures into counters. Both must last until the child has ended.
void BM_DriveSnapshotAgainstPlainRequests(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString zipPath = writeSnapshot(folder);
    test::FakeOutsideServices services;
    const std::string email = "bench@gmail.example";
    services.setGoogleAccount(email);
    const auto [access, refresh] = services.issueGoogleTokens(email, DesktopDriveAuthPlatform::kDriveAppDataScope);

    QList<QByteArray> figures;
    for (auto _ : state) {
        QProcess child;
        // The child's error messages pass straight through to this process's error output, while
        // its standard output is kept for reading the figures.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program again; with the program's name, the flag and five values, main
        // sees an argc of 7.
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--drive-child"), QString::fromStdString(services.baseUrl()),
                QString::fromStdString(access), QString::fromStdString(refresh), QString::fromStdString(email),
                zipPath });
        if (!child.waitForFinished(900000) || child.exitCode() != 0) {
            state.SkipWithError("the child failed");
            return;
        }
        figures = child.readAllStandardOutput().trimmed().split(' ');
        // Upload median plus download median, so starting the child, the warm-up and the plain
        // requests stay out of the reported time.
        state.SetIterationTime(figures.value(1).toDouble() + figures.value(4).toDouble());
    }
    const double bytes = figures.value(6).toDouble();
    state.counters["snapshot_MiB"] = bytes / (1 << 20);
    state.counters["plain_post_s"] = figures.value(0).toDouble();
    state.counters["upload_s"] = figures.value(1).toDouble();
    state.counters["upload_per_plain"] = figures.value(1).toDouble() / figures.value(0).toDouble(); // at most 1.5
    state.counters["upload_growth_per_file"] = figures.value(2).toDouble() / bytes; // at most 2
    state.counters["plain_get_s"] = figures.value(3).toDouble();
    state.counters["download_s"] = figures.value(4).toDouble();
    state.counters["download_per_plain"] = figures.value(4).toDouble() / figures.value(3).toDouble(); // at most 1.5
    state.counters["download_growth_per_file"] = figures.value(5).toDouble() / bytes; // at most 2
}
// One iteration is enough, as the child repeats each transfer kRuns times itself.
BENCHMARK(BM_DriveSnapshotAgainstPlainRequests)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Checked before the benchmark library sees the arguments, so the child runs no benchmarks of
    // its own.
    if (argc == 7 && QByteArray(argv[1]) == "--drive-child")
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
            QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]), QString::fromLocal8Bit(argv[6]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
