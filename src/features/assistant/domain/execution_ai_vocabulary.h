// The assistant's vocabulary as the parser holds it. Internal to the parser and its tests.
#pragma once

#include "features/assistant/domain/execution_ai_parser.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

class QJsonObject;

namespace tarvello {

struct ExecutionAiParser::Vocabulary
{
    // Where the data file lives among the compiled-in resources.
    static QString resourcePath();
    // Reads the compiled-in data file; a missing or broken file gives an empty vocabulary.
    static Vocabulary fromResource();
    explicit Vocabulary(const QJsonObject &root);
    Vocabulary() = default;

    // The set of that name, or an empty set when the file has none.
    const Keywords &phraseSet(const QString &name) const;

    QStringList englishMarkers;
    QStringList hindiMarkers;
    QStringList hinglishPhrases;
    QSet<QString> hinglishWords;
    Keywords today;
    Keywords yesterday;
    Keywords thisWeek;
    Keywords thisMonth;
    QStringList allTimeMarkers;
    Keywords nameGuardPhrases;
    QSet<QString> dueNameStopWords;
    QSet<QString> statementNameStopWords;
    QStringList wakeWords;
    struct Destination
    {
        QString phrase;
        QString route;
    };
    QList<Destination> navigation;
    QHash<QString, Keywords> phraseSets;
};

} // namespace tarvello
