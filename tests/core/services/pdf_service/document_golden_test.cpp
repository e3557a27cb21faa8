// Every template renders the sample sale into a PDF that poppler opens, with the bill
// number, total and party in its text and only the built-in faces, unembedded. Page 1
// of each is written for review by make screenshots. Every template, and A5, prints the
// counter's Rs. 350 bill with figures that add up as a reader adds them.
#include "core/services/pdf_service/document_text.h"
#include "core/services/pdf_service/pdf_service.h"
#include "document_fixtures.h"
#include "support/poppler_reader.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// The parameter is an index into PdfService::getAvailableTemplates(), not a template id; the test
// looks up the id itself.
class DocumentGolden : public ::testing::TestWithParam<int>
{
};

TEST_P(DocumentGolden, RendersTheSampleSale)
{
    const JsonMap entry = PdfService::getAvailableTemplates().at(GetParam());
    const QString templateId = toQString(entry["id"]);
    const QByteArray pdf = PdfService().generateInvoicePdf(test::sampleRequest(templateId));
    // Stops here if the output lacks the PDF header, before poppler is asked to read it.
    ASSERT_TRUE(pdf.startsWith("%PDF-"));

    // Line breaks and column gaps of -layout are folded so that texts wrapped in a
    // narrow cell still match.
    const QString text = test::pdfText(pdf).simplified();
    ASSERT_FALSE(text.isEmpty()) << "poppler could not read " << templateId.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("INV-5551234"))) << templateId.toStdString();
    // The 58 mm roll prints whole rupees, so its total carries no paise.
    const QString total
        = templateId == QStringLiteral("thermal_58mm") ? QStringLiteral("Rs. 1,141") : QStringLiteral("Rs. 1,141.00");
    EXPECT_TRUE(text.contains(total)) << templateId.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ravi Traders"))) << templateId.toStdString();

    const QString fonts = test::pdfFonts(pdf);
    for (const char *face : { "Helvetica", "Helvetica-Bold" }) {
        // Matches one row of the font table: name, type, encoding, then "no" for embedded and "no"
        // for subset. The multiline option lets ^ match at each row, and the space required after
        // the name keeps Helvetica-Bold from passing as Helvetica.
        const QRegularExpression unembedded(
            QStringLiteral("^%1\\s+Type 1\\s+WinAnsi\\s+no\\s+no").arg(QLatin1String(face)),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(fonts.contains(unembedded)) << templateId.toStdString() << "\n" << fonts.toStdString();
    }
    // Two heading lines plus one row for each of the two faces make four line ends; a third font
    // would add a fifth.
    EXPECT_EQ(fonts.count(QLatin1Char('\n')), 4) << "only the two built-in faces: " << fonts.toStdString();

    // The index is padded to two digits, 7 becoming 07, so that the pictures sort in template
    // order.
    test::savePdfScreenshot(
        pdf, QStringLiteral("document_%1_%2").arg(GetParam(), 2, 10, QLatin1Char('0')).arg(templateId));
}

// ---- figures that add up ----

// The amounts of the text in printed units (paise; rupees on the 58 mm roll).
struct Reader
{
    QString text;
    // Must equal the number of decimals the design prints, since it sets the unit in which all
    // amounts are compared.
    int decimals = 2;

    // Group 1 is the sign, which may stand apart as in "- Rs. 14.00"; group 2 is the number with
    // its commas. A figure printed without "Rs. " is no amount here, which leaves out bare price
    // columns.
    static inline const QString amount = QStringLiteral("([+-]?)\\s*Rs\\. ([0-9,]+(?:\\.[0-9]+)?)");

    // Turns a match into whole units so that sums compare exactly: "1,141.00" with two decimals
    // becomes 114100. Rounding is needed because a product such as 0.29 * 100 falls just short of
    // 29 in floating point.
    static qint64 units(const QRegularExpressionMatch &match, int decimals)
    {
        QString digits = match.captured(2);
        digits.remove(QLatin1Char(','));
        const qint64 value = std::llround(digits.toDouble() * std::pow(10.0, decimals));
        return match.captured(1) == QStringLiteral("-") ? -value : value;
    }

    // The amount printed right after `label`, or none.
    std::optional<qint64> after(const QString &label) const
    {
        // The label is escaped to be taken literally, and the amount must follow it with nothing
        // but space between. The label is not anchored: "Discount:" also matches at the end of
        // "Special Discount:".
        const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("\\s*") + amount);
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        return units(match, decimals);
    }
    // For rows a design may leave out, such as a round-off of zero. A row that is missing but
    // needed still shows, because the sum then misses the total.
    qint64 afterOrZero(const QString &label) const { return after(label).value_or(0); }

    // The first (or last) amount between two markers.
    std::optional<qint64> between(const QString &from, const QString &to, bool last) const
    {
        // Both markers are searched case-sensitively, the second one only after the end of the
        // first. A missing marker gives no value, and so does a stretch without any amount.
        const qsizetype start = text.indexOf(from);
        const qsizetype end = text.indexOf(to, start + from.size());
        if (start < 0 || end < 0)
            return std::nullopt;
        const QString segment = text.mid(start + from.size(), end - start - from.size());
        std::optional<qint64> found;
        QRegularExpressionMatchIterator it = QRegularExpression(amount).globalMatch(segment);
        while (it.hasNext()) {
            // Overwritten at each match, so the loop ends with the last amount unless the first
            // one was asked for.
            found = units(it.next(), decimals);
            if (!last)
                break;
        }
        return found;
    }
};

struct BillCase
{
    // Becomes the end of the test name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char *name;
    test::CounterBill bill;
    bool showDiscount = true;
    QString pageSize = QStringLiteral("A4");
};

// The order counts: the test below picks its screenshots by position, 0 for "inclusive" and 4 for
// "inclusive_a5". New cases belong at the end.
const BillCase billCases[] = {
    { "inclusive", {} },
    { "exclusive", { .taxInclusive = false } },
    { "inclusive_taxable_totals", {}, false },
    { "exclusive_igst_with_charges", { .taxInclusive = false, .interState = true, .extraCharges = 25.5 } },
    { "inclusive_a5", {}, true, QStringLiteral("A5") },
    { "exclusive_a5_taxable_totals", { .taxInclusive = false, .extraCharges = 10 }, false, QStringLiteral("A5") },
};

// The first number is the template index, the second the position in billCases.
class CounterBillGolden : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P(CounterBillGolden, FiguresAddUp)
{
    const auto [index, caseIndex] = GetParam();
    const BillCase &bill = billCases[caseIndex];
    const QString templateId = toQString(PdfService::getAvailableTemplates().at(index)["id"]);
    DocumentRequest request = test::counterBillRequest(templateId, bill.bill);
    request.showDiscount = bill.showDiscount;
    request.pageSize = bill.pageSize;
    const Invoice &sale = request.invoice;
    const QByteArray pdf = PdfService().generateInvoicePdf(request);
    const bool narrowRoll = templateId == QStringLiteral("thermal_58mm");
    const bool roll = narrowRoll || templateId == QStringLiteral("thermal_80mm");
    // Rolls are checked by their own layout whatever page size the case asks for, so a roll never
    // counts as A5.
    const bool a5 = !roll && bill.pageSize == QStringLiteral("A5");
    // These two designs, on A4, are excused below from having the table's figure equal the SUB
    // TOTAL row; on A5 they are held to it like the others.
    const bool gstPro = !roll && !a5
        && (templateId == QStringLiteral("gst_tax_pro") || templateId == QStringLiteral("corporate_gst_audit"));
    const Reader read { test::flatText(pdf), narrowRoll ? 0 : 2 };
    // Carries the whole text of the page, so a failed check shows what was printed.
    const std::string where = templateId.toStdString() + " " + bill.name + "\n" + read.text.toStdString();
    ASSERT_FALSE(read.text.isEmpty()) << where;

    // What the counter stored, as printed.
    const MoneyFormat money(QStringLiteral("Rs. "), read.decimals);
    const qint64 total = money.printedUnits(sale.totalAmount);
    const qint64 discount = money.printedUnits(sale.discountAmount);
    ASSERT_EQ(money.printedUnits(sale.discountAmount), narrowRoll ? 14 : 1400) << where;

    EXPECT_FALSE(read.text.contains(QLatin1Char('['))) << "a name tag printed: " << where;
    // The discount was entered as a flat 14 and has to print as that, not a paisa more.
    EXPECT_FALSE(read.text.contains(QStringLiteral("14.01"))) << where;
    EXPECT_FALSE(read.text.contains(QStringLiteral(" units"))) << "strips and kilograms added up: " << where;

    // The lines add up to the figure under them.
    std::optional<qint64> first;
    std::optional<qint64> second;
    std::optional<qint64> linesFigure;
    if (roll) {
        // On a roll the line total is the first amount after the name. On the 80 mm roll the MRP
        // also prints with "Rs.", so taking the last amount could pick up 35.00 instead of 64.00.
        first = read.between(QStringLiteral("1. Dolo 650"), QStringLiteral("2. Ajwain Loose"), false);
        second = read.between(QStringLiteral("2. Ajwain Loose"),
            narrowRoll ? QStringLiteral("Items / Qty:") : QStringLiteral("Total Items / Qty:"), false);
        // Without the discount there is no gross row to compare with, and linesFigure stays empty.
        if (bill.showDiscount)
            linesFigure = read.after(narrowRoll ? QStringLiteral("Gross:") : QStringLiteral("Gross Total:"));
    } else {
        // In the sheet tables the line's figure is the last amount before the next name, so other
        // amounts in the row are passed over.
        first = read.between(QStringLiteral("Dolo 650"), QStringLiteral("Ajwain Loose"), true);
        second = read.between(QStringLiteral("Ajwain Loose"), QStringLiteral("SUBTOTAL"), true);
        linesFigure = read.between(QStringLiteral("SUBTOTAL"), QStringLiteral("AMOUNT CHARGEABLE"), true);
    }
    ASSERT_TRUE(first && second) << where;
    if (linesFigure) {
        // Whole rupees on the 58 mm roll: each line may round by half a rupee.
        EXPECT_LE(std::abs(*first + *second - *linesFigure), narrowRoll ? 1 : 0) << where;
    } else {
        EXPECT_FALSE(roll && bill.showDiscount) << "no gross row: " << where;
    }

    // The rows stacked over the total add up to it.
    if (roll) {
        // The label of the row before tax depends on the width and, on the 58 mm roll, on whether
        // the discount is shown.
        const QString taxable = narrowRoll
            ? (bill.showDiscount ? QStringLiteral("Taxable:") : QStringLiteral("Subtotal:"))
            : QStringLiteral("Taxable Subtotal:");
        // An inter-state sale carries one IGST row, a sale within the state a CGST and an SGST row
        // that are added together.
        const qint64 taxes = bill.bill.interState
            ? read.afterOrZero(QStringLiteral("IGST:"))
            : read.afterOrZero(QStringLiteral("CGST:")) + read.afterOrZero(QStringLiteral("SGST:"));
        // The taxable row already has the discount taken off, so the discount is not subtracted
        // again here; its own row is compared separately below.
        const qint64 stacked = read.afterOrZero(taxable) + taxes
            + read.afterOrZero(narrowRoll ? QStringLiteral("Extra:") : QStringLiteral("Extra Charges:"))
            + read.afterOrZero(QStringLiteral("Round Off:"));
        const QString net = narrowRoll ? QStringLiteral("NET TOTAL:") : QStringLiteral("NET PAYABLE:");
        // An empty optional is unequal to any number, so a missing net row fails here too.
        EXPECT_EQ(read.after(net), total) << where;
        EXPECT_EQ(stacked, total) << where;
        if (bill.showDiscount) {
            EXPECT_EQ(
                read.after(narrowRoll ? QStringLiteral("Discount:") : QStringLiteral("Special Discount:")), -discount)
                << where;
        }
        // Everything from here on applies to the A4 and A5 sheets, whose rows have other labels.
        return;
    }
    qint64 stacked = 0;
    if (bill.showDiscount) {
        const std::optional<qint64> gross = read.after(QStringLiteral("SUB TOTAL:"));
        // Must stop the test when the row is missing, because the value is dereferenced just
        // below.
        ASSERT_TRUE(gross) << where;
        EXPECT_EQ(read.after(QStringLiteral("DISCOUNT:")), -discount) << where;
        // The gross figure holds the tax already, so no tax row is added: 36400 - 1400 = 35000
        // paise for the inclusive bill, before charges and round-off.
        stacked = *gross - discount;
        if (!gstPro) {
            EXPECT_EQ(gross, linesFigure) << "the table and the totals disagree: " << where;
        }
        if (!a5) {
            EXPECT_EQ(read.after(QStringLiteral("YOU SAVED ON THIS BILL:")), discount) << where;
        }
    } else {
        // The GST summary line comes first and repeats the tax rows.
        const Reader totals { read.text.mid(read.text.indexOf(QStringLiteral("TAXABLE SUBTOTAL:"))), read.decimals };
        stacked = totals.afterOrZero(QStringLiteral("TAXABLE SUBTOTAL:"))
            + (bill.bill.interState
                    ? totals.afterOrZero(QStringLiteral("IGST:"))
                    : totals.afterOrZero(QStringLiteral("CGST:")) + totals.afterOrZero(QStringLiteral("SGST:")));
    }
    // Shared by both ways of stacking; a design that prints no such row adds zero.
    stacked += read.afterOrZero(QStringLiteral("Additional Charges:")) + read.afterOrZero(QStringLiteral("Round Off:"));
    EXPECT_EQ(read.after(QStringLiteral("Grand Total:")), total) << where;
    EXPECT_EQ(stacked, total) << where;
    if (a5) {
        // Both lines lost 14 / 364 of their price (14 / 386.68 on tax-exclusive prices).
        const QString share = bill.bill.taxInclusive ? QStringLiteral("3.8%") : QStringLiteral("3.6%");
        // A flat discount is spread in proportion to price, so both lines show the same percentage
        // and it has to appear exactly twice, even in the case that hides the discount.
        EXPECT_EQ(read.text.count(share), 2) << where;
    }

    if (caseIndex == 0 && (index == 0 || index == 39))
        test::savePdfScreenshot(pdf, QStringLiteral("document_350_bill_%1").arg(templateId));
    if (caseIndex == 4 && index == 0)
        test::savePdfScreenshot(pdf, QStringLiteral("document_350_bill_a5"));
}

TEST(CounterBillRolls, PrintTheBillAsItAddsUp)
{
    const QString wide
        = test::flatText(PdfService().generateInvoicePdf(test::counterBillRequest(QStringLiteral("thermal_80mm"))));
    // The loose 0.75 kg prints as 750 gm while its rate stays per kilogram, so 0.75 * 400 gives
    // the 300.00. The bare 35.00 beside Dolo is its MRP, not the 32 charged: 64 + 300 = 364, less
    // 14 is 350.
    for (const char *expected :
        { "1. Dolo 650 2 strips 35.00 Rs. 64.00", "2. Ajwain Loose 750 gm 400.00 Rs. 300.00", "Gross Total: Rs. 364.00",
            "Special Discount: - Rs. 14.00", "Total Items / Qty: 2 items / 2 strips, 750 gm", "NET PAYABLE: Rs. 350.00",
            "Batch: D2401", "Exp: 12/27", "MRP: Rs. 35.00" })
        EXPECT_TRUE(wide.contains(QString::fromUtf8(expected))) << expected << "\n" << wide.toStdString();
    test::savePdfScreenshot(PdfService().generateInvoicePdf(test::counterBillRequest(QStringLiteral("thermal_80mm"))),
        QStringLiteral("document_350_bill_thermal_80mm"));

    DocumentRequest hidden = test::counterBillRequest(QStringLiteral("thermal_80mm"));
    hidden.showBatchExpiry = false;
    EXPECT_FALSE(test::flatText(PdfService().generateInvoicePdf(hidden)).contains(QStringLiteral("D2401")));
    hidden.templateId = QStringLiteral("gst_tax_pro");
    EXPECT_FALSE(test::flatText(PdfService().generateInvoicePdf(hidden)).contains(QStringLiteral("D2401")));
    // Turning the switch back on with the same bill and design shows that the batch was absent
    // because of the switch.
    hidden.showBatchExpiry = true;
    EXPECT_TRUE(
        test::flatText(PdfService().generateInvoicePdf(hidden)).contains(QStringLiteral("Batch: D2401 | Exp: 12/27")));
}

// ---- texts of any length ----

TEST(LongTexts, ACustomerNameOfTwoHundredThousandCharactersPrintsInEveryDesign)
{
    // One word without a space, so there is nowhere to wrap it; the text below, 13 * 15000 =
    // 195000 characters, has a space at every word instead.
    const QString name = QString(200000, QLatin1Char('M'));
    const QString words = QStringLiteral("Ajwain Loose ").repeated(15000);
    for (int index = 0; index < 52; ++index) {
        const QString templateId = toQString(PdfService::getAvailableTemplates().at(index)["id"]);
        const bool roll = templateId.startsWith(QStringLiteral("thermal_"));
        for (const char *pageSize : { "A4", "A5" }) {
            // A roll has no A5 form, so a second pass would repeat the first.
            if (roll && QByteArray(pageSize) == "A5")
                continue;
            DocumentRequest request = test::counterBillRequest(templateId);
            request.pageSize = QString::fromLatin1(pageSize);
            request.customer->name = name;
            request.invoice.customerName = name;
            request.businessName = name;
            request.invoice.items[1].itemNameSnapshot = words;
            request.terms = words;
            const std::string where = templateId.toStdString() + " " + pageSize;
            QByteArray pdf;
            ASSERT_NO_THROW(pdf = PdfService().generateInvoicePdf(request)) << where;
            const QString text = test::flatText(pdf);
            // The bill number has to survive beside the oversized texts, and the dots show that
            // some text was cut.
            EXPECT_TRUE(text.contains(QStringLiteral("INV-4350000"))) << where;
            EXPECT_TRUE(text.contains(QStringLiteral("..."))) << where;
            // Bounds the pages as well: texts that flowed on in full would run far past three.
            EXPECT_LE(test::pdfPageCount(pdf), 3) << where;
            if (index == 39 || index == 50)
                test::savePdfScreenshot(
                    pdf, QStringLiteral("document_long_name_%1_%2").arg(templateId, QString::fromLatin1(pageSize)));
        }
    }
}

TEST(LongTexts, AreCutBetweenCharactersNeverInsideOne)
{
    EXPECT_EQ(boundedText(QStringLiteral("short"), 10), QStringLiteral("short"));
    // The dots count towards the limit: 7 letters and 3 dots make 10.
    EXPECT_EQ(boundedText(QStringLiteral("abcdefghijkl"), 10), QStringLiteral("abcdefg..."));
    // क्ष is one character of three code points: the cut leaves it whole or out.
    const QString conjuncts = QStringLiteral("\u0915\u094d\u0937").repeated(10);
    // The dots leave room for 7 of the 30 code units, which would end inside the third character.
    // Cutting back to 6 keeps two whole ones, and with the dots the result has 9.
    const QString cut = boundedText(conjuncts, 10);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u0915\u094d\u0937..."))) << cut.toStdString();
    EXPECT_LE(cut.size(), 10);
}

// ---- names in every script ----

class ScriptNames : public ::testing::TestWithParam<QString>
{
};

TEST_P(ScriptNames, PrintAndReadBackInTheirOwnFaces)
{
    const QString hindi = QStringLiteral("रमेश कुमार");
    const QString tamil = QStringLiteral("கமலா");
    const QString bengali = QStringLiteral("রমা দাস");
    DocumentRequest request = test::counterBillRequest(GetParam());
    // "a5" is no template id but stands for pharma_standard on A5, so the request is built anew
    // with a real id.
    if (GetParam() == QStringLiteral("a5"))
        request = test::counterBillRequest(QStringLiteral("pharma_standard")), request.pageSize = QStringLiteral("A5");
    request.customer->name = hindi;
    request.invoice.customerName = hindi;
    // The tag follows a Tamil name, so splitting it off has to work outside Latin text too.
    request.invoice.items[0].itemNameSnapshot = tamil + QStringLiteral(" [Batch: D2401]");
    request.invoice.items[1].itemNameSnapshot = bengali;
    // Conjuncts and pre-base vowels read back in the order the glyphs stand; the page
    // shows whether they are shaped.
    request.invoice.soldBy = QStringLiteral("शर्मा সুমিত্রা");
    const QByteArray pdf = PdfService().generateInvoicePdf(request);
    const std::string where = GetParam().toStdString();

    const QString text = test::flatText(pdf);
    for (const QString &name : { hindi, tamil, bengali })
        EXPECT_TRUE(text.contains(name)) << where << " lost " << name.toStdString() << "\n" << text.toStdString();
    // Given without paise so that it matches both "Rs. 350.00" and the whole rupees of the 58 mm
    // roll.
    EXPECT_TRUE(text.contains(QStringLiteral("Rs. 350"))) << where;

    // Each script in its own embedded subset; the Latin text stays in the built-in faces.
    const QString fonts = test::pdfFonts(pdf);
    for (const char *face : { "NotoSansDevanagari", "NotoSansTamil", "NotoSansBengali" }) {
        // Six capitals and a plus sign are the prefix PDF gives a subset font. Either weight will
        // do, as designs may set names in regular or bold, and "yes yes" means embedded and
        // subset.
        const QRegularExpression embedded(
            QStringLiteral("^[A-Z]{6}\\+%1-(Regular|Bold)\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes")
                .arg(QLatin1String(face)),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(fonts.contains(embedded)) << where << "\n" << fonts.toStdString();
    }
    EXPECT_TRUE(fonts.contains(QStringLiteral("Helvetica"))) << where;
    test::savePdfScreenshot(pdf, QStringLiteral("document_scripts_%1").arg(GetParam()));
}

// Each value also serves as the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Designs, ScriptNames,
    ::testing::Values(QStringLiteral("corporate_gst_audit"), QStringLiteral("pharma_standard"), QStringLiteral("a5"),
        QStringLiteral("thermal_80mm"), QStringLiteral("thermal_58mm")),
    [](const ::testing::TestParamInfo<QString> &param) { return param.param.toStdString(); });

// Runs every pairing, 52 templates by 6 cases, or 312 tests. The case count follows the table by
// itself; the 52 is written out.
INSTANTIATE_TEST_SUITE_P(AllTemplates, CounterBillGolden,
    ::testing::Combine(::testing::Range(0, 52), ::testing::Range(0, int(std::size(billCases)))),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &param) {
        // Template id and case name together must be unique, since GoogleTest rejects duplicate
        // test names.
        return toStdString(toQString(PdfService::getAvailableTemplates().at(std::get<0>(param.param))["id"])) + "_"
            + billCases[std::get<1>(param.param)].name;
    });

// The 52 has to match the template list here, in the range above and in the loop of the long-text
// test: a larger number would index past the list, and a template added at the end is not covered
// until all three are raised.
INSTANTIATE_TEST_SUITE_P(
    AllTemplates, DocumentGolden, ::testing::Range(0, 52), [](const ::testing::TestParamInfo<int> &param) {
        return toStdString(toQString(PdfService::getAvailableTemplates().at(param.param)["id"]));
    });

} // namespace
} // namespace tarvello
