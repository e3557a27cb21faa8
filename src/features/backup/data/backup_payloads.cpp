// The payload entries of the backup file.
#include "features/backup/data/backup_payloads.h"

#include "features/backup/data/backup_entry_fields.h"
#include "features/backup/data/backup_log.h"

namespace tarvello::backup {

namespace {

// Each name sits at its column's index, so a position found with indexOf can be used directly on a
// row's values.
QStringList columnsOf(const sqlite::Statement &statement)
{
    QStringList columns;
    for (int i = 0; i < statement.columnCount(); ++i)
        columns << statement.columnName(i);
    return columns;
}

// For object tables without custom keys.
void noCustomField(std::size_t)
{ }

// get_if gives no pointer when the value holds another type, such as a number, so the fallback is
// returned instead of an exception being thrown.
QString textOr(const Written &value, const QString &fallback = {})
{
    const auto *text = std::get_if<QString>(&value);
    return text ? *text : fallback;
}

// writeBusinessInfo remembers whether these tables could be read, because that decides whether the
// tables of their lines are read at all.
bool isHeadOfLines(const QString &table)
{
    return table == QLatin1String("purchases") || table == QLatin1String("purchase_returns");
}

} // namespace

// Digits at even indexes weigh 1 and those at odd indexes 3; the result lifts the sum to the next
// multiple of ten. For "200000000101" the sum is 2*1 + 1*3 + 1*3 = 8, so the check digit is 2.
int ean13CheckDigit(QStringView digits)
{
    const QString padded
        = digits.size() < 12 ? QString(12 - digits.size(), QLatin1Char('0')) + digits : digits.toString();
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = padded.at(i);
        // The range test is on '0' to '9' rather than on Unicode digits, so a digit of another
        // script counts 0 like a letter.
        const int digit = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - u'0' : 0;
        sum += digit * (i % 2 == 0 ? 1 : 3);
    }
    // The outer remainder matters when the sum is a multiple of ten: 10 - 0 gives 10, which has to
    // become the single digit 0.
    return (10 - sum % 10) % 10;
}

// The database is kept by reference, so it must outlive this object. The counters and the item map
// also live here, so one object serves one packing.
BackupPayloads::BackupPayloads(sqlite::Database &db, qint64 now, ReadHook hook)
    : _db(db)
    , _now(now)
    , _hook(std::move(hook))
{ }

// Each count is filled by the method that writes its entry and is 0 until then; the ledger count
// comes from writeSales.
QList<std::pair<QString, qint64>> BackupPayloads::recordCounts() const
{
    return {
        { QStringLiteral("items"), _itemCount },
        { QStringLiteral("sales"), _saleCount },
        { QStringLiteral("parties"), _partyCount },
        { QStringLiteral("ledger_entries"), _ledgerCount },
        { QStringLiteral("expenses"), _expenseCount },
        { QStringLiteral("batches"), _batchCount },
        { QStringLiteral("doctors"), _doctorCount },
        { QStringLiteral("stock_movements"), _movementCount },
    };
}

// The hook runs before the statement is prepared, so whatever it does to the database comes ahead
// of this read. An error from prepare goes on to the caller.
sqlite::Statement BackupPayloads::read(const QString &table, const QString &sql)
{
    if (_hook)
        _hook(table);
    return _db.prepare(sql);
}

// The try covers the prepare alone. An exception from the hook, or from stepping the returned
// statement later, is not turned into an empty result.
std::optional<sqlite::Statement> BackupPayloads::readIfPresent(const QString &table)
{
    if (_hook)
        _hook(table);
    try {
        // `table` is one of this file's constant names.
        return _db.prepare(QStringLiteral("SELECT * FROM ") + table);
    } catch (const sqlite::SqliteError &error) {
        qCDebug(lcBackup).noquote() << QStringLiteral("ZipPackagingService::packageBackup: %1 not read (%2); packed "
                                                      "as empty")
                                           .arg(table, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// A table that cannot be prepared (chiefly one an older file lacks) packs as empty. A
// failure once its rows are being read ends the packing instead: the array is already
// half written, and a backup that silently lacks committed rows would be worse than none.
bool BackupPayloads::writeRawTable(BackupJsonWriter &out, const QString &table)
{
    std::optional<sqlite::Statement> rows = readIfPresent(table);
    out.beginArray();
    if (rows) {
        // The keys are encoded once, ahead of the loop, and stand in column order because each
        // row's values are paired with them by position.
        const std::vector<std::string> keys = encodedKeys(columnsOf(*rows));
        while (rows->step())
            writeRawRow(out, keys, rows->row().values);
    }
    out.endArray();
    // A table that exists but has no rows still returns true; false means that it could not be
    // prepared. writeBusinessInfo relies on this difference.
    return rows.has_value();
}

// Loads the whole table into memory so that callers can look up a value per row without a query
// each time. If an id occurs twice, the later row replaces the earlier one.
IdMap<QString> BackupPayloads::readTextById(const QString &table, const char *column)
{
    // `table` is one of this file's constant names.
    sqlite::Statement rows = read(table, QStringLiteral("SELECT * FROM ") + table);
    const QStringList columns = columnsOf(rows);
    const int id = int(columns.indexOf(QLatin1String("id")));
    const int value = int(columns.indexOf(QLatin1String(column)));
    IdMap<QString> byId;
    while (rows.step()) {
        const sqlite::Row row = rows.row();
        byId.insert(asText(row.value(id)), asText(row.value(value)).value_or(QString()));
    }
    return byId;
}

// Pads the counter to nine digits after "200" and appends the check digit. The first call uses
// 101, which gives "200000000101" and then "2000000001012". The counter is never reset, so codes
// do not repeat within a packing.
QString BackupPayloads::nextBarcode()
{
    const QString digits = QStringLiteral("200%1").arg(_barcodeCounter++, 9, 10, QLatin1Char('0'));
    return digits + QString::number(ean13CheckDigit(digits));
}

// Streams the products and records each one's name and barcode in _items as it goes. writeSales
// takes the names and barcodes of its lines from there, so this must run first.
void BackupPayloads::writeItems(BackupJsonWriter &out)
{
    sqlite::Statement rows = read(QStringLiteral("products"), QStringLiteral("SELECT * FROM products"));
    RowEncoder items(kItemFields, columnsOf(rows), QStringLiteral("products"), _now);
    const int id = items.column("id");
    const int barcode = items.column("barcode");
    const int deletedAt = items.column("deleted_at");
    const int isActive = items.column("is_active");
    // The encoder's callback is told which field is wanted by its index, so the indexes to compare
    // with are worked out at compile time.
    constexpr std::size_t kName = fieldIndex(kItemFields, "name");
    constexpr std::size_t kBarcode = fieldIndex(kItemFields, "barcode");
    constexpr std::size_t kDeleted = fieldIndex(kItemFields, "del");

    out.beginArray();
    while (rows.step()) {
        const sqlite::Row row = rows.row();
        items.write(out, row.values, [&](std::size_t field) {
            // A barcode of nothing but spaces counts as blank and is replaced, while a usable one
            // is written exactly as stored, without trimming.
            if (field == kBarcode) {
                const std::optional<QString> stored = asText(items.value(barcode));
                // Synthesised codes live only in the file; the database keeps its blank.
                items.put(out, field, barcode, stored && !stored->trimmed().isEmpty() ? *stored : nextBarcode());
            } else if (field == kDeleted) {
                // Either mark is enough: a product whose deleted_at is NULL but whose is_active is
                // 0 is written as deleted.
                const bool deleted = !items.value(deletedAt).isNull() || asNumber(items.value(isActive)) == 0.0;
                items.put(out, field, -1, deleted);
            }
        });
        // The values are taken as written, not as stored, so a sale line shows the same
        // synthesised barcode as its item.
        _items.insert(asText(row.value(id)), { textOr(items.written(kName)), textOr(items.written(kBarcode)) });
        ++_itemCount;
    }
    out.endArray();
}

// Writes two arrays side by side: each sale goes to `out`, and a sale with a contact also adds an
// entry to `ledger`. Both arrays stay open through the loop, so the two must be separate writers.
// Without an earlier writeItems, lines would lose their barcodes and fall back to "Item" where
// they have no name snapshot.
void BackupPayloads::writeSales(BackupJsonWriter &out, BackupJsonWriter &ledger)
{
    const IdMap<QString> phones = readTextById(QStringLiteral("contacts"), "phone");

    sqlite::Statement rows = read(QStringLiteral("invoices"), QStringLiteral("SELECT * FROM invoices"));
    // The two line statements are prepared directly rather than through read, so the hook is
    // called here, once for both.
    if (_hook)
        _hook(QStringLiteral("invoice_items"));
    // Lines come in the order a plain read of the table gives them.
    sqlite::Statement linesOfSale
        = _db.prepare(QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY rowid"));
    // In SQL, `invoice_id = ?` does not match NULL, so lines without a bill need a statement of
    // their own. It serves sales whose id is NULL or empty.
    sqlite::Statement linesWithoutSale = _db.prepare(
        QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id IS NULL OR invoice_id = '' ORDER BY rowid"));

    RowEncoder sales(kSaleFields, columnsOf(rows), QStringLiteral("invoices"), _now);
    RowEncoder lines(kLineFields, columnsOf(linesOfSale), QStringLiteral("invoice_items"), _now);
    const int saleId = sales.column("id");
    const int invoiceNumber = sales.column("invoice_number");
    const int contactId = sales.column("contact_id");
    const int lineInvoice = lines.column("invoice_id");
    const int lineProduct = lines.column("product_id");
    const int lineSnapshot = lines.column("item_name_snapshot");
    constexpr std::size_t kNumber = fieldIndex(kSaleFields, "inv_no");
    constexpr std::size_t kPhone = fieldIndex(kSaleFields, "cust_phone");
    constexpr std::size_t kItems = fieldIndex(kSaleFields, "items");
    constexpr std::size_t kDate = fieldIndex(kSaleFields, "date");
    constexpr std::size_t kTotal = fieldIndex(kSaleFields, "total");
    constexpr std::size_t kRemaining = fieldIndex(kSaleFields, "remaining_amount");
    constexpr std::size_t kPayMode = fieldIndex(kSaleFields, "pay_mode");
    constexpr std::size_t kStatus = fieldIndex(kSaleFields, "status");
    constexpr std::size_t kDeleted = fieldIndex(kSaleFields, "del");
    constexpr std::size_t kUpdated = fieldIndex(kSaleFields, "updated");
    constexpr std::size_t kLineName = fieldIndex(kLineFields, "name");

    // Both statements are prepared once and reused for every sale; the sale's id picks which of
    // them supplies the lines.
    const auto writeLines = [&](const QString &sale) {
        sqlite::Statement &group = sale.isEmpty() ? linesWithoutSale : linesOfSale;
        if (!sale.isEmpty())
            group.bindAll({ sale });
        out.beginArray();
        while (group.step()) {
            const sqlite::Row line = group.row();
            const Item *item = _items.find(asText(line.value(lineProduct)));
            lines.write(out, line.values, [&](std::size_t field) {
                // The check on the bill sits under the name field so that it is made once per line
                // and not again for the barcode.
                if (field == kLineName) {
                    // The line's bill is the sale it is written under.
                    if (carriesUnchanged(lines.value(lineInvoice), sale))
                        lines.carry(lineInvoice);
                    // The name is chosen in order: a snapshot that is not empty, then the
                    // product's name from _items, then "Item". The snapshot's column is named as
                    // the source only when its text is really used.
                    const std::optional<QString> snapshot = asText(lines.value(lineSnapshot));
                    if (snapshot && !snapshot->isEmpty())
                        lines.put(out, field, lineSnapshot, *snapshot);
                    else
                        lines.put(out, field, -1, item ? item->name : QStringLiteral("Item"));
                } else {
                    // This branch takes every custom field other than the name, so a further
                    // custom field in kLineFields would receive the barcode unless it gets a
                    // branch of its own.
                    lines.put(out, field, -1, item ? item->barcode : QString());
                }
            });
        }
        // A statement that has been stepped must be reset before it can be bound and run for the
        // next sale.
        group.reset();
        out.endArray();
    };

    out.beginArray();
    ledger.beginArray();
    while (rows.step()) {
        const sqlite::Row row = rows.row();
        // A NULL id becomes empty text here, which makes writeLines choose the lines without a
        // bill.
        const QString id = asText(row.value(saleId)).value_or(QString());
        const std::optional<QString> contact = asText(row.value(contactId));
        sales.write(out, row.values, [&](std::size_t field) {
            if (field == kNumber) {
                const std::optional<QString> number = asText(sales.value(invoiceNumber));
                // The substitute is for a missing number: with id "42" it is "INV-42". A number
                // stored as empty text is kept.
                sales.put(out, field, invoiceNumber, number ? *number : QStringLiteral("INV-") + id);
            } else if (field == kPhone) {
                // IdMap treats NULL as a key of its own, so without the test on `contact` a sale
                // with no contact could pick up the phone of a contact row whose id is NULL.
                const QString *phone = contact ? phones.find(contact) : nullptr;
                sales.put(out, field, -1, phone ? *phone : QString());
            } else if (field == kItems) {
                writeLines(id);
            }
        });
        ++_saleCount;
        // Such a sale has nobody to post against. It is already counted as a sale but gets no
        // ledger entry, so the ledger count can be lower than the sale count.
        if (!contact || contact->isEmpty())
            continue;

        // The entry is built from what the encoder has just written for this sale, so it must be
        // finished before the next row is encoded. A remaining amount that is not a real counts as
        // 0.
        const auto *remainingAmount = std::get_if<double>(&sales.written(kRemaining));
        const double remaining = remainingAmount ? *remainingAmount : 0.0;
        const QString status = textOr(sales.written(kStatus));
        // With 250 remaining, the entry carries 250 and the mode UDHAAR; with 0 remaining and
        // status "PAID", it carries the sale's total and its own mode. Any one of the three listed
        // statuses makes the sale due by itself.
        const bool due = remaining > 0 || status == QLatin1String("PENDING") || status == QLatin1String("UNPAID")
            || status == QLatin1String("PARTIALLY_PAID");
        ledger.beginObject();
        ledger.key(std::string_view("id"));
        // The number advances only when an entry is made, so ids run without gaps from led_501.
        // They follow the order of the rows and are not tied to a sale's own id.
        ledger.text(QString(QStringLiteral("led_") + QString::number(_ledgerCounter++)));
        ledger.key(std::string_view("party_id"));
        ledger.text(*contact);
        ledger.key(std::string_view("date"));
        writeWritten(ledger, sales.written(kDate));
        ledger.key(std::string_view("type"));
        ledger.text(u"GAVE");
        ledger.key(std::string_view("amount"));
        if (due)
            ledger.real(remaining);
        else
            writeWritten(ledger, sales.written(kTotal));
        ledger.key(std::string_view("ref_inv_no"));
        writeWritten(ledger, sales.written(kNumber));
        ledger.key(std::string_view("note"));
        ledger.text(due ? u"Partial payment due" : u"Invoice sale");
        ledger.key(std::string_view("pay_mode"));
        if (due)
            ledger.text(u"UDHAAR");
        else
            writeWritten(ledger, sales.written(kPayMode));
        ledger.key(std::string_view("del"));
        writeWritten(ledger, sales.written(kDeleted));
        ledger.key(std::string_view("updated"));
        writeWritten(ledger, sales.written(kUpdated));
        ledger.endObject();
        ++_ledgerCount;
    }
    ledger.endArray();
    out.endArray();
}

// The callback does not look at the field index, so it suits a field list with a single custom
// field; a second one would be given the party's code too.
void BackupPayloads::writeParties(BackupJsonWriter &out)
{
    sqlite::Statement rows = read(QStringLiteral("contacts"), QStringLiteral("SELECT * FROM contacts"));
    RowEncoder parties(kPartyFields, columnsOf(rows), QStringLiteral("contacts"), _now);
    const int type = parties.column("type");
    out.beginArray();
    while (rows.step()) {
        const sqlite::Row row = rows.row();
        parties.write(out, row.values, [&](std::size_t field) {
            // Upper-casing and searching for a part lets "Vendor" and "supplier" both give VEND. A
            // NULL type, or any other word, gives CUST.
            const QString kind = asText(parties.value(type)).value_or(QStringLiteral("CUSTOMER")).toUpper();
            const bool vendor = kind.contains(QLatin1String("VEND")) || kind.contains(QLatin1String("SUPPLIER"));
            // The code is not the stored word, so `type` always goes to `stored`.
            parties.put(out, field, -1, vendor ? QStringLiteral("VEND") : QStringLiteral("CUST"));
        });
        ++_partyCount;
    }
    out.endArray();
}

// Replaces each category id with the category's name. An id that is not found gives "General",
// while a category whose name is NULL gives empty text, because readTextById stores it that way.
void BackupPayloads::writeExpenses(BackupJsonWriter &out)
{
    const IdMap<QString> categories = readTextById(QStringLiteral("expense_categories"), "name");

    sqlite::Statement rows = read(QStringLiteral("expenses"), QStringLiteral("SELECT * FROM expenses"));
    RowEncoder expenses(kExpenseFields, columnsOf(rows), QStringLiteral("expenses"), _now);
    const int category = expenses.column("category_id");
    out.beginArray();
    while (rows.step()) {
        const sqlite::Row row = rows.row();
        expenses.write(out, row.values, [&](std::size_t field) {
            const QString *name = categories.find(asText(expenses.value(category)));
            expenses.put(out, field, -1, name ? *name : QStringLiteral("General"));
        });
        ++_expenseCount;
    }
    out.endArray();
}

void BackupPayloads::writeBusinessInfo(BackupJsonWriter &out)
{
    // The list keeps every row in reading order for all_settings, while the hash answers the
    // lookups by key. If a key occurs twice, the hash holds the later value.
    std::vector<std::pair<QString, QString>> settings;
    QHash<QString, QString> settingByKey;
    {
        // The block ends the settings statement before any other table is read.
        sqlite::Statement rows = read(QStringLiteral("settings"), QStringLiteral("SELECT * FROM settings"));
        const QStringList columns = columnsOf(rows);
        const int key = int(columns.indexOf(QLatin1String("key")));
        const int value = int(columns.indexOf(QLatin1String("value")));
        while (rows.step()) {
            const sqlite::Row row = rows.row();
            settings.emplace_back(
                asText(row.value(key)).value_or(QString()), asText(row.value(value)).value_or(QString()));
            settingByKey.insert(settings.back().first, settings.back().second);
        }
    }
    // The fallback stands in only for a key that has no row. A setting stored as empty or NULL is
    // written as empty text.
    const auto setting = [&](const char *key, const QString &fallback) {
        const auto found = settingByKey.constFind(QLatin1String(key));
        return found == settingByKey.cend() ? fallback : *found;
    };

    out.beginObject();
    out.key(std::string_view("shop_name"));
    out.text(setting("business_name", QStringLiteral("Tarvello Store")));
    out.key(std::string_view("owner_name"));
    out.text(setting("user_name", QStringLiteral("Store Owner")));
    out.key(std::string_view("phone"));
    out.text(setting("business_phone", QString()));
    out.key(std::string_view("email"));
    out.text(setting("business_email", QString()));
    out.key(std::string_view("address"));
    out.text(setting("business_address", QString()));
    out.key(std::string_view("gstin"));
    out.text(setting("gstin", QString()));
    out.key(std::string_view("currency"));
    out.text(setting("currency", QStringLiteral("INR")));
    out.key(std::string_view("default_tmpl"));
    // The template, prefix and terms are fixed here; a setting of the same name would appear under
    // all_settings without changing them.
    out.integer(1);
    out.key(std::string_view("invoice_prefix"));
    out.text(u"INV-");
    out.key(std::string_view("terms"));
    out.text(u"Goods once sold cannot be returned without bill.");
    out.key(std::string_view("updated"));
    out.integer(_now);
    out.key(std::string_view("all_settings"));
    out.beginObject();
    for (const auto &[key, value] : settings) {
        out.key(key);
        out.text(value);
    }
    out.endObject();

    // Holds the outcome for the latest head table, so kBusinessInfoTables must list purchases and
    // purchase_returns each ahead of its own lines and before the other head. If purchases cannot
    // be prepared, purchase_items is written empty even when it could be read.
    bool headRead = true;
    for (const char *name : kBusinessInfoTables) {
        const QString table = QString::fromLatin1(name);
        out.key(table);
        const bool isLines
            = table == QLatin1String("purchase_items") || table == QLatin1String("purchase_return_items");
        // The key is already written by now, so an empty array has to follow it for the JSON to
        // stay valid.
        if (isLines && !headRead) {
            out.beginArray();
            out.endArray();
            continue;
        }
        const bool read = writeRawTable(out, table);
        // Other tables leave the flag alone, so one that cannot be read does not empty the lines
        // that come after it.
        if (isHeadOfLines(table))
            headRead = read;
    }

    out.key(std::string_view("raw_tables"));
    out.beginObject();
    // The result of writeRawTable is not needed here, as none of these tables is held back because
    // of another.
    for (const char *name : kOtherRawTables) {
        const QString table = QString::fromLatin1(name);
        out.key(table);
        writeRawTable(out, table);
    }
    out.endObject();
    out.endObject();
}

namespace {

// Takes over the statement, so it is released on return. Without one, it writes an empty array and
// returns 0. The field list should hold no custom field, since noCustomField would write nothing
// for it.
qint64 writeObjects(BackupJsonWriter &out, std::optional<sqlite::Statement> rows, std::span<const Field> fields,
    const QString &table, qint64 now)
{
    qint64 count = 0;
    out.beginArray();
    if (rows) {
        RowEncoder objects(fields, columnsOf(*rows), table, now);
        while (rows->step()) {
            const sqlite::Row row = rows->row();
            objects.write(out, row.values, noCustomField);
            ++count;
        }
    }
    out.endArray();
    return count;
}

} // namespace

// The table's name is used both to read the rows and to tell the encoder whose rows they are, so
// the two cannot drift apart.
void BackupPayloads::writeBatches(BackupJsonWriter &out)
{
    const QString table = QStringLiteral("product_batches");
    _batchCount = writeObjects(out, readIfPresent(table), kBatchFields, table, _now);
}

void BackupPayloads::writeDoctors(BackupJsonWriter &out)
{
    const QString table = QStringLiteral("doctors");
    _doctorCount = writeObjects(out, readIfPresent(table), kDoctorFields, table, _now);
}

// The count is assigned after the array is closed. An exception while rows are read leaves both
// the count unchanged and the array open, so the entry cannot be used.
void BackupPayloads::writeStockMovements(BackupJsonWriter &out)
{
    const QString table = QStringLiteral("stock_movements");
    _movementCount = writeObjects(out, readIfPresent(table), kStockMovementFields, table, _now);
}

} // namespace tarvello::backup
