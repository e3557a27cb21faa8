// A child process for the kill and memory tests: restores a backup file over the books and
// reports when it starts and when it is done, until it is killed. With "--measure" after
// the file it also reports the peak growth of its resident memory during the restore, and
// a failed restore's sentence.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/zip_packaging_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cstdio>

using namespace tarvello;

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0))));
    sqlite::DatabaseFactory::checkNativeLibrary();
    sqlite::DatabaseFactory::installNative();
    DatabaseHelper::setBaseFolders(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray zip = file.readAll();
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    DatabaseHelper::waitForBackgroundWork();
    std::printf("ready\n");
    std::fflush(stdout);
    const bool measure = argc > 4 && QByteArray(argv[4]) == "--measure";
    const qint64 before = statusKiB("VmRSS:");
    if (measure) {
        QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
        if (peakReset.open(QIODevice::WriteOnly))
            peakReset.write("5"); // resets VmHWM to the current resident size
    }
    ZipPackagingService service(helper);
    QByteArray outcome;
    try {
        outcome = service.restoreFromZip(zip).result().restored ? "done" : "refused";
    } catch (const std::exception &error) {
        if (!measure)
            throw;
        outcome = QByteArray("failed ") + error.what();
    }
    if (measure)
        std::printf("peak %lld\n", static_cast<long long>((statusKiB("VmHWM:") - before) * 1024));
    std::printf("%s\n", outcome.constData());
    std::fflush(stdout);
    return 0;
}
