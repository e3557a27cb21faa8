// Where a key sits on the keyboard, read from the native scan code the platform gives
// with a key event: X keycodes on Linux (xcb, Wayland and the other xkb platforms),
// set-1 scan codes on Windows. Other platforms, and events made by the program itself,
// carry no position.
#pragma once

#include "features/billing/domain/counter_keys.h"

#include <QtCore/QtGlobal>

class QKeyEvent;

namespace tarvello {

enum class ScanCodeScheme { none, xkb, windows };

// The scheme of this build's platform.
ScanCodeScheme nativeScanCodeScheme();

// The counter key at `scanCode` under `scheme`, or none.
CounterKeyPosition counterKeyPosition(quint32 scanCode, ScanCodeScheme scheme);
CounterKeyPosition counterKeyPosition(const QKeyEvent &event);

} // namespace tarvello
