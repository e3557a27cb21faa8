// The floating message bar.
#include "core/presentation/widgets/floating_message.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace tarvello {

namespace {

// Shows one reusable message bar per window, as a direct child of that window found again by its
// object name. Each new message refills the bar, restarts its countdown and then places it, since
// its size depends on the new text. Placement starts at the bottom centre and shifts the bar away
// from widgets in a list shared by all windows. The bar watches its window and places itself again
// when that is resized.
constexpr char kMessageKeepsClear[] = "floatingMessageKeepsClear";
constexpr int kMessageMaxWidth = 560;
// The narrowest bar beside a kept-clear widget; on less room the bar goes above it.
constexpr int kMessageBesideMinWidth = 320;
constexpr int kMessageEdge = 16;
constexpr int kMessageGap = 12;

// The widgets marked to be kept clear, in the order marked. A message is placed on every
// scan at the counter, so it looks them up here instead of walking the whole window.
QList<QPointer<QWidget>> &keptClear()
{
    // QPointer turns null when its widget is destroyed, so the list never holds a dangling pointer
    // and does not own the widgets.
    static QList<QPointer<QWidget>> kept;
    return kept;
}

} // namespace

void FloatingMessage::keepClear(QWidget *widget)
{
    // The property doubles as the "already listed" mark, so marking a widget twice adds it once.
    if (!widget || widget->property(kMessageKeepsClear).toBool())
        return;
    widget->setProperty(kMessageKeepsClear, true);
    QList<QPointer<QWidget>> &kept = keptClear();
    // Entries of destroyed widgets are dropped on each addition, so the list does not grow as
    // screens come and go.
    kept.removeIf([](const QPointer<QWidget> &gone) { return gone.isNull(); });
    kept.append(widget);
}

FloatingMessage *FloatingMessage::of(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    return anchor->window()->findChild<FloatingMessage *>(
        QStringLiteral("floatingMessage"), Qt::FindDirectChildrenOnly);
}

FloatingMessage *FloatingMessage::show(QWidget *anchor, const FloatingMessageContent &message)
{
    if (!anchor)
        return nullptr;
    FloatingMessage *bar = of(anchor);
    if (!bar)
        bar = new FloatingMessage(anchor->window());
    bar->present(message);
    return bar;
}

FloatingMessage::FloatingMessage(QWidget *window)
    : QFrame(window)
{
    setObjectName(QStringLiteral("floatingMessage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    _icon = new QLabel(this);
    _icon->setObjectName(QStringLiteral("floatingMessageIconLabel"));
    row->addWidget(_icon);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("floatingMessageLabel"));
    _text->setWordWrap(true);
    row->addWidget(_text, 1);
    _action = new QPushButton(this);
    _action->setObjectName(QStringLiteral("floatingMessageActionButton"));
    _action->setFlat(true);
    _action->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; border: none; padding: 4px 8px;")
                               .arg(palette::css(palette::state::kMessageAction)));
    row->addWidget(_action);
    connect(_action, &QPushButton::clicked, this, [this] {
        // The action may show another message, which overwrites _onAction. Running a copy keeps
        // the function alive while it runs, and hiding first means that new message is not hidden
        // again here.
        const auto action = _onAction;
        hide();
        if (action)
            action();
    });
    _hide = new QTimer(this);
    _hide->setSingleShot(true);
    connect(_hide, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

QString FloatingMessage::text() const
{
    // The label keeps its last text after the bar hides, so visibility decides whether there is a
    // message.
    return isVisible() ? _text->text() : QString();
}

void FloatingMessage::present(const FloatingMessageContent &message)
{
    _colour = message.colour;
    // Setting a sheet polishes the bar and its labels again, so only a new colour sets it.
    const QString sheet = QStringLiteral("#floatingMessage { background: %1; border-radius: 12px; }"
                                         "#floatingMessage QLabel { color: white; font-weight: 600; }")
                              .arg(message.colour.name());
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    _icon->setText(message.icon);
    _icon->setVisible(!message.icon.isEmpty());
    _text->setText(message.text);
    _action->setText(escapeAmpersands(message.actionText));
    _action->setVisible(!message.actionText.isEmpty());
    _onAction = message.action;
    // Stops the previous message's countdown, which would otherwise hide a new message that is
    // meant to stay.
    _hide->stop();
    if (message.durationMs > 0)
        _hide->start(message.durationMs);
    place();
    QFrame::show();
    // Widgets added to the window after the bar would otherwise lie on top of it.
    raise();
}

void FloatingMessage::place()
{
    QWidget *window = parentWidget();
    // adjustSize may choose another width, so the wanted width is set again with the height it
    // arrived at.
    const auto fit = [this](int width) {
        resize(width, sizeHint().height());
        adjustSize();
        resize(width, height());
    };
    fit(qMin(kMessageMaxWidth, window->width() - 2 * kMessageEdge));
    QRect bar((window->width() - width()) / 2, window->height() - height() - 24, width(), height());
    // Out of the way of what the window keeps clear: beside it at the left where there is
    // room, else above it.
    for (const QPointer<QWidget> &marked : std::as_const(keptClear())) {
        QWidget *kept = marked.data();
        // Skips widgets that are destroyed, in another window, or hidden within this one, such as
        // those on a page not shown.
        if (!kept || !window->isAncestorOf(kept) || !kept->isVisibleTo(window))
            continue;
        const QRect area(kept->mapTo(window, QPoint(0, 0)), kept->size());
        if (!area.intersects(bar))
            continue;
        // For example, in a window 1000 wide with the kept widget at x = 700, room is 700 - 12 -
        // 16 = 672. The bar is then 560 wide at x = 16 + 112 / 2 = 72 and ends before the widget.
        // With the widget at x = 340 room is 312, under 320, so the bar goes above.
        const int room = area.left() - kMessageGap - kMessageEdge;
        if (room >= kMessageBesideMinWidth) {
            fit(qMin(kMessageMaxWidth, room));
            bar = QRect(kMessageEdge + (room - width()) / 2, window->height() - height() - 24, width(), height());
        } else {
            bar.moveBottom(area.top() - kMessageGap);
        }
    }
    move(bar.topLeft());
}

bool FloatingMessage::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden bar needs no move here, because present() places it before showing it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace tarvello
