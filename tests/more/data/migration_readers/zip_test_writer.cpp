// Builds small ZIP archives in memory for reader tests.
#include "zip_test_writer.h"

#include <zlib.h>

namespace tarvello::test {

namespace {

void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray makeZip(const std::vector<ZipTestEntry> &entries, const ZipTestOptions &options)
{
    QByteArray out;
    QByteArray directory;
    for (const ZipTestEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const QByteArray data = entry.deflate ? rawDeflate(entry.content) : entry.content;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.content.constData()),
                                          uInt(entry.content.size())));
        const quint32 size = entry.declaredSize.value_or(quint32(entry.content.size()));
        const quint32 offset = quint32(out.size());
        const quint16 method = entry.deflate ? 8 : 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, size);
        put16(out, quint32(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, size);
        put16(directory, quint32(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    const quint16 count = options.declaredEntryCount.value_or(quint16(entries.size()));
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

QByteArray makeXlsx(const std::vector<std::pair<QString, QString>> &sheets, const QString &sharedStringsXml)
{
    std::vector<ZipTestEntry> entries;
    entries.push_back({QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>"), true});
    entries.push_back({QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook><sheets/></workbook>"), true});
    if (!sharedStringsXml.isEmpty())
        entries.push_back({QStringLiteral("xl/sharedStrings.xml"), sharedStringsXml.toUtf8(), true});
    for (const auto &[name, xml] : sheets)
        entries.push_back({name, xml.toUtf8(), true});
    return makeZip(entries);
}

QString sheetXml(const QString &rowsXml)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet><sheetData>") + rowsXml
        + QStringLiteral("</sheetData></worksheet>");
}

} // namespace tarvello::test
