// The register workbook: six parts of SpreadsheetML with inline strings, zipped in memory.
#include "features/reports/services/compliance_export.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/zip/memory_zip_writer.h"
#include "features/reports/services/compliance_export_support.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace tarvello {

namespace {

// Builds a two-sheet workbook in memory: a register with a header row and one row per record, then
// a short sheet of labelled facts about the export. The sheet builders append XML to one growing
// string, and cell text goes through a single escaping step that also mends bytes that are not
// UTF-8. Text sits inside its cell, so the package carries no shared string part. The public
// method adds the fixed package parts first, then each sheet, and returns the finished archive; a
// runtime error on the way comes out as ComplianceExportError.
constexpr const char *kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr int kXlsxLevel = 6;

// Decodes each sequence in full rather than looking at lead bytes alone, so it also refuses
// overlong forms, surrogates and values above U+10FFFF. Empty text is valid.
bool isValidUtf8(const std::string &text)
{
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so the loop below stays inside the text:
        // a lone 0xE2 as the last byte asks for three bytes and is refused here.
        if (i + static_cast<std::size_t>(length) > size)
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82 and ends
            // as 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by sequence length, which is 2 to 4 here, so the first two entries only fill
        // places. C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, and is refused
        // as overlong.
        const char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// Appends `text` escaped for XML character data and attribute values. Control characters
// that XML 1.0 cannot hold are dropped (tab, line feed and carriage return stay, the last
// as a character reference), and so
// are the non-characters U+FFFE and U+FFFF; bytes that are not UTF-8 are mended first,
// or the workbook would not open at all.
void appendXmlText(std::string &out, const std::string &raw)
{
    std::string mended;
    const std::string *text = &raw;
    // Valid text is read in place through the pointer; only damaged text costs a copy, in which Qt
    // puts U+FFFD for what it cannot decode.
    if (!isValidUtf8(raw)) {
        mended = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())).toStdString();
        text = &mended;
    }
    const std::size_t size = text->size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = (*text)[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\r':
            // As a reference, or every XML reader would make a CR LF pair one line feed.
            out += "&#13;";
            break;
        default:
            // The unsigned byte matters: where char is signed, the bytes of multi-byte characters
            // would be negative and be dropped as control characters.
            if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break;
            // U+FFFE is EF BF BE and U+FFFF is EF BF BF; masking the last bit lets one comparison
            // match both endings.
            if (byte == 0xEF && i + 2 < size && static_cast<unsigned char>((*text)[i + 1]) == 0xBF
                && (static_cast<unsigned char>((*text)[i + 2]) & 0xFE) == 0xBE) {
                // Passes two of the three bytes; the loop's own step passes the third.
                i += 2;
                break;
            }
            out += c;
        }
    }
}

void appendInlineString(std::string &out, const std::string &text)
{
    // The cell carries no reference, so its column follows from its place in the row, and an empty
    // value still needs a cell. The preserve attribute keeps leading and trailing blanks.
    out += R"(<c t="inlineStr"><is><t xml:space="preserve">)";
    appendXmlText(out, text);
    out += "</t></is></c>";
}

// A null `value` gives an empty text cell, which holds the column's place. `scratch` is the
// caller's buffer, cleared here for each cell so its storage can be reused.
void appendValueCell(std::string &out, const JsonMap *value, std::string &scratch)
{
    scratch.clear();
    if (value)
        compliance_export::appendCellText(scratch, *value);
    // NaN and infinity cannot stand in a number cell, so they are written as text; integers need
    // no such test.
    const bool finiteNumber
        = value && value->is_number() && (!value->is_number_float() || std::isfinite(value->get<double>()));
    if (finiteNumber) {
        out += "<c><v>";
        out += scratch;
        out += "</v></c>";
    } else {
        appendInlineString(out, scratch);
    }
}

// Leaves the worksheet and sheetData elements open; each caller must close both.
std::string worksheetStart()
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns=")") + kMainNamespace
        + R"("><sheetData>)";
}

std::string registerSheet(const ComplianceReportExport::Rows &rows)
{
    const std::vector<std::string> columns = compliance_export::columnKeys(rows);
    std::string out = worksheetStart();
    // A guess at the size, 64 bytes a cell and 24 a row, to save regrowing: 100 rows of 10 columns
    // reserve about 66,400 bytes. Longer content still fits, since the string grows.
    out.reserve(out.size() + 64 + rows.size() * (columns.size() * 64 + 24));
    out += R"(<row r="1">)";
    for (const std::string &column : columns)
        appendInlineString(out, column);
    out += "</row>";
    std::vector<const JsonMap *> values;
    std::string scratch;
    // The header took row 1, so the first record becomes row 2.
    std::size_t number = 1;
    for (const JsonMap &row : rows) {
        ++number;
        out += R"(<row r=")";
        out += std::to_string(number);
        out += R"(">)";
        compliance_export::rowValues(row, columns, values);
        for (const JsonMap *value : values)
            appendValueCell(out, value, scratch);
        out += "</row>";
    }
    out += "</sheetData></worksheet>";
    return out;
}

std::string infoSheet(const QString &period, std::size_t records, const QString &shopId, const QString &reportTitle)
{
    const std::pair<const char *, QString> lines[] = {
        { "Report", reportTitle },
        { "Shop ID", shopId },
        { "Period", period },
        { "Records", QString() },
        { "Generated", compliance_export::exportTimestamp() },
        { "Notice", ComplianceReportExport::workingRecordsNotice() },
    };
    std::string out = worksheetStart();
    int number = 0;
    for (const auto &[label, value] : lines) {
        ++number;
        out += R"(<row r=")" + std::to_string(number) + R"(">)";
        appendInlineString(out, label);
        // The fourth line is Records, written as a number cell from `records` while its empty text
        // in the table goes unused. Reordering the table means changing this number too.
        if (number == 4)
            out += "<c><v>" + std::to_string(records) + "</v></c>";
        else
            appendInlineString(out, value.toStdString());
        out += "</row>";
    }
    out += "</sheetData></worksheet>";
    return out;
}

} // namespace

QByteArray ComplianceReportExport::xlsx(
    const QString &period, const Rows &rows, const QString &shopId, const QString &reportTitle)
{
    // Part names here must match the entry names added below, apart from the leading slash.
    // Another sheet would need an Override here, a sheet element in the workbook and a
    // relationship.
    static const char *const contentTypes
        = R"(<?xml version="1.0"?>)"
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
          R"(<Default Extension="xml" ContentType="application/xml"/>)"
          R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
          R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
          R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
          R"(</Types>)";
    static const char *const packageRelationships
        = R"(<?xml version="1.0"?>)"
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
          R"(</Relationships>)";
    // Each r:id must exist in the workbook relationships below; the order of the sheet elements is
    // the order of the tabs.
    static const char *const workbook
        = R"(<?xml version="1.0"?>)"
          R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
          R"(<sheets><sheet name="Register" sheetId="1" r:id="rId1"/><sheet name="Export info" sheetId="2" r:id="rId2"/></sheets>)"
          R"(</workbook>)";
    // Targets are relative to the folder of workbook.xml, so worksheets/sheet1.xml means
    // xl/worksheets/sheet1.xml.
    static const char *const workbookRelationships
        = R"(<?xml version="1.0"?>)"
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
          R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
          R"(</Relationships>)";

    // Read once, so all six entries carry the same time.
    const QDateTime now = platform::clock().now();
    try {
        MemoryZipWriter zip;
        zip.add(QStringLiteral("[Content_Types].xml"), QByteArrayView(contentTypes), kXlsxLevel, now);
        zip.add(QStringLiteral("_rels/.rels"), QByteArrayView(packageRelationships), kXlsxLevel, now);
        zip.add(QStringLiteral("xl/workbook.xml"), QByteArrayView(workbook), kXlsxLevel, now);
        zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArrayView(workbookRelationships), kXlsxLevel, now);
        {
            // The inner block frees the register's XML once it is added, so it is not held while
            // the info sheet is built.
            const std::string sheet = registerSheet(rows);
            zip.add(QStringLiteral("xl/worksheets/sheet1.xml"),
                QByteArrayView(sheet.data(), static_cast<qsizetype>(sheet.size())), kXlsxLevel, now);
        }
        const std::string info = infoSheet(period, rows.size(), shopId, reportTitle);
        zip.add(QStringLiteral("xl/worksheets/sheet2.xml"),
            QByteArrayView(info.data(), static_cast<qsizetype>(info.size())), kXlsxLevel, now);
        return zip.finish();
    } catch (const std::runtime_error &error) {
        // Only runtime errors are reworded; others, such as std::bad_alloc, reach the caller
        // unchanged.
        throw ComplianceExportError(std::string("The workbook could not be built: ") + error.what());
    }
}

} // namespace tarvello
