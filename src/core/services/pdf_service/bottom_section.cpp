// The bottom of A4 and A5 documents: amount in words, payment status, GST summary,
// bank details and terms, the UPI block, the totals box, the savings box and the
// signature.
#include "core/services/pdf_service/document_frame.h"

#include "core/services/pdf_service/amount_in_words.h"
#include "libs/pdf_kit/pdf_image.h"

namespace tarvello::documents {

namespace {

// A value for A4 or, in brackets in the layout notes, for A5.
struct Sizes
{
    // Set once in buildBottomSection and handed down, so all blocks of one document use the same
    // page size.
    bool a5;
    // s(8, 5.8) gives 8 on A4 and 5.8 on A5. The A4 figure comes first in each pair.
    double operator()(double a4, double a5Value) const { return a5 ? a5Value : a4; }
};

// One line: the label at the left, the value at the right; the colour is the value's.
BlockPtr summaryRow(const QString &label, const QString &value, double size, std::optional<Color> color = std::nullopt,
    bool bold = false)
{
    // Bold applies to both texts, while the label stays black whatever colour is passed.
    return box(labelValueRow(text(label, size, { .bold = bold }),
                   text(value, size, { .bold = bold, .color = color.value_or(pdf::black), .align = HAlign::right })),
        { .padding = Insets::symmetric(0, 2) });
}

// Spells the bill's full total, not what is still due, so a part-paid bill reads the same here as
// an unpaid one.
BlockPtr amountInWordsBox(const DocumentFrame &frame, const Sizes &s)
{
    return box(column({ boldText(QStringLiteral("AMOUNT CHARGEABLE (IN WORDS):"), s(7, 5.8), frame.design.accent),
                   gap(s(2, 1)), boldText(amountInWords(frame.invoice.totalAmount), s(8, 6.2), slate) }),
        { .padding = Insets::symmetric(s(8, 4), s(5, 2)),
            .margin = Insets { 0, 0, 0, s(6, 2) },
            .fill = hex(0xF8FAFC),
            .borders = pdf::Borders::all(0.6, hex(0xE2E8F0)),
            .radius = 4,
            .expand = true });
}

// Starts from the paid state and changes it only when something remains. With 200 paid and 300
// remaining the chip says PARTIAL; with nothing paid and 500 remaining it says UNPAID.
BlockPtr paymentStatus(const DocumentFrame &frame, const Sizes &s)
{
    const Invoice &invoice = frame.invoice;
    QString label = QStringLiteral("PAID IN FULL");
    Color color = paidGreen;
    Color fill = hex(0xE8F5E9);
    // The remaining amount alone decides between paid and due. The paid amount only chooses the
    // wording, so a bill with nothing paid and nothing remaining still shows as paid in full.
    if (invoice.remainingAmount > 0) {
        label = invoice.paidAmount > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("UNPAID");
        color = hex(0xE65100);
        fill = hex(0xFFF3E0);
    }
    BlockPtr chip = box(boldText(label, s(8, 5.8), color),
        { .padding = Insets::symmetric(s(6, 3), s(2, 1)), .fill = fill, .radius = 4 });
    return row({ { boldText(QStringLiteral("Payment Status: "), s(9, 6)) }, { chip } }, CrossAlign::center);
}

// Puts the taxable value and the taxes on one line. It is printed for each bill, also when
// totalsBox shows gross and discount and so has no tax rows of its own.
BlockPtr gstSummary(const DocumentFrame &frame, const Sizes &s)
{
    const Invoice &invoice = frame.invoice;
    QString line = QStringLiteral("GST (Included in Total): Taxable ") + frame.money.format(invoice.subtotal);
    if (frame.isInterState) {
        line += QStringLiteral(" | IGST: +") + frame.money.format(igstTotal(invoice));
    } else {
        // The state and union territory taxes are added up and printed under the one name that
        // localTaxName picks, so whichever of them the bill carries is counted.
        line += QStringLiteral(" | CGST: +") + frame.money.format(cgstTotal(invoice)) + QStringLiteral(" | ")
            + localTaxName(invoice) + QStringLiteral(": +")
            + frame.money.format(sgstTotal(invoice) + utgstTotal(invoice));
    }
    return box(boldText(line, s(7.2, 6.5), hex(0x334155)),
        { .padding = Insets::symmetric(6, s(4, 2.5)),
            .margin = Insets { 0, 4, 0, s(5, 3) },
            .fill = hex(0xF1F5F9),
            .radius = 3,
            .expand = true });
}

BlockPtr bankBlock(const DocumentFrame &frame, const Sizes &s)
{
    // The account number is what makes the block worth printing: without it the result is null,
    // even when a bank name or IFSC is set. This test also has to come before the number is
    // dereferenced below.
    if (!frame.showBankDetails || !frame.bankAccountNumber || frame.bankAccountNumber->isEmpty())
        return nullptr;
    // The fallbacks cover values that are not set. One that is set but empty is printed as it is.
    const QString details = QStringLiteral("Bank: ") + frame.bankName.value_or(QStringLiteral("Bank"))
        + QStringLiteral("  |  A/C: ") + *frame.bankAccountNumber + QStringLiteral("  |  IFSC: ")
        + frame.bankIfsc.value_or(QStringLiteral("N/A"));
    return box(column({ boldText(QStringLiteral("BANK DETAILS (DIRECT TRANSFER):"), s(8, 6.2), frame.design.accent),
                   text(details, s(8, 6)) }),
        { .padding = Insets::all(s(6, 3)),
            .fill = hex(0xF8FAFC),
            .borders = pdf::Borders::all(0.5, hex(0xE0E0E0)),
            .radius = 4,
            .expand = true });
}

BlockPtr termsBlock(const DocumentFrame &frame, const Sizes &s)
{
    // Null tells detailsColumn to leave out the block together with the gap that would follow it.
    if (!frame.showTerms)
        return nullptr;
    // The standard wording stands in only when no terms are set; terms that are set but empty are
    // kept.
    const QString terms = frame.terms.value_or(
        QStringLiteral("1. Goods once sold will not be returned.\n2. Subject to local jurisdiction."));
    return column({ boldText(QStringLiteral("Terms & Conditions:"), s(8, 6.2), grey),
        text(terms, s(7.5, 5.8), { .color = lightGrey }) });
}

BlockPtr upiBlock(const DocumentFrame &frame, const Sizes &s)
{
    // bottomQrWanted goes through upiQrAllowed, which requires a UPI id that is set and not empty.
    // The dereference of upiId below depends on this early return.
    if (!frame.bottomQrWanted())
        return nullptr;
    const Invoice &invoice = frame.invoice;
    // This is the printed figure only. The amount inside the QR code comes from upiAmountDue by
    // way of upiLink, so a change to what counts as due has to be made for both.
    const double shown = invoice.remainingAmount > 0 ? invoice.remainingAmount : invoice.totalAmount;
    BlockPtr texts = column({ boldText(QStringLiteral("Scan UPI QR to Pay"), s(8, 6.3), frame.design.accent),
        text(QStringLiteral("UPI ID: ") + *frame.upiId, s(7.5, 5.8), { .color = grey }),
        text(QStringLiteral("Amount: ") + frame.money.format(shown), s(7.5, 5.8), { .color = lightGrey }) });
    const double side = s(44, 28);
    // Only the texts have a share of the width: they take what the code and the 8 wide gap leave.
    return column({ gap(6), row({ { qrCode(frame.upiLink(), side) }, { hgap(8) }, { texts, 1 } }, CrossAlign::center) },
        CrossAlign::stretch);
}

BlockPtr detailsColumn(const DocumentFrame &frame, const Sizes &s)
{
    // These blocks are on each document. The bank details, the terms and the UPI block follow only
    // when their own conditions hold.
    std::vector<BlockPtr> children
        = { amountInWordsBox(frame, s), paymentStatus(frame, s), gstSummary(frame, s), gap(s(5, 2)) };
    BlockPtr bank = bankBlock(frame, s);
    BlockPtr terms = termsBlock(frame, s);
    // Only the exact value "above_terms" puts the bank details first. Any other, an empty one
    // included, puts the terms first.
    const bool bankFirst = frame.bankOrder == QStringLiteral("above_terms");
    BlockPtr first = bankFirst ? bank : terms;
    BlockPtr second = bankFirst ? terms : bank;
    // The gap is added together with the first block. When that one is missing, the second moves
    // up and leaves no hole.
    if (first) {
        children.push_back(first);
        children.push_back(gap(6));
    }
    if (second)
        children.push_back(second);
    // upiBlock may return null and is added without a test, as totalsColumn does with savingsBox
    // and signatureBlock, so a column has to accept null children.
    children.push_back(upiBlock(frame, s));
    return column(std::move(children), CrossAlign::stretch);
}

// Builds the printed rows and, beside them, the list of signed figures that should lead to the
// grand total. A new row that changes the total must go into both, or the round-off row will take
// up its amount.
BlockPtr totalsBox(const DocumentFrame &frame, const Sizes &s)
{
    const Invoice &invoice = frame.invoice;
    const MoneyFormat &money = frame.money;
    const double size = s(9.5, 6.2);
    const double discount = computeEffectiveDiscount(invoice);
    std::vector<BlockPtr> rows;
    // The figures stacked over the grand total, signed; a round-off row makes up the
    // paisa they miss, so that what prints adds up.
    std::vector<double> stacked;
    // The two layouts reach the same total by different routes: gross less discount, or taxable
    // subtotal plus each tax. With a gross of 1000 and a discount of 100 the stack holds 1000 and
    // -100, which makes 900. Mixing rows of both would count tax or discount twice.
    if (frame.showDiscount) {
        const double gross = billGross(invoice);
        rows.push_back(summaryRow(QStringLiteral("SUB TOTAL:"), money.format(gross), size));
        stacked.push_back(gross);
        // A bill without a discount shows its subtotal alone. The stacked figure is negative to
        // match the minus sign printed in the row.
        if (discount > 0) {
            rows.push_back(summaryRow(
                QStringLiteral("DISCOUNT:"), QStringLiteral("- ") + money.format(discount), size, hex(0x047857), true));
            stacked.push_back(-discount);
        }
    } else {
        rows.push_back(summaryRow(QStringLiteral("TAXABLE SUBTOTAL:"), money.format(invoice.subtotal), size));
        stacked.push_back(invoice.subtotal);
        for (const TaxRow &tax : collectedTaxRows(invoice, frame.isInterState)) {
            rows.push_back(
                summaryRow(tax.label + QLatin1Char(':'), QStringLiteral("+ ") + money.format(tax.amount), size));
            stacked.push_back(tax.amount);
        }
    }
    // Either the flag or an amount above zero brings up this row. If only the flag is set, the
    // bill's ordinary tax amount is shown. The figure stays out of the stack on purpose: the
    // recipient pays this tax, so it is not part of the grand total, and stacking it would distort
    // the round-off.
    if (invoice.reverseCharge.value_or(false) || invoice.reverseChargeTaxAmount > 0) {
        const double tax = invoice.reverseChargeTaxAmount > 0 ? invoice.reverseChargeTaxAmount : invoice.taxAmount;
        rows.push_back(summaryRow(
            QStringLiteral("GST under RCM (Recipient pays):"), money.format(tax), size, hex(0xB45309), true));
    }
    if (invoice.additionalCharges > 0) {
        rows.push_back(summaryRow(QStringLiteral("Additional Charges:"),
            QStringLiteral("+ ") + money.format(invoice.additionalCharges), size));
        stacked.push_back(invoice.additionalCharges);
    }
    // Has to come after the last addition to the stack and before the rule, since it compares the
    // finished stack with the total. A result of exactly 0 prints no row.
    const double roundOff = balancingRoundOff(money, invoice.totalAmount, stacked);
    if (roundOff != 0)
        rows.push_back(summaryRow(QStringLiteral("Round Off:"), signedMoney(money, roundOff), size));
    rows.push_back(box(rule(0.8, hex(0xCBD5E1)), { .padding = Insets::symmetric(0, 2) }));
    rows.push_back(summaryRow(
        QStringLiteral("Grand Total:"), money.format(invoice.totalAmount), s(12, 9), frame.design.accent, true));
    // The rows from here on tell how the total is settled and add nothing to it, so they are not
    // stacked.
    if (invoice.paidAmount > 0)
        rows.push_back(summaryRow(QStringLiteral("Amount Paid:"), money.format(invoice.paidAmount), size, paidGreen));
    // An amount still due comes before the settled test, so the two rows never appear together. A
    // bill with nothing due that isSettled rejects gets neither.
    if (invoice.remainingAmount > 0)
        rows.push_back(summaryRow(
            QStringLiteral("Reridar Due (Udhar):"), money.format(invoice.remainingAmount), size, dueRed, true));
    else if (isSettled(invoice))
        rows.push_back(
            summaryRow(QStringLiteral("Payment Status:"), QStringLiteral("PAID IN FULL"), size, paidGreen, true));
    return box(column(std::move(rows), CrossAlign::stretch),
        { .padding = Insets::all(s(8, 4)),
            .fill = hex(0xF8FAFC),
            .borders = pdf::Borders::all(0.8, hex(0xE2E8F0)),
            .radius = 6,
            .expand = true });
}

BlockPtr savingsBox(const DocumentFrame &frame)
{
    const double discount = computeEffectiveDiscount(frame.invoice);
    // Written as a negated comparison, the last test also turns away a discount that is not a
    // number. The A5 test is why the sizes below are single figures and not pairs.
    if (frame.isA5() || !frame.showDiscount || !(discount > 0))
        return nullptr;
    return box(
        labelValueRow(boldText(QStringLiteral("YOU SAVED ON THIS BILL:"), 7.5, hex(0x065F46)),
            text(frame.money.format(discount), 8.5, { .bold = true, .color = hex(0x047857), .align = HAlign::right })),
        { .padding = Insets::symmetric(8, 4),
            .margin = Insets { 0, 5, 0, 0 },
            .fill = hex(0xD1FAE5),
            .borders = pdf::Borders::all(0.8, hex(0x10B981)),
            .radius = 4,
            .expand = true });
}

// The signature image, or nothing when there is none or it does not decode.
std::optional<pdf::Image> signatureImage(const DocumentFrame &frame)
{
    if (!frame.signatureBase64 || frame.signatureBase64->isEmpty())
        return std::nullopt;
    // Strict decoding fails on any character outside the alphabet instead of skipping it, so
    // damaged text gives no image rather than one made from wrong bytes. Outer white space would
    // fail as well, hence the trim. A "data:" prefix is refused too, so the stored text must be
    // the bare Base64.
    const auto decoded = QByteArray::fromBase64Encoding(
        frame.signatureBase64->trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return pdf::Image::decode(*decoded);
}

BlockPtr signatureBlock(const DocumentFrame &frame, const Sizes &s)
{
    if (!frame.showSignature)
        return nullptr;
    // With no usable image the block keeps an empty space, 32 high on A4 and 8 on A5, so the name
    // and the line below do not run together.
    BlockPtr mark;
    if (const std::optional<pdf::Image> image = signatureImage(frame))
        mark = std::make_shared<pdf::ImageBlock>(*image, s(90, 68), s(38, 18));
    else
        mark = gap(s(32, 8));
    const HAlign right = HAlign::right;
    return box(
        column({ text(QStringLiteral("For ") + frame.shownBusinessName, s(8.5, 6.2),
                     { .bold = true, .color = hex(0x424242), .align = right }),
                   mark, std::make_shared<pdf::HorizontalRule>(pdf::Stroke::solid(0.8, hex(0x9E9E9E)), 0.8, s(120, 82)),
                   gap(s(3, 1)),
                   text(QStringLiteral("Authorized Signatory"), s(8, 5.8),
                       { .bold = true, .color = grey, .align = right }) },
            CrossAlign::end),
        { .padding = Insets::symmetric(s(10, 4), s(6, 2)),
            .borders = pdf::Borders::all(0.6, hex(0xCBD5E1)),
            .radius = 4 });
}

// The savings box and the signature may be null, but the gap between them is always there and
// keeps the signature off the totals.
BlockPtr totalsColumn(const DocumentFrame &frame, const Sizes &s)
{
    return column({ totalsBox(frame, s), savingsBox(frame), gap(s(12, 2)), signatureBlock(frame, s) }, CrossAlign::end);
}

} // namespace

BlockPtr buildBottomSection(const DocumentFrame &frame)
{
    const Sizes s { frame.isA5() };
    // The wide style exists on A4 only; an A5 document ignores totalsStyle.
    const bool wide = !frame.isA5() && frame.design.totalsStyle == 1;
    // Details to totals is 5 to 5 on A5, 6 to 4 on plain A4 and 4 to 6 in the wide style. Each
    // pair adds up to 10, so change both lines together.
    const double detailsShare = frame.isA5() ? 5 : (wide ? 4 : 6);
    const double totalsShare = frame.isA5() ? 5 : (wide ? 6 : 4);
    BlockPtr columns = row(
        { { detailsColumn(frame, s), detailsShare }, { hgap(s(14, 8)) }, { totalsColumn(frame, s), totalsShare } });
    BoxStyle style { .margin = Insets { 0, s(4, 1), 0, 0 }, .expand = true };
    // The padding comes with the accent lines at the top and left, and keeps the columns from
    // touching them. Other styles have neither.
    if (wide) {
        style.padding = Insets { 6, 6, 0, 0 };
        style.borders.top = pdf::Stroke::solid(1.2, frame.design.accent);
        style.borders.left = pdf::Stroke::solid(2.0, frame.design.accent);
    }
    return box(columns, style);
}

} // namespace tarvello::documents
