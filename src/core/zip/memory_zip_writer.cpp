// The in-memory ZIP writer.
#include "core/zip/memory_zip_writer.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tarvello {

namespace {

// The free output room pump() provides before each call of deflate().
constexpr qsizetype kOutputStep = 1 << 16;

// DOS date and time fields of a local time, as ZIP headers keep it.
std::pair<zip_uint16_t, zip_uint16_t> dosDateTime(const QDateTime &modified)
{
    // The year field has seven bits counted from 1980, hence the range up to 2107. Times outside
    // it move to the nearer end, and an invalid time becomes the start of 1980.
    QDateTime local = modified.toLocalTime();
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0));
    const QDateTime last(QDate(2107, 12, 31), QTime(23, 59, 58));
    if (!local.isValid() || local < first)
        local = first;
    else if (local > last)
        local = last;
    const QDate date = local.date();
    const QTime time = local.time();
    // Seconds are halved to fit five bits, so 31 reads back as 30. 13:45:30 gives 26624 + 1440 +
    // 15 = 28079; the date 2026-04-01 gives 23552 + 128 + 1 = 23681.
    const auto dosTime = zip_uint16_t((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    const auto dosDate = zip_uint16_t(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
    return { dosTime, dosDate };
}

} // namespace

DeflateStream::DeflateStream(int level)
    : _stream(std::make_unique<z_stream_s>())
{
    // Null allocator fields make zlib use its own memory functions, so they must be clear before
    // deflateInit2.
    std::memset(_stream.get(), 0, sizeof(z_stream_s));
    // Negative window bits: raw deflate, the form a ZIP member holds.
    if (deflateInit2(_stream.get(), level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("The compressor could not be started.");
    // Called with a null buffer, crc32() returns the value a new checksum starts from.
    _data.crc32 = quint32(crc32(0L, Z_NULL, 0));
}

DeflateStream::~DeflateStream()
{
    deflateEnd(_stream.get());
}

void DeflateStream::write(QByteArrayView bytes)
{
    if (_finished)
        throw std::logic_error("DeflateStream::write after finish");
    const auto *data = reinterpret_cast<const Bytef *>(bytes.data());
    qsizetype left = bytes.size();
    while (left > 0) {
        // zlib counts in 32 bits.
        const auto part = uInt(std::min<qsizetype>(left, 1 << 30));
        // Checksum and size are taken from the bytes before compression, because a ZIP header
        // describes the expanded content.
        _data.crc32 = quint32(crc32(_data.crc32, data, part));
        // The cast only suits zlib's non-const field; deflate() reads the input and does not
        // change it.
        _stream->next_in = const_cast<Bytef *>(data);
        _stream->avail_in = part;
        pump(Z_NO_FLUSH);
        data += part;
        left -= part;
        _data.size += part;
    }
}

DeflatedData DeflateStream::finish()
{
    if (!_finished) {
        // There is no new input: Z_FINISH only drives out what zlib still holds and closes the
        // deflate data.
        _stream->next_in = nullptr;
        _stream->avail_in = 0;
        pump(Z_FINISH);
        _finished = true;
        // Gives back the spare room pump() reserved, since the data may wait in memory until the
        // archive is closed.
        _data.compressed.squeeze();
    }
    return std::move(_data);
}

// Runs deflate() until the current input is used up or, with Z_FINISH, until the stream has ended.
// zlib's total_out serves as the write position in _data.compressed, so that array must hold
// exactly the produced bytes between calls.
void DeflateStream::pump(int flush)
{
    for (;;) {
        const auto used = qsizetype(_stream->total_out);
        // Growing by half rather than by one step keeps a large member from being copied again for
        // each 64 KiB.
        if (_data.compressed.size() - used < kOutputStep)
            _data.compressed.resize(std::max(used + kOutputStep, _data.compressed.size() * 3 / 2));
        _stream->next_out = reinterpret_cast<Bytef *>(_data.compressed.data() + used);
        _stream->avail_out = uInt(_data.compressed.size() - used);
        const int rc = deflate(_stream.get(), flush);
        // Z_BUF_ERROR is not fatal: it only says that no progress was possible with the room
        // given, and the loop provides more.
        if (rc == Z_STREAM_ERROR)
            throw std::runtime_error("The compressor failed.");
        const qsizetype produced = qsizetype(_stream->total_out);
        // Input used up is not enough: with avail_out at 0 zlib may hold more output, so another
        // round follows. When finishing, only Z_STREAM_END shows that the last block is out.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : _stream->avail_in == 0 && _stream->avail_out > 0) {
            _data.compressed.truncate(produced);
            return;
        }
    }
}

// A member handed to libzip as a source of already deflated data.
struct MemoryZipWriter::Member
{
    DeflatedData data;
    // Kept apart from the array because ZIP_SOURCE_CLOSE empties it, while ZIP_SOURCE_STAT may
    // still ask for the size.
    qsizetype compressedSize = 0;
    qsizetype position = 0;
    bool released = false;
    // Holds the reason for a -1 from the callback; libzip fetches it with ZIP_SOURCE_ERROR.
    zip_error_t error;

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command);
};

// libzip drives this while zip_close() writes the archive; `state` is the Member registered in
// addDeflated(), and the meaning of `data` and `length` depends on the command.
zip_int64_t MemoryZipWriter::Member::callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *member = static_cast<Member *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // The bytes are gone after a full read, so a second opening must fail instead of
        // delivering an empty member.
        if (member->released) {
            zip_error_set(&member->error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        member->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // The last piece may be shorter than asked; after it n is 0, which tells libzip that the
        // data has ended.
        const auto n
            = qsizetype(std::min<zip_uint64_t>(length, zip_uint64_t(member->compressedSize - member->position)));
        std::memcpy(data, member->data.compressed.constData() + member->position, size_t(n));
        member->position += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        // Read whole: the archive holds it now.
        if (member->position == member->compressedSize) {
            member->data.compressed = QByteArray();
            member->released = true;
        }
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        // `size` and `crc` describe the expanded bytes, `comp_size` the stored ones. Together with
        // the deflate method they let libzip copy the data as it is instead of compressing it
        // again.
        stat->size = zip_uint64_t(member->data.size);
        stat->comp_size = zip_uint64_t(member->compressedSize);
        stat->crc = member->data.crc32;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid
            = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&member->error, data, length);
    // Nothing is freed here: the Member belongs to _members, and the writer's destructor still
    // needs its error.
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the variable argument list. A command handled above but missing here would
        // not be announced to libzip.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&member->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

MemoryZipWriter::MemoryZipWriter()
{
    zip_error_t error;
    zip_error_init(&error);
    _target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (_target) {
        // Kept past zip_close, which is where the finished archive is read from.
        zip_source_keep(_target);
        _zip = zip_open_from_source(_target, ZIP_TRUNCATE, &error);
    }
    if (!_zip) {
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (_target)
            zip_source_free(_target);
        throw std::runtime_error("The archive could not be created: " + message);
    }
    zip_error_fini(&error);
}

// The archive goes first because its sources point at the Members, which live until this body has
// ended. After a successful finish() both handles are null and only the members' errors remain to
// be released.
MemoryZipWriter::~MemoryZipWriter()
{
    if (_zip)
        zip_discard(_zip);
    if (_target)
        zip_source_free(_target);
    for (const auto &member : _members)
        zip_error_fini(&member->error);
}

void MemoryZipWriter::fail(const char *step)
{
    throw std::runtime_error(
        std::string("The archive could not be written (") + step + "): " + (_zip ? zip_strerror(_zip) : "closed"));
}

void MemoryZipWriter::addDeflated(const QString &name, DeflatedData data, const QDateTime &modified)
{
    if (!_zip)
        throw std::logic_error("MemoryZipWriter::addDeflated after finish");
    auto member = std::make_unique<Member>();
    // Must be read before the move below empties `data`.
    member->compressedSize = data.compressed.size();
    member->data = std::move(data);
    zip_error_init(&member->error);
    // libzip keeps this raw pointer. It stays valid when _members grows, because the vector moves
    // the unique_ptrs and not the Members.
    zip_source_t *source = zip_source_function(_zip, &Member::callback, member.get());
    if (!source) {
        zip_error_fini(&member->error);
        fail("source");
    }
    // Stored before the source joins the archive, so that the Member outlives it even if a later
    // step throws.
    _members.push_back(std::move(member));
    const QByteArray utf8Name = name.toUtf8();
    const zip_int64_t index = zip_file_add(_zip, utf8Name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Only a successful zip_file_add() hands the source to the archive; until then it must be
        // freed here.
        zip_source_free(source);
        fail("member");
    }
    const auto [dosTime, dosDate] = dosDateTime(modified);
    if (zip_file_set_dostime(_zip, zip_uint64_t(index), dosTime, dosDate, 0) != 0)
        fail("time");
}

void MemoryZipWriter::add(const QString &name, QByteArrayView bytes, int level, const QDateTime &modified)
{
    DeflateStream stream(level);
    stream.write(bytes);
    addDeflated(name, stream.finish(), modified);
}

QByteArray MemoryZipWriter::finish()
{
    if (!_zip)
        throw std::logic_error("MemoryZipWriter::finish twice");
    // The members are copied into _target here, through their callbacks. Success also frees the
    // archive, so _zip is cleared at once; after a failure it stays set and the destructor
    // discards it.
    if (zip_close(_zip) != 0)
        fail("close");
    _zip = nullptr;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is needed to allocate the result, and a source must be opened before it can be
    // read.
    if (zip_source_stat(_target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(_target) != 0)
        throw std::runtime_error("The finished archive could not be read back.");
    QByteArray archive(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(_target, archive.data(), stat.size);
    zip_source_close(_target);
    zip_source_free(_target);
    _target = nullptr;
    // Catches both a short read and the -1 of a failed one; the target has been released by then
    // in either case.
    if (read != zip_int64_t(stat.size))
        throw std::runtime_error("The finished archive could not be read back.");
    return archive;
}

} // namespace tarvello
