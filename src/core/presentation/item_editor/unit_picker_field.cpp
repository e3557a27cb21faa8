// The unit field of an item form.
#include "core/presentation/item_editor/unit_picker_field.h"

#include "core/models/unit_definition.h"
#include "core/presentation/item_editor/unit_picker_dialog.h"
#include "core/theme/palette.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <functional>

namespace tarvello {

// The tappable box: ruler icon, unit text and a lock or up-and-down arrows at the end.
// It paints itself so that the text is cut with an ellipsis and the focus border can be
// 1.8 wide.
class UnitPickerBox final : public QWidget
{
public:
    explicit UnitPickerBox(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("unitPickerBox"));
        // Takes focus from Tab as well as from a click, which keyPressEvent() needs to receive
        // Enter and Space at all.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        // The width stretches with the form while the height stays at the 44 of sizeHint(), so a
        // long unit name cannot make the row taller.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }

    // Empty until the owner sets it. Both input handlers test it first and hand the event to
    // QWidget when there is nothing to call.
    std::function<void()> onActivate;
    QString text;
    QString shortText; // shown when `text` does not fit: the unit's name without its symbol
    bool dark = false;
    bool locked = false;
    // Focus alone does not bring up the teal ring: paintEvent() wants this flag and hasFocus()
    // together, so a click leaves the thin border unless the form has set the flag.
    bool navigated = false;

    QSize sizeHint() const override { return QSize(220, 44); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const palette::Colours &c = palette::colours(dark);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool ring = navigated && hasFocus();
        const qreal border = ring ? 1.8 : 1.0;
        QPainterPath shape;
        // A pen is centred on its path, so the box is drawn in by half the border on each side.
        // With the 1.8 ring that is 0.9, which puts the outer edge of the stroke on the widget's
        // edge instead of letting it be clipped.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        shape.addRoundedRect(box, palette::radius::kCard, palette::radius::kCard);
        painter.fillPath(shape, QColor::fromRgba(c.fieldFill));
        painter.setPen(QPen(QColor::fromRgba(ring ? palette::dialog_accent::kTeal : c.fieldBorder), border));
        painter.drawPath(shape);

        QFont iconFont = font();
        iconFont.setPixelSize(16);
        const QColor muted = QColor::fromRgba(c.secondaryText);
        painter.setFont(iconFont);
        painter.setPen(muted);
        painter.drawText(iconBox(), Qt::AlignCenter, QStringLiteral("📏"));
        painter.drawText(endBox(), Qt::AlignCenter, locked ? QStringLiteral("🔒") : QStringLiteral("⇅"));

        // The painter still holds the 16 pixel icon font here. The text must be drawn in the same
        // font that fittedText() measures with, or the cut would not match the room.
        painter.setFont(textFont());
        painter.setPen(QColor::fromRgba(locked ? c.secondaryText : c.mainText));
        painter.drawText(textBox(), Qt::AlignLeft | Qt::AlignVCenter, fittedText());
    }

public:
    // What the box draws at its width: the whole text, else the short one, else the whole
    // text cut with an ellipsis.
    QString fittedText() const
    {
        const QFontMetrics metrics(textFont());
        const int room = textBox().width();
        // elidedText() returns a text that fits unchanged, so this branch serves both a text that
        // fits and one with no short form to fall back on. When "Kilogram (kg)" is too wide the
        // short form "Kilogram" is tried below, and it is cut only if that is too wide as well.
        if (metrics.horizontalAdvance(text) <= room || shortText.isEmpty())
            return metrics.elidedText(text, Qt::ElideRight, room);
        return metrics.elidedText(shortText, Qt::ElideRight, room);
    }

private:
    QRect iconBox() const { return QRect(8, 0, 22, height()); }
    QRect endBox() const { return QRect(width() - 30, 0, 22, height()); }
    QRect textBox() const
    {
        // QRect::right() is the last pixel inside, so the icon box ends at 29 and the text starts
        // at 37. In a box 220 wide the end box starts at 190 and the text gets 190 - 29 - 12 = 149
        // pixels, up to 185, which leaves 4 free before the arrows.
        return QRect(iconBox().right() + 8, 0, endBox().left() - iconBox().right() - 12, height());
    }
    QFont textFont() const
    {
        QFont shown = font();
        shown.setPixelSize(palette::font::kBody + 1);
        return shown;
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The widget that took the press also gets the release when the pointer has left it, so
        // the position is tested: dragging off the box before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onActivate) {
            event->accept();
            onActivate();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            && event->modifiers() == Qt::NoModifier && onActivate) {
            event->accept();
            onActivate();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The ring depends on hasFocus(), so the box is repainted when focus comes and again when
        // it goes.
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
};

UnitPickerField::UnitPickerField(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("unitPickerField"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kTight + 2);
    _label = new QLabel;
    _label->setObjectName(QStringLiteral("unitFieldLabel"));
    _label->setTextFormat(Qt::PlainText);
    _label->hide();
    _box = new UnitPickerBox(this);
    // The box knows nothing of the picker. Clicks and keys both end in openPicker(), so the locked
    // and already-open checks there cover both.
    _box->onActivate = [this] { openPicker(); };
    _note = new QLabel;
    _note->setObjectName(QStringLiteral("unitFieldNoteLabel"));
    _note->setTextFormat(Qt::PlainText);
    _note->setWordWrap(true);
    _note->hide();
    layout->addWidget(_label);
    layout->addWidget(_box);
    layout->addWidget(_note);
    // A setFocus() on the field lands on the box, which is the part that handles keys and draws
    // the ring.
    setFocusProxy(_box);
    // Comes last because refresh() writes to both labels and the box, so all three must exist.
    refresh();
}

UnitPickerField::~UnitPickerField() = default;

QString UnitPickerField::displayText(const QString &value)
{
    if (const UnitDefinition *unit = UnitCatalog::find(value))
        return unit->name + QStringLiteral(" (") + unit->symbol + QLatin1Char(')');
    // Trimming is for the test alone: a value of blanks counts as no unit, while a custom text is
    // shown exactly as stored, outer spaces included.
    if (!value.trimmed().isEmpty())
        return value;
    return QStringLiteral("Choose a unit");
}

void UnitPickerField::setValue(const QString &value)
{
    // Emits nothing, so a unitChosen() handler can call it without starting a loop.
    _value = value;
    refresh();
}

void UnitPickerField::setLabel(const QString &label)
{
    _label->setText(label);
    _label->setVisible(!label.isEmpty());
}

void UnitPickerField::setNote(const QString &note)
{
    _note->setText(note);
    _note->setVisible(!note.isEmpty());
}

void UnitPickerField::setDark(bool dark)
{
    _dark = dark;
    refresh();
}

void UnitPickerField::setLocked(bool locked)
{
    // Locking leaves the focus policy alone, so a locked box can still be reached with Tab. What
    // stops the picker is the test in openPicker().
    _locked = locked;
    _box->setCursor(locked ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    refresh();
}

void UnitPickerField::setKeyboardNavigated(bool navigated)
{
    // The flag lives in the box and touches no text or colour set by refresh(), so a repaint is
    // enough.
    _box->navigated = navigated;
    _box->update();
}

QWidget *UnitPickerField::focusTarget() const
{
    return _box;
}

QString UnitPickerField::shownText() const
{
    return _box->text;
}

QString UnitPickerField::drawnText() const
{
    return _box->fittedText();
}

void UnitPickerField::refresh()
{
    const palette::Colours &c = palette::colours(_dark);
    _label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 600; background: transparent;")
                              .arg(palette::css(c.labelText))
                              .arg(palette::font::kBody));
    _note->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent;")
                             .arg(palette::css(c.secondaryText))
                             .arg(palette::font::kCaption - 1));
    _box->text = displayText(_value);
    // Looked up again because displayText() returns just the joined string. A custom text has no
    // catalogue entry and gets an empty short form, which makes fittedText() cut the full text.
    const UnitDefinition *unit = UnitCatalog::find(_value);
    _box->shortText = unit ? unit->name : QString();
    _box->dark = _dark;
    _box->locked = _locked;
    // The box paints its own text, so assistive tools cannot read it from a child label. They get
    // the caption as the name, or "Unit" when there is none, and the shown text as the
    // description.
    _box->setAccessibleName(_label->text().isEmpty() ? QStringLiteral("Unit") : _label->text());
    _box->setAccessibleDescription(_box->text);
    _box->update();
}

void UnitPickerField::openPicker()
{
    if (_locked || _open)
        return;
    // Stays set until the continuation below clears it, so a second click or key press while the
    // picker is up does not open another.
    _open = true;
    QPointer<UnitPickerField> self(this);
    // A synchronous continuation with a guard rather than one bound to this field: the
    // field may be gone before the picker answers (its window closed), and the answer
    // arrives on this thread anyway, once the picker is hidden.
    UnitPickerDialog::pick(this, _value, _suggestions, _dark)
        .then(QtFuture::Launch::Sync, [self](const std::optional<QString> &unit) {
            if (!self)
                return;
            // Cleared before the signal, and also when nothing was chosen, so the field can be
            // opened again, even from a unitChosen() handler.
            self->_open = false;
            // The signal is the last step. A handler may replace the form and delete this field,
            // so nothing of it may be touched afterwards.
            if (unit)
                Q_EMIT self->unitChosen(*unit);
        });
}

} // namespace tarvello
