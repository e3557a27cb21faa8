// Builds small ZIP archives in memory for reader tests.
#include "zip_test_writer.h"

#include <zlib.h>

namespace tarvello::test {

namespace {

// Assembles a ZIP in a fixed order: for an entry with data of its own, a local header and the data
// go straight to the output, while the directory records gather in a second buffer. That buffer is
// appended after the last member and the end record closes the archive. Offsets are read from the
// output's current size, so nothing may be inserted before bytes already written. WrittenEntry
// carries the true values of a member from its local header to its directory record, and
// deflateRepeated prepares streams that makeZip copies in unchanged.
void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// The low half goes first, so 0x04034b50 comes out as the bytes 50 4B 03 04, the "PK" mark that
// opens a local header.
void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Negative window bits give a bare deflate stream without zlib's header and checksum, which is the
// form a ZIP member holds. deflateBound sizes the buffer for the worst case, so one Z_FINISH call
// is enough; total_out then cuts off the unused tail.
QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream {};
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

namespace {

// Kept per entry at the same index as in the caller's list, so that sharesDataOf can look a member
// up.
struct WrittenEntry
{
    quint32 offset;
    quint32 crc;
    quint32 compressedSize;
    // The real expanded size; a declared size is passed separately and never stored here.
    quint32 size;
    quint16 method;
};

// Size and offset are parameters of their own because they may contradict the entry, while CRC,
// compressed size and method come from it. A record is 46 bytes plus the name.
void putDirectoryEntry(
    QByteArray &directory, const QByteArray &name, const WrittenEntry &entry, quint32 declaredSize, quint32 offset)
{
    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0x0800);
    put16(directory, entry.method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, entry.crc);
    put32(directory, entry.compressedSize);
    put32(directory, declaredSize);
    put16(directory, quint32(name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
}

// The count is written twice, for this disk and for the whole archive. With no comment the record
// is 22 bytes long.
void putEndRecord(QByteArray &out, quint16 count, quint32 directorySize, quint32 directoryOffset)
{
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0);
}

} // namespace

QByteArray makeZip(const std::vector<ZipTestEntry> &entries, const ZipTestOptions &options)
{
    QByteArray out;
    QByteArray directory;
    std::vector<WrittenEntry> written;
    for (const ZipTestEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        // The index must name an earlier entry, otherwise at() throws. Pushing the copy keeps the
        // indexes aligned, so entry 2 may share entry 1 that itself shares entry 0.
        if (entry.sharesDataOf) {
            const WrittenEntry shared = written.at(*entry.sharesDataOf);
            written.push_back(shared);
            putDirectoryEntry(directory, name, shared, entry.declaredSize.value_or(shared.size),
                entry.localOffset.value_or(shared.offset));
            continue;
        }
        WrittenEntry w;
        QByteArray data;
        // A prepared stream wins over both `content` and the `deflate` flag; its CRC and size are
        // taken as given.
        if (entry.deflated) {
            data = entry.deflated->data;
            w.crc = entry.deflated->crc;
            w.size = entry.deflated->size;
            w.method = 8;
        } else {
            data = entry.deflate ? rawDeflate(entry.content) : entry.content;
            // ZIP checksums the expanded bytes, so the CRC is taken from the content and not from
            // the deflated data.
            w.crc = quint32(
                crc32(0, reinterpret_cast<const Bytef *>(entry.content.constData()), uInt(entry.content.size())));
            w.size = quint32(entry.content.size());
            w.method = entry.deflate ? 8 : 0;
        }
        // Must be read before the header is written, since the directory points at the header's
        // first byte.
        w.offset = quint32(out.size());
        w.compressedSize = quint32(data.size());
        // A declared size goes into the local header and the directory alike, whereas localOffset
        // changes the directory alone.
        const quint32 size = entry.declaredSize.value_or(w.size);
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, w.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, w.crc);
        put32(out, w.compressedSize);
        put32(out, size);
        put16(out, quint32(name.size()));
        put16(out, 0);
        out += name;
        out += data;
        written.push_back(w);
        putDirectoryEntry(directory, name, w, size, entry.localOffset.value_or(w.offset));
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    // Without an override the count is cut to 16 bits, so 65536 entries would be declared as 0.
    putEndRecord(
        out, options.declaredEntryCount.value_or(quint16(entries.size())), quint32(directory.size()), directoryOffset);
    return out;
}

// The new records follow the first end record. They are stored entries with CRC 0, and no member
// data is written for them.
QByteArray appendDecoyDirectory(QByteArray zip, const std::vector<std::pair<QString, quint32>> &entries)
{
    QByteArray directory;
    for (const auto &[name, size] : entries)
        putDirectoryEntry(directory, name.toUtf8(), WrittenEntry { 0, 0, size, size, 0 }, size, 0);
    const quint32 directoryOffset = quint32(zip.size());
    zip += directory;
    putEndRecord(zip, quint16(entries.size()), quint32(directory.size()), directoryOffset);
    return zip;
}

// CRC and size are summed over the pieces as they are fed. The size is 32 bits wide, so the
// expanded total has to stay below 4 GiB.
ZipDeflatedContent deflateRepeated(const QByteArray &head, const QByteArray &unit, qint64 count, const QByteArray &tail)
{
    ZipDeflatedContent result;
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    uLong crc = crc32(0, nullptr, 0);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    const auto feed = [&](const QByteArray &piece, int flush) {
        crc = crc32(crc, reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size()));
        result.size += quint32(piece.size());
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        stream.avail_in = uInt(piece.size());
        // A full output buffer may mean that more is pending, so deflate runs again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            result.data.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    // Many units per call keep the calls few.
    QByteArray block;
    // A 10-byte unit gives 104857 units per block. The inner qMax avoids dividing by zero for an
    // empty unit, and the outer one keeps at least one unit when it exceeds 1 MiB.
    const qint64 perBlock = qMax<qint64>(1, (1 << 20) / qMax<qsizetype>(1, unit.size()));
    for (qint64 i = 0; i < perBlock && i < count; ++i)
        block += unit;
    // With 250000 such units, two full blocks are fed and then the remaining 40286.
    for (qint64 done = 0; done < count; done += perBlock)
        feed(count - done >= perBlock ? block : unit.repeated(qsizetype(count - done)), Z_NO_FLUSH);
    // Needed even for an empty tail, because Z_FINISH is what ends the stream.
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    result.crc = quint32(crc);
    return result;
}

// Sheet names are used as full part paths. The workbook part lists no sheets, and empty shared
// strings leave that part out altogether.
QByteArray makeXlsx(const std::vector<std::pair<QString, QString>> &sheets, const QString &sharedStringsXml)
{
    std::vector<ZipTestEntry> entries;
    entries.push_back({ QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>"), true });
    entries.push_back({ QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook><sheets/></workbook>"), true });
    if (!sharedStringsXml.isEmpty())
        entries.push_back({ QStringLiteral("xl/sharedStrings.xml"), sharedStringsXml.toUtf8(), true });
    for (const auto &[name, xml] : sheets)
        entries.push_back({ name, xml.toUtf8(), true });
    return makeZip(entries);
}

// The rows are inserted as they are, so the caller must escape text and may pass broken XML on
// purpose.
QString sheetXml(const QString &rowsXml)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet><sheetData>") + rowsXml
        + QStringLiteral("</sheetData></worksheet>");
}

} // namespace tarvello::test
