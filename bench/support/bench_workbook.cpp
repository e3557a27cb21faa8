// The benchmark workbook: a small ZIP writer over zlib whose members are deflated piece by
// piece, each local header filled in once its member is written.
#include "support/bench_workbook.h"

#include <QtCore/QFile>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace tarvello::bench {

namespace {

// Writes a minimal .xlsx workbook of any number of rows without holding the sheet in memory.
// writeBenchWorkbook passes each part to ZipFileWriter::add, which deflates the pieces straight
// into the file and remembers a Member; finish then writes the directory from those members, so it
// has to come last. A failed open, write or seek clears _ok, after which nothing more is written
// and the result is false. Sizes and offsets are held in 32 bits and the member count in 16, the
// limits of a plain ZIP.
struct Member
{
    QByteArray name;
    // Zero is the value a zlib CRC starts from, so the first piece can be fed in directly.
    quint32 crc = 0;
    quint32 compressed = 0;
    quint32 size = 0;
    // Where the member's local header starts in the file; the directory points back to it.
    quint32 offset = 0;
};

// Low byte first, as ZIP wants its numbers: 0x0800 becomes 00 08.
void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value & 0xFFFF));
    put16(out, quint16(value >> 16));
}

// The fields a local header and a central directory entry share, from "version needed" on.
QByteArray commonFields(const Member &member)
{
    QByteArray out;
    put16(out, 20); // version needed
    put16(out, 0x0800); // names in UTF-8
    put16(out, 8); // deflated
    put16(out, 0); // time
    // Day 1 plus month 1 shifted by five bits is 33, or 0x21; the year counts from 1980 and is 0.
    put16(out, 0x21); // date: 1980-01-01
    // These three are still 0 when the local header is first written and are right only on the
    // second call.
    put32(out, member.crc);
    put32(out, member.compressed);
    put32(out, member.size);
    // The length in bytes. The name itself is not part of these fields; both callers append it
    // where their record needs it.
    put16(out, quint16(member.name.size()));
    put16(out, 0); // extra field
    return out;
}

class ZipFileWriter
{
public:
    explicit ZipFileWriter(const QString &path)
        : _file(path)
    {
        _ok = _file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    // `produce` hands the member's bytes to `write` in pieces.
    void add(
        const QByteArray &name, const std::function<void(const std::function<void(const QByteArray &)> &)> &produce)
    {
        // The file position is the end of the previous member, which holds because add returns
        // there after its patching.
        Member member { name, 0, 0, 0, quint32(_file.pos()) };
        QByteArray header;
        put32(header, 0x04034b50);
        header += commonFields(member) + name;
        _ok = _ok && _file.write(header) == header.size();

        z_stream stream {};
        // The negative window size gives a raw deflate stream without zlib's own header and
        // trailer, which is the form a ZIP member needs.
        deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(1 << 16, '\0');
        // Feeds one piece through and writes whatever comes out. A completely filled buffer may
        // mean that more is waiting, so it goes round again until some space is left over.
        const auto pump = [&](const QByteArray &piece, int flush) {
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
            stream.avail_in = uInt(piece.size());
            do {
                stream.next_out = reinterpret_cast<Bytef *>(out.data());
                stream.avail_out = uInt(out.size());
                deflate(&stream, flush);
                // The used part of the buffer: with 65000 of 65536 bytes still free, 536 are
                // written.
                const qint64 made = out.size() - qint64(stream.avail_out);
                _ok = _ok && _file.write(out.constData(), made) == made;
            } while (stream.avail_out == 0);
        };
        // The CRC and the size describe the bytes before compression, so they are taken from each
        // piece before it is deflated.
        produce([&](const QByteArray &piece) {
            member.crc
                = quint32(crc32(member.crc, reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size())));
            member.size += quint32(piece.size());
            pump(piece, Z_NO_FLUSH);
        });
        // Without Z_FINISH the data zlib still holds back would be missing and the stream would
        // have no end.
        pump(QByteArray(), Z_FINISH);
        member.compressed = quint32(stream.total_out);
        deflateEnd(&stream);

        // Four bytes of signature are skipped and the 26 bytes of common fields overwritten. They
        // keep their length, so the name and data behind them stay untouched. Going back to the
        // end matters, as the next member would otherwise overwrite this one.
        const qint64 end = _file.pos();
        _ok = _ok && _file.seek(member.offset + 4);
        const QByteArray fields = commonFields(member);
        _ok = _ok && _file.write(fields) == fields.size() && _file.seek(end);
        _members.push_back(member);
    }

    bool finish()
    {
        // Taken before the directory is written, since the closing record has to say where it
        // starts.
        const quint32 directoryOffset = quint32(_file.pos());
        QByteArray directory;
        for (const Member &member : _members) {
            put32(directory, 0x02014b50);
            put16(directory, 20); // made by
            directory += commonFields(member);
            put16(directory, 0); // comment
            put16(directory, 0); // disk
            put16(directory, 0); // internal attributes
            put32(directory, 0); // external attributes
            put32(directory, member.offset);
            directory += member.name;
        }
        QByteArray end;
        put32(end, 0x06054b50);
        put16(end, 0);
        put16(end, 0);
        // The count appears twice, for this disk and for the whole archive; with a single disk
        // they are equal.
        put16(end, quint16(_members.size()));
        put16(end, quint16(_members.size()));
        put32(end, quint32(directory.size()));
        put32(end, directoryOffset);
        put16(end, 0);
        _ok = _ok && _file.write(directory + end) == directory.size() + end.size();
        _file.close();
        return _ok;
    }

private:
    QFile _file;
    bool _ok = false;
    std::vector<Member> _members;
};

using Write = std::function<void(const QByteArray &)>;

// Names repeat after 5,000, so row 5003 has "Item 3" again and the shared strings stay small
// however long the sheet is.
QByteArray itemName(qint64 i)
{
    return "Item " + QByteArray::number(i % 5000);
}

} // namespace

bool writeBenchWorkbook(const QString &path, qint64 rows)
{
    ZipFileWriter zip(path);
    // The part names listed here have to match the names of the members added below.
    zip.add("[Content_Types].xml", [](const Write &write) {
        write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
              "<Override PartName=\"/xl/sharedStrings.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
              "</Types>");
    });
    zip.add("_rels/.rels", [](const Write &write) {
        write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"xl/workbook.xml\"/></Relationships>");
    });
    // The sheet's rId1 is resolved through the relationships in the next member, so the two must
    // agree.
    zip.add("xl/workbook.xml", [](const Write &write) {
        write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
              "<sheet name=\"Items\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    });
    zip.add("xl/_rels/workbook.xml.rels", [](const Write &write) {
        write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
              "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
              "Target=\"sharedStrings.xml\"/></Relationships>");
    });
    const char *headers[] = { "Item Code", "Item Name", "Qty", "MRP" };
    // A short workbook gets only the names it uses: 100 rows, 100 names.
    const qint64 names = std::min<qint64>(rows, 5000);
    zip.add("xl/sharedStrings.xml", [&](const Write &write) {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        // The order sets the index of each string: headers take 0 to 3, names follow from 4. The
        // sheet refers to them by these numbers.
        for (const char *header : headers)
            xml += QByteArray("<si><t>") + header + "</t></si>";
        for (qint64 i = 0; i < names; ++i)
            xml += "<si><t>" + itemName(i) + "</t></si>";
        write(xml + "</sst>");
    });
    zip.add("xl/worksheets/sheet1.xml", [&](const Write &write) {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                         "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>";
        // Row 1 is the header, so index i lands in row i + 2. For i = 5003: row 5005, code 5003,
        // string 4 + 3 = 7 ("Item 3"), quantity 56, MRP 10.5 + 203 = 213.5.
        for (qint64 i = 0; i < rows; ++i) {
            const QByteArray r = QByteArray::number(i + 2);
            xml += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"n\"><v>" + QByteArray::number(i) + "</v></c><c r=\"B"
                + r + "\" t=\"s\"><v>" + QByteArray::number(4 + i % 5000) + "</v></c><c r=\"C" + r + "\" t=\"n\"><v>"
                + QByteArray::number(i % 97) + "</v></c><c r=\"D" + r + "\" t=\"n\"><v>"
                + QByteArray::number(10.5 + double(i % 300)) + "</v></c></row>";
            // Handed on whenever it passes 64 KiB, which keeps memory level for any number of
            // rows.
            if (xml.size() > (1 << 16)) {
                write(xml);
                xml.clear();
            }
        }
        // Carries the rows since the last hand-over and closes the sheet; with no rows at all it
        // still holds the header row.
        write(xml + "</sheetData></worksheet>");
    });
    return zip.finish();
}

} // namespace tarvello::bench
