// Tests of the streaming delimited, JSON Lines, JSON array and XML element readers.
#include "more/data/migration_json_array_streaming.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/data/migration_streaming_support.h"

#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// A copy of what one call of the persist callback received, kept so that a test can look at it
// after the reader has returned or thrown.
struct HandOver
{
    JsonMap chunk;
    // The offset to resume from once this chunk is stored. It counts source records, blank or
    // invalid ones included, so it can be larger than the number of records handed over.
    qint64 nextRecordOffset;
    // Covers this hand-over alone, not the run: 450 array elements arrive as 200, 200 and 50.
    qint64 found;
    // Also for this hand-over alone. The totals in the reader's result can be higher, as with an
    // unterminated last CSV row.
    qint64 skipped;
};

// Shared by the reader suites below. A reader gets a file from write() and the callback from
// recorder(); the test then inspects handOvers directly or through allRecords() and keys(). The
// members are public because the free function readCsv() calls recorder() on the fixture from
// outside.
class StreamingTest : public ::testing::Test
{
public:
    // Each call makes a new file, so earlier ones stay readable during the test. The QFile closes
    // when the function returns, which flushes the bytes before a reader opens the path.
    QString write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(++_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The callback holds a pointer to this fixture and must not outlive it. It appends to
    // handOvers without clearing, so a test that reads twice has to clear the vector in between.
    MigrationPersistChunk recorder()
    {
        return [this](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
            // Thrown before anything is stored, so a failed hand-over leaves no trace, as with a
            // store that rolls back. With failAfter at 1 the first call is kept and the second
            // throws.
            if (failAfter >= 0 && qint64(handOvers.size()) >= failAfter)
                throw std::runtime_error("store failed");
            // The groups are turned into a map here because the reference is only known to be
            // valid during the call.
            handOvers.push_back({ chunk.toMap(), offset, found, skipped });
        };
    }

    // Every record handed over, in order.
    std::vector<JsonMap> allRecords() const
    {
        // Goes hand-over by hand-over and, within one, group by group. With several XML record
        // types this differs from the order in the source.
        std::vector<JsonMap> records;
        for (const auto &h : handOvers) {
            for (const auto &group : h.chunk.items()) {
                for (const auto &record : group.value())
                    records.push_back(record);
            }
        }
        return records;
    }

    // The source keys carry the record's number in its source, so comparing this list shows lost,
    // repeated and reordered records at once.
    QStringList keys() const
    {
        QStringList out;
        for (const auto &record : allRecords())
            out << toQString(record["source_key"]);
        return out;
    }

    QTemporaryDir dir;
    std::vector<HandOver> handOvers;
    // Number of hand-overs to accept before throwing; a negative value switches the failure off.
    qint64 failAfter = -1;

private:
    int _files = 0;
};

// ---- Delimited ----

MigrationStreamingResult readCsv(
    StreamingTest &t, const QString &path, qint64 start = 0, const QString &delimiter = QStringLiteral(","))
{
    // The path written into the records is fixed and separate from the file that is opened, so the
    // expected text does not depend on the temporary folder.
    return extractDelimitedTextFile(delimiter, t.recorder(), QStringLiteral("rel/a.csv"), path, start);
}

class DelimitedReaderTest : public StreamingTest
{
};

// The start offset 4 must come back unchanged although the files hold no data rows. A result of 0
// here would move a stored checkpoint backwards.
TEST_F(DelimitedReaderTest, EmptyAndHeaderOnlyFilesHandOverNothing)
{
    for (const QByteArray &bytes : { QByteArray(), QByteArray("\n\n  \n"), QByteArray("a,b\n") }) {
        const auto result = readCsv(*this, write(bytes), 4);
        EXPECT_TRUE(handOvers.empty());
        EXPECT_EQ(result.recordsFound, 0);
        EXPECT_EQ(result.nextRecordOffset, 4);
        EXPECT_FALSE(result.partial);
        EXPECT_TRUE(result.warnings.isEmpty());
    }
}

TEST_F(DelimitedReaderTest, RecordShapeBlankRowsAndShortRows)
{
    const auto result = readCsv(*this, write("\n \nName,,Name\n\n1,2\n\"q\"\"x\ny\",b,c,d\n"));
    EXPECT_EQ(result.recordsFound, 2);
    EXPECT_EQ(result.recordsSkipped, 1);
    EXPECT_EQ(result.nextRecordOffset, 3);
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].found, 2);
    EXPECT_EQ(handOvers[0].skipped, 1);
    const auto records = allRecords();
    // The empty header becomes "column_2" by its position and the second "Name" becomes "Name_2".
    // The third cell is absent from the row, so its value is null and not an empty string.
    EXPECT_EQ(records[0].dump(),
        R"({"source_key":"row:2","source_locator":"csv-row:2","raw":{"source_path":"rel/a.csv","source_row_index":2,"physical_line_end":5,)"
        R"("columns":{"Name":"1","column_2":"2","Name_2":null}},"normalized":{"source_format":"delimited-text","column_names":["Name","column_2","Name_2"],)"
        R"("values":{"Name":"1","column_2":"2","Name_2":null},"mapping_confidence":"unmapped","requires_schema_review":true}})");
    EXPECT_EQ(records[1]["raw"]["columns"].dump(),
        R"({"Name":"q\"x\ny","column_2":"b","Name_2":"c","_extra_columns":["d"]})");
    EXPECT_EQ(records[1]["raw"]["physical_line_end"], 7);
    // The warnings stand in the order in which their cause is first met: the short row precedes
    // the long one.
    EXPECT_EQ(result.warnings,
        (QStringList { QStringLiteral("Some rows have fewer fields than the header row."),
            QStringLiteral("Some rows have more fields than the header row.") }));
}

// Both ends are included: the prefix "w" with 1 and 3 gives "w1,w2,w3".
QByteArray numberedCells(const QByteArray &prefix, int from, int to)
{
    QByteArrayList cells;
    for (int i = from; i <= to; ++i)
        cells << prefix + QByteArray::number(i);
    return cells.join(',');
}

TEST_F(DelimitedReaderTest, FieldsPastThe512thAreFoldedIntoOneValue)
{
    const QString wideHeader = QStringLiteral("The header row has more than 512 fields; the fields after the 512th "
                                              "have no column names and are kept together in \"_extra_columns\".");
    const QString wideRow
        = QStringLiteral("Rows with more than 512 fields keep the fields after the 512th together, as "
                         "delimited text, in the last entry of \"_extra_columns\".");
    // A header of 600 fields keeps 512 names; a data row's fields past the 512th become one
    // text that reads back as the same cells.
    const QByteArray wide = numberedCells("h", 1, 600) + "\n" + numberedCells("v", 1, 512)
        + ",\"a,b\",\"say \"\"hi\"\"\",plain\n" + numberedCells("w", 1, 3) + "\n";
    const auto result = readCsv(*this, write(wide));
    EXPECT_EQ(result.recordsFound, 2);
    auto records = allRecords();
    ASSERT_EQ(records.size(), 2u);
    // 600 header fields yield 512 names, the same limit as for the fields of a data row.
    EXPECT_EQ(records[0]["normalized"]["column_names"].size(), 512u);
    EXPECT_EQ(records[0]["raw"]["columns"]["h512"], "v512");
    // The header already names all 512 columns, so the list holds nothing but the folded text.
    // Cells with a comma or a quote are quoted again; without that, "a,b" would read back as two
    // cells.
    EXPECT_EQ(records[0]["raw"]["columns"]["_extra_columns"].dump(), R"(["\"a,b\",\"say \"\"hi\"\"\",plain"])");
    EXPECT_FALSE(records[1]["raw"]["columns"].contains("_extra_columns"));
    EXPECT_EQ(result.warnings,
        (QStringList { wideHeader, wideRow, QStringLiteral("Some rows have more fields than the header row."),
            QStringLiteral("Some rows have fewer fields than the header row.") }));

    // A short header: fields past it up to the 512th are listed one by one, the rest folded.
    handOvers.clear();
    // Three cells have names. x4 to x512 are listed singly, which makes 509 entries, and x513 to
    // x515 share one more, so the size is 510 and the folded text sits at index 509.
    const auto narrow = readCsv(*this, write("a,b,c\n" + numberedCells("x", 1, 515) + "\n"));
    EXPECT_EQ(
        narrow.warnings, (QStringList { wideRow, QStringLiteral("Some rows have more fields than the header row.") }));
    const JsonMap extra = allRecords()[0]["raw"]["columns"]["_extra_columns"];
    ASSERT_EQ(extra.size(), 510u);
    EXPECT_EQ(extra[0], "x4");
    EXPECT_EQ(extra[508], "x512");
    EXPECT_EQ(extra[509], "x513,x514,x515");

    // The folded text is held to the per-cell limit.
    handOvers.clear();
    // Each of the two long cells is below the limit of 1,048,576 characters, but joined with their
    // comma they come to 1,200,001, so the fold itself has to be measured.
    const QByteArray huge
        = "a\n" + numberedCells("x", 1, 512) + "," + QByteArray(600000, 'y') + "," + QByteArray(600000, 'z') + "\n";
    EXPECT_THROW(readCsv(*this, write(huge)), MigrationFormatError);
}

// Pins the exact text of every hand-over: key order, values, nulls, extra fields, a header
// named like the extra-fields key, non-ASCII text and quoted cells.
TEST_F(DelimitedReaderTest, HandedOverRecordsAreExact)
{
    const QByteArray bytes = "\xEF\xBB\xBF"
                             " Naam ,_extra_columns,,दर\r\n"
                             "चाय 🍵,\"a,\"\"b\"\"\",,12.50\r\n"
                             "\r\n"
                             "x\r\n"
                             "\"line\r\nnext\",2,3,4,5,\"six\"\r\n";
    const auto result = readCsv(*this, write(bytes));
    EXPECT_EQ(result.recordsFound, 3);
    EXPECT_EQ(result.recordsSkipped, 1);
    EXPECT_EQ(result.nextRecordOffset, 4);
    EXPECT_EQ(result.warnings,
        (QStringList { QStringLiteral("Some rows have fewer fields than the header row."),
            QStringLiteral("Some rows have more fields than the header row.") }));
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].nextRecordOffset, 4);
    EXPECT_EQ(handOvers[0].found, 3);
    EXPECT_EQ(handOvers[0].skipped, 1);
    // Row 1 has an empty third cell, hence "", while row 3 lacks the cell, hence null. The column
    // that is itself called "_extra_columns" keeps its value in rows 1 and 3; in row 4 the list of
    // surplus cells takes that place and the cell's own "2" does not appear. A CRLF inside quotes
    // is handed over as a lone carriage return.
    EXPECT_EQ(handOvers[0].chunk.dump(),
        R"({"delimited_rows":[{"source_key":"row:1","source_locator":"csv-row:1","raw":{"source_path":"rel/a.csv","source_row_index":1,"physical_line_end":2,"columns":{"Naam":"चाय 🍵","_extra_columns":"a,\"b\"","column_3":"","दर":"12.50"}},)"
        R"("normalized":{"source_format":"delimited-text","column_names":["Naam","_extra_columns","column_3","दर"],"values":{"Naam":"चाय 🍵","_extra_columns":"a,\"b\"","column_3":"","दर":"12.50"},"mapping_confidence":"unmapped","requires_schema_review":true}},)"
        R"({"source_key":"row:3","source_locator":"csv-row:3","raw":{"source_path":"rel/a.csv","source_row_index":3,"physical_line_end":4,"columns":{"Naam":"x","_extra_columns":null,"column_3":null,"दर":null}},)"
        R"("normalized":{"source_format":"delimited-text","column_names":["Naam","_extra_columns","column_3","दर"],"values":{"Naam":"x","_extra_columns":null,"column_3":null,"दर":null},"mapping_confidence":"unmapped","requires_schema_review":true}},)"
        R"({"source_key":"row:4","source_locator":"csv-row:4","raw":{"source_path":"rel/a.csv","source_row_index":4,"physical_line_end":6,"columns":{"Naam":"line\rnext","_extra_columns":["5","six"],"column_3":"3","दर":"4"}},)"
        R"("normalized":{"source_format":"delimited-text","column_names":["Naam","_extra_columns","column_3","दर"],"values":{"Naam":"line\rnext","_extra_columns":["5","six"],"column_3":"3","दर":"4"},"mapping_confidence":"unmapped","requires_schema_review":true}}]})");
}

// Names are settled from left to right, and a suffixed name counts as taken too: the second "A"
// becomes "A_2", so the real "A_2" after it has to become "A_2_2". Padding is trimmed before
// comparing, and a name generated for an empty header takes part in the same check.
TEST_F(DelimitedReaderTest, GeneratedHeaderNamesAreUnique)
{
    EXPECT_EQ(detail::_uniqueHeaders({ QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A_2") }),
        (QStringList { QStringLiteral("A"), QStringLiteral("A_2"), QStringLiteral("A_2_2") }));
    EXPECT_EQ(
        detail::_uniqueHeaders({ QStringLiteral("Amount"), QStringLiteral(" Amount "), QStringLiteral("Amount") }),
        (QStringList { QStringLiteral("Amount"), QStringLiteral("Amount_2"), QStringLiteral("Amount_3") }));
    EXPECT_EQ(detail::_uniqueHeaders({ QString(), QStringLiteral("column_1") }),
        (QStringList { QStringLiteral("column_1"), QStringLiteral("column_1_2") }));
}

TEST_F(DelimitedReaderTest, QuotesLineEndsAndTrailingText)
{
    struct Case
    {
        const char *label;
        QByteArray bytes;
        const char *firstCell;
        bool partial;
    };
    // A quote opens a quoted cell only as the first character of the cell; after a space or a
    // letter it is plain text. Text after the closing quote is kept, but marks the result as
    // partial unless it is a space. An open quote at the end of the file costs just the last row.
    const std::vector<Case> cases = {
        { "crlf inside quotes", "h,x\r\n\"a\r\nb\",1\r\n", "a\rb", false },
        { "literal mid quote", "h,x\nab\"c,1\n", "ab\"c", false },
        { "space before quote", "h,x\n \"a\",1\n", " \"a\"", false },
        { "text after quote", "h,x\n\"abc\"x,1\n", "abcx", true },
        { "space after quote", "h,x\n\"abc\" ,1\n", "abc ", false },
        { "unterminated last row", "h,x\n\"abc\",1\n\"open,2\n", "abc", true },
        { "no final break", "h,x\nlast,1", "last", false },
    };
    // Clearing first keeps records[0] tied to the current case.
    for (const Case &c : cases) {
        handOvers.clear();
        const auto result = readCsv(*this, write(c.bytes));
        const auto records = allRecords();
        ASSERT_FALSE(records.empty()) << c.label;
        EXPECT_EQ(records[0]["raw"]["columns"]["h"], c.firstCell) << c.label;
        EXPECT_EQ(result.partial, c.partial) << c.label;
    }
    handOvers.clear();
    const auto open = readCsv(*this, write("h,x\n\"abc\",1\n\"open,2\n"));
    // The dropped row is counted in the result's total, yet the last hand-over reports no skipped
    // record. Adding up the hand-overs therefore does not always give the total.
    EXPECT_EQ(open.recordsSkipped, 1);
    EXPECT_EQ(handOvers.back().skipped, 0);
    EXPECT_EQ(open.warnings, QStringList { QStringLiteral("The final CSV record has an unterminated quoted field.") });

    // The same table with both kinds of line end. Rows without a break inside quotes must come out
    // identical; only the quoted break tells the two files apart.
    QByteArray lf = "h,x\n1,2\n\"a\nb\",3\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    handOvers.clear();
    readCsv(*this, write(lf));
    const auto lfRecords = allRecords();
    handOvers.clear();
    readCsv(*this, write(crlf));
    const auto crlfRecords = allRecords();
    ASSERT_EQ(lfRecords.size(), crlfRecords.size());
    EXPECT_EQ(crlfRecords[1]["raw"]["columns"]["h"], "a\rb");
    EXPECT_EQ(lfRecords[0]["raw"]["columns"].dump(), crlfRecords[0]["raw"]["columns"].dump());
}

TEST_F(DelimitedReaderTest, DoubledQuoteSplitAcrossPieces)
{
    // Puts the doubled quote exactly across the 64 KiB piece boundary of the file reader.
    const qsizetype piece = 1 << 16;
    // The opening part has 5 bytes, so 65,530 letters bring the length to 65,535. The first quote
    // of the pair then becomes the last byte of the first piece and the second quote starts the
    // next one.
    QByteArray bytes = "h,x\n\"";
    bytes += QByteArray(piece - bytes.size() - 1, 'a');
    bytes += "\"\"tail\",1\n";
    // Checks the arithmetic above; if the header text changed without it, the test could pass
    // without touching the boundary.
    ASSERT_EQ(bytes.at(piece - 1), '"');
    readCsv(*this, write(bytes));
    const auto records = allRecords();
    ASSERT_EQ(records.size(), 1u);
    // If the reader took the quote at the end of the piece for a closing one, the cell would not
    // end in a single quote followed by "tail".
    const std::string cell = records[0]["raw"]["columns"]["h"].get<std::string>();
    EXPECT_EQ(cell.substr(cell.size() - 5), "\"tail");
}

// The limit applies to the cell's content, without its enclosing quotes: 1,048,576 characters pass
// and one more is an error for the file, not a skipped row.
TEST_F(DelimitedReaderTest, CellLimit)
{
    const QByteArray exact = "h\n\"" + QByteArray(1048576, 'c') + "\"\n";
    readCsv(*this, write(exact));
    EXPECT_EQ(allRecords().size(), 1u);
    const QByteArray over = "h\n\"" + QByteArray(1048577, 'c') + "\"\n";
    try {
        readCsv(*this, write(over));
        FAIL() << "no error";
    } catch (const MigrationFormatError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Delimited record exceeds the per-cell safety limit (1048576 characters)."));
    }
}

TEST_F(DelimitedReaderTest, HandOversEvery500RowsAndResumeWithoutLossOrRepeat)
{
    QByteArray bytes = "n,v\n";
    for (int i = 1; i <= 1000; ++i)
        bytes += QByteArray::number(i) + ",x\n";
    const QString path = write(bytes);
    const auto result = readCsv(*this, path);
    ASSERT_EQ(handOvers.size(), 2u);
    // The offset after the first hand-over is the row number of its last record, so passing it
    // back as the start continues with row 501.
    EXPECT_EQ(handOvers[0].nextRecordOffset, 500);
    EXPECT_EQ(handOvers[0].found, 500);
    EXPECT_EQ(handOvers[1].nextRecordOffset, 1000);
    EXPECT_EQ(result.recordsFound, 1000);

    // A run that fails at its second hand-over leaves the checkpoint at 500; resuming from it
    // gives exactly rows 501 to 1000.
    handOvers.clear();
    // Accepts the first hand-over of 500 rows and throws at the second.
    failAfter = 1;
    EXPECT_THROW(readCsv(*this, path), std::runtime_error);
    ASSERT_EQ(handOvers.size(), 1u);
    // Taken from the last hand-over that was stored, as a caller would have to do after an
    // exception, since a throwing reader returns no result.
    const qint64 checkpoint = handOvers.back().nextRecordOffset;
    QStringList firstRun = keys();
    handOvers.clear();
    failAfter = -1;
    const auto resumed = readCsv(*this, path, checkpoint);
    // Counts the records of this run alone; the 500 rows passed over to reach the checkpoint are
    // not included.
    EXPECT_EQ(resumed.recordsFound, 500);
    QStringList all = firstRun + keys();
    ASSERT_EQ(all.size(), 1000);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(all[i], QStringLiteral("row:%1").arg(i + 1));

    handOvers.clear();
    // A start beyond the last row is no error. The offset comes back as 5,000, not as the 1,000
    // rows that exist.
    const auto beyond = readCsv(*this, path, 5000);
    EXPECT_TRUE(handOvers.empty());
    EXPECT_EQ(beyond.nextRecordOffset, 5000);
}

TEST_F(DelimitedReaderTest, ArgumentsAndEncoding)
{
    const QString path = write("a\n1\n");
    // A delimiter must be exactly one character, and a line break cannot serve because it already
    // ends the row.
    for (const char *bad : { "", ",,", "\n", "\r" })
        EXPECT_THROW(readCsv(*this, path, 0, QString::fromLatin1(bad)), MigrationArgumentError);
    // Zero and 5,001 lie just outside the accepted chunk sizes, while 5,000 is still allowed.
    EXPECT_THROW(detail::_checkChunkSize(0), MigrationArgumentError);
    EXPECT_THROW(detail::_checkChunkSize(5001), MigrationArgumentError);
    EXPECT_NO_THROW(detail::_checkChunkSize(5000));
    // The byte FF occurs nowhere in UTF-8, so the file is refused and not read with a replacement
    // character.
    EXPECT_THROW(readCsv(*this, write("a\n\xFF\n")), MigrationFormatError);
    handOvers.clear();
    // The byte-order mark must not become part of the first header; otherwise the key would differ
    // from "h" by an invisible character.
    readCsv(*this, write("\xEF\xBB\xBFh;x\n1;2\n"), 0, QStringLiteral(";"));
    EXPECT_EQ(allRecords().at(0)["raw"]["columns"].dump(), R"({"h":"1","x":"2"})");
}

TEST(Utf8StreamDecoderTest, StrictAcrossPieces)
{
    struct Case
    {
        const char *label;
        QByteArray bytes;
        bool valid;
    };
    // The refused samples cover separate rules: C0 AF and E0 80 AF spell a slash in too many
    // bytes, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000, above the
    // highest code point. "cut" stops one byte short of a valid character.
    const std::vector<Case> cases = {
        { "ascii", "abc", true },
        { "devanagari", "\xE0\xA4\x95", true },
        { "emoji", "\xF0\x9F\x98\x80", true },
        { "overlong slash", "\xC0\xAF", false },
        { "overlong three", "\xE0\x80\xAF", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "above max", "\xF4\x90\x80\x80", false },
        { "stray continuation", "\x80", false },
        { "cut", "\xE0\xA4", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decodeUtf8Strict(c.bytes).has_value(), c.valid) << c.label;
        // Fed one byte at a time, the answer is the same.
        Utf8StreamDecoder decoder;
        QString text;
        bool ok = true;
        // The && stops feeding after the first refusal, so the test asks nothing of a decoder that
        // has already failed.
        for (const char b : c.bytes)
            ok = ok && decoder.decode(QByteArrayView(&b, 1), text);
        // A cut character is no error while more bytes may still follow. A caller must therefore
        // ask for an incomplete tail at the end of the input; without that, "cut" would pass as
        // valid.
        EXPECT_EQ(ok && !decoder.hasIncompleteTail(), c.valid) << c.label;
        if (c.valid) {
            EXPECT_EQ(text, QString::fromUtf8(c.bytes)) << c.label;
        }
        // The check without the text gives the same answer, at once and byte by byte.
        Utf8StreamDecoder whole;
        EXPECT_EQ(whole.validate(c.bytes) && !whole.hasIncompleteTail(), c.valid) << c.label;
        Utf8StreamDecoder stepwise;
        bool valid = true;
        // Validation has to carry a half-read character from call to call just as decoding does.
        for (const char b : c.bytes)
            valid = valid && stepwise.validate(QByteArrayView(&b, 1));
        EXPECT_EQ(valid && !stepwise.hasIncompleteTail(), c.valid) << c.label;
    }
}

TEST_F(StreamingTest, FileBytesEndEachPieceAtACharacterAndGiveTheReadersText)
{
    // A byte-order mark, then three-, four-, two- and three-byte characters among ASCII, and a
    // second mark that is text.
    const QByteArray text = QByteArray("\xEF\xBB\xBF") + "a" + "\xE2\x82\xB9" + "b" + "\xF0\x9F\x99\x82" + "c"
        + "\xC2\xA0" + "\xE0\xA4\x95" + "\xEF\xBB\xBF" + "z\n";
    const QString path = write(text);
    // Sizes 1 to 3 are smaller than the longest character here, so the reader has to gather more
    // than one read before it can release a piece.
    for (const qint64 pieceBytes : { 1, 2, 3, 5, 7, 64 }) {
        Utf8FileBytes bytes(path, pieceBytes);
        QByteArrayView piece;
        QString joined;
        while (bytes.next(piece)) {
            // Decoding every piece by itself is the real check: a piece ending inside a character
            // would fail here although the joined bytes were right.
            const std::optional<QString> decoded = decodeUtf8Strict(piece);
            ASSERT_TRUE(decoded.has_value()) << pieceBytes;
            joined += *decoded;
        }
        Utf8FileReader reader(path, pieceBytes);
        QString expected, readerPiece;
        while (reader.next(readerPiece))
            expected += readerPiece;
        // Both readers must agree on dropping the mark at the start and keeping the second one as
        // text.
        EXPECT_EQ(joined, expected) << pieceBytes;
    }
    // The first sample has an impossible byte. The second ends after two of the three bytes of a
    // character, which can only be noticed at the end of the file.
    for (const QByteArray &bad : { QByteArray("ab\xFF"), QByteArray("ab\xE2\x82") }) {
        Utf8FileBytes bytes(write(bad), 2);
        QByteArrayView piece;
        EXPECT_THROW(while (bytes.next(piece)) {}, MigrationFormatError);
    }
}

// UTF-16 text, as Excel's "Unicode text" writes it, reads as the same text as its UTF-8, in
// pieces of any size (a surrogate pair or a byte pair split between reads included); malformed
// UTF-16 is an error, not text with holes.
TEST_F(StreamingTest, Utf16FilesReadAsTheirUtf8)
{
    // Mostly Latin, as a shop's export is, so that the byte pattern tells UTF-16 without a mark.
    QString text = QStringLiteral("Item,Rate\nSugar चीनी ₹,45\nSmile ") + QString::fromUcs4(U"\U0001F642", 1)
        + QStringLiteral(",1\n");
    // These lines are pure ASCII, so every second byte of their UTF-16 form is zero. They outweigh
    // the few other characters, which the cases without a mark depend on.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Soap %1,30\n").arg(i);
    // Writes each 16-bit unit as two bytes, low byte first when little is set. The smiley is
    // already two units in a QString, so its surrogate pair needs no special handling.
    const auto utf16 = [](const QString &from, bool little, bool mark) {
        QByteArray bytes;
        if (mark)
            bytes += little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : from) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        return bytes;
    };
    for (const bool little : { true, false }) {
        for (const bool mark : { true, false }) {
            const QString path = write(utf16(text, little, mark));
            // One byte splits every unit, and 3 is odd, so units and surrogate pairs are cut at
            // shifting places; 65,536 takes the file in one read.
            for (const qint64 pieceBytes : { 1, 3, 64, 65536 }) {
                SCOPED_TRACE(testing::Message() << "little " << little << " mark " << mark << " piece " << pieceBytes);
                Utf8FileReader reader(path, pieceBytes);
                QString read, piece;
                while (reader.next(piece))
                    read += piece;
                EXPECT_EQ(read, text) << little << mark << pieceBytes;
                Utf8FileBytes bytes(path, pieceBytes);
                QByteArrayView bytePiece;
                QByteArray joined;
                while (bytes.next(bytePiece))
                    joined += bytePiece.toByteArray();
                // The byte reader hands out UTF-8 whatever the source encoding, and no mark is
                // left at the front even when the file had one.
                EXPECT_EQ(joined, text.toUtf8()) << little << mark << pieceBytes;
            }
        }
    }
    // Cut inside a character, and a high surrogate followed by a letter.
    const QByteArray cut = utf16(text, true, true).chopped(1);
    // 3D D8 is the high surrogate D83D, low byte first, and 41 00 is the letter A where a low
    // surrogate would have to follow. The length of 6 is passed because the bytes contain zeros.
    const QByteArray lone
        = utf16(QStringLiteral("Item,Rate\nab"), true, true) + QByteArray("\x3D\xD8\x41\x00\n\x00", 6);
    for (const QByteArray &bad : { cut, lone }) {
        Utf8FileReader reader(write(bad), 64);
        QString piece;
        EXPECT_THROW(while (reader.next(piece)) {}, MigrationFormatError);
    }
}

TEST_F(DelimitedReaderTest, DelimitersBeyondAscii)
{
    // "§" is C2 A7; "©" (C2 A9) only begins like it. "€" takes three bytes.
    for (const char *delimiter : { "\xC2\xA7", "\xE2\x82\xAC" }) {
        handOvers.clear();
        const QByteArray d(delimiter);
        // The "©" must stay in its cell: a reader that matched just the first byte of "§" would
        // split there. The delimiter inside the quotes must likewise remain data.
        readCsv(*this, write("h" + d + "x\n\xC2\xA9 1" + d + "\"q" + d + "\"\n"), 0, QString::fromUtf8(d));
        const auto records = allRecords();
        ASSERT_EQ(records.size(), 1u) << delimiter;
        EXPECT_EQ(records[0]["raw"]["columns"].dump(), "{\"h\":\"\xC2\xA9 1\",\"x\":\"q" + d.toStdString() + "\"}")
            << delimiter;
    }
    // A lone surrogate is no character.
    EXPECT_THROW(readCsv(*this, write("a\n1\n"), 0, QString(QChar(0xD83D))), MigrationArgumentError);
}

// ---- JSON Lines ----

class JsonLinesReaderTest : public StreamingTest
{
};

TEST_F(JsonLinesReaderTest, LinesValuesAndSkips)
{
    const auto result
        = extractJsonLinesFile(recorder(), QStringLiteral("r.jsonl"), write("\n5\r\n{\"a\":1}\n{bad\n[1]"), 0);
    EXPECT_EQ(result.recordsFound, 3);
    EXPECT_EQ(result.recordsSkipped, 2);
    EXPECT_EQ(result.nextRecordOffset, 5);
    // Comes from the invalid line; the resume test below steps over lines and yields complete
    // records without this mark being needed.
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.warnings, QStringList { QStringLiteral("Invalid JSON at source line 4 was skipped.") });
    const auto records = allRecords();
    // A value that is not an object is wrapped under the key "value", arrays included, so that the
    // record's values are always an object.
    EXPECT_EQ(records[0].dump(),
        R"({"source_key":"line:2","source_locator":"jsonl-line:2","raw":{"source_path":"r.jsonl","source_line_index":2,"value":{"value":5}},)"
        R"("normalized":{"source_format":"jsonl","values":{"value":5},"mapping_confidence":"unmapped","requires_schema_review":true}})");
    EXPECT_EQ(records[2]["raw"]["value"].dump(), R"({"value":[1]})");
}

TEST_F(JsonLinesReaderTest, LoneCarriageReturnsDoNotEndLines)
{
    const auto result = extractJsonLinesFile(recorder(), QStringLiteral("r"), write("1\r2\r3\r"), 0);
    EXPECT_EQ(result.recordsFound, 1);
    // The carriage returns vanish and the digits join into one number. Only a line feed ends a
    // JSON line.
    EXPECT_EQ(allRecords()[0]["raw"]["value"]["value"], 123);
}

TEST_F(JsonLinesReaderTest, ResumeAndLimits)
{
    QByteArray bytes;
    for (int i = 1; i <= 12; ++i)
        bytes += "{\"n\":" + QByteArray::number(i) + "}\n";
    // The keys go on with the line numbers of the source, 11 and 12. The ten lines passed over
    // were handled by an earlier run and do not count as skipped.
    const auto resumed = extractJsonLinesFile(recorder(), QStringLiteral("r"), write(bytes), 10);
    EXPECT_EQ(keys(), (QStringList { QStringLiteral("line:11"), QStringLiteral("line:12") }));
    EXPECT_EQ(resumed.recordsSkipped, 0);

    try {
        // One character over the limit of 4,194,304. The line is refused for its length; its
        // digits alone would look like a number.
        extractJsonLinesFile(recorder(), QStringLiteral("r"), write(QByteArray(4194305, '1')), 0);
        FAIL() << "no error";
    } catch (const MigrationFormatError &error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("JSONL source line 1 exceeds the safety limit (4194304 characters)."));
    }

    // A structural failure hands nothing more over: the checkpoint stays at the last hand-over.
    handOvers.clear();
    QByteArray failing;
    for (int i = 0; i < 600; ++i)
        failing += "1\n";
    failing += QByteArray(4194305, '2');
    EXPECT_THROW(extractJsonLinesFile(recorder(), QStringLiteral("r"), write(failing), 0), MigrationFormatError);
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].nextRecordOffset, 500);
}

// ---- JSON arrays ----

class JsonArrayReaderTest : public StreamingTest
{
};

TEST_F(JsonArrayReaderTest, ElementsStringsAndNesting)
{
    // The comma, the brackets and the escaped quote inside the string must not split or close
    // anything, nor may the comma within the nested array. "1 2" is cut out as element 4, fails to
    // decode and is skipped, while the array as a whole is still sound.
    const auto result = extractJsonArrayFile(recorder(), QStringLiteral("a.json"),
        write("\xEF\xBB\xBF\n  [1, \"a,]\\\"[\", {\"x\": [1, {\"y\": 2}]}, 1 2]\n"), 0);
    EXPECT_EQ(result.recordsFound, 3);
    EXPECT_EQ(result.recordsSkipped, 1);
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.warnings, QStringList { QStringLiteral("Invalid JSON array element 4 was skipped.") });
    const auto records = allRecords();
    // Elements are numbered from 1. Unlike JSON Lines, a plain value stands as it is, without a
    // "value" wrapper.
    EXPECT_EQ(records[0].dump(),
        R"({"source_key":"array:1","source_locator":"json-array:index:1","raw":{"source_path":"a.json","source_array_index":1,"value":1},)"
        R"("normalized":{"source_format":"json-array","values":1,"mapping_confidence":"unmapped","requires_schema_review":true}})");
    EXPECT_EQ(records[1]["raw"]["value"], "a,]\"[");
    EXPECT_EQ(records[2]["raw"]["value"].dump(), R"({"x":[1,{"y":2}]})");
}

TEST_F(JsonArrayReaderTest, EmptyArraysAndChunks)
{
    // Blanks between the brackets do not count as an empty element, which would be an error.
    extractJsonArrayFile(recorder(), QStringLiteral("a"), write(" [ \n ] "), 0);
    EXPECT_TRUE(handOvers.empty());

    QByteArray bytes = "[";
    for (int i = 1; i <= 450; ++i)
        bytes += (i > 1 ? "," : "") + QByteArray::number(i);
    bytes += "]";
    const auto result = extractJsonArrayFile(recorder(), QStringLiteral("a"), write(bytes), 0);
    // Array elements are handed over 200 at a time, where CSV rows and JSON lines go by 500: 450
    // elements give 200, 200 and a rest of 50.
    ASSERT_EQ(handOvers.size(), 3u);
    EXPECT_EQ(handOvers[0].nextRecordOffset, 200);
    EXPECT_EQ(handOvers[1].nextRecordOffset, 400);
    EXPECT_EQ(handOvers[2].found, 50);
    EXPECT_EQ(result.nextRecordOffset, 450);
}

// After a structural error nothing further can be read reliably, but the elements before it are
// complete. They are handed over before the exception leaves, so the checkpoint can advance; the
// JSON Lines reader drops its pending records instead.
TEST_F(JsonArrayReaderTest, StructuralErrorsHandOverPendingFirst)
{
    struct Case
    {
        QByteArray bytes;
        const char *message;
        qint64 pendingHandedOver;
    };
    // The last number tells how many elements were complete when the error was met. In "[1, 2,]"
    // both were; in "[[1}]" the first element was still open, so there are none.
    const std::vector<Case> cases = {
        { "{\"a\":1}", "Large JSON streaming currently requires a top-level array.", 0 },
        { "[1] x", "Unexpected content after the JSON array.", 1 },
        { "[1, }]", "Unexpected closing delimiter in JSON array.", 1 },
        { "[[1}]", "Mismatched nested JSON delimiters.", 0 },
        { "[1, 2,]", "Empty JSON array element.", 2 },
        { "[,1]", "Empty JSON array element.", 0 },
        { "[1, [2", "JSON array ended before it was complete.", 1 },
        { "[1, \"abc", "JSON array ended before it was complete.", 1 },
    };
    for (const Case &c : cases) {
        handOvers.clear();
        try {
            extractJsonArrayFile(recorder(), QStringLiteral("a"), write(c.bytes), 0);
            ADD_FAILURE() << c.message;
        } catch (const MigrationFormatError &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message)) << c.bytes.constData();
        }
        // Checked after the catch, because the hand-over has to have happened although the reader
        // threw.
        EXPECT_EQ(allRecords().size(), std::size_t(c.pendingHandedOver)) << c.bytes.constData();
    }
    EXPECT_THROW(extractJsonArrayFile(recorder(), QStringLiteral("a"), write("[]"), -1), MigrationArgumentError);
    // With its two quotes the element has 4,194,306 characters. It ends the run with an error and
    // is not skipped like an undecodable element.
    EXPECT_THROW(
        extractJsonArrayFile(recorder(), QStringLiteral("a"), write("[\"" + QByteArray(4194304, 'a') + "\"]"), 0),
        MigrationFormatError);
}

TEST_F(JsonArrayReaderTest, ResumeDecodesOnlyLaterElements)
{
    // Element 1 would not decode, yet it causes neither a warning nor a partial result. Elements
    // before the start are only measured to find where they end.
    const auto result = extractJsonArrayFile(recorder(), QStringLiteral("a"), write("[bad, 2, 3]"), 1);
    EXPECT_EQ(keys(), (QStringList { QStringLiteral("array:2"), QStringLiteral("array:3") }));
    EXPECT_EQ(result.recordsSkipped, 0);
    EXPECT_FALSE(result.partial);
}

// ---- XML elements ----

class XmlElementReaderTest : public StreamingTest
{
protected:
    // Writes a new file on each call but adds to the same handOvers, so tests that call it
    // repeatedly clear the vector when they look at single runs.
    MigrationStreamingResult readXml(const QByteArray &bytes, const QStringList &names, qint64 start = 0)
    {
        return extractXmlRecordElements(recorder(), names, QStringLiteral("x.xml"), write(bytes), start);
    }
};

TEST_F(XmlElementReaderTest, RecordValuesAndOrder)
{
    // Names match regardless of case, so "item" finds both ITEM and item. The element x is no
    // record and leaves no trace in the results.
    const auto result = readXml("<ROOT><ITEM id=\"7\"><NAME>Soap</NAME><TAG>a</TAG><TAG>b</TAG></ITEM>"
                                "<bill/><item a=\"1\"/><x><![CDATA[c<d]]><!-- no --></x></ROOT>",
        { QStringLiteral("item"), QStringLiteral("bill") });
    // The index runs over all record types together, in reading order: ITEM is 0, bill is 1 and
    // item is 2. ITEM and item share the group "xml_item", which comes first, so the keys read 0,
    // 2, 1.
    EXPECT_EQ(result.recordsFound, 3);
    // One group per record type, each in reading order.
    EXPECT_EQ(keys(),
        (QStringList {
            QStringLiteral("element:ITEM:0"), QStringLiteral("element:item:2"), QStringLiteral("element:bill:1") }));
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].chunk.dump().substr(0, 12), R"({"xml_item":)");
    const auto records = allRecords();
    // The attributes appear beside the value and again within it under "@attributes". A child that
    // occurs once is a plain text, and one that repeats becomes a list, so NAME and TAG differ in
    // shape.
    EXPECT_EQ(records[0].dump(),
        R"({"source_key":"element:ITEM:0","source_locator":"xml-element:ITEM:0","raw":{"source_path":"x.xml","source_element":"ITEM",)"
        R"("source_element_index":0,"attributes":{"id":"7"},"value":{"@attributes":{"id":"7"},"NAME":"Soap","TAG":["a","b"]}},)"
        R"("normalized":{"source_format":"xml","source_element":"ITEM","values":{"@attributes":{"id":"7"},"NAME":"Soap","TAG":["a","b"]},)"
        R"("mapping_confidence":"unmapped","requires_schema_review":true}})");
    EXPECT_EQ(records[1]["raw"]["value"].dump(), R"({"@attributes":{"a":"1"}})");
    // An element with neither attributes, children nor text has the empty string as its value, not
    // an empty object.
    EXPECT_EQ(records[2]["raw"]["value"], "");
    // The type is the lowercased element name behind "xml_", with the dot turned into an
    // underscore.
    EXPECT_EQ(
        migrationXmlRecordType(QStringLiteral("BATCHALLOCATIONS.LIST")), QStringLiteral("xml_batchallocations_list"));
}

TEST_F(XmlElementReaderTest, NestedRecordIsStagedFirstAndLeftOutOfItsParent)
{
    readXml("<E><VOUCHER><NO>1</NO><BATCHALLOCATIONS.LIST><B>x</B></BATCHALLOCATIONS.LIST>mixed</VOUCHER></E>",
        migrationXmlRecordElementNames(QStringLiteral("Tally ERP")));
    // A record is complete at its end tag, so the inner element closes first and gets index 0; its
    // parent follows with 1.
    EXPECT_EQ(keys(),
        (QStringList { QStringLiteral("element:BATCHALLOCATIONS.LIST:0"), QStringLiteral("element:VOUCHER:1") }));
    const auto records = allRecords();
    // The inner record is missing here because it was handed over by itself; keeping it would
    // store the same data twice. Loose text beside child elements goes under "#text".
    EXPECT_EQ(records[1]["raw"]["value"].dump(), R"({"NO":"1","#text":"mixed"})");
}

TEST_F(XmlElementReaderTest, DepthLimit)
{
    // The row adds one level of its own: 127 wrappers put it at depth 128, which is still allowed,
    // and 128 wrappers put it at 129.
    const auto nested = [](int depth) {
        QByteArray xml;
        for (int i = 0; i < depth; ++i)
            xml += "<a>";
        xml += "<row>1</row>";
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
        return xml;
    };
    EXPECT_EQ(readXml(nested(127), { QStringLiteral("row") }).recordsFound, 1);
    try {
        readXml(nested(128), { QStringLiteral("row") });
        FAIL() << "no error";
    } catch (const MigrationFormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("XML nesting exceeds the safe depth (128)."));
    }
}

// The surplus attributes are left out with a warning, while the record, its child and the record
// after it are still read.
TEST_F(XmlElementReaderTest, AttributesPastThe512thAreLeftOut)
{
    QByteArray xml = "<rows><row";
    for (int i = 0; i < 40000; ++i)
        xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    xml += "><name>Soap</name></row><row n=\"2\"/></rows>";
    const auto result = readXml(xml, { QStringLiteral("row") });
    EXPECT_EQ(result.recordsFound, 2);
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("An XML element had more than 512 attributes; only the first 512 were read.") });
    const auto records = allRecords();
    EXPECT_EQ(records[0]["raw"]["attributes"].size(), 512u);
    // Numbering starts at a0, so a511 is the 512th attribute and the last one kept.
    EXPECT_EQ(records[0]["raw"]["attributes"]["a511"], "511");
    EXPECT_EQ(records[0]["raw"]["value"]["name"], "Soap");
    EXPECT_EQ(records[1]["raw"]["attributes"]["n"], "2");
}

TEST_F(XmlElementReaderTest, OversizedRecordsAreSkipped)
{
    // 8,388,609 characters are one more than 8 MiB. The oversized record is passed over and
    // reading goes on with the next, so one bad record does not cost the file.
    const QByteArray xml = "<r><row>" + QByteArray(8388609, 'x') + "</row><row>ok</row></r>";
    const auto result = readXml(xml, { QStringLiteral("row") });
    EXPECT_EQ(result.recordsFound, 1);
    EXPECT_EQ(result.recordsSkipped, 1);
    EXPECT_TRUE(result.partial);
    // The warning counts records from 1 while the keys count from 0. The skipped record uses up
    // index 0, so the good one is "element:row:1"; otherwise its key would depend on what was
    // skipped before it.
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("XML record 1 exceeded the per-record safety limit and was skipped.") });
    EXPECT_EQ(keys(), QStringList { QStringLiteral("element:row:1") });
}

TEST_F(XmlElementReaderTest, ChunksResumeAndTruncation)
{
    QByteArray xml = "<r>";
    for (int i = 0; i < 600; ++i)
        xml += "<row><n>" + QByteArray::number(i) + "</n></row>";
    const QByteArray whole = xml + "</r>";
    readXml(whole, { QStringLiteral("row") });
    // XML records are handed over 250 at a time, so 600 arrive as 250, 250 and 100.
    ASSERT_EQ(handOvers.size(), 3u);
    EXPECT_EQ(handOvers[0].nextRecordOffset, 250);
    EXPECT_EQ(handOvers[1].nextRecordOffset, 500);
    EXPECT_EQ(handOvers[2].found, 100);
    EXPECT_EQ(handOvers[2].nextRecordOffset, 600);

    handOvers.clear();
    readXml(whole, { QStringLiteral("row") }, 250);
    // Indexes start at 0, so after 250 finished records the next one has index 250, and 350
    // remain.
    EXPECT_EQ(keys().first(), QStringLiteral("element:row:250"));
    EXPECT_EQ(keys().size(), 350);

    handOvers.clear();
    // The file ends inside the 601st row. The unfinished row is left out, the 600 complete ones
    // are kept, and the end is reported as a warning, where a truncated JSON array throws.
    const auto cut = readXml(xml + "<row><n>x", { QStringLiteral("row") });
    EXPECT_EQ(cut.recordsFound, 600);
    EXPECT_TRUE(cut.partial);
    EXPECT_EQ(cut.warnings, QStringList { QStringLiteral("XML ended before all elements were closed.") });

    handOvers.clear();
    // Without a matching element the start offset is returned unchanged, so the checkpoint does
    // not fall back to zero.
    const auto none = readXml("<r><a/></r>", { QStringLiteral("row") }, 3);
    EXPECT_TRUE(handOvers.empty());
    EXPECT_EQ(none.nextRecordOffset, 3);
}

// A document that declares an entity fails as a whole with a format error, so the reference in the
// row is never expanded into a value.
TEST_F(XmlElementReaderTest, EntityDeclarationsAreRefused)
{
    EXPECT_THROW(readXml("<!DOCTYPE r [<!ENTITY a \"x\">]><r><row>&a;</row></r>", { QStringLiteral("row") }),
        MigrationFormatError);
}

} // namespace
} // namespace tarvello
