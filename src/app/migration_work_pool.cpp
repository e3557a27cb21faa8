// The migration workspace's own bounded pool and its stop at quit.
#include "app/migration_work_pool.h"

#include "more/data/migration_extraction_service.h"
#include "more/data/migration_scan_service.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

namespace tarvello {

QThreadPool &migrationWorkPool()
{
    static QThreadPool *const pool = [] {
        static QThreadPool instance;
        instance.setObjectName(QStringLiteral("migrationWorkPool"));
        instance.setMaxThreadCount(kMigrationWorkThreads);
        // Where the platform honours it (Windows), the counter's threads go first on a busy CPU;
        // on Linux each task lowers its own thread (lowerMigrationWorkerThread).
        instance.setThreadPriority(QThread::LowPriority);
        return &instance;
    }();
    return *pool;
}

bool stopMigrationWork(std::chrono::milliseconds bound)
{
    requestMigrationScanStop();
    const QDeadlineTimer deadline(bound);
    // Each run writes its last state before it ends; then the threads themselves come back.
    if (!stopMigrationExtractionsAndWait(std::chrono::milliseconds(qMax<qint64>(deadline.remainingTime(), 0))))
        return false;
    return migrationWorkPool().waitForDone(int(qMax<qint64>(deadline.remainingTime(), 0)));
}

} // namespace tarvello
