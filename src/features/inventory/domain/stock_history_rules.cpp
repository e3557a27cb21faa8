// Stock movement rows as the history shows them.
#include "features/inventory/domain/stock_history_rules.h"

#include "core/utils/number_text.h"
#include "features/inventory/domain/product_list_rules.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Turns one stored movement row into the texts and tone the history shows. describeMovement reads
// its fields through numberAt and textAt, which give 0 or empty text for a missing key, so an
// incomplete row still produces a result. The type text drives the title, tone, sign and red flag,
// each through its own substring tests.
double numberAt(const JsonMap &row, const char *key)
{
    const auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<double>() : 0.0;
}

QString textAt(const JsonMap &row, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Other JSON values are shown as their JSON text, so a number 5 reads "5".
    return QString::fromStdString(it->dump());
}

} // namespace

MovementRow describeMovement(const JsonMap &row, const QString &unit)
{
    MovementRow out;
    QString type = textAt(row, "type");
    // contains() has to come first: the const operator[] of nlohmann::json must not be used with
    // an absent key.
    if (!row.contains("type") || row["type"].is_null())
        type = QStringLiteral("adjustment");
    const double quantity = numberAt(row, "quantity");
    out.title = QString(type).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
    // Reversals are tested before sales because "sale_reversal" contains "sale" as well.
    if (type.contains(QLatin1String("sale_reversal")) || type.contains(QLatin1String("return")))
        out.tone = MovementTone::reversal;
    else if (type.contains(QLatin1String("sale")))
        out.tone = MovementTone::sale;
    else if (type.contains(QLatin1String("opening")) || type.contains(QLatin1String("purchase")))
        out.tone = MovementTone::inward;
    const bool isSale = type.contains(QLatin1String("sale"));
    // Sale types never get a plus, even with a positive quantity: a sale of 2 reads "2", a
    // purchase of 10 reads "+10". A minus comes from the number itself.
    out.amount = (quantity >= 0 && !isSale ? QStringLiteral("+") : QString()) + quantityTwoDecimals(quantity)
        + QLatin1Char(' ') + unit;
    out.amountIsRed = isSale && !type.contains(QLatin1String("reversal"));
    out.stockLine = QStringLiteral("Stock: ") + numberText(numberAt(row, "previous_quantity")) + QStringLiteral(" -> ")
        + numberText(numberAt(row, "new_quantity")) + QLatin1Char(' ') + unit;
    out.note = textAt(row, "note");
    const QString created = textAt(row, "created_at");
    const QDateTime when = QDateTime::fromString(created, Qt::ISODateWithMs);
    const QDateTime parsed = when.isValid() ? when : QDateTime::fromString(created, Qt::ISODate);
    // The fixed locale keeps month names and AM/PM in English whatever the system language.
    out.time = parsed.isValid()
        ? QLocale(QLocale::English, QLocale::UnitedStates).toString(parsed, QStringLiteral("dd MMM yyyy, hh:mm AP"))
        : created;
    return out;
}

} // namespace tarvello
