// The error kinds that database postings raise; what() is always the user-facing sentence.
#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tarvello {

// A plain refusal ("Exception: " + message in its text form).
class DatabaseException : public std::runtime_error
{
public:
    explicit DatabaseException(const QString &message);
    QString message() const;
    // The message with its kind's prefix, as the screens' error states print it.
    virtual QString textForm() const;
};

// An operation asked in a state that does not allow it ("Bad state: " + message).
class DatabaseStateError : public DatabaseException
{
public:
    using DatabaseException::DatabaseException;
    QString textForm() const override;
};

// Input that does not have the expected form ("FormatException: " + message).
class DatabaseFormatError : public DatabaseException
{
public:
    using DatabaseException::DatabaseException;
    QString textForm() const override;
};

// A value outside what an operation accepts (for example a missing id).
class DatabaseArgumentError : public DatabaseException
{
public:
    using DatabaseException::DatabaseException;
    QString textForm() const override;
};

// The open did not finish in time; every caller of that open receives it.
class DatabaseTimeoutError : public std::runtime_error
{
public:
    DatabaseTimeoutError();
};

// Raised by the sale posting and the invoice edit when a line asks for more stock than
// the product holds. Deliberately not one of the kinds above: screens show its text as is.
class InsufficientStockException : public std::runtime_error
{
public:
    InsufficientStockException(const QString &productName, double available, double requested);

    const QString &productName() const { return _productName; }
    double available() const { return _available; } // stock units
    double requested() const { return _requested; } // the line's own unit
    QString text() const { return QString::fromUtf8(what()); }

private:
    QString _productName;
    double _available;
    double _requested;
};

} // namespace tarvello
