// The assistant panel: its frame, the greeting, the chips, the buttons of the cards, the
// bill upload and the import of its lines.
#include "features/assistant/presentation/execution_ai_panel.h"

#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/barcode/barcode_service.h"
#include "core/services/document/file_picker_helper_stub.h"
#include "core/services/router_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/failure_message.h"
#include "core/utils/whatsapp_link.h"
#include "features/assistant/domain/execution_ai_parser.h"
#include "features/assistant/presentation/ai_history_list.h"
#include "features/assistant/presentation/ai_result_card_view.h"
#include "features/assistant/presentation/attachment_sheet.h"
#include "features/assistant/presentation/busy_spinner.h"
#include "features/assistant/services/ai_answer_error.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/ai_suggestions.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QException>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tarvello {
namespace {

// Runs a chat-like panel in which questions, chips and uploaded bills all end as cards in one
// history list. A question passes the staff check, goes to the ask service and comes back through
// a future; an upload goes from the choice sheet to a picker, then to the bill reader. Buttons on
// a card lead to links, pages, a review or an import of the bill's lines. Services come in through
// the Deps structure, and some have defaults. Asynchronous results return through whenDone or a
// guarded pointer, so they are dropped once the panel is gone.
constexpr int kScrollDelayMs = 100;
constexpr int kScrollDurationMs = 300;
constexpr int kChipGap = 6;

// The sentence of a failure, also of one carried out of a worker thread.
QString failureText(const std::exception_ptr &failure)
{
    // The pointer must hold an exception, as it does for callers inside a catch block.
    // QtConcurrent wraps foreign exceptions in QUnhandledException, so that case is unwrapped
    // first and the inner exception goes through the same choice again. Without it, an
    // AiAnswerError from a worker would lose its own reason.
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        return wrapped.exception() ? failureText(wrapped.exception()) : QStringLiteral("Unknown error");
    } catch (const AiAnswerError &error) {
        return error.reason();
    } catch (...) {
        return failureMessage(failure, QStringLiteral("Unknown error"));
    }
}

// Runs `done` with `future` once it has finished, on the panel's thread; nothing runs when
// the panel is gone by then (the watcher is its child). Not QFuture::then with a context:
// Qt 6.4 asserts when such a future ends after its context is gone.
template<typename T, typename Done> void whenDone(QObject *panel, QFuture<T> future, Done done)
{
    // The signal is connected before setFuture(), so a future that has already finished is still
    // reported. Deletion is deferred to the event loop, which keeps the watcher valid while its
    // future is handed to the callback.
    auto *watcher = new QFutureWatcher<T>(panel);
    QObject::connect(watcher, &QFutureWatcherBase::finished, panel, [watcher, done] {
        watcher->deleteLater();
        done(watcher->future());
    });
    watcher->setFuture(std::move(future));
}

// The digits of a phone, with "+" kept for a call.
QString dialled(const QString &target)
{
    // Only ASCII digits are kept; digits of other scripts are dropped, though QChar::isDigit would
    // accept them. "+1 (555) 010-99" becomes "+155501099", and a text without digits or "+"
    // becomes empty, which the caller treats as no number.
    QString kept;
    for (const QChar c : target) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            kept.append(c);
    }
    return kept;
}

void openLink(const QUrl &url)
{
    // A link the system cannot open is dropped without a word.
    if (UrlLauncher::isAllowed(url))
        platform::urlLauncher().launch(url);
}

// The products and stocks of an import, and what became of each.
struct ImportRun
{
    // Items, products, stocks and errors are parallel lists: index i means the same bill line in
    // each of them. The shared pointer keeps the lines alive until the last save callback is done.
    std::shared_ptr<const QList<SmartExtractedItem>> items;
    QList<Product> products;
    QList<double> stocks;
    QList<QString> errors; // per line; empty: saved
    // Single saves still waiting for their answer; unused while all lines are saved in one call.
    int pending = 0;
};

} // namespace

// Sent for a WhatsApp action that brings no message of its own.
const QString ExecutionAiPanel::kReminderMessage = QStringLiteral(
    "Namaste! This is a gentle payment reminder regarding your pending reridar on Tarvello App. Kindly settle at "
    "your convenience. Thank you!");

// Fills in the services that have a default and builds the widgets from top to bottom. Services
// without a default stay empty and are tested where they are used, so a caller may leave them out.
// The body must use _deps, since the parameter has been moved from.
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
    if (!_deps.upload.newBarcode)
        _deps.upload.newBarcode
            = [](const QSet<QString> &taken) { return BarcodeService::generateUniqueBarcode(taken); };
    if (!_deps.pickDocument)
        _deps.pickDocument = [] { return pickAnyDocumentOrImage(); };
    if (!_deps.pickPhoto)
        _deps.pickPhoto = [] { return pickPhotoOrInvoiceFile(); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildSuggestions());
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
    auto *spinner = new BusySpinner(28, waiting);
    spinner->setObjectName(QStringLiteral("historySpinner"));
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _history = new AiHistoryList(
        [this](const AiQueryResult &card, QWidget *viewport) { return buildCard(card, viewport); }, _historyArea);
    // The order fixes the page numbers that showHistoryOrSpinner() uses: 0 is the spinner and 1 is
    // the list.
    _historyArea->addWidget(waiting);
    _historyArea->addWidget(_history);
    column->addWidget(_historyArea, 1);

    _busyBar = new QProgressBar(this);
    _busyBar->setObjectName(QStringLiteral("busyProgressBar"));
    // An equal minimum and maximum of 0 makes Qt draw a moving bar without a percentage, as the
    // length of the work is not known.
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
    // The status carries the name of the uploaded file, so it is kept as plain text; otherwise a
    // name that looks like markup would be rendered as rich text.
    _statusLabel->setTextFormat(Qt::PlainText);
    _statusLabel->setProperty("role", QStringLiteral("secondary"));
    // The label's width hint is ignored, so a long file name cannot force the panel wider.
    _statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLayout->addWidget(_statusLabel, 1);
    _statusLine->hide();
    column->addWidget(_statusLine);

    column->addWidget(buildInputBar());
    // Giving focus to the panel puts the cursor in the question field. The field exists only after
    // buildInputBar() has run, so this has to follow it.
    setFocusProxy(_input);
    showHistoryOrSpinner();
    // After the first frame, as the panel opens.
    QTimer::singleShot(0, this, &ExecutionAiPanel::_executeInitialQuery);
}

ExecutionAiPanel::~ExecutionAiPanel() = default;

QWidget *ExecutionAiPanel::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("panelHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kSmall);
    row->setSpacing(palette::spacing::kSmall + 2);

    const QString accent = palette::css(palette::dashboard::kAdvisorIndigo);
    auto *tile = new QLabel(QStringLiteral("⚡"), header);
    tile->setObjectName(QStringLiteral("panelIconTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(36, 36);
    tile->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; font-size: 18px; }")
                            .arg(palette::css(palette::kLight.onPrimary), accent)
                            .arg(palette::radius::kSmall + 2));
    row->addWidget(tile);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(palette::spacing::kSmall);
    auto *title = new QLabel(QStringLiteral("Dizodevi VO"), header);
    title->setObjectName(QStringLiteral("panelTitleLabel"));
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; font-weight: %1; }").arg(palette::font::kBold));
    titleRow->addWidget(title);
    auto *badge = new QLabel(QStringLiteral("LOCAL"), header);
    badge->setObjectName(QStringLiteral("localBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 5px; padding: 1px 5px;"
                                        " font-size: 9px; font-weight: %3; }")
                             .arg(palette::css(palette::state::kSuccessInk), palette::css(palette::state::kSuccessTint))
                             .arg(palette::font::kBold));
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    auto *subtitle = new QLabel(QStringLiteral("Doruva Verodorivi • Hinglish • Hindi • English"), header);
    subtitle->setObjectName(QStringLiteral("panelSubtitleLabel"));
    subtitle->setProperty("role", QStringLiteral("secondary"));
    subtitle->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; }"));
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);

    auto *clear = new QToolButton(header);
    clear->setObjectName(QStringLiteral("clearHistoryButton"));
    clear->setText(QStringLiteral("↻"));
    clear->setToolTip(QStringLiteral("Clear history"));
    clear->setAccessibleName(clear->toolTip());
    clear->setAutoRaise(true);
    clear->setFocusPolicy(Qt::StrongFocus);
    // Clearing puts the spinner back, and asking the greeting again gives the empty history its
    // first card.
    connect(clear, &QToolButton::clicked, this, [this] {
        clearHistory();
        _executeInitialQuery();
    });
    row->addWidget(clear);
    return header;
}

QWidget *ExecutionAiPanel::buildSuggestions()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("suggestionScroll"));
    scroll->setProperty("role", QStringLiteral("chipRow"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *strip = new QWidget(scroll);
    strip->setObjectName(QStringLiteral("suggestionStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(palette::spacing::kMedium, 2, palette::spacing::kMedium, palette::spacing::kSmall);
    row->setSpacing(kChipGap);
    const QString style = QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 14px;"
                                         " padding: 4px 10px; font-size: %1px; background: palette(base); }"
                                         " QPushButton:focus { border: 2px solid palette(highlight); }")
                              .arg(palette::font::kCaption);
    for (const QString &label : aiSuggestionLabels()) {
        // A single "&" in button text marks a shortcut letter and is not shown, so it is doubled:
        // "A & B" is set as "A && B" and reads "A & B". The click handler captures the undoubled
        // label, because aiSuggestionQuery() is looked up with that one.
        auto *chip = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), strip);
        chip->setObjectName(QStringLiteral("suggestionChip"));
        // Inside a dialog a push button is auto-default and could be pressed by Enter; this keeps
        // Enter in the question field from triggering a chip.
        chip->setAutoDefault(false);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(style);
        // Chips stay active while a question or an upload runs.
        connect(chip, &QPushButton::clicked, this, [this, label] { _handleQuery(aiSuggestionQuery(label)); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    // The scroll bar's height is added to that of the strip, so the chips are not covered when a
    // narrow panel makes the bar appear.
    scroll->setFixedHeight(strip->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
}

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
    _attachButton->setFocusPolicy(Qt::StrongFocus);
    connect(_attachButton, &QToolButton::clicked, this, [this] {
        if (!_busy)
            _showAttachmentOptions();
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
    _sendButton->setFocusPolicy(Qt::StrongFocus);
    connect(_sendButton, &QToolButton::clicked, this, [this] { _handleQuery(_input->text()); });
    row->addWidget(_sendButton);
    return bar;
}

// Called by the history list to make the widget of a card. The handlers capture the card, or the
// shared pointer to its lines, by value, so a later press does not depend on the reference passed
// in here.
QWidget *ExecutionAiPanel::buildCard(const AiQueryResult &card, QWidget *parent)
{
    auto *view = new AiResultCardView(card, currencySymbol(), parent);
    connect(view, &AiResultCardView::actionTriggered, this,
        [this, card](const AiAction &action) { _handleAction(card, action); });
    connect(view, &AiResultCardView::saveStockRequested, this,
        [this, items = card.extractedProducts] { _importExtractedProducts(items); });
    connect(view, &AiResultCardView::reviewRequested, this, [this, card] { openReview(card); });
    connect(view, &AiResultCardView::barcodeRequested, this, [this, items = card.extractedProducts](int index) {
        // The lines may be missing and the index comes from the view, so both are checked before
        // the list is read. A line without a barcode passes an empty string on to the preview.
        if (!items || index < 0 || index >= items->size() || !_deps.showBarcodePreview)
            return;
        const SmartExtractedItem &item = items->at(index);
        _deps.showBarcodePreview(
            this, item.barcode.value_or(QString()), currencySymbol(), item.sellingPrice, item.name);
    });
    return view;
}

bool ExecutionAiPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QScrollBar *bar = _history->verticalScrollBar();
            bar->triggerAction(
                key == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
            // Returning true consumes the key, so the field does not see it and keeps the focus
            // while the history moves by one page.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Read from the settings at each call, so a changed currency applies to the next question or card.
// Without settings the rupee sign is used.
QString ExecutionAiPanel::currencySymbol() const
{
    return _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹");
}

void ExecutionAiPanel::_executeInitialQuery()
{
    // Asked without the busy state: on an empty history the spinner already shows the wait, and
    // the attachment button stays usable.
    ask(kGreeting, false);
}

// The common entry for typed text, chips and "ask again". Text of blanks alone is ignored and
// leaves the field as it is; anything else empties the field and is asked in its trimmed form.
void ExecutionAiPanel::_handleQuery(const QString &text)
{
    const QString question = text.trimmed();
    if (question.isEmpty())
        return;
    _input->clear();
    ask(question, true);
}

// The answers that quote purchase rates, margins or profit, and those that quote cash,
// bank or the books' totals: staff without the right get a refusal instead.
bool ExecutionAiPanel::mayAnswer(AiIntent intent)
{
    // An intent may stand in both lists and then needs both rights: profit, businessHealth,
    // dayEndSummary, dailyPulse and workingCapitalCycle do. An intent in neither list is answered
    // for everyone, so a new one that quotes such figures has to be entered here.
    static constexpr AiIntent costs[] { AiIntent::profit, AiIntent::highMargin, AiIntent::marginOptimizer,
        AiIntent::fastMovingHighMarginStars, AiIntent::dailyProfitLeakDetector, AiIntent::bulkDiscountBreakEvenMatrix,
        AiIntent::supplierPriceVariance, AiIntent::vendorNegotiation, AiIntent::supplierDiscountPlanner,
        AiIntent::businessHealth, AiIntent::dayEndSummary, AiIntent::dailyPulse, AiIntent::volumeTrapDetector,
        // These value stock at its purchase rate, row by row or in total.
        AiIntent::deadStock, AiIntent::deadStockMarkdownPlanner, AiIntent::deadInventoryClearanceFlashSale,
        AiIntent::stockExpiryLiquidation, AiIntent::festiveStockPreorder, AiIntent::workingCapitalCycle,
        // Its credit falls back to the tax on stock at its purchase rate when no purchase
        // bill is kept, and the tax over its rate is the stock's cost.
        AiIntent::itcMaximizer };
    static constexpr AiIntent financials[] { AiIntent::profit, AiIntent::businessHealth, AiIntent::cashFlowForecast,
        AiIntent::cashDrawerAudit, AiIntent::dailyCashRegisterTallyAudit, AiIntent::bankReconciliationHelper,
        AiIntent::workingCapitalCycle, AiIntent::monthlyOverheadRatio, AiIntent::expenses, AiIntent::dayEndSummary,
        AiIntent::dailyPulse,
        // The takings by payment mode: what came in as cash and what went to the bank.
        AiIntent::paymentModes, AiIntent::upiMdrZeroCostAudit };
    const auto among
        = [intent](const auto &list) { return std::find(std::begin(list), std::end(list), intent) != std::end(list); };
    // The rights are read from the current session at each question, so a change of staff counts
    // from the next question on.
    const StaffSession &counter = StaffSession::instance();
    if (among(costs) && !counter.allows(StaffSession::kViewPurchasePrice))
        return false;
    return !among(financials) || counter.allows(StaffSession::kViewFinancials);
}

void ExecutionAiPanel::ask(const QString &question, bool busy)
{
    // The check comes before the busy state and the service call, so a refusal starts no work and
    // has nothing to undo. The refusal is an ordinary card that keeps the question, which lets
    // "ask again" repeat it.
    if (!mayAnswer(ExecutionAiParser::parse(question).intent)) {
        AiQueryResult card;
        card.query = question;
        card.title = QStringLiteral("Owner only");
        card.headline = QStringLiteral("🔒 Hidden");
        card.description = QStringLiteral("Purchase rates, margins, profit and cash figures are locked for staff.");
        card.icon = QStringLiteral("error");
        appendCard(std::move(card));
        return;
    }
    if (busy)
        setBusy(true);
    // The busy flag is captured with the question, so the greeting, asked with false, does not end
    // a busy state that it did not start.
    whenDone(this, _deps.ask(question, currencySymbol()), [this, question, busy](QFuture<AiQueryResult> answer) {
        AiQueryResult card;
        try {
            // The future has finished by now, so this does not block; it is here to rethrow a
            // stored exception into the catch below, which turns it into an error card.
            answer.waitForFinished(); // rethrows a failure
            // A cancelled future finishes without a result, and result() must not be called on it.
            // The busy state still has to be ended before returning.
            if (answer.resultCount() == 0) {
                // Cancelled: nothing to show.
                if (busy)
                    setBusy(false);
                return;
            }
            card = answer.result();
        } catch (...) {
            card = errorCard(question, failureText(std::current_exception()));
        }
        appendCard(std::move(card));
        if (busy)
            setBusy(false);
    });
}

AiQueryResult ExecutionAiPanel::errorCard(const QString &question, const QString &reason) const
{
    // The theme is judged by the window colour: a lightness of 30 counts as dark and 240 as light.
    // The matching error colour is stored in the card when it is made.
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

// Acts on a pressed button. The card is the one the button belongs to and matters only for the
// review; the other actions use the target and message, or the newest card in the history.
void ExecutionAiPanel::_handleAction(const AiQueryResult &card, const AiAction &action)
{
    const QString target = action.target.trimmed();
    switch (action.type) {
    case AiActionType::whatsapp: {
        // A button with a message of its own may go without a number: WhatsApp then lets
        // the user choose the chat.
        if (target.isEmpty() && !action.message)
            return;
        // An empty target gives a link without a recipient. This is reached only when the action
        // has its own message, so the standard reminder is not offered without a number.
        const QString recipient = target.isEmpty() ? QString() : whatsapp::recipientForPhone(target);
        openLink(whatsapp::chatLink(recipient, action.message.value_or(kReminderMessage)));
        return;
    }
    case AiActionType::call: {
        // A target can hold text and still no number, such as "n/a"; it filters down to nothing
        // and no call is started.
        const QString number = dialled(target);
        if (number.isEmpty())
            return;
        openLink(QUrl(QStringLiteral("tel:") + number));
        return;
    }
    case AiActionType::navigate:
        if (target.isEmpty())
            return;
        // The review page needs the card's extracted lines, so a card that has them goes through
        // openReview(). Without them the location is handled like any other page.
        if (target == kSmartReviewLocation && card.extractedProducts) {
            openReview(card);
            return;
        }
        navigateTo(target);
        return;
    // The question comes from the last card, not from the one whose button was pressed. It takes
    // the normal way through _handleQuery(), so the staff check is made again.
    case AiActionType::askAgain:
        // The newest card's question, asked once more; it needs no target.
        if (_history->count() > 0)
            _handleQuery(_history->card(_history->count() - 1).query);
        return;
    }
}

void ExecutionAiPanel::navigateTo(const QString &location)
{
    // In the sidebar's sheet the page opens behind the sheet: close it first.
    if (_deps.isModal && _deps.closeSheet)
        _deps.closeSheet();
    // A supplied navigate service takes precedence over the application's router; with neither,
    // nothing opens. The services are read after closeSheet() has returned, so closing the sheet
    // must not delete the panel on the spot.
    if (_deps.navigate) {
        _deps.navigate(location);
    } else if (RouterService *router = RouterService::router()) {
        router->push(location);
    }
}

// A card without extracted lines does nothing and leaves the sheet open, which is why the check
// stands before closeSheet(). The lines are passed on as a shared pointer, so the review can hold
// them after the panel has gone.
void ExecutionAiPanel::openReview(const AiQueryResult &card)
{
    if (!card.extractedProducts)
        return;
    if (_deps.isModal && _deps.closeSheet)
        _deps.closeSheet();
    if (_deps.openReview)
        _deps.openReview(card.extractedProducts, card.extractedMetadata);
}

void ExecutionAiPanel::_showAttachmentOptions()
{
    if (_busy)
        return;
    // The choice arrives after this method has returned, and the panel may have been destroyed by
    // then, so the callback holds a guarded pointer instead of this.
    const QPointer<ExecutionAiPanel> self(this);
    AttachmentSheet::open(this, [self](AttachmentSheet::Choice choice) {
        if (!self)
            return;
        if (choice == AttachmentSheet::Choice::galleryImage)
            self->_pickPhoto();
        else
            self->_pickDocument();
    });
}

void ExecutionAiPanel::_pickDocument()
{
    pick(_deps.pickDocument, QStringLiteral("Failed to pick document: "), false);
}

void ExecutionAiPanel::_pickPhoto()
{
    pick(_deps.pickPhoto, QStringLiteral("Failed to pick photo: "), true);
}

// Shared by both pickers. A picker can fail in two ways, by throwing at once or through its
// future, and both give the same message with the given prefix. The panel is not busy while the
// picker is open; that begins with the reading of the file.
void ExecutionAiPanel::pick(const Picker &picker, const QString &failurePrefix, bool photo)
{
    QFuture<std::optional<PickedDocResult>> picked;
    try {
        picked = picker();
    } catch (...) {
        showMessage(failurePrefix + failureText(std::current_exception()), true);
        return;
    }
    whenDone(this, picked, [this, failurePrefix, photo](QFuture<std::optional<PickedDocResult>> done) {
        std::optional<PickedDocResult> file;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                file = done.result();
        } catch (...) {
            showMessage(failurePrefix + failureText(std::current_exception()), true);
            return;
        }
        // A picker closed without a choice leaves no file and is passed over in silence, as is a
        // file without content.
        if (!file || file->bytes.isEmpty())
            return;
        QString mimeType = file->mimeType;
        // For a photo the type is worked out from the file name and replaces the one the picker
        // reported; a document keeps the picker's type.
        if (photo)
            mimeType = photoPickerMimeType(file->name);
        _processUploadedFile(file->bytes, file->name, mimeType);
    });
}

void ExecutionAiPanel::_processUploadedFile(const QByteArray &bytes, const QString &fileName, const QString &mimeType)
{
    setBusy(true, QStringLiteral("Analyzing ") + fileName + QStringLiteral("..."));
    QFuture<BillUploadResult> read;
    try {
        read = processUploadedFile(_deps.upload, bytes, fileName, mimeType);
    } catch (...) {
        // An exception thrown before a future exists is put into a failed future, so the handler
        // below is the one place that makes the notice card and ends the busy state.
        read = QtFuture::makeExceptionalFuture<BillUploadResult>(std::current_exception());
    }
    whenDone(this, read, [this, fileName](QFuture<BillUploadResult> done) {
        AiQueryResult card;
        try {
            done.waitForFinished();
            if (done.resultCount() == 0) {
                setBusy(false);
                return;
            }
            // Building the card lies inside the try as well, so a failure here also ends as a
            // notice card and the busy state is still cleared.
            card = billUploadCard(done.result(), fileName, currencySymbol());
        } catch (...) {
            card = billNoticeCard(fileName, failureText(std::current_exception()));
        }
        appendCard(std::move(card));
        setBusy(false);
    });
}

// Saves the lines of a bill to the inventory and reports the outcome. The lines are first offered
// as one batch; if it is refused, each is saved singly to find the culprit. Both ways end in the
// finish function, which clears the flag, reloads the dashboard, sorts saved from failed and tells
// the user. An empty list must be turned away here: the single saves would have no answer to wait
// for, and finish would not run.
void ExecutionAiPanel::_importExtractedProducts(std::shared_ptr<const QList<SmartExtractedItem>> items)
{
    if (!items || items->isEmpty() || _importing)
        return;
    // Blocks a second press of the save button while an import runs, which would save the same
    // lines twice. It is cleared in finish, so a save service has to call its callback even on
    // failure.
    _importing = true;
    auto run = std::make_shared<ImportRun>();
    run->items = items;
    // Taken once, so all products of one import are built from the same moment.
    const QDateTime now = platform::clock().now();
    for (const SmartExtractedItem &item : *items) {
        run->products.append(item.toProduct(now));
        run->stocks.append(item.quantity);
        // An empty error stands for a saved line, so the list starts out as full success. After a
        // successful batch it is left like this.
        run->errors.append(QString());
    }

    const QPointer<ExecutionAiPanel> self(this);
    auto finish = [self, run] {
        if (!self)
            return;
        ExecutionAiPanel &panel = *self;
        panel._importing = false;
        if (panel._deps.reloadDashboard) {
            // The products are already stored by now, so a failing reload must not keep the result
            // from being reported.
            try {
                panel._deps.reloadDashboard();
            } catch (...) {
                // The figures reload on the next change as well.
            }
        }
        QList<SmartExtractedItem> saved;
        QStringList failedNames;
        QString firstError;
        for (qsizetype i = 0; i < run->items->size(); ++i) {
            if (run->errors[i].isEmpty()) {
                saved.append(run->items->at(i));
            } else {
                failedNames.append(QLatin1Char('"') + run->items->at(i).name + QLatin1Char('"'));
                // Every failed line is named in the message, but only the first reason is kept for
                // it.
                if (firstError.isEmpty())
                    firstError = run->errors[i];
            }
        }
        if (!saved.isEmpty()) {
            AiImportSummary summary;
            // The code comes from the first saved line, also when several lines were saved.
            summary.code = saved.first().barcode;
            summary.currencySymbol = panel.currencySymbol();
            summary.itemCount = int(saved.size());
            if (saved.size() == 1) {
                summary.name = saved.first().name;
                summary.unit = saved.first().unit;
                summary.quantity = saved.first().quantity;
                summary.price = saved.first().sellingPrice.value_or(0);
            } else {
                summary.name = QString::number(saved.size()) + QStringLiteral(" Products Added");
                summary.unit = QStringLiteral("items");
                for (const SmartExtractedItem &item : saved) {
                    // Unit prices are summed without regard to quantity: 3 pieces at 10 and 5 at
                    // 20 add 8 to the quantity and 30 to the price, not 130.
                    summary.quantity += item.quantity;
                    summary.price += item.sellingPrice.value_or(0);
                }
            }
            if (panel._deps.showImportSuccess) {
                panel._deps.showImportSuccess(&panel, summary);
            } else {
                ItemSuccessOptions options;
                options.itemCount = summary.itemCount;
                // The dialog's button may be pressed after the panel has gone, so it holds the
                // guarded pointer too.
                options.onViewInventory = [self] {
                    if (self)
                        self->navigateTo(QStringLiteral("/items"));
                };
                ItemSuccessDialog::show(&panel, summary.code, summary.currencySymbol, summary.name, summary.unit,
                    summary.quantity, summary.price, std::move(options));
            }
        }
        // The noun agrees with the count it follows: "1 product", "0 of 1 product", "1 of 3 products".
        if (failedNames.isEmpty()) {
            panel.showMessage(aiFill(QStringLiteral("{saved} products successfully saved to inventory!"),
                                  { { "saved", QString::number(saved.size()) } }),
                false);
        } else {
            // With two of three lines saved this reads: 2 of 3 products saved. Could not save
            // "Rice": followed by the first error. It is also used when no line was saved, with a
            // count of 0.
            panel.showMessage(
                aiFill(QStringLiteral("{saved} of {total} products saved. Could not save "),
                    { { "saved", QString::number(saved.size()) }, { "total", QString::number(run->items->size()) } })
                    + failedNames.join(QStringLiteral(", ")) + QStringLiteral(": ") + firstError,
                true);
        }
        // Emitted last and for failed imports too, so a listener hears of it after the dialog and
        // message have been requested. The two counts add up to the number of lines.
        Q_EMIT panel.importFinished(int(saved.size()), int(failedNames.size()));
    };

    // One by one: each line's own outcome, so a refused line is named and the others kept.
    auto oneByOne = [self, run, finish] {
        // With no way to save a single product, every line gets the same error and finish reports
        // them all as failed. If the panel is gone, finish returns at once and reports nothing.
        if (!self || !self->_deps.saveProduct) {
            for (QString &error : run->errors)
                error = QStringLiteral("Products cannot be saved here.");
            finish();
            return;
        }
        // The full count is set before the first call. A service that answers at once would
        // otherwise bring the counter to zero after one line and finish too early.
        run->pending = int(run->products.size());
        for (qsizetype i = 0; i < run->products.size(); ++i) {
            // The calls are started in turn without waiting for one another. Each callback writes
            // to its own index, so the answers may come in any order, and the last one runs
            // finish. A callback has to be called exactly once.
            self->_deps.saveProduct(run->products[i], run->stocks[i], [run, i, finish](const QString &error) {
                run->errors[i] = error;
                if (--run->pending == 0)
                    finish();
            });
        }
    };

    // All lines in one go first (one transaction and one reload of the catalogue); only
    // when that is refused, line by line to learn which line it was.
    if (_deps.saveProducts) {
        // An empty error means that all lines were saved. On an error the batch must have stored
        // nothing, because the fallback offers every line again.
        _deps.saveProducts(run->products, run->stocks, [oneByOne, finish](const QString &error) {
            if (error.isEmpty())
                finish();
            else
                oneByOne();
        });
    } else {
        oneByOne();
    }
}

// A supplied message service replaces the floating message entirely and gets the error flag to
// choose its own look.
void ExecutionAiPanel::showMessage(const QString &text, bool error)
{
    if (_deps.showMessage) {
        _deps.showMessage(this, text, error);
        return;
    }
    FloatingMessageContent message;
    message.text = text;
    message.icon = error ? QStringLiteral("⚠") : QStringLiteral("✓");
    message.colour = error ? message_colours::error : QColor::fromRgba(palette::accent::kBlue);
    FloatingMessage::show(this, message);
}

void ExecutionAiPanel::appendCard(AiQueryResult card)
{
    _history->append(std::move(card));
    // Brings the list to the front when this is the first card; with later cards the page stays
    // the same.
    showHistoryOrSpinner();
    const int index = _history->count() - 1;
    Q_EMIT cardAppended(index);
    // The scroll waits 100 ms to let the new card be laid out, then runs for 300 ms, so it ends
    // about 400 ms after the card was added. A list that is hidden by then is left alone.
    QTimer::singleShot(kScrollDelayMs, this, [this] {
        if (_history->isVisible())
            _history->scrollToNewest(kScrollDurationMs);
    });
}

// Leaves the spinner showing until the next card is appended, so the caller is expected to ask
// something afterwards.
void ExecutionAiPanel::clearHistory()
{
    _history->clear();
    showHistoryOrSpinner();
}

// The moving bar follows the busy flag, while the status line also needs a text: a question shows
// the bar alone, an upload shows both. Only the attachment button is disabled, so questions can
// still be typed and sent.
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
    // Page 0 is the spinner and page 1 the list. To be called after each change of the number of
    // cards.
    _historyArea->setCurrentIndex(_history->count() == 0 ? 0 : 1);
}

} // namespace tarvello
