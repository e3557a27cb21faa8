/*
 * Loads the parser's word lists from a JSON resource and keeps them in the same normalised form as
 * the questions they are compared with. _vocabulary() builds one shared instance on first use:
 * fromResource() registers the resource, parses it and hands the root object to the constructor,
 * which fills the lists. Depending on the list, entries end up as plain strings, as a set for
 * exact word lookup, or as Keywords, which _keywords() prepares with folded text and split words.
 * A file that cannot be read or has no root object is logged and leaves the lists empty, so
 * callers see no matches rather than an error.
 */
#include "features/assistant/domain/execution_ai_vocabulary.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>

// The resource lives in a static library, so its registration has to be referenced by name
// or the linker leaves it out; Q_INIT_RESOURCE may only be used outside every namespace.
static void registerAssistantVocabulary()
{
    Q_INIT_RESOURCE(assistant_vocabulary);
}

namespace tarvello {

namespace {

Q_LOGGING_CATEGORY(lcAssistant, "tarvello.assistant")

QStringList jsonTexts(const QJsonValue &value)
{
    // A value that is missing or not an array gives an empty list; an entry that is not a string
    // stays in the list as an empty string.
    QStringList texts;
    const QJsonArray array = value.toArray();
    texts.reserve(array.size());
    for (const QJsonValue &entry : array)
        texts.append(entry.toString());
    return texts;
}

} // namespace

QString ExecutionAiParser::Vocabulary::resourcePath()
{
    return QStringLiteral(":/assistant/assistant_vocabulary.json");
}

ExecutionAiParser::Vocabulary ExecutionAiParser::Vocabulary::fromResource()
{
    // Has to come before the open below: the ":/" path resolves only once the resource is
    // registered.
    registerAssistantVocabulary();
    QFile file(resourcePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcAssistant) << "ExecutionAiParser::Vocabulary::fromResource: cannot open" << resourcePath();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Covers two failures: a parse error leaves a null document, and valid JSON whose root is an
    // array is no object either. In the second case the logged error string reports no error.
    if (!document.isObject()) {
        qCCritical(lcAssistant) << "ExecutionAiParser::Vocabulary::fromResource: unreadable vocabulary:"
                                << error.errorString();
        return {};
    }
    return Vocabulary(document.object());
}

ExecutionAiParser::Vocabulary::Vocabulary(const QJsonObject &root)
{
    // Every entry is normalised exactly like a question, so a full stop inside a keyword
    // (a decimal number) turns into a space on both sides of the comparison.
    const auto texts = [](const QJsonValue &value) {
        QStringList list = jsonTexts(value);
        for (QString &text : list)
            text = _normalize(text);
        return list;
    };
    const auto words = [&](const QJsonValue &value) {
        // Both iterators must come from one container, so the list is held in a constant first.
        const QStringList list = texts(value);
        return QSet<QString>(list.cbegin(), list.cend());
    };

    englishMarkers = texts(root[u"englishMarkers"]);
    hindiMarkers = texts(root[u"hindiMarkers"]);
    hinglishPhrases = texts(root[u"hinglishPhrases"]);
    hinglishWords = words(root[u"hinglishWords"]);
    const QJsonObject timeframes = root[u"timeframes"].toObject();
    // Keywords take the raw texts, because _keywords() normalises each one itself.
    today = _keywords(jsonTexts(timeframes[u"today"]));
    yesterday = _keywords(jsonTexts(timeframes[u"yesterday"]));
    thisWeek = _keywords(jsonTexts(timeframes[u"thisWeek"]));
    thisMonth = _keywords(jsonTexts(timeframes[u"thisMonth"]));
    allTimeMarkers = texts(timeframes[u"allTime"]);
    nameGuardPhrases = _keywords(jsonTexts(root[u"nameGuardPhrases"]));
    dueNameStopWords = words(root[u"dueNameStopWords"]);
    statementNameStopWords = words(root[u"statementNameStopWords"]);
    wakeWords = texts(root[u"wakeWords"]);
    const QJsonArray destinations = root[u"navigation"].toArray();
    for (const QJsonValue &entry : destinations) {
        const QJsonObject destination = entry.toObject();
        // Only the phrase is normalised, since it is matched against questions; the route is kept
        // exactly as written.
        navigation.append({ _normalize(destination[u"phrase"].toString()), destination[u"route"].toString() });
    }
    const QJsonObject sets = root[u"phraseSets"].toObject();
    for (auto it = sets.constBegin(); it != sets.constEnd(); ++it)
        phraseSets.insert(it.key(), _keywords(jsonTexts(it.value())));
}

const ExecutionAiParser::Keywords &ExecutionAiParser::Vocabulary::phraseSet(const QString &name) const
{
    // Static so that the returned reference outlives the call.
    static const Keywords none;
    const auto it = phraseSets.constFind(name);
    if (it == phraseSets.constEnd()) {
        qCCritical(lcAssistant) << "ExecutionAiParser::Vocabulary::phraseSet: no phrase set" << name;
        return none;
    }
    // The reference points into the hash, so it holds only while this vocabulary lives and
    // phraseSets is not changed.
    return *it;
}

const ExecutionAiParser::Vocabulary &ExecutionAiParser::_vocabulary()
{
    // Initialised once, even when several threads call at the same time. An empty result of a
    // failed load is kept too; the file is not read again.
    static const Vocabulary vocabulary = Vocabulary::fromResource();
    return vocabulary;
}

ExecutionAiParser::Keywords ExecutionAiParser::_keywords(const QStringList &texts)
{
    Keywords keywords;
    keywords.reserve(texts.size());
    for (const QString &text : texts) {
        Keyword keyword;
        keyword.text = _normalize(text);
        keyword.folded = keyword.text.toCaseFolded();
        // Splits the normalised text, so "this week" gives "this" and "week"; an empty text gives
        // no words instead of one empty word.
        keyword.words = keyword.text.split(u' ', Qt::SkipEmptyParts);
        keywords.append(std::move(keyword));
    }
    return keywords;
}

} // namespace tarvello
