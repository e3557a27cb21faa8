// The readers of one cell or line of a Word bill: heading and boiler-plate phrases, cleaned
// fields, prices, dates, quantities with their unit, and pack and tax details.
//
// DocxExtractor is a namespace so that the Word bill reader, the text-and-metadata reader and
// the free-text parser, each in files of their own, add their operations to it.
#pragma once

#include "core/services/document/bill_text_rules.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello::DocxExtractor {

// A quantity cell read: `matched` when it began with a number (after an optional "Qty:",
// "Quantity", "Count" or "Stock" label), `value` that number (1 when not matched), `unit` the
// lower-case word right after it.
struct ParsedQty
{
    bool matched = false;
    double value = 1;
    std::optional<QString> unit;
};

// The readers keep no state, never throw and are safe from any thread. No-break spaces count
// as spaces.

// True for a blank text, a column heading or a boiler-plate phrase ("Total:", "Grand Total",
// "Item Name", "contact"), also when such a phrase opens the text followed by a space or a
// colon, or closes it after a space. The contact words match only whole, so "Contact Lens
// Solution" is no heading.
bool isIgnoredHeader(const QString &text);

// The trimmed text, or nothing for blank, "N/A", "NA", "-" and "--".
std::optional<QString> cleanField(const QString &text);

// A price without its currency marks, spaces and grouping commas ("₹1,250.50" is 1250.5);
// nothing for placeholders and what is not a decimal number.
std::optional<double> parsePrice(const QString &text);

// A date: ISO 8601 (with or without separators, time and zone), "31-Dec-25", "05/04/2025" (day
// first, unless only the second number can be a day: "05/14/2025" is 14 May) or "Mar 2026" (the
// first of the month). A day or month that does not exist (31/02/2025, 0-Mar-25) gives nothing.
std::optional<QDateTime> parseDate(const QString &text);

// A quantity cell: "Qty: 12 strips" is 12 "strips"; grouped figures read whole ("1,200" is
// 1200, "1,20,000" is 120000).
ParsedQty extractNumberAndUnit(const QString &text);

// The pack ("10's", "10 Tablets", "2 caps") and GST rates written in a cell or line.
PackDetails extractPackDetailsAndTax(const QString &text);

} // namespace tarvello::DocxExtractor
