// Time to understand one typed question. The chat panel parses on the UI thread, so the
// figures that matter are the slow tail of everyday questions (p95) and the worst case:
// a long paste that matches nothing, so that every rule is tried on every word.
#include "features/assistant/domain/execution_ai_parser.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace tarvello;

namespace {

// What the 54 suggestion chips send: their labels without the leading emoji.
const QStringList chipQuestions = {
    u"2/10 Net 30 discount"_qs,
    u"40L GST / 1.5Cr limit"_qs,
    u"Sec 269ST ₹2L cash rule"_qs,
    u"HSN & GST slab audit"_qs,
    u"Job work ITC-04 aging"_qs,
    u"Bad debt aging matrix"_qs,
    u"194Q TDS threshold"_qs,
    u"MSMED 3x interest"_qs,
    u"RBI holiday planner"_qs,
    u"GSTR-2B ITC guard"_qs,
    u"B2B GSTIN check"_qs,
    u"Wholesale margin floor"_qs,
    u"Cheque PDC clearing"_qs,
    u"1.5 Cr Composition"_qs,
    u"Dead stock flash sale"_qs,
    u"Supplier 45-day credit"_qs,
    u"E-Way distance check"_qs,
    u"Galla rokad tally"_qs,
    u"Festive stock preorder"_qs,
    u"High margin stars"_qs,
    u"Zero fee UPI audit"_qs,
    u"Overhead burn ratio"_qs,
    u"40 Lakh GST limit"_qs,
    u"Near expiry stock"_qs,
    u"Munafa leakage check"_qs,
    u"Safe credit limit"_qs,
    u"HSN & GST slab"_qs,
    u"E-Way Bill check"_qs,
    u"Bank BRS hisab"_qs,
    u"VIP Loyalty LTV"_qs,
    u"Cashflow forecast"_qs,
    u"Overdue recovery"_qs,
    u"Smart reorder"_qs,
    u"Vendor negotiation"_qs,
    u"Business health"_qs,
    u"Aaj ka sale"_qs,
    u"Kiska udhar baki hai"_qs,
    u"Prakoria Niti"_qs,
    u"High margin maal"_qs,
    u"Inactive grahak"_qs,
    u"Galla hisab"_qs,
    u"Dead stock"_qs,
    u"Supplier hisab"_qs,
    u"Sales growth"_qs,
    u"GST summary"_qs,
    u"Cash vs UPI"_qs,
    u"Reminder bhejo"_qs,
    u"Low stock items"_qs,
    u"Aaj ka munafa"_qs,
    u"Category sale"_qs,
    u"Is mahine ka kharcha"_qs,
    u"व्यापार का हाल"_qs,
    u"Naya bill banao"_qs,
    u"आज की कुल बिक्री"_qs,
};

QStringList vocabularyPhrases()
{
    QFile file(QStringLiteral(TARVELLO_ASSISTANT_VOCABULARY));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject sets = QJsonDocument::fromJson(file.readAll()).object()[u"phraseSets"].toObject();
    QStringList phrases;
    for (const QJsonValue &set : sets)
        for (const QJsonValue &phrase : set.toArray())
            phrases.append(phrase.toString());
    return phrases;
}

// 1,000 questions as people type them: one to three phrases of any set, in any case, with
// filler words, a name or an amount between them, and now and then a wake word or a "?".
QStringList generatedQuestions()
{
    const QStringList phrases = vocabularyPhrases();
    const QStringList fillers = { u"please"_qs, u"bhai"_qs, u"ji"_qs, u"vinod"_qs, u"₹2500"_qs, u"abhi"_qs, u"jaldi"_qs,
        u"batao"_qs, u"shop"_qs, u"sharma traders"_qs, u"kal"_qs, u"this month"_qs };
    const QStringList wakeWords = { u"hey prakoria"_qs, u"prakoria"_qs, u"suno prakoria"_qs };
    std::mt19937 random(20240601u);
    const auto pick = [&](const QStringList &from) {
        return from[static_cast<qsizetype>(random() % static_cast<std::uint32_t>(from.size()))];
    };
    QStringList questions;
    while (questions.size() < 1000 && !phrases.isEmpty()) {
        QStringList words;
        if (random() % 5 == 0)
            words.append(pick(wakeWords));
        const int count = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i) {
            words.append(pick(phrases));
            if (random() % 2 == 0)
                words.append(pick(fillers));
        }
        QString question = words.join(u' ');
        if (random() % 3 == 0)
            question = question.toUpper();
        if (random() % 4 == 0)
            question += u'?';
        questions.append(question);
    }
    return questions;
}

// A pasted text of some 5,000 characters in which no phrase of any rule occurs.
QString unmatchedPaste()
{
    QString paste;
    for (int i = 0; paste.size() < 5000; ++i)
        paste += u"zqxv"_qs + QString::number(i % 10) + u"wj "_qs;
    return paste.trimmed();
}

// Parses each question once per iteration, timing each parse on its own, and reports the
// median, the 95th percentile and the slowest parse in microseconds.
void parseEach(benchmark::State &state, const QStringList &questions)
{
    ExecutionAiParser::parse(QStringLiteral("warm up")); // the vocabulary loads once
    std::vector<double> micros;
    QElapsedTimer timer;
    for (auto _ : state) {
        for (const QString &question : questions) {
            timer.start();
            ParsedAiIntent parsed = ExecutionAiParser::parse(question);
            const qint64 nanos = timer.nsecsElapsed();
            benchmark::DoNotOptimize(parsed);
            micros.push_back(static_cast<double>(nanos) / 1000.0);
        }
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double fraction) {
        return micros[std::min(
            micros.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(micros.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p95_us"] = at(0.95);
    state.counters["max_us"] = micros.back();
    state.counters["questions"] = static_cast<double>(questions.size());
}

void BM_ParseChipQuestions(benchmark::State &state)
{
    parseEach(state, chipQuestions);
}
BENCHMARK(BM_ParseChipQuestions)->Unit(benchmark::kMicrosecond);

void BM_ParseGeneratedQuestions(benchmark::State &state)
{
    static const QStringList questions = generatedQuestions();
    if (questions.size() != 1000) {
        state.SkipWithError("the vocabulary file could not be read");
        return;
    }
    parseEach(state, questions);
}
BENCHMARK(BM_ParseGeneratedQuestions)->Unit(benchmark::kMillisecond);

void BM_ParseUnmatchedPaste(benchmark::State &state)
{
    const QString paste = unmatchedPaste();
    ExecutionAiParser::parse(QStringLiteral("warm up"));
    for (auto _ : state) {
        ParsedAiIntent parsed = ExecutionAiParser::parse(paste);
        if (parsed.intent != AiIntent::unknown)
            state.SkipWithError("the paste matched a rule");
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["chars"] = static_cast<double>(paste.size());
}
BENCHMARK(BM_ParseUnmatchedPaste)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
