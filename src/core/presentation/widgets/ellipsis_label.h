// A one-line label that cuts its text with an ellipsis when it is too narrow.
#pragma once

#include <QtWidgets/QLabel>

namespace tarvello {

// Shows as much of its text as its width allows, cut where `mode` says; the whole text
// is its tooltip and stays readable through fullText(). Its width follows the layout, not
// the text (the size policy ignores the text's width).
class EllipsisLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EllipsisLabel)

public:
    explicit EllipsisLabel(const QString &text, Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    QString fullText() const { return _full; }
    void setFullText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString _full;
    Qt::TextElideMode _mode;
};

} // namespace tarvello
