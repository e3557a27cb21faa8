// UTF-16 text (what Windows tools write as "Unicode": Excel's Unicode text, many XML exports)
// recognised by its byte-order mark or its byte pattern, so every reader can take it as UTF-8.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

enum class MigrationUtf16Order { none, littleEndian, bigEndian };

// The UTF-16 byte order of `bytes`: by a byte-order mark, or, without one, by zero bytes in
// every other position of mostly printable text. `none` for UTF-8, Latin text and binaries (a
// binary's zeros do not fall into one column, or decode to control characters).
MigrationUtf16Order migrationUtf16Order(QByteArrayView bytes);

// `bytes` decoded as the UTF-16 text they are, without the byte-order mark; nothing when they
// are not UTF-16 text. A head cut inside a character loses that character only.
std::optional<QString> decodeMigrationUtf16(QByteArrayView bytes);

// `bytes` as UTF-8 when they are UTF-16 text, otherwise unchanged.
QByteArray migrationTextAsUtf8(QByteArray bytes);

} // namespace tarvello
