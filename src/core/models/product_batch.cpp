// The product batch record.
#include "core/models/product_batch.h"

#include "core/models/record_fields.h"
#include "core/utils/date_text.h"

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Converts a batch between its row map and the struct, and answers the two expiry questions.
// ProductBatch::fromMap pulls the columns through the fields helpers and toMap writes the same
// keys back, so a key changed in one has to change in the other. The expiry date alone takes the
// lenient route through parseDateSafe; the other dates must be ISO text. Both expiry tests take
// the time from the caller and hold no clock of their own.
constexpr const char *kBatchRecord = "batch";
constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;

} // namespace

// A numeric column of the wrong kind throws out of strictNumber before the return, so a caller
// never receives a half-read batch.
ProductBatch ProductBatch::fromMap(const JsonMap &map, const QDateTime &now)
{
    ProductBatch batch;
    batch.id = fields::text(map, "id", QString());
    batch.productId = fields::text(map, "product_id", QString());
    batch.supplierId = fields::text(map, "supplier_id");
    batch.supplierName = fields::text(map, "supplier_name");
    batch.batchNumber = fields::text(map, "batch_number", QStringLiteral("DEFAULT"));
    batch.quantity = fields::strictNumber(map, "quantity", kBatchRecord).value_or(0);
    batch.initialQuantity = fields::strictNumber(map, "initial_quantity", kBatchRecord).value_or(0);
    batch.purchasePrice = fields::strictNumber(map, "purchase_price", kBatchRecord).value_or(0);
    batch.mrp = fields::strictNumber(map, "mrp", kBatchRecord).value_or(0);
    batch.sellingPrice = fields::strictNumber(map, "selling_price", kBatchRecord).value_or(0);
    // valueOf gives nullptr for a missing or null column, which is why the pointer is tested
    // before it is dereferenced.
    const JsonMap *expiry = fields::valueOf(map, "expiry_date");
    batch.expiryDate = expiry ? parseDateSafe(*expiry) : std::nullopt;
    batch.manufacturingDate = fields::isoDateTime(map, "manufacturing_date");
    batch.status = fields::text(map, "status", QStringLiteral("active"));
    // Reading the same row twice with different `now` values gives unequal batches when created_at
    // is missing or unreadable.
    batch.createdAt = fields::isoDateTime(map, "created_at").value_or(now);
    batch.updatedAt = fields::isoDateTime(map, "updated_at");
    return batch;
}

JsonMap ProductBatch::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["product_id"] = toJson(productId);
    map["supplier_id"] = toJson(supplierId);
    map["supplier_name"] = toJson(supplierName);
    map["batch_number"] = toJson(batchNumber);
    map["quantity"] = fields::numberJson(quantity);
    map["initial_quantity"] = fields::numberJson(initialQuantity);
    map["purchase_price"] = fields::numberJson(purchasePrice);
    map["mrp"] = fields::numberJson(mrp);
    map["selling_price"] = fields::numberJson(sellingPrice);
    map["expiry_date"] = fields::dateTimeJson(expiryDate);
    map["manufacturing_date"] = fields::dateTimeJson(manufacturingDate);
    map["status"] = toJson(status);
    map["created_at"] = fields::dateTimeJson(createdAt);
    map["updated_at"] = fields::dateTimeJson(updatedAt);
    return map;
}

std::optional<QDateTime> ProductBatch::parseDateSafe(const JsonMap &value)
{
    if (value.is_null())
        return std::nullopt;
    return parseDateSafe(fields::textForm(value));
}

std::optional<QDateTime> ProductBatch::parseDateSafe(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const auto iso = parseIsoDateTime(trimmed))
        return iso;

    // The split accepts mixed separators, so 05/03-2024 also yields three parts.
    static const QRegularExpression separators(QStringLiteral("[/.\\-]"));
    // Nine digits at most keep toInt in range: 999999999 still fits a 32-bit int. Signs, empty
    // parts and a trailing time, as in "05/03/2024 10:30", fail here.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QStringList parts = trimmed.split(separators);
    if (parts.size() != 3)
        return std::nullopt;
    for (const QString &part : parts) {
        if (!digits.match(part).hasMatch())
            return std::nullopt;
    }
    int year = 0, month = 0, day = 0;
    // The place of the four-digit part decides the order. Without one, as in 05/03/24, the century
    // is open and nothing is returned.
    if (parts.at(2).size() == 4) {
        day = parts.at(0).toInt();
        month = parts.at(1).toInt();
        year = parts.at(2).toInt();
    } else if (parts.at(0).size() == 4) {
        year = parts.at(0).toInt();
        month = parts.at(1).toInt();
        day = parts.at(2).toInt();
    } else {
        return std::nullopt;
    }
    // A date that does not exist is a typing or import error; rolling it over would
    // turn 31/02 into a real expiry date in March.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

bool ProductBatch::isExpired(const QDateTime &now) const
{
    // The comparison is strict, so at the expiry moment itself the batch still counts as
    // unexpired.
    return expiryDate && *expiryDate < now;
}

bool ProductBatch::isExpiringSoon(const QDateTime &now) const
{
    if (!expiryDate)
        return false;
    // With 60 days and 23 hours left the division gives 60, still soon; from 61 full days on it is
    // not.
    const qint64 wholeDays = now.msecsTo(*expiryDate) / msPerDay; // truncates towards zero
    return wholeDays >= 0 && wholeDays <= 60;
}

} // namespace tarvello
