// File contents and helpers shared by the scan tests.
#include "scan_fixtures.h"

#include "core/platform/memory_file_system.h"
#include "core/platform/windows_path.h"

#include <algorithm>

namespace tarvello::test {

// Builds the file contents the scan tests feed to the engine, and wraps the scan call and the
// listing check. The contents are just large enough to be recognised, or deliberately not
// recognised; none is a complete data file.
QByteArray dbfTable(quint8 version, const QStringList &fields, bool terminatorFirst)
{
    // Two fields give 32 + 64 + 1 = 97 bytes. The length is stored in two bytes, low byte first,
    // so up to 2046 fields fit.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray bytes(32, '\0');
    bytes[0] = char(version);
    bytes[1] = 124; // last update: 2024-04-01
    bytes[2] = 4;
    bytes[3] = 1;
    bytes[8] = char(headerLength & 0xFF);
    bytes[9] = char(headerLength >> 8);
    bytes[10] = 11; // record length
    // The descriptors still follow and the length stays the same; only the terminator moves.
    if (terminatorFirst)
        bytes.append('\x0D');
    for (const QString &field : fields) {
        QByteArray descriptor(32, '\0');
        // A longer name is cut to its 11-byte slot; a shorter one is padded by the zeros already
        // there.
        const QByteArray name = field.toLatin1().left(11);
        descriptor.replace(0, name.size(), name);
        descriptor[11] = 'C';
        descriptor[16] = 10;
        bytes.append(descriptor);
    }
    if (!terminatorFirst)
        bytes.append('\x0D');
    // Filler after the header, not a record: the record count in bytes 4 to 7 stays zero.
    bytes.append(QByteArray(16, ' '));
    return bytes;
}

QByteArray opaqueBytes(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(i % 2 == 0 ? 0x00 : 0xFE));
    return bytes;
}

QByteArray zipBytes()
{
    return QByteArray("PK\x03\x04", 4) + opaqueBytes(60);
}

QByteArray sqliteBytes()
{
    // The explicit length of 16 keeps the zero byte that ends the signature.
    return QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0');
}

QByteArray tallyXml()
{
    return "<ENVELOPE>\n <HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n <BODY><IMPORTDATA><REQUESTDATA>\n"
           "  <TALLYMESSAGE><VOUCHER VCHTYPE=\"Sales\"><DATE>20240401</DATE></VOUCHER></TALLYMESSAGE>\n"
           " </REQUESTDATA></IMPORTDATA></BODY>\n</ENVELOPE>\n";
}

QByteArray csvTable()
{
    return "Code,Name,Qty\n1,Soap,10\n2,Oil,4\n";
}

MigrationScanResult scanTree(FileSystem &fs, const QString &root, const QString &source, QList<qint64> *progress,
    const MigrationScanLimits &limits)
{
    // A callback is passed even when the caller wants no reports, so the null check sits inside
    // it.
    return scanMigrationFolder(
        fs, MigrationFolderSelection(root), source,
        [progress](qint64 seen) {
            if (progress)
                progress->append(seen);
        },
        limits);
}

bool wasListed(const MemoryFileSystem &fs, const QString &folder)
{
    const QStringList folders = fs.listedFolders();
    return std::any_of(folders.begin(), folders.end(), [&](const QString &f) { return winpath::samePath(f, folder); });
}

} // namespace tarvello::test
