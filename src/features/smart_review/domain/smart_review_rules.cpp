// Amounts, matching and bulk changes of the bill review.
#include "features/smart_review/domain/smart_review_rules.h"

#include "core/utils/amount_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvello::smart_review {

namespace {

// The tax of a gross amount at `rate`, inclusive or on top.
double taxOfGross(double gross, double rate, bool inclusive)
{
    // On top, 100 at 18% gives 18. Inclusive, 118 at 18% holds 118 - 118 / 1.18 = 18.
    if (!inclusive)
        return gross * rate / 100;
    if (rate > 0)
        return gross - gross / (1 + rate / 100);
    return 0;
}

double grossOf(const SmartExtractedItem &line)
{
    // A line without a purchase price counts as 0 and so adds nothing to the bill's sums.
    return line.quantity * line.purchasePrice.value_or(0);
}

// The CGST (`cgstShare`) or SGST half of a line's tax.
double halfOfLineTax(const SmartExtractedItem &line, bool cgstShare)
{
    // The line's own tax rate wins over the sum of the two component rates. With both components
    // above 0 the tax is shared in their proportion: a tax of 18 at rates 6 and 12 gives 6 and 12.
    // If either is missing or 0 it is split evenly. Both ways the two shares add up to the whole
    // tax.
    const double c = line.cgstRate.value_or(0);
    const double s = line.sgstRate.value_or(0);
    const double rate = line.taxRate ? *line.taxRate : c + s;
    const double tax = taxOfGross(grossOf(line), rate, line.isTaxInclusive);
    if (c > 0 && s > 0)
        return tax * (cgstShare ? c : s) / (c + s);
    return tax / 2;
}

// Case is ignored one UTF-16 unit at a time, the same way for the lines and the
// catalogue, so a key folds without a new string on the catalogue's side.
QString folded(QStringView text)
{
    // The buffer starts uninitialized and is filled completely, one unit out for each unit in.
    // Keeping the length is what lets foldedEquals() reject on size alone.
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const QChar c : text)
        *to++ = c.toLower();
    return out;
}

// Hashes UTF-16 units after lowering them, so raw catalogue text and an already folded key land on
// the same value. The lowering must stay the same as in folded(), or offer() would miss keys
// stored by add().
quint64 foldedHash(QStringView text)
{
    quint64 hash = 14695981039346656037ULL; // FNV-1a
    for (const QChar c : text) {
        hash ^= c.toLower().unicode();
        hash *= 1099511628211ULL;
    }
    return hash;
}

// `key` must already be folded; only `text` is lowered here.
bool foldedEquals(QStringView text, const QString &key)
{
    if (text.size() != key.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].toLower() != key[i])
            return false;
    return true;
}

QString codeKey(const std::optional<QString> &code)
{
    // A missing code becomes an empty key. Empty keys are refused everywhere they are compared, so
    // two items without a code never match on that account.
    return code ? folded(QStringView(*code).trimmed()) : QString();
}

QString nameKey(const QString &name)
{
    return folded(QStringView(name).trimmed());
}

// The line's code and name keys, as the catalogue keys are compared with them.
struct LineKeys
{
    QString code;
    QString name;
    // Only the line's blanks are collapsed, not the catalogue's: "Rice   5 kg" can match a product
    // stored with the same three blanks or with one.
    QString spacedName; // runs of blanks as one space
};

LineKeys keysOf(const SmartExtractedItem &line)
{
    LineKeys keys;
    keys.code = codeKey(line.barcode);
    // The SKU stands in only for a missing or blank barcode. A barcode that no product has does
    // not fall back to it.
    if (keys.code.isEmpty())
        keys.code = codeKey(line.sku);
    keys.name = nameKey(line.name);
    keys.spacedName = keys.name.simplified();
    return keys;
}

// An absent position loses to a present one; with both present the earlier product wins.
std::optional<qsizetype> lowest(std::optional<qsizetype> a, std::optional<qsizetype> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

} // namespace

// Rounds to two decimals by what the double really holds. 0.125 is stored exactly and becomes
// 0.13, and -0.125 becomes -0.13; 1.005 is stored slightly below its written value and becomes
// 1.00.
double toPaiseOnExactValue(double value)
{
    // Infinities and NaN print without a decimal point, which the parsing below needs. Under 1e15
    // the text has at most 15 digits before the point and fits the buffer, and a hundred times the
    // value stays well inside qint64.
    if (!std::isfinite(value) || std::abs(value) >= 1e15)
        return value;
    // The exact decimal expansion of the double (glibc prints every digit), rounded at
    // the third decimal: a digit of 5 or more rounds the magnitude up.
    char digits[96];
    std::snprintf(digits, sizeof digits, "%.40f", std::abs(value));
    const char *point = std::strchr(digits, '.');
    // strtoll stops at the point, so 12.375 gives 1200 + 30 + 7 = 1237; the third decimal, 5, then
    // lifts it to 1238, or 12.38. Working in whole hundredths also carries 0.996 over to 1.00.
    qint64 cents = std::strtoll(digits, nullptr, 10) * 100 + (point[1] - '0') * 10 + (point[2] - '0');
    if (point[3] >= '5')
        ++cents;
    const double magnitude = static_cast<double>(cents) / 100;
    return value < 0 ? -magnitude : magnitude;
}

// For a gross of 118 at 18% inclusive the result is base 100, tax 18, total 118; a gross of 100
// with tax on top gives the same three figures. Nothing is rounded here, so billTotals() sums
// unrounded values.
LineAmounts lineAmounts(const SmartExtractedItem &line)
{
    const double gross = grossOf(line);
    const double rate = line.taxRate.value_or(0);
    LineAmounts amounts;
    amounts.base = line.isTaxInclusive && rate > 0 ? gross / (1 + rate / 100) : gross;
    amounts.tax = taxOfGross(gross, rate, line.isTaxInclusive);
    amounts.total = line.isTaxInclusive ? gross : gross + gross * rate / 100;
    return amounts;
}

// Sums the lines first, then lets each figure printed in the header replace its sum. Every figure
// falls back on its own, so printed and summed values can stand side by side in one result.
BillTotals billTotals(const QList<SmartExtractedItem> &lines, const std::optional<DocxInvoiceMetadata> &header)
{
    BillTotals lineSums;
    for (const SmartExtractedItem &line : lines) {
        const LineAmounts amounts = lineAmounts(line);
        lineSums.subtotal += amounts.base;
        lineSums.tax += amounts.tax;
        lineSums.total += amounts.total;
        lineSums.cgst += halfOfLineTax(line, true);
        lineSums.sgst += halfOfLineTax(line, false);
    }
    const DocxInvoiceMetadata printed = header.value_or(DocxInvoiceMetadata {});
    BillTotals totals;
    totals.subtotal = printed.taxableAmount.value_or(lineSums.subtotal);
    // One printed component is enough to take the tax from the header, with the other counted as
    // 0. The line sum is used only when neither is printed.
    totals.tax = printed.cgstAmount || printed.sgstAmount
        ? printed.cgstAmount.value_or(0) + printed.sgstAmount.value_or(0)
        : lineSums.tax;
    totals.cgst = printed.cgstAmount.value_or(lineSums.cgst);
    totals.sgst = printed.sgstAmount.value_or(lineSums.sgst);
    // Only the line sum is held at 0 or above; a printed total is taken as it is.
    totals.total = printed.totalAmount.value_or(lineSums.total > 0 ? lineSums.total : 0);
    return totals;
}

double paidAmount(const QString &text)
{
    // Text that gives no amount counts as nothing paid.
    return AmountParser::value(text).value_or(0);
}

double remainingPayable(double total, const QString &paidText)
{
    // Overpayment leaves 0, not a negative balance: a total of 500 with 600 paid gives 0.
    return std::max(0.0, total - paidAmount(paidText));
}

// Registers a wanted key, already folded, with -1 for "no product yet". `open` counts the keys
// still at -1, so a repeated key must not be counted again or the constructor's walk could not end
// early.
void CatalogueIndex::Keys::add(const QString &key)
{
    if (key.isEmpty() || lowest.contains(key))
        return;
    lowest.insert(key, -1);
    byHash[foldedHash(key)].append(key);
    ++open;
}

void CatalogueIndex::Keys::offer(QStringView text, qsizetype position)
{
    text = text.trimmed();
    if (text.isEmpty())
        return;
    // The product's text is hashed in place, without building a folded string; text whose hash no
    // line asked for ends here.
    const auto candidates = byHash.constFind(foldedHash(text));
    if (candidates == byHash.constEnd())
        return;
    // Different keys can share a hash, so the text itself is compared as well. Testing `at < 0`
    // first keeps the earliest product and stops `open` from dropping twice for one key.
    for (const QString &key : *candidates) {
        qsizetype &at = lowest[key];
        if (at < 0 && foldedEquals(text, key)) {
            at = position; // positions arrive in order: the first stays
            --open;
        }
    }
}

std::optional<qsizetype> CatalogueIndex::Keys::find(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    // -1 stands both for a key never registered and for one no product answered; callers see no
    // match in either case.
    const qsizetype at = lowest.value(key, -1);
    if (at < 0)
        return std::nullopt;
    return at;
}

// Collects the keys of the lines first, then walks the products once to answer them. The index
// stores positions, not products, so it holds only while the product list is unchanged, and only
// for lines whose keys were registered here.
CatalogueIndex::CatalogueIndex(const QList<Product> &products, const QList<SmartExtractedItem> &lines)
{
    for (const SmartExtractedItem &line : lines) {
        const LineKeys keys = keysOf(line);
        _codes.add(keys.code);
        _names.add(keys.name);
        _names.add(keys.spacedName);
    }
    // One walk, ending as soon as every key has its first product.
    for (qsizetype i = 0; i < products.size() && (_codes.open > 0 || _names.open > 0); ++i) {
        const Product &product = products.at(i);
        // Codes and names can be completed at different times; a finished set is no longer offered
        // anything.
        if (_codes.open > 0) {
            if (product.barcode)
                _codes.offer(*product.barcode, i);
            if (product.sku)
                _codes.offer(*product.sku, i);
        }
        if (_names.open > 0)
            _names.offer(product.name, i);
    }
}

// The earliest product wins, whatever it matched on: a name found at position 3 beats a code found
// at position 7. This gives the same answer as matchByWalk(), and the two must change together.
std::optional<qsizetype> CatalogueIndex::match(const SmartExtractedItem &line) const
{
    const LineKeys keys = keysOf(line);
    const std::optional<qsizetype> byName = lowest(_names.find(keys.name), _names.find(keys.spacedName));
    return lowest(_codes.find(keys.code), byName);
}

// Needs no index, but folds product texts again for each line. Code and name are both tried on one
// product before the next, so the first product matching either is returned.
std::optional<qsizetype> matchByWalk(const QList<Product> &products, const SmartExtractedItem &line)
{
    const LineKeys keys = keysOf(line);
    for (qsizetype i = 0; i < products.size(); ++i) {
        const Product &product = products.at(i);
        if (!keys.code.isEmpty() && (codeKey(product.barcode) == keys.code || codeKey(product.sku) == keys.code))
            return i;
        if (!keys.name.isEmpty()) {
            const QString name = nameKey(product.name);
            if (name == keys.name || name == keys.spacedName)
                return i;
        }
    }
    return std::nullopt;
}

// Results are keyed by line id. A line without a match has no entry, and if two matched lines
// share an id the later one replaces the earlier.
QHash<QString, Product> matchLines(const QList<Product> &products, const QList<SmartExtractedItem> &lines)
{
    QHash<QString, Product> matches;
    if (products.isEmpty() || lines.isEmpty())
        return matches;
    const CatalogueIndex index(products, lines);
    for (const SmartExtractedItem &line : lines)
        if (const std::optional<qsizetype> position = index.match(line))
            matches.insert(line.id, products.at(*position));
    return matches;
}

QList<Contact> vendorsOf(const QList<Contact> &parties)
{
    QList<Contact> vendors;
    for (const Contact &party : parties)
        if (party.type == ContactType::vendor)
            vendors.append(party);
    return vendors;
}

// The GSTIN gets a full pass before any name is tried, so a vendor further down with the right
// GSTIN beats an earlier one with the right name. A GSTIN that is blank or not found falls back to
// the name.
std::optional<Contact> matchVendor(const QList<Contact> &vendors, const QString &name, const QString &gstin)
{
    const QString gstinKey = gstin.trimmed().toUpper();
    const QString nameKeyText = name.trimmed().toLower();
    if (!gstinKey.isEmpty())
        for (const Contact &vendor : vendors)
            if (vendor.gstin && vendor.gstin->trimmed().toUpper() == gstinKey)
                return vendor;
    if (!nameKeyText.isEmpty())
        for (const Contact &vendor : vendors)
            if (vendor.name.trimmed().toLower() == nameKeyText)
                return vendor;
    return std::nullopt;
}

// Maps the same normalized keys that matchVendor() compares to positions in `vendors`, so the list
// must keep its order while the index is in use.
VendorIndex::VendorIndex(const QList<Contact> &vendors)
{
    _byGstin.reserve(vendors.size());
    _byName.reserve(vendors.size());
    for (qsizetype i = 0; i < vendors.size(); ++i) {
        const Contact &vendor = vendors.at(i);
        // The first vendor with a key keeps it; an empty key never matches.
        if (vendor.gstin)
            if (const QString key = vendor.gstin->trimmed().toUpper(); !key.isEmpty() && !_byGstin.contains(key))
                _byGstin.insert(key, i);
        if (const QString key = vendor.name.trimmed().toLower(); !key.isEmpty() && !_byName.contains(key))
            _byName.insert(key, i);
    }
}

// Keeps matchVendor()'s precedence, GSTIN before name, with lookups in place of its two passes.
std::optional<qsizetype> VendorIndex::match(const QString &name, const QString &gstin) const
{
    if (const QString key = gstin.trimmed().toUpper(); !key.isEmpty())
        if (const auto found = _byGstin.constFind(key); found != _byGstin.constEnd())
            return *found;
    if (const QString key = name.trimmed().toLower(); !key.isEmpty())
        if (const auto found = _byName.constFind(key); found != _byName.constEnd())
            return *found;
    return std::nullopt;
}

// The percentage is added to the cost, not taken as a share of the selling price: a purchase price
// of 80 at 25 gives 100. Returns how many lines were changed.
int applyMargin(QList<SmartExtractedItem> &lines, double percent)
{
    int changed = 0;
    for (SmartExtractedItem &line : lines) {
        // Written as "not above 0" so that NaN is skipped along with 0 and negative prices.
        if (!line.purchasePrice || !(*line.purchasePrice > 0))
            continue;
        line.sellingPrice = toPaiseOnExactValue(*line.purchasePrice * (1 + percent / 100));
        ++changed;
    }
    return changed;
}

int applyMrp(QList<SmartExtractedItem> &lines)
{
    int changed = 0;
    for (SmartExtractedItem &line : lines) {
        if (!line.mrp || !(*line.mrp > 0))
            continue;
        // Copied without rounding, unlike the price worked out in applyMargin().
        line.sellingPrice = line.mrp;
        ++changed;
    }
    return changed;
}

std::optional<QString> lineCode(const SmartExtractedItem &line)
{
    // Chosen by presence, not content: a barcode that is set but blank is still the one returned.
    return line.barcode ? line.barcode : line.sku;
}

// Positions are zero-based and ascending; they go stale once lines are added, removed or
// reordered.
QList<qsizetype> linesWithoutCode(const QList<SmartExtractedItem> &lines)
{
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> code = lineCode(lines.at(i));
        if (!code || code->trimmed().isEmpty())
            positions.append(i);
    }
    return positions;
}

// Returns the sentence for the first line whose quantity is 0, negative, NaN or infinite, and an
// empty string when none is. An empty list is therefore not refused here.
QString quantityRefusal(const QList<SmartExtractedItem> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const SmartExtractedItem &line = lines.at(i);
        if (std::isfinite(line.quantity) && line.quantity > 0)
            continue;
        const QString name = line.name.trimmed().isEmpty() ? QStringLiteral("(no name)") : line.name.trimmed();
        return QStringLiteral("Line %1 (%2) needs a quantity above 0 before the bill can be saved.")
            .arg(i + 1)
            .arg(name);
    }
    return {};
}

} // namespace tarvello::smart_review
