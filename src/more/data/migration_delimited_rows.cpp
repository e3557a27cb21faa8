// A streamed delimited file's rows: their record maps and the JSON texts the store writes.
#include "more/data/migration_delimited_rows.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace tarvello {

namespace {

using RowMapStorage = JsonMap::object_t::Container;

// The insertion-ordered storage of a JSON object: appending to it skips the ordered map's key
// search; callers append only keys they know to be new.
RowMapStorage &rowMapStorage(JsonMap &object)
{
    // The ordered object type derives from its vector of pairs, so the cast reaches that vector
    // without a copy. get_ref throws if the JSON value is not an object.
    return static_cast<RowMapStorage &>(object.get_ref<JsonMap::object_t &>());
}

// An empty object with room for `size` keys (its storage holds pairs with a const key, so
// growing it would copy every value already held).
JsonMap reservedRowMap(std::size_t size)
{
    JsonMap object = JsonMap::object();
    rowMapStorage(object).reserve(size);
    return object;
}

void appendIntegerText(std::string &out, qint64 value)
{
    // The longest qint64, -9223372036854775808, takes 20 characters, so 24 hold every value.
    // to_chars writes no closing null, which is why its end pointer bounds the append.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

constexpr char kLowerHexDigits[] = "0123456789abcdef";

} // namespace

// Copies runs of plain bytes in one go and breaks off where a byte needs escaping: for a"b it
// appends a, then the escaped quote, then b. Bytes from 0x80 up pass unchecked, so the caller must
// supply valid UTF-8.
void appendJsonStringText(std::string &out, std::string_view utf8)
{
    out.push_back('"');
    const char *const begin = utf8.data();
    const std::size_t size = utf8.size();
    std::size_t plain = 0; // start of the bytes not yet appended
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(begin[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(begin + plain, i - plain);
        plain = i + 1;
        out.push_back('\\');
        switch (byte) {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case '\b':
            out.push_back('b');
            break;
        case '\t':
            out.push_back('t');
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\f':
            out.push_back('f');
            break;
        case '\r':
            out.push_back('r');
            break;
        default:
            out.append("u00", 3);
            out.push_back(kLowerHexDigits[byte >> 4]);
            out.push_back(kLowerHexDigits[byte & 0xF]);
            break;
        }
    }
    out.append(begin + plain, size - plain);
    out.push_back('"');
}

// Must run once sourcePath and headers are set and before a row's text is made, since the kept
// texts do not follow later changes to those fields. Clearing them first lets it run again without
// doubling the keys.
void MigrationDelimitedLayout::prepare()
{
    JsonMap headerList = JsonMap::array();
    headerKeyTexts.clear();
    headerKeyTexts.reserve(headers.size());
    for (const std::string &header : headers) {
        headerList.push_back(header);
        std::string key;
        appendJsonStringText(key, header);
        key.push_back(':');
        headerKeyTexts.push_back(std::move(key));
    }
    // An indent of -1 gives the compact form, and the replace handler makes dump substitute a
    // replacement character for invalid UTF-8 instead of throwing.
    headerListText = headerList.dump(-1, ' ', false, JsonMap::error_handler_t::replace);
    sourcePathText.clear();
    appendJsonStringText(sourcePathText, sourcePath);
}

// Cells ab, an empty one and c have the ends 2, 2 and 3, so cell 1 starts at 2 with length 0. The
// index is not checked, and the view holds only until the chunk's text next changes.
std::string_view MigrationDelimitedRowChunk::cell(std::size_t cellIndex) const
{
    const std::size_t begin = cellIndex == 0 ? 0 : _cellEnds[cellIndex - 1];
    return std::string_view(_text).substr(begin, _cellEnds[cellIndex] - begin);
}

void MigrationDelimitedRowChunk::dropCellsFrom(std::size_t cellIndex)
{
    // The text is cut first because its new length is read from an end that must still be there.
    // This also removes the bytes of a cell not yet closed by endCell().
    _text.resize(cellIndex == 0 ? 0 : _cellEnds[cellIndex - 1]);
    _cellEnds.resize(cellIndex);
}

// Rows point into the cell ends and those into the text, so the three are emptied together. The
// layout stays set for the next rows.
void MigrationDelimitedRowChunk::clear()
{
    _rows.clear();
    _text.clear();
    _cellEnds.clear();
}

JsonMap MigrationDelimitedRowChunk::extraColumnsOf(const Row &row) const
{
    const std::size_t headerCount = _layout->headers.size();
    JsonMap extra = JsonMap::array();
    auto &storage = extra.get_ref<JsonMap::array_t &>();
    // Taking the smaller count away keeps the unsigned subtraction from wrapping: 3 cells under 5
    // headers reserve 0, while 7 cells under 5 headers reserve 2.
    storage.reserve(row.cellCount - qMin(row.cellCount, headerCount) + (row.folded ? 1 : 0));
    for (std::size_t c = headerCount; c < row.cellCount; ++c)
        storage.emplace_back(std::string(cell(row.firstCell + c)));
    // The folded text is not part of cellCount, so it sits at the index just past the row's kept
    // cells and becomes the last entry.
    if (row.folded)
        storage.emplace_back(std::string(cell(row.firstCell + row.cellCount)));
    return extra;
}

// The values in header order (null for a missing field), then the extra fields.
JsonMap MigrationDelimitedRowChunk::valuesOf(const Row &row) const
{
    const std::vector<std::string> &headers = _layout->headers;
    const bool hasExtra = hasExtraColumns(row);
    JsonMap values = reservedRowMap(headers.size() + (hasExtra ? 1 : 0));
    RowMapStorage &storage = rowMapStorage(values);
    // Header names are distinct, so each can be appended without a key search, and entry h of the
    // storage belongs to header h.
    for (std::size_t h = 0; h < headers.size(); ++h)
        storage.emplace_back(
            headers[h], h < row.cellCount ? JsonMap(std::string(cell(row.firstCell + h))) : JsonMap(nullptr));
    if (hasExtra) {
        JsonMap extra = extraColumnsOf(row);
        // Entries stand in header order, so the header's index is also the index of the entry
        // whose value the list replaces.
        if (_layout->extraColumnsHeader)
            storage[*_layout->extraColumnsHeader].second = std::move(extra);
        else
            storage.emplace_back("_extra_columns", std::move(extra));
    }
    return values;
}

MigrationStagedRecord MigrationDelimitedRowChunk::record(std::size_t i) const
{
    const Row &r = _rows[i];
    JsonMap values = valuesOf(r);
    JsonMap raw = reservedRowMap(4);
    RowMapStorage &rawStorage = rowMapStorage(raw);
    rawStorage.emplace_back("source_path", _layout->sourcePath);
    rawStorage.emplace_back("source_row_index", r.index);
    rawStorage.emplace_back("physical_line_end", r.lastLine);
    // Copied here because the same map is moved into the normalized part below; moving it at this
    // point would leave that part empty.
    rawStorage.emplace_back("columns", values);
    JsonMap normalized = reservedRowMap(5);
    RowMapStorage &normalizedStorage = rowMapStorage(normalized);
    normalizedStorage.emplace_back("source_format", "delimited-text");
    JsonMap columnNames = JsonMap::array();
    for (const std::string &header : _layout->headers)
        columnNames.push_back(header);
    normalizedStorage.emplace_back("column_names", std::move(columnNames));
    normalizedStorage.emplace_back("values", std::move(values));
    normalizedStorage.emplace_back("mapping_confidence", "unmapped");
    normalizedStorage.emplace_back("requires_schema_review", true);
    const std::string number = std::to_string(r.index);
    MigrationStagedRecord record = reservedRowMap(4);
    RowMapStorage &recordStorage = rowMapStorage(record);
    recordStorage.emplace_back("source_key", "row:" + number);
    recordStorage.emplace_back("source_locator", "csv-row:" + number);
    recordStorage.emplace_back("raw", std::move(raw));
    recordStorage.emplace_back("normalized", std::move(normalized));
    return record;
}

// Writes the JSON that valuesOf would give for the row without building a map, so the two must
// change together. With headers a and b, the cells 1, 2 and 3 give
// {"a":"1","b":"2","_extra_columns":["3"]}.
void MigrationDelimitedRowChunk::appendValuesText(const Row &row, std::string &out) const
{
    const MigrationDelimitedLayout &layout = *_layout;
    const std::size_t headerCount = layout.headers.size();
    const bool hasExtra = hasExtraColumns(row);
    const auto appendExtra = [&] {
        out.push_back('[');
        bool first = true;
        const auto item = [&](std::string_view text) {
            if (!first)
                out.push_back(',');
            first = false;
            appendJsonStringText(out, text);
        };
        for (std::size_t c = headerCount; c < row.cellCount; ++c)
            item(cell(row.firstCell + c));
        if (row.folded)
            item(cell(row.firstCell + row.cellCount));
        out.push_back(']');
    };
    out.push_back('{');
    for (std::size_t h = 0; h < headerCount; ++h) {
        if (h > 0)
            out.push_back(',');
        out += layout.headerKeyTexts[h];
        // An empty optional compares unequal to every index, so without such a header this branch
        // is not taken and the list follows after the loop.
        if (hasExtra && layout.extraColumnsHeader == h)
            appendExtra();
        else if (h < row.cellCount)
            appendJsonStringText(out, cell(row.firstCell + h));
        else
            out.append("null", 4);
    }
    if (hasExtra && !layout.extraColumnsHeader) {
        if (headerCount > 0)
            out.push_back(',');
        out.append("\"_extra_columns\":");
        appendExtra();
    }
    out.push_back('}');
}

// Keys and their order repeat the raw map built in record(); a key changed in one place must be
// changed in the other.
void MigrationDelimitedRowChunk::appendRawText(std::size_t i, std::string &out) const
{
    const Row &r = _rows[i];
    out.append("{\"source_path\":");
    out += _layout->sourcePathText;
    out.append(",\"source_row_index\":");
    appendIntegerText(out, r.index);
    out.append(",\"physical_line_end\":");
    appendIntegerText(out, r.lastLine);
    out.append(",\"columns\":");
    appendValuesText(r, out);
    out.push_back('}');
}

// Follows the normalized map of record() key by key. Leaving the brace off lets the caller add
// further keys, each beginning with a comma, before closing the object.
void MigrationDelimitedRowChunk::appendOpenNormalizedText(std::size_t i, std::string &out) const
{
    out.append("{\"source_format\":\"delimited-text\",\"column_names\":");
    out += _layout->headerListText;
    out.append(",\"values\":");
    appendValuesText(_rows[i], out);
    out.append(",\"mapping_confidence\":\"unmapped\",\"requires_schema_review\":true");
}

void MigrationDelimitedRowChunk::fillValues(std::size_t i, JsonMap &values) const
{
    const Row &r = _rows[i];
    const std::vector<std::string> &headers = _layout->headers;
    // A row with extra fields, or a map made for one, is made afresh (rare).
    if (hasExtraColumns(r) || !values.is_object() || values.size() != headers.size()) {
        // A map with an added "_extra_columns" entry is one larger than the header, which the size
        // test catches. Names are not compared, so the caller must pass a map made under this same
        // layout.
        values = valuesOf(r);
        return;
    }
    RowMapStorage &storage = rowMapStorage(values);
    for (std::size_t h = 0; h < headers.size(); ++h) {
        JsonMap &value = storage[h].second;
        if (h >= r.cellCount) {
            value = nullptr;
            continue;
        }
        const std::string_view text = cell(r.firstCell + h);
        // Assigning into the existing string can reuse its memory. A null left by a shorter row,
        // or a list left under a header named "_extra_columns", is replaced by a new string.
        if (value.is_string())
            value.get_ref<std::string &>().assign(text);
        else
            value = std::string(text);
    }
}

} // namespace tarvello
