// Request bodies made of shared segments, some sent as Base64 encoded while they are read.
#include "core/net/upload_body.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

namespace tarvello {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

qint64 base64Length(qint64 bytes)
{
    return 4 * ((bytes + 2) / 3);
}

// Each 12-bit value as its two Base64 characters: half the look-ups of one per character.
struct CharacterPairs
{
    char pairs[4096][2];
};

constexpr CharacterPairs kPairs = [] {
    CharacterPairs table {};
    for (unsigned value = 0; value < 4096; ++value) {
        table.pairs[value][0] = kAlphabet[value >> 6];
        table.pairs[value][1] = kAlphabet[value & 63];
    }
    return table;
}();

void putPair(char *out, unsigned value)
{
    std::memcpy(out, kPairs.pairs[value], 2);
}

// The Base64 of `count` whole groups of three bytes at `in`, 4 * `count` characters.
void encodeGroups(const unsigned char *in, qint64 count, char *out)
{
    qint64 i = 0;
    // Two groups at a time from one 64-bit load, while the load stays inside the groups.
    for (; i + 3 <= count; i += 2, in += 6, out += 8) {
        const quint64 word = qFromBigEndian<quint64>(in);
        putPair(out, unsigned(word >> 52) & 4095);
        putPair(out + 2, unsigned(word >> 40) & 4095);
        putPair(out + 4, unsigned(word >> 28) & 4095);
        putPair(out + 6, unsigned(word >> 16) & 4095);
    }
    for (; i < count; ++i, in += 3, out += 4) {
        const unsigned group = unsigned(in[0]) << 16 | unsigned(in[1]) << 8 | unsigned(in[2]);
        putPair(out, group >> 12);
        putPair(out + 2, group & 4095);
    }
}

// The four characters of group `index` of the Base64 of `bytes`, padded when it is the last
// and short.
void encodeGroupAt(const QByteArray &bytes, qint64 index, char out[4])
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData()) + 3 * index;
    const qint64 available = std::min<qint64>(3, bytes.size() - 3 * index);
    unsigned char group[3] = { 0, 0, 0 };
    std::memcpy(group, in, size_t(available));
    encodeGroups(group, 1, out);
    if (available < 3)
        out[3] = '=';
    if (available < 2)
        out[2] = '=';
}

// Copies `length` characters of the Base64 of `bytes`, from character `offset` on.
void readBase64(const QByteArray &bytes, qint64 offset, qint64 length, char *out)
{
    const qint64 wholeGroups = bytes.size() / 3;
    char group[4];
    while (length > 0) {
        const qint64 index = offset / 4;
        const qint64 within = offset % 4;
        if (within == 0 && index < wholeGroups && length >= 4) {
            // Runs of whole groups straight into the output.
            const qint64 count = std::min(wholeGroups - index, length / 4);
            encodeGroups(reinterpret_cast<const unsigned char *>(bytes.constData()) + 3 * index, count, out);
            out += 4 * count;
            offset += 4 * count;
            length -= 4 * count;
            continue;
        }
        encodeGroupAt(bytes, index, group);
        const qint64 taken = std::min<qint64>(4 - within, length);
        std::memcpy(out, group + within, size_t(taken));
        out += taken;
        offset += taken;
        length -= taken;
    }
}

} // namespace

UploadBody::UploadBody() = default;

UploadBody::~UploadBody() = default;

void UploadBody::appendBytes(const QByteArray &bytes)
{
    append(bytes, false);
}

void UploadBody::appendBase64(const QByteArray &bytes)
{
    append(bytes, true);
}

void UploadBody::append(const QByteArray &bytes, bool base64)
{
    Segment segment;
    segment.bytes = bytes;
    segment.base64 = base64;
    segment.start = _size;
    segment.length = base64 ? base64Length(bytes.size()) : bytes.size();
    if (segment.length == 0)
        return;
    _size += segment.length;
    _segments.append(std::move(segment));
}

bool UploadBody::open(OpenMode mode)
{
    if (mode & WriteOnly)
        return false;
    // Unbuffered: the reader's buffer is the only one.
    return QIODevice::open(mode | Unbuffered);
}

QByteArray UploadBody::joined() const
{
    QByteArray whole(_size, Qt::Uninitialized);
    for (const Segment &segment : _segments) {
        if (segment.base64)
            readBase64(segment.bytes, 0, segment.length, whole.data() + segment.start);
        else
            std::memcpy(whole.data() + segment.start, segment.bytes.constData(), size_t(segment.length));
    }
    return whole;
}

qint64 UploadBody::readData(char *data, qint64 maxSize)
{
    qint64 at = pos();
    const qint64 end = std::min(_size, at + maxSize);
    if (at >= end)
        return at >= _size ? -1 : 0;
    // The first segment that ends past `at`.
    auto segment = std::upper_bound(_segments.cbegin(), _segments.cend(), at,
        [](qint64 offset, const Segment &candidate) { return offset < candidate.start + candidate.length; });
    char *out = data;
    for (; segment != _segments.cend() && at < end; ++segment) {
        const qint64 offset = at - segment->start;
        const qint64 length = std::min(segment->length - offset, end - at);
        if (segment->base64)
            readBase64(segment->bytes, offset, length, out);
        else
            std::memcpy(out, segment->bytes.constData() + offset, size_t(length));
        out += length;
        at += length;
    }
    return out - data;
}

qint64 UploadBody::writeData(const char *, qint64)
{
    return -1;
}

} // namespace tarvello
