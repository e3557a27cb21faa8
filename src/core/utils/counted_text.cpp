// Counts with their nouns.
#include "core/utils/counted_text.h"

namespace tarvello {

QString countedText(qint64 count, const QString &one, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace tarvello
