// The header of A4 and A5 documents: eight template-specific headers, the compact A5
// header, the minimal header and the five general styles.
#include "core/services/pdf_service/document_frame.h"

namespace tarvello::documents {

namespace {

// Ten points at the sides and eight above and below. The compact A5, minimal and centred headers
// set their own spacing, so a change here leaves those three as they are.
const Insets headerPadding = Insets::symmetric(10, 8);

// Carries the frame into each header builder and makes the pieces they have in common. It holds a
// reference, so the frame must outlive it; buildHeader creates one on its stack for the length of
// a single call.
struct HeaderParts
{
    const DocumentFrame &frame;

    QString name() const { return frame.shownBusinessName.toUpper(); }
    QString number() const { return frame.invoice.invoiceNumber; }
    const Color &accent() const { return frame.design.accent; }

    // The "GSTIN: …" line, or nothing without a GSTIN.
    BlockPtr gstinLine(
        double size, Color color, HAlign align = HAlign::left, const QString &prefix = QStringLiteral("GSTIN: ")) const
    {
        // The null goes straight into the callers' column lists, so a business without a GSTIN
        // gets no line here. The test also guards the dereference below.
        if (!frame.shownGstin)
            return nullptr;
        return text(prefix + *frame.shownGstin, size, { .color = color, .align = align });
    }

    BlockPtr identity(Color color, bool centered = false) const
    {
        // The alignment is set twice on purpose: on the text, for the lines of a wrapped name, and
        // on the column, for where the blocks sit. Both have to change together. A long name stops
        // after two lines.
        const HAlign align = centered ? HAlign::center : HAlign::left;
        return column(
            { text(name(), centered ? 15 : 13, { .bold = true, .color = color, .align = align, .maxLines = 2 }),
                gstinLine(8, color, align) },
            centered ? CrossAlign::center : CrossAlign::start);
    }

    BlockPtr titleBlock(Color color, bool centered = false) const
    {
        // Right-aligned unless centred, because the side rail, banner, editorial and compact A5
        // headers put this block at or near the right end of their row.
        const HAlign align = centered ? HAlign::center : HAlign::right;
        return column({ text(frame.invoiceTitle, 10, { .bold = true, .color = color, .align = align }),
                          text(QStringLiteral("#") + number(), 9, { .color = color, .align = align }) },
            centered ? CrossAlign::center : CrossAlign::end);
    }

    // A 30 pt QR code in a white box, or an element of no size.
    BlockPtr qrSlot() const
    {
        // An empty element rather than null, so callers can list the slot as a fixed row child
        // without testing for it. The gaps they put around it stay: in the side rail header 8 + 6
        // = 14 pt then separate name and title.
        if (!frame.headerQrWanted())
            return nothing();
        // The 30 pt code plus 2 pt of padding on each side takes 34 pt. The white fill keeps the
        // code on a light ground even inside the accent-coloured banner.
        return box(qrCode(frame.upiLink(), 30),
            { .padding = Insets::all(2), .fill = pdf::white, .borders = pdf::Borders::all(0.5, accent()) });
    }

    BlockPtr chip(const QString &label, double size, Color textColor, Color fill, Color border, double radius) const
    {
        // The label is drawn as it comes; a caller that wants capitals converts it first, as the
        // festive header does.
        return box(text(label, size, { .bold = true, .color = textColor }),
            { .padding = Insets::symmetric(6, 2),
                .fill = fill,
                .borders = pdf::Borders::all(0.6, border),
                .radius = radius });
    }
};

// ---- template-specific headers ----

struct TemplateHeader
{
    // Read only while squareAndUnfilled is false, so a square look may leave it out.
    Color fill;
    Color border;
    QString tradeLine;
    bool tradeLineBold = true;
    double tradeLineSize = 7.5;
    Color tradeLineColor;
    Color nameColor = slate;
    double nameSize = 13;
    Color gstinColor = grey;
    double gstinSize = 7.5;
    QString gstinPrefix = QStringLiteral("GSTIN: ");
    // Drops the fill and the rounded corners together; the border is still drawn.
    bool squareAndUnfilled = false;
};

// Lays out the header that the eight template designs share: an optional leading block, the
// business identity, then the right-hand column, with an optional strip beneath. The look supplies
// colours, sizes and wording, so a template builder only prepares its right-hand blocks.
BlockPtr templateHeaderFrame(const HeaderParts &parts, const TemplateHeader &look, std::vector<BlockPtr> right,
    BlockPtr leading = nullptr, BlockPtr under = nullptr)
{
    BlockPtr identity
        = column({ text(parts.name(), look.nameSize, { .bold = true, .color = look.nameColor, .maxLines = 2 }),
            text(look.tradeLine, look.tradeLineSize, { .bold = look.tradeLineBold, .color = look.tradeLineColor }),
            parts.gstinLine(look.gstinSize, look.gstinColor, HAlign::left, look.gstinPrefix) });
    std::vector<pdf::Row::Child> children;
    // The gap is added along with the leading block, so without one the identity starts at the
    // padding.
    if (leading) {
        children.push_back({ leading });
        children.push_back({ hgap(8) });
    }
    // The 1 is the flex share. Only the identity has one, so it takes the width the other children
    // leave and pushes the right-hand column to the edge.
    children.push_back({ identity, 1 });
    children.push_back({ hgap(8) });
    children.push_back({ column(std::move(right), CrossAlign::end) });
    BlockPtr content = row(std::move(children), CrossAlign::center);
    // Stretching lets the strip run the full width below the row instead of shrinking to its text.
    if (under)
        content = column({ content, gap(4), under }, CrossAlign::stretch);
    BoxStyle style { .padding = headerPadding, .borders = pdf::Borders::all(1, look.border), .expand = true };
    if (!look.squareAndUnfilled) {
        style.fill = look.fill;
        style.radius = 6;
    }
    return box(content, style);
}

// Builds both festive headers. They share the gold text, the cream fill and the right-hand column;
// the flag changes the wording and the border, and adds the monogram and the strip.
BlockPtr festiveHeader(const HeaderParts &parts, bool vijaya)
{
    const Color gold = hex(0xB45309);
    const Color border = vijaya ? hex(0xD97706) : hex(0xB45309);
    const QString festival
        = vijaya ? QStringLiteral("SHUBH VIJAYA DASHAMI FESTIVE") : QStringLiteral("SHUBH DEEPAWALI AUSPICIOUS");
    // The fixed wording names a tax invoice; other documents name themselves.
    const QString documentName
        = parts.frame.isTaxInvoice() ? QStringLiteral("TAX INVOICE") : parts.frame.invoiceTitle.toUpper();
    // For a Vijaya Dashami tax invoice the trade line reads "SHUBH VIJAYA DASHAMI FESTIVE TAX
    // INVOICE".
    TemplateHeader look { .fill = hex(0xFFFBEB),
        .border = border,
        .tradeLine = festival + QLatin1Char(' ') + documentName,
        .tradeLineColor = gold };
    // The chip shows the document's own title in capitals even for a tax invoice, where the trade
    // line uses fixed wording.
    std::vector<BlockPtr> right = {
        parts.chip(parts.frame.invoiceTitle.toUpper(), 9.5, gold, hex(0xFEF3C7), border, 4),
        gap(2),
        boldText(QStringLiteral("Bill No: #") + parts.number(), 9, slate),
        gap(2),
        vijaya ? boldText(QStringLiteral("|| Shubh Labh ||"), 8, hex(0xD97706))
               : boldText(QStringLiteral("|| Shubh Deepawali - Shubh Labh ||"), 8, hex(0xB45309)),
    };
    // The right-hand column is moved away here or in the last return, one of the two per call, so
    // nothing after this branch may rely on it having been used already.
    if (!vijaya)
        return templateHeaderFrame(parts, look, std::move(right));

    // The initial comes from the cleaned and trimmed name, so a leading space cannot end up in the
    // circle: " asha stores" gives "A". A name with nothing left after that gives "B".
    const QString name = safePdfText(parts.frame.shownBusinessName).trimmed();
    const QString initial = name.isEmpty() ? QStringLiteral("B") : name.left(1).toUpper();
    // Width and height must stay equal for the outline to be a circle; the letter is centred in
    // both directions.
    BlockPtr monogram = box(text(initial, 15, { .bold = true, .color = gold, .align = HAlign::center }),
        { .fill = hex(0xFEF3C7),
            .borders = pdf::Borders::all(1.5, hex(0xD97706)),
            .circle = true,
            .width = 32.0,
            .height = 32.0,
            .align = HAlign::center,
            .centerVertically = true });
    BlockPtr strip = box(text(QStringLiteral("SHUBH VIJAYA DASHAMI -- MAY PROSPERITY AND SUCCESS GRACE YOUR BUSINESS"),
                             7, { .bold = true, .color = hex(0x92400E), .align = HAlign::center }),
        { .padding = Insets::symmetric(6, 3),
            .fill = hex(0xFEF3C7),
            .radius = 3,
            .align = HAlign::center,
            .expand = true });
    return templateHeaderFrame(parts, look, std::move(right), monogram, strip);
}

BlockPtr supermarketHeader(const HeaderParts &parts)
{
    const Color green = hex(0x047857);
    const TemplateHeader look { .fill = hex(0xF0FDF4),
        .border = green,
        .tradeLine = QStringLiteral("SUPERMARKET & RETAIL STORE"),
        .tradeLineColor = green };
    // Only a tax invoice gets the retail wording; an estimate or other document keeps its own
    // title in the chip.
    const QString title = parts.frame.isTaxInvoice() ? QStringLiteral("RETAIL TAX INVOICE") : parts.frame.invoiceTitle;
    return templateHeaderFrame(parts, look,
        { parts.chip(title, 9, green, hex(0xDCFCE7), green, 4), gap(2),
            boldText(QStringLiteral("Invoice #") + parts.number(), 9, slate) });
}

BlockPtr statutoryHeader(const HeaderParts &parts)
{
    // The rule citation and the recipient label belong to a tax invoice alone. On other documents
    // the trade line carries the title, in bold, and is the only place in this header where the
    // title appears.
    const bool taxInvoice = parts.frame.isTaxInvoice();
    const TemplateHeader look { .fill = hex(0xF8FAFC),
        .border = slate,
        .tradeLine
        = taxInvoice ? QStringLiteral("TAX INVOICE (RULE 46 OF CGST RULES, 2017)") : parts.frame.invoiceTitle,
        .tradeLineBold = !taxInvoice,
        .tradeLineColor = grey,
        .nameColor = hex(0x0F172A),
        .gstinColor = hex(0x424242),
        .gstinPrefix = QStringLiteral("GSTIN / UIN: ") };
    std::vector<BlockPtr> right;
    // The label and its gap are added as a pair, so other documents start the right-hand column
    // with the number.
    if (taxInvoice) {
        right.push_back(boldText(QStringLiteral("ORIGINAL FOR RECIPIENT"), 7.5, hex(0x0284C7)));
        right.push_back(gap(2));
    }
    right.push_back(boldText(QStringLiteral("Invoice #") + parts.number(), 10, hex(0x0F172A)));
    return templateHeaderFrame(parts, look, std::move(right));
}

BlockPtr counterSlipHeader(const HeaderParts &parts)
{
    // No fill is given because the square look does not read it. The right-hand side holds just
    // the slip number, so a document that is not a tax invoice is named by its trade line.
    const TemplateHeader look { .border = pdf::black,
        .tradeLine
        = parts.frame.isTaxInvoice() ? QStringLiteral("COUNTER PURJA / CASH MEMO") : parts.frame.invoiceTitle,
        .tradeLineBold = false,
        .tradeLineSize = 7,
        .tradeLineColor = pdf::black,
        .nameColor = pdf::black,
        .nameSize = 12,
        .gstinColor = pdf::black,
        .gstinSize = 7,
        .squareAndUnfilled = true };
    return templateHeaderFrame(parts, look, { boldText(QStringLiteral("Slip #") + parts.number(), 9.5) });
}

// The creative, footwear and wholesale headers: a trade line and the title in colour.
BlockPtr tradeHeader(const HeaderParts &parts, Color color, Color fill, const QString &tradeLine, double titleSize,
    const QString &numberPrefix)
{
    // One colour serves the border, the trade line and the title; the number stays slate so that
    // it reads apart from them.
    const TemplateHeader look { .fill = fill, .border = color, .tradeLine = tradeLine, .tradeLineColor = color };
    return templateHeaderFrame(parts, look,
        { boldText(parts.frame.invoiceTitle, titleSize, color), gap(2),
            boldText(numberPrefix + parts.number(), 9.5, slate) });
}

// ---- the compact A5 and the minimal header ----

BlockPtr compactA5Header(const HeaderParts &parts)
{
    // A5 has little width, so the name is held to one line, where the larger headers allow two or
    // set no limit. Its flex share gives it the room left by the title block.
    std::vector<pdf::Row::Child> children = {
        { column({ text(parts.name(), 10, { .bold = true, .maxLines = 1 }), parts.gstinLine(6, hex(0x424242)) }), 1 },
        { parts.titleBlock(pdf::black) },
    };
    // The code and its gap are added together, so without a code the title block reaches the right
    // edge.
    if (parts.frame.headerQrWanted()) {
        children.push_back({ hgap(6) });
        children.push_back({ parts.qrSlot() });
    }
    return box(row(std::move(children), CrossAlign::center),
        { .padding = Insets { 0, 0, 0, 3 },
            .borders = { .bottom = pdf::Stroke::solid(0.7, hex(0x9E9E9E)) },
            .expand = true });
}

// End alignment sets the name and the title on a common bottom edge just above the accent rule.
// There is no box, so the rule alone closes the header.
BlockPtr minimalHeader(const HeaderParts &parts)
{
    BlockPtr left
        = column({ text(parts.name(), 16, { .bold = true, .color = parts.accent() }), parts.gstinLine(8, grey) });
    BlockPtr right = column({ text(parts.frame.invoiceTitle, 14, { .bold = true, .align = HAlign::right }),
                                text(QStringLiteral("#") + parts.number(), 10,
                                    { .bold = true, .color = parts.accent(), .align = HAlign::right }) },
        CrossAlign::end);
    return column({ row({ { left, 1 }, { hgap(8) }, { right } }, CrossAlign::end), gap(4), rule(1.5, parts.accent()) },
        CrossAlign::stretch);
}

// ---- the five general styles ----

BlockPtr businessMasthead(const HeaderParts &parts)
{
    std::vector<pdf::Row::Child> children = {
        { column({ text(parts.name(), 13, { .bold = true, .color = slate, .maxLines = 2 }), parts.gstinLine(8, grey) }),
            1 },
        { hgap(8) },
    };
    // Draws its own code instead of using qrSlot: 32 pt with 2 pt of padding, so 36 pt across, and
    // rounded corners to match the header. The trailing gap exists only when the code does.
    if (parts.frame.headerQrWanted()) {
        children.push_back({ box(qrCode(parts.frame.upiLink(), 32),
            { .padding = Insets::all(2),
                .fill = pdf::white,
                .borders = pdf::Borders::all(0.5, parts.accent()),
                .radius = 4 }) });
        children.push_back({ hgap(6) });
    }
    children.push_back(
        { column({ parts.chip(parts.frame.invoiceTitle, 9, parts.accent(), pdf::white, parts.accent(), 3), gap(2),
                     boldText(QStringLiteral("#") + parts.number(), 9.5, slate) },
            CrossAlign::end) });
    return box(row(std::move(children), CrossAlign::center),
        { .padding = headerPadding,
            .fill = hex(0xF8FAFC),
            .borders = pdf::Borders::all(0.8, parts.accent()),
            .radius = 6,
            .expand = true });
}

BlockPtr sideRailHeader(const HeaderParts &parts)
{
    // An empty box shows only its fill, which makes the vertical bar. Its height is fixed at 48 pt
    // because there is no content to size it.
    BlockPtr rail = box(nothing(), { .fill = parts.accent(), .width = 4.0, .height = 48.0 });
    return box(row({ { rail }, { hgap(8) }, { parts.identity(slate), 1 }, { hgap(8) }, { parts.qrSlot() }, { hgap(6) },
                       { parts.titleBlock(parts.accent()) } },
                   CrossAlign::center),
        { .padding = headerPadding,
            .fill = hex(0xF8FAFC),
            .borders = pdf::Borders::all(1, hex(0xE2E8F0)),
            .expand = true });
}

BlockPtr centeredHeader(const HeaderParts &parts)
{
    // No child has a flex share here; one would take up the spare width and leave the main
    // alignment nothing to centre.
    BlockPtr titles = row({ { parts.qrSlot() }, { hgap(8) }, { parts.titleBlock(parts.accent(), true) } },
        CrossAlign::center, pdf::MainAlign::center);
    return box(column({ parts.identity(slate, true), gap(5), titles }, CrossAlign::stretch),
        { .padding = Insets { 0, 8, 0, 4 },
            .borders = { .top = pdf::Stroke::solid(2, parts.accent()) },
            .expand = true });
}

BlockPtr bannerHeader(const HeaderParts &parts)
{
    // The text is white because the accent colour is the background; a design's accent therefore
    // has to be dark enough to carry it.
    return box(row({ { parts.identity(pdf::white), 1 }, { hgap(8) }, { parts.qrSlot() }, { hgap(6) },
                       { parts.titleBlock(pdf::white) } },
                   CrossAlign::center),
        { .padding = headerPadding, .fill = parts.accent(), .radius = 5, .expand = true });
}

BlockPtr editorialHeader(const HeaderParts &parts)
{
    // The rule holds the flex share, so it fills the line from the left up to the code and the
    // title, however wide those are.
    BlockPtr lower = row({ { rule(1, parts.accent()), 1 }, { hgap(8) }, { parts.qrSlot() }, { hgap(6) },
                             { parts.titleBlock(parts.accent()) } },
        CrossAlign::center);
    return box(column({ parts.identity(slate), gap(6), lower }, CrossAlign::stretch),
        { .padding = headerPadding,
            .fill = hex(0xF8FAFC),
            .borders = pdf::Borders::all(1, hex(0xE2E8F0)),
            .expand = true });
}

} // namespace

// Picks one builder, most specific first: a known template id wins over the minimal flag, and that
// wins over the numbered style. A template design's headerStyle therefore has no effect. The
// payment code can appear in the compact A5 header and the five general styles; the template and
// minimal headers do not place one.
BlockPtr buildHeader(const DocumentFrame &frame)
{
    const HeaderParts parts { frame };
    const QString &id = frame.design.layoutTemplateId;
    if (id == QStringLiteral("vijaya_dashami"))
        return festiveHeader(parts, true);
    if (id == QStringLiteral("diwali_shubh_labh"))
        return festiveHeader(parts, false);
    if (id == QStringLiteral("modern_supermarket"))
        return supermarketHeader(parts);
    if (id == QStringLiteral("corporate_gst_audit"))
        return statutoryHeader(parts);
    if (id == QStringLiteral("compact_purja_slip"))
        return counterSlipHeader(parts);
    if (id == QStringLiteral("creative_gradient"))
        return tradeHeader(
            parts, hex(0x8B1E64), hex(0xFDF2F8), QStringLiteral("PREMIUM RETAIL & STUDIO"), 12, QStringLiteral("#"));
    if (id == QStringLiteral("footwear_apparel"))
        return tradeHeader(parts, hex(0x0284C7), hex(0xF0F9FF), QStringLiteral("FOOTWEAR, SHOES & APPAREL RETAIL"), 11,
            QStringLiteral("#"));
    // The wholesale header puts the document name in front of the number, but only for a tax
    // invoice; others show a bare "#".
    if (id == QStringLiteral("fmcg_wholesale"))
        return tradeHeader(parts, hex(0x15803D), hex(0xF0FDF4), QStringLiteral("FMCG & MANDI WHOLESALE DISTRIBUTION"),
            11, frame.isTaxInvoice() ? QStringLiteral("Tax Invoice #") : QStringLiteral("#"));
    if (id == QStringLiteral("a5_compact"))
        return compactA5Header(parts);
    if (frame.design.isMinimal)
        return minimalHeader(parts);
    switch (frame.design.headerStyle) {
    case 1:
        return sideRailHeader(parts);
    case 2:
        return centeredHeader(parts);
    case 3:
        return bannerHeader(parts);
    case 4:
        return editorialHeader(parts);
    // Style 0 and every number not listed above end up here, so an unknown style still gets a
    // complete header.
    default:
        return businessMasthead(parts);
    }
}

} // namespace tarvello::documents
