// A small turning arc in the theme's highlight colour, shown while something is awaited.
#pragma once

#include <QtWidgets/QWidget>

class QTimer;

namespace tarvello {

class BusySpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusySpinner)

public:
    explicit BusySpinner(int diameter, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *_timer = nullptr;
    int _angle = 0;
};

} // namespace tarvello
