// A minimal compound-file and BIFF8 writer for building workbooks in tests.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <array>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace tarvello::legacy_xls::test {

struct CompoundStream
{
    QString name;
    QByteArray bytes;
};

struct CompoundOptions
{
    int sectorShift = 9;
    quint32 miniStreamCutoff = 4096;
};

struct CompoundFile
{
    QByteArray bytes;
    int sectorSize = 512;
    std::map<QString, quint32> startSectors; // regular-sector streams only
    quint32 firstFatSector = 0;

    // Byte offset of the FAT entry of sector n (for damaging files in tests).
    qsizetype fatEntryOffset(quint32 n) const;
};

// Streams smaller than the cutoff go into the mini stream, the others into regular sectors.
CompoundFile buildCompoundFile(const std::vector<CompoundStream> &streams, const CompoundOptions &options = {});

// One BIFF record: type, length, payload.
QByteArray biffRecord(quint16 type, const QByteArray &payload);
QByteArray u16(quint16 value);
QByteArray u32(quint32 value);
QByteArray f64(double value);
// A BIFF8 short string (count, option byte, characters), compressed when every char fits a byte.
QByteArray shortString(const QString &text);

// The SST record followed by CONTINUE records, each payload at most `maxPayload` bytes. A
// string split inside its characters restarts with an option byte chosen for the rest
// (compressed when the rest fits a byte per character, else UTF-16).
QByteArray sstRecords(const std::vector<QString> &strings, int maxPayload = 8224);

using TestValue = std::variant<std::monostate, QString, double, bool>;

struct TestSheet
{
    QString name;
    std::vector<std::vector<TestValue>> rows; // written from row 0, column 0
    bool writeDimensions = true;
    QByteArray extraRecords; // appended after the cells, before EOF
    // When set, replaces DIMENSIONS: first row, last row + 1, first column, last column + 1.
    std::optional<std::array<quint32, 4>> dimensions;
    // The BOUNDSHEET points at an earlier sheet's records; none of its own are written.
    std::optional<std::size_t> sharesRecordsOf;
};

// The workbook stream: globals (BOF, BOUNDSHEETs, `globalRecords`, SST, EOF), then each sheet.
// Text cells are LABELSST, numbers NUMBER, booleans BOOLERR, nothing BLANK, all of format 15.
QByteArray workbookStream(
    const std::vector<TestSheet> &sheets, int sstMaxPayload = 8224, const QByteArray &globalRecords = {});

// A whole .xls file with the stream under `streamName`.
QByteArray xlsFile(const std::vector<TestSheet> &sheets, const QString &streamName = QStringLiteral("Workbook"),
    const QByteArray &globalRecords = {});

} // namespace tarvello::legacy_xls::test
