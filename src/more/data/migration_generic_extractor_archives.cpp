// The XLSX workbook and ZIP archive readers of the generic migration dispatch. Both judge an
// archive by its central directory first and inflate every member with a cap, so a member
// that expands beyond what the directory declares is treated as damage.
#include "more/data/migration_generic_extractor.h"

#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"
#include "more/data/migration_xml_support.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <map>

namespace tarvello {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A ZIP archive held in memory, read through libzip.
class MemoryZip
{
public:
    struct Entry
    {
        qint64 index;
        QString name;
        bool isFile;
        qint64 declaredSize;
    };

    explicit MemoryZip(QByteArrayView bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source)
            fail(error);
        _zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!_zip) {
            zip_source_free(source);
            fail(error);
        }
        zip_error_fini(&error);
        const zip_int64_t count = zip_get_num_entries(_zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(_zip, zip_uint64_t(i), 0, &stat) != 0)
                throw std::runtime_error(std::string("Cannot read an archive entry: ") + zip_strerror(_zip));
            const QString name = (stat.valid & ZIP_STAT_NAME) ? QString::fromUtf8(stat.name) : QString();
            const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
            _entries.push_back({i, name, !name.endsWith(QLatin1Char('/')), size});
        }
    }
    ~MemoryZip()
    {
        if (_zip)
            zip_discard(_zip);
    }
    MemoryZip(const MemoryZip &) = delete;
    MemoryZip &operator=(const MemoryZip &) = delete;

    const std::vector<Entry> &entries() const { return _entries; }

    // Inflates one entry, never more than its declared size: producing even one byte more
    // means the archive lies about its content and is refused as damaged.
    QByteArray read(const Entry &entry) const
    {
        QByteArray bytes;
        zip_file_t *file = zip_fopen_index(_zip, zip_uint64_t(entry.index), 0);
        if (!file)
            throw std::runtime_error(QString(QStringLiteral("Cannot open archive member ") + entry.name
                                             + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(_zip)))
                                         .toStdString());
        const qint64 cap = entry.declaredSize + 1;
        bytes.resize(qsizetype(std::min<qint64>(cap, 1 << 20)));
        qint64 got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (bytes.size() >= cap)
                    break;
                bytes.resize(qsizetype(std::min<qint64>(cap, qint64(bytes.size()) * 2)));
            }
            const zip_int64_t n = zip_fread(file, bytes.data() + got, zip_uint64_t(bytes.size() - got));
            if (n < 0) {
                const std::string message = zip_file_strerror(file);
                zip_fclose(file);
                throw std::runtime_error("Archive member " + utf8(entry.name) + " could not be expanded: " + message);
            }
            if (n == 0)
                break;
            got += n;
        }
        zip_fclose(file);
        if (got > entry.declaredSize)
            throw std::runtime_error("Archive member " + utf8(entry.name)
                                     + " expands beyond the size its directory declares; the archive is damaged.");
        bytes.truncate(qsizetype(got));
        return bytes;
    }

private:
    [[noreturn]] static void fail(zip_error_t &error)
    {
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("The archive could not be opened: " + message);
    }

    zip_t *_zip = nullptr;
    std::vector<Entry> _entries;
};

// Streams `text` and hands every element named `name` (as written), in document order, to
// `visit` as a small tree. Only one such subtree is held at a time.
template <typename Visit>
void forEachNamedElement(const QString &text, const QString &name, Visit visit)
{
    constexpr std::size_t kMaxDepth = 128;
    QXmlStreamReader xml(text);
    prepareMigrationXmlReader(xml);
    std::size_t depth = 0;
    std::unique_ptr<MigrationXmlNode> captured;
    std::vector<MigrationXmlNode *> open;

    const auto visitTree = [&](const MigrationXmlNode &root) {
        std::vector<const MigrationXmlNode *> stack{&root};
        while (!stack.empty()) {
            const MigrationXmlNode *node = stack.back();
            stack.pop_back();
            if (!node->isElement)
                continue;
            if (node->qualifiedName == name)
                visit(*node);
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                stack.push_back(it->get());
        }
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            refuseXmlEntityDeclarations(xml);
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxDepth)
                throw MigrationFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."));
            const QString qualified = xml.qualifiedName().toString();
            if (!captured && qualified != name)
                break;
            auto node = std::make_unique<MigrationXmlNode>();
            node->qualifiedName = qualified;
            node->localName = xmlLocalName(qualified);
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                const QString attributeName = attribute.qualifiedName().toString();
                node->attributes.push_back({attributeName, xmlLocalName(attributeName), attribute.value().toString()});
            }
            MigrationXmlNode *raw = node.get();
            if (!captured)
                captured = std::move(node);
            else
                open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (captured) {
                open.pop_back();
                if (open.empty()) {
                    visitTree(*captured);
                    captured.reset();
                }
            }
            break;
        case QXmlStreamReader::Characters:
            if (captured) {
                auto node = std::make_unique<MigrationXmlNode>();
                node->isElement = false;
                node->text = xml.text().toString();
                open.back()->children.push_back(std::move(node));
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throw MigrationFormatError(xml.errorString());
}

QString attributeValue(const MigrationXmlNode &element, QLatin1String name)
{
    for (const auto &attribute : element.attributes) {
        if (attribute.qualifiedName == name)
            return attribute.value;
    }
    return {};
}

bool hasAttribute(const MigrationXmlNode &element, QLatin1String name)
{
    return std::any_of(element.attributes.begin(), element.attributes.end(),
                       [&](const auto &attribute) { return attribute.qualifiedName == name; });
}

// The inner text of every element named `name` at or below `root`, in document order, joined.
QString joinedTextOf(const MigrationXmlNode &root, QLatin1String name)
{
    QString joined;
    std::vector<const MigrationXmlNode *> stack{&root};
    while (!stack.empty()) {
        const MigrationXmlNode *node = stack.back();
        stack.pop_back();
        if (!node->isElement)
            continue;
        if (node != &root && node->qualifiedName == name)
            joined += node->innerText();
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return joined;
}

using RowMap = std::map<int, QString>;

RowMap _xlsxRowValues(const MigrationXmlNode &row, const QStringList &sharedStrings)
{
    RowMap values;
    for (const auto &child : row.children) {
        if (!child->isElement || child->qualifiedName != QLatin1String("c"))
            continue;
        const MigrationXmlNode &cell = *child;
        if (!hasAttribute(cell, QLatin1String("r")))
            continue;
        const int column = _columnNumber(attributeValue(cell, QLatin1String("r")));
        if (column == 0)
            continue;
        QString raw;
        for (const auto &part : cell.children) {
            if (part->isElement && part->qualifiedName == QLatin1String("v")) {
                raw = part->innerText();
                break;
            }
        }
        const QString type = attributeValue(cell, QLatin1String("t"));
        QString value;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qint64 index = raw.toLongLong(&ok);
            if (ok && index >= 0 && index < sharedStrings.size())
                value = sharedStrings.at(qsizetype(index));
        } else if (type == QLatin1String("inlineStr")) {
            value = joinedTextOf(cell, QLatin1String("t"));
        } else {
            value = raw;
        }
        values[column] = value;
    }
    return values;
}

} // namespace

int _columnNumber(const QString &reference)
{
    const QString upper = reference.toUpper();
    int number = 0;
    for (const QChar c : upper) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        number = number * 26 + (c.unicode() - 64);
        // References past the sheet's last column (XFD) are not cells of any workbook.
        if (number > kMigrationXlsxMaxColumn)
            return 0;
    }
    return number;
}

std::optional<QString> _decodeFullText(QByteArrayView bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    return decodeUtf8Strict(bytes);
}

QStringList _readSharedStrings(const std::optional<QString> &text)
{
    QStringList strings;
    if (!text)
        return strings;
    forEachNamedElement(*text, QStringLiteral("si"),
                        [&](const MigrationXmlNode &si) { strings << joinedTextOf(si, QLatin1String("t")); });
    return strings;
}

GenericMigrationExtractionResult _extractXlsx(const QString &sourcePath, QByteArrayView bytes, qint64 cellBudget)
{
    const QString format = QStringLiteral("XLSX");
    const std::optional<_ZipBudget> budget = _zipExpansionBudget(bytes);
    if (!budget)
        return _unsupported(format, QStringLiteral("Workbook has an invalid, ZIP64, or unreadable archive directory."));
    if (budget->entryCount > kMigrationZipEntryLimit || budget->expandedBytes > kMigrationZipExpandedLimit)
        return _unsupported(format, QStringLiteral("Workbook exceeds the safe archive-entry or expanded-content limit."));
    const MemoryZip zip(bytes);
    if (qint64(zip.entries().size()) > budget->entryCount)
        return _unsupported(format, QStringLiteral("Workbook has too many archive entries to inspect safely."));

    QHash<QString, const MemoryZip::Entry *> files;
    for (const auto &entry : zip.entries()) {
        if (entry.isFile && !files.contains(entry.name))
            files.insert(entry.name, &entry);
    }
    const auto readText = [&](const QString &part) -> std::optional<QString> {
        const auto found = files.constFind(part);
        if (found == files.cend())
            return std::nullopt;
        return QString::fromUtf8(zip.read(**found));
    };

    const QStringList sharedStrings = _readSharedStrings(readText(QStringLiteral("xl/sharedStrings.xml")));
    static const QRegularExpression sheetPattern(QStringLiteral("^xl/worksheets/sheet[0-9]+\\.xml$"));
    QStringList sheets;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (sheetPattern.match(it.key()).hasMatch())
            sheets << it.key();
    }
    if (sheets.isEmpty())
        return _unsupported(format, QStringLiteral("No worksheet XML was found in the workbook."));
    std::sort(sheets.begin(), sheets.end());
    MigrationWarningList warnings;
    if (sheets.size() > 100) {
        warnings.add(QStringLiteral("Workbook sheet safety limit (100) was reached."));
        sheets = sheets.mid(0, 100);
    }

    constexpr qint64 kRowElementLimit = 25001;
    constexpr qsizetype kRecordLimit = 100000;
    MigrationRecordList records;
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    qint64 cellsKept = 0;
    for (const QString &sheet : std::as_const(sheets)) {
        const std::optional<QString> text = readText(sheet);
        if (!text)
            continue;
        qint64 rowNumber = 0;
        int headerWidth = 0;
        QStringList headers;
        forEachNamedElement(*text, QStringLiteral("row"), [&](const MigrationXmlNode &row) {
            const qint64 n = ++rowNumber;
            if (n > kRowElementLimit) {
                ++rowsRead;
                ++skipped;
                return;
            }
            const RowMap values = _xlsxRowValues(row, sharedStrings);
            if (n == 1) {
                headerWidth = values.empty() ? 0 : values.rbegin()->first;
                for (int column = 1; column <= headerWidth; ++column) {
                    const auto found = values.find(column);
                    headers << (found == values.end() ? QString() : found->second.trimmed());
                }
                return;
            }
            if (std::all_of(values.begin(), values.end(), [](const auto &v) { return v.second.trimmed().isEmpty(); }))
                return;
            ++rowsRead;
            if (qsizetype(records.size()) >= kRecordLimit) {
                ++skipped;
                return;
            }
            int lastColumn = headerWidth;
            while (values.count(lastColumn + 1))
                ++lastColumn;
            if (cellsKept + lastColumn > cellBudget) {
                warnings.add(QStringLiteral("Workbook cell safety limit (") + QLocale(QLocale::English).toString(cellBudget)
                             + QStringLiteral(" values) was reached."));
                ++skipped;
                return;
            }
            cellsKept += lastColumn;
            JsonMap value = JsonMap::object();
            auto &storage = static_cast<JsonMap::object_t::Container &>(value.get_ref<JsonMap::object_t &>());
            QHash<QString, std::size_t> keyIndex;
            for (int column = 1; column <= lastColumn; ++column) {
                const QString header = column <= headers.size() ? headers.at(column - 1) : QString();
                const QString key = header.isEmpty() ? QStringLiteral("column_") + QString::number(column) : header;
                const auto found = values.find(column);
                std::string cellText = found == values.end() ? std::string() : utf8(found->second);
                const auto seen = keyIndex.constFind(key);
                if (seen != keyIndex.cend()) {
                    storage[*seen].second = std::move(cellText);
                    continue;
                }
                keyIndex.insert(key, storage.size());
                storage.emplace_back(utf8(key), std::move(cellText));
            }
            records.push_back(_record(format, sheet + QStringLiteral("!row:") + QString::number(n), sourcePath, value,
                                      std::nullopt, headers));
        });
        if (rowNumber > kRowElementLimit)
            warnings.add(QStringLiteral("Sheet \"") + sheet + QStringLiteral("\" exceeded the 25,000-row safety limit."));
    }
    if (records.empty())
        warnings.add(QStringLiteral("Workbook sheets were readable, but no non-empty data rows were found."));
    if (qsizetype(records.size()) >= kRecordLimit)
        warnings.add(QStringLiteral("Workbook review-record safety limit (100,000) was reached."));
    return _result(format, std::move(records), rowsRead, skipped, warnings.list());
}

GenericMigrationExtractionResult _extractZipArchive(const QString &sourcePath, QByteArrayView bytes,
                                                    const QString &sourceName)
{
    const QString format = QStringLiteral("ZIP archive");
    const std::optional<_ZipBudget> budget = _zipExpansionBudget(bytes);
    if (!budget)
        return _unsupported(format, QStringLiteral("Archive directory is invalid, encrypted, ZIP64, or unreadable; "
                                                   "source bytes will be preserved for review."));
    if (budget->entryCount > kMigrationZipEntryLimit || budget->expandedBytes > kMigrationZipExpandedLimit)
        return _unsupported(format, QStringLiteral("Archive exceeds the safe entry or expanded-content limit; source "
                                                   "bytes will be preserved for review."));
    const MemoryZip zip(bytes);
    if (qint64(zip.entries().size()) > kMigrationZipEntryLimit)
        return _unsupported(format, QStringLiteral("Archive contains too many entries to inspect safely."));

    std::vector<const MemoryZip::Entry *> members;
    for (const auto &entry : zip.entries()) {
        if (entry.isFile)
            members.push_back(&entry);
    }
    std::stable_sort(members.begin(), members.end(), [](const auto *a, const auto *b) { return a->name < b->name; });

    constexpr qsizetype kRecordLimit = 100000;
    QStringList warnings;
    MigrationRecordList records;
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    const auto refuseMember = [&](const QString &warning) {
        warnings << warning;
        ++rowsRead;
        ++skipped;
    };
    for (const MemoryZip::Entry *member : members) {
        const QString &name = member->name;
        // A member that declares more than the limit is refused without inflating it.
        if (member->declaredSize > kMigrationZipMemberLimit) {
            refuseMember(name + QStringLiteral(": member exceeds the 32 MiB safe parser limit."));
            continue;
        }
        const QByteArray content = zip.read(*member);
        const QString locator = sourcePath + QStringLiteral("!/") + name;
        const QString label = sniffMigrationFormat(content, name);
        GenericMigrationExtractionResult result;
        if (label == QLatin1String("Delimited text")) {
            const std::optional<QString> text = _decodeFullText(content);
            if (!text) {
                refuseMember(name + QStringLiteral(": delimited member has unsupported encoding."));
                continue;
            }
            std::optional<GenericMigrationExtractionResult> register_;
            if (const MigrationCsvRegisterReader &readRegister = migrationCsvRegisterReader())
                register_ = readRegister(*text, sourceName, locator);
            if (register_ && !register_->records.empty()) {
                result = std::move(*register_);
                result.format = QStringLiteral("Delimited text");
            } else {
                result = _extractPlainText(locator, *text);
            }
        } else if (label == QLatin1String("ZIP archive")) {
            refuseMember(name + QStringLiteral(": nested archives are not expanded."));
            continue;
        } else {
            result = extractGenericMigrationFile(content, sourceName, locator);
        }
        if (result.records.empty()) {
            refuseMember(name + QStringLiteral(": ")
                         + (result.warnings.isEmpty() ? QStringLiteral("no safe member reader")
                                                      : result.warnings.join(QLatin1Char(' '))));
            continue;
        }
        for (const QString &warning : std::as_const(result.warnings))
            warnings << name + QStringLiteral(": ") + warning;
        skipped += result.skipped;
        const std::string prefix = "archive:" + utf8(name) + ":";
        for (auto &record : result.records) {
            if (qsizetype(records.size()) >= kRecordLimit) {
                ++skipped;
                continue;
            }
            JsonMap raw = record.contains("raw") && record["raw"].is_object() ? record["raw"] : JsonMap::object();
            raw["archive_path"] = utf8(sourcePath);
            raw["archive_entry"] = utf8(name);
            record["raw"] = std::move(raw);
            record["source_locator"] = prefix + utf8(toQString(record.value("source_locator", JsonMap())));
            record["source_key"] = prefix + utf8(toQString(record.value("source_key", JsonMap())));
            records.push_back(std::move(record));
        }
        rowsRead += result.rowsRead;
    }
    if (qsizetype(records.size()) >= kRecordLimit)
        warnings << QStringLiteral("Archive review-record safety limit (100000) was reached.");
    if (records.empty())
        return _unsupported(format, warnings.isEmpty() ? QStringLiteral("Archive contained no supported business-data files.")
                                                       : warnings.join(QLatin1Char(' ')));
    warnings.removeDuplicates();
    return _result(format, std::move(records), rowsRead, skipped, warnings);
}

} // namespace tarvello
