// The common page header.
#include "core/presentation/immersive_screen_header.h"

#include "core/presentation/app_back_button.h"
#include "core/services/router_service.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Builds a page heading from the title, routes and widgets handed over in the options, then
// decides which parts show from the window's width and the router's history. The constructor lays
// the parts out once; after that refresh() only toggles visibility. It runs again on show, on a
// change of parent and, through an event filter on the enclosing window, when that window is
// resized.
ImmersiveScreenHeader::ImmersiveScreenHeader(Options options, QWidget *parent)
    : QWidget(parent)
    , _options(std::move(options))
{
    setObjectName(QStringLiteral("immersiveScreenHeader"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(_options.insets);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);

    _back = new AppBackButton({}, _options.backFallbackRoute);
    row->addWidget(_back);
    if (_options.leading)
        row->addWidget(_options.leading);

    _titleBlock = new QWidget;
    auto *titleLayout = new QVBoxLayout(_titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(2);
    _title = new QLabel(_options.title);
    _title->setObjectName(QStringLiteral("headerTitleLabel"));
    _title->setStyleSheet(QStringLiteral("font-size: 18.5pt; font-weight: 800;"));
    _title->setTextFormat(Qt::PlainText);
    titleLayout->addWidget(_title);
    _subtitle = new QLabel(_options.subtitle);
    _subtitle->setObjectName(QStringLiteral("headerSubtitleLabel"));
    _subtitle->setProperty("role", QStringLiteral("secondary"));
    _subtitle->setStyleSheet(QStringLiteral("font-size: 12.5pt;"));
    titleLayout->addWidget(_subtitle);
    // Hidden or not only once it has a parent: shown before, it would open as a window of
    // its own for a moment and take the keyboard from the one the user is in.
    _subtitle->setHidden(_options.subtitle.isEmpty());
    row->addWidget(_titleBlock, 1);
    // The title block and this spacer share the stretch, and refresh() shows one or the other.
    // With the title gone, the spacer keeps the actions at the right edge.
    _spacer = new QWidget;
    _spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(_spacer, 1);
    for (QWidget *action : std::as_const(_options.actions))
        row->addWidget(action);
    outer->addLayout(row);
    if (_options.bottom) {
        outer->addSpacing(_options.bottomSpacing);
        outer->addWidget(_options.bottom);
    }
    refresh();
}

void ImmersiveScreenHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

bool ImmersiveScreenHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        refresh();
    return QWidget::event(event);
}

bool ImmersiveScreenHeader::eventFilter(QObject *watched, QEvent *event)
{
    // The window already has its new size when the event arrives, so refresh() reads the new
    // width. Watching the window also matters while the header is hidden, since it must reappear
    // when the window narrows.
    if (watched == _watchedWindow && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void ImmersiveScreenHeader::refresh()
{
    // Follows the window's width: watch whichever window the header sits in now.
    if (QWidget *top = window(); top != this && top != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = top;
        top->installEventFilter(this);
    }
    // 900 counts as wide, 899 does not. With default options at 1200 the header hides entirely;
    // given one action it stays, without title or back button.
    const bool wide = window()->width() >= 900;
    const bool hasActions = !_options.actions.isEmpty();
    const bool hasTabs = _options.bottom != nullptr;
    const bool hiddenOnWide = wide && _options.hideOnWideLayout;
    setVisible(!(hiddenOnWide && !hasActions && !hasTabs));

    const RouterService *router = RouterService::router();
    const bool canGoBack = router && router->canPop();
    // A back button needs somewhere to go, either router history or a fallback route, and it gives
    // way to a leading widget.
    const bool showBack = !hiddenOnWide && _options.showBackButton && (!wide || _options.backOnWideLayout)
        && (canGoBack || !_options.backFallbackRoute.isEmpty()) && !_options.leading;
    _back->setVisible(showBack);
    _titleBlock->setVisible(!hiddenOnWide);
    _spacer->setVisible(hiddenOnWide);
}

bool ImmersiveScreenHeader::backButtonShown() const
{
    // Reads the button's own hidden flag, so the answer holds before the window is on screen.
    return !_back->isHidden();
}

bool ImmersiveScreenHeader::titleShown() const
{
    return !_titleBlock->isHidden();
}

} // namespace tarvello
