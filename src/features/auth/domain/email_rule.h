// The e-mail address rule of the sign-in, sign-up and onboarding forms.
#pragma once

#include <QtCore/QString>

namespace tarvello::email_rule {

// True when `text`, trimmed, looks like a mail address: a local part of ASCII letters,
// digits, '_', '.', '+' or '-', an '@', one or more dot-separated labels and a final
// label of at least two characters.
bool isValid(const QString &text);

// An address as accounts are keyed by it: trimmed and lower-cased.
inline QString normalised(const QString &email)
{
    return email.trimmed().toLower();
}

} // namespace tarvello::email_rule
