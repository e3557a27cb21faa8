// The billing counter over a real database, driven by the keyboard: the screen with its
// holders, a scanner simulated by timed key bursts under the manual clock, and typing.
#pragma once

#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/theme/app_theme.h"
#include "database_test_support.h"
#include "features/billing/presentation/bloc/counter_books.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/invoice_repository.h"
#include "features/billing/presentation/bloc/search_batch_cache.h"
#include "features/billing/presentation/counter_printing.h"
#include "features/billing/presentation/dialogs/counter_party_dialogs.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"
#include "features/billing/presentation/widgets/counter_cart_table.h"
#include "features/billing/presentation/widgets/counter_checkout_panel.h"
#include "features/billing/presentation/widgets/counter_customer_bar.h"
#include "features/billing/presentation/widgets/counter_search_panel.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"

#include "core/database/database_rows.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPromise>
#include <QtCore/QUuid>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello::test {

// Builds the billing screen on four state holders and drives it by sending key events to whichever
// widget has the focus. A test first writes rows to the database, then calls loadHolders() so that
// the holders read them, then open(), which wires a new screen through makeDeps(). Time for the
// screen is the manual clock, which scan(), type() and key() push forward before each key, and the
// gap they leave is what tells a scanner from a person. The screen borrows raw pointers to the
// holders, so it must be destroyed before them.
class CounterScreenTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so the holders live only while the
        // base fixture is up.
        DatabaseTest::SetUp();
        printer = std::make_shared<FakePrintingService>();
        // The fake is registered with the platform layer and also kept in the fixture, so a test
        // can look at it after a sale.
        platform::setPrinting(printer);
        settingsBloc = std::make_unique<SettingsBloc>(std::make_shared<MemorySettingsStorage>());
        invoices = std::make_unique<InvoiceBloc>(databaseInvoiceRepository());
        products = std::make_unique<ProductBloc>(databaseProductRepository());
        contacts = std::make_unique<ContactBloc>(databasePartiesRepository());
    }

    void TearDown() override
    {
        // The screen goes first because its dependencies are plain pointers to the holders reset
        // below it.
        screen.reset();
        contacts.reset();
        products.reset();
        invoices.reset();
        settingsBloc.reset();
        DatabaseTest::TearDown();
    }

    // Writes the product straight to the database, so holders loaded earlier need another
    // LoadProducts to see it. The purchase price is 80% of the selling price: 100 is stored with a
    // cost of 80.
    void addProduct(const QString &id, const QString &name, double price, double stock, const QString &barcode = {})
    {
        JsonMap row = JsonMap::object();
        row["id"] = id.toStdString();
        row["name"] = name.toStdString();
        row["selling_price"] = price;
        row["purchase_price"] = price * 0.8;
        row["unit"] = "pcs";
        // Without a barcode the key is left out of the row instead of holding empty text.
        if (!barcode.isEmpty())
            row["barcode"] = barcode.toStdString();
        row["created_at"] = "2026-01-01T10:00:00.000";
        row["updated_at"] = "2026-01-01T10:00:00.000";
        helper().insertProduct(row, stock);
    }

    void addCustomer(const QString &id, const QString &name)
    {
        // The user id must stay the same as the one makeDeps() gives the screen.
        db()->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, opening_reridar, credit_limit, "
                                     "created_at, updated_at, sync_status, sync_version) VALUES (?, "
                                     "'local_default_user', ?, 'customer', 0, 0, ?, ?, 'local_only', 1)"),
            { id, name, QStringLiteral("2026-01-01T10:00:00.000"), QStringLiteral("2026-01-01T10:00:00.000") });
    }

    void loadHolders(int timeoutMs = 60000)
    {
        products->add(LoadProducts {});
        contacts->add(LoadContacts {});
        // The loads may finish after add() has returned, so this waits until both holders report
        // loaded data.
        QTRY_VERIFY_WITH_TIMEOUT(products->loaded() && contacts->loaded(), timeoutMs);
    }

    // Wires the screen to the fixture. Several hooks capture the fixture itself and read its
    // members when they are called, not when they are made.
    AddInvoiceScreen::Deps makeDeps()
    {
        AddInvoiceScreen::Deps deps;
        deps.invoices = invoices.get();
        deps.products = products.get();
        deps.contacts = contacts.get();
        deps.settings = settingsBloc.get();
        deps.batches = databaseSearchBatchReader();
        deps.isStored = counter_books::isInvoiceStored;
        deps.storedNumber = counter_books::storedInvoiceNumber;
        deps.previewNumber = counter_books::previewInvoiceNumber;
        deps.loadDoctors = counter_books::loadDoctors;
        deps.insertDoctor = counter_books::insertDoctor;
        deps.canPop = [] { return false; };
        deps.pop = [] {};
        // Navigation is recorded and not carried out; a test reads the places asked for, in order,
        // from the list.
        deps.go = [this](const QString &location) { went.append(location); };
        deps.userId = [] { return QStringLiteral("local_default_user"); };
        deps.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
        // Read once, while the dependencies are made, so a test must set its own clock before
        // open(). The key helpers go on advancing the manual clock, which such a screen no longer
        // follows.
        deps.clock = screenClock ? screenClock : clock.get();
        deps.capture = capture;
        // The screen does not exist yet when this hook is made, so it is looked up at the time of
        // printing. If the products are not loaded then, a null list is passed on.
        deps.print = [this](const AddInvoiceScreen::PrintJob &job) {
            const ProductsLoaded *loaded = products->loaded();
            return printCounterSale(screen.get(), job, settingsBloc->state(), loaded ? &loaded->products : nullptr);
        };
        return deps;
    }

    // Opens the counter and, unless told not to, waits for its bill (a number, or the invoice to edit).
    void open(AddInvoiceScreen::Args args = {}, int width = 1280, bool waitForBill = true)
    {
        // The old screen is destroyed before the new one is built; assigning alone would build the
        // second while the first still listened to the same holders.
        screen.reset();
        screen = std::make_unique<AddInvoiceScreen>(makeDeps(), std::move(args));
        screen->resize(width, 860);
        screen->show();
        screen->activateWindow();
        QApplication::setActiveWindow(screen.get());
        QTRY_VERIFY(screen->isActiveWindow());
        if (waitForBill)
            QTRY_VERIFY(!screen->bill().invoiceNumber.isEmpty() || screen->bill().effectiveInvoice());
    }

    // Calls focused() for its side effect, which brings the front window back to active; otherwise
    // Qt could report no focus at all. A focused widget without an object name gives an empty
    // string, not "(none)".
    QString focusedName() const
    {
        focused();
        QWidget *widget = QApplication::focusWidget();
        return widget ? widget->objectName() : QStringLiteral("(none)");
    }

    // The offscreen platform may leave the window inactive after it is rebuilt; a shopkeeper's
    // window is the active one, or the dialog open over it.
    QWidget *focused() const
    {
        // An open modal dialog takes the keys before the screen does.
        QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : screen.get();
        if (front && QApplication::activeWindow() != front) {
            QApplication::setActiveWindow(front);
            // Lets the activation take effect before the focus is read below.
            QApplication::processEvents();
        }
        // With nothing focused the key goes to the window itself, so callers get a usable target
        // while a screen is open.
        return QApplication::focusWidget() ? QApplication::focusWidget() : front;
    }

    // A wedge scanner: the code's keys 10 ms apart, then Enter.
    void scan(const QString &code)
    {
        clock->advanceMs(200); // after a pause, as a scan comes
        // For the nine characters of 890100001 the clock moves 200 + 90 ms, then 10 more before
        // Enter. The target is looked up again for each key, so the rest of a burst follows the
        // focus if it moves.
        for (const QChar c : code) {
            clock->advanceMs(10);
            QTest::keyClick(focused(), c.toLatin1());
        }
        clock->advanceMs(10);
        QTest::keyClick(focused(), Qt::Key_Return);
    }

    // A person typing: keys a fifth of a second apart, so no burst forms.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            clock->advanceMs(200);
            QTest::keyClick(focused(), c.toLatin1());
        }
    }

    // The 200 ms pause keeps a single key from joining a burst sent just before it.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        clock->advanceMs(200);
        QTest::keyClick(focused(), Qt::Key(code), modifiers);
    }

    // Needs an open screen. Look the panel up again after open(), which replaces it.
    CounterSearchPanel *searchPanel() const { return screen->findChild<CounterSearchPanel *>(); }

    void searchAndPick(const QString &text)
    {
        key(Qt::Key_F2);
        ASSERT_EQ(focusedName(), QStringLiteral("productSearchLineEdit"));
        type(text);
        // Waits for a row, since Enter with no match takes the text as a code instead of picking.
        QTRY_VERIFY(searchPanel()->rowCount() > 0);
        key(Qt::Key_Return);
        // The search stays open after a pick, so Escape closes it.
        key(Qt::Key_Escape);
    }

    // Reads the table and not the invoice holder, so it shows what was really saved, ordered by
    // number.
    std::vector<JsonMap> storedInvoices()
    {
        return db::selectMaps(*db(), QStringLiteral("SELECT * FROM invoices ORDER BY invoice_number"), {});
    }

    // Six products with barcodes 890100001 to 890100006 at prices 10 to 60, and four without a
    // barcode at 100 to be found by name. It ends with the load, so open() can follow directly.
    void addCatalogue()
    {
        for (int i = 1; i <= 6; ++i)
            addProduct(QStringLiteral("scan%1").arg(i), QStringLiteral("Scanned Item %1").arg(i), 10.0 * i, 50,
                QStringLiteral("89010000%1").arg(i));
        const char *names[] = { "Basmati Rice", "Sunflower Oil", "Tea Leaves", "Sugar Pack" };
        int n = 0;
        for (const char *name : names)
            addProduct(QStringLiteral("find%1").arg(++n), QString::fromLatin1(name), 100, 50);
        addCustomer(QStringLiteral("asha"), QStringLiteral("Asha Traders"));
        loadHolders();
    }

    std::shared_ptr<FakePrintingService> printer;
    std::unique_ptr<SettingsBloc> settingsBloc;
    std::unique_ptr<InvoiceBloc> invoices;
    std::unique_ptr<ProductBloc> products;
    std::unique_ptr<ContactBloc> contacts;
    // Declared after the holders, so it is also destroyed before them when the fixture itself
    // goes.
    std::unique_ptr<AddInvoiceScreen> screen;
    const Clock *screenClock = nullptr; // the counter's clock when not the manual one
    std::shared_ptr<PrescriptionCapture> capture; // none unless a test sets it
    QStringList went;
};

} // namespace tarvello::test
