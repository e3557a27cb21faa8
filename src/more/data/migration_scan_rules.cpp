// The folder rules of the Stage-1 scan.
#include "more/data/migration_scan_rules.h"

#include "core/platform/windows_path.h"

#include <optional>

namespace tarvello {

namespace {

QSet<QString> setOf(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *word : words)
        set.insert(QString::fromLatin1(word));
    return set;
}

bool isPersonalFolderName(const QString &lowerName)
{
    static const QSet<QString> names = setOf(
        { "desktop", "documents", "downloads", "pictures", "photos", "videos", "music", "onedrive", "google drive",
            "my drive", "dropbox", "box", "icloud drive", "saved games", "contacts", "searches", "favorites" });
    if (names.contains(lowerName))
        return true;
    // Sync clients name their folders after the account: "OneDrive - Firm", "Google Drive (asha@…)",
    // "Dropbox (Personal)".
    for (const char *prefix : { "onedrive", "google drive", "dropbox", "icloud drive" }) {
        if (lowerName.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool isDataFolderWord(const QString &lowerName)
{
    static const QSet<QString> words = setOf({ "data", "database", "databases", "company", "companies", "companydata",
        "company data", "backup", "backups", "erpdata", "erp data" });
    return words.contains(lowerName);
}

// The one of the per-source values that belongs to `sourceKey`; `none` for "unknown".
template<typename Value>
const Value &bySourceKey(
    const QString &sourceKey, const Value &marg, const Value &duruda, const Value &tally, const Value &none)
{
    if (sourceKey == QLatin1String("marg"))
        return marg;
    if (sourceKey == QLatin1String("duruda"))
        return duruda;
    if (sourceKey == QLatin1String("tally"))
        return tally;
    return none;
}

const QStringList &vendorTokens(const QString &sourceKey)
{
    static const QStringList none;
    static const QStringList marg
        = { QStringLiteral("marg"), QStringLiteral("margerp"), QStringLiteral("margcompusoft") };
    static const QStringList duruda = { QStringLiteral("duruda"), QStringLiteral("durudaapp") };
    static const QStringList tally = { QStringLiteral("tally"), QStringLiteral("tallyprime"),
        QStringLiteral("tallyerp"), QStringLiteral("tallysolutions") };
    return bySourceKey(sourceKey, marg, duruda, tally, none);
}

// Whether segment `i` is the folder of user profiles: "Users", or on POSIX also "home", and
// the POSIX root itself for the administrator's profile /root.
bool isUsersSegment(const QStringList &segments, qsizetype i)
{
    const QString &segment = segments.at(i);
    if (segment.compare(QLatin1String("users"), Qt::CaseInsensitive) == 0)
        return true;
    if (segments.first() != QLatin1String("/"))
        return false;
    if (i == 0)
        return segments.size() > 1 && segments.at(1) == QLatin1String("root");
    return segment.compare(QLatin1String("home"), Qt::CaseInsensitive) == 0;
}

// The first segment that is the folder of user profiles, or -1.
qsizetype usersIndex(const QStringList &segments)
{
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (isUsersSegment(segments, i))
            return i;
    }
    return -1;
}

// The lower-cased segments after the user's own folder (empty for the profile folder itself);
// nothing when the path holds no "Users" segment with a name after it.
std::optional<QStringList> profileTail(const QStringList &segments)
{
    const qsizetype users = usersIndex(segments);
    if (users < 0 || users + 1 >= segments.size())
        return std::nullopt;
    QStringList tail;
    for (qsizetype i = users + 2; i < segments.size(); ++i)
        tail << segments.at(i).toLower();
    return tail;
}

// The lower-cased segments of `folder` below `profile` (empty for the profile itself).
QStringList tailBelow(const QString &folder, const QString &profile)
{
    const QStringList segments = winpath::segments(folder);
    const qsizetype depth = winpath::segments(profile).size();
    QStringList tail;
    for (qsizetype i = depth; i < segments.size(); ++i)
        tail << segments.at(i).toLower();
    return tail;
}

bool isAppDataTail(const QStringList &tail)
{
    static const QList<QStringList> appData
        = { { QStringLiteral("appdata") }, { QStringLiteral("appdata"), QStringLiteral("local") },
              { QStringLiteral("appdata"), QStringLiteral("roaming") },
              { QStringLiteral("appdata"), QStringLiteral("local"), QStringLiteral("programs") } };
    return appData.contains(tail);
}

bool anyPersonal(const QStringList &segments)
{
    for (const QString &segment : segments) {
        if (isPersonalFolderName(segment.toLower()))
            return true;
    }
    return false;
}

} // namespace

QString migrationAlphanumericLower(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept.append(c);
    }
    return kept;
}

const QSet<QString> &migrationSourceExtensions(const QString &sourceKey)
{
    static const QSet<QString> none;
    static const QSet<QString> marg = setOf({ ".dbf", ".dbt", ".fpt", ".ndx", ".mdx", ".cdx", ".csv", ".tsv", ".xls",
        ".xlsx", ".xml", ".json", ".jsonl", ".ndjson", ".db", ".db3", ".sqlite", ".sqlite3", ".dat", ".data", ".backup",
        ".bak", ".fdb", ".pdf", ".zip", ".viv" });
    static const QSet<QString> duruda
        = setOf({ ".vyb", ".db", ".sqlite", ".sqlite3", ".csv", ".tsv", ".xls", ".xlsx", ".xml", ".json", ".jsonl",
            ".ndjson", ".dbf", ".dat", ".data", ".backup", ".bak", ".db3", ".fdb", ".pdf", ".zip", ".viv" });
    static const QSet<QString> tally
        = setOf({ ".900", ".xml", ".tbk", ".zip", ".bak", ".csv", ".tsv", ".xls", ".xlsx", ".json", ".jsonl", ".ndjson",
            ".db", ".db3", ".sqlite", ".sqlite3", ".dbf", ".dat", ".data", ".backup", ".fdb", ".pdf", ".viv" });
    return bySourceKey(sourceKey, marg, duruda, tally, none);
}

bool isMigrationSystemFolderName(const QString &name)
{
    static const QSet<QString> names
        = setOf({ "$recycle.bin", "system volume information", "windows", "node_modules", ".git" });
    return names.contains(name.toLower());
}

bool detail::_pathHasSource(const QStringList &segments, const QString &sourceKey)
{
    const QStringList &tokens = vendorTokens(sourceKey);
    if (tokens.isEmpty())
        return false;
    for (const QString &segment : segments) {
        const QString kept = migrationAlphanumericLower(segment);
        for (const QString &token : tokens) {
            if (kept.contains(token))
                return true;
        }
    }
    return false;
}

bool detail::_isDriveRoot(const QString &path)
{
    return winpath::isDriveRoot(path);
}

bool detail::_isUserProfileRoot(const QString &path)
{
    const QStringList segments = winpath::segments(path);
    if (segments.size() == 2 && isUsersSegment(segments, 0))
        return true; // /root
    return segments.size() >= 3 && isUsersSegment(segments, segments.size() - 2);
}

bool detail::_shouldSkipDirectory(const QString &folder, const QString &root, const QString &sourceKey)
{
    if (winpath::samePath(folder, root))
        return false;
    const QStringList segments = winpath::segments(folder);
    const std::optional<QStringList> tail = profileTail(segments);
    if (isPersonalFolderName(winpath::fileName(folder).toLower()))
        return !(detail::_pathHasSource(segments, sourceKey) || (tail && tail->size() == 1));
    const qsizetype users = usersIndex(segments);
    if (users < 0 || users == segments.size() - 1)
        return false;
    if (tail->isEmpty())
        return false;
    if (detail::_pathHasSource(*tail, sourceKey))
        return false;
    if (anyPersonal(*tail))
        return true;
    return !isAppDataTail(*tail);
}

bool detail::_holdsUserProfile(const QStringList &lowerEntryNames)
{
    // A Windows profile (its AppData, its registry hive), a POSIX home's hidden settings, or a
    // browser's own profile store (Chrome's "User Data", a Firefox profile).
    static const QSet<QString> markers = setOf(
        { "appdata", "ntuser.dat", ".mozilla", ".config", ".ssh", "local state", "cookies.sqlite", "places.sqlite" });
    for (const QString &name : lowerEntryNames) {
        if (markers.contains(name))
            return true;
    }
    return false;
}

bool detail::_shouldSkipInProfile(const QString &folder, const QString &profile, const QString &sourceKey)
{
    const QStringList tail = tailBelow(folder, profile);
    if (tail.isEmpty())
        return false;
    if (isPersonalFolderName(tail.last()))
        return !(detail::_pathHasSource(winpath::segments(folder), sourceKey) || tail.size() == 1);
    if (detail::_pathHasSource(tail, sourceKey))
        return false;
    if (anyPersonal(tail))
        return true;
    return !isAppDataTail(tail);
}

bool detail::_shouldInspectInProfile(const QString &folder, const QString &profile, const QString &sourceKey)
{
    const QStringList tail = tailBelow(folder, profile);
    return !tail.isEmpty() && detail::_pathHasSource(tail, sourceKey);
}

bool detail::_shouldInspectDirectory(const QString &folder, const QString &root, const QString &sourceKey)
{
    if (winpath::samePath(folder, root))
        return !detail::_isUserProfileRoot(root);
    const QStringList segments = winpath::segments(folder);
    if (detail::_isDriveRoot(root))
        return !anyPersonal(segments) || detail::_pathHasSource(segments, sourceKey);
    if (usersIndex(segments) < 0)
        return true;
    const std::optional<QStringList> tail = profileTail(segments);
    if (!tail || tail->isEmpty())
        return false;
    return detail::_pathHasSource(*tail, sourceKey);
}

bool detail::_shouldInspectUnknownFormat(const QString &folder, const QString &root, const QString &sourceKey)
{
    if (!detail::_isDriveRoot(root))
        return true;
    const QStringList segments = winpath::segments(folder);
    if (detail::_pathHasSource(segments, sourceKey))
        return true;
    for (const QString &segment : segments) {
        if (isDataFolderWord(segment.toLower()))
            return true;
    }
    return false;
}

} // namespace tarvello
