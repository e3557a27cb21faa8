// In-house barcode numbering: formats, read-back, collisions, failures and concurrency.
#include "core/services/barcode/barcode_service.h"

#include "core/database/database_helper.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "database_test_support.h"
#include "support/test_support.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QMutex>

#include <atomic>
#include <thread>

using namespace tarvello;
using tarvello::test::q;

namespace {

// In-memory store whose fields the tests set directly before a generation starts. The methods take
// the mutex because generations may call them from several threads at once.
class FakeBarcodeStore final : public BarcodeStore
{
public:
    std::optional<QString> storedSequence() override
    {
        QMutexLocker lock(&mutex);
        // The locker releases the mutex when the exception leaves, so later calls on the same
        // store do not hang.
        if (failReads)
            throw std::runtime_error("database is locked");
        return sequence;
    }
    void saveSequence(const QString &text) override
    {
        QMutexLocker lock(&mutex);
        sequence = text;
        ++saves;
    }
    QStringList productCodes() override
    {
        // Sleeps before taking the mutex, so a slow catalogue does not block the other methods and
        // several callers can be slow at the same time.
        if (slowMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
        QMutexLocker lock(&mutex);
        return codes;
    }
    bool isCodeOnProduct(const QString &code, const std::optional<QString> &excluded) override
    {
        QMutexLocker lock(&mutex);
        if (failReads)
            throw std::runtime_error("database is locked");
        // The whole map is walked because a hash lookup is case-sensitive. An entry of the
        // excluded product is passed over and the search goes on, since another product may hold
        // the same code in other letter case.
        for (auto it = owners.begin(); it != owners.end(); ++it) {
            if (it.key().compare(code, Qt::CaseInsensitive) == 0 && (!excluded || *excluded != it.value()))
                return true;
        }
        return false;
    }

    QMutex mutex;
    std::optional<QString> sequence;
    QStringList codes;
    QHash<QString, QString> owners; // code -> product id
    // Counts the writes, so a test can tell that nothing was stored even where the sequence text
    // would look the same.
    int saves = 0;
    // Makes storedSequence and isCodeOnProduct throw; productCodes and saveSequence go on working.
    bool failReads = false;
    int slowMs = 0;
};

// BarcodeService is used through static calls, so its state would outlive a test. It is reset on
// both sides of each test, and every test gets a store of its own.
class BarcodeServiceTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        BarcodeService::resetForTesting();
        store = std::make_shared<FakeBarcodeStore>();
        BarcodeService::setStore(store);
    }
    void TearDown() override
    {
        BarcodeService::resetForTesting();
        PlatformTest::TearDown();
    }
    std::shared_ptr<FakeBarcodeStore> store;
};

// With no row, no codes and no preference the counter stands at 0, so the first number is 1. After
// the second code the number 2 is found both in the store and in the preferences.
TEST_F(BarcodeServiceTest, AnEmptySystemStartsAtOne)
{
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(), QStringLiteral("8900000000001"));
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(), QStringLiteral("8900000000002"));
    EXPECT_EQ(store->sequence, QStringLiteral("2"));
    EXPECT_EQ(platform::preferences().value(BarcodeService::kSequenceKey)->toString(), QStringLiteral("2"));
}

// The highest source wins: the row says 41, the product code reads back as 45, so the next number
// is 46, and 46 is what gets saved.
TEST_F(BarcodeServiceTest, TheStoredRowAndProductCodesRaiseTheCounter)
{
    store->sequence = QStringLiteral("41");
    store->codes = { QStringLiteral("8900000000045") };
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(), QStringLiteral("8900000000046"));
    EXPECT_EQ(store->sequence, QStringLiteral("46"));
}

// Reserved codes are trimmed before they are read: 47 is in use, so 48 follows although store and
// preferences are empty.
TEST_F(BarcodeServiceTest, AReservedCodeIsReadBack)
{
    EXPECT_EQ(
        BarcodeService::generateUniqueBarcode({ QStringLiteral(" 8900000000047 ") }), QStringLiteral("8900000000048"));
}

TEST_F(BarcodeServiceTest, ASkuOnAProductIsKnownToo)
{
    store->sequence = QStringLiteral("48");
    // productCodes is one list for barcodes and SKUs alike. The 49 in it is ahead of the stored
    // 48, so 50 comes next.
    store->codes = { QStringLiteral("8900000000049") };
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(), QStringLiteral("8900000000050"));
}

TEST_F(BarcodeServiceTest, ATakenCodeIsSkipped)
{
    // A code typed by hand that the read-back cannot see as a sequence (it is not ours)
    // still blocks nothing; one of ours in use is skipped with its number.
    store->codes = { QStringLiteral("8900000000001"), QStringLiteral("8900000000002") };
    // The row lags behind the catalogue: 0 against the 1 and 2 read from the codes, so the next
    // number is 3.
    store->sequence = QStringLiteral("0");
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(), QStringLiteral("8900000000003"));
}

TEST_F(BarcodeServiceTest, ABatchComesInOrderAndACountOfZeroStoresNothing)
{
    EXPECT_TRUE(BarcodeService::generateBatchUniqueBarcodes(0).isEmpty());
    EXPECT_EQ(store->saves, 0);
    EXPECT_FALSE(platform::preferences().value(BarcodeService::kSequenceKey));
    // Starting at 1 shows that the request for zero codes used up no number.
    EXPECT_EQ(BarcodeService::generateBatchUniqueBarcodes(3),
        (QStringList {
            QStringLiteral("8900000000001"), QStringLiteral("8900000000002"), QStringLiteral("8900000000003") }));
}

TEST_F(BarcodeServiceTest, ThePreferenceCounterCounts)
{
    // The store is empty here, so the 99 can come only from the preferences.
    platform::preferences().setValue(BarcodeService::kSequenceKey, 99);
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(), QStringLiteral("8900000000100"));
}

TEST_F(BarcodeServiceTest, AFailedOrLateCheckFailsTheGeneration)
{
    store->failReads = true;
    EXPECT_THROW(BarcodeService::generateUniqueBarcode(), BarcodeGenerationError);
    store->failReads = false;
    store->slowMs = 300;
    // The catalogue now takes 300 ms, longer than the limits set here, so the generation has to
    // give up waiting.
    BarcodeService::setTimeoutsForTesting(50, 50);
    try {
        BarcodeService::generateUniqueBarcode();
        // FAIL returns from the test at once, so the check on the saves below is reached only
        // after the expected error.
        FAIL() << "a late catalogue must fail the generation";
    } catch (const BarcodeGenerationError &error) {
        EXPECT_EQ(
            QString::fromUtf8(error.what()), QStringLiteral("Could not check the barcodes in use. Please try again."));
    }
    // Covers both generations above: neither the failed read nor the late one stored a number.
    EXPECT_EQ(store->saves, 0);
}

TEST_F(BarcodeServiceTest, TwoGenerationsAtOnceNeverShareACode)
{
    // Each generation sees only what it reads; without serialisation both would read
    // the same counter and answer the same codes.
    store->slowMs = 20;
    QList<QFuture<QStringList>> runs;
    // Six runs on the thread pool, three codes each. The 20 ms sleep in the catalogue read makes
    // it likely that they overlap.
    for (int i = 0; i < 6; ++i)
        runs << QtConcurrent::run([] { return BarcodeService::generateBatchUniqueBarcodes(3); });
    QSet<QString> all;
    int total = 0;
    for (auto &run : runs) {
        // result() blocks until that run has finished, so the set and the counter are touched by
        // the test's own thread only.
        for (const QString &code : run.result()) {
            all.insert(code);
            ++total;
        }
    }
    EXPECT_EQ(total, 18);
    // A set drops duplicates, so 18 entries out of 18 codes means that no two runs answered the
    // same one.
    EXPECT_EQ(all.size(), 18);
}

struct FormatCase
{
    qint64 sequence;
    const char *code;
};

class BarcodeFormat : public ::testing::TestWithParam<FormatCase>
{
};

// A code is 890 followed by the number, padded with zeros to ten digits: 1 gives 8900000000001. A
// number of eleven digits is not cut, so 12345678901 gives a code of 14 digits.
TEST_P(BarcodeFormat, Formats)
{
    EXPECT_EQ(BarcodeService::formatCandidateCode(GetParam().sequence), q(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Sequences, BarcodeFormat,
    ::testing::Values(FormatCase { 1, "8900000000001" }, FormatCase { 999999, "8900000999999" },
        FormatCase { 1000000, "8900001000000" }, FormatCase { 1234567, "8900001234567" },
        FormatCase { 1234567890, "8901234567890" }, FormatCase { 12345678901, "89012345678901" }));

// A sequence of nullopt stands for a code that is not read as one of our numbers at all, which
// differs from reading 0.
struct ReadBackCase
{
    const char *code;
    std::optional<qint64> sequence;
};

class BarcodeReadBack : public ::testing::TestWithParam<ReadBackCase>
{
};

// Reading back does not always undo the formatting. 8900001234567 was made from 1234567 but gives
// its last six digits, 234567, and 8901234512345 gives only its last five, 12345. Generation
// therefore cannot rely on the numbers alone to spot a code in use.
TEST_P(BarcodeReadBack, ReadsTheSequence)
{
    EXPECT_EQ(BarcodeService::extractSequenceNumber(q(GetParam().code)), GetParam().sequence) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Codes, BarcodeReadBack,
    ::testing::Values(ReadBackCase { "12345", std::nullopt }, ReadBackCase { "89000AB000001", std::nullopt },
        ReadBackCase { "4006381333931", std::nullopt }, ReadBackCase { "8901234512345", 12345 },
        ReadBackCase { "8900000000042", 42 }, ReadBackCase { " 8900000999999 ", 999999 },
        ReadBackCase { "8900001234567", 234567 }, ReadBackCase { "8900001000000", 0 },
        ReadBackCase { "89012345678901", 78901 },
        // 8900001 followed by a valid EAN-13 check digit: five digits before it.
        ReadBackCase { "8900001000004", 0 }, ReadBackCase { "8900001000007", 7 },
        ReadBackCase { "8012345678905", 78905 }));

TEST_F(BarcodeServiceTest, TakenIgnoresCaseAndBlanksAndHonoursTheExclusion)
{
    store->owners.insert(QStringLiteral("ABC123"), QStringLiteral("p1"));
    EXPECT_TRUE(BarcodeService::isBarcodeAlreadyUsed(QStringLiteral("  abc123 ")));
    // The only owner is the excluded product, so a product does not clash with its own code.
    EXPECT_FALSE(BarcodeService::isBarcodeAlreadyUsed(QStringLiteral("abc123"), QStringLiteral("p1")));
    // No product holds x9, so the answer comes from the reserved codes, which are compared without
    // regard to case and blanks too.
    EXPECT_TRUE(BarcodeService::isBarcodeAlreadyUsed(QStringLiteral("x9"), {}, { QStringLiteral(" X9") }));
    EXPECT_FALSE(BarcodeService::isBarcodeAlreadyUsed(QStringLiteral("   ")));
    // abc123 is on p1, so the false below comes from the failed lookup: this check answers false
    // where a generation would throw.
    store->failReads = true;
    EXPECT_FALSE(BarcodeService::isBarcodeAlreadyUsed(QStringLiteral("abc123")));
}

TEST_F(BarcodeServiceTest, CodesThatCannotClashAreLeftOutOfAGeneration)
{
    // A catalogue's own codes (EAN of other makers, SKUs) never move the counter; ours do,
    // blanks around them included.
    QSet<QString> reserved;
    // Five thousand codes that cannot clash surround the one that counts: the reserved 90, read
    // without its blanks, leads to 91.
    for (int i = 0; i < 5000; ++i)
        reserved.insert(QStringLiteral("SKU-%1").arg(i));
    reserved.insert(QStringLiteral("4006381333931"));
    reserved.insert(QStringLiteral(" 8900000000090 "));
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(reserved), QStringLiteral("8900000000091"));
    // The first character decides in these cases: a lone 8 may clash, while SKU-8 and a code with
    // x in front may not.
    for (const char *code : { "8900000000001", "80123", "8", "89" })
        EXPECT_TRUE(BarcodeService::mayClashWithNewCode(QString::fromLatin1(code))) << code;
    for (const char *code : { "", "7900000000001", "SKU-8", "x8900000000001" })
        EXPECT_FALSE(BarcodeService::mayClashWithNewCode(QString::fromLatin1(code))) << code;
}

// The numbering as it was first written, step by step: a set of sequences in use and a
// scan of the codes handed out, for comparing the generation with on awkward data.
QStringList referenceGeneration(qint64 counter, const std::optional<QString> &storedSequence,
    const QStringList &storedCodes, const QSet<QString> &reserved, int count)
{
    QSet<QString> known;
    for (const QString &code : reserved) {
        // Reserved codes are trimmed and filtered here, while stored codes are taken below as they
        // are, since the store is expected to answer them ready for comparing.
        if (BarcodeService::mayClashWithNewCode(code.trimmed()))
            known.insert(code.trimmed());
    }
    qint64 value = counter;
    if (storedSequence) {
        bool ok = false;
        const qint64 parsed = storedSequence->trimmed().toLongLong(&ok);
        // A row that is no number is ignored and the counter stays: "x" changes nothing, " 120 "
        // is trimmed and counts as 120.
        if (ok)
            value = std::max(value, parsed);
    }
    for (const QString &code : storedCodes)
        known.insert(code);
    // Numbers are tracked beside the texts in known, and both are needed. A code past a million
    // reads back as a smaller number, so only its text can show that the candidate is taken.
    QSet<qint64> used;
    for (const QString &code : known) {
        // Numbering starts at 1, so a read-back of 0, as from 8900001000000, neither marks a
        // number as used nor moves the counter.
        if (const auto sequence = BarcodeService::extractSequenceNumber(code); sequence && *sequence >= 1) {
            used.insert(*sequence);
            value = std::max(value, *sequence);
        }
    }
    QStringList accepted;
    // Bounds the loop when many candidates are taken. If the tries run out, fewer codes than asked
    // for are returned, and the test's size check would show it.
    const int limit = std::max(BarcodeService::kMinimumTries, 50 * count);
    for (int tries = 0; accepted.size() < count && tries < limit; ++tries) {
        qint64 s = value + 1;
        while (used.contains(s))
            ++s;
        // The counter moves on even when the candidate is refused below. With the counter at
        // 1000000 and the codes of 1000001 to 1000040 in use, forty tries are refused and 1000041
        // is the first one accepted.
        value = s;
        const QString candidate = BarcodeService::formatCandidateCode(s);
        used.insert(s);
        if (!known.contains(candidate) && !accepted.contains(candidate)) {
            known.insert(candidate);
            accepted.append(candidate);
        }
    }
    return accepted;
}

// One set of inputs for both numberings; what is printed on failure to tell the cases apart.
struct GenerationCase
{
    const char *what;
    std::optional<QString> storedSequence;
    QStringList storedCodes;
    QSet<QString> reserved;
    int count;
};

TEST_F(BarcodeServiceTest, TheGenerationAnswersAsTheStepByStepNumbering)
{
    // Codes past a million read back a smaller number than they were made from, so a code
    // in use can equal a candidate after the counter; a run of them must all be passed over.
    QStringList pastAMillion;
    for (qint64 sequence = 1000001; sequence <= 1000040; ++sequence)
        pastAMillion.append(BarcodeService::formatCandidateCode(sequence));
    // Some results worked out: the row " 120 " beats the code 7, so 121 to 123 follow. The row "x"
    // does not parse, so the reserved 31 leads to 32 and 33. From 999999 the reserved run leaves
    // 1000000 free, then 1000041 and 1000042.
    const QList<GenerationCase> cases {
        { "an empty catalogue", std::nullopt, {}, {}, 5 },
        { "the stored row ahead of the codes", QStringLiteral(" 120 "), { QStringLiteral("8900000000007") }, {}, 3 },
        { "codes ahead of the stored row", QStringLiteral("4"),
            { QStringLiteral("8900000000090"), QStringLiteral("8012345600017"), QStringLiteral("8abc") }, {}, 4 },
        { "reserved codes with blanks, letters and other makers' codes", QStringLiteral("x"), {},
            { QStringLiteral(" 8900000000031 "), QStringLiteral("8XYZ"), QStringLiteral("4006381333931"),
                QStringLiteral("sku-8") },
            2 },
        { "in use past a million", QStringLiteral("1000000"), pastAMillion, {}, 6 },
        { "reserved past a million", QStringLiteral("999999"), {},
            QSet<QString>(pastAMillion.begin(), pastAMillion.end()), 3 },
        { "a pool of a thousand and ten", std::nullopt, { QStringLiteral("8900000000500") }, {}, 1010 },
    };
    for (const GenerationCase &c : cases) {
        // A generation saves its counter, so service, store and preference all start afresh for
        // each case. Only then is the 0 passed to the reference as counter true for the service as
        // well.
        BarcodeService::resetForTesting();
        store = std::make_shared<FakeBarcodeStore>();
        store->sequence = c.storedSequence;
        store->codes = c.storedCodes;
        BarcodeService::setStore(store);
        platform::preferences().remove(BarcodeService::kSequenceKey);
        const QStringList expected = referenceGeneration(0, c.storedSequence, c.storedCodes, c.reserved, c.count);
        const QStringList codes = BarcodeService::generateBatchUniqueBarcodes(c.count, c.reserved);
        EXPECT_EQ(codes, expected) << c.what;
        EXPECT_EQ(codes.size(), c.count) << c.what;
        // Checked apart from the reference, so a mistake shared by both numberings would still
        // show up as a code already in use.
        for (const QString &code : codes) {
            EXPECT_FALSE(c.storedCodes.contains(code)) << c.what << " " << code.toStdString();
            EXPECT_FALSE(c.reserved.contains(code)) << c.what << " " << code.toStdString();
        }
    }
}

// Runs the service against the real products table. No store is set after the reset, and the
// service then reads the database.
class DatabaseBarcodeStoreTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        BarcodeService::resetForTesting();
    }
    void TearDown() override
    {
        // The service is reset while the database still exists, the reverse of the order in SetUp.
        BarcodeService::resetForTesting();
        DatabaseTest::TearDown();
    }
    // The id serves as the name too, and a default QVariant leaves that column without a code.
    void addProduct(const QString &id, const QVariant &barcode, const QVariant &sku)
    {
        db()->execute(QStringLiteral("INSERT INTO products (id, name, barcode, sku, created_at) VALUES (?, ?, ?, ?, "
                                     "'2026-01-01T00:00:00.000')"),
            { id, id, barcode, sku });
    }
};

TEST_F(DatabaseBarcodeStoreTest, TheCatalogueCodesOfOursRaiseTheCounter)
{
    // Of these rows only 70, stored with blanks, and 71, stored as a SKU, count. The higher
    // numbers on p3 and p4 do not begin with 8, so 72 follows and not 501 or 901.
    addProduct(QStringLiteral("p1"), QStringLiteral("  8900000000070 "), QVariant());
    addProduct(QStringLiteral("p2"), QStringLiteral("C1"), QStringLiteral("8900000000071"));
    addProduct(QStringLiteral("p3"), QStringLiteral("9900000000500"), QStringLiteral("ABC"));
    addProduct(QStringLiteral("p4"), QString(), QStringLiteral("7900000000900"));
    const QStringList codes = BarcodeService::databaseStore()->productCodes();
    EXPECT_TRUE(codes.contains(QStringLiteral("8900000000070")));
    EXPECT_TRUE(codes.contains(QStringLiteral("8900000000071")));
    EXPECT_EQ(BarcodeService::generateUniqueBarcode(), QStringLiteral("8900000000072"));
}

TEST_F(DatabaseBarcodeStoreTest, ABatchPassesOverEveryStoredCodeHoweverItIsWritten)
{
    // Ours with blanks, in either column, one past a million that reads back small, and
    // codes with letters in another case, which can never equal a new code.
    addProduct(QStringLiteral("p1"), QStringLiteral(" 8900000000003 "), QStringLiteral("8AbC-1"));
    addProduct(QStringLiteral("p2"), QStringLiteral("Sku-8"), QStringLiteral("  8900000000004"));
    // This code equals the first candidate after the stored 1000000, so the batch has to begin at
    // 1000002.
    addProduct(QStringLiteral("p3"), BarcodeService::formatCandidateCode(1000001), QVariant());
    DatabaseHelper::instance().saveSetting(BarcodeService::kSequenceKey, QStringLiteral("1000000"));
    const QStringList codes = BarcodeService::databaseStore()->productCodes();
    EXPECT_TRUE(codes.contains(QStringLiteral("8900000000003")));
    EXPECT_TRUE(codes.contains(QStringLiteral("8900000000004")));
    // The store answers the codes trimmed and in lower case; sku-8 is left out because it does not
    // begin with 8.
    EXPECT_TRUE(codes.contains(QStringLiteral("8abc-1")));
    EXPECT_FALSE(codes.contains(QStringLiteral("sku-8")));
    const QStringList batch = BarcodeService::generateBatchUniqueBarcodes(2);
    EXPECT_EQ(batch,
        (QStringList { BarcodeService::formatCandidateCode(1000002), BarcodeService::formatCandidateCode(1000003) }));
    // Asks the products table through another path; the new codes are on no product yet, so none
    // may count as taken.
    for (const QString &code : batch)
        EXPECT_FALSE(BarcodeService::checkBarcodeTaken(code)) << code.toStdString();
}

TEST_F(DatabaseBarcodeStoreTest, TheTakenTestIgnoresCaseAndBlanksOnBothColumns)
{
    addProduct(QStringLiteral("p1"), QStringLiteral(" AbC-1 "), QVariant());
    addProduct(QStringLiteral("p2"), QVariant(), QStringLiteral("sku-9"));
    EXPECT_TRUE(BarcodeService::checkBarcodeTaken(QStringLiteral("abc-1")));
    EXPECT_TRUE(BarcodeService::checkBarcodeTaken(QStringLiteral(" SKU-9")));
    EXPECT_FALSE(BarcodeService::checkBarcodeTaken(QStringLiteral("abc-1"), QStringLiteral("p1")));
    // Only whole codes match: abc is merely the beginning of the stored AbC-1.
    EXPECT_FALSE(BarcodeService::checkBarcodeTaken(QStringLiteral("abc")));
}

} // namespace
