// A push button that shows a small spinner in place of its label while busy.
#pragma once

#include <QtWidgets/QPushButton>

class QTimer;

namespace tarvello {

class BusyButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyButton)

public:
    explicit BusyButton(const QString &label, QWidget *parent = nullptr);

    // Busy: disabled, the label replaced by the spinner.
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    void setLabel(const QString &label);
    QString label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _busy = false;
    int _angle = 0;
    QTimer *_spin = nullptr;
};

} // namespace tarvello
