// An expense entry as the expenses table keeps it.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

enum class ExpenseStatus { pending, approved, rejected };

// The stored value name ("approved") and the text form ("ExpenseStatus.approved").
QString expenseStatusName(ExpenseStatus status);
QString expenseStatusText(ExpenseStatus status);

struct Expense
{
    QString id;
    std::optional<QString> description;
    double amount = 0; // rupees
    std::optional<QString> categoryId; // an expense_categories id
    QDateTime date;
    std::optional<QString> paymentMethod;
    std::optional<ExpenseStatus> status;
    std::optional<QString> receiptPath;
    std::optional<QString> vendorId; // a contacts id
    bool isReimbursable = false;
    QDateTime createdAt;

    // Reads a row strictly. Raises RecordFormatError when `id` is not text, `amount` is
    // not a finite number, `date` or `created_at` is not ISO-8601 text of a real date,
    // an optional text key holds something other than text, or `status` is present and
    // not exactly "pending", "approved" or "rejected".
    static Expense fromMap(const JsonMap &map);

    // The 11 columns in table order; the flag as 1/0, absent values as null.
    JsonMap toMap() const;

    bool operator==(const Expense &other) const = default;
};

} // namespace tarvello
