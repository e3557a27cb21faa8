// Small readers shared by the local bill readers (line heuristics, Word field readers and the
// free-text parser): space and placeholder handling, strict numbers, calendar dates, the
// split CGST + SGST search and the pack-and-tax result.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// Pack and tax details read from a product name or a line: the loose sub-unit ("tablet",
// "capsule", "pouch" or "piece") with the count of them in one pack, and the GST rates in
// percent. Every member is absent when the text does not say it.
struct PackDetails
{
    std::optional<QString> secondaryUnit;
    std::optional<double> packCount;
    std::optional<double> taxRate;
    std::optional<double> cgstRate;
    std::optional<double> sgstRate;
};

namespace bill_text {

// No bill line is this long; longer lines are never offered to the row patterns, which keeps
// their backtracking bounded.
constexpr qsizetype kLongestLine = 1000;

// `text` with every no-break space (U+00A0, U+2007, U+202F) turned into a plain space, so the
// ASCII `\s` of the patterns sees the spaces that PDF and Word text carries.
QString plainSpaces(QString text);

// True for an already trimmed cell that says "nothing": empty, "N/A" or "NA" in any case,
// "-" or "--".
bool isPlaceholder(const QString &trimmed);

// A whole text read as a decimal number: optional sign, digits with an optional point, an
// optional exponent. Anything else, and a value too large to be finite, gives nothing.
std::optional<double> readDecimal(const QString &text);

// The month of an English month name: the three-letter abbreviations and the full names, in
// any case ("sept" and other spellings are not months).
std::optional<int> monthNumber(const QString &word);

// Whether a lower-case word is one of the unit words bills write after a quantity ("pcs",
// "kg", "strips", "bottle", "dozen", …).
bool isUnitWord(const QString &lowerWord);

// A two-digit (or shorter) year means 2000 plus that year; longer years stand as written.
int fullYear(int year);

// Local midnight of that day, or nothing when the day does not exist (31 February, month 13,
// day 0): an impossible date must never become an expiry.
std::optional<QDateTime> calendarDate(int year, int month, int day);

// An ISO 8601 calendar date, alone or with a time of day and a zone, in extended form
// (2025-03-15, 2025-03-15T10:30:00+05:30, a space instead of the T) or in basic form (20250315,
// 20250315T103000Z). Zoned times are turned into local time; impossible dates give nothing.
std::optional<QDateTime> readIsoDate(const QString &trimmed);

struct SplitTax
{
    double cgst = 0;
    double sgst = 0;
};

// The first "CGST <n>% … SGST <m>%" in `text` (both halves on one line of it), where `cgst`
// matches the CGST half and `sgst` the SGST half, each capturing its rate in group 1. Found in
// one walk over the text, so a long text of CGST halves without an SGST half stays linear.
std::optional<SplitTax> findSplitTax(
    const QString &text, const QRegularExpression &cgst, const QRegularExpression &sgst);

// Group `group` of `match` read as a number (the patterns admit only digits and one point);
// nothing when the group is empty or the figure too long to be finite.
std::optional<double> capturedNumber(const QRegularExpressionMatch &match, int group);

// `text` split at every single space, as the word counts of the parsers take it ("a  b" is
// three words).
qsizetype wordCount(const QString &text);

} // namespace bill_text
} // namespace tarvello
