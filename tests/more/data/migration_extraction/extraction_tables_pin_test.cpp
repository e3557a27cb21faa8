// Pins what DBF tables and XLS and XLSX workbooks leave in the staging store, byte for byte:
// every staged row (type, keys, amounts, both payloads with their key order and text) and
// each file's outcome, over the workbooks and tables kept as test and fuzz fixtures and a few
// written here for the cell types and code pages the readers decode.
//
// The expected text is golden/staged_tables.jsonl. Run the test with TARVELLO_WRITE_GOLDEN=1
// to write it anew after a deliberate change of the stored form.
#include "extraction_test_support.h"

#include "libs/legacy_xls/xls_test_writer.h"
#include "more/data/migration_binary/dbf_test_writer.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

// A namespace of its own: the test files of this program are compiled together.
namespace tarvello::test::tables_pin {

const QString kGolden = QStringLiteral("more/data/migration_extraction/golden/staged_tables.jsonl");

// Files with more staged rows or bytes than these are kept in the golden file as one digest each.
constexpr qint64 kRowsKeptInFull = 60;
constexpr qint64 kBytesKeptInFull = 65536;

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct Fixture
{
    QString relativePath;
    QByteArray bytes;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every kind of field value: numbers of each written form and broken ones, flags, dates of
// eight digits and others, memo pointers, blank and padded text, repeated names and a deleted row.
DbfSpec everyFieldKind(quint8 languageDriver)
{
    DbfSpec table;
    table.languageDriver = languageDriver;
    table.fields = { { "CODE", 'C', 8 }, { "NAME", 'C', 14 }, { "QTY", 'N', 8 }, { "RATE", 'F', 24 }, { "OK", 'L', 1 },
        { "BILLDATE", 'D', 8 }, { "NOTE", 'M', 10 }, { "name", 'C', 4 }, { "NAME", 'C', 3 } };
    const std::vector<std::vector<QByteArray>> rows = {
        { "A1", "Sugar 1kg", "12", "45.50", "Y", "20240401", "0000000001", "x", "y" },
        { "  A2  ", "Rice \x82\xE9\xA0", "+5", "-.5", "n", "2024041", "", "", "" },
        { "A3", "", "-0", "1e3", "T", "abcdefgh", "         7", "", "" },
        { "A4", "tab\tand \"q\" \\", "12A", "1.2.3", "f", "", "", "", "" },
        { "", "", "", "", "?", "        ", "", "", "" },
        { "A6", "deleted one", "99999999", "1E400", " ", "19991231", "", "", "" },
        { "A7", "\x01\x7F end", " 7 ", "  .25", "t", "00000000", "", "", "" },
        { "A8", "last", "+.5e-3", "1e-400", "N", "20241301", "", "", "" },
        { "A9", "\xFF\xA0pad\x85\xFF", "1.", "-99999999999999999999", "y", "2024-4-1", "", "", "" },
        { "B1", QByteArray("  \0 x", 5), "+", "9223372036854775807", "F", "1234567", "", "", "" },
        { "B2", "\xE1\xE2", "-12", "-9223372036854775809", "x", "\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2", "", "", "" },
    };
    table.rows = rows;
    table.deleted = { false, false, false, false, false, true, false, false, false, false, true };
    return table;
}

DbfSpec manyRows(int count)
{
    DbfSpec table;
    table.fields = { { "ITEMCODE", 'C', 10 }, { "ITEMNAME", 'C', 20 }, { "STOCK", 'N', 10 }, { "MRP", 'N', 10 },
        { "ACTIVE", 'L', 1 }, { "UPDATED", 'D', 8 } };
    for (int i = 0; i < count; ++i)
        table.rows.push_back({ "I" + QByteArray::number(i), "Item " + QByteArray::number(i % 97),
            QByteArray::number(i % 500), QByteArray::number(10.25 + i % 300, 'f', 2), i % 3 ? "T" : "F",
            QByteArray::number(20240101 + i % 28) });
    table.deleted.assign(std::size_t(count), false);
    table.deleted[7] = true;
    return table;
}

QByteArray everyCellKindWorkbook()
{
    using legacy_xls::test::TestSheet;
    using legacy_xls::test::TestValue;
    TestSheet items { QStringLiteral("Items"), {} };
    items.rows = {
        { QStringLiteral("Code"), QStringLiteral("Name"), QString(), QStringLiteral("Qty"), QStringLiteral("Name"),
            QStringLiteral("  ") },
        { QStringLiteral("A1"), QStringLiteral("Sugar \u20B9 1kg"), 3.0, 12.0, QStringLiteral("dup"), true },
        { std::monostate(), std::monostate(), std::monostate(), std::monostate(), std::monostate(), std::monostate() },
        { QStringLiteral("A2"), QStringLiteral("  "), 0.1, -2.5, std::monostate(), false },
        { QStringLiteral("A3"), QStringLiteral("tab\tand \"q\" \\"), 1e15, 123456789.125, QString(), QString() },
    };
    TestSheet empty { QStringLiteral("Empty"), {} };
    TestSheet second { QStringLiteral("Stock 2024"), {} };
    second.rows = { { QStringLiteral("Item"), QStringLiteral("Stock") } };
    for (int i = 0; i < 70; ++i)
        second.rows.push_back({ QStringLiteral("Item %1").arg(i), double(i * 3) });
    return legacy_xls::test::xlsFile({ items, empty, second });
}

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> list = {
        { QStringLiteral("Written/ITEMS.DBF"), dbfBytes(everyFieldKind(0)) },
        { QStringLiteral("Written/ITEMS437.DBF"), dbfBytes(everyFieldKind(0x01)) },
        { QStringLiteral("Written/ITEMS1252.DBF"), dbfBytes(everyFieldKind(0x03)) },
        { QStringLiteral("Written/STOCK.DBF"), dbfBytes(manyRows(1234)) },
        { QStringLiteral("Written/items.xls"), everyCellKindWorkbook() },
    };
    // The workbooks and tables kept beside the tests and as fuzz seeds.
    list.push_back({ QStringLiteral("Kept/stock_list.xlsx"),
        fileBytes(testDataPath(QStringLiteral("features/item_editor/fixtures/stock_list.xlsx"))) });
    const QDir corpus(testDataPath(QStringLiteral("../fuzz/corpus")));
    for (const QString &folder : corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(corpus.filePath(folder));
        for (const QString &name :
            dir.entryList({ QStringLiteral("*.dbf"), QStringLiteral("*.xls"), QStringLiteral("*.xlsx") }, QDir::Files,
                QDir::Name))
            list.push_back({ QStringLiteral("Kept/") + folder + u'/' + name, fileBytes(dir.filePath(name)) });
    }
    return list;
}

JsonMap rowJson(const sqlite::Row &row, int columns)
{
    JsonMap line = JsonMap::array();
    for (int c = 0; c < columns; ++c) {
        const QVariant value = row.value(c);
        if (value.isNull())
            line.push_back(nullptr);
        else if (value.typeId() == QMetaType::LongLong)
            line.push_back(value.toLongLong());
        else if (value.typeId() == QMetaType::Double)
            line.push_back(value.toDouble());
        else
            line.push_back(value.toString().toStdString());
    }
    return line;
}

class StagedTablesPin : public ExtractionTest
{
protected:
    // The run over the fixtures as JSON lines: each file's outcome, then its staged rows (or
    // their count and digest for a large file).
    std::vector<std::string> runLines()
    {
        QStringList paths;
        for (const Fixture &fixture : fixtures()) {
            EXPECT_FALSE(fixture.bytes.isEmpty()) << fixture.relativePath.toStdString();
            writeSource(fixture.relativePath, fixture.bytes);
            paths << fixture.relativePath;
        }
        EXPECT_GE(paths.size(), 25);
        const SavedJob job = saveScan(paths);
        extract(job);

        // Paths and ids that differ from run to run are left out of every line.
        const std::string root = QString(sourceRoot() + u'/').toStdString();
        const auto steady = [&](std::string line) {
            replaceAll(line, root, "");
            replaceAll(line, job.jobId.toStdString(), "<job>");
            for (const QString &fileId : std::as_const(job.fileIds))
                replaceAll(line, fileId.toStdString(), "<file>");
            return line;
        };
        std::vector<std::string> lines;
        const std::shared_ptr<sqlite::Database> db = store().database();
        for (const sqlite::Row &row :
            db->select(QStringLiteral("SELECT relative_path, format, parse_status, records_found, records_skipped, "
                                      "warnings_json FROM source_files WHERE job_id = ? ORDER BY relative_path"),
                { job.jobId }))
            lines.push_back(steady(rowJson(row, 6).dump()));
        std::map<std::string, std::vector<std::string>> rowsOfFile;
        for (const sqlite::Row &row : db->select(
                 QStringLiteral("SELECT f.relative_path, r.record_type, r.source_key, r.source_locator, "
                                "r.source_document_key, r.financial_year, r.transaction_date, r.party_source_key, "
                                "r.item_source_key, r.quantity, r.gross_amount, r.discount_amount, r.net_amount, "
                                "r.tax_amount, r.amount_paid, r.reridar_due, r.source_grand_total, "
                                "r.raw_payload_json, r.normalized_payload_json, r.validation_status "
                                "FROM staged_records r JOIN source_files f ON f.id = r.source_file_id "
                                "WHERE r.job_id = ? ORDER BY f.relative_path, r.source_locator, r.record_type"),
                 { job.jobId }))
            rowsOfFile[row.value(0).toString().toStdString()].push_back(steady(rowJson(row, 20).dump()));
        for (const auto &[path, rows] : rowsOfFile) {
            qint64 bytes = 0;
            for (const std::string &line : rows)
                bytes += qint64(line.size());
            if (qint64(rows.size()) <= kRowsKeptInFull && bytes <= kBytesKeptInFull) {
                lines.insert(lines.end(), rows.begin(), rows.end());
                continue;
            }
            QCryptographicHash digest(QCryptographicHash::Sha256);
            for (const std::string &line : rows)
                digest.addData(QByteArray::fromStdString(line + "\n"));
            // The first and last rows in full, when short, show what a changed digest is about.
            for (const std::string *line : { &rows.front(), &rows.back() })
                if (line->size() <= 2048)
                    lines.push_back(*line);
            lines.push_back(JsonMap::array({ path, rows.size(), digest.result().toHex().toStdString() }).dump());
        }
        return lines;
    }
};

TEST_F(StagedTablesPin, StagedRowsAreByteForByteThePinnedOnes)
{
    const std::vector<std::string> lines = runLines();
    ASSERT_GT(lines.size(), 40u);
    QFile golden(testDataPath(kGolden));
    if (qEnvironmentVariableIsSet("TARVELLO_WRITE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const std::string &line : lines)
            golden.write(QByteArray::fromStdString(line + "\n"));
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    std::vector<std::string> expected;
    for (const QByteArray &line : golden.readAll().split('\n'))
        if (!line.isEmpty())
            expected.push_back(line.toStdString());
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

} // namespace tarvello::test::tables_pin
