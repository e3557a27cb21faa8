// Builds small ZIP archives in memory for reader tests, with control over what the central
// directory declares (so tests can make lying, oversized or ZIP64-marked archives).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::test {

struct ZipTestEntry
{
    QString name;
    QByteArray content;
    bool deflate = false;
    std::optional<quint32> declaredSize;   // written instead of the real size
};

struct ZipTestOptions
{
    std::optional<quint16> declaredEntryCount;   // written into the end record instead
};

QByteArray makeZip(const std::vector<ZipTestEntry> &entries, const ZipTestOptions &options = {});

// A minimal workbook: xl/workbook.xml, the given worksheets (name -> XML) and shared strings.
QByteArray makeXlsx(const std::vector<std::pair<QString, QString>> &sheets, const QString &sharedStringsXml = {});

// A worksheet XML from rows of cells written as (reference, inline text).
QString sheetXml(const QString &rowsXml);

} // namespace tarvello::test
