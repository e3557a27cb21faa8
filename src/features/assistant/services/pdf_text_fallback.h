// The last-resort reader of a PDF's page text, for when no AI service could read the bill:
// the literal strings its uncompressed content streams show, one line per text operator.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tarvello {

// The shown text of `pdf`, read in one forward pass over the whole file (bytes taken as
// Latin-1), so its cost grows with the file's size alone, compressed streams included.
// First, in file order, every literal string "(…)" that a text operator (Tj, TJ, ' or ")
// follows directly, trimmed; then, in file order, every array "[…]" that TJ follows, its
// literal strings joined by single blanks and trimmed; each non-empty one on a line of its
// own, the whole trimmed. A string ends at its first ")"; an array at its first "]" outside
// a string, and a "[" inside an array starts the array again. Escapes, hexadecimal strings,
// font encodings and compressed streams are not interpreted. Never fails: a file without
// such text gives "".
QString extractTextFromPdfBytes(const QByteArray &pdf);

} // namespace tarvello
