// The rules of reviewing one supplier bill before it enters the inventory: line and bill
// amounts, matching lines to the catalogue and the supplier to a saved vendor, and the
// bulk changes of prices, tax mode and codes. Pure functions over values; no I/O.
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace tarvello::smart_review {

// One line's money, rupees, unrounded.
struct LineAmounts
{
    double base = 0;
    double tax = 0;
    double total = 0;
};

// base, tax and total of a line at its own rate (q × purchase price, inclusive or not).
LineAmounts lineAmounts(const SmartExtractedItem &line);

// The six figures of a bill; the header's printed amounts win over the lines.
struct BillTotals
{
    double subtotal = 0;
    double tax = 0;
    double cgst = 0;
    double sgst = 0;
    double total = 0;
};

BillTotals billTotals(const QList<SmartExtractedItem> &lines, const std::optional<DocxInvoiceMetadata> &header);

// A typed paid amount ("1,180" is 1180); 0 when blank or not an amount.
double paidAmount(const QString &text);
// What is still owed on `total` after the typed paid amount, never below 0.
double remainingPayable(double total, const QString &paidText);

// The keys of one matching pass: the code and name keys of the bill's lines, each with
// the lowest catalogue position that carries it, found in one walk of the catalogue
// that lower-cases nothing into new strings. A lookup answers what walking the catalogue
// in order would find first for that line.
class CatalogueIndex
{
public:
    CatalogueIndex(const QList<Product> &products, const QList<SmartExtractedItem> &lines);
    // The position of the first product whose barcode or SKU equals the line's code
    // (barcode, else SKU; trimmed, case ignored) or whose name equals the line's name
    // (trimmed, case ignored; the line's runs of blanks may also count as one space).
    // Only lines given to the constructor are known.
    std::optional<qsizetype> match(const SmartExtractedItem &line) const;

private:
    struct Keys
    {
        QHash<QString, qsizetype> lowest; // folded key -> position, -1 while not found
        QHash<quint64, QList<QString>> byHash; // hash of a folded key -> its keys
        qsizetype open = 0; // keys not found yet
        void add(const QString &key);
        void offer(QStringView text, qsizetype position);
        std::optional<qsizetype> find(const QString &key) const;
    };
    Keys _codes;
    Keys _names;
};

// The same answer by walking the catalogue (kept for comparison in benchmarks).
std::optional<qsizetype> matchByWalk(const QList<Product> &products, const SmartExtractedItem &line);

// The matched product of every line that has one, by line id.
QHash<QString, Product> matchLines(const QList<Product> &products, const QList<SmartExtractedItem> &lines);

// The vendors among `parties`, in order.
QList<Contact> vendorsOf(const QList<Contact> &parties);

// The saved vendor the typed supplier belongs to: the first with the typed GSTIN
// (blanks trimmed, case ignored), else the first with the typed name; nothing when both
// are blank or none fits.
std::optional<Contact> matchVendor(const QList<Contact> &vendors, const QString &name, const QString &gstin);

// The saved vendors keyed once, when they are read, so that each keystroke in the
// supplier fields looks the typed name and GSTIN up instead of walking every vendor.
class VendorIndex
{
public:
    VendorIndex() = default;
    explicit VendorIndex(const QList<Contact> &vendors);
    // The position among the indexed vendors of the one matchVendor picks.
    std::optional<qsizetype> match(const QString &name, const QString &gstin) const;

private:
    QHash<QString, qsizetype> _byGstin; // trimmed, upper case -> first position
    QHash<QString, qsizetype> _byName; // trimmed, lower case -> first position
};

// Rounds to two decimals on the value's exact binary expansion, halves up: 1.125 gives
// 1.13, while 1.005 (stored just below) gives 1.
double toPaiseOnExactValue(double value);

// Selling price = purchase price × (1 + percent ÷ 100), rounded to paise, on every line
// with a purchase price above 0. Returns how many lines it set.
int applyMargin(QList<SmartExtractedItem> &lines, double percent);
// Selling price = MRP on every line with an MRP above 0. Returns how many.
int applyMrp(QList<SmartExtractedItem> &lines);

// The code a line shows: its barcode, or its SKU when it has no barcode at all (an empty
// barcode counts as a code, and an empty one).
std::optional<QString> lineCode(const SmartExtractedItem &line);
// Positions of the lines whose code is absent or blank.
QList<qsizetype> linesWithoutCode(const QList<SmartExtractedItem> &lines);

// A refusal of a line that cannot be stored (quantity 0, negative or not finite),
// naming the line; empty when every line can be stored.
QString quantityRefusal(const QList<SmartExtractedItem> &lines);

} // namespace tarvello::smart_review
