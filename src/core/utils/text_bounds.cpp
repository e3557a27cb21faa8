/*
 * Shortens text to a limit in UTF-16 units; a negative limit means no cut.
 */
#include "core/utils/text_bounds.h"

namespace tarvello::text_bounds {

QString cut(const QString &text, int limit)
{
    if (limit < 0 || text.size() <= limit)
        return text;
    qsizetype end = limit;
    // With limit 3 and a pair at units 2 and 3, two units remain.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace tarvello::text_bounds
