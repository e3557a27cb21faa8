// The workbook reader as it was before its sheets were streamed, kept as the reference the
// streaming reader is compared with.
#pragma once

#include "more/data/migration_generic_extractor_internal.h"

#include <string>

namespace tarvello::test {

// Reads like _extractXlsx did: every part inflated whole (a part over 32 MiB is not read) and
// parsed as one text. Throws as _extractXlsx does.
GenericMigrationExtractionResult readXlsxWholeSheet(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits = {});

// Reads `bytes` (a workbook named /d/book.xlsx) as the dispatch does, with the streaming reader,
// and checks with the test framework that the reference reads the same records, locators,
// counts and warnings (a refusal by either XML parser counts as the same refusal: the two word
// their errors differently), and that the records made one at a time for the staging store
// are those records. Returns the streaming reader's result.
GenericMigrationExtractionResult readXlsxCheckedAgainstReference(
    QByteArrayView bytes, MigrationBuildBudget limits = {}, const std::string &label = {});

} // namespace tarvello::test
