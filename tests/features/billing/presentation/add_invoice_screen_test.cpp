// The billing counter by keyboard only, over a real database: a scanner simulated by timed
// key bursts under the manual clock, searched items, a typed customer, a discount, part
// payment, F4 and the printed bill; a credit sale; the edit of the saved bill; the keys
// that must do nothing; and the time from a scan's Enter to the painted cart row.
#include "counter_screen_fixture.h"

#include "core/presentation/widgets/floating_message.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/billing/presentation/dialogs/counter_bill_dialogs.h"
#include "features/billing/presentation/dialogs/quick_add_product_dialog.h"
#include "support/staff_member.h"
#include "support/widget_checks.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>

#include <cstdlib>

using namespace tarvello;
using namespace tarvello::test;

namespace {

TEST_F(CounterScreenTest, ATenLineBillByKeyboardThenACreditSaleThenItsEdit)
{
    addCatalogue();
    open();
    // The customer field has the focus at the start of a sale (after a click-free open).
    key(Qt::Key_F1);
    ASSERT_EQ(focusedName(), QStringLiteral("customerLineEdit"));
    type(QStringLiteral("Asha Traders"));

    for (int i = 1; i <= 6; ++i)
        scan(QStringLiteral("89010000%1").arg(i));
    ASSERT_EQ(screen->bill().cart.size(), 6);
    // The scans typed into the customer field came back out of it.
    EXPECT_EQ(screen->bill().customerName, QStringLiteral("Asha Traders"));
    for (const char *name : { "basmati", "sunflower", "tea leaves", "sugar" })
        searchAndPick(QString::fromLatin1(name));
    ASSERT_EQ(screen->bill().cart.size(), 10);

    key(Qt::Key_F6);
    ASSERT_EQ(focusedName(), QStringLiteral("discountLineEdit"));
    type(QStringLiteral("10"));
    EXPECT_GT(screen->bill().totals().discountAmount(), 0);
    // Tab through the extra charges to the "Partial" chip, then on to the received amount.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("paymentPartialChipButton"));
    key(Qt::Key_Space);
    EXPECT_EQ(screen->bill().paymentStatus, QStringLiteral("Partial"));
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("amountReceivedLineEdit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("500"));
    const double total = screen->bill().totals().grandTotal();

    key(Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT(screen->bill().cart.isEmpty() && !screen->bill().isSaving, 20000);
    auto rows = storedInvoices();
    ASSERT_EQ(rows.size(), 1u);
    const QString number = toQString(rows[0]["invoice_number"]);
    EXPECT_EQ(number, QStringLiteral("INV-2627-0001"));
    EXPECT_EQ(rows[0]["status"], "partially_paid");
    EXPECT_EQ(rows[0]["contact_id"], "asha");
    EXPECT_DOUBLE_EQ(rows[0]["total_amount"].get<double>(), total);
    EXPECT_DOUBLE_EQ(rows[0]["paid_amount"].get<double>(), 500);
    EXPECT_EQ(count(QStringLiteral("invoice_items")), 10);
    ASSERT_EQ(printer->jobs().size(), 1);
    EXPECT_EQ(printer->jobs()[0].name, number);
    EXPECT_EQ(screen->lastMessage().text,
        QStringLiteral("Bill ") + number + QStringLiteral(" generated & saved! Cart ready for next customer."));
    QTRY_COMPARE(screen->bill().invoiceNumber, QStringLiteral("INV-2627-0002"));
    QTRY_COMPARE(focusedName(), QStringLiteral("customerLineEdit"));

    // The same on credit: two scans, "Unpaid (Udhar)", F4.
    scan(QStringLiteral("890100001"));
    scan(QStringLiteral("890100002"));
    key(Qt::Key_F6);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("paymentUnpaidChipButton"));
    key(Qt::Key_Space);
    key(Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT(storedInvoices().size() == 2 && !screen->bill().isSaving, 20000);
    rows = storedInvoices();
    EXPECT_EQ(rows[1]["invoice_number"], "INV-2627-0002");
    EXPECT_EQ(rows[1]["status"], "pending");
    EXPECT_EQ(rows[1]["customer_name"], "Cash Sale");
    QTRY_COMPARE(printer->jobs().size(), 2);

    // The edit of the first bill: one more of a line by its quantity field, then F4.
    invoices->add(LoadInvoices {});
    QTRY_VERIFY(invoices->loaded() && invoices->loaded()->invoices.size() == 2);
    std::optional<Invoice> first;
    for (const Invoice &invoice : invoices->loaded()->invoices)
        if (invoice.invoiceNumber == number)
            first = invoice;
    ASSERT_TRUE(first);
    AddInvoiceScreen::Args edit;
    edit.invoice = first;
    edit.isEditMode = true;
    open(edit);
    ASSERT_EQ(screen->bill().cart.size(), 10);
    EXPECT_EQ(screen->bill().paymentStatus, QStringLiteral("Partial"));
    scan(QStringLiteral("890100003")); // a scan while editing goes into this bill
    EXPECT_DOUBLE_EQ(screen->bill().cart.lineOf(QStringLiteral("scan3"))->item.quantity, 2);
    key(Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT(!went.isEmpty(), 20000);
    EXPECT_EQ(went.last(), QStringLiteral("/finance/invoices"));
    rows = storedInvoices();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(toQString(rows[0]["invoice_number"]), number);
    EXPECT_GT(rows[0]["total_amount"].get<double>(), total);
    EXPECT_EQ(
        screen->lastMessage().text, QStringLiteral("Invoice ") + number + QStringLiteral(" updated successfully!"));
}

TEST_F(CounterScreenTest, KeysThatMustDoNothing)
{
    addCatalogue();
    open();
    // F4 with an empty cart saves nothing.
    key(Qt::Key_F4);
    QTest::qWait(50);
    EXPECT_TRUE(storedInvoices().empty());
    EXPECT_FALSE(screen->bill().isSaving);

    // "+" typed in the discount field is text; on a button it moves to the customer field.
    key(Qt::Key_F6);
    key(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("discountLineEdit"));
    auto *add = screen->findChild<QPushButton *>(QStringLiteral("addItemButton"));
    add->setFocus();
    key(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("customerLineEdit"));

    // A scan burst into the discount field is taken back out of it.
    key(Qt::Key_F6);
    auto *discount = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    discount->clear();
    type(QStringLiteral("5"));
    scan(QStringLiteral("890100004"));
    EXPECT_EQ(discount->text(), QStringLiteral("5"));
    EXPECT_EQ(screen->bill().cart.size(), 1);

    // The quantity field puts bad text back at the next drawing.
    QLineEdit *quantity = screen->findChild<CounterCartTable *>()->quantityField(QStringLiteral("scan4"));
    ASSERT_NE(quantity, nullptr);
    quantity->setFocus();
    quantity->selectAll();
    type(QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(screen->bill().cart.lineOf(QStringLiteral("scan4"))->item.quantity, 1);
    scan(QStringLiteral("890100004")); // the next drawing: one more of the same line
    EXPECT_DOUBLE_EQ(screen->bill().cart.lineOf(QStringLiteral("scan4"))->item.quantity, 2);
    EXPECT_EQ(quantity->text(), QStringLiteral("2"));
}

// An unknown code opens "Quick Add & Bill" only for whoever may add stock; a member without
// that right is told so and the catalogue stays as it was.
TEST_F(CounterScreenTest, AnUnknownCodeIsQuickAddedOnlyByThoseWhoMayEditStock)
{
    const OwnerAgain ownerAgain;
    addCatalogue();
    const struct
    {
        const char *who;
        std::optional<bool> editStock; // none: the owner
        bool dialog;
    } cases[] = {
        { "owner", std::nullopt, true },
        { "member who edits stock", true, true },
        { "member who does not", false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        StaffSession::instance().resetForTests();
        if (c.editStock) {
            ASSERT_TRUE(
                signInRavi({ { StaffSession::kViewPos, true }, { StaffSession::kEditInventory, *c.editStock } }));
        }
        open();
        key(Qt::Key_F1);
        scan(QStringLiteral("777000111"));
        if (c.dialog) {
            QTRY_VERIFY(qobject_cast<QuickAddProductDialog *>(QApplication::activeModalWidget()));
            key(Qt::Key_Escape);
            QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
        } else {
            QTest::qWait(50);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(screen->lastMessage().text,
                QStringLiteral("Barcode 777000111 is not in inventory. Ask the owner to add it."));
        }
        EXPECT_TRUE(screen->bill().cart.isEmpty());
        EXPECT_EQ(count(QStringLiteral("products")), 10);
    }
}

// A shop with a thousand parties, the focus in the customer field as a sale starts, and a
// real scanner: keys 3 ms apart on the wall clock, so a key that takes the counter longer
// than the scanner's gap breaks the code into typed text and a "not in inventory" dialog.
TEST_F(CounterScreenTest, AScanIntoTheCustomerFieldLandsWithAThousandParties)
{
    {
        const auto database = db();
        sqlite::Transaction transaction(*database);
        for (int i = 0; i < 1000; ++i)
            database->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, phone, type, opening_reridar, "
                                             "credit_limit, created_at, updated_at, sync_status, sync_version) VALUES "
                                             "(?, 'local_default_user', ?, ?, ?, 0, 0, '2026-01-01', '2026-01-01', "
                                             "'local_only', 1)"),
                { QStringLiteral("party%1").arg(i), QStringLiteral("Party %1 Traders").arg(i, 4, 10, QLatin1Char('0')),
                    QStringLiteral("98%1").arg(10000000 + i * 7919),
                    i % 5 ? QStringLiteral("customer") : QStringLiteral("supplier") });
        transaction.commit();
    }
    addProduct(QStringLiteral("soap"), QStringLiteral("Sandal Soap"), 45, 40, QStringLiteral("8901396123457"));
    addProduct(QStringLiteral("paste"), QStringLiteral("Tooth Paste"), 90, 40, QStringLiteral("8901030865278"));
    loadHolders();
    ASSERT_EQ(contacts->loaded()->contacts.size(), 1000);
    const SystemClock wallClock;
    screenClock = &wallClock;
    open();
    auto *customer = screen->findChild<QLineEdit *>(QStringLiteral("customerLineEdit"));
    auto *suggestions = screen->findChild<QListWidget *>(QStringLiteral("customerSuggestionsList"));
    ASSERT_NE(customer, nullptr);

    auto burst = [&](const QString &code) {
        QTest::keyClick(focused(), Qt::Key_F1);
        ASSERT_EQ(QApplication::focusWidget(), customer);
        QTest::qWait(150); // the pause before a scan
        for (const QChar c : code) {
            QTest::keyClick(customer, c.toLatin1());
            QTest::qWait(3);
        }
        QTest::keyClick(customer, Qt::Key_Return);
    };
    burst(QStringLiteral("8901396123457"));
    ASSERT_NE(screen->bill().cart.lineOf(QStringLiteral("soap")), nullptr);
    EXPECT_EQ(customer->text(), QString());
    EXPECT_EQ(screen->bill().customerName, QString());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no "Quick Add & Bill"
    QTest::qWait(CounterCustomerBar::kSuggestionDelayMs * 2);
    EXPECT_FALSE(suggestions->isVisible());

    // The next scans: a new row beside the first, then one more of the first, and the
    // first row keeps its widgets (only the changed row is drawn again).
    CounterCartTable *cart = screen->findChild<CounterCartTable *>();
    QLineEdit *soapQuantity = cart->quantityField(QStringLiteral("soap"));
    burst(QStringLiteral("8901030865278"));
    burst(QStringLiteral("8901396123457"));
    ASSERT_EQ(screen->bill().cart.size(), 2);
    EXPECT_DOUBLE_EQ(screen->bill().cart.lineOf(QStringLiteral("soap"))->item.quantity, 2);
    EXPECT_EQ(cart->quantityField(QStringLiteral("soap")), soapQuantity);
    EXPECT_EQ(soapQuantity->text(), QStringLiteral("2"));
    EXPECT_EQ(customer->text(), QString());

    // Typed by hand, the same field offers parties, at most a screenful of them.
    QTest::keyClick(focused(), Qt::Key_F1);
    for (const char c : { '9', '8' }) {
        QTest::keyClick(customer, c);
        QTest::qWait(CounterCustomerBar::kSuggestionDelayMs + 30);
    }
    QTRY_VERIFY(suggestions->isVisible());
    EXPECT_EQ(suggestions->count(), CustomerSuggestionIndex::kMaxSuggestions);
    EXPECT_EQ(screen->bill().customerName, QStringLiteral("98"));
}

// One key pressed and let go as the window system delivers it, stamped when it came.
void stampedKeyClick(QWidget *widget, int key, const QString &text, quint64 stampMs)
{
    for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(stampMs);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(widget, &event);
    }
}

// The counter stalls for a fifth of a second after a scan's first key (as it may while a
// large catalogue loads): the scanner's keys came 3 ms apart all the same, by the window
// system's stamps, so they are one code and nothing stays in the customer field.
TEST_F(CounterScreenTest, AScanStalledAfterItsFirstKeyIsStillOneCode)
{
    addProduct(QStringLiteral("soap"), QStringLiteral("Sandal Soap"), 45, 40, QStringLiteral("8901396123457"));
    loadHolders();
    const SystemClock wallClock;
    screenClock = &wallClock;
    open();
    auto *customer = screen->findChild<QLineEdit *>(QStringLiteral("customerLineEdit"));
    ASSERT_NE(customer, nullptr);
    QTest::keyClick(focused(), Qt::Key_F1);
    ASSERT_EQ(QApplication::focusWidget(), customer);
    QTest::qWait(150); // the pause before a scan

    const QString code = QStringLiteral("8901396123457");
    quint64 stamp = 5'000'000;
    for (qsizetype i = 0; i < code.size(); ++i) {
        stampedKeyClick(customer, code.at(i).unicode(), QString(code.at(i)), stamp += 3);
        if (i == 0) {
            QElapsedTimer stall;
            stall.start();
            while (stall.elapsed() < 200) { }
        }
    }
    stampedKeyClick(customer, Qt::Key_Return, QStringLiteral("\r"), stamp += 3);
    EXPECT_NE(screen->bill().cart.lineOf(QStringLiteral("soap")), nullptr);
    EXPECT_EQ(customer->text(), QString());
    EXPECT_EQ(screen->bill().customerName, QString());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no "Quick Add & Bill"
}

TEST_F(CounterScreenTest, LayoutsAndTheUnavailableCard)
{
    addCatalogue();
    open({}, 1280);
    EXPECT_TRUE(screen->isWide());
    auto *tabs = screen->findChild<QTabBar *>(QStringLiteral("counterTabBar"));
    EXPECT_FALSE(tabs->isVisible());
    open({}, 800);
    EXPECT_FALSE(screen->isWide());
    ASSERT_TRUE(tabs = screen->findChild<QTabBar *>(QStringLiteral("counterTabBar")));
    EXPECT_TRUE(tabs->isVisible());
    scan(QStringLiteral("890100001"));
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("Items (1)"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Checkout (₹10)"));
    // Below 850 px the table keeps its columns and scrolls sideways.
    auto *table = screen->findChild<QTableWidget *>(QStringLiteral("cartTableWidget"));
    EXPECT_GE(table->width(), CounterCartTable::kMinTableWidth);

    AddInvoiceScreen::Args lost;
    lost.isEditMode = true;
    lost.invoiceId = QStringLiteral("missing");
    open(lost, 1280, false);
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("invoiceUnavailableCard")) != nullptr);
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("checkoutPanel")), nullptr);
}

TEST_F(CounterScreenTest, OnTheSmallestWindowNothingIsCutAndASaveKeepsTheWidth)
{
    // A four-digit rate with paise is the widest a small shop's rate cell shows.
    addProduct(QStringLiteral("saffron"), QStringLiteral("Saffron Box"), 1250.5, 50, QStringLiteral("890100099"));
    addCatalogue();
    // A 1280 x 720 window less the navigation rail (the counter has no top bar).
    open({}, 1280 - 76);
    screen->resize(1280 - 76, 720);
    scan(QStringLiteral("890100001"));
    scan(QStringLiteral("890100099"));
    scan(QStringLiteral("890100002"));
    ASSERT_EQ(screen->bill().cart.size(), 3);
    key(Qt::Key_F6);
    type(QStringLiteral("5"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_GT(screen->bill().totals().discountAmount(), 0.0);

    auto *cart = screen->findChild<CounterCartTable *>();
    auto *checkout = screen->findChild<CounterCheckoutPanel *>();
    auto *table = screen->findChild<QTableWidget *>(QStringLiteral("cartTableWidget"));
    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("cartScrollArea"));
    ASSERT_TRUE(cart && checkout && table && scroll);
    // Every column, TOTAL last, without scrolling sideways.
    EXPECT_LE(table->width(), scroll->viewport()->width());
    EXPECT_EQ(clippedTexts(cart), QStringList());
    EXPECT_EQ(clippedTexts(checkout), QStringList());
    // A rate keeps its ₹ and every digit; the bin of the last column shows whole. A new
    // row's cell widgets take their place once the table has laid out.
    const auto ratesPlaced = [table] {
        const QList<QToolButton *> rates = table->findChildren<QToolButton *>(QStringLiteral("rateCellButton"));
        return std::all_of(rates.begin(), rates.end(), [](QToolButton *rate) { return rate->width() > 30; });
    };
    QTRY_VERIFY(ratesPlaced());
    for (QToolButton *rate : table->findChildren<QToolButton *>(QStringLiteral("rateCellButton"))) {
        EXPECT_GE(rate->width(), rate->sizeHint().width()) << rate->text().toStdString();
        EXPECT_TRUE(rate->text().startsWith(QStringLiteral("₹")));
    }
    for (QToolButton *bin : table->findChildren<QToolButton *>(QStringLiteral("removeButton"))) {
        const QRect shown(bin->mapTo(scroll->viewport(), QPoint(0, 0)), bin->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
        EXPECT_LE(bin->mapTo(table->viewport(), QPoint(bin->width(), 0)).x(), table->viewport()->width());
    }
    // The note of the last scan leaves the save buttons in sight.
    FloatingMessage *note = FloatingMessage::of(screen.get());
    ASSERT_TRUE(note && note->isShowing());
    for (const char *name : { "saveButton", "printAndSaveButton" }) {
        auto *button = screen->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_TRUE(button && button->isVisible()) << name;
        const QRect area(button->mapTo(screen->window(), QPoint(0, 0)), button->size());
        EXPECT_FALSE(note->geometry().intersects(area)) << name;
    }

    const int width = screen->width();
    key(Qt::Key_F4); // save and print
    QTRY_VERIFY_WITH_TIMEOUT(screen->bill().cart.isEmpty() && !screen->bill().isSaving, 20000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(screen->width(), width);
    EXPECT_LE(screen->minimumSizeHint().width(), width);
}

// The counter asks for its next number and the doctors off the UI thread; closing it before
// they come must drop the answers, not abort.
TEST_F(CounterScreenTest, AnswersArrivingAfterTheCounterClosesAreDropped)
{
    auto number = std::make_shared<QPromise<QString>>();
    auto doctors = std::make_shared<QPromise<std::vector<Doctor>>>();
    number->start();
    doctors->start();
    AddInvoiceScreen::Deps deps = makeDeps();
    deps.previewNumber = [number](const QDateTime &) { return number->future(); };
    deps.loadDoctors = [doctors] { return doctors->future(); };
    auto counter = std::make_unique<AddInvoiceScreen>(std::move(deps), AddInvoiceScreen::Args {});
    counter->show();
    QCoreApplication::processEvents();
    counter.reset();
    number->addResult(QStringLiteral("INV-2627-0001"));
    number->finish();
    doctors->addResult(std::vector<Doctor> {});
    doctors->finish();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    SUCCEED();
}

TEST_F(CounterScreenTest, ScanToPaintedRowWithAHundredThousandProducts)
{
    {
        const auto database = db();
        sqlite::Transaction transaction(*database);
        for (int i = 0; i < 100000; ++i)
            database->execute(
                QStringLiteral("INSERT INTO products (id, user_id, name, unit, selling_price, "
                               "current_stock, barcode, created_at, updated_at) VALUES (?, "
                               "'local_default_user', ?, 'pcs', 10, 1000, ?, '2026-01-01', '2026-01-01')"),
                { QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i), QStringLiteral("B%1").arg(i) });
        transaction.commit();
    }
    loadHolders(600000); // a debug build reads and indexes a large catalogue slowly
    ASSERT_TRUE(products->loaded());
    ASSERT_EQ(products->loaded()->products.size(), 100000);
    open();
    auto *table = screen->findChild<QTableWidget *>(QStringLiteral("cartTableWidget"));
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        const QString code = QStringLiteral("B%1").arg(100 + i * 2311);
        clock->advanceMs(200);
        for (const QChar c : code) {
            clock->advanceMs(10);
            QTest::keyClick(focused(), c.toLatin1());
        }
        clock->advanceMs(10);
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(focused(), Qt::Key_Return);
        table->viewport()->repaint();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        ASSERT_EQ(table->rowCount(), i + 1);
    }
    std::sort(ms.begin(), ms.end());
    const double p95 = ms[size_t(double(ms.size()) * 0.95) - 1];
    std::printf("scan-to-painted-row with 100000 products: p50 %.1f ms, p95 %.1f ms, max %.1f ms\n", ms[ms.size() / 2],
        p95, ms.back());
    RecordProperty("scan_to_row_p95_ms", std::to_string(p95));
}

// The counter's pictures, taken under make screenshots; under make test the same states
// must show their key texts, so a blank render fails.
// The checkout's chosen chips (GST, discount kind, payment, print format) and the Save
// button read on their fill in both themes: the dark theme's black ink on the deep green,
// and the deep green outline on the dark panel, did not.
TEST_F(CounterScreenTest, TheCheckoutsChipsAndSaveReadInBothThemes)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        open({}, 1280);
        scan(QStringLiteral("890100001"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *checkout = screen->findChild<CounterCheckoutPanel *>();
        ASSERT_NE(checkout, nullptr);
        const QImage shot = checkout->grab().toImage();
        QList<QAbstractButton *> buttons;
        for (QToolButton *chip : checkout->findChildren<QToolButton *>()) {
            if (chip->isVisible() && !chip->text().isEmpty())
                buttons << chip;
        }
        EXPECT_GE(buttons.size(), 9) << "GST, place, %, ₹, three payments, three formats";
        buttons << checkout->findChild<QPushButton *>(QStringLiteral("saveButton"));
        for (QAbstractButton *button : std::as_const(buttons)) {
            ASSERT_NE(button, nullptr);
            EXPECT_GE(renderedContrast(shot, checkout, button), 4.5)
                << (dark ? "dark " : "light ") << button->text().toStdString();
        }
    }
}

// The customer bar's buttons wear the theme's outline, not the style's bare frame, with
// their text clear of the sides.
TEST_F(CounterScreenTest, TheCustomerBarButtonsWearTheThemesOutline)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        open({}, 1280);
        scan(QStringLiteral("890100001"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QColor edge = QColor::fromRgba(palette::colours(dark).accentBorder);
        int checked = 0;
        for (const char *name : { "savedCustomersButton", "newCustomerButton", "addDoctorButton" }) {
            auto *button = screen->findChild<QPushButton *>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            if (!button->isVisible())
                continue;
            const QImage shot = button->grab().toImage();
            const QColor top = shot.pixelColor(shot.width() / 2, 0);
            EXPECT_LT(std::abs(top.red() - edge.red()) + std::abs(top.green() - edge.green())
                    + std::abs(top.blue() - edge.blue()),
                40)
                << (dark ? "dark " : "light ") << name << ": " << top.name().toStdString();
            EXPECT_FALSE(inkTouchesSides(button)) << name;
            ++checked;
        }
        EXPECT_EQ(checked, 3);
    }
}

// What a button of the counter should draw: its top edge and its fill beside the text
// (none where the look has none), and the ink of a borderless one.
struct ButtonLook
{
    const char *look;
    QRgb edge = 0;
    QRgb fill = 0;
    QRgb ink = 0;
};

bool near(const QColor &drawn, QRgb expected)
{
    const QColor want = QColor::fromRgba(expected);
    return std::abs(drawn.red() - want.red()) + std::abs(drawn.green() - want.green())
        + std::abs(drawn.blue() - want.blue())
        < 40;
}

// The header's and toolbar's buttons, the search bar's, the empty cart's and those of the
// counter's small dialogs wear the theme's looks, not the style's bare frames, with their
// text clear of the sides.
TEST_F(CounterScreenTest, TheCountersButtonsWearTheThemesLooksInBothThemes)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        const char *themeName = dark ? "dark " : "light ";
        const palette::Colours &c = palette::colours(dark);
        const ButtonLook outline { "outline", c.accentBorder, c.formPanel };
        const ButtonLook primary { "primary", palette::kLight.primary, palette::kLight.primary };
        const ButtonLook teal { "teal", palette::kind::kProfile, palette::kind::kProfile };
        const ButtonLook keyChip { "key chip", c.inputBorder };
        const ButtonLook danger { "red text", 0, 0, c.errorText };
        QStringList checked;
        const auto check = [&](QWidget *within, const char *name, const ButtonLook &look) {
            QList<QAbstractButton *> buttons = within->findChildren<QAbstractButton *>(QString::fromLatin1(name));
            buttons.removeIf([](QAbstractButton *button) { return !button->isVisible(); });
            ASSERT_FALSE(buttons.isEmpty()) << themeName << name;
            for (QAbstractButton *button : std::as_const(buttons)) {
                const std::string what = themeName + std::string(name) + " \"" + button->text().toStdString() + "\"";
                ASSERT_FALSE(button->hasFocus()) << what; // the focus ring would stand for the edge
                const QImage shot = button->grab().toImage();
                if (look.edge != 0) {
                    const QColor top = shot.pixelColor(shot.width() / 2, 0);
                    EXPECT_TRUE(near(top, look.edge))
                        << what << ": " << look.look << " edge, drawn " << top.name().toStdString();
                }
                if (look.fill != 0) {
                    const QColor inside = shot.pixelColor(3 * int(shot.devicePixelRatio()), shot.height() / 2);
                    EXPECT_TRUE(near(inside, look.fill))
                        << what << ": " << look.look << " fill, drawn " << inside.name().toStdString();
                }
                if (look.ink != 0) {
                    bool inked = false;
                    for (int y = 0; y < shot.height() && !inked; ++y) {
                        for (int x = 0; x < shot.width() && !inked; ++x)
                            inked = shot.pixelColor(x, y).alpha() == 255 && near(shot.pixelColor(x, y), look.ink);
                    }
                    EXPECT_TRUE(inked) << what << ": no " << look.look;
                }
                EXPECT_FALSE(inkTouchesSides(button)) << what;
                checked << QString::fromLatin1(name);
            }
        };
        const auto settle = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        };

        open({}, 1280);
        settle();
        check(screen.get(), "emptySearchButton", primary);
        check(screen.get(), "emptyCameraButton", outline);

        scan(QStringLiteral("890100001"));
        settle();
        check(screen.get(), "backButton", outline);
        check(screen.get(), "clearCartHeaderButton", outline);
        check(screen.get(), "addItemButton", primary);
        check(screen.get(), "scanBarcodeButton", outline);
        check(screen.get(), "shortcutPillButton", keyChip);
        check(screen.get(), "printAndSavePillButton", keyChip);
        check(screen.get(), "clearAllButton", danger);
        // The cart row's −, + and bin.
        for (const char *name : { "minusButton", "plusButton", "removeButton" })
            check(screen.get(), name, outline);

        // The search bar, with a query that finds nothing.
        key(Qt::Key_F2);
        type(QStringLiteral("zzqx"));
        QTRY_VERIFY(screen->findChild<QPushButton *>(QStringLiteral("searchCreateProductButton"))->isVisible());
        settle();
        for (const char *name : { "clearSearchButton", "closeSearchButton", "searchCameraButton", "searchDoneButton",
                 "searchCreateProductButton" })
            check(screen.get(), name, outline);
        key(Qt::Key_Escape);

        // The small dialogs over the counter.
        auto *cart = screen->findChild<CounterCartTable *>();
        cart->discountCell(QStringLiteral("scan1"))->click();
        ItemDiscountDialog *discount = nullptr;
        QTRY_VERIFY((discount = screen->findChild<ItemDiscountDialog *>()) && discount->isVisible());
        settle();
        check(discount, "cancelButton", outline);
        check(discount, "applyButton", primary);
        discount->reject();
        QTRY_VERIFY(
            !screen->findChild<ItemDiscountDialog *>() || !screen->findChild<ItemDiscountDialog *>()->isVisible());

        cart->rateCell(QStringLiteral("scan1"))->click();
        ChangeRateDialog *rate = nullptr;
        QTRY_VERIFY((rate = screen->findChild<ChangeRateDialog *>()) && rate->isVisible());
        settle();
        check(rate, "cancelButton", outline);
        check(rate, "applyButton", primary);
        rate->reject();
        QTRY_VERIFY(!screen->findChild<ChangeRateDialog *>() || !screen->findChild<ChangeRateDialog *>()->isVisible());

        {
            PlaceOfSupply place;
            place.stateCode = QStringLiteral("27");
            place.isInterState = true;
            PlaceOfSupplyDialog::Hooks hooks;
            hooks.current = [&place] { return &place; };
            PlaceOfSupplyDialog dialog(screen.get(), QStringLiteral("21"), std::move(hooks));
            dialog.show();
            settle();
            check(&dialog, "switchToIntraStateButton", outline);
            check(&dialog, "resetAutoButton", outline);
            check(&dialog, "doneButton", primary);
        }
        {
            ContactPickerDialog dialog(screen.get(), contacts.get(), {});
            dialog.show();
            settle();
            check(&dialog, "newCustomerButton", outline);
            check(&dialog, "closeButton", outline);
        }
        {
            QuickAddCustomerDialog dialog(
                screen.get(), contacts.get(), QStringLiteral("Meena"), [] { return QStringLiteral("meena"); },
                [] { return QDateTime::currentDateTime(); });
            dialog.show();
            settle();
            check(&dialog, "cancelButton", outline);
            check(&dialog, "addAndSelectButton", primary);
        }
        {
            QuickAddDoctorDialog dialog(screen.get(), QStringLiteral("Dr. Rao"), {});
            dialog.show();
            settle();
            check(&dialog, "cancelButton", outline);
            check(&dialog, "saveAndSelectButton", teal);
        }
        EXPECT_GE(checked.size(), 30) << checked.join(QLatin1Char(' ')).toStdString();
    }
}

// The cart's column heads show whole beside the checkout at 1280 px and on the items tab at
// 800 px, in both themes, and the window keeps its width.
TEST_F(CounterScreenTest, TheCartsHeadsShowWholeAtBothWidthsInBothThemes)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        for (const int width : { 1280, 800 }) {
            open({}, width);
            screen->resize(width, 720);
            scan(QStringLiteral("890100001"));
            scan(QStringLiteral("890100002"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto *table = screen->findChild<QTableWidget *>(QStringLiteral("cartTableWidget"));
            ASSERT_TRUE(table && table->isVisible()) << width;
            QStringList heads;
            for (int column = 0; column < table->columnCount(); ++column)
                heads << table->horizontalHeaderItem(column)->text();
            EXPECT_EQ(heads.mid(0, 4),
                QStringList({ QStringLiteral("#"), QStringLiteral("ITEM DESCRIPTION"), QStringLiteral("BATCH / EXP"),
                    QStringLiteral("PACK") }));
            EXPECT_EQ(clippedTexts(table), QStringList()) << (dark ? "dark " : "light ") << width;
            EXPECT_EQ(screen->width(), width);
        }
    }
}

// On the narrow counter the item cell shows two lines, the name and its tax label, each
// cut with an ellipsis where it is long: the words wrapped into a third line the row cut.
TEST_F(CounterScreenTest, TheItemCellKeepsItsNameAndTaxLabelOnALineEach)
{
    addCatalogue();
    ScopedAppTheme theme(false);
    open({}, 800);
    scan(QStringLiteral("890100003"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *table = screen->findChild<QTableWidget *>(QStringLiteral("cartTableWidget"));
    ASSERT_TRUE(table && table->isVisible());
    ASSERT_TRUE(table->item(0, 1)->text().contains(QLatin1Char('\n')));
    const QImage shot = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = shot.devicePixelRatio();
    const QRect cell = table->visualRect(table->model()->index(0, 1)).adjusted(2, 1, -2, -1);
    const QRect area(QPoint(int(cell.x() * scale), int(cell.y() * scale)), cell.size() * scale);
    const QRgb background = shot.pixel(area.left(), area.top());
    const auto far = [background](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background))
            + std::abs(qBlue(pixel) - qBlue(background))
            > 120;
    };
    // Bands of pixel rows with ink, parted by blank rows: one per line of text.
    int bands = 0;
    bool inBand = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool inked = false;
        for (int x = area.left(); x <= area.right() && !inked; ++x)
            inked = far(shot.pixel(x, y));
        if (inked && !inBand)
            ++bands;
        inBand = inked;
    }
    EXPECT_EQ(bands, 2) << "cell " << cell.width() << " wide";
}

// Every text of a cart row reads on its row, the plain and the tinted one, in both themes:
// 4.5 : 1 or better, as the cells draw them.
TEST_F(CounterScreenTest, TheCartsCellsReadOnBothRowsInBothThemes)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        open({}, 1280);
        scan(QStringLiteral("890100001"));
        scan(QStringLiteral("890100002"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *table = screen->findChild<QTableWidget *>(QStringLiteral("cartTableWidget"));
        ASSERT_NE(table, nullptr);
        QTRY_VERIFY(table->cellWidget(1, 5) && table->cellWidget(1, 5)->width() > 30);
        const QImage shot = table->viewport()->grab().toImage();
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                if (table->isColumnHidden(column))
                    continue;
                const std::string what = std::string(dark ? "dark " : "light ") + "row " + std::to_string(row + 1) + " "
                    + table->horizontalHeaderItem(column)->text().toStdString();
                if (QWidget *cell = table->cellWidget(row, column)) {
                    // Texts, not the bin's pictogram, which keeps its own colours.
                    const auto *button = qobject_cast<QToolButton *>(cell);
                    const auto worded = [](const QString &text) {
                        return std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isLetterOrNumber(); });
                    };
                    if (button && worded(button->text())) {
                        EXPECT_GE(renderedContrast(shot, table->viewport(), button), 4.5)
                            << what << " " << button->text().toStdString();
                    }
                    continue;
                }
                const QTableWidgetItem *item = table->item(row, column);
                if (!item || item->text().isEmpty())
                    continue;
                const QRect area = table->visualRect(table->model()->index(row, column)).adjusted(1, 1, -1, -1);
                const double scale = shot.devicePixelRatio();
                EXPECT_GE(renderedContrast(
                              shot, QRect(QPoint(int(area.x() * scale), int(area.y() * scale)), area.size() * scale)),
                    4.5)
                    << what << " " << item->text().toStdString();
            }
        }
    }
}

// The shortcut pills show whole, above their row's scroll bar, at both widths and in both
// themes (the style's bar lay over their lower edge).
TEST_F(CounterScreenTest, TheShortcutPillsShowWholeAboveTheirScrollBar)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        for (const int width : { 1280, 800 }) {
            open({}, width);
            scan(QStringLiteral("890100001"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto *area = screen->findChild<QScrollArea *>(QStringLiteral("shortcutPillsArea"));
            ASSERT_TRUE(area && area->isVisible()) << width;
            const QScrollBar *bar = area->horizontalScrollBar();
            int pills = 0;
            for (QPushButton *pill : area->widget()->findChildren<QPushButton *>()) {
                if (!pill->isVisible())
                    continue;
                ++pills;
                const int bottom = pill->mapTo(area, QPoint(0, pill->height())).y();
                EXPECT_LE(bottom, area->viewport()->geometry().bottom() + 1)
                    << (dark ? "dark " : "light ") << width << " " << pill->text().toStdString();
                if (bar->isVisible()) {
                    EXPECT_LE(bottom, bar->mapTo(area, QPoint(0, 0)).y()) << width << " " << pill->text().toStdString();
                }
            }
            EXPECT_GE(pills, 5) << width;
        }
    }
}

// On the narrow counter the Items / Checkout tabs wear the theme's segments, not the
// style's bare tabs: grey tabs, the chosen one raised with its text in the accent.
TEST_F(CounterScreenTest, TheNarrowCountersTabsWearTheThemesSegmentsInBothThemes)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        const char *themeName = dark ? "dark " : "light ";
        const palette::Colours &c = palette::colours(dark);
        open({}, 800);
        screen->resize(800, 720);
        scan(QStringLiteral("890100001"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        auto *tabs = screen->findChild<QTabBar *>(QStringLiteral("counterTabBar"));
        ASSERT_TRUE(tabs && tabs->isVisible()) << themeName;
        ASSERT_EQ(tabs->count(), 2);
        const QImage shot = tabs->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        for (int index = 0; index < tabs->count(); ++index) {
            const std::string what = themeName + tabs->tabText(index).toStdString();
            const QRect r = tabs->tabRect(index);
            const bool chosen = index == tabs->currentIndex();
            const QColor inside = shot.pixelColor(int((r.left() + 4) * ratio), int(r.center().y() * ratio));
            EXPECT_TRUE(near(inside, chosen ? c.chipOn : c.chipFill))
                << what << ": fill " << inside.name().toStdString();
            if (chosen) {
                bool inked = false;
                for (int y = r.top(); y <= r.bottom() && !inked; ++y) {
                    for (int x = r.left(); x <= r.right() && !inked; ++x)
                        inked = near(shot.pixelColor(int(x * ratio), int(y * ratio)), c.accentText);
                }
                EXPECT_TRUE(inked) << what << ": no accent text";
            }
        }
        EXPECT_EQ(clippedTexts(tabs), QStringList()) << themeName;
    }
}

TEST_F(CounterScreenTest, Screenshots)
{
    addCatalogue();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        for (const int width : { 1280, 800 }) {
            open({}, width);
            for (int i = 1; i <= 6; ++i)
                scan(QStringLiteral("89010000%1").arg(i));
            for (int i = 1; i <= 4; ++i)
                screen->bill().cart.addOrUpdateItem(products->loaded()->products.at(5 + i), 1);
            screen->bill().cart.addOrUpdateItem(products->loaded()->products.at(0), 1);
            screen->bill().refreshReceived();
            key(Qt::Key_F6);
            type(QStringLiteral("5"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QString layout = width >= 900 ? QStringLiteral("wide") : QStringLiteral("narrow");
            ASSERT_TRUE(screen->isVisible());
            EXPECT_FALSE(rendersBlank(screen.get()));
            const int lines = int(screen->bill().cart.size());
            EXPECT_GE(lines, 10);
            EXPECT_EQ(screen->findChild<QTableWidget *>(QStringLiteral("cartTableWidget"))->rowCount(), lines);
            QStringList expected { QStringLiteral("Billing Counter"), QStringLiteral("Total Items: %1").arg(lines) };
            if (width >= 900)
                expected << QStringLiteral("Gross Total") << QStringLiteral("NET TOTAL") << QStringLiteral("SAVE BILL");
            EXPECT_EQ(missingTexts(shownTexts(screen.get()), expected), QStringList()) << width;
            saveScreenshotAsShown(screen.get(), QStringLiteral("counter_bill_") + layout + suffix);
            if (width < 900) {
                screen->findChild<QTabBar *>(QStringLiteral("counterTabBar"))->setCurrentIndex(1);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                EXPECT_EQ(
                    missingTexts(shownTexts(screen.get()), { QStringLiteral("NET TOTAL"), QStringLiteral("SAVE") }),
                    QStringList());
                saveScreenshotAsShown(screen.get(), QStringLiteral("counter_checkout_tab") + suffix);
                continue;
            }
            struct State
            {
                const char *name;
                QString status;
                const char *received;
            };
            const State states[] = { { "paid", QStringLiteral("Paid"), nullptr },
                { "partial", QStringLiteral("Partial"), "500" }, { "unpaid", QStringLiteral("Unpaid"), nullptr } };
            for (const State &state : states) {
                screen->bill().choosePaymentStatus(state.status);
                if (state.received)
                    screen->bill().setAmountReceivedText(QString::fromLatin1(state.received));
                screen->findChild<CounterCheckoutPanel *>()->refresh(settingsBloc->state(), false);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                saveScreenshotAsShown(screen->findChild<CounterCheckoutPanel *>(),
                    QStringLiteral("counter_checkout_") + QString::fromLatin1(state.name) + suffix);
            }
            screen->findChild<QPushButton *>(QStringLiteral("savedCustomersButton"))->click();
            ContactPickerDialog *picker = nullptr;
            QTRY_VERIFY((picker = qApp->findChild<ContactPickerDialog *>()) != nullptr
                || (picker = screen->window()->findChild<ContactPickerDialog *>()) != nullptr);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_FALSE(rendersBlank(picker->content()));
            EXPECT_EQ(
                missingTexts(shownTexts(picker->content()), { QStringLiteral("Select Customer") }), QStringList());
            saveScreenshotAsShown(picker->content(), QStringLiteral("counter_customer_picker") + suffix);
            picker->done(0);
            QTest::qWait(10);
        }
    }
}

} // namespace

namespace {

// The cart table's cell texts and unit chips, as pure functions of a line and its product.
TEST(CounterCartCells, TaxPackAndUnitChips)
{
    EXPECT_EQ(cartTaxLabel(18, false), QStringLiteral("CGST 9% + SGST 9% (GST 18%)"));
    EXPECT_EQ(cartTaxLabel(5, false), QStringLiteral("CGST 2.5% + SGST 2.5% (GST 5%)"));
    EXPECT_EQ(cartTaxLabel(12, true), QStringLiteral("IGST 12%"));
    EXPECT_EQ(cartTaxLabel(0, false), QStringLiteral("GST 0% (Exempt)"));

    Product strip;
    strip.id = QStringLiteral("strip");
    strip.unit = QStringLiteral("strip");
    strip.secondaryUnit = QStringLiteral("tablet");
    strip.conversionRate = 10;
    CartLine line;
    line.item.productId = strip.id;
    line.item.unit = QStringLiteral("strip");
    EXPECT_EQ(cartPackLabel(line, &strip), QStringLiteral("10 Tab"));
    const QList<CartUnitChip> chips = cartUnitChips(line, &strip);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].label, QStringLiteral("strip"));
    EXPECT_TRUE(chips[0].selected);
    EXPECT_TRUE(chips[1].label.endsWith(QStringLiteral(" (Loose)")));
    EXPECT_FALSE(chips[1].selected);

    Product rice;
    rice.id = QStringLiteral("rice");
    rice.unit = QStringLiteral("kg");
    CartLine riceLine;
    riceLine.item.productId = rice.id;
    riceLine.item.unit = QStringLiteral("kg");
    const QList<CartUnitChip> measures = cartUnitChips(riceLine, &rice);
    ASSERT_EQ(measures.size(), 2);
    EXPECT_EQ(measures[0].label, QStringLiteral("kg"));
    EXPECT_EQ(measures[1].label, QStringLiteral("g"));
    EXPECT_EQ(cartPackLabel(riceLine, &rice), QStringLiteral("KG"));

    // A line whose product is gone: its own rate as MRP, no margin, no chips.
    CartLine gone;
    gone.item.productId = QStringLiteral("gone");
    gone.item.itemNameSnapshot = QStringLiteral("Old Soap");
    gone.item.unitPrice = 45;
    gone.item.quantity = 1;
    const CartRowTexts texts = cartRowTexts(gone, nullptr, true, false, QStringLiteral("₹"));
    EXPECT_EQ(texts.mrp, QStringLiteral("₹45"));
    EXPECT_EQ(texts.margin, QStringLiteral("-"));
    EXPECT_EQ(texts.batch, QStringLiteral("-"));
    EXPECT_TRUE(cartUnitChips(gone, nullptr).isEmpty());

    // Sold below cost: a red chip with the loss.
    Product cheap;
    cheap.id = QStringLiteral("cheap");
    cheap.purchasePrice = 60;
    CartLine below;
    below.item.productId = cheap.id;
    below.item.unitPrice = 50;
    below.item.quantity = 2;
    const CartRowTexts loss = cartRowTexts(below, &cheap, false, false, QStringLiteral("₹"));
    EXPECT_TRUE(loss.marginLoss);
    EXPECT_EQ(loss.margin, QStringLiteral("-20% (₹20)"));
}

} // namespace
