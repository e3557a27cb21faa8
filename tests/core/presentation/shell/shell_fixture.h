// A signed-in shell in a window, driven by keyboard, with the clock under the test's hand.
#pragma once

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/placeholder_screen.h"
#include "core/services/auth_session.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/router_service.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::test {

// Stands in for the party record handed over as a route's extra.
struct Contact
{
    QString id;
};

} // namespace tarvello::test

// Lets a Contact travel inside a QVariant. The macro has to stand outside every namespace, which
// is why the namespace is closed and opened again around it.
Q_DECLARE_METATYPE(tarvello::test::Contact)

namespace tarvello::test {

// A session held in memory. Its flags are public, so a test can set the state directly; only
// logout() announces a change.
class FakeSession final : public AuthSession
{
public:
    bool isLoggedIn() const override { return loggedIn; }
    bool onboardingCompleted() const override { return onboarded; }
    QString userEmail() const override { return QStringLiteral("owner@shop.in"); }
    QString currentUserId() const override { return QStringLiteral("uid-1"); }
    QString cachedBusinessName() const override { return QStringLiteral("My Store"); }
    QString cachedUserName() const override { return QStringLiteral("User"); }
    void init() override { }
    void logout() override
    {
        // Both flags are cleared before the signal, because a listener may read them while it is
        // being emitted.
        loggedIn = false;
        onboarded = false;
        Q_EMIT changed();
    }

    bool loggedIn = true;
    bool onboarded = true;
};

// Base for tests of the whole shell. SetUp() prepares the shared services, but the router and the
// window stay null until the test calls start(), so the helpers below may be used only after that.
class ShellTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        session = std::make_shared<FakeSession>();
        AuthSession::setInstance(session);
        // Time stands at 10:00 and moves only when a test advances it.
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        platform::setClock(clock);
        KeyboardShortcutService::instance().resetForTesting();
        // Pages are placeholders naming their screen, whatever an earlier test registered.
        RouterService::clearRegisteredScreens();
    }
    void TearDown() override
    {
        // The window holds the router's view, so it goes first; the session is withdrawn only once
        // nothing in the shell can ask for it.
        window.reset();
        router.reset();
        AuthSession::setInstance(nullptr);
        KeyboardShortcutService::instance().resetForTesting();
        PlatformTest::TearDown();
    }

    // Builds the router and shows it in a window of the given width. The start location and the
    // add-item action are always replaced, while other fields of `deps`, such as searchSource, are
    // passed on as given.
    void start(int width = 1280, RouterService::Deps deps = {})
    {
        deps.initialLocation = QStringLiteral("/");
        // Counts the requests instead of opening a dialog.
        deps.openAddItemDialog = [this](QWidget *, std::function<void()>) { ++addItemDialogs; };
        router = std::make_unique<RouterService>(std::move(deps));
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the view gets the full width that the test asked for.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(width, 720);
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }

    QString location() const { return router->currentLocation(); }
    QString screenName() const
    {
        auto *page = qobject_cast<PlaceholderScreen *>(router->currentPage());
        return page ? page->screenName() : QString();
    }

    // Where a key press lands first: the focused widget, else the window.
    QWidget *keyTarget() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : window.get();
    }
    // Moves the clock 200 ms first, so two presses never carry the same time.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        clock->advanceMs(200);
        QTest::keyClick(keyTarget(), Qt::Key(key), mods);
    }
    // Types `text` with `gapMs` between keys, then the main Enter key.
    void scan(const QString &text, int gapMs)
    {
        // scan("123", 20) advances 80 ms in all: 20 before each of the three characters and 20
        // before Enter.
        for (const QChar c : text) {
            clock->advanceMs(gapMs);
            QTest::keyClick(keyTarget(), c.toLatin1());
        }
        clock->advanceMs(gapMs);
        QTest::keyClick(keyTarget(), Qt::Key_Return);
    }

    std::shared_ptr<FakeSession> session;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<RouterService> router;
    // Declared after the router and so destroyed before it, in the same order as in TearDown().
    std::unique_ptr<QWidget> window;
    int addItemDialogs = 0;
};

} // namespace tarvello::test
