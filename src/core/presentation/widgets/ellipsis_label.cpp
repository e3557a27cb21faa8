// The one-line label that cuts its text to its width.
#include "core/presentation/widgets/ellipsis_label.h"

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

void EllipsisLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void EllipsisLabel::fit()
{
    const int room = contentsRect().width();
    // Before its first layout the label shows the whole text.
    setText(room > 0 ? fontMetrics().elidedText(_full, _mode, room) : _full);
}

} // namespace tarvello
