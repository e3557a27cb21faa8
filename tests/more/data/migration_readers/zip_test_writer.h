// Builds small ZIP archives in memory for reader tests, with control over what the central
// directory declares (so tests can make lying, oversized or ZIP64-marked archives).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::test {

// Content deflated ahead of time (see deflateRepeated), for members too large to hold expanded.
struct ZipDeflatedContent
{
    QByteArray data; // raw deflate stream
    quint32 crc = 0;
    quint32 size = 0; // expanded size
};

struct ZipTestEntry
{
    QString name;
    QByteArray content;
    bool deflate = false;
    std::optional<quint32> declaredSize; // written instead of the real size
    std::optional<ZipDeflatedContent> deflated; // used instead of `content`
    // The directory entry points at an earlier entry's local header and data (none of its own
    // is written), as a hostile archive that names one member many times does.
    std::optional<std::size_t> sharesDataOf;
    std::optional<quint32> localOffset; // written into the directory instead of the real offset
};

struct ZipTestOptions
{
    std::optional<quint16> declaredEntryCount; // written into the end record instead
};

QByteArray makeZip(const std::vector<ZipTestEntry> &entries, const ZipTestOptions &options = {});

// Appends a second central directory and end record to `zip`: entries with the given names and
// declared sizes, all pointing at offset 0. A reader that trusts the last end record sees this
// directory; one that takes the first sees the real one.
QByteArray appendDecoyDirectory(QByteArray zip, const std::vector<std::pair<QString, quint32>> &entries);

// `head`, then `unit` `count` times, then `tail`, deflated piece by piece (never held expanded).
ZipDeflatedContent deflateRepeated(
    const QByteArray &head, const QByteArray &unit, qint64 count, const QByteArray &tail);

// A minimal workbook: xl/workbook.xml, the given worksheets (name -> XML) and shared strings.
QByteArray makeXlsx(const std::vector<std::pair<QString, QString>> &sheets, const QString &sharedStringsXml = {});

// A worksheet XML from rows of cells written as (reference, inline text).
QString sheetXml(const QString &rowsXml);

} // namespace tarvello::test
