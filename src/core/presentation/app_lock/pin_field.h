// A masked field that takes at most six decimal digits, as every PIN field does.
#pragma once

#include <QtWidgets/QLineEdit>

namespace tarvello {

class PinField final : public QLineEdit
{
    Q_OBJECT

public:
    // `masked` hides the digits; the lock screen's own entry is shown as dots instead.
    explicit PinField(const QString &placeholder, bool masked = true, QWidget *parent = nullptr);
};

// True for 4 to 6 decimal digits (after trimming), the rule every PIN form applies.
bool isPinText(const QString &text);

} // namespace tarvello
