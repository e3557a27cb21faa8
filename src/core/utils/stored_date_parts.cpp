// The stored date form read by hand.
#include "core/utils/stored_date_parts.h"

#include <algorithm>

namespace tarvello {
namespace {

// The number in `count` ASCII digits from `from`, or -1.
int asciiNumber(const QString &text, qsizetype from, qsizetype count)
{
    // The caller guarantees that the range lies inside `text`. Nine digits are the most an int
    // holds whatever their value: 999999999 fits, ten nines would not.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

} // namespace

std::optional<std::optional<std::pair<QDate, QTime>>> storedDateParts(const QString &text)
{
    const qsizetype length = text.size();
    // Length 20 is missing because it would be a separator without a fraction digit; 21 to 29 mean
    // one to nine digits. These lengths also keep each fixed position read below inside the text.
    const bool dated = length == 10 || length == 16 || length == 19 || (length >= 21 && length <= 29);
    if (!dated || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    const int year = asciiNumber(text, 0, 4);
    const int month = asciiNumber(text, 5, 2);
    const int day = asciiNumber(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    // A text with only a date keeps these zeros and gives midnight.
    int hour = 0, minute = 0, second = 0, millis = 0;
    if (length > 10) {
        if ((text.at(10) != u'T' && text.at(10) != u' ') || text.at(13) != u':')
            return std::nullopt;
        hour = asciiNumber(text, 11, 2);
        minute = asciiNumber(text, 14, 2);
        if (hour < 0 || minute < 0)
            return std::nullopt;
    }
    if (length > 16) {
        if (text.at(16) != u':' || (second = asciiNumber(text, 17, 2)) < 0)
            return std::nullopt;
    }
    if (length > 19) {
        if (text.at(19) != u'.' && text.at(19) != u',')
            return std::nullopt;
        // The whole fraction is checked although only three digits count, so a stray letter in the
        // ninth place still refuses the shape.
        if (asciiNumber(text, 20, length - 20) < 0) // up to nine digits
            return std::nullopt;
        const qsizetype shown = std::min<qsizetype>(3, length - 20);
        millis = asciiNumber(text, 20, shown);
        // Short fractions are scaled up: ".5" reads as 5 and becomes 50, then 500 ms. Longer ones
        // are cut, not rounded: ".0429" gives 42 ms.
        for (qsizetype i = shown; i < 3; ++i)
            millis *= 10;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    // "2026-02-30" ends here. A plain std::nullopt would empty the outer optional and send the
    // caller to the general reader.
    if (!date.isValid() || !time.isValid())
        return std::optional<std::pair<QDate, QTime>>();
    return std::optional<std::pair<QDate, QTime>>(std::pair { date, time });
}

} // namespace tarvello
