// The legacy workbook adapter: staged records from the sheets of an .xls workbook, and the
// installation of the binary-format readers into the generic dispatch.
#pragma once

#include "more/data/migration_generic_extractor.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

namespace tarvello {

// Reads the first 100 sheets of a BIFF8 workbook into one record per non-empty row (format
// "XLS"; the first non-empty row of a sheet names the keys and is staged too). Throws the
// legacy workbook reader's errors for a file that is no readable workbook; the generic
// dispatch turns them into the preserve-only result.
GenericMigrationExtractionResult _extractXls(const QString &sourcePath, QByteArrayView bytes);

// Plugs the legacy workbook adapter and the CSV register extractor into the generic readers.
// The composition root (and tests of the dispatch) call it once before reading files.
void installMigrationBinaryReaders();

} // namespace tarvello
