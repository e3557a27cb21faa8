// The "Settings & More" page: the business summary, quick access, the groups of settings
// and services, the update tile, the legal pages and sign-out.
#pragma once

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace tarvello {

class MoreSheet;
class SettingsBloc;
class SignOutDialog;
class UpdateDialog;
class UpdateStatusSource;
class UrlLauncher;

// Rebuilt from the settings state on every change; it keeps no state of its own. Every
// setting it changes goes through the settings holder's events.
class MoreScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoreScreen)

public:
    struct Deps
    {
        // Opens a location on top of this page (back returns here), with optional data.
        std::function<void(const QString &location, const QVariant &extra)> push;
        // Replaces the navigation stack with a location.
        std::function<void(const QString &location)> go;
        SettingsBloc *settings = nullptr; // without it the page shows the default settings
        UpdateStatusSource *updates = nullptr; // the application's update service when null
        UrlLauncher *launcher = nullptr; // the platform's launcher when null
        // The signed-in user's e-mail address; none reads "Local Account".
        std::function<QFuture<std::optional<QString>>()> userEmail;
        // Ends the session; the page goes to "/login" once it completes.
        std::function<QFuture<void>()> logout;
        // Builds what the storage sheet shows below its heading (the cloud backup card);
        // a plain note stands in when empty.
        std::function<QWidget *(QWidget *sheet)> makeStorageContent;
    };

    struct WebPage
    {
        const char *tileName; // the tile's object name
        QString tile;
        QString path; // under the maker's site
        QString fallbackTitle; // of the in-app copy
    };
    // The support desk first, then the five legal pages in their tiles' order.
    static const QList<WebPage> &webPages();
    static const QStringList &currencyChoices();
    // "mailto:" + the support mailbox + "?subject=Feature%20Request%20-%20Tarvello%20App".
    static QUrl featureRequestMailLink();
    // From this window width the quick-access cards stand in one row.
    static constexpr int kQuickAccessRowWidth = 600;

    explicit MoreScreen(Deps deps, QWidget *parent = nullptr);
    ~MoreScreen() override;

    // Opens `<site>` + `path` in the browser; when that fails, the built-in text in the app.
    void openLegalUrl(const QString &path, const QString &title);
    // Writes the feature-request mail in the mail program; a failure is only logged.
    void launchMail();
    MoreSheet *showStorageSheet();
    MoreSheet *showCurrencyPicker();
    MoreSheet *showNotificationSettings();
    MoreSheet *showLanguagePicker();
    UpdateDialog *showUpdateDialog();
    SignOutDialog *confirmSignOut();

    bool quickAccessInOneRow() const { return _oneRow; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void restyle();
    QWidget *buildContent();
    QWidget *buildHeroCard();
    QWidget *buildQuickAccessGrid();
    QWidget *buildUpdateTile();
    void refreshUpdateTile();
    void placeQuickAccess();
    void pushTo(const QString &location, const QVariant &extra = {});
    bool isDark() const;

    Deps _deps;
    UpdateStatusSource *_updates = nullptr;
    QScrollArea *_scroll = nullptr;
    QList<QWidget *> _hubCards;
    QGridLayout *_hubGrid = nullptr;
    bool _oneRow = true;
    std::optional<QString> _email;
    bool _emailKnown = false;
    // The update tile's parts that follow the service.
    QPointer<QLabel> _updateIcon;
    QPointer<QLabel> _updateSubtitle;
    QPointer<QWidget> _updateTrailing;
    bool _styledDark = false;
    bool _styled = false;
};

} // namespace tarvello
