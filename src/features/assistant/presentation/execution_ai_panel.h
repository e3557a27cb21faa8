// The business assistant's chat panel: the header, the suggestion chips, the history of
// answer cards, the busy line and the input bar; the greeting asked on opening, what the
// cards' buttons do, and the bill upload with the saving of its products.
#pragma once

#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"
#include "features/assistant/domain/ai_enums.h"
#include "features/assistant/domain/ai_query_result.h"
#include "features/assistant/services/bill_upload.h"

#include <QtCore/QFuture>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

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

// What the success dialog of an import shows.
struct AiImportSummary
{
    std::optional<QString> code; // the first saved line's barcode
    QString currencySymbol;
    QString name; // the line's name, or "<n> Products Added"
    QString unit; // the line's unit, or "items"
    double quantity = 0; // the line's, or all of them together
    double price = 0; // the line's selling price, or all of them together (missing ones 0)
    int itemCount = 1;
};

class ExecutionAiPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExecutionAiPanel)

public:
    // Answers one question with amounts in a currency symbol (ExecutionAiExecutor::execute).
    using Ask = std::function<QFuture<AiQueryResult>(const QString &question, const QString &currencySymbol)>;
    // Told once when a save has finished: empty on success, else the failure's text.
    using SaveDone = std::function<void(const QString &error)>;
    using Picker = std::function<QFuture<std::optional<PickedDocResult>>()>;

    struct Deps
    {
        // Gives the currency symbol; "₹" without one.
        SettingsBloc *settings = nullptr;
        // Default: a new ExecutionAiExecutor per question.
        Ask ask;
        // True in the sidebar's modal sheet: a navigate button closes the sheet first.
        bool isModal = false;
        // Closes the sheet that hosts the panel (modal only).
        std::function<void()> closeSheet;
        // Opens a location on top of the current page. Default: the router's push.
        std::function<void(const QString &location)> navigate;
        // Opens the bill review with an upload's lines and header.
        std::function<void(std::shared_ptr<const QList<SmartExtractedItem>> items,
            std::shared_ptr<const DocxInvoiceMetadata> metadata)>
            openReview;
        // Saves products with their opening stocks in one go (all or none), and one alone.
        std::function<void(QList<Product> products, QList<double> stocks, SaveDone done)> saveProducts;
        std::function<void(Product product, double stock, SaveDone done)> saveProduct;
        // Asks the home screen's figures to load again.
        std::function<void()> reloadDashboard;
        // Default: ItemSuccessDialog::show, its "Done" opening "/items".
        std::function<void(QWidget *context, const AiImportSummary &summary)> showImportSuccess;
        // The code preview of an extracted line.
        std::function<void(QWidget *context, const QString &code, const QString &currencySymbol,
            std::optional<double> price, const QString &productName)>
            showBarcodePreview;
        // A floating message over the panel's window (blue, or red for an error).
        // Default: FloatingMessage.
        std::function<void(QWidget *context, const QString &text, bool error)> showMessage;
        // The AI service and the numbering. Default: AIService::instance() and
        // BarcodeService::generateUniqueBarcode.
        BillUploadDeps upload;
        // Default: pickAnyDocumentOrImage and pickPhotoOrInvoiceFile.
        Picker pickDocument;
        Picker pickPhoto;
    };

    static inline const QString kGreeting = QStringLiteral("hi");
    // The reminder every WhatsApp button without a message of its own sends.
    static const QString kReminderMessage;

    explicit ExecutionAiPanel(Deps deps, QWidget *parent = nullptr);
    ~ExecutionAiPanel() override;

    bool isModal() const { return _deps.isModal; }

    // Asks `text` trimmed; a blank text does nothing. The card is appended when the answer
    // arrives (answers arrive in any order); a failed answer appends an error card.
    void _handleQuery(const QString &text);
    // Asks the greeting; its card shows without a question bubble. No busy line.
    void _executeInitialQuery();
    // Runs one button of `card` (the card gives an upload's lines to the review).
    void _handleAction(const AiQueryResult &card, const AiAction &action);
    void _showAttachmentOptions();
    void _pickDocument();
    void _pickPhoto();
    // Reads one file into an upload card, or a notice card when it gives nothing.
    void _processUploadedFile(const QByteArray &bytes, const QString &fileName, const QString &mimeType);
    // Saves the lines as products with their quantities as opening stock, then shows what
    // was saved and names what was not.
    void _importExtractedProducts(std::shared_ptr<const QList<SmartExtractedItem>> items);

    // Appends a card and scrolls to it (after 100 ms, over 300 ms).
    void appendCard(AiQueryResult card);
    void clearHistory();
    // An upload's progress: busy with a status line, or neither.
    void setBusy(bool busy, const QString &statusText = {});

    bool isBusy() const { return _busy; }
    bool isImporting() const { return _importing; }
    const AiHistoryList &history() const { return *_history; }
    AiHistoryList &history() { return *_history; }

Q_SIGNALS:
    // A card was appended (index in the history).
    void cardAppended(int index);
    // An import has finished and shown its outcome.
    void importFinished(int saved, int failed);

private:
    QWidget *buildHeader();
    QWidget *buildSuggestions();
    QWidget *buildInputBar();
    QWidget *buildCard(const AiQueryResult &card, QWidget *parent);
    QString currencySymbol() const;
    AiQueryResult errorCard(const QString &question, const QString &reason) const;
    void ask(const QString &question, bool busy);
    // Whether the person at the counter may read answers of this kind.
    static bool mayAnswer(AiIntent intent);
    void showHistoryOrSpinner();
    void navigateTo(const QString &location);
    void openReview(const AiQueryResult &card);
    void pick(const Picker &picker, const QString &failurePrefix, bool photo);
    void showMessage(const QString &text, bool error);
    bool eventFilter(QObject *watched, QEvent *event) override;

    Deps _deps;
    QStackedWidget *_historyArea = nullptr;
    AiHistoryList *_history = nullptr;
    QProgressBar *_busyBar = nullptr;
    QWidget *_statusLine = nullptr;
    QLabel *_statusLabel = nullptr;
    QToolButton *_attachButton = nullptr;
    QLineEdit *_input = nullptr;
    QToolButton *_sendButton = nullptr;
    bool _busy = false;
    bool _importing = false;
};

} // namespace tarvello
