// The e-mail address rule of the sign-in, sign-up and onboarding forms.
#include "features/auth/domain/email_rule.h"

#include <QtCore/QRegularExpression>

namespace tarvello::email_rule {

bool isValid(const QString &text)
{
    // Without Unicode properties \w is the ASCII word class. Top-level domains longer
    // than four letters (".online", ".museum") are real, so the last label has no cap.
    static const QRegularExpression pattern(QStringLiteral(R"(^[\w.+-]+@([\w-]+\.)+[\w-]{2,}$)"));
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace tarvello::email_rule
