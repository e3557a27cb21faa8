// The authorised signature image of the invoice studio: picking it and checking it before
// it is kept.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace tarvello::studio_signature {

// The largest signature file the studio keeps: it is stored as base64 text in the
// settings and printed on every invoice.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

// A signature that cannot be kept; what() is the sentence shown after
// "Failed to load signature: ".
class SignatureError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws SignatureError unless `bytes` is at most kMaxBytes and decodes as a PNG, JPEG or
// WebP image (judged by its content, not by a file name).
void check(const QByteArray &bytes);

// Asks the platform's file selector for one PNG, JPEG or WebP file and returns its bytes
// encoded as base64 text, or nothing when the user cancels. Throws SignatureError for a
// file that is too large or not such an image, and the file system's error when it
// cannot be read; the caller keeps the previous signature.
std::optional<QString> pick();

} // namespace tarvello::studio_signature
