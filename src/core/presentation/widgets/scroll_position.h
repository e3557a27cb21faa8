// Keeps a list's place while its rows are made anew after a reload.
#pragma once

class QScrollBar;

namespace tarvello {

// Sets `bar` to `value` now and once more after the rebuilt rows are laid out (their
// range is known only then). Does nothing for a list at its top.
void restoreScroll(QScrollBar *bar, int value);

} // namespace tarvello
