// The pieces of small dialogs.
#include "core/presentation/widgets/dialog_parts.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tarvello {

// Builds ready-styled widgets for small dialogs and leaves their placing to the caller. The card
// is made without a parent, so it belongs to the caller until it is given one; the other pieces
// belong to the parent passed in. Colours are read from the palette once, when a piece is built.
QFrame *dialogCard(const QString &objectName, bool dark, int width)
{
    const palette::Colours &c = palette::colours(dark);
    auto *card = new QFrame;
    card->setObjectName(objectName);
    card->setFixedWidth(width);
    // QLabel is itself a QFrame, so the frame rule is tied to the object name; without it the
    // labels inside would get a border and background too.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; } "
                                       "QLabel { color: %5; }")
                            .arg(objectName, palette::css(c.formPanel), palette::css(c.cardBorder))
                            .arg(palette::radius::kCard)
                            .arg(palette::css(c.mainText)));
    return card;
}

QLabel *dialogHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("dialogHeadingLabel"));
    label->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    return label;
}

QLabel *dialogErrorLabel(const QString &objectName, bool dark, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::colours(dark).errorText)));
    // Explicitly hidden, so it takes no room in a layout until a caller shows it.
    label->hide();
    return label;
}

QLineEdit *decimalField(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    styleInput(field, hint, QString());
    // Only advises an on-screen keyboard; it does not check or filter what is typed.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

} // namespace tarvello
