// Reads the streams of a Compound File Binary (OLE2 structured storage) file held in memory.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::legacy_xls {

enum class DirectoryEntryType { empty, storage, stream, rootStorage, unknown };

// "DirectoryEntryType." followed by the value name.
QString directoryEntryTypeText(DirectoryEntryType type);

struct DirectoryEntry
{
    QString name;
    DirectoryEntryType type = DirectoryEntryType::unknown;
    quint32 startSector = 0;
    quint32 size = 0;

    // "DirectoryEntry(name: …, type: DirectoryEntryType.…, size: …)"
    QString toString() const;
};

// The container layer of the legacy workbook reader. It only reads: header, FAT with its
// DIFAT chain, mini FAT, directory and mini stream; the directory tree, class ids and time
// stamps are not read, and entries are found by name alone.
//
// Damaged files stay bounded: only 512- and 4096-byte sectors with 64-byte mini sectors are
// accepted, and a FAT, mini FAT or DIFAT chain that comes back to a sector it has already
// visited, or runs longer than its table, is a format error rather than an endless walk.
// The FAT never holds more entries than the file has sectors (rounded up to whole FAT
// sectors), so a hostile DIFAT cannot make it allocate more than the file's own size.
class Ole2Reader
{
public:
    static constexpr quint32 endOfChain = 0xFFFFFFFEu;
    static constexpr quint32 freeSector = 0xFFFFFFFFu;

    // Keeps the bytes and builds header, FAT, mini FAT, directory and mini stream.
    // Throws XlsFormatError ("Not a valid OLE2 compound document", "Unsupported byte order: N",
    // an unsupported sector size, a looping chain) or XlsRangeError (the file too short for a
    // header field or a directory record field).
    void openBytes(const QByteArray &data);

    // The first entry whose name equals `name` ignoring letter case.
    std::optional<DirectoryEntry> findEntry(const QString &name) const;
    // The entry's bytes (mini stream below the cutoff, regular sectors otherwise), cut to its size.
    QByteArray readEntry(const DirectoryEntry &entry) const;
    // The bytes of the sector chain from `startSector`, cut to `expectedSize` when smaller.
    QByteArray readStream(quint32 startSector, std::optional<quint32> expectedSize = std::nullopt) const;
    // The bytes of the mini-sector chain from `startSector`, cut to `size`.
    QByteArray readMiniStream(quint32 startSector, quint32 size) const;

    const std::vector<DirectoryEntry> &directory() const;
    int sectorSize() const;
    int miniSectorSize() const;
    quint32 miniStreamCutoffSize() const;

private:
    void checkOpened() const;
    void parseHeader();
    void buildFat();
    void buildMiniFat();
    void parseDirectory();
    void buildMiniStream();
    // Sector n of the file; zeros when it lies (partly) past the end.
    QByteArray sector(quint32 n) const;
    quint32 sectorValue(const QByteArray &sectorBytes, int index) const;

    QByteArray _data;
    int _sectorSize = 0;
    int _miniSectorSize = 0;
    quint32 _firstDirectorySector = endOfChain;
    quint32 _firstMiniFatSector = endOfChain;
    quint32 _firstDifatSector = endOfChain;
    quint32 _difatSectorCount = 0;
    quint32 _miniStreamCutoffSize = 0;
    std::vector<quint32> _fat;
    std::vector<quint32> _miniFat;
    std::vector<DirectoryEntry> _directory;
    QByteArray _miniStream;
    bool _opened = false;
};

} // namespace tarvello::legacy_xls
