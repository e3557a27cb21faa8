// The rules of the supplier return workspace and its preparation sheet: how source rows
// read and filter, the figures, the opening values of a return and the stored records.
#pragma once

#include "core/models/product.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <initializer_list>
#include <optional>
#include <vector>

namespace tarvello::supplier_returns {

enum class ReturnLookupFilter { all, supplierLinked, sourceMissing };

// A value as a number: numbers as they are, text parsed, else 0.
double number(const JsonMap &value);
double number(const JsonMap &row, const char *key);
// "#,##0.##" and the trimmed unit after one blank when there is one.
QString formatQty(double value, const QString &unit = {});
// "₹" and "#,##0.00".
QString money(double value);
// The first value whose trimmed text is neither empty nor "null" (any case), trimmed.
std::optional<QString> firstText(std::initializer_list<const JsonMap *> values);
std::optional<QString> firstText(const JsonMap &row, std::initializer_list<const char *> keys);
// Trimmed ISO-8601 text as a date and time; nothing when blank or unreadable.
std::optional<QDateTime> parseDate(const JsonMap &value);
// A return quantity in its field: no decimals when whole, else two ("2.50").
QString quantityFieldText(double value);

bool sourcePassesFilter(const JsonMap &row, ReturnLookupFilter filter);
// `query` trimmed and lower-cased by the caller; empty keeps everything.
bool sourcePassesSearch(const JsonMap &row, const QString &query);
bool unlinkedPasses(const Product &product, ReturnLookupFilter filter, const QString &query);
QString normalisedQuery(const QString &typed);

struct Summary
{
    int purchaseLines = 0;
    int linkedSuppliers = 0;
    int unlinkedProducts = 0;
};
// The in-stock products that no source row names, in the products' order.
QList<Product> unlinkedProducts(const std::vector<JsonMap> &rows, const QList<Product> &products);
Summary summarise(const std::vector<JsonMap> &rows, const QList<Product> &products);

// The source row of an in-stock product without a purchase line.
JsonMap syntheticSourceRow(const Product &product);

struct Reason
{
    QString code;
    QString label;
};
const QList<Reason> &reasons();

// What the preparation sheet opens with.
struct Preparation
{
    QString itemName;
    QString supplierName;
    QString batchNumber;
    double unitCost = 0;
    QString unit;
    double billQuantity = 0;
    double availableQuantity = 0;
    QString billNumber;
    std::optional<QDateTime> expiry;
    std::optional<QDateTime> inward;
    double maximum = 1;
    double firstQuantity = 1;
};
Preparation prepare(const JsonMap &row, const std::optional<Product> &product);

struct Draft
{
    JsonMap record;
    JsonMap item;
};
// The stored return and its one item; `now` gives the number and the date.
Draft buildReturn(const JsonMap &row, const std::optional<Product> &product, const Preparation &prep,
    const QString &status, double quantity, double rate, const QString &reason, const QString &notes,
    const QDateTime &now);
QString returnNumber(const QDateTime &now);

bool isDispatched(const JsonMap &registerRow);

} // namespace tarvello::supplier_returns
