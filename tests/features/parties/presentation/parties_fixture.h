// The pieces the party screen tests share: books in memory, the party and sales holders
// over them, a signed-in session and a window to show screens in.
#pragma once

#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/services/auth_session.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "support/screenshots.h"
#include "support/signed_in_session.h"
#include "support/test_support.h"

#include "../fake_parties_repository.h"

#include <QtCore/QMutex>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <nlohmann/json.hpp>

namespace tarvello::test {

// Invoice storage kept in a vector: a read hands back whatever the test put in `rows`, and the
// writes are accepted and dropped, so an insert or a cancel does not show up in a later
// getInvoices.
class MemoryInvoices final : public InvoiceRepository
{
public:
    std::vector<JsonMap> getInvoices() override
    {
        // Tests assign `rows` directly, without this lock, so the list has to be filled before a
        // load begins.
        QMutexLocker lock(&mutex);
        return rows;
    }
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &) override { return {}; }
    void insertInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void updateInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void cancelInvoice(const QString &) override { }
    void updateInvoiceStatus(const QString &, const QString &) override { }
    void deleteInvoice(const QString &) override { }

    QMutex mutex;
    std::vector<JsonMap> rows;
};

// A launcher that refuses every link.
class RefusingUrlLauncher final : public UrlLauncher
{
public:
    bool launch(const QUrl &) override { return false; }
};

inline JsonMap contactRow(const char *id, const char *name, const char *type = "customer")
{
    return JsonMap { { "id", id }, { "user_id", "local_default_user" }, { "name", name }, { "type", type },
        { "opening_reridar", 0.0 }, { "opening_reridar_type", "dr" }, { "created_at", "2026-01-05T10:00:00.000" } };
}

// Nothing is derived here: `remaining` is stored as given, so the caller keeps the three amounts
// in step. `date` also becomes created_at.
inline JsonMap invoiceRow(const char *id, const char *number, const char *contactId, const char *status, double total,
    double paid, double remaining, const char *date = "2026-03-10T11:00:00.000")
{
    return JsonMap { { "id", id }, { "invoice_number", number }, { "contact_id", contactId }, { "status", status },
        { "total_amount", total }, { "paid_amount", paid }, { "remaining_amount", remaining }, { "date", date },
        { "created_at", date } };
}

class PartiesScreenTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        // A set time, 1 April 2026 at 10:00, later than the default dates in contactRow and
        // invoiceRow, so code that asks this clock does not depend on the day the tests run.
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0))));
        contacts = std::make_unique<ContactBloc>(books);
        invoices = std::make_unique<InvoiceBloc>(sales);
    }
    void TearDown() override
    {
        // The window goes first because its screens may hold raw pointers to the two holders; the
        // session is dropped only after both holders are gone.
        window.reset();
        contacts.reset();
        invoices.reset();
        AuthSession::setInstance(nullptr);
        PlatformTest::TearDown();
    }
    // Shows `screen` in a window of `width` × 800 and waits until it is exposed.
    void show(QWidget *screen, int width = 1100)
    {
        // Takes ownership of `screen` and deletes the one shown before, so pointers into an
        // earlier screen are dead after a second call.
        window.reset(screen);
        screen->resize(width, 800);
        screen->show();
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    }
    void loadContacts()
    {
        contacts->add(LoadContacts {});
        QTRY_VERIFY(contacts->loaded());
    }
    void loadInvoices()
    {
        invoices->add(LoadInvoices {});
        QTRY_VERIFY(invoices->loaded());
    }
    // Null both when no modal dialog is open and when the open one is of another type, so the same
    // call can wait for a dialog to appear or to go.
    template<typename T> static T *modal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }
    // Focuses `widget` and presses `key` on it, as the keyboard does.
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }

    std::shared_ptr<FakePartiesRepository> books = std::make_shared<FakePartiesRepository>();
    std::shared_ptr<MemoryInvoices> sales = std::make_shared<MemoryInvoices>();
    std::unique_ptr<ContactBloc> contacts;
    std::unique_ptr<InvoiceBloc> invoices;
    // Declared last, so that it is destroyed before the holders even if TearDown did not reset it.
    std::unique_ptr<QWidget> window;
};

} // namespace tarvello::test
