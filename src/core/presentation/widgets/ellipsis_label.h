// A one-line label that cuts its text with an ellipsis when it is too narrow.
#pragma once

#include <QtWidgets/QLabel>

namespace tarvello {

// Shows as much of its text as its width allows, cut where `mode` says; the whole text
// is its tooltip and stays readable through fullText(). By default its width follows the
// layout, not the text (the size policy ignores its size hint).
class EllipsisLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EllipsisLabel)

public:
    explicit EllipsisLabel(const QString &text, Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    QString fullText() const { return _full; }
    void setFullText(const QString &text);
    // The whole text's width (what the label would like), and next to nothing at least.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();

    QString _full;
    Qt::TextElideMode _mode;
};

} // namespace tarvello
