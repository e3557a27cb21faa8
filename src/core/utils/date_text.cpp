// ISO-8601 local date and time text.
#include "core/utils/date_text.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace tarvello {

QString isoDateTimeText(const QDateTime &local)
{
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString isoDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString englishDateText(const QDate &date, QStringView pattern)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, pattern);
}

QString englishDateTimeText(const QDateTime &when, QStringView pattern)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(when, pattern);
}

namespace {

// The number in `count` ASCII digits from `from`, or -1.
int asciiNumber(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

// The stored form this program writes ("2026-04-01", "2026-04-01T09:05", …:07 and
// …:07.042 with up to nine fraction digits, no zone), read by hand: lists of thousands of
// records read two or three of these each. Anything else returns nothing and goes to the
// general reader.
std::optional<std::optional<QDateTime>> parseStoredLocalForm(const QString &text)
{
    const qsizetype length = text.size();
    const bool dated = length == 10 || length == 16 || length == 19 || (length >= 21 && length <= 29);
    if (!dated || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    const int year = asciiNumber(text, 0, 4);
    const int month = asciiNumber(text, 5, 2);
    const int day = asciiNumber(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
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
        if (asciiNumber(text, 20, length - 20) < 0) // up to nine digits
            return std::nullopt;
        const qsizetype shown = std::min<qsizetype>(3, length - 20);
        millis = asciiNumber(text, 20, shown);
        for (qsizetype i = shown; i < 3; ++i)
            millis *= 10;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid())
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(QDateTime(date, time));
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    if (std::optional<std::optional<QDateTime>> stored = parseStoredLocalForm(text))
        return *stored;

    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})"
                                                           "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
                                                           "\\s*(Z|[+-]\\d{2}:?\\d{2})?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, millis = 0;
    if (m.capturedLength(4) > 0) {
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
        if (m.capturedLength(7) > 0)
            millis = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    }
    const QTime time(hour, minute, second, millis);
    if (!time.isValid())
        return std::nullopt;

    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offsetSeconds = 0;
    if (zone != QStringLiteral("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toLocalTime();
}

std::optional<QDate> parseIsoDate(const QString &text)
{
    const auto parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

} // namespace tarvello
