// SHA-256 over a stream of pieces, for staging file names and raw artifact digests.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <memory>

namespace tarvello {

// OpenSSL's digest, several times faster than QCryptographicHash on large copies.
class MigrationSha256 final
{
public:
    MigrationSha256();
    ~MigrationSha256();
    MigrationSha256(const MigrationSha256 &) = delete;
    MigrationSha256 &operator=(const MigrationSha256 &) = delete;

    void addData(QByteArrayView bytes);
    // The digest as 64 lower-case hexadecimal digits; the object is then spent.
    QString hexResult();

    static QString hexDigest(QByteArrayView bytes);

private:
    struct Context;
    std::unique_ptr<Context> _context;
};

} // namespace tarvello
