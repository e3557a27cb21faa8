// Keeps a list's place while its rows are made anew after a reload, and brings a
// widget into view.
#pragma once

class QScrollBar;
class QWidget;

namespace tarvello {

// Sets `bar` to `value` now and once more after the rebuilt rows are laid out (their
// range is known only then). Does nothing for a list at its top.
void restoreScroll(QScrollBar *bar, int value);

// Scrolls the pages that hold `widget` (nearest first) until it is in view, with
// `companion` (say the message under a field) too where both fit. Lays out what was
// just shown or hidden first, so a message that has only now appeared counts.
void bringIntoView(QWidget *widget, QWidget *companion = nullptr);

} // namespace tarvello
