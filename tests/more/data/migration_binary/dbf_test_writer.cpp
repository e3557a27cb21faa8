/*
 * Builds the bytes of a DBF file from a table description in one pass: header, field descriptors,
 * optional terminator, rows and optional end mark. Record and header lengths are summed first
 * because the header states both ahead of the data.
 */
#include "more/data/migration_binary/dbf_test_writer.h"

#include <QtCore/QtEndian>

namespace tarvello::test {

QByteArray dbfBytes(const DbfSpec &table)
{
    int recordLength = 1;
    for (const auto &field : table.fields)
        recordLength += field.length;
    const int headerLength = 32 + 32 * int(table.fields.size()) + (table.terminator ? 1 : 0);
    QByteArray header(32, '\0');
    header[0] = 0x03;
    // An explicit declaredRows overrides the real count, so a header can claim more or fewer rows
    // than follow.
    qToLittleEndian<quint32>(table.declaredRows.value_or(quint32(table.rows.size())), header.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), header.data() + 10);
    header[29] = char(table.languageDriver);
    for (const auto &field : table.fields) {
        QByteArray descriptor(32, '\0');
        descriptor.replace(0, qMin<qsizetype>(field.name.size(), 11), field.name.left(11));
        descriptor[11] = field.type;
        descriptor[16] = char(field.length);
        header.append(descriptor);
    }
    if (table.terminator)
        header.append('\x0D');
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        // deleted may be shorter than rows; rows past its end are written as live.
        header.append(r < table.deleted.size() && table.deleted[r] ? '*' : ' ');
        for (std::size_t f = 0; f < table.fields.size(); ++f) {
            QByteArray cell = f < table.rows[r].size() ? table.rows[r][f] : QByteArray();
            // The last argument cuts longer cells, so each record keeps the declared length.
            cell = cell.leftJustified(table.fields[f].length, ' ', true);
            header.append(cell);
        }
    }
    if (table.trailingEof)
        header.append('\x1A');
    return header;
}

} // namespace tarvello::test
