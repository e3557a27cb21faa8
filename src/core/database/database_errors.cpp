// The error kinds that database postings raise.
#include "core/database/database_errors.h"

#include "core/utils/number_text.h"

namespace tarvello {

// Carries each error's sentence as UTF-8 in the standard exception, and message() turns it back
// into a QString. The derived kinds change only the prefix that textForm() adds. The timeout and
// stock errors derive straight from std::runtime_error, so a handler for DatabaseException doesn't
// catch them.
DatabaseException::DatabaseException(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

QString DatabaseException::message() const
{
    return QString::fromUtf8(what());
}

QString DatabaseException::textForm() const
{
    return QStringLiteral("Exception: ") + message();
}

QString DatabaseStateError::textForm() const
{
    return QStringLiteral("Bad state: ") + message();
}

QString DatabaseFormatError::textForm() const
{
    return QStringLiteral("FormatException: ") + message();
}

QString DatabaseArgumentError::textForm() const
{
    return QStringLiteral("Invalid argument(s): ") + message();
}

DatabaseTimeoutError::DatabaseTimeoutError()
    : std::runtime_error("Database initialization timed out after 15 seconds.")
{ }

namespace {

// A free function because the base class needs the finished sentence before the members exist.
// Both numbers are printed without their units, which can differ.
std::string stockText(const QString &name, double available, double requested)
{
    const QString text = QStringLiteral("Insufficient stock for \"") + name + QStringLiteral("\". Available: ")
        + numberText(available) + QStringLiteral(", Requested: ") + numberText(requested);
    return text.toStdString();
}

} // namespace

InsufficientStockException::InsufficientStockException(const QString &productName, double available, double requested)
    : std::runtime_error(stockText(productName, available, requested))
    , _productName(productName)
    , _available(available)
    , _requested(requested)
{ }

} // namespace tarvello
