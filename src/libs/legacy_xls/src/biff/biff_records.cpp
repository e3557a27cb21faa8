// BIFF8 record framing and the BOUNDSHEET record.
#include "libs/legacy_xls/src/biff/biff_records.h"

#include "libs/legacy_xls/src/xls_errors.h"

#include <QtCore/QtEndian>

#include <cstring>

namespace tarvello::legacy_xls {

// Splits a byte stream into records, each a 4-byte header (type, then length, both little-endian)
// and a payload, and decodes payload fields on demand. BiffParser keeps one cursor that nextRecord
// and nextRecordWithContinue both advance, so calls on one parser read strictly forward. The
// integer readers answer 0 for a field that does not fit, so code that must tell a missing field
// from a real zero checks the payload size first, as BoundSheetRecord::fromRecord does.
quint16 BiffRecord::readUint16(qsizetype at) const
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 BiffRecord::readUint32(qsizetype at) const
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    return qFromLittleEndian<quint32>(data.constData() + at);
}

double BiffRecord::readDouble() const
{
    if (data.size() < 14)
        return 0.0;
    const quint64 bits = qFromLittleEndian<quint64>(data.constData() + 6);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString BiffRecord::toString() const
{
    return QStringLiteral("BiffRecord(type: 0x") + QStringLiteral("%1").arg(type, 4, 16, QLatin1Char('0'))
        + QStringLiteral(", length: ") + QString::number(data.size()) + QLatin1Char(')');
}

BiffParser::BiffParser(const QByteArray &stream, qsizetype position)
    : _stream(stream)
    , _position(position)
{ }

std::optional<BiffRecord> BiffParser::nextRecord()
{
    if (_position < 0 || _stream.size() - _position < 4)
        return std::nullopt;
    const quint16 type = qFromLittleEndian<quint16>(_stream.constData() + _position);
    const quint16 length = qFromLittleEndian<quint16>(_stream.constData() + _position + 2);
    // The cursor moves only after this check, so a truncated record leaves it on the header and a
    // repeated call gives nothing again.
    if (_position + 4 + length > _stream.size())
        return std::nullopt;
    BiffRecord record;
    record.type = type;
    record.offset = _position;
    // The payload points into the buffer behind _stream, so a record must not outlive that buffer
    // unless its data is copied.
    record.data = QByteArray::fromRawData(_stream.constData() + _position + 4, length);
    _position += 4 + length;
    return record;
}

std::optional<BiffRecord> BiffParser::nextRecordWithContinue()
{
    std::optional<BiffRecord> record = nextRecord();
    if (!record)
        return record;
    while (_stream.size() - _position >= 4
        && qFromLittleEndian<quint16>(_stream.constData() + _position) == biff::continueRecord) {
        std::optional<BiffRecord> next = nextRecord();
        if (!next)
            break;
        if (record->continueStarts.empty())
            record->data = QByteArray(record->data.constData(), record->data.size()); // own the bytes
        // Noted before the append: a 100-byte payload joined by a 40-byte CONTINUE gives the start
        // 100 and a size of 140.
        record->continueStarts.push_back(record->data.size());
        record->data.append(next->data);
    }
    return record;
}

BoundSheetRecord BoundSheetRecord::fromRecord(const BiffRecord &record)
{
    if (record.data.size() < 8)
        throw XlsRangeError(QStringLiteral("BOUNDSHEET record is shorter than 8 bytes"));
    BoundSheetRecord sheet;
    sheet.position = record.readUint32(0);
    sheet.visibility = quint8(record.data.at(4));
    sheet.sheetType = quint8(record.data.at(5));
    const int length = quint8(record.data.at(6));
    // Bit 0 chooses the width, while the length counts characters: a wide name of 5 characters
    // fills payload bytes 8 to 17.
    const bool wide = (quint8(record.data.at(7)) & 0x01) != 0;
    if (wide) {
        for (int i = 0; i < length; ++i)
            sheet.name.append(QChar(record.readUint16(8 + 2 * i)));
    } else {
        if (8 + length > record.data.size())
            throw XlsRangeError(QStringLiteral("BOUNDSHEET name runs past its record"));
        sheet.name = QString::fromLatin1(record.data.constData() + 8, length);
    }
    return sheet;
}

QString BoundSheetRecord::toString() const
{
    return QStringLiteral("BoundSheet(name: ") + name + QStringLiteral(", position: ") + QString::number(position)
        + QLatin1Char(')');
}

} // namespace tarvello::legacy_xls
