// Chevron images in the theme's colours, kept in the cache folder.
#include "core/theme/theme_arrow.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace tarvello::theme {
namespace {

QByteArray chevronSvg(const QColor &colour)
{
    // HexRgb drops the alpha, so the opacity travels separately as a fraction: alpha 128 becomes
    // stroke-opacity "0.502".
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"12\" viewBox=\"0 0 12 12\">"
                          "<path d=\"M2.5 4.5l3.5 3.5 3.5-3.5\" fill=\"none\" stroke=\"%1\" stroke-opacity=\"%2\""
                          " stroke-width=\"1.8\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>")
        .arg(colour.name(QColor::HexRgb), QString::number(colour.alphaF(), 'f', 3))
        .toUtf8();
}

// Writes the file unless it already holds these bytes.
bool writeOnce(const QString &path, const QByteArray &bytes)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short
    // write leaves no half-written image under the final name.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QString chevronImage(const QColor &colour)
{
    static QMutex mutex;
    static QHash<QRgb, QString> written;
    // Held across the file work too, so two threads asking for one colour cannot write the same
    // path at once.
    const QMutexLocker lock(&mutex);
    const QRgb key = colour.rgba();
    if (const auto found = written.constFind(key); found != written.constEnd())
        return *found;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        return {};
    // The key carries the alpha, so one RGB at two opacities gets two files: 0x807F8C8D gives
    // chevron-down-807f8c8d.svg. Padding keeps eight digits when the alpha is below 16.
    const QString path = QDir(folder).filePath(
        QStringLiteral("theme/chevron-down-%1.svg").arg(QString::number(key, 16).rightJustified(8, QLatin1Char('0'))));
    // A failure is not remembered, so the next call for this colour tries again.
    if (!writeOnce(path, chevronSvg(colour)))
        return {};
    written.insert(key, path);
    return path;
}

} // namespace tarvello::theme
