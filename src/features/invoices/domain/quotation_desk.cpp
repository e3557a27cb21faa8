// The quotations tab's and editor's rules.
#include "features/invoices/domain/quotation_desk.h"

#include "core/utils/counted_text.h"
#include "core/utils/money.h"
#include "features/invoices/domain/invoice_desk.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace tarvello::quotation_desk {

namespace {

// Works out the quotation list's figures, filters and texts, and the editor's lines, totals and
// finished quotation. Amounts are held in rupees as doubles but calculated in whole paise, so that
// rounding happens at known steps. Every line made or changed here passes through withQuantity,
// which sets its tax and total; totals then sums the lines, and build stores those sums in the
// quotation. An editor should ask refusal before build, because build itself rejects nothing. The
// current time is passed in by the caller.
QString orText(const std::optional<QString> &value, const QString &fallback)
{
    return value ? *value : fallback;
}

// A quantity as the card writes it: truncated to a whole number.
QString wholeQuantity(double quantity)
{
    return QString::number(static_cast<qint64>(std::trunc(quantity)));
}

// Tax in whole paise: `ratePercent` % of `amountPaise`, halves away from zero. The rate is
// taken to hundredths of a percent (12.5 % and 0.25 % are exact).
qint64 taxPaise(qint64 amountPaise, double ratePercent)
{
    // At 18 % on 1999 paise the rate becomes 1800, and 1999 * 1800 / 10000 = 359.82 gives 360
    // paise. Rounding the rate first removes the floating-point error of the multiplication by
    // 100.
    const qint64 basisPoints = static_cast<qint64>(roundHalfAwayFromZero(ratePercent * 100.0));
    return divideRoundHalfAwayFromZero(amountPaise * basisPoints, 10000);
}

// The part of a tax-inclusive amount before its GST, in whole paise, halves away from zero,
// as the counter takes it out of a tax-inclusive line.
qint64 inclusiveTaxablePaise(qint64 amountPaise, double ratePercent)
{
    // Written as a negated comparison so that a NaN rate also leaves the amount unchanged.
    if (!(ratePercent > 0))
        return amountPaise;
    // 11800 paise at 18 % gives 11800 / 1.18 = 10000 paise before tax.
    return static_cast<qint64>(roundHalfAwayFromZero(static_cast<double>(amountPaise) / (1 + ratePercent / 100)));
}

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

int conversionRate(int converted, int total)
{
    // Guards the division when there are no quotations.
    if (total < 1)
        return 0;
    // The percentage is cut, not rounded: 2 of 3 gives 66. Widening before the multiplication
    // keeps a large count from overflowing int.
    return static_cast<int>((static_cast<qint64>(converted) * 100) / total);
}

QuotationFigures figures(const QList<Quotation> &quotations)
{
    QuotationFigures result;
    result.count = int(quotations.size());
    qint64 openPaise = 0;
    for (const Quotation &quotation : quotations) {
        // Only the stored status counts here. A quotation that is neither open nor converted still
        // adds to the count, and so lowers the conversion rate.
        if (quotation.status == QuotationStatus::open) {
            ++result.openCount;
            // Summing whole paise keeps small floating-point errors from building up over a long
            // list.
            openPaise += rupeesToPaise(quotation.totalAmount);
        } else if (quotation.status == QuotationStatus::converted) {
            ++result.converted;
        }
    }
    result.openValue = paiseToRupees(openPaise);
    result.conversionRate = conversionRate(result.converted, result.count);
    return result;
}

QString wholeRupees(double amount)
{
    // Halves go away from zero, so 1234.50 shows as ₹1235, without grouping.
    return QStringLiteral("₹") + QString::number(static_cast<qint64>(roundHalfAwayFromZero(amount)));
}

QString rupees(double amount)
{
    // The detour through paise fixes the amount to two decimals by the money helpers' rounding,
    // before the text formatting sees it.
    return QStringLiteral("₹") + QString::number(paiseToRupees(rupeesToPaise(amount)), 'f', 2);
}

QList<KpiCard> kpiCards(const QuotationFigures &f)
{
    return {
        { QStringLiteral("Total Quotes"), countedText(f.count, QStringLiteral("Quote"), QStringLiteral("Quotes")) },
        { QStringLiteral("Open Estimate Value"), wholeRupees(f.openValue) },
        { QStringLiteral("Converted to Sale"), QString::number(f.converted) + QStringLiteral(" Billed") },
        { QStringLiteral("Conversion Rate"), QString::number(f.conversionRate) + u'%' },
    };
}

QList<StatusChip> statusChips(const QuotationFigures &f)
{
    // The second text of each chip is the filter value that passesFilter compares, so the two must
    // change together. QuotationFigures as filled here holds no expired count, hence the bare
    // label.
    return {
        { QStringLiteral("All Quotations (%1)").arg(f.count), QStringLiteral("all") },
        { QStringLiteral("Open / Pending (%1)").arg(f.openCount), QStringLiteral("open") },
        { QStringLiteral("Converted (%1)").arg(f.converted), QStringLiteral("converted") },
        { QStringLiteral("Expired"), QStringLiteral("expired") },
    };
}

bool passesFilter(const Quotation &quotation, const QString &filter, const QDateTime &now)
{
    if (filter == QLatin1String("open"))
        return quotation.status == QuotationStatus::open;
    if (filter == QLatin1String("converted"))
        return quotation.status == QuotationStatus::converted;
    // Expiry depends on the given time, while the two tests above read the stored status alone.
    if (filter == QLatin1String("expired"))
        return quotation.isExpired(now);
    // "all" ends here, as does any unknown filter value, and both let the quotation pass.
    return true;
}

bool matchesSearch(const Quotation &quotation, const QString &query)
{
    // Builds the search text anew at each call. For a whole list, searchTexts with visible avoids
    // repeating that work for every query.
    return matchesSearch(searchText(quotation), query);
}

SearchText searchText(const Quotation &quotation)
{
    // A line break cannot be typed in the search field, so no query matches across two
    // of the joined texts.
    QString joined = quotation.quotationNumber;
    // The separator keeps a number ending in 12 and a name starting with 3 from matching the query
    // 123.
    joined += u'\n';
    joined += orText(quotation.customerName, QString());
    for (const QuotationItem &item : quotation.items) {
        joined += u'\n';
        joined += item.itemName;
    }
    return { joined.toLower(), orText(quotation.customerPhone, QString()) };
}

std::vector<SearchText> searchTexts(const QList<Quotation> &quotations)
{
    std::vector<SearchText> texts;
    texts.reserve(static_cast<size_t>(quotations.size()));
    // Entry i belongs to quotation i, a pairing that visible relies on.
    for (const Quotation &quotation : quotations)
        texts.push_back(searchText(quotation));
    return texts;
}

bool matchesSearch(const SearchText &text, const QString &query)
{
    const QString typed = query.trimmed();
    if (typed.isEmpty())
        return true;
    // The phone is searched as stored; digits have no case.
    return text.folded.contains(typed.toLower()) || text.phone.contains(typed);
}

std::vector<int> visible(const QList<Quotation> &quotations, const std::vector<SearchText> &texts,
    const QString &filter, const QString &query, const QDateTime &now)
{
    // The query is trimmed and lowered once, outside the loop. The test in the loop must stay in
    // step with matchesSearch, which applies the same rule to a single text.
    const QString typed = query.trimmed();
    const QString folded = typed.toLower();
    std::vector<int> result;
    for (int i = 0; i < quotations.size(); ++i) {
        if (!passesFilter(quotations.at(i), filter, now))
            continue;
        // The texts must come from the same list in the same order. After the list changes they
        // have to be rebuilt, or rows match on another quotation's words; a vector that is too
        // short makes at() throw.
        const SearchText &text = texts.at(static_cast<size_t>(i));
        // The result holds positions in the full list, not in the filtered one, and keeps their
        // order.
        if (typed.isEmpty() || text.folded.contains(folded) || text.phone.contains(typed))
            result.push_back(i);
    }
    return result;
}

Badge badge(const Quotation &quotation, const QDateTime &now)
{
    // Conversion is tested first, so a billed quotation keeps its badge after its validity has run
    // out.
    if (quotation.status == QuotationStatus::converted)
        return Badge::converted;
    return quotation.isExpired(now) ? Badge::expired : Badge::open;
}

QString badgeText(Badge value)
{
    switch (value) {
    case Badge::converted:
        return QStringLiteral("CONVERTED TO INVOICE");
    case Badge::expired:
        return QStringLiteral("EXPIRED");
    case Badge::open:
        break;
    }
    return QStringLiteral("OPEN ESTIMATE");
}

QString partyLine(const Quotation &quotation)
{
    // The fallbacks stand in for absent values only; an empty stored name or phone prints as
    // nothing.
    return orText(quotation.customerName, QStringLiteral("Walk-in Customer")) + QStringLiteral(" • ")
        + orText(quotation.customerPhone, QStringLiteral("No phone"));
}

QString dateLine(const Quotation &quotation)
{
    // The English locale fixes the month names whatever the system language. The year is left out:
    // 5 March reads "05 Mar".
    const QString validity = quotation.validUntil
        ? QStringLiteral("Valid until ") + QLocale(QLocale::English).toString(quotation.validUntil->date(), u"dd MMM")
        : QStringLiteral("No expiry");
    return invoice_desk::dateText(quotation.date) + QStringLiteral(" • ") + validity;
}

QString itemsLine(const Quotation &quotation)
{
    QStringList parts;
    // Quantities lose their fraction here, so 2.5 of an item shows as (x2).
    for (const QuotationItem &item : quotation.items)
        parts << item.itemName + QStringLiteral(" (x") + wholeQuantity(item.quantity) + u')';
    return QString::number(quotation.items.size()) + QStringLiteral(" Item(s): ") + parts.join(QStringLiteral(", "));
}

bool canEdit(const Quotation &quotation)
{
    return quotation.status == QuotationStatus::open;
}

QString billedTag(const Quotation &quotation)
{
    if (quotation.status != QuotationStatus::converted || !quotation.convertedInvoiceNumber)
        return {};
    return QStringLiteral("Billed as #") + *quotation.convertedInvoiceNumber;
}

Question deleteQuestion(const Quotation &quotation)
{
    return { QStringLiteral("Delete Quotation?"),
        QStringLiteral("Are you sure you want to delete quotation ") + quotation.quotationNumber + u'?',
        QStringLiteral("Delete"), QStringLiteral("Cancel") };
}

Question convertQuestion(const Quotation &quotation)
{
    return { QStringLiteral("Convert Quotation ") + quotation.quotationNumber,
        QStringLiteral("Customer: ") + orText(quotation.customerName, QStringLiteral("Walk-in Customer"))
            + QStringLiteral("\nTotal Amount: ") + rupees(quotation.totalAmount) + QStringLiteral(" (")
            + countedText(quotation.items.size(), QStringLiteral("item"), QStringLiteral("items")) + u')'
            + QStringLiteral("\n\nConverting this quotation will load it into the billing counter as a real Tax "
                             "Invoice, record the payment, and deduct product inventory stock."),
        QStringLiteral("Load into Billing Counter"), QStringLiteral("Cancel") };
}

QString conversionRefusal(const Quotation &quotation)
{
    // An empty result means that the conversion may go ahead.
    if (quotation.status != QuotationStatus::converted)
        return {};
    // An empty invoice number is treated like a missing one, so the message never ends in a bare
    // #. Passing both values in one arg call keeps a percent sign in the first from being taken as
    // a marker.
    return quotation.convertedInvoiceNumber && !quotation.convertedInvoiceNumber->isEmpty()
        ? QStringLiteral("Quotation %1 is already billed as invoice #%2; it cannot be billed again.")
              .arg(quotation.quotationNumber, *quotation.convertedInvoiceNumber)
        : QStringLiteral("Quotation %1 is already converted to an invoice; it cannot be billed again.")
              .arg(quotation.quotationNumber);
}

QString deletedMessage(const Quotation &quotation)
{
    return QStringLiteral("Quotation ") + quotation.quotationNumber + QStringLiteral(" deleted");
}

QString printJobName(const Quotation &quotation)
{
    return QStringLiteral("Quotation_") + quotation.quotationNumber;
}

double quotationPrice(const Product &product)
{
    // The MRP steps in when the selling price is zero or negative.
    return product.sellingPrice > 0 ? product.sellingPrice : product.mrp;
}

QString productSuggestion(const Product &product)
{
    // The shortest form drops trailing zeros, so 99.5 stays 99.5, while 120 comes out as "120" and
    // gets its ".0" below.
    QString price = QString::number(quotationPrice(product), 'f', QLocale::FloatingPointShortest);
    if (!price.contains(u'.'))
        price += QStringLiteral(".0");
    return product.name + QStringLiteral(" (₹") + price + u')';
}

QuotationItem withQuantity(QuotationItem line, double quantity)
{
    line.quantity = quantity;
    // Price times quantity is rounded to paise once, for the whole line and not per unit.
    const qint64 amount = rupeesToPaise(line.unitPrice * quantity);
    if (line.isTaxInclusive) {
        // For inclusive prices the discount comes off first and the tax is taken out of the rest.
        // Two at ₹118 with ₹118 off at 18 % leave 11800 paise: 10000 taxable, 1800 tax, line total
        // ₹118.
        const qint64 taxable = inclusiveTaxablePaise(amount - rupeesToPaise(line.discountAmount), line.taxRate);
        const qint64 tax = taxPaise(taxable, line.taxRate);
        line.taxAmount = paiseToRupees(tax);
        line.total = paiseToRupees(taxable + tax);
        return line;
    }
    // Here tax is charged on the full amount and the discount comes off afterwards. Two at ₹100
    // with ₹10 off at 18 % give 20000 + 3600 - 1000 = 22600 paise, or ₹226.
    const qint64 tax = taxPaise(amount, line.taxRate);
    line.taxAmount = paiseToRupees(tax);
    line.total = paiseToRupees(amount + tax - rupeesToPaise(line.discountAmount));
    return line;
}

QuotationItem productLine(const Product &product, const QString &id)
{
    QuotationItem line;
    line.id = id;
    line.productId = product.id;
    line.itemName = product.name;
    line.unit = product.unit;
    line.unitPrice = quotationPrice(product);
    line.purchasePrice = product.purchasePrice;
    line.taxRate = product.taxRate;
    line.discountAmount = 0;
    line.hsnCode = product.hsnCode;
    // Without a positive rate there is no tax to take out of the price, so the line is handled as
    // tax-exclusive.
    line.isTaxInclusive = product.isTaxInclusive() && product.taxRate > 0;
    // Tax and total are still unset up to here; withQuantity fills them for one unit.
    return withQuantity(line, 1);
}

void addProduct(QList<QuotationItem> &items, const Product &product, const QString &newId)
{
    // A product already listed gains one unit on its first matching line and keeps that line's
    // price, rate and discount. The new id is used only when a line is appended.
    for (QuotationItem &line : items) {
        if (line.productId == product.id) {
            line = withQuantity(line, line.quantity + 1);
            return;
        }
    }
    items.append(productLine(product, newId));
}

void increase(QList<QuotationItem> &items, int row)
{
    // A row outside the list is ignored, which covers a view's -1 for no selection.
    if (row < 0 || row >= items.size())
        return;
    items[row] = withQuantity(items.at(row), items.at(row).quantity + 1);
}

void decrease(QList<QuotationItem> &items, int row)
{
    if (row < 0 || row >= items.size())
        return;
    // A line at one unit or less is removed, so the quantity never reaches zero by this path: 1.5
    // goes to 0.5, and the next step removes the line.
    if (items.at(row).quantity > 1)
        items[row] = withQuantity(items.at(row), items.at(row).quantity - 1);
    else
        items.removeAt(row);
}

CustomItemResult customItem(const CustomItemInput &input, const QString &id, qint64 nowMs)
{
    CustomItemResult result;
    const QString name = input.name.trimmed();
    // Text that cannot be read as a number counts as one unit, while a typed 0 is kept and refused
    // below.
    const double quantity = readNumber(input.quantity).value_or(1.0);
    const double rate = readNumber(input.rate).value_or(0.0);
    const double gst = readNumber(input.gst).value_or(0.0);
    // A blank name or a rate that is not positive returns neither a line nor a quantity error, so
    // the caller must handle a result with both unset.
    if (name.isEmpty() || !(rate > 0))
        return result;
    if (!(quantity > 0)) {
        result.quantityError = kQuantityAboveZero;
        return result;
    }
    QuotationItem line;
    line.id = id;
    line.productId = QStringLiteral("custom_") + QString::number(nowMs);
    line.itemName = name;
    line.unit = QStringLiteral("pcs");
    line.unitPrice = rate;
    line.purchasePrice = 0;
    line.taxRate = gst;
    line.discountAmount = 0;
    line.hsnCode = std::nullopt;
    // The quantity goes in through withQuantity, since setting it directly would leave tax and
    // total unfilled.
    result.line = withQuantity(line, quantity);
    return result;
}

Totals totals(const QList<QuotationItem> &items)
{
    Totals result;
    for (const QuotationItem &line : items) {
        // A tax-inclusive line adds its price before tax, so that its GST counts once.
        if (line.isTaxInclusive)
            result.subtotal
                += rupeesToPaise(line.total) - rupeesToPaise(line.taxAmount) + rupeesToPaise(line.discountAmount);
        else
            result.subtotal += rupeesToPaise(line.quantity * line.unitPrice);
        result.tax += rupeesToPaise(line.taxAmount);
        result.discount += rupeesToPaise(line.discountAmount);
    }
    // Discounts larger than the goods and their tax give zero, not a negative total. The sums in
    // Totals are paise and need paiseToRupees before display.
    result.total = std::max<qint64>(0, result.subtotal + result.tax - result.discount);
    return result;
}

QString footerLine(const QList<QuotationItem> &items, const Totals &t)
{
    return QStringLiteral("Total Items: %1 • Subtotal: ").arg(items.size()) + rupees(paiseToRupees(t.subtotal))
        + QStringLiteral(" • GST: ") + rupees(paiseToRupees(t.tax));
}

int validityDays(const Quotation &quotation, int fallback)
{
    if (!quotation.validUntil)
        return fallback;
    // Part days are dropped, so one second short of 15 days counts as 14. The clamp lifts an end
    // date on or before the issue date to 1 day and cuts longer spans to 365.
    const qint64 days = quotation.date.secsTo(*quotation.validUntil) / 86400;
    return static_cast<int>(std::clamp<qint64>(days, 1, 365));
}

QString defaultNotes(int days)
{
    return QStringLiteral("1. Quotation valid for %1 days from issue date.\n2. Prices subject to stock "
                          "availability.\n3. Standard warranty applies.")
        .arg(days);
}

QString refusal(const EditorValues &values)
{
    // The name is checked before the items, so only the first problem is reported. Empty text
    // means the quotation can be saved.
    if (values.customerName.trimmed().isEmpty())
        return kNameRequired;
    if (values.items.isEmpty())
        return kItemsRequired;
    return {};
}

Quotation build(
    const EditorValues &values, const std::optional<Quotation> &edited, const QString &newId, const QDateTime &now)
{
    Quotation q;
    // An edited quotation keeps its id, status and creation time; everything else comes from the
    // editor or is set afresh.
    q.id = edited ? edited->id : newId;
    q.userId = QStringLiteral("local_default_user");
    q.quotationNumber = values.number;
    q.date = values.date;
    // Widening to qint64 before multiplying prevents int overflow at long validities. Adding exact
    // seconds lets validityDays read the same number back, for 1 to 365 days.
    q.validUntil = values.date.addSecs(qint64(values.validityDays) * 24 * 3600);
    // Blank fields are stored as absent, which is what partyLine needs to show "No phone".
    const auto optional = [](const QString &text) -> std::optional<QString> {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    };
    q.customerName = values.customerName.trimmed();
    q.customerPhone = optional(values.phone);
    q.customerAddress = optional(values.address);
    // The sums are recalculated from the lines, so the stored totals cannot differ from the items
    // saved with them.
    const Totals t = totals(values.items);
    q.subtotal = paiseToRupees(t.subtotal);
    q.taxAmount = paiseToRupees(t.tax);
    q.discountAmount = paiseToRupees(t.discount);
    q.roundOff = 0;
    q.totalAmount = paiseToRupees(t.total);
    q.status = edited ? edited->status : QuotationStatus::open;
    q.notes = values.notes.trimmed();
    q.items = values.items;
    q.createdAt = edited ? edited->createdAt : now;
    q.updatedAt = now;
    return q;
}

QString savedMessage(const QString &storedNumber)
{
    return QStringLiteral("✅ Quotation ") + storedNumber
        + QStringLiteral(" created successfully! (Inventory unaffected)");
}

Suggestions::Suggestions(QList<Product> products, QList<Contact> contacts)
    : _products(std::move(products))
    , _contacts(std::move(contacts))
{
    // Names are lowered once here, so that a search does not repeat it for each keystroke. Each
    // name shares its position with its product, and as_const keeps the loop from detaching the
    // list.
    _productNames.reserve(std::size_t(_products.size()));
    for (const Product &product : std::as_const(_products))
        _productNames.push_back(product.name.toLower());
    _contactNames.reserve(std::size_t(_contacts.size()));
    for (const Contact &contact : std::as_const(_contacts))
        _contactNames.push_back(contact.name.toLower());
}

std::vector<int> Suggestions::products(const QString &text, int limit) const
{
    std::vector<int> result;
    // Every name contains the empty string, so without this test an empty field would suggest the
    // first entries.
    if (text.isEmpty())
        return result;
    const QString lower = text.toLower();
    // The scan stops once the limit is reached: the result is the first matches in list order, not
    // the closest ones. The positions refer to the product list given to the constructor.
    for (int i = 0; i < _products.size() && int(result.size()) < limit; ++i) {
        const Product &product = _products.at(i);
        // Names ignore letter case, but a barcode must contain the text exactly as typed.
        if (_productNames[std::size_t(i)].contains(lower) || (product.barcode && product.barcode->contains(text)))
            result.push_back(i);
    }
    return result;
}

std::vector<int> Suggestions::contacts(const QString &text, int limit) const
{
    std::vector<int> result;
    if (text.isEmpty())
        return result;
    const QString lower = text.toLower();
    for (int i = 0; i < _contacts.size() && int(result.size()) < limit; ++i) {
        const Contact &contact = _contacts.at(i);
        // The phone is compared as stored, so spaces or a prefix in it must be typed the same way
        // to match.
        if (_contactNames[std::size_t(i)].contains(lower) || (contact.phone && contact.phone->contains(text)))
            result.push_back(i);
    }
    return result;
}

} // namespace tarvello::quotation_desk
