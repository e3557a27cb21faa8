// The records every bill reader produces: one extracted bill line, the bill's supplier and
// invoice header, the two result bundles, a picked file and the smart add input kind.
//
// All are plain in-memory values; none is stored as such. Lists of lines are handed from
// screen to screen, and the screens change `sku`, `barcode`, `sellingPrice` and
// `isTaxInclusive` of a line in place; every other field keeps the value it was made with.
#pragma once

#include "core/models/product.h"
#include "core/utils/json_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// The named values a line is made from; only `name`, `quantity` and `unit` are needed.
// Amounts are rupees per primary unit, rates percent (5 means 5 %).
struct SmartExtractedItemInput
{
    std::optional<QString> id; // blank or absent: a new random version-4 UUID
    QString name;
    double quantity = 0; // in `unit`
    QString unit; // primary unit ("pcs", "strip", "kg", "liter")
    std::optional<QString> secondaryUnit; // loose sub-unit ("tab", "gm", "ml")
    std::optional<double> conversionRate; // secondary units in one primary unit
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> category;
    std::optional<QString> brand;
    std::optional<QString> description;
    std::optional<double> purchasePrice;
    std::optional<double> sellingPrice;
    std::optional<double> mrp;
    std::optional<double> taxRate; // total GST
    std::optional<double> cgstRate;
    std::optional<double> sgstRate;
    std::optional<double> igstRate;
    std::optional<QString> hsnCode;
    std::optional<QString> batchNumber;
    std::optional<QDateTime> expiryDate;
    std::optional<qint64> lowStockThreshold;
    double confidence = 1.0; // 0 to 1
    bool needsReview = false;
    std::optional<QString> reviewReason;
    std::optional<bool> isTaxInclusive;
};

// The fields SmartExtractedItem::copyWith may replace; unset ones keep the line's value.
struct SmartExtractedItemChanges
{
    std::optional<QString> name;
    std::optional<double> quantity;
    std::optional<QString> unit;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> category;
    std::optional<QString> brand;
    std::optional<QString> description;
    std::optional<double> purchasePrice;
    std::optional<double> sellingPrice;
    std::optional<double> mrp;
    std::optional<double> taxRate;
    std::optional<QString> batchNumber;
    std::optional<QDateTime> expiryDate;
    std::optional<bool> isTaxInclusive;
};

// One product line read from a supplier bill or stock list.
struct SmartExtractedItem
{
    QString id;
    QString name;
    double quantity = 0;
    QString unit;
    std::optional<QString> secondaryUnit;
    std::optional<double> conversionRate;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> category;
    std::optional<QString> brand;
    std::optional<QString> description;
    std::optional<double> purchasePrice;
    std::optional<double> sellingPrice;
    std::optional<double> mrp;
    std::optional<double> taxRate;
    std::optional<double> cgstRate;
    std::optional<double> sgstRate;
    std::optional<double> igstRate;
    std::optional<QString> hsnCode;
    std::optional<QString> batchNumber;
    std::optional<QDateTime> expiryDate;
    std::optional<qint64> lowStockThreshold;
    double confidence = 1.0;
    bool needsReview = false;
    std::optional<QString> reviewReason;
    bool isTaxInclusive = false;

    // Makes a line, in this order: the id (a new UUID when none is given); the SKU, else the
    // barcode, trimmed (blank counts as none) and the barcode, else the SKU, so one code
    // fills both; the selling price, else the MRP, else the purchase price; the tax rate,
    // else IGST, else CGST + SGST (a missing half as 0); tax-inclusive as given, else when
    // the MRP is above 0, else when the given selling price is at least the MRP. `name`
    // and `unit` are kept as given. Never fails.
    explicit SmartExtractedItem(SmartExtractedItemInput input);

    // Reads one line of an AI answer, tolerantly: names, quantities and units in many
    // spellings, pack units ("10's", "15 TAB") turned into strips, "kg" and litres into
    // their sub-units, a one-letter name or a zero quantity flagged for review. A value of
    // the wrong kind under a text key ("id", "category", "brand", "description",
    // "reviewReason") or a number key ("confidence", the prices and rates,
    // "lowStockThreshold"), or a `map` that is no object, raises RecordFormatError with a
    // sentence naming the key. Non-finite numbers read as absent.
    static SmartExtractedItem fromJson(const JsonMap &map);

    // "id", "name", "quantity", "unit", then every present optional field in declaration
    // order (the expiry as ISO-8601 text), then "confidence", "needsReview" and, when
    // present, "reviewReason". `isTaxInclusive` is not written.
    JsonMap toJson() const;

    // A copy with the given fields replaced, made again through the constructor so the code
    // and price rules apply to the new values. The copy counts as reviewed.
    SmartExtractedItem copyWith(const SmartExtractedItemChanges &changes) const;

    // A new, unsaved catalogue product made from this line, created and updated at `now`.
    // Texts are trimmed, the unit lower-cased, missing prices 0; a number that is not finite
    // never reaches the product (it takes the same fallback as a missing one).
    Product toProduct(const QDateTime &now = QDateTime::currentDateTime()) const;

    // The tax label: "CGST: 2.5% + SGST: 2.5% (5% GST)" when both halves are known and one
    // is above 0, else the first positive of CGST, SGST, IGST or GST ("GST: 12%"), else "".
    QString formattedTaxDisplay() const;
};

// The supplier and invoice header of one bill; every field optional and writable.
struct DocxInvoiceMetadata
{
    std::optional<QString> supplierName;
    std::optional<QString> supplierGstin;
    std::optional<QString> supplierPhone;
    std::optional<QString> billNumber;
    std::optional<QDateTime> billDate;
    std::optional<double> taxableAmount;
    std::optional<double> cgstAmount;
    std::optional<double> sgstAmount;
    std::optional<double> totalAmount;

    bool operator==(const DocxInvoiceMetadata &) const = default;
};

// The result of reading a Word bill locally: the header is always there.
struct DocxPackageResult
{
    QList<SmartExtractedItem> items;
    DocxInvoiceMetadata metadata;
};

// The result of AI extraction: no header when the answer had neither a supplier nor an
// invoice object.
struct AISmartExtractionPackage
{
    QList<SmartExtractedItem> items;
    std::optional<DocxInvoiceMetadata> metadata;
};

// A file chosen through one of the document pickers.
struct PickedDocResult
{
    QString name; // without folders
    QByteArray bytes; // the whole content
    QString mimeType; // chosen by the picker from the extension
};

// The input kind chosen on the smart add screen.
enum class SmartInputType { docx, photo };

} // namespace tarvello
