// Reaches the parser's text operations, so each can be tested on its own.
#pragma once

#include "features/assistant/domain/execution_ai_parser.h"
#include "features/assistant/domain/execution_ai_vocabulary.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <ostream>

namespace tarvello {

// Forwards to the parser's single steps, so tests can call each without a whole parse, and gives
// GoogleTest readable output for the parser's types. The struct keeps no state. Matching helpers
// take plain strings and prepare them as keywords first, while storedVocabulary reads the raw data
// that those keywords come from.
struct ExecutionAiParserTestAccess
{
    using Vocabulary = ExecutionAiParser::Vocabulary;
    using Keywords = ExecutionAiParser::Keywords;

    static QString normalize(const QString &question) { return ExecutionAiParser::_normalize(question); }
    static AiLanguage detectLanguage(const QString &normalized, const QString &asTyped)
    {
        return ExecutionAiParser::_detectLanguage(normalized, asTyped);
    }
    // The matcher takes prepared keywords, so the list goes through _keywords on every call, and
    // tests can pass phrases as plain strings.
    static bool matchesAny(const QString &text, const QStringList &keywords)
    {
        return ExecutionAiParser::_matchesAny(text, ExecutionAiParser::_keywords(keywords));
    }
    static bool matchesAnyFuzzy(const QString &text, const QStringList &keywords)
    {
        return ExecutionAiParser::_matchesAnyFuzzy(text, ExecutionAiParser::_keywords(keywords));
    }
    static int levenshtein(const QString &a, const QString &b) { return ExecutionAiParser::_levenshtein(a, b); }
    static bool withinOneEdit(const QString &a, const QString &b) { return ExecutionAiParser::_withinOneEdit(a, b); }
    static AiTimeframe extractTimeframe(const QString &normalized)
    {
        return ExecutionAiParser::_extractTimeframe(normalized);
    }
    // The text goes in as given, without _normalize, so a test sees the patterns alone. No value
    // means that no name was accepted, whether the pattern failed or a guard or stop word refused
    // it.
    static std::optional<QString> extractCustomerDue(const QString &text)
    {
        return ExecutionAiParser::_extractCustomerDue(text);
    }
    static std::optional<QString> extractCustomerStatement(const QString &text)
    {
        return ExecutionAiParser::_extractCustomerStatement(text);
    }
    static const Vocabulary &vocabulary() { return ExecutionAiParser::_vocabulary(); }
    static const QList<const Keywords *> &ruleKeywords() { return ExecutionAiParser::_ruleKeywords(); }
    // The compiled-in data file as it is stored, before any keyword is prepared.
    static QJsonObject storedVocabulary()
    {
        // Called only for its side effect, and it has to come before the file is opened.
        vocabulary(); // registers the compiled-in file
        QFile file(Vocabulary::resourcePath());
        // A file that cannot be opened gives an empty object, as does malformed JSON below.
        // Callers should check for that, as EveryRuleAnswersSomeOfItsPhrases does, or a loop over
        // the sets would pass without testing anything.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

// Readable failures in GoogleTest.
inline void PrintTo(AiIntent value, std::ostream *out)
{
    *out << toString(value).toStdString();
}
// GoogleTest finds these printers by argument-dependent lookup, so they must stay in the namespace
// of the types they print. An index without a value prints as nothing, since toString is empty for
// it.
inline void PrintTo(AiTimeframe value, std::ostream *out)
{
    *out << toString(value).toStdString();
}
inline void PrintTo(AiLanguage value, std::ostream *out)
{
    *out << toString(value).toStdString();
}
// A present name is quoted, which shows stray blanks and tells a customer called "none" from no
// name at all.
inline void PrintTo(const ParsedAiIntent &parsed, std::ostream *out)
{
    *out << toString(parsed.intent).toStdString() << ", " << toString(parsed.timeframe).toStdString() << ", "
         << toString(parsed.language).toStdString() << ", name "
         << (parsed.customerName ? "\"" + parsed.customerName->toStdString() + "\"" : std::string("none")) << ", route "
         << (parsed.route ? parsed.route->toStdString() : std::string("none"));
}

} // namespace tarvello
