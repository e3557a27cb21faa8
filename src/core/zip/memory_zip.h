// A ZIP archive held in memory, read through libzip: the list of its members and each
// member's bytes, inflated with a cap so that an archive cannot expand beyond what its
// central directory declares.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <limits>
#include <vector>

struct zip;
struct zip_file;

namespace tarvello {

class MemoryZip
{
public:
    struct Entry
    {
        qint64 index;
        QString name;
        bool isFile;
        qint64 declaredSize;
        qint64 compressedSize; // as the central directory declares it
    };

    static constexpr qint64 kNoMemberLimit = std::numeric_limits<qint64>::max();

    // Opens the archive in `bytes`, which must outlive this object. `memberLimit` is the
    // largest member read() inflates (by declared size). Throws std::runtime_error when
    // the archive cannot be opened or an entry cannot be listed.
    explicit MemoryZip(QByteArrayView bytes, qint64 memberLimit = kNoMemberLimit);
    ~MemoryZip();
    MemoryZip(const MemoryZip &) = delete;
    MemoryZip &operator=(const MemoryZip &) = delete;

    const std::vector<Entry> &entries() const { return _entries; }

    // Inflates one entry, never more than its declared size: producing even one byte more
    // means the archive lies about its content and is refused as damaged. A member that
    // declares more than the member limit is refused without inflating it. Throws
    // std::runtime_error with a sentence naming the member.
    QByteArray read(const Entry &entry) const;

    // One entry inflated piece by piece, for members too large to hold whole; bounded and
    // refused as read() is. The archive must outlive it.
    class Reader
    {
    public:
        Reader(const MemoryZip &zip, const Entry &entry);
        ~Reader();
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;

        // Fills up to `size` bytes at `into`; returns how many, 0 at the end.
        qint64 read(char *into, qint64 size);

    private:
        zip_file *_file = nullptr;
        QString _name;
        qint64 _declared;
        qint64 _got = 0;
    };

private:
    zip *_zip = nullptr;
    qint64 _memberLimit;
    std::vector<Entry> _entries;
};

} // namespace tarvello
