// The home screen: the dashboard's figures laid out for the window, its reloads and the
// counter's function keys.
#pragma once

#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace tarvello {

class DashboardBloc;
class DashboardTopBar;
class DatabaseHelper;
class MutationNotifier;
class SettingsBloc;
class AdvisorSheet;
class StockAlertSheet;
struct DashboardLoaded;
struct Product;

class DashboardScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardScreen)

public:
    static constexpr int kReloadDebounceMs = 300;
    static constexpr int kToastMs = 5000;
    static constexpr int kToastTop = 14; // from the page's top edge
    static constexpr int kWideWidth = 1100; // and up: sections side by side
    static constexpr int kCompactWidth = 800; // below: the screen's own top bar

    struct Deps
    {
        // The application's holder. When null the screen makes a private one over
        // `database` and loads it at once; database changes then reload nothing.
        DashboardBloc *bloc = nullptr;
        DatabaseHelper *database = nullptr;
        SettingsBloc *settings = nullptr;
        // The database's change counter; a reload follows 300 ms after its last change.
        // Unused when `bloc` follows the changes itself.
        MutationNotifier *changes = nullptr;
        // The sign-in service's cached names ("User", "My Store" when none) and sign-out.
        std::function<QString()> cachedUserName;
        std::function<QString()> cachedBusinessName;
        std::function<void()> logout;
        // Opens a location over the home screen; `onClosed` (may be empty) runs once it is popped.
        std::function<void(const QString &location, std::function<void()> onClosed)> push;
        // Opens the add item dialog with its defaults; `onClosed` runs when it closes.
        std::function<void(QWidget *context, std::function<void()> onClosed)> openAddItemDialog;
        // Opens the quick restock of `product`; `done` gets true once a restock was stored.
        std::function<void(QWidget *context, const Product &product, std::function<void(std::optional<bool>)> done)>
            openQuickRestock;
        // Builds the business assistant's chat panel (its modal-host flag false) inside the
        // assistant sheet. Without it the home screen shows no advisor button.
        std::function<QWidget *(QWidget *host)> makeAssistantPanel;
        // Empty builders take the home screen's own sections.
        DashboardSections sections;
    };

    explicit DashboardScreen(Deps deps, QWidget *parent = nullptr);
    ~DashboardScreen() override;

    DashboardBloc &bloc() const { return *_bloc; }
    bool usesPrivateHolder() const { return _privateBloc != nullptr; }

    // The debounced reload: (re)starts the 300 ms timer; when it fires, the application's
    // holder reloads the window shown (the default window unless figures are shown), unless
    // it follows the books itself and has read them since their last change.
    void requestReload();

    bool isWide() const { return _wide; }
    bool isCompact() const { return _compact; }
    bool isToastVisible() const { return _toastVisible; }
    bool wasToastShown() const { return _toastShown; }
    DashboardTopBar *topBar() const;
    // The out-of-stock toast while it is on screen.
    QWidget *toast() const { return _toast; }

    // Opens the stock alert sheet with `rows` and returns at once. A row or its button
    // opens the inventory list; the figures reload when that screen closes.
    StockAlertSheet *showStockAlertModal(
        const std::vector<JsonMap> &rows, const QString &title, const QString &subtitle, QRgb accent);
    // The sheet opened last, while it is open.
    StockAlertSheet *stockSheet() const;
    // Hides the toast for the rest of this screen's life.
    void dismissStockAlert();
    // Opens the assistant sheet and returns at once; closing it asks for no reload.
    AdvisorSheet *openPrakoriaAi();
    // The assistant sheet while it is open.
    AdvisorSheet *advisorSheet() const;
    // The pending reload and the toast's time on screen (for tests to inspect and run early).
    QTimer &reloadTimer() { return _reloadTimer; }
    QTimer &toastTimer() { return _toastTimer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onStateChanged();
    void onReloadTimer();
    void draw();
    void buildLoadedPage(const DashboardLoaded &state);
    QWidget *section(const DashboardSectionBuilder &builder, const DashboardSectionContext &context, const char *name,
        const QString &caption);
    void placeFloating();
    void refreshTopBar();
    bool updateLayoutFlags();
    bool actOnFunctionKey(int key);
    QString shownTimeframe(bool *shown) const;
    QString userName() const;
    QString businessName() const;
    QString currencySymbol() const;

    Deps _deps;
    std::unique_ptr<DashboardBloc> _privateBloc;
    DashboardBloc *_bloc = nullptr;
    QTimer _reloadTimer;
    QTimer _toastTimer;
    bool _toastVisible = false;
    bool _toastShown = false;
    bool _placing = false; // placeFloating is running: its own resizes do not call it again
    bool _everShown = false;
    bool _wide = false;
    bool _compact = false;

    QStackedWidget *_pages = nullptr;
    QWidget *_loadingPage = nullptr;
    QLabel *_error = nullptr;
    QWidget *_loadedPage = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<DashboardTopBar> _topBar;
    QPointer<QWidget> _toast;
    QPointer<QWidget> _toastRoom; // keeps the page below the toast while it shows
    QPointer<QWidget> _advisor;
    QPointer<StockAlertSheet> _sheet;
    QPointer<AdvisorSheet> _advisorSheet;
};

} // namespace tarvello
