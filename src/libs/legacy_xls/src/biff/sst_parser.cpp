// Shared strings across CONTINUE records, and BIFF8 short strings.
#include "libs/legacy_xls/src/biff/sst_parser.h"

#include <QtCore/QtEndian>

namespace tarvello::legacy_xls {

namespace {

// Reads the characters of one string. `boundaries` lists the payload positions at which a
// CONTINUE payload starts; `nextBoundary` indexes the first one not yet passed.
QString readCharacters(const QByteArray &data, qsizetype &pos, int count, bool wide,
    const std::vector<qsizetype> &boundaries, std::size_t &nextBoundary)
{
    // When the data runs out, the characters read so far are returned. `pos` and `nextBoundary`
    // stay where reading stopped, so parse can go on from there.
    QString text;
    // The count comes from the file and may reach 65535, so the reservation is capped by the bytes
    // that are left.
    text.reserve(qMin<qsizetype>(count, data.size() - pos));
    for (int i = 0; i < count; ++i) {
        // Boundaries behind `pos` fell inside a string header or the skipped data after a string,
        // where no option byte is taken out.
        while (nextBoundary < boundaries.size() && boundaries[nextBoundary] < pos)
            ++nextBoundary;
        if (nextBoundary < boundaries.size() && boundaries[nextBoundary] == pos) {
            // The characters run on into a CONTINUE record, which restarts with its own option byte.
            if (pos >= data.size())
                break;
            wide = (quint8(data.at(pos)) & 0x01) != 0;
            ++pos;
            ++nextBoundary;
        }
        if (wide) {
            if (pos + 2 > data.size())
                break;
            text.append(QChar(qFromLittleEndian<quint16>(data.constData() + pos)));
            pos += 2;
        } else {
            if (pos + 1 > data.size())
                break;
            text.append(QChar(char16_t(quint8(data.at(pos)))));
            pos += 1;
        }
    }
    return text;
}

} // namespace

void SstParser::parse(const BiffRecord &record)
{
    _strings.clear();
    const QByteArray &data = record.data;
    if (data.size() < 8)
        return;
    // The loop also ends with the data, so a count larger than the table adds no entries.
    const quint32 uniqueCount = record.readUint32(4);
    qsizetype pos = 8;
    std::size_t nextBoundary = 0;
    const qsizetype end = data.size();
    while (quint32(_strings.size()) < uniqueCount && pos < end) {
        if (end - pos < 3) {
            // A string cut off inside its header still takes its index, as empty text, and ends
            // the table.
            _strings.append(QString());
            pos = end;
            break;
        }
        const int count = qFromLittleEndian<quint16>(data.constData() + pos);
        const quint8 options = quint8(data.at(pos + 2));
        pos += 3;
        int runs = 0;
        quint32 extended = 0;
        if (options & 0x08) {
            if (end - pos < 2) {
                _strings.append(QString());
                pos = end;
                break;
            }
            runs = qFromLittleEndian<quint16>(data.constData() + pos);
            pos += 2;
        }
        if (options & 0x04) {
            if (end - pos < 4) {
                _strings.append(QString());
                pos = end;
                break;
            }
            extended = qFromLittleEndian<quint32>(data.constData() + pos);
            pos += 4;
        }
        _strings.append(readCharacters(data, pos, count, (options & 0x01) != 0, record.continueStarts, nextBoundary));
        // Formatting runs of 4 bytes each and the extended data follow the characters: 2 runs and
        // 10 extended bytes mean 18 bytes to skip. The sum is made in 64 bits and capped at the
        // end, so large lengths cannot wrap.
        const qint64 skip = qint64(runs) * 4 + qint64(extended);
        pos = qsizetype(qMin<qint64>(end, qint64(pos) + skip));
    }
}

QString SstParser::at(qint64 index) const
{
    // The 64-bit index keeps a large u32 from parseLabelSst positive, so it fails this range check
    // instead of wrapping.
    if (index < 0 || index >= _strings.size())
        return QString();
    return _strings.at(qsizetype(index));
}

QString BiffStringReader::readString(const QByteArray &data, qsizetype offset)
{
    if (offset < 0 || data.size() - offset < 3)
        return QString();
    const int count = qFromLittleEndian<quint16>(data.constData() + offset);
    const bool wide = (quint8(data.at(offset + 2)) & 0x01) != 0;
    qsizetype pos = offset + 3;
    std::size_t none = 0;
    // Without boundaries the width holds for the whole string, and a count beyond the payload
    // gives just the characters present.
    return readCharacters(data, pos, count, wide, {}, none);
}

} // namespace tarvello::legacy_xls
