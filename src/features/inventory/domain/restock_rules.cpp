// Quick restock and batch hub rules.
#include "features/inventory/domain/restock_rules.h"

#include "core/utils/amount_parser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tarvello::restock {

// Turns the typed restock fields into a request and supplies the batch numbers, supplier names and
// return matches around it. readNumber is the shared reader for quantities and prices, used by
// both applyQuickQty and buildRequest. Batch numbers are compared trimmed and upper-cased in
// batchKeys, existingBatch and returnRecordsForBatch, so a typed " b1" meets a stored "B1". No
// state is kept between calls; the time and the taken numbers are passed in.
std::optional<double> readNumber(const QString &text)
{
    return AmountParser::value(text);
}

QString priceError(const QString &text)
{
    return AmountParser::nonNegativeFieldError(text);
}

QString quantityText(double value)
{
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 1);
}

QString priceText(double value)
{
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 2);
}

QString smartBatchNumber(const QDateTime &now, const QSet<QString> &taken)
{
    const QString prefix = QStringLiteral("B-") + now.toString(QStringLiteral("yyMMdd")) + u'-';
    // The remainder is 0 to 899, so the number always has three digits: millisecond 950 gives 50 +
    // 100 = 150.
    int number = now.time().msec() % 900 + 100;
    // The wrap below makes 900 tries visit each number from 100 to 999 exactly once, whatever the
    // start.
    for (int tries = 0; tries < 900; ++tries) {
        const QString candidate = prefix + QString::number(number);
        // The candidate is already upper case and untrimmed text never occurs in it, so `taken`
        // must hold keys in the form batchKeys makes; raw numbers could be missed.
        if (!taken.contains(candidate))
            return candidate;
        number = number == 999 ? 100 : number + 1;
    }
    // Every number of the day is taken: a longer suffix from the time of day.
    return prefix + now.toString(QStringLiteral("HHmmsszzz"));
}

QSet<QString> batchKeys(const QList<ProductBatch> &batches)
{
    QSet<QString> keys;
    // A batch with a blank number adds an empty key, which no generated candidate can equal.
    for (const ProductBatch &batch : batches)
        keys.insert(batch.batchNumber.trimmed().toUpper());
    return keys;
}

std::optional<ProductBatch> existingBatch(const QList<ProductBatch> &batches, const QString &number)
{
    const QString key = number.trimmed().toUpper();
    // Without this test a blank field would match a stored batch whose number is blank too.
    if (key.isEmpty())
        return std::nullopt;
    for (const ProductBatch &batch : batches) {
        if (batch.batchNumber.trimmed().toUpper() == key)
            return batch;
    }
    return std::nullopt;
}

double applyQuickQty(const QString &quantityText, double delta)
{
    // "5" with a delta of 10 gives 15. A blank field with a delta of -1 gives -1, which is raised
    // to 1.
    return std::clamp(readNumber(quantityText).value_or(0.0) + delta, kQuickMin, kQuickMax);
}

double minimumStock(const Product &product)
{
    return product.minStock ? double(*product.minStock) : 0.0;
}

bool isLowStock(const Product &product)
{
    return product.currentStock <= minimumStock(product) || product.currentStock <= 5;
}

QStringList supplierSuggestions(const std::vector<JsonMap> &contacts, const QList<ProductBatch> &batches)
{
    QStringList names;
    for (const JsonMap &contact : contacts) {
        const QString type = readString(contact, "type").trimmed().toLower();
        if (type != QLatin1String("supplier") && type != QLatin1String("vendor"))
            continue;
        const QString name = readString(contact, "name").trimmed();
        // Repeats are found by exact text, so two spellings that differ in case both stay in the
        // list.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    for (const ProductBatch &batch : batches) {
        const QString name = batch.supplierName.value_or(QString()).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QStringList matchingSuggestions(const QStringList &suggestions, const QString &typed)
{
    if (typed.isEmpty())
        return suggestions;
    QStringList result;
    for (const QString &name : suggestions) {
        if (name.contains(typed, Qt::CaseInsensitive))
            result << name;
    }
    return result;
}

std::optional<QString> supplierPrefill(const QList<ProductBatch> &batches)
{
    for (const ProductBatch &batch : batches) {
        const QString name = batch.supplierName.value_or(QString()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

RestockRequest buildRequest(const Product &product, const RestockInput &input)
{
    RestockRequest request;
    request.productId = product.id;
    // An unreadable quantity becomes 0 instead of an error, so the input has to be validated
    // before this call.
    request.quantity = readNumber(input.quantity).value_or(0.0);
    request.batchNumber = input.batchNumber.trimmed();
    const QString supplier = input.supplier.trimmed();
    if (!supplier.isEmpty())
        request.supplierName = supplier;
    // The request carries a date and time, so the chosen day is stored as its local midnight.
    if (input.expiry)
        request.expiryDate = QDateTime(*input.expiry, QTime(0, 0));
    // A blank or unreadable rate leaves the optional empty, which keeps it distinct from a typed
    // 0.
    request.purchasePrice = readNumber(input.purchaseRate);
    const std::optional<double> selling = readNumber(input.sellingRate);
    const std::optional<double> mrp = readNumber(input.mrp);
    const bool sellingGiven = !input.sellingRate.trimmed().isEmpty() && selling && *selling > 0;
    if (sellingGiven)
        request.sellingPrice = selling;
    // With a selling rate of 90, a blank or zero MRP becomes 90, while an MRP of 100 stays 100.
    // Without a usable selling rate the MRP goes out as read, possibly empty or 0.
    if ((!mrp || *mrp <= 0) && sellingGiven)
        request.mrp = selling;
    else
        request.mrp = mrp;
    return request;
}

std::vector<JsonMap> returnRecordsForBatch(
    const std::vector<JsonMap> &records, const QString &batchNumber, int batchCount)
{
    const QString key = batchNumber.trimmed().toUpper();
    std::vector<JsonMap> result;
    for (const JsonMap &record : records) {
        const QString own = readString(record, "batch_number").trimmed().toUpper();
        // A record without a batch number can be assigned only if the product has a single batch;
        // with two or more it would be a guess, so it is left out. The own.isEmpty() test also
        // stops a blank record from matching a blank batch number.
        if ((!own.isEmpty() && own == key) || (own.isEmpty() && batchCount == 1))
            result.push_back(record);
    }
    return result;
}

double returnedQuantity(const std::vector<JsonMap> &records)
{
    double sum = 0;
    for (const JsonMap &record : records)
        sum += readDouble(record, "returned_qty");
    return sum;
}

} // namespace tarvello::restock
