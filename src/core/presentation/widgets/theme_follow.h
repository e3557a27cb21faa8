// Widgets that choose colours for one theme when they are built dress again when the
// application switches between light and dark while they are shown.
#pragma once

class QEvent;

namespace tarvello {

// True when `event` tells a widget that the application's theme crossed from light to
// dark or back since `dark` was taken; `dark` is then updated.
bool themeFlipped(const QEvent *event, bool &dark);

} // namespace tarvello
