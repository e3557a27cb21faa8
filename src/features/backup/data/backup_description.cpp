// What a backup file says about itself.
#include "features/backup/data/backup_description.h"

#include "features/backup/data/backup_archive.h"
#include "features/backup/data/json_stream_reader.h"

#include <nlohmann/json.hpp>

namespace tarvello::backup {

namespace {

// A short value of the entry as text: strings as they are, other values as JSON.
QString textOf(QByteArrayView value)
{
    // Parsed with exceptions off, so undecodable text ends as an empty string below instead of a
    // throw. A number 12 becomes "12" and true becomes "true".
    const nlohmann::json decoded = nlohmann::json::parse(value.begin(), value.end(), nullptr, false);
    if (decoded.is_string())
        return QString::fromStdString(decoded.get<std::string>());
    if (decoded.is_discarded() || decoded.is_null())
        return {};
    return QString::fromStdString(decoded.dump());
}

} // namespace

// Opens the archive, which applies its size bounds and reads the metadata, then walks
// business_info.json once as a stream and keeps only the wanted values. It does not call verify():
// `verifiable` says that a digest is declared, not that it matches.
BackupDescription describeBackup(QByteArrayView bytes)
{
    const BackupArchive archive(bytes);
    BackupDescription description;
    // Filled in before the entry is looked for, so a file without business_info.json still yields
    // these two.
    description.shopId = archive.shopId();
    description.verifiable = archive.hasDigest();
    const QString entry = QStringLiteral("business_info.json");
    if (!archive.has(entry))
        return description;
    JsonStreamReader info(archive.stream(entry), entry, JsonArrayElements::kLargestElement);
    info.enterObject();
    while (const std::optional<std::string> key = info.nextKey()) {
        if (*key == "shop_name") {
            // Keys may come in any order, and a repeated key overwrites the earlier value.
            description.shopName = textOf(info.value());
        } else if (*key == "all_settings" && info.peek() == '{') {
            // Reached only when the value is an object; `all_settings` of another type falls
            // through to skip().
            info.enterObject();
            while (const std::optional<std::string> setting = info.nextKey()) {
                // Picks the field to fill, or null for a setting that is not shown. Either branch
                // below consumes the value, which leaves the reader at the next key.
                QString *into = *setting == "upiId"   ? &description.upiId
                    : *setting == "bankName"          ? &description.bankName
                    : *setting == "bankAccountNumber" ? &description.bankAccountNumber
                    : *setting == "bankIfsc"          ? &description.bankIfsc
                                                      : nullptr;
                if (into)
                    *into = textOf(info.value());
                else
                    info.skip();
            }
        } else {
            info.skip();
        }
    }
    return description;
}

} // namespace tarvello::backup
