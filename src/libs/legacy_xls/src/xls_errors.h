// The two kinds of failure of the legacy workbook reader: damaged or foreign formats, and reads out of range.
#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tarvello::legacy_xls {

// The bytes are not what the format requires (wrong signature, byte order, sector size,
// a sector chain that loops or outgrows its table, no workbook stream).
class XlsFormatError : public std::runtime_error
{
public:
    explicit XlsFormatError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// A field that must be read lies outside the bytes, or an index outside its list.
class XlsRangeError : public std::out_of_range
{
public:
    explicit XlsRangeError(const QString &message)
        : std::out_of_range(message.toStdString())
    { }
};

// Reading a reader before it was opened.
class XlsStateError : public std::logic_error
{
public:
    explicit XlsStateError(const QString &message)
        : std::logic_error(message.toStdString())
    { }
};

} // namespace tarvello::legacy_xls
