// Field rules of the sign-in, sign-up, password-reset and onboarding forms.
#include "features/auth/presentation/auth_form_rules.h"

#include "features/auth/domain/email_rule.h"

namespace tarvello::auth_forms {

namespace {

// The blank test looks at a trimmed copy, so a field of spaces gets `blank` rather than `invalid`.
// Other text reaches the email rule as typed, with its outer spaces.
QString emailError(const QString &text, const QString &blank, const QString &invalid)
{
    if (text.trimmed().isEmpty())
        return blank;
    return email_rule::isValid(text) ? QString() : invalid;
}

// Spaces alone count as nothing entered; any other character passes.
QString requiredError(const QString &text, const QString &blank)
{
    return text.trimmed().isEmpty() ? blank : QString();
}

} // namespace

QString signInEmailError(const QString &text)
{
    return emailError(
        text, QStringLiteral("Please enter your email address"), QStringLiteral("Please enter a valid email address"));
}

QString signInPasswordError(const QString &text)
{
    // Not trimmed: a password of spaces is a password.
    return text.isEmpty() ? QStringLiteral("Please enter your password") : QString();
}

// Length is taken after trimming: " A " counts as 1 and fails, "Al" counts as 2 and passes.
QString fullNameError(const QString &text)
{
    return text.trimmed().size() < 2 ? QStringLiteral("Please enter your full name") : QString();
}

// Not trimmed, so spaces count towards the six. An empty field gets this same message, as 0 is
// below 6.
QString signUpPasswordError(const QString &text)
{
    return text.size() < 6 ? QStringLiteral("Password must be at least 6 characters") : QString();
}

QString resetEmailError(const QString &text)
{
    return emailError(
        text, QStringLiteral("Please enter your email"), QStringLiteral("Please enter a valid email address"));
}

QString ownerNameError(const QString &text)
{
    return requiredError(text, QStringLiteral("Please enter your name"));
}

QString businessNameError(const QString &text)
{
    return requiredError(text, QStringLiteral("Please enter your business name"));
}

QString businessTypeError(const QString &text)
{
    return requiredError(text, QStringLiteral("Please select your business type"));
}

QString businessCategoryError(const QString &text)
{
    return requiredError(text, QStringLiteral("Please select your business category"));
}

// Trimmed first, so " 560001 " has length 6 and passes. "56001" has length 5 and gets the length
// message, while a blank field gets the prompt to enter one.
QString pincodeError(const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return QStringLiteral("Please enter 6-digit postal pincode");
    return code.size() == 6 ? QString() : QStringLiteral("Pincode must be exactly 6 digits");
}

QString businessEmailError(const QString &text)
{
    return emailError(
        text, QStringLiteral("Please enter business email"), QStringLiteral("Please enter a valid email"));
}

// Gives a yes or no instead of a message, for callers that word their own, such as
// LoginScreen::handleSendLoginOtp.
bool isUsableEmail(const QString &text)
{
    return !text.trimmed().isEmpty() && email_rule::isValid(text);
}

} // namespace tarvello::auth_forms
