// The value rules of the compliance service: stored dates, numbers, GSTINs, posting state
// and the row filter that registers and the register viewer share.
#include "core/database/database_postings.h"
#include "core/utils/number_text.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// ISO 8601, extended or basic form: date, then optionally a time after "T" or a blank
// with fractional seconds, then optionally "Z" or a numeric offset.
const QRegularExpression &isoPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?")));
    return pattern;
}

std::optional<QDateTime> isoDate(const QString &text)
{
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Every field must exist as written: 2024-02-30 or 10:61 is no date, never rolled over.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int millis = m.capturedLength(7) > 0 ? m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt() : 0;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    if (m.capturedLength(8) == 0)
        return QDateTime(day, time);
    int offsetSeconds = 0;
    if (m.capturedLength(9) > 0) {
        offsetSeconds = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
        if (m.captured(9) == QLatin1String("-"))
            offsetSeconds = -offsetSeconds;
    }
    const QDateTime zoned(day, time, offsetSeconds == 0 ? QTimeZone::utc() : QTimeZone(offsetSeconds));
    return zoned.isValid() ? std::optional<QDateTime>(zoned) : std::nullopt;
}

// Day, month and year separated by "/", "." or "-", at local midnight.
std::optional<QDateTime> dayFirstDate(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[/.\\-]"));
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
    const QDate day(numbers[2], numbers[1], numbers[0]);
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(0, 0));
}

} // namespace

QString ComplianceReportsService::_text(const JsonMap &value)
{
    if (value.is_null())
        return {};
    if (value.is_object() || value.is_array())
        return QString::fromStdString(value.dump());
    if (value.is_number_float())
        return numberText(value.get<double>());
    return toQString(value);
}

std::optional<QDateTime> ComplianceReportsService::date(const JsonMap &value)
{
    return date(_text(value));
}

std::optional<QDateTime> ComplianceReportsService::date(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (isoPattern().match(trimmed).hasMatch())
        return isoDate(trimmed);
    return dayFirstDate(trimmed);
}

ComplianceReportsService::Rows ComplianceReportsService::filter(const Rows &rows, const QString &dateKey,
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    const std::string key = dateKey.toStdString();
    Rows kept;
    for (const JsonMap &row : rows) {
        if (!needle.isEmpty() && !(row.is_object() && std::any_of(row.begin(), row.end(), [&](const JsonMap &value) {
                return _text(value).toLower().contains(needle);
            })))
            continue;
        if (from || to) {
            const auto it = row.is_object() ? row.find(key) : row.end();
            const std::optional<QDateTime> when = it == row.end() ? std::nullopt : date(*it);
            if (!when || (from && *when < *from) || (to && *when > *to))
                continue;
        }
        kept.push_back(row);
    }
    return kept;
}

bool ComplianceReportsService::posted(const JsonMap &row)
{
    if (!row.is_object())
        return false;
    const auto status = row.find("status");
    if (status == row.end() || status->is_null())
        return false;
    if (!db::isPostedStatus(_text(*status).trimmed().toLower()))
        return false;
    const auto deletedAt = row.find("deleted_at");
    return deletedAt == row.end() || _text(*deletedAt).isEmpty();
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
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]")));
    return pattern.match(text).hasMatch();
}

} // namespace tarvello
