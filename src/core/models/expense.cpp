// The expense record.
#include "core/models/expense.h"

#include "core/models/record_fields.h"
#include "core/utils/date_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// Reads expense rows strictly and writes them back as maps. The readers check the kind of a value
// before taking it, and a value they refuse ends here as a RecordFormatError whose message names
// the problem. Because this function never returns, the code after a failed check can use the
// value without testing it again. Expense::fromMap fills a local record, so a row that fails
// halfway leaves the caller with no partly filled expense.
[[noreturn]] void fail(const QString &message)
{
    throw RecordFormatError(message.toStdString());
}

// Only the kind of value is checked, so empty text passes. A number is refused, not converted to
// text.
QString requiredText(const JsonMap &map, const char *key)
{
    const JsonMap *value = fields::valueOf(map, key);
    if (!value || !value->is_string())
        fail(QStringLiteral("The expense has no text under \"%1\".").arg(QLatin1String(key)));
    return fields::textForm(*value);
}

// Keeps absence apart from a wrong kind: nothing under the key gives an empty optional, while a
// number there raises the error.
std::optional<QString> optionalText(const JsonMap &map, const char *key)
{
    const JsonMap *value = fields::valueOf(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(QStringLiteral("The expense holds something other than text under \"%1\".").arg(QLatin1String(key)));
    return fields::textForm(*value);
}

// Fails in two stages with different messages: requiredText reports missing text, and the parse
// below reports text such as "tomorrow", quoting it.
QDateTime requiredDate(const JsonMap &map, const char *key)
{
    const QString text = requiredText(map, key);
    const auto parsed = parseIsoDateTime(text);
    if (!parsed)
        fail(QStringLiteral("The expense date \"%1\" under \"%2\" is not a readable date.")
                 .arg(text, QLatin1String(key)));
    return *parsed;
}

} // namespace

// These words are both what toMap stores and what fromMap compares with, so changing one makes
// rows already stored under the old word unreadable.
QString expenseStatusName(ExpenseStatus status)
{
    switch (status) {
    case ExpenseStatus::pending:
        return QStringLiteral("pending");
    case ExpenseStatus::approved:
        return QStringLiteral("approved");
    case ExpenseStatus::rejected:
        return QStringLiteral("rejected");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("pending");
}

QString expenseStatusText(ExpenseStatus status)
{
    return QStringLiteral("ExpenseStatus.") + expenseStatusName(status);
}

// Keys are read one after another and the first bad one throws, so a row with several faults
// reports just the first.
Expense Expense::fromMap(const JsonMap &map)
{
    Expense expense;
    expense.id = requiredText(map, "id");
    expense.description = optionalText(map, "description");

    const JsonMap *amount = fields::valueOf(map, "amount");
    // The kind is tested before the conversion, because get<double>() on text throws the JSON
    // library's own error. Text such as "12.5" is refused; zero and negative amounts pass.
    if (!amount || !amount->is_number() || !std::isfinite(amount->get<double>()))
        fail(QStringLiteral("The expense has no amount."));
    expense.amount = amount->get<double>();

    expense.categoryId = optionalText(map, "category_id");
    expense.date = requiredDate(map, "date");
    expense.paymentMethod = optionalText(map, "payment_method");

    // With no status in the row the member stays empty, which is distinct from pending.
    if (const JsonMap *status = fields::valueOf(map, "status")) {
        // A status that is not text becomes an empty name, which matches no candidate and so ends
        // in the error below.
        const QString name = status->is_string() ? fields::textForm(*status) : QString();
        bool known = false;
        for (ExpenseStatus candidate : { ExpenseStatus::pending, ExpenseStatus::approved, ExpenseStatus::rejected }) {
            // The comparison is exact, so "Approved" with a capital is refused.
            if (name == expenseStatusName(candidate)) {
                expense.status = candidate;
                known = true;
            }
        }
        if (!known)
            fail(QStringLiteral("The expense status \"%1\" is not one of pending, approved or rejected.")
                     .arg(fields::textForm(*status)));
    }

    expense.receiptPath = optionalText(map, "receipt_path");
    expense.vendorId = optionalText(map, "vendor_id");
    expense.isReimbursable = fields::isNumberOne(map, "is_reimbursable");
    expense.createdAt = requiredDate(map, "created_at");
    return expense;
}

JsonMap Expense::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["description"] = toJson(description);
    map["amount"] = fields::numberJson(amount);
    map["category_id"] = toJson(categoryId);
    map["date"] = fields::dateTimeJson(date);
    map["payment_method"] = toJson(paymentMethod);
    // An absent status is written as null, so that it does not come back as pending.
    map["status"] = status ? toJson(expenseStatusName(*status)) : JsonMap(nullptr);
    map["receipt_path"] = toJson(receiptPath);
    map["vendor_id"] = toJson(vendorId);
    map["is_reimbursable"] = fields::flagJson(isReimbursable);
    map["created_at"] = fields::dateTimeJson(createdAt);
    return map;
}

} // namespace tarvello
