// The streaming dBASE (DBF) table reader and its header number readers.
#pragma once

#include "more/data/migration_streaming_extractors.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace tarvello {

// One field of a row as read: its whole text, its bytes in hexadecimal and its typed value
// (null when its trimmed text is empty; a number for N and F; true or false for L; YYYY-MM-DD
// for an eight-digit D; the trimmed text otherwise).
struct MigrationDbfCell
{
    enum class Kind : quint8 { null, integer, real, boolean, text };
    std::string text; // the field's text, UTF-8, untrimmed
    std::string hex; // its bytes, lower-case hexadecimal
    Kind kind = Kind::null;
    bool flag = false;
    qint64 integer = 0;
    double real = 0;
    std::string typedText; // the value of a text kind

    nlohmann::ordered_json value() const;
};

// What every row of one table shares.
struct MigrationDbfLayout
{
    std::string sourcePath; // the table's relative path, UTF-8
    std::vector<std::string> keys; // the field names, distinct, UTF-8
    nlohmann::ordered_json fieldList; // [{name, type, length}], staged with the first row
    nlohmann::ordered_json fieldNames; // the names, as every row's normalized map lists them
    qint64 fieldListSize = 0; // approximateJsonSize of each, made once
    qint64 fieldNamesSize = 0;
};

// One hand-over's rows of a DBF table, typed field by field. The record of a row, the one the
// staging store takes, is made from them only when asked for.
class MigrationDbfRowChunk
{
public:
    struct Row
    {
        qint64 number = 0; // source_row_index, from 1
        qint64 byteOffset = 0;
        bool deleted = false;
    };

    std::size_t size() const { return _rows.size(); }
    bool empty() const { return _rows.empty(); }
    const Row &row(std::size_t i) const { return _rows[i]; }
    const MigrationDbfCell &cell(std::size_t i, std::size_t field) const
    {
        return _cells[i * _layout->keys.size() + field];
    }
    const MigrationDbfLayout &layout() const { return *_layout; }

    // The record of row `i` (type "dbf_rows"), as extractDbfFileStreaming hands it over.
    MigrationStagedRecord record(std::size_t i) const;
    // approximateJsonSize of that record, without making it.
    qint64 stagedSize(std::size_t i) const;

    // Building, for the reader: the cells of a new row, to be filled; clear() keeps their storage.
    void setLayout(const MigrationDbfLayout *layout) { _layout = layout; }
    MigrationDbfCell *addRow(const Row &row);
    void clear() { _rows.clear(); }

private:
    const MigrationDbfLayout *_layout = nullptr;
    std::vector<Row> _rows;
    std::vector<MigrationDbfCell> _cells; // row by row; past the rows held, kept for reuse
};

// The hand-over of the rows reader: as MigrationPersistChunk, with the rows as they are read.
using MigrationPersistDbfRows = std::function<void(
    const MigrationDbfRowChunk &rows, qint64 nextRecordOffset, qint64 recordsFoundDelta, qint64 recordsSkippedDelta)>;

// extractDbfFileStreaming's reader, handing over the typed rows themselves: the same rows,
// chunks, offsets, counts, warnings and errors, with record(i) of each chunk the record that
// one hands over.
MigrationStreamingResult extractDbfRows(const MigrationPersistDbfRows &persistRows, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset);

// Streams a DBF table row by row into records of type "dbf_rows" (unit: a row; chunks of 500),
// deleted rows included, from `startRecordOffset` on, each record made from the typed row
// (extractDbfRows) as it is handed over. Reads no memo sidecar or index; text is read in the
// code page the header names. The field list goes into the first row's record only.
// Chunks are also handed over at 8 MiB as staged, and the run ends with a warning once its
// records pass the staged-bytes budget (migrationStagedBytesBudget). Throws MigrationFormatError ("DBF header is
// incomplete.", "DBF header lengths are invalid.", "DBF field descriptor is incomplete.",
// "DBF field descriptor is invalid.", "DBF has no usable fields or invalid row length.") and
// passes on file errors and failures of `persistChunk`; the file is closed on every path.
MigrationStreamingResult extractDbfFileStreaming(const MigrationPersistChunk &persistChunk, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset);

// Little-endian header numbers; 0 when the bytes do not fit.
quint16 _u16(QByteArrayView bytes, qsizetype offset);
quint32 _u32(QByteArrayView bytes);

} // namespace tarvello
