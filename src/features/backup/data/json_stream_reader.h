// Walking a JSON text of objects and arrays read piece by piece from a source, so that an
// entry like business_info.json, an object of settings and of whole tables, is never held
// or decoded whole: the caller steps into the containers it reads, takes the values it
// needs one at a time (each within a cap) and skips the rest without holding them.
#pragma once

#include "features/backup/data/json_array_elements.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <optional>
#include <string>
#include <vector>

namespace tarvello::backup {

class JsonStreamReader
{
public:
    // `entry` names the text in errors; no value taken whole may exceed `largestValue`
    // bytes. Every error is a BackupFormatError whose text names the entry.
    JsonStreamReader(JsonArrayElements::Source source, const QString &entry, qsizetype largestValue);

    // The first character of the value ahead: '{', '[', '"', or that of a number or literal.
    char peek();
    // Steps into the object or array ahead; throws when the value ahead is none.
    void enterObject();
    void enterArray();
    // Inside an object: the next member's key (decoded), positioned at its value; nothing
    // after the last member, and the object is left.
    std::optional<std::string> nextKey();
    // Inside an array: true when an element follows, positioned at it; false after the
    // last one, and the array is left.
    bool nextElement();
    // The text of the value ahead, whole, and moves past it; lasts until the next call.
    // Throws when it is longer than the cap.
    QByteArrayView value();
    // Moves past the value ahead without holding more than a piece of it.
    void skip();
    // After the outermost value: nothing but whitespace may follow.
    void finish();

private:
    [[noreturn]] void fail(const QString &what) const;
    bool more();
    void skipSpace();
    char at();
    // One past the end of the value at `_at`, or -1 when the text read so far ends first.
    qsizetype endOfValue() const;
    void beforeItem(char close);

    JsonArrayElements::Source _source;
    QString _entry;
    qsizetype _largest;
    QByteArray _buffer;
    qsizetype _size = 0; // bytes of _buffer read
    qsizetype _at = 0;
    struct Scope
    {
        char close;
        bool first;
    };
    std::vector<Scope> _scopes;
};

} // namespace tarvello::backup
