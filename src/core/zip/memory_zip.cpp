// The in-memory ZIP reader.
#include "core/zip/memory_zip.h"

#include <zip.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tarvello {

namespace {

// The message is copied before zip_error_fini, which may free the text it points to.
[[noreturn]] void fail(zip_error_t &error)
{
    const std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error("The archive could not be opened: " + message);
}

} // namespace

MemoryZip::MemoryZip(QByteArrayView bytes, qint64 memberLimit)
    : _memberLimit(memberLimit)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it reads the caller's bytes in place, without a
    // copy.
    zip_source_t *source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source)
        fail(error);
    _zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!_zip) {
        // After a failed open the source still belongs to the caller. After a successful one the
        // archive owns it, and zip_discard releases both.
        zip_source_free(source);
        fail(error);
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The destructor does not run when a constructor throws, so the archive is discarded here,
        // after its message has been copied.
        if (zip_stat_index(_zip, zip_uint64_t(i), 0, &stat) != 0) {
            const std::string message = zip_strerror(_zip);
            zip_discard(_zip);
            throw std::runtime_error("Cannot read an archive entry: " + message);
        }
        const QString name = (stat.valid & ZIP_STAT_NAME) ? QString::fromUtf8(stat.name) : QString();
        // A size the archive does not state counts as 0, so the first byte such a member yields is
        // refused by Reader::read().
        const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        const qint64 compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
        // ZIP marks a folder only by the trailing slash of its name: "docs/" is no file,
        // "docs/a.txt" is.
        _entries.push_back({ i, name, !name.endsWith(QLatin1Char('/')), size, compressed });
    }
}

MemoryZip::~MemoryZip()
{
    if (_zip)
        zip_discard(_zip);
}

QByteArray MemoryZip::read(const Entry &entry) const
{
    Reader reader(*this, entry);
    QByteArray bytes;
    // Starts at 1 MiB or less, so that a huge declared size costs no memory until the bytes really
    // come. The extra byte leaves room for the read that detects the end or an overrun.
    bytes.resize(qsizetype(std::min<qint64>(entry.declaredSize + 1, 1 << 20)));
    qint64 got = 0;
    for (;;) {
        // Doubles up to the declared size plus one: for 3000000 bytes the buffer goes 1048576,
        // 2097152, 3000001.
        if (got == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(entry.declaredSize + 1, qint64(bytes.size()) * 2)));
        const qint64 n = reader.read(bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

MemoryZip::Reader::Reader(const MemoryZip &zip, const Entry &entry)
    : _name(entry.name)
    , _declared(entry.declaredSize)
{
    // Checked before the member is opened; MemoryZip::read() comes through here too, so both ways
    // of reading share the limit.
    if (entry.declaredSize > zip._memberLimit)
        throw std::runtime_error("Archive member " + entry.name.toStdString() + " is larger than the "
            + std::to_string(zip._memberLimit) + "-byte limit for one member.");
    // The index is a position in this archive's directory, so `entry` must come from the same
    // MemoryZip.
    _file = zip_fopen_index(zip._zip, zip_uint64_t(entry.index), 0);
    if (!_file)
        throw std::runtime_error(QString(QStringLiteral("Cannot open archive member ") + entry.name
            + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(zip._zip)))
                                     .toStdString());
}

MemoryZip::Reader::~Reader()
{
    if (_file)
        zip_fclose(_file);
}

qint64 MemoryZip::Reader::read(char *into, qint64 size)
{
    // One byte past the declared size is asked for, so that a member that goes on is caught.
    const qint64 wanted = std::min(size, _declared + 1 - _got);
    // With 10 bytes declared and 10 read, one more is still wanted: getting 0 is the proper end,
    // getting 1 raises the error below. Only an empty request, or a call after that error, stops
    // here.
    if (wanted <= 0)
        return 0;
    const zip_int64_t n = zip_fread(_file, into, zip_uint64_t(wanted));
    if (n < 0)
        throw std::runtime_error(
            "Archive member " + _name.toStdString() + " could not be expanded: " + zip_file_strerror(_file));
    _got += n;
    if (_got > _declared)
        throw std::runtime_error("Archive member " + _name.toStdString()
            + " expands beyond the size its directory declares; the archive is damaged.");
    return n;
}

} // namespace tarvello
