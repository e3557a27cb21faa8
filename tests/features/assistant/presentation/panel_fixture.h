// The assistant panel in a window, answered by a fake executor that the test completes.
#pragma once

#include "features/assistant/presentation/ai_history_list.h"
#include "features/assistant/presentation/execution_ai_panel.h"
#include "features/assistant/services/ai_answer_error.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <vector>

namespace tarvello::test {

// Holds every question asked until the test answers or fails it.
class FakeExecutor
{
public:
    // QPromise cannot be copied, so it is shared: the fixture copies a whole entry when it sets
    // the greeting aside.
    struct Asked
    {
        QString question;
        QString symbol;
        std::shared_ptr<QPromise<AiQueryResult>> promise;
    };

    ExecutionAiPanel::Ask ask()
    {
        // The function keeps a pointer to this executor, which must therefore outlive the panel
        // that calls it.
        return [this](const QString &question, const QString &symbol) {
            auto promise = std::make_shared<QPromise<AiQueryResult>>();
            // Started but not finished, the future stays pending until answer or fail completes
            // it.
            promise->start();
            asked.push_back({ question, symbol, promise });
            return promise->future();
        };
    }

    static AiQueryResult card(const QString &question, const QString &headline)
    {
        AiQueryResult card;
        card.query = question;
        card.title = QStringLiteral("Today's Sales");
        card.headline = headline;
        card.description = QStringLiteral("3 bills so far today");
        card.icon = QStringLiteral("trending_up");
        card.color = 0xFF10B981;
        return card;
    }

    void answer(std::size_t index, const QString &headline = QStringLiteral("₹1,250"))
    {
        // The index counts questions in the order asked, and at() throws for one that was never
        // asked. An entry can be completed once; it stays in the list, so later indices do not
        // shift.
        Asked &a = asked.at(index);
        a.promise->addResult(card(a.question, headline));
        a.promise->finish();
    }

    void fail(std::size_t index, const QString &reason)
    {
        Asked &a = asked.at(index);
        a.promise->setException(AiAnswerError(reason));
        // An exception alone does not end the future; finish is needed here as it is after a
        // result.
        a.promise->finish();
    }

    std::vector<Asked> asked;
};

class PanelTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(520, 640);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new ExecutionAiPanel({ .ask = executor.ask() }, window.get());
        layout->addWidget(panel);
        // Keyboard focus needs a shown, active window, so the order is show, activate, focus, then
        // let the events run.
        window->show();
        QApplication::setActiveWindow(window.get());
        panel->setFocus();
        QApplication::processEvents();
        // The greeting the panel asks as it opens; the tests ask their own questions after it.
        ASSERT_FALSE(executor.asked.empty());
        // The copy keeps the greeting's promise alive. Erasing its last owner would cancel the
        // future and end the greeting's wait. With the entry gone, a test's first question has
        // index 0.
        greeting = executor.asked.front();
        executor.asked.erase(executor.asked.begin());
    }

    void TearDown() override
    {
        // Takes the panel down with the window, before the platform's own teardown and while the
        // executor still exists.
        window.reset();
        PlatformTest::TearDown();
    }

    // This and the next three find their widget by object name and give null when the name is not
    // there, so renaming a widget in the panel breaks them.
    QLineEdit *input() const { return panel->findChild<QLineEdit *>(QStringLiteral("questionLineEdit")); }
    QToolButton *attachment() const { return panel->findChild<QToolButton *>(QStringLiteral("attachmentButton")); }
    QToolButton *send() const { return panel->findChild<QToolButton *>(QStringLiteral("sendButton")); }
    QProgressBar *busyBar() const { return panel->findChild<QProgressBar *>(QStringLiteral("busyProgressBar")); }

    void ask(const QString &text)
    {
        // Typing adds to what the field already holds; it is not cleared first.
        QTest::keyClicks(input(), text);
        QTest::keyClick(input(), Qt::Key_Return);
    }

    // Declared before the window, so it is destroyed after it.
    FakeExecutor executor;
    FakeExecutor::Asked greeting;
    std::unique_ptr<QWidget> window;
    // Owned by the window; set it to null when a test destroys the window early.
    ExecutionAiPanel *panel = nullptr;
};

} // namespace tarvello::test
