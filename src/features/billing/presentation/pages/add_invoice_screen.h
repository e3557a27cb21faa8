// The billing counter: one screen for a new sale and the edit of a stored one, with the
// customer and doctor bar, the action toolbar and product search, the cart table, the
// checkout panel, the counter's own keys and the save.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/platform/native_services.h"
#include "features/billing/domain/batch_search.h"
#include "features/billing/domain/counter_bill.h"
#include "features/billing/domain/counter_keys.h"
#include "features/billing/domain/counter_scan.h"
#include "features/billing/presentation/bloc/counter_save.h"
#include "features/billing/presentation/dialogs/quick_add_product_dialog.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace tarvello {

class Clock;
class ContactBloc;
class CounterCartTable;
class CounterCheckoutPanel;
class CounterCustomerBar;
class DoctorPicker;
class ImmersiveScreenHeader;
class InvoiceBloc;
class PrescriptionCapture;
class ProductBloc;
class CounterSearchPanel;
class SearchBatchCache;
class SearchBatchReader;
class SettingsBloc;
struct CounterCatalogueIndexes;
struct SettingsState;

class AddInvoiceScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddInvoiceScreen)

public:
    // The route's arguments.
    struct Args
    {
        std::optional<Contact> contact;
        QString customerName;
        std::optional<Invoice> invoice;
        QString quotationId; // with `invoice`: the quotation that sale bills
        QString barcode;
        bool isEditMode = false;
        QString invoiceId;
    };

    // How the saved bill is printed: the format card, the design and the screen's settings.
    struct PrintJob
    {
        Invoice invoice;
        std::optional<Contact> customer;
        QString printFormat;
        QString templateId;
    };

    struct Deps
    {
        InvoiceBloc *invoices = nullptr;
        ProductBloc *products = nullptr;
        ContactBloc *contacts = nullptr;
        SettingsBloc *settings = nullptr;
        std::shared_ptr<PrescriptionCapture> capture;
        std::shared_ptr<DoctorPicker> doctorPicker;
        // The item dialog over the counter, from the search's "+ Create Product".
        std::function<void(QWidget *context)> createProduct;
        std::shared_ptr<SearchBatchReader> batches;
        std::function<QFuture<bool>(const QString &)> isStored;
        std::function<QFuture<QString>(const QString &)> storedNumber;
        std::function<QFuture<QString>(const QDateTime &)> previewNumber;
        std::function<QFuture<std::vector<Doctor>>()> loadDoctors;
        std::function<QFuture<void>(const Doctor &)> insertDoctor;
        std::function<QFuture<PrintResult>(const PrintJob &)> print;
        QuickAddProductDialog::Store quickAddStore;
        std::function<void()> reloadDashboard;
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &)> go;
        std::function<QString()> userId;
        std::function<QString()> newId;
        const Clock *clock = nullptr;
    };

    AddInvoiceScreen(Deps deps, Args args, QWidget *parent = nullptr);
    ~AddInvoiceScreen() override;

    CounterBill &bill() { return *_bill; }
    CounterSaveFlow &saveFlow() { return *_save; }
    bool isWide() const { return _wide; }
    // The last bottom message shown (for tests).
    const CounterMessage &lastMessage() const { return _lastMessage; }

    // Handles one scanned code as the scanner's burst does. A code scanned while a reloaded
    // catalogue is being indexed is judged against that catalogue, so a just-restocked item
    // is billed.
    void processScannedCode(const QString &code);
    // True while a reloaded catalogue is being indexed (for tests).
    bool isReindexing() const { return _indexPending; }
    void openSearch();
    void closeSearch();
    // The scanner sheet, continuous, over the counter.
    void openScanner();
    void submit(bool print);
    void clearCart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void buildUnavailable();
    void buildFetching();
    void clearLayout();
    void fetchEditedInvoice();
    void editedInvoiceArrived(const std::optional<Invoice> &invoice);
    void showPlaceOfSupply();
    void showItemDiscount(const QString &productId);
    void showChangeRate(const QString &productId);
    void refresh();
    // The shortcut pills' scrolling row, in the theme's colours, tall enough for its bar.
    void dressPills(bool dark);
    void relayout();
    SettingsState settings() const;
    const QList<Product> *loadedProducts() const;
    const Product *findProduct(const QString &productId) const;
    // As findProduct, in the newest catalogue: for what acts on a line's stock or price.
    const Product *currentProduct(const QString &productId);
    QList<Contact> loadedContacts() const;
    void productsChanged();
    // Indexes the catalogue at once (the first one the counter sees).
    void indexProducts(const QList<Product> &products);
    // Indexes a reloaded catalogue on a worker and finds which products changed; the
    // counter keeps drawing and searching the list it has until the new one is ready.
    void reindexOffThread(const QList<Product> &products);
    // Takes the pending reindexing's catalogue, waiting for its worker if it still runs.
    // A scan, a pick or a change of a line is never judged against an older catalogue than
    // the product holder has. False when none was pending.
    bool catchUpIndexes();
    void searchChanged(const QString &text);
    void pickSearchRow(int row);
    // Enter with no row to pick: the text is taken as a scanned code.
    void submitSearch();
    void clearSearchField();
    void loadDoctors();
    void message(const CounterMessage &message);
    bool handleHook(QKeyEvent &event);
    bool handleStop(QWidget *widget, QKeyEvent &event);
    bool handleArrow(QKeyEvent &event);
    void act(CounterAction action);
    void focusStop(CounterStop stop, bool selectAll);
    QWidget *stopWidget(CounterStop stop) const;
    CounterStop stopOf(QObject *widget) const;
    bool counterDialogOpen(QObject *target) const;
    void showClearCartDialog();
    void showPicker();
    void quickAddCustomer(const QString &prefilled, bool fromBar);
    void quickAddDoctor(const QString &prefilled);
    void openDirectory();

    Deps _deps;
    Args _args;
    std::unique_ptr<CounterBill> _bill;
    std::unique_ptr<CounterKeyHook> _hook;
    CounterSaveFlow *_save = nullptr;
    SearchBatchCache *_batchCache = nullptr;
    // The catalogue the counter searches, scans and draws lines from, with its indexes;
    // none until the product holder first has one loaded.
    std::optional<QList<Product>> _catalogue;
    ProductCodeIndex _codeIndex;
    ProductIdIndex _productIndexById; // into _catalogue; each drawing looks lines up by id
    ProductSearchIndex _searchIndex;
    // The newest reindexing (a newer one replaces it in the watcher) and whether its
    // result is still to be taken.
    QFutureWatcher<std::shared_ptr<CounterCatalogueIndexes>> *_indexing = nullptr;
    bool _indexPending = false;
    QList<ProductBatchSearchEntry> _searchEntries;
    QTimer *_searchTyping = nullptr; // the search runs once the keys pause, not per key of a burst
    bool _isSearchOpen = false;
    int _searchHighlight = 0;
    bool _wide = true;
    bool _unavailable = false;
    // While a scan is taken back out of a field, the field's own redraw waits for the
    // scan's: one drawing of the screen per scan, not two.
    bool _refreshHeld = false;
    bool _refreshOwed = false;
    quint64 _refreshes = 0;
    bool _fetching = false; // the edited invoice is being read by its id
    CounterMessage _lastMessage;
    std::optional<CounterStop> _pendingFocus;

    ImmersiveScreenHeader *_header = nullptr;
    QLabel *_subtitle = nullptr;
    QPushButton *_clearHeader = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_workspace = nullptr;
    CounterCustomerBar *_customerBar = nullptr;
    QWidget *_toolbar = nullptr;
    QPushButton *_addItem = nullptr;
    QPushButton *_scanButton = nullptr;
    QPushButton *_clearAll = nullptr;
    QPushButton *_doctorPill = nullptr;
    QScrollArea *_pillsArea = nullptr;
    int _pillsLook = -1; // the theme the pills' row was dressed for: 0 light, 1 dark
    CounterSearchPanel *_searchBar = nullptr;
    QLineEdit *_search = nullptr;
    CounterCartTable *_cart = nullptr;
    CounterCheckoutPanel *_checkout = nullptr;
    QWidget *_wideBody = nullptr;
};

} // namespace tarvello
