// Writing a ZIP archive in memory: members deflated as their bytes are produced (so a
// large member never exists uncompressed in whole), then laid out by libzip.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <memory>
#include <vector>

struct zip;
struct zip_source;
struct z_stream_s;

namespace tarvello {

// One member's content in its stored form: raw deflate data with the CRC-32 and the size
// of the bytes it expands to.
struct DeflatedData
{
    QByteArray compressed;
    quint32 crc32 = 0;
    qint64 size = 0;
};

// Deflates bytes as they arrive. Throws std::runtime_error when zlib fails.
class DeflateStream
{
public:
    // `level` 0 (stored in deflate blocks) to 9; 1 is the fastest.
    explicit DeflateStream(int level);
    ~DeflateStream();
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    void write(QByteArrayView bytes);
    // Ends the stream; nothing may be written afterwards.
    DeflatedData finish();

private:
    void pump(int flush);

    std::unique_ptr<z_stream_s> _stream;
    DeflatedData _data;
    bool _finished = false;
};

// Builds an archive whose members appear in the order they are added. Member names are
// UTF-8; the modification time is kept as its local date and time (two-second steps,
// within 1980 to 2107). Throws std::runtime_error when libzip refuses a step.
class MemoryZipWriter
{
public:
    MemoryZipWriter();
    ~MemoryZipWriter();
    MemoryZipWriter(const MemoryZipWriter &) = delete;
    MemoryZipWriter &operator=(const MemoryZipWriter &) = delete;

    // Adds a member whose data is deflated already; it is stored as it is.
    void addDeflated(const QString &name, DeflatedData data, const QDateTime &modified);
    // Adds a member, deflating `bytes` at `level`.
    void add(const QString &name, QByteArrayView bytes, int level, const QDateTime &modified);

    // The whole archive. A member's data is released once it has been copied in, so the
    // members and the archive are not held twice. The writer cannot be used afterwards.
    QByteArray finish();

    struct Member;

private:
    [[noreturn]] void fail(const char *step);

    zip *_zip = nullptr;
    zip_source *_target = nullptr;
    std::vector<std::unique_ptr<Member>> _members;
};

} // namespace tarvello
