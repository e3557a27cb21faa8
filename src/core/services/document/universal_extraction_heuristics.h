// The local line rules of supplier bills: which texts are product names and which lines are
// bill furniture, the tax, price, date, code and pack readers, the name metadata, the two row
// parsers and the walk over the text of a photographed bill.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "core/services/document/bill_text_rules.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// Batch, expiry and MRP written into a product name, and the name without them.
struct NameMetadata
{
    std::optional<QString> batch;
    std::optional<QDateTime> expiry;
    std::optional<double> mrp;
    QString cleanName; // never absent, may be empty
};

// Stateless rules, safe to call from any thread. None of them throws, touches a file or the
// network: what cannot be read is absent, false or an empty list. No-break spaces count as
// spaces everywhere. Lines longer than bill_text::kLongestLine are never rows.
class UniversalExtractionHeuristics
{
public:
    // True for a text of at least two characters with two Latin letters that is no bill
    // furniture line, unit word or column heading. A text that begins with a contact word
    // ("Phone Number Enquiry") is a name only when it names a lens, charger, case or cover.
    static bool isValidProductName(const QString &text);

    // True for text that is no product line: shorter than three characters, a contact phone
    // line, a separator row, a line with a heading or footer phrase ("Total Amount 500",
    // "HSN/SAC", "Date: 12/03"; a phrase counts only as a whole word, so "Egg Crate" stays a
    // product), or an address or shop line.
    static bool isIgnoredInvoiceLine(const QString &text);

    // A tax cell as a rate in percent: "18", "5% GST", "GST 12", "CGST 9% SGST 9%" (their sum);
    // nil, exempt and zero-rated cells give 0; a bare number above 28, placeholders and text
    // give nothing.
    static std::optional<double> parseTaxRate(const QString &text);

    // An item whose sheet gives no total GST rate takes CGST + SGST when either is given,
    // else its IGST rate.
    static void fillTotalTaxRate(SmartExtractedItemInput &item);

    // The pack ("10 Tablets", "5 pouches") and GST rates written in a name or line.
    static PackDetails extractPackDetailsAndTax(const QString &text);

    // A date cell: ISO 8601, "15-Mar-25", "15/03/2025" (day first) or "03/26" (month and year,
    // the first of the month). A day or month that does not exist gives nothing.
    static std::optional<QDateTime> parseDate(const QString &text);

    // A price cell with any rupee, dollar, euro or pound mark, "Rs", spaces and grouping
    // commas: "₹1,250.50" is 1250.5. No upper limit.
    static std::optional<double> parsePrice(const QString &text);

    // The trimmed code, or nothing for absent, blank, "-", "N/A" and "NA".
    static std::optional<QString> cleanCode(const std::optional<QString> &code);

    // Takes "Batch: AB12", "Exp 03/27" and "MRP 55" out of a name ("Cough Syrup Batch: AB12 Exp
    // 03/27 MRP 55" leaves "Cough Syrup").
    static NameMetadata extractMetadataAndCleanName(const QString &text);

    // One bill row "name [code] quantity [unit] rate [tax%] [discount%] amount" (confidence
    // 1.0), else "name  quantity [unit] price [amount]" with two spaces after the name
    // (confidence 0.95). Rate and amount must be apart (space or currency mark between them):
    // one run of digits is never split into two columns.
    static std::optional<SmartExtractedItem> parseTabularInvoiceLine(
        const QString &text, const std::optional<QString> &category = std::nullopt);

    // One row of an Indian GST bill table in any column order: barcode, HSN (never a year
    // from 2020 to 2035), counted quantity, tax percent, rupee amounts, and the rest as name.
    static std::optional<SmartExtractedItem> parseIndianGstTableRow(const QString &text);

    // Every product line of a photographed bill's text, in order; a name line followed by a
    // line of its figures is read as one row. May be empty.
    static QList<SmartExtractedItem> extractItemsFromOcrText(const QString &text);
};

} // namespace tarvello
