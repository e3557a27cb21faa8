// Fuzzes the worksheet scan against the parser's walk over the same sheet: whenever the scan
// reads a sheet to its end, fed whole, in three pieces or a byte at a time, it must have
// handed over exactly the rows and texts the walk hands over, and the walk must read the sheet
// too. A sheet the scan gives up on is the walk's alone.
#include "libs/office_formats/xlsx_sheet_scanner.h"

#include <QtCore/QByteArrayView>

#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<qint64, std::vector<std::pair<int, std::string>>>>;

// Scans `xml` in pieces cut at `cuts`; false when the scan gave up.
bool scanned(std::string_view xml, const std::vector<std::size_t> &cuts, const tarvello::XlsxSharedStrings &strings,
    qint64 keptRows, Rows &rows, qint64 &elements)
{
    const tarvello::XlsxRowCellsReceiver onRow = [&](qint64 number, const tarvello::XlsxRowCells &cells) {
        std::vector<std::pair<int, std::string>> row;
        for (std::size_t i = 0; i < cells.size(); ++i)
            row.emplace_back(cells.column(i), std::string(cells.text(i)));
        rows.emplace_back(number, std::move(row));
    };
    tarvello::XlsxSheetScanner scanner(strings, keptRows, onRow);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        if (!scanner.feed(xml.substr(from, cut - from)))
            return false;
        from = cut;
    }
    if (!scanner.feed(xml.substr(from)) || !scanner.finish())
        return false;
    elements = scanner.rowElements();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const std::string_view xml(reinterpret_cast<const char *>(data), size);
    XlsxSharedStrings strings;
    for (const char *text : { "Item", "Rate \xE2\x82\xB9", "", "  ", "line\nbreak" })
        strings.append(text);
    const qint64 keptRows = 4 + qint64(size % 3);

    Rows walked;
    qint64 walkedElements = 0;
    bool walkRead = true;
    try {
        walkedElements = walkXlsxSheetBytes(QByteArrayView(xml.data(), qsizetype(xml.size())), strings, keptRows,
            [&](qint64 number, const XlsxRowValues &values) {
                std::vector<std::pair<int, std::string>> row;
                for (const auto &[column, text] : values)
                    row.emplace_back(column, text.toStdString());
                walked.emplace_back(number, std::move(row));
            });
    } catch (const std::exception &) {
        walkRead = false;
    }

    std::vector<std::vector<std::size_t>> feeds = { {}, { size / 3, 2 * size / 3 } };
    if (size <= 4096) {
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < size; ++i)
            everyByte.push_back(i);
        feeds.push_back(std::move(everyByte));
    }
    for (const std::vector<std::size_t> &cuts : feeds) {
        Rows rows;
        qint64 elements = 0;
        if (!scanned(xml, cuts, strings, keptRows, rows, elements))
            continue;
        if (!walkRead || rows != walked || elements != walkedElements)
            std::abort();
    }
    return 0;
}
