// Screenshots of the screens (make screenshots), for tests that link the UI layer.
#pragma once

#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QPalette>

class QWidget;

namespace tarvello::test {

// Renders `widget` in the light and in the dark theme (as the application dresses its
// screens: palette, shipped font and component style sheet) to
// <TARVELLO_SCREENSHOT_DIR>/<name>_light.png and <name>_dark.png when that variable is set
// (make screenshots), then puts the look it had back; does nothing otherwise. Every
// screen's GUI test calls it once the screen shows its main state.
void saveScreenshot(QWidget *widget, const QString &name);
// One render of `widget` as it is, to <name>.png: for a widget that themes itself.
void saveScreenshotAsShown(QWidget *widget, const QString &name);

// Dresses the application in the light or the dark theme while it lives, as the root view
// does when the user switches; the look it had comes back after.
class ScopedAppTheme
{
public:
    explicit ScopedAppTheme(bool dark);
    ~ScopedAppTheme();
    ScopedAppTheme(const ScopedAppTheme &) = delete;
    ScopedAppTheme &operator=(const ScopedAppTheme &) = delete;

    // Switches to the other theme, as a user's switch with the screen shown.
    void use(bool dark);

private:
    QPalette _palette;
    QFont _font;
    QString _styleSheet;
};

} // namespace tarvello::test
