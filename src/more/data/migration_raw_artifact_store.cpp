// Raw artifact capture: a resumable partial copy, the stability check, the digest, the rename.
#include "more/data/migration_raw_artifact_store.h"

#include "more/data/migration_file_system_error.h"
#include "more/data/migration_growing_file_digest.h"
#include "more/data/migration_partial_file.h"
#include "more/data/migration_staging_log.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_utc_time.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QStorageInfo>

#include <optional>

namespace tarvello {

namespace {

const QString kArtifactFolder = QStringLiteral("migration_raw_artifacts");

// The copy goes in chunks of this size, each handed to the disk at once; a piece is one or
// more of them.
constexpr qint64 chunkBytes = qint64(4) << 20;

QMutex settingsMutex;
MigrationRawArtifactStore::FreeSpaceProbe freeSpaceProbe;
qint64 pieceBytesSetting = MigrationRawArtifactStore::defaultPieceBytes;

qint64 currentPieceBytes()
{
    QMutexLocker guard(&settingsMutex);
    return pieceBytesSetting;
}

qint64 freeBytes(const QString &folder)
{
    MigrationRawArtifactStore::FreeSpaceProbe probe;
    {
        QMutexLocker guard(&settingsMutex);
        probe = freeSpaceProbe;
    }
    if (probe)
        return probe(folder);
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString sizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

// Refuses a copy that would leave the disk (almost) full: the staging database and every
// other program on the machine need room too.
void checkFreeSpace(const QString &folder, qint64 bytesToWrite, const QString &sourceFile)
{
    const qint64 available = freeBytes(folder);
    if (available < 0 || available - bytesToWrite >= MigrationRawArtifactStore::freeSpaceMarginBytes)
        return;
    throw MigrationFileSystemError(
        QStringLiteral("Not enough free disk space to keep a copy of %1: the copy needs %2 and %3 are free, and at "
                       "least %4 must stay free. Free some disk space and retry.")
            .arg(QFileInfo(sourceFile).fileName(), sizeText(bytesToWrite), sizeText(available),
                sizeText(MigrationRawArtifactStore::freeSpaceMarginBytes)),
        folder, QString(), true);
}

// Copies the source from `offset` to its end into `partial`, announcing every chunk to
// `digest`, which reads it back behind the copy; returns the new offset.
//
// Each piece is on the disk before `onProgress` hears of it, so a recorded offset never runs
// ahead of the bytes a resume will find. A piece is copied in chunks, each of which the disk
// starts writing at once, so the wait for the piece at its end is short.
qint64 copyPieces(MigrationSourceFile &source, MigrationPartialFile &partial, qint64 offset, qint64 pieceBytes,
    MigrationGrowingFileDigest &digest, const MigrationRawArtifactStore::ProgressReceiver &onProgress)
{
    qint64 pieceWritten = 0;
    for (;;) {
        const qint64 length = partial.copyFrom(source, qMin(chunkBytes, pieceBytes - pieceWritten));
        if (length > 0) {
            partial.startWriteBack(offset + pieceWritten, length);
            pieceWritten += length;
            digest.advanceTo(offset + pieceWritten);
        }
        if (pieceWritten > 0 && (length == 0 || pieceWritten == pieceBytes)) {
            partial.syncToDisk();
            offset += pieceWritten;
            pieceWritten = 0;
            if (onProgress)
                onProgress(offset);
        }
        if (length == 0)
            return offset;
    }
}

} // namespace

QString MigrationRawArtifactStore::_safeSegment(const QString &id)
{
    if (id.isEmpty())
        return QStringLiteral("unknown");
    QString segment = id;
    for (QChar &c : segment) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'-';
        if (!allowed)
            c = u'_';
    }
    return segment;
}

void MigrationRawArtifactStore::requireFreeSpace(const QString &folder, qint64 bytesToWrite, const QString &sourceFile)
{
    checkFreeSpace(folder, bytesToWrite, sourceFile);
}

void MigrationRawArtifactStore::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    QMutexLocker guard(&settingsMutex);
    freeSpaceProbe = std::move(probe);
}

void MigrationRawArtifactStore::setPieceBytes(qint64 bytes)
{
    QMutexLocker guard(&settingsMutex);
    pieceBytesSetting = bytes > 0 ? bytes : defaultPieceBytes;
}

MigrationRawArtifact MigrationRawArtifactStore::capture(qint64 resumeOffset, const ProgressReceiver &onProgress,
    const QString &expectedModifiedAtUtc, qint64 expectedSize, const QString &jobId, const RestartReceiver &onRestart,
    const QString &sourceFile, const QString &fileId)
{
    const QString hash = MigrationStagingStore::accountHash(MigrationStagingStore::accountKey());
    const QString relativePath = kArtifactFolder + u'/' + hash + u'/' + _safeSegment(jobId) + u'/'
        + _safeSegment(fileId) + QStringLiteral(".bin");
    const QString finalPath = QDir(MigrationStagingStore::dataFolder()).filePath(relativePath);
    const QString partialPath = finalPath + QStringLiteral(".partial");
    const QString folder = QFileInfo(partialPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw MigrationFileSystemError(QStringLiteral("Cannot create the raw artifact folder"), folder);

    qint64 offset = resumeOffset;
    const QFileInfo existing(partialPath);
    if (!existing.exists()) {
        if (offset != 0 && onRestart)
            onRestart();
        offset = 0;
    } else if (existing.size() < offset) {
        if (onRestart)
            onRestart();
        offset = 0;
    }

    checkFreeSpace(folder, qMax<qint64>(0, QFileInfo(sourceFile).size() - offset), sourceFile);

    std::optional<MigrationGrowingFileDigest> digest;
    try {
        MigrationPartialFile partial(partialPath);
        partial.cutTo(offset);
        // The bytes kept from an earlier attempt are digested as they lie in the file.
        digest.emplace(partialPath);
        digest->advanceTo(offset);
        MigrationSourceFile source(sourceFile, offset);
        offset = copyPieces(source, partial, offset, currentPieceBytes(), *digest, onProgress);
        partial.close();
    } catch (const MigrationFileSystemError &error) {
        // A half copy on a full disk only keeps it full; the next run copies afresh.
        if (error.isOutOfSpace()) {
            digest.reset();
            QFile::remove(partialPath);
            qCDebug(lcMigrationStaging).noquote()
                << "MigrationRawArtifactStore::capture: disk full; removed" << partialPath;
        }
        throw;
    }

    const QFileInfo source(sourceFile);
    const bool stable = source.exists() && source.size() == expectedSize && source.size() == offset
        && migrationModifiedAtUtcText(source) == expectedModifiedAtUtc;
    if (!stable)
        throw MigrationFileSystemError(
            QStringLiteral("Source changed during raw artifact capture; retry after confirming the source is stable."));

    const QString sha256Hex = digest->finish(offset);
    digest.reset(); // closes the copy before it is renamed
    migrationReplaceFile(partialPath, finalPath);
    return MigrationRawArtifact { QDir::toNativeSeparators(relativePath), offset, sha256Hex };
}

} // namespace tarvello
