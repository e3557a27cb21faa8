// The record counts that travel with a backup ZIP, and their total.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <utility>

namespace tarvello {

// Record kind to count, as the packer gives them ("items", "sales", "parties",
// "ledger_entries", "expenses", "batches", "doctors", "stock_movements"). A missing kind
// counts as 0; the total of a backup is the sum of all counts.
using BackupRecordCounts = QList<std::pair<QString, qint64>>;

// The count under `kind`, or 0 when there is none.
inline qint64 backupRecordCount(const BackupRecordCounts &counts, QStringView kind)
{
    for (const auto &[name, value] : counts) {
        if (name == kind)
            return value;
    }
    return 0;
}

inline qint64 backupRecordTotal(const BackupRecordCounts &counts)
{
    qint64 total = 0;
    for (const auto &entry : counts)
        total += entry.second;
    return total;
}

} // namespace tarvello
