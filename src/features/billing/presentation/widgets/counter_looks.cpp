// The counter's button looks.
#include "features/billing/presentation/widgets/counter_looks.h"

#include "core/theme/palette.h"

#include <QtWidgets/QAbstractButton>

namespace tarvello::counter_looks {

namespace {

// A role of the theme on a push or a tool button, with a padding of the counter's own
// (the roles' own padding is a form's, too tall for a toolbar row) and what else `extra`
// says.
void dress(QAbstractButton *button, const QString &role, int across, const QString &extra = {})
{
    // Called again on every drawing of the counter: only a change is set.
    if (button->property("role").toString() != role)
        button->setProperty("role", role);
    const QString type
        = button->inherits("QToolButton") ? QStringLiteral("QToolButton") : QStringLiteral("QPushButton");
    const QString sheet
        = type + QStringLiteral(" { padding: %1px %2px;%3 }").arg(palette::spacing::kTight).arg(across).arg(extra);
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}

// The primary role's 44 px height is a form's; here the text and padding decide it.
QString filledShape()
{
    return QStringLiteral(" min-height: 0; padding: %1px %2px;")
        .arg(palette::spacing::kSmall)
        .arg(palette::spacing::kLarge);
}

} // namespace

void outline(QAbstractButton *button)
{
    dress(button, QStringLiteral("outline"), palette::spacing::kSmall);
}

void primary(QAbstractButton *button)
{
    dress(button, QStringLiteral("primary"), palette::spacing::kLarge, filledShape());
}

void filled(QAbstractButton *button, QRgb fill, QRgb ink)
{
    dress(button, QStringLiteral("primary"), palette::spacing::kLarge,
        filledShape() + QStringLiteral(" background: %1; color: %2;").arg(palette::css(fill), palette::css(ink)));
}

void keyPill(QAbstractButton *button)
{
    dress(button, QStringLiteral("keyChip"), palette::spacing::kSmall);
}

void dangerText(QAbstractButton *button, bool dark)
{
    dress(button, QStringLiteral("link"), palette::spacing::kSmall,
        QStringLiteral(" color: %1;").arg(palette::css(palette::colours(dark).errorText)));
}

} // namespace tarvello::counter_looks
