// The streaming reader of a file whose top-level value is one JSON array.
#pragma once

#include "more/data/migration_streaming_extractors.h"

namespace tarvello {

// One record per array element (record type "json_array_rows"; unit: an element). Throws
// MigrationArgumentError for a negative start offset and MigrationFormatError for a broken
// array structure, an element over 4,194,304 characters or invalid UTF-8 — after handing over
// what is pending.
MigrationStreamingResult extractJsonArrayFile(const MigrationPersistChunk &persistChunk, const QString &relativePath,
                                              const QString &filePath, qint64 startRecordOffset);

} // namespace tarvello
