// The nine payload entries of the backup file, each written as a stream of JSON from one
// consistent read of the database: items, sales (with the ledger entries made from them),
// parties, expenses, business info, batches, doctors and stock movements.
#pragma once

#include "core/database/sqlite/sqlite_database.h"
#include "features/backup/data/backup_json_writer.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <utility>

namespace tarvello::backup {

// Ids as the file compares them: their text, with NULL as a key of its own.
template<typename T> class IdMap
{
public:
    void insert(const std::optional<QString> &id, T value)
    {
        if (id)
            _byText.insert(*id, std::move(value));
        else
            _forNull = std::move(value);
    }
    const T *find(const std::optional<QString> &id) const
    {
        if (!id)
            return _forNull ? &*_forNull : nullptr;
        const auto found = _byText.constFind(*id);
        return found == _byText.cend() ? nullptr : &*found;
    }

private:
    QHash<QString, T> _byText;
    std::optional<T> _forNull;
};

class BackupPayloads
{
public:
    // Called with a table's name just before the table is read (tests post beside a packing).
    using ReadHook = std::function<void(const QString &table)>;

    // `db` holds the read transaction; `now` (seconds) is the packing time, which stands
    // for missing or unreadable times.
    BackupPayloads(sqlite::Database &db, qint64 now, ReadHook hook = {});

    // Each writes one entry's whole JSON text. Reads of the tables the file cannot do
    // without throw sqlite::SqliteError; tables that may be missing give empty arrays.
    void writeItems(BackupJsonWriter &out);
    // The ledger entries are made from the sales, so they are written to `ledger` (an
    // array) as the sales go by.
    void writeSales(BackupJsonWriter &out, BackupJsonWriter &ledger);
    void writeParties(BackupJsonWriter &out);
    void writeExpenses(BackupJsonWriter &out);
    void writeBusinessInfo(BackupJsonWriter &out);
    void writeBatches(BackupJsonWriter &out);
    void writeDoctors(BackupJsonWriter &out);
    void writeStockMovements(BackupJsonWriter &out);

    // The eight counts of `record_counts`, in their order, once every entry is written.
    QList<std::pair<QString, qint64>> recordCounts() const;

private:
    struct Item
    {
        QString name;
        QString barcode;
    };

    sqlite::Statement read(const QString &table, const QString &sql);
    std::optional<sqlite::Statement> readIfPresent(const QString &table);
    // Every row's `column` as text (NULL as empty) by the row's id.
    IdMap<QString> readTextById(const QString &table, const char *column);
    // Writes the raw rows of `table` as an array; an empty array when it cannot be read.
    // Returns false in that case.
    bool writeRawTable(BackupJsonWriter &out, const QString &table);
    QString nextBarcode();

    sqlite::Database &_db;
    qint64 _now;
    ReadHook _hook;
    IdMap<Item> _items;
    int _barcodeCounter = 101;
    int _ledgerCounter = 501;
    qint64 _itemCount = 0;
    qint64 _saleCount = 0;
    qint64 _partyCount = 0;
    qint64 _ledgerCount = 0;
    qint64 _expenseCount = 0;
    qint64 _batchCount = 0;
    qint64 _doctorCount = 0;
    qint64 _movementCount = 0;
};

// The EAN-13 check digit of up to twelve digits (shorter text is padded on the left with
// zeros; a character that is no digit counts 0; characters after the twelfth are ignored).
int ean13CheckDigit(QStringView digits);

} // namespace tarvello::backup
