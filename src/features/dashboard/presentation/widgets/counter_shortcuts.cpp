// The home screen's counter shortcuts card, advisor button and assistant sheet.
#include "features/dashboard/presentation/widgets/counter_shortcuts.h"

#include "core/theme/palette.h"
#include "features/dashboard/presentation/widgets/collections_card.h"
#include "features/dashboard/presentation/widgets/dashboard_look.h"
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// One shortcut: the key in a small chip, the label cut to one line and the icon.
class ShortcutTile final : public DashboardTapTarget
{
public:
    // The fixed-height tile takes its label, icon and key as given and wires up nothing: the card
    // that creates it connects the activation signal to an action.
    ShortcutTile(const QString &key, const QString &label, const QString &icon, QRgb colour)
    {
        // Both fields belong to the base class, so they are assigned here in the body; a derived
        // constructor's initialiser list cannot name them.
        _accent = colour;
        _framed = true;
        // The accessible name gets the whole label, so a screen reader is not affected when the
        // visible text is cut short.
        setAccessibleName(label);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(
            palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
        layout->setSpacing(palette::spacing::kSmall);
        auto *chip = new QLabel(key);
        chip->setObjectName(QStringLiteral("shortcutKeyChip"));
        // The first arg() call replaces %1 and %2 together, the second puts the number in %3.
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 5px; padding: 1px 5px;"
                                           " font-weight: 800; font-size: %3px; }")
                                .arg(palette::css(colour), palette::css(palette::dashboard::kOnAccent))
                                .arg(palette::font::kCaption - 1));
        layout->addWidget(chip);
        _label = new QLabel(label);
        _label->setObjectName(QStringLiteral("shortcutLabel"));
        _label->setProperty("role", QStringLiteral("heading"));
        // With an ignored width hint the label takes whatever room the row leaves. Otherwise the
        // text set in resizeEvent() would feed back into the layout, and a long label would keep
        // the tile from shrinking.
        _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        _label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kBody));
        _full = label;
        layout->addWidget(_label, 1);
        auto *glyph = new QLabel(icon);
        glyph->setStyleSheet(
            QStringLiteral("color: %1; font-size: %2px;").arg(palette::css(colour)).arg(palette::font::kTitle));
        layout->addWidget(glyph);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumHeight(kHeight);
    }
    static constexpr int kHeight = 52;
    QString label() const { return _full; }

protected:
    // Qt lets the layout handle the resize before this handler runs, so the label already has its
    // new width. The text is cut from _full, not from what is shown, so a tile that grows again
    // gets its lost letters back.
    void resizeEvent(QResizeEvent *event) override
    {
        DashboardTapTarget::resizeEvent(event);
        _label->setText(_label->fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, _label->width())));
    }

private:
    QLabel *_label = nullptr;
    QString _full;
};

// The sheet's surface in the theme's form colour: all corners rounded when it floats, else
// only the left ones.
class AdvisorSurface final : public QFrame
{
public:
    AdvisorSurface(int round, bool floats)
        : _round(round)
        , _floats(floats)
    {
        setObjectName(QStringLiteral("advisorSheetSurface"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const palette::Colours &c = palette::colours(dashboard_look::isDark(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Square right corners: the rounded shape runs on past the right edge.
        const QRectF shape = QRectF(rect()).adjusted(0, 0, _floats ? 0 : _round, 0);
        // Example: a docked surface 400 px wide with radius 20 gets a shape 420 px wide. Its right
        // arcs start at x = 400, where the widget ends, so they are clipped and the visible right
        // edge is straight.
        QPainterPath path;
        path.addRoundedRect(shape, _round, _round);
        painter.fillPath(path, QColor::fromRgba(c.formPanel));
    }

private:
    int _round;
    bool _floats;
};

} // namespace

// The context is read only while the card is being built. What the tiles need later is copied into
// their actions, so no reference to the context is kept.
CounterShortcutsCard::CounterShortcutsCard(const DashboardSectionContext &context, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("quickShortcutsCard"));
    setProperty("role", QStringLiteral("card"));
    namespace colours = palette::dashboard;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);
    auto *header = new QHBoxLayout;
    header->setSpacing(palette::spacing::kMedium);
    header->addWidget(dashboard_look::iconTile(QStringLiteral("⚡"), colours::kQuickActions));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Counter Quick Actions"));
    title->setObjectName(QStringLiteral("shortcutsTitleLabel"));
    title->setProperty("role", QStringLiteral("heading"));
    titles->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Instant POS keyboard shortcuts & tools"));
    subtitle->setObjectName(QStringLiteral("shortcutsSubtitleLabel"));
    subtitle->setProperty("role", QStringLiteral("body"));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);
    auto *divider = new QFrame;
    divider->setProperty("role", QStringLiteral("hairline"));
    layout->addWidget(divider);

    // Works in two steps: the outer lambda holds copies of the two functions, and each call with a
    // location returns the action for one tile. The action stores only a pointer to the location
    // text, so pass string literals, which live as long as the program. The reload function is
    // handed on to push, not called here.
    const auto pushThenReload = [push = context.push, reload = context.requestReload](const char *location) {
        return [push, reload, where = QLatin1String(location)] {
            if (push)
                push(where, reload);
        };
    };
    // The row order fixes the place in the grid: F1 and F2 on top, F3 and F4 below. The key is
    // only text for the chip; std::function lets the two kinds of lambda share one column.
    const struct
    {
        const char *key, *label, *icon, *name;
        QRgb colour;
        std::function<void()> action;
    } tiles[] = {
        { "F1", "New Sale / POS", "🖥", "newSaleShortcut", colours::kSaleKey, pushThenReload("/finance/add") },
        { "F2", "Inward Purchases", "🚚", "purchasesShortcut", colours::kPurchaseKey,
            pushThenReload("/finance/purchases") },
        { "F3", "Add New Product", "⊞", "addProductShortcut", colours::kProductKey,
            [self = QPointer<CounterShortcutsCard>(this), open = context.openAddItemDialog,
                reload = context.requestReload] {
                // The pointer to the card is a QPointer, which turns null when the card is
                // destroyed. With no dialog function set, the tile does nothing.
                if (open)
                    open(self, reload);
            } },
        { "F4", "Expiry & Returns", "↩", "expiryShortcut", colours::kExpiryKey, pushThenReload("/items/expiry") },
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(palette::spacing::kSmall);
    // The bound must match the number of rows in the table above.
    for (int i = 0; i < 4; ++i) {
        // Only the icon is decoded as UTF-8. Keys, labels and object names are read as Latin-1, so
        // a character outside that set would come out garbled.
        auto *tile = new ShortcutTile(QLatin1String(tiles[i].key), QLatin1String(tiles[i].label),
            QString::fromUtf8(tiles[i].icon), tiles[i].colour);
        tile->setObjectName(QLatin1String(tiles[i].name));
        // The connection keeps its own copy of the action, so the local table may go out of scope.
        // With the card as context, the connection ends when the card does.
        connect(tile, &DashboardTapTarget::activated, this, tiles[i].action);
        // Fills row by row: i = 2 gives row 1, column 0.
        grid->addWidget(tile, i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
}

AdvisorButton::AdvisorButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("advisorButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    // Inside a dialog, a push button would otherwise become an auto-default button that Enter can
    // trigger.
    setAutoDefault(false);
    setToolTip(QStringLiteral("Dizodevi VO (Local Duruda Intelligence)"));
    setAccessibleName(QStringLiteral("Dizodevi VO"));
    auto *glow = new QGraphicsDropShadowEffect(this);
    glow->setBlurRadius(24);
    glow->setOffset(0, 6);
    glow->setColor(QColor::fromRgba(palette::dashboard::kAdvisorGlow));
    // The widget takes ownership of the effect and holds one at a time; setting another deletes
    // this one.
    setGraphicsEffect(glow);
}

// Paints the whole button without calling the base class, so no style frame or focus mark appears.
// The rim does that job, going from 1 to 3 px while the button has focus.
void AdvisorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre line of the 1 px rim in the middle of the outermost
    // pixels, which keeps it sharp and unclipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor::fromRgb(palette::dashboard::kAdvisorIndigo));
    fill.setColorAt(0.5, QColor::fromRgb(palette::dashboard::kAdvisorBlue));
    fill.setColorAt(1, QColor::fromRgb(palette::dashboard::kAdvisorSky));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor::fromRgba(palette::dashboard::kAdvisorRim), hasFocus() ? 3 : 1));
    painter.drawRoundedRect(box, 18, 18);
    painter.setPen(QColor::fromRgb(palette::dashboard::kOnAccent));
    QFont sparkle = font();
    sparkle.setPixelSize(24);
    painter.setFont(sparkle);
    // The symbol uses y 8 to 38 and the caption 40 to 58 of the 68 px square. These bands and the
    // pixel font sizes are fixed, so they must be adjusted along with kSize.
    painter.drawText(QRectF(0, 8, width(), 30), Qt::AlignCenter, QStringLiteral("✦"));
    QFont caption = font();
    caption.setPixelSize(10);
    caption.setBold(true);
    painter.setFont(caption);
    painter.drawText(QRectF(0, 40, width(), 18), Qt::AlignCenter, QStringLiteral("Dizodevi VO"));
}

// The sheet is presented before it slides, since slide() works from the dialog's current size. It
// deletes itself on closing, so a caller that keeps the returned pointer should hold it in a
// QPointer.
AdvisorSheet *AdvisorSheet::open(QWidget *context, const PanelFactory &makePanel)
{
    auto *sheet = new AdvisorSheet(context, makePanel);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    sheet->slide(true);
    if (auto *close = sheet->findChild<QToolButton *>(QStringLiteral("advisorCloseButton")))
        close->setFocus(Qt::OtherFocusReason);
    return sheet;
}

AdvisorSheet::AdvisorSheet(QWidget *context, const PanelFactory &makePanel)
    : OverlayDialog(context, palette::dashboard::kAdvisorBarrier)
{
    setObjectName(QStringLiteral("advisorSheet"));
    setWindowTitle(QStringLiteral("Dizodevi VO"));
    setBarrierLabel(QStringLiteral("Dizodevi VO"));
    // The size is the window's at the moment of opening, kept until the sheet closes.
    const double windowWidth = double(size().width());
    _width = dashboard_texts::advisorSheetWidth(windowWidth);
    _floats = dashboard_texts::advisorSheetFloats(windowWidth);

    auto *surface = new AdvisorSurface(_floats ? 24 : 20, _floats);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("advisorSheetHeader"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(
        palette::spacing::kLarge + 4, palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kMedium);
    headerLayout->setSpacing(palette::spacing::kMedium);
    headerLayout->addWidget(dashboard_look::iconTile(QStringLiteral("✦"), palette::dashboard::kAdvisorIndigo));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Dizodevi VO"));
    title->setObjectName(QStringLiteral("advisorTitleLabel"));
    title->setProperty("role", QStringLiteral("heading"));
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    titles->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("100% Local Duruda Intelligence"));
    subtitle->setObjectName(QStringLiteral("advisorSubtitleLabel"));
    subtitle->setProperty("role", QStringLiteral("body"));
    titles->addWidget(subtitle);
    headerLayout->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("advisorCloseButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close AI Panel"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::StrongFocus);
    // reject() ends in the virtual done(), so this button also goes through the slide-out.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    headerLayout->addWidget(close);
    layout->addWidget(header);
    auto *line = new QFrame;
    line->setProperty("role", QStringLiteral("hairline"));
    layout->addWidget(line);
    // The factory may be empty or return null. Then panel() stays null and a stretch keeps the
    // header at the top.
    if (makePanel)
        _panel = makePanel(surface);
    if (_panel)
        layout->addWidget(_panel, 1);
    else
        layout->addStretch(1);

    // Must exist before setContent(): resizeEvent() uses the animation as soon as there is
    // content. It animates only the position, so the size has to be set separately.
    _slide = new QPropertyAnimation(surface, "pos", this);
    _slide->setDuration(kSlideMs);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    setContent(surface);
    surface->setGeometry(restingGeometry());
}

// Follows the dialog's current size, while the sheet's width stays as chosen. Example for a 1200 x
// 800 dialog and a width of 420: floating gives x = 770, y = 10, 420 x 780; docked gives x = 780,
// y = 0, 420 x 800.
QRect AdvisorSheet::restingGeometry() const
{
    const int w = qRound(_width);
    if (_floats)
        return { width() - kMargin - w, kMargin, w, height() - 2 * kMargin };
    return { width() - w, 0, w, height() };
}

// Ignores the offered area, so the base class gets the same size that resizeEvent() applies.
QSize AdvisorSheet::contentSize(QSize) const
{
    return restingGeometry().size();
}

void AdvisorSheet::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    // A resize may arrive before the constructor has set the content.
    if (!content())
        return;
    const QRect rest = restingGeometry();
    if (_slide->state() != QAbstractAnimation::Running) {
        content()->setGeometry(rest);
        return;
    }
    // Mid-slide: the slide ends at the new resting place.
    content()->resize(rest.size());
    // Example: a docked sheet 420 wide in a dialog that shrinks from 1200 to 1000 now ends at x =
    // 580 instead of 780, or at 1580 when it is leaving.
    _slide->setEndValue(_leaving ? rest.topLeft() + QPoint(width(), 0) : rest.topLeft());
}

void AdvisorSheet::mousePressEvent(QMouseEvent *event)
{
    // The barrier does not close the sheet.
    event->accept();
}

// Used for both directions. Opening starts from outside the window; closing starts from wherever
// the surface is, so closing during the opening slide causes no jump.
void AdvisorSheet::slide(bool in)
{
    if (!content())
        return;
    const QPoint rest = restingGeometry().topLeft();
    // From one window width beyond its place, and back there when it closes.
    const QPoint away = rest + QPoint(width(), 0);
    // Stopping by hand does not emit finished(), so the handler that done() has just connected
    // waits for the end of the new slide.
    _slide->stop();
    _slide->setStartValue(in ? away : content()->pos());
    _slide->setEndValue(in ? rest : away);
    _slide->setEasingCurve(in ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    // Places the surface at its start before the first animation step, since the constructor left
    // it at rest; when closing, this changes nothing.
    content()->move(in ? away : content()->pos());
    _slide->start();
}

// Closing is delayed: the dialog stays open during the slide, and the base class receives the
// result when it ends.
void AdvisorSheet::done(int result)
{
    // A second request during the slide, such as another Escape, is dropped. The first result
    // stands and the finish handler is connected only once.
    if (_leaving)
        return;
    // Set before the slide starts, because resizeEvent() reads it to choose the end point.
    _leaving = true;
    _result = result;
    // Connected only on leaving, so the end of the opening slide does not close the sheet. The
    // qualified call bypasses this override, which would return at once.
    connect(_slide, &QPropertyAnimation::finished, this, [this] { OverlayDialog::done(_result); });
    slide(false);
}

} // namespace tarvello
