// The failure of a local bill reader: what() is the sentence the user is shown.
#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tarvello {

// Thrown by the local bill readers only for a whole document that gives nothing; values
// they cannot read inside it are absent instead. Callers show message() (what() holds the
// same sentence).
class BillExtractionError : public std::runtime_error
{
public:
    explicit BillExtractionError(const QString &sentence)
        : std::runtime_error(sentence.toStdString())
        , _message(sentence)
    { }
    const QString &message() const { return _message; }

private:
    QString _message;
};

} // namespace tarvello
