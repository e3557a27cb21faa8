// Which purchase rows are bought goods: the one condition the purchase registers and every
// figure of input tax share.
#pragma once

#include <QtCore/QString>

namespace tarvello {

// SQL that holds for a purchase row that counts: neither a draft nor cancelled, in any
// letter case and with surrounding blanks ignored; a purchase without a status counts.
// `alias` qualifies the column ("p." for purchases as p, "" for none). Constant text with
// no values to bind.
QString postedPurchaseCondition(const QString &alias = {});

} // namespace tarvello
