// Document text helpers.
#include "core/services/pdf_service/document_text.h"

#include "core/utils/money.h"
#include "libs/pdf_kit/pdf_script_fonts.h"

#include <QtCore/QLocale>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

#include <cmath>

namespace tarvello {

namespace {

// Turns names, amounts, rates and dates into the strings the documents draw. MoneyFormat::format()
// gives an amount as text and printedUnits() gives the same rounded figure as an integer;
// balancingRoundOff() subtracts those integers to find what the printed rows miss, and
// signedMoney() prints that difference. Both MoneyFormat methods rest on roundToDecimals(), so a
// change of rounding has to reach both. Amounts and dates share one fixed English locale and do
// not follow the machine's settings.
const QLocale &documentLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString safePdfText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString value = text;
    // The replacements run before the filter below, which keeps only ASCII and script characters:
    // "₹50" has to become "Rs. 50" first, or the currency would be lost.
    value.replace(QChar(0x2605), QLatin1Char('*'));
    value.remove(QChar(0x2702));
    value.replace(QChar(0x20B9), QStringLiteral("Rs. "));
    value.replace(QChar(0x2022), QLatin1Char('*'));
    value.replace(QChar(0x2113), QLatin1Char('L'));
    value.replace(QChar(0x201C), QLatin1Char('"'));
    value.replace(QChar(0x201D), QLatin1Char('"'));
    value.replace(QChar(0x2018), QLatin1Char('\''));
    value.replace(QChar(0x2019), QLatin1Char('\''));
    value.replace(QChar(0x2014), QLatin1Char('-'));
    value.replace(QChar(0x2013), QLatin1Char('-'));
    QString kept;
    kept.reserve(value.size());
    for (const QChar character : std::as_const(value)) {
        const char16_t code = character.unicode();
        if ((code >= 0x20 && code <= 0x7E) || code == u'\n' || code == u'\r' || code == u'\t'
            || pdf::isScriptCharacter(code))
            kept.append(character);
    }
    return kept;
}

QString boundedText(const QString &text, qsizetype maxCharacters)
{
    if (text.size() <= maxCharacters)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Three characters are held back for the dots. At the limit of 600 the cut starts at 597 and
    // moves left when that falls inside a grapheme, so the result can be shorter than 600 but not
    // longer.
    finder.setPosition(std::max<qsizetype>(0, maxCharacters - 3));
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, finder.position())) + QStringLiteral("...");
}

QString documentCurrencySymbol(const QString &currencySymbol)
{
    return currencySymbol.contains(QChar(0x20B9)) ? QStringLiteral("Rs. ") : currencySymbol;
}

MoneyFormat::MoneyFormat(QString symbol, int decimals)
    : _symbol(std::move(symbol))
    , _decimals(decimals)
{ }

QString MoneyFormat::format(double amount) const
{
    if (!std::isfinite(amount))
        amount = 0.0;
    double rounded = roundToDecimals(amount, _decimals);
    if (rounded == 0.0)
        rounded = 0.0; // no "-Rs. 0.00"
    // Digits come from the absolute value so that the sign can stand before the symbol: -1234.5
    // gives "-Rs. 1,234.50".
    const QString digits = documentLocale().toString(std::abs(rounded), 'f', _decimals);
    return (rounded < 0 ? QStringLiteral("-") : QString()) + _symbol + digits;
}

qint64 MoneyFormat::printedUnits(double amount) const
{
    if (!std::isfinite(amount))
        return 0;
    return qint64(std::llround(roundToDecimals(amount, _decimals) * std::pow(10.0, _decimals)));
}

double balancingRoundOff(const MoneyFormat &money, double total, const std::vector<double> &signedRows)
{
    // Integer units keep binary fractions out of the sum. A total of 118.01 with rows 100.00,
    // 9.004 and 9.004 gives 11801 - 10000 - 900 - 900 = 1, a round-off of 0.01.
    qint64 units = money.printedUnits(total);
    for (const double row : signedRows)
        units -= money.printedUnits(row);
    return double(units) / std::pow(10.0, money.decimals());
}

QString signedMoney(const MoneyFormat &money, double amount)
{
    return (amount < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + money.format(std::abs(amount));
}

QString rateText(double ratePercent)
{
    if (!std::isfinite(ratePercent))
        ratePercent = 0.0;
    return wholeOrOneDecimal(ratePercent) + QLatin1Char('%');
}

QString wholeOrOneDecimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The test sees the unrounded value, so 3 prints as "3" but 2.96 as "3.0".
    if (value == std::floor(value))
        return QString::number(qint64(value));
    return QString::number(value, 'f', 1);
}

QString documentDate(const QDateTime &date, const QString &pattern)
{
    return documentLocale().toString(date, pattern);
}

} // namespace tarvello
