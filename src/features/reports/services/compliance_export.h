// The files a compliance register is saved as (CSV, XLSX, JSON and PDF) and the save step.
//
// The writers are pure functions of their arguments, apart from reading the clock for the
// export time: they read no database and check no shop scope (the register viewer checks
// it before it saves). They may run on any thread; the PDF writer needs a QGuiApplication.
#pragma once

#include "core/database/database_errors.h"
#include "core/utils/json_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <stdexcept>
#include <vector>

namespace tarvello {

// A register file that could not be built or saved. what() is the sentence the viewer
// shows after "Download failed: ".
class ComplianceExportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ComplianceReportExport final
{
public:
    using Rows = std::vector<JsonMap>;

    // The notice every file carries: these are working records, not a filed return.
    static QString workingRecordsNotice();

    // The union of the rows' keys, each where it is first met (rows in order, each row's
    // keys in order). A row that is not an object adds nothing.
    static QStringList columns(const Rows &rows);

    // A value as cell text: text as is; a map or list as its JSON text; null as empty
    // text; a whole integer "7", a floating-point number in its shortest form that reads
    // back to the same value, keeping ".0" when whole ("7.0"); non-finite numbers "NaN",
    // "Infinity", "-Infinity"; booleans "true" and "false".
    static QString cell(const JsonMap &value);

    // The cell text with an apostrophe before it when the value is text that a spreadsheet
    // would read as a formula: leading white space followed by "=", "+", "@", "-", a tab or
    // a carriage return. Numbers, booleans, maps and lists are never guarded.
    static QString safeText(const JsonMap &value);

    // The cell text for the PDF: "₹" becomes "INR ", en and em dashes "-", the middle dot "/".
    static QString printable(const QString &text);

    // UTF-8 with a byte-order mark; every cell quoted (quotes doubled) and guarded by
    // safeText; lines joined by CR LF, none after the last. No rows: the mark alone.
    static QByteArray csv(const Rows &rows);

    // A workbook of two sheets, "Register" and "Export info", with inline strings and no
    // styles. Throws ComplianceExportError when the archive cannot be built.
    static QByteArray xlsx(const QString &period, const Rows &rows, const QString &shopId, const QString &reportTitle);

    // The working-register JSON document, two-space indented, UTF-8 without a mark.
    // Throws ComplianceExportError for a value JSON cannot hold (a non-finite number, text
    // that is not UTF-8).
    static QByteArray json(const QString &period, const QString &reportId, const Rows &rows, const QString &shopId);

    // An A4 document with one record table per row, drawn in the Noto Sans fonts shipped
    // beside the program (Devanagari through its fallback family). Throws
    // ComplianceExportError when those fonts are missing or the document cannot be drawn.
    static QByteArray pdf(const QString &period, const Rows &rows, const QString &shopId, const QString &reportTitle);

    // Asks where to save through the platform's file selector ("Save report", proposing
    // `proposedName`) and writes `bytes` there whole, replacing any file: either the new
    // file is complete on disk or what was there stays untouched. False when the user
    // cancelled (nothing is written). Throws ComplianceExportError when writing fails.
    // `mediaType` is not used on the desktop. Call it on the UI thread (the selector shows
    // a dialog).
    static bool saveReportFile(const QByteArray &bytes, const QString &proposedName, const QString &mediaType);

    // The records of a reviewed supplier statement, read by the file name's extension
    // (".json" or ".csv", any case) from its UTF-8 bytes, without the first byte-order mark.
    // JSON: an array of objects, or an object whose "records" is one; values keep their JSON
    // types. CSV (quoted cells, CR LF or LF): the trimmed header names the keys in the order
    // they first appear (a repeated name takes the later cell), records without a character
    // are skipped, a short record gives empty text; "taxable_value" and "total_tax" are read
    // as numbers, null when a cell is none. Throws DatabaseFormatError with the sentence the
    // viewer shows: a file over 10 MB (before it is decoded), text that is not UTF-8 or not
    // JSON, another extension, no records array, an unclosed quote, no header and record.
    static Rows parseStatement(const QByteArray &bytes, const QString &fileName);
    // The largest statement file parseStatement reads, in bytes.
    static constexpr qsizetype kStatementByteLimit = 10 * 1024 * 1024;
};

} // namespace tarvello
