// Text as the invoice and receipt documents print it: cleaned for the built-in PDF
// face, money in the document's format, tax rates and dates.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <vector>

namespace tarvello {

// Text the documents can show. In this order: "★" becomes "*", "✂" goes, "₹" becomes
// "Rs. ", "•" becomes "*", "ℓ" becomes "L", curly quotes become straight ones, em and en
// dashes become "-"; then every character but printable ASCII, line feed, carriage
// return, tab and the letters of the Indian scripts the documents ship faces for (drawn
// in those faces) is removed: emoji and other scripts go.
QString safePdfText(const QString &text);

// The most characters any one text of a document prints: a name pasted a thousand times
// over wraps to a few lines and is cut there, never breaking the page.
inline constexpr qsizetype kMaxDocumentText = 600;

// The text cut to at most `maxCharacters` at a character boundary (never inside a
// conjunct), ending in "..." when it was cut.
QString boundedText(const QString &text, qsizetype maxCharacters = kMaxDocumentText);

// "Rs. " when the symbol is or holds the rupee sign; else the symbol unchanged.
QString documentCurrencySymbol(const QString &currencySymbol);

// Amounts with the document's symbol in front, grouped by thousands ("Rs. 1,234.50"),
// rounded half away from zero to `decimals` places.
class MoneyFormat
{
public:
    explicit MoneyFormat(QString symbol = QStringLiteral("Rs. "), int decimals = 2);
    QString format(double amount) const;
    // The amount as format() prints it, in units of the last printed place.
    qint64 printedUnits(double amount) const;
    const QString &symbol() const { return _symbol; }
    int decimals() const { return _decimals; }

private:
    QString _symbol;
    int _decimals;
};

// The round-off that makes a stack of printed figures reach the printed total: the
// total less the sum of the rows (each signed: a discount is negative), both as printed.
// 0 when the printed rows already add up to it.
double balancingRoundOff(const MoneyFormat &money, double total, const std::vector<double> &signedRows);

// "+ Rs. 0.01" or "- Rs. 0.20": a round-off row's value.
QString signedMoney(const MoneyFormat &money, double amount);

// A tax rate with "%": whole rates without decimals ("18%"), others with one ("12.5%").
QString rateText(double ratePercent);

// A quantity without decimals when whole, else with one ("2", "2.5").
QString wholeOrOneDecimal(double value);

// Dates in the English (United States) locale the documents print in.
QString documentDate(const QDateTime &date, const QString &pattern);

} // namespace tarvello
