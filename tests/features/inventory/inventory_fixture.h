// The pieces the inventory screen tests share: a catalogue in memory, the product store
// and settings holders over it, a signed-in session and a fixed clock.
#pragma once

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/auth_session.h"
#include "core/services/keyboard_shortcut_service.h"
#include "fake_product_repository.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/signed_in_session.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace tarvello::test {

// Builds the data and surroundings for inventory screen tests: product and batch rows with fixed
// dates, and a fixture that installs a session, a clock and a fake repository. SetUp leaves the
// settings and product holders unbuilt, so a test adds its rows first and then calls startHolders,
// which returns once both are idle. After that, show puts a widget on screen, and child and modal
// find the parts to drive. Rows added later reach the product holder only through reload.
inline Product makeProduct(const QString &id, const QString &name, double stock, double price = 100)
{
    Product p;
    p.id = id;
    p.name = name;
    p.currentStock = stock;
    p.sellingPrice = price;
    // The default price of 100 gives a cost of 80.
    p.purchasePrice = price * 0.8;
    p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    p.updatedAt = p.createdAt;
    return p;
}

// Goes through ProductBatch and toMap, so the row has the keys and formats the model itself
// writes. The id joins product and number, as in the fake's restock: p1 and L1 give "p1L1". A
// created text must be an ISO date, or the batch gets an invalid time.
inline JsonMap batchRow(const QString &productId, const QString &number, double quantity,
    const std::optional<QDate> &expiry = std::nullopt, const QString &supplier = {}, const QString &created = {})
{
    ProductBatch b;
    b.id = productId + number;
    b.productId = productId;
    b.batchNumber = number;
    b.quantity = quantity;
    if (expiry)
        b.expiryDate = QDateTime(*expiry, QTime(0, 0));
    if (!supplier.isEmpty())
        b.supplierName = supplier;
    b.createdAt
        = created.isEmpty() ? QDateTime(QDate(2026, 1, 1), QTime(9, 0)) : QDateTime::fromString(created, Qt::ISODate);
    return b.toMap();
}

class InventoryTest : public PlatformTest
{
protected:
    // The fixed date on which the clock starts, at 10:00. Expiry dates in tests should be set
    // relative to it, not to the real day.
    static QDate today() { return QDate(2026, 12, 14); }

    void SetUp() override
    {
        PlatformTest::SetUp();
        session = std::make_shared<SignedInSession>();
        AuthSession::setInstance(session);
        clock = std::make_shared<ManualClock>(QDateTime(today(), QTime(10, 0)));
        platform::setClock(clock);
        // The service is a single shared instance, so it is reset before and after each test to
        // keep shortcuts from carrying over.
        KeyboardShortcutService::instance().resetForTesting();
        repo = std::make_shared<FakeProductRepository>();
        storage = std::make_shared<MemorySettingsStorage>();
    }
    void TearDown() override
    {
        // Widgets go first, since they may still use the holders, and the holders go before the
        // session is taken away.
        window.reset();
        bloc.reset();
        settings.reset();
        AuthSession::setInstance(nullptr);
        KeyboardShortcutService::instance().resetForTesting();
        PlatformTest::TearDown();
    }
    // Writes to the fake directly, without its lock, its log or any change signal, so call it only
    // while no load is running.
    void add(const Product &product) { repo->rows.push_back(product.toMap()); }
    // Builds the holders and waits until both have loaded.
    void startHolders(const QString &businessType = QStringLiteral("Retail & Grocery"))
    {
        // Stored before the settings holder is built, so that its first load already finds the
        // business type.
        storage->rows.insert(QStringLiteral("businessType"), businessType);
        settings = std::make_unique<SettingsBloc>(storage);
        QSignalSpy settingsIdle(settings.get(), &SettingsBloc::idle);
        settings->add(LoadSettings {});
        QTRY_VERIFY(settingsIdle.count() >= 1);
        bloc = std::make_unique<ProductBloc>(repo);
        reload();
    }
    void reload()
    {
        // A new spy for each call, so signals from earlier loads are not counted. The bloc must
        // exist already.
        QSignalSpy idle(bloc.get(), &ProductBloc::idle);
        bloc->add(LoadProducts {});
        QTRY_VERIFY(idle.count() >= 1);
    }
    void show(QWidget *widget, int width = 1280, int height = 800)
    {
        widget->resize(width, height);
        widget->show();
        // Key events and focus checks in the tests depend on the window being active.
        QApplication::setActiveWindow(widget->window());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget->window()));
        QApplication::processEvents();
    }
    // Waits for a condition in a helper that returns a value (where QTRY_* cannot).
    static bool waitFor(const std::function<bool()> &condition, int ms = 5000)
    {
        // Events are processed during the wait, and a timeout returns false, so the caller has to
        // check the result.
        return QTest::qWaitFor(condition, ms);
    }
    template<typename T> T *child(QWidget *in, const QString &name) const
    {
        T *found = in->findChild<T *>(name);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing child is
        // reported and null is still returned.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Null when no modal is open or when the one on top is of another type, which lets tests poll
    // for a certain dialog.
    template<typename T> T *modal() const { return qobject_cast<T *>(QApplication::activeModalWidget()); }

    std::shared_ptr<SignedInSession> session;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<FakeProductRepository> repo;
    std::shared_ptr<MemorySettingsStorage> storage;
    std::unique_ptr<SettingsBloc> settings;
    std::unique_ptr<ProductBloc> bloc;
    std::unique_ptr<QWidget> window;
};

} // namespace tarvello::test
