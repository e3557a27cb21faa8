// "Account": the business logo and names, the way to the business details and keyboard
// shortcuts, and the master reset that wipes every business record.
#pragma once

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tarvello {

class FileSelector;
class MasterResetDialog;
class ProfileLogoCircle;
class SettingsBloc;
struct SettingsState;

class ProfileScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileScreen)

public:
    static constexpr int kLogoRadius = 54;

    struct Deps
    {
        SettingsBloc *settings = nullptr; // read on every new state; sent the logo and reset events
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go; // replaces the stack
        // A bottom note over the window: green, or red for an error; it outlives the page.
        std::function<void(const QString &text, bool isError, int durationMs)> showMessage;
        FileSelector *files = nullptr; // the platform's file selector when null
    };

    explicit ProfileScreen(Deps deps, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    // The logo drawn from `path`: nothing when the path is absent or blank or the file
    // cannot be read as an image.
    static std::optional<QImage> profileImage(const std::optional<QString> &path);

    // What the logo circle shows: the business icon (no path stored), or an image.
    bool logoShowsIcon() const;
    bool logoShowsImage() const;

    // Back: one page back when there is one, else the More screen.
    void leave();
    void pickImage();
    void showResetConfirmation();
    // The open reset dialog, if any.
    MasterResetDialog *resetDialog() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render(const SettingsState &state);
    void restyle();

    Deps _deps;
    ProfileLogoCircle *_logo = nullptr;
    QLabel *_businessName = nullptr;
    QLabel *_userName = nullptr;
    QPointer<MasterResetDialog> _resetDialog;
    bool _styled = false;
    bool _styledDark = false;
};

} // namespace tarvello
