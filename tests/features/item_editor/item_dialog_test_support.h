// The item dialog's test fixture: a host window, the settings of a store type, and the
// keyboard helpers that find where keys go.
#pragma once

#include "features/item_editor/presentation/add_item_dialog.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/theme/app_theme.h"
#include "features/item_editor/presentation/item_save_backend.h"
#include "support/memory_settings_storage.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <memory>
#include <optional>

namespace tarvello::test {

// The visible dialog of type T, once it is on screen.
template<typename T> T *shown()
{
    T *found = nullptr;
    static_cast<void>(QTest::qWaitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<T *>(top); candidate && candidate->isVisible())
                found = candidate;
        return found != nullptr;
    }));
    if (found)
        static_cast<void>(QTest::qWaitForWindowExposed(found));
    return found;
}

// A widget of the page the dialog shows now (a page it replaced may wait for deletion).
template<typename T> T *child(QWidget *dialog, const QString &name)
{
    for (const char *page : { "itemFramePage", "itemChooserPage" })
        if (auto *shownPage = dialog->findChild<QWidget *>(QString::fromLatin1(page)))
            return shownPage->findChild<T *>(name);
    return dialog->findChild<T *>(name);
}

inline QString labelText(QWidget *scope, const QString &name)
{
    auto *label = child<QLabel>(scope, name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// The widget keys go to: the focus widget of the topmost visible dialog (an X server or
// offscreen platform without a window manager may leave no window active).
inline bool opensOver(const QObject *below, const QObject *dialog)
{
    for (const QObject *owner = dialog->parent(); owner; owner = owner->parent())
        if (owner == below)
            return true;
    return false;
}

inline QWidget *keyTarget()
{
    QWidget *top = nullptr;
    for (QWidget *candidate : QApplication::topLevelWidgets())
        if (qobject_cast<OverlayDialog *>(candidate) && candidate->isVisible() && (!top || opensOver(top, candidate)))
            top = candidate;
    if (top && top->focusWidget())
        return top->focusWidget();
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return top ? top : QApplication::activeWindow();
}

inline void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    ASSERT_NE(target, nullptr) << "no widget to type into";
    QTest::keyClick(target, Qt::Key(key), mods);
}

inline void type(const QString &text)
{
    QWidget *target = keyTarget();
    ASSERT_NE(target, nullptr) << "no widget to type into";
    QTest::keyClicks(target, text);
}

// The widget that holds the keyboard focus, as keyTarget() finds it.
inline QWidget *focused()
{
    return keyTarget();
}

class AddItemDialogTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        storage = std::make_shared<MemorySettingsStorage>();
    }
    void TearDown() override
    {
        // The dialogs are children of the host's window and go with it.
        host.reset();
        settings.reset();
        backend.reset();
        PlatformTest::TearDown();
    }

    void startSettings(const QString &businessType)
    {
        storage->rows.insert(QStringLiteral("businessType"), businessType);
        settings = std::make_unique<SettingsBloc>(storage);
        QSignalSpy idle(settings.get(), &SettingsBloc::idle);
        settings->add(LoadSettings {});
        QTRY_VERIFY(idle.count() >= 1);
    }

    void showHost(int width, int height = 820, bool dark = false)
    {
        host = std::make_unique<QWidget>();
        host->setPalette(dark ? AppTheme::darkTheme().palette() : AppTheme::lightTheme().palette());
        host->resize(width, height);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
    }

    AddItemDialog *open(AddItemMode mode = AddItemMode::select, std::optional<Product> product = std::nullopt)
    {
        AddItemDialog::Deps deps;
        deps.settings = settings.get();
        deps.openRestock = [this](QWidget *, const Product &item) { restocked.append(item.id); };
        deps.submitManual = [this](AddItemDialog &, bool addAnother) { submitted.append(addAnother); };
        deps.backend = backend;
        deps.previewBarcode = [this](QWidget *, const QString &code, const QString &currencySymbol,
                                  std::optional<double> price, const QString &productName) {
            previews.append({ code, currencySymbol, price, productName });
        };
        AddItemDialog::show(host.get(), std::move(deps), mode, std::move(product), [this] { ++closed; });
        return shown<AddItemDialog>();
    }

    // The product holder's loaded list as the dialog reads it; nothing means not loaded.
    void loadProducts(std::optional<QList<Product>> products)
    {
        if (!backend)
            backend = std::make_shared<ItemSaveBackend>();
        backend->loadedProducts = [products] { return products; };
    }

    struct Preview
    {
        QString code;
        QString currencySymbol;
        std::optional<double> price;
        QString productName;
    };

    std::shared_ptr<MemorySettingsStorage> storage;
    std::unique_ptr<SettingsBloc> settings;
    std::unique_ptr<QWidget> host;
    std::shared_ptr<ItemSaveBackend> backend;
    QList<Preview> previews;
    QStringList restocked;
    QList<bool> submitted;
    int closed = 0;
};

inline Product riceProduct()
{
    Product product;
    product.id = QStringLiteral("p-rice");
    product.name = QStringLiteral("Basmati Rice 5kg");
    product.category = QStringLiteral("Grains & Pulses");
    product.sellingPrice = 120.0;
    product.purchasePrice = 98.5;
    product.mrp = 130;
    product.currentStock = 0;
    product.minStock = 0;
    product.batchNumber = QStringLiteral("RB-2026-11");
    product.brand = QStringLiteral("India Gate");
    return product;
}

} // namespace tarvello::test
