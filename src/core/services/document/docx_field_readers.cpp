// The readers of one cell or line of a Word bill.
#include "core/services/document/docx_field_readers.h"

#include "core/services/document/universal_extraction_heuristics.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tarvello::DocxExtractor {

namespace {

// The phrases must stay in lower case: isIgnoredHeader lowers its text before comparing, so an
// entry with a capital letter would never match. The list is built once, on the first call, and
// then shared by reference.
const QStringList &headerPhrases()
{
    static const QStringList phrases = {
        QStringLiteral("stock list"),
        QStringLiteral("stock sheet"),
        QStringLiteral("inventory"),
        QStringLiteral("inventory list"),
        QStringLiteral("store list"),
        QStringLiteral("product list"),
        QStringLiteral("price list"),
        QStringLiteral("rate list"),
        QStringLiteral("item list"),
        QStringLiteral("items list"),
        QStringLiteral("item name"),
        QStringLiteral("product name"),
        QStringLiteral("particulars"),
        QStringLiteral("description"),
        QStringLiteral("quantity"),
        QStringLiteral("qty"),
        QStringLiteral("unit"),
        QStringLiteral("price"),
        QStringLiteral("rate"),
        QStringLiteral("mrp"),
        QStringLiteral("amount"),
        QStringLiteral("total"),
        QStringLiteral("grand total"),
        QStringLiteral("subtotal"),
        QStringLiteral("sub total"),
        QStringLiteral("signature"),
        QStringLiteral("authorized signatory"),
        QStringLiteral("date"),
        QStringLiteral("page"),
        QStringLiteral("terms and conditions"),
        QStringLiteral("terms & conditions"),
        QStringLiteral("invoice"),
        QStringLiteral("bill"),
        QStringLiteral("receipt"),
        QStringLiteral("s.no"),
        QStringLiteral("sr no"),
        QStringLiteral("sl no"),
        QStringLiteral("no."),
        QStringLiteral("suggested test cases"),
        QStringLiteral("test cases"),
        QStringLiteral("field definitions"),
        QStringLiteral("gst calculation"),
        QStringLiteral("expiry tracking"),
        QStringLiteral("stock quantity"),
        QStringLiteral("low stock"),
        QStringLiteral("barcode"),
        QStringLiteral("duplicate handling"),
        QStringLiteral("smart import"),
        QStringLiteral("search/filter"),
        QStringLiteral("important notes"),
        QStringLiteral("purpose"),
        QStringLiteral("definitions"),
        QStringLiteral("note"),
        QStringLiteral("notes"),
        QStringLiteral("terms"),
        QStringLiteral("instructions"),
        QStringLiteral("test data"),
        QStringLiteral("sample values"),
        QStringLiteral("contact"),
        QStringLiteral("contact number"),
        QStringLiteral("contact no"),
        QStringLiteral("phone"),
        QStringLiteral("phone number"),
        QStringLiteral("mobile"),
        QStringLiteral("mobile number"),
        QStringLiteral("telephone"),
        QStringLiteral("telephone number"),
    };
    return phrases;
}

// The contact words name a heading only when they are the whole text.
bool matchesOnlyWhole(const QString &phrase)
{
    // Only the bare words are held to a whole match. The longer entries are not, so "Phone number
    // 12345" is still taken as a heading through its opening words.
    return phrase == QLatin1String("contact") || phrase == QLatin1String("phone") || phrase == QLatin1String("mobile")
        || phrase == QLatin1String("telephone");
}

} // namespace

bool isIgnoredHeader(const QString &text)
{
    const QString lower = bill_text::plainSpaces(text).trimmed().toLower();
    // A blank text counts as a heading, so callers that turn headings away drop blank lines with
    // the same test.
    if (lower.isEmpty())
        return true;
    for (const QString &phrase : headerPhrases()) {
        if (lower == phrase)
            return true;
        if (matchesOnlyWhole(phrase))
            continue;
        // The added space or colon makes the phrase end at a word's edge: "Rate: 50" and "Net
        // rate" are headings, while "Rated Fuse" is not, although it begins with the same four
        // letters.
        if (lower.startsWith(phrase + QLatin1Char(' ')) || lower.endsWith(QLatin1Char(' ') + phrase)
            || lower.startsWith(phrase + QLatin1Char(':')))
            return true;
    }
    return false;
}

std::optional<QString> cleanField(const QString &text)
{
    const QString trimmed = bill_text::plainSpaces(text).trimmed();
    // The placeholder test needs the trimmed text, so that a cell holding " N/A " is recognised as
    // well. parsePrice and parseDate both start from this function and so treat placeholders
    // alike.
    if (bill_text::isPlaceholder(trimmed))
        return std::nullopt;
    return trimmed;
}

std::optional<double> parsePrice(const QString &text)
{
    // The dot belongs to the "rs" mark: "Rs. 250" becomes "250", whereas a dot left behind would
    // give ".250". A comma is always a grouping mark here and never a decimal one.
    static const QRegularExpression marks(
        QStringLiteral("[₹$€£\\s,]|rs\\.?"), QRegularExpression::CaseInsensitiveOption);
    const std::optional<QString> field = cleanField(text);
    if (!field)
        return std::nullopt;
    QString bare = *field;
    // The removal changes its string in place, which is why it works on a copy of the cleaned
    // field. Whatever letters remain afterwards are left for readDecimal to refuse.
    return bill_text::readDecimal(bare.remove(marks));
}

// The forms are tried from ISO downwards, and the first pattern that matches settles the answer: a
// bad month or day then gives nothing instead of trying the next form. The three patterns are
// anchored at both ends, so none of them picks a date out of a longer sentence.
std::optional<QDateTime> parseDate(const QString &text)
{
    static const QRegularExpression dayMonthNameYear(QStringLiteral("^(\\d{1,2})[-/ ]([a-zA-Z]{3,9})[-/ ](\\d{2,4})$"));
    static const QRegularExpression numericDate(QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2,4})$"));
    static const QRegularExpression monthNameYear(QStringLiteral("^([a-zA-Z]{3,9})[-/ ](\\d{2,4})$"));

    const std::optional<QString> field = cleanField(text);
    if (!field)
        return std::nullopt;
    if (auto iso = bill_text::readIsoDate(*field))
        return iso;
    if (const QRegularExpressionMatch m = dayMonthNameYear.match(*field); m.hasMatch()) {
        const auto month = bill_text::monthNumber(m.captured(2));
        // The pattern accepts any word of three to nine letters, so "12 boxes 25" has the right
        // shape too. The month lookup is what tells a date from such a text.
        if (!month)
            return std::nullopt;
        return bill_text::calendarDate(bill_text::fullYear(m.captured(3).toInt()), *month, m.captured(1).toInt());
    }
    if (const QRegularExpressionMatch m = numericDate.match(*field); m.hasMatch()) {
        int day = m.captured(1).toInt();
        int month = m.captured(2).toInt();
        // With "05/14/2025" the day starts as 5 and the month as 14, and the swap makes it 14 May.
        // "05/04/2025" is left alone as 5 April. When both numbers exceed 12 nothing is swapped,
        // and no such month exists.
        if (day <= 12 && month > 12)
            std::swap(day, month);
        return bill_text::calendarDate(bill_text::fullYear(m.captured(3).toInt()), month, day);
    }
    if (const QRegularExpressionMatch m = monthNameYear.match(*field); m.hasMatch()) {
        const auto month = bill_text::monthNumber(m.captured(1));
        if (!month)
            return std::nullopt;
        // The text names no day, so an expiry written "Mar 2026" is stored as 1 March, not as the
        // last day of that month.
        return bill_text::calendarDate(bill_text::fullYear(m.captured(2).toInt()), *month, 1);
    }
    return std::nullopt;
}

ParsedQty extractNumberAndUnit(const QString &text)
{
    // A grouped figure (Indian "1,20,000" or Western "1,200,000") is read whole, and only when
    // its last group ends the figure; anything else reads its leading digits.
    static const QRegularExpression quantity(
        QStringLiteral("^(?:(?:qty|quantity|count|stock)\\s*[:=]?\\s*)?"
                       "([0-9]{1,3}(?:(?:,[0-9]{2})*,[0-9]{3}|(?:,[0-9]{3})+)(?![0-9]|,[0-9])(?:\\.[0-9]+)?"
                       "|[0-9]+(?:\\.[0-9]+)?)\\s*([a-zA-Z]*)"),
        QRegularExpression::CaseInsensitiveOption);
    ParsedQty parsed;
    const QRegularExpressionMatch m = quantity.match(bill_text::plainSpaces(text).trimmed());
    // The result still holds the value 1 here, so callers must look at `matched` before they trust
    // the number, as separatedItem does.
    if (!m.hasMatch())
        return parsed;
    parsed.matched = true;
    bool ok = false;
    // The pattern lets only grouping commas into this capture. "1,20,000" loses both and gives
    // 120000, while "12,5" is no grouped figure, so just its "12" was captured.
    const double value = m.captured(1).remove(QLatin1Char(',')).toDouble(&ok);
    // The capture holds digits and at most one dot, so the conversion fails only for a figure too
    // large for a double. The cell then counts as matched with a quantity of 1.
    parsed.value = ok ? value : 1;
    // The unit is whatever letters follow the number, not checked against known units: "10 x 5"
    // gives the unit "x".
    const QString unit = m.captured(2).trimmed().toLower();
    if (!unit.isEmpty())
        parsed.unit = unit;
    return parsed;
}

PackDetails extractPackDetailsAndTax(const QString &text)
{
    // "10's", "10s", "10 t": a count of tablets, or of capsules when the text says so. A named
    // pack ("10 Tablets") and the tax rates are read as the line heuristics read them.
    static const QRegularExpression shortPack(
        QStringLiteral("\\b(\\d+)\\s*(?:'s|s|t|c)\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString plain = bill_text::plainSpaces(text);
    PackDetails details = UniversalExtractionHeuristics::extractPackDetailsAndTax(plain);
    // A pack found by the line heuristics wins. The short form is tried only without one, and it
    // adds to the same details, so tax rates already found are kept.
    if (details.packCount)
        return details;
    const QRegularExpressionMatch m = shortPack.match(plain);
    if (const auto count = m.hasMatch() ? bill_text::capturedNumber(m, 1) : std::nullopt) {
        details.packCount = count;
        // "cap" may stand anywhere in the text, so "Caps" and "Capsule" both count whatever their
        // case. Without it, "10's" is taken as ten tablets.
        details.secondaryUnit
            = plain.toLower().contains(QLatin1String("cap")) ? QStringLiteral("capsule") : QStringLiteral("tablet");
    }
    return details;
}

} // namespace tarvello::DocxExtractor
