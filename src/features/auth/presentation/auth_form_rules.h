// Field rules of the sign-in, sign-up, password-reset and onboarding forms: each returns
// the message shown under its field, or an empty text when the input passes.
#pragma once

#include <QtCore/QString>

namespace tarvello::auth_forms {

QString signInEmailError(const QString &text);
QString signInPasswordError(const QString &text);
QString fullNameError(const QString &text);
QString signUpPasswordError(const QString &text);
QString resetEmailError(const QString &text);

QString ownerNameError(const QString &text);
QString businessNameError(const QString &text);
QString businessTypeError(const QString &text);
QString businessCategoryError(const QString &text);
QString pincodeError(const QString &text);
QString businessEmailError(const QString &text);

// True when `text`, trimmed, may receive a one-time code.
bool isUsableEmail(const QString &text);

} // namespace tarvello::auth_forms
