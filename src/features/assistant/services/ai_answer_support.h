// What the answer handlers share: texts in their language forms, lenient reads of query
// values, and the period of a question as instants and a bound SQL condition. A sale is
// what postedInvoiceCondition (core/database/posted_invoice.h) says, wherever sales count.
#pragma once

#include "features/assistant/domain/ai_enums.h"
#include "features/assistant/domain/ai_query_result.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <initializer_list>
#include <optional>
#include <utility>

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

// The stored dates of one day, whatever follows the date text: from "2026-03-31" up to, not
// including, "2026-03-32", the rows `column LIKE '2026-03-31%'` selects, in a form the
// column's index serves.
AiPeriodFilter aiDayFilter(const QDate &day, const QString &column);

struct AiHandlerContext;

// A number in plain digits with no decimals, halves away from zero ("3", "-2").
QString aiWholeNumber(double value);

// `text` with each "{name}" replaced by its value. Where a value is "1", the counted noun a
// few words after its place takes the singular ("{count} unpaid bills" reads "1 unpaid bill").
QString aiFill(QString text, std::initializer_list<std::pair<const char *, QString>> values);
// An empty card answering the context's question, in `color` with `icon`.
AiQueryResult aiCard(const AiHandlerContext &context, AiColor color, const QString &icon);

// A detail row (no detail when `detail` is empty) and a navigate button of a card.
AiBreakdownItem aiRow(const QString &label, const QString &detail, const QString &value);
AiAction aiNavigateButton(
    const QString &label, const QString &target, const QString &icon = QStringLiteral("arrow_forward"));

// A WhatsApp button to `phone` (no button when the phone is absent or blank), or, with a
// `message`, one that carries that text (a blank phone is then left empty).
std::optional<AiAction> aiWhatsAppButton(const QString &label, const QVariant &phone);
AiAction aiWhatsAppMessageButton(const QString &label, const QString &message, const QVariant &phone = {});
constexpr AiColor kAiWhatsAppGreen = 0xFF25D366;
constexpr AiColor kAiOverdueRed = 0xFFEF4444;

// Whole days from a stored date-time text to now (platform clock), truncated toward zero;
// negative for a future date; nothing when the text is absent or unreadable.
std::optional<qint64> aiDaysSince(const QVariant &storedDate);
// A LIKE pattern that finds `typed` anywhere, lower-cased, with "%", "_" and "\" escaped:
// use it with ESCAPE '\'.
QString aiContainsPattern(const QString &typed);

// SQL of what an invoice row still asks to be paid: its remaining amount when above 0, else
// its total less what was paid, never below 0. `alias` qualifies the columns ("i." or "").
QString aiRemainingAmountSql(const QString &alias = {});
// SQL that holds for an invoice still open for payment (pending, unpaid or part-paid).
QString aiOpenInvoiceCondition(const QString &alias = {});
// SQL that holds for an invoice a customer still owes on: open for payment, or past its
// due date ("overdue"). The dues answers count these, each by its remaining amount.
QString aiOwedInvoiceCondition(const QString &alias = {});
// SQL that holds for a product on sale: its active flag is set or was never written.
QString aiActiveProductCondition(const QString &alias = {});
// SQL that holds for a product that keeps stock: a service (track_stock 0) is never low nor out.
QString aiStockKeptCondition(const QString &alias = {});
// The usual owner filter on `alias` + "user_id", taking the owner id as its one value.
QString aiOwnerFilter(const QString &alias = {});
// The owner filter and the posted-sale condition of an invoices alias, joined by AND.
QString aiOwnedSaleCondition(const QString &alias = {});
// The same two, for a query that reads most of a table: SQLite is kept from walking the
// owner index (nearly every row of an account's file is the account's or unowned, so the
// index selects nothing, and walking it for the three owner terms costs more than reading
// the table). Same rows, same one value to bind.
QString aiOwnerScanFilter(const QString &alias = {});
QString aiOwnedSaleScanCondition(const QString &alias = {});

} // namespace tarvello
