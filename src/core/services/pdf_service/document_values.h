// The values the invoice and receipt documents derive from a sale and its lines: names
// without their tags, the display MRP, quantity and packing texts, line amounts, the tax
// component totals, the effective bill discount, settlement, the place of supply and the
// inter-state test.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/models/product.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello {

using ProductsById = QHash<QString, Product>;

// The line's product, or nullptr.
const Product *lineProduct(const InvoiceItem &item, const ProductsById &products);

// The saved name; else the product's name; else "Item". Tags are kept.
QString lineDisplayName(const InvoiceItem &item, const Product *product);

// The name with every bracketed tag (" [Batch: B12, Exp: 12/26]") removed, trimmed.
QString stripNameTags(const QString &name);

// Batch and expiry read out of a name's tag (the counter writes them in that order).
struct NameTags
{
    std::optional<QString> batch;
    std::optional<QString> expiry;
};
NameTags readNameTags(const QString &displayName);

// A line's batch and expiry: from its name's tag, else the product's batch number and
// expiry ("MM/yy").
using LineBatch = NameTags;
LineBatch lineBatch(const QString &displayName, const Product *product);

// The MRP printed for a line: one from its tag, else the product's MRP, else the pack
// price of a line sold by the sub-unit, else the product's selling price, else the
// line's own price.
double computeDisplayMrp(const InvoiceItem &item, const Product *product);

// The quantity as invoices print it, with its unit ("1 kg 250 gm", "2 strips", "2.5 pcs").
QString formatItemQuantity(const InvoiceItem &item, const Product *product);

// The pack text of the A5 table: a size in the name or description ("200ml"), a
// "Size:" tag, the pack count ("10 Tab", "15 Cap", "10's"), the unit ("1 Bottle"), or
// "1 Unit".
QString resolvePackingDisplay(const InvoiceItem &item, const Product *product, const QString &displayName);

// "UTGST" when the place of supply is a union territory; "SGST" otherwise.
QString localTaxName(const Invoice &invoice);

// The amount a line shows: the taxable value on a reverse-charge bill; the line before
// the bill discount when one was spread over it (quantity x rate less the line discount,
// with the tax a tax-exclusive price adds, as the counter took the discount off that);
// else the taxable value with its tax.
double lineAmount(const Invoice &invoice, const InvoiceItem &item);

// The sum of the amounts the lines show: what a table's subtotal row and a bill's gross
// row print, so that the lines above them add up to them.
double linesTotal(const Invoice &invoice);

// The lines before the bill discount as the totals print them: linesTotal(), or the
// taxable subtotal with the discount when the lines sum to nothing.
double billGross(const Invoice &invoice);

// The sum of quantity x rate less the line discounts.
double grossLineSum(const Invoice &invoice);

double totalQuantity(const Invoice &invoice);

// Whether the lines carry a GST split of their own (or the bill a reverse-charge tax).
bool hasStoredTaxBreakdown(const Invoice &invoice);
double cgstTotal(const Invoice &invoice);
double sgstTotal(const Invoice &invoice);
double utgstTotal(const Invoice &invoice);
double igstTotal(const Invoice &invoice);

// The bill discount as the documents print it: the stored discount, never below 0. The
// round-off is a row of its own, never folded into the discount.
double computeEffectiveDiscount(const Invoice &invoice);

// One component of the tax a bill collects.
struct TaxRow
{
    QString label; // "CGST", "SGST", "UTGST" or "IGST"
    double amount = 0.0;
};

// The tax rows of a bill that bears tax: IGST alone across state lines, else CGST and
// the local tax (SGST with any UTGST, or UTGST); nothing when the tax is not above 0.
std::vector<TaxRow> collectedTaxRows(const Invoice &invoice, bool interState);

// The lines' quantities as one text: a total per unit in the lines' order ("2 strips,
// 750 gm"), or none when the lines use more than `maxUnits` units, which are not added
// up. Weights and volumes print as invoices print them.
std::optional<QString> quantityPerUnit(const Invoice &invoice, int maxUnits);

// Paid, or at most 0.001 left to pay (a remaining amount that is no number is owed).
bool isSettled(const Invoice &invoice);

// What a payment QR asks for: the amount still due, in whole paise.
double upiAmountDue(const Invoice &invoice);

// The stored place of supply ("27 - Maharashtra"), else the one its state code names;
// none when neither is known, so that no state is made up.
std::optional<QString> placeOfSupplyText(const Invoice &invoice);

// Whether the supply crosses state lines. The seller's state comes from the invoice,
// else from the business GSTIN; the place of supply from the invoice, the customer's
// GSTIN, the PIN code in the customer's address, else the seller's state. When no
// seller state is known the bill's own tax split decides (IGST and no CGST/SGST).
bool isInterState(
    const Invoice &invoice, const std::optional<QString> &businessGstin, const std::optional<Contact> &customer);

} // namespace tarvello
