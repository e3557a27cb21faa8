// The business assistant's chat panel: header and chip slots, the history of answer cards,
// the busy line and the input bar. A typed question goes to the executor; its card is
// appended when it arrives.
#pragma once

#include "features/assistant/domain/ai_query_result.h"

#include <QtCore/QFuture>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class AiHistoryList;
class BusySpinner;
class SettingsBloc;

class ExecutionAiPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExecutionAiPanel)

public:
    // Answers one question with amounts in a currency symbol (ExecutionAiExecutor::execute).
    using Ask = std::function<QFuture<AiQueryResult>(const QString &question, const QString &currencySymbol)>;

    struct Deps
    {
        // Gives the currency symbol; "₹" without one.
        SettingsBloc *settings = nullptr;
        // Default: a new ExecutionAiExecutor per question.
        Ask ask;
        // True in the sidebar's modal sheet: a navigate button closes the sheet first.
        bool isModal = false;
    };

    explicit ExecutionAiPanel(Deps deps, QWidget *parent = nullptr);
    ~ExecutionAiPanel() override;

    bool isModal() const { return _deps.isModal; }

    // Where the header and the suggestion chips go (empty until they are filled).
    QVBoxLayout *headerSlot() const { return _headerSlot; }
    QVBoxLayout *chipSlot() const { return _chipSlot; }

    // Asks `text` trimmed; a blank text does nothing. The card is appended when the answer
    // arrives (answers arrive in any order); a failed answer appends an error card.
    void _handleQuery(const QString &text);

    // Appends a card and scrolls to it (after 100 ms, over 300 ms).
    void appendCard(AiQueryResult card);
    void clearHistory();
    // An upload's progress: busy with a status line, or neither.
    void setBusy(bool busy, const QString &statusText = {});

    bool isBusy() const { return _busy; }
    const AiHistoryList &history() const { return *_history; }
    AiHistoryList &history() { return *_history; }

Q_SIGNALS:
    // A card was appended (index in the history).
    void cardAppended(int index);
    // The attachment button was pressed (only while not busy).
    void attachmentRequested();
    // A card's button was pressed.
    void actionRequested(const tarvello::AiAction &action);

private:
    QWidget *buildInputBar();
    QString currencySymbol() const;
    AiQueryResult errorCard(const QString &question, const QString &reason) const;
    void showHistoryOrSpinner();
    bool eventFilter(QObject *watched, QEvent *event) override;

    Deps _deps;
    QVBoxLayout *_headerSlot = nullptr;
    QVBoxLayout *_chipSlot = nullptr;
    QStackedWidget *_historyArea = nullptr;
    AiHistoryList *_history = nullptr;
    QProgressBar *_busyBar = nullptr;
    QWidget *_statusLine = nullptr;
    QLabel *_statusLabel = nullptr;
    QToolButton *_attachButton = nullptr;
    QLineEdit *_input = nullptr;
    QToolButton *_sendButton = nullptr;
    bool _busy = false;
};

} // namespace tarvello
