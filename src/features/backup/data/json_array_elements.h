// Walking a JSON array text element by element, so that a large entry is never decoded
// into one tree: each element's text is found by its brackets and strings, then decoded
// on its own. The text may come whole or in pieces from a source, so that a large entry
// is never held whole either.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarvello::backup {

class JsonArrayElements
{
public:
    // Fills up to `size` bytes at `into` with the next bytes of the text; returns how
    // many, 0 at its end.
    using Source = std::function<qint64(char *into, qint64 size)>;

    // No element of a backup entry is larger: a sale of thousands of lines stays far
    // below it, while a crafted element would hold the memory of every reader of it.
    static constexpr qsizetype kLargestElement = qsizetype(4) << 20;

    // `text` must outlive this object; `entry` names it in errors. Throws
    // BackupFormatError when the text does not open with an array.
    JsonArrayElements(QByteArrayView text, const QString &entry);
    // The text read from `source` piece by piece.
    JsonArrayElements(Source source, const QString &entry);

    // The text of the next element, or nothing after the last one; a text read from a
    // source lasts until the next call. Throws BackupFormatError when the array is cut
    // short, holds an element larger than kLargestElement or anything after its end. The element itself is only
    // delimited here: decoding it checks its grammar.
    std::optional<QByteArrayView> next();

    // Elements handed out so far.
    qint64 count() const { return _count; }

private:
    void open();
    [[noreturn]] void fail(const char *what) const;
    // Reads more of the source after what is left from `_at` on; false at its end.
    bool more();
    void skipSpace();
    // One past the end of the value at `_at`, or -1 when the text read so far ends first.
    qsizetype endOfValue() const;

    Source _source;
    QByteArray _buffer;
    QByteArrayView _text;
    QString _entry;
    qsizetype _at = 0;
    qint64 _count = 0;
    bool _done = false;
};

} // namespace tarvello::backup
