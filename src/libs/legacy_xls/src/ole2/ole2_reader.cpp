// Compound File Binary reading: header, FAT and DIFAT, mini FAT, directory and mini stream.
#include "libs/legacy_xls/src/ole2/ole2_reader.h"

#include "libs/legacy_xls/src/xls_errors.h"

#include <QtCore/QtEndian>

#include <unordered_set>

namespace tarvello::legacy_xls {

namespace {

// Opens a compound file held in memory and gives back the bytes of its streams. openBytes runs its
// steps in a fixed order because later ones need earlier results: the header gives the sector size
// and starting sectors, the FAT links sectors into chains, the mini FAT and the directory are read
// along such chains, and the mini stream is found through the directory. Callers then look an
// entry up by name and pass it to readEntry, which chooses between the two kinds of chain. Sectors
// beyond the data read as zeros, while chains that loop raise an error.
constexpr unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
constexpr int headerDifatEntries = 109;
constexpr int directoryRecordSize = 128;

// Throws rather than giving a default, since a made-up shift or sector number would send later
// steps to the wrong bytes. `field` serves the message alone.
quint16 u16At(const QByteArray &bytes, qsizetype offset, const char *field)
{
    if (offset < 0 || offset + 2 > bytes.size())
        throw XlsRangeError(
            QStringLiteral("Compound file too short for %1 at offset %2").arg(QLatin1String(field)).arg(offset));
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 u32At(const QByteArray &bytes, qsizetype offset, const char *field)
{
    if (offset < 0 || offset + 4 > bytes.size())
        throw XlsRangeError(
            QStringLiteral("Compound file too short for %1 at offset %2").arg(QLatin1String(field)).arg(offset));
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Either marker ends a walk. Any other value is taken as a sector number, and the walks stop on
// their own once it lies outside their table.
bool endsChain(quint32 n)
{
    return n == Ole2Reader::endOfChain || n == Ole2Reader::freeSector;
}

// Remembers the sectors a chain has passed, so that a damaged file whose chain loops back is
// refused instead of being walked for ever.
class ChainGuard
{
public:
    // Holds one flag per table entry. `what` is kept as a pointer, so the text must outlive the
    // guard, as a string literal does.
    ChainGuard(std::size_t tableSize, const char *what)
        : _visited(tableSize, false)
        , _what(what)
    { }

    void visit(quint32 n)
    {
        if (n >= _visited.size())
            return; // the last sector of a chain that leaves its table
        if (_visited[n])
            throw XlsFormatError(QStringLiteral("Damaged compound file: the %1 chain revisits sector %2")
                                     .arg(QLatin1String(_what))
                                     .arg(n));
        _visited[n] = true;
    }

private:
    std::vector<bool> _visited;
    const char *_what;
};

} // namespace

QString directoryEntryTypeText(DirectoryEntryType type)
{
    switch (type) {
    case DirectoryEntryType::empty:
        return QStringLiteral("DirectoryEntryType.empty");
    case DirectoryEntryType::storage:
        return QStringLiteral("DirectoryEntryType.storage");
    case DirectoryEntryType::stream:
        return QStringLiteral("DirectoryEntryType.stream");
    case DirectoryEntryType::rootStorage:
        return QStringLiteral("DirectoryEntryType.rootStorage");
    case DirectoryEntryType::unknown:
        break;
    }
    return QStringLiteral("DirectoryEntryType.unknown");
}

QString DirectoryEntry::toString() const
{
    return QStringLiteral("DirectoryEntry(name: ") + name + QStringLiteral(", type: ") + directoryEntryTypeText(type)
        + QStringLiteral(", size: ") + QString::number(size) + QLatin1Char(')');
}

void Ole2Reader::openBytes(const QByteArray &data)
{
    _data = data;
    _fat.clear();
    _miniFat.clear();
    _directory.clear();
    _miniStream.clear();
    parseHeader();
    buildFat();
    buildMiniFat();
    parseDirectory();
    buildMiniStream();
    // Set after the last step, so a first opening that throws leaves the accessors refusing.
    _opened = true;
}

void Ole2Reader::checkOpened() const
{
    if (!_opened)
        throw XlsStateError(QStringLiteral("Ole2Reader is not initialized; call openBytes first"));
}

void Ole2Reader::parseHeader()
{
    if (_data.size() < 8 || memcmp(_data.constData(), signature, 8) != 0)
        throw XlsFormatError(QStringLiteral("Not a valid OLE2 compound document"));
    const quint16 byteOrder = u16At(_data, 28, "byte order");
    if (byteOrder != 0xFFFE)
        throw XlsFormatError(QStringLiteral("Unsupported byte order: ") + QString::number(byteOrder));
    const quint16 sectorShift = u16At(_data, 30, "sector shift");
    const quint16 miniSectorShift = u16At(_data, 32, "mini sector shift");
    // Version 3 files use 512-byte sectors and version 4 files 4096-byte ones; anything else
    // would let a hostile header pick sectors of any size.
    if (sectorShift != 9 && sectorShift != 12)
        throw XlsFormatError(QStringLiteral("Unsupported sector shift: ") + QString::number(sectorShift));
    if (miniSectorShift != 6)
        throw XlsFormatError(QStringLiteral("Unsupported mini sector shift: ") + QString::number(miniSectorShift));
    _sectorSize = 1 << sectorShift;
    // With 6 as the one accepted shift, a mini sector is 64 bytes, eight to a 512-byte sector.
    _miniSectorSize = 1 << miniSectorShift;
    _firstDirectorySector = u32At(_data, 48, "first directory sector");
    _miniStreamCutoffSize = u32At(_data, 56, "mini stream cutoff size");
    _firstMiniFatSector = u32At(_data, 60, "first mini FAT sector");
    _firstDifatSector = u32At(_data, 68, "first DIFAT sector");
    _difatSectorCount = u32At(_data, 72, "number of DIFAT sectors");
    // The value is dropped: reading the last entry, at 76 + 4 * 108 = 508, proves that the whole
    // header table is present, which lets buildFat read it without bounds checks.
    u32At(_data, 76 + 4 * (headerDifatEntries - 1), "header DIFAT");
}

QByteArray Ole2Reader::sector(quint32 n) const
{
    // The header takes up one sector's length, so sector 0 comes right after it: with 512-byte
    // sectors, sector 2 begins at 1536. The 64-bit type is needed because the product for a large
    // sector number does not fit in 32 bits.
    const qint64 offset = (qint64(n) + 1) * _sectorSize;
    // A sector that is not wholly inside the file counts as zeros, which keeps the later parts of
    // a chain at their proper offsets.
    if (offset + _sectorSize > _data.size())
        return QByteArray(_sectorSize, '\0');
    // This is a view without a copy, valid only while _data keeps its buffer.
    return QByteArray::fromRawData(_data.constData() + offset, _sectorSize);
}

quint32 Ole2Reader::sectorValue(const QByteArray &sectorBytes, int index) const
{
    const qsizetype offset = qsizetype(index) * 4;
    // A missing link reads as the end of the chain, so a walk that meets one stops.
    if (offset + 4 > sectorBytes.size())
        return endOfChain;
    return qFromLittleEndian<quint32>(sectorBytes.constData() + offset);
}

void Ole2Reader::buildFat()
{
    const int perSector = _sectorSize / 4;
    std::vector<quint32> fatSectors;
    for (int i = 0; i < headerDifatEntries; ++i) {
        const quint32 n = qFromLittleEndian<quint32>(_data.constData() + 76 + 4 * i);
        if (!endsChain(n))
            fatSectors.push_back(n);
    }

    // A FAT longer than the file has sectors describes nothing that can be read; stopping there
    // keeps a hostile DIFAT from asking for gigabytes.
    const qint64 fileSectors = (qMax<qint64>(0, _data.size() - _sectorSize) + _sectorSize - 1) / _sectorSize;
    // A file of 1049088 bytes with 512-byte sectors has 2048 sectors after the header. One FAT
    // sector maps 128 of them, so 16 are enough and the cap is 17.
    const std::size_t maxFatSectors = std::size_t((fileSectors + perSector - 1) / perSector) + 1;

    if (_difatSectorCount > 0) {
        std::unordered_set<quint32> visited;
        quint32 n = _firstDifatSector;
        for (quint32 count = 0; count < _difatSectorCount && n != endOfChain; ++count) {
            if (!visited.insert(n).second)
                throw XlsFormatError(
                    QStringLiteral("Damaged compound file: the DIFAT chain revisits sector %1").arg(n));
            if (qint64(visited.size()) > fileSectors + 1)
                throw XlsFormatError(QStringLiteral("Damaged compound file: the DIFAT chain is longer than the file"));
            const QByteArray bytes = sector(n);
            // The last slot is the link to the next DIFAT sector, so a 512-byte sector lists 127
            // FAT sectors, not 128. Taking the link for an entry would add a wrong sector to the
            // FAT.
            for (int i = 0; i < perSector - 1; ++i) {
                const quint32 entry = sectorValue(bytes, i);
                if (!endsChain(entry))
                    fatSectors.push_back(entry);
            }
            n = sectorValue(bytes, perSector - 1);
            if (fatSectors.size() > maxFatSectors)
                break;
        }
    }

    // The order of the list matters, because entry n of the joined table is the sector that
    // follows sector n. With 128 entries per sector, the link of sector 300 is slot 44 of the
    // third FAT sector.
    for (const quint32 n : fatSectors) {
        if (_fat.size() >= maxFatSectors * std::size_t(perSector))
            break;
        const QByteArray bytes = sector(n);
        for (int i = 0; i < perSector; ++i)
            _fat.push_back(sectorValue(bytes, i));
    }
}

void Ole2Reader::buildMiniFat()
{
    if (_firstMiniFatSector == endOfChain)
        return;
    const int perSector = _sectorSize / 4;
    ChainGuard guard(_fat.size(), "mini FAT");
    quint32 n = _firstMiniFatSector;
    while (!endsChain(n)) {
        guard.visit(n);
        const QByteArray bytes = sector(n);
        for (int i = 0; i < perSector; ++i)
            _miniFat.push_back(sectorValue(bytes, i));
        // A sector outside the FAT has no link to follow, so its content is taken and the walk
        // ends. readStream and readMiniStream end in the same way.
        if (n >= _fat.size())
            break;
        n = _fat[n];
    }
}

void Ole2Reader::parseDirectory()
{
    if (_firstDirectorySector == endOfChain)
        return;
    // No size is passed, so the chain is followed to its end, and the number of records comes from
    // the bytes found. An incomplete record at the end is dropped by the division below.
    const QByteArray stream = readStream(_firstDirectorySector);
    const qsizetype records = stream.size() / directoryRecordSize;
    // Names may run on past their 64-byte field; all names together may not read more units
    // than the directory holds, which keeps a forged length from costing time and memory.
    qsizetype unitBudget = stream.size();
    for (qsizetype r = 0; r < records; ++r) {
        const qsizetype base = r * directoryRecordSize;
        const quint16 nameLength = u16At(stream, base + 64, "directory name length");
        QString name;
        if (nameLength > 2) {
            // The stored length is in bytes and includes a two-byte terminator: 22 stands for ten
            // units. Lengths up to 2 leave the name empty.
            const qsizetype units = (nameLength - 2) / 2;
            if (base + units * 2 > stream.size())
                throw XlsRangeError(QStringLiteral("Directory entry name runs past the directory data"));
            unitBudget -= units;
            if (unitBudget < 0)
                throw XlsFormatError(
                    QStringLiteral("Damaged compound file: directory names are longer than the directory"));
            name.reserve(units);
            for (qsizetype u = 0; u < units; ++u) {
                const quint16 unit = qFromLittleEndian<quint16>(stream.constData() + base + u * 2);
                if (unit != 0)
                    name.append(QChar(unit));
            }
        }
        DirectoryEntry entry;
        entry.name = name;
        switch (quint8(stream.at(base + 66))) {
        case 0:
            entry.type = DirectoryEntryType::empty;
            break;
        case 1:
            entry.type = DirectoryEntryType::storage;
            break;
        case 2:
            entry.type = DirectoryEntryType::stream;
            break;
        case 5:
            entry.type = DirectoryEntryType::rootStorage;
            break;
        default:
            entry.type = DirectoryEntryType::unknown;
            break;
        }
        entry.startSector = u32At(stream, base + 116, "directory start sector");
        entry.size = u32At(stream, base + 120, "directory stream size");
        // Empty records are left out, so a position in _directory is not the record's number in
        // the file.
        if (entry.type != DirectoryEntryType::empty)
            _directory.push_back(entry);
    }
}

void Ole2Reader::buildMiniStream()
{
    if (_directory.empty())
        return;
    // The first entry stands in as the root when none has the root type.
    const DirectoryEntry *root = &_directory.front();
    for (const DirectoryEntry &entry : _directory) {
        if (entry.type == DirectoryEntryType::rootStorage) {
            root = &entry;
            break;
        }
    }
    // The root's own chain holds the mini sectors back to back. When it has no data _miniStream
    // stays empty, and readEntry then reads small entries through the FAT as well.
    if (root->startSector != endOfChain && root->size > 0)
        _miniStream = readStream(root->startSector, root->size);
}

std::optional<DirectoryEntry> Ole2Reader::findEntry(const QString &name) const
{
    checkOpened();
    // Case is ignored and the first match in directory order wins. Neither the entry's type nor
    // the storage it belongs to is looked at.
    const QString wanted = name.toLower();
    for (const DirectoryEntry &entry : _directory) {
        if (entry.name.toLower() == wanted)
            return entry;
    }
    return std::nullopt;
}

QByteArray Ole2Reader::readEntry(const DirectoryEntry &entry) const
{
    checkOpened();
    // With a cutoff of 4096, an entry of 4095 bytes comes from the mini stream and one of 4096
    // from full sectors. The root is kept out whatever its size, because its start sector is a FAT
    // sector number.
    if (entry.size < _miniStreamCutoffSize && entry.type != DirectoryEntryType::rootStorage && !_miniStream.isEmpty())
        return readMiniStream(entry.startSector, entry.size);
    return readStream(entry.startSector, entry.size);
}

QByteArray Ole2Reader::readStream(quint32 startSector, std::optional<quint32> expectedSize) const
{
    QByteArray out;
    if (endsChain(startSector))
        return out;
    ChainGuard guard(_fat.size(), "FAT");
    quint32 n = startSector;
    while (!endsChain(n)) {
        guard.visit(n);
        // Enough bytes for the caller: the rest of the chain would be cut off anyway.
        if (expectedSize && quint64(out.size()) >= *expectedSize)
            break;
        out.append(sector(n));
        if (n >= _fat.size())
            break;
        n = _fat[n];
    }
    // Chains deliver whole sectors: 1000 bytes in 512-byte sectors arrive as 1024 and are cut
    // here. A chain that ends early gives fewer bytes than expected, without an error.
    if (expectedSize && quint64(out.size()) > *expectedSize)
        out.truncate(qsizetype(*expectedSize));
    return out;
}

QByteArray Ole2Reader::readMiniStream(quint32 startSector, quint32 size) const
{
    QByteArray out;
    if (endsChain(startSector))
        return out;
    ChainGuard guard(_miniFat.size(), "mini FAT");
    quint32 n = startSector;
    while (!endsChain(n) && quint64(out.size()) < size) {
        guard.visit(n);
        // Mini sectors count from the start of the mini stream with no header before them, unlike
        // in sector(): number 3 begins at byte 192.
        const qint64 offset = qint64(n) * _miniSectorSize;
        if (offset + _miniSectorSize > _miniStream.size())
            out.append(QByteArray(_miniSectorSize, '\0'));
        else
            out.append(_miniStream.constData() + offset, _miniSectorSize);
        if (n >= _miniFat.size())
            break;
        n = _miniFat[n];
    }
    if (quint64(out.size()) > size)
        out.truncate(qsizetype(size));
    return out;
}

const std::vector<DirectoryEntry> &Ole2Reader::directory() const
{
    // The reference is to the reader's own list, so its content changes with the next openBytes.
    checkOpened();
    return _directory;
}

int Ole2Reader::sectorSize() const
{
    checkOpened();
    return _sectorSize;
}

int Ole2Reader::miniSectorSize() const
{
    checkOpened();
    return _miniSectorSize;
}

// The cutoff is the header's value as stored, so the split made in readEntry follows the file and
// not a constant.
quint32 Ole2Reader::miniStreamCutoffSize() const
{
    checkOpened();
    return _miniStreamCutoffSize;
}

} // namespace tarvello::legacy_xls
