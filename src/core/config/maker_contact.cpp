/*
 * Answers the maker's mailbox, office, town and web site from the configuration, each through one
 * helper that trims the configured value and uses a built-in text when nothing is left.
 */
#include "core/config/maker_contact.h"

#include "core/config/config_values.h"

namespace tarvello::config {

namespace {

QString makerValueOr(const QString &key, const QString &fallback)
{
    const QString configured = value(key).trimmed();
    return configured.isEmpty() ? fallback : configured;
}

} // namespace

QString supportMailbox()
{
    return makerValueOr(kSupportMailboxKey, QStringLiteral("support@tarvello.app"));
}

QString registeredOffice()
{
    return makerValueOr(
        kRegisteredOfficeKey, QStringLiteral("Plot 12, Infocity Road, Bhubaneswar, Odisha 751024, India"));
}

QString makerTownAndState()
{
    return makerValueOr(kTownAndStateKey, QStringLiteral("Bhubaneswar, Odisha"));
}

QString siteBaseUrl()
{
    QString site = makerValueOr(kSiteBaseUrlKey, QStringLiteral("https://tarvello.app"));
    // Drops every trailing slash, so a value ending in "//" loses both.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

} // namespace tarvello::config
