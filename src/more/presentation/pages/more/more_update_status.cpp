// The update tile's phases and the seam over the update service.
#include "more/presentation/pages/more/more_update_status.h"

#include "core/services/update/desktop_update_service.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

namespace tarvello {

// Turns the update service's values into the words the More page shows, and draws the arc that
// stands for a running check. Signals from the service are merged into one changed() signal that
// carries no data, so a listener answers it by taking a fresh snapshot() and passing that to
// describeUpdate. The description depends on the snapshot and the built-in version alone, so equal
// snapshots give equal texts. The spinner is separate from this path and runs on its own timer.
UpdateView describeUpdate(const UpdateSnapshot &snapshot)
{
    UpdateView view;
    const QString everyday = currentReleaseText() + QStringLiteral(" • Checks updates automatically");
    const double progress = std::clamp(snapshot.progress, 0.0, 1.0);
    // Cutting rather than rounding keeps 100 for a finished download: 0.999 gives 99. The clamp
    // above holds a reported 1.2 at 100 and a negative value at 0.
    view.percent = static_cast<int>(std::floor(progress * 100.0));
    if (snapshot.readyToInstall) {
        view.phase = UpdatePhase::ready;
        view.tileTag = QStringLiteral("RESTART NOW");
        // Without release information the tile names no version rather than a made-up one.
        const QString version = snapshot.latestVersion.value_or(QString()).trimmed();
        view.tileSubtitle = version.isEmpty() ? QStringLiteral("Update ready • Restart required")
                                              : QStringLiteral("Update v%1 ready • Restart required").arg(version);
    } else if (snapshot.downloading) {
        view.phase = UpdatePhase::downloading;
        view.tileTag = QStringLiteral("DOWNLOADING %1%").arg(view.percent);
        view.tileSubtitle = everyday;
    } else if (snapshot.checking) {
        view.phase = UpdatePhase::checking;
        view.tileSubtitle = everyday;
    } else {
        view.phase = UpdatePhase::upToDate;
        view.tileTag = QStringLiteral("UP TO DATE");
        view.tileSubtitle = everyday;
    }
    // An invalid date would format as an empty text, so it is treated like a missing one.
    if (snapshot.lastChecked && snapshot.lastChecked->isValid()) {
        // The fixed locale keeps month names and AM/PM in English on any system: 5 March, 14:07
        // reads "05 Mar, 02:07 PM".
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        view.lastCheckedLine = QStringLiteral("Last checked: ")
            + english.toString(*snapshot.lastChecked, QStringLiteral("dd MMM, hh:mm AP"));
    } else {
        view.lastCheckedLine = QStringLiteral("Automatic background scanning is active");
    }
    return view;
}

QString currentReleaseText()
{
    return QStringLiteral("Version ") + QLatin1String(DesktopUpdateService::kCurrentVersion);
}

DesktopUpdateStatus::DesktopUpdateStatus(DesktopUpdateService &service, QObject *parent)
    : UpdateStatusSource(parent)
    , _service(service)
{
    // Signal-to-signal connections drop the service's arguments. A step that alters several values
    // may therefore emit changed() several times.
    connect(&service, &DesktopUpdateService::updateInfoChanged, this, &UpdateStatusSource::changed);
    connect(&service, &DesktopUpdateService::isDownloadingChanged, this, &UpdateStatusSource::changed);
    connect(&service, &DesktopUpdateService::downloadProgressChanged, this, &UpdateStatusSource::changed);
    connect(&service, &DesktopUpdateService::isReadyToInstallChanged, this, &UpdateStatusSource::changed);
    connect(&service, &DesktopUpdateService::isCheckingChanged, this, &UpdateStatusSource::changed);
    connect(&service, &DesktopUpdateService::lastCheckedChanged, this, &UpdateStatusSource::changed);
}

UpdateSnapshot DesktopUpdateStatus::snapshot() const
{
    UpdateSnapshot snapshot;
    snapshot.readyToInstall = _service.isReadyToInstall();
    snapshot.downloading = _service.isDownloading();
    snapshot.progress = _service.downloadProgress();
    snapshot.checking = _service.isChecking();
    snapshot.lastChecked = _service.lastChecked();
    // Without release information latestVersion stays unset, which describeUpdate answers with a
    // text that names no version.
    if (_service.updateInfo())
        snapshot.latestVersion = _service.updateInfo()->latestVersion;
    return snapshot;
}

void DesktopUpdateStatus::checkForUpdates()
{
    _service.checkForUpdates();
}

void DesktopUpdateStatus::installAndRestart()
{
    _service.userTriggeredInstallAndRestart();
}

UpdateSpinner::UpdateSpinner(QRgb colour, int diameter, QWidget *parent)
    : QWidget(parent)
    , _colour(QColor::fromRgba(colour))
    , _diameter(diameter)
    , _turn(new QTimer(this))
{
    setObjectName(QStringLiteral("updateSpinner"));
    setFixedSize(diameter, diameter);
    // Twelve steps of 30 degrees make one turn in about 720 ms. The timer is left stopped here;
    // showEvent starts it.
    _turn->setInterval(60);
    connect(_turn, &QTimer::timeout, this, [this] {
        // The angle grows but paintEvent negates it, so the arc turns clockwise.
        _angle = (_angle + 30) % 360;
        update();
    });
}

QSize UpdateSpinner::sizeHint() const
{
    return { _diameter, _diameter };
}

void UpdateSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pen = std::max(2, _diameter / 8);
    painter.setPen(QPen(_colour, pen, Qt::SolidLine, Qt::RoundCap));
    // The inset leaves room for half the stroke outside the box: a diameter of 18 gives a pen of 2
    // and a box 14 wide.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arcs in sixteenths of a degree, anticlockwise.
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void UpdateSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _turn->start();
}

void UpdateSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden spinner causes no timer wake-ups.
    _turn->stop();
}

} // namespace tarvello
