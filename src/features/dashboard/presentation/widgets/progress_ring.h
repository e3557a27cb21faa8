// A spinning ring that says "loading" in the middle of a page.
#pragma once

#include <QtWidgets/QWidget>

class QVariantAnimation;

namespace tarvello {

class ProgressRing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressRing)

public:
    explicit ProgressRing(QWidget *parent = nullptr);
    QSize sizeHint() const override { return { 40, 40 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_spin = nullptr;
    int _angle = 0;
};

} // namespace tarvello
