// A child process for the kill test: restores a backup file over the books and reports
// when it starts and when it is done, until it is killed.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/zip_packaging_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cstdio>

using namespace tarvello;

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
    ZipPackagingService service(helper);
    const bool restored = service.restoreFromZip(zip).result().restored;
    std::printf(restored ? "done\n" : "refused\n");
    std::fflush(stdout);
    return 0;
}
