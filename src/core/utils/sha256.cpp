// SHA-256 through OpenSSL's EVP interface.
#include "more/data/migration_sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarvello {

struct MigrationSha256::Context
{
    EVP_MD_CTX *digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

MigrationSha256::MigrationSha256()
    : _context(std::make_unique<Context>())
{
    if (!_context->digest || EVP_DigestInit_ex(_context->digest, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 digest could not be started");
}

MigrationSha256::~MigrationSha256() = default;

void MigrationSha256::addData(QByteArrayView bytes)
{
    if (!bytes.isEmpty() && EVP_DigestUpdate(_context->digest, bytes.data(), std::size_t(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 digest could not take more data");
}

QString MigrationSha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(_context->digest, digest, &length) != 1)
        throw std::runtime_error("SHA-256 digest could not be finished");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString MigrationSha256::hexDigest(QByteArrayView bytes)
{
    MigrationSha256 sha;
    sha.addData(bytes);
    return sha.hexResult();
}

} // namespace tarvello
