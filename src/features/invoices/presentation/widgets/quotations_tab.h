// The quotations tab of the invoice desk: four key figures, search, status chips and a
// card per quotation with its preview, print, edit, conversion and delete.
#pragma once

#include "core/models/quotation.h"
#include "core/services/pdf_service/document_request.h"
#include "features/invoices/domain/invoice_preview.h"
#include "features/invoices/domain/quotation_desk.h"
#include "features/invoices/presentation/desk_documents.h"
#include "features/invoices/presentation/widgets/quotation_card.h"

#include <QtCore/QFuture>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tarvello {

class ChangeWatch;
class Clock;
class MutationNotifier;
class QuotationBook;
class SettingsBloc;

class QuotationsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuotationsTab)

public:
    struct Deps
    {
        std::shared_ptr<QuotationBook> book; // the database's when null
        const SettingsBloc *settings = nullptr; // read when a print starts
        const Clock *clock = nullptr; // the platform clock when null
        std::function<ProductsById()> products; // the loaded catalogue for the print
        // Opens a location on top of the desk (the counter for a conversion).
        std::function<void(const QString &location, const QVariant &extra)> push;
        // The document preview of a quotation.
        std::function<void(QWidget *context, invoice_desk::PreviewSubject subject)> preview;
        // Makes the document and opens the print dialog; desk_documents::print when empty.
        std::function<QFuture<desk_documents::PrintOutcome>(
            QObject *context, const QString &jobName, const DocumentRequest &request)>
            print;
        // Opens the editor (none: a new quotation); `saved` runs after each save. When
        // left empty the CreateQuotationDialog opens over the tab's window.
        std::function<void(QWidget *context, const std::optional<Quotation> &quotation, std::function<void()> saved)>
            openEditor;
        // The change signal: a quotation billed at the counter, edited or deleted
        // elsewhere reloads the tab in place. None: only the tab's own actions reload it.
        MutationNotifier *changes = nullptr;
    };

    explicit QuotationsTab(Deps deps, QWidget *parent = nullptr);

    // Reads the quotations again off the UI thread; a newer load wins over an older one.
    // After the first load the list stays on screen meanwhile, with its scroll position,
    // search and filter.
    void reload();
    void openEditor(const std::optional<Quotation> &quotation);
    void deleteQuotation(QWidget *context, const Quotation &quotation);
    void convertToInvoice(QWidget *context, const Quotation &quotation);
    QFuture<void> printQuotation(QWidget *context, const Quotation &quotation);

    const QList<Quotation> &quotations() const { return _quotations; }
    bool isLoading() const { return _loading; }
    QString filter() const { return _filter; }
    QLineEdit *searchField() const { return _search; }
    // The cards built so far, in list order: of what the search and filter show, those
    // that reach to the bottom of the viewport and one more, and further ones as the list
    // is scrolled on.
    QList<QuotationCard *> cards() const;
    // How many quotations the search and filter show, built or not.
    int shownCount() const { return static_cast<int>(_shown.size()); }

Q_SIGNALS:
    // After every completed load, and after the view is rebuilt.
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Loaded
    {
        QList<Quotation> quotations;
        std::vector<quotation_desk::SearchText> searchTexts;
    };

    void rebuild();
    // The key figures and the chips' counts, from every quotation loaded.
    void showFigures();
    // Appends the next `count` cards of what is shown.
    void buildMoreCards(int count);
    // A card's height with the gap below it; 0 before the first card is made.
    int cardStep() const;
    // How many cards reach from the list's top to a card past the viewport's bottom, at
    // the scroll position `scrolled`.
    int cardsInView(int scrolled) const;
    // Builds a viewport's worth more when the end of the built cards comes into view.
    void fillToTheEnd();
    void layoutFigures();
    QDateTime now() const;

    Deps _deps;
    QuotationCardActions _actions;
    QList<Quotation> _quotations;
    std::vector<quotation_desk::SearchText> _searchTexts; // one per quotation
    bool _loading = false;
    bool _hasLoaded = false;
    quint64 _generation = 0;
    ChangeWatch *_changes = nullptr;
    QScrollArea *_scroll = nullptr;
    QString _filter = QStringLiteral("all");
    QStackedWidget *_pages = nullptr;
    QGridLayout *_figures = nullptr;
    QList<QWidget *> _figureCards;
    QList<QLabel *> _figureValues;
    QLineEdit *_search = nullptr;
    QList<QPushButton *> _chips;
    QVBoxLayout *_list = nullptr;
    int _figureColumns = 0;
    // What the list shows: indexes into _quotations, the search and filter they answer,
    // and the moment their validity was judged at.
    std::vector<int> _shown;
    QString _shownSearch;
    QString _shownFilter;
    QDateTime _shownAt;
    int _built = 0;
    // Every card made, in list order; the first _built show quotations, the rest are
    // hidden until a search shows more again.
    QList<QuotationCard *> _cards;
    QWidget *_emptyPanel = nullptr;
};

} // namespace tarvello
