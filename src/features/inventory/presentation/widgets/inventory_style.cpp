// The look shared by the inventory screens.
#include "features/inventory/presentation/widgets/inventory_style.h"

#include "core/theme/palette.h"

#include <QtCore/QLocale>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

#include <cmath>

namespace tarvello::inventory_style {

// Turns tones into colours and style-sheet strings, and does the widget housekeeping for screens
// whose lists are rebuilt while shown. A tone becomes a colour in toneColour, pillStyle makes a
// sheet from that colour, and pill puts the sheet on a label, so a label restyled later through
// pillStyle matches a new one. clearLayout empties a layout tree through discard, and showLaidOut
// walks the same kind of tree to show what was put in afterwards. No state is kept here between
// calls.
QColor toneColour(PillTone tone)
{
    using namespace palette;
    switch (tone) {
    case PillTone::neutral:
        return QColor::fromRgba(accent::kGrey);
    case PillTone::muted:
        return QColor::fromRgba(accent::kGrey);
    case PillTone::green:
        return QColor::fromRgba(state::kSuccess);
    case PillTone::orange:
        return QColor::fromRgba(accent::kOrange);
    case PillTone::amber:
        return QColor::fromRgba(accent::kAmber);
    case PillTone::red:
        return QColor::fromRgba(state::kError);
    case PillTone::blue:
        return QColor::fromRgba(accent::kBlue);
    }
    return QColor::fromRgba(accent::kGrey);
}

QString pillStyle(PillTone tone)
{
    QColor tint = toneColour(tone);
    const QColor ink = tint;
    // The ink was copied first, so the text stays opaque while the background keeps 36/255, about
    // 14 %, of the same colour.
    tint.setAlpha(36);
    return QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 2px 8px; "
                          "font-size: %4px; font-weight: 600; }")
        .arg(palette::css(ink.rgba()), palette::css(tint.rgba()))
        .arg(palette::radius::kSmall)
        .arg(palette::font::kCaption);
}

QLabel *pill(const QString &text, PillTone tone, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setStyleSheet(pillStyle(tone));
    return label;
}

QString money(double amount, const QString &symbol)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Rounding comes before the sign test, so -0.4 prints as "₹0" without a minus, while -1249.6
    // gives "-₹1,250" with the sign ahead of the symbol.
    const double rounded = std::round(amount);
    const QString digits = locale.toString(std::abs(rounded), 'f', 0);
    return (rounded < 0 ? QStringLiteral("-") : QString()) + symbol + digits;
}

void discard(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    // Without a parent the widget is no longer found by findChildren on its old screen, although
    // it lives on until the event loop deletes it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout *layout)
{
    // takeAt hands the item over to this loop and moves the rest down, so index 0 is the next one
    // until null ends it.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (item->layout())
            clearLayout(item->layout());
        discard(item->widget());
        // For a nested layout the item is the layout itself, so it may go only after the recursive
        // call has emptied it; deleting a widget's item leaves the widget to discard.
        delete item;
    }
}

void showLaidOut(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->layout())
            showLaidOut(item->layout());
        QWidget *widget = item->widget();
        // isHidden is also true for a new widget that was never shown; the attribute tells that
        // case from one hidden by an explicit call, which stays hidden.
        if (widget && !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            widget->show();
    }
}

QString cardStyle(bool dark, const QString &selector, const QColor &border)
{
    Q_UNUSED(dark);
    // Palette roles, so a card follows the theme it is shown in (also after a switch).
    const QString edge = border.isValid() ? palette::css(border.rgba()) : QStringLiteral("palette(mid)");
    return QStringLiteral("%1 { background: palette(button); border: 1px solid %2; border-radius: %3px; }"
                          "%1:focus { border: 2px solid palette(highlight); }")
        .arg(selector, edge)
        .arg(palette::radius::kCard);
}

} // namespace tarvello::inventory_style
