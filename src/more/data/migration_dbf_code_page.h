// The code page a dBASE table's text was written in, named by its header's language-driver byte.
#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <array>
#include <memory>

class QStringDecoder;

namespace tarvello {

// Decodes the text of one table: names and values alike. The DOS code pages that old Indian
// billing programs wrote (437, 850) and Windows-1252 are built in; other named pages go through
// Qt's converters where the platform has them. A table that names none (driver byte 0), or a
// page this machine cannot convert, reads one character per byte (Latin-1), as before.
class DbfTextDecoder
{
public:
    explicit DbfTextDecoder(quint8 languageDriver);
    ~DbfTextDecoder();
    DbfTextDecoder(const DbfTextDecoder &) = delete;
    DbfTextDecoder &operator=(const DbfTextDecoder &) = delete;

    QString decode(QByteArrayView bytes) const;
    // The Windows number of the page in use ("437", "1252"); empty for Latin-1.
    const QString &codePage() const { return _codePage; }

private:
    QString _codePage;
    const std::array<char16_t, 128> *_high = nullptr; // bytes 80-FF of a built-in page
    std::unique_ptr<QStringDecoder> _converter;
};

} // namespace tarvello
