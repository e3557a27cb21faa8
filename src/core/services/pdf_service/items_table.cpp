// The items table: the standard table in five styles, the GST pro table and the A5
// compact table.
#include "core/services/pdf_service/document_frame.h"

#include "libs/pdf_kit/pdf_table.h"

#include <QtCore/QStringList>

#include <cmath>

namespace tarvello::documents {

namespace {

using pdf::Stroke;
using pdf::TableLines;
using pdf::TableRow;

// Shades every second line in the zebra tables and also fills the heading row of table style 3.
const Color stripe = hex(0xF8FAFC);
// Doubles as the heading fill of the GST pro table and of most standard styles, so changing it
// recolours more than the subtotal.
const Color subtotalFill = hex(0xF1F5F9);
const Stroke subtotalRule = Stroke::solid(0.8, hex(0xCBD5E1));

// A header cell.
BlockPtr th(const QString &label, Color color, HAlign align = HAlign::left, bool compact = false)
{
    // Compact cells, used by the A5 table, cut the type from 8.5 to 6.5 and the padding with it,
    // so that eleven headings fit side by side.
    return box(text(label, compact ? 6.5 : 8.5, { .bold = true, .color = color, .align = align }),
        { .padding = compact ? Insets::symmetric(2, 1.5) : Insets::symmetric(4, 5) });
}

struct CellOptions
{
    HAlign align = HAlign::left;
    bool compact = false;
    double fontSize = 8.5;
    // Left unset, the content decides the height; emptyCell sets it because it has no text to hold
    // a row open.
    std::optional<double> height;
    bool bold = false;
};

// A body cell.
BlockPtr td(const QString &value, CellOptions options = {})
{
    pdf::BoxStyle style { .padding = options.compact ? Insets::symmetric(2, 1) : Insets::all(4) };
    style.height = options.height;
    return box(text(value, options.fontSize, { .bold = options.bold, .align = options.align }), style);
}

BlockPtr emptyCell()
{
    // The fixed 16 pt keeps a filler row visible although its text is empty.
    return td(QString(), { .height = 16.0 });
}

QString lineNumber(qsizetype index)
{
    // Turns the zero-based loop index into the printed serial number: index 0 prints "1".
    return QString::number(index + 1);
}

// The quantity of a subtotal row: the total when every line is in one unit; the number
// of lines when they are in several, which do not add up.
QString quantityTotal(const Invoice &invoice)
{
    if (const std::optional<QString> total = quantityPerUnit(invoice, 1))
        return *total;
    // Three lines sold in kilograms and pieces give "3 items". This counts invoice lines, not the
    // quantities on them.
    return QString::number(invoice.items.size()) + QStringLiteral(" items");
}

// "Batch: B12 | Exp: 12/26" from the name's tag, else the product's batch; empty when
// there is neither or the bill leaves batches out.
QString batchDetail(const DocumentFrame &frame, const QString &displayName, const Product *product)
{
    if (!frame.showBatchExpiry)
        return QString();
    const LineBatch batch = lineBatch(displayName, product);
    QStringList parts;
    if (batch.batch)
        parts.append(QStringLiteral("Batch: ") + *batch.batch);
    if (batch.expiry)
        parts.append(QStringLiteral("Exp: ") + *batch.expiry);
    // The bar is put only between two parts, so an expiry on its own prints as "Exp: 12/26", and
    // no parts give an empty string, which the caller takes as a sign to leave the line out.
    return parts.join(QStringLiteral(" | "));
}

// ---- standard table ----

struct StandardLook
{
    TableLines lines;
    Color headerFill;
    Stroke headerRule;
    // This member and the next have defaults because the lists in standardLook may stop before
    // them: a style that gives no zebra value gets no shading, and each one starts with the grey
    // subtotal rule.
    bool zebra = false;
    Stroke subtotalEdge = subtotalRule;
};

// Works in layers, where a later step overwrites an earlier one: first the numbered style, then
// the ledger grid, then the minimal heading. Reordering the steps changes the look of designs that
// set more than one of these.
StandardLook standardLook(const DocumentFrame &frame)
{
    const Color accent = frame.design.accent;
    const Stroke headerRule = Stroke::solid(1.0, hex(0xCBD5E1));
    StandardLook look;
    switch (frame.design.tableStyle) {
    case 1:
        look = { { .bottom = Stroke::solid(0.8, hex(0xBDBDBD)), .betweenRows = Stroke::solid(0.5, hex(0xE0E0E0)) },
            pdf::white, headerRule };
        break;
    case 2:
        look = { { .bottom = Stroke::solid(0.6, hex(0xE0E0E0)), .betweenRows = Stroke::solid(0.4, hex(0xE0E0E0)) },
            subtotalFill, headerRule, true };
        break;
    case 3:
        // The one style drawn in the accent colour throughout, with a heavier 1.4 pt rule under
        // its heading.
        look = { TableLines::grid(Stroke::solid(0.8, accent)), stripe, Stroke::solid(1.4, accent) };
        break;
    case 4:
        look = { { .bottom = Stroke::solid(1.0, hex(0x9E9E9E)), .betweenRows = Stroke::solid(0.6, hex(0xE0E0E0)) },
            subtotalFill, headerRule, true };
        break;
    // Style 0 and unlisted numbers get a light grey grid without shading.
    default:
        look = { TableLines::grid(Stroke::solid(0.6, hex(0xE2E8F0))), subtotalFill, headerRule };
        break;
    }
    if (frame.design.isTally) {
        // The boxed ledger grid: no lighter rule may cross its black lines.
        const Stroke black = Stroke::solid(0.8, pdf::black);
        // The fills and zebra setting of the numbered style are kept; only the lines, the heading
        // rule and the subtotal edge turn black.
        look.lines = TableLines::grid(black);
        look.headerRule = black;
        look.subtotalEdge = black;
    }
    // Style 3 is left out because it already has an accent heading rule to go with its grid. For
    // the others a white heading over an accent rule replaces whatever the steps above chose.
    if (frame.design.isMinimal && frame.design.tableStyle != 3) {
        look.headerFill = pdf::white;
        look.headerRule = Stroke::solid(1.5, accent);
    }
    return look;
}

BlockPtr nameCell(const DocumentFrame &frame, const InvoiceItem &item, const Product *product)
{
    const bool compact = frame.design.isCompact;
    // Row height follows from this padding: 4 pt above and below in style 3, 1.5 pt in the dense
    // style 4, 2.5 pt otherwise.
    const double vertical = frame.design.tableStyle == 3 ? 4 : (frame.design.tableStyle == 4 ? 1.5 : 2.5);
    QString detail;
    // The product may be null when the line matches none, so it is tested before its code is read.
    // Each part ends in a space to separate it from the next, and the trim below removes the last
    // one.
    if (frame.showHsn && product && product->hsnCode && !product->hsnCode->isEmpty())
        detail += QStringLiteral("HSN: ") + *product->hsnCode + QLatin1Char(' ');
    if (frame.design.isElectronics && product && product->barcode && !product->barcode->isEmpty())
        detail += QStringLiteral("| Barcode: ") + *product->barcode + QLatin1Char(' ');
    detail = detail.trimmed();
    // Tags are stripped from the printed name only. An empty detail becomes null, so the cell
    // holds the name alone without a blank second line.
    return box(column({ text(stripNameTags(lineDisplayName(item, product)), compact ? 8 : 8.5, { .bold = true }),
                   detail.isEmpty() ? nullptr : text(detail, 7, { .color = grey }) }),
        { .padding = Insets::symmetric(3, vertical) });
}

// Builds the heading, the item rows, filler rows and the subtotal. The widths, the heading and
// each row must list the same columns in the same order, so a new column has to be added in every
// one of these places.
BlockPtr standardTable(const DocumentFrame &frame)
{
    const Invoice &invoice = frame.invoice;
    const bool interState = frame.isInterState;
    const bool wide = frame.design.tableStyle == 4;
    const bool compact = frame.design.isCompact;
    const double bodySize = compact ? 7.5 : 8.5;
    const StandardLook look = standardLook(frame);

    // These are relative shares. With one tax column instead of two, the name column grows from
    // 3.0 to 3.4: from 3.0 of 8.6, about 35 percent, to 3.4 of 8.2, about 41 percent. Style 4
    // gives it still more.
    std::vector<double> flex = { 0.5, interState ? (wide ? 4.0 : 3.4) : (wide ? 3.7 : 3.0), 1.0, 1.1 };
    std::vector<BlockPtr> header
        = { th(QStringLiteral("#"), slate, HAlign::center), th(QStringLiteral("ITEM DESCRIPTION"), slate),
              th(QStringLiteral("QTY"), slate, HAlign::center), th(QStringLiteral("MRP"), slate, HAlign::right) };
    // An inter-state bill has a single IGST column; otherwise the tax is split between CGST and
    // the local tax. The item loop branches on the same flag, which keeps cells under their
    // headings.
    if (interState) {
        flex.push_back(1.0);
        header.push_back(th(QStringLiteral("IGST"), slate, HAlign::center));
    } else {
        flex.push_back(0.9);
        flex.push_back(0.9);
        header.push_back(th(QStringLiteral("CGST"), slate, HAlign::center));
        header.push_back(th(localTaxName(invoice), slate, HAlign::center));
    }
    flex.push_back(1.2);
    header.push_back(th(QStringLiteral("TOTAL"), slate, HAlign::right));

    std::vector<TableRow> rows;
    // The heading is marked as repeating because an A4 invoice can run over several pages.
    rows.push_back({ .cells = header, .fill = look.headerFill, .repeat = true, .bottomRule = look.headerRule });
    for (qsizetype i = 0; i < invoice.items.size(); ++i) {
        const InvoiceItem &item = invoice.items[i];
        const Product *product = lineProduct(item, frame.products);
        std::vector<BlockPtr> cells = {
            td(lineNumber(i), { .align = HAlign::center, .fontSize = bodySize }), nameCell(frame, item, product),
            td(formatItemQuantity(item, product), { .align = HAlign::center, .fontSize = bodySize }),
            td(frame.money.format(computeDisplayMrp(item, product)), { .align = HAlign::right, .fontSize = bodySize })
        };
        if (interState) {
            cells.push_back(td(rateText(item.taxRate), { .align = HAlign::center, .fontSize = bodySize }));
        } else {
            // Each half of the split tax shows half the rate: an 18 percent item prints 9 in both
            // columns, where the inter-state branch prints 18 once.
            cells.push_back(td(rateText(item.taxRate / 2), { .align = HAlign::center, .fontSize = bodySize }));
            cells.push_back(td(rateText(item.taxRate / 2), { .align = HAlign::center, .fontSize = bodySize }));
        }
        cells.push_back(td(frame.money.format(lineAmount(invoice, item)),
            { .align = HAlign::right, .fontSize = compact ? 8 : 8.5, .bold = true }));
        // Counts from one, so the second, fourth and sixth lines are shaded, and only in styles
        // that ask for it.
        const bool shaded = look.zebra && (i + 1) % 2 == 0;
        rows.push_back({ .cells = std::move(cells), .fill = shaded ? stripe : pdf::white });
    }
    // Short bills are filled up to three rows: one item adds two blank rows, and three or more add
    // none. The loop starts at the item count, so real lines are not affected.
    for (qsizetype i = invoice.items.size(); i < 3; ++i) {
        std::vector<BlockPtr> cells;
        for (std::size_t column = 0; column < flex.size(); ++column)
            cells.push_back(emptyCell());
        rows.push_back({ .cells = std::move(cells) });
    }
    const double subtotal = linesTotal(invoice);
    // The four entries stand under the number, name, quantity and MRP columns; number and MRP have
    // nothing to total.
    std::vector<BlockPtr> last = { nullptr, td(QStringLiteral("SUBTOTAL"), { .fontSize = bodySize, .bold = true }),
        td(quantityTotal(invoice), { .align = HAlign::center, .fontSize = bodySize, .bold = true }), nullptr };
    // Resizing adds null cells for the tax columns, whichever layout is in use. With seven columns
    // the row grows from four to six cells and the total becomes the seventh; with six it grows to
    // five.
    last.resize(flex.size() - 1);
    last.push_back(td(frame.money.format(subtotal), { .align = HAlign::right, .fontSize = bodySize, .bold = true }));
    rows.push_back({ .cells = std::move(last),
        .fill = subtotalFill,
        .topRule = look.subtotalEdge,
        .bottomRule = look.subtotalEdge });
    return std::make_shared<pdf::Table>(std::move(flex), std::move(rows), look.lines);
}

// ---- GST pro table ----

BlockPtr gstProTable(const DocumentFrame &frame)
{
    // This table has two switches, the HSN column and the inter-state tax column. The heading, the
    // item rows and the subtotal must all agree on both, or amounts move under the wrong heading.
    const Invoice &invoice = frame.invoice;
    const bool interState = frame.isInterState;
    std::vector<double> flex = { 0.5, 3.0 };
    std::vector<BlockPtr> header
        = { th(QStringLiteral("#"), slate, HAlign::center), th(QStringLiteral("ITEM"), slate) };
    // The width and the heading are added together; the item loop and the subtotal row test the
    // same flag to add their own cell.
    if (frame.showHsn) {
        flex.push_back(1.0);
        header.push_back(th(QStringLiteral("HSN"), slate, HAlign::center));
    }
    flex.push_back(0.8);
    flex.push_back(1.1);
    flex.push_back(1.2);
    header.push_back(th(QStringLiteral("QTY"), slate, HAlign::center));
    header.push_back(th(QStringLiteral("MRP"), slate, HAlign::right));
    header.push_back(th(QStringLiteral("TAXABLE"), slate, HAlign::right));
    if (interState) {
        flex.push_back(1.1);
        header.push_back(th(QStringLiteral("IGST"), slate, HAlign::center));
    } else {
        flex.push_back(1.0);
        flex.push_back(1.0);
        header.push_back(th(QStringLiteral("CGST"), slate, HAlign::center));
        header.push_back(th(localTaxName(invoice), slate, HAlign::center));
    }
    flex.push_back(1.3);
    header.push_back(th(QStringLiteral("TOTAL"), slate, HAlign::right));

    std::vector<TableRow> rows;
    rows.push_back(
        { .cells = header, .fill = subtotalFill, .repeat = true, .bottomRule = Stroke::solid(1.0, hex(0xCBD5E1)) });
    // An invoice that does not state reverse charge is treated as not having it.
    const bool reverse = invoice.reverseCharge.value_or(false);
    // The subtotal row adds up the columns above it.
    double taxableSum = 0.0;
    double totalSum = 0.0;
    for (qsizetype i = 0; i < invoice.items.size(); ++i) {
        const InvoiceItem &item = invoice.items[i];
        const Product *product = lineProduct(item, frame.products);
        const QString displayName = lineDisplayName(item, product);
        const QString batch = batchDetail(frame, displayName, product);
        std::vector<BlockPtr> cells = { td(lineNumber(i), { .align = HAlign::center }),
            box(column({ text(stripNameTags(displayName), 8.5),
                    batch.isEmpty() ? nullptr : text(batch, 7, { .color = grey }) }),
                { .padding = Insets::symmetric(3, 2.5) }) };
        if (frame.showHsn) {
            // A missing product, a missing code and an empty code all print a dash, so the cell
            // does not look forgotten.
            const QString hsn
                = product && product->hsnCode && !product->hsnCode->isEmpty() ? *product->hsnCode : QStringLiteral("-");
            cells.push_back(td(hsn, { .align = HAlign::center }));
        }
        cells.push_back(td(formatItemQuantity(item, product), { .align = HAlign::center }));
        cells.push_back(td(frame.money.format(computeDisplayMrp(item, product)), { .align = HAlign::right }));
        cells.push_back(td(frame.money.format(item.taxableAmount()), { .align = HAlign::right }));
        if (interState) {
            cells.push_back(td(rateText(item.taxRate), { .align = HAlign::center }));
        } else {
            cells.push_back(td(rateText(item.taxRate / 2), { .align = HAlign::center }));
            cells.push_back(td(rateText(item.taxRate / 2), { .align = HAlign::center }));
        }
        // Under reverse charge the line total leaves the tax out. A taxable amount of 1000 with
        // 180 tax totals 1180 normally and 1000 under reverse charge, while the rate columns print
        // the same in both cases.
        const double total = reverse ? item.taxableAmount() : item.taxableAmount() + item.taxAmount;
        // The sums take the raw amounts, before formatting, and add the same total that the row
        // prints, including its reverse charge treatment.
        taxableSum += item.taxableAmount();
        totalSum += total;
        cells.push_back(td(frame.money.format(total), { .align = HAlign::right, .bold = true }));
        rows.push_back({ .cells = std::move(cells), .fill = (i + 1) % 2 == 0 ? stripe : pdf::white });
    }
    // Fills up to six rows here. The index carries on from the items, so the shading continues
    // without a break: after three items, blank rows four and six are striped.
    for (qsizetype i = invoice.items.size(); i < 6; ++i) {
        std::vector<BlockPtr> cells;
        for (std::size_t column = 0; column < flex.size(); ++column)
            cells.push_back(emptyCell());
        rows.push_back({ .cells = std::move(cells), .fill = (i + 1) % 2 == 0 ? stripe : pdf::white });
    }
    std::vector<BlockPtr> last = { nullptr, td(QStringLiteral("SUBTOTAL"), { .bold = true }) };
    // Holds the place of the HSN column; without it the quantity and taxable totals would sit one
    // column too far left.
    if (frame.showHsn)
        last.push_back(nullptr);
    last.push_back(td(quantityTotal(invoice), { .align = HAlign::center, .bold = true }));
    last.push_back(nullptr);
    last.push_back(td(frame.money.format(taxableSum), { .align = HAlign::right, .bold = true }));
    // Adds null cells for the tax columns. With HSN and split tax there are nine columns: the six
    // cells so far grow to eight, and the total is the ninth.
    last.resize(flex.size() - 1);
    last.push_back(td(frame.money.format(totalSum), { .align = HAlign::right, .bold = true }));
    rows.push_back(
        { .cells = std::move(last), .fill = subtotalFill, .topRule = subtotalRule, .bottomRule = subtotalRule });
    return std::make_shared<pdf::Table>(
        std::move(flex), std::move(rows), TableLines::grid(Stroke::solid(0.6, hex(0xE2E8F0))));
}

// ---- A5 compact table ----

// The line's discount against what it was priced at: its own discount and its share of
// the bill discount, both on the basis of its price. The bill discount came off the
// lines before it in one ratio, so each line's share is that ratio of its amount, less
// the tax a tax-exclusive price adds on top.
QString discountText(const Invoice &invoice, const InvoiceItem &item, const MoneyFormat &money)
{
    double billShare = 0.0;
    const double gross = billGross(invoice);
    // The allocation is only tested, to see whether this line took part in the bill discount; the
    // share itself is worked out from the ratio. The test on gross also keeps the division below
    // from dividing by zero.
    if (invoice.discountAmount > 0 && item.invoiceDiscountAllocation > 0 && gross > 0) {
        billShare = invoice.discountAmount / gross * lineAmount(invoice, item);
        // Example: 100 off a gross of 1000 is a ratio of 0.1. A line amount of 236 gives 23.6, and
        // at 18 percent on a tax-exclusive price that becomes 23.6 / 1.18 = 20. On one unit priced
        // at 200 the column prints "10.0%".
        if (!item.isTaxInclusive && item.taxRate > 0)
            billShare /= 1.0 + item.taxRate / 100.0;
    }
    const double discount = item.discountAmount + billShare;
    // A percentage needs a positive price and quantity to divide by. Without them a discount is
    // printed as an amount with the currency symbol, and no discount at all as a dash.
    if (item.quantity > 0 && item.unitPrice > 0 && discount > 0)
        return QString::number(discount / (item.unitPrice * item.quantity) * 100.0, 'f', 1) + QLatin1Char('%');
    if (discount > 0)
        return money.symbol() + QString::number(discount, 'f', 1);
    return QStringLiteral("-");
}

BlockPtr a5Table(const DocumentFrame &frame)
{
    const Invoice &invoice = frame.invoice;
    // Eleven fixed columns with shares adding up to 9.25, of which the name gets 2.2, about 24
    // percent. The full rate goes in one GST column, so this table needs no inter-state variant.
    // The heading, item and subtotal rows below each spell out eleven cells in this order.
    const std::vector<double> flex = { 0.35, 2.2, 0.75, 0.85, 0.65, 0.6, 0.8, 0.8, 0.6, 0.6, 1.05 };
    auto head = [](const QString &label, HAlign align = HAlign::left) { return th(label, pdf::black, align, true); };
    const HAlign center = HAlign::center;
    const HAlign right = HAlign::right;
    const Color headerFill = hex(0xF3F4F6);
    const Stroke edge = Stroke::solid(0.7, hex(0x9CA3AF));

    std::vector<TableRow> rows;
    rows.push_back({ .cells = { head(QStringLiteral("S.NO"), center), head(QStringLiteral("PRODUCT NAME")),
                         head(QStringLiteral("PACK"), center), head(QStringLiteral("BATCH"), center),
                         head(QStringLiteral("EXP."), center), head(QStringLiteral("QTY"), center),
                         head(QStringLiteral("MRP"), right), head(QStringLiteral("RATE"), right),
                         head(QStringLiteral("DISC%"), center), head(QStringLiteral("GST%"), center),
                         head(QStringLiteral("AMOUNT"), right) },
        .fill = headerFill,
        .repeat = true,
        .topRule = edge,
        .bottomRule = edge });
    // Only the invoice's own lines are added; unlike the two larger tables, this one has no filler
    // rows on its small page.
    for (qsizetype i = 0; i < invoice.items.size(); ++i) {
        const InvoiceItem &item = invoice.items[i];
        const Product *product = lineProduct(item, frame.products);
        const QString displayName = lineDisplayName(item, product);
        const LineBatch lineBatchValues = lineBatch(displayName, product);
        // A dash appears both when the bill leaves batches out and when the line has none, so the
        // column stays in place either way.
        const QString batch
            = frame.showBatchExpiry ? lineBatchValues.batch.value_or(QStringLiteral("-")) : QStringLiteral("-");
        const QString expiry
            = frame.showBatchExpiry ? lineBatchValues.expiry.value_or(QStringLiteral("-")) : QStringLiteral("-");
        // Gathers every condition for reading the code, so the dereference below happens only when
        // a product with a non-empty code is there.
        const bool hsn = frame.showHsn && product && product->hsnCode && !product->hsnCode->isEmpty();
        BlockPtr name
            = box(column({ text(stripNameTags(displayName), 6.8, { .bold = true, .maxLines = 2 }),
                      hsn ? text(QStringLiteral("HSN: ") + *product->hsnCode, 5.5, { .color = grey, .maxLines = 1 })
                          : nullptr }),
                { .padding = Insets::symmetric(2, 1.2) });
        auto cell = [](const QString &value, double size, HAlign align, bool bold = false) {
            return td(value, { .align = align, .compact = true, .fontSize = size, .bold = bold });
        };
        // RATE prints the unit price stored on the line, while MRP is computed from the line and
        // its product, so the two can differ. The packing text is resolved from the unstripped
        // name.
        rows.push_back({ .cells
            = { cell(lineNumber(i), 6.3, center), name,
                cell(resolvePackingDisplay(item, product, displayName), 6.2, center), cell(batch, 6.0, center),
                cell(expiry, 6.0, center), cell(formatItemQuantity(item, product), 6.2, center),
                cell(frame.money.format(computeDisplayMrp(item, product)), 6.2, right),
                cell(frame.money.format(item.unitPrice), 6.2, right),
                cell(discountText(invoice, item, frame.money), 6.0, center), cell(rateText(item.taxRate), 6.0, center),
                cell(frame.money.format(lineAmount(invoice, item)), 6.3, right, true) } });
    }
    const double subtotal = linesTotal(invoice);
    auto bold = [](const QString &value, HAlign align) {
        return td(value, { .align = align, .compact = true, .fontSize = 6.2, .bold = true });
    };
    // The nulls keep each total under its heading: the label is cell 2, the quantity cell 6 and
    // the amount cell 11. A column added above needs an entry here too.
    rows.push_back({ .cells = { nullptr, bold(QStringLiteral("SUBTOTAL"), HAlign::left), nullptr, nullptr, nullptr,
                         bold(quantityTotal(invoice), center), nullptr, nullptr, nullptr, nullptr,
                         bold(frame.money.format(subtotal), right) },
        .fill = headerFill,
        .topRule = edge,
        .bottomRule = edge });
    // Only horizontal lines are set, thin ones between rows and a heavier one at the bottom, in
    // place of the full grid other tables use.
    return std::make_shared<pdf::Table>(flex, std::move(rows),
        TableLines { .bottom = Stroke::solid(0.8, hex(0x9CA3AF)), .betweenRows = Stroke::solid(0.35, hex(0xBDBDBD)) });
}

} // namespace

// Chooses the table for the frame. Paper size is tested first, so a GST pro design printed on A5
// still gets the compact table. Each builder makes its heading, one row per invoice line and a
// closing subtotal row; they share the cell helpers above and look up the product for each line,
// which may be null.
BlockPtr buildItemsTable(const DocumentFrame &frame)
{
    if (frame.isA5())
        return a5Table(frame);
    if (frame.design.isGstPro)
        return gstProTable(frame);
    return standardTable(frame);
}

} // namespace tarvello::documents
