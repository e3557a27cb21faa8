// DBF tables written byte by byte for the reader tests: fields, rows, deleted flags and the
// header faults the tests need.
#pragma once

#include <QtCore/QByteArray>

#include <optional>
#include <vector>

namespace tarvello::test {

struct DbfFieldSpec
{
    QByteArray name;
    char type;
    int length;
};

struct DbfSpec
{
    std::vector<DbfFieldSpec> fields;
    std::vector<std::vector<QByteArray>> rows; // cell bytes, padded to the field length
    std::vector<bool> deleted;
    std::optional<quint32> declaredRows;
    bool terminator = true;
    bool trailingEof = true;
    quint8 languageDriver = 0; // header byte 29: the code page the text was written in
};

QByteArray dbfBytes(const DbfSpec &table);

} // namespace tarvello::test
