// Compound-file reading: signature, byte order, sector sizes, the mini-stream cutoff and damaged chains.
#include "libs/legacy_xls/src/ole2/ole2_reader.h"
#include "libs/legacy_xls/src/xls_errors.h"
#include "xls_test_writer.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

using namespace tarvello::legacy_xls;
using namespace tarvello::legacy_xls::test;

namespace {

// The 251-byte period does not divide any sector size used here, so sectors read in the wrong
// order or twice change the result. With 512-byte sectors, byte 512 is seed + 512 % 251 = seed +
// 10, not a repeat of byte 0.
QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

// Overwrites four bytes in place, little-endian on any host. The buffer must already reach at + 4,
// because nothing here grows it.
void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + at);
}

// Turns the outcome of opening into one string, so a test can compare the exception type and the
// message together. Only the two library error types are caught; any other exception escapes and
// fails the test by itself.
std::string openError(const QByteArray &bytes)
{
    Ole2Reader reader;
    try {
        reader.openBytes(bytes);
    } catch (const XlsFormatError &error) {
        return std::string("format: ") + error.what();
    } catch (const XlsRangeError &error) {
        return std::string("range: ") + error.what();
    }
    return "opened";
}

} // namespace

TEST(Ole2Reader, refusesBadHeaders)
{
    const QByteArray good = buildCompoundFile({ { QStringLiteral("Workbook"), pattern(100, 'a') } }).bytes;
    struct Case
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
        std::string expected;
    };
    // The offsets are header fields: 28 byte order, 30 sector shift, 32 mini sector shift. 0xFEFF
    // is 65279 in decimal, hence that message. Cutting to 40 bytes keeps the signature and the
    // shifts but loses the directory start at offset 48, which is a range error, while 5 bytes
    // cannot even hold the eight-byte signature and count as a format error.
    const std::vector<Case> cases = {
        { "first byte", [](QByteArray &b) { b[0] = 0x00; }, "format: Not a valid OLE2 compound document" },
        { "swapped byte order", [](QByteArray &b) { put16(b, 28, 0xFEFF); }, "format: Unsupported byte order: 65279" },
        { "sector shift 40", [](QByteArray &b) { put16(b, 30, 40); }, "format: Unsupported sector shift: 40" },
        { "sector shift 7", [](QByteArray &b) { put16(b, 30, 7); }, "format: Unsupported sector shift: 7" },
        { "mini shift 12", [](QByteArray &b) { put16(b, 32, 12); }, "format: Unsupported mini sector shift: 12" },
        { "short header", [](QByteArray &b) { b.truncate(40); },
            "range: Compound file too short for first directory sector at offset 48" },
        { "too short for signature", [](QByteArray &b) { b.truncate(5); },
            "format: Not a valid OLE2 compound document" },
    };
    for (const Case &c : cases) {
        // Each case damages its own copy, so one damage cannot mask the next.
        QByteArray bytes = good;
        c.damage(bytes);
        EXPECT_EQ(openError(bytes), c.expected) << c.name;
    }
    // The undamaged file must open, which shows that each refusal above came from its damage.
    EXPECT_EQ(openError(good), "opened");
}

TEST(Ole2Reader, miniStreamCutoffDecidesWhereAStreamLives)
{
    // 4095 is the largest size below the cutoff and 4096 the smallest that reaches it, so an
    // off-by-one in the comparison would put one of the two in the wrong place.
    const QByteArray small = pattern(4095, 'x');
    const QByteArray exact = pattern(4096, 'y');
    const CompoundFile file
        = buildCompoundFile({ { QStringLiteral("Small"), small }, { QStringLiteral("Exact"), exact } });
    EXPECT_EQ(file.startSectors.count(QStringLiteral("Small")), 0u); // written to the mini stream
    EXPECT_EQ(file.startSectors.count(QStringLiteral("Exact")), 1u); // written to regular sectors
    Ole2Reader reader;
    reader.openBytes(file.bytes);
    EXPECT_EQ(reader.miniStreamCutoffSize(), 4096u);
    EXPECT_EQ(reader.readEntry(*reader.findEntry(QStringLiteral("Small"))), small);
    EXPECT_EQ(reader.readEntry(*reader.findEntry(QStringLiteral("Exact"))), exact);
}

TEST(Ole2Reader, readsFourKilobyteSectors)
{
    const QByteArray bytes = pattern(9000, 'q');
    CompoundOptions options;
    // A shift of 12 gives 1 << 12 = 4096-byte sectors. The 9000 bytes then need three of them, so
    // the FAT chain is followed at this size too.
    options.sectorShift = 12;
    const CompoundFile file = buildCompoundFile({ { QStringLiteral("Workbook"), bytes } }, options);
    Ole2Reader reader;
    reader.openBytes(file.bytes);
    EXPECT_EQ(reader.sectorSize(), 4096);
    // The lookup uses a lower-case name although the entry is stored as "Workbook".
    EXPECT_EQ(reader.readEntry(*reader.findEntry(QStringLiteral("workbook"))), bytes);
    // Sector 0 starts at byte 4096: the directory comes first, its first name is the root's.
    EXPECT_EQ(quint8(file.bytes.at(4096)), quint8('R'));
}

TEST(Ole2Reader, skipsFreeHeaderDifatEntries)
{
    const QByteArray bytes = pattern(5000, 'k');
    CompoundFile file = buildCompoundFile({ { QStringLiteral("Workbook"), bytes } });
    QByteArray data = file.bytes;
    // Offset 76 is the first FAT sector slot in the header. The file needs one FAT sector, so
    // moving its number to the second slot leaves a free slot in front; a reader that stopped
    // there would have no FAT to follow.
    const quint32 fatSector = qFromLittleEndian<quint32>(data.constData() + 76);
    put32(data, 76, 0xFFFFFFFFu);
    put32(data, 80, fatSector);
    Ole2Reader reader;
    reader.openBytes(data);
    EXPECT_EQ(reader.readEntry(*reader.findEntry(QStringLiteral("Workbook"))), bytes);
}

TEST(Ole2Reader, findEntryTakesTheFirstOfNamesDifferingInCase)
{
    const CompoundFile file = buildCompoundFile(
        { { QStringLiteral("Data"), QByteArray("first") }, { QStringLiteral("DATA"), QByteArray("second") } });
    Ole2Reader reader;
    reader.openBytes(file.bytes);
    // "data" matches both entries, so directory order decides. The size of 5 below belongs to
    // "first"; "second" would give 6.
    const auto entry = reader.findEntry(QStringLiteral("data"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Data"));
    EXPECT_EQ(
        entry->toString(), QStringLiteral("DirectoryEntry(name: Data, type: DirectoryEntryType.stream, size: 5)"));
    EXPECT_FALSE(reader.findEntry(QStringLiteral("missing")));
}

TEST(Ole2Reader, sizeBeyondTheChainGivesWhatTheChainHolds)
{
    const QByteArray bytes = pattern(5000, 'm');
    CompoundFile file = buildCompoundFile({ { QStringLiteral("Workbook"), bytes } });
    Ole2Reader reader;
    reader.openBytes(file.bytes);
    DirectoryEntry entry = *reader.findEntry(QStringLiteral("Workbook"));
    // Only this copy of the entry is changed, not the file. The 5000 bytes fill (5000 + 511) / 512
    // = 10 sectors, so the chain ends at 5120 bytes, long before the claimed 100000.
    entry.size = 100000;
    const QByteArray read = reader.readEntry(entry);
    EXPECT_EQ(read.size(), 10 * 512); // ten whole sectors, the last one padded
    EXPECT_EQ(read.left(5000), bytes);
}

TEST(Ole2Reader, loopingChainsAreFormatErrors)
{
    const QByteArray bytes = pattern(5000, 'c');
    const CompoundFile file = buildCompoundFile(
        { { QStringLiteral("Workbook"), bytes }, { QStringLiteral("Tiny"), QByteArray(200, 't') } });
    // The second stream is small enough for the mini stream, so it has no start sector here. It
    // does shift the layout: directory, mini FAT and mini stream take sectors 0 to 2, and the
    // workbook starts at sector 3.
    const quint32 start = file.startSectors.at(QStringLiteral("Workbook"));

    { // the stream's third sector points back at its first
        QByteArray data = file.bytes;
        put32(data, file.fatEntryOffset(start + 2), start);
        Ole2Reader reader;
        // Opening must still succeed, because a stream's chain is followed only when the entry is
        // read.
        reader.openBytes(data);
        EXPECT_THROW(reader.readEntry(*reader.findEntry(QStringLiteral("Workbook"))), XlsFormatError);
    }
    { // the directory's only sector points at itself
        QByteArray data = file.bytes;
        // Offset 48 holds the first directory sector. That chain is read while opening, so the
        // error comes from openBytes, and rfind with position 0 tests for a prefix.
        const quint32 directory = qFromLittleEndian<quint32>(data.constData() + 48);
        put32(data, file.fatEntryOffset(directory), directory);
        EXPECT_EQ(openError(data).rfind("format: Damaged compound file", 0), 0u);
    }
    { // a DIFAT chain that names itself as its next sector, with a huge declared count
        QByteArray data = file.bytes;
        // Offsets 68 and 72 are the first DIFAT sector and the number of them. Sector 0 is really
        // the directory; the last four bytes of a DIFAT sector, at 508, link to the next one. The
        // three directory entries use only 384 bytes, so that write lands in padding.
        put32(data, 68, 0);
        put32(data, 72, 0x7FFFFFFF);
        const qsizetype sector0 = 512;
        put32(data, sector0 + 508, 0);
        // The walk ends (at the loop, or once the FAT would outgrow the file) instead of running on.
        const std::string result = openError(data);
        EXPECT_TRUE(result == "opened" || result.rfind("format: ", 0) == 0) << result;
    }
}

TEST(Ole2Reader, hostileDifatCannotGrowTheFatBeyondTheFile)
{
    // 109 header entries all naming a sector far past the end: each reads as zeros, but the
    // FAT stays bounded by the file's own sector count.
    QByteArray data = buildCompoundFile({ { QStringLiteral("Workbook"), pattern(600, 'z') } }).bytes;
    // The slots fill offsets 76 to 511, the rest of the 512-byte header. At 128 entries per sector
    // they would claim 109 * 128 = 13952 FAT entries, while this file has five sectors.
    for (int i = 0; i < 109; ++i)
        put32(data, 76 + 4 * i, 0x00FFFFF0u + quint32(i));
    // The zero-filled FAT then sends the directory chain from sector 0 back to sector 0.
    EXPECT_EQ(openError(data).rfind("format: Damaged compound file", 0), 0u);
}
