// Byte-exact copies of source files that no reader could interpret, kept beside the staging
// database so that a later reader works from exactly what the run saw.
#pragma once

#include <QtCore/QString>

#include <functional>

namespace tarvello {

// A finished copy.
struct MigrationRawArtifact
{
    // "migration_raw_artifacts/<account hash>/<job segment>/<file segment>.bin", relative
    // to the staging data folder, with the platform's separators.
    QString relativePath;
    qint64 sizeBytes = 0;
    QString sha256Hex; // 64 lower-case hexadecimal digits
};

// Holds no state. Synchronous; one capture per job and file at a time.
class MigrationRawArtifactStore final
{
public:
    // The copy is made durable, and reported, in pieces of this size: large enough that the
    // wait for the disk at the end of each piece costs little, small enough that an
    // interrupted copy loses little.
    static constexpr qint64 defaultPieceBytes = qint64(64) << 20;
    // A copy is refused when it would leave less than this free on the disk.
    static constexpr qint64 freeSpaceMarginBytes = qint64(100) << 20;

    // Called after each piece is on the disk, with the total bytes of the copy so far.
    using ProgressReceiver = std::function<void(qint64 bytesCopied)>;
    // Called when an earlier partial copy cannot be continued and the copy starts at 0.
    using RestartReceiver = std::function<void()>;

    // Copies `sourceFile` into "<final path>.partial", continuing an earlier partial copy at
    // `resumeOffset` when it holds at least that many bytes, then checks that the source still
    // has `expectedSize` bytes (all of them copied) and the modification time
    // `expectedModifiedAtUtc` (UTC ISO-8601 text, see migration_utc_time.h), digests the copy
    // and gives it its final name, replacing an earlier copy of the same job and file.
    //
    // Throws MigrationFileSystemError: when the disk lacks room for the rest of the copy plus
    // the margin (both sizes in the message; nothing is written); when the source changed
    // ("Source changed during raw artifact capture; retry after confirming the source is
    // stable.", the partial copy kept for a retry); when the disk fills during the copy (the
    // partial copy removed); and on any other read or write failure (the partial copy keeps
    // what was written). Exceptions of the receivers pass through the same way.
    static MigrationRawArtifact capture(qint64 resumeOffset, const ProgressReceiver &onProgress,
        const QString &expectedModifiedAtUtc, qint64 expectedSize, const QString &jobId,
        const RestartReceiver &onRestart, const QString &sourceFile, const QString &fileId);

    // `id` with every character other than A-Z, a-z, 0-9, "_" and "-" made "_"; "unknown"
    // for an empty id.
    static QString _safeSegment(const QString &id);

    // Throws MigrationFileSystemError (the message as for a refused capture) when writing
    // `bytesToWrite` into `folder` would leave less than the margin free; other temporary
    // copies of source files pass this check too.
    static void requireFreeSpace(const QString &folder, qint64 bytesToWrite, const QString &sourceFile);

    // Free bytes on the disk that holds `folder`, or -1 when unknown (no check is made then).
    // Tests set a probe; an empty one restores the disk's own answer.
    using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
    static void setFreeSpaceProbe(FreeSpaceProbe probe);
    // The piece size (tests use small pieces on small files); 0 restores the default.
    static void setPieceBytes(qint64 bytes);
};

} // namespace tarvello
