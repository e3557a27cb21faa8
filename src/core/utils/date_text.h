// ISO-8601 local date and time text, the form every stored date takes, and the English
// form dates are shown in.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// "2026-04-01T09:05:07.000": local time, milliseconds always present, no zone.
QString isoDateTimeText(const QDateTime &local);

// "2026-04-01".
QString isoDateText(const QDate &date);

// A date as the screens and documents show it, in English whatever the system's locale:
// "dd MMM yyyy" gives "05 Jan 2025".
QString englishDateText(const QDate &date, QStringView pattern = u"dd MMM yyyy");
QString englishDateTimeText(const QDateTime &when, QStringView pattern);

// Reads "yyyy-MM-dd", "yyyy-MM-ddTHH:mm[:ss[.fff…]]" (or a space instead of T),
// with an optional trailing "Z" or offset, which is converted to local time.
// Dates that do not exist (2026-02-30, month 13) read as nothing.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// The calendar date of an ISO text (the local date for zoned text), or nothing.
std::optional<QDate> parseIsoDate(const QString &text);

} // namespace tarvello
