// A form that validates only when asked.
#include "core/presentation/widgets/validated_form.h"

#include <QtCore/QPointer>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>

namespace tarvello {

QLabel *ValidatedForm::add(QLineEdit *field, Rule rule)
{
    auto *message = new QLabel(field->parentWidget());
    QString name = field->objectName();
    name.replace(QStringLiteral("LineEdit"), QStringLiteral("ErrorLabel"));
    message->setObjectName(name);
    message->setProperty("role", QStringLiteral("fieldError"));
    message->setStyleSheet(QStringLiteral("font-size: 12px;"));
    message->setWordWrap(true);
    message->hide();
    // A shown message follows the field's text: it goes once the text passes, and says
    // what is wrong now when the text changes to another fault. A hidden one waits for
    // validate(), so nothing nags while the user is still typing.
    QObject::connect(field, &QLineEdit::textChanged, message, [message, rule](const QString &text) {
        if (message->isHidden())
            return;
        const QString error = rule(text);
        message->setText(error);
        message->setVisible(!error.isEmpty());
    });
    _entries.push_back({ field, message, std::move(rule) });
    return message;
}

bool ValidatedForm::validate()
{
    QLineEdit *firstFailing = nullptr;
    for (const Entry &entry : _entries) {
        const QString error = entry.rule(entry.field->text());
        entry.message->setText(error);
        entry.message->setVisible(!error.isEmpty());
        if (!error.isEmpty() && !firstFailing)
            firstFailing = entry.field;
    }
    if (firstFailing)
        firstFailing->setFocus();
    return !firstFailing;
}

void ValidatedForm::clearMessages()
{
    for (const Entry &entry : _entries) {
        entry.message->clear();
        entry.message->hide();
    }
}

namespace {

// Draws its glyph at the size asked, in the owner's current text colour unless a fixed
// colour was given: an icon of a field stays as legible as the field's text in either theme.
class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(QString glyph, const QWidget *owner, QColor colour)
        : _glyph(std::move(glyph))
        , _owner(owner)
        , _colour(colour)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor pen = _colour;
        if (!pen.isValid()) {
            pen = _owner ? _owner->palette().color(QPalette::Text) : QColor(Qt::black);
            pen.setAlphaF(0.8);
        }
        if (mode == QIcon::Disabled)
            pen.setAlphaF(pen.alphaF() * 0.5);
        QFont font = painter->font();
        font.setPixelSize(qMax(1, rect.height() * 4 / 5));
        painter->save();
        painter->setFont(font);
        painter->setPen(pen);
        painter->drawText(rect, Qt::AlignCenter, _glyph);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        return image;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(_glyph, _owner, _colour); }

private:
    QString _glyph;
    QPointer<const QWidget> _owner;
    QColor _colour;
};

} // namespace

QString escapeAmpersands(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("caption"));
    label->setStyleSheet(QStringLiteral("font-size: 13px;"));
    return label;
}

void styleInput(QLineEdit *field, const QString &hint, const QString &icon)
{
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    field->setProperty("role", QStringLiteral("formField"));
    if (!icon.isEmpty())
        field->addAction(textIcon(icon, field), QLineEdit::LeadingPosition);
}

void setRole(QWidget *widget, const QString &role, bool force)
{
    const QVariant value = role.isEmpty() ? QVariant() : QVariant(role);
    if (!force && widget->property("role") == value)
        return;
    widget->setProperty("role", value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QIcon textIcon(const QString &glyph, const QWidget *owner, const QColor &colour)
{
    return QIcon(new GlyphIconEngine(glyph, owner, colour));
}

} // namespace tarvello
