// Reading the backup file for a restore.
#include "features/backup/data/backup_archive.h"

#include "features/backup/data/backup_restore_errors.h"

#include <nlohmann/json.hpp>

namespace tarvello::backup {

// Opens a backup ZIP held in memory and checks the sizes its directory declares before the first
// entry is read. The constructor then takes the shop id, the payload digest and the record counts
// from the metadata entry. read() and stream() find entries through the same lookup and turn ZIP
// failures into BackupFormatError. verify() comes after the payload has been gone through, since
// the caller must hand it the digest and the array lengths to compare with the declared ones.
const PayloadEntry kPayloadEntries[9] = {
    { "items.json", "items" },
    { "sales.json", "sales" },
    { "parties.json", "parties" },
    { "ledger_entries.json", "ledger_entries" },
    { "expenses.json", "expenses" },
    { "business_info.json", "" },
    { "batches.json", "batches" },
    { "doctors.json", "doctors" },
    { "stock_movements.json", "stock_movements" },
};

namespace {

const QString kMetadata = QStringLiteral("metadata.json");
// The metadata is a few hundred bytes; anything far larger is not ours.
constexpr qint64 kLargestMetadata = qint64(1) << 20;
constexpr qint64 kRatioFloor = qint64(1) << 20;

const char *const kDamaged = "The backup file is damaged: its checksum does not match.";

const MemoryZip::Entry *find(const MemoryZip &zip, const QString &name)
{
    // The first of equal names, so every read of a name sees the same bytes.
    for (const MemoryZip::Entry &entry : zip.entries()) {
        // Directory entries are passed over, and the name must match exactly, case included.
        if (entry.isFile && entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace

BackupArchive::BackupArchive(QByteArrayView bytes)
{
    try {
        _zip = std::make_unique<MemoryZip>(bytes);
    } catch (const std::exception &error) {
        throw BackupFormatError(
            QStringLiteral("The file is not a backup file: %1").arg(QString::fromUtf8(error.what())));
    }
    // The running total is tested inside the loop, so the first entry that takes it past the limit
    // ends the scan.
    qint64 total = 0;
    for (const MemoryZip::Entry &entry : _zip->entries()) {
        total += entry.declaredSize;
        if (entry.declaredSize < 0 || total > kLargestTotal)
            throw BackupFormatError(
                QStringLiteral("The backup file cannot be restored: its entries expand to more than 4 GiB."));
        // Entries of up to 1 MiB skip the ratio test, as small repetitive JSON may shrink a great
        // deal. A compressed size of 0 counts as 1 to avoid dividing by zero. The division drops
        // the remainder: 2,097,152 bytes packed into 10,000 give 209 and are refused, while packed
        // into 10,600 they give 197 and pass.
        if (entry.declaredSize > kRatioFloor
            && entry.declaredSize / std::max<qint64>(entry.compressedSize, 1) >= kLargestRatio)
            throw BackupFormatError(QStringLiteral("The backup file cannot be restored: its entry %1 expands more "
                                                   "than %2 times.")
                                        .arg(entry.name)
                                        .arg(kLargestRatio));
    }

    const MemoryZip::Entry *metadata = find(*_zip, kMetadata);
    if (!metadata)
        return;
    // Tested before read(), because the general bounds alone would let the metadata inflate to far
    // more than is sensible to parse whole.
    if (metadata->declaredSize > kLargestMetadata)
        throw BackupFormatError(QString::fromLatin1(kDamaged));
    const QByteArray text = read(kMetadata);
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // is no object, so the archive is treated as one without a digest.
    const nlohmann::json parsed = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
    // The metadata is not read otherwise; only what it declares about the payload counts.
    if (!parsed.is_object())
        return;
    // Taken before the digest is looked at, so a file that declares no digest still tells its shop
    // id.
    if (const auto shop = parsed.find("shop_id"); shop != parsed.end() && shop->is_string())
        _shopId = QString::fromStdString(shop->get<std::string>());
    const auto digest = parsed.find("payload_sha256");
    // A null digest counts as absent, whereas one of another non-string type is reported as
    // damage.
    if (digest == parsed.end() || digest->is_null())
        return;
    if (!digest->is_string())
        throw BackupFormatError(QString::fromLatin1(kDamaged));
    // Lower-cased because verify() compares it with the output of toHex(), which is lower case.
    _digest = QString::fromStdString(digest->get<std::string>()).toLower();
    const auto counts = parsed.find("record_counts");
    if (counts != parsed.end() && counts->is_object()) {
        QList<std::pair<QString, qint64>> declared;
        for (const auto &[key, value] : counts->items()) {
            // A count written as 3.0 is a floating-point number to the parser and is refused like
            // any other non-integer.
            if (!value.is_number_integer())
                throw BackupFormatError(QString::fromLatin1(kDamaged));
            declared.append({ QString::fromStdString(key), value.get<qint64>() });
        }
        // An empty `record_counts` object still sets _counts, to an empty list that verify()
        // passes; a missing one leaves it unset.
        _counts = declared;
    }
}

BackupArchive::~BackupArchive() = default;

bool BackupArchive::has(const QString &name) const
{
    return find(*_zip, name) != nullptr;
}

QByteArray BackupArchive::read(const QString &name) const
{
    const MemoryZip::Entry *entry = find(*_zip, name);
    if (!entry)
        return {};
    try {
        return _zip->read(*entry);
    } catch (const std::exception &error) {
        throw BackupFormatError(QStringLiteral("The backup file is damaged: %1").arg(QString::fromUtf8(error.what())));
    }
}

JsonArrayElements::Source BackupArchive::stream(const QString &name) const
{
    const MemoryZip::Entry *entry = find(*_zip, name);
    // Zero bytes mean the end of the data, so a missing entry reads as an empty one.
    if (!entry)
        return [](char *, qint64) { return qint64(0); };
    const auto damaged = [](const std::exception &error) {
        return BackupFormatError(QStringLiteral("The backup file is damaged: %1").arg(QString::fromUtf8(error.what())));
    };
    // Shared so that copies of the returned function go on from one reading position, and so that
    // the reader lives as long as the last copy.
    std::shared_ptr<MemoryZip::Reader> reader;
    // A reader that cannot be set up fails here, in the call to stream(); damage met while
    // inflating surfaces later, from the returned function.
    try {
        reader = std::make_shared<MemoryZip::Reader>(*_zip, *entry);
    } catch (const std::exception &error) {
        throw damaged(error);
    }
    return [reader, damaged](char *into, qint64 size) {
        try {
            return reader->read(into, size);
        } catch (const std::runtime_error &error) {
            throw damaged(error);
        }
    };
}

void BackupArchive::verify(const QList<std::pair<QString, qint64>> &counted, const QByteArray &payloadDigest) const
{
    if (!_digest)
        return;
    if (QString::fromLatin1(payloadDigest.toHex()) != *_digest)
        throw BackupFormatError(QString::fromLatin1(kDamaged));
    if (!_counts)
        return;
    // Walks the declared counts, so a key that is only in `counted` is not checked. With 120
    // declared for "items" and 119 counted, the file is refused. If `counted` repeats a key, its
    // last count is the one compared.
    for (const auto &[key, declared] : *_counts) {
        qint64 actual = 0;
        bool known = false;
        for (const auto &[countKey, count] : counted) {
            if (countKey == key) {
                actual = count;
                known = true;
            }
        }
        // Counts of keys this version does not know say nothing about its entries.
        if (known && actual != declared)
            throw BackupFormatError(QString::fromLatin1(kDamaged));
    }
}

} // namespace tarvello::backup
