// The 80 mm and 58 mm thermal receipts.
#include "core/models/payment_mode.h"
#include "core/models/unit_definition.h"
#include "core/services/image_bytes_loader_io.h"
#include "core/services/pdf_service/amount_in_words.h"
#include "core/services/pdf_service/document_frame.h"
#include "core/services/pdf_service/invoice_document.h"
#include "core/utils/counted_text.h"
#include "libs/pdf_kit/pdf_document.h"
#include "libs/pdf_kit/pdf_image.h"
#include "libs/pdf_kit/pdf_pages.h"

#include <QtCore/QStringList>

#include <cmath>

namespace tarvello::documents {

namespace {

// What both receipts prepare from the request.
struct Receipt
{
    // A copy whose tax breakdown prepare() has reconciled. The drawing code below takes its
    // amounts from this copy and not from request.invoice, so that the printed tax rows and totals
    // come from the same figures.
    Invoice invoice;
    std::optional<Contact> customer;
    ProductsById products;
    // Kept beside the money format because the savings line of the 80 mm receipt joins the symbol
    // to a number it formats itself.
    QString symbol;
    MoneyFormat money;
    QString businessName;
    // Phone, address and GSTIN have already been through their show switches in prepare(), so the
    // block builders test only whether a value is present.
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> gstin;
    std::optional<pdf::Image> logo;
    // Decided once in prepare() and handed to thermalTaxRows(), which passes it on to choose the
    // tax rows.
    bool isInterState = false;
    // Read by the 58 mm receipt only, for its quantity figure; the 80 mm receipt prints the text
    // of quantityPerUnit() instead.
    double totalQuantity = 0.0;
};

// Gathers what both layouts share, so that they differ only in their blocks, their number of
// decimals (2 on 80 mm, 0 on 58 mm) and the name used when the business has none. The invoice is
// reconciled first, because the inter-state test and the total quantity further down read the
// reconciled copy.
Receipt prepare(const DocumentRequest &request, int decimals, const QString &defaultName)
{
    Receipt receipt;
    receipt.invoice = request.invoice.withReconciledTaxBreakdown();
    receipt.customer = request.customer;
    receipt.products = request.products;
    receipt.symbol = documentCurrencySymbol(request.currencySymbol);
    receipt.money = MoneyFormat(receipt.symbol, decimals);
    // A missing and an empty name both give the default. The result is also the payee name in the
    // UPI link, so the link has a name even when the business has not set one.
    receipt.businessName
        = request.businessName && !request.businessName->isEmpty() ? *request.businessName : defaultName;
    receipt.phone = shownIf(request.showPhone, request.businessPhone);
    receipt.address = shownIf(request.showAddress, request.businessAddress);
    receipt.gstin = shownIf(request.showGstin, request.businessGstin);
    if (request.showLogo) {
        // A logo that is missing or does not decode is left out; the receipt prints.
        if (const std::optional<QByteArray> bytes = loadImageBytesFromPath(request.businessLogoPath))
            receipt.logo = pdf::Image::decode(*bytes);
    }
    // Uses the GSTIN of the request and not receipt.gstin: the latter depends on showGstin, and
    // hiding the number on paper must not change how the tax is split.
    receipt.isInterState = isInterState(receipt.invoice, request.businessGstin, request.customer);
    receipt.totalQuantity = totalQuantity(receipt.invoice);
    return receipt;
}

// The expanding box takes the full width of the roll, which gives a narrow block such as a logo,
// QR code or barcode room to be centred in.
BlockPtr centered(BlockPtr block)
{
    return box(std::move(block), { .align = HAlign::center, .expand = true });
}

// Centring is asked for twice on purpose: the text option centres the lines of a wrapped value
// among themselves, and the box centres the text as a whole on the roll.
BlockPtr centeredText(const QString &value, double size, bool bold = false, double letterSpacing = 0)
{
    return centered(text(value, size, { .bold = bold, .align = HAlign::center, .letterSpacing = letterSpacing }));
}

// One label and value pair in a single size and weight. The totals and the payment rows are built
// from it, so a change of its padding changes the length of both receipts.
BlockPtr purjaRow(const QString &label, const QString &value, double size, bool bold = false)
{
    return box(
        labelValueRow(text(label, size, { .bold = bold }), text(value, size, { .bold = bold, .align = HAlign::right })),
        { .padding = Insets::symmetric(0, 1.5), .expand = true });
}

// Separates sections. The double line is kept for the net amount and, on the 80 mm receipt, for
// the column heads as well.
BlockPtr dottedDivider()
{
    return box(std::make_shared<pdf::HorizontalRule>(pdf::Stroke { 0.5, grey, 3, 3 }, 16),
        { .margin = Insets { 0, 2, 0, 2 }, .expand = true });
}

// Two thin rules one unit apart. The column stretches its children, so both rules run the full
// width.
BlockPtr doubleLineDivider()
{
    const pdf::Stroke line = pdf::Stroke::solid(0.5, pdf::black);
    return box(column({ std::make_shared<pdf::HorizontalRule>(line, 16), gap(1),
                          std::make_shared<pdf::HorizontalRule>(line, 16) },
                   CrossAlign::stretch),
        { .margin = Insets { 0, 1.5, 0, 1.5 }, .expand = true });
}

// The tax rows; `stacked` gets the amounts that add up to the net.
std::vector<BlockPtr> thermalTaxRows(
    const Invoice &invoice, const MoneyFormat &money, bool interState, double size, std::vector<double> &stacked)
{
    std::vector<BlockPtr> rows;
    // Each tax is printed and stacked in the same step. A row added here without its amount in
    // `stacked` would turn up again as a false round-off in appendTotals().
    for (const TaxRow &tax : collectedTaxRows(invoice, interState)) {
        rows.push_back(purjaRow(tax.label + QLatin1Char(':'), money.format(tax.amount), size));
        stacked.push_back(tax.amount);
    }
    // Tax under reverse charge is paid by the buyer and is not part of the net, so this row is
    // printed but its amount is left out of `stacked`. Either a stored amount or the flag alone is
    // enough to try the row.
    if (invoice.reverseChargeTaxAmount > 0 || invoice.reverseCharge.value_or(false)) {
        // With only the flag set, the invoice's own tax amount stands in. A stored amount of 0 and
        // a taxAmount of 90 print 90; when both are 0 there is no row.
        const double tax = invoice.reverseChargeTaxAmount > 0 ? invoice.reverseChargeTaxAmount : invoice.taxAmount;
        if (tax > 0)
            rows.push_back(purjaRow(QStringLiteral("RCM GST (Buyer pays):"), money.format(tax), size));
    }
    return rows;
}

// Lines that the UPI QR is printed for: a UPI id and something left to pay.
bool upiWanted(const DocumentRequest &request, const Invoice &invoice)
{
    // Both receipts dereference request.upiId once this returns true, so the test that it is
    // present has to stay here. A settled bill gets no QR, and neither does one whose amount due
    // is zero or less.
    return request.showUpiQr && request.upiId && !request.upiId->isEmpty() && !isSettled(invoice)
        && upiAmountDue(invoice) > 0;
}

// The name without its tag: batch and expiry print on a line of their own.
QString receiptLineName(const InvoiceItem &item, const Product *product)
{
    return stripNameTags(lineDisplayName(item, product));
}

// The rows that close the lines of both receipts, from the taxable subtotal to the
// round-off: taxable, taxes, extra charges and the round-off add up to the net.
void appendTotals(std::vector<BlockPtr> &blocks, const DocumentRequest &request, const Receipt &receipt,
    const QStringList &labels, double size)
{
    // `labels` must hold five texts in this order: gross, discount, taxable after a discount,
    // taxable without a discount, extra charges. They are read by position and the list's length
    // is not checked.
    const Invoice &invoice = receipt.invoice;
    const MoneyFormat &money = receipt.money;
    const double discount = computeEffectiveDiscount(invoice);
    // With the discount switched off or zero, one subtotal row replaces the three. The sum below
    // is not affected, since invoice.subtotal already has the discount taken off.
    if (request.showDiscount && discount > 0) {
        // The lines before the bill discount, which the lines above add up to.
        blocks.push_back(purjaRow(labels[0], money.format(billGross(invoice)), size));
        blocks.push_back(purjaRow(labels[1], QStringLiteral("- ") + money.format(discount), size));
        blocks.push_back(purjaRow(labels[2], money.format(invoice.subtotal), size));
    } else {
        blocks.push_back(purjaRow(labels[3], money.format(invoice.subtotal), size));
    }
    // Starts from the subtotal alone. Gross and discount are already contained in it and would be
    // counted twice if they were stacked too.
    std::vector<double> stacked = { invoice.subtotal };
    // This call also appends the tax amounts to `stacked`, so it has to run before the round-off
    // is worked out.
    for (BlockPtr &tax : thermalTaxRows(invoice, money, receipt.isInterState, size, stacked))
        blocks.push_back(std::move(tax));
    // Charges are printed and stacked together, as the taxes are; zero or less gives neither a row
    // nor an amount.
    if (invoice.additionalCharges > 0) {
        blocks.push_back(purjaRow(labels[4], QStringLiteral("+ ") + money.format(invoice.additionalCharges), size));
        stacked.push_back(invoice.additionalCharges);
    }
    // Whatever the stacked amounts leave open against the net becomes the round-off. A subtotal of
    // 1000.25, two taxes of 90.02 and charges of 20 make 1200.29; against a net of 1200 the
    // difference is -0.29.
    const double roundOff = balancingRoundOff(money, invoice.totalAmount, stacked);
    if (roundOff != 0)
        blocks.push_back(purjaRow(QStringLiteral("Round Off:"), signedMoney(money, roundOff), size));
}

// The MRP total of the 80 mm receipt: each line at its product's MRP (per sub-unit for
// a line sold by the sub-unit of a pack), else at its own price.
double mrpTotal(const Receipt &receipt)
{
    // Brings two spellings of a unit to one form before they are compared: the catalogue's code
    // for a known unit, else the trimmed lower-case text.
    auto unitCode = [](const QString &unit) {
        const UnitDefinition *known = UnitCatalog::find(unit);
        return known ? known->code : unit.trimmed().toLower();
    };
    double total = 0.0;
    for (const InvoiceItem &item : receipt.invoice.items) {
        const Product *product = lineProduct(item, receipt.products);
        QString secondary;
        if (product && product->secondaryUnit && !product->secondaryUnit->trimmed().isEmpty())
            secondary = unitCode(*product->secondaryUnit);
        // A conversion rate of 1 or less means there is no pack to divide, so the pack counts as
        // 1, which also rules out a division by zero below.
        const double pack = product && product->conversionRate > 1 ? product->conversionRate : 1.0;
        // All three conditions are needed: a real pack, a named sub-unit, and a line sold in that
        // sub-unit. A line sold in any other unit is taken at the full MRP.
        const bool bySubUnit = pack > 1 && !secondary.isEmpty() && unitCode(item.unit) == secondary;
        double unitMrp = item.unitPrice;
        // With an MRP of 120 for a pack of 10, three sub-units count as 120 / 10 * 3 = 36, while
        // two whole packs count as 240. Without a product or an MRP the line's own price stays,
        // undivided.
        if (product && product->mrp > 0)
            unitMrp = bySubUnit ? product->mrp / pack : product->mrp;
        total += unitMrp * item.quantity;
    }
    return total;
}

// The contact sent with the request wins over the name stored on the invoice. The fallback is used
// only if the invoice has no name at all; an empty stored name is returned as it is.
QString customerName(const Receipt &receipt, const QString &fallback)
{
    if (receipt.customer)
        return receipt.customer->name;
    return receipt.invoice.customerName.value_or(fallback);
}

// Takes a pointer to the member, so that company, phone and GSTIN share one test. A missing
// contact, a missing value and a blank one all give nothing; otherwise the value is returned
// untrimmed.
std::optional<QString> customerField(const Receipt &receipt, std::optional<QString> Contact::*field)
{
    if (!receipt.customer || !(receipt.customer.value().*field))
        return std::nullopt;
    const QString value = *(receipt.customer.value().*field);
    if (value.trimmed().isEmpty())
        return std::nullopt;
    return value;
}

BlockPtr leftText(const QString &value, double size, bool bold = false)
{
    return text(value, size, { .bold = bold });
}

// ---- 80 mm ----

BlockPtr itemRow80(const DocumentRequest &request, const Receipt &receipt, qsizetype index)
{
    const InvoiceItem &item = receipt.invoice.items[index];
    const Product *product = lineProduct(item, receipt.products);
    const double mrp = computeDisplayMrp(item, product);
    // The column weights 5, 2, 2 and 3 are repeated in the table head of receipt80Blocks(). Change
    // both together, or the figures no longer stand under their headings.
    BlockPtr cells = row({ { text(QString::number(index + 1) + QStringLiteral(". ") + receiptLineName(item, product), 8,
                                 { .bold = true }),
                               5 },
        { text(formatItemQuantity(item, product), 7.5, { .align = HAlign::center }), 2 },
        { text(QString::number(mrp, 'f', 2), 7.5, { .align = HAlign::right }), 2 },
        { text(receipt.money.format(lineAmount(receipt.invoice, item)), 8, { .bold = true, .align = HAlign::right }),
            3 } });
    std::vector<BlockPtr> parts = { box(cells, { .padding = Insets::symmetric(0, 1.5), .expand = true }) };
    QStringList details;
    // HSN and MRP enter the small line as a pair, so a product without an HSN code shows its MRP
    // in the column only.
    if (product && product->hsnCode && !product->hsnCode->isEmpty())
        details << QStringLiteral("HSN: ") + *product->hsnCode << QStringLiteral("MRP: ") + receipt.money.format(mrp);
    if (request.showBatchExpiry) {
        // Batch and expiry are looked up with the full display name, since receiptLineName() has
        // removed the tags from the name printed above.
        const LineBatch batch = lineBatch(lineDisplayName(item, product), product);
        if (batch.batch)
            details << QStringLiteral("Batch: ") + *batch.batch;
        if (batch.expiry)
            details << QStringLiteral("Exp: ") + *batch.expiry;
    }
    if (!details.isEmpty())
        parts.push_back(box(text(details.join(QStringLiteral("  |  ")), 6.5, { .color = grey }),
            { .margin = Insets { 8, 0, 0, 0.5 } }));
    return column(std::move(parts), CrossAlign::stretch);
}

// Returns the receipt as a flat list from top to bottom: business, bill and customer, items,
// totals, payment, UPI, closing text and barcode. Optional parts are left out as whole blocks, so
// an absent value leaves no empty row.
std::vector<BlockPtr> receipt80Blocks(const DocumentRequest &request, const Receipt &receipt)
{
    const Invoice &invoice = receipt.invoice;
    const MoneyFormat &money = receipt.money;
    std::vector<BlockPtr> blocks;
    if (receipt.logo)
        blocks.push_back(centered(std::make_shared<pdf::ImageBlock>(*receipt.logo, std::nullopt, 36)));
    blocks.push_back(centeredText(receipt.businessName.toUpper(), 15, true));
    if (receipt.address)
        blocks.push_back(box(centeredText(*receipt.address, 7.5), { .margin = Insets { 0, 1, 0, 0 } }));
    if (receipt.phone)
        blocks.push_back(centeredText(QStringLiteral("Contact: ") + *receipt.phone, 7.5));
    if (receipt.gstin) {
        blocks.push_back(gap(2));
        blocks.push_back(centered(box(boldText(QStringLiteral("STORE GSTIN: ") + receipt.gstin->toUpper(), 8),
            { .padding = Insets::symmetric(6, 1.5), .borders = pdf::Borders::all(0.6, pdf::black), .radius = 2 })));
    }
    blocks.push_back(gap(3));
    blocks.push_back(centeredText(QStringLiteral("*** TAX INVOICE / RETAIL CASH MEMO ***"), 8, true, 0.5));
    blocks.push_back(gap(3));
    blocks.push_back(dottedDivider());

    blocks.push_back(labelValueRow(boldText(QStringLiteral("Bill No: ") + invoice.invoiceNumber, 8),
        text(QStringLiteral("Date: ") + documentDate(invoice.date, QStringLiteral("dd/MM/yyyy hh:mm AP")), 7.5,
            { .align = HAlign::right })));
    blocks.push_back(gap(1));
    // Only this receipt names an unnamed buyer; the 58 mm one drops the customer line instead.
    blocks.push_back(
        leftText(QStringLiteral("Customer: ") + customerName(receipt, QStringLiteral("Walk-in Customer")), 8, true));
    if (const auto company = customerField(receipt, &Contact::company))
        blocks.push_back(leftText(QStringLiteral("M/s: ") + *company, 7.5));
    if (const auto phone = customerField(receipt, &Contact::phone))
        blocks.push_back(leftText(QStringLiteral("Mobile: ") + *phone, 7.5));
    if (const auto gstin = customerField(receipt, &Contact::gstin)) {
        blocks.push_back(gap(1.5));
        blocks.push_back(box(boldText(QStringLiteral("PARTY GSTIN: ") + gstin->toUpper(), 8),
            { .padding = Insets::symmetric(4, 1), .fill = hex(0xEEEEEE), .radius = 2 }));
    }
    if (const auto place = placeOfSupplyText(invoice))
        blocks.push_back(leftText(QStringLiteral("Place of Supply: ") + *place, 7));
    if (invoice.isReverseCharge)
        blocks.push_back(leftText(QStringLiteral("Tax Payable on Reverse Charge: YES"), 7, true));
    // The registration number is printed only as an addition to the doctor's name, never alone.
    if (invoice.doctorName && !invoice.doctorName->isEmpty()) {
        QString doctor = QStringLiteral("Prescribed by: ") + *invoice.doctorName;
        if (invoice.doctorRegNo && !invoice.doctorRegNo->isEmpty())
            doctor += QStringLiteral(" (Reg: ") + *invoice.doctorRegNo + QLatin1Char(')');
        blocks.push_back(leftText(doctor, 7.5, true));
    }
    if (invoice.soldBy && !invoice.soldBy->isEmpty())
        blocks.push_back(leftText(QStringLiteral("Sold By: ") + *invoice.soldBy, 7.5, true));
    if (invoice.customFieldLabel && invoice.customFieldValue && !invoice.customFieldValue->isEmpty())
        blocks.push_back(leftText(*invoice.customFieldLabel + QStringLiteral(": ") + *invoice.customFieldValue, 7.5));

    blocks.push_back(gap(2));
    blocks.push_back(doubleLineDivider());
    auto head = [](const QString &label, HAlign align) { return text(label, 7.5, { .bold = true, .align = align }); };
    blocks.push_back(
        box(row({ { head(QStringLiteral("ITEM DESCRIPTION"), HAlign::left), 5 },
                { head(QStringLiteral("QTY"), HAlign::center), 2 }, { head(QStringLiteral("MRP"), HAlign::right), 2 },
                { head(QStringLiteral("AMOUNT"), HAlign::right), 3 } }),
            { .padding = Insets::symmetric(0, 1), .expand = true }));
    blocks.push_back(doubleLineDivider());
    // Goes by index and not by item, because itemRow80() prints the position, counted from 1, in
    // front of the name.
    for (qsizetype i = 0; i < invoice.items.size(); ++i)
        blocks.push_back(itemRow80(request, receipt, i));
    blocks.push_back(gap(2));
    blocks.push_back(dottedDivider());

    const double mrp = mrpTotal(receipt);
    // Compares the MRP total with the final net, so tax, charges and round-off reduce the saving.
    // An MRP total of 1200 against a net of 1050 gives 150.00; a net above the MRP is held at 0
    // and prints nothing.
    const double saved = std::max(0.0, mrp - invoice.totalAmount);
    if (request.showDiscount && saved > 0) {
        blocks.push_back(box(centeredText(QStringLiteral("*** YOU SAVED ") + receipt.symbol
                                     + QString::number(saved, 'f', 2) + QStringLiteral(" ON THIS BILL ***"),
                                 8, true),
            { .padding = Insets::symmetric(4, 3),
                .margin = Insets { 0, 3, 0, 3 },
                .borders = pdf::Borders::all(0.6, pdf::black),
                .expand = true }));
        blocks.push_back(dottedDivider());
    }
    const QString items = countedText(invoice.items.size(), QStringLiteral("item"), QStringLiteral("items"));
    const std::optional<QString> perUnit = quantityPerUnit(invoice, 2);
    blocks.push_back(purjaRow(
        QStringLiteral("Total Items / Qty:"), perUnit ? items + QStringLiteral(" / ") + *perUnit : items, 7.5));
    // Tied to the amounts alone: this row appears whenever the net is below the MRP total, even if
    // showDiscount hides the savings box.
    if (invoice.totalAmount < mrp)
        blocks.push_back(purjaRow(QStringLiteral("Total MRP:"), money.format(mrp), 7.5));
    // The third and fourth labels are equal here, as the taxable row has one name with or without
    // a discount; the 58 mm receipt uses different words for the two cases.
    appendTotals(blocks, request, receipt,
        { QStringLiteral("Gross Total:"), QStringLiteral("Special Discount:"), QStringLiteral("Taxable Subtotal:"),
            QStringLiteral("Taxable Subtotal:"), QStringLiteral("Extra Charges:") },
        7.5);
    blocks.push_back(doubleLineDivider());
    blocks.push_back(purjaRow(QStringLiteral("NET PAYABLE:"), money.format(invoice.totalAmount), 11, true));
    blocks.push_back(doubleLineDivider());
    blocks.push_back(purjaRow(QStringLiteral("Payment Mode:"),
        takenPaymentMode(
            invoice.paymentMethod.value_or(QStringLiteral("Cash")), invoice.paidAmount, invoice.remainingAmount)
            .toUpper(),
        7.5));
    if (invoice.remainingAmount > 0) {
        blocks.push_back(purjaRow(QStringLiteral("Paid Amount:"), money.format(invoice.paidAmount), 7.5));
        blocks.push_back(purjaRow(QStringLiteral("Reridar Due:"), money.format(invoice.remainingAmount), 8, true));
    } else {
        blocks.push_back(
            box(centeredText(QStringLiteral("*** PAID IN FULL ***"), 8.5, true), { .margin = Insets { 0, 2, 0, 2 } }));
    }
    if (upiWanted(request, invoice)) {
        // The code carries what is still due and not the bill total, so a part payment is not
        // asked for again.
        const QString link = upiPaymentLink({ .upiId = *request.upiId,
            .payeeName = receipt.businessName,
            .amount = upiAmountDue(invoice),
            .reference = invoice.id,
            .note = QStringLiteral("Bill_") + invoice.invoiceNumber });
        blocks.push_back(gap(3));
        blocks.push_back(dottedDivider());
        blocks.push_back(centeredText(QStringLiteral("Scan to Pay via UPI (GPay / PhonePe / Paytm)"), 7, true));
        blocks.push_back(gap(3));
        blocks.push_back(centered(qrCode(link, 54)));
        blocks.push_back(gap(1.5));
        blocks.push_back(centeredText(QStringLiteral("UPI ID: ") + *request.upiId, 6.5));
    }
    blocks.push_back(dottedDivider());
    blocks.push_back(gap(2));
    if (request.showTerms) {
        // The thank-you text replaces terms that are absent. Terms that are present but empty are
        // printed as they are, without the default.
        blocks.push_back(centeredText(request.terms.value_or(QStringLiteral("Thank you for shopping at ")
                                          + receipt.businessName + QStringLiteral("! Visit again.")),
            7));
        blocks.push_back(centered(text(QStringLiteral("Goods once sold can be exchanged within 7 days with bill."), 6,
            { .color = grey, .align = HAlign::center })));
    }
    blocks.push_back(gap(1));
    blocks.push_back(centeredText(QStringLiteral("*** PLEASE VISIT AGAIN ***"), 7, true));
    blocks.push_back(gap(6));
    // The barcode holds the bare invoice number, and the same text is repeated below it for
    // reading by eye.
    blocks.push_back(centered(std::make_shared<pdf::Code128>(invoice.invoiceNumber, 100, 16)));
    blocks.push_back(gap(2));
    blocks.push_back(centeredText(invoice.invoiceNumber, 6, false, 2));
    return blocks;
}

// ---- 58 mm ----

std::vector<BlockPtr> receipt58Blocks(const DocumentRequest &request, const Receipt &receipt)
{
    const Invoice &invoice = receipt.invoice;
    const MoneyFormat &money = receipt.money;
    std::vector<BlockPtr> blocks;
    if (receipt.logo)
        blocks.push_back(centered(std::make_shared<pdf::ImageBlock>(*receipt.logo, std::nullopt, 28)));
    blocks.push_back(centeredText(receipt.businessName.toUpper(), 12, true));
    if (receipt.phone)
        blocks.push_back(centeredText(QStringLiteral("Ph: ") + *receipt.phone, 6.5));
    if (receipt.address)
        blocks.push_back(centeredText(*receipt.address, 6));
    if (receipt.gstin)
        blocks.push_back(centeredText(QStringLiteral("GSTIN: ") + *receipt.gstin, 6.5, true));
    blocks.push_back(centeredText(QStringLiteral("*** TAX INVOICE ***"), 6.5, true));
    blocks.push_back(dottedDivider());
    blocks.push_back(labelValueRow(text(QStringLiteral("Bill: ") + invoice.invoiceNumber, 6.5),
        text(documentDate(invoice.date, QStringLiteral("dd/MM/yy HH:mm")), 6.5, { .align = HAlign::right })));
    // "Cash Sale" is the stored name of an unnamed buyer and gets no customer line, unless the
    // request brings a contact. Since the row needs a contact or a stored name, the empty fallback
    // passed to customerName() is never printed.
    const bool namedSale = invoice.customerName && *invoice.customerName != QStringLiteral("Cash Sale");
    if (receipt.customer || namedSale)
        blocks.push_back(leftText(QStringLiteral("Cust: ") + customerName(receipt, QString()), 6.5));
    if (const auto gstin = customerField(receipt, &Contact::gstin))
        blocks.push_back(leftText(QStringLiteral("Party GST: ") + *gstin, 6.5, true));
    if (const auto place = placeOfSupplyText(invoice))
        blocks.push_back(leftText(QStringLiteral("POS: ") + *place, 6.5));
    if (invoice.isReverseCharge)
        blocks.push_back(leftText(QStringLiteral("RCM: YES"), 6.5, true));
    blocks.push_back(dottedDivider());
    for (qsizetype i = 0; i < invoice.items.size(); ++i) {
        const InvoiceItem &item = invoice.items[i];
        const Product *product = lineProduct(item, receipt.products);
        // Number, name and quantity form one text limited to one line, so each item takes a single
        // row beside its amount and needs no column heads.
        const QString name = QString::number(i + 1) + QStringLiteral(". ") + receiptLineName(item, product)
            + QStringLiteral(" (") + formatItemQuantity(item, product) + QLatin1Char(')');
        blocks.push_back(
            box(labelValueRow(text(name, 7, { .maxLines = 1 }),
                    text(money.format(lineAmount(invoice, item)), 7, { .bold = true, .align = HAlign::right })),
                { .padding = Insets::symmetric(0, 1), .expand = true }));
    }
    blocks.push_back(dottedDivider());
    // One unit: its total without the fraction; several units are not added up.
    QString count = QString::number(invoice.items.size());
    // quantityPerUnit() serves only as the test here; the figure itself is the total cut to a
    // whole number, so 2.75 prints as 2. Without a single unit the item count stands alone.
    if (quantityPerUnit(invoice, 1))
        count += QStringLiteral(" / ") + QString::number(qint64(std::trunc(receipt.totalQuantity)));
    blocks.push_back(purjaRow(QStringLiteral("Items / Qty:"), count, 6.5));
    appendTotals(blocks, request, receipt,
        { QStringLiteral("Gross:"), QStringLiteral("Discount:"), QStringLiteral("Taxable:"),
            QStringLiteral("Subtotal:"), QStringLiteral("Extra:") },
        6.5);
    blocks.push_back(doubleLineDivider());
    blocks.push_back(purjaRow(QStringLiteral("NET TOTAL:"), money.format(invoice.totalAmount), 8.5, true));
    blocks.push_back(doubleLineDivider());
    if (upiWanted(request, invoice)) {
        // Same link as on the 80 mm receipt but without the note; the invoice id is the reference
        // in both.
        const QString link = upiPaymentLink({ .upiId = *request.upiId,
            .payeeName = receipt.businessName,
            .amount = upiAmountDue(invoice),
            .reference = invoice.id });
        blocks.push_back(gap(3));
        blocks.push_back(centered(qrCode(link, 44)));
        blocks.push_back(gap(1));
        blocks.push_back(centeredText(QStringLiteral("UPI: ") + *request.upiId, 6));
    }
    blocks.push_back(gap(4));
    blocks.push_back(centered(std::make_shared<pdf::Code128>(invoice.invoiceNumber, 80, 14)));
    blocks.push_back(gap(1));
    blocks.push_back(centeredText(invoice.invoiceNumber, 5, false, 2));
    blocks.push_back(gap(3));
    // Unlike the 80 mm receipt there is no default text: absent or blank terms print nothing.
    if (request.showTerms && request.terms && !request.terms->trimmed().isEmpty())
        blocks.push_back(centeredText(*request.terms, 5.5));
    blocks.push_back(centeredText(QStringLiteral("*** THANK YOU! VISIT AGAIN ***"), 6, true));
    return blocks;
}

} // namespace

QByteArray renderReceipt80mm(const DocumentRequest &request)
{
    // Two decimals on this width, for every amount that goes through the money format.
    const Receipt receipt = prepare(request, 2, QStringLiteral("RETAIL SUPERMARKET"));
    pdf::Document document;
    // 226.77 is 80 mm in points (80 / 25.4 * 72). The width is fixed and there are no page breaks
    // to plan for in the blocks.
    pdf::renderEndlessPage(document, 226.77, Insets::symmetric(8, 10), receipt80Blocks(request, receipt));
    return document.save();
}

QByteArray renderReceipt58mm(const DocumentRequest &request)
{
    // No decimals here, so amounts are printed in whole currency units, which keeps them short on
    // the narrow roll.
    const Receipt receipt = prepare(request, 0, QStringLiteral("STORE"));
    pdf::Document document;
    // 164.41 is 58 mm in points (58 / 25.4 * 72).
    pdf::renderEndlessPage(document, 164.41, Insets::all(4), receipt58Blocks(request, receipt));
    return document.save();
}

} // namespace tarvello::documents
