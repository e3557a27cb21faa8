// The party directory, doctor page, party form and ledger, each driven by the keyboard
// over books in memory.
#include "features/parties/presentation/pages/add_contact_screen.h"
#include "features/parties/presentation/pages/contact_detail_screen.h"
#include "features/parties/presentation/pages/contact_list_screen.h"
#include "features/parties/presentation/widgets/doctors_tab.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include "parties_fixture.h"

#include <QtCore/QUrlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Builds each screen with callbacks that write to the lists below, so a test reads navigation,
// messages and loads as plain strings. The builders return a bare pointer; passing it to show()
// hands it over to the fixture's window.
class PartyScreensTest : public PartiesScreenTest
{
protected:
    // `tab` is passed on unchecked, so a test can ask for a tab that does not exist and see how
    // the screen holds it in range.
    ContactListScreen *directory(int tab = 0)
    {
        ContactListScreen::Deps deps;
        deps.contacts = contacts.get();
        deps.books = books;
        // `go` and `push` are kept in separate lists, so a test can tell a change of location from
        // a page laid on top.
        deps.go = [this](const QString &location) { went.append(location); };
        deps.push = [this](const QString &location, const QVariant &) { pushed.append(location); };
        deps.showSuccess = [this](const QString &text) { messages.append(text); };
        return new ContactListScreen(std::move(deps), tab);
    }
    // With a contact the form edits it, without one it adds; `type` is the preset that a link may
    // carry.
    AddContactScreen *form(std::optional<Contact> contact = std::nullopt, std::optional<ContactType> type = {})
    {
        AddContactScreen::Deps deps;
        deps.contacts = contacts.get();
        // Says there is a page to go back to, so a finished save is seen as one more in `pops`.
        deps.canPop = [] { return true; };
        deps.pop = [this] { ++pops; };
        deps.showMessage = [this](const QString &text, bool isError) { (isError ? errors : messages).append(text); };
        return new AddContactScreen(std::move(deps), std::move(contact), type);
    }
    // Shows the ledger of `party` as passed in. Its bills come from `sales` through the invoice
    // holder or, for a supplier, from `books`, so those are filled before the screen is shown.
    ContactDetailScreen *ledgerFor(const Contact &party)
    {
        ContactDetailScreen::Deps deps;
        deps.invoices = invoices.get();
        deps.books = books;
        // The only load that is really carried out, since the ledger takes its invoices from this
        // holder. The other four are just noted, which is enough to check their order.
        deps.loadInvoices = [this] {
            loads.append(QStringLiteral("invoices"));
            invoices->add(LoadInvoices {});
        };
        deps.loadContacts = [this] { loads.append(QStringLiteral("contacts")); };
        deps.loadFinance = [this] { loads.append(QStringLiteral("finance")); };
        deps.loadProducts = [this] { loads.append(QStringLiteral("products")); };
        deps.loadDashboard = [this] { loads.append(QStringLiteral("dashboard")); };
        deps.push = [this](const QString &location, const QVariant &, std::function<void()> onClosed) {
            pushed.append(location);
            // Kept instead of run: the test calls it later to act as the pushed page closing.
            closers.append(std::move(onClosed));
        };
        deps.showMessage = [this](const QString &text, bool isError) { (isError ? errors : messages).append(text); };
        return new ContactDetailScreen(std::move(deps), party);
    }
    template<typename T> static T *child(QWidget *in, const char *name)
    {
        T *found = in->findChild<T *>(QString::fromLatin1(name));
        // Fails the test but still returns, so a missing widget gives the caller null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The rows of the page shown.
    static QList<FocusRow *> shownRows(QWidget *in, const char *name = "partyRow")
    {
        QList<FocusRow *> rows;
        for (FocusRow *row : in->findChildren<FocusRow *>(QString::fromLatin1(name))) {
            // Visible relative to `in`, so rows on a hidden tab are left out whether or not the
            // window itself is on screen.
            if (row->isVisibleTo(in))
                rows.append(row);
        }
        return rows;
    }
    static QStringList labelTexts(QWidget *in, const char *name)
    {
        QStringList texts;
        for (QLabel *label : in->findChildren<QLabel *>(QString::fromLatin1(name))) {
            if (label->isVisibleTo(in))
                texts.append(label->text());
        }
        return texts;
    }

    QStringList went;
    QStringList pushed;
    QStringList messages;
    QStringList errors;
    QStringList loads;
    // The onClosed callbacks, in the same order as the ledger's entries in `pushed`.
    QList<std::function<void()>> closers;
    int pops = 0;
};

} // namespace

// Four parties, one for each badge: a customer who owes 1250, one with 4 bills and nothing due,
// one with 300 on the credit side, and a vendor whose 8000 of purchases is fully paid.
TEST_F(PartyScreensTest, DirectoryBadgesFiguresAndTheWidthSwitch)
{
    JsonMap owes = contactRow("c1", "Asha Traders");
    owes["pending_due"] = 1250.0;
    JsonMap paid = contactRow("c2", "Bharat Stores");
    paid["total_invoices"] = 4;
    JsonMap credit = contactRow("c3", "Chetan");
    credit["opening_reridar"] = 300.0;
    credit["opening_reridar_type"] = "cr";
    JsonMap vendor = contactRow("v1", "Deccan Wholesale", "vendor");
    vendor["total_purchases"] = 8000.0;
    vendor["total_paid"] = 8000.0;
    books->contacts = { owes, paid, credit, vendor };
    ContactListScreen *screen = directory();
    // Exactly the width at which the cards still fit in one row; one pixel less, tried below,
    // folds them into 2 columns.
    show(screen, 960);
    // The test sends no LoadContacts of its own; it only waits for the list.
    QTRY_VERIFY(contacts->loaded());
    QTRY_COMPARE(shownRows(screen).size(), 4);
    QTRY_COMPARE(labelTexts(screen, "partyBadgeLabel"),
        (QStringList { q("₹1,250 Udhar"), q("✓ All Paid (4 bills)"), q("Bal: ₹300"), q("✓ All Settled") }));
    EXPECT_EQ(screen->cardColumns(), 4) << "exactly 960 wide: one row";
    // Only Asha Traders owes anything, so the total to collect equals her 1250 and the customers
    // card counts 1.
    EXPECT_TRUE(child<QPushButton>(screen, "toCollectCard")->text().contains(q("₹1,250")));
    EXPECT_TRUE(child<QPushButton>(screen, "customersCard")->text().contains(QStringLiteral("1 have Udhar")));
    saveScreenshot(screen, QStringLiteral("parties_directory_wide"));
    screen->resize(959, 800);
    QTRY_COMPARE(screen->cardColumns(), 2);
    saveScreenshot(screen, QStringLiteral("parties_directory_narrow"));

    // The Vendors tab by keyboard: Add Party presets a vendor.
    press(child<QPushButton>(screen, "vendorsCard"));
    QTRY_COMPARE(screen->currentTab(), 2);
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("purchaseCard")), nullptr);
    // Pressed on the vendors tab here and on the customers tab further down; the two links in
    // `went` show that only the first carries a type.
    press(child<QPushButton>(screen, "addPartyButton"));
    press(child<QTabBar>(screen, "partyTabBar"), Qt::Key_Left);
    QTRY_COMPARE(screen->currentTab(), 1);
    press(child<QPushButton>(screen, "addPartyButton"));
    EXPECT_EQ(went,
        (QStringList { QStringLiteral("/finance/contacts/add?type=vendor"), QStringLiteral("/finance/contacts/add") }));
    // A row opens its ledger; its chip a sale for that customer.
    QTRY_COMPARE(shownRows(screen).size(), 3);
    FocusRow *row = shownRows(screen).first();
    press(row, Qt::Key_Return);
    ASSERT_FALSE(pushed.isEmpty());
    EXPECT_EQ(pushed.last(), QStringLiteral("/finance/contacts/c1"));
}

TEST_F(PartyScreensTest, AnEmptyDirectoryAndALaterTabRequest)
{
    // Out of range on purpose: 7 is brought down to the last tab, doctors.
    ContactListScreen *screen = directory(7);
    show(screen);
    EXPECT_EQ(screen->currentTab(), ContactListScreen::kDoctorsTab) << "held to 0..3 on opening";
    screen->setInitialTab(1);
    EXPECT_EQ(screen->currentTab(), 1);
    QTRY_VERIFY(contacts->loaded());
    QTRY_VERIFY(child<QWidget>(screen, "directoryEmptyView")->isVisible());
    EXPECT_TRUE(child<QTabBar>(screen, "partyTabBar")->isVisible());
    screen->setInitialTab(9);
    // The doctors tab can be asked for when the screen is built, but setInitialTab stops one short
    // of it, so 9 becomes 2.
    EXPECT_EQ(screen->currentTab(), 2) << "a later change is held to 0..2";
}

TEST_F(PartyScreensTest, TheDoctorPageAddsByKeyboardAndABlankNameSavesNothing)
{
    ContactListScreen *screen = directory(ContactListScreen::kDoctorsTab);
    show(screen);
    DoctorsTab *doctors = screen->doctorsTab();
    QTRY_VERIFY(!doctors->isLoading());
    QTRY_VERIFY(child<QPushButton>(screen, "addFirstDoctorButton")->isVisible());
    press(child<QPushButton>(screen, "addFirstDoctorButton"));
    QTRY_VERIFY(modal<AddDoctorDialog>());
    AddDoctorDialog *dialog = modal<AddDoctorDialog>();
    auto *name = child<QLineEdit>(dialog, "doctorNameLineEdit");
    name->setFocus();
    // Spaces only: the name has to count as blank after trimming, not just when the field is
    // empty.
    QTest::keyClicks(name, QStringLiteral("   "));
    press(child<QPushButton>(dialog, "saveDoctorButton"));
    // There is no signal to wait for when nothing should happen, so this leaves time for a wrong
    // save or a closing dialog to show itself.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(books->doctors.empty());
    name->clear();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Dr Meera Nair"));
    auto *reg = child<QLineEdit>(dialog, "regNoLineEdit");
    reg->setFocus();
    QTest::keyClicks(reg, QStringLiteral("MCI-45892"));
    press(child<QPushButton>(dialog, "saveDoctorButton"));
    // The dialog closing is the sign that the save went through; `dialog` and the fields found in
    // it are not used after this.
    QTRY_VERIFY(!modal<AddDoctorDialog>());
    QTRY_COMPARE(doctors->doctors().size(), 1);
    ASSERT_EQ(books->doctors.size(), 1U);
    EXPECT_EQ(books->doctors[0].value("user_id", std::string()), "local_default_user");
    // A shortcut left blank is stored as null, not as an empty string.
    EXPECT_TRUE(books->doctors[0]["shortcut_key"].is_null());
    EXPECT_EQ(messages.last(), QStringLiteral("Doctor \"Dr Meera Nair\" added successfully!"));
    QTRY_COMPARE(labelTexts(screen, "doctorNameLabel"), QStringList { QStringLiteral("Dr Meera Nair") });
    saveScreenshot(screen, QStringLiteral("parties_doctors"));
    // One key press is enough to remove the doctor, and the page falls back to its empty view.
    press(child<QWidget>(screen, "deleteDoctorButton"));
    QTRY_VERIFY(books->doctors.empty());
    QTRY_VERIFY(child<QWidget>(screen, "doctorsEmptyView")->isVisible());
}

// A GSTIN starts with a two-digit state code followed by the ten characters of the PAN: "21" gives
// Odisha and "AAAAA0000A" the PAN.
TEST_F(PartyScreensTest, TheFormDecodesATypedGstinAndAutoFetchAddsTheStateOnce)
{
    AddContactScreen *screen = form();
    show(screen);
    auto *gstin = child<QLineEdit>(screen, "gstinLineEdit");
    gstin->setFocus();
    // Typed in small letters to show that the field turns them into capitals itself.
    QTest::keyClicks(gstin, QStringLiteral("21aaaaa0000a1z5"));
    EXPECT_EQ(gstin->text(), QStringLiteral("21AAAAA0000A1Z5"));
    EXPECT_EQ(screen->detectionText(), q("✔ Detected: Odisha • PAN: AAAAA0000A"));
    EXPECT_TRUE(screen->validBadgeShown());
    auto *billing = child<QPlainTextEdit>(screen, "billingAddressEdit");
    billing->setFocus();
    QTest::keyClicks(billing, QStringLiteral("Plot 4, Cuttack"));
    press(child<QPushButton>(screen, "autoFetchButton"));
    // The second press finds the state already at the end of the address and adds nothing, so
    // "Odisha" appears once.
    press(child<QPushButton>(screen, "autoFetchButton"));
    EXPECT_EQ(billing->toPlainText(), QStringLiteral("Plot 4, Cuttack, Odisha"));
    EXPECT_EQ(messages.last(), QStringLiteral("Auto-detected: State = Odisha, PAN = AAAAA0000A"));
    saveScreenshot(screen, QStringLiteral("parties_form_gstin"));

    gstin->clear();
    // Well formed apart from its state code, 99, which belongs to no state the form knows: no
    // strip, no badge, and a fetch that reports an error and leaves the address alone.
    QTest::keyClicks(gstin, QStringLiteral("99AAAAA0000A1Z5"));
    EXPECT_TRUE(screen->detectionText().isEmpty()) << "an unknown code shows no strip";
    EXPECT_FALSE(screen->validBadgeShown());
    press(child<QPushButton>(screen, "autoFetchButton"));
    EXPECT_EQ(billing->toPlainText(), QStringLiteral("Plot 4, Cuttack, Odisha"));
    EXPECT_FALSE(billing->toPlainText().contains(QLatin1String("India")));
    EXPECT_FALSE(errors.isEmpty());
}

// A name or address pasted whole from elsewhere stops where the books stop keeping it, and
// the same-for-shipping copy follows the cut text.
TEST_F(PartyScreensTest, NamesAndAddressesStopAtTheirBound)
{
    AddContactScreen *screen = form();
    show(screen);
    auto *name = child<QLineEdit>(screen, "nameLineEdit");
    name->setFocus();
    // Typed key by key, 260 characters stop at 200. The company field is checked through its
    // maxLength instead.
    QTest::keyClicks(name, QString(260, QLatin1Char('r')));
    EXPECT_EQ(name->text().size(), 200);
    EXPECT_EQ(child<QLineEdit>(screen, "companyLineEdit")->maxLength(), 200);

    // Ticked before any address is typed, so the copy has to follow each later edit, the cut one
    // included.
    child<QCheckBox>(screen, "sameForShippingCheckBox")->setChecked(true);
    auto *billing = child<QPlainTextEdit>(screen, "billingAddressEdit");
    billing->setFocus();
    QTest::keyClicks(billing, QStringLiteral("Plot 4, "));
    // Goes in as one edit, like a paste. The 8 characters already there plus 700 make 708; the
    // text is cut to 500, so the typed start stays and 492 of the new letters are kept.
    billing->insertPlainText(QString(700, QLatin1Char('a')));
    EXPECT_EQ(billing->toPlainText().size(), 500);
    EXPECT_TRUE(billing->toPlainText().startsWith(QStringLiteral("Plot 4, aaa")));
    EXPECT_EQ(child<QPlainTextEdit>(screen, "shippingAddressEdit")->toPlainText(), billing->toPlainText());
    QTest::keyClicks(billing, QStringLiteral("x"));
    EXPECT_EQ(billing->toPlainText().size(), 500) << "typing at the bound adds nothing";
}

// The type preset picks the opening side once, when the form is made: "cr" for a vendor, "dr" for
// a customer. Changing the type afterwards leaves the side as it was.
TEST_F(PartyScreensTest, AVendorDefaultsToCreditAndSwitchingTypeKeepsTheSide)
{
    AddContactScreen *screen = form(std::nullopt, ContactType::vendor);
    // 700 wide gives the narrow layout; the resize to 900 below brings the wide one without
    // building the form again.
    show(screen, 700);
    EXPECT_FALSE(screen->isWideLayout());
    EXPECT_EQ(screen->selectedType(), ContactType::vendor);
    EXPECT_EQ(screen->openingSide(), QStringLiteral("cr"));
    press(child<QPushButton>(screen, "customerTypeButton"));
    EXPECT_EQ(screen->selectedType(), ContactType::customer);
    EXPECT_EQ(screen->openingSide(), QStringLiteral("cr"));
    screen->resize(900, 800);
    QTRY_VERIFY(screen->isWideLayout());
    AddContactScreen *customer = form();
    EXPECT_EQ(customer->openingSide(), QStringLiteral("dr"));
    // This form was not passed to show(), so no window owns it and the test deletes it.
    delete customer;
}

TEST_F(PartyScreensTest, AMistypedAmountIsAFieldErrorAndNothingIsSent)
{
    AddContactScreen *screen = form();
    show(screen);
    auto *name = child<QLineEdit>(screen, "nameLineEdit");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Asha Traders"));
    auto *limit = child<QLineEdit>(screen, "creditLimitLineEdit");
    limit->setFocus();
    limit->selectAll();
    // The second character is the letter O, not a zero.
    QTest::keyClicks(limit, QStringLiteral("5O00"));
    press(child<QPushButton>(screen, "saveButton"));
    // Time for a wrong insert to reach the books before they are checked for being empty.
    QTest::qWait(50);
    EXPECT_TRUE(books->inserted.empty()) << "a mistyped credit limit must not become \"no limit\"";
    EXPECT_TRUE(child<QLabel>(screen, "creditLimitErrorLabel")->isVisible());
    EXPECT_EQ(pops, 0);
    // Below 0 an opening amount or limit would run against its side: refused too.
    for (const char *field : { "creditLimitLineEdit", "openingReridarLineEdit" }) {
        auto *edit = child<QLineEdit>(screen, field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("-500"));
        press(child<QPushButton>(screen, "saveButton"));
        QTest::qWait(50);
        EXPECT_TRUE(books->inserted.empty()) << field;
        edit->setFocus();
        edit->selectAll();
        // Puts the field back to a valid value, so the next round is refused because of its own
        // field alone.
        QTest::keyClicks(edit, QStringLiteral("0"));
    }
    EXPECT_EQ(pops, 0);
    limit->setFocus();
    limit->selectAll();
    QTest::keyClicks(limit, QStringLiteral("5,000"));
    press(child<QPushButton>(screen, "saveButton"));
    // Exactly one insert after four presses of Save: the three refused ones left nothing behind to
    // be sent later.
    QTRY_COMPARE(books->inserted.size(), 1U);
    // The grouping comma is dropped, so "5,000" is stored as 5000.
    EXPECT_DOUBLE_EQ(books->inserted[0].value("credit_limit", 0.0), 5000.0);
    QTRY_COMPARE(pops, 1);
}

TEST_F(PartyScreensTest, AFailedSaveKeepsTheFormAndShowsNoSuccess)
{
    // While this text is set the books refuse an insert, and the form is expected to show the same
    // text as its error.
    books->failInsert = QStringLiteral("A party with this GSTIN exists");
    AddContactScreen *screen = form();
    show(screen);
    auto *name = child<QLineEdit>(screen, "nameLineEdit");
    // Pressed with the name still empty: the form stops at its own check. The single entry in
    // `errors` later on confirms that this press did not reach the books.
    press(child<QPushButton>(screen, "saveButton"));
    EXPECT_TRUE(child<QLabel>(screen, "nameErrorLabel")->isVisible());
    EXPECT_EQ(child<QLabel>(screen, "nameErrorLabel")->text(), QStringLiteral("Party name is required"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Asha Traders"));
    press(child<QPushButton>(screen, "saveButton"));
    QTRY_VERIFY(!screen->isSaving());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(errors, QStringList { QStringLiteral("A party with this GSTIN exists") });
    EXPECT_EQ(pops, 0);
    EXPECT_EQ(name->text(), QStringLiteral("Asha Traders"));
    // From here the books accept inserts, so the second try goes through on the same form with the
    // name still in it.
    books->failInsert.clear();
    press(child<QPushButton>(screen, "saveButton"));
    QTRY_COMPARE(pops, 1);
    EXPECT_EQ(messages, QStringList { QStringLiteral("Party added successfully!") });
}

// Starts from a stored party with its own owner, version and credit limit, saves without changing
// a field, and reads back what was written.
TEST_F(PartyScreensTest, EditingKeepsTheOwnerAndMovesTheSyncVersion)
{
    Contact stored = Contact::fromMap(contactRow("c1", "Asha Traders"));
    // Differs from the owner that contactRow sets, so a save that put the default owner back would
    // be noticed.
    stored.userId = QStringLiteral("uid-1");
    stored.syncVersion = 3;
    stored.gstin = QStringLiteral("27AAAAA0000A1Z5");
    stored.creditLimit = 2500.5;
    books->contacts = { stored.toMap() };
    // The vendor preset contradicts the stored customer on purpose.
    AddContactScreen *screen = form(stored, ContactType::vendor);
    show(screen);
    EXPECT_EQ(screen->selectedType(), ContactType::customer) << "the type query is ignored when editing";
    // The strip is there as soon as the form opens, without a key typed, because the stored GSTIN
    // is decoded too; 27 is Maharashtra.
    EXPECT_EQ(screen->detectionText(), q("✔ Detected: Maharashtra • PAN: AAAAA0000A"));
    EXPECT_EQ(child<QLineEdit>(screen, "creditLimitLineEdit")->text(), QStringLiteral("2500.5"));
    press(child<QPushButton>(screen, "saveButton"));
    QTRY_COMPARE(books->updated.size(), 1U);
    const Contact written = Contact::fromMap(books->updated[0]);
    EXPECT_EQ(written.id, QStringLiteral("c1"));
    EXPECT_EQ(written.userId, QStringLiteral("uid-1"));
    // One above the stored 3, with the status back at "pending" to mark the change as not yet
    // synced.
    EXPECT_EQ(written.syncVersion, 4);
    EXPECT_EQ(written.syncStatus, QStringLiteral("pending"));
    QTRY_COMPARE(messages, QStringList { QStringLiteral("Contact updated successfully!") });
}

// Three invoices: a cancelled and a pending one of this customer, and one of another customer that
// must not count.
TEST_F(PartyScreensTest, ACustomerLedgerCountsOpeningSidesAndLeavesCancelledBillsOut)
{
    // Newest first, as the sales holder lists them.
    sales->rows = { invoiceRow("i2", "INV-2024-0008", "c1", "cancelled", 500, 100, 400, "2026-03-12T11:00:00.000"),
        invoiceRow("i1", "INV-2024-0007", "c1", "pending", 1000, 400, 600, "2026-03-10T11:00:00.000"),
        invoiceRow("i3", "INV-2024-0009", "other", "pending", 700, 0, 700) };
    Contact party = Contact::fromMap(contactRow("c1", "Asha Traders"));
    party.openingReridar = 200;
    party.phone = QStringLiteral("9876543210");
    ContactDetailScreen *screen = ledgerFor(party);
    show(screen);
    QTRY_VERIFY(invoices->loaded() && !screen->isLoading());
    // Billed is the pending 1000 alone. Paid is 400 + 100, since the money received on the
    // cancelled bill is still counted. The balance is the pending bill's remaining 600 plus the
    // opening 200, so it is not billed less paid.
    EXPECT_DOUBLE_EQ(screen->totals().billed, 1000);
    EXPECT_DOUBLE_EQ(screen->totals().paid, 500);
    EXPECT_DOUBLE_EQ(screen->totals().balance, 800);
    EXPECT_EQ(child<QLabel>(screen, "balanceBoxValueLabel")->text(), q("₹800"));
    // The cancelled bill keeps its row although it is out of the balance. Titles drop the year
    // from the number: INV-2024-0008 reads INV-0008.
    QTRY_COMPARE(labelTexts(screen, "ledgerRowTitleLabel"),
        (QStringList { QStringLiteral("Invoice #INV-0008"), QStringLiteral("Invoice #INV-0007") }));
    QTRY_COMPARE(
        labelTexts(screen, "ledgerRowStatusLabel"), (QStringList { QStringLiteral("Paid in Full"), q("Due: ₹600") }));
    saveScreenshot(screen, QStringLiteral("parties_ledger_customer"));
    press(child<QPushButton>(screen, "billsSegmentButton"));
    EXPECT_EQ(screen->selectedSegment(), 1);
    QTRY_VERIFY(labelTexts(screen, "invoiceCardLineLabel").size() == 2);
    EXPECT_TRUE(labelTexts(screen, "invoiceCardLineLabel").last().startsWith(QLatin1String("INV-0007")));

    // The credit side subtracts; below 0 the balance is 0 and there is no reminder.
    Contact credit = party;
    // On the credit side the opening amount is taken off: 600 - 900 is -300, which is shown as 0.
    credit.openingReridarType = QStringLiteral("cr");
    credit.openingReridar = 900;
    ContactDetailScreen *second = ledgerFor(credit);
    // Deletes the first ledger, so `screen` must not be used from here on.
    show(second);
    QTRY_VERIFY(!second->isLoading());
    EXPECT_DOUBLE_EQ(second->totals().balance, 0);
    EXPECT_FALSE(child<QPushButton>(second, "whatsAppReminderButton")->isVisible());
}

// A due that is not whole rupees reads to the paisa, in the balance box and on its row; a
// row owing 0.40 is not "Due: ₹0".
TEST_F(PartyScreensTest, ALedgerShowsThePaiseStillOwed)
{
    // The remaining amounts, 0.40 + 634.40, and the opening 100.25 set below add up to 735.05.
    sales->rows = { invoiceRow("i2", "INV-2024-0012", "c1", "partial", 100.40, 100, 0.40, "2026-03-12T11:00:00.000"),
        invoiceRow("i1", "INV-2024-0011", "c1", "partial", 1234.40, 600, 634.40, "2026-03-10T11:00:00.000") };
    Contact party = Contact::fromMap(contactRow("c1", "Asha Traders"));
    party.openingReridar = 100.25;
    ContactDetailScreen *screen = ledgerFor(party);
    show(screen);
    QTRY_VERIFY(invoices->loaded() && !screen->isLoading());
    EXPECT_EQ(child<QLabel>(screen, "balanceBoxValueLabel")->text(), q("₹735.05"));
    QTRY_COMPARE(labelTexts(screen, "ledgerRowStatusLabel"), (QStringList { q("Due: ₹0.40"), q("Due: ₹634.40") }));
    saveScreenshot(screen, QStringLiteral("parties_ledger_paise"));
}

TEST_F(PartyScreensTest, BillItemsAreReadOnceAndTheRefreshSendsTheLoadsInOrder)
{
    // b1 belongs to the vendor through supplier_id. b2 has no supplier id and another supplier's
    // name, so it must stay out and leaves a single bill.
    books->purchases = { JsonMap { { "id", "b1" }, { "supplier_id", "v1" }, { "reference_number", "B-77" },
                             { "date", "2026-03-01T10:00:00.000" }, { "total_amount", 1200.0 },
                             { "paid_amount", 200.0 }, { "remaining_amount", 1000.0 } },
        JsonMap { { "id", "b2" }, { "supplier_name", "someone else" }, { "total_amount", 50.0 } } };
    books->purchaseItems.insert(QStringLiteral("b1"),
        { JsonMap { { "item_name_snapshot", "Paracetamol 500" }, { "quantity", 2.5 }, { "unit", "strip" },
            { "unit_cost", 40.0 }, { "batch_number", " B12 " }, { "expiry_date", "2027-05-31" }, { "mrp", 55.0 } } });
    Contact vendor = Contact::fromMap(contactRow("v1", "Deccan Pharma", "vendor"));
    // For a vendor the credit side is what the shop owes, so it adds: 1000 remaining + 100 opening
    // = 1100.
    vendor.openingReridar = 100;
    vendor.openingReridarType = QStringLiteral("cr");
    ContactDetailScreen *screen = ledgerFor(vendor);
    show(screen);
    QTRY_VERIFY(!screen->isLoading());
    // Opening a ledger asks for the invoices and nothing else; the full set of loads belongs to
    // refreshAll().
    EXPECT_EQ(loads, QStringList { QStringLiteral("invoices") });
    ASSERT_EQ(screen->bills().size(), 1U);
    EXPECT_DOUBLE_EQ(screen->totals().balance, 1100);
    press(child<QPushButton>(screen, "billsSegmentButton"));
    QTRY_VERIFY(screen->findChild<FocusRow *>(QStringLiteral("billCard")));
    // The first Return opens the card and reads its items; the wait on billItemsCached shows that
    // the read has finished.
    press(screen->findChild<FocusRow *>(QStringLiteral("billCard")), Qt::Key_Return);
    QTRY_VERIFY(screen->billItemsCached(QStringLiteral("b1")));
    QTRY_COMPARE(labelTexts(screen, "billItemQuantityLabel"), QStringList { q("2.50 strip × ₹40") });
    saveScreenshot(screen, QStringLiteral("parties_ledger_supplier"));
    // Closes the card, and the next line opens it again, which must be served from what was kept.
    // The card is looked up afresh each time in case the list has been rebuilt.
    press(screen->findChild<FocusRow *>(QStringLiteral("billCard")), Qt::Key_Return);
    press(screen->findChild<FocusRow *>(QStringLiteral("billCard")), Qt::Key_Return);
    // Forgets the load made on opening, so the list below holds only what the refresh sends.
    loads.clear();
    screen->refreshAll();
    // The order is part of the check, not just the five names.
    EXPECT_EQ(loads,
        (QStringList { QStringLiteral("invoices"), QStringLiteral("contacts"), QStringLiteral("finance"),
            QStringLiteral("products"), QStringLiteral("dashboard") }));
    QTRY_VERIFY(!screen->isLoading());
    EXPECT_EQ(books->itemReads, QStringList { QStringLiteral("b1") }) << "a bill's items are read once";
    // Edit Profile refreshes once the form closes.
    press(child<QPushButton>(screen, "editProfileButton"));
    // Editing uses the same route as adding.
    ASSERT_EQ(pushed.last(), QStringLiteral("/finance/contacts/add"));
    loads.clear();
    // Stands for the form closing; the ledger then sends all five loads again.
    closers.last()();
    EXPECT_EQ(loads.size(), 5);
}

TEST_F(PartyScreensTest, TheReminderCarriesTheBalanceAndARefusedLaunchSaysSo)
{
    platform::setUrlLauncher(std::make_shared<FakeUrlLauncher>());
    // 1499.6 is not a whole amount, so the message must read "₹1,499.60" and not a rounded 1,500.
    sales->rows = { invoiceRow("i1", "INV-1", "c1", "pending", 1499.6, 0, 1499.6) };
    // The "&" in the name would end the text parameter early if it went into the link unencoded;
    // the full sentence read back below shows that it did not.
    ContactDetailScreen *screen = ledgerFor(Contact::fromMap(contactRow("c1", "Asha & Sons")));
    show(screen);
    QTRY_VERIFY(invoices->loaded() && !screen->isLoading());
    auto *reminder = child<QPushButton>(screen, "whatsAppReminderButton");
    QTRY_VERIFY(reminder->isVisible());
    press(reminder);
    auto *launcher = dynamic_cast<FakeUrlLauncher *>(&platform::urlLauncher());
    ASSERT_EQ(launcher->launched().size(), 1);
    // A copy, so it stays valid when the launcher is replaced further down.
    const QUrl url = launcher->launched().first();
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(url.path(), QStringLiteral("/")) << "no phone number: the user picks the chat";
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
        q("Dear Asha & Sons, your pending reridar is ₹1,499.60. Please pay at your earliest convenience."));
    EXPECT_TRUE(errors.isEmpty());

    // Replaced while the ledger is open: the next press has to ask for the current launcher, and
    // `launcher` is not used after this.
    platform::setUrlLauncher(std::make_shared<RefusingUrlLauncher>());
    press(reminder);
    EXPECT_EQ(errors, QStringList { QStringLiteral("Could not launch WhatsApp") });
}
