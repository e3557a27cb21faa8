// The discovery engine: clues per file and the weights per source product.
#include "more/data/migration_discovery_engine.h"

#include "core/platform/memory_file_system.h"
#include "scan_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Checks how a folder's files turn into a score, a data format, evidence and warnings for one
// source product. The fixture stores files in an in-memory file system and hands their paths to
// inspectDirectory; some tests call examineFile directly to see the clues of a single file. Scores
// are sums of fixed weights, so each expected number depends on the file contents, the file names
// and the words in the folder path together. Changing a folder name in a test can therefore change
// its score. The file system also counts opens, which pins down how often a file is read.
const QString kClosingWarning = QStringLiteral(
    "Discovery identifies a likely data location only. Confirm the company and source files before any later import.");

// GoogleTest builds a new fixture for each test, so files, denied paths and open counts don't
// carry over between tests. Within one test they do add up.
class DiscoveryEngineTest : public ::testing::Test
{
protected:
    // Adds the files to `folder` and scores it.
    std::optional<MigrationLocationCandidate> inspect(
        const QString &folder, const QList<std::pair<const char *, QByteArray>> &files, const QString &source)
    {
        // The paths are collected in the order given and passed on explicitly, so a second call in
        // the same test scores its own files and not those added before.
        QStringList paths;
        for (const auto &[name, content] : files) {
            const QString path = folder + QLatin1Char('\\') + q(name);
            fs.addFile(path, content);
            paths << path;
        }
        return MigrationDiscoveryEngine::inspectDirectory(fs, folder, paths, source);
    }

    MemoryFileSystem fs;
};

} // namespace

TEST(MigrationDiscoverySource, NormalizesTheSourceName)
{
    // Matching ignores case and accepts the product name inside a longer one. A name holding two
    // products gives one key, here "marg", and both an unlisted product and an empty name give
    // "unknown".
    const struct
    {
        const char *name;
        const char *key;
    } cases[] = {
        { "Marg ERP", "marg" },
        { "Duruda", "duruda" },
        { "Tally", "tally" },
        { "TALLYPRIME", "tally" },
        { "duruda app", "duruda" },
        { "Marg and Tally", "marg" },
        { "Busy Accounting", "unknown" },
        { "", "unknown" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(MigrationDiscoveryEngine::_normalizeSource(q(c.name)), q(c.key)) << c.name;
}

TEST_F(DiscoveryEngineTest, TallyDataFilesScoreNinetyOne)
{
    // The contents match no signature, so the 12 points for a signature are absent and no
    // signature line appears in the evidence. Two .900 files weigh 48; a single readable one
    // weighs 28 in the unreadable-file test below.
    const auto candidate = inspect(
        q(R"(C:\TallyData)"), { { "company.900", opaqueBytes() }, { "tran.900", opaqueBytes() } }, q("Tally"));
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->score, 91); // 48 + 34 ("tally") + 5 ("data") + 4 ("company")
    EXPECT_EQ(candidate->confidence, MigrationConfidence::medium);
    EXPECT_EQ(candidate->dataFormat, q("Tally company data (.900)"));
    EXPECT_EQ(candidate->evidence, QStringList { q("2 Tally .900 data files are grouped here") });
    EXPECT_EQ(candidate->warnings,
        QStringList({ q("Tally data-file family detected; company identity requires a supported read-only parser to "
                        "confirm."),
            kClosingWarning }));
    EXPECT_EQ(candidate->relevantFileCount, 2);
    EXPECT_EQ(candidate->directoryPath, q(R"(C:\TallyData)"));
    EXPECT_EQ(candidate->software, q("Tally"));
    EXPECT_FALSE(candidate->companyName.has_value());
}

TEST_F(DiscoveryEngineTest, MargTablesAreCappedAtOneHundred)
{
    QList<std::pair<const char *, QByteArray>> files;
    // Ten tables with item, party and quantity fields, in a folder that also names the product,
    // are meant to push the sum past the cap.
    static const char *names[] = { "ITEM.DBF", "PARTY.DBF", "STOCK.DBF", "BATCH.DBF", "SALE.DBF", "PURC.DBF",
        "ACMAST.DBF", "PRODMAS.DBF", "LEDGER.DBF", "GST.DBF" };
    for (const char *name : names)
        files.append({ name, dbfTable(0x03, { q("ITEM_NAME"), q("PARTYNAME"), q("QTY") }) });
    // The memo file matches no signature. It raises the relevant files to 11 while the signature
    // evidence stays at 10, and it adds a companion line of its own.
    files.append({ "ITEM.FPT", opaqueBytes() });
    const auto candidate = inspect(q(R"(C:\Marg\Company)"), files, q("Marg ERP"));
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->score, 100);
    // Even the highest score stays at medium confidence, just as 91 does for Tally.
    EXPECT_EQ(candidate->confidence, MigrationConfidence::medium);
    EXPECT_EQ(candidate->dataFormat, q("Marg-like DBF data set"));
    EXPECT_EQ(candidate->evidence,
        QStringList({ q("10 DBF tables are stored together"), q("DBF field headers resemble item/party/stock data"),
            q("DBF memo/index companion files are present"),
            q("10 file(s) matched a known content signature, independent of extension") }));
    EXPECT_EQ(candidate->warnings,
        QStringList({ q("DBF table family detected; vendor-specific records are not extracted in this scan phase."),
            kClosingWarning }));
    EXPECT_EQ(candidate->relevantFileCount, 11);
}

TEST_F(DiscoveryEngineTest, MargCsvExportsNameTheDataFormat)
{
    // The mixed-case "Party.CSV" must count like "item.csv", both for its extension and for its
    // name. The signature weight of 12 is added once for the folder, not once per file.
    const auto pair
        = inspect(q(R"(D:\Exports)"), { { "item.csv", csvTable() }, { "Party.CSV", csvTable() } }, q("Marg ERP"));
    ASSERT_TRUE(pair);
    // 32 (two Marg-like CSV files) + 4 ("item") + 4 ("party") + 12 (signatures)
    EXPECT_EQ(pair->score, 52);
    EXPECT_EQ(pair->dataFormat, q("Marg-like CSV export set"));
    EXPECT_TRUE(pair->evidence.contains(q("2 Marg-like CSV export files are grouped here")));

    // A separate folder with one export: the CSV weight falls from 32 to 12, and the format is
    // worded as a possibility only.
    const auto single = inspect(q(R"(D:\Exports2)"), { { "stock.csv", csvTable() } }, q("Marg ERP"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->score, 28); // 12 + 4 ("stock") + 12
    EXPECT_EQ(single->confidence, MigrationConfidence::low);
    EXPECT_EQ(single->dataFormat, q("Possible Marg CSV export"));
}

TEST_F(DiscoveryEngineTest, DurudaBackupScoresTwentyTwoOrThirtyFourWithAZipSignature)
{
    // The folder words add nothing here, so the score comes from the .vyb extension and the name
    // "company" alone.
    const auto plain = inspect(q(R"(D:\Shop\Old)"), { { "company.vyb", opaqueBytes() } }, q("Duruda"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->score, 22); // 18 + 4 ("company")
    EXPECT_EQ(plain->confidence, MigrationConfidence::low);
    EXPECT_EQ(plain->dataFormat, q("Possible Duruda backup (.vyb)"));
    EXPECT_EQ(plain->evidence, QStringList { q("1 Duruda .vyb backup filename(s); contents not opened") });
    EXPECT_EQ(plain->warnings,
        QStringList({ q("The .vyb filename is a discovery clue only; backup contents and company identity have not "
                        "been validated."),
            kClosingWarning }));

    // The same file name with a ZIP header adds the signature weight: 22 + 12 = 34. The data
    // format is not checked again.
    const auto zipped = inspect(q(R"(D:\Shop\Zipped)"), { { "company.vyb", zipBytes() } }, q("Duruda"));
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->score, 34);
    EXPECT_EQ(zipped->evidence.last(), q("1 file(s) matched a known content signature, independent of extension"));

    // A folder named after the source adds its path weight.
    const auto named = inspect(q(R"(D:\Duruda)"), { { "company.vyb", opaqueBytes() } }, q("Duruda"));
    ASSERT_TRUE(named);
    // 22 as for the plain backup, plus 34 for the product name in the path. That is enough to lift
    // the confidence from low to medium.
    EXPECT_EQ(named->score, 56);
    EXPECT_EQ(named->confidence, MigrationConfidence::medium);
}

TEST_F(DiscoveryEngineTest, DurudaSqliteFileNamesTheDatabase)
{
    // The backup and the database each bring 18. The database carries the signature, and its
    // format is the one reported although the .vyb file comes first in the list.
    const auto candidate
        = inspect(q(R"(D:\Shop\Db)"), { { "company.vyb", opaqueBytes() }, { "shop.db", sqliteBytes() } }, q("Duruda"));
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->score, 52); // 18 + 18 + 4 ("company") + 12
    EXPECT_EQ(candidate->dataFormat, q("SQLite database candidate"));
    EXPECT_EQ(candidate->warnings.size(), 3);
    EXPECT_EQ(candidate->warnings.first(),
        q("SQLite file identified by its file signature; its company schema has not been opened or validated."));
}

TEST_F(DiscoveryEngineTest, TallyXmlExportIsRecognisedByItsMarkers)
{
    // The markers weigh 58 and the XML signature 12; "Exports" and "Day Book" in the path add
    // nothing.
    const auto candidate = inspect(q(R"(D:\Exports\Day Book)"), { { "daybook.xml", tallyXml() } }, q("Tally"));
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->score, 70); // 58 + 12
    EXPECT_EQ(candidate->dataFormat, q("Tally XML export"));
    EXPECT_EQ(candidate->evidence.first(), q("XML contains Tally envelope/voucher/master markers"));

    // Plain XML has a signature only.
    EXPECT_FALSE(inspect(q(R"(D:\Exports\Rates)"), { { "rates.xml", "<rates><rate/></rates>" } }, q("Tally")));
}

TEST_F(DiscoveryEngineTest, OrdinaryCsvFilesForTallyScoreTwelveAndGiveNoCandidate)
{
    // CSV tables named like these are no clue for Tally, which leaves the signature weight of 12.
    // That is too little for a candidate, while the 16 points in the next test are enough.
    EXPECT_FALSE(
        inspect(q(R"(D:\Exports\Reports)"), { { "sales.csv", csvTable() }, { "stock.csv", csvTable() } }, q("Tally")));
}

TEST_F(DiscoveryEngineTest, DbfSignaturesThatAreNoTables)
{
    // Byte 0 = 8E is a dBASE signature, but not a version this engine reads fields of; a
    // terminator before any field leaves a table without fields. Either way: a signature
    // match (12) and the name "item" (4), but no DBF table.
    const struct
    {
        const char *folder;
        QByteArray content;
    } cases[] = {
        { R"(D:\Shop\Encrypted)", dbfTable(0x8E, { q("ITEM_NAME") }) },
        { R"(D:\Shop\Empty)", dbfTable(0x03, { q("ITEM_NAME") }, true) },
    };
    // Each case has a folder of its own, named without any scoring word, so the file alone decides
    // the result.
    for (const auto &c : cases) {
        const auto candidate = inspect(q(c.folder), { { "ITEM.DBF", c.content } }, q("Marg ERP"));
        ASSERT_TRUE(candidate) << c.folder;
        EXPECT_EQ(candidate->score, 16) << c.folder;
        EXPECT_EQ(candidate->dataFormat, q("Unconfirmed local data"));
        EXPECT_EQ(candidate->evidence,
            QStringList { q("1 file(s) matched a known content signature, independent of extension") });
        // Having just the closing warning shows that the DBF family was not recognised: its own
        // warning would come first.
        EXPECT_EQ(candidate->warnings, QStringList { kClosingWarning });
    }
    // The same file as a real table.
    const auto table = inspect(q(R"(D:\Shop\Real)"), { { "ITEM.DBF", dbfTable(0x03, { q("ITEM_NAME") }) } }, q("Marg"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->score, 37); // 12 (one table) + 9 (item fields) + 4 + 12
    EXPECT_EQ(table->dataFormat, q("Marg-like DBF data set"));
}

TEST_F(DiscoveryEngineTest, ReadsALongDbfHeaderPastTheFirstBytes)
{
    QStringList fields;
    // 621 fields make a header of 32 + 621 * 32 + 1 = 19905 bytes. QTY comes last, with its
    // descriptor at byte 19872, so finding it means the header was read to its end.
    for (int i = 0; i < 620; ++i)
        fields << QStringLiteral("F%1").arg(i);
    fields << q("QTY");
    const QString path = q(R"(D:\Shop\Wide\WIDE.DBF)");
    const QByteArray table = dbfTable(0x03, fields);
    // Guards the test itself: if the first read grew to cover the whole table, the second read
    // would no longer be exercised.
    ASSERT_GT(table.size(), MigrationDiscoveryEngine::kHeadBytes);
    fs.addFile(path, table);

    // examineFile takes the normalized key, not the product's display name. The field names come
    // back in lower case, hence "qty" below.
    const MigrationFileClues clues = MigrationDiscoveryEngine::examineFile(fs, path, q("marg"));
    EXPECT_EQ(clues.label, q("DBF"));
    EXPECT_EQ(clues.dbfFieldNames.size(), 621);
    EXPECT_TRUE(clues.dbfFieldNames.contains(q("qty")));
    // One open more than a small table needs, since the header goes on past the first read.
    EXPECT_EQ(fs.openCount(path), 2);
}

TEST_F(DiscoveryEngineTest, UnknownSourcesAndEmptyFoldersGiveNothing)
{
    // These tables and this folder would score well for Marg, so the missing candidate is due to
    // the unknown source alone.
    QList<std::pair<const char *, QByteArray>> files;
    for (const char *name : { "ITEM.DBF", "PARTY.DBF", "STOCK.DBF" })
        files.append({ name, dbfTable(0x03, { q("ITEM_NAME") }) });
    EXPECT_FALSE(inspect(q(R"(C:\Marg\Company)"), files, q("Busy Accounting")));

    EXPECT_FALSE(MigrationDiscoveryEngine::inspectDirectory(fs, q(R"(C:\Marg)"), {}, q("Marg ERP")));
    // The three tables were opened once each even though the source is unknown, and the empty path
    // list opened nothing.
    EXPECT_EQ(fs.totalOpenCount(), 3);
}

TEST_F(DiscoveryEngineTest, UnreadableFilesCountAsNothingAndDeviceErrorsPropagate)
{
    fs.addFile(q(R"(C:\TallyData\company.900)"), opaqueBytes());
    fs.addFile(q(R"(C:\TallyData\locked.900)"), opaqueBytes());
    fs.denyAccess(q(R"(C:\TallyData\locked.900)"));
    // Denied access is an ordinary outcome: the file gets a label, nothing is thrown and `failure`
    // stays empty.
    const MigrationFileClues locked
        = MigrationDiscoveryEngine::examineFile(fs, q(R"(C:\TallyData\locked.900)"), q("tally"));
    EXPECT_EQ(locked.label, q("Unreadable"));
    EXPECT_FALSE(locked.failure.has_value());
    // A denied file is no .900 file, though its name still counts.
    const auto candidate = MigrationDiscoveryEngine::inspectDirectory(
        fs, q(R"(C:\TallyData)"), { q(R"(C:\TallyData\company.900)"), q(R"(C:\TallyData\locked.900)") }, q("Tally"));
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->score, 71); // 28 (one .900 file) + 34 + 5 + 4
    // The locked file still counts as relevant, although it earned no .900 weight.
    EXPECT_EQ(candidate->relevantFileCount, 2);

    fs.addFile(q(R"(C:\TallyData\bad.900)"), opaqueBytes());
    // Unlike denied access, a device error must not be swallowed: it leaves inspectDirectory as an
    // exception, even though company.900 in the same folder is readable.
    fs.failWithIoError(q(R"(C:\TallyData\bad.900)"));
    EXPECT_THROW(MigrationDiscoveryEngine::inspectDirectory(fs, q(R"(C:\TallyData)"),
                     { q(R"(C:\TallyData\company.900)"), q(R"(C:\TallyData\bad.900)") }, q("Tally")),
        FileSystemError);
}
