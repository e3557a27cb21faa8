// The save step of the register files: the file selector, then one whole write.
#include "features/reports/services/compliance_export.h"

#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"

#include <QtCore/QDir>
#include <QtCore/QSaveFile>

namespace tarvello {

bool ComplianceReportExport::saveReportFile(const QByteArray &bytes, const QString &proposedName, const QString &)
{
    const std::optional<QString> path
        = platform::fileSelector().saveFile(QStringLiteral("Save report"), proposedName, {});
    if (!path || path->isEmpty())
        return false;

    // Written beside the target and renamed over it on commit, so a failed write (no
    // permission, a full disk) leaves whatever file was there whole.
    QSaveFile file(*path);
    const auto fail = [&](const QString &reason) {
        file.cancelWriting();
        throw ComplianceExportError(
            QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(*path), reason).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size())
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
    return true;
}

} // namespace tarvello
