// What the review shows of a line and of the bill, as texts: the card's band and chips,
// the money format and the tax captions. No widgets, so tests read them directly.
#pragma once

#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello::smart_review {

// An amount with the symbol, the default locale and two decimals ("₹1234.56").
QString money(const QString &symbol, double amount);
// 12 -> "12", 2.5 -> "2.5": no decimals when whole, else one.
QString wholeOrOneDecimal(double value);
// 12 -> "12", 2.5 -> "2.50".
QString wholeOrTwoDecimals(double value);
// Zero fraction digits, a half rounded up (1234.56 -> "1235", 500.5 -> "501").
QString noDecimals(double value);

enum class BandKind { matched, review, created };

struct CardBand
{
    BandKind kind = BandKind::created;
    QString text;
};

CardBand cardBand(const SmartExtractedItem &line, const std::optional<Product> &match);

struct CardChip
{
    enum class Kind { quantity, cost, sale, code, tax, taxMode, mrp, batch, expiry, brand };
    Kind kind = Kind::quantity;
    QString text;
};

QList<CardChip> cardChips(const SmartExtractedItem &line, bool matched, const QString &symbol);

// "CGST (9%)" and "SGST (9%)" when every taxed line has the same rate, else "CGST" and
// "SGST".
QString cgstCaption(const QList<SmartExtractedItem> &lines);
QString sgstCaption(const QList<SmartExtractedItem> &lines);

// The label of the payment reference field for a payment mode.
QString referenceLabel(const QString &mode);

// The shortest decimal text that reads back as `value`, always with a point ("5.0").
QString decimalText(double value);

} // namespace tarvello::smart_review
