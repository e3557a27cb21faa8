// A card or tile that acts as a button from the keyboard and the mouse.
#pragma once

#include <QtWidgets/QFrame>

namespace tarvello {

// Focusable; Enter, Return or Space (not held down) or a left click released inside it
// raises activated(). It repaints when hovered, focused or left, so a subclass can draw
// those states (isHovered(), hasFocus()).
class TapTarget : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapTarget)

public:
    explicit TapTarget(QWidget *parent = nullptr);

    bool isHovered() const { return _hovered; }

Q_SIGNALS:
    void activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool _hovered = false;
};

} // namespace tarvello
