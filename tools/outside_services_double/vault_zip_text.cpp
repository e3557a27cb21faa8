// The vault's reading of an upload's Base64 ZIP text, in one go or while the body arrives.
#include "vault_zip_text.h"

#include <openssl/evp.h>

#include <QtCore/QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tarvello::test {

namespace {

// The value of each character of standard Base64; 0x80 for any other.
constexpr std::array<unsigned char, 256> kBase64Values = [] {
    std::array<unsigned char, 256> values {};
    values.fill(0x80);
    for (unsigned char i = 0; i < 26; ++i) {
        values[size_t('A' + i)] = i;
        values[size_t('a' + i)] = static_cast<unsigned char>(26 + i);
    }
    for (unsigned char i = 0; i < 10; ++i)
        values[size_t('0' + i)] = static_cast<unsigned char>(52 + i);
    values[size_t('+')] = 62;
    values[size_t('/')] = 63;
    return values;
}();

// Standard Base64 text without its padding, and the length of its bytes; nothing when
// "=" stands anywhere but in the last two places of a text of whole groups, or a lone
// character ends it. (Qt's decoder, which takes a few bytes per step and regrows its
// output, took most of the time of a large upload.)
struct Base64Text
{
    std::string_view digits;
    size_t decodedSize = 0;
};

std::optional<Base64Text> base64Text(std::string_view text)
{
    size_t length = text.size();
    size_t padding = 0;
    while (padding < 2 && length > 0 && text[length - 1] == '=') {
        --length;
        ++padding;
    }
    const size_t tail = length % 4;
    if ((padding > 0 && text.size() % 4 != 0) || tail == 1)
        return std::nullopt;
    return Base64Text { text.substr(0, length), length / 4 * 3 + (tail > 0 ? tail - 1 : 0) };
}

// Decodes the digits from group `first` on (four characters each; the last may be short)
// into `out`, which takes 3 bytes a group (fewer for a short last one). False when a
// character is not one of Base64's.
bool decodeBase64Groups(const Base64Text &text, size_t first, size_t count, unsigned char *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(text.digits.data());
    const size_t wholeGroups = text.digits.size() / 4;
    const size_t last = std::min(first + count, wholeGroups);
    unsigned invalid = 0;
    for (size_t group = first; group < last; ++group, out += 3) {
        const unsigned char *at = in + 4 * group;
        const unsigned a = kBase64Values[at[0]];
        const unsigned b = kBase64Values[at[1]];
        const unsigned c = kBase64Values[at[2]];
        const unsigned d = kBase64Values[at[3]];
        invalid |= a | b | c | d;
        const unsigned bits = a << 18 | b << 12 | c << 6 | d;
        out[0] = static_cast<unsigned char>(bits >> 16);
        out[1] = static_cast<unsigned char>(bits >> 8);
        out[2] = static_cast<unsigned char>(bits);
    }
    const size_t tail = text.digits.size() % 4;
    if (tail > 0 && first + count > wholeGroups) {
        const unsigned char *at = in + 4 * wholeGroups;
        const unsigned a = kBase64Values[at[0]];
        const unsigned b = kBase64Values[at[1]];
        const unsigned c = tail == 3 ? kBase64Values[at[2]] : 0;
        invalid |= a | b | c;
        const unsigned bits = a << 18 | b << 12 | c << 6;
        out[0] = static_cast<unsigned char>(bits >> 16);
        if (tail == 3)
            out[1] = static_cast<unsigned char>(bits >> 8);
    }
    return (invalid & 0x80) == 0;
}

size_t base64GroupCount(const Base64Text &text)
{
    return (text.digits.size() + 3) / 4;
}

// Where our client's upload body puts the text: first, right after the member's name.
constexpr std::string_view kTextPrefix = R"({"zipBase64":")";
// Groups decoded at once: 48 KiB of bytes through one buffer, none of them kept.
constexpr size_t kGroupsAtOnce = 16384;

} // namespace

std::optional<std::string> decodeStrictBase64(std::string_view encoded)
{
    const std::optional<Base64Text> text = base64Text(encoded);
    if (!text)
        return std::nullopt;
    std::string decoded(text->decodedSize, '\0');
    if (!decodeBase64Groups(*text, 0, base64GroupCount(*text), reinterpret_cast<unsigned char *>(decoded.data())))
        return std::nullopt;
    return decoded;
}

struct ZipTextCheck::State
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest { EVP_MD_CTX_new(), &EVP_MD_CTX_free };
    bool digesting = false; // `digest` is ready for the bytes
    size_t groupsDone = 0; // leading groups of the text decoded and hashed
    bool zipStart = false; // the bytes begin with a ZIP's local header
    bool ahead = true; // `advance` may still go on
    std::vector<unsigned char> buffer = std::vector<unsigned char>(3 * kGroupsAtOnce);

    bool restart()
    {
        groupsDone = 0;
        zipStart = false;
        digesting = digest && EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1;
        return digesting;
    }

    // Decodes and hashes `count` groups of `text` from group `groupsDone` on; false when
    // one of them holds a character that is not Base64's.
    bool take(const Base64Text &text, size_t count)
    {
        const size_t bytes = std::min(3 * count, text.decodedSize - 3 * groupsDone);
        if (!decodeBase64Groups(text, groupsDone, count, buffer.data()))
            return false;
        digesting = digesting && EVP_DigestUpdate(digest.get(), buffer.data(), bytes) == 1;
        if (groupsDone == 0)
            zipStart = bytes >= 4 && std::memcmp(buffer.data(), "PK\x03\x04", 4) == 0;
        groupsDone += count;
        return true;
    }
};

ZipTextCheck::ZipTextCheck()
    : _state(std::make_unique<State>())
{ }

ZipTextCheck::~ZipTextCheck() = default;

void ZipTextCheck::advance(std::string_view body)
{
    State &state = *_state;
    if (!state.ahead || body.size() < kTextPrefix.size() + 4 * (state.groupsDone + kGroupsAtOnce))
        return;
    if (state.groupsDone == 0 && (body.compare(0, kTextPrefix.size(), kTextPrefix) != 0 || !state.restart())) {
        state.ahead = false;
        return;
    }
    // Only runs of groups of four Base64 characters: they lie inside the text, whose end
    // (a quote, or padding) is no such character, and inside its whole groups.
    const size_t arrived = (body.size() - kTextPrefix.size()) / 4;
    const Base64Text text { body.substr(kTextPrefix.size(), 4 * arrived), 3 * arrived };
    while (state.ahead && arrived - state.groupsDone >= kGroupsAtOnce) {
        // Past the text's end, or a fault in it: `finish` judges from here.
        state.ahead = state.take(text, kGroupsAtOnce);
    }
}

size_t ZipTextCheck::checkedAhead() const
{
    return 4 * _state->groupsDone;
}

std::string_view ZipTextCheck::checkedDigits(std::string_view body) const
{
    if (_state->groupsDone == 0 || body.size() < kTextPrefix.size() + checkedAhead())
        return {};
    return body.substr(kTextPrefix.size(), checkedAhead());
}

std::optional<CheckedZipText> ZipTextCheck::finish(std::string_view encoded, const std::string &body)
{
    State &state = *_state;
    state.ahead = false;
    const std::optional<Base64Text> text = base64Text(encoded);
    if (!text || text->decodedSize < 4)
        return std::nullopt;
    const bool workAhead = state.groupsDone > 0 && state.groupsDone <= text->digits.size() / 4
        && body.size() >= kTextPrefix.size() && encoded.data() == body.data() + kTextPrefix.size();
    if (!workAhead && !state.restart())
        return std::nullopt;
    const size_t groups = base64GroupCount(*text);
    while (state.groupsDone < groups) {
        if (!state.take(*text, std::min(kGroupsAtOnce, groups - state.groupsDone)))
            return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!state.zipStart || !state.digesting || EVP_DigestFinal_ex(state.digest.get(), digest, &digestLength) != 1)
        return std::nullopt;
    state.digesting = false;

    // The directory's end record lies within the last 22 + 65535 bytes.
    const size_t tailGroups = std::min<size_t>(groups, (22 + 65535) / 3 + 2);
    std::string tail(3 * tailGroups, '\0');
    decodeBase64Groups(*text, groups - tailGroups, tailGroups, reinterpret_cast<unsigned char *>(tail.data()));
    tail.resize(text->decodedSize - 3 * (groups - tailGroups));
    if (tail.rfind(std::string_view("PK\x05\x06", 4)) == std::string::npos)
        return std::nullopt;
    return CheckedZipText { text->decodedSize,
        QByteArray(reinterpret_cast<const char *>(digest), int(digestLength)).toHex().toStdString() };
}

} // namespace tarvello::test
