// What the answer handlers share: texts in their language forms, lenient reads of query
// values, and the period of a question as instants and a bound SQL condition. A sale is
// what postedInvoiceCondition (core/database/posted_invoice.h) says, wherever sales count.
#pragma once

#include "features/assistant/domain/ai_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <optional>

namespace tarvello {

// One text of a card in up to three forms (UTF-8 literals), so handlers keep their texts
// as tables. A missing Hindi or Hinglish form falls back to the English one.
struct AiText
{
    const char *english = "";
    const char *hindi = nullptr;
    const char *hinglish = nullptr;

    QString in(AiLanguage language) const;
};

// A query value read leniently: null (or anything unreadable) is 0 or the fallback.
double realOf(const QVariant &value);
qint64 countOf(const QVariant &value);
QString textOf(const QVariant &value, const QString &fallback = {});

// The local instants of a period: from its first millisecond to the last whole second of
// its last day (today for this week and this month).
struct AiDateRange
{
    QDateTime start;
    QDateTime end;

    // As stored dates are written: "2025-04-01T00:00:00.000".
    QString startText() const;
    QString endText() const;
};

// A period condition on one date column, with its two values to bind in this order. Empty
// (no text, no values) for allTime. The text starts with " AND " so it appends to a WHERE.
struct AiPeriodFilter
{
    QString sql;
    QVariantList values;
};

} // namespace tarvello
