// Walking a JSON array text element by element, so that a large entry is never decoded
// into one tree: each element's text is found by its brackets and strings, then decoded
// on its own.
#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <optional>

namespace tarvello::backup {

class JsonArrayElements
{
public:
    // `text` must outlive this object; `entry` names it in errors. Throws
    // BackupFormatError when the text does not open with an array.
    JsonArrayElements(QByteArrayView text, const QString &entry);

    // The text of the next element, or nothing after the last one. Throws
    // BackupFormatError when the array is cut short or holds anything after its end. The
    // element itself is only delimited here: decoding it checks its grammar.
    std::optional<QByteArrayView> next();

    // Elements handed out so far.
    qint64 count() const { return _count; }

private:
    [[noreturn]] void fail(const char *what) const;
    void skipSpace();
    qsizetype endOfValue(qsizetype from) const;

    QByteArrayView _text;
    QString _entry;
    qsizetype _at = 0;
    qint64 _count = 0;
    bool _done = false;
};

} // namespace tarvello::backup
