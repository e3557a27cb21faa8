// The ZIP archive reader of the generic migration dispatch, and the archive limits it shares
// with the workbook reader. An archive is judged by its central directory first and every
// member is inflated with a cap, so a member that expands beyond what the directory declares
// is treated as damage.
#include "more/data/migration_generic_extractor_internal.h"

#include "core/zip/memory_zip.h"
#include "more/data/migration_streaming_support.h"
#include "more/data/migration_text_encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <optional>

namespace tarvello {

namespace {

// What a member's format is told by: more than the text sniffing window, so that its label is
// the one its whole content gets.
constexpr qint64 kMemberHead = 64 * 1024;

struct MemberRead
{
    QByteArray content; // the whole member, unless it was read below
    QString label;
    std::optional<GenericMigrationExtractionResult> result; // a JSON member, read as it inflated
};

// The member's head tells its format. A UTF-8 JSON member is then inflated only as far as its
// parse reads, so the rest of a large array past the record limit never is; any other is
// inflated whole. Damage found while inflating refuses the archive, as a whole read does.
MemberRead readMember(
    const MemoryZip &zip, const MemoryZip::Entry &member, const QString &locator, MigrationBuildBudget limits)
{
    MemberRead read;
    MemoryZip::Reader reader(zip, member);
    read.content.resize(qsizetype(kMemberHead));
    qint64 got = 0;
    while (got < kMemberHead) {
        const qint64 n = reader.read(read.content.data() + got, kMemberHead - got);
        if (n == 0)
            break;
        got += n;
    }
    read.content.truncate(qsizetype(got));
    read.label = sniffMigrationFormat(read.content, member.name);
    if (got < kMemberHead)
        return read;
    if (read.label != QLatin1String("JSON") || migrationUtf16Order(read.content) != MigrationUtf16Order::none) {
        read.content = zip.read(member);
        read.label = sniffMigrationFormat(read.content, member.name);
        return read;
    }
    // The inflation's errors are kept aside from the member's own refusals.
    std::exception_ptr damage;
    const MigrationBytePull pull = [&](char *into, qint64 size) -> qint64 {
        try {
            return damage ? 0 : reader.read(into, size);
        } catch (...) {
            damage = std::current_exception();
            return 0;
        }
    };
    const auto wholeMember = [&]() -> QByteArray {
        try {
            return zip.read(member);
        } catch (...) {
            damage = std::current_exception();
            return {};
        }
    };
    read.result = _readOrRefuse(
        read.label, locator, [&] { return _extractPulledJson(locator, read.content, pull, wholeMember, limits); });
    if (damage)
        std::rethrow_exception(damage);
    read.content.clear();
    return read;
}

} // namespace

bool _exceedsArchiveLimits(qint64 entryCount, qint64 expandedBytes)
{
    return entryCount > kOfficeZipEntryLimit || expandedBytes > kOfficeZipExpandedLimit;
}

bool _exceedsArchiveLimits(const MemoryZip &zip)
{
    qint64 expanded = 0;
    for (const auto &entry : zip.entries())
        expanded += entry.declaredSize;
    return _exceedsArchiveLimits(qint64(zip.entries().size()), expanded);
}

std::optional<QString> _decodeFullText(QByteArrayView bytes)
{
    if (std::optional<QString> wide = decodeMigrationUtf16(bytes))
        return wide;
    if (bytes.contains('\0'))
        return std::nullopt;
    return decodeUtf8Strict(bytes);
}

GenericMigrationExtractionResult _extractZipArchive(
    const QString &sourcePath, QByteArrayView bytes, const QString &sourceName, MigrationBuildBudget limits)
{
    const QString format = QStringLiteral("ZIP archive");
    const QString invalid = QStringLiteral(
        "Archive directory is invalid, encrypted, ZIP64, or unreadable; source bytes will be preserved for review.");
    const QString overLimits = QStringLiteral(
        "Archive exceeds the safe entry or expanded-content limit; source bytes will be preserved for review.");
    const std::optional<_ZipBudget> budget = _zipExpansionBudget(bytes);
    if (!budget)
        return _unsupported(format, invalid);
    if (_exceedsArchiveLimits(budget->entryCount, budget->expandedBytes))
        return _unsupported(format, overLimits);
    if (!_zipLayoutIsSound(bytes))
        return _unsupported(format, invalid);
    const MemoryZip zip(bytes);
    if (qint64(zip.entries().size()) > kOfficeZipEntryLimit)
        return _unsupported(format, QStringLiteral("Archive contains too many entries to inspect safely."));
    if (_exceedsArchiveLimits(zip))
        return _unsupported(format, overLimits);

    std::vector<const MemoryZip::Entry *> members;
    for (const auto &entry : zip.entries()) {
        if (entry.isFile)
            members.push_back(&entry);
    }
    std::stable_sort(members.begin(), members.end(), [](const auto *a, const auto *b) { return a->name < b->name; });

    QStringList warnings;
    MigrationRecordList records;
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    qint64 valuesBuilt = 0;
    // The members draw on one budget, so many members at their limits cannot add up.
    const auto budgetLeft = [&] {
        return MigrationBuildBudget { std::max<qint64>(0, limits.records - qint64(records.size())),
            std::max<qint64>(0, limits.values - valuesBuilt) };
    };
    const auto refuseMember = [&](const QString &warning) {
        warnings << warning;
        ++rowsRead;
        ++skipped;
    };
    for (const MemoryZip::Entry *member : members) {
        const QString &name = member->name;
        // A member that declares more than the limit is refused without inflating it.
        if (member->declaredSize > kOfficeZipMemberLimit) {
            refuseMember(name + QStringLiteral(": member exceeds the 32 MiB safe parser limit."));
            continue;
        }
        const QString locator = sourcePath + QStringLiteral("!/") + name;
        const MigrationBuildBudget memberLimits = budgetLeft();
        MemberRead read = readMember(zip, *member, locator, memberLimits);
        const QByteArray &content = read.content;
        const QString &label = read.label;
        GenericMigrationExtractionResult result;
        if (read.result) {
            result = std::move(*read.result);
        } else if (label == QLatin1String("Delimited text")) {
            const std::optional<QString> text = _decodeFullText(content);
            if (!text) {
                refuseMember(name + QStringLiteral(": delimited member has unsupported encoding."));
                continue;
            }
            std::optional<GenericMigrationExtractionResult> register_;
            if (const MigrationCsvRegisterReader &readRegister = migrationCsvRegisterReader())
                register_ = readRegister(*text, sourceName, locator, memberLimits);
            if (register_ && !register_->records.empty()) {
                result = std::move(*register_);
                result.format = QStringLiteral("Delimited text");
            } else {
                result = _extractPlainText(locator, *text, memberLimits);
            }
        } else if (label == QLatin1String("ZIP archive")) {
            refuseMember(name + QStringLiteral(": nested archives are not expanded."));
            continue;
        } else {
            result = extractGenericMigrationFile(content, sourceName, locator, memberLimits);
        }
        valuesBuilt += result.valuesBuilt;
        // A member whose rows were all skipped (past a limit, or malformed) is counted with them.
        if (result.records.empty() && result.skipped == 0) {
            refuseMember(name + QStringLiteral(": ")
                + (result.warnings.isEmpty() ? QStringLiteral("no safe member reader")
                                             : result.warnings.join(QLatin1Char(' '))));
            continue;
        }
        for (const QString &warning : std::as_const(result.warnings))
            warnings << name + QStringLiteral(": ") + warning;
        skipped += result.skipped;
        const std::string prefix = "archive:" + utf8(name) + ":";
        const JsonMap archivePath = utf8(sourcePath);
        const JsonMap archiveEntry = utf8(name);
        // The member's own locator or key behind the member's prefix.
        const auto prefixed = [&prefix](JsonMap &value) {
            if (value.is_string())
                value.get_ref<std::string &>().insert(0, prefix);
            else
                value = prefix + utf8(toQString(value));
        };
        records.reserve(records.size() + std::min(result.records.size(), std::size_t(budgetLeft().records)));
        for (auto &record : result.records) {
            if (qint64(records.size()) >= limits.records) {
                ++skipped;
                continue;
            }
            // In place: a copy of every record's values would double what the member built.
            JsonMap &raw = record["raw"];
            if (!raw.is_object())
                raw = JsonMap::object();
            raw["archive_path"] = archivePath;
            raw["archive_entry"] = archiveEntry;
            prefixed(record["source_locator"]);
            prefixed(record["source_key"]);
            records.push_back(std::move(record));
        }
        rowsRead += result.rowsRead;
    }
    if (qint64(records.size()) >= limits.records)
        warnings << QStringLiteral("Archive review-record safety limit (100000) was reached.");
    if (records.empty())
        return _unsupported(format,
            warnings.isEmpty() ? QStringLiteral("Archive contained no supported business-data files.")
                               : warnings.join(QLatin1Char(' ')));
    warnings.removeDuplicates();
    GenericMigrationExtractionResult result = _result(format, std::move(records), rowsRead, skipped, warnings);
    result.valuesBuilt = valuesBuilt;
    return result;
}

} // namespace tarvello
