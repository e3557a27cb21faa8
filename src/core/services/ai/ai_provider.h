// The AI extraction provider interface and the error every extraction failure raises.
#pragma once

#include "core/models/smart_extracted_item.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <stdexcept>
#include <string>

namespace tarvello {

// A failed extraction. what() is the sentence the user sees.
class AiExtractionError : public std::runtime_error
{
public:
    explicit AiExtractionError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromUtf8(what()); }
};

// One way of reading bills with a hosted model. The futures fail with AiExtractionError (or
// RecordFormatError passed on where the answer's shape is wrong).
class AIProvider
{
public:
    virtual ~AIProvider() = default;

    virtual QString name() const = 0;
    // A photo or PDF of a bill: its lines and header.
    virtual QFuture<AISmartExtractionPackage> extractPackageFromImage(const QByteArray &bytes, const QString &mimeType)
        = 0;
    // The plain text of a document: its lines.
    virtual QFuture<QList<SmartExtractedItem>> extractFromText(const QString &text) = 0;
};

} // namespace tarvello
