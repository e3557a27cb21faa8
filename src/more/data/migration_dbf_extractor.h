// The streaming dBASE (DBF) table reader and its header number readers.
#pragma once

#include "more/data/migration_streaming_extractors.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

namespace tarvello {

// Streams a DBF table row by row into records of type "dbf_rows" (unit: a row; chunks of 500),
// deleted rows included, from `startRecordOffset` on. Reads no memo sidecar, index or code
// page: text is one character per byte. The field list goes into the first row's record only.
// Chunks are also handed over at 8 MiB as staged, and the run ends with a warning once its
// records pass the staged-bytes budget (migrationStagedBytesBudget). Throws MigrationFormatError ("DBF header is
// incomplete.", "DBF header lengths are invalid.", "DBF field descriptor is incomplete.",
// "DBF field descriptor is invalid.", "DBF has no usable fields or invalid row length.") and
// passes on file errors and failures of `persistChunk`; the file is closed on every path.
MigrationStreamingResult extractDbfFileStreaming(const MigrationPersistChunk &persistChunk, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset);

// Little-endian header numbers; 0 when the bytes do not fit.
quint16 _u16(QByteArrayView bytes, qsizetype offset);
quint32 _u32(QByteArrayView bytes);

} // namespace tarvello
