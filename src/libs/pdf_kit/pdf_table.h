// A table of rows and flex-width columns whose header rows repeat on every page it
// runs onto.
#pragma once

#include "libs/pdf_kit/pdf_blocks.h"

#include <QtCore/QList>

#include <optional>
#include <vector>

namespace tarvello::pdf {

struct TableRow
{
    std::vector<BlockPtr> cells; // one per column; a null cell is empty
    std::optional<Color> fill;
    double minHeight = 0.0;
    bool repeat = false; // a header row: drawn again at the top of each later part
    Stroke topRule; // drawn over the table's own lines along the row's edges
    Stroke bottomRule;
};

// The table's own lines: the four outer edges and the lines between rows and columns.
struct TableLines
{
    Stroke top;
    Stroke bottom;
    Stroke left;
    Stroke right;
    Stroke betweenRows;
    Stroke betweenColumns;

    static TableLines grid(const Stroke &stroke) { return { stroke, stroke, stroke, stroke, stroke, stroke }; }
};

// Cells are laid out at their column's width (tight); a row is as tall as its tallest
// cell. The table takes the whole width it may.
class Table final : public Block
{
public:
    Table(std::vector<double> columnFlex, std::vector<TableRow> rows, TableLines lines);
    Size layout(Document &document, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &document) override;
    std::optional<BlockSplit> split(Document &document, double height) override;

    std::size_t rowCount() const { return _rows.size(); }

private:
    std::vector<double> _flex;
    std::vector<TableRow> _rows;
    TableLines _lines;
    std::vector<double> _columnWidths;
    std::vector<double> _rowHeights;
};

} // namespace tarvello::pdf
