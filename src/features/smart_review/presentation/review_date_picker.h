// A day chooser over a window, without blocking: the answer comes through the callback,
// never when the user cancels.
#pragma once

#include <QtCore/QDate>

#include <functional>

class QWidget;

namespace tarvello::smart_review {

// The chooser (object name "reviewDatePicker"); Enter picks the shown day, Escape cancels.
// Days outside [first, last] cannot be chosen; `initial` is clamped into them.
QWidget *pickDay(
    QWidget *over, const QString &title, QDate initial, QDate first, QDate last, std::function<void(QDate)> picked);

} // namespace tarvello::smart_review
