// The one-line label that cuts its text to its width.
#include "core/presentation/widgets/ellipsis_label.h"

#include <QtCore/QEvent>

namespace tarvello {

EllipsisLabel::EllipsisLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , _mode(mode)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void EllipsisLabel::setFullText(const QString &text)
{
    _full = text;
    setToolTip(text);
    setAccessibleName(text);
    fit();
}

QSize EllipsisLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return { fontMetrics().horizontalAdvance(_full) + margins.left() + margins.right() + 2 * margin(),
        QLabel::sizeHint().height() };
}

QSize EllipsisLabel::minimumSizeHint() const
{
    return { 0, QLabel::minimumSizeHint().height() };
}

void EllipsisLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void EllipsisLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A style sheet may give the label its font only once it is polished.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        fit();
    }
}

void EllipsisLabel::fit()
{
    const int room = contentsRect().width();
    // Before its first layout the label shows the whole text, and so it does whenever the
    // text fits (the eliding measure may round a text of exactly that width up).
    const bool fits = room <= 0 || fontMetrics().horizontalAdvance(_full) <= room;
    setText(fits ? _full : fontMetrics().elidedText(_full, _mode, room));
}

} // namespace tarvello
