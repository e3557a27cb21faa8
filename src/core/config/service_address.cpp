// Which addresses the application's outside calls may go to.
#include "core/config/service_address.h"

#include "core/config/config_values.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QStringList>

namespace tarvello::config {

namespace {

Q_LOGGING_CATEGORY(lcServiceAddress, "tarvello.config.address")

bool isLoopbackHost(const QString &host)
{
    // QUrl gives an IPv6 host without its brackets, so the bare form is compared.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool numeric = false;
        const int value = part.toInt(&numeric);
        if (!numeric || value < 0 || value > 255)
            return false;
    }
    return parts.first() == QLatin1String("127");
}

} // namespace

bool isSecureServiceAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // QUrl stores the scheme in lower case, so "HTTPS" in the configuration matches as well.
    if (url.scheme() == QLatin1String("https"))
        return true;
    // The switch is read on each check, so setting or clearing it takes effect at once; only the
    // exact text "true" turns it on.
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())
        && value(kAllowLoopbackHttpKey) == QLatin1String("true");
}

QString secureBaseUrl(const QString &key)
{
    QString base = value(key);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // An unset value returns before the check, so it is not logged as a refusal.
    if (base.isEmpty())
        return {};
    if (!isSecureServiceAddress(QUrl(base))) {
        // The address may carry a token in its query: only the key is logged.
        qCDebug(lcServiceAddress) << "config: refused a base address that is not https for" << key;
        return {};
    }
    return base;
}

} // namespace tarvello::config
