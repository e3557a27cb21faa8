// A compact JSON writer that streams its text to a sink in chunks, so a large array is
// never held whole. Keys are written in the order they are given.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVariant>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

class BackupJsonWriter
{
public:
    using Sink = std::function<void(QByteArrayView chunk)>;

    explicit BackupJsonWriter(Sink sink);
    BackupJsonWriter(const BackupJsonWriter &) = delete;
    BackupJsonWriter &operator=(const BackupJsonWriter &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A key of the file's own: plain ASCII, written as it is.
    void key(std::string_view name);
    // Any other key (a column name), escaped.
    void key(QStringView name);
    // A key's escaped UTF-8 text, made once for keys written for every row; write it with
    // key(std::string_view).
    static std::string encodedKey(QStringView name);

    void null();
    void boolean(bool value);
    void integer(qint64 value);
    // The shortest text that reads back as the same double, with a fraction or an
    // exponent (5.0, 0.1, 1e-7). A non-finite value, which JSON cannot hold, is written
    // as its text ("Infinity", "-Infinity", "NaN").
    void real(double value);
    void text(QStringView value);

    // A stored database value as it is: TEXT a string, INTEGER an integer, REAL a real,
    // NULL null, and a BLOB the object {"base64": "<its bytes in base64>"}.
    void storedValue(const QVariant &value);

    // Hands everything written so far to the sink.
    void flush();

private:
    void beforeValue();
    void appendString(QStringView value);
    void maybeFlush();

    Sink _sink;
    std::string _buffer;
    std::vector<bool> _hasItems;
    bool _afterKey = false;
};

} // namespace tarvello
