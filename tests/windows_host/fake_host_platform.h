// A host platform whose guard, theme and activation are set by the test.
#pragma once

#include "windows_host/host_platform.h"

#include <QtWidgets/QWidget>

namespace tarvello::host::test {

// Answers the host from public fields that a test sets, and keeps what the host does for the test
// to read: activations are counted, and the title bar choice lands in the window's "darkTitleBar"
// property.
class FakeHostPlatform final : public HostPlatform
{
public:
    bool guardFree = true;
    // Holds no value to play a setting that cannot be read.
    std::optional<bool> lightTheme = true;
    int activationRequests = 0;
    std::function<void(const QString &)> handler;

    bool acquireSingleInstance(const QString &) override { return guardFree; }
    bool activateRunningInstance(const QString &, const QString &) override
    {
        ++activationRequests;
        return true;
    }
    void setActivationHandler(std::function<void(const QString &)> h) override { handler = std::move(h); }
    std::optional<bool> appsUseLightTheme() override { return lightTheme; }
    void setDarkTitleBar(QWidget &window, bool dark) override { window.setProperty("darkTitleBar", dark); }
};

} // namespace tarvello::host::test
