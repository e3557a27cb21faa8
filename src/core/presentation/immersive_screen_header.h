// The common heading row of feature screens: back control, title and subtitle, actions
// and an optional tab bar; on wide windows it hides unless it carries actions or tabs.
#pragma once

#include <QtCore/QMargins>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tarvello {

class AppBackButton;

class ImmersiveScreenHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImmersiveScreenHeader)

public:
    struct Options
    {
        QString title;
        QString subtitle;
        QWidget *leading = nullptr;
        bool showBackButton = true;
        QString backFallbackRoute;
        QList<QWidget *> actions;
        QWidget *bottom = nullptr;
        int bottomSpacing = 10;
        QMargins insets { 16, 12, 16, 8 };
        bool hideOnWideLayout = true;
        // A header kept on a wide window (for its actions) may leave the going back to
        // the top bar's own back control there, so that the page shows one.
        bool backOnWideLayout = true;
    };

    explicit ImmersiveScreenHeader(Options options, QWidget *parent = nullptr);

    // Re-applies the layout rules (window width, whether the router can go back).
    void refresh();
    bool backButtonShown() const;
    bool titleShown() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Options _options;
    AppBackButton *_back = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QWidget *_titleBlock = nullptr;
    QWidget *_spacer = nullptr;
    QPointer<QWidget> _watchedWindow;
};

} // namespace tarvello
