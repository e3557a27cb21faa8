// The row a staged record came from, numbered as a spreadsheet program shows the file: the
// header is row 1, so a delimited file's first data row is row 2, as it is on a sheet.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace tarvello {

// "3" for the delimited locators "row:2" and "csv-row:2" (data row 2), "2 (Sheet1)" for the
// sheet locators "Sheet1!row:2" and "xl/worksheets/Sheet1.xml!row:2"; nothing for any other
// locator, which is shown as stored.
std::optional<QString> spreadsheetRowLabel(const QString &locator);

} // namespace tarvello
