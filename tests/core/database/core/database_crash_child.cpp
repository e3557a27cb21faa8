// A child process for the crash test: commits numbered writes (and vault copies) until it
// is killed, reporting each committed write on stdout.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QCoreApplication>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace tarvello;

// Writes one product and one setting per transaction in an endless loop and prints the number of
// each write once it is committed. The arguments are the mode, the local base folder and the
// roaming base folder. In vault mode it also starts a vault copy after every 50 writes.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTime());
    platform::setClock(clock);
    sqlite::DatabaseFactory::checkNativeLibrary();
    sqlite::DatabaseFactory::installNative();
    DatabaseHelper::setBaseFolders(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    DatabaseHelper &helper = DatabaseHelper::instance();
    auto db = helper.database();
    // Work begun by the open is finished before the first numbered write.
    DatabaseHelper::waitForBackgroundWork();
    const QByteArray padding(2000, 'x');
    for (int i = 0;; ++i) {
        {
            sqlite::Transaction transaction(*db);
            db->execute(
                QStringLiteral("INSERT INTO products (id, name, description, created_at) VALUES (?, 'P', ?, 'x')"),
                { QStringLiteral("p%1").arg(i), QString::fromLatin1(padding) });
            db->execute(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?)"),
                { QStringLiteral("k%1").arg(i), QString::number(i) });
            transaction.commit();
        }
        std::printf("%d\n", i);
        // Output to a pipe is buffered, so an unflushed number would be lost with the process.
        std::fflush(stdout);
        if (mode == QLatin1String("vault") && i % 50 == 49) {
            // The manual clock moves only here. "copy" is printed before the copy begins, so that
            // the parent's kill can land during it.
            clock->advanceMs(3000);
            std::printf("copy\n");
            std::fflush(stdout);
            DatabaseHelper::syncShadowVault();
        }
    }
}
