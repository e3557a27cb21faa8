// The home screen's top bar on compact windows: greeting, theme switch and account menu.
#pragma once

#include <QtWidgets/QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace tarvello {

class DashboardAccountMenu;

class DashboardTopBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardTopBar)

public:
    struct Deps
    {
        std::function<void()> toggleTheme;
        std::function<void()> openProfile;
        std::function<void()> signOut;
    };

    explicit DashboardTopBar(Deps deps, QWidget *parent = nullptr);

    // Shows the names and the theme in force (called again whenever the settings change).
    void refresh(const QString &userName, const QString &businessName, bool dark);

    // The badge's letters: the first two words of a real user name, else the business
    // name's first letter ("M" for the default "My Store" and for no name at all).
    static QString initialsFor(const QString &userName, const QString &businessName);

    QString initials() const;
    DashboardAccountMenu *accountMenu() const { return _menu; }

private:
    Deps _deps;
    QLabel *_business = nullptr;
    QPushButton *_theme = nullptr;
    QToolButton *_badge = nullptr;
    DashboardAccountMenu *_menu = nullptr;
};

// The badge's pop-up: the user name (opens the profile) and "Sign Out". Arrow keys move
// between the two, Enter or Space picks, Escape closes.
class DashboardAccountMenu final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardAccountMenu)

public:
    explicit DashboardAccountMenu(QWidget *parent = nullptr);

    void setUserName(const QString &userName);
    void popUpBelow(QWidget *anchor);

Q_SIGNALS:
    // "profile" or "logout".
    void chosen(const QString &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(const QString &value);

    QPushButton *_profile = nullptr;
    QPushButton *_signOut = nullptr;
    QPushButton *_current = nullptr; // the entry Enter picks
};

} // namespace tarvello
