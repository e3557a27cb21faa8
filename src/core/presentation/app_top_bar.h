// The desktop header strip: greeting or title with back control, the search entry, the
// update chip, the shell's status chip, today's date and the profile menu.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tarvello {

class AppBackButton;
class RouterService;
class SettingsBloc;

class AppTopBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppTopBar)

public:
    struct Title
    {
        QString title;
        QString subtitle; // empty when none
        QString backTarget;
    };

    AppTopBar(RouterService &router, SettingsBloc *settings, QWidget *parent = nullptr);

    static Title titleFor(const QString &path);
    static QString greetingFor(int hour);
    static bool isDashboardPath(const QString &path);
    static QString avatarLetter(const QString &businessName, const QString &userName);
    // The location's path: up to the first "?", trimmed.
    static QString pathOf(const QString &location);

    void setLocation(const QString &location);
    void openUniversalSearch();
    QMenu *profileMenu() const { return _menu; }
    // Where the profile menu opens: under the avatar, right-aligned to it, inside the window.
    QPoint profileMenuPosition() const;

Q_SIGNALS:
    void searchOpened();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QString businessName() const;
    QString userName() const;

    RouterService &_router;
    QPointer<SettingsBloc> _settings;
    QString _location;
    AppBackButton *_back = nullptr;
    QLabel *_title = nullptr;
    QPushButton *_search = nullptr;
    QWidget *_updateChip = nullptr;
    QLabel *_date = nullptr;
    QLabel *_counterUser = nullptr;
    QPushButton *_switchUser = nullptr;
    QToolButton *_avatar = nullptr;
    QMenu *_menu = nullptr;
};

} // namespace tarvello
