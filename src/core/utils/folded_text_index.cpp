// Substring search over the packed texts.
#include "core/utils/folded_text_index.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TARVELLO_FOLDED_SSE2 1
#endif

namespace tarvello {
namespace {

// Since a packed needle cannot contain this byte, no match can run from one record into the next.
constexpr char kRecordEnd = char(0xFF); // never a byte of the packed form

void packInto(QByteArray &out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (u < 0x800) {
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        } else {
            // For example, U+20B9 becomes E2 82 B9.
            out.append(char(0xE0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
}

} // namespace

QByteArray FoldedTextIndex::pack(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    packInto(out, text);
    return out;
}

void FoldedTextIndex::reserve(qsizetype records, qsizetype bytes)
{
    _ends.reserve(size_t(records));
    // The extra byte per record is for its end marker.
    _text.reserve(bytes + records);
}

void FoldedTextIndex::append(QStringView text)
{
    packInto(_text, text);
    // The end is taken before the marker is appended, so it is the marker's own offset;
    // forEachMatch adds 1 to reach the next record.
    _ends.push_back(_text.size());
    _text.append(kRecordEnd);
}

qsizetype FoldedTextIndex::find(const QByteArray &needle, qsizetype from) const
{
    const char *text = _text.constData();
    const qsizetype n = _text.size();
    const qsizetype m = needle.size();
    const char *p = needle.constData();
    if (m > n - from)
        return -1;
    // One byte is handled apart because the comparisons below use m - 2 as a length, which would
    // wrap to a huge size.
    if (m == 1) {
        const void *hit = std::memchr(text + from, p[0], size_t(n - from));
        return hit ? static_cast<const char *>(hit) - text : -1;
    }
    qsizetype i = from;
#ifdef TARVELLO_FOLDED_SSE2
    // Sixteen places at once: those whose first and last bytes both match the needle's are
    // compared in full.
    const __m128i first = _mm_set1_epi8(p[0]);
    const __m128i last = _mm_set1_epi8(p[m - 1]);
    // The second load reads 16 bytes from i + m - 1, so this bound keeps it inside the buffer.
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + m - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            // The lowest set bit is the earliest place, which keeps matches in text order.
            const int bit = __builtin_ctz(mask);
            // Both end bytes already match, so only the m - 2 between them are compared; for two
            // bytes that is none.
            if (std::memcmp(text + i + bit + 1, p + 1, size_t(m - 2)) == 0)
                return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    // Covers the starts too near the end for a full block, or all of them without SSE2.
    for (; i + m <= n; ++i)
        if (text[i] == p[0] && text[i + m - 1] == p[m - 1] && std::memcmp(text + i + 1, p + 1, size_t(m - 2)) == 0)
            return i;
    return -1;
}

qsizetype FoldedTextIndex::recordAt(qsizetype at, qsizetype first) const
{
    // Most matches fall in one of the next few records: look there before halving the rest.
    const qsizetype count = size();
    // The record is the first whose marker lies after the match: with ends 3 and 7, byte 4 is in
    // record 1.
    for (qsizetype r = first; r < count && r < first + 8; ++r)
        if (_ends[size_t(r)] > at)
            return r;
    // Skips the eight records already checked, and min keeps the start within the vector.
    const auto it = std::upper_bound(_ends.begin() + std::min(first + 8, count), _ends.end(), at);
    return qsizetype(it - _ends.begin());
}

} // namespace tarvello
