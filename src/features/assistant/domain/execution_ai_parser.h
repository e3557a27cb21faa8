// The whole understanding of the business assistant: one typed question in English, Hindi
// (Devanagari) or Hinglish becomes one ParsedAiIntent, by an ordered list of phrase rules.
// Pure: no state, no input or output, and every text, the empty one included, gives a result.
#pragma once

#include "features/assistant/domain/parsed_ai_intent.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <optional>

namespace tarvello {

class ExecutionAiParser
{
public:
    ExecutionAiParser() = delete;

    static ParsedAiIntent parse(const QString &question);

private:
    friend struct ExecutionAiParserTestAccess;

    // A keyword as it is compared: normalised like a question, case-folded for the whole-word
    // test, and split into its words for the fuzzy test. Prepared once, when the vocabulary loads.
    struct Keyword
    {
        QString text;
        QString folded;
        QStringList words;
    };
    using Keywords = QList<Keyword>;

    // A question as it is compared, prepared once per parse. Its words view its text.
    struct Question
    {
        explicit Question(const QString &text);
        Question(const Question &) = delete;
        Question &operator=(const Question &) = delete;

        QString text;
        QString folded;
        QList<QStringView> words;
    };

    // Every word list and phrase set, read once from the compiled-in data file.
    struct Vocabulary;
    static const Vocabulary &_vocabulary();
    static Keywords _keywords(const QStringList &texts);
    // The phrase set each rule tests, in rule order (null for rules that test none).
    static const QList<const Keywords *> &_ruleKeywords();

    static QString _normalize(const QString &question);
    static AiLanguage _detectLanguage(const QString &normalized, const QString &asTyped);
    static bool _matchesAny(const QString &text, const Keywords &keywords);
    static bool _matchesAny(const Question &question, const Keywords &keywords);
    static bool _matchesAnyFuzzy(const QString &text, const Keywords &keywords);
    static bool _matchesAnyFuzzy(const Question &question, const Keywords &keywords);
    static int _levenshtein(QStringView a, QStringView b);
    // The same as _levenshtein(a, b) <= 1, in one pass: the fuzzy test's hot path.
    static bool _withinOneEdit(QStringView a, QStringView b);
    static AiTimeframe _extractTimeframe(const QString &normalized);
    static std::optional<QString> _extractCustomerDue(const QString &text);
    static std::optional<QString> _extractCustomerStatement(const QString &text);
    static QString _withoutWakeWord(const QString &normalized);
    static bool _isGreeting(const QString &whole, const QString &withoutWakeWord, const Keywords &greetings);
};

} // namespace tarvello
