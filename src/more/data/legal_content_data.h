// The maker's built-in legal documents, readable without a network: the terms, privacy,
// refund, account deletion, about, contact and help pages.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// One built-in document: a short key, the page title and the whole text with its line
// breaks (three header lines, an introduction, then numbered sections).
struct LegalPolicy
{
    QString key;
    QString title;
    QString content;
};

class LegalContentData
{
public:
    // The line every document opens with.
    static const QString &versionLine();

    // The seven documents in the order terms, privacy, refund, accountDeletion, about,
    // contact, help; the office, mailbox and site come from the configuration as called.
    static QList<LegalPolicy> policies();

    // The document a loose key names ("Privacy", "/refund.html", "account-deletion"...);
    // the terms for an absent, empty or unrecognised key. Never fails.
    static LegalPolicy getPolicy(const std::optional<QString> &key);
};

} // namespace tarvello
