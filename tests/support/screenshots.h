// Screenshots of the screens (make screenshots), for tests that link the UI layer.
#pragma once

#include <QtCore/QString>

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

} // namespace tarvello::test
