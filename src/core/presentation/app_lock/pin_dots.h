// Six dots that show how many PIN digits have been entered.
#pragma once

#include <QtWidgets/QWidget>

namespace tarvello {

class PinDots final : public QWidget
{
    Q_OBJECT

public:
    explicit PinDots(QWidget *parent = nullptr);
    void setFilled(int count);
    int filled() const { return _filled; }
    QSize sizeHint() const override { return { 6 * 28, 28 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _filled = 0;
};

} // namespace tarvello
