// The red error panel and the guarded screen builder.
#include "core/presentation/screen_error_panel.h"
#include "core/theme/palette.h"

#include <QtCore/QLoggingCategory>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

// Runs a callback that builds a screen and, when the callback throws or answers null, logs the
// failure and puts a scrolling error panel in its place. The panel stacks three centred labels: a
// fixed heading, the error text and a line about where it happened. On both paths the returned
// widget hangs under the caller's parent, so the caller can place it without a null check.
Q_LOGGING_CATEGORY(lcShell, "tarvello.shell")

namespace tarvello {

ScreenErrorPanel::ScreenErrorPanel(const QString &error, const QString &stack, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("screenErrorPanel"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screenErrorContent"));
    // The selector matches the object name set just above, which keeps the background on this
    // widget and off the labels inside it.
    content->setStyleSheet(
        QStringLiteral("#screenErrorContent { background: %1; }").arg(palette::css(palette::failure::kPanel)));
    auto *layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    auto *heading = new QLabel(QStringLiteral("🚨 UI Error Detected"));
    heading->setObjectName(QStringLiteral("errorHeadingLabel"));
    heading->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-size: 16pt;").arg(palette::css(palette::failure::kText)));
    heading->setAlignment(Qt::AlignCenter);

    auto *errorText = new QLabel(error);
    errorText->setObjectName(QStringLiteral("errorTextLabel"));
    errorText->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(palette::css(palette::failure::kText)));
    errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorText->setWordWrap(true);
    errorText->setAlignment(Qt::AlignCenter);

    auto *stackText = new QLabel(stack);
    stackText->setObjectName(QStringLiteral("errorStackLabel"));
    stackText->setStyleSheet(QStringLiteral("color: %1; font-size: 10pt;").arg(palette::css(palette::failure::kStack)));
    stackText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stackText->setWordWrap(true);
    stackText->setAlignment(Qt::AlignCenter);

    layout->addWidget(heading);
    layout->addWidget(errorText);
    layout->addWidget(stackText);
    // The content was made without a parent; the scroll area takes ownership of it here, once its
    // layout is complete.
    setWidget(content);
}

QWidget *buildScreenGuarded(const std::function<QWidget *()> &build, const QString &where, QWidget *parent)
{
    QString error;
    try {
        // An empty `build` is covered too: calling it throws std::bad_function_call, which the
        // first handler catches.
        if (QWidget *screen = build()) {
            // Moving a widget to a new parent hides it, so showing the screen is left to the
            // caller or its layout.
            screen->setParent(parent);
            return screen;
        }
        error = QStringLiteral("The screen could not be built.");
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    qCWarning(lcShell).noquote() << "buildScreenGuarded:" << where << error;
    return new ScreenErrorPanel(error, QStringLiteral("while building ") + where, parent);
}

} // namespace tarvello
