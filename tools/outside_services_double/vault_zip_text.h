// The vault's reading of the Base64 text an upload brings its ZIP in: strict standard
// Base64 (padding only at its end, no other characters), holding a ZIP (its first local
// header and its directory's end record), with the size and SHA-256 of its bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvello::test {

// The bytes of strict Base64 text; nothing when it is not strict Base64.
std::optional<std::string> decodeStrictBase64(std::string_view text);

struct CheckedZipText
{
    size_t size = 0; // of the bytes
    std::string sha256; // in lower-case hex
};

// The checks of one upload's ZIP text, begun while its body arrives: `advance` decodes and
// hashes the groups of the text that have come, taking the text to start where our client
// writes it (right after {"zipBase64":"), so that once the body is whole `finish` only has
// the rest to do. Work ahead counts only for a text that does start there; the verdict is
// the same with it or without it.
class ZipTextCheck
{
public:
    ZipTextCheck();
    ~ZipTextCheck();
    ZipTextCheck(const ZipTextCheck &) = delete;
    ZipTextCheck &operator=(const ZipTextCheck &) = delete;

    // `body` is all of the body so far; it only ever grows.
    void advance(std::string_view body);
    // The verdict on `text`, found in `body` (the whole body, the one `advance` saw grow) or
    // anywhere else. Nothing when it is no strict Base64 of a ZIP.
    std::optional<CheckedZipText> finish(std::string_view text, const std::string &body);
    // How many characters of the text have been checked ahead so far.
    size_t checkedAhead() const;
    // Those characters in `body` (the body `advance` saw grow): Base64 digits only.
    std::string_view checkedDigits(std::string_view body) const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tarvello::test
