// A minimal compound-file and BIFF8 writer for building workbooks in tests.
#include "xls_test_writer.h"

#include <QtCore/QtEndian>

#include <cstring>

namespace tarvello::legacy_xls::test {

namespace {

constexpr quint32 endOfChain = 0xFFFFFFFEu;
constexpr quint32 freeSect = 0xFFFFFFFFu;
constexpr quint32 fatSect = 0xFFFFFFFDu;
// Same value as freeSect but a different use: it marks an absent sibling or child in a directory
// entry, not an unused sector.
constexpr quint32 noStream = 0xFFFFFFFFu;

void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + at);
}

void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

// Fills up with zeros to a multiple of unit: 5000 bytes with a unit of 512 leave a rest of 392, so
// 120 are added. Exact multiples and empty input come back unchanged. An empty part must not
// become a sector, because allocate in buildCompoundFile reserves none for it.
QByteArray padded(QByteArray bytes, int unit)
{
    const qsizetype rest = bytes.size() % unit;
    if (rest != 0 || bytes.isEmpty())
        bytes.append(QByteArray(bytes.isEmpty() ? 0 : unit - rest, '\0'));
    return bytes;
}

// Builds one 128-byte directory entry. Whether start counts mini sectors or regular sectors is not
// stored; a reader tells it from the size and the cutoff. The left sibling is always absent, so
// streams hang on one another by their right links, in the caller's order and not sorted by name.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 start, quint32 size, quint32 right, quint32 child)
{
    QByteArray entry(128, '\0');
    // The name field is 64 bytes, room for 31 UTF-16 units and a terminator, so longer names are
    // cut.
    const int units = int(qMin<qsizetype>(name.size(), 31));
    for (int i = 0; i < units; ++i)
        put16(entry, i * 2, name.at(i).unicode());
    // The length is in bytes and includes the terminator: "Workbook" gives (8 + 1) * 2 = 18.
    put16(entry, 64, quint16((units + 1) * 2));
    entry[66] = char(type);
    entry[67] = 1; // black
    put32(entry, 68, noStream);
    put32(entry, 72, right);
    put32(entry, 76, child);
    put32(entry, 116, start);
    put32(entry, 120, size);
    return entry;
}

} // namespace

// Gives the file offset of sector n's FAT entry, so a test can damage a chain. It relies on the
// FAT sectors lying next to each other. The + 1 skips the header, which takes a whole sector. With
// 512-byte sectors, n = 130 and the FAT at sector 200, the entry is in sector 201, at 202 * 512 +
// 2 * 4 = 103432.
qsizetype CompoundFile::fatEntryOffset(quint32 n) const
{
    const quint32 perSector = quint32(sectorSize / 4);
    const quint32 fatSector = firstFatSector + n / perSector;
    return qsizetype(fatSector + 1) * sectorSize + qsizetype(n % perSector) * 4;
}

// Works in two passes: first sector numbers are handed out and the chains recorded in fat, then
// the bytes are appended. Both passes must take the parts in the same order (directory, mini FAT,
// mini stream, big streams, FAT); otherwise the numbers in the header and directory point at the
// wrong data.
CompoundFile buildCompoundFile(const std::vector<CompoundStream> &streams, const CompoundOptions &options)
{
    const int sectorSize = 1 << options.sectorShift;
    const quint32 perSector = quint32(sectorSize / 4);
    CompoundFile file;
    file.sectorSize = sectorSize;

    // Mini streams first: their bytes, their mini FAT.
    QByteArray miniStream;
    std::vector<quint32> miniFat;
    // endOfChain also serves as the mark for "not in the mini stream", which the later loops test.
    std::vector<quint32> miniStarts(streams.size(), endOfChain);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const QByteArray &bytes = streams[i].bytes;
        // A stream exactly as long as the cutoff goes to regular sectors. An empty stream gets no
        // sectors of either kind.
        if (quint32(bytes.size()) >= options.miniStreamCutoff || bytes.isEmpty())
            continue;
        const quint32 first = quint32(miniFat.size());
        // Rounds up to 64-byte mini sectors: 100 bytes need two, so the entries are first + 1 and
        // then endOfChain.
        const quint32 count = quint32((bytes.size() + 63) / 64);
        for (quint32 k = 0; k < count; ++k)
            miniFat.push_back(k + 1 < count ? first + k + 1 : endOfChain);
        miniStarts[i] = first;
        miniStream.append(padded(bytes, 64));
    }

    // Regular chains: directory, mini FAT, mini stream container, big streams.
    std::vector<quint32> fat;
    // Reserves consecutive sectors by adding their chain to fat, and returns the first number. It
    // writes no data. For 5000 bytes in 512-byte sectors it adds ten entries, nine pointing to the
    // next sector and the last one ending the chain.
    auto allocate = [&](qsizetype bytes) -> quint32 {
        if (bytes <= 0)
            return endOfChain;
        const quint32 first = quint32(fat.size());
        const quint32 count = quint32((bytes + sectorSize - 1) / sectorSize);
        for (quint32 k = 0; k < count; ++k)
            fat.push_back(k + 1 < count ? first + k + 1 : endOfChain);
        return first;
    };

    // One entry more than there are streams, for the root. Four entries fill a 512-byte sector, so
    // the fourth stream makes the directory two sectors long.
    const qsizetype directoryBytes = qsizetype(streams.size() + 1) * 128;
    const quint32 directoryStart = allocate(directoryBytes);
    // Must come after the loop that fills miniFat, since the number of sectors it needs depends on
    // the final entry count.
    QByteArray miniFatBytes;
    for (quint32 value : miniFat)
        miniFatBytes.append(u32(value));
    const quint32 miniFatStart = allocate(miniFatBytes.size());
    const quint32 miniStreamStart = allocate(miniStream.size());
    std::vector<quint32> bigStarts(streams.size(), endOfChain);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (miniStarts[i] == endOfChain && !streams[i].bytes.isEmpty()) {
            bigStarts[i] = allocate(streams[i].bytes.size());
            // Only streams in regular sectors are recorded, so a name missing from this map means
            // a mini or an empty stream. For repeated names the last one stays.
            file.startSectors[streams[i].name] = bigStarts[i];
        }
    }

    const quint32 dataSectors = quint32(fat.size());
    quint32 fatSectors = 1;
    // The FAT also has to describe its own sectors. With 128 entries per sector, 127 data sectors
    // fit in one FAT sector (127 + 1 = 128), but 128 data sectors need two.
    while (dataSectors + fatSectors > fatSectors * perSector)
        ++fatSectors;
    file.firstFatSector = dataSectors;
    for (quint32 k = 0; k < fatSectors; ++k)
        fat.push_back(fatSect);
    // Marks the unused tail of the last FAT sector as free. After this, fat is exactly fatSectors
    // sectors long.
    while (fat.size() % perSector != 0)
        fat.push_back(freeSect);

    QByteArray directory;
    // The root's start and size describe the mini stream container, not a stream of its own. Its
    // child is entry 1, the first stream.
    directory.append(
        directoryEntry(QStringLiteral("Root Entry"), 5, miniStream.isEmpty() ? endOfChain : miniStreamStart,
            quint32(miniStream.size()), noStream, streams.empty() ? noStream : 1));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const quint32 start = miniStarts[i] != endOfChain ? miniStarts[i] : bigStarts[i];
        // Stream i is directory entry i + 1, so its right sibling is entry i + 2; the last stream
        // has none.
        const quint32 right = i + 1 < streams.size() ? quint32(i + 2) : noStream;
        directory.append(directoryEntry(streams[i].name, 2, start, quint32(streams[i].bytes.size()), right, noStream));
    }

    // The header takes a whole sector even when sectors are 4096 bytes, so sector n always starts
    // at (n + 1) * sectorSize, as fatEntryOffset assumes.
    QByteArray header(sectorSize, '\0');
    const unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(header.data(), signature, 8);
    put16(header, 24, 0x003E);
    // Major version 4 goes with 4096-byte sectors, version 3 with 512-byte ones.
    put16(header, 26, options.sectorShift == 12 ? 4 : 3);
    put16(header, 28, 0xFFFE);
    put16(header, 30, quint16(options.sectorShift));
    // 1 << 6 = 64, which must agree with the mini sector size used above to cut and pad the small
    // streams.
    put16(header, 32, 6);
    put32(header, 44, fatSectors);
    put32(header, 48, directoryStart);
    // The same cutoff that placed the streams is written out, so a test may change it and a reader
    // still looks in the right place.
    put32(header, 56, options.miniStreamCutoff);
    put32(header, 60, miniFat.empty() ? endOfChain : miniFatStart);
    put32(header, 64, quint32((miniFatBytes.size() + sectorSize - 1) / sectorSize));
    // There is no DIFAT chain, so the FAT sectors must fit in the 109 header slots. With 512-byte
    // sectors that limits a file to 109 * 128 = 13952 sectors.
    put32(header, 68, endOfChain);
    put32(header, 72, 0);
    for (int i = 0; i < 109; ++i)
        put32(header, 76 + 4 * i, quint32(i) < fatSectors ? dataSectors + quint32(i) : freeSect);

    // The append order repeats the order of the allocate calls, and each part is padded to whole
    // sectors so that the next one starts at its reserved number.
    QByteArray body;
    body.append(padded(directory, sectorSize));
    body.append(padded(miniFatBytes, sectorSize));
    body.append(padded(miniStream, sectorSize));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (bigStarts[i] != endOfChain)
            body.append(padded(streams[i].bytes, sectorSize));
    }
    QByteArray fatBytes;
    for (quint32 value : fat)
        fatBytes.append(u32(value));
    body.append(fatBytes);

    file.bytes = header + body;
    return file;
}

QByteArray u16(quint16 value)
{
    QByteArray bytes(2, '\0');
    put16(bytes, 0, value);
    return bytes;
}

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    put32(bytes, 0, value);
    return bytes;
}

QByteArray f64(double value)
{
    // Copying the bits into an integer lets the byte order be set as for any other number, without
    // reading the double through a pointer of another type.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(bits, bytes.data());
    return bytes;
}

// The length field has 16 bits and counts the payload only, not the four header bytes. A payload
// longer than 65535 bytes would get a wrapped length, so long data has to be split by the caller.
QByteArray biffRecord(quint16 type, const QByteArray &payload)
{
    return u16(type) + u16(quint16(payload.size())) + payload;
}

namespace {

// Tells whether the text from position from onward can be stored with one byte per character. The
// rest of a string may qualify where the whole does not, which sstRecords uses after a split.
// Nothing left counts as true.
bool fitsByte(const QString &text, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i).unicode() > 0xFF)
            return false;
    }
    return true;
}

// A negative count means up to the end. Compressed output keeps only the low byte of each unit, so
// the caller must have checked that range with fitsByte first.
QByteArray characters(const QString &text, bool compressed, qsizetype from = 0, qsizetype count = -1)
{
    QByteArray out;
    const qsizetype end = count < 0 ? text.size() : from + count;
    for (qsizetype i = from; i < end; ++i) {
        if (compressed)
            out.append(char(text.at(i).unicode()));
        else
            out.append(u16(text.at(i).unicode()));
    }
    return out;
}

} // namespace

// The count is in UTF-16 units, not bytes, and the option byte says how wide they are. "label"
// becomes 2 + 1 + 5 = 8 bytes.
QByteArray shortString(const QString &text)
{
    const bool compressed = fitsByte(text);
    return u16(quint16(text.size())) + QByteArray(1, compressed ? '\0' : '\1') + characters(text, compressed);
}

// Lays the strings out in payloads of at most maxPayload bytes, the first becoming the SST record
// and the others CONTINUE records. The limit must be at least 3: a fresh payload has to hold the
// option byte and one two-byte character, or the inner loop would make no progress.
QByteArray sstRecords(const std::vector<QString> &strings, int maxPayload)
{
    std::vector<QByteArray> payloads(1);
    payloads[0] = u32(quint32(strings.size())) + u32(quint32(strings.size()));
    // Measures the last payload at each call, so it stays right after a new one is added.
    auto room = [&]() { return maxPayload - int(payloads.back().size()); };
    for (const QString &text : strings) {
        // The string header (count and option byte) never splits.
        if (room() < 4)
            payloads.emplace_back();
        bool compressed = fitsByte(text);
        payloads.back().append(u16(quint16(text.size())));
        payloads.back().append(char(compressed ? 0 : 1));
        qsizetype at = 0;
        while (at < text.size()) {
            const int width = compressed ? 1 : 2;
            // Counts whole characters only, so a UTF-16 unit is never cut in half. With 5 bytes
            // left and a width of 2, two units go in and one byte stays unused.
            const qsizetype fit = qMin<qsizetype>(text.size() - at, room() / width);
            if (fit <= 0) {
                // A continued string starts its new payload with its own option byte, and the
                // width is chosen again for the remaining text. Position at does not move here;
                // the next turn writes the characters.
                payloads.emplace_back();
                compressed = fitsByte(text, at);
                payloads.back().append(char(compressed ? 0 : 1));
                continue;
            }
            payloads.back().append(characters(text, compressed, at, fit));
            at += fit;
        }
    }
    QByteArray out = biffRecord(0x00FC, payloads[0]);
    for (std::size_t i = 1; i < payloads.size(); ++i)
        out.append(biffRecord(0x003C, payloads[i]));
    return out;
}

QByteArray workbookStream(const std::vector<TestSheet> &sheets, int sstMaxPayload, const QByteArray &globalRecords)
{
    // Collects the distinct strings of all sheets before anything is written, because the string
    // table stands in the globals, ahead of the cells that refer to it. A string's index is its
    // order of first appearance, and sstRecords keeps that order.
    std::vector<QString> strings;
    std::map<QString, quint32> index;
    for (const TestSheet &sheet : sheets) {
        for (const auto &row : sheet.rows) {
            for (const TestValue &value : row) {
                if (const auto *text = std::get_if<QString>(&value)) {
                    if (!index.count(*text)) {
                        index[*text] = quint32(strings.size());
                        strings.push_back(*text);
                    }
                }
            }
        }
    }

    const QByteArray bof = biffRecord(0x0809, u16(0x0600) + u16(0x0005) + QByteArray(12, '\0'));
    QByteArray globals = bof;
    std::vector<qsizetype> positionFields;
    for (const TestSheet &sheet : sheets) {
        // Remembers where this sheet's position field will be, 4 bytes on to skip the record
        // header. The position itself is not known until the globals are complete, so zero is
        // written now and replaced below.
        positionFields.push_back(globals.size() + 4);
        const bool compressed = fitsByte(sheet.name);
        globals.append(biffRecord(0x0085,
            u32(0) + QByteArray(2, '\0') + QByteArray(1, char(sheet.name.size()))
                + QByteArray(1, compressed ? '\0' : '\1') + characters(sheet.name, compressed)));
    }
    // These records follow the sheet entries, so their length does not disturb the offsets already
    // remembered.
    globals.append(globalRecords);
    globals.append(sstRecords(strings, sstMaxPayload));
    globals.append(biffRecord(0x000A, QByteArray()));

    // The globals stay at the start of the stream, which keeps the offsets in positionFields valid
    // for patching.
    QByteArray stream = globals;
    std::vector<quint32> positions;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const TestSheet &sheet = sheets[s];
        // A sheet can point at the records of another one instead of writing its own. The index
        // must name an earlier sheet, since at() throws for one not yet placed. The position is
        // still pushed, so that positions stays aligned with sheets.
        if (sheet.sharesRecordsOf) {
            positions.push_back(positions.at(*sheet.sharesRecordsOf));
            put32(stream, positionFields[s], positions.back());
            continue;
        }
        positions.push_back(quint32(stream.size()));
        put32(stream, positionFields[s], quint32(stream.size()));
        const QByteArray sheetBof = biffRecord(0x0809, u16(0x0600) + u16(0x0010) + QByteArray(12, '\0'));
        stream.append(sheetBof);
        quint32 columns = 0;
        for (const auto &row : sheet.rows)
            columns = qMax<quint32>(columns, quint32(row.size()));
        // Explicit dimensions win, even if they contradict the rows. Without them the size comes
        // from the rows, with the widest row giving the columns, and with writeDimensions off no
        // such record is written.
        if (sheet.dimensions) {
            const auto &d = *sheet.dimensions;
            stream.append(biffRecord(0x0200, u32(d[0]) + u32(d[1]) + u16(quint16(d[2])) + u16(quint16(d[3])) + u16(0)));
        } else if (sheet.writeDimensions) {
            stream.append(
                biffRecord(0x0200, u32(0) + u32(quint32(sheet.rows.size())) + u16(0) + u16(quint16(columns)) + u16(0)));
        }
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const QByteArray cell = u16(quint16(r)) + u16(quint16(c)) + u16(0x000F);
                const TestValue &value = sheet.rows[r][c];
                // The value's type selects the record: LABELSST, NUMBER or BOOLERR, with BLANK for
                // a value that holds none of the three. The string lookup always finds an entry,
                // since the first pass saw the same rows.
                if (const auto *text = std::get_if<QString>(&value))
                    stream.append(biffRecord(0x00FD, cell + u32(index[*text])));
                else if (const auto *number = std::get_if<double>(&value))
                    stream.append(biffRecord(0x0203, cell + f64(*number)));
                else if (const auto *flag = std::get_if<bool>(&value))
                    stream.append(biffRecord(0x0205, cell + QByteArray(1, *flag ? '\1' : '\0') + QByteArray(1, '\0')));
                else
                    stream.append(biffRecord(0x0201, cell));
            }
        }
        // Raw records come after the cells from rows and before the end record, so they are still
        // part of the sheet and can write over earlier cells.
        stream.append(sheet.extraRecords);
        stream.append(biffRecord(0x000A, QByteArray()));
    }
    return stream;
}

QByteArray xlsFile(const std::vector<TestSheet> &sheets, const QString &streamName, const QByteArray &globalRecords)
{
    // 8224 is the largest payload BIFF8 allows in a record, so the string table splits only when
    // it really is that long. Tests that want early splits call workbookStream with a smaller
    // limit.
    return buildCompoundFile({ CompoundStream { streamName, workbookStream(sheets, 8224, globalRecords) } }).bytes;
}

} // namespace tarvello::legacy_xls::test
