// Shared pieces of the sign-in screen tests: a fixture with a fresh sign-in service wired
// to the loopback doubles, a manual clock, and helpers to read what the screens show.
#pragma once

#include "fake_outside_services.h"

#include "core/platform/clock.h"
#include "core/platform/preference_store.h"
#include "features/auth/data/auth_service.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtCore/QStringList>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <memory>

namespace tarvello::test {

class ScreenTest : public PlatformTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows `screen` as a window of the given size and gives it the keyboard focus.
    void present(QWidget *screen, int width = 1100, int height = 760);
    // The text of the floating message in `screen`'s window, or "" when none is shown.
    static QString messageText(QWidget *screen);
    static QColor messageColour(QWidget *screen);
    // The modal dialog now open, as T (nullptr when another or none is open).
    template<typename T> static T *modal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }
    // Scripts one failing reply of the backend with `error` as its message.
    void failNext(const std::string &path, const std::string &error, int status = 400);

    template<typename T> static T *child(QWidget *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no child named " << name;
        return found;
    }

    std::shared_ptr<MemoryPreferenceStore> preferences;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<FakeOutsideServices> services;
    std::unique_ptr<AuthService> auth;
    QStringList visited; // locations the screens went to
};

} // namespace tarvello::test
