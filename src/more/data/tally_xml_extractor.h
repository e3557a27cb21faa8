// The Tally XML extractor: ledgers, stock items, opening stock, and sale and purchase vouchers
// with their inventory lines and tax totals, from a Tally envelope held in memory.
#pragma once

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello {

struct TallyXmlExtractionResult
{
    // "ledgers", "parties", "items", "stockMovements", "sales", "purchases", "salesItems",
    // "purchasesItems", "taxRecords"; groups in the order of their first record.
    MigrationRecordGroups recordGroups;
    QStringList warnings; // in the order they arose, repeats included
    qint64 skipped = 0; // vouchers neither sale nor purchase

    qint64 recordCount() const { return recordGroups.totalRecords(); }
};

// Reads every value as reported (signs, raw texts and each element's XML kept for review).
// Never throws for content: problems are warnings. Bounded at 67,108,864 characters.
TallyXmlExtractionResult extractTallyXml(const QString &text, const QString &sourceFileName);

namespace tally_xml {
// Exposed for tests.
std::optional<double> number(const QString &text); // "1,000.00 Dr" -> 1000, "(500)" -> -500
std::optional<QString> tallyDate(const QString &text); // "20240401" -> "2024-04-01"
bool looksLikeTaxLedger(const QString &ledgerName);
QString stableKey(const QString &name);
} // namespace tally_xml

} // namespace tarvello
