// A store-type tile.
#include "features/profile/presentation/widgets/store_type_tile.h"

#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Judges by the window colour in the widget's own palette: lightness runs from 0 to 255, and the
// lower half counts as dark.
bool darkTheme(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

StoreTypeTile::StoreTypeTile(
    const QString &icon, const QString &title, const QString &description, QString value, QWidget *parent)
    : TapTarget(parent)
    , _value(std::move(value))
{
    // Title and description are drawn by child labels, so the tile itself must be told what
    // assistive tools should announce.
    setAccessibleName(title);
    setAccessibleDescription(description);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    row->setSpacing(palette::spacing::kMedium);
    _icon = new QLabel(icon, this);
    _icon->setAlignment(Qt::AlignCenter);
    _icon->setFixedSize(40, 40);
    row->addWidget(_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("storeTypeTitleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    texts->addWidget(titleLabel);
    auto *descriptionLabel = new QLabel(this);
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setText(description);
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);
    // A hidden widget takes no room in a layout, so the texts get this width back while the tile
    // is not chosen.
    _check = new QLabel(QStringLiteral("✔"), this);
    _check->setObjectName(QStringLiteral("storeTypeCheckLabel"));
    _check->setFixedWidth(20);
    row->addWidget(_check, 0, Qt::AlignTop);
    // Comes last because restyle() uses both _icon and _check.
    restyle();
}

// Changes this tile alone and emits nothing; clearing the tile chosen before is up to the caller.
// An unchanged state returns early and saves rebuilding the style sheets.
void StoreTypeTile::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    restyle();
}

// The style sheets hold finished colour values, so they do not follow the theme or the selection
// by themselves. They are rebuilt here from the constructor, setSelected() and changeEvent().
void StoreTypeTile::restyle()
{
    const palette::Colours &colours = palette::colours(darkTheme(this));
    _check->setVisible(_selected);
    _check->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                              .arg(palette::css(palette::accent::kBlue))
                              .arg(palette::font::kHeavy));
    _icon->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: %3px; font-size: 18px;")
            .arg(palette::css(_selected ? colours.infoTint : colours.chipFill), palette::css(colours.mainText))
            .arg(palette::radius::kSmall));
    update();
}

void StoreTypeTile::keyPressEvent(QKeyEvent *event)
{
    // The tile does not know its neighbours: left and up ask for -1, right and down for +1, and
    // whoever receives stepRequested moves the choice.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        Q_EMIT stepRequested(-1);
        // An accepted key does not travel on to the parent, where a scroll area would scroll on
        // it.
        event->accept();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        Q_EMIT stepRequested(1);
        event->accept();
        return;
    default:
        TapTarget::keyPressEvent(event);
    }
}

void StoreTypeTile::changeEvent(QEvent *event)
{
    // restyle() sets style sheets on the two child labels and not on the tile, so it does not
    // bring another palette change here.
    TapTarget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void StoreTypeTile::paintEvent(QPaintEvent *)
{
    const palette::Colours &colours = palette::colours(darkTheme(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const int border = _selected || focused ? 2 : 1;
    QColor edge = QColor::fromRgba(colours.cardBorder);
    // Later tests win: a tile that is both chosen and focused gets the highlight edge, and its
    // blue fill and check mark still show the choice.
    if (_selected)
        edge = QColor::fromRgba(palette::accent::kBlue);
    if (focused)
        edge = palette().color(QPalette::Highlight);
    QColor fill = QColor::fromRgba(_selected ? colours.infoTint : colours.surface);
    // Hovering leaves a chosen tile's fill alone, so that it keeps looking chosen.
    if (isHovered() && !_selected)
        fill = QColor::fromRgba(colours.surfaceHighest);
    QPainterPath path;
    // A pen is centred on its path, so the path moves in by half the border: 1 px for a border of
    // 2, 0.5 px for 1. Otherwise the outer half would be cut at the widget's edge.
    const qreal inset = border / 2.0;
    path.addRoundedRect(
        QRectF(rect()).adjusted(inset, inset, -inset, -inset), palette::radius::kCard, palette::radius::kCard);
    painter.fillPath(path, fill);
    painter.setPen(QPen(edge, border));
    painter.drawPath(path);
}

} // namespace tarvello
