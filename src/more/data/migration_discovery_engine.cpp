// The discovery engine: clues per file, then a fixed table of weights per source product.
#include "more/data/migration_discovery_engine.h"

#include "core/platform/windows_path.h"
#include "more/data/migration_generic_extractor.h"
#include "more/data/migration_scan_rules.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tarvello {

namespace {

// Turns what is known of a folder's files into one scored candidate for the chosen source product,
// or into nothing. Each file is first reduced to clues, the clues are summed into counters for the
// folder, and the scoring function of the product's key turns the counters, the folder path and
// the file names into points and evidence. The overload that takes paths only gathers clues and
// then calls the one that takes them ready made, so both score alike. Clues must be gathered with
// the key that is later scored, because the Tally XML clue is filled for one key only. No result
// is kept between calls.
constexpr qint64 kTallyXmlPrefixBytes = 8192;
// A known content signature alone gives 12 points and so stays below this. One more path word
// lifts the folder to 17 and makes it a candidate.
constexpr int kMinimumScore = 15;
// Scores from 15 to 44 are reported as low confidence and those from 45 up as medium. This engine
// gives no higher level.
constexpr int kMediumScore = 45;

// Written by unreadableFile and compared in countByKind, so both take the text from here. It is
// not one of the signature labels, so an unreadable file adds no signature points.
const QString &unreadableLabel()
{
    static const QString label = QStringLiteral("Unreadable");
    return label;
}

// Labels are compared by exact text. A label added to the format detection counts as a signature
// only once it is listed here too.
bool isSignatureLabel(const QString &label)
{
    static const QSet<QString> labels = { QStringLiteral("DBF"), QStringLiteral("SQLite"), QStringLiteral("JSON"),
        QStringLiteral("JSON Lines"), QStringLiteral("XML"), QStringLiteral("Delimited text"), QStringLiteral("XLSX"),
        QStringLiteral("ZIP archive"), QStringLiteral("OLE compound document"), QStringLiteral("PDF") };
    return labels.contains(label);
}

// The caller must make sure that at + 1 lies inside the view. Each byte passes through quint8
// first, since a plain char of 0x80 or more could be negative and would spoil the upper bits. The
// bytes 0x61 0x01 give 0x0161, which is 353.
quint16 u16le(QByteArrayView bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint16(quint8(bytes[at + 1])) << 8));
}

// The normalised field names of a dBASE table, with this engine's own version bytes and a
// header of at least 33 bytes; empty when the file does not qualify. Reads past `head` only
// when the header is longer than it. A file-system error gives the empty set.
QSet<QString> readDbfFields(FileSystem &fs, const QString &path, QByteArrayView head)
{
    QSet<QString> names;
    // This check comes before any indexing: the version byte and the length at bytes 8 and 9 lie
    // in the fixed 32-byte part.
    if (head.size() < 32)
        return names;
    static constexpr std::array<quint8, 10> versions = { 0x03, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0xCB, 0xF5 };
    if (std::find(versions.begin(), versions.end(), quint8(head[0])) == versions.end())
        return names;
    // The smallest accepted length is the 32 fixed bytes plus one byte for the terminator.
    const qint64 headerLength = u16le(head, 8);
    if (headerLength < 33)
        return names;

    // `block` is only a view, so the buffer it may point into has to live as long as the loop
    // below.
    QByteArray longHeader;
    QByteArrayView block = head.sliced(32);
    // A head shorter than kHeadBytes is the whole file, so there is nothing more to read. A header
    // that claims more than that is cut to the bytes present.
    if (headerLength > head.size() && head.size() >= MigrationDiscoveryEngine::kHeadBytes) {
        try {
            // Reading starts at byte 32, so `block` begins with the first field descriptor in both
            // cases. The length is a 16-bit value, which limits this read to 65503 bytes.
            longHeader = fs.openForReading(path, 32)->readUpTo(headerLength - 32);
        } catch (const FileSystemError &error) {
            // A path error only costs the field names. Any other error goes up to examineFile,
            // which stores it in the clues.
            if (!error.isPathError())
                throw;
            return names;
        }
        block = longHeader;
    }
    // Keeps the records behind the header from being read as fields. With a header length of 97
    // the block has 65 bytes: descriptors at 0 and 32, and the terminator at 64, where the loop
    // ends because no full descriptor fits.
    block = block.first(qMin<qsizetype>(block.size(), headerLength - 32));
    for (qsizetype at = 0; at + 32 <= block.size(); at += 32) {
        // The terminator stands where the next descriptor would start, and a header may hold other
        // bytes after it.
        if (quint8(block[at]) == 0x0D)
            break;
        qsizetype length = 0;
        // A name fills at most 11 bytes and is padded with nulls when shorter, so a full-length
        // name has no null to stop at.
        while (length < 11 && block[at + length] != '\0')
            ++length;
        const QString name = migrationAlphanumericLower(QString::fromLatin1(block.sliced(at, length)));
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

// Needs the envelope tag and at least one of the four markers, because an envelope alone also
// occurs in other XML. Lower-casing the text makes the match independent of case.
bool looksLikeTallyXml(QByteArrayView head)
{
    const QString text = QString::fromUtf8(head.first(qMin<qsizetype>(head.size(), kTallyXmlPrefixBytes))).toLower();
    if (!text.contains(QLatin1String("<envelope")))
        return false;
    for (const char *marker : { "<tallymessage", "<voucher", "<stockitem", "<ledger" }) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// 5 points for every word that the lower-case folder path contains.
int pathScore(const QString &folder, std::initializer_list<const char *> words)
{
    // A word counts once however often it occurs, and it may be part of a longer one. A folder
    // named "database" gives 10 points for the words "data" and "database".
    int score = 0;
    for (const char *word : words)
        score += folder.contains(QLatin1String(word)) ? 5 : 0;
    return score;
}

// 4 points for every word that the joined lower-case file names contain.
int filenameScore(const QString &names, std::initializer_list<const char *> words)
{
    // Points depend on whether a word occurs, not on how many files have it: "items.dbf
    // itemold.dbf" gives 4 for "item". The names are joined with spaces and no word holds one, so
    // a match cannot span two names.
    int score = 0;
    for (const char *word : words)
        score += names.contains(QLatin1String(word)) ? 4 : 0;
    return score;
}

// Field names must match a word as a whole, unlike the substring tests for paths and file names.
bool hasAny(const QSet<QString> &names, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (names.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// The counters of one folder's files.
struct FolderCounts
{
    int signatures = 0;
    // Only DBF files with at least one field name count here. One without still adds to
    // `signatures`.
    int dbfTables = 0;
    // The union over all tables of the folder, so the field groups in scoreMarg may be met by
    // different tables.
    QSet<QString> dbfFields;
    int sqliteFiles = 0;
    int vybFiles = 0;
    int tally900Files = 0;
    int tallyXmlFiles = 0;
    int margCsvFiles = 0;
    int companionFiles = 0;
    // Files with an extension. The number is reported with the candidate and gives no points.
    int relevantFiles = 0;
    // Set by the last file that names a format, and the scoring functions may replace it.
    std::optional<QString> dataFormat;
};

// Counts a file as the first of these that fits it: DBF table, SQLite file, .vyb backup, .900
// data file, Tally XML export. None fits a file that could not be read, whatever its name.
void countByKind(const MigrationFileClues &file, const QString &key, FolderCounts &counts)
{
    if (file.label == unreadableLabel())
        return;
    if (file.label == QLatin1String("DBF")) {
        if (!file.dbfFieldNames.isEmpty()) {
            counts.dbfFields.unite(file.dbfFieldNames);
            ++counts.dbfTables;
        }
    } else if (file.label == QLatin1String("SQLite")) {
        // SQLite and .900 files are counted for every key, but only scoreDuruda and scoreTally
        // give points for them.
        ++counts.sqliteFiles;
        counts.dataFormat = QStringLiteral("SQLite");
    } else if (file.extension == QLatin1String(".vyb") && key == QLatin1String("duruda")) {
        ++counts.vybFiles;
    } else if (file.extension == QLatin1String(".900")) {
        ++counts.tally900Files;
        counts.dataFormat = QStringLiteral("Tally data files (.900)");
    } else if ((file.extension == QLatin1String(".xml") || file.label == QLatin1String("XML"))
        && key == QLatin1String("tally")) {
        // The flag is filled by examineFile under the same conditions as this branch. A change to
        // the order of the tests here has to be made there as well.
        if (file.tallyXml) {
            ++counts.tallyXmlFiles;
            counts.dataFormat = QStringLiteral("Tally XML export");
        }
    }
}

// The counters are not exclusive. For the key marg, a file "items.csv" labelled "Delimited text"
// raises relevantFiles, signatures and margCsvFiles at once.
FolderCounts countFiles(const std::vector<MigrationFileClues> &files, const QString &key)
{
    static const QSet<QString> companions = { QStringLiteral(".dbt"), QStringLiteral(".fpt"), QStringLiteral(".ndx"),
        QStringLiteral(".mdx"), QStringLiteral(".cdx") };
    // Whole base names: "items.csv" fits, "items2.csv" does not.
    static const QSet<QString> margCsvNames = { QStringLiteral("item"), QStringLiteral("items"),
        QStringLiteral("party"), QStringLiteral("parties"), QStringLiteral("stock"), QStringLiteral("openingstock"),
        QStringLiteral("ledger"), QStringLiteral("purchase"), QStringLiteral("sales") };

    FolderCounts counts;
    for (const MigrationFileClues &file : files) {
        if (!file.extension.isEmpty())
            ++counts.relevantFiles;
        if (isSignatureLabel(file.label))
            ++counts.signatures;
        countByKind(file, key, counts);
        if (key == QLatin1String("marg")
            && (file.extension == QLatin1String(".csv") || file.label == QLatin1String("Delimited text"))) {
            // Cuts off the extension by its length, which also works for a name without one.
            // "Stock.CSV" becomes "stock".
            const QString base = file.fileName.left(file.fileName.size() - file.extension.size()).toLower();
            if (margCsvNames.contains(base))
                ++counts.margCsvFiles;
        }
        if (companions.contains(file.extension))
            ++counts.companionFiles;
    }
    return counts;
}

// The score, evidence and data format of one folder.
struct Scoring
{
    int score = 0;
    QStringList evidence;
    std::optional<QString> dataFormat;

    // Points are added on each call, but the same evidence text is listed once. Without a text the
    // points count silently, as for path and file name words.
    void add(int points, const QString &text = {})
    {
        score += points;
        if (!text.isEmpty() && !evidence.contains(text))
            evidence.append(text);
    }
};

// Nine DBF tables with item and quantity fields in a folder path containing "marg" give 42 + 18 +
// 30 = 90. The signature points make that 102, which inspectDirectory caps at 100.
void scoreMarg(Scoring &s, const FolderCounts &c, const QString &folder, const QString &names)
{
    if (c.dbfTables >= 8)
        s.add(42, QString::number(c.dbfTables) + QStringLiteral(" DBF tables are stored together"));
    else if (c.dbfTables >= 3)
        s.add(30, QString::number(c.dbfTables) + QStringLiteral(" DBF tables are stored together"));
    else if (c.dbfTables >= 1)
        s.add(12, QStringLiteral("DBF table file(s) found"));
    // Each group counts once however many of its fields are present, so this part gives 9, 18 or
    // 27 points.
    int groups = 0;
    groups += hasAny(c.dbfFields, { "item", "itemname", "product", "productname", "itemcode", "barcode" }) ? 1 : 0;
    groups += hasAny(c.dbfFields, { "party", "partyname", "ledger", "ledgername", "gstin", "mobile" }) ? 1 : 0;
    groups += hasAny(c.dbfFields, { "qty", "quantity", "stock", "batch", "expiry", "mrp" }) ? 1 : 0;
    if (groups > 0)
        s.add(9 * groups, QStringLiteral("DBF field headers resemble item/party/stock data"));
    if (c.companionFiles > 0)
        s.add(8, QStringLiteral("DBF memo/index companion files are present"));
    if (folder.contains(QLatin1String("marg")))
        s.add(30);
    s.add(pathScore(folder, { "company", "data", "database" }));
    s.add(
        filenameScore(names, { "item", "party", "ledger", "stock", "batch", "purchase", "sale", "prodmas", "acmast" }));
    if (c.dbfTables >= 1)
        s.dataFormat = QStringLiteral("Marg-like DBF data set");
    // CSV points come on top of DBF points. This step runs after the DBF one, so a folder with
    // both is named after the CSV files.
    if (c.margCsvFiles >= 2) {
        s.add(32, QString::number(c.margCsvFiles) + QStringLiteral(" Marg-like CSV export files are grouped here"));
        s.dataFormat = QStringLiteral("Marg-like CSV export set");
    } else if (c.margCsvFiles == 1) {
        s.add(12, QStringLiteral("A Marg-like CSV export file is present"));
        s.dataFormat = QStringLiteral("Possible Marg CSV export");
    }
}

// One .vyb file gives 18 points, enough for a candidate of low confidence. With a SQLite file and
// its signature points the sum is 18 + 18 + 12 = 48, which is medium, and the format named is
// SQLite because that test comes later.
void scoreDuruda(Scoring &s, const FolderCounts &c, const QString &folder, const QString &names)
{
    if (c.vybFiles >= 1) {
        s.add(18, QString::number(c.vybFiles) + QStringLiteral(" Duruda .vyb backup filename(s); contents not opened"));
        s.dataFormat = QStringLiteral("Possible Duruda backup (.vyb)");
    }
    if (c.sqliteFiles >= 1) {
        s.add(18,
            QString::number(c.sqliteFiles)
                + QStringLiteral(" SQLite file signature(s) found; vendor schema not inspected"));
        s.dataFormat = QStringLiteral("SQLite database candidate");
    }
    if (folder.contains(QLatin1String("duruda")))
        s.add(34);
    s.add(pathScore(folder, { "company", "data", "backup" }));
    s.add(filenameScore(names, { "duruda", "company", "business", "backup", "database" }));
}

// Two .900 files (48) or one recognised XML export (58) reach medium confidence without any other
// clue; a single .900 file (28) does not. The XML test comes last, so its format is named when
// both kinds are present.
void scoreTally(Scoring &s, const FolderCounts &c, const QString &folder, const QString &names)
{
    if (c.tally900Files >= 2) {
        s.add(48, QString::number(c.tally900Files) + QStringLiteral(" Tally .900 data files are grouped here"));
        s.dataFormat = QStringLiteral("Tally company data (.900)");
    } else if (c.tally900Files == 1) {
        s.add(28, QStringLiteral("A Tally .900 data file was found"));
        s.dataFormat = QStringLiteral("Tally company data (.900)");
    }
    if (c.tallyXmlFiles >= 1) {
        s.add(58, QStringLiteral("XML contains Tally envelope/voucher/master markers"));
        s.dataFormat = QStringLiteral("Tally XML export");
    }
    if (folder.contains(QLatin1String("tally")))
        s.add(34);
    s.add(pathScore(folder, { "company", "data", "backup" }));
    s.add(filenameScore(names, { "tally", "company", "data", "backup", "voucher", "ledger" }));
}

// Built from the counters and not from the points. The closing warning is added for every key, so
// the list is never empty.
QStringList warningsFor(const QString &key, const FolderCounts &c)
{
    QStringList warnings;
    if (key == QLatin1String("marg") && c.dbfTables >= 1)
        warnings << QStringLiteral("DBF table family detected; vendor-specific records are not extracted in this scan "
                                   "phase.");
    if (key == QLatin1String("duruda") && c.sqliteFiles >= 1)
        warnings << QStringLiteral("SQLite file identified by its file signature; its company schema has not been "
                                   "opened or validated.");
    if (key == QLatin1String("duruda") && c.vybFiles >= 1)
        warnings << QStringLiteral("The .vyb filename is a discovery clue only; backup contents and company identity "
                                   "have not been validated.");
    if (key == QLatin1String("tally") && c.tally900Files >= 1)
        warnings << QStringLiteral("Tally data-file family detected; company identity requires a supported read-only "
                                   "parser to confirm.");
    warnings << QStringLiteral("Discovery identifies a likely data location only. Confirm the company and source files "
                               "before any later import.");
    return warnings;
}

// The clues that a file's path and label give.
MigrationFileClues cluesNamedFor(const QString &path, const QString &label)
{
    MigrationFileClues clues;
    clues.path = path;
    clues.fileName = winpath::fileName(path);
    clues.extension = winpath::extension(clues.fileName);
    clues.label = label;
    return clues;
}

} // namespace

// The keys are tried in this order, so a name that contains both "marg" and "tally" gives "marg".
// With "unknown" no product scoring runs, and the 12 signature points alone cannot reach the
// minimum.
QString MigrationDiscoveryEngine::_normalizeSource(const QString &sourceName)
{
    const QString lower = sourceName.toLower();
    for (const char *key : { "marg", "duruda", "tally" }) {
        if (lower.contains(QLatin1String(key)))
            return QLatin1String(key);
    }
    return QStringLiteral("unknown");
}

MigrationFileClues MigrationDiscoveryEngine::examineFile(
    FileSystem &fs, const QString &path, QByteArrayView head, const QString &label, const QString &sourceKey)
{
    MigrationFileClues clues = cluesNamedFor(path, label);
    try {
        // Read only what counting the file by its kind will look at (countByKind).
        if (label == QLatin1String("DBF"))
            clues.dbfFieldNames = readDbfFields(fs, path, head);
        else if (sourceKey == QLatin1String("tally") && label != QLatin1String("SQLite")
            && clues.extension != QLatin1String(".900")
            && (clues.extension == QLatin1String(".xml") || label == QLatin1String("XML")))
            clues.tallyXml = looksLikeTallyXml(head);
    } catch (const FileSystemError &error) {
        // Kept instead of thrown, so that files can be examined apart from the scoring.
        // inspectDirectory throws it later.
        clues.failure = error;
    }
    return clues;
}

// After a path error the file still counts by its name: as a relevant file, a companion, a Marg
// CSV name and in the file name points. Other errors are kept in `failure` and end the scoring of
// the folder.
MigrationFileClues MigrationDiscoveryEngine::unreadableFile(const QString &path, const FileSystemError &error)
{
    MigrationFileClues clues = cluesNamedFor(path, unreadableLabel());
    if (!error.isPathError())
        clues.failure = error;
    return clues;
}

MigrationFileClues MigrationDiscoveryEngine::examineFile(FileSystem &fs, const QString &path, const QString &sourceKey)
{
    QByteArray head;
    try {
        head = fs.readHead(path, kHeadBytes);
    } catch (const FileSystemError &error) {
        return unreadableFile(path, error);
    }
    return examineFile(fs, path, head, sniffMigrationFormat(head, winpath::fileName(path)), sourceKey);
}

std::optional<MigrationLocationCandidate> MigrationDiscoveryEngine::inspectDirectory(
    const QString &directory, const std::vector<MigrationFileClues> &files, const QString &sourceName)
{
    if (files.empty())
        return std::nullopt;
    // Checked before anything is counted, so a folder is never scored from incomplete clues.
    for (const MigrationFileClues &file : files) {
        if (file.failure)
            throw *file.failure;
    }
    const QString key = _normalizeSource(sourceName);
    const FolderCounts counts = countFiles(files, key);

    const QString folder = winpath::normalize(directory);
    const QString lowerFolder = folder.toLower();
    QStringList names;
    names.reserve(qsizetype(files.size()));
    for (const MigrationFileClues &file : files)
        names << file.fileName.toLower();
    const QString joinedNames = names.join(QLatin1Char(' '));

    Scoring scoring;
    // The format found while counting is the starting value, and it stays when the product's
    // scoring names none.
    scoring.dataFormat = counts.dataFormat;
    if (key == QLatin1String("marg"))
        scoreMarg(scoring, counts, lowerFolder, joinedNames);
    else if (key == QLatin1String("duruda"))
        scoreDuruda(scoring, counts, lowerFolder, joinedNames);
    else if (key == QLatin1String("tally"))
        scoreTally(scoring, counts, lowerFolder, joinedNames);
    // 12 points once, whatever the number of files; the number appears in the evidence only.
    if (counts.signatures > 0)
        scoring.add(12,
            QString::number(counts.signatures)
                + QStringLiteral(" file(s) matched a known content signature, independent of extension"));

    if (scoring.score < kMinimumScore)
        return std::nullopt;
    const int score = qMin(scoring.score, 100);
    // The candidate carries the source name as the caller gave it, not the key. The fallback
    // format is used when, for example, the points came from the folder path alone.
    return MigrationLocationCandidate(folder, sourceName,
        scoring.dataFormat.value_or(QStringLiteral("Unconfirmed local data")), std::nullopt,
        score < kMediumScore ? MigrationConfidence::low : MigrationConfidence::medium, score, counts.relevantFiles,
        scoring.evidence, warningsFor(key, counts));
}

std::optional<MigrationLocationCandidate> MigrationDiscoveryEngine::inspectDirectory(
    FileSystem &fs, const QString &directory, const QStringList &files, const QString &sourceName)
{
    if (files.isEmpty())
        return std::nullopt;
    // The overload called below derives its key from the same name, so clues and scoring agree.
    const QString key = _normalizeSource(sourceName);
    std::vector<MigrationFileClues> clues;
    clues.reserve(std::size_t(files.size()));
    for (const QString &path : files) {
        clues.push_back(examineFile(fs, path, key));
        // An input-output failure ends the folder at once, as a read in the loop would.
        if (clues.back().failure)
            throw *clues.back().failure;
    }
    return inspectDirectory(directory, clues, sourceName);
}

} // namespace tarvello
