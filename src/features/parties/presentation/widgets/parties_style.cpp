// The look the party screens share.
#include "features/parties/presentation/widgets/parties_style.h"

#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::parties_style {

// Builds the labels, frames and buttons of the party screens, each with its look in a style sheet
// of its own or in a "role" property that the theme matches. The functions keep no state: colours,
// radii and font sizes come from the palette or the arguments, and a widget is owned by the parent
// it is given. FocusRow, at the end, turns the keyboard and the left mouse button into one
// activated() signal, so a list has a single signal to connect.
QLabel *pill(const QString &text, QRgb colour, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    // The background is the text's own colour at alpha 36 of 255, about 14 %, so the panel behind
    // shows through.
    QColor tint = QColor::fromRgba(colour);
    tint.setAlpha(36);
    // The two-argument arg() fills %1 and %2 together and each single arg() then takes the lowest
    // number left, so the calls must keep this order.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 2px 8px; "
                                        "font-size: %4px; font-weight: 700; }")
                             .arg(palette::css(colour), palette::css(tint.rgba()))
                             .arg(palette::radius::kSmall)
                             .arg(palette::font::kCaption));
    return label;
}

QLabel *plainText(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    // Set before the text: by default a QLabel guesses whether a text is markup, and "<b>A</b>"
    // would lose its tags.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QLabel *tinted(const QString &text, QRgb colour, bool bold, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                             .arg(palette::css(colour))
                             .arg(bold ? palette::font::kBold : 400));
    return label;
}

QLabel *avatar(const QString &text, QRgb colour, int size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(size, size);
    QColor tint = QColor::fromRgba(colour);
    tint.setAlpha(48);
    // Half the side as radius turns the square into a circle: a size of 40 gives a radius of 20 px
    // and a letter of 20 px.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; font-weight: %4; "
                                        "font-size: %5px; }")
                             .arg(palette::css(colour), palette::css(tint.rgba()))
                             .arg(size / 2)
                             .arg(palette::font::kHeavy)
                             .arg(size / 2));
    return label;
}

QFrame *card(QWidget *parent, const QString &objectName)
{
    auto *frame = new QFrame(parent);
    if (!objectName.isEmpty())
        frame->setObjectName(objectName);
    // Qt matches property selectors when it polishes a widget, so the role is set here, before the
    // card is first shown.
    frame->setProperty("role", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kSmall);
    return frame;
}

QPushButton *filledButton(const QString &text, QRgb colour, QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(36);
    // The later rules override only what they name: focus adds a border, disabled swaps the
    // background, and the rest of the first rule still holds.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                                         "padding: 6px 16px; font-weight: %4; } QPushButton:focus { border: 2px solid "
                                         "palette(highlight); } QPushButton:disabled { background: %5; }")
                              .arg(palette::css(colour), palette::css(palette::reports::kOnAccent))
                              .arg(palette::radius::kButtonLight)
                              .arg(palette::font::kBold)
                              .arg(palette::css(palette::accent::kGrey)));
    return button;
}

namespace {

QPushButton *partyRoleButton(const QString &text, const char *role, QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // In a dialog, Enter in a text field can press an auto-default button; these buttons stay out
    // of that.
    button->setAutoDefault(false);
    // The colours come from the theme's role; only the padding is the party screens' own.
    button->setProperty("role", QLatin1String(role));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; }")
                              .arg(palette::spacing::kSmall)
                              .arg(palette::spacing::kMedium));
    return button;
}

} // namespace

QPushButton *outlineButton(const QString &text, QWidget *parent, const QString &objectName)
{
    return partyRoleButton(text, "outline", parent, objectName);
}

QPushButton *quietButton(const QString &text, QWidget *parent, const QString &objectName)
{
    return partyRoleButton(text, "quiet", parent, objectName);
}

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool isDark(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

} // namespace tarvello::parties_style

namespace tarvello {

FocusRow::FocusRow(QWidget *parent)
    : QFrame(parent)
{
    // Takes the focus by Tab as well as by click; without it the row would get no key presses.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty("role", QStringLiteral("card"));
    // A type selector writes the "::" of a class name as "--". Naming the type keeps the border
    // off the child widgets.
    setStyleSheet(QStringLiteral("tarvello--FocusRow:focus { border: 2px solid palette(highlight); }"));
}

void FocusRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT activated();
        event->accept();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent widget.
    QFrame::keyPressEvent(event);
}

// Acts on release and only inside the row, so a press can be called off by dragging away.
void FocusRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
    QFrame::mouseReleaseEvent(event);
}

} // namespace tarvello
