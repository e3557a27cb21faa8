// A large XLSX workbook for the benchmarks, written without holding its sheet.
#pragma once

#include <QtCore/QString>

namespace tarvello::bench {

// Writes one sheet of `rows` data rows under the header Item Code, Item Name, Qty, MRP: row i
// holds i, "Item <i mod 5,000>" (a shared string), i mod 97 and 10.5 + i mod 300, as
// bench/migration_readers/compare_with_peers.py writes them with openpyxl. The sheet is
// deflated as it is made. False when the file cannot be written.
bool writeBenchWorkbook(const QString &path, qint64 rows);

} // namespace tarvello::bench
