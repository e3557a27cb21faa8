// The red panel that takes a screen's place when the screen fails to build.
#pragma once

#include <QtWidgets/QScrollArea>

#include <functional>

namespace tarvello {

// Heading "🚨 UI Error Detected", the error as selectable red bold text and the stack
// (or where the failure happened) in small grey text, centred on light red, scrolling.
class ScreenErrorPanel final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenErrorPanel)

public:
    explicit ScreenErrorPanel(const QString &error, const QString &stack, QWidget *parent = nullptr);
};

// Runs `build`; when it throws, logs the error and answers a ScreenErrorPanel instead, so
// the rest of the window keeps working. `where` names the screen in the stack line.
QWidget *buildScreenGuarded(const std::function<QWidget *()> &build, const QString &where, QWidget *parent = nullptr);

} // namespace tarvello
