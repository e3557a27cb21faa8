// The accountant summary: the books of the last successful load as a short WhatsApp-
// formatted text, and the click-to-chat link that carries a text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace tarvello {

struct ReportsState;

// The eighteen lines, each ended by a line feed, from the state's profit and loss and
// balance sheet results (missing numbers read as 0) and its period.
QString accountantSummaryText(const ReportsState &state);

// The click-to-chat link (whatsapp::chatLink, the configured address) for `phoneDigits`
// (empty: no recipient, the user picks one) whose "text" parameter is `text` as UTF-8,
// percent-encoded but for letters, digits and - _ . ~ ! * ' ( ).
QUrl clickToChatUrl(const QString &phoneDigits, const QString &text);

} // namespace tarvello
