// The bill review state over a backend double: start values, matching passes and their
// order, supplier matching while typing, and the bulk actions with their messages.
#include "smart_review_fixture.h"
#include "support/test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The one code fills both barcode and SKU, so a test can have a line match on either field.
// Leaving it out keeps both unset, and the product can then be matched by name alone.
Product catalogueProduct(const QString &id, const QString &name, const std::optional<QString> &code = std::nullopt)
{
    Product p;
    p.id = id;
    p.name = name;
    p.barcode = code;
    p.sku = code;
    return p;
}

// The type matters as much as the name: the supplier tests put a customer and a vendor side by
// side and expect the vendor. GSTIN and phone stay unset unless given.
Contact party(const QString &id, const QString &name, ContactType type, const std::optional<QString> &gstin = {},
    const std::optional<QString> &phone = {})
{
    Contact c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.gstin = gstin;
    c.phone = phone;
    return c;
}

// Each test gets its own backend double and drives a real SmartReviewState against it. The backend
// handed out stays tied to the double, so flags and lists changed on it after a state is built
// still affect that state's next read.
class SmartReviewStateTest : public PlatformTest
{
protected:
    // Waits for the opening matching pass, so a test starts from settled matches. Tests that need
    // to act while a pass is still running build the state themselves and skip this helper.
    std::unique_ptr<SmartReviewState> make(SmartReviewInput input)
    {
        auto state = std::make_unique<SmartReviewState>(std::move(input), fake.backend());
        settle(*state);
        return state;
    }
    // A void member because ASSERT macros can leave only a function that returns nothing. A failed
    // ASSERT ends this one call, and the caller's loop goes on to its next case.
    void saysWhyWithoutCodes();
    // For bills with lines alone: header metadata and chosen supplier stay unset, which is also
    // the start that leaves the ledger switch off.
    std::unique_ptr<SmartReviewState> make(QList<SmartExtractedItem> lines)
    {
        SmartReviewInput input;
        input.items = std::move(lines);
        return make(std::move(input));
    }

    // As a fixture member it outlives the states, which the tests hold in local variables.
    FakeReviewBackend fake;
};

} // namespace

TEST_F(SmartReviewStateTest, StartsFromTheHeaderThenTheChosenSupplier)
{
    SmartReviewInput input;
    input.items = { reviewLine(QStringLiteral("A"), 1, 10, 18, true), reviewLine(QStringLiteral("B"), 1, 10) };
    DocxInvoiceMetadata header;
    // The header names a different supplier from the chosen contact but gives no GSTIN or phone.
    // That separates the two rules: the header wins where it has a value, and the contact fills
    // what is left.
    header.supplierName = QStringLiteral("Header Traders");
    header.billNumber = QStringLiteral("INV-9");
    header.billDate = QDateTime(QDate(2025, 3, 5), QTime(14, 7));
    input.metadata = header;
    input.supplier = party(QStringLiteral("v1"), QStringLiteral("Chosen"), ContactType::vendor,
        QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("98200 00000"));
    const auto state = make(std::move(input));
    EXPECT_EQ(state->supplierName(), QStringLiteral("Header Traders"));
    EXPECT_EQ(state->supplierGstin(), QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(state->supplierPhone(), QStringLiteral("98200 00000"));
    EXPECT_EQ(state->billNumber(), QStringLiteral("INV-9"));
    EXPECT_EQ(state->billDate(), QDateTime(QDate(2025, 3, 5), QTime(14, 7)));
    EXPECT_TRUE(state->allTaxInclusive());
    // On because the bill starts with a supplier; the next test shows the opposite start with
    // neither supplier nor name.
    EXPECT_TRUE(state->recordInKhata());
    EXPECT_EQ(state->paidText(), QStringLiteral("0"));
    EXPECT_EQ(state->paymentMode(), QStringLiteral("credit"));
    ASSERT_TRUE(state->matchedSupplier());
    EXPECT_EQ(state->matchedSupplier()->id, QStringLiteral("v1")); // the chosen one, whatever is saved
}

TEST_F(SmartReviewStateTest, WithoutSupplierOrNameTheBillIsNotForTheLedger)
{
    const auto state = make(QList<SmartExtractedItem> {});
    EXPECT_FALSE(state->recordInKhata());
    EXPECT_TRUE(state->allTaxInclusive()); // no lines
    EXPECT_TRUE(state->supplierName().isEmpty());
}

// Passes can finish out of order, so a result may be applied only if no newer pass has started.
// Without that rule the stale "old" product would overwrite "new" here.
TEST_F(SmartReviewStateTest, APassThatFinishesAfterANewerOneLeavesNothing)
{
    fake.holdNextProducts = true;
    SmartExtractedItem rice = reviewLine(QStringLiteral("Rice"), 1, 10);
    auto state = std::make_unique<SmartReviewState>(SmartReviewInput { { rice }, {}, {} }, fake.backend());
    // The first pass waits for the catalogue; an edit starts a second one that answers
    // at once with the newer catalogue.
    fake.catalogue = { catalogueProduct(QStringLiteral("new"), QStringLiteral("Rice")) };
    // The line is put back unchanged, since the replacement itself is enough to start another
    // pass. Only the next product read was held, so this pass is answered straight away.
    state->replaceItem(0, rice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->matchOf(rice.id).has_value(); }, 5000));
    // Answers the first pass last, with a product that would also match Rice by name. A different
    // id is what makes a wrong overwrite visible.
    fake.release({ catalogueProduct(QStringLiteral("old"), QStringLiteral("Rice")) });
    settle(*state);
    // Keeps the event loop running a little longer, so a late continuation of the first pass would
    // have its chance to do damage before the check.
    QTest::qWait(20);
    ASSERT_TRUE(state->matchOf(rice.id));
    EXPECT_EQ(state->matchOf(rice.id)->id, QStringLiteral("new"));
}

// The held pass began with three lines and ends with two. Its results must be tied to the lines
// that still exist, or the dal would be counted as a restock although it has left the bill.
TEST_F(SmartReviewStateTest, ALineRemovedDuringAPassIsNotCountedAsMatched)
{
    fake.holdNextProducts = true;
    SmartExtractedItem rice = reviewLine(QStringLiteral("Rice"), 1, 10);
    SmartExtractedItem dal = reviewLine(QStringLiteral("Dal"), 1, 10);
    SmartExtractedItem ghee = reviewLine(QStringLiteral("Ghee"), 1, 10);
    auto state = std::make_unique<SmartReviewState>(SmartReviewInput { { rice, dal, ghee }, {}, {} }, fake.backend());
    // Makes sure the pass has really reached the catalogue read; removing the line earlier would
    // not test a removal in the middle of a pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.heldProducts != nullptr; }, 5000));
    const QList<Product> catalogue { catalogueProduct(QStringLiteral("p-rice"), QStringLiteral("Rice")),
        catalogueProduct(QStringLiteral("p-dal"), QStringLiteral("Dal")) };
    // Reads that are not held return the same products as the held one, so the expected result
    // does not depend on which pass delivers it.
    fake.catalogue = catalogue;
    // The pass waits for the catalogue while the dal line goes.
    state->removeItem(1);
    fake.release(catalogue);
    settle(*state);
    QTest::qWait(20);
    EXPECT_EQ(state->items().size(), 2);
    EXPECT_FALSE(state->matchOf(dal.id));
    EXPECT_EQ(state->matchedProducts().size(), 1); // "1 to Restock"
    // Positions are those after the removal: rice is 0 and ghee has moved from 2 to 1.
    EXPECT_EQ(state->newLinesWithoutCode(), QList<qsizetype> { 1 }); // the ghee: "1 New Items"
}

// A failed read is not the same as an empty catalogue. Treating it as empty would turn known
// products into new ones, so the earlier match must survive.
TEST_F(SmartReviewStateTest, AFailedCatalogueReadKeepsTheEarlierMatches)
{
    fake.catalogue = { catalogueProduct(QStringLiteral("p1"), QStringLiteral("Rice")) };
    const SmartExtractedItem rice = reviewLine(QStringLiteral("Rice"), 1, 10);
    auto state = make(QList<SmartExtractedItem> { rice });
    ASSERT_TRUE(state->matchOf(rice.id));
    fake.failProducts = true;
    awaited(state->loadCatalogAndMatch().future());
    ASSERT_TRUE(state->matchOf(rice.id));
    EXPECT_EQ(state->matchOf(rice.id)->id, QStringLiteral("p1"));
}

TEST_F(SmartReviewStateTest, TypingTheSupplierMatchesVendorsOnly)
{
    fake.parties = { party(QStringLiteral("c1"), QStringLiteral("Naya Traders"), ContactType::customer),
        party(QStringLiteral("v1"), QStringLiteral("Gupta Wholesale"), ContactType::vendor,
            QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("98200 11111")) };
    auto state = make(QList<SmartExtractedItem> { reviewLine(QStringLiteral("A"), 1, 10) });
    state->setSupplierName(QStringLiteral("Naya Traders"));
    EXPECT_FALSE(state->matchedSupplier()); // a customer of that name is not the supplier
    // Spaces and lower case are put in on purpose: the GSTIN has to be normalised before it is
    // compared. The match is found by GSTIN even though the typed name still belongs to a
    // customer.
    state->setSupplierGstin(QStringLiteral(" 27aapfu0939f1zv "));
    ASSERT_TRUE(state->matchedSupplier());
    EXPECT_EQ(state->matchedSupplier()->id, QStringLiteral("v1"));
    // The phone was empty, so the matched vendor supplies it.
    EXPECT_EQ(state->supplierPhone(), QStringLiteral("98200 11111"));
    // A typed phone is never replaced.
    state->setSupplierPhone(QStringLiteral("90000 00000"));
    // The same GSTIN in its clean form runs the matching again with the phone already typed, which
    // is when an overwrite could happen.
    state->setSupplierGstin(QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(state->supplierPhone(), QStringLiteral("90000 00000"));
    // Name and GSTIN can each lead to a match, so both are cleared before expecting none.
    state->setSupplierName({});
    state->setSupplierGstin({});
    EXPECT_FALSE(state->matchedSupplier());
}

TEST_F(SmartReviewStateTest, MarginReportsTheLinesItChanged)
{
    // Three kinds of purchase price: a real one, zero and missing. A margin needs a price above
    // zero to work on, so only the first line changes and the message counts 1.
    QList<SmartExtractedItem> lines = { reviewLine(QStringLiteral("A"), 1, 45.5), reviewLine(QStringLiteral("B"), 1, 0),
        reviewLine(QStringLiteral("C"), 1, std::nullopt) };
    auto state = make(lines);
    // Attached after the state has settled, so it records just the messages of the actions below.
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    state->applyBulkMargin(20.7);
    ASSERT_EQ(messages.size(), 1);
    const auto said = messages.at(0).at(0).value<SmartReviewMessage>();
    // The text cuts 20.7 down to 20, while the price uses the full figure: 45.5 × 1.207 = 54.9185,
    // rounded to 54.92. With 20% it would have been 54.60.
    EXPECT_EQ(said.text, QStringLiteral("✓ Updated selling price (+20%) on 1 item"));
    EXPECT_EQ(said.tone, SmartReviewMessage::Tone::green);
    EXPECT_EQ(said.durationMs, 2000);
    EXPECT_DOUBLE_EQ(*state->items().at(0).sellingPrice, 54.92);
    // An action that changes no line still reports, with a count of 0.
    state->applySellAtMrp();
    EXPECT_EQ(
        messages.at(1).at(0).value<SmartReviewMessage>().text, QStringLiteral("✓ Set Selling Price = MRP on 0 items"));
}

// One paid text before the tax mode switch and the text expected after it, for a bill whose total
// falls from 1180 to 1000.
struct ModeCase
{
    const char *name;
    const char *paid;
    const char *paidAfter;
};

class TaxModeSwitchTest : public SmartReviewStateTest, public ::testing::WithParamInterface<ModeCase>
{
};

// Ten at 100 with 18% on top make 1180; once the rate includes the tax the total is 1000. A paid
// amount equal to the old total follows to the new one, and "1,180" counts as equal because the
// grouping comma is read as part of the number. Part payments, zero and unreadable text stay
// exactly as typed.
TEST_P(TaxModeSwitchTest, AFullyPaidBillStaysFullyPaid)
{
    auto state = make(QList<SmartExtractedItem> { reviewLine(QStringLiteral("A"), 10, 100, 18, false) });
    ASSERT_DOUBLE_EQ(state->totalBill(), 1180);
    state->setPaidText(q(GetParam().paid));
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    state->setAllTaxInclusive(true);
    EXPECT_DOUBLE_EQ(state->totalBill(), 1000);
    EXPECT_EQ(state->paidText(), q(GetParam().paidAfter));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).value<SmartReviewMessage>().text,
        QStringLiteral("✓ 1 item set to: With GST (Tax Included in rate)"));
}

INSTANTIATE_TEST_SUITE_P(Paid, TaxModeSwitchTest,
    ::testing::Values(ModeCase { "FullyPaid", "1180", "1000" }, ModeCase { "GroupedFullyPaid", "1,180", "1000" },
        ModeCase { "PartPaid", "500", "500" }, ModeCase { "Unpaid", "0", "0" },
        ModeCase { "Unreadable", "abc", "abc" }),
    CaseNamed {});

// The line is the same as in the switch test above, where "1180" becomes "1000". Here the header
// carries its own total, so a change of mode gives no reason to touch what was typed.
TEST_F(SmartReviewStateTest, APrintedTotalKeepsThePaidTextWhenTheModeChanges)
{
    SmartReviewInput input;
    input.items = { reviewLine(QStringLiteral("A"), 10, 100, 18, false) };
    DocxInvoiceMetadata header;
    header.totalAmount = 1180;
    input.metadata = header;
    auto state = make(std::move(input));
    state->setPaidText(QStringLiteral("1180"));
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    state->setAllTaxInclusive(false); // already exclusive: the message still shows
    state->setAllTaxInclusive(true);
    EXPECT_EQ(state->paidText(), QStringLiteral("1180"));
    ASSERT_EQ(messages.size(), 2);
    const auto exclusive = messages.at(0).at(0).value<SmartReviewMessage>();
    EXPECT_EQ(exclusive.text, QStringLiteral("✓ 1 item set to: Without GST (Tax Extra on base rate)"));
    EXPECT_EQ(exclusive.tone, SmartReviewMessage::Tone::blue);
}

// The counterpart of the single-line wording, "1 item set to", checked in the tests above.
TEST_F(SmartReviewStateTest, TheModeMessageSaysAllOnlyForSeveralLines)
{
    auto state = make(QList<SmartExtractedItem> {
        reviewLine(QStringLiteral("A"), 1, 100, 18, false), reviewLine(QStringLiteral("B"), 1, 50, 5, false) });
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    state->setAllTaxInclusive(true);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).value<SmartReviewMessage>().text,
        QStringLiteral("✓ All 2 items set to: With GST (Tax Included in rate)"));
}

// New codes must not collide with codes already on the bill or in the catalogue, so both go into
// the avoid list. Catalogue codes are trimmed first, while the bill's code is passed as it stands,
// trailing space included.
TEST_F(SmartReviewStateTest, MissingCodesAvoidTheBillsAndTheCataloguesCodes)
{
    fake.catalogue = { catalogueProduct(QStringLiteral("p1"), QStringLiteral("Stored"), QStringLiteral(" 8900001 ")) };
    fake.codesToGive = { QStringLiteral("8000000000017"), QStringLiteral("8000000000024") };
    SmartExtractedItem coded = reviewLine(QStringLiteral("Coded"), 1, 10);
    coded.barcode = QStringLiteral("X-1 ");
    SmartExtractedItem emptyBarcode = reviewLine(QStringLiteral("Empty"), 1, 10);
    // An empty barcode counts as missing, just like an unset one. The line then gets one code for
    // both fields, so its old SKU is replaced.
    emptyBarcode.barcode = QStringLiteral("");
    emptyBarcode.sku = QStringLiteral("OLD-SKU");
    auto state = make(QList<SmartExtractedItem> { reviewLine(QStringLiteral("None"), 1, 10), coded, emptyBarcode });
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    awaited(state->autoGenerateMissingBarcodes().future());
    // Three lines, one of them already coded, so two codes are asked for. They are handed out in
    // line order, skipping the coded line.
    EXPECT_EQ(fake.lastCodeCount, 2);
    EXPECT_TRUE(fake.lastAvoid.contains(QStringLiteral("X-1 ")));
    EXPECT_TRUE(fake.lastAvoid.contains(QStringLiteral("8900001")));
    EXPECT_EQ(state->items().at(0).barcode, QStringLiteral("8000000000017"));
    EXPECT_EQ(state->items().at(0).sku, QStringLiteral("8000000000017"));
    EXPECT_EQ(state->items().at(1).barcode, QStringLiteral("X-1 "));
    EXPECT_EQ(state->items().at(2).barcode, QStringLiteral("8000000000024"));
    EXPECT_EQ(state->items().at(2).sku, QStringLiteral("8000000000024"));
    ASSERT_EQ(messages.size(), 1);
    const auto said = messages.at(0).at(0).value<SmartReviewMessage>();
    EXPECT_EQ(said.text, QStringLiteral("⚡ Auto-generated 2 unique barcode(s)!"));
    EXPECT_EQ(said.tone, SmartReviewMessage::Tone::blue);
}

// The numbering returns one code for two lines. The first line takes it, and the second keeps both
// fields unset rather than receiving an empty or repeated code.
TEST_F(SmartReviewStateTest, LinesLeftWithoutACodeStayAsTheyWere)
{
    fake.codesToGive = { QStringLiteral("8000000000017") };
    auto state = make(
        QList<SmartExtractedItem> { reviewLine(QStringLiteral("A"), 1, 10), reviewLine(QStringLiteral("B"), 1, 10) });
    awaited(state->autoGenerateMissingBarcodes().future());
    EXPECT_EQ(state->items().at(0).barcode, QStringLiteral("8000000000017"));
    EXPECT_FALSE(state->items().at(1).barcode);
    EXPECT_FALSE(state->items().at(1).sku);
}

TEST_F(SmartReviewStateTest, AFailedCodeRunChangesNothingAndSaysNothing)
{
    auto state = make(QList<SmartExtractedItem> { reviewLine(QStringLiteral("A"), 1, 10) });
    // The catalogue read comes before the numbering, because its codes belong in the avoid list.
    // When it fails the run stops there, which the zero code calls confirm.
    fake.failProducts = true;
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    awaited(state->autoGenerateMissingBarcodes().future());
    EXPECT_FALSE(state->items().at(0).barcode);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(fake.codeCalls, 0);
}

// A save goes either to the stock intake or to the purchase ledger, never to both. The counters
// add up over the two saves, so intakes staying at 1 after the second shows that it posted a
// purchase alone.
TEST_F(SmartReviewStateTest, EverySaveIsExactlyOnePosting)
{
    fake.codesToGive = { QStringLiteral("8000000000017"), QStringLiteral("8000000000024") };
    auto state = make(QList<SmartExtractedItem> { reviewLine(QStringLiteral("A"), 1, 10) });
    EXPECT_TRUE(awaited(state->confirmAndSave().future()));
    EXPECT_EQ(fake.intakes, 1);
    EXPECT_EQ(fake.purchases, 0);
    state->setSupplierName(QStringLiteral("Naya Traders"));
    state->setRecordInKhata(true);
    EXPECT_TRUE(awaited(state->confirmAndSave().future()));
    EXPECT_EQ(fake.intakes, 1);
    EXPECT_EQ(fake.purchases, 1);
}

// The state is destroyed while its pass is still waiting on the catalogue. The answer must not
// resume work on the destroyed object; the wait gives such a resumption time to show itself.
TEST_F(SmartReviewStateTest, ClosingTheReviewDuringAPassDropsThatPass)
{
    fake.holdNextProducts = true;
    auto state = std::make_unique<SmartReviewState>(
        SmartReviewInput { { reviewLine(QStringLiteral("Rice"), 1, 10) }, {}, {} }, fake.backend());
    state.reset();
    // The catalogue answers after the review has closed: nothing is resumed.
    fake.release({ catalogueProduct(QStringLiteral("p1"), QStringLiteral("Rice")) });
    QTest::qWait(50);
    EXPECT_EQ(fake.purchases + fake.intakes, 0);
}

TEST_F(SmartReviewStateTest, NoCodeForANewLineStopsTheSaveWithAReason)
{
    // The numbering gives nothing, however it says so: neither posting happens, the save
    // ends and says why in red.
    for (const auto way : { FakeReviewBackend::NoCodes::emptyList, FakeReviewBackend::NoCodes::cancelledAtOnce,
             FakeReviewBackend::NoCodes::cancelledLater }) {
        SCOPED_TRACE(static_cast<int>(way));
        fake.noCodes = way;
        // The helper expects exactly one numbering call, so the count from the previous way has to
        // be cleared.
        fake.codeCalls = 0;
        saysWhyWithoutCodes();
    }
    // The bulk action gives no line a code and says nothing.
    fake.noCodes = FakeReviewBackend::NoCodes::cancelledLater;
    auto state = make(QList<SmartExtractedItem> { reviewLine(QStringLiteral("A"), 1, 10) });
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    // Coming back from this wait matters too: a numbering cancelled later must end the action, not
    // leave it pending.
    awaited(state->autoGenerateMissingBarcodes().future());
    EXPECT_FALSE(state->items().at(0).barcode);
}

// Builds a new state for each call, so no message or code carries over between the ways of
// failing. The line matches no product and has no code, which forces the save to ask for one
// before it can post.
void SmartReviewStateTest::saysWhyWithoutCodes()
{
    auto state = make(QList<SmartExtractedItem> { reviewLine(QStringLiteral("A"), 1, 10) });
    QSignalSpy messages(state.get(), &SmartReviewState::message);
    // The failure arrives as a finished future holding false, with the reason sent separately as a
    // message.
    EXPECT_FALSE(awaited(state->confirmAndSave().future()));
    EXPECT_EQ(fake.codeCalls, 1);
    EXPECT_EQ(fake.purchases + fake.intakes, 0);
    ASSERT_EQ(messages.size(), 1);
    const auto said = messages.at(0).at(0).value<SmartReviewMessage>();
    EXPECT_TRUE(said.text.startsWith(QStringLiteral("Error saving items: "))) << said.text.toStdString();
    EXPECT_EQ(said.tone, SmartReviewMessage::Tone::red);
    // The saving flag has to drop on the failure path as well.
    EXPECT_FALSE(state->isSaving());
    EXPECT_FALSE(state->items().at(0).barcode);
}

// The views redraw rows, counts and totals only when the lines revision moves: every
// change of a line or of its match must move it, and the header's fields never.
TEST_F(SmartReviewStateTest, TheLinesRevisionMovesWithEveryLineChangeAndOnlyThen)
{
    // The action gets the backend too, so a step can change what the next read or numbering
    // returns before it acts on the state.
    struct Step
    {
        const char *name;
        bool movesLines;
        std::function<void(SmartReviewState &, FakeReviewBackend &)> apply;
    };
    const QList<Step> steps {
        { "supplier name", false, [](SmartReviewState &s, FakeReviewBackend &) { s.setSupplierName(q("Asha")); } },
        { "supplier gstin", false,
            [](SmartReviewState &s, FakeReviewBackend &) { s.setSupplierGstin(q("27AAPFU0939F1ZV")); } },
        { "paid amount", false, [](SmartReviewState &s, FakeReviewBackend &) { s.setPaidText(q("100")); } },
        { "payment mode", false, [](SmartReviewState &s, FakeReviewBackend &) { s.setPaymentMode(q("cash")); } },
        { "record switch", false, [](SmartReviewState &s, FakeReviewBackend &) { s.setRecordInKhata(false); } },
        { "the same catalogue read again", false,
            [](SmartReviewState &s, FakeReviewBackend &) { awaited(s.loadCatalogAndMatch().future()); } },
        { "a line replaced", true,
            [](SmartReviewState &s, FakeReviewBackend &) {
                // Edits a copy that keeps the line's id; oil's price goes from 120 to 99, so the
                // replacement is a real change.
                SmartExtractedItem line = s.items().at(1);
                line.purchasePrice = 99;
                s.replaceItem(1, line);
                settle(s);
            } },
        { "a line added", true,
            [](SmartReviewState &s, FakeReviewBackend &) {
                s.addItem(reviewLine(q("Ghee"), 1, 500));
                settle(s);
            } },
        { "a line removed", true, [](SmartReviewState &s, FakeReviewBackend &) { s.removeItem(0); } },
        { "margin", true, [](SmartReviewState &s, FakeReviewBackend &) { s.applyBulkMargin(10); } },
        { "sell at MRP", true, [](SmartReviewState &s, FakeReviewBackend &) { s.applySellAtMrp(); } },
        { "bill-wide tax mode", true, [](SmartReviewState &s, FakeReviewBackend &) { s.setAllTaxInclusive(true); } },
        { "codes generated", true,
            [](SmartReviewState &s, FakeReviewBackend &f) {
                // Only the oil lacks a code, as rice already has 8901; the second code is spare.
                f.codesToGive = { q("2000001"), q("2000002") };
                awaited(s.autoGenerateMissingBarcodes().future());
            } },
        { "a new match in the catalogue", true,
            [](SmartReviewState &s, FakeReviewBackend &f) {
                // Oil had no product until now, so this read changes a match without changing any
                // line's own fields. That alone must move the revision.
                f.catalogue.append(catalogueProduct(q("p2"), q("Oil")));
                awaited(s.loadCatalogAndMatch().future());
            } },
        { "a save that gives new products their codes", true,
            [](SmartReviewState &s, FakeReviewBackend &f) {
                f.codesToGive = { q("2000001"), q("2000002") };
                // Sends the save to the stock intake, so the step needs no supplier.
                s.setRecordInKhata(false);
                EXPECT_TRUE(awaited(s.confirmAndSave().future()));
            } },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Each step starts from a clean backend, otherwise codes or products added by an earlier
        // step would leak in. The previous state is already gone by then, as it lives inside the
        // loop body.
        fake = FakeReviewBackend {};
        fake.catalogue = { catalogueProduct(q("p1"), q("Rice"), q("8901")) };
        SmartExtractedItem rice = reviewLine(q("Rice"), 5, 40);
        rice.barcode = q("8901");
        // Selling at MRP needs an MRP to copy, so both lines get one.
        rice.mrp = 50;
        SmartExtractedItem oil = reviewLine(q("Oil"), 2, 120);
        oil.mrp = 150;
        std::unique_ptr<SmartReviewState> state = make({ rice, oil });
        // Confirms the opening pass is done before the revision is noted; a match arriving later
        // would move it and be blamed on the step.
        ASSERT_TRUE(state->matchOf(rice.id));
        const quint64 before = state->linesRevision();
        step.apply(*state, fake);
        // Lets any matching started by the step finish, so a late move of the revision is caught
        // for the steps that must not cause one.
        settle(*state);
        if (step.movesLines)
            EXPECT_NE(state->linesRevision(), before);
        else
            EXPECT_EQ(state->linesRevision(), before);
    }
}

// Supplier matching must run again after every vendor read, not just while typing. The name
// differs in case from the saved one, and the customer listed first has the same name, so the
// match must ignore case and pass over the customer.
TEST_F(SmartReviewStateTest, SupplierMatchingFollowsVendorsReadAfterTheNameWasTyped)
{
    std::unique_ptr<SmartReviewState> state = make({ reviewLine(q("Rice"), 1, 10) });
    state->setSupplierName(q("asha traders"));
    EXPECT_FALSE(state->matchedSupplier());
    fake.parties = { party(q("c1"), q("Asha Traders"), ContactType::customer),
        party(q("v1"), q("Asha Traders"), ContactType::vendor, std::nullopt, q("9876500000")) };
    awaited(state->loadCatalogAndMatch().future());
    ASSERT_TRUE(state->matchedSupplier());
    EXPECT_EQ(state->matchedSupplier()->id, q("v1"));
    EXPECT_EQ(state->supplierPhone(), q("9876500000"));
    // Vendors read again without that one: the bill no longer belongs to it.
    fake.parties = { party(q("v2"), q("Other Traders"), ContactType::vendor) };
    awaited(state->loadCatalogAndMatch().future());
    EXPECT_FALSE(state->matchedSupplier());
}
