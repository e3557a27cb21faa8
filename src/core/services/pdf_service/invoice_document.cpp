// The frame of A4 and A5 documents: shown values, logo, margins, the section order, the
// running header and footer, and the single framed A5 page.
#include "core/services/pdf_service/invoice_document.h"

#include "core/services/image_bytes_loader_io.h"
#include "core/services/pdf_service/document_frame.h"
#include "libs/pdf_kit/pdf_document.h"
#include "libs/pdf_kit/pdf_image.h"
#include "libs/pdf_kit/pdf_pages.h"

namespace tarvello::documents {

namespace {

// Renders a document request into the bytes of a PDF. renderInvoiceDocument() first gathers the
// request into a DocumentFrame, with the visibility settings applied to the phone, address and
// GSTIN, and loads the logo. The frame's page size then picks the path: A4 content flows over as
// many pages as it needs, with a header and footer made for each page, while A5 is laid out as one
// framed page. Both paths draw on the same section builders, which read the frame and not the
// request.
const Color footerGrey = hex(0x9E9E9E);
const Color ruleGrey = hex(0xE0E0E0);

DocumentFrame prepareFrame(const DocumentRequest &request)
{
    DocumentFrame frame;
    // The tax split is reconciled before anything reads it. Later steps have to use frame.invoice,
    // since request.invoice still holds the split as it arrived.
    frame.invoice = request.invoice.withReconciledTaxBreakdown();
    frame.customer = request.customer;
    frame.products = request.products;
    frame.design = resolveDesign(request.templateId, request.pageSize, request.accentColor, request.qrPosition);
    frame.money = MoneyFormat(documentCurrencySymbol(request.currencySymbol), 2);
    frame.shownBusinessName = request.businessName && !request.businessName->isEmpty() ? *request.businessName
                                                                                       : QStringLiteral("My Business");
    frame.shownPhone = shownIf(request.showPhone, request.businessPhone);
    frame.shownAddress = shownIf(request.showAddress, request.businessAddress);
    frame.shownGstin = shownIf(request.showGstin, request.businessGstin);
    frame.invoiceTitle = request.invoiceTitle;
    // This runs after the invoice is set and takes the request's GSTIN, not shownGstin: hiding the
    // number on paper must not change which taxes the bill shows.
    frame.isInterState = isInterState(frame.invoice, request.businessGstin, request.customer);
    frame.showUpiQr = request.showUpiQr;
    frame.upiId = request.upiId;
    frame.showBankDetails = request.showBankDetails;
    frame.showDiscount = request.showDiscount;
    frame.showHsn = request.showHsn;
    frame.showBatchExpiry = request.showBatchExpiry;
    frame.showSignature = request.showSignature;
    frame.showTerms = request.showTerms;
    frame.bankAccountNumber = request.bankAccountNumber;
    frame.bankIfsc = request.bankIfsc;
    frame.bankName = request.bankName;
    frame.bankOrder = request.bankOrder;
    frame.signatureBase64 = request.signatureBase64;
    frame.terms = request.terms;
    return frame;
}

// The business logo, or nothing: a missing file or bytes that are no image leave it out
// and the document still prints.
std::optional<pdf::Image> loadLogo(const DocumentRequest &request)
{
    if (!request.showLogo)
        return std::nullopt;
    const std::optional<QByteArray> bytes = loadImageBytesFromPath(request.businessLogoPath);
    return bytes ? pdf::Image::decode(*bytes) : std::nullopt;
}

BlockPtr logoBlock(const std::optional<pdf::Image> &logo, double height)
{
    // The gap belongs to the logo block, so a document without a logo loses both and the header
    // moves up.
    if (!logo)
        return nullptr;
    return column({ std::make_shared<pdf::ImageBlock>(*logo, std::nullopt, height), gap(4) });
}

BlockPtr runningHeader(const DocumentFrame &frame, int page, int count)
{
    const QString where = QStringLiteral("Invoice #") + frame.invoice.invoiceNumber + QStringLiteral(" (Page ")
        + QString::number(page) + QStringLiteral(" of ") + QString::number(count) + QLatin1Char(')');
    return column({ labelValueRow(boldText(frame.shownBusinessName.toUpper(), 9, frame.design.accent),
                        text(where, 8, { .color = footerGrey, .align = HAlign::right })),
                      gap(4), rule(0.5, ruleGrey), gap(6) },
        CrossAlign::stretch);
}

BlockPtr footer(const DocumentFrame &frame, int page, int count)
{
    // The text follows shownGstin, so a GSTIN hidden in the settings stays out of the footer too.
    const QString gstin = frame.shownGstin ? QStringLiteral("GSTIN: ") + *frame.shownGstin : QString();
    const QString pages = QStringLiteral("Page ") + QString::number(page) + QStringLiteral(" of ")
        + QString::number(count) + QStringLiteral("  |  E. & O.E.");
    // Three columns of equal weight, the first empty, keep the GSTIN in the middle of the page
    // whatever the length of the page text.
    BlockPtr line = row({ { nothing(), 1 }, { text(gstin, 7, { .color = footerGrey, .align = HAlign::center }), 1 },
        { text(pages, 7, { .color = footerGrey, .align = HAlign::right }), 1 } });
    return column({ gap(4), rule(0.5, ruleGrey), gap(3), line }, CrossAlign::stretch);
}

QByteArray renderA4(const DocumentFrame &frame, const std::optional<pdf::Image> &logo)
{
    const bool compact = frame.design.isCompact;
    // Compact designs shrink the section gaps together with the page margins, to fit more lines on
    // a page.
    const double sectionGap = compact ? 3 : 6;
    pdf::MultiPageLayout layout;
    // The size is A4 upright, in points.
    layout.format = { 595.28, 841.89, compact ? Insets::symmetric(18, 16) : Insets::symmetric(22, 20) };
    layout.pageBorder = pdf::Stroke::solid(1, pdf::black);
    layout.contentPadding = Insets::all(6);
    // The header and footer callbacks hold the frame by reference, so it must live until
    // renderMultiPage() returns; it belongs to renderInvoiceDocument(), which outlasts the call.
    // The first page gets no running header because buildHeader() already opens it.
    layout.header
        = [&frame](int page, int count) -> BlockPtr { return page > 1 ? runningHeader(frame, page, count) : nullptr; };
    layout.footer = [&frame](int page, int count) { return footer(frame, page, count); };
    layout.content = { logoBlock(logo, 32), buildHeader(frame), gap(sectionGap), buildPartyDetails(frame),
        gap(sectionGap), buildItemsTable(frame), gap(sectionGap), buildBottomSection(frame) };
    pdf::Document document;
    pdf::renderMultiPage(document, layout);
    return document.save();
}

QByteArray renderA5(const DocumentFrame &frame, const std::optional<pdf::Image> &logo)
{
    // A5 lying on its side, in points: as wide as an upright A4 page and half as high.
    const pdf::PageFormat format { 595.28, 419.53, Insets::symmetric(12, 8) };
    // The body column takes this height less 12, the 6 points of padding at the top and at the
    // bottom of the frame. Change the padding and the 12 together, or the bottom section no longer
    // ends at the foot of the frame.
    const double innerHeight = format.height - format.margins.vertical();
    BlockPtr top = column(
        { logoBlock(logo, 22), buildHeader(frame), gap(2), buildPartyDetails(frame), gap(2), buildItemsTable(frame) },
        CrossAlign::stretch);
    // The bottom section sits at the foot of the frame, the free space above it.
    BlockPtr body = std::make_shared<pdf::Column>(std::vector<BlockPtr> { top, buildBottomSection(frame) },
        CrossAlign::stretch, pdf::MainAlign::spaceBetween, innerHeight - 12);
    BlockPtr page
        = box(body, { .padding = Insets::all(6), .borders = pdf::Borders::all(1, pdf::black), .expand = true });
    pdf::Document document;
    pdf::renderSinglePage(document, format, page);
    return document.save();
}

} // namespace

QByteArray renderInvoiceDocument(const DocumentRequest &request)
{
    const DocumentFrame frame = prepareFrame(request);
    const std::optional<pdf::Image> logo = loadLogo(request);
    return frame.isA5() ? renderA5(frame, logo) : renderA4(frame, logo);
}

} // namespace tarvello::documents
