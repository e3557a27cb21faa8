// What the More page shows of the update check: the service's published values as one
// snapshot, the phase they put the tile and dialog in, and the service behind a seam.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

class QTimer;

namespace tarvello {

class DesktopUpdateService;

struct UpdateSnapshot
{
    bool readyToInstall = false;
    bool downloading = false;
    double progress = 0.0; // 0.0 to 1.0
    bool checking = false;
    std::optional<QDateTime> lastChecked;
    std::optional<QString> latestVersion; // of the newer release, when one is held
};

// The first of these that holds wins, in this order.
enum class UpdatePhase { ready, downloading, checking, upToDate };

struct UpdateView
{
    UpdatePhase phase = UpdatePhase::upToDate;
    int percent = 0; // the progress times 100, cut to a whole number
    QString tileSubtitle;
    QString tileTag; // empty while checking (a spinner stands there)
    // The line under "Tarvello is up to date": the time of the last check or the
    // automatic-scanning note.
    QString lastCheckedLine;
};

UpdateView describeUpdate(const UpdateSnapshot &snapshot);
// "Version " and this program's version.
QString currentReleaseText();

// The update service as the page uses it; tests put a fake in its place.
class UpdateStatusSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~UpdateStatusSource() override = default;

    virtual UpdateSnapshot snapshot() const = 0;
    // Starts a check and returns at once.
    virtual void checkForUpdates() = 0;
    // Hands over to the downloaded installer; does nothing without one.
    virtual void installAndRestart() = 0;

Q_SIGNALS:
    // Any of the snapshot's values changed.
    void changed();
};

// The application's update service behind the seam.
class DesktopUpdateStatus final : public UpdateStatusSource
{
    Q_OBJECT

public:
    explicit DesktopUpdateStatus(DesktopUpdateService &service, QObject *parent = nullptr);

    UpdateSnapshot snapshot() const override;
    void checkForUpdates() override;
    void installAndRestart() override;

private:
    DesktopUpdateService &_service;
};

// A small spinning arc in the given colour, turning while shown.
class UpdateSpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateSpinner)

public:
    explicit UpdateSpinner(QRgb colour, int diameter, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _colour;
    int _diameter;
    int _angle = 0;
    QTimer *_turn = nullptr;
};

} // namespace tarvello
