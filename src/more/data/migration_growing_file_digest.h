// The SHA-256 digest of a file that is still being written, computed on a thread of its own
// that reads the file behind the writer, so that a large copy spends its time on the disk
// and the digest is of the bytes as they lie in the file.
#pragma once

#include <QtCore/QString>

#include <memory>

namespace tarvello {

// Reads `path` from its start, never past the length the writer has announced. Not for use
// from several threads; the reading thread is its own.
class MigrationGrowingFileDigest final
{
public:
    // Opens `path` for reading (throws MigrationFileSystemError when it cannot) and starts the
    // thread, which waits for the first announced length.
    explicit MigrationGrowingFileDigest(const QString &path);
    ~MigrationGrowingFileDigest(); // stops the thread; the digest is then lost
    MigrationGrowingFileDigest(const MigrationGrowingFileDigest &) = delete;
    MigrationGrowingFileDigest &operator=(const MigrationGrowingFileDigest &) = delete;

    // The first `length` bytes of the file are written and may be read.
    void advanceTo(qint64 length);
    // Waits until the first `length` bytes (no fewer than any announced length) are digested
    // and returns their digest as 64 lower-case hexadecimal digits; the object is then spent. Throws
    // MigrationFileSystemError when the file could not be read that far.
    QString finish(qint64 length);

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tarvello
