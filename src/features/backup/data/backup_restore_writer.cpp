// Turning the entries of a backup file back into rows.
#include "features/backup/data/backup_restore_writer.h"

#include "core/utils/date_text.h"
#include "features/backup/data/backup_entry_fields.h"
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/backup_table_writer.h"
#include "features/backup/data/json_array_elements.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <span>

namespace tarvello::backup {

using nlohmann::json;

namespace {

const QString kLocalOwner = QStringLiteral("local_default_user");

// One object of an entry, read by the mapping's rules; errors name the entry, the
// element and the key.
class Element
{
public:
    Element(const json &object, const QString &entry, qint64 index)
        : _object(object)
        , _entry(entry)
        , _index(index)
    { }

    const json &object() const { return _object; }

    // The key's value, or nullptr when it is absent or null.
    const json *get(const char *key) const
    {
        const auto found = _object.find(key);
        return found == _object.end() || found->is_null() ? nullptr : &*found;
    }

    [[noreturn]] void fail(const char *key, const char *what) const
    {
        throw BackupFormatError(QStringLiteral("The backup file cannot be restored: in %1, element %2, \"%3\" %4.")
                                    .arg(_entry)
                                    .arg(_index + 1)
                                    .arg(QString::fromLatin1(key), QString::fromLatin1(what)));
    }

    std::optional<QString> text(const char *key) const
    {
        const json *value = get(key);
        if (!value)
            return std::nullopt;
        switch (value->type()) {
        case json::value_t::string:
            return QString::fromStdString(value->get_ref<const std::string &>());
        case json::value_t::boolean:
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return QString::fromStdString(value->dump());
        default:
            fail(key, "holds a list or an object, not a text");
        }
    }
    QString text(const char *key, const QString &fallback) const { return text(key).value_or(fallback); }
    QVariant textOrNull(const char *key) const
    {
        const std::optional<QString> value = text(key);
        return value ? QVariant(*value) : QVariant();
    }

    std::optional<double> number(const char *key) const
    {
        const json *value = get(key);
        if (!value)
            return std::nullopt;
        if (!value->is_number())
            fail(key, "is not a number");
        return value->get<double>();
    }
    double real(const char *key, double fallback) const { return number(key).value_or(fallback); }
    // Truncated toward zero.
    std::optional<qint64> integer(const char *key) const
    {
        const json *value = get(key);
        if (!value)
            return std::nullopt;
        if (value->is_number_integer())
            return value->get<qint64>();
        if (!value->is_number())
            fail(key, "is not a number");
        const double number = std::trunc(value->get<double>());
        if (!std::isfinite(number) || std::abs(number) > 9.2e18)
            fail(key, "is not a whole number a table holds");
        return qint64(number);
    }

    // The value as it is (text, number, true or false as 1 or 0, or null).
    QVariant copied(const char *key) const
    {
        const json *value = get(key);
        if (!value)
            return {};
        QVariant out;
        if (value->is_structured() || !TableWriter::storedValue(*value, &out))
            fail(key, "holds a list or an object");
        return out;
    }

    bool trueOrOne(const char *key) const
    {
        const json *value = get(key);
        return value
            && ((value->is_boolean() && value->get<bool>()) || (value->is_number() && value->get<double>() == 1.0));
    }

    // A time in whole seconds since the epoch as local ISO text; nothing when absent.
    std::optional<QString> timeText(const char *key) const
    {
        const json *value = get(key);
        if (!value)
            return std::nullopt;
        if (!value->is_number_integer())
            fail(key, "is not a time in whole seconds");
        const qint64 seconds = value->get<qint64>();
        // QDateTime holds about 292 million years either way; keep well inside.
        if (std::abs(seconds) > qint64(1) << 40)
            fail(key, "is not a time in whole seconds");
        return isoDateTimeText(QDateTime::fromMSecsSinceEpoch(seconds * 1000));
    }

private:
    const json &_object;
    const QString &_entry;
    qint64 _index;
};

// Decodes one element of an entry.
json decode(QByteArrayView text, const QString &entry, qint64 index)
{
    json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        throw BackupFormatError(
            QStringLiteral("The backup file cannot be restored: element %1 of %2 is not valid UTF-8 JSON.")
                .arg(index + 1)
                .arg(entry));
    return parsed;
}

// Calls `write(element)` for every element of an array entry; elements that are not
// objects fail the restore when `objectsOnly` is false and are skipped otherwise.
template<typename Write> void forEachObject(QByteArrayView text, const QString &entry, bool skipOthers, Write write)
{
    JsonArrayElements elements(text, entry);
    while (const std::optional<QByteArrayView> element = elements.next()) {
        const qint64 index = elements.count() - 1;
        const json object = decode(*element, entry, index);
        if (!object.is_object()) {
            if (skipOthers)
                continue;
            throw BackupFormatError(
                QStringLiteral("The backup file cannot be restored: element %1 of %2 is not an object.")
                    .arg(index + 1)
                    .arg(entry));
        }
        write(Element(object, entry, index));
    }
}

// A table written from objects of one kind: its writer, and the columns that the
// object's keys carry as written when the object keeps the rest in `stored`.
class ObjectTable
{
public:
    ObjectTable(sqlite::Database &db, const QString &table, std::span<const Field> fields)
        : writer(db, table)
    {
        for (const Field &field : fields) {
            switch (field.source) {
            case Source::Custom:
            case Source::True:
            case Source::False:
            case Source::One:
                continue;
            default:
                if (field.column)
                    _carried.push_back({ std::string(field.key), writer.find(field.column) });
            }
        }
    }

    // Starts a row: the stored columns, then those the keys carry.
    void begin(const Element &element)
    {
        writer.begin();
        const json *stored = element.get("stored");
        if (!stored)
            return;
        if (!stored->is_object())
            element.fail("stored", "is not an object");
        writer.fixMembers(*stored);
        for (const auto &[key, column] : _carried) {
            if (column < 0 || writer.isFixed(column))
                continue;
            const auto value = element.object().find(key);
            QVariant out;
            if (value != element.object().end() && TableWriter::storedValue(*value, &out) && !value->is_object())
                writer.fix(column, std::move(out));
        }
    }

    TableWriter writer;

private:
    std::vector<std::pair<std::string, int>> _carried;
};

// The positions of columns the restore writes under their own names.
template<std::size_t N> std::vector<int> requireAll(const TableWriter &writer, const char *const (&columns)[N])
{
    std::vector<int> positions;
    for (const char *column : columns)
        positions.push_back(writer.require(column));
    return positions;
}

QString invoiceIdFromNumber(const QString &number)
{
    QString id = number;
    return id.remove(QStringLiteral("INV-"));
}

} // namespace

BackupRestoreWriter::BackupRestoreWriter(sqlite::Database &db, const QString &nowText, WriteHook hook)
    : _db(db)
    , _nowText(nowText)
    , _hook(std::move(hook))
{ }

void BackupRestoreWriter::writeItems(QByteArrayView text)
{
    if (_hook)
        _hook(QStringLiteral("products"));
    ObjectTable table(_db, QStringLiteral("products"), kItemFields);
    TableWriter &row = table.writer;
    const int id = row.require("id"), owner = row.require("user_id"), name = row.require("name"),
              category = row.require("category"), unit = row.require("unit"),
              conversion = row.require("conversion_rate"), stock = row.require("current_stock"),
              minStock = row.require("min_stock"), maxStock = row.require("max_stock"),
              trackStock = row.require("track_stock"), image = row.require("image_path"),
              purchasePrice = row.require("purchase_price"), sellingPrice = row.require("selling_price"),
              taxRate = row.require("tax_rate"), hsn = row.require("hsn_code"), expiry = row.require("expiry_date"),
              active = row.require("is_active"), created = row.require("created_at"),
              updated = row.require("updated_at");
    const char *const copiedKeys[]
        = { "sku", "brand", "description", "tags", "barcode", "secondary_unit", "batch_number" };
    const std::vector<int> copiedColumns = requireAll(row, copiedKeys);
    const char *const realKeys[] = { "mrp", "wholesale_price", "min_wholesale_qty" };
    const std::vector<int> realColumns = requireAll(row, realKeys);

    forEachObject(text, QStringLiteral("items.json"), false, [&](const Element &item) {
        const QString itemId = item.text("id", QString());
        if (itemId.isEmpty())
            return;
        table.begin(item);
        row.put(id, itemId);
        row.put(name, item.text("name", QString()));
        for (std::size_t i = 0; i < copiedColumns.size(); ++i)
            row.put(copiedColumns[i], item.copied(copiedKeys[i]));
        row.put(category, item.text("cat", QString()));
        row.put(unit, item.text("unit", QStringLiteral("pcs")));
        row.put(conversion, item.real("conversion_rate", 1.0));
        row.put(stock, item.real("qty", 0.0));
        row.put(minStock, item.integer("min_qty").value_or(0));
        const std::optional<qint64> largest = item.integer("max_stock");
        row.put(maxStock, largest ? QVariant(*largest) : QVariant());
        const json *track = item.get("track_stock");
        const bool untracked = track
            && ((track->is_boolean() && !track->get<bool>()) || (track->is_number() && track->get<double>() == 0));
        row.put(trackStock, qint64(untracked ? 0 : 1));
        row.put(image, item.textOrNull("image_path"));
        row.put(purchasePrice, item.real("p_price", 0.0));
        row.put(sellingPrice, item.real("s_price", 0.0));
        for (std::size_t i = 0; i < realColumns.size(); ++i)
            row.put(realColumns[i], item.real(realKeys[i], 0.0));
        row.put(taxRate, item.real("tax", 0.0));
        row.put(hsn, item.copied("hsn"));
        row.put(expiry, item.copied("exp"));
        const json *deleted = item.get("del");
        row.put(active, qint64(deleted && deleted->is_boolean() && deleted->get<bool>() ? 0 : 1));
        if (!row.isFixed(created) || !row.isFixed(updated)) {
            const QString createdText = item.timeText("created").value_or(_nowText);
            row.put(created, createdText);
            row.put(updated, item.timeText("updated").value_or(createdText));
        }
        row.fix(owner, kLocalOwner);
        row.insert();
    });
}

void BackupRestoreWriter::writeParties(QByteArrayView text)
{
    if (_hook)
        _hook(QStringLiteral("contacts"));
    ObjectTable table(_db, QStringLiteral("contacts"), kPartyFields);
    TableWriter &row = table.writer;
    const int id = row.require("id"), owner = row.require("user_id"), name = row.require("name"),
              type = row.require("type"), opening = row.require("opening_reridar"),
              creditLimit = row.require("credit_limit"), deletedAt = row.require("deleted_at"),
              created = row.require("created_at"), updated = row.require("updated_at");
    const char *const copiedKeys[] = { "phone", "email", "address", "gstin" };
    const std::vector<int> copiedColumns = requireAll(row, copiedKeys);

    forEachObject(text, QStringLiteral("parties.json"), false, [&](const Element &party) {
        const QString partyId = party.text("id", QString());
        if (partyId.isEmpty())
            return;
        table.begin(party);
        row.put(id, partyId);
        row.put(name, party.text("name", QString()));
        for (std::size_t i = 0; i < copiedColumns.size(); ++i)
            row.put(copiedColumns[i], party.copied(copiedKeys[i]));
        const json *kind = party.get("type");
        const bool vendor = kind && kind->is_string() && kind->get_ref<const std::string &>() == "VEND";
        row.put(type, vendor ? QStringLiteral("vendor") : QStringLiteral("customer"));
        row.put(opening, party.real("opening_bal", 0.0));
        row.put(creditLimit, party.real("credit_limit", 0.0));
        if (!row.isFixed(deletedAt) || !row.isFixed(created) || !row.isFixed(updated)) {
            const QString changed = party.timeText("updated").value_or(_nowText);
            const json *deleted = party.get("del");
            row.put(
                deletedAt, deleted && deleted->is_boolean() && deleted->get<bool>() ? QVariant(changed) : QVariant());
            row.put(created, changed);
            row.put(updated, changed);
        }
        row.fix(owner, kLocalOwner);
        row.insert();
    });
}

void BackupRestoreWriter::writeSales(QByteArrayView text)
{
    if (_hook)
        _hook(QStringLiteral("invoices"));
    ObjectTable saleTable(_db, QStringLiteral("invoices"), kSaleFields);
    ObjectTable lineTable(_db, QStringLiteral("invoice_items"), kLineFields);
    TableWriter &sale = saleTable.writer;
    TableWriter &line = lineTable.writer;
    const int id = sale.require("id"), owner = sale.require("user_id"), number = sale.require("invoice_number"),
              date = sale.require("date"), contact = sale.require("contact_id"),
              customer = sale.require("customer_name"), subtotal = sale.require("subtotal"),
              basis = sale.require("subtotal_basis_version"), tax = sale.require("tax_amount"),
              discount = sale.require("discount_amount"), charges = sale.require("additional_charges"),
              roundOff = sale.require("round_off"), total = sale.require("total_amount"),
              paid = sale.require("paid_amount"), remaining = sale.require("remaining_amount"),
              status = sale.require("status"), paymentStatus = sale.require("payment_status"),
              method = sale.require("payment_method"), reverseCharge = sale.require("is_reverse_charge"),
              notes = sale.require("notes"), deletedAt = sale.require("deleted_at"),
              created = sale.require("created_at"), updated = sale.require("updated_at");
    const char *const copiedKeys[] = { "doctor_name", "doctor_reg_no", "doctor_id", "custom_field_label",
        "custom_field_value", "place_of_supply", "place_of_supply_state_code", "sold_by", "salesperson_id" };
    const std::vector<int> copiedColumns = requireAll(sale, copiedKeys);
    const int lineId = line.require("id"), lineInvoice = line.require("invoice_id"),
              lineProduct = line.require("product_id"), lineName = line.require("item_name_snapshot"),
              lineUnit = line.require("unit"), lineQuantity = line.require("quantity"),
              linePrice = line.require("unit_price"), lineCost = line.require("purchase_price_snapshot"),
              lineTaxRate = line.require("tax_rate"), lineTax = line.require("tax_amount"),
              lineDiscount = line.require("discount_amount"), lineTotal = line.require("total"),
              lineInclusive = line.require("is_tax_inclusive");
    const QString linesEntry = QStringLiteral("sales.json (lines)");

    forEachObject(text, QStringLiteral("sales.json"), false, [&](const Element &bill) {
        saleTable.begin(bill);
        const std::optional<QString> ownId = bill.text("id");
        const QString invoiceNumber = bill.text("inv_no", QString());
        sale.put(id, ownId && !ownId->isEmpty() ? *ownId : invoiceIdFromNumber(invoiceNumber));
        sale.put(number, invoiceNumber);
        const bool timesFixed
            = sale.isFixed(date) && sale.isFixed(created) && sale.isFixed(updated) && sale.isFixed(deletedAt);
        QString dateText, updatedText;
        if (!timesFixed) {
            dateText = bill.timeText("date").value_or(_nowText);
            updatedText = bill.timeText("updated").value_or(dateText);
        }
        sale.put(date, dateText);
        sale.put(contact, bill.copied("contact_id"));
        sale.put(customer, bill.text("cust_name", QString()));
        sale.put(subtotal, bill.real("subtotal", 0.0));
        sale.put(basis, bill.integer("subtotal_basis_version").value_or(1));
        sale.put(tax, bill.real("tax_amt", 0.0));
        sale.put(discount, bill.real("discount", 0.0));
        sale.put(charges, bill.real("additional_charges", 0.0));
        sale.put(roundOff, bill.real("round_off", 0.0));
        const QString state = bill.text("status", QStringLiteral("paid")).toLower();
        const bool isPaid = state == QLatin1String("paid");
        const double totalAmount = bill.real("total", 0.0);
        sale.put(total, totalAmount);
        const double paidAmount = bill.number("paid_amount").value_or(isPaid ? totalAmount : 0.0);
        sale.put(paid, paidAmount);
        if (!sale.isFixed(remaining)) {
            std::optional<double> left = bill.number("remaining_amount");
            if (!left && isPaid)
                left = 0.0;
            if (!left) {
                if (totalAmount < 0)
                    bill.fail("total", "is negative, so what remains to be paid cannot be worked out");
                left = std::clamp(totalAmount - paidAmount, 0.0, totalAmount);
            }
            sale.put(remaining, *left);
        }
        sale.put(status, state);
        sale.put(paymentStatus, state);
        sale.put(method, bill.text("pay_mode", QStringLiteral("CASH")));
        for (std::size_t i = 0; i < copiedColumns.size(); ++i)
            sale.put(copiedColumns[i], bill.copied(copiedKeys[i]));
        sale.put(reverseCharge, qint64(bill.trueOrOne("is_reverse_charge") ? 1 : 0));
        const std::optional<QString> note = bill.text("notes");
        sale.put(notes, note && !note->isEmpty() ? QVariant(*note) : bill.copied("terms"));
        const json *deleted = bill.get("del");
        sale.put(
            deletedAt, deleted && deleted->is_boolean() && deleted->get<bool>() ? QVariant(updatedText) : QVariant());
        sale.put(created, dateText);
        sale.put(updated, updatedText);
        sale.fix(owner, kLocalOwner);
        sale.insert();

        const json *items = bill.get("items");
        if (!items)
            return;
        if (!items->is_array())
            bill.fail("items", "is not a list");
        const QString invoiceId = sale.value(id).toString();
        int counter = 0;
        qint64 index = 0;
        for (const json &object : *items) {
            if (!object.is_object())
                throw BackupFormatError(QStringLiteral("The backup file cannot be restored: a line of the sale %1 "
                                                       "in sales.json is not an object.")
                                            .arg(invoiceId));
            const Element item(object, linesEntry, index++);
            lineTable.begin(item);
            const QString productId = item.text("id", QString());
            if (!line.isFixed(lineId)) {
                const std::optional<QString> rowId = item.text("item_row_id");
                line.put(lineId,
                    rowId && !rowId->isEmpty()
                        ? *rowId
                        : invoiceId + QLatin1Char('_') + productId + QLatin1Char('_') + QString::number(counter++));
            }
            line.put(lineInvoice, invoiceId);
            line.put(lineProduct, productId);
            line.put(lineName, item.text("name", QString()));
            line.put(lineUnit, item.text("unit", QStringLiteral("pcs")));
            const double quantity = item.real("qty", 1.0);
            const double price = item.real("rate", 0.0);
            line.put(lineQuantity, quantity);
            line.put(linePrice, price);
            line.put(lineCost, item.real("p_price_snap", 0.0));
            line.put(lineTaxRate, item.real("tax", 0.0));
            line.put(lineTax, item.real("tax_amount", 0.0));
            line.put(lineDiscount, item.number("discount").value_or(item.real("discount_amount", 0.0)));
            line.put(lineTotal, item.real("total", quantity * price));
            line.put(lineInclusive, qint64(item.trueOrOne("is_tax_inc") || item.trueOrOne("is_tax_inclusive") ? 1 : 0));
            line.insert();
        }
    });
}

void BackupRestoreWriter::writeExpenses(QByteArrayView text)
{
    if (_hook)
        _hook(QStringLiteral("expenses"));
    ObjectTable table(_db, QStringLiteral("expenses"), kExpenseFields);
    TableWriter &row = table.writer;
    const int id = row.require("id"), category = row.require("category_id"), description = row.require("description"),
              amount = row.require("amount"), date = row.require("date"), method = row.require("payment_method"),
              status = row.require("status"), created = row.require("created_at");
    forEachObject(text, QStringLiteral("expenses.json"), false, [&](const Element &expense) {
        const QString expenseId = expense.text("id", QString());
        if (expenseId.isEmpty())
            return;
        table.begin(expense);
        row.put(id, expenseId);
        row.put(category, expense.copied("cat_id"));
        row.put(description, expense.text("note", QString()));
        row.put(amount, expense.real("amount", 0.0));
        if (!row.isFixed(date) || !row.isFixed(created)) {
            const QString day = expense.timeText("date").value_or(_nowText);
            row.put(date, day);
            row.put(created, day);
        }
        row.put(method, expense.text("pay_mode", QStringLiteral("UPI")));
        row.put(status, expense.text("status", QStringLiteral("Paid")));
        row.insert();
    });
}

void BackupRestoreWriter::writeBusinessInfo(const json &info)
{
    if (!info.is_object() || info.empty())
        return;
    if (_hook)
        _hook(QStringLiteral("settings"));
    {
        sqlite::Statement setting
            = _db.prepare(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"));
        const auto write = [&](const QString &key, const json &value) {
            QString text;
            if (value.is_string())
                text = QString::fromStdString(value.get_ref<const std::string &>());
            else if (!value.is_null())
                text = QString::fromStdString(value.dump());
            setting.bindAll({ key, text });
            setting.step();
            setting.reset();
        };
        if (const auto all = info.find("all_settings"); all != info.end() && all->is_object()) {
            for (const auto &[key, value] : all->items())
                write(QString::fromStdString(key), value);
        }
        if (const auto shop = info.find("shop_name"); shop != info.end() && !shop->is_null())
            write(QStringLiteral("business_name"), *shop);
        if (const auto owner = info.find("owner_name"); owner != info.end() && !owner->is_null())
            write(QStringLiteral("user_name"), *owner);
    }

    const auto writeRaw = [&](const QString &table, const json &rows) {
        if (_hook)
            _hook(table);
        TableWriter writer(_db, table);
        for (const json &row : rows) {
            if (!row.is_object())
                continue;
            writer.begin();
            writer.fixMembers(row);
            writer.insert();
        }
    };
    for (const char *name : kBusinessInfoTables) {
        const auto rows = info.find(name);
        if (rows != info.end() && rows->is_array())
            writeRaw(QString::fromLatin1(name), *rows);
    }

    const auto whole = info.find("raw_tables");
    if (whole == info.end() || !whole->is_object())
        return;
    for (const auto &[name, rows] : whole->items()) {
        const auto known = std::find_if(std::begin(kOtherRawTables), std::end(kOtherRawTables),
            [&name = name](const char *table) { return name == table; });
        if (known == std::end(kOtherRawTables))
            throw BackupFormatError(QStringLiteral("The backup file cannot be restored: it holds rows of a table %1 "
                                                   "that a restore does not write.")
                                        .arg(QString::fromStdString(name)));
        if (!rows.is_array())
            continue;
        // The name is one of ours (checked above).
        const QString table = QString::fromLatin1(*known);
        TableWriter check(_db, table);
        _db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        writeRaw(table, rows);
    }
}

void BackupRestoreWriter::writeBatches(QByteArrayView text)
{
    if (_hook)
        _hook(QStringLiteral("product_batches"));
    ObjectTable table(_db, QStringLiteral("product_batches"), kBatchFields);
    TableWriter &row = table.writer;
    const char *const textKeys[] = { "id", "product_id", "batch_number" };
    const char *const realKeys[] = { "quantity", "initial_quantity", "purchase_price", "mrp", "selling_price" };
    const char *const optionalKeys[] = { "expiry_date", "manufacturing_date" };
    const char *const timeKeys[] = { "created_at", "updated_at" };
    const int owner = row.require("user_id"), status = row.require("status");
    forEachObject(text, QStringLiteral("batches.json"), true, [&](const Element &batch) {
        table.begin(batch);
        for (const char *key : textKeys)
            row.put(row.require(key), batch.text(key, QString()));
        for (const char *key : realKeys)
            row.put(row.require(key), batch.real(key, 0.0));
        for (const char *key : optionalKeys)
            row.put(row.require(key), batch.textOrNull(key));
        row.put(status, batch.text("status", QStringLiteral("active")));
        for (const char *key : timeKeys)
            row.put(row.require(key), batch.text(key, _nowText));
        row.fix(owner, kLocalOwner);
        row.insert();
    });
}

void BackupRestoreWriter::writeDoctors(QByteArrayView text)
{
    if (_hook)
        _hook(QStringLiteral("doctors"));
    ObjectTable table(_db, QStringLiteral("doctors"), kDoctorFields);
    TableWriter &row = table.writer;
    const char *const textKeys[] = { "id", "name" };
    const char *const optionalKeys[] = { "reg_no", "specialization", "clinic_hospital", "phone", "address" };
    const char *const timeKeys[] = { "created_at", "updated_at" };
    const int owner = row.require("user_id");
    forEachObject(text, QStringLiteral("doctors.json"), true, [&](const Element &doctor) {
        table.begin(doctor);
        for (const char *key : textKeys)
            row.put(row.require(key), doctor.text(key, QString()));
        for (const char *key : optionalKeys)
            row.put(row.require(key), doctor.textOrNull(key));
        for (const char *key : timeKeys)
            row.put(row.require(key), doctor.text(key, _nowText));
        row.fix(owner, kLocalOwner);
        row.insert();
    });
}

void BackupRestoreWriter::writeStockMovements(QByteArrayView text)
{
    if (_hook)
        _hook(QStringLiteral("stock_movements"));
    ObjectTable table(_db, QStringLiteral("stock_movements"), kStockMovementFields);
    TableWriter &row = table.writer;
    const char *const textKeys[] = { "id", "item_id", "type" };
    const char *const realKeys[] = { "quantity", "previous_quantity", "new_quantity" };
    const char *const optionalKeys[] = { "reference_id", "note" };
    const int owner = row.require("user_id"), created = row.require("created_at");
    forEachObject(text, QStringLiteral("stock_movements.json"), true, [&](const Element &movement) {
        table.begin(movement);
        for (const char *key : textKeys)
            row.put(row.require(key), movement.text(key, QString()));
        for (const char *key : realKeys)
            row.put(row.require(key), movement.real(key, 0.0));
        for (const char *key : optionalKeys)
            row.put(row.require(key), movement.textOrNull(key));
        row.put(created, movement.text("created_at", _nowText));
        row.fix(owner, kLocalOwner);
        row.insert();
    });
}

} // namespace tarvello::backup
