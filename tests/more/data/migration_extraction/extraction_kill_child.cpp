// A child process for the kill runs: extracts one saved job of the staging folder it is given,
// announcing "ready" before the run and "done" after it, until it is killed or done.
#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_raw_artifact_store.h"
#include "more/data/migration_staging_store.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <cstdio>

using namespace tarvello;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: extraction_kill_child <staging folder> <source folder> <job id>\n");
        return 2;
    }
    sqlite::DatabaseFactory::installNative();
    MigrationStagingStore::setDataFolder(args.at(1));
    // Small pieces: a raw copy reports, and can be cut, many times.
    MigrationRawArtifactStore::setPieceBytes(8192);
    std::printf("ready\n");
    std::fflush(stdout);
    const MigrationExtractionResult result
        = extractMigrationJobFromLocation(args.at(2), args.at(3), {}, QStringLiteral("Marg ERP"));
    std::printf("done %s\n", result.status.toLatin1().constData());
    std::fflush(stdout);
    return 0;
}
