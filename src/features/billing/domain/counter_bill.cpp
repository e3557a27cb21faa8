// The counter's open bill and the rules of its checkout, customer and doctor entries.
#include "features/billing/domain/counter_bill.h"

#include "core/utils/counted_text.h"
#include "core/utils/indian_gst_utils.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace tarvello {

namespace {

// Turns blank text into none, so an optional field built from it holds either real text or
// nothing: "  " gives none and " 98 " gives "98".
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

double roundHalfAway(double value)
{
    return std::round(value); // std::round rounds halves away from zero
}

// A whole percent that `amount` is of `base` (within 0.05), or none.
std::optional<double> wholePercentOf(double amount, double base)
{
    // A base of zero or less has no percent to speak of, and the test also keeps the division
    // below from dividing by zero.
    if (base <= 0)
        return std::nullopt;
    const double x = amount / base * 100;
    const double k = roundHalfAway(x);
    // 50 of 1000.4 is 4.998, which is within 0.05 of 5 and gives 5; 33 of 450 is 7.33 and gives
    // none. An amount so small that it rounds to 0 percent gives none as well, so a real discount
    // never turns into "0 %".
    if (std::abs(x - k) < 0.05 && k > 0)
        return k;
    return std::nullopt;
}

// Whether two parties give the same place of supply and the same link on the bill.
bool sameParty(const std::optional<Contact> &a, const Contact *b)
{
    // With either side missing, the two are the same only when both are missing. Past this line
    // both can be dereferenced.
    if (!a || !b)
        return !a && !b;
    // Name, dues and credit limit are left out on purpose of the comparison: matchTypedName copies
    // those over without working out the place of supply again.
    return a->id == b->id && a->gstin == b->gstin && a->address == b->address
        && a->shippingAddress == b->shippingAddress;
}

// The state an older bill's place-of-supply text names: "27 - Maharashtra", "27" or
// "Maharashtra" (the name as the picker spells it, ignoring case and "&" for "and").
std::optional<QString> placeOfSupplyTextCode(const Invoice &invoice)
{
    // Two digits count as a code only when no third digit follows, so "27 - Maharashtra" yields 27
    // while a text starting with "270" yields nothing here.
    static const QRegularExpression leadingCode(QStringLiteral("^\\s*(\\d{2})(?!\\d)"));
    // Both sides of the comparison go through this, so "Jammu & Kashmir" and "jammu and kashmir"
    // become equal. simplified() has to come after the replacement, because putting " and " in
    // place of "&" leaves doubled spaces.
    const auto folded = [](QString text) {
        text.replace(QLatin1Char('&'), QLatin1String(" and "));
        return text.simplified().toCaseFolded();
    };
    // The place-of-supply text is tried first and the separate state name second; a text that is
    // blank or names no known state just passes the turn on.
    for (const std::optional<QString> &text : { invoice.placeOfSupply, invoice.placeOfSupplyStateName }) {
        if (!text || text->trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch match = leadingCode.match(*text);
        // The digits are accepted only when IndianGstUtils has a state for them. Otherwise the
        // whole text is compared with the state names.
        if (match.hasMatch() && IndianGstUtils::stateName(match.captured(1)))
            return match.captured(1);
        const QString name = folded(*text);
        for (const IndianGstUtils::StateEntry &entry : IndianGstUtils::stateNames()) {
            if (folded(entry.name) == name)
                return entry.code;
        }
    }
    return std::nullopt;
}

} // namespace

CounterBill::CounterBill(BillingCart::BatchReader reader)
    : cart(std::move(reader))
{ }

// A bill handed in as the argument wins over one loaded later. The pointer aims into this object's
// own optional, so it must not be kept across resetForNextSale, which empties both.
const Invoice *CounterBill::effectiveInvoice() const
{
    if (invoiceArgument)
        return &*invoiceArgument;
    return loadedInvoice ? &*loadedInvoice : nullptr;
}

BillInputs CounterBill::inputs() const
{
    BillInputs in;
    in.items = cart.items();
    in.applyGst = cart.applyGst();
    in.discountText = discountText;
    in.isDiscountPercent = isDiscountPercent;
    in.additionalChargesText = additionalChargesText;
    in.amountReceivedText = amountReceivedText;
    in.amountReceivedEdited = amountReceivedEdited;
    in.paymentStatus = paymentStatus;
    in.placeOfSupplyStateCode = placeOfSupply.stateCode;
    // True only for a supply to another state that nobody has named, as keepStoredPlaceOfSupply
    // leaves it for an old bill taxed with IGST alone.
    in.interStateWithoutCode = placeOfSupply.isInterState && !placeOfSupply.stateCode;
    in.isReverseCharge = placeOfSupply.reverseCharge;
    in.sellerStateCode = sellerStateCode;
    return in;
}

// Must run after a change is stored, since it asks the totals of the bill as it now stands. None
// means the field keeps its text. The text is assigned directly, because setAmountReceivedText
// would mark the field as edited by hand.
void CounterBill::refreshReceived()
{
    if (const std::optional<QString> text = totals().receivedFieldRefresh())
        amountReceivedText = *text;
}

void CounterBill::setApplyGst(bool applyGst)
{
    cart.setApplyGst(applyGst);
    refreshReceived();
}

void CounterBill::setDiscountText(const QString &text)
{
    discountText = text;
    refreshReceived();
}

void CounterBill::setAdditionalChargesText(const QString &text)
{
    additionalChargesText = text;
    refreshReceived();
}

// The amountReceivedEdited flag tells the totals that this amount was typed, and choosing a
// payment status takes it back. No refresh follows, so the text stays exactly as entered.
void CounterBill::setAmountReceivedText(const QString &text)
{
    amountReceivedText = text;
    amountReceivedEdited = true;
}

// Choosing a status drops an amount typed earlier: paid fills in the grand total and unpaid fills
// in 0. A status that is neither, such as partial, leaves the text for the cashier to change.
void CounterBill::choosePaymentStatus(const QString &status)
{
    paymentStatus = status;
    amountReceivedEdited = false;
    if (status == payment_status::paid)
        amountReceivedText = formatExactAmount(totals().grandTotal());
    else if (status == payment_status::unpaid)
        amountReceivedText = QStringLiteral("0");
}

void CounterBill::switchDiscountMode(bool toPercent)
{
    if (toPercent == isDiscountPercent)
        return;
    const double value = parseCounterNumber(discountText).value_or(0.0);
    const double gross = totals().grossBillTotal();
    // Keeps the discount worth the same across the switch: on a gross of 2000, "10" percent
    // becomes "200" rupees, and 200 becomes 10 percent again. Without a positive value or gross
    // there is nothing to convert, so the text stays and only its meaning changes.
    if (value > 0 && gross > 0)
        discountText = formatExactAmount(toPercent ? value / gross * 100 : gross * value / 100);
    isDiscountPercent = toPercent;
    refreshReceived();
}

// Refills the counter from a stored bill. The cart is loaded first, then the GST switch, discount
// and payment are worked out from the stored figures, and the place of supply comes last because
// it needs customerName. The received amount is taken from the bill and is not refreshed from the
// totals.
void CounterBill::populate(const Invoice &invoice, const QList<Product> &catalogue)
{
    invoiceNumber = invoice.invoiceNumber;
    cart.loadFromInvoice(invoice, catalogue);
    customerName = invoice.customerName.value_or(QString());
    selectedContact.reset();
    dueDate = invoice.dueDate.value_or(invoice.date);

    // The switch is inferred: tax on the bill, tax on a line, or a tax-inclusive line with a rate
    // turns it on. The 0.001 margin keeps floating-point residue from counting as tax.
    bool taxed = invoice.taxAmount > 0.001;
    double taxableSum = 0;
    double netSum = 0;
    for (const InvoiceItem &line : invoice.items) {
        if (line.taxAmount > 0.001 || (line.taxRate > 0 && line.isTaxInclusive))
            taxed = true;
        const double net = line.unitPrice * line.quantity - line.discountAmount;
        netSum += net;
        // Takes the tax out of inclusive prices: a net of 118 at 18 percent adds 100 here and 118
        // to netSum. Both sums are kept because the stored discount may be a percent of either.
        taxableSum += line.isTaxInclusive && line.taxRate > 0 ? net / (1 + line.taxRate / 100) : net;
    }
    // Goes to the cart directly; this class's own setApplyGst would also refresh the received
    // amount while discount and charges still belong to the previous state.
    cart.setApplyGst(taxed);

    const double discount = invoice.discountAmount;
    // A stored percent is the surest source, then an amount marked as such. Only a discount with
    // neither has its kind guessed from the figures below.
    if (invoice.discountPercent && *invoice.discountPercent > 0) {
        isDiscountPercent = true;
        discountText = formatExactAmount(*invoice.discountPercent);
    } else if (invoice.discountType == QLatin1String("amount") && discount > 0) {
        isDiscountPercent = false;
        discountText = formatExactAmount(discount);
    } else if (discount > 0) {
        // With line sums of 1000 before tax and 1180 with it, a discount of 50 is read as 5
        // percent of the first, and one of 59 fails there (5.9) but is 5 percent of the second.
        std::optional<double> percent = wholePercentOf(discount, taxableSum);
        if (!percent)
            percent = wholePercentOf(discount, netSum);
        if (percent) {
            isDiscountPercent = true;
            discountText = formatExactAmount(*percent);
        } else {
            isDiscountPercent = false;
            // The discount that the final total implies, after round-off and charges are taken
            // out: lines of 1000, a total of 925 and charges of 20 imply 1000 - 905 = 95. It is
            // used only when the total is below the lines and the result is positive; otherwise
            // the stored discount stands.
            const double implied = netSum - (invoice.totalAmount - invoice.roundOff - invoice.additionalCharges);
            discountText = formatExactAmount(invoice.totalAmount < netSum && implied > 0 ? implied : discount);
        }
    } else {
        isDiscountPercent = false;
        discountText.clear();
    }
    additionalChargesText = invoice.additionalCharges > 0 ? formatExactAmount(invoice.additionalCharges) : QString();

    // Nothing left to pay counts as paid whatever the status says, so this test has to come before
    // the one for part payment.
    if (invoice.status == InvoiceStatus::paid || invoice.remainingAmount <= 0.001) {
        paymentStatus = payment_status::paid;
        amountReceivedEdited = false;
        amountReceivedText = formatExactAmount(invoice.totalAmount);
    } else if (invoice.status == InvoiceStatus::partially_paid) {
        paymentStatus = payment_status::partial;
        // A part payment is a figure somebody entered, so it is flagged like one typed at the
        // counter.
        amountReceivedEdited = true;
        amountReceivedText = formatExactAmount(invoice.paidAmount);
    } else {
        paymentStatus = payment_status::unpaid;
        amountReceivedEdited = false;
        amountReceivedText = QStringLiteral("0");
    }

    if (invoice.doctorName && !invoice.doctorName->isEmpty()) {
        doctorName = *invoice.doctorName;
        showDoctorFields = true;
    }
    doctorRegNo = invoice.doctorRegNo.value_or(QString());
    customFieldLabel = invoice.customFieldLabel.value_or(QString());
    customFieldValue = invoice.customFieldValue.value_or(QString());
    // The bill carries only the doctor's id. With no doctor selected, doctorsLoaded is free to
    // find the record for it once the list arrives.
    selectedDoctor.reset();

    // Clears what an earlier bill left behind. For a converted quotation these stay empty, so
    // matchTypedName goes by the customer's name alone.
    _storedPartyId.reset();
    _storedCustomerName.clear();
    _placeFromStoredParty = false;
    _storedInterState = false;
    if (quotationId.isEmpty()) {
        keepStoredPlaceOfSupply(invoice);
        return;
    }
    // A converted quotation is a new sale: its state is resolved for its party.
    placeOfSupply.label = invoice.placeOfSupply;
    placeOfSupply.stateCode = invoice.placeOfSupplyStateCode;
    placeOfSupply.reverseCharge = invoice.isReverseCharge;
}

// Settles the state of an edited bill from the best evidence it has, in this order: its stored
// code, its place-of-supply text, the kind of tax on its lines, and last the seller's state. In
// the last two cases matchTypedName may still replace the result with the stored party's state.
void CounterBill::keepStoredPlaceOfSupply(const Invoice &invoice)
{
    // An empty id becomes none, so has_value() further down means there is a party to look for.
    _storedPartyId = invoice.contactId && !invoice.contactId->isEmpty() ? invoice.contactId : std::nullopt;
    // Remembered so that matchTypedName can tell an untouched name from a retyped one. populate
    // has to set customerName before it calls this method.
    _storedCustomerName = customerName;
    placeOfSupply = PlaceOfSupply {};
    placeOfSupply.reverseCharge = invoice.isReverseCharge;
    placeOfSupply.manual = true; // the bill's own state: a typed or chosen name leaves it
    if (invoice.placeOfSupplyStateCode && !invoice.placeOfSupplyStateCode->isEmpty()) {
        placeOfSupply.label = invoice.placeOfSupply;
        placeOfSupply.stateCode = invoice.placeOfSupplyStateCode;
        placeOfSupply.isInterState = *invoice.placeOfSupplyStateCode != sellerStateCode;
        return;
    }
    // A bill saved before the code was kept names its state in its text only.
    if (const std::optional<QString> code = placeOfSupplyTextCode(invoice)) {
        placeOfSupply.stateCode = *code;
        placeOfSupply.label = IndianGstUtils::formatPlaceOfSupply(*code);
        placeOfSupply.isInterState = *code != sellerStateCode;
        return;
    }
    bool igst = false;
    bool cgstSgst = false;
    for (const InvoiceItem &line : invoice.items) {
        // One line with a tax is enough to set its flag. A bill showing both kinds, or neither,
        // proves nothing and falls through to the last case.
        igst = igst || line.igstAmount > 0.0001;
        cgstSgst = cgstSgst || line.cgstAmount > 0.0001 || line.sgstAmount > 0.0001 || line.utgstAmount > 0.0001;
    }
    if (cgstSgst && !igst) {
        // Taxed within the state: the seller's own.
        placeOfSupply.stateCode = sellerStateCode;
        placeOfSupply.label = IndianGstUtils::formatPlaceOfSupply(sellerStateCode);
        return;
    }
    if (igst && !cgstSgst) {
        // Taxed as a supply to another state it did not name: inter-state, state not known,
        // until one is picked; its stored party's state when that is another state.
        placeOfSupply.isInterState = true;
        _placeFromStoredParty = _storedPartyId.has_value();
        // Makes matchTypedName ignore a party whose details now give the seller's own state;
        // without it, reopening the bill could turn its IGST into CGST and SGST.
        _storedInterState = true;
        return;
    }
    // No state kept: its stored party's, once the parties are known; until then, and for a
    // bill of no stored party, the seller's (as a walk-in's).
    placeOfSupply.stateCode = sellerStateCode;
    placeOfSupply.label = IndianGstUtils::formatPlaceOfSupply(sellerStateCode);
    _placeFromStoredParty = _storedPartyId.has_value();
}

// Empties the bill for a new walk-in sale. Contact, typed match and stored party must be gone
// before customerChanged at the end, which resolves the place of supply for whatever customer()
// returns and then refreshes the received amount for the empty cart.
void CounterBill::resetForNextSale(const QString &nextNumberPreview, const QDateTime &now)
{
    cart.clear();
    customerName.clear();
    selectedContact.reset();
    doctorName.clear();
    doctorRegNo.clear();
    selectedDoctor.reset();
    customFieldLabel.clear();
    customFieldValue.clear();
    showDoctorFields = false;
    additionalChargesText.clear();
    discountText.clear();
    amountReceivedText.clear();
    isDiscountPercent = false;
    amountReceivedEdited = false;
    paymentStatus = payment_status::paid;
    dueDate = now;
    invoiceNumber = nextNumberPreview;
    // A converted quotation, once saved, is done with: the next bill is a new sale.
    invoiceArgument.reset();
    loadedInvoice.reset();
    quotationId.clear();
    isSaving = false;
    awaitingSaveResult = false;
    typedMatch.reset();
    _storedPartyId.reset();
    _storedCustomerName.clear();
    _placeFromStoredParty = false;
    _storedInterState = false;
    // Reverse charge belongs to the party of the saved bill: the next walk-in pays GST.
    customerChanged(true);
}

// Removes the lines only; customer, discount and charges stay. False means the cart was already
// empty and nothing was touched.
bool CounterBill::clearCart()
{
    if (cart.isEmpty())
        return false;
    cart.clear();
    refreshReceived();
    return true;
}

// A contact that was picked goes before one merely matched by name. The pointer refers to a member
// and is outdated as soon as either optional changes.
const Contact *CounterBill::customer() const
{
    if (selectedContact)
        return &*selectedContact;
    return typedMatch ? &*typedMatch : nullptr;
}

// Finds the party behind the typed name, to be run when the name or the contact list changes. The
// stored party of an edited bill is looked up by id first, and only then does the name decide. The
// place of supply and the received amount are redone only when the party really differs.
void CounterBill::matchTypedName(const QList<Contact> &contacts)
{
    if (selectedContact) {
        typedMatch.reset();
        return;
    }
    // An edited bill whose name is unchanged stays with its stored party, even when the
    // party was renamed or another party has the same name.
    const Contact *stored = nullptr;
    // The comparison is exact, so changing one letter lets go of the stored party, and typing the
    // old name back finds it again.
    if (_storedPartyId && customerName == _storedCustomerName) {
        for (const Contact &contact : contacts) {
            if (contact.id == *_storedPartyId) {
                stored = &contact;
                break;
            }
        }
    }
    if (stored && _placeFromStoredParty) {
        // The stored party's state is applied once. Were the flag left set, each later call would
        // overwrite a state picked by hand in the meantime.
        _placeFromStoredParty = false;
        // Resolved in a separate object because autoResolve is to work without the bill's manual
        // mark, and because only the three state fields are copied back. Reverse charge and the
        // mark itself stay as the bill has them.
        PlaceOfSupply resolved;
        resolved.autoResolve(stored, sellerStateCode);
        // A bill taxed as inter-state never turns intra-state on its party's details.
        if (resolved.isInterState || !_storedInterState) {
            placeOfSupply.stateCode = resolved.stateCode;
            placeOfSupply.label = resolved.label;
            placeOfSupply.isInterState = resolved.isInterState;
        }
    }
    const Contact *matched = stored ? stored : matchContactByName(customerName, contacts);
    if (sameParty(typedMatch, matched)) {
        if (matched)
            typedMatch = *matched; // the newest name, dues and limit
        return;
    }
    typedMatch = matched ? std::optional<Contact>(*matched) : std::nullopt;
    // Leaves reverse charge and a state chosen by hand (or an edited bill's) alone: a name
    // typed letter by letter matches and unmatches on its way.
    placeOfSupply.autoResolve(customer(), sellerStateCode);
    refreshReceived();
}

// Expects selectedContact and typedMatch to be up to date already, as it resolves the state for
// customer(). Callers therefore change those first.
void CounterBill::customerChanged(bool clearManual)
{
    placeOfSupply.customerChanged(customer(), sellerStateCode, clearManual);
    refreshReceived();
}

void CounterBill::chooseSuggestedContact(const Contact &contact)
{
    selectedContact = contact;
    typedMatch.reset();
    customerName = contact.name;
    customerChanged(false);
}

void CounterBill::chooseNewContact(const Contact &contact)
{
    selectedContact = contact;
    typedMatch.reset();
    customerName = contact.name;
    customerChanged(false);
}

// Differs from the two choices above in that the typed name is emptied and clearManual is true, as
// it is when the customer is cleared.
void CounterBill::choosePickedContact(const Contact &contact)
{
    selectedContact = contact;
    typedMatch.reset();
    customerName.clear();
    customerChanged(true);
}

void CounterBill::clearCustomer()
{
    selectedContact.reset();
    typedMatch.reset();
    customerName.clear();
    customerChanged(true);
}

// Only a picked contact is checked, not one matched by name, and a limit of zero or less means no
// limit. Dues equal to the limit are still fine: with a limit of 5000 the warning starts above
// 5000. The amount of the open bill is not part of the sum.
QString CounterBill::creditWarning(const QString &currencySymbol) const
{
    if (!selectedContact || selectedContact->creditLimit <= 0
        || selectedContact->pendingDue <= selectedContact->creditLimit)
        return {};
    return QStringLiteral("Credit limit (") + currencySymbol + QString::number(selectedContact->creditLimit, 'f', 0)
        + QStringLiteral(") exceeded!");
}

bool CounterBill::isDoctorAreaShown(bool isPharmacy) const
{
    return isPharmacy || showDoctorFields || selectedDoctor || !doctorName.isEmpty();
}

void CounterBill::chooseDoctor(const Doctor &doctor, DoctorWay way)
{
    selectedDoctor = doctor;
    doctorName = doctor.name;
    const bool keepsRegNo = way == DoctorWay::directory || way == DoctorWay::quickAdd;
    // The doctor's own registration number always wins. When there is none, a choice from the
    // directory or a quick add keeps the number already in the field, while a typed key or a
    // submitted name clears it, so it can't be saved under the wrong doctor.
    if (doctor.regNo && !doctor.regNo->isEmpty())
        doctorRegNo = *doctor.regNo;
    else if (!keepsRegNo)
        doctorRegNo.clear();
    if (way == DoctorWay::directory)
        showDoctorFields = true;
}

// Compares the trimmed text with the shortcut keys on each edit. True means a key matched exactly
// and doctorName now holds the doctor's full name in place of the key.
bool CounterBill::doctorTextChanged(const QString &text)
{
    doctorName = text;
    const QString key = text.trimmed();
    if (key.isEmpty())
        return false;
    for (const Doctor &doctor : doctors) {
        if (doctor.shortcutKey && *doctor.shortcutKey == key) {
            chooseDoctor(doctor, DoctorWay::typedKey);
            return true;
        }
    }
    return false;
}

bool CounterBill::doctorSubmitted()
{
    const QString typed = doctorName.trimmed();
    if (typed.isEmpty())
        return false;
    for (const Doctor &doctor : doctors) {
        // Looser than the match while typing: part of a name is enough, in either case of letters.
        // The first doctor in list order that passes either test is taken.
        if ((doctor.shortcutKey && *doctor.shortcutKey == typed) || doctor.name.contains(typed, Qt::CaseInsensitive)) {
            chooseDoctor(doctor, DoctorWay::submitted);
            return true;
        }
    }
    return false;
}

void CounterBill::removeDoctor(bool isPharmacy)
{
    selectedDoctor.reset();
    doctorName.clear();
    doctorRegNo.clear();
    // A pharmacy shows the doctor area regardless of this flag, so it is lowered only for other
    // shops.
    if (!isPharmacy)
        showDoctorFields = false;
}

// Links an edited bill to its doctor's record by id. It sets selectedDoctor alone instead of
// calling chooseDoctor, so the name and registration number stay as the bill stored them. A doctor
// chosen before the list arrived is kept.
void CounterBill::doctorsLoaded(std::vector<Doctor> loaded)
{
    doctors = std::move(loaded);
    const Invoice *edited = effectiveInvoice();
    if (selectedDoctor || !edited || !edited->doctorId)
        return;
    for (const Doctor &doctor : doctors) {
        if (doctor.id == *edited->doctorId) {
            selectedDoctor = doctor;
            return;
        }
    }
}

std::vector<Doctor> CounterBill::quickChipDoctors(bool isPharmacy) const
{
    if (!isDoctorAreaShown(isPharmacy) || selectedDoctor)
        return {};
    // At most 8 doctors, from the front of the list; the minimum keeps the range inside a shorter
    // list.
    return std::vector<Doctor>(doctors.begin(), doctors.begin() + std::min<size_t>(doctors.size(), 8));
}

// Reads an expiry as the last moment the goods may be sold when it is written with slashes, or as
// an ISO date and time otherwise. Text that fits no form, or names an impossible date such as
// 31/02/2027, gives none.
std::optional<QDateTime> counterExpiryMoment(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.contains(QLatin1Char('/'))) {
        const QStringList parts = trimmed.split(QLatin1Char('/'));
        QList<int> numbers;
        for (const QString &part : parts) {
            bool ok = false;
            const int value = part.trimmed().toInt(&ok);
            if (!ok)
                return std::nullopt;
            numbers.append(value);
        }
        const QTime endOfDay(23, 59, 59);
        if (numbers.size() == 2) {
            // Two-digit years belong to the 2000s: "03/27" is March 2027.
            const int year = numbers[1] < 100 ? numbers[1] + 2000 : numbers[1];
            const QDate first(year, numbers[0], 1);
            if (!first.isValid())
                return std::nullopt;
            // A month expires at its end, and stepping back a day from the next month's first
            // finds that day for any month length: "02/28" goes to 1 March 2028 and back to 29
            // February 2028, 23:59:59.
            return QDateTime(first.addMonths(1).addDays(-1), endOfDay);
        }
        if (numbers.size() == 3) {
            const int year = numbers[2] < 100 ? numbers[2] + 2000 : numbers[2];
            // The order is day, month, year, so "05/04/2027" is 5 April.
            const QDate day(year, numbers[1], numbers[0]);
            if (!day.isValid())
                return std::nullopt;
            return QDateTime(day, endOfDay);
        }
        return std::nullopt;
    }
    QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            moment = QDateTime(date, QTime(0, 0));
    }
    return moment.isValid() ? std::optional<QDateTime>(moment) : std::nullopt;
}

// Returns the message for the first expired line, or none when the bill may go on. A line with
// "03/27" still passes on 31 March 2027 and is refused on 1 April. The message shows the expiry as
// the line has it, not the moment worked out from it.
std::optional<QString> expiredLineRefusal(const QList<CartLine> &lines, const QDateTime &now)
{
    for (const CartLine &line : lines) {
        if (line.batchExpiry.trimmed().isEmpty())
            continue;
        const std::optional<QDateTime> moment = counterExpiryMoment(line.batchExpiry);
        if (moment && *moment < now)
            return QStringLiteral("❌ Cannot bill expired item \"") + line.item.itemNameSnapshot
                + QStringLiteral("\"! Expired on ") + line.batchExpiry
                + QStringLiteral(". Selling expired goods is strictly prohibited.");
    }
    return std::nullopt;
}

QString pickerCustomerDetail(const Contact &contact)
{
    const QString phone = contact.phone.value_or(QString());
    if (phone.isEmpty())
        return countedText(contact.totalInvoices, QStringLiteral("previous bill"), QStringLiteral("previous bills"));
    return phone + QStringLiteral(" • ")
        + countedText(contact.totalInvoices, QStringLiteral("bill"), QStringLiteral("bills"));
}

// An empty query lists every customer; other contact types never appear. Name and company ignore
// case, the phone is searched for the digits as typed, and the order of the contacts is kept.
QList<Contact> pickerCustomers(const QString &query, const QList<Contact> &contacts)
{
    const QString q = query.trimmed();
    QList<Contact> found;
    for (const Contact &contact : contacts) {
        if (contact.type != ContactType::customer)
            continue;
        if (q.isEmpty() || contact.name.contains(q, Qt::CaseInsensitive)
            || (contact.phone && contact.phone->contains(q))
            || (contact.company && contact.company->contains(q, Qt::CaseInsensitive)))
            found.append(contact);
    }
    return found;
}

// Only builds the record; saving it is up to the caller, who also supplies the id and the time. A
// blank name gives none.
std::optional<Contact> quickAddCustomer(
    const QString &name, const QString &phone, const QString &id, const QDateTime &now)
{
    const std::optional<QString> trimmed = trimmedOrNone(name);
    if (!trimmed)
        return std::nullopt;
    Contact contact;
    contact.id = id;
    contact.name = *trimmed;
    contact.type = ContactType::customer;
    contact.phone = trimmedOrNone(phone);
    contact.createdAt = now;
    contact.updatedAt = now;
    return contact;
}

QString doctorNameWithoutTitle(const QString &name)
{
    // The title needs a dot or a space after it, so "Dr. Drake" and "dr Drake" become "Drake"
    // while "Drake" itself stays whole.
    static const QRegularExpression title(
        QStringLiteral("^(dr\\.\\s*|dr\\s+)"), QRegularExpression::CaseInsensitiveOption);
    QString shown = name;
    shown.remove(title);
    return shown;
}

std::optional<Doctor> quickAddDoctor(const QuickDoctorInput &input, const QString &id, const QDateTime &now)
{
    std::optional<QString> name = trimmedOrNone(input.name);
    if (!name)
        return std::nullopt;
    const QString lower = name->toLower();
    // Adds the title only where it is missing, by the same rule of a dot or a space: "Drake"
    // becomes "Dr. Drake", and "dr drake" is kept as typed.
    if (!lower.startsWith(QLatin1String("dr.")) && !lower.startsWith(QLatin1String("dr ")))
        name = QStringLiteral("Dr. ") + *name;
    Doctor doctor;
    doctor.id = id;
    doctor.name = *name;
    doctor.regNo = trimmedOrNone(input.regNo);
    doctor.specialization = trimmedOrNone(input.specialization);
    doctor.clinicHospital = trimmedOrNone(input.clinic);
    doctor.phone = trimmedOrNone(input.phone);
    doctor.createdAt = now;
    doctor.updatedAt = now;
    return doctor;
}

} // namespace tarvello
