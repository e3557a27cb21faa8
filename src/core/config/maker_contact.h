// The maker's contact values printed on the help and legal pages: the support mailbox,
// the registered office, its town and state, and the web site. Configuration values,
// never entered by the user.
#pragma once

#include <QtCore/QString>

namespace tarvello::config {

inline const QString kSupportMailboxKey = QStringLiteral("support.mailbox");
inline const QString kRegisteredOfficeKey = QStringLiteral("maker.registered-office");
inline const QString kSiteBaseUrlKey = QStringLiteral("site.base-url");
inline const QString kTownAndStateKey = QStringLiteral("maker.town-and-state");

// The maker's firm as the legal pages name it.
inline const QString kMakerFirmName = QStringLiteral("Halberdine Technologies");

// Each value trimmed; its built-in default when unset or blank.
QString supportMailbox();
QString registeredOffice();
QString siteBaseUrl();
// The town and state of the maker's office, as a footer names them.
QString makerTownAndState();

} // namespace tarvello::config
