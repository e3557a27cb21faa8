// Six one-digit boxes for a verification code.
#include "features/auth/presentation/login/otp_code_boxes.h"

#include "core/presentation/widgets/validated_form.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>

namespace tarvello {

OtpCodeBoxes::OtpCodeBoxes(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int i = 0; i < kDigits; ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("digit%1LineEdit").arg(i));
        box->setAlignment(Qt::AlignCenter);
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        box->setMinimumSize(44, 52);
        QFont font = box->font();
        font.setBold(true);
        font.setPixelSize(22);
        box->setFont(font);
        // No length limit on the box itself: a pasted code arrives whole and is spread
        // over the boxes; every box keeps one digit.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &text) { onEdited(i, text); });
        _boxes[size_t(i)] = box;
        row->addWidget(box);
    }
    restyle();
}

QString OtpCodeBoxes::code() const
{
    QString joined;
    for (const QLineEdit *box : _boxes)
        joined += box->text();
    return joined;
}

void OtpCodeBoxes::clear()
{
    for (QLineEdit *box : _boxes)
        box->clear();
    restyle();
}

void OtpCodeBoxes::focusFirst()
{
    _boxes[0]->setFocus();
}

void OtpCodeBoxes::onEdited(int index, const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty()) {
        _boxes[size_t(index)]->clear();
        if (text.isEmpty() && index > 0)
            _boxes[size_t(index - 1)]->setFocus();
        restyle();
        return;
    }
    // One typed digit replaces the box's text; several (a paste, or a digit typed into a
    // filled box) fill this box and the ones after it.
    int last = index;
    const QString held = _held[size_t(index)];
    if (!held.isEmpty() && digits.size() == 2 && text.startsWith(held))
        digits = digits.right(1); // a digit typed behind the one already there replaces it
    for (int i = 0; i < digits.size() && index + i < kDigits; ++i) {
        _boxes[size_t(index + i)]->setText(QString(digits.at(i)));
        last = index + i;
    }
    restyle();
    if (last == kDigits - 1) {
        _boxes[size_t(last)]->clearFocus();
        Q_EMIT completed();
    } else {
        _boxes[size_t(last + 1)]->setFocus();
    }
}

void OtpCodeBoxes::restyle()
{
    for (int i = 0; i < kDigits; ++i) {
        QLineEdit *box = _boxes[size_t(i)];
        _held[size_t(i)] = box->text();
        // The theme's "codeBox" rule outlines a filled box in the accent.
        const bool filled = !box->text().isEmpty();
        if (box->property("filled").toBool() != filled || box->property("role").isNull()) {
            box->setProperty("filled", filled);
            setRole(box, QStringLiteral("codeBox"), true);
        }
    }
}

} // namespace tarvello
