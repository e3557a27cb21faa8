// The CSV register extractor: one delimited export of another billing product, read in memory
// and, when it is one recognisable register, turned into staged records with canonical fields.
#pragma once

#include "more/data/migration_generic_extractor.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarvello {

// One explicit total printed in a source row, kept as evidence instead of being recomputed.
struct MigrationCsvSourceTotalEvidence
{
    QString locator; // "row:<k>"
    QString label; // trimmed header text of the total column
    QString valueText; // trimmed cell text as printed
    std::optional<QString> sourceDocumentKey; // the row's invoice number
};

struct MigrationCsvExtractionResult
{
    MigrationDataKind kind = MigrationDataKind::unknown;
    QString recordType = QStringLiteral("unknown");
    MigrationRecordList records;
    qint64 rowsRead = 0;
    qint64 rowsSkipped = 0;
    QStringList warnings;
    std::vector<MigrationCsvSourceTotalEvidence> sourceTotals;
    qint64 valuesBuilt = 0; // drawn on the build budget
};

// Reads `text` (already decoded) as a register export of `sourceName` found at `relativePath`.
// Never throws: a file that is not one clear register gives kind unknown with a warning.
// Bounded at 67,108,864 characters, 250,000 rows, 512 cells a row and 65,536 characters a cell,
// and what it builds by `limits` (a record costs its cells as a table row's do, and 24 values).
MigrationCsvExtractionResult extractMigrationCsv(
    const QString &text, const QString &sourceName, const QString &relativePath, MigrationBuildBudget limits = {});

// The register's reading of a file whose rows come one at a time (a file too large for
// extractMigrationCsv): the header once, then for each data row the staged record's own
// columns and "normalized" map that extractMigrationCsv makes for it, without "raw".
class MigrationCsvRegisterColumns
{
public:
    // Nothing unless the header makes one clear register with its required columns.
    static std::optional<MigrationCsvRegisterColumns> forHeader(
        const QStringList &headerCells, const QString &sourceName, const QString &relativePath);
    // Nothing for a row the register stages no record for (blank, of another width, a total
    // line, a required value missing or an amount that is no number). `dataRow` counts the
    // data rows from 1, blank ones too.
    std::optional<JsonMap> record(const QStringList &cells, qint64 dataRow) const;

private:
    MigrationCsvRegisterColumns() = default;
    MigrationDataKind _kind = MigrationDataKind::unknown;
    QHash<QString, int> _index;
    qsizetype _headerSize = 0;
    QString _relativePath;
};

// Plugs the extractor into the generic readers, which then read a delimited archive member as a
// register when it is one. The composition root (and tests of the dispatch) call it once.
void installMigrationCsvRegisterReader();

namespace csv_register {
// Exposed for tests: rupee amounts ("(1,250.50)", "Rs. 1,250.50", "18%") and Indian dates.
std::optional<double> parseNumber(const QString &text);
std::optional<QString> normalizeDate(const QString &text);
std::optional<QString> financialYear(const QString &isoDate);
} // namespace csv_register

} // namespace tarvello
