// Printable-text evidence: the runs of printable ASCII in a file no reader can interpret,
// handed over only when the file's digest matches that of its preserved copy.
#pragma once

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>

#include <functional>

namespace tarvello {

using MigrationEvidenceBatchReceiver = std::function<void(const MigrationRecordList &batch)>;

// Reads `filePath` once: its SHA-256 and its runs of at least 5 printable bytes (32..126; the
// first 512 characters of a run; at most 5000 runs). When the digest, as lower-case hex, equals
// `expectedDigest`, hands the fragments to `receiver` in batches of 250 and returns true;
// otherwise hands nothing over and returns false. Read errors and receiver failures are passed on.
bool extractOpaqueTextEvidence(const QString &expectedDigest, const MigrationEvidenceBatchReceiver &receiver,
    const QString &relativePath, const QString &filePath);

} // namespace tarvello
