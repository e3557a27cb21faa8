// The assistant panel's frame and the handling of a typed question.
#include "features/assistant/presentation/execution_ai_panel.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/theme/app_theme.h"
#include "features/assistant/presentation/ai_history_list.h"
#include "features/assistant/presentation/ai_result_card_view.h"
#include "features/assistant/presentation/busy_spinner.h"
#include "features/assistant/services/ai_answer_error.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

constexpr int kScrollDelayMs = 100;
constexpr int kScrollDurationMs = 300;

} // namespace

ExecutionAiPanel::ExecutionAiPanel(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("executionAiPanel"));
    if (!_deps.ask) {
        _deps.ask = [](const QString &question, const QString &symbol) {
            return ExecutionAiExecutor().execute(question, symbol);
        };
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _headerSlot = new QVBoxLayout;
    _chipSlot = new QVBoxLayout;
    column->addLayout(_headerSlot);
    column->addLayout(_chipSlot);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("panelDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("QFrame { border: none; background: palette(mid); }"));
    column->addWidget(divider);

    // The history area: a spinner until the first card, then the list.
    _historyArea = new QStackedWidget(this);
    _historyArea->setObjectName(QStringLiteral("historyArea"));
    auto *waiting = new QWidget(_historyArea);
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new BusySpinner(28, waiting), 0, Qt::AlignCenter);
    _history = new AiHistoryList(
        [this](const AiQueryResult &card, QWidget *viewport) {
            auto *view = new AiResultCardView(card, viewport);
            connect(view, &AiResultCardView::actionTriggered, this, &ExecutionAiPanel::actionRequested);
            return view;
        },
        _historyArea);
    _historyArea->addWidget(waiting);
    _historyArea->addWidget(_history);
    column->addWidget(_historyArea, 1);

    _busyBar = new QProgressBar(this);
    _busyBar->setObjectName(QStringLiteral("busyProgressBar"));
    _busyBar->setRange(0, 0);
    _busyBar->setTextVisible(false);
    _busyBar->setFixedHeight(2);
    _busyBar->hide();
    column->addWidget(_busyBar);

    _statusLine = new QWidget(this);
    _statusLine->setObjectName(QStringLiteral("statusLine"));
    auto *statusLayout = new QHBoxLayout(_statusLine);
    statusLayout->setContentsMargins(12, 4, 12, 4);
    statusLayout->addWidget(new BusySpinner(14, _statusLine));
    _statusLabel = new QLabel(_statusLine);
    _statusLabel->setObjectName(QStringLiteral("statusLabel"));
    _statusLabel->setTextFormat(Qt::PlainText);
    _statusLabel->setProperty("role", QStringLiteral("secondary"));
    _statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLayout->addWidget(_statusLabel, 1);
    _statusLine->hide();
    column->addWidget(_statusLine);

    column->addWidget(buildInputBar());
    setFocusProxy(_input);
    showHistoryOrSpinner();
}

ExecutionAiPanel::~ExecutionAiPanel() = default;

QWidget *ExecutionAiPanel::buildInputBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("inputBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 12);

    _attachButton = new QToolButton(bar);
    _attachButton->setObjectName(QStringLiteral("attachmentButton"));
    _attachButton->setText(QStringLiteral("📎"));
    _attachButton->setToolTip(QStringLiteral("Upload Bill / PDF / Word / Photo"));
    _attachButton->setAccessibleName(_attachButton->toolTip());
    connect(_attachButton, &QToolButton::clicked, this, [this] {
        if (!_busy)
            Q_EMIT attachmentRequested();
    });
    row->addWidget(_attachButton);

    _input = new QLineEdit(bar);
    _input->setObjectName(QStringLiteral("questionLineEdit"));
    _input->setPlaceholderText(QStringLiteral("Poochiye ya Bill upload karein (PDF/Doc/Image)..."));
    connect(_input, &QLineEdit::returnPressed, this, [this] { _handleQuery(_input->text()); });
    // Page Up and Page Down read back through the history without leaving the field.
    _input->installEventFilter(this);
    row->addWidget(_input, 1);

    _sendButton = new QToolButton(bar);
    _sendButton->setObjectName(QStringLiteral("sendButton"));
    _sendButton->setText(QStringLiteral("↑"));
    _sendButton->setToolTip(QStringLiteral("Send"));
    _sendButton->setAccessibleName(QStringLiteral("Send"));
    connect(_sendButton, &QToolButton::clicked, this, [this] { _handleQuery(_input->text()); });
    row->addWidget(_sendButton);
    return bar;
}

bool ExecutionAiPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QScrollBar *bar = _history->verticalScrollBar();
            bar->triggerAction(
                key == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString ExecutionAiPanel::currencySymbol() const
{
    return _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹");
}

void ExecutionAiPanel::_handleQuery(const QString &text)
{
    const QString question = text.trimmed();
    if (question.isEmpty())
        return;
    _input->clear();
    setBusy(true);
    QFuture<AiQueryResult> answer = _deps.ask(question, currencySymbol());
    // The watcher is the panel's child: an answer that arrives after the panel was closed
    // finds no watcher and is dropped. (Not QFuture::then with a context: Qt 6.4 asserts when
    // such a future ends after its context is gone.)
    auto *watcher = new QFutureWatcher<AiQueryResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, question] {
        watcher->deleteLater();
        AiQueryResult card;
        try {
            card = watcher->future().result();
        } catch (const AiAnswerError &error) {
            card = errorCard(question, error.reason());
        } catch (const std::exception &error) {
            card = errorCard(question, QString::fromUtf8(error.what()));
        } catch (...) {
            card = errorCard(question, QStringLiteral("Unknown error"));
        }
        appendCard(std::move(card));
        setBusy(false);
    });
    watcher->setFuture(answer);
}

AiQueryResult ExecutionAiPanel::errorCard(const QString &question, const QString &reason) const
{
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    AiQueryResult card;
    card.query = question;
    card.title = QStringLiteral("Could not answer");
    card.headline = QStringLiteral("Something went wrong");
    card.description = reason;
    card.icon = QStringLiteral("error");
    card.color = (dark ? AppTheme::darkTheme() : AppTheme::lightTheme()).error.rgba();
    return card;
}

void ExecutionAiPanel::appendCard(AiQueryResult card)
{
    _history->append(std::move(card));
    showHistoryOrSpinner();
    const int index = _history->count() - 1;
    Q_EMIT cardAppended(index);
    QTimer::singleShot(kScrollDelayMs, this, [this] { _history->scrollToNewest(kScrollDurationMs); });
}

void ExecutionAiPanel::clearHistory()
{
    _history->clear();
    showHistoryOrSpinner();
}

void ExecutionAiPanel::setBusy(bool busy, const QString &statusText)
{
    _busy = busy;
    _busyBar->setVisible(busy);
    _statusLabel->setText(statusText);
    _statusLine->setVisible(busy && !statusText.isEmpty());
    _attachButton->setEnabled(!busy);
}

void ExecutionAiPanel::showHistoryOrSpinner()
{
    _historyArea->setCurrentIndex(_history->count() == 0 ? 0 : 1);
}

} // namespace tarvello
