// One backup as it leaves the packer: the ZIP file and the record counts of its entries.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <utility>

namespace tarvello {

struct PackagedBackupResult
{
    // The whole ZIP file; the caller's own copy.
    QByteArray zipBytes;
    // The eight counts of `record_counts`, in its key order: items, sales, parties,
    // ledger_entries, expenses, batches, doctors, stock_movements.
    QList<std::pair<QString, qint64>> recordCounts;
    // The SHA-256 of `zipBytes` as 64 lower-case hexadecimal digits, made with the file so
    // that an upload which announces it does not read the whole file again first.
    QByteArray zipSha256;

    // The count under `key`, or 0 when there is none.
    qint64 count(QStringView key) const
    {
        for (const auto &[name, value] : recordCounts) {
            if (name == key)
                return value;
        }
        return 0;
    }
};

} // namespace tarvello
