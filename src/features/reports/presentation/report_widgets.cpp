// Shared building blocks of the report tabs.
#include "features/reports/presentation/report_widgets.h"

#include "core/theme/palette.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <nlohmann/json.hpp>

namespace tarvello {

// Provides the small parts report tabs are put together from: icon, divider, card and label
// factories, text helpers and two widgets. The factories return widgets without a parent, so the
// caller must put them in a layout or give them one. ElidedLabel shortens its text anew at each
// paint, and ResponsiveRow picks its direction at each resize, so both follow their width without
// help from the caller.
QIcon glyphIcon(const QString &glyph, const QColor &colour, int size)
{
    // Drawn at twice the size so it stays sharp on scaled screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    // Four fifths of the pixmap leaves a margin around the glyph: size 48 gives a 96 pixel pixmap
    // and a 76 pixel font.
    font.setPixelSize(size * 2 * 4 / 5);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    painter.end();
    // Set after drawing, so the painting above works in real pixels; from here the 96 pixel pixmap
    // counts as 48 wide.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

QFrame *reportDivider(bool heavy)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(heavy ? 2 : 1);
    line->setStyleSheet(QStringLiteral("QFrame { background: palette(mid); border: none; }"));
    line->setProperty("heavy", heavy);
    line->setObjectName(heavy ? QStringLiteral("heavyDividerFrame") : QStringLiteral("dividerFrame"));
    return line;
}

// The card comes with a vertical layout; callers add their content through layout().
QFrame *reportCard(const QString &objectName)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    card->setProperty("role", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kSmall);
    return card;
}

QString reportDateText(const QDate &date)
{
    // The C locale keeps month names English whatever the system language: 5 March 2024 gives \"05
    // Mar 2024\". An invalid date gives an empty string.
    return QLocale::c().toString(date, QStringLiteral("dd MMM yyyy"));
}

// `alpha` runs from 0 to 1 and replaces the colour's own alpha instead of multiplying it.
QString tinted(QRgb colour, double alpha)
{
    QColor tint = QColor::fromRgba(colour);
    tint.setAlphaF(float(alpha));
    return palette::css(tint.rgba());
}

QString textOr(const JsonMap &row, const char *key, const QString &fallback)
{
    // The contains() test must come before the lookup, because operator[] on a const JSON object
    // requires the key to exist.
    if (!row.is_object() || !row.contains(key) || row[key].is_null())
        return fallback;
    const QString text = toQString(row[key]);
    // Blank text counts as missing, but other text is returned with its outer spaces: \"  \" gives
    // the fallback, \" Rice \" stays as it is.
    return text.trimmed().isEmpty() ? fallback : text;
}

QWidget *emptyCard(const QString &objectName, const QString &text)
{
    QFrame *card = reportCard(objectName);
    QLabel *label = secondaryLabel(text, 13);
    label->setObjectName(objectName + QStringLiteral("Label"));
    label->setAlignment(Qt::AlignCenter);
    card->layout()->addWidget(label);
    return card;
}

// A layout item does not own its widget, so both are deleted. The widgets go at once and not later
// through the event loop, so this must not run from a signal of a widget inside the layout.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
}

QLabel *secondaryLabel(const QString &text, int pixelSize)
{
    auto *label = new QLabel(text);
    label->setProperty("role", QStringLiteral("secondary"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(pixelSize));
    return label;
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QFrame(parent)
    , _text(text)
{
    // Ignored makes the layout disregard the text's width, so a long text cannot widen the page.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Screen readers get the whole text, even when the painted one is cut.
    setAccessibleName(text);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(_text, Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(_text), fontMetrics().height());
}

// Zero width allows any narrowing; the height still holds one line.
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// Starts stacked; the first resize event decides the real direction.
ResponsiveRow::ResponsiveRow(int breakpoint, int spacing, QWidget *parent)
    : QWidget(parent)
    , _breakpoint(breakpoint)
    , _layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(spacing);
}

void ResponsiveRow::addWidget(QWidget *widget)
{
    // Equal widths side by side, tops aligned.
    _layout->addWidget(widget, 1, Qt::AlignTop);
}

bool ResponsiveRow::isSideBySide() const
{
    return _layout->direction() == QBoxLayout::LeftToRight;
}

void ResponsiveRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// The breakpoint itself counts as wide: with 600, a width of 600 is side by side and 599 is
// stacked. The direction is set only when it differs, so ordinary resizing does not invalidate the
// layout again.
void ResponsiveRow::arrange(int width)
{
    const auto direction = width >= _breakpoint ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_layout->direction() != direction)
        _layout->setDirection(direction);
}

} // namespace tarvello
