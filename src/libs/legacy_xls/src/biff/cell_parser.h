// Cell values of BIFF8 sheet records: LABELSST, LABEL, RK, MULRK, MULBLANK, BOOLERR, FORMULA, NUMBER, BLANK.
#pragma once

#include "libs/legacy_xls/src/biff/biff_records.h"

#include <QtCore/QString>

#include <optional>
#include <variant>
#include <vector>

namespace tarvello::legacy_xls {

class SstParser;

// Nothing (a blank cell or an unreadable formula result), text, a number or true/false.
using XlsValue = std::variant<std::monostate, QString, double, bool>;

struct XlsCell
{
    int row = 0;
    int column = 0;
    XlsValue value;

    // "Cell(row, column): value"
    QString toString() const;
};

// The value written as text: nothing as empty text, numbers in the shortest form that reads
// back ("2023.0", "0.5"), true and false as words.
QString xlsValueText(const XlsValue &value);

// "#NULL!", "#DIV/0!", … for a BIFF8 error code; "#ERROR" for any other code.
QString xlsErrorText(int code);

// Decodes a 32-bit RK value to a floating-point number.
double decodeRk(quint32 rk);

// The blank cells of a MULBLANK record: columns firstColumn..lastColumn of one row.
struct XlsBlankRun
{
    int row = 0;
    int firstColumn = 0;
    int lastColumn = 0;
};

// One record each. A payload shorter than the record's minimum gives no cell.
class CellParser
{
public:
    static std::optional<XlsCell> parseLabelSst(const BiffRecord &record, const SstParser &sst);
    static std::optional<XlsCell> parseLabel(const BiffRecord &record);
    static std::optional<XlsCell> parseNumber(const BiffRecord &record);
    static std::optional<XlsCell> parseBlank(const BiffRecord &record);
    static std::optional<XlsCell> parseRk(const BiffRecord &record);
    static std::vector<XlsCell> parseMulRk(const BiffRecord &record);
    static std::vector<XlsCell> parseMulBlank(const BiffRecord &record);
    // The same cells as parseMulBlank, as one run; nothing when the record holds no cell.
    static std::optional<XlsBlankRun> mulBlankRun(const BiffRecord &record);
    static std::optional<XlsCell> parseBoolErr(const BiffRecord &record);
    // A formula whose cached result is text has `pendingString` set: its value comes from the
    // STRING record that follows (empty text when none does).
    static std::optional<XlsCell> parseFormula(const BiffRecord &record, bool *pendingString = nullptr);
};

} // namespace tarvello::legacy_xls
