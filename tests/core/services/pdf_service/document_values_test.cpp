// The values documents print: words, the UPI link, cleaned text, money, line and sale
// values, the inter-state test and the image loader.
#include "core/services/image_bytes_loader_io.h"
#include "core/services/pdf_service/amount_in_words.h"
#include "core/services/pdf_service/document_text.h"
#include "core/services/pdf_service/document_values.h"
#include "document_fixtures.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <limits>

namespace tarvello {
namespace {

TEST(AmountInWords, SpellsRupeesAndPaiseTheIndianWay)
{
    // The larger rows cover the edges of the grouping. 20000019 has no lakh, thousand or hundred
    // part, so those words must vanish instead of printing a zero. 10000000000 is 1000 crore, so
    // the crore count must itself be spelled as a number above 999.
    const std::pair<double, const char *> cases[] = {
        { 1005, "INR One Thousand Five Rupees Only" },
        { 12345678.90,
            "INR One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight Rupees and Ninety Paise "
            "Only" },
        { 0.5, "INR Zero Rupees and Fifty Paise Only" },
        { 0, "INR Zero Rupees Only" },
        { -250, "INR Zero Rupees Only" },
        { 100000, "INR One Lakh Rupees Only" },
        { 1000000, "INR Ten Lakh Rupees Only" },
        { 20000019, "INR Two Crore Nineteen Rupees Only" },
        { 9999999999.0,
            "INR Nine Hundred Ninety Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety "
            "Nine Rupees Only" },
        { 99.99, "INR Ninety Nine Rupees and Ninety Nine Paise Only" },
        { 115, "INR One Hundred Fifteen Rupees Only" },
        { 10000000000.0, "INR One Thousand Crore Rupees Only" },
    };
    // The amount is added to the message because the rows share one expectation line.
    for (const auto &[amount, words] : cases)
        EXPECT_EQ(amountInWords(amount), QString::fromLatin1(words)) << amount;
    // The whole-number speller gives the bare word, without the currency prefix or the closing
    // "Only", and zero is a word too, not an empty string.
    EXPECT_EQ(convertWholeNumber(0), QStringLiteral("Zero"));
}

// Rounding must come before the split into rupees and paise. 10.996 is 1099.6 paise, which rounds
// to 1100 and so to eleven rupees; splitting first would leave ten rupees and a hundred paise.
TEST(AmountInWords, TakesTheAmountToWholePaiseFirst)
{
    EXPECT_EQ(amountInWords(10.996), QStringLiteral("INR Eleven Rupees Only"));
    // 10.995 is half a paisa in decimal but has no exact binary form. The expected result is the
    // decimal one, rounded up.
    EXPECT_EQ(amountInWords(10.995), QStringLiteral("INR Eleven Rupees Only"));
    EXPECT_EQ(amountInWords(10.994), QStringLiteral("INR Ten Rupees and Ninety Nine Paise Only"));
    // 0.4 of a paisa rounds to nothing, so no paise part may appear.
    EXPECT_EQ(amountInWords(0.004), QStringLiteral("INR Zero Rupees Only"));
    // NaN compares false with any number and cannot be converted to an integer in defined C++, so
    // it needs its own path to the zero text.
    EXPECT_EQ(amountInWords(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("INR Zero Rupees Only"));
}

// Bill numbers and ids are free text placed in a query string, where & starts a new parameter and
// = sets its value. The link is parsed back the way a reader would do it, and the payee and amount
// must come out once, unchanged.
TEST(UpiPaymentLink, ABillNumberOrIdCannotAddAPayeeOrAnAmount)
{
    // The first row carries extra parameters in the note, the second in the reference. The third
    // has a #, which unencoded would begin the fragment and cut off whatever follows it, and also
    // a space and an = in the id.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("INV-7&pa=x@upi&am=1"), QStringLiteral("abc") },
        { QStringLiteral("INV-8"), QStringLiteral("id&pa=evil@upi") },
        { QStringLiteral("INV-9#frag?am=5"), QStringLiteral("id=1 2") },
    };
    for (const auto &[number, id] : cases) {
        const QString link = upiPaymentLink({ .upiId = QStringLiteral("shop@okbank"),
            .payeeName = QStringLiteral("Shop"),
            .amount = 10,
            .reference = id,
            .note = QStringLiteral("Bill_") + number });
        // Asking for the full list of values under a key shows a duplicate, which reading a single
        // value would hide.
        const QUrlQuery query(QUrl(link).query());
        EXPECT_EQ(query.allQueryItemValues(QStringLiteral("pa")), QStringList({ QStringLiteral("shop@okbank") }))
            << link.toStdString();
        EXPECT_EQ(query.allQueryItemValues(QStringLiteral("am")), QStringList({ QStringLiteral("10.0") }))
            << link.toStdString();
        // Full decoding must return the exact input: the special characters are encoded, not
        // stripped or replaced.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("tn"), QUrl::FullyDecoded), QStringLiteral("Bill_") + number);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("tr"), QUrl::FullyDecoded), id);
        // An encoded # is written %23, so the third row passes as well; only a raw one fails here.
        EXPECT_FALSE(link.contains(QLatin1Char('#'))) << link.toStdString();
    }
}

// Comparing the complete string fixes the order pa, pn, am, tr, tn, cu. It also shows that the @
// of the UPI id stays as it is while the payee name is encoded.
TEST(UpiPaymentLink, EncodesThePayeeNameAndKeepsThePartOrder)
{
    UpiPaymentRequest request { .upiId = QStringLiteral("shop@okbank"),
        .payeeName = QStringLiteral("Green Leaf & Co"),
        .amount = 250,
        .reference = QStringLiteral("abc"),
        .note = QStringLiteral("Bill_INV-42") };
    EXPECT_EQ(upiPaymentLink(request),
        QStringLiteral("upi://pay?pa=shop@okbank&pn=Green%20Leaf%20%26%20Co&am=250.0&tr=abc&tn=Bill_INV-42&cu=INR"));
    // A note without a value drops the whole tn part, with no empty "tn=" left behind.
    request.note.reset();
    EXPECT_EQ(upiPaymentLink(request),
        QStringLiteral("upi://pay?pa=shop@okbank&pn=Green%20Leaf%20%26%20Co&am=250.0&tr=abc&cu=INR"));
    // The amount keeps at least one decimal and at most two: 99.5 stays, while 640.999 rounds to
    // 641.00 and prints as 641.0. The & on both sides of the searched text proves that no further
    // digits follow.
    request.amount = 99.5;
    EXPECT_TRUE(upiPaymentLink(request).contains(QStringLiteral("&am=99.5&")));
    request.amount = 640.999;
    EXPECT_TRUE(upiPaymentLink(request).contains(QStringLiteral("&am=641.0&")));

    // These are the characters JavaScript's encodeURIComponent leaves alone, punctuation included.
    EXPECT_EQ(percentEncodeUriComponent(QStringLiteral("A-z_0.9!~*'()")), QStringLiteral("A-z_0.9!~*'()"));
    EXPECT_EQ(percentEncodeUriComponent(QStringLiteral("a/b?c=d#e+f")), QStringLiteral("a%2Fb%3Fc%3Dd%23e%2Bf"));
    // Characters outside ASCII are encoded byte by byte from their UTF-8 form, so the rupee sign
    // becomes the three bytes E2 82 B9.
    EXPECT_EQ(percentEncodeUriComponent(QStringLiteral("\u20b9 \u0930")), QStringLiteral("%E2%82%B9%20%E0%A4%B0"));
}

TEST(DocumentText, SafePdfTextKeepsWhatTheBuiltInFaceShows)
{
    // The rupee sign turns into "Rs. " with its own space, which is why a number written directly
    // after it still reads well. The Bengali row holds a zero-width joiner that must survive, as
    // it affects how the letters join. Arabic, Chinese, the accented e and the emoji are dropped,
    // while line breaks and tabs stay.
    const std::pair<QString, QString> cases[] = {
        { QString(), QString() },
        { QStringLiteral("\u2605 Special \u2702 offer"), QStringLiteral("* Special  offer") },
        { QStringLiteral("MRP \u20b9120 \u2014 \u2022 1\u2113"), QStringLiteral("MRP Rs. 120 - * 1L") },
        { QStringLiteral("\u201cBest\u201d \u2018buy\u2019 \u2013 now"), QStringLiteral("\"Best\" 'buy' - now") },
        // Names in the Indian scripts print in their own faces.
        { QStringLiteral("\u0930\u093e\u092e Stores"), QStringLiteral("\u0930\u093e\u092e Stores") },
        { QStringLiteral("\u0b95\u0bae\u0bb2\u0bbe \u0995\u09cd\u200d\u09b7"),
            QStringLiteral("\u0b95\u0bae\u0bb2\u0bbe \u0995\u09cd\u200d\u09b7") },
        { QStringLiteral("\u0627\u0644 Store \u4e2d"), QStringLiteral(" Store ") },
        { QStringLiteral("Caf\u00e9 \U0001F600 line\nnext\ttab"), QStringLiteral("Caf  line\nnext\ttab") },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(safePdfText(input), expected) << input.toStdString();
}

// Money groups its digits in threes, 1,234,567.89, unlike the lakh and crore grouping of the
// amount in words.
TEST(DocumentText, MoneyPrintsTheSymbolGroupedAndRounded)
{
    // The symbol is translated before it reaches the formatter, which puts nothing between symbol
    // and digits: the space in "Rs. 1,234.50" belongs to the symbol, and "$" has none.
    const MoneyFormat money(documentCurrencySymbol(QStringLiteral("\u20b9")));
    EXPECT_EQ(money.format(1234.5), QStringLiteral("Rs. 1,234.50"));
    EXPECT_EQ(money.format(1234567.891), QStringLiteral("Rs. 1,234,567.89"));
    // The double nearest to 1.005 lies slightly below it, so ordinary two-decimal formatting gives
    // 1.00. The expected 1.01 needs rounding that respects the decimal value.
    EXPECT_EQ(money.format(1.005), QStringLiteral("Rs. 1.01"));
    // The minus goes before the symbol, and a value that rounds to zero loses it, so "-Rs. 0.00"
    // cannot appear.
    EXPECT_EQ(money.format(-5), QStringLiteral("-Rs. 5.00"));
    EXPECT_EQ(money.format(-0.001), QStringLiteral("Rs. 0.00"));
    // The second argument is the number of decimals. With none, 2.5 goes up to 3, where rounding
    // half to even would give 2.
    EXPECT_EQ(MoneyFormat(QStringLiteral("Rs. "), 0).format(1234.60), QStringLiteral("Rs. 1,235"));
    EXPECT_EQ(MoneyFormat(QStringLiteral("Rs. "), 0).format(2.5), QStringLiteral("Rs. 3"));
    // Text after the rupee sign in the stored symbol is dropped as well.
    EXPECT_EQ(documentCurrencySymbol(QStringLiteral("\u20b9 INR")), QStringLiteral("Rs. "));
    EXPECT_EQ(MoneyFormat(documentCurrencySymbol(QStringLiteral("$"))).format(1234.5), QStringLiteral("$1,234.50"));
    // Rates print without trailing zeros. 5.0 / 2 is the half rate that a 5 % GST line shows under
    // CGST and SGST.
    EXPECT_EQ(rateText(18), QStringLiteral("18%"));
    EXPECT_EQ(rateText(12.5), QStringLiteral("12.5%"));
    EXPECT_EQ(rateText(5.0 / 2), QStringLiteral("2.5%"));
    EXPECT_EQ(rateText(0), QStringLiteral("0%"));
}

// Builds the line that the tests below start from. Tax, discount and taxable fields keep their
// InvoiceItem defaults, so a test that depends on them has to set them itself.
InvoiceItem item(double quantity, const QString &unit, double price, const QString &name = QStringLiteral("Item"))
{
    InvoiceItem line;
    line.productId = QStringLiteral("p");
    line.itemNameSnapshot = name;
    line.quantity = quantity;
    line.unit = unit;
    line.unitPrice = price;
    return line;
}

// Details in square brackets after a name carry batch, expiry and MRP. One function removes them
// for printing and the other reads them back.
TEST(DocumentValues, NamesLoseTheirTagsAndGiveBackBatchAndExpiry)
{
    const QString tagged = QStringLiteral("Paracetamol 500 [Batch: B12, Exp: 12/26, MRP: 35.50]");
    EXPECT_EQ(stripNameTags(tagged), QStringLiteral("Paracetamol 500"));
    // Bracketed groups go wherever they stand, and so does the spare space: the result has neither
    // a double space in the middle nor one at the end.
    EXPECT_EQ(stripNameTags(QStringLiteral("A [x] B [y]")), QStringLiteral("A B"));
    const NameTags tags = readNameTags(tagged);
    EXPECT_EQ(tags.batch, QStringLiteral("B12"));
    EXPECT_EQ(tags.expiry, QStringLiteral("12/26"));
    // A batch that comes together with an IMEI is not reported as a batch.
    EXPECT_FALSE(readNameTags(QStringLiteral("Phone [Batch: X1, IMEI: 35000]")).batch.has_value());
    // The key matches in lower case, and an expiry is found without a batch beside it.
    EXPECT_EQ(readNameTags(QStringLiteral("Syrup [exp: 01/27]")).expiry, QStringLiteral("01/27"));

    // With an empty name on the line, the product's name is used, and without a product the word
    // "Item". The empty name is passed explicitly because the helper's default is also "Item" and
    // would hide the fallback.
    Product product;
    product.name = QStringLiteral("From product");
    InvoiceItem unnamed = item(1, QStringLiteral("pcs"), 10, QString());
    EXPECT_EQ(lineDisplayName(unnamed, &product), QStringLiteral("From product"));
    EXPECT_EQ(lineDisplayName(unnamed, nullptr), QStringLiteral("Item"));
}

// The cases walk down the sources in turn: MRP tag in the name, product MRP, product selling
// price, the line price scaled up to a pack, and the plain line price. Zero counts as unset at the
// steps tried here.
TEST(DocumentValues, DisplayMrpComesFromTagProductPackOrLine)
{
    // One strip holds ten tablets, so a tablet price times 10 is a strip price.
    Product strip;
    strip.conversionRate = 10;
    strip.secondaryUnit = QStringLiteral("tablet");
    strip.unit = QStringLiteral("strip");

    EXPECT_DOUBLE_EQ(
        computeDisplayMrp(item(1, QStringLiteral("pcs"), 30, QStringLiteral("X [MRP: 35.50]")), &strip), 35.5);
    // A zero in the tag is skipped and the line price of 30 is shown.
    EXPECT_DOUBLE_EQ(computeDisplayMrp(item(1, QStringLiteral("pcs"), 30, QStringLiteral("X [MRP: 0]")), nullptr), 30);
    // The line sells tablets at 5, yet the MRP of the whole strip is shown undivided.
    strip.mrp = 55;
    EXPECT_DOUBLE_EQ(computeDisplayMrp(item(4, QStringLiteral("tablet"), 5, QStringLiteral("Tab")), &strip), 55);
    strip.mrp = 0;
    strip.sellingPrice = 50;
    EXPECT_DOUBLE_EQ(computeDisplayMrp(item(4, QStringLiteral("Tablets"), 5, QStringLiteral("Tab")), &strip), 50);
    // With neither MRP nor selling price, the pack price comes from the line: 5 a tablet times 10
    // is 50.
    strip.sellingPrice = 0;
    EXPECT_DOUBLE_EQ(computeDisplayMrp(item(4, QStringLiteral("tablet"), 5, QStringLiteral("Tab")), &strip), 50);
    // This line is already priced by the strip, so 45 must not be multiplied to 450.
    EXPECT_DOUBLE_EQ(computeDisplayMrp(item(4, QStringLiteral("strip"), 45, QStringLiteral("Tab")), &strip), 45);
    // Without a pack, the product's selling price of 12 still goes ahead of the line's 10.
    Product plain;
    plain.sellingPrice = 12;
    EXPECT_DOUBLE_EQ(computeDisplayMrp(item(1, QStringLiteral("pcs"), 10), &plain), 12);
    EXPECT_DOUBLE_EQ(computeDisplayMrp(item(1, QStringLiteral("pcs"), 10), nullptr), 10);
}

// The packing text is looked for in the name, then the product's size tag, then the pack count,
// then the unit. The product is changed between the cases, so their order matters.
TEST(DocumentValues, PackingFollowsSizeTagsPackCountAndUnit)
{
    Product product;
    // An empty product unit keeps it from influencing the result until the last case sets it.
    product.unit = QString();
    // The product is captured by reference, so later changes to it reach the next call. The name
    // is a separate argument and differs from the name stored on the line.
    auto packing
        = [&](const InvoiceItem &line, const QString &name) { return resolvePackingDisplay(line, &product, name); };
    // A size keeps the spacing it was written with, "200ml" against "1.5 kg", but its unit is put
    // in lower case.
    EXPECT_EQ(packing(item(1, QStringLiteral("pcs"), 1), QStringLiteral("Cough Syrup 200ml")), QStringLiteral("200ml"));
    EXPECT_EQ(packing(item(1, QStringLiteral("pcs"), 1), QStringLiteral("Oil 1.5 KG tin")), QStringLiteral("1.5 kg"));
    product.tags = QStringLiteral("cotton, Size: XL");
    EXPECT_EQ(packing(item(1, QStringLiteral("pcs"), 1), QStringLiteral("Shirt")), QStringLiteral("XL"));
    // The size tag is cleared so that the next cases rest on the pack count.
    product.tags.reset();
    product.conversionRate = 10;
    product.secondaryUnit = QStringLiteral("Tablet");
    EXPECT_EQ(packing(item(1, QStringLiteral("strip"), 1), QStringLiteral("Tabs")), QStringLiteral("10 Tab"));
    // A fractional count keeps its decimal, and a piece has no short name but takes the form
    // "2.5's".
    product.conversionRate = 2.5;
    product.secondaryUnit = QStringLiteral("capsule");
    EXPECT_EQ(packing(item(1, QStringLiteral("strip"), 1), QStringLiteral("Caps")), QStringLiteral("2.5 Cap"));
    product.secondaryUnit = QStringLiteral("piece");
    EXPECT_EQ(packing(item(1, QStringLiteral("box"), 1), QStringLiteral("Box")), QStringLiteral("2.5's"));
    // A rate of 1 without a secondary unit is no pack, so the line's unit decides. Known units get
    // a count of 1 and a tidy name, a dash reads as "Unit", and "dozen" passes through without a
    // count.
    product.conversionRate = 1;
    product.secondaryUnit.reset();
    EXPECT_EQ(packing(item(1, QStringLiteral("btl"), 1), QStringLiteral("Syrup")), QStringLiteral("1 Bottle"));
    EXPECT_EQ(packing(item(1, QStringLiteral("Vial"), 1), QStringLiteral("Inj")), QStringLiteral("1 Vial"));
    EXPECT_EQ(packing(item(1, QStringLiteral("-"), 1), QStringLiteral("Misc")), QStringLiteral("1 Unit"));
    EXPECT_EQ(packing(item(1, QStringLiteral("dozen"), 1), QStringLiteral("Eggs")), QStringLiteral("dozen"));
    // For a line in pcs the product's own unit is used, here shortened to "Amp".
    product.unit = QStringLiteral("ampoule");
    EXPECT_EQ(packing(item(1, QStringLiteral("pcs"), 1), QStringLiteral("Inj")), QStringLiteral("1 Amp"));
}

// The line is 2 x 50 less its own discount of 10, so 90 taxable, and 90 + 16.2 tax gives 106.2.
TEST(DocumentValues, LineAmountsFollowReverseChargeAndBillDiscount)
{
    Invoice invoice;
    InvoiceItem line = item(2, QStringLiteral("pcs"), 50);
    line.discountAmount = 10;
    line.taxAmount = 16.2;
    line._taxableAmount = 90;
    EXPECT_DOUBLE_EQ(lineAmount(invoice, line), 106.2);
    // With a bill discount the line shows 90, its gross less its own 10. The 20 allotted from the
    // bill is not taken off here, and the tax is not added.
    invoice.discountAmount = 20;
    line.invoiceDiscountAllocation = 20;
    line._taxableAmount = 70;
    EXPECT_DOUBLE_EQ(lineAmount(invoice, line), 90);
    // Under reverse charge the buyer pays the tax to the government, so only the taxable 70 is
    // left.
    invoice.reverseCharge = true;
    EXPECT_DOUBLE_EQ(lineAmount(invoice, line), 70);
}

// Taking the round-off back out of the total gives 1000 + 0.40 = 1000.40, and 1100.40 less that is
// 100. Ignoring the round-off would give 100.40. The tolerance covers binary error in the
// subtraction.
TEST(DocumentValues, EffectiveDiscountIsWhatTheLinesLostOrTheStoredDiscount)
{
    Invoice invoice;
    invoice.items = { item(1, QStringLiteral("pcs"), 1100.40) };
    invoice.discountAmount = 100;
    invoice.totalAmount = 1000;
    invoice.roundOff = -0.40;
    EXPECT_NEAR(computeEffectiveDiscount(invoice), 100.0, 1e-9);
    invoice.totalAmount = 1200; // tax added on top: the gross sum is below the total
    EXPECT_DOUBLE_EQ(computeEffectiveDiscount(invoice), 100);
    // With nothing stored the answer is zero, not the negative difference between lines and total.
    invoice.discountAmount = 0;
    EXPECT_DOUBLE_EQ(computeEffectiveDiscount(invoice), 0);
}

TEST(DocumentValues, DiscountPrintsAsStoredAndTheRoundOffBalancesThePrintedRows)
{
    // The Rs. 350 bill: Rs. 364 of lines less Rs. 14, its tax split leaving a paisa over.
    Invoice invoice;
    invoice.items = { item(2, QStringLiteral("strip"), 32), item(0.75, QStringLiteral("kg"), 400) };
    invoice.discountAmount = 14;
    invoice.roundOff = 0.01;
    invoice.totalAmount = 350;
    // Gross less the total before round-off would be 364 - 349.99 = 14.01. The stored 14 must
    // print instead, so that the paisa stays in the round-off row.
    EXPECT_DOUBLE_EQ(computeEffectiveDiscount(invoice), 14.0);

    // The default format prints two decimals with "Rs. ", the second one whole rupees as on a
    // narrow roll.
    const MoneyFormat paise;
    const MoneyFormat rupees(QStringLiteral("Rs. "), 0);
    EXPECT_DOUBLE_EQ(balancingRoundOff(paise, 350, { 364, -14 }), 0.0);
    // The result is the total less the sum of the rows: 329.66 + 10.17 + 10.16 is 349.99, which
    // leaves 0.01 to reach 350.
    EXPECT_DOUBLE_EQ(balancingRoundOff(paise, 350, { 329.66, 10.17, 10.16 }), 0.01);
    EXPECT_DOUBLE_EQ(balancingRoundOff(paise, 373, { 386.68, -14 }), 0.32);
    // In binary, 1000 - 1000.40 is not close enough to -0.40 for this comparison, so the result
    // itself has to be rounded to the format's decimals.
    EXPECT_DOUBLE_EQ(balancingRoundOff(paise, 1000, { 1000.40 }), -0.40);
    // Each row as printed: 329.66 + 10.17 + 10.16 rounds to 330 + 10 + 10 on a roll.
    EXPECT_DOUBLE_EQ(balancingRoundOff(rupees, 350, { 329.66, 10.17, 10.16 }), 0.0);
    // A signed row has a space after its sign and shows the plus too, unlike the "-Rs. 5.00" of
    // ordinary money.
    EXPECT_EQ(signedMoney(paise, 0.01), QStringLiteral("+ Rs. 0.01"));
    EXPECT_EQ(signedMoney(paise, -0.4), QStringLiteral("- Rs. 0.40"));
}

// Quantities are summed within a unit and listed side by side, since strips and kilograms have no
// common sum.
TEST(DocumentValues, QuantitiesAddUpPerUnitOnly)
{
    Invoice invoice;
    invoice.items = { item(2, QStringLiteral("strip"), 32), item(0.75, QStringLiteral("kg"), 400) };
    // The second argument is the largest number of different units allowed. Two units fit in 2,
    // but with a limit of 1 there is no text at all instead of a partial one.
    EXPECT_EQ(quantityPerUnit(invoice, 2), std::optional<QString>(QStringLiteral("2 strips, 750 gm")));
    EXPECT_EQ(quantityPerUnit(invoice, 1), std::nullopt);
    // "Strips" joins "strip", so there are still two units: 2 + 1 strips, and 0.75 + 1.5 = 2.25
    // kg, written as 2 kg 250 gm.
    invoice.items.append(item(1, QStringLiteral("Strips"), 32));
    invoice.items.append(item(1.5, QStringLiteral("kg"), 400));
    EXPECT_EQ(quantityPerUnit(invoice, 2), std::optional<QString>(QStringLiteral("3 strips, 2 kg 250 gm")));
    invoice.items = { item(1, QStringLiteral("strip"), 32) };
    EXPECT_EQ(quantityPerUnit(invoice, 1), std::optional<QString>(QStringLiteral("1 strip")));
    // Neither pcs nor dozen takes a plural ending, while strip does.
    EXPECT_EQ(formatItemQuantity(item(3, QStringLiteral("pcs"), 1), nullptr), QStringLiteral("3 pcs"));
    EXPECT_EQ(formatItemQuantity(item(2, QStringLiteral("dozen"), 1), nullptr), QStringLiteral("2 dozen"));
    invoice.items.clear();
    EXPECT_EQ(quantityPerUnit(invoice, 2), std::nullopt);
}

// When no line stores a tax split, it is derived from the bill's tax of 36: half each for CGST and
// SGST, or the whole for IGST. These are alternatives, and adding them would count the tax twice,
// 72 instead of 36.
TEST(DocumentValues, TaxComponentsComeFromTheLinesOrTheBillTax)
{
    Invoice invoice;
    invoice.taxAmount = 36;
    invoice.items = { item(1, QStringLiteral("pcs"), 200) };
    EXPECT_FALSE(hasStoredTaxBreakdown(invoice));
    EXPECT_DOUBLE_EQ(cgstTotal(invoice), 18);
    EXPECT_DOUBLE_EQ(sgstTotal(invoice), 18);
    EXPECT_DOUBLE_EQ(utgstTotal(invoice), 0);
    EXPECT_DOUBLE_EQ(igstTotal(invoice), 36);
    // Reverse charge turns the derived amounts to zero.
    invoice.reverseCharge = true;
    EXPECT_DOUBLE_EQ(cgstTotal(invoice) + sgstTotal(invoice) + igstTotal(invoice), 0);
    // Amounts stored on a line take over, even with reverse charge still set. SGST is then 0,
    // because the line stores UTGST in its place.
    invoice.items[0].cgstAmount = 5;
    invoice.items[0].utgstAmount = 5;
    EXPECT_TRUE(hasStoredTaxBreakdown(invoice));
    EXPECT_DOUBLE_EQ(cgstTotal(invoice), 5);
    EXPECT_DOUBLE_EQ(utgstTotal(invoice), 5);
    EXPECT_DOUBLE_EQ(sgstTotal(invoice), 0);

    // The place of supply picks the name of the local tax: 04 is Chandigarh, a union territory,
    // and 27 is the state of Maharashtra. Without a code the name is SGST.
    invoice.placeOfSupplyStateCode = QStringLiteral("04");
    EXPECT_EQ(localTaxName(invoice), QStringLiteral("UTGST"));
    invoice.placeOfSupplyStateCode = QStringLiteral("27");
    EXPECT_EQ(localTaxName(invoice), QStringLiteral("SGST"));
    invoice.placeOfSupplyStateCode.reset();
    EXPECT_EQ(localTaxName(invoice), QStringLiteral("SGST"));
}

TEST(DocumentValues, SettledMeansPaidOrAtMostATenthOfAPaisaLeft)
{
    Invoice invoice;
    invoice.remainingAmount = 0.001;
    EXPECT_TRUE(isSettled(invoice));
    invoice.remainingAmount = 0.01;
    EXPECT_FALSE(isSettled(invoice));
    // A paid status settles the bill even though 0.01 is still recorded as remaining.
    invoice.status = InvoiceStatus::paid;
    EXPECT_TRUE(isSettled(invoice));
    // The status goes back to pending first, since paid would settle the bill whatever the amount.
    // NaN must then count as not settled.
    invoice.status = InvoiceStatus::pending;
    invoice.remainingAmount = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(isSettled(invoice));
    // The amount asked for by UPI is rounded to whole paise, 640.996 to 641.00.
    invoice.remainingAmount = 640.996;
    EXPECT_DOUBLE_EQ(upiAmountDue(invoice), 641.0);
}

// With neither text nor code there is no value, so the caller can tell it is unknown. A code alone
// gets its state name, and stored text wins even when, as here, the code beside it names another
// state.
TEST(DocumentValues, PlaceOfSupplyIsStoredOrNamedByItsCodeNeverMadeUp)
{
    Invoice invoice;
    EXPECT_FALSE(placeOfSupplyText(invoice).has_value());
    invoice.placeOfSupplyStateCode = QStringLiteral("29");
    EXPECT_EQ(placeOfSupplyText(invoice), QStringLiteral("29 - Karnataka"));
    invoice.placeOfSupply = QStringLiteral("27 - Maharashtra");
    EXPECT_EQ(placeOfSupplyText(invoice), QStringLiteral("27 - Maharashtra"));
}

// The first two digits of a GSTIN are the state code, so this seller is in 27. The buyer's side
// comes from the place of supply, the GSTIN or the address, and the steps below add and remove
// these one at a time.
TEST(DocumentValues, InterStateComparesThePlaceOfSupplyWithTheSellersState)
{
    Invoice invoice;
    Contact customer;
    customer.address = QStringLiteral("Shop near the market");
    const std::optional<QString> maharashtra = QStringLiteral("27AAPFG1234C1Z5");
    // An address that names no known place gives no state to compare, and the sale counts as
    // local.
    EXPECT_FALSE(isInterState(invoice, maharashtra, customer));
    customer.gstin = QStringLiteral("29ABCDE1234F1Z5");
    EXPECT_TRUE(isInterState(invoice, maharashtra, customer));
    // The GSTIN is cleared so that the address decides: Bengaluru lies in Karnataka, 29.
    customer.gstin.reset();
    customer.address = QStringLiteral("MG Road, Bengaluru 560001");
    EXPECT_TRUE(isInterState(invoice, maharashtra, customer));
    // The place of supply on the bill outranks the customer's address, which still points to 29.
    invoice.placeOfSupplyStateCode = QStringLiteral("27");
    EXPECT_FALSE(isInterState(invoice, maharashtra, customer));
    // The seller's state stored on the bill is enough without a GSTIN or a customer: 24 differs
    // from 27.
    invoice.supplierStateCode = QStringLiteral("24");
    EXPECT_TRUE(isInterState(invoice, std::nullopt, std::nullopt));

    // No seller state anywhere: the bill's own split decides.
    Invoice unknown;
    // The place of supply alone proves nothing without a seller's state to set against it. IGST on
    // a line then makes the sale inter-state, but not once CGST is stored beside it.
    unknown.placeOfSupplyStateCode = QStringLiteral("29");
    unknown.items = { item(1, QStringLiteral("pcs"), 100) };
    EXPECT_FALSE(isInterState(unknown, std::nullopt, std::nullopt));
    unknown.items[0].igstAmount = 18;
    EXPECT_TRUE(isInterState(unknown, std::nullopt, std::nullopt));
    unknown.items[0].cgstAmount = 9;
    EXPECT_FALSE(isInterState(unknown, std::nullopt, std::nullopt));
}

// A failed read is reported as no value instead of an error, so a document can go on without its
// picture.
TEST(ImageBytesLoader, ReadsPathsAndFileUrisAndNeverFails)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no image on purpose: the loader returns the bytes as they are and does not
    // judge them.
    file.write("not checked here");
    // Closing flushes the buffered bytes, so the reads below find the complete file.
    file.close();

    EXPECT_EQ(loadImageBytesFromPath(path), QByteArray("not checked here"));
    // Spaces around the path are trimmed before the file is opened.
    EXPECT_EQ(
        loadImageBytesFromPath(QStringLiteral("  ") + path + QStringLiteral(" ")), QByteArray("not checked here"));
    EXPECT_EQ(loadImageBytesFromPath(QUrl::fromLocalFile(path).toString()), QByteArray("not checked here"));
    EXPECT_FALSE(loadImageBytesFromPath(std::nullopt).has_value());
    EXPECT_FALSE(loadImageBytesFromPath(QStringLiteral("   ")).has_value());
    EXPECT_FALSE(loadImageBytesFromPath(folder.filePath(QStringLiteral("missing.png"))).has_value());
    // A folder exists but has no bytes to read, so it counts as a failed read too.
    EXPECT_FALSE(loadImageBytesFromPath(folder.path()).has_value());
    // A drive letter looks like a URL scheme, and a path like this must still end quietly in no
    // value.
    EXPECT_FALSE(loadImageBytesFromPath(QStringLiteral("C:/Users/shop/logo.png")).has_value());
}

} // namespace
} // namespace tarvello
