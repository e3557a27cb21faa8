// Scanner input: the key timing under a manual clock, the product of a code, out-of-stock
// refusals and the quick add product.
#include "core/platform/clock.h"
#include "features/billing/domain/batch_search.h"
#include "features/billing/domain/billing_cart.h"
#include "features/billing/domain/counter_scan.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;
using tarvello::test::product;

namespace {

using Key = ScanAssembler::Key;

// One run of keys and what it must give. The time before the closing key is set apart from the
// others, since a scanner's Enter must come as promptly as its characters.
struct Burst
{
    const char *name;
    const char *text;
    int gapMs; // between characters
    int enterGapMs; // from the last character to Enter
    Key closing;
    const char *code; // nullptr: Enter is not used up
};

class ScanTimingTest : public ::testing::TestWithParam<Burst>
{
};

TEST_P(ScanTimingTest, BurstsBecomeCodesAndTypingDoesNot)
{
    const Burst &b = GetParam();
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    ScanAssembler scanner(clock);
    const QString text = QString::fromUtf8(b.text);
    for (const QChar c : text) {
        // The clock moves before the key, so the scanner sees the gap as already passed. No
        // character may give a code by itself: a code comes out on Enter.
        clock.advanceMs(b.gapMs);
        EXPECT_FALSE(scanner.keyDown(Key::character, QString(c)));
    }
    clock.advanceMs(b.enterGapMs);
    const auto code = scanner.keyDown(b.closing);
    if (b.code) {
        EXPECT_EQ(code.value_or(QStringLiteral("<none>")), QString::fromUtf8(b.code));
    } else {
        EXPECT_FALSE(code) << code.value_or(QString()).toStdString();
    }
    // Enter clears the buffer even when it gave no code, so keys typed by hand can't become the
    // start of the next scan. Nothing is checked here for other closing keys.
    if (b.closing == Key::enter) {
        EXPECT_TRUE(scanner.buffer().isEmpty());
    }
}

// A gap of 75 ms still counts as a scan, while 100 and 200 do not, and this holds for Enter as
// well. Three characters are enough and two are too few. Blanks around the code are cut off, so "
// 8901 " gives 8901.
INSTANTIATE_TEST_SUITE_P(Cases, ScanTimingTest,
    ::testing::Values(Burst { "fast_burst", "AbC123", 20, 20, Key::enter, "AbC123" },
        Burst { "typed_by_hand", "AbC123", 200, 20, Key::enter, nullptr },
        Burst { "two_characters", "AB", 20, 20, Key::enter, nullptr },
        Burst { "late_enter", "AbC123", 20, 100, Key::enter, nullptr },
        Burst { "at_the_limit", "XYZ", 75, 75, Key::enter, "XYZ" },
        Burst { "numpad_enter", "AbC123", 20, 20, Key::other, nullptr },
        Burst { "blanks_around", " 8901 ", 10, 10, Key::enter, "8901" }),
    tarvello::test::CaseNamed());

TEST(ScanTimingTest, ModifierKeysKeepTheBurstAlive)
{
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    ScanAssembler scanner(clock);
    // From "a" to "B" is 100 ms, more than the 75 allowed. The Shift press halfway has to renew
    // the timing, or the burst would break there. It must also add nothing to the code, which
    // comes out as aBc.
    for (const char *part : { "a", "", "B", "", "c" }) { // "" is a Shift press
        clock.advanceMs(50);
        scanner.keyDown(part[0] ? Key::character : Key::other, QString::fromUtf8(part));
    }
    clock.advanceMs(50);
    EXPECT_EQ(scanner.keyDown(Key::enter).value_or(QString()), QStringLiteral("aBc"));
}

// Keys stamped by the window system. The code's first key is stamped `firstStamp`, the
// others from `restStamp` on, `stampGapMs` apart (Enter `enterStampGapMs` after the last;
// all 0: no stamps). They are handled `clockGapMs` apart by the clock, but `stallMs` after
// the first key.
struct StampedBurst
{
    const char *name;
    quint64 firstStamp;
    quint64 restStamp;
    int stampGapMs;
    int enterStampGapMs;
    // The handling gap by the clock between later keys and before Enter. It may differ from the
    // stamp gap, which is how the cases tell which of the two clocks was used.
    int clockGapMs;
    int stallMs;
    bool code; // the whole text is one code
};

class StampedScanTest : public ::testing::TestWithParam<StampedBurst>
{
};

// Sends one 13 digit code with stamps and clock moving apart, and checks whether it comes out
// whole. In the stalled case the stamps run 5000000, 5000003, 5000006 and so on, 3 ms apart, so
// the 200 ms the clock shows after the first key must not split the code.
TEST_P(StampedScanTest, TheStampsTimeTheKeysWhenThereAreAny)
{
    const StampedBurst &b = GetParam();
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    ScanAssembler scanner(clock);
    const QString text = QStringLiteral("8901396123457");
    quint64 stamp = b.restStamp;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The first key comes after a full second of quiet, the second after the stall, and the
        // rest at the steady clock gap.
        clock.advanceMs(i == 0 ? 1000 : i == 1 ? b.stallMs : b.clockGapMs);
        // The second key carries restStamp itself, so the gap is added from the third key on. A
        // zero stays zero, which keeps unstamped keys unstamped all through.
        if (i > 1)
            stamp = stamp ? stamp + b.stampGapMs : 0;
        EXPECT_FALSE(scanner.keyDown(Key::character, QString(text.at(i)), i == 0 ? b.firstStamp : stamp));
    }
    clock.advanceMs(b.clockGapMs);
    const auto code = scanner.keyDown(Key::enter, {}, stamp ? stamp + b.enterStampGapMs : 0);
    // Not one code: no code at all, or the burst split and the code short of its first key.
    EXPECT_EQ(code == text, b.code) << code.value_or(QStringLiteral("<none>")).toStdString();
}

// The same 75 ms limit holds for stamps: 5000000 to 5000075 passes, and gaps of 150 fail even when
// the clock shows none. A gap with a stamp on one side only is timed by the clock, so a first key
// without a stamp and a stall of 200 ms lose the whole code.
INSTANTIATE_TEST_SUITE_P(Cases, StampedScanTest,
    ::testing::Values(
        // The keys came 3 ms apart; the counter was busy for 200 ms after the first.
        StampedBurst { "stalled_after_the_first_key", 5000000, 5000003, 3, 3, 0, 200, true },
        // Typed by hand, the keys waited in the queue and were handled back to back.
        StampedBurst { "typed_then_handled_at_once", 5000000, 5000150, 150, 150, 0, 0, false },
        StampedBurst { "stamped_late_enter", 5000000, 5000003, 3, 100, 0, 0, false },
        StampedBurst { "stamped_at_the_limit", 5000000, 5000075, 75, 75, 0, 0, true },
        // No stamps (QTest's keys, some platforms): by the clock as handled.
        StampedBurst { "unstamped_fast", 0, 0, 0, 0, 3, 3, true },
        StampedBurst { "unstamped_stalled", 0, 0, 0, 0, 3, 200, false },
        StampedBurst { "first_key_unstamped_stalled", 0, 5000003, 3, 3, 3, 200, false },
        // The stamps go back after the first key (another source): that gap is the clock's,
        // and the later keys follow the new stamps.
        StampedBurst { "stamp_back_fast", 9000000, 1000, 3, 3, 3, 3, true },
        StampedBurst { "stamp_back_stalled", 9000000, 1000, 3, 3, 0, 200, false },
        StampedBurst { "stamp_back_then_slow", 9000000, 1000, 150, 3, 0, 3, false }),
    tarvello::test::CaseNamed());

class CounterScanTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The first two products share one code in different case, one as SKU and one as barcode,
        // to show that list order decides. The other two have stock of 0 and 0.5, on either side
        // of what counts as out of stock.
        Product sku = product(QStringLiteral("s"), QStringLiteral("Sku First"), 10, 5);
        sku.sku = QStringLiteral("ABC-1");
        Product code = product(QStringLiteral("b"), QStringLiteral("Barcode Later"), 20, 5);
        code.barcode = QStringLiteral("abc-1");
        Product empty = product(QStringLiteral("e"), QStringLiteral("Empty"), 30, 0);
        empty.barcode = QStringLiteral("000111");
        Product half = product(QStringLiteral("h"), QStringLiteral("Half"), 30, 0.5);
        half.barcode = QStringLiteral("555");
        products = { sku, code, empty, half };
        // Built after the list is complete, because the index answers for the products it read and
        // gives back positions in that list.
        index = ProductCodeIndex(products);
    }

    QList<Product> products;
    ProductCodeIndex index;
    BillingCart cart;
};

} // namespace

TEST_F(CounterScanTest, AnEarlierSkuBeatsALaterBarcodeIgnoringCase)
{
    const auto outcome = processScannedBarcode(QStringLiteral("abc-1"), &products, index, cart);
    EXPECT_EQ(outcome.kind, ScanOutcome::Kind::added);
    EXPECT_EQ(outcome.sound, ScanOutcome::Sound::beep);
    EXPECT_EQ(outcome.message, QStringLiteral("✓ Scanned: Sku First (Qty: 1)"));
    ASSERT_EQ(cart.size(), 1);
    EXPECT_EQ(cart.lines()[0].item.productId, QStringLiteral("s"));
}

TEST_F(CounterScanTest, ScanningAgainAddsOneMoreEvenBeyondStock)
{
    for (int i = 0; i < 6; ++i)
        processScannedBarcode(QStringLiteral("ABC-1"), &products, index, cart);
    // The stock is 5 and the sixth scan still adds one. A scan is refused for an empty shelf, not
    // for a quantity beyond what is on it.
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.quantity, 6.0);
    // A scan adds 1 to whatever is on the line, so 1.5 becomes 2.5. The message gives the quantity
    // as a whole number, 2, while the line keeps the half.
    cart.setItemQuantity(QStringLiteral("s"), nullptr, 1.5);
    const auto outcome = processScannedBarcode(QStringLiteral("ABC-1"), &products, index, cart);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.quantity, 2.5);
    EXPECT_EQ(outcome.message, QStringLiteral("✓ Scanned: Sku First (Qty: 2)"));
}

TEST_F(CounterScanTest, OutOfStockGivesTheErrorSoundAndNoLine)
{
    const auto outcome = processScannedBarcode(QStringLiteral("000111"), &products, index, cart);
    EXPECT_EQ(outcome.kind, ScanOutcome::Kind::outOfStock);
    EXPECT_EQ(outcome.sound, ScanOutcome::Sound::error);
    EXPECT_EQ(outcome.message, QStringLiteral("Empty is Out of Stock! (Stock: 0)"));
    EXPECT_TRUE(cart.isEmpty());
    // Half a unit left is still stock, so the scan goes through and puts a full unit on the bill.
    EXPECT_EQ(processScannedBarcode(QStringLiteral("555"), &products, index, cart).kind, ScanOutcome::Kind::added);
}

TEST_F(CounterScanTest, AGoodScanIsSaidBrieflyAndAnEmptyShelfLonger)
{
    struct Case
    {
        const char *code;
        int ms;
    };
    // Messages that confirm an item stay for 1400 ms and the out of stock one for 2000. The half
    // unit in stock counts as a good scan here too.
    for (const Case &c : { Case { "ABC-1", 1400 }, Case { "000111", 2000 }, Case { "555", 1400 } })
        EXPECT_EQ(processScannedBarcode(QString::fromLatin1(c.code), &products, index, cart).durationMs, c.ms)
            << c.code;
}

TEST_F(CounterScanTest, ALineWhoseUnitNoLongerConvertsIsKeptAndSaysWhy)
{
    Product loose = product(QStringLiteral("r"), QStringLiteral("Loose Rice"), 60, 10);
    loose.unit = QStringLiteral("kg");
    loose.barcode = QStringLiteral("777");
    // The line takes its unit, kg, from the product as it is now. The edited copy below has the
    // same id, so a scan finds this line and not a new one.
    ASSERT_TRUE(cart.addOrUpdateItem(loose, 1));
    // The product was edited to sell in pieces while its kg line was on the bill.
    Product packed = loose;
    packed.unit = QStringLiteral("pcs");
    const QList<Product> reloaded { packed };
    // The list the scan is given and the index must belong together, so the reloaded list gets its
    // own.
    const ProductCodeIndex reindexed(reloaded);
    const QString why = QStringLiteral("Cannot add Loose Rice: its unit \"kg\" does not convert to \"pcs\".");

    const ScanOutcome scanned = processScannedBarcode(QStringLiteral("777"), &reloaded, reindexed, cart);
    EXPECT_EQ(scanned.sound, ScanOutcome::Sound::error);
    EXPECT_EQ(scanned.message, why);
    ProductBatchSearchEntry row;
    row.product = packed;
    row.quantity = 10;
    row.rate = 60;
    // Picking the product from the batch search must be refused with the same words as scanning
    // it, whichever way the item comes in.
    EXPECT_EQ(selectBatchSearchEntry(row, cart).refusal, why);
    // Two refusals later the line is as it was: one line, in kg, with quantity 1.
    ASSERT_EQ(cart.size(), 1);
    EXPECT_EQ(cart.lines().at(0).item.unit, QStringLiteral("kg"));
    EXPECT_DOUBLE_EQ(cart.lines().at(0).item.quantity, 1);
}

TEST_F(CounterScanTest, UnknownCodeOffersQuickAddAndUnloadedListDropsIt)
{
    // The blanks are cut off but the capitals stay, so the code offered for a new product is the
    // one on its label.
    const auto unknown = processScannedBarcode(QStringLiteral("  NEW-42 "), &products, index, cart);
    EXPECT_EQ(unknown.kind, ScanOutcome::Kind::unknown);
    EXPECT_EQ(unknown.code, QStringLiteral("NEW-42"));
    // A null list means the products aren't loaded yet. The scan is dropped without a sound even
    // though the index knows ABC-1, since without the list there is no product to add.
    const auto dropped = processScannedBarcode(QStringLiteral("ABC-1"), nullptr, index, cart);
    EXPECT_EQ(dropped.kind, ScanOutcome::Kind::ignored);
    EXPECT_EQ(dropped.sound, ScanOutcome::Sound::none);
}

namespace {

// Each trimmed, lower-cased barcode or SKU to the first product in list order that has it,
// as a plain walk over the list finds them.
QHash<QString, int> firstWithEachCode(const QList<Product> &products)
{
    QHash<QString, int> first;
    for (qsizetype i = 0; i < products.size(); ++i)
        for (const std::optional<QString> *field : { &products.at(i).barcode, &products.at(i).sku }) {
            // An absent field is treated like an empty one, and neither may become a key.
            // Otherwise a blank scan would find the first product without a code.
            const QString key = *field ? (*field)->trimmed().toLower() : QString();
            // contains keeps the earlier product, because insert would replace its position with
            // the later one.
            if (!key.isEmpty() && !first.contains(key))
                first.insert(key, int(i));
        }
    return first;
}

} // namespace

TEST(ProductCodeIndexTest, FindsWhatAPlainWalkFindsInALargeList)
{
    // Codes shared by several products, padded, in either case, a SKU that is another's
    // barcode, empty and blank codes, and products without any.
    QList<Product> products;
    QStringList asked { QString(), QStringLiteral("   "), QStringLiteral("nothing"), QStringLiteral("8901") };
    for (int i = 0; i < 6000; ++i) {
        Product p = product(QStringLiteral("p%1").arg(i), QStringLiteral("Item %1").arg(i), 10, 1);
        // From item 4000 on the barcodes repeat: item 4001 has the code of item 1, and the search
        // must answer 1.
        if (i % 7 != 0)
            p.barcode = QStringLiteral("8901%1").arg(i % 4000, 6, 10, QLatin1Char('0'));
        if (i % 5 == 0)
            p.sku = QStringLiteral(" Sku-%1 ").arg(i % 900);
        // Replaces the SKU with the barcode of the item three places on. Item 22 gets 8901000025
        // this way and comes before item 25, which has it as barcode, so the answer must be 22.
        if (i % 11 == 0)
            p.sku = QStringLiteral("8901%1").arg((i + 3) % 4000, 6, 10, QLatin1Char('0'));
        // Present but empty, unlike the items that have no barcode at all.
        if (i % 13 == 0)
            p.barcode = QString();
        products.append(p);
        // Many of these exist nowhere, such as barcodes numbered 4000 and up, so the misses are
        // compared as well. SKUs are asked for in capitals, and in small letters with a blank in
        // front.
        asked << QStringLiteral("8901%1").arg(i, 6, 10, QLatin1Char('0')) << QStringLiteral("SKU-%1").arg(i)
              << QStringLiteral(" sku-%1").arg(i);
    }
    const ProductCodeIndex index(products);
    const QHash<QString, int> first = firstWithEachCode(products);
    for (const QString &code : asked)
        ASSERT_EQ(index.find(code), first.value(code.trimmed().toLower(), -1)) << code.toStdString();
}

TEST(ProductCodeIndexTest, KeepsTheListItWasBuiltFrom)
{
    QList<Product> products { product(QStringLiteral("a"), QStringLiteral("A"), 10, 1),
        product(QStringLiteral("b"), QStringLiteral("B"), 10, 1) };
    products[0].barcode = QStringLiteral("111");
    products[1].sku = QStringLiteral("222");
    const ProductCodeIndex index(products);
    // The caller's list changes afterwards: the index still answers for the list it read.
    products[1].sku = QStringLiteral("333");
    // Item B is now first in the caller's list, but the index must go on answering 1 for it, its
    // position when the index was built.
    products.removeFirst();
    EXPECT_EQ(index.find(QStringLiteral("111")), 0);
    EXPECT_EQ(index.find(QStringLiteral("222")), 1);
    EXPECT_EQ(index.find(QStringLiteral("333")), -1);
    EXPECT_EQ(ProductCodeIndex().find(QStringLiteral("111")), -1);
}

TEST(ProductIdIndexTest, TheFirstProductOfAnIdWinsInALargeList)
{
    QList<Product> products;
    // 5000 products share 3000 ids, so p0 to p1999 occur twice. p1 stands at 1 and at 3001, and
    // the answer must be 1.
    for (int i = 0; i < 5000; ++i)
        products.append(product(QStringLiteral("p%1").arg(i % 3000), QStringLiteral("Item %1").arg(i), 10, 1));
    products.append(product(QString(), QStringLiteral("No id"), 10, 1));
    const ProductIdIndex index(products);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(index.find(QStringLiteral("p%1").arg(i)), i);
    // An empty id is a key like any other here, unlike an empty code in ProductCodeIndex, and
    // finds the product added last, at 5000.
    EXPECT_EQ(index.find(QString()), 5000);
    EXPECT_EQ(index.find(QStringLiteral("P1")), -1); // ids are matched exactly
    EXPECT_EQ(index.find(QStringLiteral("p3000")), -1);
    EXPECT_EQ(ProductIdIndex().find(QStringLiteral("p1")), -1);
}

TEST(QuickAddTest, ProductFromTheForm)
{
    QuickAddInput input;
    input.code = QStringLiteral("new-42");
    input.name = QStringLiteral("  Kaju 250g ");
    input.sellingPrice = QStringLiteral("240");
    // Left empty, the quantity becomes a stock of 1, while a typed 3 is taken as it is further
    // down.
    input.quantity = QString();
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    const Product p = quickAddProductFor(input, QStringLiteral("id1"), now);
    EXPECT_EQ(p.name, QStringLiteral("Kaju 250g"));
    // The form has one code field, and its value goes into both the SKU and the barcode, so either
    // kind of search finds the product afterwards.
    EXPECT_EQ(p.sku, std::optional<QString>(QStringLiteral("new-42")));
    EXPECT_EQ(p.barcode, std::optional<QString>(QStringLiteral("new-42")));
    EXPECT_DOUBLE_EQ(p.purchasePrice, 240.0); // no cost typed: the selling price
    EXPECT_DOUBLE_EQ(p.currentStock, 1.0);
    EXPECT_EQ(p.unit, QStringLiteral("pcs"));
    EXPECT_FALSE(p.category);
    input.purchasePrice = QStringLiteral("200");
    input.quantity = QStringLiteral("3");
    EXPECT_DOUBLE_EQ(quickAddProductFor(input, QStringLiteral("id1"), now).purchasePrice, 200.0);
    EXPECT_DOUBLE_EQ(quickAddQuantity(input), 3.0);
}

TEST(QuickAddTest, Validation)
{
    QuickAddInput input;
    input.sellingPrice = QStringLiteral("-5");
    auto errors = validateQuickAdd(input);
    EXPECT_EQ(errors.name, QStringLiteral("Please enter product name"));
    EXPECT_EQ(errors.sellingPrice, QStringLiteral("Valid price"));
    input.name = QStringLiteral("Kaju");
    input.sellingPrice = QStringLiteral(" 12.5 ");
    // The quantity was never set and passes, since an empty one has a default. The price may have
    // blanks around it.
    EXPECT_TRUE(validateQuickAdd(input).ok());
    input.sellingPrice = QStringLiteral("abc");
    EXPECT_FALSE(validateQuickAdd(input).ok());
    input.sellingPrice = QStringLiteral("10");
    // A typed zero is an error, although an empty quantity is accepted.
    input.quantity = QStringLiteral("0");
    EXPECT_EQ(validateQuickAdd(input).quantity, QStringLiteral("Valid qty"));
}
