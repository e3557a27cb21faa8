// ISO-8601 local date and time text.
#include "core/utils/date_text.h"

#include "core/utils/stored_date_parts.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace tarvello {

QString isoDateTimeText(const QDateTime &local)
{
    // A UTC or offset time is converted first, so the text, which carries no zone, reads back as
    // the same moment.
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

// The stored form this program writes, read by hand (see storedDateParts); anything else
// returns nothing and goes to the general reader.
std::optional<std::optional<QDateTime>> parseStoredLocalForm(const QString &text)
{
    // Two layers of optional keep two answers apart: the outer is empty when the text is not in
    // the stored form, the inner when it is but gives no date and time.
    const auto parts = storedDateParts(text);
    if (!parts)
        return std::nullopt;
    if (!*parts)
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(QDateTime((*parts)->first, (*parts)->second));
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // A recognised text ends here even when its inner value is empty; only an unrecognised one
    // goes on to the pattern.
    if (std::optional<std::optional<QDateTime>> stored = parseStoredLocalForm(text))
        return *stored;

    // Seconds need a time and a fraction needs seconds, but the zone may also follow a bare date.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})"
                                                           "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
                                                           "\\s*(Z|[+-]\\d{2}:?\\d{2})?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    // A date without a time keeps these zeros and reads as midnight.
    int hour = 0, minute = 0, second = 0, millis = 0;
    if (m.capturedLength(4) > 0) {
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
        if (m.capturedLength(7) > 0)
            millis = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    }
    // The pattern accepts any two digits, so hour 24 or second 60 is turned away here.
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
        // "+05:30" becomes "0530", then (5 * 60 + 30) * 60 = 19800 seconds.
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
    // Conversion to local time may move the day: "2026-04-01T20:00Z" gives 2 April where local
    // time is +05:30.
    return parsed->date();
}

} // namespace tarvello
