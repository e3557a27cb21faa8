// The value rules of the compliance service: stored dates, numbers, GSTINs, posting state
// and the row filter that registers and the register viewer share.
#include "core/database/database_postings.h"
#include "core/utils/number_text.h"
#include "features/reports/services/compliance_register_support.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvello {

namespace {

// ISO 8601, extended or basic form: date, then optionally a time after "T" or a blank
// with fractional seconds, then optionally "Z" or a numeric offset.
const QRegularExpression &isoPattern()
{
    // The groups are read by number in isoDate: 1 to 3 are year, month and day, 4 to 7 hour,
    // minute, second and fraction, 8 the whole zone suffix, 9 to 11 the sign, hours and minutes of
    // its offset. Adding a capturing group shifts them. The zone sits inside the time group, so a
    // date without a time cannot carry one.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?")));
    return pattern;
}

// A stored date as written: its calendar day and time, and its zone when it names one.
struct StoredDate
{
    QDate day;
    QTime time;
    std::optional<QTimeZone> zone;
};

std::optional<StoredDate> isoDate(const QRegularExpressionMatch &m)
{
    // Every field must exist as written: 2024-02-30 or 10:61 is no date, never rolled over.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is cut to milliseconds, not rounded: "5" is padded to 500, and "123987" becomes
    // 123.
    const int millis = m.capturedLength(7) > 0 ? m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt() : 0;
    // A group that did not take part reads as 0, so a bare date means midnight and "T10" means
    // 10:00.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    if (m.capturedLength(8) == 0)
        return StoredDate { day, time, std::nullopt };
    int offsetSeconds = 0;
    // With "Z" group 9 is empty and the offset stays 0. "+05:30" gives (5 * 60 + 30) * 60 = 19800
    // seconds, and "-05:30" the same below zero.
    if (m.capturedLength(9) > 0) {
        offsetSeconds = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
        if (m.captured(9) == QLatin1String("-"))
            offsetSeconds = -offsetSeconds;
    }
    const QTimeZone zone = offsetSeconds == 0 ? QTimeZone::utc() : QTimeZone(offsetSeconds);
    // An offset beyond what QTimeZone accepts, such as +99:00, makes the whole text no date.
    if (!zone.isValid())
        return std::nullopt;
    return StoredDate { day, time, zone };
}

// Day, month and year separated by "/", "." or "-", at local midnight.
std::optional<StoredDate> dayFirstDate(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[/.\\-]"));
    // toInt alone would also take a sign or surrounding blanks, so "+5/1/2024" is refused by this
    // pattern.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    const QStringList parts = text.split(separators);
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok);
        if (!ok || !digits.match(parts.at(i)).hasMatch())
            return std::nullopt;
    }
    // The parts are day, month, year, so "1/2/2024" is 1 February 2024.
    const QDate day(numbers[2], numbers[1], numbers[0]);
    if (!day.isValid())
        return std::nullopt;
    return StoredDate { day, QTime(0, 0), std::nullopt };
}

std::optional<StoredDate> storedDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch iso = isoPattern().match(trimmed);
    // The ISO form decides alone once it matches: 2024-02-30 ends as no date and is not tried
    // again as day first.
    return iso.hasMatch() ? isoDate(iso) : dayFirstDate(trimmed);
}

// Local wall-clock milliseconds, which order local date-times without asking the time zone
// database for every value (only a zoned date is converted to local time).
qint64 wallClock(const QDate &day, const QTime &time)
{
    // A day spans 86400000 units, so 23:59:59.999 lies exactly one below the next midnight and
    // keys compare across days. The Julian day is 64-bit, which keeps the product from overflowing
    // an int.
    return day.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
}

qint64 wallClock(const QDateTime &when)
{
    if (when.timeSpec() == Qt::LocalTime)
        return wallClock(when.date(), when.time());
    const QDateTime local = when.toLocalTime();
    return wallClock(local.date(), local.time());
}

// The instant of a date written with a zone; nothing when that zone has no such time.
std::optional<QDateTime> zonedDateTime(const StoredDate &stored)
{
    const QDateTime zoned(stored.day, stored.time, *stored.zone);
    return zoned.isValid() ? std::optional<QDateTime>(zoned) : std::nullopt;
}

// Zoned and unzoned texts end on the same local scale and can be compared. With local time at
// +05:30, "2024-01-31T20:00Z" gets the key of 1 February 01:30, so it counts in February.
std::optional<qint64> storedDateKey(const QString &text)
{
    const std::optional<StoredDate> stored = storedDate(text);
    if (!stored)
        return std::nullopt;
    if (!stored->zone)
        return wallClock(stored->day, stored->time);
    const std::optional<QDateTime> zoned = zonedDateTime(*stored);
    return zoned ? std::optional<qint64>(wallClock(*zoned)) : std::nullopt;
}

} // namespace

QString ComplianceReportsService::_text(const JsonMap &value)
{
    return compliance::storedText(value);
}

std::optional<QDateTime> ComplianceReportsService::date(const JsonMap &value)
{
    return date(_text(value));
}

std::optional<QDateTime> ComplianceReportsService::date(const QString &text)
{
    const std::optional<StoredDate> stored = storedDate(text);
    if (!stored)
        return std::nullopt;
    if (!stored->zone)
        return QDateTime(stored->day, stored->time);
    return zonedDateTime(*stored);
}

namespace {

// Whether a row's date under `key` lies within the bounds, as `filter` decides it.
class PeriodTest
{
public:
    // An open side takes the extreme of qint64, so `within` needs no separate case for it. Both
    // bounds are inclusive.
    PeriodTest(const std::string &key, const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
        : _key(key)
        , _bounded(from || to)
        , _lower(from ? wallClock(*from) : std::numeric_limits<qint64>::min())
        , _upper(to ? wallClock(*to) : std::numeric_limits<qint64>::max())
    { }

    bool bounded() const { return _bounded; }

    // A row that is not an object, or lacks the key, has no date.
    std::optional<qint64> dateOf(const JsonMap &row) const
    {
        const auto it = row.is_object() ? row.find(_key) : row.end();
        return it == row.end() ? std::nullopt : compliance::dateKey(*it);
    }

    // Without bounds even undated rows pass; with one bound or two, a row whose date cannot be
    // read is left out.
    bool within(const std::optional<qint64> &when) const
    {
        return !_bounded || (when && *when >= _lower && *when <= _upper);
    }

    // The date is parsed only when there is a bound to test it against.
    bool passes(const JsonMap &row) const { return !_bounded || within(dateOf(row)); }

private:
    std::string _key;
    bool _bounded;
    qint64 _lower;
    qint64 _upper;
};

} // namespace

ComplianceReportsService::Rows ComplianceReportsService::filter(const Rows &rows, const QString &dateKey,
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    const PeriodTest period(dateKey.toStdString(), from, to);
    Rows kept;
    for (const JsonMap &row : rows) {
        // A blank query matches every row. Otherwise one value must contain it, ignoring case;
        // numbers and nested lists are searched in their text form, while the row's own keys are
        // not searched.
        if (!needle.isEmpty() && !(row.is_object() && std::any_of(row.begin(), row.end(), [&](const JsonMap &value) {
                return _text(value).toLower().contains(needle);
            })))
            continue;
        if (period.passes(row))
            kept.push_back(row);
    }
    return kept;
}

bool ComplianceReportsService::posted(const JsonMap &row)
{
    if (!row.is_object())
        return false;
    // A missing or null status means not posted, whereas a missing or null deletion mark means not
    // deleted.
    const auto status = row.find("status");
    const auto deletedAt = row.find("deleted_at");
    return _posted(status == row.end() || status->is_null() ? std::nullopt : std::optional<QString>(_text(*status)),
        deletedAt == row.end() ? QString() : _text(*deletedAt));
}

bool ComplianceReportsService::_posted(const std::optional<QString> &status, const QString &deletedAt)
{
    // The status is trimmed and lowercased before the test, but the deletion mark is not: even a
    // single blank counts as deleted.
    return status && db::isPostedStatus(status->trimmed().toLower()) && deletedAt.isEmpty();
}

bool ComplianceReportsService::_posted(const QVariant &status, const QVariant &deletedAt)
{
    // Numbers never read as draft, cancelled or empty, so their text form does not matter.
    return _posted(status.isNull() ? std::nullopt : std::optional<QString>(status.toString()),
        deletedAt.isNull() ? QString() : deletedAt.toString());
}

double ComplianceReportsService::number(const JsonMap &value)
{
    if (value.is_number())
        return value.get<double>();
    bool ok = false;
    const double parsed = _text(value).toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

bool ComplianceReportsService::validGstin(const QString &text)
{
    // Only the 15-character shape is tested, in capitals, so callers trim and uppercase the text
    // first, as the sales pass does.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]")));
    return pattern.match(text).hasMatch();
}

namespace compliance {

QString storedText(const JsonMap &value)
{
    if (value.is_null())
        return {};
    if (value.is_object() || value.is_array())
        return QString::fromStdString(value.dump());
    // Whole numbers are not floats here and go on to toQString.
    if (value.is_number_float())
        return numberText(value.get<double>());
    return toQString(value);
}

std::optional<qint64> dateKey(const JsonMap &value)
{
    return storedDateKey(storedText(value));
}

// Gives the day as written, without conversion to local time, so it can differ from the day
// `dateKey` orders by: "2024-01-31T20:00Z" stays 31 January in every zone.
std::optional<QDate> storedDay(const JsonMap &value)
{
    const std::optional<StoredDate> stored = storedDate(storedText(value));
    if (!stored || (stored->zone && !zonedDateTime(*stored)))
        return std::nullopt;
    return stored->day;
}

void orderWithin(Rows &rows, const char *key, DateOrder order, const std::optional<QDateTime> &from,
    const std::optional<QDateTime> &to)
{
    // Each date is read once, for the bounds and for the order.
    const PeriodTest period(key, from, to);
    // Pairs of key and row index are sorted instead of the JSON rows themselves.
    std::vector<std::pair<std::optional<qint64>, size_t>> kept;
    kept.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::optional<qint64> when = period.dateOf(rows[i]);
        if (period.within(when))
            kept.emplace_back(when, i);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const auto &left, const auto &right) {
        // Undated rows go last in both directions, and two undated rows compare as equal. Newest
        // first, the keys none, 20, 10, 20 give the row order 1, 3, 2, 0, with equal dates in
        // their incoming order.
        if (!left.first || !right.first)
            return left.first.has_value() && !right.first.has_value();
        return order == DateOrder::NewestFirst ? *left.first > *right.first : *left.first < *right.first;
    });
    Rows ordered;
    ordered.reserve(kept.size());
    // Each index occurs once, so no row is moved from twice.
    for (const auto &entry : kept)
        ordered.push_back(std::move(rows[entry.second]));
    rows = std::move(ordered);
}

} // namespace compliance

} // namespace tarvello
