// A count with its noun in the number the count takes: "1 bill", "2 bills".
#pragma once

#include <QtCore/QString>

namespace tarvello {

// `count` and a space, then `one` when the count is exactly 1 and `many` otherwise
// (0 takes the plural: "0 bills").
QString countedText(qint64 count, const QString &one, const QString &many);

} // namespace tarvello
