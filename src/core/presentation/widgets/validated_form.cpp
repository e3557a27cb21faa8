// A form that validates only when asked.
#include "core/presentation/widgets/validated_form.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tarvello {

QLabel *ValidatedForm::add(QLineEdit *field, Rule rule)
{
    auto *message = new QLabel(field->parentWidget());
    QString name = field->objectName();
    name.replace(QStringLiteral("LineEdit"), QStringLiteral("ErrorLabel"));
    message->setObjectName(name);
    message->setStyleSheet(QStringLiteral("color: #DC2626; font-size: 12px;"));
    message->hide();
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

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600; color: #334155; font-size: 13px;"));
    return label;
}

void styleInput(QLineEdit *field, const QString &hint, const QString &icon)
{
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 10px;"
                       " padding: 0 10px; color: #0F172A; }"
                       "QLineEdit:focus { border: 2px solid #4F46E5; }"));
    if (!icon.isEmpty())
        field->addAction(textIcon(icon), QLineEdit::LeadingPosition);
}

QIcon textIcon(const QString &glyph, const QColor &colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(pixmap);
}

} // namespace tarvello
