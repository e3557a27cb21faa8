// The local line rules of supplier bills.
#include "core/services/document/universal_extraction_heuristics.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// Reads supplier bill lines by local rules alone. Text is cut into lines, and each is tried first
// as a GST table row, where figures are taken out one kind at a time until the name is left, then
// as a tabular row against two anchored patterns. A line both refuse may be joined with the next
// one. In either case the name passes through extractMetadataAndCleanName and then
// extractPackDetailsAndTax, which supply batch, expiry, MRP and pack. The word lists and patterns
// are function statics, built on first use and only read afterwards.
constexpr auto kIgnoreCase = QRegularExpression::CaseInsensitiveOption;

// Compared with the whole lower-cased text, not searched for inside it: "sku" alone is no product
// name, but "sku holder" still is. Entries must be lower case to match.
const QSet<QString> &headerWords()
{
    static const QSet<QString> words = {
        QStringLiteral("cgst"),
        QStringLiteral("sgst"),
        QStringLiteral("igst"),
        QStringLiteral("gst"),
        QStringLiteral("tax"),
        QStringLiteral("mrp"),
        QStringLiteral("hsn"),
        QStringLiteral("sac"),
        QStringLiteral("qty"),
        QStringLiteral("rate"),
        QStringLiteral("price"),
        QStringLiteral("amount"),
        QStringLiteral("total"),
        QStringLiteral("subtotal"),
        QStringLiteral("discount"),
        QStringLiteral("disc"),
        QStringLiteral("serial"),
        QStringLiteral("sno"),
        QStringLiteral("slno"),
        QStringLiteral("barcode"),
        QStringLiteral("sku"),
        QStringLiteral("code"),
        QStringLiteral("date"),
        QStringLiteral("exempt"),
        QStringLiteral("contact"),
        QStringLiteral("contact no"),
        QStringLiteral("contact number"),
        QStringLiteral("phone"),
        QStringLiteral("phone no"),
        QStringLiteral("phone number"),
        QStringLiteral("mobile"),
        QStringLiteral("mobile no"),
        QStringLiteral("mobile number"),
        QStringLiteral("telephone"),
        QStringLiteral("tel"),
        QStringLiteral("email"),
        QStringLiteral("gstin"),
        QStringLiteral("dlno"),
        QStringLiteral("dl no"),
        QStringLiteral("d.l. no"),
        QStringLiteral("fssai"),
        QStringLiteral("pan"),
        QStringLiteral("tan"),
        QStringLiteral("tin"),
        QStringLiteral("address"),
        QStringLiteral("vendor"),
        QStringLiteral("supplier"),
        QStringLiteral("customer"),
        QStringLiteral("party"),
    };
    return words;
}

// One of these anywhere in a line, standing as a whole phrase, throws out the entire line. A
// common word added here therefore also drops every product whose name contains it. Entries must
// be lower case, as the line is lower-cased before the search.
const QStringList &ignoredPhrases()
{
    static const QStringList phrases = {
        QStringLiteral("tax invoice"),
        QStringLiteral("purchase memo"),
        QStringLiteral("retail invoice"),
        QStringLiteral("cash memo"),
        QStringLiteral("invoice no"),
        QStringLiteral("inv no"),
        QStringLiteral("bill no"),
        QStringLiteral("memo no"),
        QStringLiteral("cashier"),
        QStringLiteral("counter"),
        QStringLiteral("payment mode"),
        QStringLiteral("date:"),
        QStringLiteral("time:"),
        QStringLiteral("item description"),
        QStringLiteral("description"),
        QStringLiteral("particulars"),
        QStringLiteral("item name"),
        QStringLiteral("product name"),
        QStringLiteral("hsn"),
        QStringLiteral("hsn/sac"),
        QStringLiteral("sac"),
        QStringLiteral("qty"),
        QStringLiteral("quantity"),
        QStringLiteral("rate"),
        QStringLiteral("unit price"),
        QStringLiteral("gst%"),
        QStringLiteral("gst %"),
        QStringLiteral("cgst"),
        QStringLiteral("sgst"),
        QStringLiteral("igst"),
        QStringLiteral("tax%"),
        QStringLiteral("disc%"),
        QStringLiteral("discount"),
        QStringLiteral("total (rs)"),
        QStringLiteral("total amount"),
        QStringLiteral("total"),
        QStringLiteral("amount"),
        QStringLiteral("net amount"),
        QStringLiteral("sub total"),
        QStringLiteral("subtotal"),
        QStringLiteral("total gst tax"),
        QStringLiteral("total discount"),
        QStringLiteral("net grand total"),
        QStringLiteral("grand total"),
        QStringLiteral("reridar due"),
        QStringLiteral("round off"),
        QStringLiteral("thank you for your business"),
        QStringLiteral("visit again"),
        QStringLiteral("thank you"),
        QStringLiteral("authorized signatory"),
        QStringLiteral("terms and conditions"),
        QStringLiteral("terms & conditions"),
        QStringLiteral("generated for tarvello retail os"),
        QStringLiteral("tesseract ocr testing"),
        QStringLiteral("barcode number"),
        QStringLiteral("barcode"),
        QStringLiteral("barcodes"),
        QStringLiteral("s.no"),
        QStringLiteral("sl.no"),
        QStringLiteral("sr.no"),
        QStringLiteral("taxable value"),
        QStringLiteral("tax invoice & product catalog"),
        QStringLiteral("retail tax invoice"),
        QStringLiteral("product catalog"),
        QStringLiteral("price list"),
        QStringLiteral("item & barcode reference table"),
        QStringLiteral("tax & invoice summary"),
        QStringLiteral("testing instructions"),
        QStringLiteral("reference table"),
    };
    return phrases;
}

// The units that mark a number as the quantity in parseIndianGstTableRow. Weights and volumes are
// absent on purpose of that step: in "Sugar 1 kg 45.00" the "1 kg" stays in the name and the
// quantity stays 1.
const QSet<QString> &countedUnits()
{
    static const QSet<QString> words = {
        QStringLiteral("pcs"),
        QStringLiteral("pc"),
        QStringLiteral("piece"),
        QStringLiteral("pieces"),
        QStringLiteral("pk"),
        QStringLiteral("pkt"),
        QStringLiteral("pack"),
        QStringLiteral("packet"),
        QStringLiteral("packets"),
        QStringLiteral("box"),
        QStringLiteral("boxes"),
        QStringLiteral("carton"),
        QStringLiteral("cartons"),
        QStringLiteral("bottle"),
        QStringLiteral("bottles"),
        QStringLiteral("strip"),
        QStringLiteral("strips"),
        QStringLiteral("can"),
        QStringLiteral("cans"),
        QStringLiteral("tin"),
        QStringLiteral("tins"),
        QStringLiteral("bag"),
        QStringLiteral("bags"),
        QStringLiteral("set"),
        QStringLiteral("sets"),
        QStringLiteral("pair"),
        QStringLiteral("pairs"),
    };
    return words;
}

bool isWordLetter(QChar c)
{
    return c.isLetter();
}

// Whether `phrase` stands in `line` as a whole: where the phrase begins or ends with a letter,
// the line has no letter right beside it, so "rate" is in "Rate 30" but not in "Egg Crate".
bool containsWholePhrase(const QString &line, const QString &phrase)
{
    // The phrase must not be empty, as front() and back() are read unchecked. An end that is not a
    // letter, like the colon of "date:", gets no neighbour test, and a digit beside a letter is no
    // obstacle: "rate" is found in "rate30".
    const bool letterFirst = isWordLetter(phrase.front());
    const bool letterLast = isWordLetter(phrase.back());
    // The search goes on one character after a rejected hit, so a later whole occurrence still
    // counts: in "crate rate" the hit at 1 is refused and the one at 6 accepted.
    for (qsizetype at = line.indexOf(phrase); at >= 0; at = line.indexOf(phrase, at + 1)) {
        const qsizetype end = at + phrase.size();
        if (letterFirst && at > 0 && isWordLetter(line.at(at - 1)))
            continue;
        if (letterLast && end < line.size() && isWordLetter(line.at(end)))
            continue;
        return true;
    }
    return false;
}

// The row parsers' common clean-up: tabs become three spaces, "|" and ";" one space, and
// every run of three or more blanks exactly three spaces.
QString normalizeRow(QString text)
{
    static const QRegularExpression wideGap(QStringLiteral("\\s{3,}"));
    text.replace(QLatin1Char('\t'), QStringLiteral("   "));
    text.replace(QLatin1Char('|'), QLatin1Char(' '));
    text.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Runs last so that it also evens out the blanks made by the replacements above: "a | b" first
    // becomes three blanks in a row and so ends as one column gap. Gaps of two blanks are left as
    // they are.
    text.replace(wideGap, QStringLiteral("   "));
    return text;
}

// The line unit a pack implies: strips of tablets and capsules, boxes of pouches and pieces.
std::optional<QString> unitFromPack(const PackDetails &pack)
{
    // No pack means no opinion, and the caller keeps the unit it already has.
    if (!pack.secondaryUnit)
        return std::nullopt;
    if (*pack.secondaryUnit == QLatin1String("tablet") || *pack.secondaryUnit == QLatin1String("capsule"))
        return QStringLiteral("strip");
    return QStringLiteral("box");
}

// Replaces the one occurrence `match` found with a single space.
void removeMatch(QString &text, const QRegularExpressionMatch &match)
{
    // The match must come from this very text, unchanged since, because only its offsets are used.
    // The space keeps the words on both sides from running together.
    text.replace(match.capturedStart(0), match.capturedLength(0), QStringLiteral(" "));
}

// Every match of `pattern` in `text`, left to right, without overlaps.
QList<QRegularExpressionMatch> everyMatch(const QRegularExpression &pattern, const QString &text)
{
    // The offsets in the returned matches hold only until the text is edited.
    QList<QRegularExpressionMatch> matches;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    return matches;
}

// Removes `matches` (all found in `text`, left to right), each replaced with one space.
void removeMatches(QString &text, const QList<QRegularExpressionMatch> &matches)
{
    // Goes from right to left: each replacement may change the length of the text, which shifts
    // what follows it but not the matches still waiting to its left.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        removeMatch(text, *it);
}

// Zero and negative figures count as "no value", so a printed 0 does not end up as a price.
std::optional<double> positive(std::optional<double> value)
{
    if (value && *value > 0)
        return value;
    return std::nullopt;
}

// A per-unit price worked out from a tiny quantity may overflow; that is no price.
std::optional<double> finiteOrNone(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// The tabular row's unit word: a known unit as written, else by its beginning.
QString tabularUnit(const QString &word)
{
    const QString lower = word.toLower();
    // Asked first, so the prefix guesses below apply just to spellings isUnitWord does not know. A
    // word that fits no prefix ends as "pcs".
    if (bill_text::isUnitWord(lower))
        return lower;
    if (lower.startsWith(QLatin1String("pc")))
        return QStringLiteral("pcs");
    if (lower.startsWith(QLatin1String("pk")) || lower.startsWith(QLatin1String("pac")))
        return QStringLiteral("pack");
    if (lower.startsWith(QLatin1String("btl")) || lower.startsWith(QLatin1String("bot")))
        return QStringLiteral("bottle");
    if (lower.startsWith(QLatin1String("bx")) || lower.startsWith(QLatin1String("box")))
        return QStringLiteral("box");
    if (lower.startsWith(QLatin1String("can")))
        return QStringLiteral("can");
    return QStringLiteral("pcs");
}

bool isRowName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Rejects matches whose name part is really a heading or total. Names under three characters
    // fail too, since isIgnoredInvoiceLine treats such short text as noise.
    return trimmed.size() >= 2 && !UniversalExtractionHeuristics::isIgnoredInvoiceLine(trimmed);
}

// Reads a full row: name, optional HSN, quantity, optional unit, rate, up to two percentages and
// the line amount. "Salt Biscuit 1905 10 pcs 20 5% 200" gives HSN 1905, quantity 10, unit pcs,
// rate 20, tax 5 and amount 200. Of two percentages the first is the tax and the second the
// discount.
std::optional<SmartExtractedItem> tabularPatternA(const QString &row, const std::optional<QString> &category)
{
    // Rate and amount are apart only with white space or a currency mark between them.
    static const QRegularExpression patternA(
        QStringLiteral("^(.+?)\\s+(?:(\\b0?\\d{3,8}\\b)\\s+)?([0-9]+(?:\\.[0-9]+)?)\\s*([a-zA-Z]+)?\\s+"
                       "(?:(?:rs\\.?|₹)\\s*)?([0-9]+(?:\\.[0-9]+)?)(?:\\s+|(?=rs|₹))"
                       "(?:([0-9]+(?:\\.[0-9]+)?)\\s*%\\s*)?(?:([0-9]+(?:\\.[0-9]+)?)\\s*%\\s*)?"
                       "(?:(?:rs\\.?|₹)\\s*)?([0-9]+(?:\\.[0-9]+)?)\\s*$"),
        kIgnoreCase);
    const QRegularExpressionMatch m = patternA.match(row);
    if (!m.hasMatch() || !isRowName(m.captured(1)))
        return std::nullopt;

    // A figure too long to read counts as absent: a quantity of 1, no price.
    const double quantity = bill_text::capturedNumber(m, 3).value_or(0);
    const double rate = bill_text::capturedNumber(m, 5).value_or(0);
    const std::optional<double> tax = bill_text::capturedNumber(m, 6);
    const std::optional<double> discount = bill_text::capturedNumber(m, 7);
    const double amount = bill_text::capturedNumber(m, 8).value_or(0);
    const bool hasUnitWord = m.capturedLength(4) > 0;

    SmartExtractedItemInput input;
    input.unit = hasUnitWord ? tabularUnit(m.captured(4)) : QStringLiteral("pcs");
    // The discount lowers the cost only: a rate of 20 with 10% off is bought at 18, while the
    // selling price and MRP below still use 20.
    if (rate > 0)
        input.purchasePrice = discount && *discount > 0 ? rate * (1 - *discount / 100) : rate;

    // Batch, expiry and MRP are cut out before the pack is looked for, so their digits cannot be
    // taken for a pack count. If nothing is left after the cut, the uncut name is kept.
    const NameMetadata metadata = UniversalExtractionHeuristics::extractMetadataAndCleanName(m.captured(1).trimmed());
    input.name = metadata.cleanName.isEmpty() ? m.captured(1).trimmed() : metadata.cleanName;
    const PackDetails pack = UniversalExtractionHeuristics::extractPackDetailsAndTax(input.name);
    // A unit printed in the row wins over the one the pack implies; "10 tablets" in the name makes
    // the unit "strip" only when the row has no unit word.
    if (!hasUnitWord)
        input.unit = unitFromPack(pack).value_or(input.unit);

    // A printed MRP comes first, then the rate, and last the amount shared over the quantity: 200
    // for 10 gives 20. This uses the quantity as read, before a missing one becomes 1, so the last
    // way is closed when the quantity is 0.
    if (metadata.mrp)
        input.sellingPrice = metadata.mrp;
    else if (rate > 0)
        input.sellingPrice = rate;
    else if (quantity > 0)
        input.sellingPrice = finiteOrNone(amount / quantity);
    input.mrp = metadata.mrp ? metadata.mrp : positive(rate);
    // The tax column outranks a rate written in the name. The CGST and SGST halves below come from
    // the name alone, so a column rate leaves them empty.
    input.taxRate = tax ? tax : pack.taxRate;
    input.quantity = quantity > 0 ? quantity : 1;
    input.cgstRate = pack.cgstRate;
    input.sgstRate = pack.sgstRate;
    input.secondaryUnit = pack.secondaryUnit;
    input.conversionRate = pack.packCount;
    // An optional group that took no part gives an empty string, which is turned into "no code"
    // here before cleaning.
    input.hsnCode = UniversalExtractionHeuristics::cleanCode(
        m.capturedLength(2) > 0 ? std::optional<QString>(m.captured(2)) : std::nullopt);
    input.batchNumber = metadata.batch;
    input.expiryDate = metadata.expiry;
    input.category = category;
    input.confidence = 1.0;
    input.needsReview = false;
    return SmartExtractedItem(std::move(input));
}

// Reads the shorter row: name, quantity, optional unit, price and perhaps an amount. The name must
// be followed by a gap of two or more blanks, which is what separates it from the figures: "Tea
// Cup   2 30" gives quantity 2 and price 30.
std::optional<SmartExtractedItem> tabularPatternB(const QString &row, const std::optional<QString> &category)
{
    static const QRegularExpression patternB(
        QStringLiteral("^(.+?)(?:\\s{2,}|\\t+)([0-9]+(?:\\.[0-9]+)?)\\s*([a-zA-Z]+)?\\s+(?:(?:rs\\.?|₹)\\s*)?"
                       "([0-9]+(?:\\.[0-9]+)?)\\s*(?:(?:rs\\.?|₹)\\s*)?([0-9]+(?:\\.[0-9]+)?)?\\s*$"),
        kIgnoreCase);
    const QRegularExpressionMatch m = patternB.match(row);
    if (!m.hasMatch() || !isRowName(m.captured(1)))
        return std::nullopt;

    const double quantity = bill_text::capturedNumber(m, 2).value_or(0);
    const double price = bill_text::capturedNumber(m, 4).value_or(0);
    const std::optional<double> amount = bill_text::capturedNumber(m, 5);
    const bool hasUnitWord = m.capturedLength(3) > 0;

    SmartExtractedItemInput input;
    const QString word = m.captured(3).toLower();
    // Unlike tabularUnit, makes no guess from the beginning of the word: an unknown word becomes
    // "pcs", and since it still counts as a unit word, the pack does not replace it.
    input.unit = bill_text::isUnitWord(word) ? word : QStringLiteral("pcs");

    const NameMetadata metadata = UniversalExtractionHeuristics::extractMetadataAndCleanName(m.captured(1).trimmed());
    input.name = metadata.cleanName.isEmpty() ? m.captured(1).trimmed() : metadata.cleanName;
    const PackDetails pack = UniversalExtractionHeuristics::extractPackDetailsAndTax(input.name);
    if (!hasUnitWord)
        input.unit = unitFromPack(pack).value_or(input.unit);

    // This layout has no discount, so the price is the cost as it stands; a zero price leaves the
    // cost empty.
    input.purchasePrice = positive(price);
    if (metadata.mrp)
        input.sellingPrice = metadata.mrp;
    else if (price > 0)
        input.sellingPrice = price;
    else if (amount && quantity > 0)
        input.sellingPrice = finiteOrNone(*amount / quantity);
    input.mrp = metadata.mrp ? metadata.mrp : positive(price);
    input.taxRate = pack.taxRate;
    input.cgstRate = pack.cgstRate;
    input.sgstRate = pack.sgstRate;
    input.secondaryUnit = pack.secondaryUnit;
    input.conversionRate = pack.packCount;
    input.quantity = quantity > 0 ? quantity : 1;
    input.batchNumber = metadata.batch;
    input.expiryDate = metadata.expiry;
    input.category = category;
    // A little below the 1.0 of the fuller layout in tabularPatternA.
    input.confidence = 0.95;
    input.needsReview = false;
    return SmartExtractedItem(std::move(input));
}

// The text left once the row's figures are taken out, tidied into a name.
QString leftoverName(QString text)
{
    static const QRegularExpression emptyBrackets(QStringLiteral("\\(\\s*\\)|\\[\\s*\\]"));
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    static const QRegularExpression edges(QStringLiteral("^[-,:\\s|]+|[-,:\\s|]+$"));
    // The order matters: taking figures out can leave "( )" behind, dropping that can leave double
    // blanks, and only then are stray marks at the ends cut. "- Soap ( ) :" becomes "- Soap :" and
    // finally "Soap".
    text = text.replace(emptyBrackets, QStringLiteral(" ")).trimmed();
    text = text.replace(blanks, QStringLiteral(" ")).trimmed();
    return text.remove(edges).trimmed();
}

} // namespace

// Decides whether text could be a product's name. parseIndianGstTableRow uses it on what is left
// of a row, and extractItemsFromOcrText uses it to tell a name line from a line of figures.
bool UniversalExtractionHeuristics::isValidProductName(const QString &text)
{
    // Two letters of any script: "चीनी", "சர்க்கரை" and "চিনি" are names as much as "Sugar".
    static const QRegularExpression twoLetters(QStringLiteral("\\p{L}.*\\p{L}"));
    static const QRegularExpression contactStart(
        QStringLiteral("^(?:contact|phone|mobile|tel|telephone)\\b"), kIgnoreCase);
    const QString trimmed = bill_text::plainSpaces(text).trimmed();
    if (trimmed.size() < 2 || !twoLetters.match(trimmed).hasMatch())
        return false;
    const QString lower = trimmed.toLower();
    if (isIgnoredInvoiceLine(lower))
        return false;
    // Refuses a unit or column heading standing alone; the same word inside a longer name does no
    // harm at this step.
    if (bill_text::isUnitWord(lower) || headerWords().contains(lower))
        return false;
    // Text that opens with a contact word is taken for a contact line unless it also names one of
    // the goods below, so "Mobile Charger" and "Contact Lens" stay products.
    if (contactStart.match(lower).hasMatch()) {
        for (const char *thing : { "lens", "charger", "case", "cover" }) {
            if (lower.contains(QLatin1String(thing)))
                return true;
        }
        return false;
    }
    return true;
}

// Tells bill furniture from goods: headings, totals, contact details and ruled lines. Both row
// readers call it on the whole line, and the tabular patterns call it again on the name they cut
// out.
bool UniversalExtractionHeuristics::isIgnoredInvoiceLine(const QString &text)
{
    // Needs a label, one of the marks ":", "|", "#" or "-", and then a number of at least eight
    // characters that runs to the end of the line. A label followed by ordinary words does not
    // match.
    static const QRegularExpression phoneLine(
        QStringLiteral(
            "^(?:supplier\\s+)?(?:contact|phone|mobile|telephone|tel)(?:\\s+(?:number|no\\.?))?\\s*[:|#-]\\s*"
            "\\+?[0-9][0-9\\s()\\-]{7,}$"),
        kIgnoreCase);
    static const QRegularExpression separatorRow(QStringLiteral("^[-=_*#~.\\s|:;]+$"));
    const QString lower = bill_text::plainSpaces(text).toLower().trimmed();
    // One or two characters, or none, are never a line worth reading, so empty text counts as
    // ignored.
    if (lower.size() < 3)
        return true;
    if (phoneLine.match(lower).hasMatch() || separatorRow.match(lower).hasMatch())
        return true;
    for (const QString &phrase : ignoredPhrases()) {
        if (containsWholePhrase(lower, phrase))
            return true;
    }
    // These are plain substring tests with no check of the neighbouring letters, so a new mark
    // should be long or end in punctuation, or it will hit product names.
    for (const char *mark : { "gstin:", "phone:", "tel:", "mobile:", "pincode", "odisha -", "delhi -", "mumbai -",
             "market road", "super bazaar" }) {
        if (lower.contains(QLatin1String(mark)))
            return true;
    }
    // The trailing blank keeps names such as "Shopping Bag" out of this rule.
    return lower.startsWith(QLatin1String("shop "));
}

// Completes the total and never overwrites one that is already there. Halves of 2.5 and 2.5 give
// 5, and a single half counts with the other as 0. IGST is used only when both halves are missing;
// with no rate at all the total stays empty.
void UniversalExtractionHeuristics::fillTotalTaxRate(SmartExtractedItemInput &item)
{
    if (item.taxRate)
        return;
    if (item.cgstRate || item.sgstRate)
        item.taxRate = item.cgstRate.value_or(0) + item.sgstRate.value_or(0);
    else
        item.taxRate = item.igstRate;
}

// Reads a tax cell from the most explicit form to the least: words for no tax, the two halves, a
// percentage, a labelled figure and last a bare number. No result means "not stated", which
// differs from a rate of 0.
std::optional<double> UniversalExtractionHeuristics::parseTaxRate(const QString &text)
{
    static const QRegularExpression cgstHalf(QStringLiteral("CGST\\s*(\\d+(?:\\.\\d+)?)%"), kIgnoreCase);
    static const QRegularExpression sgstHalf(QStringLiteral("SGST\\s*(\\d+(?:\\.\\d+)?)%"), kIgnoreCase);
    static const QRegularExpression percent(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*%"));
    static const QRegularExpression labelFirst(
        QStringLiteral("(?:GST|IGST|SGST|CGST|TAX|VAT)\\s*[@:]?\\s*(\\d+(?:\\.\\d+)?)"), kIgnoreCase);
    static const QRegularExpression labelAfter(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*(?:GST|IGST|TAX)"), kIgnoreCase);
    static const QRegularExpression percentAndBlanks(QStringLiteral("[%\\s]"));

    const QString trimmed = bill_text::plainSpaces(text).trimmed();
    if (bill_text::isPlaceholder(trimmed))
        return std::nullopt;
    const QString upper = trimmed.toUpper();
    // The figures are compared whole because "10%" also contains "0%".
    if (upper.contains(QLatin1String("NIL")) || upper.contains(QLatin1String("EXEMPT"))
        || upper.contains(QLatin1String("ZERO")) || upper == QLatin1String("0") || upper == QLatin1String("0%"))
        return 0.0;
    // Must come before the single-figure patterns: in "CGST 9% SGST 9%" they would stop at the
    // first 9 instead of giving 18.
    if (const auto split = bill_text::findSplitTax(trimmed, cgstHalf, sgstHalf))
        return split->cgst + split->sgst;
    // The first pattern that matches settles the result, even if its figure then cannot be read.
    // "GST @18" is read by the second pattern and "18 GST" by the third.
    for (const QRegularExpression *pattern : { &percent, &labelFirst, &labelAfter }) {
        const QRegularExpressionMatch m = pattern->match(trimmed);
        if (m.hasMatch())
            return bill_text::capturedNumber(m, 1);
    }
    QString bare = trimmed;
    bare.remove(percentAndBlanks);
    const std::optional<double> value = bill_text::readDecimal(bare);
    // The limit applies just to a number with neither label nor percent sign: "18" is accepted as
    // a rate, "500" is not.
    if (!value || *value > 28)
        return std::nullopt;
    return value;
}

// Finds a pack such as "10 tablets" (count 10, secondary unit tablet) and a labelled tax rate
// inside a name. The text itself is not changed, so the pack stays part of the product name.
PackDetails UniversalExtractionHeuristics::extractPackDetailsAndTax(const QString &text)
{
    static const QRegularExpression packPattern(
        QStringLiteral("(\\d+)\\s*(tablets?|tabs?|capsules?|caps?|pouches?|pieces?|pcs|pouch)"), kIgnoreCase);
    static const QRegularExpression cgstHalf(QStringLiteral("CGST\\s*[:=@-]?\\s*(\\d+(?:\\.\\d+)?)%"), kIgnoreCase);
    static const QRegularExpression sgstHalf(QStringLiteral("SGST\\s*[:=@-]?\\s*(\\d+(?:\\.\\d+)?)%"), kIgnoreCase);
    static const QRegularExpression totalRate(
        QStringLiteral("(?:GST|IGST|TAX)\\s*[:@-]?\\s*(\\d+(?:\\.\\d+)?)%"), kIgnoreCase);

    // A pack needs a digit and every rate a "%": most names have neither, and then no pattern
    // is run (a catalogue sheet asks this of every row's name).
    const bool digit = std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    const bool percent = text.contains(QLatin1Char('%'));
    PackDetails details;
    if (!digit && !percent)
        return details;
    const QString plain = bill_text::plainSpaces(text);
    const QRegularExpressionMatch pack = digit ? packPattern.match(plain) : QRegularExpressionMatch();
    // Count and secondary unit are set together or not at all; a count too long to read leaves
    // both empty.
    if (const auto count = pack.hasMatch() ? bill_text::capturedNumber(pack, 1) : std::nullopt) {
        details.packCount = count;
        const QString word = pack.captured(2).toLower();
        if (word.startsWith(QLatin1String("tab")))
            details.secondaryUnit = QStringLiteral("tablet");
        else if (word.startsWith(QLatin1String("cap")))
            details.secondaryUnit = QStringLiteral("capsule");
        else if (word.startsWith(QLatin1String("pouch")))
            details.secondaryUnit = QStringLiteral("pouch");
        else
            details.secondaryUnit = QStringLiteral("piece");
    }
    // Rates are looked for only beyond this point, while a pack needs no percent sign.
    if (!percent)
        return details;
    // A split fills both halves and their sum. A single labelled rate fills the total alone, and a
    // percentage without a GST, IGST or TAX label, as in "5% extra", is not taken as tax.
    if (const auto split = bill_text::findSplitTax(plain, cgstHalf, sgstHalf)) {
        details.cgstRate = split->cgst;
        details.sgstRate = split->sgst;
        details.taxRate = split->cgst + split->sgst;
    } else if (const QRegularExpressionMatch total = totalRate.match(plain); total.hasMatch()) {
        details.taxRate = bill_text::capturedNumber(total, 1);
    }
    return details;
}

// Tries ISO first, then day and month word, day and month number, and last month and year. A form
// that matches but gives no real calendar date falls through to the next one, and the result is
// empty when none fits.
std::optional<QDateTime> UniversalExtractionHeuristics::parseDate(const QString &text)
{
    static const QRegularExpression dayMonthWordYear(QStringLiteral("^(\\d{1,2})[-/ ]([a-zA-Z]{3,9})[-/ ](\\d{2,4})$"));
    static const QRegularExpression dayMonthYear(QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2,4})$"));
    static const QRegularExpression monthYear(QStringLiteral("^(\\d{1,2})[-/](\\d{2,4})$"));

    const QString trimmed = bill_text::plainSpaces(text).trimmed();
    if (bill_text::isPlaceholder(trimmed))
        return std::nullopt;
    if (auto iso = bill_text::readIsoDate(trimmed))
        return iso;
    if (const QRegularExpressionMatch m = dayMonthWordYear.match(trimmed); m.hasMatch()) {
        if (const auto month = bill_text::monthNumber(m.captured(2))) {
            if (auto date
                = bill_text::calendarDate(bill_text::fullYear(m.captured(3).toInt()), *month, m.captured(1).toInt()))
                return date;
        }
    }
    // The day comes first: "03/04/2025" is 3 April.
    if (const QRegularExpressionMatch m = dayMonthYear.match(trimmed); m.hasMatch()) {
        if (auto date = bill_text::calendarDate(
                bill_text::fullYear(m.captured(3).toInt()), m.captured(2).toInt(), m.captured(1).toInt()))
            return date;
    }
    // With no day printed, the first of the month is used: "05/26" becomes 1 May.
    if (const QRegularExpressionMatch m = monthYear.match(trimmed); m.hasMatch()) {
        if (auto date = bill_text::calendarDate(bill_text::fullYear(m.captured(2).toInt()), m.captured(1).toInt(), 1))
            return date;
    }
    return std::nullopt;
}

namespace {

// A cell that is only a plain number, blanks around it allowed: "125", "20.25", " 3 ". Most
// cells of a catalogue are so, and this is what the marks and pattern below would make of
// them, without a copy or a pattern run.
std::optional<double> plainNumber(QStringView text)
{
    text = text.trimmed();
    bool digit = false, point = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return std::nullopt;
    }
    // Stops blank cells and a lone "." here.
    if (!digit)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A run of digits too long for a double is refused instead of being passed on as infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> UniversalExtractionHeuristics::parsePrice(const QString &text)
{
    if (const auto plain = plainNumber(text))
        return plain;
    // Strips currency marks, blanks and thousands commas: "Rs. 1,250.50" is left as "1250.50" for
    // readDecimal.
    static const QRegularExpression marks(QStringLiteral("[₹$€£\\s,]|rs\\.?"), kIgnoreCase);
    const QString trimmed = bill_text::plainSpaces(text).trimmed();
    // Tested before the marks are stripped, while the cell still reads as it was written.
    if (bill_text::isPlaceholder(trimmed))
        return std::nullopt;
    QString bare = trimmed;
    return bill_text::readDecimal(bare.remove(marks));
}

// The code stays text throughout, so leading zeros as in "0402" survive; a placeholder becomes "no
// code".
std::optional<QString> UniversalExtractionHeuristics::cleanCode(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    const QString trimmed = bill_text::plainSpaces(*code).trimmed();
    if (bill_text::isPlaceholder(trimmed))
        return std::nullopt;
    return trimmed;
}

// Cuts batch, expiry and MRP out of a name, the first of each kind. "Cough Syrup Batch: AB12 Exp:
// 05/26 MRP: 85" gives batch AB12, an expiry of 1 May, MRP 85 and the name "Cough Syrup". The
// clean name can be empty when the text held nothing else, so callers keep their own text for that
// case.
NameMetadata UniversalExtractionHeuristics::extractMetadataAndCleanName(const QString &text)
{
    // "\s*[:=#\s]*" and its kind are written as the one class: the same matches, without two
    // quantifiers competing for every blank. "Exp Date" and "Expiry Date" are whole labels, so
    // the word "Date" is never taken for the expiry.
    static const QRegularExpression batchPattern(
        QStringLiteral("(?:\\b(?:batch|lot|b\\.?no|b/no)\\b[:=#\\s]*|\\bB#)([a-zA-Z0-9-]+)"), kIgnoreCase);
    static const QRegularExpression expiryPattern(
        QStringLiteral("(?:\\b(?:exp(?:iry)?(?:\\s*date)?|best\\s*before|validity)\\b[:=\\s]*)([0-9a-zA-Z/.-]+)"),
        kIgnoreCase);
    static const QRegularExpression mrpPattern(
        QStringLiteral("(?:\\bmrp|m\\.r\\.p\\b)[:=₹Rs\\s]*([0-9]+(?:\\.[0-9]+)?)"), kIgnoreCase);
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));

    NameMetadata metadata;
    QString rest = bill_text::plainSpaces(text);
    // Each find is removed before the next pattern runs, so the characters of a batch code cannot
    // be read again as a date or price.
    if (const QRegularExpressionMatch m = batchPattern.match(rest); m.hasMatch()) {
        metadata.batch = m.captured(1);
        removeMatch(rest, m);
    }
    if (const QRegularExpressionMatch m = expiryPattern.match(rest); m.hasMatch()) {
        metadata.expiry = parseDate(m.captured(1));
        // The text is removed even if parseDate could not read it; the expiry is then simply
        // empty.
        removeMatch(rest, m);
    }
    if (const QRegularExpressionMatch m = mrpPattern.match(rest); m.hasMatch()) {
        metadata.mrp = bill_text::capturedNumber(m, 1);
        removeMatch(rest, m);
    }
    // Closes the wider gaps the removals left in the middle of the name.
    metadata.cleanName = rest.replace(blanks, QStringLiteral(" ")).trimmed();
    return metadata;
}

std::optional<SmartExtractedItem> UniversalExtractionHeuristics::parseTabularInvoiceLine(
    const QString &text, const std::optional<QString> &category)
{
    // The serial number goes only when a letter follows, as in "12. Soap"; a figure followed by
    // another figure is left in place.
    static const QRegularExpression serial(QStringLiteral("^\\s*([0-9]{1,3})[\\.\\)\\:\\-\\s]+\\s*(?=\\p{L})"));
    const QString trimmed = bill_text::plainSpaces(text).trimmed();
    // The upper bound keeps very long lines away from the patterns, whose lazy name and optional
    // groups can backtrack a great deal.
    if (trimmed.size() < 4 || trimmed.size() > bill_text::kLongestLine || isIgnoredInvoiceLine(trimmed))
        return std::nullopt;
    QString row = normalizeRow(trimmed);
    if (const QRegularExpressionMatch m = serial.match(row); m.hasMatch())
        row.remove(m.capturedStart(0), m.capturedLength(0));
    // Both layouts can match the same row, for example "Tea Cup   2 30 60". The fuller one goes
    // first because it also reads HSN, tax and discount.
    if (auto item = tabularPatternA(row, category))
        return item;
    return tabularPatternB(row, category);
}

// Takes the figures out of the row one kind at a time, and what remains is the name, so columns
// may stand in almost any order. "Salt Biscuit 1905 10 pcs ₹20 5% ₹200" gives tax 5, price 20, HSN
// 1905, quantity 10 and "Salt Biscuit". The steps run from clearly marked figures to bare ones;
// moving one changes what the later ones find.
std::optional<SmartExtractedItem> UniversalExtractionHeuristics::parseIndianGstTableRow(const QString &text)
{
    static const QRegularExpression bracketSerial(
        QStringLiteral("^\\s*\\[?[0-9]{1,3}\\]?[\\.\\)\\:\\-\\s]+\\s*(?=\\p{L})"));
    static const QRegularExpression spacedSerial(QStringLiteral("^\\s*[0-9]{1,3}\\s{2,}(?=\\p{L})"));
    static const QRegularExpression barcodePattern(QStringLiteral("\\b(890\\d{10}|\\d{12,14}|\\d{8})\\b"));
    static const QRegularExpression taxPattern(
        QStringLiteral("\\b(\\d+(?:\\.\\d+)?)\\s*%\\s*(?:\\([^\\)]*\\))?"), kIgnoreCase);
    static const QRegularExpression exemptPattern(QStringLiteral("\\b(exempt|nil|zero[- ]rated)\\b"), kIgnoreCase);
    // "rs" and "inr" count only as words of their own, so "Flowers 20" keeps its name.
    static const QRegularExpression currencyPattern(
        QStringLiteral("(?:₹|(?<![a-zA-Z])(?:rs\\.?|inr))\\s*([0-9]+(?:\\.[0-9]{1,2})?)"), kIgnoreCase);
    static const QRegularExpression hsnPattern(QStringLiteral("\\b([0-9]{4}|[0-9]{6}|[0-9]{8})\\b"));
    static const QRegularExpression decimalPrice(QStringLiteral("\\b([0-9]+\\.[0-9]{2})\\b"));
    static const QRegularExpression quantityPattern(
        QStringLiteral("(?<!\\()(?<!\\d)\\b([0-9]+(?:\\.[0-9]+)?)\\s*([a-zA-Z]+)\\b(?!\\))"));
    static const QRegularExpression barePrice(QStringLiteral("\\b([0-9]{2,5})\\b"));

    const QString trimmed = bill_text::plainSpaces(text).trimmed();
    if (trimmed.size() < 3 || trimmed.size() > bill_text::kLongestLine || isIgnoredInvoiceLine(trimmed))
        return std::nullopt;
    QString row = normalizeRow(trimmed);
    if (const QRegularExpressionMatch m = bracketSerial.match(row); m.hasMatch())
        row.remove(m.capturedStart(0), m.capturedLength(0));
    if (const QRegularExpressionMatch m = spacedSerial.match(row); m.hasMatch())
        row.remove(m.capturedStart(0), m.capturedLength(0));

    // Comes before the HSN step, which also accepts eight digits: the first eight-digit figure in
    // a row is taken as the barcode.
    std::optional<QString> barcode;
    if (const QRegularExpressionMatch m = barcodePattern.match(row); m.hasMatch()) {
        barcode = m.captured(1);
        removeMatch(row, m);
    }

    std::optional<double> rate;
    // A bracket right after the percentage, such as a breakdown into halves, is removed with it,
    // so its figures cannot be read as prices later. The words for "no tax" count only when no
    // percentage is present.
    if (const QRegularExpressionMatch m = taxPattern.match(row); m.hasMatch()) {
        rate = bill_text::capturedNumber(m, 1);
        removeMatch(row, m);
    } else if (const QRegularExpressionMatch exempt = exemptPattern.match(row); exempt.hasMatch()) {
        rate = 0.0;
        removeMatch(row, exempt);
    }

    std::optional<double> unitPrice;
    const QList<QRegularExpressionMatch> amounts = everyMatch(currencyPattern, row);
    if (!amounts.isEmpty()) {
        unitPrice = bill_text::capturedNumber(amounts.first(), 1); // a second amount is the line total
        // All marked amounts go, not just the one used, or the line total would remain in the
        // name.
        removeMatches(row, amounts);
    }

    std::optional<QString> hsnCode;
    for (const QRegularExpressionMatch &m : everyMatch(hsnPattern, row)) {
        const int value = m.captured(1).toInt();
        // Figures from 2020 to 2035 are passed over and stay in the row; the first one outside
        // that range is the code. With 2025 and 1905 in the row, 1905 is taken.
        if (value < 2020 || value > 2035) {
            hsnCode = m.captured(1);
            removeMatch(row, m);
            // Stopping here is needed: the remaining matches hold offsets into the row as it was
            // before the removal.
            break;
        }
    }

    // Without a currency mark, figures with exactly two decimals are the next best sign of a
    // price. Again the first is the unit price and all of them leave the row.
    if (!unitPrice) {
        const QList<QRegularExpressionMatch> prices = everyMatch(decimalPrice, row);
        if (!prices.isEmpty()) {
            unitPrice = bill_text::capturedNumber(prices.first(), 1);
            removeMatches(row, prices);
        }
    }

    double quantity = 1;
    QString unit = QStringLiteral("pcs");
    // Walks over number and word pairs until the word is a counted unit: in "500 g 2 box" the
    // first pair is passed over and stays in the name, and the quantity is 2.
    for (const QRegularExpressionMatch &m : everyMatch(quantityPattern, row)) {
        const QString word = m.captured(2).toLower();
        if (countedUnits().contains(word)) {
            quantity = bill_text::capturedNumber(m, 1).value_or(0);
            unit = word;
            removeMatch(row, m);
            break;
        }
    }

    // The last resort, a whole number of two to five digits. It follows the quantity step so that
    // the 12 of "12 pcs" is not taken for a price; a single digit is left in the name.
    if (!unitPrice) {
        if (const QRegularExpressionMatch m = barePrice.match(row); m.hasMatch()) {
            unitPrice = bill_text::capturedNumber(m, 1);
            removeMatch(row, m);
        }
    }

    const QString leftover = leftoverName(row);
    // If no usable name remains, the whole row is refused, which lets extractItemsFromOcrText try
    // the tabular reader on it.
    if (!isValidProductName(leftover))
        return std::nullopt;

    const NameMetadata metadata = extractMetadataAndCleanName(leftover);
    SmartExtractedItemInput input;
    input.name = metadata.cleanName.isEmpty() ? leftover : metadata.cleanName;
    const PackDetails pack = extractPackDetailsAndTax(input.name);
    if (!rate)
        rate = pack.taxRate;
    // The pack has the last word here, the reverse of the tabular readers: a name with "10
    // tablets" is sold by the strip even if the row says "2 pcs".
    input.unit = unitFromPack(pack).value_or(unit);
    // A quantity of 0, printed or left by an unreadable figure, becomes 1.
    input.quantity = quantity > 0 ? quantity : 1;
    // Without halves in the name the rate is split evenly: 5 gives 2.5 and 2.5, and an exempt row
    // gets 0 for both. No rate leaves both empty.
    input.cgstRate = pack.cgstRate ? pack.cgstRate : (rate ? std::optional<double>(*rate / 2) : std::nullopt);
    input.sgstRate = pack.sgstRate ? pack.sgstRate : (rate ? std::optional<double>(*rate / 2) : std::nullopt);
    input.taxRate = rate;
    // A printed MRP changes only this field; cost and selling price both stay at the unit price,
    // whereas the tabular readers sell at the MRP. All three are empty when the row had no price
    // or MRP.
    input.mrp = metadata.mrp ? metadata.mrp : unitPrice;
    input.purchasePrice = unitPrice;
    input.sellingPrice = unitPrice;
    input.barcode = barcode;
    // The barcode doubles as the stock code; both are empty when the row has none.
    input.sku = barcode;
    input.hsnCode = hsnCode;
    input.batchNumber = metadata.batch;
    input.expiryDate = metadata.expiry;
    input.secondaryUnit = pack.secondaryUnit;
    input.conversionRate = pack.packCount;
    input.confidence = 1.0;
    input.needsReview = false;
    return SmartExtractedItem(std::move(input));
}

// Reads recognised text line by line and returns the items in the order of the lines. Lines that
// cannot be read are passed over without an error, so an empty list is a normal result.
QList<SmartExtractedItem> UniversalExtractionHeuristics::extractItemsFromOcrText(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r?\\n"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));

    QStringList lines;
    for (const QString &line : bill_text::plainSpaces(text).split(lineEnd)) {
        const QString trimmed = line.trimmed();
        // Blank lines are dropped first, so the "next" line below is the next one with text,
        // however far apart the two stood.
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }

    const auto readRow = [](const QString &row) -> std::optional<SmartExtractedItem> {
        // The GST reader's result is final when it gives one; the tabular reader sees only the
        // rows it refused.
        if (auto item = parseIndianGstTableRow(row))
            return item;
        return parseTabularInvoiceLine(row);
    };

    QList<SmartExtractedItem> items;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto item = readRow(lines[i])) {
            items.append(std::move(*item));
            continue;
        }
        if (i + 1 >= lines.size())
            continue;
        const QString &next = lines[i + 1];
        // The two are joined only if this line passes as a name and the next has a digit but is no
        // name itself. A next line that could be a product is left for its own turn.
        if (isValidProductName(lines[i]) && next.contains(digit) && !isValidProductName(next)) {
            // The three blanks form the column gap that tabularPatternB requires between name and
            // figures.
            if (auto joined = readRow(lines[i] + QStringLiteral("   ") + next)) {
                items.append(std::move(*joined));
                // Skips the line just used up. When the joined text gives no item the index stays,
                // and the next line is still tried alone.
                ++i;
            }
        }
    }
    return items;
}

} // namespace tarvello
