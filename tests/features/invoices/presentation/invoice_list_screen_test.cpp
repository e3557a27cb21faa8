// The invoice desk screen over holders whose books live in memory, driven by the keyboard:
// search, the summary card, filter chips, the card list, widths, failures and screenshots.
#include "core/database/data_change.h"
#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/theme/palette.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/invoices/invoice_desk_fixtures.h"
#include "features/invoices/presentation/pages/invoice_list_screen.h"
#include "features/invoices/presentation/widgets/customer_summary_card.h"
#include "features/invoices/presentation/widgets/invoice_card_list.h"
#include "features/parties/fake_parties_repository.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "support/memory_settings_storage.h"
#include "support/qtry_gtest.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QUrlQuery>
#include <QtCore/QWaitCondition>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Invoice rows and lines in memory; a failure text makes every read throw.
class MemoryInvoiceBook final : public InvoiceRepository
{
public:
    // The holder's read of the rows. A text in `failure` is thrown as a runtime_error, so its
    // wording travels on into the message the desk shows: "disk I/O error" comes back as "Failed
    // to load invoices: disk I/O error". With no rows it returns an empty vector, which is a
    // success and not a failure.
    std::vector<JsonMap> getInvoices() override
    {
        QMutexLocker lock(&mutex);
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        std::vector<JsonMap> rows;
        for (const Invoice &invoice : invoices)
            rows.push_back(invoice.toMap());
        return rows;
    }
    // Takes no notice of the ids asked for and gives back the lines of the whole book, keyed by
    // invoice id. The fixture's items carry no owner, so the id is stamped on a copy of the item
    // before it is mapped. An invoice without items gets no entry at all, not an empty one.
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &) override
    {
        QMutexLocker lock(&mutex);
        QHash<QString, std::vector<JsonMap>> lines;
        for (const Invoice &invoice : invoices) {
            for (InvoiceItem item : invoice.items) {
                item.invoiceId = invoice.id;
                lines[invoice.id].push_back(item.toMap());
            }
        }
        return lines;
    }
    // The writes do nothing: a test changes the book by editing `invoices` itself and then telling
    // the desk, through a reload of the holder or a bump of `changes`.
    void insertInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void updateInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void cancelInvoice(const QString &) override { }
    void updateInvoiceStatus(const QString &, const QString &) override { }
    void deleteInvoice(const QString &) override { }

    // Guards the rows and the failure text. The desk's reads take it on worker threads while the
    // test runs on the UI thread, so rows appended under an open screen are appended with it held.
    QMutex mutex;
    QList<Invoice> invoices;
    QString failure;
};

// The day the manual clock stands on. Expected texts are worked out from it: 40 days earlier is 26
// Jan 2025, the "Customer since" date, and the day itself is what earns a last bill the word
// "(Today)".
const QDate kToday(2025, 3, 7);

// Index builds that wait on their worker until the test lets each one go, so a test can
// hold a state's build and see what the tab shows meanwhile.
// Holds the searches for one query until let go.
class SearchGate
{
public:
    // Names the one query to stop. Other queries pass freely, which is what lets a later search
    // overtake the held one. The match is exact, and the desk hands its queries over in lower
    // case, so "inv-m1" is held for a typed "INV-m1".
    void hold(const QString &query)
    {
        QMutexLocker lock(&_mutex);
        _held = query;
    }
    // Clearing the held text before waking matters: a woken search checks the condition again and
    // would go back to sleep if the text still matched.
    void letGo()
    {
        QMutexLocker lock(&_mutex);
        _held.clear();
        _changed.wakeAll();
    }
    // Waits while `query` is held.
    void pass(const QString &query)
    {
        // Called on the worker that reads the search. A call that is about to block is counted
        // once, before the loop, so a wake-up that changes nothing does not count it twice. The
        // wait gives the mutex up while it sleeps, which is how letGo() and waited() can get in.
        QMutexLocker lock(&_mutex);
        if (!_held.isEmpty() && query == _held)
            ++_waiting;
        while (!_held.isEmpty() && query == _held)
            _changed.wait(&_mutex);
    }
    // How many searches have been stopped here so far. The number does not go down when they are
    // let go, so a test waits for it to reach 1 to know that the older search is really under way
    // before typing the next key.
    int waited()
    {
        QMutexLocker lock(&_mutex);
        return _waiting;
    }

private:
    QMutex _mutex;
    QWaitCondition _changed;
    QString _held;
    int _waiting = 0;
};

// Stands in for the desk's index builder. A build adds its own gate to the list, reports through
// `_started` that it is there, and sleeps on the gate until let() or openAll() releases it. A
// gate's place in the list is the order of starting, so a test that cares which build is which
// waits for one to start before causing the next.
class HeldBuilds
{
public:
    std::shared_ptr<const invoice_desk::InvoiceDeskIndex> build(
        const QList<Invoice> &invoices, const QList<Contact> &contacts)
    {
        // Counted rather than asserted here, so that a test can check for zero at its end. A held
        // build on the UI thread would also stop the event loop and with it the test.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onUiThread;
        // The gate is shared with the list, so it stays valid here when the list grows. The
        // semaphore starts with one permit once openAll() has run, and a late build then passes
        // straight through.
        std::shared_ptr<QSemaphore> gate;
        {
            QMutexLocker lock(&_mutex);
            gate = _gates.emplace_back(std::make_shared<QSemaphore>(_opened ? 1 : 0));
        }
        // Announced after the gate is in the list, so once started() has returned true let() can
        // find it. The wait below is outside the mutex: holding it there would block let() and the
        // next build, and no gate could be opened.
        _started.release();
        gate->acquire();
        return std::make_shared<const invoice_desk::InvoiceDeskIndex>(invoices, contacts);
    }
    // Whether `count` more builds have reached their gate within five seconds; events go
    // on meanwhile (a holder's state arrives through them).
    bool started(int count)
    {
        // Takes the permits it waited for, so started(1) called again means one build more and not
        // the same one. The lambda is polled between rounds of event handling instead of blocking,
        // since the state that causes a build reaches the tab through the event loop.
        return QTest::qWaitFor([&] { return _started.tryAcquire(count); }, 5000);
    }
    // Lets build `n` (counted from 0 in the order they started) finish.
    void let(int n)
    {
        // `n` must be a build that has already started, or at() throws. The numbers run on through
        // the whole test: after an opening build 0, two writes are builds 1 and 2, and they may be
        // let go in either order.
        QMutexLocker lock(&_mutex);
        _gates.at(std::size_t(n))->release();
    }
    // Lets every build go, those still to come included.
    void openAll()
    {
        // A gate that was already released gets a second permit, which does no harm because one
        // build waits on it once. The flag covers builds that have not made their gate yet.
        QMutexLocker lock(&_mutex);
        _opened = true;
        for (const auto &gate : _gates)
            gate->release();
    }

    std::atomic<int> onUiThread { 0 };

private:
    QMutex _mutex;
    std::vector<std::shared_ptr<QSemaphore>> _gates;
    QSemaphore _started;
    bool _opened = false;
};

// "g1 h1" as the list of ids it names.
QStringList ids(const char *names)
{
    // Empty parts are skipped, so an empty text gives an empty list and not a list with one empty
    // id.
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Six bills whose arguments after the date are the total and the amount paid: g1 is 4200 with 1000
// paid, so 3200 is due. The g and h bills name a contact and carry no customer name; w1 and r1
// have a name and no contact. r1 stands last here although it is newer than g2, so a list in the
// right order shows that the desk sorted it.
QList<Invoice> shopInvoices()
{
    QList<Invoice> invoices {
        deskInvoice(QStringLiteral("g1"), kToday, 4200, 1000, std::nullopt, QStringLiteral("g")),
        deskInvoice(QStringLiteral("h1"), kToday.addDays(-1), 1850, 1850, std::nullopt, QStringLiteral("h")),
        deskInvoice(QStringLiteral("w1"), kToday.addDays(-2), 240, 240, QStringLiteral("Walk-in Customer")),
        deskInvoice(QStringLiteral("g2"), kToday.addDays(-12), 6100, 6100, std::nullopt, QStringLiteral("g")),
        test::cancelled(
            deskInvoice(QStringLiteral("g3"), kToday.addDays(-40), 900, 0, std::nullopt, QStringLiteral("g"))),
        deskInvoice(QStringLiteral("r1"), kToday.addDays(-3), 520, 0, QStringLiteral("Ravi & Sons")),
    };
    // The positions are those of the list above, and tests go on using them: invoices[0] is g1 and
    // invoices[1] is h1. Green Valley's bills name three different items, with Toor Dal on two of
    // them, which gives the three item chips on its summary card.
    invoices[0].items = { deskItem(QStringLiteral("Basmati Rice 5kg"), 2), deskItem(QStringLiteral("Toor Dal"), 3) };
    invoices[0].taxAmount = 200;
    invoices[1].items = { deskItem(QStringLiteral("Sunflower Oil 1L"), 4) };
    invoices[2].items = { deskItem(QStringLiteral("Basmati Rice 5kg"), 1) };
    invoices[3].items = { deskItem(QStringLiteral("Toor Dal"), 6), deskItem(QStringLiteral("Sugar"), 10) };
    invoices[3].doctorName = QStringLiteral("Mehta");
    invoices[5].customFieldLabel = QStringLiteral("PO");
    invoices[5].customFieldValue = QStringLiteral("7781");
    return invoices;
}

// Keeps the book, the contacts and the settings in memory, and builds the desk over them in
// open(). SetUp fills the stores, a test may then change them or set the flags below, and open()
// reads the flags once while wiring the screen, so changing one afterwards has no effect on it.
// What the screen asks of the app is recorded in `pushes`, `errors`, `viewed` and `went`.
class InvoiceListScreenTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Amounts and dates are compared as text, so the machine's own locale must not shape them.
        QLocale::setDefault(QLocale::c());
        // The clock and the launcher are put in place before a screen exists, so that nothing on
        // it starts from the real ones.
        platform::setClock(clock);
        platform::setUrlLauncher(launcher);
        KeyboardShortcutService::instance().resetForTesting();
        KeyboardShortcutService::instance().init();
        book->invoices = shopInvoices();
        // One contact with a phone number and one without: the first can be sent a chat or a
        // statement, the second has no chat button. Both names begin with "Green", so the search
        // "green" finds two customers and "valley" just one.
        parties->contacts = { deskContact(QStringLiteral("g"), QStringLiteral("Green Valley Stores"),
                                  QStringLiteral("+91 98765 43210"))
                                  .toMap(),
            deskContact(QStringLiteral("h"), QStringLiteral("Greenfield Mart")).toMap() };
        // open() waits until the settings hold a business name, so without this row it would time
        // out. Both values also end up in the customer's statement.
        storage->rows.insert(QStringLiteral("businessName"), QStringLiteral("Sharma Kirana"));
        storage->rows.insert(QStringLiteral("upiId"), QStringLiteral("sharma@upi"));
    }
    void TearDown() override
    {
        held->openAll(); // no worker may stay blocked past the test
        // The screen goes before the holders because it keeps bare pointers to them, to the clock
        // and to `changes`, and its callbacks write into this fixture.
        screen.reset();
        settings.reset();
        contacts.reset();
        invoices.reset();
        PlatformTest::TearDown();
    }

    // Opens the desk over loaded holders; waits for the tab's first index unless the
    // builds are held.
    void open(QSize size = { 1280, 860 }, bool loadContacts = true, bool holdBuilds = false)
    {
        // New holders on each call, so a test that opens the desk twice must reset the screen
        // first: the old one would be left pointing at holders that are gone. A failed ASSERT in
        // here returns from open() and not from the test that called it.
        invoices = std::make_unique<InvoiceBloc>(book);
        contacts = std::make_unique<ContactBloc>(parties);
        settings = std::make_unique<SettingsBloc>(storage);
        settings->add(LoadSettings {});
        QTRY_VERIFY(settings->state().businessName.has_value());
        // With its own list the holder is left unloaded on purpose, so whatever the tab shows must
        // have come through readList, readPage or readSearch.
        if (!ownList) {
            invoices->add(LoadInvoices {});
            QTRY_VERIFY(invoices->loaded() != nullptr);
        }
        if (loadContacts) {
            contacts->add(LoadContacts {});
            QTRY_VERIFY(contacts->loaded() != nullptr);
        }
        InvoiceListScreen::Deps deps;
        // Bare pointers: the tab owns none of these, and the fixture keeps them alive until the
        // screen is reset.
        deps.tab.invoices = invoices.get();
        deps.tab.contacts = contacts.get();
        deps.tab.settings = settings.get();
        deps.tab.clock = clock.get();
        deps.tab.push = [this](const QString &location, const QVariant &extra) { pushes.append({ location, extra }); };
        // The text and the milliseconds it stays are joined, as in "Could not open
        // WhatsApp./4000", so one comparison checks both.
        deps.tab.showError
            = [this](const QString &text, int ms) { errors << text + QStringLiteral("/") + QString::number(ms); };
        // Records the bill and the contact found for it, "h1:h", with a dash where there is none,
        // as in "w1:-".
        deps.tab.actions.view = [this](QWidget *, const Invoice &invoice, const std::optional<Contact> &contact) {
            viewed << invoice.id + QStringLiteral(":") + (contact ? contact->id : QStringLiteral("-"));
        };
        deps.go = [this](const QString &location) { went << location; };
        if (ownList) {
            // The lambda keeps its own share of the book, since a read on a worker may still run
            // when the fixture lets go of its share. The mutex is held until the list has been
            // made from the rows, and a failure is thrown out to the tab as a failing database
            // would do it.
            deps.tab.readList = [book = book] {
                QMutexLocker lock(&book->mutex);
                EXPECT_NE(QThread::currentThread(), qApp->thread()) << "the list is read off the UI thread";
                if (!book->failure.isEmpty())
                    throw std::runtime_error(book->failure.toStdString());
                return invoice_desk::DeskList::of(book->invoices);
            };
            deps.tab.changes = &changes;
        }
        // Each call derives the whole desk and cuts one page out of it. That is wasteful but keeps
        // the pages true to the same rule as wholeIds(), so the two can be compared row for row.
        if (pages) {
            // The desk's own rule over the book, a page of it at a time.
            deps.tab.readPage
                = [book = book, parties = parties](const QString &filter, bool newestFirst, int offset, int count) {
                      QMutexLocker lock(&book->mutex);
                      EXPECT_NE(QThread::currentThread(), qApp->thread()) << "a page is read off the UI thread";
                      if (!book->failure.isEmpty())
                          throw std::runtime_error(book->failure.toStdString());
                      QList<Contact> people;
                      for (const JsonMap &row : parties->contacts)
                          people << Contact::fromMap(row);
                      const invoice_desk::InvoiceDeskIndex whole(book->invoices, people);
                      invoice_desk::DeskChoices choices;
                      choices.filter = filter;
                      choices.sortNewestFirst = newestFirst;
                      const invoice_desk::DeskView view = invoice_desk::derive(whole, choices);
                      invoice_desk::DeskPage page;
                      // The figures cover everything the filter lets through, not just this page:
                      // the first page of a book of 101 bills still says "101 Bills".
                      page.figures = view.figures;
                      // Stops at the page's end or at the end of the list, whichever comes first.
                      // Of 101 bills a page starting at 100 holds one, and one starting at 101
                      // holds none.
                      for (int n = offset; n < offset + count && n < int(view.visible.size()); ++n) {
                          const Invoice bill = whole.invoice(view.visible[std::size_t(n)]);
                          page.bills.append(bill, bill.items);
                      }
                      return page;
                  };
        }
        if (searches) {
            // The desk's rule over the book for a search; a query held waits at its gate.
            deps.tab.readSearch = [book = book, gate = searchGate](const invoice_desk::DeskSearchQuery &search) {
                // The gate comes before the book's mutex. A search held while it had the book
                // locked would stop the later search as well, and the test's own locking would
                // hang on it.
                gate->pass(search.query);
                QMutexLocker lock(&book->mutex);
                EXPECT_NE(QThread::currentThread(), qApp->thread()) << "a search is read off the UI thread";
                const invoice_desk::InvoiceDeskIndex whole(book->invoices, search.contacts);
                invoice_desk::DeskChoices choices;
                choices.filter = search.filter;
                choices.searchQuery = search.query;
                choices.sortNewestFirst = search.newestFirst;
                const invoice_desk::DeskView view = invoice_desk::derive(whole, choices);
                invoice_desk::DeskSearch found;
                // When the search settles on a customer the answer is the list of the book, for
                // the tab to build the customer's card from, and no page is filled in. Other
                // searches get a page below.
                if (view.selected) {
                    found.parties
                        = std::make_shared<const invoice_desk::DeskList>(invoice_desk::DeskList::of(book->invoices));
                    return found;
                }
                // Filled in when the caller asks for them, so a page can come back without
                // figures. That is why the tests wait on figuresPending() as well as on
                // pagePending().
                if (search.figures)
                    found.page.figures = view.figures;
                for (int n = search.offset; n < search.offset + search.count && n < int(view.visible.size()); ++n) {
                    const Invoice bill = whole.invoice(view.visible[std::size_t(n)]);
                    found.page.bills.append(bill, bill.items);
                }
                return found;
            };
        }
        // The held builder is shared with the lambda, so a build that outlives the screen still
        // has its gate.
        if (holdBuilds) {
            deps.tab.buildIndex = [builds = held](const QList<Invoice> &rows, const QList<Contact> &people) {
                return builds->build(rows, people);
            };
        }
        screen = std::make_unique<InvoiceListScreen>(std::move(deps));
        screen->resize(size);
        screen->show();
        // Keyboard focus belongs to the active window: until it is active
        // QApplication::focusWidget() gives no widget of this screen, and the tests that walk with
        // Tab would have nothing to start from.
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // What counts as ready depends on the mode. Pages shown without a search need no index, so
        // the first page is awaited instead; held builds would not finish however long this
        // waited, so the test goes on at once and lets them go itself.
        if (pages)
            QTRY_VERIFY(tab()->cardList()->cards()->desk() != nullptr);
        else if (!holdBuilds)
            QTRY_VERIFY(tab()->deskIndex() != nullptr && !tab()->indexPending());
    }
    // Writes one more invoice and reloads the holder, as a sale anywhere in the app does.
    void writeInvoice(const QString &id)
    {
        {
            // The lock is given up before the reload is asked for, as the reload takes the same
            // mutex. Bills written here are dated five days back with 300 paid in full, and share
            // the name Anil, so one search finds them together.
            QMutexLocker lock(&book->mutex);
            book->invoices << deskInvoice(id, kToday.addDays(-5), 300, 300, QStringLiteral("Anil"));
        }
        invoices->add(LoadInvoices {});
    }

    InvoicesTab *tab() const { return screen->invoicesTab(); }
    // Searches the whole screen by object name and gives null when there is no such widget. Most
    // callers use the result directly, so the name has to exist in the state being tested.
    template<typename T = QWidget> T *child(const char *name) const
    {
        return screen->findChild<T *>(QString::fromLatin1(name));
    }
    // Looks the card up afresh on each call and passes over hidden ones. Null therefore means that
    // no customer is on show, and tests use it for exactly that.
    CustomerSummaryCard *summary() const
    {
        for (auto *card : screen->findChildren<CustomerSummaryCard *>()) {
            if (card->isVisible())
                return card;
        }
        return nullptr;
    }
    // Null when no widget of the application has the focus, so the callers that go on to use it
    // first make sure of one.
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Tabs forward until `test` holds for the focused widget; false after a full round.
    bool tabUntil(const std::function<bool(QWidget *)> &test)
    {
        // The widget that has the focus is tried before a key is sent, so being there already
        // costs no Tab. The limit of 80 presses ends the walk when nothing matches, in place of
        // circling the window for ever.
        for (int n = 0; n < 80; ++n) {
            if (focused() && test(focused()))
                return true;
            QTest::keyClick(focused() ? focused() : screen.get(), Qt::Key_Tab);
        }
        return false;
    }
    bool tabTo(const QString &name)
    {
        return tabUntil([name](QWidget *w) { return w->objectName() == name && w->isVisible(); });
    }
    void typeSearch(const QString &text)
    {
        ASSERT_TRUE(tabTo(QStringLiteral("invoiceSearchLineEdit")));
        // The old text is emptied first and the new one then typed key by key, so the desk also
        // passes through the empty search and each shorter one: "valley" is searched as "v", "va"
        // and so on. Being emptied also drops the customer chosen before.
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        QTest::keyClicks(focused(), text);
    }
    QStringList visibleIds() const
    {
        QStringList found;
        // `visible` holds positions in the index, not ids, so index and view must belong together.
        // Needs an index: while the tab shows pages use listedIds(), which reads the cards
        // themselves.
        for (int i : tab()->view().visible)
            found << tab()->deskIndex()->row(i).id;
        return found;
    }
    // The invoices of the cards listed, in order.
    QStringList listedIds() const
    {
        QStringList found;
        const InvoiceCardModel *cards = tab()->cardList()->cards();
        // Goes through the model of the card list, where invoiceAt() turns a card's row into a
        // position in the desk the model holds. With pages this is the part read so far and not
        // the whole book.
        for (int row = 0; row < cards->rowCount(); ++row)
            found << cards->desk()->row(cards->invoiceAt(row)).id;
        return found;
    }
    // What the desk's rule shows of the whole book for the chip, newest first.
    QStringList wholeIds(const QString &filter, int *count = nullptr) const
    {
        // The yardstick for the paged tests: the rule applied to the book in one go. It uses the
        // contacts of the holder, which must be loaded. `count`, when given, gets the number of
        // bills in the figures.
        QMutexLocker lock(&book->mutex);
        const invoice_desk::InvoiceDeskIndex whole(book->invoices, contacts->loaded()->contacts);
        invoice_desk::DeskChoices choices;
        choices.filter = filter;
        const invoice_desk::DeskView view = invoice_desk::derive(whole, choices);
        if (count)
            *count = view.figures.count;
        QStringList found;
        for (int i : view.visible)
            found << whole.row(i).id;
        return found;
    }
    // Found by position among the labels of one name: 0 is the amount invoiced, 1 the amount
    // received, 2 the amount due and 3 the count of bills. The position must exist, as at() does
    // not allow for a missing one.
    QString figure(int n) const { return tab()->findChildren<QLabel *>(QStringLiteral("figureValue")).at(n)->text(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(kToday, QTime(10, 0)));
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<MemoryInvoiceBook> book = std::make_shared<MemoryInvoiceBook>();
    std::shared_ptr<FakePartiesRepository> parties = std::make_shared<FakePartiesRepository>();
    std::shared_ptr<MemorySettingsStorage> storage = std::make_shared<MemorySettingsStorage>();
    std::shared_ptr<HeldBuilds> held = std::make_shared<HeldBuilds>();
    std::unique_ptr<InvoiceBloc> invoices;
    std::unique_ptr<ContactBloc> contacts;
    std::unique_ptr<SettingsBloc> settings;
    std::unique_ptr<InvoiceListScreen> screen;
    // The tab reads its own list from the book and follows `changes` (the holder is not loaded).
    bool ownList = false;
    // With ownList: without a search the tab shows pages read from the book.
    bool pages = false;
    // With pages: a search too is read a page at a time from the book.
    bool searches = false;
    // Shared, as the search callback keeps it too and runs on a worker.
    std::shared_ptr<SearchGate> searchGate = std::make_shared<SearchGate>();
    MutationNotifier changes;
    QList<QPair<QString, QVariant>> pushes;
    QStringList errors, viewed, went;
};

TEST_F(InvoiceListScreenTest, ShowsTheKeyFiguresAndCardsOfEverything)
{
    open();
    // 4200 + 1850 + 240 + 6100 + 520 = 12,910, without the 900 of g3. Received is the same bills'
    // payments, 9190, and due is 3200 of g1 plus 520 of r1, 3720. The count is different: g3 is
    // one of the 6 bills.
    EXPECT_EQ(figure(0), q("₹12,910")) << "the cancelled bill is in no sum";
    EXPECT_EQ(figure(1), q("₹9,190"));
    EXPECT_EQ(figure(2), q("₹3,720"));
    EXPECT_EQ(figure(3), QStringLiteral("6 Bills"));
    EXPECT_EQ(visibleIds(), ids("g1 h1 w1 r1 g2 g3"));
    EXPECT_EQ(summary(), nullptr);
    InvoiceCardList *list = tab()->cardList();
    QTRY_VERIFY(list->cardAt(0) != nullptr);
    InvoiceCard *first = list->cardAt(0);
    EXPECT_EQ(
        first->findChild<QLabel *>(QStringLiteral("customerLabel"))->text(), QStringLiteral("Green Valley Stores"));
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("statusBadge"))->text(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("dueLabel"))->text(), q("Due: ₹3,200"));
    // The card counts lines and not pieces: g1 has two lines with quantities 2 and 3.
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("dateLabel"))->text(), q("07 Mar 2025  •  2 item(s)"));
    EXPECT_NE(first->findChild<QPushButton *>(QStringLiteral("receivePayButton")), nullptr);
    // "Ravi & Sons" is on show here, and Qt takes a single & in a button's text for a shortcut
    // mark and does not draw it.
    EXPECT_TRUE(loneAmpersands(screen.get()).isEmpty())
        << loneAmpersands(screen.get()).join(QLatin1Char(';')).toStdString();
}

TEST_F(InvoiceListScreenTest, ACancelledCardHasNoPaymentButton)
{
    open();
    ASSERT_TRUE(tabTo(QStringLiteral("filterChip_cancelled")));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(tab()->choices().filter, QStringLiteral("cancelled"));
    EXPECT_EQ(visibleIds(), ids("g3"));
    // The sum leaves the cancelled bill out even when it is the one bill listed, while the count
    // takes it in, this time with the singular word.
    EXPECT_EQ(figure(0), q("₹0"));
    EXPECT_EQ(figure(3), QStringLiteral("1 Bill"));
    EXPECT_EQ(child<QPushButton>("filterChip_cancelled")->text(), q("✓ Cancelled"));
    QTRY_VERIFY(tab()->cardList()->cardAt(0) != nullptr);
    InvoiceCard *card = tab()->cardList()->cardAt(0);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("statusBadge"))->text(), QStringLiteral("CANCELLED"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("dueLabel"))->text(), QStringLiteral("Cancelled (Void)"));
    EXPECT_EQ(card->findChild<QPushButton *>(QStringLiteral("receivePayButton")), nullptr);

    // The chip stays on while the search is added, and the two together leave nothing. The field
    // is still empty at this point, so the text is typed without clearing it first.
    ASSERT_TRUE(tabTo(QStringLiteral("filterChip_partial")));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceSearchLineEdit")));
    QTest::keyClicks(focused(), QStringLiteral("no such thing"));
    EXPECT_EQ(child<QLabel>("invoicesEmptyLabel")->text(), QStringLiteral("No invoices match selected filter"));
}

TEST_F(InvoiceListScreenTest, SearchingACustomerShowsTheirCardAndStatement)
{
    open();
    const int builds = tab()->indexBuilds();
    typeSearch(QStringLiteral("valley"));
    EXPECT_EQ(tab()->indexBuilds(), builds) << "keystrokes reuse the keys and groups";
    CustomerSummaryCard *card = summary();
    ASSERT_NE(card, nullptr);
    // All three of the customer's bills, the cancelled one too. It counts in the 3 on the tile and
    // its date is the "since" date, but the average leaves it out: (4200 + 6100) / 2 = 5150.
    EXPECT_EQ(visibleIds(), ids("g1 g2 g3"));
    EXPECT_EQ(
        card->findChild<QLabel *>(QStringLiteral("customerNameLabel"))->text(), QStringLiteral("Green Valley Stores"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("customerBadge"))->text(), q("⭐ VIP Client"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("customerSinceLabel"))->text(),
        q("Customer since 26 Jan 2025  •  Last bill: 07 Mar 2025 (Today)"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("billsTileValue"))->text(), q("3 (Avg ₹5,150)"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("dueTileValue"))->text(), q("₹3,200"));
    EXPECT_TRUE(card->property("dueAlert").toBool());
    EXPECT_EQ(card->findChildren<QLabel *>(QStringLiteral("topItemChip")).size(), 3);
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("partyStrip")), nullptr) << "one match: no strip";
    EXPECT_NE(card->findChild<QPushButton *>(QStringLiteral("chatOnWhatsAppButton")), nullptr);

    ASSERT_TRUE(tabTo(QStringLiteral("statementButton")));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_EQ(launcher->launched().size(), 1);
    const QUrl url = launcher->launched().first();
    // The path is the contact's number with its plus sign and spaces removed.
    EXPECT_EQ(url.path(), QStringLiteral("/919876543210"));
    // The statement holds line breaks and & signs, which are encoded in the address, so it is
    // decoded fully before it is compared with the text built directly.
    const QString text = QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    EXPECT_EQ(text,
        invoice_desk::statementText(*tab()->view().selected, *tab()->deskIndex(), QStringLiteral("Sharma Kirana"),
            QStringLiteral("sharma@upi")));
    // The cancelled bill is listed with its mark but adds nothing to what is asked for: the amount
    // in the payment line is the 3200 due on g1.
    EXPECT_TRUE(text.contains(q("• #INV-g3 (26 Jan 2025): ₹900 [CANCELLED]")));
    EXPECT_TRUE(text.contains(QStringLiteral("&am=3200&cu=INR\n")));

    // The focus is still on the statement button, so Space presses it again. Comparing the whole
    // list also shows that the first, successful launch told of no error.
    launcher->setRefusing(true);
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(errors, QStringList { QStringLiteral("Could not open WhatsApp./4000") });

    // Emptying the field brings everything back and drops the selection.
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceSearchLineEdit")));
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focused(), Qt::Key_Backspace);
    EXPECT_FALSE(tab()->choices().selectedCustomerKey);
    EXPECT_EQ(summary(), nullptr);
    EXPECT_EQ(visibleIds().size(), 6);
}

TEST_F(InvoiceListScreenTest, TheStripSwitchesCustomerAndTheToggleReverses)
{
    open();
    typeSearch(QStringLiteral("green"));
    ASSERT_NE(summary(), nullptr);
    EXPECT_EQ(
        summary()->findChild<QLabel *>(QStringLiteral("partyStripHeading"))->text(), q("👥 2 parties match \"green\":"));
    // Looks for the chip that is not checked, because the first customer of the two is already
    // chosen by the search. Pressing the checked one would change nothing.
    ASSERT_TRUE(tabUntil([](QWidget *w) {
        auto *chip = qobject_cast<QPushButton *>(w);
        return chip && chip->objectName() == QLatin1String("partyChip") && !chip->isChecked();
    }));
    QTest::keyClick(focused(), Qt::Key_Space);
    // A contact without a phone is known by its id. Green Valley, which has one, gets a key made
    // from the phone number instead.
    EXPECT_EQ(tab()->choices().selectedCustomerKey, QStringLiteral("contact_h"));
    EXPECT_EQ(tab()->searchField()->text(), QStringLiteral("green")) << "the search text stays";
    EXPECT_EQ(visibleIds(), ids("h1"));
    EXPECT_EQ(
        summary()->findChild<QLabel *>(QStringLiteral("customerNameLabel"))->text(), QStringLiteral("Greenfield Mart"));
    EXPECT_EQ(summary()->findChild<QPushButton *>(QStringLiteral("chatOnWhatsAppButton")), nullptr) << "no phone";
    // A strip rebuilt by the switch would lose the focus with its old chip, and the keyboard user
    // would have to tab back to it.
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("partyChip")) << "the focus stays on the strip";

    typeSearch(QStringLiteral("valley"));
    ASSERT_TRUE(tabTo(QStringLiteral("sortToggleButton")));
    EXPECT_EQ(focused()->toolTip(), QStringLiteral("Sorting: Newest First (Click to reverse)"));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(visibleIds(), ids("g3 g2 g1"));
    ASSERT_EQ(focused()->objectName(), QStringLiteral("sortToggleButton"));
    EXPECT_EQ(focused()->toolTip(), QStringLiteral("Sorting: Oldest First (Click to reverse)"));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(visibleIds(), ids("g1 g2 g3"));
}

TEST_F(InvoiceListScreenTest, NewBillAndEditOpenTheCounter)
{
    open();
    typeSearch(QStringLiteral("valley"));
    ASSERT_TRUE(tabTo(QStringLiteral("newBillButton")));
    EXPECT_EQ(qobject_cast<QPushButton *>(focused())->text(), q("🧾 New Bill for Green"));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes[0].first, QStringLiteral("/finance/add"));
    // The type is checked before the value is taken, since QVariant::value() gives a default-made
    // object for a type that does not fit and the id check would then fail without saying why.
    ASSERT_EQ(pushes[0].second.metaType(), QMetaType::fromType<Contact>());
    EXPECT_EQ(pushes[0].second.value<Contact>().id, QStringLiteral("g"));

    typeSearch(QStringLiteral("ravi"));
    ASSERT_TRUE(tabTo(QStringLiteral("newBillButton")));
    EXPECT_EQ(qobject_cast<QPushButton *>(focused())->text(), q("🧾 New Bill for Ravi"));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_EQ(pushes.size(), 2);
    // r1 has a name and no contact, so the counter gets the name as plain text and must be ready
    // for either kind of value.
    EXPECT_EQ(pushes[1].second, QVariant(QStringLiteral("Ravi & Sons"))) << "no party: the name";

    ASSERT_TRUE(tabTo(QStringLiteral("editReturnButton")));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_EQ(pushes.size(), 3);
    ASSERT_EQ(pushes[2].second.metaType(), QMetaType::fromType<Invoice>());
    EXPECT_EQ(pushes[2].second.value<Invoice>().id, QStringLiteral("r1"));
}

TEST_F(InvoiceListScreenTest, ArrowsMoveThroughTheCardsAndEnterOpensOne)
{
    open();
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceCardList")));
    InvoiceCardList *list = tab()->cardList();
    // The test does not depend on whether taking the focus already sets a current card: without
    // one, Home puts it on the first.
    if (!list->currentIndex().isValid())
        QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 2);
    // Return and the keypad's Enter are different keys in Qt, so both are tried: two steps down is
    // w1, a walk-in without a contact, and one back up is h1 with its contact.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(viewed, QStringList { QStringLiteral("w1:-") });
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(viewed.last(), QStringLiteral("h1:h"));
}

TEST_F(InvoiceListScreenTest, CardsAreMadeOnlyAsTheyComeIntoView)
{
    // The book is refilled before open() reads it. The bills are a day apart, so the newest,
    // number 0, is the first card and number 299 the last.
    book->invoices.clear();
    for (int n = 0; n < 300; ++n)
        book->invoices << deskInvoice(QString::number(n), kToday.addDays(-n), 100, 0, QStringLiteral("Ravi"));
    open();
    QTRY_VERIFY(tab()->cardList()->madeCards() > 0);
    // Making a card for each bill would give 300. After the jump to the end the limit is 40, room
    // for one more screenful and not for the rows passed over.
    EXPECT_LT(tab()->cardList()->madeCards(), 20);
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceCardList")));
    QTest::keyClick(focused(), Qt::Key_End);
    QTRY_VERIFY(tab()->cardList()->cardAt(299) != nullptr);
    EXPECT_LT(tab()->cardList()->madeCards(), 40);
}

// One window width and what the desk looks like at it. `titleShown` also stands for the back
// button, which comes and goes with the title.
struct WidthCase
{
    const char *name;
    int width;
    bool button;
    bool titleShown;
    const char *firstTab;
};

class InvoiceDeskWidth : public InvoiceListScreenTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(InvoiceDeskWidth, SwitchesLabelsHeaderAndButton)
{
    open({ GetParam().width, 760 });
    EXPECT_EQ(screen->newInvoiceButton() != nullptr, GetParam().button);
    auto *header = screen->findChild<ImmersiveScreenHeader *>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleShown(), GetParam().titleShown);
    EXPECT_EQ(header->backButtonShown(), GetParam().titleShown);
    EXPECT_EQ(screen->tabBar()->tabText(0), q(GetParam().firstTab));
    if (GetParam().width < 600) {
        EXPECT_EQ(child<QLabel>("headerTitleLabel")->text(), QStringLiteral("Invoices"));
    }
}

// Widths on both sides of the two limits. From 600 px the first tab has its long label; from 900
// px the new invoice button appears and the header gives up its title and back button. A limit
// moved by one pixel fails one of these.
INSTANTIATE_TEST_SUITE_P(Widths, InvoiceDeskWidth,
    ::testing::Values(WidthCase { "narrow599", 599, false, true, "Invoices" },
        WidthCase { "middle600", 600, false, true, "All Invoices" },
        WidthCase { "middle899", 899, false, true, "All Invoices" },
        WidthCase { "wide900", 900, true, false, "All Invoices" }),
    test::CaseNamed {});

TEST_F(InvoiceListScreenTest, KeyFiguresTakeOneRowAbove800)
{
    open({ 801, 760 });
    // The tab's width is awaited rather than the window's, as the layout that chooses the rows
    // runs when the tab itself is resized.
    QTRY_COMPARE(tab()->width(), 801);
    EXPECT_TRUE(tab()->figuresInOneRow());
    screen->resize(800, 760);
    QTRY_COMPARE(tab()->width(), 800);
    EXPECT_FALSE(tab()->figuresInOneRow());
    // One figure above the other shows that the row has really broken in two. It is awaited
    // because the cards are moved by a later layout pass.
    QTRY_VERIFY(child("totalInvoicedCard")->y() < child("dueCard")->y());
}

TEST_F(InvoiceListScreenTest, TheNewInvoiceButtonShowsTheShortcutAndGoesToTheCounter)
{
    open({ 1280, 800 });
    QPushButton *button = screen->newInvoiceButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("+ New Invoice   [ + ]"));
    // The service tells the button of the change at once, so no wait is needed before its text is
    // read.
    KeyboardShortcutService::instance().setShortcut(QStringLiteral("new_sale"), QStringLiteral("Ctrl+B"));
    EXPECT_EQ(button->text(), QStringLiteral("+ New Invoice   [ Ctrl+B ]"));
    ASSERT_TRUE(tabTo(QStringLiteral("newInvoiceButton")));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(went, QStringList { QStringLiteral("/finance/add") });
    // The service is one shared instance, so the changed key is put back for tests that come after
    // this one.
    KeyboardShortcutService::instance().resetForTesting();
}

TEST_F(InvoiceListScreenTest, AFailedReloadIsToldOverTheListItKeeps)
{
    open();
    const int shown = int(tab()->deskIndex() ? 1 : 0);
    ASSERT_EQ(shown, 1);
    // The failure is set after a good load. The same failure on a first load has no list to fall
    // back on and is shown on the page instead of being told over it.
    book->failure = QStringLiteral("disk I/O error");
    invoices->add(LoadInvoices {});
    QTRY_VERIFY(!errors.isEmpty());
    EXPECT_EQ(errors.last(), QStringLiteral("Failed to load invoices: disk I/O error/5000"));
    // The invoices already shown stay, and answer the keyboard.
    EXPECT_TRUE(child("invoicesContent")->isVisible());
    EXPECT_FALSE(child<QLabel>("invoicesErrorLabel")->isVisible());
    EXPECT_EQ(figure(3), QStringLiteral("6 Bills"));
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceDeskTabBar")));
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(screen->tabBar()->currentIndex(), 1);
    EXPECT_TRUE(child("quotationsTab")->isVisible());
    QTest::keyClick(focused(), Qt::Key_Left);
    book->failure.clear();
    // The content was visible all along, so its visibility cannot show that the second reload
    // worked. The rise in the number of builds does, and once nothing is pending the new index is
    // the one on show.
    const int builds = tab()->indexBuilds();
    invoices->add(LoadInvoices {});
    QTRY_VERIFY(child("invoicesContent")->isVisible());
    QTRY_VERIFY(tab()->indexBuilds() > builds && !tab()->indexPending());
    EXPECT_EQ(figure(3), QStringLiteral("6 Bills"));
}

TEST_F(InvoiceListScreenTest, WithoutPartiesItWorksOnNamesAndRebuildsWhenTheyArrive)
{
    open({ 1280, 860 }, false);
    // g1 names its contact but has no customer name, so until the contacts are loaded it can be
    // grouped with nothing and gets a key of its own.
    EXPECT_EQ(tab()->deskIndex()->identityKey(0), QStringLiteral("walk_in_g1")) << "no name and no party yet";
    typeSearch(QStringLiteral("valley"));
    EXPECT_EQ(summary(), nullptr) << "party names are not searched while none are loaded";
    contacts->add(LoadContacts {});
    // The search typed earlier is applied again to the new index without another key. The
    // customer's key is now made from the last ten digits of the phone number, leaving out the
    // country code.
    QTRY_VERIFY(summary() != nullptr);
    EXPECT_EQ(tab()->deskIndex()->identityKey(0), QStringLiteral("phone_9876543210"));
    EXPECT_EQ(visibleIds(), ids("g1 g2 g3"));
}

TEST_F(InvoiceListScreenTest, TheFirstStateShowsTheLoadingViewUntilItsIndexArrives)
{
    open({ 1280, 860 }, true, true);
    // open() did not wait here. With the build known to be at its gate, what the tab shows is the
    // waiting state itself and not a moment before it.
    ASSERT_TRUE(held->started(1));
    EXPECT_TRUE(tab()->indexPending());
    EXPECT_EQ(tab()->deskIndex(), nullptr);
    EXPECT_TRUE(child("invoicesLoadingView")->isVisible());
    EXPECT_FALSE(child("invoicesContent")->isVisible());

    held->let(0);
    QTRY_VERIFY(child("invoicesContent")->isVisible());
    EXPECT_FALSE(tab()->indexPending());
    EXPECT_EQ(figure(3), QStringLiteral("6 Bills"));
    EXPECT_EQ(visibleIds(), ids("g1 h1 w1 r1 g2 g3"));
    EXPECT_EQ(held->onUiThread.load(), 0) << "the index is built on a worker";
}

TEST_F(InvoiceListScreenTest, WritesKeepThePreviousIndexAnsweringKeysAndDropStaleBuilds)
{
    open({ 1280, 860 }, true, true);
    ASSERT_TRUE(held->started(1));
    held->let(0);
    QTRY_VERIFY(tab()->deskIndex() != nullptr && !tab()->indexPending());

    // Two writes: the second state's build starts while the first one's still runs.
    writeInvoice(QStringLiteral("a1"));
    // Waiting for this build before the second write fixes the numbers: gate 1 belongs to the
    // state with a1 and gate 2 to the one with a1 and a2.
    ASSERT_TRUE(held->started(1));
    writeInvoice(QStringLiteral("a2"));
    ASSERT_TRUE(held->started(1));
    EXPECT_TRUE(tab()->indexPending());
    EXPECT_TRUE(child("invoicesContent")->isVisible()) << "no loading view over what is shown";
    EXPECT_EQ(tab()->deskIndex()->size(), 6);

    // Keystrokes meanwhile work on the index on show.
    typeSearch(QStringLiteral("valley"));
    ASSERT_NE(summary(), nullptr);
    EXPECT_EQ(visibleIds(), ids("g1 g2 g3"));
    EXPECT_EQ(focused(), tab()->searchField());

    // The older state's build finishes first and is dropped.
    held->let(1);
    // Finished builds are counted, a dropped one too, so 2 tells that the stale build is over. The
    // short wait after it is for something that must not happen, which cannot be awaited by a
    // condition.
    QTRY_COMPARE(tab()->indexBuilds(), 2);
    QTest::qWait(50); // room for its result to reach the tab
    EXPECT_EQ(tab()->deskIndex()->size(), 6);
    EXPECT_TRUE(tab()->indexPending());

    held->let(2);
    QTRY_VERIFY(!tab()->indexPending());
    // Six from the shop and the two written: the newest state brings both, so nothing is lost with
    // the dropped build in between.
    EXPECT_EQ(tab()->deskIndex()->size(), 8);
    EXPECT_EQ(tab()->searchField()->text(), QStringLiteral("valley")) << "the choices stay";
    EXPECT_EQ(visibleIds(), ids("g1 g2 g3"));
    typeSearch(QStringLiteral("anil"));
    EXPECT_EQ(visibleIds(), ids("a1 a2"));
    EXPECT_EQ(held->onUiThread.load(), 0);
    EXPECT_EQ(tab()->indexBuilds(), 3) << "keystrokes build nothing";
}

TEST_F(InvoiceListScreenTest, ItsOwnListFollowsTheChangeSignalInPlace)
{
    ownList = true;
    // The low window leaves less room than six cards need, so there is something to scroll.
    open({ 1280, 560 });
    EXPECT_TRUE(std::holds_alternative<InvoiceInitial>(invoices->state())) << "the holder's whole list is not read";
    EXPECT_EQ(tab()->listReads(), 1);
    EXPECT_EQ(tab()->deskIndex()->size(), 6);
    EXPECT_EQ(figure(3), QStringLiteral("6 Bills"));

    // Scrolled down with the cursor on a card: a sale elsewhere is read in, in place.
    InvoiceCardList *list = tab()->cardList();
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the list must scroll for this test";
    // The cursor is set before the scroll position, since a view may scroll to its new current
    // item and undo the position.
    list->setCurrentIndex(list->cards()->index(4));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const int scroll = list->verticalScrollBar()->value();
    const QString current = tab()->deskIndex()->row(list->cards()->invoiceAt(4)).id;
    {
        QMutexLocker lock(&book->mutex);
        // 400 days back puts the new bill at the very end, so the rows above keep their places and
        // the scroll value can be compared as a plain number.
        book->invoices << deskInvoice(QStringLiteral("a1"), kToday.addDays(-400), 300, 300, QStringLiteral("Anil"));
    }
    changes.bump(DataChange::of({ tables::kInvoices }).tables);
    QTRY_VERIFY(tab()->deskIndex()->size() == 7 && !tab()->indexPending());
    EXPECT_EQ(tab()->listReads(), 2);
    EXPECT_EQ(figure(3), QStringLiteral("7 Bills"));
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(tab()->deskIndex()->row(list->cards()->invoiceAt(list->currentIndex().row())).id, current);

    // With a customer searched and chosen, a payment keeps the search and the choice.
    typeSearch(QStringLiteral("valley"));
    ASSERT_NE(summary(), nullptr);
    const std::optional<QString> chosen = tab()->choices().selectedCustomerKey;
    const QStringList shown = visibleIds();
    {
        QMutexLocker lock(&book->mutex);
        // Pays g1 in full. The bill stays in the customer's list, so what should change is its
        // amounts and not the rows.
        book->invoices[0].paidAmount = book->invoices[0].totalAmount;
        book->invoices[0].remainingAmount = 0;
    }
    changes.bump(DataChange::of({ tables::kInvoicePayments }).tables);
    QTRY_COMPARE(tab()->listReads(), 3);
    QTRY_VERIFY(!tab()->indexPending());
    EXPECT_EQ(tab()->searchField()->text(), QStringLiteral("valley"));
    EXPECT_EQ(tab()->choices().selectedCustomerKey, chosen);
    EXPECT_EQ(visibleIds(), shown);
    EXPECT_EQ(focused(), tab()->searchField());

    // A change to other books reads nothing.
    changes.bump(DataChange::of({ tables::kProducts }).tables);
    // Time for a read that should not come; the count of reads is then still 3.
    QTest::qWait(50);
    EXPECT_EQ(tab()->listReads(), 3);
    // An edit read whole by its id: the card's bill is only a brief one.
    EXPECT_EQ(tab()->deskIndex()->invoice(0).items.size(), tab()->deskIndex()->row(0).lineCount);
}

// Without a search the desk shows pages read from the books: a page at first and the next
// as the list is scrolled to its end; a chip reads its own first page and figures; the
// change signal reads the pages shown again in place; a search reads the whole list once,
// and clearing it shows the pages again.
TEST_F(InvoiceListScreenTest, ItsPagesFollowTheScrollTheChipsAndTheChangeSignal)
{
    // 95 bills older than those of the shop, a day apart so that their order is certain, which
    // makes 101 in the book. Every third one is unpaid, 32 of them, to give the unpaid chip
    // something to list. The ids have two digits, m00 to m94.
    for (int n = 0; n < 95; ++n) {
        book->invoices << deskInvoice(QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0')), kToday.addDays(-60 - n),
            100 + n, n % 3 == 0 ? 0 : 100 + n,
            n % 2 == 0 ? QStringLiteral("Anil") : QStringLiteral("Walk-in Customer"));
    }
    ownList = true;
    pages = true;
    open({ 1280, 560 });
    EXPECT_TRUE(tab()->showsPages());
    EXPECT_EQ(tab()->listReads(), 0) << "no search: the whole list is not read";
    EXPECT_EQ(tab()->pageReads(), 1);
    EXPECT_EQ(figure(3), QStringLiteral("101 Bills"));
    const QStringList all = wholeIds(QStringLiteral("all"));
    EXPECT_EQ(listedIds(), all.mid(0, InvoicesTab::kPageSize));

    // Scrolled to the end, the next page follows, and the one after.
    InvoiceCardList *list = tab()->cardList();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // 101 lies between two and three pages, so the second scroll brings a short last page and the
    // reads end at three.
    QTRY_COMPARE(list->cards()->rowCount(), 2 * InvoicesTab::kPageSize);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_COMPARE(list->cards()->rowCount(), 101);
    EXPECT_EQ(listedIds(), all);
    QTest::qWait(50);
    EXPECT_EQ(tab()->pageReads(), 3) << "nothing more is read past the end";

    // A sale elsewhere: the pages shown are read again, the scroll and cursor kept.
    list->setCurrentIndex(list->cards()->index(90));
    const int scroll = list->verticalScrollBar()->value();
    {
        QMutexLocker lock(&book->mutex);
        book->invoices << deskInvoice(QStringLiteral("z1"), kToday.addDays(-400), 300, 300, QStringLiteral("Anil"));
    }
    changes.bump(DataChange::of({ tables::kInvoices }).tables);
    QTRY_COMPARE(figure(3), QStringLiteral("102 Bills"));
    // The sale is the oldest bill and falls past the end of the 101 rows already shown. The count
    // rises to 102 while the list keeps its length, as the reread covers what was on show and no
    // more.
    EXPECT_EQ(listedIds(), wholeIds(QStringLiteral("all")).mid(0, 101));
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(list->currentIndex().row(), 90);

    // A chip: its figures and first page.
    QTest::mouseClick(child<QPushButton>("filterChip_unpaid"), Qt::LeftButton);
    int unpaid = 0;
    const QStringList unpaidIds = wholeIds(QStringLiteral("unpaid"), &unpaid);
    QTRY_COMPARE(figure(3), QString::number(unpaid) + QStringLiteral(" Bills"));
    QTRY_COMPARE(listedIds(), unpaidIds.mid(0, InvoicesTab::kPageSize));
    EXPECT_EQ(tab()->listReads(), 0);

    QTest::mouseClick(child<QPushButton>("filterChip_all"), Qt::LeftButton);
    QTRY_COMPARE(listedIds(), wholeIds(QStringLiteral("all")).mid(0, InvoicesTab::kPageSize));

    // A search reads the whole list once; cleared, the pages show again.
    typeSearch(QStringLiteral("valley"));
    QTRY_VERIFY(tab()->deskIndex() != nullptr && !tab()->indexPending() && summary() != nullptr);
    EXPECT_FALSE(tab()->showsPages());
    EXPECT_EQ(tab()->listReads(), 1);
    EXPECT_EQ(visibleIds(), (QStringList { QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3") }));
    const int pagesRead = tab()->pageReads();
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focused(), Qt::Key_Backspace);
    // Checked without waiting: the kept pages must be back at once when the field is emptied, and
    // an unchanged number of page reads shows that they were not fetched again.
    EXPECT_TRUE(tab()->showsPages());
    EXPECT_EQ(summary(), nullptr);
    EXPECT_EQ(listedIds(), wholeIds(QStringLiteral("all")).mid(0, InvoicesTab::kPageSize));
    EXPECT_EQ(tab()->pageReads(), pagesRead) << "the pages of the chip were kept";
    EXPECT_EQ(tab()->listReads(), 1);
}

// With the search read from the books too: a search shows its first page, then its
// figures, and the next page as the list is scrolled to its end; the change signal reads it
// again in place, keeping the search, the scroll and the card under the cursor; a key typed
// while a search is read wins over it; a customer's search shows the customer's card; the
// whole list is never read.
TEST_F(InvoiceListScreenTest, ASearchIsReadAPageAtATimeAndTheLastKeyWins)
{
    for (int n = 0; n < 95; ++n) {
        book->invoices << deskInvoice(QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0')), kToday.addDays(-60 - n),
            100 + n, n % 3 == 0 ? 0 : 100 + n,
            n % 2 == 0 ? QStringLiteral("Anil") : QStringLiteral("Walk-in Customer"));
    }
    ownList = true;
    pages = true;
    searches = true;
    open({ 1280, 560 });
    // The same rule applied to the whole book for a search. It is given the query in lower case,
    // as the desk does with what is typed.
    const auto wholeSearch = [this](const QString &query, int *count = nullptr) {
        QMutexLocker lock(&book->mutex);
        const invoice_desk::InvoiceDeskIndex whole(book->invoices, contacts->loaded()->contacts);
        invoice_desk::DeskChoices choices;
        choices.searchQuery = query;
        const invoice_desk::DeskView view = invoice_desk::derive(whole, choices);
        if (count)
            *count = view.figures.count;
        QStringList found;
        for (int i : view.visible)
            found << whole.row(i).id;
        return found;
    };
    // Page and figures arrive separately, so a search is done when neither is awaited.
    const auto searched = [this] { return !tab()->pagePending() && !tab()->figuresPending(); };

    typeSearch(QStringLiteral("INV-m"));
    QTRY_VERIFY(searched());
    EXPECT_TRUE(tab()->showsPages());
    int count = 0;
    const QStringList all = wholeSearch(QStringLiteral("inv-m"), &count);
    ASSERT_EQ(count, 95);
    EXPECT_EQ(listedIds(), all.mid(0, InvoicesTab::kPageSize));
    EXPECT_EQ(figure(3), QStringLiteral("95 Bills"));
    EXPECT_EQ(summary(), nullptr);

    // Scrolled to the end, the next pages of the search follow.
    InvoiceCardList *list = tab()->cardList();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_COMPARE(list->cards()->rowCount(), 2 * InvoicesTab::kPageSize);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_COMPARE(list->cards()->rowCount(), 95);
    EXPECT_EQ(listedIds(), all);

    // A sale elsewhere: the search is read again in place.
    list->setCurrentIndex(list->cards()->index(90));
    const int scroll = list->verticalScrollBar()->value();
    {
        QMutexLocker lock(&book->mutex);
        book->invoices << deskInvoice(QStringLiteral("m99"), kToday.addDays(-400), 300, 300, QStringLiteral("Anil"));
    }
    changes.bump(DataChange::of({ tables::kInvoices }).tables);
    QTRY_COMPARE(figure(3), QStringLiteral("96 Bills"));
    QTRY_VERIFY(searched());
    // m99 matches the search but is the oldest, so the figures count 96 while the 95 rows on show
    // stay as they were.
    EXPECT_EQ(listedIds(), wholeSearch(QStringLiteral("inv-m")).mid(0, 95));
    EXPECT_EQ(tab()->searchField()->text(), QStringLiteral("INV-m"));
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(list->currentIndex().row(), 90);
    EXPECT_EQ(focused(), tab()->searchField());

    // A key typed while the search before it is read: the later one shows, and the earlier
    // one, let go after, does not.
    searchGate->hold(QStringLiteral("inv-m1"));
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceSearchLineEdit")));
    // End puts the cursor behind the text, so the next key makes "INV-m1" and the one after it
    // "INV-m12".
    QTest::keyClick(focused(), Qt::Key_End);
    QTest::keyClick(focused(), Qt::Key_1);
    // The older search is now known to be stopped in its worker. "inv-m12" is another query and
    // passes the gate, so the later search finishes first and the older answer comes in last.
    QTRY_COMPARE(searchGate->waited(), 1);
    QTest::keyClick(focused(), Qt::Key_2);
    QTRY_VERIFY(searched());
    EXPECT_EQ(listedIds(), QStringList { QStringLiteral("m12") });
    EXPECT_EQ(figure(3), QStringLiteral("1 Bill"));
    searchGate->letGo();
    // Time for the late answer to reach the tab. If it were taken, the cards from m10 to m19 would
    // replace the one shown.
    QTest::qWait(100);
    EXPECT_EQ(listedIds(), QStringList { QStringLiteral("m12") });
    EXPECT_EQ(figure(3), QStringLiteral("1 Bill"));

    // A customer's name: the customer's card and bills.
    typeSearch(QStringLiteral("anil"));
    QTRY_VERIFY(searched() && summary() != nullptr);
    EXPECT_EQ(listedIds(), wholeSearch(QStringLiteral("anil")));
    EXPECT_TRUE(tab()->choices().selectedCustomerKey.has_value());
    EXPECT_EQ(tab()->listReads(), 0) << "the whole list is never read";
}

TEST_F(InvoiceListScreenTest, ItsOwnListFailingToLoadIsToldOnThePage)
{
    ownList = true;
    book->failure = QStringLiteral("disk I/O error");
    // The builds are held so that open() does not wait for an index: a failed read leads to none,
    // and the wait would time out before the error could be looked at.
    open({ 1280, 860 }, true, true);
    QTRY_VERIFY(child<QLabel>("invoicesErrorLabel")->isVisible());
    EXPECT_EQ(child<QLabel>("invoicesErrorLabel")->text(), QStringLiteral("Failed to load invoices: disk I/O error"));
}

TEST_F(InvoiceListScreenTest, ABuildOutlivingTheScreenIsDropped)
{
    open({ 1280, 860 }, true, true);
    ASSERT_TRUE(held->started(1));
    // The screen is destroyed while its build still sleeps at the gate. A destructor that waited
    // for the worker would hang here, because the gate opens on the next line.
    screen.reset();
    held->let(0);
    QTest::qWait(50); // its result finds no tab
    SUCCEED();
}

TEST_F(InvoiceListScreenTest, Screenshots)
{
    open({ 1280, 900 });
    typeSearch(QStringLiteral("green"));
    ASSERT_NE(summary(), nullptr);
    QTRY_VERIFY(tab()->cardList()->cardAt(0) != nullptr);
    saveScreenshot(screen.get(), QStringLiteral("invoice_desk_wide"));
    screen->resize(560, 900);
    // The short tab label shows that the narrow layout has been applied; the wait after it leaves
    // time for the rest to settle before the picture is taken.
    QTRY_COMPARE(screen->tabBar()->tabText(0), QStringLiteral("Invoices"));
    QTest::qWait(50);
    saveScreenshot(screen.get(), QStringLiteral("invoice_desk_narrow"));
    EXPECT_TRUE(clippedTexts(summary()).isEmpty()) << clippedTexts(summary()).join(QLatin1Char(';')).toStdString();
}

// At 560 px the filter chips scroll sideways: the bar sits below them, never over them,
// also when the chips change height after the row was built: a desk built in the style's
// own look and then dressed in a theme (as the screenshot runs dress it), and switched.
TEST_F(InvoiceListScreenTest, TheChipRowsScrollBarKeepsClearOfTheChips)
{
    for (const bool dark : { false, true }) {
        // The old screen goes before open() replaces the holders it points to.
        screen.reset();
        open({ 560, 900 });
        auto *row = screen->findChild<QScrollArea *>(QStringLiteral("filterChipRow"));
        ASSERT_NE(row, nullptr);
        // Applied after the screen was built, so the chips change height under a row that has
        // already been measured. The test below does it the other way round.
        ScopedAppTheme theme(dark);
        for (const bool switched : { false, true }) {
            if (switched)
                theme.use(!dark);
            // Delivers the layout requests that the change of theme has queued, so positions are
            // read after the layout and not before.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (switched ? " switched" : ""));
            QScrollBar *bar = row->horizontalScrollBar();
            ASSERT_TRUE(bar->isVisible());
            const int barTop = bar->mapTo(row, QPoint(0, 0)).y();
            int chips = 0;
            for (QPushButton *chip : row->findChildren<QPushButton *>()) {
                SCOPED_TRACE(chip->objectName().toStdString());
                // Chip and bar are both measured in the row's own coordinates: the chip's lower
                // edge may touch the bar's top but not pass it. The next check rules out chips
                // that keep clear by being squeezed below their natural height.
                EXPECT_LE(chip->mapTo(row, QPoint(0, chip->height())).y(), barTop);
                EXPECT_GE(chip->height(), chip->sizeHint().height());
                ++chips;
            }
            // Without this the loop above would pass on a row with no chips in it.
            EXPECT_GE(chips, 5);
        }
    }
}

// The chip row's sideways bar wears the theme's slim bar, as the theme's vertical bars
// do, not the style's plain one: a handle in the theme's handle colour over a groove that
// shows the desk behind it, in both themes.
TEST_F(InvoiceListScreenTest, TheChipRowsScrollBarWearsTheThemesBarInBothThemes)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        screen.reset();
        ScopedAppTheme theme(dark);
        open({ 560, 900 });
        auto *row = screen->findChild<QScrollArea *>(QStringLiteral("filterChipRow"));
        ASSERT_NE(row, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar *bar = row->horizontalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        // At value 0 the handle lies at the left end, where its colour is sampled 8 px in. The
        // groove is sampled 4 px from the right end, which the handle does not reach while there
        // is more to scroll.
        ASSERT_EQ(bar->value(), 0);
        const QImage shot = screen->grab().toImage();
        const QPoint origin = bar->mapTo(screen.get(), QPoint(0, 0));
        const int middle = bar->height() / 2;
        const QColor handle = shot.pixelColor(origin + QPoint(8, middle));
        const QColor groove = shot.pixelColor(origin + QPoint(bar->width() - 4, middle));
        // Two pixels above the bar, at the same distance from its right end as the groove sample:
        // the desk's own colour beside the bar.
        const QColor behind = shot.pixelColor(origin + QPoint(bar->width() - 4, -2));
        const QColor wanted = QColor::fromRgba(dark ? palette::kDark.inputBorder : palette::kLight.outline);
        // The sum of the differences in red, green and blue, from 0 to 765. The limits below leave
        // room for softened edges but not for another colour.
        const auto gap = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        EXPECT_LT(gap(handle, wanted), 30) << handle.name().toStdString();
        EXPECT_LT(gap(groove, behind), 12) << groove.name().toStdString() << " over " << behind.name().toStdString();
        // The chips still end above the bar.
        for (QPushButton *chip : row->findChildren<QPushButton *>())
            EXPECT_LE(chip->mapTo(row, QPoint(0, chip->height())).y(), bar->mapTo(row, QPoint(0, 0)).y());
    }
}

// The buttons of the summary card and of an invoice card wear the theme's looks (the
// outline, the chip for the party strip), not the style's bare frame, and keep their
// text clear of their sides.
class InvoiceCardButtonsTest : public InvoiceListScreenTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(InvoiceCardButtonsTest, WearTheThemesLooksWithTheirTextClearOfTheSides)
{
    const bool dark = GetParam();
    const ScopedAppTheme theme(dark);
    open({ 1280, 900 });
    typeSearch(QStringLiteral("green"));
    ASSERT_NE(summary(), nullptr);
    QTRY_VERIFY(tab()->cardList()->cardAt(0) != nullptr);
    QTest::qWait(20);
    const palette::Colours &c = palette::colours(dark);
    QList<QPushButton *> buttons = summary()->findChildren<QPushButton *>();
    buttons += tab()->cardList()->cardAt(0)->findChildren<QPushButton *>();
    int checked = 0;
    for (QPushButton *button : std::as_const(buttons)) {
        if (!button->isVisible())
            continue;
        SCOPED_TRACE(button->objectName().toStdString() + " " + button->text().toStdString());
        // Three cases of outline: a checked party chip has the accent colour, an unchecked one the
        // input border, and the other buttons the accent border.
        const bool chip = button->objectName() == QLatin1String("partyChip");
        QRgb edge = c.accentBorder;
        if (chip)
            edge = button->isChecked() ? palette::brand::kAccent : c.inputBorder;
        const QImage shot = button->grab().toImage();
        // The middle of the topmost row of pixels, where the outline runs straight, away from the
        // rounded corners.
        const QColor top = shot.pixelColor(shot.width() / 2, 0);
        const QColor expected = QColor::fromRgba(edge);
        const int distance = std::abs(top.red() - expected.red()) + std::abs(top.green() - expected.green())
            + std::abs(top.blue() - expected.blue());
        EXPECT_LT(distance, 40) << top.name().toStdString() << " for " << expected.name().toStdString();
        // A chip's round ends pass through the columns the ink check reads: its text is
        // measured against its width instead.
        if (chip)
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 16);
        else
            EXPECT_FALSE(inkTouchesSides(button));
        EXPECT_GE(button->width(), button->sizeHint().width());
        ++checked;
    }
    // Two party chips, the chat, statement, new bill and sort buttons; the card's
    // Receive Pay, View, Print Bill, Edit / Return, WhatsApp and more.
    EXPECT_EQ(checked, 12);
}

INSTANTIATE_TEST_SUITE_P(Themes, InvoiceCardButtonsTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &theme) { return std::string(theme.param ? "Dark" : "Light"); });

// Amounts with paise read to the paisa on the cards: the total, and the due beside a
// part payment.
TEST_F(InvoiceListScreenTest, ScreenshotsOfCardsWithPaise)
{
    // Amounts with paise are set on g1 and h1 before the desk opens: 4200.40 less 1000.15 leaves
    // 3200.25 due, and h1 is paid to the last paisa.
    book->invoices[0].totalAmount = 4200.40;
    book->invoices[0].paidAmount = 1000.15;
    book->invoices[0].remainingAmount = 3200.25;
    book->invoices[1].totalAmount = 1850.05;
    book->invoices[1].paidAmount = 1850.05;
    book->invoices[1].remainingAmount = 0;
    open({ 1280, 900 });
    QTRY_VERIFY(tab()->cardList()->cardAt(1) != nullptr);
    const auto text = [](InvoiceCard *card, const char *name) {
        auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    };
    InvoiceCard *first = tab()->cardList()->cardAt(0);
    EXPECT_EQ(text(first, "amountLabel"), q("₹4,200.40"));
    EXPECT_EQ(text(first, "dueLabel"), q("Due: ₹3,200.25"));
    InvoiceCard *second = tab()->cardList()->cardAt(1);
    EXPECT_EQ(text(second, "amountLabel"), q("₹1,850.05"));
    EXPECT_EQ(second->findChild<QLabel *>(QStringLiteral("dueLabel")), nullptr) << "settled to the paisa";
    EXPECT_TRUE(clippedTexts(first).isEmpty()) << clippedTexts(first).join(QLatin1Char(';')).toStdString();
    saveScreenshot(screen.get(), QStringLiteral("invoice_desk_paise"));
}

} // namespace
