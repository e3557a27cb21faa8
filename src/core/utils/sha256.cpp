// SHA-256 through OpenSSL's EVP interface.
#include "core/utils/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarvello {

// It is defined here so that the header need not include OpenSSL.
struct Sha256::Context
{
    // This may be null when memory runs out; the constructor of Sha256 checks it, and
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX *digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256::Sha256()
    : _context(std::make_unique<Context>())
{
    // When this throws, ~Sha256 does not run, but the finished _context member is still destroyed
    // and frees the handle.
    if (!_context->digest || EVP_DigestInit_ex(_context->digest, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 digest could not be started");
}

// Defaulted here, where Context is complete, because unique_ptr must see the whole type to delete
// it.
Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView bytes)
{
    // An empty piece leaves the digest as it is, and its possibly null pointer stays out of
    // OpenSSL.
    if (!bytes.isEmpty() && EVP_DigestUpdate(_context->digest, bytes.data(), std::size_t(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 digest could not take more data");
}

QByteArray Sha256::result()
{
    // The buffer has room for the largest EVP digest; `length` then tells how many bytes were
    // written.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(_context->digest, digest, &length) != 1)
        throw std::runtime_error("SHA-256 digest could not be finished");
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QString Sha256::hexResult()
{
    return QString::fromLatin1(result().toHex());
}

QString Sha256::hexDigest(QByteArrayView bytes)
{
    Sha256 sha;
    sha.addData(bytes);
    return sha.hexResult();
}

} // namespace tarvello
