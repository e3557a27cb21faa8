// SHA-256 over a stream of pieces: backup payload digests, staging file names and raw
// artifact digests.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <memory>

namespace tarvello {

// OpenSSL's digest: it uses the processor's SHA instructions, many times faster than
// QCryptographicHash over a backup's hundreds of megabytes.
class Sha256 final
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView bytes);
    // The 32 bytes of the digest; the object is then spent.
    QByteArray result();
    // The digest as 64 lower-case hexadecimal digits; the object is then spent.
    QString hexResult();

    static QString hexDigest(QByteArrayView bytes);

private:
    struct Context;
    std::unique_ptr<Context> _context;
};

} // namespace tarvello
