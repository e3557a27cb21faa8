// The extracted bill in the item dialog without its widgets: the codes of its lines, the
// four bill figures, and the texts the review shows for them.
#pragma once

#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

// The kind of bill file picked in the item dialog.
enum class SmartImportKind { docx, excel, photo };

namespace smart_import {

// The code of a line: its barcode, or its SKU when the barcode is absent, as stored
// (untrimmed); nothing when that value is absent or blank.
std::optional<QString> itemCode(const SmartExtractedItem &item);
// The code the review shows and checks for duplicates: the trimmed barcode when not blank,
// else the trimmed SKU when not blank.
std::optional<QString> shownCode(const SmartExtractedItem &item);
int countWithoutCode(const QList<SmartExtractedItem> &items);

// What the first pass over a new bill leaves for the generator: how many lines need a new
// code and the codes already in use (the catalogue's and the kept ones of the bill).
struct CodeRelease
{
    int missing = 0;
    QSet<QString> used;
};

// Takes the codes away from lines that cannot keep them, in list order: a code (ignoring
// case) already kept by an earlier line of the bill, or one that the catalogue has on a
// product of another name (names compared trimmed, ignoring case). A code of a product of
// the same name is kept: the line is that product. `loaded` is the product holder's list,
// or nothing while none is loaded (then only the bill itself is checked).
CodeRelease releaseConflictingCodes(QList<SmartExtractedItem> &items, const std::optional<QList<Product>> &loaded);

// Gives every line without a code the next of `codes` as barcode and SKU, in list order,
// until the codes run out. Returns how many lines got one.
int giveNewCodes(QList<SmartExtractedItem> &items, const QStringList &codes);

// The codes that a generation for the review must avoid: every line's code and the
// barcodes and SKUs of the loaded products.
QSet<QString> codesInUse(const QList<SmartExtractedItem> &items, const std::optional<QList<Product>> &loaded);

// The bill's taxable amount, CGST, SGST and total: the sums over the lines, each replaced by
// the header's figure when the header has one (0 included), and the two percent labels.
struct BillFigures
{
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double total = 0;
    QString cgstPercent; // "9", "2.5"; "6" when the taxable figure is not above 0
    QString sgstPercent;
};
BillFigures billFigures(const QList<SmartExtractedItem> &items, const std::optional<DocxInvoiceMetadata> &metadata);

// Which header the review shows above its lines.
enum class BillHeader { supplierCard, totalsBar, none };
BillHeader billHeader(const std::optional<DocxInvoiceMetadata> &metadata, const BillFigures &figures);

// A number with no decimals when whole, else with one ("2", "2.5").
QString oneDecimalText(double value);
// The row's second line: quantity, pack, cost, selling price, MRP, tax and batch.
QString rowSubtitle(const SmartExtractedItem &item, const QString &currencySymbol);
// The row's title: the name, then " [brand]" when there is a brand.
QString rowTitle(const SmartExtractedItem &item);
// The selected-file card's size line: "12.3 KB · Ready to scan".
QString selectedFileSizeText(qint64 bytes);
// "₹ 118.00": the symbol, a blank and two decimals.
QString amountText(const QString &currencySymbol, double amount);

} // namespace smart_import
} // namespace tarvello
