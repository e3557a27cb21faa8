// The sample sale of the document tests.
#include "document_fixtures.h"

#include "features/billing/domain/billing_cart.h"
#include "features/billing/domain/sale_invoice.h"

namespace tarvello::test {

namespace {

// Works out a line whose price excludes tax: 2 strips at 30 with 12 % give a tax of 60 * 12 / 100
// = 7.2 and a total of 67.2. Nothing is rounded here, and the invoice id has to stay the one
// sampleInvoice sets.
InvoiceItem line(const QString &id, const QString &productId, const QString &name, double quantity, const QString &unit,
    double price, double rate)
{
    InvoiceItem item;
    item.id = id;
    item.invoiceId = QStringLiteral("inv-sample");
    item.productId = productId;
    item.itemNameSnapshot = name;
    item.quantity = quantity;
    item.unit = unit;
    item.unitPrice = price;
    item.taxRate = rate;
    item.taxAmount = quantity * price * rate / 100.0;
    item.total = quantity * price + item.taxAmount;
    return item;
}

// Sets just the fields that the callers below have in common. Unit, batch, barcode and tax rate
// stay at their defaults until a caller fills them in.
Product product(const QString &id, const QString &name, const QString &hsn, double mrp, double price)
{
    Product value;
    value.id = id;
    value.name = name;
    value.hsnCode = hsn;
    value.mrp = mrp;
    value.sellingPrice = price;
    return value;
}

} // namespace

Invoice sampleInvoice()
{
    Invoice invoice;
    invoice.id = QStringLiteral("inv-sample");
    invoice.invoiceNumber = QStringLiteral("INV-5551234");
    invoice.date = QDateTime(QDate(2025, 3, 5), QTime(14, 30));
    // Thirty days after the invoice date, so the two dates cannot be mistaken for each other in a
    // rendered document.
    invoice.dueDate = QDateTime(QDate(2025, 4, 4), QTime(0, 0));
    invoice.customerName = QStringLiteral("Ravi Traders");
    invoice.items = {
        line(QStringLiteral("l1"), QStringLiteral("p1"),
            QStringLiteral("Paracetamol 500 [Batch: B12, Exp: 12/26, MRP: 35.50]"), 2, QStringLiteral("strip"), 30, 12),
        line(QStringLiteral("l2"), QStringLiteral("p2"), QStringLiteral("Basmati Rice"), 1.5, QStringLiteral("kg"), 120,
            5),
        line(QStringLiteral("l3"), QStringLiteral("p3"), QStringLiteral("Steel Bottle 1L"), 3, QStringLiteral("pcs"),
            250, 18),
    };
    // The totals are written by hand and must follow any change to the lines: 60 + 180 + 750 = 990
    // before tax, and 7.2 + 9 + 135 = 151.2 of tax.
    invoice.subtotal = 990.0;
    invoice.subtotalBasisVersion = 2;
    invoice.taxAmount = 151.2;
    // 990 + 151.2 = 1141.2, which this brings to the whole 1141; less the 500 paid, 641 stays due,
    // hence the partially paid status.
    invoice.roundOff = -0.2;
    invoice.totalAmount = 1141.0;
    invoice.paidAmount = 500.0;
    invoice.remainingAmount = 641.0;
    invoice.status = InvoiceStatus::partially_paid;
    invoice.paymentMethod = QStringLiteral("UPI");
    invoice.placeOfSupply = QStringLiteral("27 - Maharashtra");
    invoice.placeOfSupplyStateCode = QStringLiteral("27");
    invoice.supplierStateCode = QStringLiteral("27");
    invoice.soldBy = QStringLiteral("Anita");
    return Invoice::create(invoice);
}

Contact sampleCustomer()
{
    Contact customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Ravi Traders");
    customer.gstin = QStringLiteral("27ABCDE1234F1Z5");
    customer.phone = QStringLiteral("9876543210");
    customer.address = QStringLiteral("12 MG Road, Pune 411001");
    return customer;
}

ProductsById sampleProducts()
{
    ProductsById products;
    // The stock record differs on purpose-relevant fields from the sold line: MRP 40 against 35.50
    // in the line's tag, and another batch number, so a printed value tells which of the two it
    // came from.
    Product strip = product(QStringLiteral("p1"), QStringLiteral("Paracetamol 500"), QStringLiteral("3004"), 40, 30);
    strip.unit = QStringLiteral("strip");
    strip.batchNumber = QStringLiteral("OLD-BATCH");
    products.insert(strip.id, strip);
    Product rice = product(QStringLiteral("p2"), QStringLiteral("Basmati Rice"), QStringLiteral("1006"), 130, 120);
    rice.unit = QStringLiteral("kg");
    products.insert(rice.id, rice);
    Product bottle = product(QStringLiteral("p3"), QStringLiteral("Steel Bottle 1L"), QStringLiteral("7323"), 299, 250);
    bottle.barcode = QStringLiteral("8901234567890");
    products.insert(bottle.id, bottle);
    return products;
}

DocumentRequest sampleRequest(const QString &templateId)
{
    DocumentRequest request;
    request.invoice = sampleInvoice();
    request.customer = sampleCustomer();
    // Keyed by the product ids p1 to p3 that the lines of sampleInvoice carry; an id changed on
    // one side alone breaks the lookup.
    request.products = sampleProducts();
    request.businessName = QStringLiteral("Green Leaf & Co");
    request.businessAddress = QStringLiteral("4 Station Road, Pune 411002");
    request.businessGstin = QStringLiteral("27AAPFG1234C1Z5");
    request.businessPhone = QStringLiteral("020-4567890");
    request.templateId = templateId;
    request.accentColor = QString(); // each design in its own colour
    request.terms = QStringLiteral("1. Goods once sold will not be returned.\n2. Subject to Pune jurisdiction.");
    request.upiId = QStringLiteral("greenleaf@upi");
    request.bankName = QStringLiteral("State Bank of India");
    request.bankAccountNumber = QStringLiteral("12345678901");
    request.bankIfsc = QStringLiteral("SBIN0000123");
    return request;
}

DocumentRequest counterBillRequest(const QString &templateId, const CounterBill &bill)
{
    // Fills the cart item and its stock product from the same arguments, so name, unit, price and
    // rate agree in both. The tax mode comes from the bill, which makes every line of one bill
    // inclusive or exclusive alike.
    auto cartLine = [&bill](const QString &id, const QString &name, const QString &unit, double quantity, double price,
                        double rate, double mrp) {
        CartLine line;
        line.item.productId = id;
        line.item.itemNameSnapshot = name;
        line.item.unit = unit;
        line.item.quantity = quantity;
        line.item.unitPrice = price;
        line.item.taxRate = rate;
        line.item.isTaxInclusive = bill.taxInclusive;
        line.batchMrp = mrp;
        Product stock = product(id, name, QString(), mrp, price);
        stock.unit = unit;
        stock.taxRate = rate;
        line.product = stock;
        return line;
    };
    CartLine dolo
        = cartLine(QStringLiteral("p-dolo"), QStringLiteral("Dolo 650"), QStringLiteral("strip"), 2, 32, 12, 35);
    // Batch and HSN code have to be set before draft.lines takes its copies below; later changes
    // to this variable would not reach the sale.
    dolo.batchNumber = QStringLiteral("D2401");
    dolo.batchExpiry = QStringLiteral("12/27");
    dolo.product->hsnCode = QStringLiteral("3004");
    const CartLine ajwain
        = cartLine(QStringLiteral("p-ajwain"), QStringLiteral("Ajwain Loose"), QStringLiteral("kg"), 0.75, 400, 5, 400);

    Contact customer;
    customer.id = QStringLiteral("c-meera");
    customer.name = QStringLiteral("Meera Stores");
    // The first two digits of a GSTIN are the state code: 29 differs from the seller's 27 and
    // makes the sale inter-state, while 27 keeps it within Maharashtra.
    customer.gstin = bill.interState ? QStringLiteral("29AABCU9603R1ZM") : QStringLiteral("27ABCDE1234F1Z5");

    SaleDraft draft;
    draft.id = QStringLiteral("sale-350");
    draft.invoiceNumber = QStringLiteral("INV-4350000");
    draft.now = QDateTime(QDate(2025, 3, 5), QTime(10, 15));
    draft.date = draft.createdAt = draft.dueDate = draft.now;
    // The draft holds a pointer to the local customer, which must therefore stay alive until
    // buildSaleInvoice has returned.
    draft.customer = &customer;
    draft.lines = { dolo, ajwain };
    // Has to run before stateCode is copied into the bill inputs, so that the totals and the draft
    // work from the same place of supply.
    draft.placeOfSupply.autoResolve(&customer, QStringLiteral("27"));

    BillInputs inputs;
    // The totals are computed from the very items of the draft, in the same order. Tax-inclusive
    // they come to 2 * 32 + 0.75 * 400 = 364, and the flat 14 leaves 350.
    for (const CartLine &line : draft.lines)
        inputs.items.append(line.item);
    inputs.discountText = QStringLiteral("14");
    inputs.isDiscountPercent = false;
    // Without charges the text stays unset, as a field nobody typed in, rather than becoming "0".
    if (bill.extraCharges > 0)
        inputs.additionalChargesText = QString::number(bill.extraCharges);
    inputs.sellerStateCode = QStringLiteral("27");
    inputs.placeOfSupplyStateCode = draft.placeOfSupply.stateCode;
    int next = 0;
    // The callback numbers the lines l1, l2 and so on in the order it is called. It changes the
    // local counter by reference, so it may not be kept beyond this call.
    const Invoice sale
        = buildSaleInvoice(draft, BillTotals(inputs), [&next] { return QStringLiteral("l%1").arg(++next); });

    // Borrows the business, bank and terms details of the sample sale, then replaces invoice,
    // customer and products together so that no part of the old sale is left.
    DocumentRequest request = sampleRequest(templateId);
    request.invoice = sale;
    request.customer = customer;
    request.products.clear();
    for (const CartLine &line : draft.lines)
        request.products.insert(line.product->id, *line.product);
    return request;
}

Invoice longInvoice(int lines)
{
    // Keeps the number, dates and party of the sample sale. The product id "none" given to the
    // lines has no entry in sampleProducts, so they have no stock record there.
    Invoice invoice = sampleInvoice();
    invoice.items.clear();
    for (int i = 1; i <= lines; ++i) {
        InvoiceItem item;
        item.id = QStringLiteral("l%1").arg(i);
        item.invoiceId = invoice.id;
        item.productId = QStringLiteral("none");
        item.itemNameSnapshot = QStringLiteral("Line item %1").arg(i);
        item.quantity = 1;
        item.unitPrice = 100;
        item.taxRate = 18;
        item.taxAmount = 18;
        item.total = 118;
        invoice.items.append(item);
    }
    // Each line adds 100 + 18, so 3 lines make 300 + 54 = 354 with no round-off. Zero lines give
    // an empty, fully paid invoice of 0.
    invoice.subtotal = 100.0 * lines;
    invoice.taxAmount = 18.0 * lines;
    invoice.roundOff = 0;
    invoice.totalAmount = 118.0 * lines;
    // Copied from the total just set, so it has to come after it; with nothing remaining, the
    // status becomes paid.
    invoice.paidAmount = invoice.totalAmount;
    invoice.remainingAmount = 0;
    invoice.status = InvoiceStatus::paid;
    return invoice;
}

} // namespace tarvello::test
