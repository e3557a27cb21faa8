// The frame around every screen of the five-branch shell: sidebar and top bar on wide
// windows, bottom bar and quick actions on narrow ones, and the shell-wide keyboard
// handling (hotkeys and keyboard-wedge scanners).
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>

class QKeyEvent;
class QStackedWidget;
class QToolButton;

namespace tarvello {

class AppSidebar;
class AppTopBar;
class RouterService;

// Run by the cloud-restore paths after a successful restore (when set).
std::function<void()> &dataReloadedCallback();

class MainNavigationWrapper final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainNavigationWrapper)

public:
    static constexpr int wideLayoutMinWidth = 900;
    static constexpr qint64 scannerGapMs = 75;

    explicit MainNavigationWrapper(RouterService &router, QWidget *parent = nullptr);
    ~MainNavigationWrapper() override;

    QStackedWidget *branchNavigator(int branch) const { return _navigators[size_t(branch)]; }
    void showBranch(int branch);
    void setLocation(const QString &location);
    const QString &location() const { return _location; }
    bool isWideLayout() const { return _wide; }
    AppSidebar *sidebar() const { return _sidebar; }
    AppTopBar *topBar() const { return _topBar; }

    // The shell-wide key handler; true when it consumed the event.
    bool handleKeyPress(QKeyEvent &event);
    void openQuickActions();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLayout();
    void actOnScannedCode(const QString &code);
    void reloadAfterRestore();

    RouterService &_router;
    AppSidebar *_sidebar = nullptr;
    AppTopBar *_topBar = nullptr;
    QWidget *_narrowStatus = nullptr; // the status chip where the top bar is not shown
    QStackedWidget *_content = nullptr;
    std::array<QStackedWidget *, 5> _navigators {};
    QWidget *_bottomBar = nullptr;
    std::array<QToolButton *, 5> _bottomButtons {};
    QToolButton *_quickActionsButton = nullptr;
    QString _location;
    int _branch = 0;
    bool _wide = false;
    QString _scannerBuffer;
    qint64 _lastKeyTime = 0;
};

} // namespace tarvello
