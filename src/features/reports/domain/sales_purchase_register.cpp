// The card texts of the sales and purchase registers.
#include "features/reports/domain/sales_purchase_register.h"

#include "core/utils/date_text.h"
#include "core/utils/indian_money_format.h"

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// A text entry, or `fallback` when it is missing, null or blank.
QString textOr(const JsonMap &row, const char *key, const QString &fallback)
{
    // Trimming comes before the emptiness test, so a text of spaces alone takes the fallback too.
    const QString text = readString(row, key).trimmed();
    return text.isEmpty() ? fallback : text;
}

} // namespace

// Sales rows are read by "invoice_number" and "customer_name", purchase rows by "reference_number"
// and "supplier_name". The date, tax, total and status keys are the same for both kinds.
RegisterCardText registerCardText(const JsonMap &row, RegisterKind kind)
{
    // A row that is not a JSON object is read as this empty one, so its card becomes "Bill •
    // Party" with "-" as its date and "PAID" as its status. It is static because `bill` may refer
    // to it.
    static const JsonMap empty = JsonMap::object();
    const JsonMap &bill = row.is_object() ? row : empty;
    const bool sales = kind == RegisterKind::sales;
    RegisterCardText card;
    card.title = textOr(bill, sales ? "invoice_number" : "reference_number", QStringLiteral("Bill"))
        + QStringLiteral(" • ") + textOr(bill, sales ? "customer_name" : "supplier_name", QStringLiteral("Party"));
    const std::optional<QDateTime> date = parseIsoDateTime(readString(bill, "date").trimmed());
    card.subtitle = QStringLiteral("Date: ") + (date ? englishDateText(date->date()) : QStringLiteral("-"))
        + QStringLiteral(" • Tax: ") + formatIndianMoney(readDouble(bill, "tax_amount"));
    card.total = formatIndianMoney(readDouble(bill, "total_amount"));
    const QString status = textOr(bill, "status", QStringLiteral("Paid"));
    card.status = status.toUpper();
    // The comparison ignores case: "Paid" and "PAID" both set the flag, "Cancelled" clears it, and
    // a missing status counts as paid through the fallback above.
    card.paid = status.compare(QLatin1String("paid"), Qt::CaseInsensitive) == 0;
    return card;
}

QString registerToggleLabel(RegisterKind kind, qsizetype count)
{
    return (kind == RegisterKind::sales ? QStringLiteral("Sales Register (") : QStringLiteral("Purchase Register ("))
        + QString::number(count) + QLatin1Char(')');
}

QString emptyRegisterText(RegisterKind kind)
{
    return QStringLiteral("No ")
        + (kind == RegisterKind::sales ? QStringLiteral("sales invoices") : QStringLiteral("supplier purchases"))
        + QStringLiteral(" recorded.");
}

} // namespace tarvello
