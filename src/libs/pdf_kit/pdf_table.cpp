// Table layout, painting and breaking across pages.
#include "libs/pdf_kit/pdf_table.h"

#include "libs/pdf_kit/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvello::pdf {

// Shares a width among columns by their flex, stacks the rows, and cuts itself between rows when a
// page ends. The constructor gives each row exactly one cell per column, adding null cells or
// dropping extra ones, and the other methods index cells by column on that ground. layout() has to
// run before paint() and split(), which read the sizes it stores; the two tables that split()
// returns need a layout of their own.
Table::Table(std::vector<double> columnFlex, std::vector<TableRow> rows, TableLines lines)
    : _flex(std::move(columnFlex))
    , _rows(std::move(rows))
    , _lines(lines)
{
    for (TableRow &row : _rows)
        row.cells.resize(_flex.size());
}

Size Table::layout(Document &document, Constraints constraints)
{
    // An unbounded width cannot be shared out, so the width of the content is used then, within
    // the constraints.
    const double width
        = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : constraints.constrain(intrinsicWidth(document));
    const double totalFlex = std::accumulate(_flex.cbegin(), _flex.cend(), 0.0);
    _columnWidths.assign(_flex.size(), 0.0);
    // Flex 2, 1, 1 over 400 points gives 200, 100 and 100; a flex sum of 0 gives columns of width
    // 0.
    for (std::size_t i = 0; i < _flex.size(); ++i)
        _columnWidths[i] = totalFlex > 0.0 ? width * _flex[i] / totalFlex : 0.0;

    _rowHeights.clear();
    double height = 0.0;
    for (TableRow &row : _rows) {
        double rowHeight = row.minHeight;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            if (row.cells[i])
                rowHeight
                    = std::max(rowHeight, row.cells[i]->layout(document, Constraints::tight(_columnWidths[i])).height);
        }
        _rowHeights.push_back(rowHeight);
        height += rowHeight;
    }
    _size = { width, height };
    return _size;
}

void Table::paint(Canvas &canvas, double x, double y) const
{
    // Fills first, then cells, then lines, so that no fill covers a line.
    double top = y;
    for (std::size_t r = 0; r < _rows.size(); ++r) {
        if (_rows[r].fill)
            canvas.fillRect(x, top, _size.width, _rowHeights[r], *_rows[r].fill);
        double left = x;
        for (std::size_t i = 0; i < _rows[r].cells.size(); ++i) {
            if (_rows[r].cells[i])
                _rows[r].cells[i]->paint(canvas, left, top);
            left += _columnWidths[i];
        }
        top += _rowHeights[r];
    }
    const double bottom = y + _size.height;
    const double right = x + _size.width;

    top = y;
    // Inner lines only, as the edges have strokes of their own. Writing r + 1 keeps an empty table
    // from wrapping around below zero.
    for (std::size_t r = 0; r + 1 < _rows.size(); ++r) {
        top += _rowHeights[r];
        canvas.line(x, top, right, top, _lines.betweenRows);
    }
    double left = x;
    for (std::size_t i = 0; i + 1 < _columnWidths.size(); ++i) {
        left += _columnWidths[i];
        canvas.line(left, y, left, bottom, _lines.betweenColumns);
    }
    canvas.line(x, y, right, y, _lines.top);
    canvas.line(x, bottom, right, bottom, _lines.bottom);
    canvas.line(x, y, x, bottom, _lines.left);
    canvas.line(right, y, right, bottom, _lines.right);

    // Where two rows meet, the lower row's top rule is drawn after the upper row's bottom rule and
    // covers it.
    top = y;
    for (std::size_t r = 0; r < _rows.size(); ++r) {
        canvas.line(x, top, right, top, _rows[r].topRule);
        top += _rowHeights[r];
        canvas.line(x, top, right, top, _rows[r].bottomRule);
    }
}

double Table::intrinsicWidth(Document &document)
{
    double width = 0.0;
    for (std::size_t i = 0; i < _flex.size(); ++i) {
        double widest = 0.0;
        for (const TableRow &row : _rows) {
            if (row.cells[i])
                widest = std::max(widest, row.cells[i]->intrinsicWidth(document));
        }
        width += widest;
    }
    return width;
}

std::optional<BlockSplit> Table::split(Document &, double height)
{
    std::vector<TableRow> header;
    double used = 0.0;
    std::size_t first = 0;
    // Only the unbroken series of repeating rows at the start counts as the header.
    while (first < _rows.size() && _rows[first].repeat) {
        header.push_back(_rows[first]);
        used += _rowHeights[first];
        ++first;
    }
    std::size_t end = first;
    // The small tolerance keeps rounding from pushing out a row that fits exactly. With a header
    // of 20, rows of 30 and a height of 85, two rows fit (80) and the third goes to the tail under
    // a copied header.
    while (end < _rows.size() && used + _rowHeights[end] <= height + 1e-6) {
        used += _rowHeights[end];
        ++end;
    }
    // If no row fits below the header, the tail would equal this table and splitting would gain
    // nothing; if all fit, no tail is needed.
    if (end == first || end == _rows.size())
        return std::nullopt;

    std::vector<TableRow> head(_rows.begin(), _rows.begin() + qsizetype(end));
    std::vector<TableRow> tail = header;
    tail.insert(tail.end(), _rows.begin() + qsizetype(end), _rows.end());
    return BlockSplit { std::make_shared<Table>(_flex, std::move(head), _lines),
        std::make_shared<Table>(_flex, std::move(tail), _lines) };
}

} // namespace tarvello::pdf
