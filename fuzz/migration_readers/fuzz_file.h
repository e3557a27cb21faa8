// Gives the streaming-reader harnesses a file on disk holding the fuzz input.
#pragma once

#include "more/data/migration_streaming_extractors.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

namespace tarvello::fuzz {

// Writes the input to one reused temporary file and returns its path.
QString writeInput(const uint8_t *data, size_t size);

// A hand-over that checks the contract: non-empty groups and a found delta equal to the
// records handed over. Aborts on a breach, so the fuzzer reports it.
MigrationPersistChunk checkingPersist();

} // namespace tarvello::fuzz
