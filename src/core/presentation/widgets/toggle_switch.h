// An on/off switch: a rounded track with a sliding knob, driven by Space or a click.
#pragma once

#include <QtWidgets/QAbstractButton>

namespace tarvello {

// A checkable button drawn as a switch in the theme's colours: the track takes the
// primary colour (or `onColour` when set) while on. Space and a click flip it (toggled()).
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setOnColour(const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _onColour;
};

} // namespace tarvello
