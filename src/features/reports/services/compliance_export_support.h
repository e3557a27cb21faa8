// What the register file writers share: the column keys, cell text in UTF-8 and the
// export time.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

#include <string>
#include <vector>

namespace tarvello::compliance_export {

// The column rule of every format, as UTF-8 keys.
std::vector<std::string> columnKeys(const std::vector<JsonMap> &rows);

// Appends the cell text of `value` (see ComplianceReportExport::cell) as UTF-8.
void appendCellText(std::string &out, const JsonMap &value);

// The values of `row` in column order, nullptr where the row lacks a column (or is not
// an object). Rows whose keys come in column order are read in one walk.
void rowValues(const JsonMap &row, const std::vector<std::string> &columns, std::vector<const JsonMap *> &values);

// The local date and time of the export, ISO-8601 without a zone, from the clock seam.
QString exportTimestamp();

} // namespace tarvello::compliance_export
