// The assistant's answer card and its parts: detail rows and buttons. Plain values, built
// once by whoever answers and never changed afterwards.
#pragma once

#include "features/assistant/domain/ai_enums.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarvello {

// The bill records a card made from an uploaded file carries; the extraction service
// defines them. A card only holds them, so their declarations are enough here.
struct SmartExtractedItem;
struct DocxInvoiceMetadata;

// A colour as 0xAARRGGBB.
using AiColor = quint32;

// One button of a card or of a row.
struct AiAction
{
    QString label;
    // An icon name of the panel's icon set.
    QString icon;
    AiActionType type = AiActionType::navigate;
    // The phone number for whatsapp and call, the location for navigate.
    QString target;
    // Absent: the card's colour.
    std::optional<AiColor> color;
    // For whatsapp: the text the message carries. A button with one sends this text (to
    // the number in `target`, or through WhatsApp's share when there is none) instead of
    // the panel's payment reminder.
    std::optional<QString> message;

    AiColor colorOn(AiColor cardColor) const { return color.value_or(cardColor); }
};

// One detail row of a card.
struct AiBreakdownItem
{
    QString label;
    // A second line; absent means the row has one line.
    std::optional<QString> detail;
    // The right-hand value, usually an amount already formatted.
    QString value;
    // A short marker beside the value ("LOW", "NIL").
    std::optional<QString> badge;
    // A small button of this row (WhatsApp or a call to the row's party).
    std::optional<AiAction> action;
};

// One answer card.
struct AiQueryResult
{
    // The question the card answers, as asked.
    QString query;
    QString title;
    // The big value line, drawn in the card's colour.
    QString headline;
    QString description;
    QString icon;
    AiColor color = 0;
    QList<AiBreakdownItem> breakdownItems;
    QList<AiAction> actions;
    // Set only by the panel's upload path: the bill lines read from a file, the file's
    // name and the bill's header. Absent on every answer of the executor.
    std::shared_ptr<const QList<SmartExtractedItem>> extractedProducts;
    std::optional<QString> sourceFileName;
    std::shared_ptr<const DocxInvoiceMetadata> extractedMetadata;

    // Whether the card holds a question the panel shows as the user's bubble (not for an
    // empty one or the panel's own greeting, "hi").
    bool showsQuestion() const;
};

} // namespace tarvello
