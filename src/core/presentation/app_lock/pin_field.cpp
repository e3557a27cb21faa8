// The PIN field.
#include "core/presentation/app_lock/pin_field.h"

#include "core/services/security/app_lock_service.h"

#include <QtGui/QRegularExpressionValidator>

namespace tarvello {

PinField::PinField(const QString &placeholder, bool masked, QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setMaxLength(6);
    if (masked)
        setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Anything but a digit is dropped as it is typed.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
}

bool isPinText(const QString &text)
{
    return AppLockService::isValidPin(text.trimmed());
}

} // namespace tarvello
