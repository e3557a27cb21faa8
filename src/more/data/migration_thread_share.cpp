// Lowering a migration worker's share of the processor.
#include "more/data/migration_thread_share.h"

#include <QtCore/QThreadPool>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tarvello {

void lowerMigrationWorkerThread(const QThreadPool *pool)
{
    if (!pool || pool == QThreadPool::globalInstance())
        return;
#if defined(Q_OS_LINUX)
    // Once per thread: the value stays with the thread for every later task.
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    if (getpriority(PRIO_PROCESS, id_t(gettid())) < kMigrationWorkerNice)
        setpriority(PRIO_PROCESS, id_t(gettid()), kMigrationWorkerNice);
#endif
}

} // namespace tarvello
