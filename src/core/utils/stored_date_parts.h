// The date form this program stores, read by hand: lists of thousands of records read two
// or three of these each, and the general reader is slow.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QTime>

#include <optional>
#include <utility>

namespace tarvello {

// The date and time of "2026-04-01", "2026-04-01T09:05", …:07 and …:07.042 (up to nine
// fraction digits; 'T' or a space; no zone). Nothing when the text has another shape, so
// the caller goes to the general reader; an empty inner value when it has the shape but
// names no real day or time.
std::optional<std::optional<std::pair<QDate, QTime>>> storedDateParts(const QString &text);

} // namespace tarvello
