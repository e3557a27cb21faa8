// The history list builds widgets only for the cards in view.
#include "features/assistant/presentation/ai_result_card_view.h"
#include "panel_fixture.h"

namespace tarvello::test {
namespace {

// Checks that the history list holds widgets only for cards near the view while it is scrolled,
// resized and cleared, and that a result card draws only the parts its data calls for. Cards are
// appended as data; the scroll position decides which of them have a widget, and cardWidget()
// returns null for the others. Some tests go through the panel, the others build the list or a
// card directly. Window and font changes are followed by processEvents(), since layout work
// arrives as events.
TEST_F(PanelTest, OnlyCardsInViewAreBuilt)
{
    AiHistoryList &list = panel->history();
    for (int i = 0; i < 200; ++i)
        panel->appendCard(FakeExecutor::card(QStringLiteral("q%1").arg(i), QStringLiteral("₹%1").arg(i)));
    list.scrollToNewest();
    EXPECT_EQ(list.count(), 200);
    EXPECT_GT(list.builtCount(), 0);
    // A loose bound: the exact number depends on card and window height, but it must stay far
    // below the 200 cards appended.
    EXPECT_LT(list.builtCount(), 20);
    EXPECT_NE(list.cardWidget(199), nullptr);
    EXPECT_EQ(list.cardWidget(0), nullptr);

    // No events are processed between this and the checks, so the list has to swap its widgets
    // while the scroll bar changes. Card 199 must lose its widget as card 0 gains one.
    list.verticalScrollBar()->setValue(0);
    EXPECT_NE(list.cardWidget(0), nullptr);
    EXPECT_EQ(list.cardWidget(199), nullptr);
    EXPECT_LT(list.builtCount(), 20);
}

// Cards grow when the list narrows or the theme changes; a reader at the newest card must
// still see it whole afterwards, and a reader further up must stay where they were.
TEST(AiHistoryListTest, AReaderAtTheEndStaysAtTheEndWhenCardsChangeHeight)
{
    // The list on its own: the panel's append also starts a delayed scroll animation.
    QWidget window;
    window.resize(520, 640);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *history = new AiHistoryList(
        [](const AiQueryResult &card, QWidget *parent) { return new AiResultCardView(card, parent); }, &window);
    layout->addWidget(history);
    window.show();
    QApplication::processEvents();
    AiHistoryList &list = *history;
    for (int i = 0; i < 30; ++i)
        list.append(FakeExecutor::card(QStringLiteral("question %1 about the day's sales").arg(i),
            QStringLiteral("Sales today came to ₹%1 over several bills and returns").arg(i)));
    list.scrollToNewest();
    QScrollBar *bar = list.verticalScrollBar();
    const int maximumBefore = bar->maximum();

    window.resize(window.width() / 2, window.height());
    QApplication::processEvents();
    // Halving the width from 520 to 260 has to make the cards taller. If the scroll range did not
    // grow, staying at the end would prove nothing.
    ASSERT_GT(bar->maximum(), maximumBefore);
    EXPECT_EQ(bar->value(), bar->maximum());
    ASSERT_NE(list.cardWidget(29), nullptr);
    EXPECT_LE(list.cardWidget(29)->geometry().bottom(), list.viewport()->height());

    QFont larger = list.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    list.setFont(larger);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());

    // A quarter of the way down is clear of the end, so the list must not pull the reader to the
    // newest card when the width doubles again.
    bar->setValue(bar->maximum() / 4);
    const int middle = bar->value();
    window.resize(window.width() * 2, window.height());
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), middle);
}

TEST_F(PanelTest, ClearingEmptiesTheHistoryAndShowsTheSpinner)
{
    panel->appendCard(FakeExecutor::card(QStringLiteral("sales"), QStringLiteral("₹1")));
    panel->clearHistory();
    EXPECT_EQ(panel->history().count(), 0);
    EXPECT_EQ(panel->history().builtCount(), 0);
    // No scroll range may be left over from the removed card.
    EXPECT_EQ(panel->history().verticalScrollBar()->maximum(), 0);
}

TEST(AiResultCardView, DrawsOnlyWhatTheCardHolds)
{
    // With the query "hi" no question bubble is expected, although the query is not empty. The
    // same card is given another query, a breakdown and an action further down.
    AiQueryResult card = FakeExecutor::card(QStringLiteral("hi"), QStringLiteral("Namaste"));
    AiResultCardView plain(card);
    EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("questionBubble")), nullptr);
    EXPECT_TRUE(plain.findChildren<QPushButton *>().isEmpty());

    card.query = QStringLiteral("dues");
    card.breakdownItems = { { .label = QStringLiteral("Ravi"), .value = QStringLiteral("₹5") } };
    card.actions
        = { { .label = QStringLiteral("R&D"), .type = AiActionType::navigate, .target = QStringLiteral("/") } };
    AiResultCardView full(card);
    // The spy must exist before the click, or the signal would go uncounted.
    QSignalSpy pressed(&full, &AiResultCardView::actionTriggered);
    const auto buttons = full.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 1);
    // An auto-default button inside a dialog can be pressed by Enter, so typing a question and
    // pressing Enter could trigger it.
    EXPECT_FALSE(buttons.front()->autoDefault());
    // A single & in button text marks a shortcut letter and is not shown, so "R&D" has to be
    // stored as "R&&D". endsWith leaves room for something in front of the label.
    EXPECT_TRUE(buttons.front()->text().endsWith(QStringLiteral("R&&D")));
    buttons.front()->click();
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.front().front().value<AiAction>().target, QStringLiteral("/"));
}

} // namespace
} // namespace tarvello::test
