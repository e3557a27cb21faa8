// The assistant panel from the keyboard: asking, waiting, answers in any order, failures.
#include "core/theme/app_theme.h"
#include "features/assistant/presentation/ai_result_card_view.h"
#include "panel_fixture.h"
#include "support/widget_checks.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

namespace tarvello::test {
namespace {

TEST_F(PanelTest, EmptyHistoryShowsOnlyTheSpinner)
{
    // The greeting is still unanswered here, because the fixture holds its promise open. That wait
    // leaves the history area on its first page and does not show the busy bar.
    auto *area = panel->findChild<QStackedWidget *>(QStringLiteral("historyArea"));
    EXPECT_EQ(area->currentIndex(), 0);
    EXPECT_FALSE(busyBar()->isVisible());
    // The fixture puts the focus on the panel, which has to hand it on to the question field.
    EXPECT_EQ(QApplication::focusWidget(), input());
}

TEST_F(PanelTest, EnterOnBlanksDoesNothingAndKeepsThem)
{
    ask(QStringLiteral("   "));
    // The fixture has already taken the greeting out of this list, so empty means that Enter asked
    // nothing.
    EXPECT_TRUE(executor.asked.empty());
    EXPECT_EQ(input()->text(), QStringLiteral("   "));
    EXPECT_FALSE(panel->isBusy());
    EXPECT_FALSE(busyBar()->isVisible());
}

TEST_F(PanelTest, QuestionIsAskedTrimmedAndItsCardAppended)
{
    ask(QStringLiteral(" sales "));
    ASSERT_EQ(executor.asked.size(), 1u);
    EXPECT_EQ(executor.asked[0].question, QStringLiteral("sales"));
    // The test never gives a currency symbol; the panel supplies it with the question.
    EXPECT_EQ(executor.asked[0].symbol, QStringLiteral("₹"));
    EXPECT_TRUE(input()->text().isEmpty());
    EXPECT_TRUE(busyBar()->isVisible());

    executor.answer(0);
    // The card may arrive only once events have run, so the count is polled rather than compared
    // once.
    QTRY_COMPARE(panel->history().count(), 1);
    EXPECT_FALSE(panel->isBusy());
    EXPECT_FALSE(busyBar()->isVisible());
    // The headline below is the default of FakeExecutor::answer, and the bubble shows the trimmed
    // question, not the typed one.
    QWidget *card = panel->history().cardWidget(0);
    ASSERT_NE(card, nullptr);
    auto *bubble = card->findChild<QLabel *>(QStringLiteral("questionBubble"));
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->text(), QStringLiteral("sales"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardHeadline"))->text(), QStringLiteral("₹1,250"));
}

TEST_F(PanelTest, WhileBusyTheAttachmentIsDisabledAndSendStillWorks)
{
    ask(QStringLiteral("sales"));
    EXPECT_FALSE(attachment()->isEnabled());
    attachment()->click();
    // Events get a chance to run first; otherwise a sheet that opens a moment later would be
    // missed by the check for none.
    QApplication::processEvents();
    EXPECT_EQ(window->findChild<QDialog *>(QStringLiteral("attachmentSheet")), nullptr);

    // The send button, reached by Tab and pressed with Space.
    QTest::keyClicks(input(), QStringLiteral("profit"));
    QTest::keyClick(input(), Qt::Key_Tab);
    // Stops here if Tab landed elsewhere, since the Space below is sent to the button directly and
    // would work without the focus.
    ASSERT_EQ(QApplication::focusWidget(), send());
    QTest::keyClick(send(), Qt::Key_Space);
    ASSERT_EQ(executor.asked.size(), 2u);
    EXPECT_EQ(executor.asked[1].question, QStringLiteral("profit"));

    executor.answer(0);
    executor.answer(1);
    QTRY_COMPARE(panel->history().count(), 2);
    EXPECT_TRUE(attachment()->isEnabled());
    attachment()->click();
    QDialog *sheet = nullptr;
    // The lookup sits inside the polled condition, so it is repeated until the sheet exists and is
    // visible. The click must return while the sheet is open: a blocking dialog would keep the
    // test from getting here.
    QTRY_VERIFY((sheet = window->findChild<QDialog *>(QStringLiteral("attachmentSheet"))) && sheet->isVisible());
    sheet->reject();
}

TEST_F(PanelTest, PendingQuestionsAppendInCompletionOrder)
{
    ask(QStringLiteral("first"));
    ask(QStringLiteral("second"));
    // The second question is answered first, so a list ordered by asking would fail the queries
    // compared below.
    executor.answer(1);
    QTRY_COMPARE(panel->history().count(), 1);
    // The first completion ends busy though another answer is pending.
    EXPECT_FALSE(panel->isBusy());
    // An answer that comes after busy has ended must still add its card.
    executor.answer(0);
    QTRY_COMPARE(panel->history().count(), 2);
    EXPECT_EQ(panel->history().card(0).query, QStringLiteral("second"));
    EXPECT_EQ(panel->history().card(1).query, QStringLiteral("first"));
}

TEST_F(PanelTest, CardArrivingAfterCloseIsDropped)
{
    ask(QStringLiteral("sales"));
    // Destroying the window deletes the panel, its child, while the question is pending. The
    // executor belongs to the fixture and still holds the promise, so the answer can be completed
    // afterwards.
    window.reset();
    // The fixture's plain pointer would otherwise dangle.
    panel = nullptr;
    executor.answer(0);
    QCoreApplication::processEvents();
    // Deferred deletions are flushed explicitly, so cleanup that touches the dead panel would show
    // up inside this test. There is nothing to compare: getting to the end is the result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SUCCEED();
}

TEST_F(PanelTest, FailureGivesAnErrorCardAndEndsBusy)
{
    ask(QStringLiteral("sales"));
    executor.fail(0, QStringLiteral("Database initialization timed out after 15 seconds."));
    QTRY_COMPARE(panel->history().count(), 1);
    EXPECT_FALSE(panel->isBusy());
    const AiQueryResult &card = panel->history().card(0);
    EXPECT_EQ(card.query, QStringLiteral("sales"));
    EXPECT_EQ(card.description, QStringLiteral("Database initialization timed out after 15 seconds."));
    // The test does not choose a theme, so the error colour of either one is accepted.
    const QColor error = AppTheme::lightTheme().error;
    const QColor errorDark = AppTheme::darkTheme().error;
    EXPECT_TRUE(card.color == error.rgba() || card.color == errorDark.rgba());
    // The panel stays usable.
    ask(QStringLiteral("profit"));
    EXPECT_EQ(executor.asked.size(), 2u);
}

TEST_F(PanelTest, NewestCardIsScrolledIntoView)
{
    for (int i = 0; i < 12; ++i) {
        ask(QStringLiteral("question %1").arg(i));
        // Each question is answered before the next is typed, so the place in the executor's list
        // equals i.
        executor.answer(std::size_t(i));
    }
    QTRY_COMPARE(panel->history().count(), 12);
    AiHistoryList &list = panel->history();
    QScrollBar *bar = list.verticalScrollBar();
    // Without an overflow both the value and the maximum would be 0, and the comparison below
    // would pass without any scrolling.
    ASSERT_GT(bar->maximum(), 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QWidget *newest = list.cardWidget(11);
    ASSERT_NE(newest, nullptr);
    EXPECT_TRUE(newest->isVisible());
    // Bottom and top together demand that the whole card lies inside the viewport, not just an
    // edge of it.
    EXPECT_LE(newest->geometry().bottom(), list.viewport()->height());
    EXPECT_GE(newest->geometry().top(), 0);
    // Page Up in the field reads back through the history.
    QTest::keyClick(input(), Qt::Key_PageUp);
    // The key went to the question field, so a lower value shows that the field passes Page Up on
    // to the history.
    EXPECT_LT(bar->value(), bar->maximum());
}

TEST_F(PanelTest, Screenshots)
{
    // A fuller card than the fake's default: one row carries a detail and a button, the other only
    // a label and a value, so both shapes are drawn.
    AiQueryResult dues = FakeExecutor::card(QStringLiteral("kiska udhar baaki hai"), QStringLiteral("₹18,400"));
    dues.title = QStringLiteral("Pending Dues");
    dues.description = QStringLiteral("4 customers owe you money");
    dues.color = 0xFFDC2626;
    dues.breakdownItems = { { .label = QStringLiteral("Ravi Kumar"),
                                .detail = QStringLiteral("42 days overdue"),
                                .value = QStringLiteral("₹9,000"),
                                .action = AiAction { .label = QStringLiteral("WhatsApp"),
                                    .icon = QStringLiteral("whatsapp"),
                                    .type = AiActionType::whatsapp,
                                    .target = QStringLiteral("9876543210"),
                                    .color = 0xFF25D366 } },
        { .label = QStringLiteral("Sharma & Sons"), .value = QStringLiteral("₹9,400") } };
    dues.actions = { { .label = QStringLiteral("Open Parties"),
        .icon = QStringLiteral("arrow_forward"),
        .type = AiActionType::navigate,
        .target = QStringLiteral("/finance/contacts") } };
    // Cards are appended straight to the panel, past the executor, whose list therefore stays
    // empty.
    panel->appendCard(FakeExecutor::card(QStringLiteral("hi"), QStringLiteral("Namaste!")));
    panel->appendCard(FakeExecutor::card(QStringLiteral("aaj ki sale"), QStringLiteral("₹12,480")));
    panel->appendCard(dues);
    // Runs the event loop for a fixed 450 ms, since layout and painting happen through events.
    QTest::qWait(450);
    // The picture shows the three cards: a blank or half-built panel fails here.
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(rendersBlank(window.get()));
    // Comparing the missing texts with an empty list makes a failure print which ones were absent.
    EXPECT_EQ(missingTexts(shownTexts(window.get()),
                  { QStringLiteral("Namaste!"), QStringLiteral("₹12,480"), QStringLiteral("Pending Dues"),
                      QStringLiteral("₹18,400"), QStringLiteral("Ravi Kumar"), QStringLiteral("42 days overdue"),
                      QStringLiteral("Sharma & Sons"), QStringLiteral("Open Parties") }),
        QStringList());
    saveScreenshot(window.get(), QStringLiteral("assistant_panel_cards"));

    ask(QStringLiteral("profit"));
    // The question is still pending; this call only puts a different text on the busy state that
    // it started.
    panel->setBusy(true, QStringLiteral("Reading bill_march.pdf..."));
    EXPECT_EQ(missingTexts(shownTexts(window.get()), { QStringLiteral("Reading bill_march.pdf...") }), QStringList());
    saveScreenshot(window.get(), QStringLiteral("assistant_panel_busy"));

    // Index 0 is "profit", the first question to reach the executor here. Its card comes fourth,
    // after the three appended by hand, so it is read at index 3 below.
    executor.fail(0, QStringLiteral("no such table: customers"));
    QTRY_COMPARE(panel->history().count(), 4);
    QTest::qWait(450);
    const QString failure = panel->history().card(3).title;
    // An empty title would make the search for it on screen prove nothing.
    ASSERT_FALSE(failure.isEmpty());
    EXPECT_EQ(missingTexts(shownTexts(window.get()), { failure }), QStringList());
    saveScreenshot(window.get(), QStringLiteral("assistant_panel_error"));
}

} // namespace
} // namespace tarvello::test
