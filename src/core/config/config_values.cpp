// Configuration value lookup.
#include "core/config/config_values.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace tarvello::config {

namespace {

struct Overrides
{
    QMutex mutex;
    QHash<QString, QString> values;
};

Overrides &overrides()
{
    // Built on first use, so a lookup made while other static objects are being initialised still
    // finds it ready; C++ makes this first construction thread-safe.
    static Overrides instance;
    return instance;
}

} // namespace

QString environmentName(const QString &key)
{
    QString name = key.toUpper();
    // For example "site.base-url" becomes "SITE_BASE_URL", giving TARVELLO_SITE_BASE_URL.
    for (QChar &c : name) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    }
    return QStringLiteral("TARVELLO_") + name;
}

QString value(const QString &key, const QString &fallback)
{
    {
        QMutexLocker lock(&overrides().mutex);
        const auto it = overrides().values.constFind(key);
        // An override that holds an empty text still wins, and hides the environment variable and
        // the fallback.
        if (it != overrides().values.constEnd())
            return *it;
    }
    const QByteArray fromEnvironment = qgetenv(environmentName(key).toLatin1().constData());
    // An environment variable that is set but empty counts as unset and gives way to the fallback.
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    return fallback;
}

void setOverride(const QString &key, const QString &value)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().values.insert(key, value);
}

void clearOverrides()
{
    QMutexLocker lock(&overrides().mutex);
    overrides().values.clear();
}

} // namespace tarvello::config
