// The answers on GST, statutory limits, goods movement, UPI, overheads, leaks, discounts
// and the payment split, over a small real database under a standing clock (15 March
// 2026, noon unless a case moves it). Each group of answers has one table of cases.
#include "answer_cases.h"

#include "features/assistant/services/answers/tax_and_money_answers.h"

namespace tarvello {
namespace {

using test::scanOf;
using test::ScriptedAdvisor;
using test::utf8;
using Handler = AiQueryResult (*)(const AiHandlerContext &);
using Books = test::AnswerCaseTest;

// Adds nothing to the base; it gives these tests a suite name of their own and a parent for the
// per-language tests further down. The seeds reach the books, clock and row helpers through the
// reference they are handed. values, labels, details and list are called from lambdas that capture
// nothing, so they must stay callable without a fixture instance.
class TaxAnswersTest : public test::AnswerCaseTest
{
};

// ---- GST rates, HSN and input credit -------------------------------------------------------

TEST_F(TaxAnswersTest, GstRateHsnAndInputCreditEdges)
{
    // A case holds its name, the seed for the books (nullptr leaves them empty), the handler, the
    // checks, and optionally the question and the timeframe. Several cases reuse ids such as p0,
    // rename a table away or install an advisor, so the table only holds if run gives each case
    // its own books, clock and advisor. A state left behind would break a later case, not the one
    // that caused it.
    run({
        { "an empty catalogue is fully mapped", nullptr, &detail::_executeHsnSacCodeRateValidator,
            [](const AiQueryResult &card) {
                // With no rows the share is 0 of 0, which has no value of its own. The card
                // settles it as 100%, so a new shop is not told that its catalogue is unmapped.
                EXPECT_EQ(card.headline, utf8("100% Catalog HSN Mapped • Rule 46: HSN Required on Tax Invoices"));
                // ASSERT and not EXPECT, because the next lines index into the rows. It leaves
                // only this lambda, which is enough to keep those reads from running past the end.
                ASSERT_EQ(card.breakdownItems.size(), 4);
                EXPECT_EQ(card.breakdownItems[0].value, QStringLiteral("100% Ready"));
                // The first row was checked just above and is the one that moves with the
                // catalogue, so mid(1) compares the remaining three.
                EXPECT_EQ(values(card).mid(1),
                    list({ "Match Digits to Your Turnover", "Use a Standard Slab Only", "100% Compliant Templates" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
            } },
        { "only an HSN code of four characters after trimming is mapped; a barcode never counts",
            [](Books &t) {
                // Five characters as stored but two once trimmed. A length test on the raw text
                // would let this row through and raise the count to 3 of 5.
                t.product(QStringLiteral("short"), QStringLiteral("  12 "));
                // A null code beside a seven-digit barcode. If the barcode stood in for a missing
                // code, this row would be counted.
                t.product(QStringLiteral("barcode-only"), QVariant(), QStringLiteral("8901234"));
                // An empty text is a different stored value from the null above, and both have to
                // come out as unmapped.
                t.product(QStringLiteral("empty"), QStringLiteral(""), QStringLiteral("8901235"));
                // Tab and newline are trimmed as well as spaces, which leaves the four characters
                // 1006, just long enough to count.
                t.product(QStringLiteral("tabbed"), QStringLiteral("\t1006\n"));
                // Every row counts, whoever owns it.
                t.product(QStringLiteral("other"), QStringLiteral("0713"), {}, 0, 0, 0.0, QStringLiteral("owner-b"));
            },
            &detail::_executeHsnSacCodeRateValidator,
            [](const AiQueryResult &card) {
                // Five rows, of which tabbed (1006) and other (0713) are mapped: 2 / 5 = 40%. The
                // other owner's row is in both numbers; without it the card would read 1 of 4, or
                // 25%.
                EXPECT_EQ(card.breakdownItems[0].value, QStringLiteral("40% Coverage (2/5)"));
                EXPECT_EQ(card.headline, utf8("40% Catalog HSN Mapped • Rule 46: HSN Required on Tax Invoices"));
            } },
        { "three of eight round half away from zero",
            [](Books &t) {
                // The first three rows get a six-digit code and the other five a null one, so
                // codes longer than four characters are shown to count too.
                for (int i = 0; i < 8; ++i)
                    t.product(QStringLiteral("p%1").arg(i), i < 3 ? QVariant(QStringLiteral("100630")) : QVariant());
            },
            &detail::_executeHsnSacCodeRateValidator,
            [](const AiQueryResult &card) {
                // 3 / 8 is 37.5%, shown as 38%. Cutting off the fraction would show 37%, so the
                // share must be rounded before it becomes a whole number.
                EXPECT_EQ(card.breakdownItems[0].value, QStringLiteral("38% Coverage (3/8)"));
            } },
        { "an unreadable catalogue counts as empty",
            [](Books &t) { t.books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO gone")); },
            &detail::_executeHsnSacCodeRateValidator,
            [](const AiQueryResult &card) { EXPECT_EQ(card.breakdownItems[0].value, QStringLiteral("100% Ready")); } },
        { "rows are tried in order: oil before mobile", nullptr, &detail::_executeHsnGstRateFinder,
            [](const AiQueryResult &card) {
                // The question holds both "oil" and "mobile", so two rows of the rate table could
                // answer. The first match wins, which makes the order of that table part of its
                // behaviour: moving the mobile row above the oil row changes this answer.
                EXPECT_EQ(card.headline, utf8("5% GST (2.5% CGST + 2.5% SGST) • HSN: 1515 / 1512"));
                // The description is put together from the matched row's name, a colon and its
                // note, so it shows which row was taken as surely as the headline does.
                EXPECT_EQ(card.description,
                    QStringLiteral("Edible Oils & Fats: Applicable to mustard, refined sunflower, soybean, and "
                                   "groundnut cooking oils."));
            },
            "mustard oil for mobile shop" },
        { "sandal is no dal", nullptr, &detail::_executeHsnGstRateFinder,
            [](const AiQueryResult &card) {
                // "sandal" ends in "dal", so a plain substring search would return the grains row.
                // The hotel case does the same with "tel". In both the keyword sits at the end of
                // a longer word, so together they pin down that a match has to start where a word
                // starts.
                EXPECT_EQ(card.headline, QStringLiteral("18% • HSN: 9983"));
                EXPECT_EQ(card.description, QStringLiteral("General MSME Goods: Standard B2B tax slab."));
            },
            "gst rate on sandal" },
        { "hotel is no tel", nullptr, &detail::_executeHsnGstRateFinder,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, QStringLiteral("18% • HSN: 9983")); },
            "hotel supplies ka gst" },
        { "dal as a word takes the grains row", nullptr, &detail::_executeHsnGstRateFinder,
            [](const AiQueryResult &card) {
                // The capital letter and the comma straight after "Dal" must not hinder the match:
                // case is ignored and punctuation ends a word.
                EXPECT_EQ(card.headline, QStringLiteral("0% Loose / 5% Pre-packaged • HSN: 1006 / 0713"));
            },
            "Dal, rice ka rate?" },
        { "a plural still matches its word", nullptr, &detail::_executeHsnGstRateFinder,
            [](const AiQueryResult &card) {
                // The end of a word is looser than its start: "shoes" still finds the footwear
                // row. Tightening the match to the exact word would lose such questions to the
                // general 18% row.
                EXPECT_EQ(card.headline, utf8("5% (<₹1,000) / 12% (>₹1,000) • HSN: 6403"));
            },
            "tax on shoes" },
        { "paints take the peak slab", nullptr, &detail::_executeHsnGstRateFinder,
            [](const AiQueryResult &card) {
                // "paints" is the whole question, so the keyword is found at the very start and
                // end of the text, again in the plural.
                EXPECT_EQ(card.headline, QStringLiteral("28% GST (14% CGST + 14% SGST) • HSN: 2523 / 3208"));
            },
            "paints" },
        { "no keyword gives the general row; 25 products show 10 SKUs",
            [](Books &t) {
                // More rows than the card will count, with null codes, so the number shown below
                // cannot come from matching HSN codes.
                for (int i = 0; i < 25; ++i)
                    t.product(QStringLiteral("p%1").arg(i), QVariant());
            },
            &detail::_executeHsnGstRateFinder,
            [](const AiQueryResult &card) {
                // None of the keywords occurs in the question, so the general row answers. It is
                // the same fallback that the sandal and hotel questions reach.
                EXPECT_EQ(card.headline, QStringLiteral("18% • HSN: 9983"));
                EXPECT_EQ(labels(card),
                    list({ "1. Applicable GST Slab", "2. Recommended HSN Code", "3. Store Catalog Matches" }));
                // 25 products are in the books, yet the card says 10. The number is held to ten
                // and is not the size of the catalogue.
                EXPECT_EQ(values(card), list({ "18%", "9983", "10 SKUs" }));
                EXPECT_EQ(card.breakdownItems[2].detail, QStringLiteral("10 items recorded in active store inventory"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/add"));
            },
            "what is the gst slab" },
        { "no purchase tax and no stock: zero credit, net equals output",
            [](Books &t) {
                // The arguments after the id are the bill date, total, status, payment method,
                // discount and tax, then optionally the owner and the customer's name. An empty {}
                // leaves the method out. Here the tax of 1,800 is the figure under test, not the
                // total.
                t.sale(QStringLiteral("s"), t.today(), 11800, QStringLiteral("paid"), {}, 0, 1800);
                // Carries 9,000 of tax so that a slip is plain: if either this bill or the draft
                // below counted, the output tax would read ₹10,800 in place of ₹1,800.
                t.sale(QStringLiteral("x"), t.today(), 11800, QStringLiteral("cancelled"), {}, 0, 9000);
                t.sale(QStringLiteral("d"), t.today(), 11800, QStringLiteral("draft"), {}, 0, 9000);
                // The product exists but has no units: 0 × 100 × 18% = 0. The stock estimate that
                // replaces missing purchase tax therefore also comes to nothing, which is the only
                // way to reach the zero-credit headline with a product on file.
                t.product(QStringLiteral("empty-shelf"), QVariant(), {}, 0, 100, 18.0);
            },
            &detail::_executeItcMaximizer,
            [](const AiQueryResult &card) {
                // A credit of zero has a headline of its own that asks for purchase bills, where
                // the other cases show an amount and an offset share.
                EXPECT_EQ(card.headline, utf8("Zero ITC Claimed • Record Purchase Bills"));
                // The rows run from output tax to input credit to net payable: 1,800 - 0 = 1,800.
                // The last row is advice and holds no amount.
                EXPECT_EQ(values(card), list({ "₹1,800", "₹0", "₹1,800", "Check Before 11th" }));
                EXPECT_EQ(card.description,
                    utf8("Offsetting purchase ITC against sales liability leaves ₹1,800 net "
                         "cash payable."));
            } },
        { "input above output: nothing payable, fully offset",
            [](Books &t) {
                // Output tax of 180 is set below the input tax of 500 that follows, so the plain
                // difference would be -320.
                t.sale(QStringLiteral("s"), t.today(), 1180, QStringLiteral("paid"), {}, 0, 180);
                // The number given to a purchase is its tax, not its total. As this tax is above
                // zero, the stock estimate is not used.
                t.purchase(QStringLiteral("p"), 500);
                // A cancelled purchase gives no credit.
                t.purchase(QStringLiteral("gone"), 9000, QStringLiteral("Cancelled"));
            },
            &detail::_executeItcMaximizer,
            [](const AiQueryResult &card) {
                // 500 / 180 would be about 278%, so the offset share is held to 100% while the
                // credit itself is shown whole. Had the cancelled purchase counted, the amount
                // would be ₹9,500; its capital C shows that the status is compared without regard
                // to case.
                EXPECT_EQ(card.headline, utf8("Claimable ITC: ₹500 (100% Offset)"));
                // The net payable stops at ₹0 and does not turn into a refund of 320.
                EXPECT_EQ(values(card).mid(0, 3), list({ "₹180", "₹500", "₹0" }));
            } },
        { "without purchase tax the stock estimates the credit, a missing rate counting 18%",
            [](Books &t) {
                // Output tax of 500 is chosen larger than the estimated credit, so that the offset
                // share is a real fraction and not the 100% limit.
                t.sale(QStringLiteral("s"), t.today(), 5000, QStringLiteral("paid"), {}, 0, 500);
                // 10 units × 100 × 5% = 50 of estimated credit.
                t.product(QStringLiteral("rated"), QVariant(), {}, 10, 100, 5.0);
                // A null rate is read as 18%, giving 10 × 100 × 18% = 180. It is not the same as a
                // stored rate of zero, and reading it as zero would leave the credit at 50.
                t.product(QStringLiteral("unrated"), QVariant(), {}, 10, 100, QVariant());
                // Would add 10 × 100 × 28% = 280 if it counted. The estimate keeps to the
                // account's own stock, unlike the HSN coverage above, which takes in rows of any
                // owner.
                t.product(QStringLiteral("theirs"), QVariant(), {}, 10, 100, 28.0, QStringLiteral("owner-b"));
            },
            &detail::_executeItcMaximizer,
            [](const AiQueryResult &card) {
                // 50 + 180 of 500.
                EXPECT_EQ(card.headline, utf8("Claimable ITC: ₹230 (46% Offset)"));
                // What is left of the output tax after the estimate: 500 - 230.
                EXPECT_EQ(card.breakdownItems[2].value, utf8("₹270"));
            } },
        { "an unreadable purchase book falls back on the stock estimate",
            [](Books &t) {
                // Renaming the table makes its query fail while the rest of the books stay
                // readable. The handler takes this failure as no purchase tax and goes on, whereas
                // a failure on products or invoices is thrown, as the next test shows.
                t.books.sql().exec(QStringLiteral("ALTER TABLE purchases RENAME TO gone"));
                // 10 × 100 × 5% = 50 of credit. No sale is booked, so the output tax is zero and
                // 50 / 0 has no value; the card shows the offset as 100% in that case.
                t.product(QStringLiteral("rated"), QVariant(), {}, 10, 100, 5.0);
            },
            &detail::_executeItcMaximizer,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, utf8("Claimable ITC: ₹50 (100% Offset)")); } },
        { "six flagged invoices: four rows, the count in the text, amber",
            [](Books &) { PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(scanOf(10, 6))); },
            &detail::_executeGstAudit,
            [](const AiQueryResult &card) {
                // Colours are written alpha first, so the leading FF is full opacity. Amber goes
                // with a scan that found something, green with one that did not.
                EXPECT_EQ(card.color, 0xFFF59E0Bu);
                // The score is the share of scanned invoices that were not flagged: ten scanned,
                // six flagged, (10 - 6) / 10 = 40%.
                EXPECT_EQ(card.headline, QStringLiteral("Compliance Score: 40%"));
                // The text has the full count of six, while the list below stops at four. Counting
                // the rows instead of the findings would understate the problem.
                EXPECT_EQ(card.description, QStringLiteral("6 invoices need attention before filing."));
                ASSERT_EQ(card.breakdownItems.size(), 4);
                EXPECT_EQ(labels(card).mid(0, 2), list({ "INV-1 • Mehta Traders", "INV-2 • Walk-in Customer" }));
                // One invoice with two findings takes a single row, with the findings joined by a
                // bar, so the four-row limit counts invoices and not findings.
                EXPECT_EQ(card.breakdownItems[0].detail,
                    utf8("Product \"Rice\" has missing HSN code. | Zero tax recorded on invoice > ₹1,000 (Verify if "
                         "items are GST-exempt)."));
                // These amounts have no thousands separator, unlike those on the other cards, such
                // as ₹1,800. Changing over to a shared money format would alter this text.
                EXPECT_EQ(values(card), list({ "₹1235", "₹1236", "₹1237", "₹1238" }));
                EXPECT_EQ(card.actions[0].label, QStringLiteral("GST Tax Reports"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/reports"));
            } },
        { "nothing scanned: green and ready",
            [](Books &) { PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(scanOf(0, 0))); },
            &detail::_executeGstAudit,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.color, 0xFF10B981u);
                // Nothing scanned again means a share of nothing, and it reads as 100%, so the
                // division by the number of scanned invoices has to be guarded.
                EXPECT_EQ(card.headline, QStringLiteral("Compliance Score: 100%"));
                EXPECT_EQ(card.description,
                    QStringLiteral("All 0 invoices scanned. Zero anomalies found, ready for clean filing."));
                // With no findings the list is not left empty: two summary rows take the place of
                // the invoice rows.
                EXPECT_EQ(labels(card), list({ "HSN & Tax Verification", "B2B Thresholds & GSTIN" }));
                EXPECT_EQ(values(card), list({ "100% Pass", "Verified" }));
            } },
        { "with no advisor running the card claims no scan", nullptr, &detail::_executeGstAudit,
            [](const AiQueryResult &card) {
                // A missing advisor must not look like a clean scan. An empty scan gives 100% and
                // two rows, as above; with no advisor there are no rows at all and no score to
                // mistake for a result.
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.headline, QStringLiteral("Not available yet"));
            } },
        { "buyer credit guidance is fixed", nullptr, &detail::_executeCustomerGstInputClaimMismatchPreventer,
            [](const AiQueryResult &card) {
                // Seeded with nothing, this card still claims full compliance: its text is
                // guidance and is not measured from the books.
                EXPECT_EQ(card.headline, QStringLiteral("100% Rule 46 Compliant • Zero GSTR-2B Buyer ITC Rejections"));
                EXPECT_EQ(values(card),
                    list({ "100% CBIC Compliant", "State Code Aligned", "HSN Schedule Matched",
                        "40% Faster Payment Settlement" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/invoices"));
            } },
        { "GSTIN guidance is fixed", nullptr, &detail::_executeB2bCustomerGstValidationCheck,
            [](const AiQueryResult &card) {
                // The parts add up to the 15 characters of a GSTIN: 2 + 10 + 1 + 1 + 1.
                EXPECT_EQ(card.breakdownItems[0].detail,
                    QStringLiteral("Format: 2 Digits State + 10 Digits PAN + 1 Entity + 1 \"Z\" + 1 Checksum"));
                EXPECT_EQ(card.actions[0].label, QStringLiteral("Customer Directory"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/customers"));
            } },
    });
}

// The counterpart of the fallback cases above. These two answers swallow neither a failed read of
// products nor one of invoices: the exception goes through the handler to its caller, so that no
// card is built on figures that were never read.
TEST_F(TaxAnswersTest, RateFinderAndCreditReachTheCallerWhenTheirBooksCannotBeRead)
{
    books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO gone"));
    // The default question has no rate keyword, yet the call fails all the same, because the card
    // also counts the catalogue for its third row.
    EXPECT_ANY_THROW(ask(&detail::_executeHsnGstRateFinder));
    // No purchases are booked, so the credit has to be estimated from stock, and that estimate
    // reads the table that was just renamed.
    EXPECT_ANY_THROW(ask(&detail::_executeItcMaximizer));
    // Products gets its name back first, for two reasons: "gone" must be free before invoices can
    // take it, and the next failure must come from the invoices alone. Both statements have to run
    // for the check below to hold.
    books.sql().exec(QStringLiteral("ALTER TABLE gone RENAME TO products; ALTER TABLE invoices RENAME TO gone"));
    EXPECT_ANY_THROW(ask(&detail::_executeItcMaximizer));
}

// ---- Turnover against the statutory limits -------------------------------------------------

TEST_F(TaxAnswersTest, TurnoverAndStatutoryLimitEdges)
{
    // Builds a seed that moves the clock to noon on a given day. The inner lambda copies the three
    // numbers, because it is run after this call has returned and references to them would dangle.
    const auto at = [](int year, int month, int day) {
        return [=](Books &t) { t.clock->set(QDateTime(QDate(year, month, day), QTime(12, 0))); };
    };
    // Builds a seed with one bill of the given total, dated today, for the cases in which only the
    // size of the turnover matters. The total is copied for the same reason as above.
    const auto turnoverOf
        = [](double total) { return [=](Books &t) { t.sale(QStringLiteral("big"), t.today(), total); }; };
    // Each limit is tried at its exact value, since that is where "reached" and "exceeded" part.
    // The figures used are 4,000,000 for goods, 2,000,000 for services and 15,000,000 for the
    // composition scheme.
    run({
        { "15 February 2026 falls in FY 2025-26, both ends of the year included",
            [&](Books &t) {
                // The financial year starts on 1 April, so a day from January to March belongs to
                // the year that began the April before: 15 February 2026 gives 1 April 2025 to 31
                // March 2026. The result of at is itself a seed, hence the second pair of
                // brackets.
                at(2026, 2, 15)(t);
                t.sale(QStringLiteral("first"), QStringLiteral("2025-04-01T00:00:00.000"), 100);
                // Dated six weeks after the clock set above, and still counted. The range ends
                // with the financial year and not with the present moment.
                t.sale(QStringLiteral("last"), QStringLiteral("2026-03-31T23:59:59.000"), 200);
                // One second before the year opens; the bill below is dated one second after the
                // last one that counts. With 5,000 on each, a boundary that slips turns ₹300 into
                // ₹5,300.
                t.sale(QStringLiteral("before"), QStringLiteral("2025-03-31T23:59:59.000"), 5000);
                t.sale(QStringLiteral("after"), QStringLiteral("2026-04-01T00:00:00.000"), 5000);
            },
            &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                // The year in the label is worked out from the clock, so it would show a wrong
                // start of the year even if the sums came out right.
                EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Current FY Turnover (FY 2025-26)"));
                EXPECT_EQ(card.breakdownItems[0].detail, QStringLiteral("2 Valid Invoices Generated"));
                EXPECT_EQ(card.headline, utf8("₹300 FY Turnover"));
                // Headroom is the goods limit less the turnover: 4,000,000 - 300 = 3,999,700.
                EXPECT_EQ(card.description,
                    utf8("Turnover is well within exempt boundaries. You have ₹3,999,700 headroom before mandatory "
                         "GST registration."));
                EXPECT_EQ(card.actions[0].label, QStringLiteral("GST & Tax Settings"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/profile/edit"));
            } },
        { "1 April 2026 opens FY 2026-27", at(2026, 4, 1), &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                // The first day of the new year already belongs to it. Together with the February
                // case this fixes the switch between 31 March and 1 April.
                EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Current FY Turnover (FY 2026-27)"));
            } },
        { "exactly 4,000,000 crosses the goods limit in the tracker", turnoverOf(4'000'000),
            &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                // Reaching the goods limit counts as crossing it, so the comparison has to include
                // equality.
                EXPECT_EQ(card.breakdownItems[1].detail, utf8("⚠️ Exceeded! Mandatory GST Registration Required"));
                EXPECT_EQ(card.breakdownItems[1].value, QStringLiteral("100.0%"));
                // The description turns to the alert on the same condition as the row; the two
                // must not drift apart.
                EXPECT_EQ(card.description,
                    utf8("Alert: Your annual turnover exceeds the ₹40 Lakh threshold. Mandatory GST registration "
                         "required under Sec 22 CGST Act."));
            } },
        { "exactly 4,000,000 crosses it in the cushion card", turnoverOf(4'000'000),
            &detail::_executeTurnoverThresholdGstCompositionAlert,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("₹40 Lakh Limit Crossed • Mandatory GST Registration Required"));
                // The third value is what remains to the composition ceiling: 15,000,000 -
                // 4,000,000 = 11,000,000. Crossing the goods limit does not touch that cushion.
                EXPECT_EQ(values(card),
                    list({ "₹4,000,000", "Threshold Crossed (Mandatory)", "₹11,000,000 Cushion",
                        "Proactive Early Warning Active" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/reports"));
            } },
        { "exactly 2,000,000 crosses the services limit", turnoverOf(2'000'000),
            &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                // The services limit is half the goods limit, so at this turnover one row has
                // crossed while its neighbour still shows 2,000,000 / 4,000,000 = 50.0% and the
                // other half remaining.
                EXPECT_EQ(card.breakdownItems[2].detail, utf8("⚠️ Exceeded! Mandatory GST for Services Required"));
                EXPECT_EQ(card.breakdownItems[1].detail, utf8("Safe • 50.0% Utilized (₹2,000,000 Remaining)"));
            } },
        { "exactly 15,000,000 is still eligible in the tracker", turnoverOf(15'000'000),
            &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                // For the composition ceiling the tracker does not count equality as crossing, the
                // opposite of its goods and services rows. The case below adds one rupee and gets
                // the other answer.
                EXPECT_EQ(card.breakdownItems[3].detail, utf8("Eligible • 1% Flat Rate Scheme Available"));
                EXPECT_EQ(card.breakdownItems[3].value, QStringLiteral("100.0%"));
            } },
        { "above 15,000,000 the tracker says switch", turnoverOf(15'000'001),
            &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.breakdownItems[3].detail, utf8("Exceeded • Switch to Regular GST"));
            } },
        { "exactly 15,000,000 has exceeded in the cushion card", turnoverOf(15'000'000),
            &detail::_executeTurnoverThresholdGstCompositionAlert,
            [](const AiQueryResult &card) {
                // At exactly 15,000,000 this card already says exceeded, while the tracker still
                // says eligible. The two handlers differ at this one figure, and a comparison
                // shared between them would break one of the two cases.
                EXPECT_EQ(card.breakdownItems[2].value, QStringLiteral("Limit Exceeded"));
            } },
        { "3,000,000 in the tracker", turnoverOf(3'000'000), &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                // 3,000,000 is 75% of the goods limit and 20% of the composition ceiling. Of the
                // services limit it is 150%, which is shown as 100.0% because the shares are held
                // to that.
                EXPECT_EQ(values(card), list({ "₹3,000,000", "75.0%", "100.0%", "20.0%" }));
            } },
        { "3,000,000 in the cushion card", turnoverOf(3'000'000), &detail::_executeTurnoverThresholdGstCompositionAlert,
            [](const AiQueryResult &card) {
                // 4,000,000 - 3,000,000, written out once in the headline and once in the row
                // below.
                EXPECT_EQ(card.headline, utf8("₹1,000,000 buffer remaining before ₹40L GST threshold"));
                EXPECT_EQ(card.breakdownItems[1].value, utf8("₹1,000,000 Remaining"));
            } },
        { "a cancelled bill, a draft and another account's bill count in no turnover",
            [](Books &t) {
                // The one bill that counts is small. Each of the three after it is above the goods
                // limit by itself, so letting in even one would change the headline from a buffer
                // to a crossed limit.
                t.sale(QStringLiteral("kept"), t.today(), 1000);
                t.sale(QStringLiteral("x"), t.today(), 5'000'000, QStringLiteral("Cancelled"));
                t.sale(QStringLiteral("d"), t.today(), 5'000'000, QStringLiteral("draft"));
                t.sale(QStringLiteral("o"), t.today(), 5'000'000, QStringLiteral("paid"), {}, 0, 0,
                    QStringLiteral("owner-b"));
            },
            &detail::_executeTurnoverThresholdGstCompositionAlert,
            [](const AiQueryResult &card) {
                // Only the 1,000 is left, which also gives the buffer below: 4,000,000 - 1,000 =
                // 3,999,000.
                EXPECT_EQ(card.breakdownItems[0].value, utf8("₹1,000"));
                EXPECT_EQ(card.headline, utf8("₹3,999,000 buffer remaining before ₹40L GST threshold"));
            } },
        { "the cushion card counts by bill date, not by when the row was made",
            [](Books &t) {
                // The bill date lies in the financial year before the clock's.
                t.sale(QStringLiteral("old"), QStringLiteral("2025-03-20T10:00:00.000"), 700);
                // Moves the creation time into the current year, which the bill date is not. It
                // has to follow the sale, as there is no row to change before it, and needs no
                // WHERE because the bill is the only one. A query on created_at would show ₹700
                // here.
                t.books.sql().exec(QStringLiteral("UPDATE invoices SET created_at = '2026-03-01T10:00:00.000'"));
            },
            &detail::_executeTurnoverThresholdGstCompositionAlert,
            [](const AiQueryResult &card) { EXPECT_EQ(card.breakdownItems[0].value, utf8("₹0")); } },
        { "the same cancelled bill counts not in the tracker",
            [](Books &t) { t.sale(QStringLiteral("x"), t.today(), 5'000'000, QStringLiteral("cancelled")); },
            &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) {
                // The tracker is checked on its own because the cushion card is a separate
                // handler; a status filter in one says nothing about the other.
                EXPECT_EQ(card.headline, utf8("₹0 FY Turnover"));
                EXPECT_EQ(card.breakdownItems[0].detail, QStringLiteral("0 Valid Invoices Generated"));
            } },
        { "no invoices: nothing of the composition ceiling used", nullptr, &detail::_executeCompositeSchemeTaxAudit,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("0.0% Ceiling Consumed (₹0 Tax Accrued)"));
                EXPECT_EQ(card.breakdownItems[1].detail, utf8("0.0% of ₹1.5 Cr ceiling consumed"));
                // The ceiling is a fixed figure and stays at 15,000,000 however much is sold;
                // turnover and tax both start from zero.
                EXPECT_EQ(values(card), list({ "₹15,000,000", "₹0", "₹0", "Issue \"Bill of Supply\" Only" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/invoices"));
            } },
        { "20,000,000 is held to 100.0% with 1% tax", turnoverOf(20'000'000), &detail::_executeCompositeSchemeTaxAudit,
            [](const AiQueryResult &card) {
                // 20,000,000 / 15,000,000 would be 133.3%, so the share is held to 100.0%. The tax
                // is not held back with it: 1% of the full 20,000,000 is 200,000, not 1% of the
                // ceiling, which would be 150,000.
                EXPECT_EQ(card.headline, utf8("100.0% Ceiling Consumed (₹200,000 Tax Accrued)"));
                EXPECT_EQ(card.breakdownItems[2].value, utf8("₹200,000"));
            } },
        { "last December counts in the tracker",
            [](Books &t) { t.sale(QStringLiteral("dec"), QStringLiteral("2025-12-10T10:00:00.000"), 900); },
            &detail::_executeTurnoverTaxThresholdTracker,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, utf8("₹900 FY Turnover")); } },
        { "last December counts in the composition audit too, which follows the financial year",
            [](Books &t) {
                // December 2025 is in another calendar year than the March 2026 clock but in the
                // same financial year. Counting from 1 January would give ₹0.
                t.sale(QStringLiteral("dec"), QStringLiteral("2025-12-10T10:00:00.000"), 900);
                // Lies in the financial year before, so a sum without a lower date bound would
                // show ₹5,900 and not ₹900.
                t.sale(QStringLiteral("march-before"), QStringLiteral("2025-03-10T10:00:00.000"), 5000);
            },
            &detail::_executeCompositeSchemeTaxAudit,
            [](const AiQueryResult &card) { EXPECT_EQ(card.breakdownItems[1].value, utf8("₹900")); } },
        { "an unreadable invoice book counts as no turnover in the cushion card",
            [](Books &t) { t.books.sql().exec(QStringLiteral("ALTER TABLE invoices RENAME TO gone")); },
            &detail::_executeTurnoverThresholdGstCompositionAlert,
            [](const AiQueryResult &card) { EXPECT_EQ(card.breakdownItems[0].value, utf8("₹0")); } },
        { "and in the composition audit",
            [](Books &t) { t.books.sql().exec(QStringLiteral("ALTER TABLE invoices RENAME TO gone")); },
            &detail::_executeCompositeSchemeTaxAudit,
            [](const AiQueryResult &card) { EXPECT_EQ(card.breakdownItems[1].value, utf8("₹0")); } },
        { "purchase TDS guidance opens the supplier list", nullptr, &detail::_executeTdsTcsSection194QAudit,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.actions[0].label, QStringLiteral("Suppliers Directory"));
                // The query part of the target picks the vendors tab of the contacts page. Without
                // it the same route would not say which list is meant.
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/contacts?tab=vendors"));
                // Part of a fixed text, with Indian digit grouping and a space after the sign.
                // Amounts worked out from the books are grouped in threes, as in ₹3,000,000, so
                // the two styles must not be mixed up in the expected texts.
                EXPECT_EQ(card.breakdownItems[0].value, utf8("₹ 50,00,000 Annual Cap"));
            } },
        { "cash receipt guidance opens a new bill", nullptr, &detail::_executeB2cCashTransactionLimitSection269ST,
            [](const AiQueryResult &card) {
                // The highest amount still allowed, one rupee below the 2,00,000 that the card's
                // description names as forbidden.
                EXPECT_EQ(card.headline, utf8("Max ₹1,99,999 Cash/Day • 100% Section 271DA Penalty Shield"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/add"));
            } },
    });
}

// The tracker is strict where its two neighbours are lenient: with the same table gone, the
// cushion card and the composition audit show ₹0. Moving all three to one query helper would have
// to keep that difference.
TEST_F(TaxAnswersTest, TrackerReachesTheCallerWhenItsBooksCannotBeRead)
{
    books.sql().exec(QStringLiteral("ALTER TABLE invoices RENAME TO gone"));
    EXPECT_ANY_THROW(ask(&detail::_executeTurnoverTaxThresholdTracker));
}

// ---- Goods movement, settlement and UPI ----------------------------------------------------

TEST_F(TaxAnswersTest, GoodsMovementSettlementAndUpiEdges)
{
    run({
        { "seven qualifying bills show the five newest",
            [](Books &t) {
                // The dates run from 1 to 7 March and the totals from 60,000 to 60,006, so both
                // give away which bill a row came from. The date pattern has a fixed leading zero
                // and so works only while i + 1 is a single digit.
                for (int i = 0; i < 7; ++i)
                    t.sale(QStringLiteral("b%1").arg(i), QStringLiteral("2026-03-0%1T10:00:00.000").arg(i + 1),
                        60000 + i, QStringLiteral("paid"), {}, 0, 0, QStringLiteral("owner-a"),
                        QStringLiteral("Sharma"));
            },
            &detail::_executeEWayBillEligibility,
            [](const AiQueryResult &card) {
                // The headline counts the rows taken, five, and not the seven bills that qualify.
                // Its wording, "Recent Invoices", goes with that.
                EXPECT_EQ(card.headline, utf8("5 Recent Invoices Exceed ₹50,000 Threshold"));
                // Newest first, so b1 and b0 are the two that fall away. The label joins the
                // invoice number and the customer's name.
                EXPECT_EQ(labels(card),
                    list({ "INV-b6 • Sharma", "INV-b5 • Sharma", "INV-b4 • Sharma", "INV-b3 • Sharma",
                        "INV-b2 • Sharma" }));
                // 60,000 + 6 belongs to b6, the newest bill, which shows that the row's amount and
                // its label come from the same invoice.
                EXPECT_EQ(card.breakdownItems[0].detail, utf8("Bill Total: ₹60,006 • Transporter Part-A required"));
                EXPECT_EQ(card.breakdownItems[0].value, utf8("E-Way Required 🚛"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance"));
            } },
        { "exactly 50,000 qualifies, 49,999.99 and a cancelled bill never; a walk-in is a customer",
            [](Books &t) {
                // The limit includes equality: a bill of exactly 50,000 needs the e-way bill, and
                // the next one, a hundredth of a rupee less, does not.
                t.sale(QStringLiteral("at"), t.today(), 50000);
                t.sale(QStringLiteral("under"), t.today("11:00:00"), 49999.99);
                // Far above the limit, so only its status can keep it out; the bill after it is
                // kept out only by its owner.
                t.sale(QStringLiteral("gone"), t.today("11:30:00"), 900000, QStringLiteral("cancelled"));
                t.sale(QStringLiteral("theirs"), t.today("11:40:00"), 900000, QStringLiteral("paid"), {}, 0, 0,
                    QStringLiteral("owner-b"));
            },
            &detail::_executeEWayBillEligibility,
            [](const AiQueryResult &card) {
                // With a single bill both the noun and the verb change: "Invoice Exceeds" and not
                // "Invoices Exceed".
                EXPECT_EQ(card.headline, utf8("1 Recent Invoice Exceeds ₹50,000 Threshold"));
                // The sale was made without a customer's name, and the row fills the gap with the
                // word Customer, so the label does not end after the dot.
                EXPECT_EQ(labels(card), list({ "INV-at • Customer" }));
            } },
        { "no qualifying bill gives the three rules", nullptr, &detail::_executeEWayBillEligibility,
            [](const AiQueryResult &card) {
                // An empty book and a book with only small bills cannot be told apart on this
                // card; both get this headline and the three rule rows in place of invoices.
                EXPECT_EQ(card.headline, utf8("All Recent Invoices Are Below ₹50,000 Threshold ✨"));
                EXPECT_EQ(labels(card),
                    list({ "1. Inter-State Limit", "2. 50km Local Exemption", "3. E-Invoicing Mandate" }));
                EXPECT_EQ(values(card), list({ "₹50,000 Limit", "Part-A Only", "> ₹5 Cr Turnover" }));
            } },
        { "UPI in any case and within a mixed method counts; card does not",
            [](Books &t) {
                t.sale(QStringLiteral("u1"), t.today(), 4000, QStringLiteral("paid"), QStringLiteral("UPI"));
                t.sale(QStringLiteral("u2"), t.today(), 3000, QStringLiteral("paid"), QStringLiteral("upi"));
                // A mixed method contains UPI without being equal to it, so the match looks inside
                // the text. The bill is counted with its whole total of 3,000, though it is only
                // partly paid and partly in cash.
                t.sale(QStringLiteral("u3"), t.today(), 3000, QStringLiteral("partially_paid"),
                    QStringLiteral("Cash+UPI"));
                // This bill and the cancelled one below carry 8,000 each, so either of them
                // getting in would show ₹18,000.
                t.sale(QStringLiteral("card"), t.today(), 8000, QStringLiteral("paid"), QStringLiteral("Card"));
                t.sale(QStringLiteral("x"), t.today(), 8000, QStringLiteral("cancelled"), QStringLiteral("UPI"));
            },
            &detail::_executeUpiMdrZeroCostAudit,
            [](const AiQueryResult &card) {
                // 4,000 + 3,000 + 3,000 = 10,000.
                EXPECT_EQ(card.headline, utf8("₹10,000 Collected via UPI • ₹0 MDR by Rule"));
                EXPECT_EQ(details(card)[0], QStringLiteral("3 UPI Invoices Recorded"));
                // The saving is 1.8% of what was collected: 10,000 × 0.018 = 180.
                EXPECT_EQ(values(card),
                    list({ "₹10,000", "₹ 0.00 Fee by Rule ✨", "+ ₹180 Saved", "Match Each Credit in Passbook" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance"));
            } },
        { "no UPI sales show the example collections and say so", nullptr, &detail::_executeUpiMdrZeroCostAudit,
            [](const AiQueryResult &card) {
                // With nothing collected the card works from a sample of 34,500 and puts
                // "Example:" in front, so that the shop does not take it for its own income.
                EXPECT_EQ(card.headline, utf8("Example: ₹34,500 Collected via UPI • ₹0 MDR by Rule"));
                // The count stays the true zero even though the amounts are samples. It is the one
                // figure in the card's rows that still speaks of the real books.
                EXPECT_EQ(details(card)[0], QStringLiteral("0 UPI Invoices Recorded"));
                // Both amounts carry the mark, the second because it is derived from the first:
                // 34,500 × 0.018 = 621. The other two rows do not depend on the sample and stay
                // unmarked.
                EXPECT_EQ(values(card),
                    list({ "₹34,500 (example)", "₹ 0.00 Fee by Rule ✨", "+ ₹621 Saved (example)",
                        "Match Each Credit in Passbook" }));
            } },
        { "e-way validity guidance", nullptr, &detail::_executeEWayBillDistanceComplianceCheck,
            [](const AiQueryResult &card) {
                EXPECT_EQ(values(card),
                    list({ "1 Day Validity (Expires at 11:59 PM)", "2 Days Validity", "3 Days Validity",
                        "1 Day per 20 km" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/invoices"));
            } },
        { "job-work guidance", nullptr, &detail::_executeJobWorkChallanAgingMonitor,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.actions[0].label, QStringLiteral("Stock Ledger"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
            } },
        { "bank-holiday guidance", nullptr, &detail::_executeRbiBankHolidaySettlementPlanner,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.breakdownItems[2].value, utf8("₹ 6,500 Buffer Target"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/expenses"));
            } },
    });
}

// Both answers that read invoices must let the failure through. Without that, the e-way card could
// claim that no bill is over the limit and the UPI card could fall back on its sample.
TEST_F(TaxAnswersTest, EWayAndUpiReachTheCallerWhenTheirBooksCannotBeRead)
{
    books.sql().exec(QStringLiteral("ALTER TABLE invoices RENAME TO gone"));
    EXPECT_ANY_THROW(ask(&detail::_executeEWayBillEligibility));
    EXPECT_ANY_THROW(ask(&detail::_executeUpiMdrZeroCostAudit));
    // The control: this card is fixed guidance and reads no invoices, so it must still answer. It
    // shows that the failures above come from the handlers' own queries and not from asking as
    // such.
    EXPECT_NO_THROW(ask(&detail::_executeJobWorkChallanAgingMonitor));
}

// ---- Overheads, leaks, discounts and the payment split -------------------------------------

TEST_F(TaxAnswersTest, OverheadLeakDiscountAndPaymentEdges)
{
    // Builds a seed from a month's expenses and sales, both dated today. A zero adds no row at
    // all, so that spent(23000, 0) leaves the sales book truly empty and reaches the sample
    // revenue.
    const auto spent = [](double expenses, double sales) {
        return [=](Books &t) {
            if (expenses > 0)
                t.books.addExpense(expenses, t.today());
            if (sales > 0)
                t.sale(QStringLiteral("s"), t.today(), sales);
        };
    };
    run({
        { "no expenses and no sales: the sample shop, marked", nullptr, &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) {
                // The sample is 14,200 of expenses against 115,000 of revenue: 14,200 / 115,000 =
                // 12.3%. The daily figure spreads the expenses over 26 days: 14,200 / 26 = 546.
                EXPECT_EQ(card.headline, utf8("Example: 12.3% Overhead Ratio (₹546/day Breakeven)"));
                EXPECT_EQ(details(card)[1], utf8("✅ Healthy Store Benchmark (<18%)"));
                // All four rows are marked, since with empty books each of them comes from the
                // sample. The last is the rest of the ratio: 100 - 12.3 = 87.7.
                EXPECT_EQ(values(card),
                    list({ "₹14,200 (example)", "12.3% (example)", "₹546 / day (example)", "87.7% (example)" }));
                EXPECT_EQ(card.actions[0].label, QStringLiteral("Expense Ledger"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/expenses"));
            } },
        { "real expenses against the sample revenue mark only what the sample touches", spent(23000, 0),
            &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) {
                // 23,000 / 115,000 = 20.0%, and 23,000 / 26 = 885. The headline is marked as a
                // whole as soon as one of its two figures leans on the sample.
                EXPECT_EQ(card.headline, utf8("Example: 20.0% Overhead Ratio (₹885/day Breakeven)"));
                // The expenses and the daily figure come from real entries alone and lose the
                // mark. The ratio and the margin divide by the sample revenue and keep it.
                EXPECT_EQ(values(card), list({ "₹23,000", "20.0% (example)", "₹885 / day", "80.0% (example)" }));
            } },
        { "30,000 against 100,000 warns", spent(30000, 100000), &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) {
                // 30,000 / 26 is 1,153.8, rounded to 1,154. With real figures on both sides the
                // word Example disappears.
                EXPECT_EQ(card.headline, utf8("30.0% Overhead Ratio (₹1,154/day Breakeven)"));
                EXPECT_EQ(details(card)[1], utf8("⚠️ Warning: Exceeds 18% Target"));
                // The margin is always 100 less the ratio shown. The two cases that follow test
                // the limits on that ratio: 200% is held to 95.0%, and 0.001% is raised to 1.0%,
                // which leaves a margin of 99.0%.
                EXPECT_EQ(values(card), list({ "₹30,000", "30.0%", "₹1,154 / day", "70.0%" }));
            } },
        { "200,000 against 100,000 is held to 95.0%", spent(200000, 100000), &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) { EXPECT_EQ(values(card)[1], QStringLiteral("95.0%")); } },
        { "tiny expenses against large sales are held to 1.0%", spent(10, 1000000),
            &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) { EXPECT_EQ(values(card)[3], QStringLiteral("99.0%")); } },
        { "exactly 18.0 is healthy", spent(18000, 100000), &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) { EXPECT_EQ(details(card)[1], utf8("✅ Healthy Store Benchmark (<18%)")); } },
        { "18.01 warns though it shows 18.0", spent(18010, 100000), &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) {
                // The warning compares the unrounded 18.01 with 18, while the row prints one
                // decimal. Comparing the printed figure would call this shop healthy, as in the
                // case before with exactly 18.
                EXPECT_EQ(details(card)[1], utf8("⚠️ Warning: Exceeds 18% Target"));
                EXPECT_EQ(values(card)[1], QStringLiteral("18.0%"));
            } },
        { "rejected expenses and cancelled or other accounts' sales are no part of it",
            [](Books &t) {
                // The last argument is the status. Approved expenses count, and a rejected one
                // does not, however it is capitalised: with the 50,000 below, the first row would
                // read ₹80,000.
                t.books.addExpense(30000, t.today(), {}, QStringLiteral("approved"));
                t.books.addExpense(50000, t.today(), {}, QStringLiteral("Rejected"));
                t.sale(QStringLiteral("s"), t.today(), 100000);
                t.sale(QStringLiteral("x"), t.today(), 100000, QStringLiteral("cancelled"));
                t.sale(QStringLiteral("o"), t.today(), 100000, QStringLiteral("paid"), {}, 0, 0,
                    QStringLiteral("owner-b"));
            },
            &detail::_executeMonthlyOverheadRatio,
            [](const AiQueryResult &card) { EXPECT_EQ(values(card)[0], utf8("₹30,000")); } },
        { "discounts of 10,000 and expenses of 50,000 leak 6,750",
            [](Books &t) {
                // The expenses row of the leak card is 8% of what was spent: 50,000 × 0.08 =
                // 4,000.
                t.books.addExpense(50000, t.today());
                // Rejected, so it must not add its own 8%, which would be 7,920.
                t.books.addExpense(99000, t.today(), {}, QStringLiteral("rejected"));
                // The sixth argument is the discount. Its row takes 15%: 10,000 × 0.15 = 1,500.
                t.sale(QStringLiteral("d"), t.today(), 90000, QStringLiteral("paid"), {}, 10000);
                // The cancelled bill's discount of 50,000 would add another 7,500 if it counted.
                t.sale(QStringLiteral("x"), t.today(), 90000, QStringLiteral("cancelled"), {}, 50000);
            },
            &detail::_executeDailyProfitLeakDetector,
            [](const AiQueryResult &card) {
                // 1,500 + 4,000 + 1,250 = 6,750. The last row's 480 is shown on the card but is
                // not part of this sum.
                EXPECT_EQ(card.headline, utf8("₹6,750 Monthly Leakage Risk Detected"));
                EXPECT_EQ(values(card), list({ "₹1,500", "₹4,000", "₹1,250 (estimate)", "₹480 (estimate)" }));
                EXPECT_EQ(card.color, 0xFFDC2626u);
                ASSERT_EQ(card.actions.size(), 1);
                // The button resolves to the same red as the card, so a change of the card's
                // colour has to reach the action too.
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFFDC2626u);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/expenses"));
            } },
        { "with neither, the estimates stand in the rows and only 1,250 in the risk", nullptr,
            &detail::_executeDailyProfitLeakDetector,
            [](const AiQueryResult &card) {
                // Without discounts or expenses the first two rows show estimates of 2,400 and
                // 1,850, but neither goes into the sum; only the standing 1,250 does. Adding up
                // the visible rows would therefore give a different number from the headline.
                EXPECT_EQ(card.headline, utf8("₹1,250 Monthly Leakage Risk Detected"));
                EXPECT_EQ(values(card),
                    list({ "₹2,400 (estimate)", "₹1,850 (estimate)", "₹1,250 (estimate)", "₹480 (estimate)" }));
                EXPECT_EQ(card.color, 0xFFDC2626u);
            } },
        { "90,000 of sales after 10,000 of discounts is a 10.0% rate",
            [](Books &t) {
                // The totals are what the customer paid after the discount. The rate is measured
                // against the price before it: 10,000 / (90,000 + 10,000) = 10.0%. Dividing by the
                // 90,000 alone would give 11.1%.
                t.sale(QStringLiteral("a"), t.today(), 60000, QStringLiteral("paid"), {}, 10000);
                // Has no discount, but it counts as the second invoice in "1 out of 2" and its
                // total is part of the base of the rate.
                t.sale(QStringLiteral("b"), t.today(), 30000);
                t.sale(QStringLiteral("x"), t.today(), 30000, QStringLiteral("cancelled"), {}, 3000);
                // Yesterday's bill, a day outside the default period of today. It would make the
                // discounts ₹13,000 if it counted, and so would the cancelled one above it.
                t.sale(QStringLiteral("y"), QStringLiteral("2026-03-14T10:00:00.000"), 30000, QStringLiteral("paid"),
                    {}, 3000);
            },
            &detail::_executeDiscountReport,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Today's Total Discount Given"));
                EXPECT_EQ(card.headline, utf8("₹10,000"));
                EXPECT_EQ(card.description, QStringLiteral("1 out of 2 invoices had discounts (10.0% avg)"));
                // The middle value writes "1 bill" in the singular. The rate is 0.0% when the
                // period has no sales, as the next case shows with 500 off a bill of zero, where
                // the formula above would give 100%.
                EXPECT_EQ(values(card), list({ "₹10,000", "1 bill", "10.0%" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance"));
            } },
        { "discounts without sales are a 0.0% rate",
            [](Books &t) { t.sale(QStringLiteral("a"), t.today(), 0, QStringLiteral("paid"), {}, 500); },
            &detail::_executeDiscountReport,
            [](const AiQueryResult &card) { EXPECT_EQ(values(card)[2], QStringLiteral("0.0%")); } },
        { "no discount in the period", nullptr, &detail::_executeDiscountReport,
            [](const AiQueryResult &card) {
                // Without any discount the card has a sentence of its own and does not say "0 out
                // of 0 invoices".
                EXPECT_EQ(card.description, QStringLiteral("No discounts given in this period"));
                EXPECT_EQ(card.headline, utf8("₹0"));
            } },
        { "all time carries no date condition",
            [](Books &t) {
                // Years before the clock, so any date bound at all would lose it.
                t.sale(QStringLiteral("old"), QStringLiteral("2019-01-01T10:00:00.000"), 1000, QStringLiteral("paid"),
                    {}, 100);
            },
            &detail::_executeDiscountReport,
            [](const AiQueryResult &card) {
                // The timeframe comes after the question in a case, so a case that wants one has
                // to spell out the question too, even when it is the default text. The title takes
                // its period from the timeframe.
                EXPECT_EQ(card.title, QStringLiteral("All Time Total Discount Given"));
                EXPECT_EQ(card.headline, utf8("₹100"));
            },
            "question", AiTimeframe::allTime },
        { "Cash and no method form one group, cash another; Rokad is cash and Card online",
            [](Books &t) {
                // Together with the bill below, which has no method, this makes a group of 1,500
                // over two invoices: a missing method is read as "Cash".
                t.sale(QStringLiteral("c1"), t.today(), 1000, QStringLiteral("paid"), QStringLiteral("Cash"));
                t.sale(QStringLiteral("c2"), t.today(), 500, QStringLiteral("paid"));
                // Lower case makes a separate group, because grouping compares the text exactly.
                // Merging the two would give three rows in place of four.
                t.sale(QStringLiteral("c3"), t.today(), 300, QStringLiteral("paid"), QStringLiteral("cash"));
                // Not named cash, but counted with the cash total in the headline, since "Rokad"
                // is recognised as cash.
                t.sale(QStringLiteral("r"), t.today(), 200, QStringLiteral("paid"), QStringLiteral("Rokad Payment"));
                t.sale(QStringLiteral("k"), t.today(), 2000, QStringLiteral("paid"), QStringLiteral("Card"));
                t.sale(QStringLiteral("x"), t.today(), 9000, QStringLiteral("cancelled"), QStringLiteral("Card"));
            },
            &detail::_executePaymentModes,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Today's Payment Split"));
                // Two rows read CASH because the names are put in capitals only for display, after
                // the grouping. The rows are ordered by amount, largest first.
                EXPECT_EQ(labels(card), list({ "CARD", "CASH", "CASH", "ROKAD PAYMENT" }));
                // Shares of the 4,000 total: 50, 37.5, 7.5 and 5 percent. Each is rounded by
                // itself, so the column reads 50, 38, 8 and 5 and adds up to 101.
                EXPECT_EQ(details(card),
                    list({ "1 invoice (50% share)", "2 invoices (38% share)", "1 invoice (8% share)",
                        "1 invoice (5% share)" }));
                EXPECT_EQ(values(card), list({ "₹2,000", "₹1,500", "₹300", "₹200" }));
                // Cash is 1,500 + 300 + 200 = 2,000 over three groups, and online is the card bill
                // alone. The split looks past the row names to what kind of payment each one is.
                EXPECT_EQ(card.headline, utf8("Cash: ₹2,000 • Online: ₹2,000"));
                EXPECT_EQ(card.description, QStringLiteral("Cash: 50% | Digital/UPI: 50%"));
                ASSERT_EQ(card.actions.size(), 2);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance"));
                EXPECT_EQ(card.actions[1].label, QStringLiteral("New Invoice"));
                EXPECT_EQ(card.actions[1].target, QStringLiteral("/finance/add"));
            } },
        { "today runs from midnight to its last whole second",
            [](Books &t) {
                // The four amounts are chosen so that each possible sum is different: a wrong
                // total tells which of the neighbouring days slipped in or which end of today was
                // lost.
                t.sale(QStringLiteral("first"), t.today("00:00:00"), 100);
                t.sale(QStringLiteral("last"), t.today("23:59:59"), 200);
                t.sale(QStringLiteral("yesterday"), QStringLiteral("2026-03-14T23:59:59.000"), 4000);
                t.sale(QStringLiteral("tomorrow"), QStringLiteral("2026-03-16T00:00:00.000"), 8000);
            },
            &detail::_executePaymentModes,
            [](const AiQueryResult &card) { EXPECT_EQ(values(card), list({ "₹300" })); } },
        { "all time takes every date",
            [](Books &t) {
                // The old bill is from 2019 and the other is dated a day after the clock, so
                // neither a lower nor an upper date bound may remain when all time is asked for.
                t.sale(QStringLiteral("old"), QStringLiteral("2019-01-01T10:00:00.000"), 100, QStringLiteral("paid"),
                    QStringLiteral("UPI"));
                t.sale(QStringLiteral("new"), QStringLiteral("2026-03-16T00:00:00.000"), 300);
            },
            &detail::_executePaymentModes,
            [](const AiQueryResult &card) {
                // Ordered by amount and not by date or name: the 300 without a method comes before
                // the 100 paid by UPI.
                EXPECT_EQ(values(card), list({ "₹300", "₹100" }));
                EXPECT_EQ(card.title, QStringLiteral("All Time Payment Split"));
            },
            "question", AiTimeframe::allTime },
        { "no payments in the period", nullptr, &detail::_executePaymentModes,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.description, QStringLiteral("No payments recorded for this period"));
                EXPECT_EQ(card.headline, utf8("Cash: ₹0 • Online: ₹0"));
                // No payments means no rows at all, not rows of zero. The per-language test
                // further down has to make an exception for this.
                EXPECT_TRUE(card.breakdownItems.isEmpty());
            } },
    });
}

// These four answers have no fallback for a failed read. The overhead and leak cards do have
// samples and estimates for empty books, so it matters that an unreadable book is not taken for an
// empty one.
TEST_F(TaxAnswersTest, OverheadAnswersReachTheCallerWhenTheirBooksCannotBeRead)
{
    books.sql().exec(QStringLiteral("ALTER TABLE invoices RENAME TO gone"));
    // The list works only while the handlers share one signature. An answer that reads invoices
    // and must not hide a failure can be added here.
    for (const Handler handler : { &detail::_executeMonthlyOverheadRatio, &detail::_executeDailyProfitLeakDetector,
             &detail::_executeDiscountReport, &detail::_executePaymentModes })
        EXPECT_ANY_THROW(ask(handler));
}

// ---- Each answer once in each language -----------------------------------------------------

struct LanguageCase
{
    // A plain function pointer, so it can also be compared: the test uses that to recognise the
    // one answer that may have no rows.
    Handler handler;
    // English, Hindi and Hinglish, over empty books (GST audit: a clean scan of none).
    std::array<const char *, 3> title;
    // In the same language order as the titles. Some of the texts hold figures that follow from
    // empty books, such as the ₹4,000,000 of headroom in the turnover tracker.
    std::array<const char *, 3> description;
};

// WithParamInterface adds the parameter to a fixture that already exists, so these tests work on
// the same books and clock as the tables above.
class TaxAnswerLanguagesTest : public TaxAnswersTest, public ::testing::WithParamInterface<LanguageCase>
{
};

// Asks one handler the same question in three languages over the same empty books and compares the
// two texts that the reader sees first. The checks on rows and actions are only that there are
// some; their content is covered elsewhere.
TEST_P(TaxAnswerLanguagesTest, TitleAndDescriptionInEachLanguage)
{
    // Installed for every handler because the body is shared, but it is the GST audit that needs
    // it: with no advisor that card has no rows and says it is not available.
    PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(scanOf(0, 0)));
    const LanguageCase &c = GetParam();
    // The order must match the arrays in LanguageCase, as title and description are picked by the
    // same index.
    const std::array<AiLanguage, 3> languages = { AiLanguage::english, AiLanguage::hindi, AiLanguage::hinglish };
    for (std::size_t i = 0; i < languages.size(); ++i) {
        // Adds the index to any failure inside the loop, so that the message tells which language
        // was wrong: 0 English, 1 Hindi, 2 Hinglish.
        SCOPED_TRACE(i);
        const AiQueryResult card = ask(c.handler, languages[i]);
        EXPECT_EQ(card.title, utf8(c.title[i]));
        EXPECT_EQ(card.description, utf8(c.description[i]));
        // The card hands back the question it was asked. No question is passed here, so this is
        // the default text.
        EXPECT_EQ(card.query, QStringLiteral("question"));
        EXPECT_FALSE(card.actions.isEmpty());
        // With empty books the payment split has no groups and so no rows. Any other answer
        // without rows is a failure.
        EXPECT_FALSE(card.breakdownItems.isEmpty() && c.handler != &detail::_executePaymentModes);
    }
}

// One entry per answer. Where an answer has no text in a language, the English one is expected
// there: the rate finder's description is the same in all three, and so is the Hinglish sentence
// for a period without discounts. A new handler needs an entry here to have its languages checked.
INSTANTIATE_TEST_SUITE_P(AllAnswers, TaxAnswerLanguagesTest,
    ::testing::Values(
        LanguageCase { &detail::_executeHsnSacCodeRateValidator,
            { "HSN / SAC Code & GST Tax Slab Sanity Validator", "एचएसएन / एसएसी कोड और जीएसटी स्लैब सत्यापन",
                "HSN/SAC Code & GST Slab Sanity Validator" },
            { "Statutory CBIC Mandate: Proper 4-digit and 6-digit HSN mapping ensures flawless GSTR-1 Table 12 "
              "summary filing and eliminates disputed tax rate notices from GST jurisdiction.",
                "सीबीआईसी का वैधानिक नियम: सही 4-अंकीय और 6-अंकीय एचएसएन मैपिंग से जीएसटीआर-1 तालिका 12 का सारांश बिना त्रुटि "
                "फाइल होता "
                "है और जीएसटी विभाग से टैक्स दर विवाद के नोटिस नहीं आते।",
                "Prakoria Product Catalog Audit: HSN codes aur GST tax slabs ki sanity check se returns me koi "
                "mismatch nahi aata aur party ka ITC approval instant hota hai:" } },
        LanguageCase { &detail::_executeHsnGstRateFinder,
            { "HSN Code & GST Tax Slab Lookup 🔍", "एचएसएन व जीएसटी टैक्स स्लैब फाइंडर 🔍", "HSN Code & GST Rate Advisor 🔍" },
            { "General MSME Goods: Standard B2B tax slab.", "General MSME Goods: Standard B2B tax slab.",
                "General MSME Goods: Standard B2B tax slab." } },
        LanguageCase { &detail::_executeItcMaximizer,
            { "Input Tax Credit (ITC) Maximizer ⚖️",
                "जीएसटी इनपुट टैक्स क्रेडिट (ITC) मैक्सीमाइजर "
                "⚖️",
                "ITC Maximizer & GSTR-2B Offset Audit ⚖️" },
            { "Offsetting purchase ITC against sales liability leaves ₹0 net cash payable.",
                "खरीद बिलों के आधार पर अनुमानित इनपुट क्रेडिट। शुद्ध देय टैक्स: ₹0",
                "Purchases par diya gaya tax offset karne ke baad net liability: ₹0" } },
        LanguageCase { &detail::_executeGstAudit,
            { "Pre-Filing GST Audit ⚖️",
                "जीएसटी प्री-फाइलिंग ऑडिट ⚖️",
                "Pre-Filing GST Anomaly Scan ⚖️" },
            { "All 0 invoices scanned. Zero anomalies found, ready for clean filing.",
                "सभी 0 बिल जांचे गए। कोई त्रुटि नहीं, फाइलिंग के लिए 100% तैयार।",
                "Sabhi 0 bills verified. 100% filing-ready." } },
        LanguageCase { &detail::_executeCustomerGstInputClaimMismatchPreventer,
            { "Customer GSTR-2B ITC Mismatch Preventer & Audit", "ग्राहक जीएसटीआर-2बी आईटीसी बेमेल रोकथाम और इनवॉइस ऑडिट",
                "GSTR-2B ITC Mismatch Preventer (Rule 46 Audit)" },
            { "Statutory Rule 46 Guarantee: Accurate 15-digit buyer GSTIN, Place of Supply, and itemized HSN codes "
              "ensure flawless GSTR-2B auto-population, eliminating disputed tax retention hold-backs by B2B "
              "clients.",
                "नियम 46 की वैधानिक गारंटी: सही 15-अंकीय खरीदार जीएसटीआईएन, आपूर्ति का स्थान (Place of Supply) और हर आइटम का "
                "एचएसएन कोड होने से जीएसटीआर-2बी में बिल अपने आप सही दर्ज होता है और बी2बी ग्राहक टैक्स विवाद के कारण भुगतान नहीं "
                "रोकते।",
                "Prakoria Tax Defense: B2B bill me party ka GSTIN, POS aur HSN sahi hone par customer ka ITC reject "
                "nahi hota aur customer bina deduction ke prompt payment karta hai:" } },
        LanguageCase { &detail::_executeB2bCustomerGstValidationCheck,
            { "B2B Customer GSTIN Validation & Supply Route", "बी2बी ग्राहक जीएसटीआईएन सत्यापन और राज्य कोड जांच",
                "B2B GSTIN Validation & Intra/Inter-State Tax Route" },
            { "Statutory Tax Rule: First 2 digits represent state code (21 Odisha, 07 Delhi, 27 Maharashtra). "
              "Matching state codes trigger CGST+SGST, while differing codes mandate IGST to ensure 100% GSTR-2B "
              "ITC matching.",
                "वैधानिक टैक्स नियम: जीएसटीआईएन के पहले 2 अंक राज्य कोड होते हैं (21 ओडिशा, 07 दिल्ली, 27 महाराष्ट्र)। राज्य कोड "
                "समान "
                "हों तो CGST+SGST लगता है और अलग हों तो IGST अनिवार्य है, ताकि जीएसटीआर-2बी में ITC 100% मेल खाए।",
                "Prakoria Tax Alert: B2B bill me party ka 15-digit GSTIN verify karein. Same state code par "
                "CGST+SGST split hoga aur dusre state par IGST lagega taaki customer ka ITC reject na ho:" } },
        LanguageCase { &detail::_executeTurnoverThresholdGstCompositionAlert,
            { "Turnover Milestone & GST / Composition Threshold Monitor",
                "टर्नओवर सीमा और जीएसटी / कंपोजिशन पंजीकरण चेतावनी", "Turnover Milestone & GST Threshold Alert" },
            { "Prakoria Regulatory Watchdog: Tracks aggregate sales progress against the ₹40 Lakh mandatory GST "
              "goods threshold and ₹1.5 Crore Composition ceiling to prevent Section 122 penalty liabilities.",
                "प्राकोरिया नियामक निगरानी: कुल बिक्री को ₹40 लाख की अनिवार्य जीएसटी (वस्तु) सीमा और ₹1.5 करोड़ की कंपोजिशन "
                "सीमा से "
                "मिलाकर देखती है, ताकि धारा 122 के दंड से बचा जा सके।",
                "Prakoria Compliance Monitor: FY turnover progress par continuous nazar rakhein taaki ₹40L GST limit "
                "ya ₹1.50Cr Composition ceiling se pehle timely transition planning ho sake:" } },
        LanguageCase { &detail::_executeTurnoverTaxThresholdTracker,
            { "Turnover & GST Threshold Tracker 🏛️",
                "टर्नओवर व जीएसटी पंजीकरण थ्रेशोल्ड ट्रैकर "
                "🏛️",
                "Turnover & GST Boundary Monitor 🏛️" },
            { "Turnover is well within exempt boundaries. You have ₹4,000,000 headroom before mandatory GST "
              "registration.",
                "आपका व्यापार जीएसटी सीमा के भीतर सुरक्षित है। ₹40 लाख तक बिना जीएसटी व्यापार वैध है।",
                "Turnover is well within exempt boundaries. You have ₹4,000,000 headroom before mandatory GST "
                "registration." } },
        LanguageCase { &detail::_executeCompositeSchemeTaxAudit,
            { "Composition Scheme ₹1.5 Cr Limit & 1% Tax Audit", "कंपोजिशन स्कीम ₹1.5 करोड़ सीमा और 1% टर्नओवर टैक्स ऑडिट",
                "Composition Scheme ₹1.5 Cr Limit & 1% Flat Tax Audit" },
            { "Statutory CGST Section 10: MSME traders under ₹1.5 Crore can pay a flat 1% turnover tax (0.5% CGST + "
              "0.5% SGST) via quarterly CMP-08. Exceeding ₹1.5 Cr triggers mandatory migration to Regular GST.",
                "सीजीएसटी धारा 10 का वैधानिक नियम: ₹1.5 करोड़ से कम टर्नओवर वाले एमएसएमई व्यापारी तिमाही CMP-08 के जरिए "
                "टर्नओवर पर "
                "सिर्फ 1% टैक्स (0.5% CGST + 0.5% SGST) भर सकते हैं। ₹1.5 करोड़ पार होते ही नियमित जीएसटी में जाना अनिवार्य है।",
                "Statutory Guard: Composition dealers ke liye ₹1.5 Crore turnover limit hai. Total turnover par flat "
                "1% tax lagta hai. CMP-08 quarterly return file karein:" } },
        LanguageCase { &detail::_executeTdsTcsSection194QAudit,
            { "Section 194Q TDS & 206C(1H) TCS ₹50L Threshold Audit",
                "धारा 194क्यू टीडीएस और 206सी(1एच) टीसीएस ₹50 लाख खरीद सीमा ऑडिट",
                "Section 194Q TDS & ₹50 Lakh Purchase Threshold Audit" },
            { "Income Tax Section 194Q Directive: Deduct 0.1% TDS on cumulative purchases exceeding ₹50 Lakhs from "
              "a single seller in a financial year. Mandatory 5% penalty rate applies if supplier PAN is missing or "
              "inoperative.",
                "आयकर धारा 194क्यू निर्देश: एक वित्तीय वर्ष में एक ही विक्रेता से ₹50 लाख से अधिक की कुल खरीद पर 0.1% टीडीएस काटें। "
                "विक्रेता का पैन न होने या निष्क्रिय होने पर 5% की ऊंची दर अनिवार्य रूप से लागू होती है।",
                "Prakoria Tax Audit: Kisi bhi vendor se ₹50 Lakh se upar ki kharid par 0.1% TDS katega. Vendor ka "
                "PAN verify karein taaki 5% penalty TDS se bacha ja sake:" } },
        LanguageCase { &detail::_executeB2cCashTransactionLimitSection269ST,
            { "Income Tax Section 269ST Cash Receipt Ceiling Guard", "आयकर धारा 269एसटी: दैनिक ₹2 लाख नकद रसीद सीमा जांच",
                "Section 269ST Cash Limit Guard (₹2 Lakh Ceiling)" },
            { "Income Tax Act Section 269ST Mandate: Strict statutory prohibition against accepting ₹2,00,000 or "
              "more in cash from a single person per day or single transaction. Violations attract equal 100% "
              "penal liability under Section 271DA.",
                "आयकर अधिनियम धारा 269एसटी: एक व्यक्ति से एक दिन में या एक लेनदेन में ₹2,00,000 या उससे अधिक नकद लेना कानूनन मना "
                "है। "
                "उल्लंघन पर धारा 271डीए के तहत उतनी ही राशि (100%) का दंड लगता है।",
                "Prakoria Tax Defense: Single person se ek din me ₹2,00,000 ya usse jyada cash receipt par 100% fine "
                "(Section 271DA) lag sakta hai. Tarvello app cash limits par instant guard karta hai:" } },
        LanguageCase { &detail::_executeEWayBillEligibility,
            { "E-Way Bill & E-Invoice Eligibility 🚛", "ई-वे बिल व ई-चालान पात्रता जांच 🚛",
                "E-Way Bill & E-Invoice Rules 🚛" },
            { "Mandatory for goods movement exceeding ₹50,000 inter-state (₹1,00,000 intra-state in select states). "
              "Exemption applies within 50km to transporter weighbridge.",
                "अंतर्राज्यीय (Inter-State) बिक्री पर ₹50,000 से ऊपर ई-वे बिल अनिवार्य है। राज्य के भीतर सीमा ₹1,00,000 तक मान्य "
                "है।",
                "Inter-state bikri par ₹50,000 se upar e-way bill compulsory hai. Intra-state me limit ₹1,00,000 "
                "tak rehti hai." } },
        LanguageCase { &detail::_executeEWayBillDistanceComplianceCheck,
            { "E-Way Bill Distance Compliance & Validity Guard", "ई-वे बिल दूरी नियम और ट्रांजिट वैधता सुरक्षा जांच",
                "E-Way Bill Distance Compliance (GST Rule 138)" },
            { "Statutory CGST Rule 138(10): 1 day validity per 200 km for standard cargo. Extension window strictly "
              "open 8 hrs prior to 8 hrs post-expiry to prevent Section 129 vehicle seizure.",
                "सीजीएसटी नियम 138(10): सामान्य माल के लिए हर 200 किमी पर 1 दिन की वैधता। वैधता बढ़ाने की सुविधा समाप्ति से 8 "
                "घंटे पहले से "
                "8 घंटे बाद तक ही खुली रहती है, ताकि धारा 129 के तहत वाहन जब्ती से बचा जा सके।",
                "Statutory Alert: ₹50,000+ consignment par e-way bill anivarya hai. Normal gadi ke liye 200 km par 1 "
                "din validity milti hai. Expiry se 8 ghante pehle extend karein:" } },
        LanguageCase { &detail::_executeJobWorkChallanAgingMonitor,
            { "Section 143 Job Work Challan & ITC-04 Aging Monitor", "धारा 143 जॉब वर्क चालान और आईटीसी-04 आयु ट्रैकर",
                "Job Work Challan Aging Monitor (Sec 143 / ITC-04)" },
            { "Section 143 Statutory Protocol: Inputs sent for job work must be returned within 1 year and capital "
              "goods within 3 years, failing which they are treated as deemed supplies with 18% retroactive "
              "interest.",
                "धारा 143 का वैधानिक नियम: जॉब वर्क के लिए भेजा गया कच्चा माल 1 वर्ष में और पूंजीगत वस्तुएं 3 वर्ष में वापस आनी चाहिए, "
                "अन्यथा उन्हें मानी गई आपूर्ति (deemed supply) माना जाता है और पिछली तारीख से 18% ब्याज लगता है।",
                "Prakoria Job-Work Audit: Karigar ya processor ko bheja gaya maal 1 saal ke andar wapas aana chahiye "
                "taaki bina interest deemed supply tax penalty se bacha ja sake:" } },
        LanguageCase { &detail::_executeRbiBankHolidaySettlementPlanner,
            { "RBI Banking Holiday & Settlement Liquidity Planner", "आरबीआई बैंक अवकाश और सेटलमेंट नकदी योजनाकार",
                "RBI Banking Holiday & Settlement Planner" },
            { "Liquidity Directive: Banking clearing closes across 2nd/4th Saturdays and Sundays. Settle critical "
              "vendor reridars before Friday 2 PM to ensure uninterrupted supplier consignments and maintain 3-day "
              "till reserves.",
                "नकदी निर्देश: दूसरे/चौथे शनिवार और रविवार को बैंक क्लियरिंग बंद रहती है। सप्लायर की ज़रूरी बकाया राशि शुक्रवार दोपहर "
                "2 बजे "
                "से पहले चुका दें ताकि माल की आपूर्ति न रुके, और गल्ले में 3 दिन का नकद रिज़र्व रखें।",
                "Prakoria Banking Alert: Bank chhutti se pehle rokad plan karein. Friday 2 PM se pehle supplier "
                "settlement karein aur counter par 3 din ka cash buffer rakhein:" } },
        LanguageCase { &detail::_executeUpiMdrZeroCostAudit,
            { "Zero-Fee UPI & Merchant MDR Audit ⚡", "यूपीआई सेटलमेंट व 0% एमडीआर ऑडिट ⚡",
                "UPI Settlement & Zero MDR Verification ⚡" },
            { "Under NPCI regulations, UPI P2M merchant payments are strictly 0% MDR. Check that every UPI payment "
              "reaches your current account in full, with no fee deducted.",
                "एनपीसीआई नियमों के अनुसार यूपीआई मर्चेंट भुगतान पर 0% एमडीआर है। बैंक खाते में जांचें कि हर यूपीआई भुगतान बिना किसी शुल्क "
                "कटौती के पूरा जमा हुआ है।",
                "NPCI Niyam: UPI payment par 0% MDR charge hai. Bank statement me check karein ki soundbox ya "
                "third-party cut ke bina 100% paisa account me aaya hai:" } },
        LanguageCase { &detail::_executeMonthlyOverheadRatio,
            { "Rent & Shop Overhead Burn Ratio 🏢", "दुकान किराया व ओवरहेड खर्च अनुपात 🏢",
                "Monthly Overhead & Rent Burn Audit 🏢" },
            { "Arthashastra Fiscal Guard: Total fixed operating overheads should not exceed 15-18% of top-line "
              "revenue to guarantee business resilience.",
                "ज़ोरवंती अर्थशास्त्र नियम: दुकान का कुल फिक्स्ड खर्च (किराया + बिजली + स्टाफ) मासिक बिक्री के 15-18% से कम रहना "
                "चाहिए "
                "ताकि आपातकालीन नकदी बनी रहे।",
                "Prakoria Sutra: Dukan ka fixed kharcha (rent + electricity) turnover ke 15-18% se kam hona chahiye. "
                "Daily ₹546 sale se overhead cover hota hai:" } },
        LanguageCase { &detail::_executeDailyProfitLeakDetector,
            { "Daily Profit Leak & Hidden Loss Detector 🩺",
                "दैनिक मुनाफा लीकेज व छुपा खर्च डिटेक्टर "
                "🩺",
                "Daily Profit Leakage Doctor 🩺" },
            { "Arthashastra Wisdom: Small unrecorded leaks sink great ships. Enforce debit notes on vendor "
              "shortages and record every ₹50 petty expense.",
                "प्राकोरिया ज़ोरवंती अर्थशास्त्र: \"जल में मछली कब पानी पीती है, यह जानना कठिन है; वैसे ही छोटे खर्चे व्यापार का मुनाफा "
                "पी "
                "जाते हैं।\" हर छोटे खर्च का रसीदी रिकॉर्ड रखें।",
                "Zorvanti Sutra: Chhote unrecorded kharche aur extra counter discount hi profit ko khatam karte hain. "
                "In 4 leakage points par control karein:" } },
        LanguageCase { &detail::_executeDiscountReport,
            { "Today's Total Discount Given", "आज की दी गई कुल छूट", "Aaj Ka Total Discount Given" },
            { "No discounts given in this period", "इस अवधि में कोई छूट नहीं दी गई",
                "No discounts given in this period" } },
        LanguageCase { &detail::_executePaymentModes,
            { "Today's Payment Split", "आज की भुगतान माध्यम विभाजन", "Aaj Ka Payment Split" },
            { "No payments recorded for this period", "इस अवधि में कोई भुगतान दर्ज नहीं है",
                "No payments recorded for this period" } }),
    [](const ::testing::TestParamInfo<LanguageCase> &param) {
        // Names each test from its position and its English title, which makes a failing answer
        // easy to find. GoogleTest needs these names to be unique and made of letters, digits and
        // underscores, which the raw titles with their signs and spaces are not.
        return test::paramCaseName(param.index, param.param.title[0]);
    });

// Row texts that change with the language, beyond the titles and descriptions above.
TEST_F(TaxAnswersTest, RowTextsFollowTheLanguage)
{
    // These three entries feed all the cards below, so changing one moves many expected texts.
    // Sales come to 16,000, of which 10,000 by UPI and 6,000 in cash, with 1,000 of discount and
    // 2,000 of expenses.
    sale(QStringLiteral("u"), today(), 10000, QStringLiteral("paid"), QStringLiteral("UPI"), 1000);
    sale(QStringLiteral("c"), today(), 6000, QStringLiteral("paid"), QStringLiteral("Cash"));
    books.addExpense(2000, today());

    const AiQueryResult split = ask(&detail::_executePaymentModes, AiLanguage::hindi);
    EXPECT_EQ(split.headline, utf8("रोकड़: ₹6,000 • ऑनलाइन: ₹10,000"));
    // 6,000 / 16,000 is 37.5% and 10,000 / 16,000 is 62.5%. Both are rounded up, so the two shares
    // add up to 101%.
    EXPECT_EQ(split.description, utf8("रोकड़: 38% | ऑनलाइन/यूपीआई: 63%"));
    // The UPI group is the larger and comes first. The bill count is translated, but the word
    // "share" stays English in this row.
    EXPECT_EQ(split.breakdownItems[0].detail, utf8("1 बिल (63% share)"));
    EXPECT_EQ(split.actions[0].label, utf8("वित्तीय रिपोर्ट"));
    EXPECT_EQ(split.actions[1].label, utf8("नया बिल"));
    const AiQueryResult hinglishSplit = ask(&detail::_executePaymentModes, AiLanguage::hinglish);
    EXPECT_EQ(hinglishSplit.description, QStringLiteral("Rokad: 38% | UPI/Online: 63%"));
    // Hinglish says "bill" where English says "invoice", with the singular kept for one.
    EXPECT_EQ(hinglishSplit.breakdownItems[1].detail, QStringLiteral("1 bill (38% share)"));
    EXPECT_EQ(hinglishSplit.actions[1].label, QStringLiteral("Naya Bill"));

    const AiQueryResult discount = ask(&detail::_executeDiscountReport, AiLanguage::hindi);
    // 1,000 / (16,000 + 1,000) = 5.9%, again measured against the price before the discount.
    EXPECT_EQ(discount.description, utf8("1 बिलों में छूट दी गई (5.9% औसत)"));
    EXPECT_EQ(values(discount), list({ "₹1,000", "1 बिल", "5.9%" }));
    EXPECT_EQ(labels(discount), list({ "कुल छूट राशि", "छूट वाले बिल", "प्रभावी छूट दर" }));
    // Hinglish has its own wording here, with "bills", though the sentence for no discounts is
    // shared with English.
    EXPECT_EQ(ask(&detail::_executeDiscountReport, AiLanguage::hinglish).description,
        QStringLiteral("1 out of 2 bills had discounts (5.9% avg)"));

    const AiQueryResult overhead = ask(&detail::_executeMonthlyOverheadRatio, AiLanguage::hindi);
    EXPECT_EQ(labels(overhead),
        list({ "मासिक फिक्स्ड ओवरहेड खर्च", "कुल टर्नओवर के मुकाबले खर्च अनुपात", "दैनिक ब्रेकइवन बिक्री लक्ष्य",
            "शुद्ध परिचालन मार्जिन" }));
    // 2,000 / 16,000 is 12.5%, below the 18% limit, so this is the healthy text. The warning would
    // need more than 2,880 of expenses.
    EXPECT_EQ(details(overhead)[1], utf8("✅ स्वस्थ स्तर (18% से कम)"));
    EXPECT_EQ(ask(&detail::_executeMonthlyOverheadRatio, AiLanguage::hinglish).breakdownItems[0].label,
        QStringLiteral("Monthly Fixed Overhead Costs"));

    const AiQueryResult leak = ask(&detail::_executeDailyProfitLeakDetector, AiLanguage::hindi);
    EXPECT_EQ(leak.breakdownItems[3].label, utf8("असुरक्षित राउंडिंग डिफरेंस"));
    // This row is an estimate whatever the books hold, so its mark is there to be translated even
    // though real sales and expenses exist.
    EXPECT_EQ(leak.breakdownItems[3].value, utf8("₹480 (अनुमान)"));

    const AiQueryResult upi = ask(&detail::_executeUpiMdrZeroCostAudit, AiLanguage::hindi);
    EXPECT_EQ(upi.breakdownItems[0].label, utf8("कुल क्यूआर व यूपीआई संग्रह"));
    // Only the UPI bill is counted; the cash one is not.
    EXPECT_EQ(upi.breakdownItems[0].detail, utf8("1 यूपीआई बिल दर्ज"));

    const AiQueryResult tracker = ask(&detail::_executeTurnoverTaxThresholdTracker, AiLanguage::hindi);
    // The names are translated but the year stays as "FY 2025-26", worked out from the standing
    // clock of 15 March 2026.
    EXPECT_EQ(labels(tracker),
        list({ "चालू वित्तीय वर्ष टर्नओवर (FY 2025-26)", "वस्तु व्यापार सीमा (₹40 लाख थ्रेशोल्ड)",
            "सेवा व्यापार सीमा (₹20 लाख थ्रेशोल्ड)", "कंपोजीशन स्कीम सीमा (₹1.50 करोड़)" }));
    // 16,000 is 0.4% of the 4,000,000 goods limit and 0.8% of the 2,000,000 services limit.
    EXPECT_EQ(details(tracker),
        list({ "2 मान्य चालान / बिल", "सुरक्षित • 0.4% उपयोग हुआ", "सुरक्षित • 0.8% उपयोग हुआ",
            "पात्र • 1% रियायती टैक्स स्कीम उपलब्ध" }));

    const AiQueryResult eway = ask(&detail::_executeEWayBillEligibility, AiLanguage::hindi);
    // Both bills are below 50,000, so the card shows its three rules and their names can be
    // checked. A larger sale in the setup would replace these rows with invoices.
    EXPECT_EQ(labels(eway), list({ "1. इंटर-स्टेट थ्रेशोल्ड", "2. 50 किमी ट्रांसपोर्टर छूट", "3. ई-चालान (E-Invoice)" }));
    EXPECT_EQ(ask(&detail::_executeEWayBillEligibility, AiLanguage::hinglish).breakdownItems[0].label,
        QStringLiteral("1. Inter-State Limit"));

    const AiQueryResult rate = ask(&detail::_executeHsnGstRateFinder, AiLanguage::hindi);
    EXPECT_EQ(labels(rate), list({ "1. लागू जीएसटी स्लैब", "2. सुझाया गया एचएसएन कोड", "3. दुकान कैटलॉग में आइटम" }));

    // Must come before the audit is asked, as the card reads whichever advisor is installed at
    // that moment. Two of five flagged gives (5 - 2) / 5 = 60%.
    PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(scanOf(5, 2)));
    const AiQueryResult audit = ask(&detail::_executeGstAudit, AiLanguage::hindi);
    EXPECT_EQ(audit.headline, utf8("कम्प्लायंस स्कोर: 60%"));
    // Names both numbers, the scanned and the flagged, where the English sentence gives only the
    // flagged ones.
    EXPECT_EQ(audit.description, utf8("5 में से 2 बिलों में सुधार की आवश्यकता है।"));
    const AiQueryResult hinglishAudit = ask(&detail::_executeGstAudit, AiLanguage::hinglish);
    EXPECT_EQ(hinglishAudit.headline, QStringLiteral("GST Health: 60%"));
    EXPECT_EQ(hinglishAudit.description, QStringLiteral("5 me se 2 bills me correction chahiye."));
    // The button keeps its English label in Hinglish, although the headline and the description
    // change.
    EXPECT_EQ(hinglishAudit.actions[0].label, QStringLiteral("GST Tax Reports"));
}

} // namespace
} // namespace tarvello
