// Cell values of BIFF8 sheet records.
#include "libs/legacy_xls/src/biff/cell_parser.h"

#include "libs/legacy_xls/src/biff/sst_parser.h"

#include <QtCore/QLocale>
#include <QtCore/QtEndian>

#include <cmath>
#include <cstring>

namespace tarvello::legacy_xls {

namespace {

// Turns the payload of one cell record into XlsCell values and writes such values as text.
// Single-cell records share a layout, with the row at 0, the column at 2 and any value from 6 on,
// so their parsers check a minimum size and leave the position to cellAt; the multi-cell records
// work out their columns themselves. Text kept in the shared table is looked up at once, so that
// table has to be parsed before the cells that refer to it.
QString shortestNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Whole numbers below 1e21 are written out in full, so 1e20 does not turn into exponent form;
    // larger ones take the shortest form below.
    if (value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Callers have already required at least 6 bytes; otherwise a short payload would quietly become a
// cell at row 0, column 0.
XlsCell cellAt(const BiffRecord &record, XlsValue value)
{
    return XlsCell { record.readUint16(0), record.readUint16(2), std::move(value) };
}

} // namespace

QString xlsValueText(const XlsValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<double>(&value))
        return shortestNumber(*number);
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

QString XlsCell::toString() const
{
    return QStringLiteral("Cell(") + QString::number(row) + QStringLiteral(", ") + QString::number(column)
        + QStringLiteral("): ")
        + (std::holds_alternative<std::monostate>(value) ? QStringLiteral("null") : xlsValueText(value));
}

QString xlsErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("#NULL!");
    case 7:
        return QStringLiteral("#DIV/0!");
    case 15:
        return QStringLiteral("#VALUE!");
    case 23:
        return QStringLiteral("#REF!");
    case 29:
        return QStringLiteral("#NAME?");
    case 36:
        return QStringLiteral("#NUM!");
    case 42:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#ERROR");
    }
}

// Bit 1 chooses between a signed 30-bit integer and the top 30 bits of a double whose other bits
// are zero; bit 0 then divides by 100. 0xC0E7 has both bits set: shifted right by two it is 12345,
// giving 123.45. 0x3FF00000 has neither and is the double 1.0.
double decodeRk(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        // The shift is done on the signed type to keep the sign: 0xFFFFFFFE gives -1.
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (rk & 0x01)
        value /= 100.0;
    return value;
}

std::optional<XlsCell> CellParser::parseLabelSst(const BiffRecord &record, const SstParser &sst)
{
    if (record.data.size() < 10)
        return std::nullopt;
    // An index outside the table still gives a cell, holding empty text.
    return cellAt(record, sst.at(record.readUint32(6)));
}

std::optional<XlsCell> CellParser::parseLabel(const BiffRecord &record)
{
    if (record.data.size() < 8)
        return std::nullopt;
    return cellAt(record, BiffStringReader::readString(record.data, 6));
}

std::optional<XlsCell> CellParser::parseNumber(const BiffRecord &record)
{
    if (record.data.size() < 14)
        return std::nullopt;
    return cellAt(record, record.readDouble());
}

std::optional<XlsCell> CellParser::parseBlank(const BiffRecord &record)
{
    if (record.data.size() < 6)
        return std::nullopt;
    return cellAt(record, std::monostate {});
}

std::optional<XlsCell> CellParser::parseRk(const BiffRecord &record)
{
    if (record.data.size() < 10)
        return std::nullopt;
    return cellAt(record, decodeRk(record.readUint32(6)));
}

std::vector<XlsCell> CellParser::parseMulRk(const BiffRecord &record)
{
    std::vector<XlsCell> cells;
    if (record.data.size() < 6)
        return cells;
    const int row = record.readUint16(0);
    const int firstColumn = record.readUint16(2);
    // The 6 bytes taken off are the row, the first column and the trailing last column, which is
    // not read here. An entry is 2 bytes that are skipped and a 4-byte RK, so an 18-byte payload
    // holds two cells.
    const qsizetype entries = (record.data.size() - 6) / 6;
    cells.reserve(std::size_t(entries));
    for (qsizetype i = 0; i < entries; ++i) {
        const quint32 rk = record.readUint32(4 + i * 6 + 2);
        cells.push_back(XlsCell { row, firstColumn + int(i), decodeRk(rk) });
    }
    return cells;
}

std::optional<XlsBlankRun> CellParser::mulBlankRun(const BiffRecord &record)
{
    if (record.data.size() < 6)
        return std::nullopt;
    const int row = record.readUint16(0);
    const int firstColumn = record.readUint16(2);
    const int lastColumn = record.readUint16(record.data.size() - 2);
    // One blank per column, no more than the 2-byte format entries that fit before the last
    // column field.
    const qsizetype fitting = (record.data.size() - 6) / 2;
    // With first column 3, last column 7 and a 12-byte payload, three entries fit and the run is 3
    // to 5. A 6-byte payload fits none, which puts the end before the start and gives no run.
    const int last = int(qMin<qint64>(lastColumn, qint64(firstColumn) + fitting - 1));
    if (last < firstColumn)
        return std::nullopt;
    return XlsBlankRun { row, firstColumn, last };
}

std::vector<XlsCell> CellParser::parseMulBlank(const BiffRecord &record)
{
    std::vector<XlsCell> cells;
    if (const auto run = mulBlankRun(record)) {
        for (int column = run->firstColumn; column <= run->lastColumn; ++column)
            cells.push_back(XlsCell { run->row, column, std::monostate {} });
    }
    return cells;
}

std::optional<XlsCell> CellParser::parseBoolErr(const BiffRecord &record)
{
    if (record.data.size() < 8)
        return std::nullopt;
    // Byte 7 tells how to read byte 6: the value 7 is "#DIV/0!" when the flag is 1 and true when
    // it is 0. The error is stored as ordinary text.
    const int value = quint8(record.data.at(6));
    if (quint8(record.data.at(7)) == 1)
        return cellAt(record, xlsErrorText(value));
    return cellAt(record, value != 0);
}

std::optional<XlsCell> CellParser::parseFormula(const BiffRecord &record, bool *pendingString)
{
    // Cleared before the first return, so the flag of an earlier formula cannot carry over.
    if (pendingString)
        *pendingString = false;
    if (record.data.size() < 20)
        return std::nullopt;
    // A numeric result fills bytes 6 to 13 as a double. 0xFFFF in its top two bytes marks another
    // kind of result, named by byte 6, with a boolean or error code in byte 8.
    if (record.readUint16(12) != 0xFFFF)
        return cellAt(record, record.readDouble());
    switch (quint8(record.data.at(6))) {
    case 0:
        if (pendingString)
            *pendingString = true;
        return cellAt(record, QString());
    case 1:
        return cellAt(record, quint8(record.data.at(8)) != 0);
    case 2:
        return cellAt(record, xlsErrorText(quint8(record.data.at(8))));
    default:
        return cellAt(record, std::monostate {});
    }
}

} // namespace tarvello::legacy_xls
