// The workbook reader as it was before its sheets were streamed: each part inflated whole and
// read as one text, one row subtree at a time. The streaming reader's results are compared
// with it; nothing else uses it.
#include "xlsx_whole_sheet_reference.h"

#include "core/zip/memory_zip.h"
#include "libs/office_formats/office_xml.h"
#include "libs/office_formats/xlsx_parts.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace tarvello::test {

namespace {

// The limit is divided by 1048576 to print whole MiB. The same sentence is a refusal when the
// shared strings part is too large and a mere warning for a sheet. It is compared word for word
// with the streaming reader's warnings, so its wording can't change on one side only.
QString oversizedReferencePartWarning(const QString &part)
{
    return QStringLiteral("Workbook part \"") + part + QStringLiteral("\" exceeds the ")
        + QString::number(kOfficeZipMemberLimit / 1048576) + QStringLiteral(" MiB safe parser limit and was not read.");
}

// Streams `text` and hands every element named `name` (as written), in document order, to
// `visit` as a small tree. Only one such subtree is held at a time.
template<typename Visit> void forEachNamedElement(const QString &text, const QString &name, Visit visit)
{
    // An element at depth 128 is accepted and the next level down throws. Depth counts from the
    // document root and covers every element, captured or not. The 128 in the thrown message is a
    // literal that isParserRefusal repeats.
    constexpr std::size_t kMaxDepth = 128;
    // Cells carry a few attributes; more than 512 on one element are left out unread.
    const std::optional<QString> capped = OfficeXmlAttributeFilter::filtered(text);
    // An empty result from the filter means the text is parsed as it stands.
    QXmlStreamReader xml(capped ? *capped : text);
    prepareOfficeXmlReader(xml);
    std::size_t depth = 0;
    OfficeXmlTreeBuilder captured;

    // Walks a finished tree in document order with an explicit stack instead of recursion. A
    // capture starts at the outermost match, so a `name` element nested in another one lies in the
    // same tree; it gets its own visit here, after the element around it.
    const auto visitTree = [&](const OfficeXmlNode &root) {
        std::vector<const OfficeXmlNode *> stack { &root };
        while (!stack.empty()) {
            const OfficeXmlNode *node = stack.back();
            stack.pop_back();
            if (!node->isElement)
                continue;
            if (node->qualifiedName == name)
                visit(*node);
            // Children are pushed last to first, so the first child is popped next and document
            // order holds.
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                stack.push_back(it->get());
        }
    };

    // A parse error also makes atEnd() true, so malformed or truncated XML simply ends this loop
    // and is reported after it.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            refuseXmlEntityDeclarations(xml);
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                throw MigrationFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."));
            // Once a capture is open, every descendant goes into it whatever its name; outside a
            // capture only a matching element opens one.
            if (captured.isOpen() || xml.qualifiedName() == name)
                captured.startElement(xml);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            // Runs for every end tag, including those outside a capture. A tree is walked as soon
            // as it is complete and dropped before the next token is read.
            if (const auto done = captured.endElement())
                visitTree(*done);
            break;
        case QXmlStreamReader::Characters:
            captured.characters(xml);
            break;
        default:
            break;
        }
    }
    // By now `visit` may already have seen elements that came before the error. The throw leaves
    // the whole read, so records built from them are never returned.
    if (xml.hasError())
        throw MigrationFormatError(xml.errorString());
}

// A missing attribute and an empty one both give an empty string; callers that must tell them
// apart use hasAttribute. Names are compared with their prefix as written.
QString attributeValue(const OfficeXmlNode &element, QLatin1String name)
{
    for (const auto &attribute : element.attributes) {
        if (attribute.qualifiedName == name)
            return attribute.value;
    }
    return {};
}

bool hasAttribute(const OfficeXmlNode &element, QLatin1String name)
{
    return std::any_of(element.attributes.begin(), element.attributes.end(),
        [&](const auto &attribute) { return attribute.qualifiedName == name; });
}

// The inner text of every element named `name` at or below `root`, in document order, joined.
QString joinedTextOf(const OfficeXmlNode &root, QLatin1String name)
{
    // Rich text splits one string into runs, and this puts them together: an `si` holding runs
    // with `t` "Ab" and `t` "cd" gives "Abcd".
    QString joined;
    std::vector<const OfficeXmlNode *> stack { &root };
    while (!stack.empty()) {
        const OfficeXmlNode *node = stack.back();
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

using ReferenceRowMap = std::map<int, QString>;

// Maps column number, counted from 1, to cell text for one row. Columns without a usable cell are
// absent from the map, which differs from a cell that is present but empty: presence alone widens
// the header row and the run of columns past it.
ReferenceRowMap referenceRowValues(const OfficeXmlNode &row, const QStringList &sharedStrings)
{
    ReferenceRowMap values;
    for (const auto &child : row.children) {
        if (!child->isElement || child->qualifiedName != QLatin1String("c"))
            continue;
        const OfficeXmlNode &cell = *child;
        // Cells are placed only by their reference. One without `r`, or whose reference gives
        // column 0, is dropped rather than placed by its position in the row.
        if (!hasAttribute(cell, QLatin1String("r")))
            continue;
        const int column = xlsxColumnNumber(attributeValue(cell, QLatin1String("r")));
        if (column == 0)
            continue;
        QString raw;
        for (const auto &part : cell.children) {
            // Only the first `v` counts; a cell without one leaves `raw` empty.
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
            // An index that is not a number or is out of range leaves the value empty, but the
            // cell is still stored below. With 5 shared strings, index 5 already reads as empty.
            if (ok && index >= 0 && index < sharedStrings.size())
                value = sharedStrings.at(qsizetype(index));
        } else if (type == QLatin1String("inlineStr")) {
            value = joinedTextOf(cell, QLatin1String("t"));
        } else {
            value = raw;
        }
        // If two cells name the same column, the later one wins.
        values[column] = value;
    }
    return values;
}

QStringList readSharedStrings(const std::optional<QString> &text)
{
    QStringList strings;
    if (!text)
        return strings;
    // Each `si` adds exactly one entry, even an empty one, because cells refer to strings by
    // position in this list.
    forEachNamedElement(
        *text, QStringLiteral("si"), [&](const OfficeXmlNode &si) { strings << joinedTextOf(si, QLatin1String("t")); });
    return strings;
}

} // namespace

GenericMigrationExtractionResult readXlsxWholeSheet(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits)
{
    const QString format = QStringLiteral("XLSX");
    const QString invalid = QStringLiteral("Workbook has an invalid, ZIP64, or unreadable archive directory.");
    const QString overLimits = QStringLiteral("Workbook exceeds the safe archive-entry or expanded-content limit.");
    // The limits are checked on the directory's figures first and again on the opened archive. No
    // part is read through readText until all of these checks have passed.
    const std::optional<_ZipBudget> budget = _zipExpansionBudget(bytes);
    if (!budget)
        return _unsupported(format, invalid);
    if (_exceedsArchiveLimits(budget->entryCount, budget->expandedBytes))
        return _unsupported(format, overLimits);
    if (!_zipLayoutIsSound(bytes))
        return _unsupported(format, invalid);
    const MemoryZip zip(bytes);
    if (_exceedsArchiveLimits(zip))
        return _unsupported(format, overLimits);
    if (qint64(zip.entries().size()) > budget->entryCount)
        return _unsupported(format, QStringLiteral("Workbook has too many archive entries to inspect safely."));

    // Holds pointers into the entries of `zip`, which must therefore outlive this table. When a
    // name occurs twice, the first entry is kept.
    QHash<QString, const MemoryZip::Entry *> files;
    for (const auto &entry : zip.entries()) {
        if (entry.isFile && !files.contains(entry.name))
            files.insert(entry.name, &entry);
    }
    // Parts are capped like archive members: one larger than 32 MiB is not inflated.
    const auto isOversized = [&](const QString &part) {
        // Judged by the declared size, so nothing is inflated to find out. A part of exactly the
        // limit is still read.
        const auto found = files.constFind(part);
        return found != files.cend() && (*found)->declaredSize > kOfficeZipMemberLimit;
    };
    const auto readText = [&](const QString &part) -> std::optional<QString> {
        const auto found = files.constFind(part);
        if (found == files.cend())
            return std::nullopt;
        // Invalid UTF-8 becomes replacement characters instead of an error. An absent part is
        // nullopt, which stays distinct from an empty one.
        return QString::fromUtf8(zip.read(**found));
    };

    // Without its shared strings every text cell would read empty, so the workbook is refused.
    const QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    if (isOversized(sharedStringsPart))
        return _unsupported(format, oversizedReferencePartWarning(sharedStringsPart));
    const QStringList sharedStrings = readSharedStrings(readText(sharedStringsPart));
    static const QRegularExpression sheetPattern(QStringLiteral("^xl/worksheets/sheet[0-9]+\\.xml$"));
    QStringList sheets;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (sheetPattern.match(it.key()).hasMatch())
            sheets << it.key();
    }
    if (sheets.isEmpty())
        return _unsupported(format, QStringLiteral("No worksheet XML was found in the workbook."));
    // Hash order is arbitrary, so sorting is what makes record order and the cut below repeatable.
    // The order is textual: sheet10.xml comes before sheet2.xml, and of sheets 1 to 101 the one
    // cut off is sheet99.xml.
    std::sort(sheets.begin(), sheets.end());
    MigrationWarningList warnings;
    if (sheets.size() > 100) {
        warnings.add(QStringLiteral("Workbook sheet safety limit (100) was reached."));
        sheets = sheets.mid(0, 100);
    }

    // One header row plus 25,000 data rows.
    constexpr qint64 kRowElementLimit = 25001;
    MigrationRecordList records;
    // These totals and the limits run across all sheets. Every row added to rowsRead ends up
    // either as a record or in `skipped`, so rowsRead equals records plus skipped.
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    qint64 valuesBuilt = 0;
    bool cellLimitReached = false;
    for (const QString &sheet : std::as_const(sheets)) {
        // An oversized sheet costs only itself; the remaining sheets are still read.
        if (isOversized(sheet)) {
            warnings.add(oversizedReferencePartWarning(sheet));
            continue;
        }
        const std::optional<QString> text = readText(sheet);
        if (!text)
            continue;
        // Row number, headers and key lengths start afresh for each sheet, whose first row element
        // is taken as its header.
        qint64 rowNumber = 0;
        int headerWidth = 0;
        QStringList headers;
        // Running totals, so the key length of a row is one lookup. Headers "Name" and "" give
        // keys "Name" and "column_2", and the totals become 0, 4, 12.
        std::vector<qint64> keyBytes { 0 }; // of the keys of columns 1 to n, by n
        forEachNamedElement(*text, QStringLiteral("row"), [&](const OfficeXmlNode &row) {
            // Counts row elements as they occur, blank ones included, and ignores any row number
            // written in the XML.
            const qint64 n = ++rowNumber;
            // Rows past the limit are counted without looking at their cells, so even a blank one
            // adds to rowsRead and skipped here.
            if (n > kRowElementLimit) {
                ++rowsRead;
                ++skipped;
                return;
            }
            const ReferenceRowMap values = referenceRowValues(row, sharedStrings);
            if (n == 1) {
                // The width is the highest column present, not the number of cells. With only A1
                // and C1 filled, it is 3 and the second header is empty.
                headerWidth = values.empty() ? 0 : values.rbegin()->first;
                for (int column = 1; column <= headerWidth; ++column) {
                    const auto found = values.find(column);
                    headers << (found == values.end() ? QString() : found->second.trimmed());
                }
                return;
            }
            // A row with no cells, or with only whitespace in them, is not counted at all, though
            // it has used up a row number.
            if (std::all_of(values.begin(), values.end(), [](const auto &v) { return v.second.trimmed().isEmpty(); }))
                return;
            ++rowsRead;
            if (qint64(records.size()) >= limits.records || cellLimitReached) {
                ++skipped;
                return;
            }
            // Columns past the header are taken only while they follow without a gap. With a
            // header width of 3 and cells in D, E and G, this stops at 5 and G is left out.
            int lastColumn = headerWidth;
            while (values.count(lastColumn + 1))
                ++lastColumn;
            const auto keyOf = [&](int column) {
                const QString header = column <= headers.size() ? headers.at(column - 1) : QString();
                return header.isEmpty() ? QStringLiteral("column_") + QString::number(column) : header;
            };
            // Extends the totals only when a row is wider than those before it. Earlier totals
            // stay valid because the headers no longer change after the first row.
            for (int column = int(keyBytes.size()); column <= lastColumn; ++column)
                keyBytes.push_back(keyBytes.back() + keyOf(column).size());
            qint64 textBytes = 0;
            for (const auto &[column, cellText] : values)
                textBytes += column <= lastColumn ? cellText.size() : 0;
            // The cost is worked out before anything is built, from the same columns that the loop
            // below will store.
            const qint64 cost = _tableRecordValues(lastColumn, keyBytes[std::size_t(lastColumn)], textBytes);
            // A row that exactly fills the budget is still built. The flag stays set for later
            // sheets too, and the check above returns first from then on, so this warning is added
            // once.
            if (valuesBuilt + cost > limits.values) {
                // This row and every later one are counted, not built.
                warnings.add(_cellLimitWarning(QStringLiteral("Workbook")));
                cellLimitReached = true;
                ++skipped;
                return;
            }
            valuesBuilt += cost;
            JsonMap value = JsonMap::object();
            // Appending to the underlying container bypasses the object's own key lookup, so
            // keyIndex has to keep the keys unique. It stores positions rather than pointers,
            // since the container may move its elements as it grows.
            auto &storage = static_cast<JsonMap::object_t::Container &>(value.get_ref<JsonMap::object_t &>());
            QHash<QString, std::size_t> keyIndex;
            for (int column = 1; column <= lastColumn; ++column) {
                const QString key = keyOf(column);
                const auto found = values.find(column);
                // A column without a cell still gets its key, with an empty string.
                std::string cellText = found == values.end() ? std::string() : utf8(found->second);
                const auto seen = keyIndex.constFind(key);
                if (seen != keyIndex.cend()) {
                    // With a repeated header the last column's value wins but the key keeps its
                    // first place: headers Name, Age, Name over a, 5, b give Name "b", then Age
                    // "5". An empty later cell overwrites as well.
                    storage[*seen].second = std::move(cellText);
                    continue;
                }
                keyIndex.insert(key, storage.size());
                storage.emplace_back(utf8(key), std::move(cellText));
            }
            // The header is row 1, so the first possible record of a sheet is marked "!row:2".
            records.push_back(_record(format, sheet + QStringLiteral("!row:") + QString::number(n), sourcePath,
                std::move(value), std::nullopt, headers));
        });
        // Checked after the whole sheet, so it warns once per sheet, and not for exactly 25,000
        // data rows.
        if (rowNumber > kRowElementLimit)
            warnings.add(
                QStringLiteral("Sheet \"") + sheet + QStringLiteral("\" exceeded the 25,000-row safety limit."));
    }
    if (records.empty())
        warnings.add(QStringLiteral("Workbook sheets were readable, but no non-empty data rows were found."));
    // Also warns when the last row just filled the limit and none was skipped. Both checks on
    // `records` must come before it is moved into the result.
    if (qint64(records.size()) >= limits.records)
        warnings.add(QStringLiteral("Workbook review-record safety limit (100,000) was reached."));
    GenericMigrationExtractionResult result = _result(format, std::move(records), rowsRead, skipped, warnings.list());
    result.valuesBuilt = valuesBuilt;
    return result;
}

namespace {

const QString kDecodePrefix = QStringLiteral("The file could not be decoded safely: ");

// As extractGenericMigrationFile runs a reader for a file named .xlsx.
template<typename Read> GenericMigrationExtractionResult asDispatched(Read read)
{
    // Turns exceptions into refusals, so that both readers can be compared by result even when
    // they throw. The two handlers use different prefixes, and isParserRefusal accepts only the
    // first.
    const QString format = QStringLiteral("XLSX");
    try {
        return read();
    } catch (const MigrationFormatError &error) {
        return _unsupported(format, kDecodePrefix + error.message());
    } catch (const std::exception &error) {
        return _unsupported(
            format, QStringLiteral("Format parser could not read this file: ") + QString::fromUtf8(error.what()));
    }
}

// A refusal in the XML parser's own words (not one of the readers' rules).
bool isParserRefusal(const GenericMigrationExtractionResult &result)
{
    // Needs a raw_file result with exactly one warning. The two messages excluded below are the
    // readers' own rules and must match the thrown texts exactly; otherwise they would pass as
    // parser errors and escape the exact comparison.
    if (result.recordType != QLatin1String("raw_file") || result.warnings.size() != 1)
        return false;
    const QString &warning = result.warnings.front();
    return warning.startsWith(kDecodePrefix)
        && warning != kDecodePrefix + QStringLiteral("XML nesting exceeds the safe depth (128).")
        && warning != kDecodePrefix + QStringLiteral("XML documents that declare entities are not read.");
}

} // namespace

// Runs the streaming reader twice, with records built at once and then deferred, and the
// whole-sheet reader once. The checks do not stop at the first difference, and `label` identifies
// the case in each. The directly built streaming result is returned for further checks by the
// caller.
GenericMigrationExtractionResult readXlsxCheckedAgainstReference(
    QByteArrayView bytes, MigrationBuildBudget limits, const std::string &label)
{
    const QString path = QStringLiteral("/d/book.xlsx");
    GenericMigrationExtractionResult streamed = asDispatched([&] { return _extractXlsx(path, bytes, limits); });
    const GenericMigrationExtractionResult reference
        = asDispatched([&] { return readXlsxWholeSheet(path, bytes, limits); });
    EXPECT_EQ(streamed.format, reference.format) << label;
    EXPECT_EQ(streamed.recordType, reference.recordType) << label;
    EXPECT_EQ(streamed.rowsRead, reference.rowsRead) << label;
    EXPECT_EQ(streamed.skipped, reference.skipped) << label;
    EXPECT_EQ(streamed.valuesBuilt, reference.valuesBuilt) << label;
    // When the parser itself refused the reference's text, the streaming reader must also end in a
    // parser refusal, but the wording may differ. Any other warnings must be identical and in the
    // same order.
    if (isParserRefusal(reference))
        EXPECT_TRUE(isParserRefusal(streamed)) << label << ": " << streamed.warnings.join(u'|').toStdString();
    else
        EXPECT_EQ(streamed.warnings, reference.warnings) << label;
    EXPECT_EQ(streamed.records.size(), reference.records.size()) << label;
    // A size mismatch above does not end the test, so the loop stops at the shorter list.
    // Comparing dumps covers key order as well as values.
    for (std::size_t i = 0; i < std::min(streamed.records.size(), reference.records.size()); ++i)
        EXPECT_EQ(streamed.records[i].dump(), reference.records[i].dump()) << label << ", record " << i;

    // Read for the staging store, the same records are made one at a time as they are taken.
    const GenericMigrationExtractionResult taken
        = asDispatched([&] { return _extractXlsx(path, bytes, limits, true); });
    EXPECT_EQ(taken.format, streamed.format) << label;
    EXPECT_EQ(taken.recordType, streamed.recordType) << label;
    EXPECT_EQ(taken.rowsRead, streamed.rowsRead) << label;
    EXPECT_EQ(taken.skipped, streamed.skipped) << label;
    EXPECT_EQ(taken.valuesBuilt, streamed.valuesBuilt) << label;
    EXPECT_EQ(taken.warnings, streamed.warnings) << label;
    EXPECT_TRUE(taken.records.empty()) << label;
    // Deferred records must exist exactly when the direct read was not refused, while the plain
    // record list stays empty in either case.
    EXPECT_EQ(bool(taken.deferredRecords), streamed.recordType != QLatin1String("raw_file")) << label;
    EXPECT_EQ(taken.recordCount(), streamed.records.size()) << label;
    for (std::size_t i = 0; i < std::min(taken.recordCount(), streamed.records.size()); ++i)
        EXPECT_EQ(taken.deferredRecords->record(i).dump(), streamed.records[i].dump()) << label << ", record " << i;
    return streamed;
}

} // namespace tarvello::test
