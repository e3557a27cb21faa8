// The rows of a streamed delimited file as its reader hands them over: the cells of a chunk's
// rows in one text, the file's header kept once beside them. The staging store writes each
// row's payload texts straight from the cells; callers that want record maps make them.
#pragma once

#include "more/data/migration_streaming_extractors.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// What every row of one file shares.
struct MigrationDelimitedLayout
{
    std::string sourcePath; // the file's relative path, UTF-8
    std::vector<std::string> headers; // the header names, distinct, UTF-8 (at most 512)
    QStringList headerCells; // the header row's cells as written (at most 512)
    // The header that is itself named "_extra_columns", if any: a row's extra fields take its
    // place rather than adding a second key of that name.
    std::optional<std::size_t> extraColumnsHeader;

    // Made once from the fields above, for the records and texts of the rows.
    void prepare();
    std::string headerListText; // the names as a compact JSON list
    std::vector<std::string> headerKeyTexts; // each name as a JSON object key: "name":
    std::string sourcePathText; // the path as a JSON string
};

// One hand-over's rows. Every text is valid UTF-8 (the reader decodes strictly).
class MigrationDelimitedRowChunk
{
public:
    struct Row
    {
        qint64 index = 0; // source_row_index: data rows counted from 1, blank ones too
        qint64 lastLine = 0; // physical_line_end
        std::size_t firstCell = 0;
        std::size_t cellCount = 0; // the cells kept apart (at most 512)
        // One more cell follows them: the fields past the 512th as one delimited text.
        bool folded = false;
    };

    void setLayout(std::shared_ptr<const MigrationDelimitedLayout> layout) { _layout = std::move(layout); }
    const MigrationDelimitedLayout &layout() const { return *_layout; }

    std::size_t size() const { return _rows.size(); }
    bool empty() const { return _rows.empty(); }
    const Row &row(std::size_t i) const { return _rows[i]; }
    std::string_view cell(std::size_t cellIndex) const;
    // Whether the row's values carry "_extra_columns" (fields past the header's).
    bool hasExtraColumns(const Row &row) const { return row.folded || row.cellCount > _layout->headers.size(); }

    // Building, for the reader: a cell's bytes go into text() and endCell() closes them; a row
    // ends with its cells, or is dropped (the text after its first cell cut off).
    std::string &text() { return _text; }
    void endCell() { _cellEnds.push_back(_text.size()); }
    std::size_t cellsHeld() const { return _cellEnds.size(); }
    void addRow(const Row &row) { _rows.push_back(row); }
    void dropCellsFrom(std::size_t cellIndex);
    void clear();

    // The record map of row `i` (source_key, source_locator, raw, normalized).
    MigrationStagedRecord record(std::size_t i) const;
    // The compact JSON text of the record's "raw" map.
    void appendRawText(std::size_t i, std::string &out) const;
    // The compact JSON text of the record's "normalized" map without its closing brace.
    void appendOpenNormalizedText(std::size_t i, std::string &out) const;
    // Makes `values` (kept by the caller from row to row) the row's "values" map, reusing the
    // storage of its texts where it can.
    void fillValues(std::size_t i, JsonMap &values) const;

private:
    JsonMap valuesOf(const Row &row) const;
    JsonMap extraColumnsOf(const Row &row) const;
    void appendValuesText(const Row &row, std::string &out) const;

    std::shared_ptr<const MigrationDelimitedLayout> _layout;
    std::vector<Row> _rows;
    std::string _text;
    std::vector<std::size_t> _cellEnds; // end of each cell in _text; a cell starts where the one before ends
};

// The hand-over of the rows reader: as MigrationPersistChunk, with the rows as they are read.
using MigrationPersistDelimitedRows = std::function<void(const MigrationDelimitedRowChunk &rows,
    qint64 nextRecordOffset, qint64 recordsFoundDelta, qint64 recordsSkippedDelta)>;

// extractDelimitedTextFile's reader, handing over the rows themselves: the same rows, offsets,
// counts, warnings and errors, with record(i) of each chunk the record that one hands over.
MigrationStreamingResult extractDelimitedTextRows(const QString &delimiter,
    const MigrationPersistDelimitedRows &persistRows, const QString &relativePath, const QString &filePath,
    qint64 startRecordOffset);

// Appends `utf8` as a JSON string, as the staging store's encoder writes it: quotation mark,
// backslash and control characters escaped (the short forms where JSON has them, else \u00xx),
// everything else as it is.
void appendJsonStringText(std::string &out, std::string_view utf8);

} // namespace tarvello
