// The counter's open bill: the fill from a stored sale, the reset after a sale, the
// checkout entries, the customer and doctor choices and the expiry refusal.
#include "features/billing/domain/counter_bill.h"
#include "features/billing/domain/customer_suggestions.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;
using tarvello::test::line;
using tarvello::test::product;

namespace {

// Checks how a counter bill is filled from a stored sale, edited at checkout and emptied, and how
// customer matching, doctor lookup and expiry refusals behave around it. Tests that need a bill
// build a fresh one, change it through its own methods or directly through its public cart, and
// then compare the entry texts and flags it ends up with. The small builders below supply records
// with round figures, so the expected values can be worked out by hand. Expiry refusal, picker
// filtering and quick-add are free functions and are called without a bill. Times are handed in as
// fixed values such as this noon.
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0));

// The two lines come to 100 × 2 + 50 × 2 = 300, which matches totalAmount. A test that adds a
// discount has to lower the total itself, or the sale no longer adds up.
Invoice storedSale()
{
    Invoice invoice;
    invoice.id = QStringLiteral("inv-1");
    invoice.invoiceNumber = QStringLiteral("INV-2627-0007");
    invoice.date = kNow.addDays(-1);
    invoice.customerName = QStringLiteral("Asha");
    invoice.items = { line(100, 2, 0, false, QStringLiteral("p1")), line(50, 2, 0, false, QStringLiteral("p2")) };
    invoice.totalAmount = 300;
    invoice.status = InvoiceStatus::paid;
    return invoice;
}

// The id is the lowercased name, so two parties whose names differ only in case would share an id.
// An empty phone leaves the field unset instead of storing an empty string.
Contact party(const QString &name, const QString &phone = {}, ContactType type = ContactType::customer)
{
    Contact contact;
    contact.id = name.toLower();
    contact.name = name;
    contact.type = type;
    if (!phone.isEmpty())
        contact.phone = phone;
    return contact;
}

// The name doubles as the id, and the chips test relies on that when it looks up "Dr. 3" by id.
// Key and registration number stay unset when empty, which gives the tests a doctor without a
// registration number.
Doctor doctor(const QString &name, const QString &key = {}, const QString &reg = {})
{
    Doctor d;
    d.id = name;
    d.name = name;
    if (!key.isEmpty())
        d.shortcutKey = key;
    if (!reg.isEmpty())
        d.regNo = reg;
    return d;
}

// A stored percent is used as it is. Without one, a percentage sale opens in percent mode only if
// the amount is a whole percent of the lines: 30 of 300 is 10, so the text is "10", but 31 of 300
// is about 10.33, so the bill falls back to the amount "31". A zero discount opens in amount mode
// with an empty field, even though its stored type says percentage.
TEST(CounterBillFill, DiscountModeFollowsTheStoredSale)
{
    struct Case
    {
        const char *name;
        // nullopt stands for a sale that recorded only the discount's type and amount, so the
        // percent has to be worked out.
        std::optional<double> percent;
        const char *type;
        double amount;
        bool expectPercent;
        const char *expectText;
    };
    // Lines sum to 300 net.
    const Case cases[] = {
        { "stored percent", 5.0, "percentage", 15, true, "5" },
        { "amount type", std::nullopt, "amount", 25, false, "25" },
        { "whole percent derived", std::nullopt, "percentage", 30, true, "10" },
        { "no whole percent", std::nullopt, "percentage", 31, false, "31" },
        { "no discount", std::nullopt, "percentage", 0, false, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Invoice invoice = storedSale();
        invoice.discountPercent = c.percent;
        invoice.discountType = QString::fromLatin1(c.type);
        invoice.discountAmount = c.amount;
        // Keeps the sale consistent: the lines still sum to 300, and the total is what the
        // discount leaves.
        invoice.totalAmount = 300 - c.amount;
        // A new bill for each case, so the mode chosen for one sale cannot carry over into the
        // next.
        CounterBill bill;
        bill.populate(invoice, {});
        EXPECT_EQ(bill.isDiscountPercent, c.expectPercent);
        EXPECT_EQ(bill.discountText, QString::fromLatin1(c.expectText));
    }
}

TEST(CounterBillFill, PaymentGstDoctorAndPlaceComeFromTheSale)
{
    // The stored figures agree with each other: 100 paid plus 200 remaining makes the total of
    // 300.
    Invoice invoice = storedSale();
    invoice.status = InvoiceStatus::partially_paid;
    invoice.paidAmount = 100;
    invoice.remainingAmount = 200;
    invoice.doctorName = QStringLiteral("Dr. Rao");
    invoice.doctorRegNo = QStringLiteral("MMC-1");
    // State 27 differs from the bill's default seller state, so the fill has to report an
    // inter-state sale. The place also counts as set by hand, which protects it from later
    // customer suggestions.
    invoice.placeOfSupplyStateCode = QStringLiteral("27");
    invoice.placeOfSupply = QStringLiteral("27 - Maharashtra");
    CounterBill bill;
    bill.populate(invoice, {});
    EXPECT_EQ(bill.invoiceNumber, QStringLiteral("INV-2627-0007"));
    EXPECT_EQ(bill.cart.size(), 2);
    EXPECT_FALSE(bill.cart.applyGst()); // no tax anywhere
    EXPECT_EQ(bill.paymentStatus, payment_status::partial);
    // The stored payment counts as typed in, so recalculating the bill does not replace the 100
    // with the full total.
    EXPECT_TRUE(bill.amountReceivedEdited);
    EXPECT_EQ(bill.amountReceivedText, QStringLiteral("100"));
    EXPECT_TRUE(bill.showDoctorFields);
    EXPECT_EQ(bill.doctorName, QStringLiteral("Dr. Rao"));
    EXPECT_TRUE(bill.placeOfSupply.isInterState);
    EXPECT_TRUE(bill.placeOfSupply.manual);
    // storedSale sets no due date, and the bill then shows the sale's own date.
    EXPECT_EQ(bill.dueDate, invoice.date);

    // Almost nothing left to pay opens as paid, whatever the status says.
    invoice.remainingAmount = 0.0005;
    // The same bill is filled a second time, so this also checks that the partial payment from the
    // first fill is overwritten. The received text becomes the total, 300, although paidAmount
    // still says 100.
    bill.populate(invoice, {});
    EXPECT_EQ(bill.paymentStatus, payment_status::paid);
    EXPECT_EQ(bill.amountReceivedText, QStringLiteral("300"));
}

TEST(CounterBillReset, TheNextSaleStartsCleanButKeepsPrintChoices)
{
    CounterBill bill;
    // Set explicitly so that the customer below is certain to be from another state.
    bill.sellerStateCode = QStringLiteral("21");
    Contact other = party(QStringLiteral("Far"));
    // A GSTIN begins with its holder's two-digit state code. Here that is 27 against the seller's
    // 21, so choosing this contact makes the sale inter-state without anyone setting the place by
    // hand.
    other.gstin = QStringLiteral("27AAPFU0939F1ZV");
    bill.choosePickedContact(other);
    EXPECT_TRUE(bill.placeOfSupply.isInterState);
    bill.cart.addOrUpdateItem(product(QStringLiteral("p1"), QStringLiteral("Soap"), 40, 10), 1);
    bill.printFormat = print_format::thermal;
    bill.invoiceTemplateId = QStringLiteral("modern");
    bill.setDiscountText(QStringLiteral("10"));
    bill.choosePaymentStatus(payment_status::unpaid);
    // Puts the bill in the middle of a save, to prove that the reset also ends that state and not
    // just the entries.
    bill.isSaving = true;
    // The caller supplies the next invoice number and the time. The lines, customer, discount,
    // payment and place must all go, while the print format and template set above must survive.
    bill.resetForNextSale(QStringLiteral("INV-2627-0008"), kNow);
    EXPECT_TRUE(bill.cart.isEmpty());
    EXPECT_FALSE(bill.selectedContact);
    EXPECT_FALSE(bill.isDiscountPercent); // the next bill's discount starts in amount mode
    EXPECT_TRUE(bill.discountText.isEmpty());
    EXPECT_EQ(bill.paymentStatus, payment_status::paid);
    EXPECT_FALSE(bill.isSaving);
    EXPECT_EQ(bill.invoiceNumber, QStringLiteral("INV-2627-0008"));
    EXPECT_FALSE(bill.placeOfSupply.isInterState);
    EXPECT_EQ(bill.printFormat, print_format::thermal);
    EXPECT_EQ(bill.invoiceTemplateId, QStringLiteral("modern"));
}

TEST(CounterBillCheckout, PaymentChipsAndTheDiscountSwitch)
{
    CounterBill bill;
    // With GST off the total is simply the price, 1180, which keeps the sums below easy to follow.
    bill.cart.setApplyGst(false);
    bill.cart.addOrUpdateItem(product(QStringLiteral("p1"), QStringLiteral("Kettle"), 1180, 5), 1);
    // The line was added straight to the cart, so the received amount is brought up to date by an
    // explicit call. The discount methods further down need no such call.
    bill.refreshReceived();
    EXPECT_EQ(bill.amountReceivedText, QStringLiteral("1180"));

    bill.setDiscountText(QStringLiteral("10"));
    // A new bill starts in percent mode, unlike one that has been reset. Switching to amount
    // converts the entry instead of clearing it: 10 percent of 1180 is 118.
    bill.switchDiscountMode(false);
    EXPECT_EQ(bill.discountText, QStringLiteral("118"));
    bill.switchDiscountMode(false); // the active part: nothing
    EXPECT_EQ(bill.discountText, QStringLiteral("118"));
    // The way back divides again: 118 of 1180 is 10 percent. The received amount has followed the
    // discount by itself, to 1180 − 118 = 1062.
    bill.switchDiscountMode(true);
    EXPECT_EQ(bill.discountText, QStringLiteral("10"));
    EXPECT_EQ(bill.amountReceivedText, QStringLiteral("1062"));

    // Choosing partial leaves the amount in place as a starting point for the cashier to
    // overwrite.
    bill.choosePaymentStatus(payment_status::partial);
    EXPECT_EQ(bill.amountReceivedText, QStringLiteral("1062")); // kept
    bill.setAmountReceivedText(QStringLiteral("100"));
    // 1062 due less the 100 typed leaves 962. The tolerance allows for rounding in floating point.
    EXPECT_NEAR(bill.totals().remainingDue(), 962, 1e-9);
    // Dropping the discount raises the total back to 1180, but a typed amount is not recalculated.
    bill.setDiscountText(QStringLiteral("0"));
    EXPECT_EQ(bill.amountReceivedText, QStringLiteral("100")); // typed: it stays
    // Unpaid overrides even a typed amount with "0" and clears the edited mark, so the field is no
    // longer treated as the cashier's own entry.
    bill.choosePaymentStatus(payment_status::unpaid);
    EXPECT_EQ(bill.amountReceivedText, QStringLiteral("0"));
    EXPECT_FALSE(bill.amountReceivedEdited);
}

TEST(CounterBillCheckout, ClearCartKeepsEverythingButTheLines)
{
    CounterBill bill;
    // The result tells whether there was anything to clear, so an empty cart gives false.
    EXPECT_FALSE(bill.clearCart());
    bill.cart.addOrUpdateItem(product(QStringLiteral("p1"), QStringLiteral("Soap"), 40, 10), 1);
    // Gives the line its own discount, which must vanish together with the line.
    bill.cart.updateItemDiscount(QStringLiteral("p1"), true, 10);
    bill.customerName = QStringLiteral("Asha");
    bill.setDiscountText(QStringLiteral("5"));
    EXPECT_TRUE(bill.clearCart());
    EXPECT_TRUE(bill.cart.isEmpty());
    EXPECT_EQ(bill.customerName, QStringLiteral("Asha"));
    EXPECT_EQ(bill.discountText, QStringLiteral("5"));
    // The same product is added again on purpose. If its earlier discount were remembered by
    // product id, the new line would start with it instead of 0.
    bill.cart.addOrUpdateItem(product(QStringLiteral("p1"), QStringLiteral("Soap"), 40, 10), 1);
    EXPECT_DOUBLE_EQ(bill.cart.lineOf(QStringLiteral("p1"))->item.discountAmount, 0);
}

// A month lasts to its end: "02/25" is refused on 10 March 2025, while "03/25" still sells at
// 23:00 on the 31st. A day written day-first lasts through that day and is refused from the next
// midnight. The year-first form differs, as it is already refused one minute into its own day.
// Text that gives no moment, such as 31 February, "ab/25" or a month joined by a dash, never
// causes a refusal, even years later.
TEST(CounterExpiry, TextsReadAsTheirLastMoment)
{
    struct Case
    {
        const char *text;
        QDateTime now;
        bool refused;
    };
    const Case cases[] = {
        { "02/25", QDateTime(QDate(2025, 3, 10), QTime(9, 0)), true },
        { "03/25", QDateTime(QDate(2025, 3, 31), QTime(23, 0)), false },
        { "2/2025", QDateTime(QDate(2025, 2, 28), QTime(23, 0)), false },
        { "28/02/2025", QDateTime(QDate(2025, 2, 28), QTime(23, 59)), false },
        { "28/02/2025", QDateTime(QDate(2025, 3, 1), QTime(0, 0)), true },
        { "02-2025", QDateTime(QDate(2030, 1, 1), QTime(0, 0)), false },
        { "2025-02-28", QDateTime(QDate(2025, 2, 28), QTime(0, 1)), true },
        { "31/02/2025", QDateTime(QDate(2030, 1, 1), QTime(0, 0)), false }, // no such day: no moment
        { "ab/25", QDateTime(QDate(2030, 1, 1), QTime(0, 0)), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CartLine cartLine;
        cartLine.item = line(10);
        cartLine.item.itemNameSnapshot = QStringLiteral("Syrup");
        cartLine.batchExpiry = QString::fromLatin1(c.text);
        const auto refusal = expiredLineRefusal({ cartLine }, c.now);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            // The message repeats the expiry exactly as it was entered on the batch, not
            // reformatted as a date.
            EXPECT_EQ(*refusal,
                QStringLiteral("❌ Cannot bill expired item \"Syrup\"! Expired on ") + QString::fromLatin1(c.text)
                    + QStringLiteral(". Selling expired goods is strictly prohibited."));
        }
    }
}

// A phone prefix that every party shares offers the first screenful, in list order; a
// new holder list (a reload) is a new index.
TEST(CounterCustomer, SuggestionsStopAtAScreenful)
{
    // Every phone starts with 98, so the search below matches all 300 parties and only the limit
    // can shorten the result. The numbered names then reveal the order.
    QList<Contact> contacts;
    for (int i = 0; i < 300; ++i)
        contacts.append(party(QStringLiteral("Party %1").arg(i), QStringLiteral("98%1").arg(i)));
    const CustomerSuggestionIndex suggestions(contacts);
    const QList<Contact> found = suggestions.match(QStringLiteral("98"));
    ASSERT_EQ(found.size(), CustomerSuggestionIndex::kMaxSuggestions);
    for (int i = 0; i < found.size(); ++i)
        EXPECT_EQ(found.at(i).name, QStringLiteral("Party %1").arg(i));
    // The search ignores case, and the second argument replaces the default limit.
    EXPECT_EQ(suggestions.match(QStringLiteral("party 29"), 1000).size(), 11); // 29, 290 … 299
    QList<Contact> reloaded = contacts;
    // A QList copy shares its storage until it is detached. After this call the contents are equal
    // but the storage is not, so the index must tell lists apart by identity, not by comparing
    // contacts.
    reloaded.detach();
    EXPECT_FALSE(suggestions.isFor(reloaded));
    EXPECT_FALSE(CustomerSuggestionIndex().isFor(contacts));
}

TEST(CounterCustomer, SuggestionsPickerAndCreditWarning)
{
    const QList<Contact> contacts = { party(QStringLiteral("Ramesh"), QStringLiteral("9812")),
        party(QStringLiteral("Sita"), QStringLiteral("7798")),
        party(QStringLiteral("Vikram Traders"), {}, ContactType::vendor) };
    const CustomerSuggestionIndex suggestions(contacts);
    EXPECT_TRUE(suggestions.isFor(contacts));
    EXPECT_TRUE(suggestions.match(QStringLiteral("  ")).isEmpty());
    // A phone matches anywhere in the number, not only at its start: 9812 begins with 98 and 7798
    // ends with it.
    EXPECT_EQ(suggestions.match(QStringLiteral("98")).size(), 2);
    EXPECT_EQ(suggestions.match(QStringLiteral("RAM")).size(), 2); // Ramesh, VikRAM
    // Name and phone run together would give "Ramesh9812", which contains "sh9". The index has to
    // keep the two apart.
    EXPECT_TRUE(suggestions.match(QStringLiteral("sh9")).isEmpty()); // never across name and phone
    // Vikram Traders matches the text but is a vendor, which suggestions offer and the picker
    // leaves out.
    EXPECT_EQ(pickerCustomers(QStringLiteral("RAM"), contacts).size(), 1); // customers only
    Contact withCompany = party(QStringLiteral("Anil"));
    withCompany.company = QStringLiteral("City Medicals");
    // The person's name does not contain the text, so the company has to be searched as well.
    EXPECT_EQ(pickerCustomers(QStringLiteral("medical"), { withCompany }).size(), 1);
    // Without a phone the text says "previous bills"; after a phone it is shortened to "bills". In
    // both forms only a count of exactly 1 is singular, so 0 takes the plural.
    const struct
    {
        const char *phone;
        qint64 bills;
        const char *detail;
    } details[] = {
        { "", 0, "0 previous bills" },
        { "", 1, "1 previous bill" },
        { "", 4, "4 previous bills" },
        { "9812", 1, "9812 • 1 bill" },
        { "9812", 2, "9812 • 2 bills" },
    };
    for (const auto &d : details) {
        Contact row = party(QStringLiteral("Row"), QString::fromUtf8(d.phone));
        row.totalInvoices = d.bills;
        EXPECT_EQ(pickerCustomerDetail(row), QString::fromUtf8(d.detail)) << d.detail;
    }

    CounterBill bill;
    Contact owing = party(QStringLiteral("Owing"));
    // A limit of 0 means no limit, so even a due of 5000 gives no warning.
    owing.creditLimit = 0;
    owing.pendingDue = 5000;
    bill.chooseSuggestedContact(owing);
    EXPECT_TRUE(bill.creditWarning(QStringLiteral("₹")).isEmpty());
    // A due equal to the limit is still within it. The warning starts above it, at 5001 against
    // 5000.
    owing.creditLimit = 5000;
    bill.chooseSuggestedContact(owing);
    EXPECT_TRUE(bill.creditWarning(QStringLiteral("₹")).isEmpty());
    owing.pendingDue = 5001;
    bill.chooseSuggestedContact(owing);
    EXPECT_EQ(bill.creditWarning(QStringLiteral("₹")), QStringLiteral("Credit limit (₹5000) exceeded!"));

    EXPECT_FALSE(quickAddCustomer(QStringLiteral("   "), {}, QStringLiteral("id"), kNow));
    // The name is trimmed before it is stored, and a phone of blanks counts as no phone at all.
    const auto added = quickAddCustomer(QStringLiteral(" Meena "), QStringLiteral("  "), QStringLiteral("id"), kNow);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, QStringLiteral("Meena"));
    EXPECT_FALSE(added->phone);
    EXPECT_EQ(added->type, ContactType::customer);
}

TEST(CounterCustomer, AHandSetPlaceSurvivesSuggestionsButNotThePicker)
{
    CounterBill bill;
    // Choosing a place directly marks it as set by hand, and that mark decides which later
    // customer choices may change it.
    bill.placeOfSupply.choose(QStringLiteral("27"), bill.sellerStateCode);
    bill.chooseSuggestedContact(party(QStringLiteral("Local")));
    EXPECT_EQ(bill.placeOfSupply.stateCode, QStringLiteral("27"));
    bill.chooseNewContact(party(QStringLiteral("New")));
    EXPECT_EQ(bill.placeOfSupply.stateCode, QStringLiteral("27"));
    // A pick from the picker replaces even a hand-set place. This contact has no GSTIN, so the
    // place returns to 21. The typed customer name is empty afterwards, although the contact has a
    // name.
    bill.choosePickedContact(party(QStringLiteral("Picked")));
    EXPECT_EQ(bill.placeOfSupply.stateCode, QStringLiteral("21"));
    EXPECT_TRUE(bill.customerName.isEmpty());
}

TEST(CounterDoctor, KeysNamesAndTitles)
{
    CounterBill bill;
    // Key "1" is also the beginning of key "12", so this pair shows whether a key has to match
    // completely.
    bill.doctorsLoaded({ doctor(QStringLiteral("Dr. Rao"), QStringLiteral("1"), QStringLiteral("MMC-1")),
        doctor(QStringLiteral("Dr. Iyer"), QStringLiteral("12")) });
    // The complete key selects Dr. Rao at once, without waiting for a possible second digit, and
    // fills in his registration number.
    EXPECT_TRUE(bill.doctorTextChanged(QStringLiteral("1")));
    EXPECT_EQ(bill.selectedDoctor->name, QStringLiteral("Dr. Rao"));
    EXPECT_EQ(bill.doctorRegNo, QStringLiteral("MMC-1"));
    bill.removeDoctor(false);
    EXPECT_FALSE(bill.selectedDoctor);
    // With no doctor chosen, the argument alone decides whether the area shows.
    EXPECT_FALSE(bill.isDoctorAreaShown(false));
    EXPECT_TRUE(bill.isDoctorAreaShown(true));

    bill.doctorsLoaded({ doctor(QStringLiteral("Dr. Iyer"), QStringLiteral("12")) });
    // With only key "12" left, "1" must select nothing. Matching by prefix would choose Dr. Iyer
    // too early.
    EXPECT_FALSE(bill.doctorTextChanged(QStringLiteral("1")));
    EXPECT_TRUE(bill.doctorTextChanged(QStringLiteral("12")));
    bill.removeDoctor(true);
    // Leaves an old number behind on purpose, since a wrong registration number next to another
    // doctor's name would end up on the bill.
    bill.doctorRegNo = QStringLiteral("OLD");
    bill.doctorName = QStringLiteral("iye");
    // Submitting also accepts part of a name in another case: "iye" finds Dr. Iyer.
    EXPECT_TRUE(bill.doctorSubmitted());
    EXPECT_TRUE(bill.doctorRegNo.isEmpty()); // a doctor without one empties it

    EXPECT_EQ(doctorNameWithoutTitle(QStringLiteral("Dr. Rao")), QStringLiteral("Rao"));
    EXPECT_EQ(doctorNameWithoutTitle(QStringLiteral("dr mehta")), QStringLiteral("mehta"));
    // The letters "Dr" at the start of a name are not a title, so they stay.
    EXPECT_EQ(doctorNameWithoutTitle(QStringLiteral("Drishti")), QStringLiteral("Drishti"));
    // The title is added only when the typed name has none. One already there is kept as typed,
    // whatever its case, so no name becomes "Dr. dr. sen".
    EXPECT_EQ(quickAddDoctor({ QStringLiteral("Sen") }, QStringLiteral("id"), kNow)->name, QStringLiteral("Dr. Sen"));
    EXPECT_EQ(
        quickAddDoctor({ QStringLiteral("dr. sen") }, QStringLiteral("id"), kNow)->name, QStringLiteral("dr. sen"));
    EXPECT_EQ(quickAddDoctor({ QStringLiteral("DR Sen") }, QStringLiteral("id"), kNow)->name, QStringLiteral("DR Sen"));
    EXPECT_FALSE(quickAddDoctor({ QStringLiteral("  ") }, QStringLiteral("id"), kNow));
}

TEST(CounterDoctor, ChipsShowTheFirstEightOnlyWhileNoneIsChosen)
{
    CounterBill bill;
    std::vector<Doctor> many;
    // Nine doctors are one more than the chips hold, so the limit has to show.
    for (int i = 1; i <= 9; ++i)
        many.push_back(doctor(QStringLiteral("Dr. %1").arg(i), QString::number(i)));
    bill.doctorsLoaded(many);
    EXPECT_TRUE(bill.quickChipDoctors(false).empty()); // area hidden
    EXPECT_EQ(bill.quickChipDoctors(true).size(), 8u);
    bill.chooseDoctor(many[0], CounterBill::DoctorWay::chip);
    EXPECT_TRUE(bill.quickChipDoctors(true).empty());

    // An edited sale's doctor is found in the directory once it loads.
    CounterBill edit;
    Invoice invoice = storedSale();
    invoice.doctorId = QStringLiteral("Dr. 3");
    // The sale is handed over before the doctors arrive, because the load is the moment its doctor
    // is looked up. The id matches since the builder uses the name as id.
    edit.invoiceArgument = invoice;
    edit.doctorsLoaded(many);
    ASSERT_TRUE(edit.selectedDoctor);
    EXPECT_EQ(edit.selectedDoctor->id, QStringLiteral("Dr. 3"));
}

} // namespace
