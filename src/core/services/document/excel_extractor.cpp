#include "core/services/document/excel_extractor.h"

#include "core/services/document/universal_extraction_heuristics.h"
#include "libs/legacy_xls/src/xls_reader_base.h"
#include "libs/office_formats/office_archive_limits.h"
#include "libs/office_formats/office_package_reader.h"
#include "libs/office_formats/xlsx_parts.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

#include <functional>
#include <limits>
#include <memory>

namespace tarvello {

namespace {

// Cells a grid may hold, blanks between used cells included. Rows are as wide as their
// right-most cell, so a sheet of rows that each use only column XFD would otherwise cost
// gigabytes; a sheet beyond this is refused as unreadable.
constexpr qint64 kGridCellLimit = 4000000;
// Rows a grid may hold: a supplier bill is far smaller, a whole catalogue fits.
constexpr qsizetype kGridRowLimit = 250000;

void countCells(qint64 &cells, qsizetype width)
{
    cells += width;
    if (cells > kGridCellLimit)
        throw SheetTooLargeError();
}

void countRow(const ExcelExtractor::Grid &grid)
{
    if (qsizetype(grid.size()) >= kGridRowLimit)
        throw SheetTooLargeError();
}

// One line split as splitCsvLine does, each field counted against the grid's budget as it
// is made, so one line of millions of delimiters is refused before it is held.
QStringList splitCounted(QStringView line, QChar delimiter, qint64 &cells)
{
    QStringList fields;
    // Most lines quote nothing: their fields are the trimmed runs between delimiters.
    if (!line.contains(QLatin1Char('"'))) {
        qsizetype start = 0;
        while (true) {
            const qsizetype end = line.indexOf(delimiter, start);
            countCells(cells, 1);
            fields << line.sliced(start, (end < 0 ? line.size() : end) - start).trimmed().toString();
            if (end < 0)
                return fields;
            start = end + 1;
        }
    }
    QString field;
    bool quoted = false;
    auto endField = [&] {
        countCells(cells, 1);
        fields << field.trimmed();
        field.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"') && quoted) {
            if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += QLatin1Char('"');
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == delimiter && !quoted) {
            endField();
        } else {
            field += c;
        }
    }
    endField();
    return fields;
}

bool sheetContains(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

bool sheetEquals(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text == QLatin1String(word))
            return true;
    }
    return false;
}

ExcelExtractor::Grid readLegacyWorkbook(const QByteArray &bytes)
{
    using namespace legacy_xls;
    ExcelExtractor::Grid grid;
    try {
        const XlsReader reader = XlsReader::fromBytes(bytes);
        if (reader.sheetCount() == 0)
            return grid;
        const XlsSheet sheet = reader.sheet(0);
        qint64 used = 0;
        for (const auto &[row, cells] : sheet.cells) {
            if (cells.empty())
                continue;
            const int width = std::min(cells.rbegin()->first + 1, kXlsxMaxColumn);
            countCells(used, width);
            countRow(grid);
            QStringList texts(width);
            for (const auto &[column, cell] : cells) {
                if (column >= 0 && column < width)
                    texts[column] = xlsValueText(cell.value);
            }
            grid.push_back(texts);
        }
    } catch (const SheetTooLargeError &) {
        throw;
    } catch (const std::exception &) {
        grid.clear();
    }
    return grid;
}

// The first worksheet of a ZIP package, read a row at a time through the workbook parts
// reader; throws for a damaged package or sheet. Shared strings that cannot be read leave
// their cells blank rather than the whole sheet unread.
ExcelExtractor::Grid readWorkbook(const MemoryZip &zip)
{
    const MemoryZip::Entry *sheet = office_package::findMember(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (!sheet) {
        for (const MemoryZip::Entry &entry : zip.entries()) {
            if (entry.name.startsWith(QLatin1String("xl/worksheets/")) && entry.name.endsWith(QLatin1String(".xml"))) {
                sheet = &entry;
                break;
            }
        }
    }
    if (!sheet)
        throw std::runtime_error("No worksheet found in XLSX archive.");
    if (sheet->declaredSize > kOfficeZipMemberLimit)
        throw std::runtime_error("The worksheet is larger than a workbook part may be.");
    XlsxSharedStrings strings;
    if (const MemoryZip::Entry *table = office_package::findMember(zip, QStringLiteral("xl/sharedStrings.xml"));
        table && table->declaredSize <= kOfficeZipMemberLimit) {
        try {
            strings = readXlsxSharedStrings(zip, *table);
        } catch (const std::exception &) { }
    }
    ExcelExtractor::Grid grid;
    qint64 used = 0;
    walkXlsxSheet(zip, *sheet, strings, std::numeric_limits<qint64>::max(), [&](qint64, const XlsxRowValues &values) {
        if (values.empty())
            return;
        const int width = values.rbegin()->first; // columns are numbered from 1
        countCells(used, width);
        countRow(grid);
        QStringList texts(width);
        for (const auto &[column, value] : values)
            texts[column - 1] = value;
        grid.push_back(std::move(texts));
    });
    return grid;
}

// Calls `each` with every line of `text` ("\n" or "\r\n" ends one), without copying any.
template<typename Each> void forEachLine(QStringView text, Each each)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QStringView line = text.sliced(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!each(line))
            return;
        start = end + 1;
    }
}

// The rows of a sheet, handed on one at a time.
using RowSink = std::function<void(QStringList row)>;
// Told once, before the first row, how many rows there are at most.
using RowCount = std::function<void(qsizetype rows)>;

// The text of `bytes` handed to `each` in pieces of about a mebibyte that end at a line break,
// so that no line (and no UTF-8 character, which never holds a line break) is split: UTF-8 when
// the whole is valid UTF-8, else Latin-1, as the whole text decoded at once would be.
template<typename Each> void forEachTextPiece(const QByteArray &bytes, Each each)
{
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    const QByteArrayView all(bytes);
    const auto pieceEnd = [&](qsizetype from) {
        if (all.size() - from <= kPiece)
            return all.size();
        const qsizetype lineBreak = bytes.indexOf('\n', from + kPiece);
        return lineBreak < 0 ? all.size() : lineBreak + 1;
    };
    const auto decode = [&](qsizetype from, qsizetype to, bool &valid) {
        // Only the text's own start may carry a byte-order mark to drop.
        QStringDecoder decoder(QStringDecoder::Utf8,
            from == 0 ? QStringDecoder::Flag::Stateless
                      : QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(all.sliced(from, to - from));
        valid = !decoder.hasError();
        return text;
    };
    bool utf8 = true;
    for (qsizetype from = 0; from < all.size() && utf8;) {
        const qsizetype to = pieceEnd(from);
        decode(from, to, utf8);
        from = to;
    }
    for (qsizetype from = 0; from < all.size();) {
        const qsizetype to = pieceEnd(from);
        bool valid = true;
        const QString text = utf8 ? decode(from, to, valid) : QString::fromLatin1(all.sliced(from, to - from));
        each(QStringView(text));
        from = to;
    }
}

// Read a line at a time under the grid's row and cell budgets: neither the whole text nor
// its lines are ever held, and each row goes to `sink` as it is split. The first line with
// text names the delimiter.
void readDelimitedRows(const QByteArray &bytes, const RowSink &sink, const RowCount &expect)
{
    if (expect)
        expect(std::min<qsizetype>(bytes.count('\n') + 1, kGridRowLimit));
    std::optional<QChar> delimiter;
    qsizetype rows = 0;
    qint64 cells = 0;
    forEachTextPiece(bytes, [&](QStringView piece) {
        forEachLine(piece, [&](QStringView line) {
            if (line.trimmed().isEmpty())
                return true;
            if (!delimiter) {
                const qsizetype tabs = line.count(QLatin1Char('\t'));
                const qsizetype commas = line.count(QLatin1Char(','));
                const qsizetype semicolons = line.count(QLatin1Char(';'));
                if (tabs > commas && tabs > semicolons)
                    delimiter = QLatin1Char('\t');
                else if (semicolons > commas && semicolons > tabs)
                    delimiter = QLatin1Char(';');
                else
                    delimiter = QLatin1Char(',');
            }
            if (rows >= kGridRowLimit)
                throw SheetTooLargeError();
            ++rows;
            sink(splitCounted(line, *delimiter, cells));
            return true;
        });
    });
}

// The first sheet's rows in order: a delimited text's as they are read, a workbook's once it
// is read whole (a damaged one gives none).
void readSheetRows(const QByteArray &bytes, const QString &fileName, const RowSink &sink, const RowCount &expect = {})
{
    if (bytes.isEmpty())
        return;
    const auto each = [&](ExcelExtractor::Grid grid) {
        if (expect)
            expect(qsizetype(grid.size()));
        for (QStringList &row : grid)
            sink(std::move(row));
    };
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    if (sheetEquals(extension, { "csv", "tsv", "txt" }))
        return readDelimitedRows(bytes, sink, expect);
    // A legacy workbook is a compound file, not text: its bytes are never split into lines.
    if (bytes.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0")))
        return each(readLegacyWorkbook(bytes));
    std::unique_ptr<MemoryZip> zip;
    try {
        zip = std::make_unique<MemoryZip>(bytes, kOfficeZipMemberLimit);
    } catch (const std::exception &) {
        return readDelimitedRows(bytes, sink, expect);
    }
    // A ZIP package is read as a workbook or not at all; its bytes are no text either.
    ExcelExtractor::Grid grid;
    try {
        grid = readWorkbook(*zip);
    } catch (const SheetTooLargeError &) {
        throw;
    } catch (const std::exception &) {
        return;
    }
    each(std::move(grid));
}

// The roles of a sheet's columns, as its heading names them.
struct SheetColumns
{
    std::optional<int> name, barcode, purchase, mrp, selling, quantity, unit, cgst, sgst, igst, tax, batch, expiry, hsn,
        category, brand;
};

// Rows of the sheet read as they come: the heading is looked for among the first 15, which are
// held until it is found or they are all in; every later row becomes its item at once, so a
// catalogue's rows are never all held beside its items.
class SheetItemReader
{
public:
    static constexpr std::size_t kHeadingRows = 15;

    // Room for `rows` items at once, so that the list never moves a catalogue's items.
    void expect(qsizetype rows) { _items.reserve(rows); }

    void take(QStringList row)
    {
        ++_rows;
        if (_settled) {
            add(row);
            return;
        }
        _first.push_back(std::move(row));
        if (_first.size() == kHeadingRows)
            settle();
    }

    qsizetype rows() const { return _rows; }

    QList<SmartExtractedItem> finish()
    {
        if (!_settled)
            settle();
        return std::move(_items);
    }

private:
    void settle();
    void add(const QStringList &row);

    ExcelExtractor::Grid _first;
    SheetColumns _map;
    bool _settled = false;
    qsizetype _rows = 0;
    QList<SmartExtractedItem> _items;
};

void SheetItemReader::settle()
{
    _settled = true;
    SheetColumns &map = _map;
    std::optional<std::size_t> header;
    for (std::size_t r = 0; r < _first.size() && !header; ++r) {
        map = SheetColumns {};
        int recognised = 0;
        for (int c = 0; c < _first[r].size(); ++c) {
            const QString t = _first[r][c].trimmed().toLower();
            if (t.isEmpty())
                continue;
            std::optional<int> *role = nullptr;
            if (sheetContains(t, { "item", "product", "name", "particulars", "description", "desc" }))
                role = &map.name;
            else if (sheetContains(t, { "barcode", "bar code", "sku", "code" }) || sheetEquals(t, { "upc", "ean" }))
                role = &map.barcode;
            else if (sheetContains(t, { "cost", "purchase", "buy" }) || t == QLatin1String("cp"))
                role = &map.purchase;
            else if (sheetContains(t, { "mrp", "m.r.p" }))
                role = &map.mrp;
            else if (sheetContains(t, { "price", "rate", "sale", "selling" }))
                role = &map.selling;
            else if (sheetContains(t, { "qty", "quantity", "stock", "count" }))
                role = &map.quantity;
            else if (sheetEquals(t, { "unit", "uom", "units" }) || t.contains(QLatin1String("packing")))
                role = &map.unit;
            else if (t.contains(QLatin1String("cgst")))
                role = &map.cgst;
            else if (t.contains(QLatin1String("sgst")))
                role = &map.sgst;
            else if (t.contains(QLatin1String("igst")))
                role = &map.igst;
            else if (sheetContains(t, { "tax", "gst", "vat" })
                && !sheetContains(t, { "amt", "amount", "val", "value", "taxable" }))
                role = &map.tax;
            else if (sheetContains(t, { "batch", "lot" }))
                role = &map.batch;
            else if (sheetContains(t, { "expiry", "exp date", "exp", "best before" }))
                role = &map.expiry;
            else if (sheetContains(t, { "hsn", "sac" }))
                role = &map.hsn;
            else if (sheetContains(t, { "category", "dept", "group" }) || t == QLatin1String("cat"))
                role = &map.category;
            else if (sheetContains(t, { "brand", "company", "make" }))
                role = &map.brand;
            if (role && !*role) {
                *role = c;
                ++recognised;
            }
        }
        if (recognised >= 2 || map.name)
            header = r;
    }
    std::size_t firstData = 0;
    if (header) {
        firstData = *header + 1;
    } else {
        map = SheetColumns {};
        if (!_first.empty()) {
            map.name = 0;
            if (_first[0].size() >= 2)
                map.quantity = 1;
            if (_first[0].size() >= 3)
                map.selling = 2;
        }
        firstData = 1;
    }
    if (!map.selling)
        map.selling = map.mrp ? map.mrp : map.purchase;
    for (std::size_t r = firstData; r < _first.size(); ++r)
        add(_first[r]);
    _first = {};
}

void SheetItemReader::add(const QStringList &row)
{
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9.]+$"));
    static const QRegularExpression barcodeInName(
        QStringLiteral("(?:barcode|ean|code|upc)?[:\\s-]*([0-9]{8,14})"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unitInName(QStringLiteral("\\b(kg|g|gm|pcs|pc|pack|box|ltr|ml|meter|dozen)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    using H = UniversalExtractionHeuristics;
    const SheetColumns &map = _map;
    if (row.isEmpty())
        return;
    const auto cell = [&](const std::optional<int> &column) -> std::optional<QString> {
        if (column && *column < row.size())
            return row[*column];
        return std::nullopt;
    };
    QString name = cell(map.name).value_or(QString()).trimmed();
    if (name.isEmpty()) {
        for (const QString &each : row) {
            if (const QString trimmed = each.trimmed(); !trimmed.isEmpty()) {
                if (!onlyDigits.match(trimmed).hasMatch())
                    name = trimmed;
                break;
            }
        }
    }
    const QString lower = name.toLower();
    if (name.size() < 2 || sheetEquals(lower, { "total", "grand total", "sub total", "subtotal", "amount" }))
        return;
    const auto price = [&](const std::optional<int> &column) {
        const auto text = cell(column);
        return text ? H::parsePrice(*text) : std::nullopt;
    };
    const auto rate = [&](const std::optional<int> &column) {
        const auto text = cell(column);
        return text ? H::parseTaxRate(*text) : std::nullopt;
    };
    SmartExtractedItemInput in;
    in.name = name;
    in.barcode = H::cleanCode(cell(map.barcode));
    if (!in.barcode) {
        if (const auto match = barcodeInName.match(name); match.hasMatch())
            in.barcode = match.captured(1);
    }
    in.sku = in.barcode;
    const std::optional<double> quantity = price(map.quantity);
    in.quantity = quantity && *quantity > 0 ? *quantity : 1;
    in.sellingPrice = price(map.selling);
    in.purchasePrice = price(map.purchase);
    in.mrp = price(map.mrp);
    if (!in.sellingPrice)
        in.sellingPrice = in.mrp ? in.mrp : in.purchasePrice;
    in.cgstRate = rate(map.cgst);
    in.sgstRate = rate(map.sgst);
    in.igstRate = rate(map.igst);
    in.taxRate = rate(map.tax);
    H::fillTotalTaxRate(in);
    in.batchNumber = H::cleanCode(cell(map.batch));
    in.hsnCode = H::cleanCode(cell(map.hsn));
    if (const auto expiry = cell(map.expiry))
        in.expiryDate = H::parseDate(*expiry);
    if (map.unit) {
        const QString unit = cell(map.unit).value_or(QString()).trimmed().toLower();
        in.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
    } else {
        const auto match = unitInName.match(name);
        in.unit = match.hasMatch() ? match.captured(1).toLower() : QStringLiteral("pcs");
    }
    if (const QString category = cell(map.category).value_or(QString()).trimmed(); !category.isEmpty())
        in.category = category;
    if (const QString brand = cell(map.brand).value_or(QString()).trimmed(); !brand.isEmpty())
        in.brand = brand;
    const PackDetails pack = H::extractPackDetailsAndTax(name);
    in.secondaryUnit = pack.secondaryUnit;
    in.conversionRate = pack.packCount;
    if (!in.cgstRate)
        in.cgstRate = pack.cgstRate;
    if (!in.sgstRate)
        in.sgstRate = pack.sgstRate;
    if (!in.taxRate)
        in.taxRate = pack.taxRate;
    in.confidence = 0.95;
    _items << SmartExtractedItem(std::move(in));
}

} // namespace

std::optional<int> ExcelExtractor::colRefToIndex(const QString &reference)
{
    qint64 value = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const char16_t upper = c.toUpper().unicode();
        if (upper < u'A' || upper > u'Z')
            break;
        value = value * 26 + (upper - u'A' + 1);
        ++letters;
        if (value > kXlsxMaxColumn)
            return std::nullopt;
    }
    if (letters == 0)
        return std::nullopt;
    return int(value - 1);
}

QStringList ExcelExtractor::splitCsvLine(const QString &line, QChar delimiter)
{
    qint64 unbounded = std::numeric_limits<qint64>::min();
    return splitCounted(line, delimiter, unbounded);
}

ExcelExtractor::Grid ExcelExtractor::parseGrid(const QByteArray &bytes, const QString &fileName)
{
    Grid grid;
    readSheetRows(bytes, fileName, [&](QStringList row) { grid.push_back(std::move(row)); });
    return grid;
}

QList<SmartExtractedItem> ExcelExtractor::extractItemsFromGrid(const Grid &grid)
{
    SheetItemReader reader;
    reader.expect(qsizetype(grid.size()));
    for (const QStringList &row : grid)
        reader.take(row);
    return reader.finish();
}

QList<SmartExtractedItem> ExcelExtractor::extractItemsFromExcel(const QByteArray &bytes, const QString &fileName)
{
    SheetItemReader reader;
    readSheetRows(
        bytes, fileName, [&](QStringList row) { reader.take(std::move(row)); },
        [&](qsizetype rows) { reader.expect(rows); });
    if (reader.rows() == 0)
        throw BillExtractionError(QStringLiteral("Excel file contains no data or could not be read."));
    return reader.finish();
}

QString ExcelExtractor::extractTextFromExcel(const QByteArray &bytes, const QString &fileName)
{
    Grid grid;
    try {
        grid = parseGrid(bytes, fileName);
    } catch (const SheetTooLargeError &) {
        return {}; // the local reader says why
    }
    QString text;
    for (const QStringList &row : grid) {
        QStringList cells;
        bool any = false;
        for (const QString &each : row) {
            cells << QString(each).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
            any = any || !cells.back().isEmpty();
        }
        if (any)
            text += cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    }
    return text;
}

} // namespace tarvello
