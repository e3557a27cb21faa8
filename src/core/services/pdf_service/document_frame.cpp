// Frame values and the block helpers of the document sections.
#include "core/services/pdf_service/document_frame.h"

#include "core/services/pdf_service/amount_in_words.h"

namespace tarvello::documents {

bool DocumentFrame::upiQrAllowed() const
{
    // The order matters: upiId is tested before it is dereferenced. Both QR positions start from
    // this answer, so a settled bill prints no code in either.
    return showUpiQr && upiId && !upiId->isEmpty() && !isSettled(invoice) && upiAmountDue(invoice) > 0;
}

QString DocumentFrame::upiLink() const
{
    // An unset id gives a link with an empty payee instead of failing, so callers ask upiQrAllowed
    // first, as upiBlock does through bottomQrWanted.
    return upiPaymentLink({ .upiId = upiId.value_or(QString()),
        .payeeName = shownBusinessName,
        .amount = upiAmountDue(invoice),
        .reference = invoice.id,
        .note = QStringLiteral("Bill_") + invoice.invoiceNumber });
}

bool DocumentFrame::isTaxInvoice() const
{
    // A part of the title is enough, in any case: "Tax Invoice (Copy)" counts too.
    return invoiceTitle.contains(QStringLiteral("TAX INVOICE"), Qt::CaseInsensitive);
}

std::optional<QString> shownIf(bool wanted, const std::optional<QString> &value)
{
    // An empty text becomes none, so callers need only test whether there is a value.
    if (!wanted || !value || value->isEmpty())
        return std::nullopt;
    return value;
}

BlockPtr text(const QString &value, double size, TextOptions options)
{
    // Cutting first limits how much text the cleaning has to go through.
    return std::make_shared<pdf::Text>(safePdfText(boundedText(value)),
        pdf::TextStyle {
            .size = size, .bold = options.bold, .color = options.color, .letterSpacing = options.letterSpacing },
        options.align, options.maxLines);
}

BlockPtr column(std::vector<BlockPtr> children, pdf::CrossAlign cross)
{
    return std::make_shared<pdf::Column>(std::move(children), cross);
}

BlockPtr row(std::vector<pdf::Row::Child> children, pdf::CrossAlign cross, pdf::MainAlign main)
{
    return std::make_shared<pdf::Row>(std::move(children), cross, main);
}

BlockPtr box(BlockPtr child, pdf::BoxStyle style)
{
    return std::make_shared<pdf::Box>(std::move(child), style);
}

BlockPtr gap(double height)
{
    return pdf::Gap::vertical(height);
}

BlockPtr hgap(double width)
{
    return pdf::Gap::horizontal(width);
}

BlockPtr nothing()
{
    return std::make_shared<pdf::Gap>(0.0, 0.0);
}

BlockPtr rule(double thickness, Color color)
{
    return std::make_shared<pdf::HorizontalRule>(pdf::Stroke::solid(thickness, color));
}

BlockPtr qrCode(const QString &link, double side)
{
    return std::make_shared<pdf::QrCode>(link, side, pdf::QrErrorCorrection::low);
}

BlockPtr labelValueRow(const BlockPtr &label, const BlockPtr &value)
{
    // The label's share takes all the free width, which pushes the value to the right edge; the
    // gap keeps a long label off it.
    return row({ { label, 1 }, { hgap(6) }, { value } }, pdf::CrossAlign::start);
}

} // namespace tarvello::documents
