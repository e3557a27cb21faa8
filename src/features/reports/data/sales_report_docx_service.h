// The sales register as a Word document: our own small WordprocessingML writer, packed
// with libzip, and the export step that gathers the shop's details and the invoices' items.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tarvello {

// Where the export reads what it does not get handed. Unset members fall back to the
// business database (DatabaseHelper).
struct SalesReportSources
{
    // One setting, or nothing when it is not stored. May throw; the export then fails.
    std::function<std::optional<QString>(const QString &key)> setting;
    // The item rows of at most kItemChunk invoices, by invoice id, each list in stored
    // order. Throws when the read fails; those invoices are then listed without items.
    std::function<QHash<QString, std::vector<JsonMap>>(const QStringList &invoiceIds)> itemsOf;
    // The file the user chose for the register; empty: fileNameFor(...) in docxFolder().
    QString target;
};

// A written report: the file's full path and its name.
struct SalesReportFile
{
    QString path;
    QString fileName;
};

class SalesReportDocxService
{
public:
    // Invoice ids per item read: below SQLite's smallest limit on bound values (999).
    static constexpr int kItemChunk = 900;
    static QString defaultBusinessName() { return QStringLiteral("My Business Store"); }

    // Reads the business settings and the invoices' items, builds the document, writes it
    // to the temporary folder and hands it to the sharing seam (platform::sharing()).
    // `invoices` are rows of the invoices table; drafts among them are left out. Throws
    // std::runtime_error (what() is the reason) when a setting cannot be read, the
    // document cannot be built or the file cannot be written; a failed item read leaves
    // those invoices without items. The sharing step must run on the UI thread.
    static SalesReportFile generateAndDownloadReport(const std::vector<JsonMap> &invoices, const QString &label,
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const SalesReportSources &sources = {});

    // The part of the export that may run off the UI thread: everything but the sharing.
    static SalesReportFile writeReport(const std::vector<JsonMap> &invoices, const QString &label,
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const SalesReportSources &sources = {});

    // The package: five entries in package order. `rows` are invoice rows, each with its
    // item rows under "items". Pure; throws std::runtime_error only when packing fails.
    static QByteArray buildDocx(const QString &businessName, const std::optional<QString> &phone,
        const std::optional<QString> &address, const std::optional<QString> &gstin, const std::vector<JsonMap> &rows,
        const QString &periodLabel, const QDateTime &generatedAt);

    // The text of word/document.xml for the same arguments.
    static QString buildDocumentXml(const QString &businessName, const std::optional<QString> &phone,
        const std::optional<QString> &address, const std::optional<QString> &gstin, const std::vector<JsonMap> &rows,
        const QString &periodLabel, const QDateTime &generatedAt);

    // "<label> (05-Mar-2025 to 31-Mar-2025)" when both bounds are given, else the label.
    static QString composePeriodLabel(
        const QString &label, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);
    // "SalesReport_<name with every character but ASCII letters and digits as _>_<yyyyMMdd_HHmm>.docx";
    // a character outside the basic plane counts as two.
    static QString fileNameFor(const QString &businessName, const QDateTime &now);

    // XML text content: the five entities escaped, and the characters XML 1.0 does not
    // allow (controls other than tab, line feed and carriage return; U+FFFE, U+FFFF;
    // unpaired surrogates) dropped, so the document stays well-formed whatever a name holds.
    static QString esc(const QString &text);
    // An invoice date value as "05-Mar-2025"; "-" when missing; unreadable text up to its
    // first "T".
    static QString formatInvoiceDate(const JsonMap &value);
    // An ISO-8601 date, or date and time ("T" or a blank between), as local time when it
    // carries no zone.
    static std::optional<QDateTime> parseIsoDateTime(const QString &text);
    // "dd-MMM-yyyy" in English.
    static QString shortDate(const QDate &date);
    // 3.0 as "3", 2.5 as "2.5": the shortest text that reads back as the same number.
    static QString formatQuantity(double quantity);
    // Whether the invoice row is cancelled, or a draft (never a sale).
    static bool isCancelled(const JsonMap &invoice);
    static bool isDraft(const JsonMap &invoice);

private:
    static QByteArray documentXml(const QString &businessName, const std::optional<QString> &phone,
        const std::optional<QString> &address, const std::optional<QString> &gstin, const std::vector<JsonMap> &rows,
        const QString &periodLabel, const QDateTime &generatedAt);
};

// The folder a register is saved in: the user's Documents, else home.
QString docxFolder();
// Writes the package into docxFolder() for the owner only (mode 0600), replacing a file
// of that name and never leaving a torn one, and returns its path. Throws
// std::runtime_error naming the path.
QString writeDocxFile(const QByteArray &bytes, const QString &fileName);
// The same at the path the user chose.
QString writeDocxFileAt(const QByteArray &bytes, const QString &path);
// The register's suggested file name for the shop named in the settings, now.
QString suggestedDocxFileName(const SalesReportSources &sources = {});
// Shows the saved file in its folder; the clipboard is left alone. Whether the folder
// opened. UI thread.
bool shareDocxFile(const QString &path, const QString &fileName);
// Both steps.
void downloadDocxFile(const QByteArray &bytes, const QString &fileName);

} // namespace tarvello
