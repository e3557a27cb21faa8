// The invoice desk's shared look.
#include "features/invoices/presentation/widgets/desk_style.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/invoices/domain/invoice_desk.h"

#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace tarvello::desk_style {

namespace {

class FittedLabel final : public QLabel
{
public:
    FittedLabel(const QString &text, Fit fit, QWidget *parent)
        : QLabel(parent)
        , _fit(fit)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setFull(text);
    }

    void setFull(const QString &text)
    {
        if (text == _full && !QLabel::text().isEmpty())
            return;
        _full = text;
        setProperty("fullText", text);
        setToolTip(text);
        QLabel::setText(text);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        const int room = contentsRect().width();
        if (room <= 0)
            return;
        if (_fit == Fit::elide) {
            const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, room);
            if (shown != text())
                QLabel::setText(shown);
            return;
        }
        if (_basePixels < 0)
            _basePixels = QFontInfo(font()).pixelSize();
        QFont shrunk = font();
        int pixels = _basePixels;
        shrunk.setPixelSize(pixels);
        while (pixels > 9 && QFontMetrics(shrunk).horizontalAdvance(_full) > room)
            shrunk.setPixelSize(--pixels);
        if (shrunk.pixelSize() != QFontInfo(font()).pixelSize())
            setFont(shrunk);
    }

    QString _full;
    Fit _fit;
    int _basePixels = -1;
};

} // namespace

QRgb statusColour(const Invoice &invoice)
{
    if (invoice_desk::isCancelled(invoice))
        return palette::kind::kInactive;
    if (!(invoice.remainingAmount > 0))
        return palette::dialog_accent::kGreen;
    if (invoice.paidAmount > 0)
        return palette::reports::kAgeingUrgent;
    return palette::state::kDeepRed;
}

QLabel *badge(const QString &text, QRgb colour, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(objectName);
    recolourBadge(label, colour);
    return label;
}

void recolourBadge(QLabel *label, QRgb colour)
{
    QColor tint = QColor::fromRgba(colour);
    tint.setAlpha(40);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 2px 8px; "
                                        "font-size: %4px; font-weight: %5; }")
                             .arg(palette::css(colour), palette::css(tint.rgba()))
                             .arg(palette::radius::kSmall)
                             .arg(palette::font::kCaption)
                             .arg(palette::font::kBold));
}

QLabel *tinted(const QString &text, QRgb colour, bool bold, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    recolourTinted(label, colour, bold);
    return label;
}

void recolourTinted(QLabel *label, QRgb colour, bool bold)
{
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                             .arg(palette::css(colour))
                             .arg(bold ? palette::font::kBold : 400));
}

QLabel *secondary(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(objectName);
    label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

void clearBackground(QWidget *scrollArea)
{
    scrollArea->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                             "{ background: transparent; }"));
}

QString compactPadding()
{
    return QStringLiteral(" padding: %1px %2px;").arg(palette::spacing::kTight).arg(palette::spacing::kSmall);
}

QPushButton *action(const QString &text, QWidget *parent, const QString &objectName, QRgb colour)
{
    auto *button = new QPushButton(escapeAmpersands(text), parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // The theme's outline look, padded for a card's row rather than a form's.
    button->setProperty("role", QStringLiteral("outline"));
    QString sheet = compactPadding();
    if (colour != 0)
        sheet += QStringLiteral(" color: %1;").arg(palette::css(colour));
    button->setStyleSheet(QStringLiteral("QPushButton {") + sheet + QStringLiteral(" }"));
    return button;
}

QLabel *fitted(const QString &text, Fit fit, QWidget *parent, const QString &objectName)
{
    auto *label = new FittedLabel(text, fit, parent);
    label->setObjectName(objectName);
    return label;
}

void setFittedText(QLabel *label, const QString &text)
{
    if (auto *fitted = dynamic_cast<FittedLabel *>(label))
        fitted->setFull(text);
    else
        label->setText(text);
}

bool isDark(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

} // namespace tarvello::desk_style
