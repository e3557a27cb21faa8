// BIFF8 record framing: the record type codes, one record with its payload, the record parser
// and the BOUNDSHEET record of the workbook globals.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::legacy_xls {

namespace biff {
inline constexpr quint16 formula = 0x0006;
inline constexpr quint16 eof = 0x000A;
inline constexpr quint16 continueRecord = 0x003C;
inline constexpr quint16 boundSheet = 0x0085;
inline constexpr quint16 mulRk = 0x00BD;
inline constexpr quint16 mulBlank = 0x00BE;
inline constexpr quint16 sst = 0x00FC;
inline constexpr quint16 labelSst = 0x00FD;
inline constexpr quint16 dimensions = 0x0200;
inline constexpr quint16 blank = 0x0201;
inline constexpr quint16 number = 0x0203;
inline constexpr quint16 label = 0x0204;
inline constexpr quint16 boolErr = 0x0205;
inline constexpr quint16 string = 0x0207;
inline constexpr quint16 rk = 0x027E;
} // namespace biff

struct BiffRecord
{
    quint16 type = 0;
    // A view of the stream, or a joined copy when CONTINUE payloads were appended.
    QByteArray data;
    // Stream position of the record's 4-byte header.
    qsizetype offset = 0;
    // Payload positions at which an appended CONTINUE payload begins, in order. Strings whose
    // characters run on into a CONTINUE record restart there with an option byte of their own.
    std::vector<qsizetype> continueStarts;

    // Little-endian reads at payload offsets; 0 when the bytes do not fit.
    quint16 readUint16(qsizetype at) const;
    quint32 readUint32(qsizetype at) const;
    // The IEEE 754 double at payload bytes 6..13; 0.0 when the payload is shorter than 14 bytes.
    double readDouble() const;

    // "BiffRecord(type: 0x00fc, length: 12)"
    QString toString() const;
};

// Reads records one after another from a stream, starting at 0 or at a sheet's position.
class BiffParser
{
public:
    explicit BiffParser(const QByteArray &stream, qsizetype position = 0);

    // The next record, or nothing when fewer than 4 bytes remain or its payload runs past the stream.
    std::optional<BiffRecord> nextRecord();
    // As nextRecord, with the payloads of the CONTINUE records that follow appended.
    std::optional<BiffRecord> nextRecordWithContinue();

    qsizetype position() const { return _position; }
    bool hasHeader() const { return _stream.size() - _position >= 4; }

private:
    QByteArray _stream;
    qsizetype _position;
};

struct BoundSheetRecord
{
    quint32 position = 0; // stream offset of the sheet's BOF record
    quint8 visibility = 0;
    quint8 sheetType = 0;
    QString name;

    // Throws XlsRangeError when the payload is shorter than 8 bytes or a one-byte name runs past it.
    static BoundSheetRecord fromRecord(const BiffRecord &record);
    // "BoundSheet(name: …, position: …)"
    QString toString() const;
};

} // namespace tarvello::legacy_xls
