// The open bill of the billing counter: its cart, customer, doctor, checkout entries and
// print choice, with the rules that fill it from a stored sale, reset it after a sale and
// change it from the checkout panel and the customer and doctor bar. Widget-free.
#pragma once

#include "core/models/contact.h"
#include "core/models/doctor.h"
#include "core/models/invoice.h"
#include "core/models/product.h"
#include "features/billing/domain/bill_totals.h"
#include "features/billing/domain/billing_cart.h"
#include "features/billing/domain/place_of_supply.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello {

namespace print_format {
inline const QString a4 = QStringLiteral("Standard (GST A4)");
inline const QString a5 = QStringLiteral("Standard (GST A5)");
inline const QString thermal = QStringLiteral("Thermal (80mm)");
} // namespace print_format

inline const QString kDefaultInvoiceTemplateId = QStringLiteral("corporate_gst_audit");

class CounterBill
{
public:
    explicit CounterBill(BillingCart::BatchReader reader = {});
    CounterBill(const CounterBill &) = delete;
    CounterBill &operator=(const CounterBill &) = delete;

    BillingCart cart;

    // The screen's arguments.
    std::optional<Invoice> invoiceArgument; // given by the route
    bool isEditMode = false; // the edit route
    std::optional<Invoice> loadedInvoice;
    QString quotationId; // the quotation the new sale bills; marked converted when it is saved

    std::optional<Contact> selectedContact;
    QString customerName;
    // The stored party the typed name stands for while none is chosen; kept apart from
    // `selectedContact` so that the bar still shows the typed name.
    std::optional<Contact> typedMatch;
    QString invoiceNumber; // on a new sale only a preview; the posting takes the real one
    std::optional<Doctor> selectedDoctor;
    QString doctorName;
    QString doctorRegNo;
    QString customFieldLabel;
    QString customFieldValue;
    bool showDoctorFields = false;
    std::vector<Doctor> doctors;
    bool isSaving = false;
    bool awaitingSaveResult = false;
    QDateTime dueDate;
    QString additionalChargesText;
    QString discountText;
    bool isDiscountPercent = true;
    QString amountReceivedText;
    bool amountReceivedEdited = false;
    QString paymentStatus = payment_status::paid;
    QString printFormat = print_format::a5;
    QString invoiceTemplateId = kDefaultInvoiceTemplateId;
    PlaceOfSupply placeOfSupply;
    QString sellerStateCode = QStringLiteral("21");

    // The given invoice, else the loaded one.
    const Invoice *effectiveInvoice() const;
    bool isEffectiveEdit() const { return isEditMode || effectiveInvoice(); }
    // The edit route found no invoice: only the "Invoice Details Unavailable" card shows.
    bool isEditUnavailable() const { return isEffectiveEdit() && !effectiveInvoice(); }

    BillInputs inputs() const;
    BillTotals totals() const { return BillTotals(inputs()); }

    // The received-amount refresh every change of the total ends with.
    void refreshReceived();
    void setApplyGst(bool applyGst);
    void setDiscountText(const QString &text);
    void setAdditionalChargesText(const QString &text);
    void setAmountReceivedText(const QString &text); // typed: from now on it counts
    // A payment chip: "Paid" fills the received field with the total, "Unpaid" with 0,
    // "Partial" keeps it.
    void choosePaymentStatus(const QString &status);
    // The "%" and currency parts of the discount switch; the field is converted so that
    // the discount stays the same amount.
    void switchDiscountMode(bool toPercent);

    // Fills the bill from a stored (or converted) sale.
    void populate(const Invoice &invoice, const QList<Product> &catalogue);
    // Prepares the next sale after one was saved.
    void resetForNextSale(const QString &nextNumberPreview, const QDateTime &now);
    // "CLEAR ALL": every line goes; the other entries stay. False when there was none.
    bool clearCart();

    // The party the bill is for: the chosen one, else the one the typed name matches.
    const Contact *customer() const;
    // Matches the typed `customerName` against the parties: after a pause in the typing, and
    // when the parties were loaded or changed. When the name now stands for another stored
    // party (or for none), the place of supply is resolved for it; a state set by hand stays.
    void matchTypedName(const QList<Contact> &contacts);

    // The customer bar's ways of choosing a party; each resolves the place of supply again
    // (which leaves one set by hand, unless the way drops that mark).
    void chooseSuggestedContact(const Contact &contact);
    void chooseNewContact(const Contact &contact);
    void choosePickedContact(const Contact &contact);
    void clearCustomer();
    // The credit-limit warning, or empty when none applies.
    QString creditWarning(const QString &currencySymbol) const;

    // Doctor area.
    bool isDoctorAreaShown(bool isPharmacy) const;
    enum class DoctorWay { typedKey, submitted, chip, directory, quickAdd };
    void chooseDoctor(const Doctor &doctor, DoctorWay way);
    // The doctor field's text changed; true when a doctor's shortcut key chose it.
    bool doctorTextChanged(const QString &text);
    // The doctor field was submitted; true when a doctor was chosen by key or name.
    bool doctorSubmitted();
    void removeDoctor(bool isPharmacy);
    // The directory's doctors arrived; picks the edited invoice's doctor when none is chosen.
    void doctorsLoaded(std::vector<Doctor> loaded);
    // The doctors of the quick chips: the first 8, when the area shows and none is chosen.
    std::vector<Doctor> quickChipDoctors(bool isPharmacy) const;

private:
    void customerChanged(bool clearManual);
    // The place of supply of a stored bill being edited: its own state (the code, else the
    // state its place-of-supply text names), else the head its tax was saved under, else
    // its stored party's state once the parties are known. Never the typed name's party.
    void keepStoredPlaceOfSupply(const Invoice &invoice);
    // The stored party of the edited bill, and the customer name it was saved with.
    std::optional<QString> _storedPartyId;
    QString _storedCustomerName;
    // The edited bill's state waits for its stored party.
    bool _placeFromStoredParty = false;
    // The edited bill was taxed as inter-state (IGST) with no state kept.
    bool _storedInterState = false;
};

// The expiry moment of a counter expiry text: "dd/MM/yyyy" ends that day at 23:59:59,
// "MM/yy" (or "MM/yyyy") the month's last day at 23:59:59, other text reads as an ISO
// date or date-time; none when it reads as none of these.
std::optional<QDateTime> counterExpiryMoment(const QString &text);

// The refusal for the first cart line whose batch expired before `now`, or none.
std::optional<QString> expiredLineRefusal(const QList<CartLine> &lines, const QDateTime &now);

// The picker's list: customers only, by name, phone (as stored) or company.
QList<Contact> pickerCustomers(const QString &query, const QList<Contact> &contacts);

// A picker row's second line: the phone and how many bills, or the bills alone.
QString pickerCustomerDetail(const Contact &contact);

// The customer a quick add stores; none for a blank name.
std::optional<Contact> quickAddCustomer(
    const QString &name, const QString &phone, const QString &id, const QDateTime &now);

// The doctor's name as the bar shows it after "Dr. ": without a leading title.
QString doctorNameWithoutTitle(const QString &name);

struct QuickDoctorInput
{
    QString name;
    QString regNo;
    QString specialization;
    QString clinic;
    QString phone;
};
// The doctor a quick add stores, titled "Dr. " unless it already is; none for a blank name.
std::optional<Doctor> quickAddDoctor(const QuickDoctorInput &input, const QString &id, const QDateTime &now);

} // namespace tarvello
