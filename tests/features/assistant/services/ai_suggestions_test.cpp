// The suggestion chips: 54 labels, and the question each one sends.
#include "features/assistant/services/ai_suggestions.h"

#include "support/test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

TEST(AiSuggestions, LabelsAndTheirQuestions)
{
    const QStringList &labels = aiSuggestionLabels();
    ASSERT_EQ(labels.size(), 54);
    EXPECT_EQ(aiSuggestionQuery(labels[0]), q("2/10 Net 30 discount"));
    // A symbol with a variation selector goes with it.
    EXPECT_EQ(aiSuggestionQuery(labels[2]), q("Sec 269ST ₹2L cash rule"));
    EXPECT_EQ(aiSuggestionQuery(labels[51]), q("व्यापार का हाल"));
    EXPECT_EQ(aiSuggestionQuery(labels[53]), q("आज की कुल बिक्री"));
    QStringList distinct = labels;
    EXPECT_EQ(distinct.removeDuplicates(), 0);
    // Every label but the last starts with a symbol that the question leaves out.
    for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].toStdString());
        EXPECT_NE(aiSuggestionQuery(labels[i]), labels[i]);
        EXPECT_FALSE(aiSuggestionQuery(labels[i]).isEmpty());
    }
    EXPECT_EQ(aiSuggestionQuery(q("  plain words ")), q("plain words"));
    EXPECT_EQ(aiSuggestionQuery(q("🔥🔥")), QString());
}

} // namespace
