// Texts and lenient reads of the answer handlers.
#include "features/assistant/services/ai_answer_support.h"

#include "core/database/books_support.h"
#include "core/database/posted_invoice.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "features/assistant/domain/ai_query_result.h"
#include "features/assistant/services/ai_handler_context.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace tarvello {

// Hindi and Hinglish fall back to the English text when their own pointer is null; a translation
// that is present but empty is used as it stands. With no English either, the result is an empty
// string, so null never reaches fromUtf8.
QString AiText::in(AiLanguage language) const
{
    const char *chosen = english;
    if (language == AiLanguage::hindi && hindi)
        chosen = hindi;
    else if (language == AiLanguage::hinglish && hinglish)
        chosen = hinglish;
    return QString::fromUtf8(chosen ? chosen : "");
}

// Null, invalid and unreadable values all become 0, so a caller cannot tell a missing amount from
// a real zero. A text such as "12 kg" fails the conversion as a whole and gives 0, not 12.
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

// The fallback stands in for a null value only; a stored empty text comes back empty.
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

// Compares the column as text, half-open from the date to its successor, so entries with a time of
// day are included. For 2024-03-09 the bounds are "2024-03-09" and "2024-03-0:", since ':' follows
// '9' in character order. The day must be valid, because the last character of its text is read.
// The column name goes into the SQL as is, and the two values must be bound in the order returned.
AiPeriodFilter aiDayFilter(const QDate &day, const QString &column)
{
    const QString first = day.toString(Qt::ISODate);
    QString after = first;
    // Every text that starts with the date sorts from the date itself to just below the date
    // with its last character raised by one.
    after.back() = QChar(after.back().unicode() + 1);
    return { QStringLiteral(" AND ") + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?"),
        { first, after } };
}

// Halves round away from zero: 2.5 gives "3" and -2.5 gives "-3".
QString aiWholeNumber(double value)
{
    return QString::number(std::llround(value));
}

namespace {

// The nouns the answers count, plural to singular, in lower case.
constexpr std::pair<const char *, const char *> kCountedNouns[]
    = { { "items", "item" }, { "invoices", "invoice" }, { "bills", "bill" }, { "customers", "customer" },
          { "suppliers", "supplier" }, { "purchases", "purchase" }, { "products", "product" }, { "batches", "batch" },
          { "combos", "combo" }, { "categories", "category" }, { "bestsellers", "bestseller" }, { "days", "day" },
          { "orders", "order" }, { "units", "unit" }, { "skus", "sku" }, { "barcodes", "barcode" } };

// `plural` in singular with its first letter's case kept; empty when it is no counted noun.
QString countedSingularOf(const QString &plural)
{
    for (const auto &[many, one] : kCountedNouns) {
        if (plural.compare(QLatin1String(many), Qt::CaseInsensitive) != 0)
            continue;
        QString singular = QString::fromLatin1(one);
        if (plural.at(0).isUpper())
            singular[0] = singular.at(0).toUpper();
        // A capital second letter marks a word in capitals, so "ITEMS" gives "ITEM" and "SKUs"
        // gives "SKU", while "Items" stops at "Item".
        if (plural.size() > 1 && plural.at(1).isUpper())
            singular = singular.toUpper();
        return singular;
    }
    return {};
}

// In `text`, the first counted noun among the few words after `placeholder` (each one) takes
// the singular, and a "Need" or "Exceed" after it agrees: "{count} unpaid customer bills" for one reads
// "{count} unpaid customer bill", "{count} Items Need Reordering" "{count} Item Needs Reordering".
void takeSingularAfter(QString &text, const QString &placeholder)
{
    static const QRegularExpression word(QStringLiteral(" ([A-Za-z-]+)"));
    // Anchoring makes each word start exactly where the last one ended, so punctuation or a digit
    // ends the search instead of being jumped over.
    constexpr auto anchored = QRegularExpression::AnchorAtOffsetMatchOption;
    for (qsizetype at = text.indexOf(placeholder); at >= 0; at = text.indexOf(placeholder, at + 1)) {
        qsizetype from = at + placeholder.size();
        // Three words are enough to pass two adjectives: in "{count} unpaid customer bills" the
        // noun is the third.
        for (int n = 0; n < 3; ++n) {
            const QRegularExpressionMatch match = word.match(text, from, QRegularExpression::NormalMatch, anchored);
            if (!match.hasMatch())
                break;
            const QString singular = countedSingularOf(match.captured(1));
            from = match.capturedEnd(1);
            if (singular.isEmpty())
                continue;
            text.replace(match.capturedStart(1), match.capturedLength(1), singular);
            // The singular can be shorter than the plural, so the end is counted again from the
            // noun's start before the verb is looked for.
            from = match.capturedStart(1) + singular.size();
            const QRegularExpressionMatch verb = word.match(text, from, QRegularExpression::NormalMatch, anchored);
            const bool agrees = verb.hasMatch()
                && (verb.captured(1).compare(QLatin1String("need"), Qt::CaseInsensitive) == 0
                    || verb.captured(1).compare(QLatin1String("exceed"), Qt::CaseInsensitive) == 0);
            if (agrees)
                text.insert(verb.capturedEnd(1), QLatin1Char('s'));
            break;
        }
    }
}

} // namespace

QString aiFill(QString text, std::initializer_list<std::pair<const char *, QString>> values)
{
    for (const auto &[name, value] : values) {
        const QString placeholder = QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}');
        // The singular has to be set while the placeholder is still in the text, as it marks where
        // the noun follows. Only the exact text "1" counts as one; "1.0" or an amount with a
        // currency symbol leaves the plural.
        if (value == QLatin1String("1"))
            takeSingularAfter(text, placeholder);
        text.replace(placeholder, value);
    }
    return text;
}

AiQueryResult aiCard(const AiHandlerContext &context, AiColor color, const QString &icon)
{
    AiQueryResult card;
    card.query = context.question;
    card.color = color;
    card.icon = icon;
    return card;
}

AiBreakdownItem aiRow(const QString &label, const QString &detail, const QString &value)
{
    AiBreakdownItem row;
    row.label = label;
    if (!detail.isEmpty())
        row.detail = detail;
    row.value = value;
    return row;
}

AiAction aiNavigateButton(const QString &label, const QString &target, const QString &icon)
{
    AiAction action;
    action.label = label;
    action.icon = icon;
    action.type = AiActionType::navigate;
    action.target = target;
    return action;
}

// Gives no button when the number is null or blank after trimming, so the caller has to handle the
// empty result.
std::optional<AiAction> aiWhatsAppButton(const QString &label, const QVariant &phone)
{
    const QString number = phone.isNull() ? QString() : phone.toString().trimmed();
    if (number.isEmpty())
        return std::nullopt;
    AiAction action;
    action.label = label;
    action.icon = QStringLiteral("whatsapp");
    action.type = AiActionType::whatsapp;
    action.target = number;
    action.color = kAiWhatsAppGreen;
    return action;
}

// Unlike aiWhatsAppButton, this keeps the button without a number: the target is then empty and
// the message is still carried.
AiAction aiWhatsAppMessageButton(const QString &label, const QString &message, const QVariant &phone)
{
    AiAction action;
    action.label = label;
    action.icon = QStringLiteral("whatsapp");
    action.type = AiActionType::whatsapp;
    action.target = phone.isNull() ? QString() : phone.toString().trimmed();
    action.color = kAiWhatsAppGreen;
    action.message = message;
    return action;
}

std::optional<qint64> aiDaysSince(const QVariant &storedDate)
{
    if (storedDate.isNull())
        return std::nullopt;
    const auto date = parseIsoDateTime(storedDate.toString());
    if (!date)
        return std::nullopt;
    // Counts full 24-hour spans, not calendar days: 47 hours ago gives 1, and yesterday evening
    // seen this morning gives 0. A date more than a day ahead gives a negative number.
    return date->msecsTo(platform::clock().now()) / (24LL * 60 * 60 * 1000);
}

QString aiContainsPattern(const QString &typed)
{
    QString escaped = typed.toLower();
    // Backslashes are doubled first; done later, this would also double the ones added before %
    // and _. Typed "50%_A" becomes "%50\%\_a%", which needs a LIKE that names the backslash as its
    // ESCAPE character.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// A positive stored remainder wins; a null, zero or negative one is replaced by total less paid,
// with nulls as 0. Total 500 and paid 200 give 300, while paid 600 gives 0 through the outer MAX.
// The alias is joined directly to the column name, so it must bring its own dot or be empty.
QString aiRemainingAmountSql(const QString &alias)
{
    return QStringLiteral("MAX(CASE WHEN %1remaining_amount > 0 THEN %1remaining_amount "
                          "ELSE COALESCE(%1total_amount, 0) - COALESCE(%1paid_amount, 0) END, 0)")
        .arg(alias);
}

QString aiOpenInvoiceCondition(const QString &alias)
{
    return QStringLiteral("LOWER(%1status) IN ('pending', 'unpaid', 'partially_paid')").arg(alias);
}

// Differs from aiOpenInvoiceCondition by also taking in 'overdue'.
QString aiOwedInvoiceCondition(const QString &alias)
{
    return QStringLiteral("LOWER(%1status) IN ('pending', 'unpaid', 'partially_paid', 'overdue')").arg(alias);
}

// A null flag counts as active. The parentheses keep the OR together when the condition is joined
// to others with AND.
QString aiActiveProductCondition(const QString &alias)
{
    return QStringLiteral("(%1is_active = 1 OR %1is_active IS NULL)").arg(alias);
}

QString aiStockKeptCondition(const QString &alias)
{
    return QStringLiteral("(%1track_stock IS NULL OR %1track_stock = 1)").arg(alias);
}

QString aiOwnerFilter(const QString &alias)
{
    return books::ownerFilter(alias);
}

QString aiOwnedSaleCondition(const QString &alias)
{
    return aiOwnerFilter(alias) + QStringLiteral(" AND ") + postedInvoiceCondition(alias);
}

QString aiOwnerScanFilter(const QString &alias)
{
    return books::ownerScanFilter(alias);
}

QString aiOwnedSaleScanCondition(const QString &alias)
{
    return aiOwnerScanFilter(alias) + QStringLiteral(" AND ") + postedInvoiceCondition(alias);
}

} // namespace tarvello
