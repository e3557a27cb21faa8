// Texts and lenient reads of the answer handlers.
#include "features/assistant/services/ai_answer_support.h"

#include "core/utils/date_text.h"

namespace tarvello {

QString AiText::in(AiLanguage language) const
{
    const char *chosen = english;
    if (language == AiLanguage::hindi && hindi)
        chosen = hindi;
    else if (language == AiLanguage::hinglish && hinglish)
        chosen = hinglish;
    return QString::fromUtf8(chosen ? chosen : "");
}

double realOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0.0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

qint64 countOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : 0;
}

QString textOf(const QVariant &value, const QString &fallback)
{
    if (value.isNull() || !value.isValid())
        return fallback;
    return value.toString();
}

QString AiDateRange::startText() const
{
    return isoDateTimeText(start);
}

QString AiDateRange::endText() const
{
    return isoDateTimeText(end);
}

} // namespace tarvello
