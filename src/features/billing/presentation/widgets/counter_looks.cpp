// The counter's button looks.
#include "features/billing/presentation/widgets/counter_looks.h"

#include "core/theme/palette.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QTabBar>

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

void rowOutline(QAbstractButton *button)
{
    dress(button, QStringLiteral("outline"), palette::spacing::kTight);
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

void segmentTabs(QTabBar *tabs, bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    const QString sheet = QStringLiteral("QTabBar::tab { background: %1; color: %2; border: none;"
                                         " border-radius: %7px; padding: %3px %4px; font-weight: 500; }"
                                         "QTabBar::tab:selected { background: %5; color: %6;"
                                         " font-weight: 700; }")
                              .arg(palette::css(c.chipFill), palette::css(c.bodyText))
                              .arg(palette::spacing::kSmall)
                              .arg(palette::spacing::kLarge)
                              .arg(palette::css(c.chipOn), palette::css(c.accentText))
                              .arg(palette::radius::kSmall);
    tabs->setDrawBase(false);
    if (tabs->styleSheet() != sheet)
        tabs->setStyleSheet(sheet);
}

} // namespace tarvello::counter_looks
