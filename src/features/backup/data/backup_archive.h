// The backup file as a restore reads it: its entries found by exact name, inflated within
// bounds, and checked against the digest and record counts its metadata declares.
#pragma once

#include "core/zip/memory_zip.h"
#include "features/backup/data/json_array_elements.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <utility>

namespace tarvello::backup {

class BackupArchive
{
public:
    // No archive inflates to more than this in all, and no entry larger than a mebibyte
    // to more than kLargestRatio times its compressed size: real backups stay far below
    // both, while a crafted file would exhaust the memory.
    static constexpr qint64 kLargestTotal = qint64(4) << 30;
    static constexpr qint64 kLargestRatio = 200;

    // Reads the directory of `bytes`, which must outlive this object. Throws
    // BackupFormatError when the bytes are no ZIP or their entries exceed the bounds.
    explicit BackupArchive(QByteArrayView bytes);
    ~BackupArchive();
    BackupArchive(const BackupArchive &) = delete;
    BackupArchive &operator=(const BackupArchive &) = delete;

    bool has(const QString &name) const;
    // The entry's bytes (empty when there is none). Throws BackupFormatError when it
    // cannot be inflated or inflates beyond its declared size.
    QByteArray read(const QString &name) const;
    // The entry's bytes piece by piece, for entries too large to hold whole (no bytes when
    // there is none); refused as read() refuses them. The archive must outlive it.
    JsonArrayElements::Source stream(const QString &name) const;

    // The metadata's `shop_id` (whose books the file holds), or empty.
    const QString &shopId() const { return _shopId; }

    // When the metadata declares a payload digest: the SHA-256 of entries 2 to 10 must
    // equal it and `record_counts` must equal the arrays' lengths (`counted` gives them by
    // count key). Throws BackupFormatError with "The backup file is damaged: its checksum
    // does not match." otherwise. Files without a digest pass.
    void verify(const QList<std::pair<QString, qint64>> &counted, const QByteArray &payloadDigest) const;
    // True when the metadata declares a payload digest.
    bool hasDigest() const { return _digest.has_value(); }

private:
    std::unique_ptr<MemoryZip> _zip;
    QString _shopId;
    std::optional<QString> _digest;
    std::optional<QList<std::pair<QString, qint64>>> _counts;
};

// The nine payload entries in the order the digest covers them, with the key of their
// count in `record_counts` (empty for business_info.json, which has none).
struct PayloadEntry
{
    const char *name;
    const char *countKey;
};
extern const PayloadEntry kPayloadEntries[9];

} // namespace tarvello::backup
