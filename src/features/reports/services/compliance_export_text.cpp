// The shared helpers of the register files, and the CSV and JSON writers.
#include "features/reports/services/compliance_export.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/reports/services/compliance_export_support.h"

#include <QtCore/QChar>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace tarvello {

namespace compliance_export {

namespace {

// Turns rows of JSON values into cell text, and writes whole registers as CSV or JSON bytes. For
// CSV, a first walk over the rows fixes the column order, then each row is lined up with it, so a
// field a row lacks still takes its place as an empty cell. One switch on the stored type gives
// the cell text, and the apostrophe against formulas is added in front of it for text values
// alone. JSON goes another way: rows keep their own keys and types, without guard or filled
// columns, and a value JSON cannot hold raises an error. The helpers append to the caller's buffer
// and keep no state between calls.
template<typename Number> void appendNumber(std::string &out, Number number)
{
    // Large enough for every type passed in: a 64-bit integer needs at most 20 characters and the
    // shortest form of a double at most 24, so the error code is not read.
    char digits[40];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out.append(digits, end);
}

} // namespace

// The set answers whether a key was met before, while the vector keeps the order of first meeting:
// rows with keys a, b and then b, c give a, b, c.
std::vector<std::string> columnKeys(const std::vector<JsonMap> &rows)
{
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    for (const JsonMap &row : rows) {
        if (!row.is_object())
            continue;
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (seen.insert(it.key()).second)
                keys.push_back(it.key());
        }
    }
    return keys;
}

// Appends and never clears, so a caller that reuses a buffer must empty it first. The stored type
// decides, not the value: integer 7 gives "7" and floating-point 7 gives "7.0".
void appendCellText(std::string &out, const JsonMap &value)
{
    switch (value.type()) {
    case JsonMap::value_t::null:
        return;
    case JsonMap::value_t::string:
        out += value.get_ref<const std::string &>();
        return;
    case JsonMap::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case JsonMap::value_t::number_integer:
        appendNumber(out, value.get<std::int64_t>());
        return;
    // Kept apart from the signed case, because a value above the signed 64-bit maximum would come
    // out negative if read as signed.
    case JsonMap::value_t::number_unsigned:
        appendNumber(out, value.get<std::uint64_t>());
        return;
    case JsonMap::value_t::number_float: {
        const double number = value.get<double>();
        if (std::isnan(number)) {
            out += "NaN";
        } else if (std::isinf(number)) {
            out += number > 0 ? "Infinity" : "-Infinity";
        } else {
            // The shortest form that reads back to the same value; a whole number keeps
            // ".0" so that it still reads as floating point.
            const std::size_t start = out.size();
            appendNumber(out, number);
            // The search begins at `start`, so a dot or an "e" in text already in the buffer does
            // not count. A result such as "1e+22" has its "e" and gets no ".0".
            if (out.find_first_of(".e", start) == std::string::npos)
                out += ".0";
        }
        return;
    }
    default:
        // Maps and lists as their compact JSON text; text that is not UTF-8 is mended
        // rather than failing the whole file.
        out += value.dump(-1, ' ', false, JsonMap::error_handler_t::replace);
        return;
    }
}

// With columns a, b, c and a row holding a and c, a matches at once, b is looked up and not found
// while `next` stays on c, and c then matches without a lookup. The pointers lead into `row` and
// hold as long as it is neither changed nor destroyed.
void rowValues(const JsonMap &row, const std::vector<std::string> &columns, std::vector<const JsonMap *> &values)
{
    values.assign(columns.size(), nullptr);
    if (!row.is_object())
        return;
    auto next = row.begin();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (next != row.end() && next.key() == columns[i]) {
            values[i] = &next.value();
            ++next;
            continue;
        }
        const auto found = row.find(columns[i]);
        if (found != row.end()) {
            values[i] = &found.value();
            // Resumes the walk behind the key just found, so one key out of order does not force
            // lookups for the rest of the row.
            next = std::next(found);
        }
    }
}

QString exportTimestamp()
{
    return platform::clock().now().toString(Qt::ISODateWithMs);
}

} // namespace compliance_export

namespace {

// Whether text opens, after any white space, with a character that makes a spreadsheet
// read the cell as a formula (or a tab or carriage return, which some programs strip
// before doing so).
bool readsAsFormula(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Tab and carriage return are tested here, before white space is skipped, because they
        // count as triggers themselves. "  =1" is caught after two spaces, while "A-1" is not,
        // since its first character settles the matter.
        if (byte == '=' || byte == '+' || byte == '@' || byte == '-' || byte == '\t' || byte == '\r')
            return true;
        if (byte < 0x80) {
            if (byte == ' ' || byte == '\n' || byte == '\v' || byte == '\f') {
                ++i;
                continue;
            }
            return false;
        }
        // A character beyond ASCII: decode it and go on while it is white space.
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // The limit keeps a character cut short at the end of the text from being read past it.
        const QString decoded = QString::fromUtf8(text.data() + i, qMin<qsizetype>(length, text.size() - i));
        const char32_t code = decoded.isEmpty() ? 0 : decoded.toUcs4().value(0);
        if (!(QChar::isSpace(code) || code == 0xFEFF))
            return false;
        i += static_cast<std::size_t>(length);
    }
    return false;
}

// The type test comes first, so the number -5 stays "-5" while the text "-5" becomes "'-5".
void appendSafeText(std::string &out, const JsonMap &value)
{
    if (value.is_string() && readsAsFormula(value.get_ref<const std::string &>()))
        out += '\'';
    compliance_export::appendCellText(out, value);
}

void appendQuotesDoubled(QByteArray &out, const char *data, std::size_t size)
{
    // Copies whole runs up to and including each double quote, then adds a second one: a"b goes
    // out as a"" and then b. When nothing is left, `start` equals `size` and memchr is not called.
    std::size_t start = 0;
    while (const void *found = start < size ? std::memchr(data + start, '"', size - start) : nullptr) {
        const std::size_t quote = static_cast<std::size_t>(static_cast<const char *>(found) - data);
        out.append(data + start, static_cast<qsizetype>(quote + 1 - start));
        out.append('"');
        start = quote + 1;
    }
    out.append(data + start, static_cast<qsizetype>(size - start));
}

// A quoted cell: a double quote, the safe text with its double quotes doubled, a double
// quote. The file is built in one buffer: a second copy of a large register costs as
// much as writing it.
void appendQuoted(QByteArray &out, const JsonMap &value, std::string &scratch)
{
    out.append('"');
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (readsAsFormula(text))
            out.append('\'');
        appendQuotesDoubled(out, text.data(), text.size());
    } else {
        // Values other than text are formatted into `scratch` first, because lists and maps
        // contain double quotes of their own that must be doubled. Reusing it from cell to cell
        // saves an allocation each time.
        scratch.clear();
        compliance_export::appendCellText(scratch, value);
        appendQuotesDoubled(out, scratch.data(), scratch.size());
    }
    out.append('"');
}

// Whether `value` (and everything in it) can be written as JSON text.
bool finiteThroughout(const JsonMap &value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    // Walks into maps and lists, so a number nested at any depth is found.
    if (value.is_structured()) {
        for (const JsonMap &item : value) {
            if (!finiteThroughout(item))
                return false;
        }
    }
    return true;
}

} // namespace

QString ComplianceReportExport::workingRecordsNotice()
{
    return QStringLiteral(
        "Working records only. Missing identity, classification and ITC eligibility require review. JSON is not "
        "GSTN upload JSON; no return has been filed.");
}

QStringList ComplianceReportExport::columns(const Rows &rows)
{
    QStringList names;
    for (const std::string &key : compliance_export::columnKeys(rows))
        names.append(QString::fromStdString(key));
    return names;
}

QString ComplianceReportExport::cell(const JsonMap &value)
{
    std::string text;
    compliance_export::appendCellText(text, value);
    return QString::fromStdString(text);
}

QString ComplianceReportExport::safeText(const JsonMap &value)
{
    std::string text;
    appendSafeText(text, value);
    return QString::fromStdString(text);
}

QString ComplianceReportExport::printable(const QString &text)
{
    QString result = text;
    result.replace(QChar(0x20B9), QStringLiteral("INR "));
    result.replace(QChar(0x2014), QLatin1Char('-'));
    result.replace(QChar(0x2013), QLatin1Char('-'));
    result.replace(QChar(0x00B7), QLatin1Char('/'));
    return result;
}

QByteArray ComplianceReportExport::csv(const Rows &rows)
{
    const std::vector<std::string> columns = compliance_export::columnKeys(rows);
    QByteArray out("\xEF\xBB\xBF");
    // A rough guess of 12 bytes a cell: 100 rows of 10 columns reserve 64 + 100 * 122 = 12264
    // bytes. Longer cells just make the buffer grow.
    out.reserve(static_cast<qsizetype>(64 + rows.size() * (columns.size() * 12 + 2)));
    std::string scratch;
    if (!rows.empty()) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out.append(',');
            // Column names take the same path as values, so a name opening with "=" gets the
            // apostrophe too.
            appendQuoted(out, JsonMap(columns[i]), scratch);
        }
    }
    std::vector<const JsonMap *> values;
    // A null value stands in for a field the row lacks; it is written as "" and keeps the later
    // cells under their own columns.
    const JsonMap absent;
    for (const JsonMap &row : rows) {
        // The line break goes before each record, not after it, which leaves none at the end of
        // the file.
        out.append("\r\n");
        compliance_export::rowValues(row, columns, values);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                out.append(',');
            appendQuoted(out, values[i] ? *values[i] : absent, scratch);
        }
    }
    return out;
}

QByteArray ComplianceReportExport::json(
    const QString &period, const QString &reportId, const Rows &rows, const QString &shopId)
{
    JsonMap document = JsonMap::object();
    document["format"] = "tarvello-working-register/v1";
    document["report_id"] = reportId.toStdString();
    document["shop_id"] = shopId.toStdString();
    document["period"] = period.toStdString();
    document["generated_at"] = compliance_export::exportTimestamp().toStdString();
    document["notice"] = workingRecordsNotice().toStdString();
    document["record_count"] = rows.size();
    JsonMap records = JsonMap::array();
    for (const JsonMap &row : rows) {
        // Checked by hand because dump() does not fail on NaN or infinity: it writes null, and the
        // number would be lost without a word.
        if (!finiteThroughout(row))
            throw ComplianceExportError("A record holds a number that JSON cannot hold (NaN or infinity).");
        records.push_back(row);
    }
    document["records"] = std::move(records);
    try {
        // By default dump() throws on text that is not UTF-8, where appendCellText has it replaced
        // inside maps and lists; here the whole document fails instead.
        const std::string text = document.dump(2);
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const nlohmann::json::exception &) {
        throw ComplianceExportError("A record holds text that is not valid UTF-8.");
    }
}

} // namespace tarvello
