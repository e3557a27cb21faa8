// The pieces the business profile page is built of.
#include "features/profile/presentation/widgets/profile_form_parts.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::profile_form {

// The face is made of labels in a layout on the button, which QPushButton's own hint knows nothing
// of: it measures the button's text and icon. The layout's hint is used instead, and the base hint
// until a layout is set.
QSize PillButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

// Parent layouts do not shrink a widget below its minimum hint, so returning the full size keeps
// the labels from being cut.
QSize PillButton::minimumSizeHint() const
{
    return sizeHint();
}

// One argument is enough: arg() replaces both places marked %1, so fill and border of a checked
// pill get the same blue.
QString pillStyle()
{
    return QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 14px; padding: 0; "
                          "background: transparent; } "
                          "QPushButton:checked { background: %1; border-color: %1; } "
                          "QPushButton:focus { border: 2px solid palette(highlight); }")
        .arg(palette::css(palette::accent::kBlue));
}

// The order of the arg() calls matters. The first fills %1 and %2 together, and each later call
// fills the lowest marker still left, so the radius lands in %3, the weight in %4 and the grey in
// %5.
QString filledStyle(QRgb colour)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                          "padding: 6px 18px; font-weight: %4; } "
                          "QPushButton:focus { border: 2px solid palette(highlight); } "
                          "QPushButton:disabled { background: %5; }")
        .arg(palette::css(colour), palette::css(palette::reports::kOnAccent))
        .arg(palette::radius::kButtonLight)
        .arg(palette::font::kBold)
        .arg(palette::css(palette::accent::kGrey));
}

// A button that Enter presses as well as Space, as every button of the page is.
QPushButton *button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(objectName);
    // A focused QPushButton answers Enter only when it is auto-default, which Qt turns on by
    // itself just for buttons inside a dialog.
    made->setAutoDefault(true);
    made->setMinimumHeight(38);
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

QFrame *card(QWidget *parent, const QString &objectName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // A dynamic property that style sheet selectors can match. It is set before the frame is first
    // shown, so the style needs no refresh.
    frame->setProperty("role", QStringLiteral("card"));
    // Giving the frame to the constructor installs the layout on it. cardHeader() depends on this
    // being a QVBoxLayout.
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);
    return frame;
}

// An icon tile, a title and a subtitle line at the top of a card.
void cardHeader(QFrame *target, const QString &icon, const QString &title, const QString &subtitle)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(palette::spacing::kMedium);
    auto *tile = new QLabel(icon, target);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(38, 38);
    tile->setProperty("role", QStringLiteral("accentTile"));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(target);
    // By default QLabel guesses whether a text is rich text; plain format shows a title with angle
    // brackets as typed.
    heading->setTextFormat(Qt::PlainText);
    heading->setText(title);
    heading->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kBody + 3).arg(palette::font::kBold));
    texts->addWidget(heading);
    auto *line = new QLabel(target);
    line->setTextFormat(Qt::PlainText);
    line->setText(subtitle);
    line->setWordWrap(true);
    line->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // The target must already have a QVBoxLayout, as card() gives it. Adding the row to it also
    // hands the row over to that layout.
    qobject_cast<QVBoxLayout *>(target->layout())->addLayout(row);
}

// A label above a field (a red " *" when required) and, when given, a message under it.
QWidget *labelled(const QString &label, bool required, QWidget *field, QWidget *parent, QWidget *below)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kTight + 2);
    auto *caption = new QLabel(box);
    // The coloured star needs rich text, so the label itself is escaped first; otherwise an
    // ampersand or angle bracket in it would be read as markup.
    caption->setTextFormat(Qt::RichText);
    caption->setText(label.toHtmlEscaped()
        + (required ? QStringLiteral("<span style=\"color:%1\"> *</span>").arg(palette::css(palette::state::kError))
                    : QString()));
    caption->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(caption);
    // A field from lineField() or textField() has no parent yet; from here on the box owns it and
    // deletes it.
    field->setParent(box);
    layout->addWidget(field);
    if (below) {
        below->setParent(box);
        layout->addWidget(below);
    }
    return box;
}

QLineEdit *lineField(const QString &objectName, const QString &hint, const QString &icon)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    styleInput(field, hint, icon);
    return field;
}

QPlainTextEdit *textField(const QString &objectName, const QString &hint, int lines)
{
    auto *field = new QPlainTextEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setTabChangesFocus(true);
    // Text height plus 30 px for frame and margins: 3 lines at a line spacing of 18 px give 84 px.
    // Longer text scrolls.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + 30);
    return field;
}

// Upper-cases a field as it is typed, keeping the cursor where it was.
void typeInCapitals(QLineEdit *field)
{
    // textEdited reports typing but not setText(), so the setText() below does not call this
    // again. With the field as context, the connection ends when the field is destroyed.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const QString upper = text.toUpper();
        // Leaving text that is already in capitals alone matters, because setText() clears the
        // undo history and the selection.
        if (upper == text)
            return;
        // Read before setText(), which moves the cursor to the end; without this, typing in the
        // middle of a word would jump.
        const int cursor = field->cursorPosition();
        field->setText(upper);
        field->setCursorPosition(cursor);
    });
}

} // namespace tarvello::profile_form
