// The floating message bar at the bottom of a window: a coloured rounded bar with an
// optional icon and action, shown over whatever the window holds.
#pragma once

#include "core/theme/palette.h"

#include <QtGui/QColor>
#include <QtWidgets/QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace tarvello {

// The colours a message bar comes in, from the theme's palette.
namespace message_colours {
inline const QColor success = QColor::fromRgba(palette::state::kSuccess);
inline const QColor error = QColor::fromRgba(palette::state::kError);
inline const QColor accent = QColor::fromRgba(palette::brand::kAccent);
inline const QColor deepRed = QColor::fromRgba(palette::state::kDeepRed);
inline const QColor notice = QColor::fromRgba(palette::state::kNotice);
inline const QColor neutral = QColor::fromRgba(palette::state::kNeutral);
} // namespace message_colours

struct FloatingMessageContent
{
    static constexpr int kDefaultMs = 4000;
    static constexpr int kStays = 0;

    QString text;
    QColor colour;
    QString icon; // shown before the text; empty: none
    int durationMs = kDefaultMs; // kStays: until replaced or its action is pressed
    QString actionText; // empty: no action
    std::function<void()> action;
};

class FloatingMessage final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloatingMessage)

public:
    // Shows `message` in `anchor`'s window, replacing the message shown there. The bar lives
    // as long as the window, so a message outlasts the screen that raised it.
    static FloatingMessage *show(QWidget *anchor, const FloatingMessageContent &message);
    // The bar of `anchor`'s window, or nothing when none was shown.
    static FloatingMessage *of(QWidget *anchor);
    // Marks `widget` as one the bar never covers while both show (the counter's save
    // buttons): the bar moves beside it where there is room, else above it.
    static void keepClear(QWidget *widget);

    QString text() const;
    QColor colour() const { return _colour; }
    bool isShowing() const { return isVisible(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FloatingMessage(QWidget *window);
    void present(const FloatingMessageContent &message);
    void place();

    QColor _colour;
    QLabel *_icon = nullptr;
    QLabel *_text = nullptr;
    QPushButton *_action = nullptr;
    QTimer *_hide = nullptr;
    std::function<void()> _onAction;
};

} // namespace tarvello
