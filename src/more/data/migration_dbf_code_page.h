// The code page a dBASE table's text was written in, named by its header's language-driver byte.
#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <array>
#include <memory>
#include <string>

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
    // Appends the text of `bytes` as UTF-8: the same text as decode(), without a QString
    // between them for the one-byte pages.
    void appendUtf8(QByteArrayView bytes, std::string &out) const;
    // The Windows number of the page in use ("437", "1252"); empty for Latin-1.
    const QString &codePage() const { return _codePage; }

private:
    QString _codePage;
    const std::array<char16_t, 128> *_high = nullptr; // bytes 80-FF of a built-in page
    // The UTF-8 of bytes 80-FF (Latin-1 or the built-in page): up to three bytes and their count.
    std::array<std::array<char, 4>, 128> _highUtf8 {};
    std::unique_ptr<QStringDecoder> _converter;
};

} // namespace tarvello
