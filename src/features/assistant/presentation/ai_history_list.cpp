// The history list: cards placed by measured height, widgets only for those in view.
#include "features/assistant/presentation/ai_history_list.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace tarvello {
namespace {

constexpr int kGap = 10; // between cards
constexpr int kMargin = 12; // around the column

} // namespace

AiHistoryList::AiHistoryList(CardFactory factory, QWidget *parent)
    : QAbstractScrollArea(parent)
    , _factory(std::move(factory))
{
    setObjectName(QStringLiteral("historyList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    // Animating the bar's value sends each step through scrollContentsBy(), so cards are built and
    // dropped during the scroll as well.
    _scroll = new QPropertyAnimation(verticalScrollBar(), "value", this);
    _scroll->setEasingCurve(QEasingCurve::OutQuad);
}

AiHistoryList::~AiHistoryList() = default;

int AiHistoryList::cardWidth() const
{
    return std::max(1, viewport()->width() - 2 * kMargin);
}

int AiHistoryList::contentHeight() const
{
    if (_entries.empty())
        return 0;
    const Entry &last = _entries.back();
    return last.top + last.height + kMargin;
}

int AiHistoryList::builtCount() const
{
    return int(std::count_if(_entries.begin(), _entries.end(), [](const Entry &e) { return e.widget != nullptr; }));
}

QWidget *AiHistoryList::build(Entry &entry)
{
    if (!entry.widget) {
        entry.widget = _factory(entry.card, viewport());
        // Card positions are viewport coordinates, so the viewport is made the parent whatever the
        // factory did with its argument.
        entry.widget->setParent(viewport());
        entry.widget->installEventFilter(this);
    }
    return entry.widget;
}

void AiHistoryList::measure(std::size_t index)
{
    Entry &entry = _entries[index];
    const int width = cardWidth();
    // The stored height stays valid for as long as the width does; setting measuredWidth to -1
    // forces a new measurement.
    if (entry.measuredWidth == width)
        return;
    QWidget *widget = build(entry);
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    entry.measuredWidth = width;
    // The tops of later cards build on this height, so they move only when it really changed.
    if (height != entry.height) {
        entry.height = height;
        placeFrom(index + 1);
    }
}

void AiHistoryList::placeFrom(std::size_t index)
{
    // Each top follows from the card before it, so everything before the index must already be
    // placed. Heights of 100 and 50 give tops 12 and 122, and the next card would start at 182.
    for (std::size_t i = index; i < _entries.size(); ++i)
        _entries[i].top = i == 0 ? kMargin : _entries[i - 1].top + _entries[i - 1].height + kGap;
}

void AiHistoryList::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

int AiHistoryList::newestOffset() const
{
    // The same value updateRange() sets as the bar's maximum.
    return std::max(0, contentHeight() - viewport()->height());
}

void AiHistoryList::layoutVisible()
{
    // Offsets and tops share one coordinate system, the column's. The search below works because
    // cards are stacked without overlap, so their bottom edges rise with the index.
    const int offset = verticalScrollBar()->value();
    const int bottom = offset + viewport()->height();
    // Cards measured at another width keep their old height until they come into view.
    auto first = std::partition_point(
        _entries.begin(), _entries.end(), [offset](const Entry &e) { return e.top + e.height < offset; });
    const std::size_t firstIndex = std::size_t(first - _entries.begin());
    std::size_t index = firstIndex;
    // Measuring a card can move the ones after it, so each top is read only after the card before
    // it has been measured.
    for (; index < _entries.size() && _entries[index].top <= bottom; ++index)
        measure(index);
    const std::size_t endIndex = index;
    updateRange();
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        Entry &entry = _entries[i];
        const bool inView = i >= firstIndex && i < endIndex;
        if (inView) {
            // From column to viewport coordinates: a card at 600 with the bar at 450 is placed at
            // 150.
            build(entry)->setGeometry(kMargin, entry.top - offset, cardWidth(), entry.height);
            entry.widget->show();
        } else if (entry.widget) {
            // Later: a card's own button may be what scrolled it away.
            entry.widget->hide();
            entry.widget->deleteLater();
            // Null marks the card as not built. Its height stays in the entry, so the card keeps
            // its place in the column.
            entry.widget = nullptr;
        }
    }
}

void AiHistoryList::append(AiQueryResult card)
{
    // The new entry starts with measuredWidth -1, so measure() below cannot skip it.
    _entries.push_back(Entry { std::move(card) });
    placeFrom(_entries.size() - 1);
    // Builds the widget even when the card lies below the view, as its height is needed for the
    // range; layoutVisible() then drops it again if it is out of view.
    measure(_entries.size() - 1);
    updateRange();
    layoutVisible();
}

void AiHistoryList::clear()
{
    // A running animation would go on driving the bar towards cards that are gone.
    _scroll->stop();
    for (Entry &entry : _entries) {
        if (entry.widget) {
            entry.widget->hide();
            entry.widget->deleteLater();
        }
    }
    // Has to come before updateRange(), which then finds no content and sets the range to zero.
    _entries.clear();
    updateRange();
}

void AiHistoryList::scrollToNewest(int durationMs)
{
    _scroll->stop();
    // The bar clamps its value to its range, so the range must be current before the target is
    // set.
    updateRange();
    const int target = newestOffset();
    if (durationMs <= 0) {
        verticalScrollBar()->setValue(target);
        return;
    }
    _scroll->setDuration(durationMs);
    // Starting at the current value lets a new call take over in the middle of a scroll without a
    // jump.
    _scroll->setStartValue(verticalScrollBar()->value());
    _scroll->setEndValue(target);
    _scroll->start();
}

bool AiHistoryList::atEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    // A running scroll does not count as being at the end, so relayout() does not jump ahead of
    // it.
    return bar->value() == bar->maximum() && _scroll->state() != QAbstractAnimation::Running;
}

void AiHistoryList::relayout(bool remeasure)
{
    // A reader at the end stays at the end when cards grow or shrink.
    const bool keepEnd = atEnd();
    if (remeasure) {
        for (Entry &entry : _entries)
            entry.measuredWidth = -1;
    }
    // The end position was read before this call, because the layout can change the bar's maximum.
    layoutVisible();
    if (keepEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void AiHistoryList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // No card is reset here: a changed width no longer matches measuredWidth, so cards are
    // measured again as they come into view.
    relayout(false);
}

void AiHistoryList::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new theme or font changes every card's height, the ones out of view too.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        relayout(true);
}

bool AiHistoryList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        for (Entry &entry : _entries) {
            if (entry.widget == watched) {
                // Only the card that asked is measured again; the others keep their heights.
                entry.measuredWidth = -1;
                relayout(false);
                break;
            }
        }
    }
    // The event is passed on, so the card still does its own layout.
    return QAbstractScrollArea::eventFilter(watched, event);
}

void AiHistoryList::scrollContentsBy(int, int)
{
    // The deltas are not needed, as every position is worked out from the bar's value.
    layoutVisible();
}

} // namespace tarvello
