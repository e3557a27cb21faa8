// The reader of a reviewed supplier statement: the working file of inward supplies the
// owner imports to match the purchase books against, in CSV or JSON.
#include "core/database/database_errors.h"
#include "features/reports/services/compliance_export.h"

#include <QtCore/QStringDecoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace tarvello {

namespace {

[[noreturn]] void refuseStatement(const char *message)
{
    throw DatabaseFormatError(QString::fromUtf8(message));
}

bool endsWithIgnoringCase(const QString &name, const char *suffix)
{
    return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The bytes as UTF-8 text, without the first byte-order mark. Malformed bytes fail.
std::string_view statementText(const QByteArray &bytes)
{
    // Decoding is only the validity check: the readers below work on the UTF-8 bytes,
    // since every character they act on is ASCII and never part of a longer sequence.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        refuseStatement("Statement file is not valid UTF-8 text.");
    Q_UNUSED(decoded);
    return { bytes.constData(), static_cast<std::size_t>(bytes.size()) };
}

ComplianceReportExport::Rows jsonStatement(std::string_view text)
{
    JsonMap document;
    try {
        document = JsonMap::parse(text.begin(), text.end());
    } catch (const JsonMap::parse_error &error) {
        throw DatabaseFormatError(QString::fromUtf8(error.what()));
    }
    JsonMap *records = &document;
    if (document.is_object()) {
        const auto found = document.find("records");
        records = found == document.end() ? nullptr : &found.value();
    }
    if (!records || !records->is_array())
        refuseStatement("Use the reviewed statement template: a records array is required.");
    ComplianceReportExport::Rows rows;
    rows.reserve(records->size());
    for (JsonMap &record : *records) {
        if (!record.is_object())
            refuseStatement("Use the reviewed statement template: a records array is required.");
        rows.push_back(std::move(record));
    }
    return rows;
}

bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text without white space around it; text beyond ASCII is trimmed as Unicode text.
std::string trimmedCell(std::string_view cell)
{
    const bool ascii
        = std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())).trimmed().toStdString();
    while (!cell.empty() && isAsciiBlank(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && isAsciiBlank(cell.back()))
        cell.remove_suffix(1);
    return std::string(cell);
}

// An amount cell: a whole number, else a floating-point number, else null.
JsonMap amountCell(std::string_view cell)
{
    const std::string text = trimmedCell(cell);
    std::string_view digits = text;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    const char *const begin = digits.data();
    const char *const end = begin + digits.size();
    if (digits.empty())
        return nullptr;
    std::int64_t whole = 0;
    if (const auto [ptr, error] = std::from_chars(begin, end, whole); error == std::errc() && ptr == end)
        return whole;
    double number = 0;
    if (const auto [ptr, error] = std::from_chars(begin, end, number); error == std::errc() && ptr == end)
        return number;
    return nullptr;
}

// Splits CSV text into records of cells in one pass with a quoting flag: a double quote
// anywhere in an unquoted cell opens quoting and is not copied; inside, two double quotes
// are one and any other double quote closes it. An unquoted comma ends the cell; an
// unquoted line feed, carriage return or CR LF ends the record. A record counts only when
// one of its cells holds a character. `take` receives each counted record.
template<typename Take> void splitCsv(std::string_view text, Take take)
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    bool filled = false; // a cell of the record holds a character
    const auto endRecord = [&] {
        if (filled)
            take(cells);
        cells.assign(1, std::string());
        filled = false;
    };
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (quoted) {
            // Copy up to the next double quote in one step.
            const std::size_t quote = text.find('"', i);
            if (quote == std::string_view::npos) {
                cells.back().append(text.substr(i));
                filled = true;
                i = size;
                break;
            }
            if (quote > i) {
                cells.back().append(text.substr(i, quote - i));
                filled = true;
            }
            if (quote + 1 < size && text[quote + 1] == '"') {
                cells.back() += '"';
                filled = true;
                i = quote + 2;
            } else {
                quoted = false;
                i = quote + 1;
            }
            continue;
        }
        // Copy the run of plain characters in one step.
        std::size_t run = i;
        while (run < size && text[run] != '"' && text[run] != ',' && text[run] != '\n' && text[run] != '\r')
            ++run;
        if (run > i) {
            cells.back().append(text.substr(i, run - i));
            filled = true;
            i = run;
            continue;
        }
        const char c = text[i++];
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            if (c == '\r' && i < size && text[i] == '\n')
                ++i;
            endRecord();
        }
    }
    if (quoted)
        refuseStatement("Unclosed CSV quote.");
    endRecord();
}

// Records with one key per distinct header name, in the order the names first appear; a
// repeated name takes the later cell.
class StatementColumns final
{
public:
    explicit StatementColumns(const std::vector<std::string> &header)
    {
        for (std::size_t at = 0; at < header.size(); ++at) {
            const std::string name = QString::fromStdString(header[at]).trimmed().toStdString();
            const auto known = std::find(_names.begin(), _names.end(), name);
            if (known != _names.end()) {
                _positions[static_cast<std::size_t>(known - _names.begin())] = at;
                continue;
            }
            _names.push_back(name);
            _positions.push_back(at);
            _amount.push_back(name == "taxable_value" || name == "total_tax");
        }
    }

    JsonMap record(const std::vector<std::string> &cells) const
    {
        JsonMap row = JsonMap::object();
        auto &fields = row.get_ref<JsonMap::object_t &>();
        fields.reserve(_names.size());
        static const std::string kEmpty;
        for (std::size_t k = 0; k < _names.size(); ++k) {
            const std::string &cell = _positions[k] < cells.size() ? cells[_positions[k]] : kEmpty;
            fields.emplace_back(_names[k], _amount[k] ? amountCell(cell) : JsonMap(cell));
        }
        return row;
    }

private:
    std::vector<std::string> _names;
    std::vector<std::size_t> _positions; // the cell each name takes its value from
    std::vector<bool> _amount;
};

ComplianceReportExport::Rows csvStatement(std::string_view text)
{
    std::optional<StatementColumns> columns;
    ComplianceReportExport::Rows rows;
    splitCsv(text, [&](const std::vector<std::string> &cells) {
        if (!columns)
            columns.emplace(cells);
        else
            rows.push_back(columns->record(cells));
    });
    if (rows.empty())
        refuseStatement("CSV header and records are required.");
    return rows;
}

} // namespace

ComplianceReportExport::Rows ComplianceReportExport::parseStatement(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.size() > kStatementByteLimit)
        refuseStatement("Statement file is too large (limit 10 MB).");
    std::string_view text = statementText(bytes);
    static constexpr std::string_view kByteOrderMark("\xEF\xBB\xBF");
    std::string withoutMark;
    if (const std::size_t mark = text.find(kByteOrderMark); mark == 0) {
        text.remove_prefix(kByteOrderMark.size());
    } else if (mark != std::string_view::npos) {
        withoutMark.reserve(text.size());
        withoutMark.append(text.substr(0, mark)).append(text.substr(mark + kByteOrderMark.size()));
        text = withoutMark;
    }
    if (endsWithIgnoringCase(fileName, ".json"))
        return jsonStatement(text);
    if (endsWithIgnoringCase(fileName, ".csv"))
        return csvStatement(text);
    refuseStatement("Select a JSON or CSV working statement.");
}

} // namespace tarvello
