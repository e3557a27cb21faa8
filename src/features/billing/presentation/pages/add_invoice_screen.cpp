// The billing counter screen: layout, the counter's keys, search and scans, and the save.
#include "features/billing/presentation/pages/add_invoice_screen.h"

#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/scanner/barcode_scanner_sheet.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/scanner/scanner_feedback_helper.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/release_off_thread.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/search_batch_cache.h"
#include "features/billing/presentation/counter_compliance.h"
#include "features/billing/presentation/counter_key_positions.h"
#include "features/billing/presentation/dialogs/counter_bill_dialogs.h"
#include "features/billing/presentation/dialogs/counter_party_dialogs.h"
#include "features/billing/presentation/widgets/counter_cart_table.h"
#include "features/billing/presentation/widgets/counter_checkout_panel.h"
#include "features/billing/presentation/widgets/counter_customer_bar.h"
#include "features/billing/presentation/widgets/counter_looks.h"
#include "features/billing/presentation/widgets/counter_search_panel.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/parties/presentation/bloc/contact_bloc.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QLocale>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <tuple>
#include <utility>

namespace tarvello {

namespace {

// From this width up the items and the checkout stand side by side; below it the tab bar picks one
// of the two. A screen of 899 pixels shows tabs, one of 900 shows both.
constexpr int kWideFrom = 900;
// Below this width the header title shortens to "Billing" for a new bill, and the checkout panel
// is told to draw itself compact.
constexpr int kCompactBelow = 600;

// The switch names every colour and has no default, so a compiler that checks enum switches can
// point here when a colour is added. Neutral leaves by break and is answered after the switch.
QColor messageColour(CounterMessage::Colour colour)
{
    switch (colour) {
    case CounterMessage::Colour::success:
        return message_colours::success;
    case CounterMessage::Colour::error:
        return message_colours::error;
    case CounterMessage::Colour::warning:
        return message_colours::notice;
    case CounterMessage::Colour::neutral:
        break;
    }
    return message_colours::neutral;
}

// Turns a Qt key event into the plain description that the key hook and the focus stop rules work
// on, so both judge the same key from the same facts.
CounterKeyEvent describe(const QKeyEvent &event)
{
    CounterKeyEvent key;
    // Release is tested first: Qt marks the releases of a held key as auto-repeat too, and those
    // must count as up. What is left is a press, either repeated or fresh.
    key.kind = event.type() == QEvent::KeyRelease ? CounterKeyEvent::Kind::up
        : event.isAutoRepeat()                    ? CounterKeyEvent::Kind::repeat
                                                  : CounterKeyEvent::Kind::down;
    key.key = event.key();
    key.position = counterKeyPosition(event);
    key.text = event.text();
    // Enter, Backspace and the like carry a control character as their text. It is dropped here,
    // so non-empty text begins with a character that can be printed.
    if (!key.text.isEmpty() && !key.text.at(0).isPrint())
        key.text.clear();
    // Either modifier counts as Ctrl. On macOS Qt reports Command as Control and the Control key
    // as Meta, so both keys work there.
    key.ctrl = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    key.alt = event.modifiers() & Qt::AltModifier;
    key.keypad = event.modifiers() & Qt::KeypadModifier;
    // The event's own time, not the time of its handling: keys that queued up behind a slow redraw
    // keep the spacing they were pressed with.
    key.timestampMs = event.timestamp();
    return key;
}

QPushButton *pill(const QString &key, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(key + QStringLiteral("  ") + label, parent);
    button->setObjectName(QStringLiteral("shortcutPillButton"));
    // Without a focus policy a click leaves the keyboard focus where it was. It also keeps the
    // pills out of handleArrow(), which looks for widgets that take Tab focus.
    button->setFocusPolicy(Qt::NoFocus);
    counter_looks::keyPill(button);
    return button;
}

} // namespace

// The order matters. The bill reads batches through the cache, so the cache comes first; the
// catalogue is indexed before a stored invoice is filled in against it; the save flow and the page
// are built over the finished bill. Signals and the key filter follow, and the rest waits for the
// queued call at the end.
AddInvoiceScreen::AddInvoiceScreen(Deps deps, Args args, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _args(std::move(args))
{
    setObjectName(QStringLiteral("addInvoiceScreen"));
    _batchCache = new SearchBatchCache(_deps.batches, this);
    _bill = std::make_unique<CounterBill>(_batchCache->cartBatchReader());
    _hook = std::make_unique<CounterKeyHook>(*_deps.clock);
    const SettingsState current = settings();
    _bill->sellerStateCode = current.sellerStateCode();
    _bill->isEditMode = _args.isEditMode;
    // The cart's own change callback does nothing here. The methods of this screen that change the
    // cart call refresh() themselves once the received amount has followed, so one change gives
    // one redraw.
    _bill->cart.changed = [] {};
    // Indexed at once rather than on a worker, since the lines below may need the products right
    // away. With no list loaded yet, _catalogue stays unset until productsChanged() gets the first
    // one.
    if (const ProductsLoaded *loaded = _deps.products ? _deps.products->loaded() : nullptr)
        indexProducts(loaded->products);

    // The stored invoice to edit: the one given, else the one of the id among the loaded,
    // else the one of the id read from the books (the list is not loaded after a restart).
    QList<Product> catalogue = loadedProducts() ? *loadedProducts() : QList<Product>();
    // An invoice handed over wins over an id and is used whether or not this is an edit. It is
    // also the one path that sets the quotation id, which marks a sale made from a quotation.
    if (_args.invoice) {
        _bill->invoiceArgument = _args.invoice;
        _bill->loadedInvoice = _args.invoice;
        _bill->quotationId = _args.quotationId;
        _bill->populate(*_args.invoice, catalogue);
    } else if (_args.isEditMode && !_args.invoiceId.isEmpty() && _deps.invoices) {
        // A list that holds its lines in brief is no copy to edit.
        if (const InvoicesLoaded *loaded = _deps.invoices->loaded(); loaded && loaded->linesInFull) {
            for (const Invoice &invoice : loaded->invoices) {
                if (invoice.id == _args.invoiceId) {
                    _bill->loadedInvoice = invoice;
                    _bill->populate(invoice, catalogue);
                    break;
                }
            }
        }
        // True when the list is not loaded, holds its lines in brief, or lacks the id. The loading
        // page is then built, and the queued start below asks the books for the invoice.
        _fetching = !_bill->loadedInvoice;
    }
    // No stored invoice is at hand and none is on its way, so the bill gets a preview number and
    // the party from the arguments. A contact wins over a bare customer name.
    if (!_bill->loadedInvoice && !_fetching) {
        if (_deps.previewNumber) {
            QPointer<AddInvoiceScreen> self(this);
            _deps.previewNumber(_deps.clock->now()).then(lifetimeSafeContext(), [self](const QString &number) {
                // The number comes later, when the screen may be gone or the bill may have got a
                // number by another way. It is filled in just where it is still empty.
                if (self && self->_bill->invoiceNumber.isEmpty()) {
                    self->_bill->invoiceNumber = number;
                    self->refresh();
                }
            });
        }
        if (_args.contact)
            _bill->selectedContact = _args.contact;
        else
            _bill->customerName = _args.customerName;
    }
    // Set after populate(), so a template chosen in the settings replaces whatever the bill held
    // by then. An empty setting leaves the bill's template alone.
    if (!current.invoiceTemplateId.isEmpty())
        _bill->invoiceTemplateId = current.invoiceTemplateId;
    // While the invoice is still being fetched the question stays open: editedInvoiceArrived()
    // settles it, and sets the flag if nothing was found.
    _unavailable = _bill->isEditUnavailable() && !_fetching;

    // The save flow gets what lies outside the bill through these callbacks. They read the
    // screen's dependencies and the bill when called, so a print format changed after construction
    // is the one used.
    CounterSaveSeams seams;
    seams.capture = [this](const CounterPrescriptionAsk &ask) {
        CounterPrescriptionRequest request { ask.prescriberName, ask.prescriberRegNo, ask.invoiceId, ask.productIds,
            ask.doctorAddress };
        // Without a capture service the flow gets a finished future with an empty result, so it
        // can go on instead of waiting for an answer that would not come.
        return _deps.capture ? _deps.capture->capture(this, request)
                             : QtFuture::makeReadyFuture(PrescriptionCaptureResult {});
    };
    seams.isStored = _deps.isStored;
    // The quotation id goes along with a new sale alone. An edit passes an empty one, even if the
    // bill still carries an id.
    seams.post = [this](bool isEdit, const Invoice &invoice, const std::optional<JsonMap> &details) {
        return postThroughInvoiceBloc(
            *_deps.invoices, isEdit, invoice, details, isEdit ? QString() : _bill->quotationId);
    };
    seams.storedNumber = _deps.storedNumber;
    seams.previewNumber = _deps.previewNumber;
    seams.print = [this](const Invoice &invoice, const std::optional<Contact> &customer) {
        return _deps.print(PrintJob { invoice, customer, _bill->printFormat, _bill->invoiceTemplateId });
    };
    seams.reloadShared = [this] {
        if (_deps.products)
            _deps.products->add(LoadProducts {});
        if (_deps.contacts)
            _deps.contacts->add(LoadContacts {});
        if (_deps.reloadDashboard)
            _deps.reloadDashboard();
    };
    seams.message = [this](const CounterMessage &shown) { message(shown); };
    // Goes back where there is a page to go back to. Opened directly, the screen has none, so it
    // moves to the invoice list instead.
    seams.leave = [this] {
        if (_deps.canPop && _deps.canPop())
            _deps.pop();
        else if (_deps.go)
            _deps.go(QStringLiteral("/finance/invoices"));
    };
    seams.changed = [this] { refresh(); };
    seams.contacts = [this] { return loadedContacts(); };
    seams.userId = _deps.userId;
    seams.now = [this] { return _deps.clock->now(); };
    seams.newId = _deps.newId;
    seams.currencySymbol = current.currencySymbol();
    _save = new CounterSaveFlow(*_bill, std::move(seams), this);
    // A reset after a sale puts the focus on the customer field for the next one.
    connect(_save, &CounterSaveFlow::finished, this, [this] {
        // An edit that still holds its invoice keeps the focus where it is; any other finished
        // save starts the next bill at the customer.
        if (!_bill->isEffectiveEdit() || !_bill->effectiveInvoice())
            focusStop(CounterStop::customer, false);
    });

    // One of three pages is built. Only buildUi() makes _wideBody, and relayout() and refresh()
    // return early while it is null, so the signals connected below may fire on the other two
    // pages.
    if (_fetching)
        buildFetching();
    else if (_unavailable)
        buildUnavailable();
    else
        buildUi();

    if (_deps.products)
        connect(_deps.products, &ProductBloc::stateChanged, this, [this] { productsChanged(); });
    if (_deps.contacts)
        connect(_deps.contacts, &ContactBloc::stateChanged, this, [this] {
            // Contacts may load after the cashier has begun to type, so the typed name is matched
            // again against each new list.
            _bill->matchTypedName(loadedContacts());
            refresh();
        });
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, [this] {
            _bill->sellerStateCode = settings().sellerStateCode();
            refresh();
        });
    connect(_batchCache, &SearchBatchCache::updated, this, [this] {
        if (!_isSearchOpen)
            return;
        // Fresh batches redraw the rows of the same query: the row the cashier moved to stays.
        const int highlight = _searchHighlight;
        // searchChanged() puts the highlight back on the first row, which is why the old one was
        // saved. With row 4 highlighted and three rows left, the test below fails and the first
        // row stays highlighted.
        searchChanged(_search->text());
        if (highlight < _searchEntries.size()) {
            _searchHighlight = highlight;
            _searchBar->setHighlight(highlight);
        }
    });

    loadDoctors();
    // The margin column and the bill's estimated profit follow the rights of the person at
    // the counter as soon as they change.
    connect(&StaffSession::instance(), &StaffSession::changed, this, &AddInvoiceScreen::refresh);
    // Installed on the application, so keys are seen whichever widget has the focus. eventFilter()
    // must therefore sort out for itself which keys belong to the counter.
    qApp->installEventFilter(this);

    QPointer<AddInvoiceScreen> self(this);
    // Runs from the event loop, after the constructor has returned and the caller has had its
    // turn. The QPointer covers a screen that is deleted before then.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->_unavailable)
                return;
            // Nothing below can work without the invoice. editedInvoiceArrived() does the
            // matching, the batch reading and the redraw for this case.
            if (self->_fetching) {
                self->fetchEditedInvoice();
                return;
            }
            if (!self->_args.barcode.isEmpty())
                self->processScannedCode(self->_args.barcode);
            // A converted quotation is a new sale: its party's state, or the seller's.
            if (!self->_bill->effectiveInvoice() || !self->_bill->quotationId.isEmpty()) {
                self->_bill->matchTypedName(self->loadedContacts());
                self->_bill->placeOfSupply.autoResolve(self->_bill->customer(), self->_bill->sellerStateCode);
            } else {
                // An edited bill finds its stored party (and, for a bill that kept no
                // state, that party's state).
                self->_bill->matchTypedName(self->loadedContacts());
            }
            if (const QList<Product> *products = self->loadedProducts())
                self->_batchCache->fetch(*products);
            // Comes after the scanned code and the place of supply, as both can change the total
            // that the received amount may follow.
            self->_bill->refreshReceived();
            self->refresh();
        },
        Qt::QueuedConnection);
}

// The filter is taken out before the members go, since eventFilter() reads _hook and the bill.
AddInvoiceScreen::~AddInvoiceScreen()
{
    qApp->removeEventFilter(this);
}

// Returns a copy of the state, or the default settings where no settings bloc was given, so
// callers need no null check.
SettingsState AddInvoiceScreen::settings() const
{
    return _deps.settings ? _deps.settings->state() : SettingsState {};
}

// Null until a first catalogue has arrived. The addresses of products in the list hold until
// catchUpIndexes() swaps it, and after that no longer than its queued release.
const QList<Product> *AddInvoiceScreen::loadedProducts() const
{
    return _catalogue ? &*_catalogue : nullptr;
}

// For callers that need the newest price and stock, such as the cart table and the checkout panel.
// It takes over a finished reindexing, or waits for a running one, before it looks.
const Product *AddInvoiceScreen::currentProduct(const QString &productId)
{
    catchUpIndexes();
    return findProduct(productId);
}

// Looks in the catalogue as it is, without waiting. The position from the index is checked against
// the list's size and the product's id, so an index that does not fit the list gives null rather
// than another product.
const Product *AddInvoiceScreen::findProduct(const QString &productId) const
{
    const QList<Product> *products = loadedProducts();
    if (!products)
        return nullptr;
    const int index = _productIndexById.find(productId);
    if (index < 0 || index >= products->size() || products->at(index).id != productId)
        return nullptr;
    return &products->at(index);
}

// An empty list stands both for no contacts and for contacts not loaded yet; callers cannot tell
// the two apart.
QList<Contact> AddInvoiceScreen::loadedContacts() const
{
    const ContactsLoaded *loaded = _deps.contacts ? _deps.contacts->loaded() : nullptr;
    return loaded ? loaded->contacts : QList<Contact>();
}

// Empties the screen so that another page can be built on it. Child windows, such as an open
// dialog, are left alone. The layout is deleted as well, because Qt does not install a second
// layout on a widget that already has one.
void AddInvoiceScreen::clearLayout()
{
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            delete child;
    delete layout();
}

// No member points into this page, so clearLayout() can delete it whole once the invoice is there.
void AddInvoiceScreen::buildFetching()
{
    auto *column = new QVBoxLayout(this);
    ImmersiveScreenHeader::Options options;
    options.title = QStringLiteral("Edit Invoice");
    options.backFallbackRoute = QStringLiteral("/finance/invoices");
    options.hideOnWideLayout = false;
    column->addWidget(new ImmersiveScreenHeader(options, this));
    auto *loading = new QLabel(QStringLiteral("Loading invoice…"), this);
    loading->setObjectName(QStringLiteral("invoiceLoadingLabel"));
    loading->setAlignment(Qt::AlignCenter);
    column->addWidget(loading, 1);
}

void AddInvoiceScreen::fetchEditedInvoice()
{
    QPointer<AddInvoiceScreen> self(this);
    _deps.invoices->fetchInvoice(_args.invoiceId, [self](const std::optional<Invoice> &invoice) {
        // An answer is taken once: editedInvoiceArrived() clears the flag, so a second call would
        // not build the page again.
        if (!self || !self->_fetching)
            return;
        self->editedInvoiceArrived(invoice);
    });
}

// Ends the fetch one way or the other. The loading page must go before a new layout can be set,
// and the bill is filled and its party matched before buildUi(), so the widgets start out over the
// finished bill.
void AddInvoiceScreen::editedInvoiceArrived(const std::optional<Invoice> &invoice)
{
    _fetching = false;
    clearLayout();
    if (!invoice) {
        _unavailable = true;
        buildUnavailable();
        return;
    }
    _bill->loadedInvoice = invoice;
    const QList<Product> *catalogue = loadedProducts();
    _bill->populate(*invoice, catalogue ? *catalogue : QList<Product>());
    _bill->matchTypedName(loadedContacts());
    buildUi();
    if (catalogue)
        _batchCache->fetch(*catalogue);
    _bill->refreshReceived();
    refresh();
}

// Shown in place of the counter when there is no invoice to edit. With _unavailable set, refresh()
// and openSearch() return early and eventFilter() takes no keys.
void AddInvoiceScreen::buildUnavailable()
{
    auto *column = new QVBoxLayout(this);
    ImmersiveScreenHeader::Options options;
    options.title = QStringLiteral("Edit Invoice");
    options.backFallbackRoute = QStringLiteral("/finance/invoices");
    options.hideOnWideLayout = false;
    column->addWidget(new ImmersiveScreenHeader(options, this));
    column->addStretch(1);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("invoiceUnavailableCard"));
    card->setMaximumWidth(480);
    auto *cardColumn = new QVBoxLayout(card);
    auto *title = new QLabel(QStringLiteral("Invoice Details Unavailable"), card);
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    auto *text = new QLabel(
        QStringLiteral("Invoice details unavailable after reload. Please select an invoice from Invoices to edit."),
        card);
    text->setWordWrap(true);
    auto *back = new QPushButton(QStringLiteral("Return to Invoices"), card);
    back->setObjectName(QStringLiteral("returnToInvoicesButton"));
    cardColumn->addWidget(title);
    cardColumn->addWidget(text);
    cardColumn->addWidget(back);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(2);
    connect(back, &QPushButton::clicked, this, [this] {
        if (_deps.canPop && _deps.canPop())
            _deps.pop();
        else if (_deps.go)
            _deps.go(QStringLiteral("/finance/invoices"));
    });
}

// Builds the widgets once and connects them; the bill's figures are not put in here but by
// refresh() at the end. Callers must have no layout on the screen, so editedInvoiceArrived()
// clears the loading page first.
void AddInvoiceScreen::buildUi()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The window decides the width (the narrow layout shows one pane); the cart table
    // scrolls sideways rather than widening the window.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    // This button outlives the headers it appears in: refresh() lends it to the current header
    // while the cart has lines and takes it back before that header is deleted.
    _clearHeader = new QPushButton(QStringLiteral("Clear"), this);
    _clearHeader->setObjectName(QStringLiteral("clearCartHeaderButton"));
    counter_looks::outline(_clearHeader);
    connect(_clearHeader, &QPushButton::clicked, this, &AddInvoiceScreen::clearCart);
    auto *headerRow = new QWidget(this);
    headerRow->setObjectName(QStringLiteral("counterHeaderRow"));
    // Left empty for now. refresh() finds this row by its object name and puts the header in, so
    // the name must stay the same in both places.
    new QVBoxLayout(headerRow);
    headerRow->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(headerRow);
    _subtitle = new QLabel(this);
    _subtitle->setObjectName(QStringLiteral("counterSubtitleLabel"));
    _subtitle->hide();

    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("counterTabBar"));
    _tabs->addTab(QString());
    _tabs->addTab(QString());
    _tabs->setExpanding(true);
    column->addWidget(_tabs);
    connect(_tabs, &QTabBar::currentChanged, this, [this] { relayout(); });

    _wideBody = new QWidget(this);
    _wideBody->setObjectName(QStringLiteral("billingBody"));
    auto *bodyRow = new QHBoxLayout(_wideBody);
    bodyRow->setContentsMargins(palette::spacing::kSmall, 0, palette::spacing::kSmall, palette::spacing::kSmall);
    bodyRow->setSpacing(10);
    column->addWidget(_wideBody, 1);

    _workspace = new QWidget(_wideBody);
    _workspace->setObjectName(QStringLiteral("billingWorkspace"));
    auto *workColumn = new QVBoxLayout(_workspace);
    workColumn->setContentsMargins(0, 0, 0, 0);
    CounterCustomerBar::Hooks barHooks;
    barHooks.changed = [this] { refresh(); };
    barHooks.contacts = [this] { return loadedContacts(); };
    barHooks.openPicker = [this] { showPicker(); };
    barHooks.quickAddCustomer = [this](const QString &prefilled) { quickAddCustomer(prefilled, true); };
    barHooks.openDirectory = [this] { openDirectory(); };
    barHooks.quickAddDoctor = [this](const QString &prefilled) { quickAddDoctor(prefilled); };
    barHooks.suggestionPicked = [this] {
        // In a pharmacy a bill without a doctor goes on to the doctor next. The refresh comes
        // between, as the field must be shown before it can take the focus. Otherwise the cashier
        // goes straight to adding items.
        if (settings().isPharmacy() && _bill->doctorName.isEmpty() && !_bill->selectedDoctor) {
            _bill->showDoctorFields = true;
            refresh();
            focusStop(CounterStop::doctor, false);
        } else {
            openSearch();
        }
    };
    barHooks.focusSearch = [this] { focusStop(CounterStop::search, false); };
    _customerBar = new CounterCustomerBar(*_bill, std::move(barHooks), _workspace);
    workColumn->addWidget(_customerBar);

    // The action toolbar, or the search bar while the search is open.
    _toolbar = new QWidget(_workspace);
    _toolbar->setObjectName(QStringLiteral("actionToolbar"));
    auto *tools = new QHBoxLayout(_toolbar);
    tools->setContentsMargins(palette::spacing::kSmall, palette::spacing::kSmall, palette::spacing::kSmall, 0);
    _addItem = new QPushButton(QStringLiteral("🛒 + Add Item  [F2]"), _toolbar);
    _addItem->setObjectName(QStringLiteral("addItemButton"));
    counter_looks::primary(_addItem);
    _scanButton = new QPushButton(QStringLiteral("Scan Barcode"), _toolbar);
    _scanButton->setObjectName(QStringLiteral("scanBarcodeButton"));
    counter_looks::outline(_scanButton);
    tools->addWidget(_addItem);
    tools->addWidget(_scanButton);
    connect(_scanButton, &QPushButton::clicked, this, [this] { openScanner(); });
    auto *pillsArea = new QScrollArea(_toolbar);
    pillsArea->setObjectName(QStringLiteral("shortcutPillsArea"));
    pillsArea->setFrameShape(QFrame::NoFrame);
    pillsArea->setWidgetResizable(true);
    pillsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillsArea->setFixedHeight(40);
    _pillsArea = pillsArea;
    auto *pills = new QWidget(pillsArea);
    auto *pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    QPushButton *customerPill = pill(QStringLiteral("F1 / +"), QStringLiteral("Customer"), pills);
    QPushButton *itemPill = pill(QStringLiteral("F2"), QStringLiteral("Add Item"), pills);
    _doctorPill = pill(QStringLiteral("F3"), QStringLiteral("Doctor"), pills);
    QPushButton *discountPill = pill(QStringLiteral("F6 / -"), QStringLiteral("Discount"), pills);
    // The doubled ampersand shows as one; a single one would be read by Qt as the mark of a
    // keyboard mnemonic.
    QPushButton *savePill = pill(QStringLiteral("F4"), QStringLiteral("Print && Save"), pills);
    savePill->setObjectName(QStringLiteral("printAndSavePillButton"));
    QPushButton *navPill = pill(QStringLiteral("← ↑ → ↓"), QStringLiteral("Navigate"), pills);
    for (QPushButton *p : { customerPill, itemPill, _doctorPill, discountPill, savePill, navPill })
        pillRow->addWidget(p);
    pillRow->addStretch(1);
    pillsArea->setWidget(pills);
    tools->addWidget(pillsArea, 1);
    _clearAll = new QPushButton(QStringLiteral("🧹 Clear All"), _toolbar);
    _clearAll->setObjectName(QStringLiteral("clearAllButton"));
    tools->addWidget(_clearAll);
    // A shared counter: the cashier leaves it locked for the next person (the top bar,
    // which has the same button, is hidden here).
    if (AppLockService::instance().isPinEnabled() || StaffSession::instance().isMember()) {
        auto *switchUser = new QPushButton(QStringLiteral("⇄ Switch User"), _toolbar);
        switchUser->setObjectName(QStringLiteral("counterSwitchUserButton"));
        counter_looks::outline(switchUser);
        connect(switchUser, &QPushButton::clicked, this, [] {
            AppLockService::instance().lockSession();
            StaffSession::instance().signOut();
        });
        tools->addWidget(switchUser);
    }
    workColumn->addWidget(_toolbar);
    connect(_addItem, &QPushButton::clicked, this, &AddInvoiceScreen::openSearch);
    connect(itemPill, &QPushButton::clicked, this, &AddInvoiceScreen::openSearch);
    connect(customerPill, &QPushButton::clicked, this, [this] { act(CounterAction::focusCustomer); });
    connect(_doctorPill, &QPushButton::clicked, this, [this] { act(CounterAction::showDoctor); });
    connect(discountPill, &QPushButton::clicked, this, [this] { act(CounterAction::focusDiscount); });
    connect(savePill, &QPushButton::clicked, this, [this] {
        // The pill does not go through the key hook, which is told about a running save and an
        // empty cart, so both are tested here.
        if (!_bill->isSaving && !_bill->cart.isEmpty())
            submit(true);
    });
    connect(_clearAll, &QPushButton::clicked, this, &AddInvoiceScreen::clearCart);

    CounterSearchPanel::Hooks searchHooks;
    searchHooks.pick = [this](int row) { pickSearchRow(row); };
    searchHooks.clear = [this] {
        // A search still waiting on the timer would otherwise run again after this one.
        _searchTyping->stop();
        searchChanged(QString());
    };
    searchHooks.close = [this] { closeSearch(); };
    searchHooks.openCamera = [this] { openScanner(); };
    searchHooks.createProduct = [this] {
        if (_deps.createProduct)
            _deps.createProduct(this);
    };
    _searchBar = new CounterSearchPanel(std::move(searchHooks), _workspace);
    _search = _searchBar->field();
    _searchBar->hide();
    workColumn->addWidget(_searchBar);
    _searchTyping = new QTimer(this);
    // Each edit starts the timer anew, so a fast typist causes one search after the pause and not
    // one for every letter. textEdited is sent for the user's edits, not for setText() or clear(),
    // so code that empties the field must update the results itself.
    _searchTyping->setSingleShot(true);
    _searchTyping->setInterval(CounterCustomerBar::kSuggestionDelayMs);
    connect(_searchTyping, &QTimer::timeout, this, [this] { searchChanged(_search->text()); });
    connect(_search, &QLineEdit::textEdited, this, [this] { _searchTyping->start(); });
    _search->installEventFilter(this);

    CounterCartTable::Hooks cartHooks;
    cartHooks.changed = [this] { refresh(); };
    // The table asks through currentProduct(), so a change to a line is judged by the newest
    // catalogue even if its reindexing has to be waited for.
    cartHooks.findProduct = [this](const QString &id) { return currentProduct(id); };
    cartHooks.openSearch = [this] { openSearch(); };
    cartHooks.openCamera = [this] { openScanner(); };
    cartHooks.stockMessage = [this](const QString &text, bool isError) {
        message(CounterMessage { text, isError ? CounterMessage::Colour::error : CounterMessage::Colour::warning, 0 });
    };
    cartHooks.changeRate = [this](const QString &productId) { showChangeRate(productId); };
    cartHooks.changeDiscount = [this](const QString &productId) { showItemDiscount(productId); };
    _cart = new CounterCartTable(*_bill, std::move(cartHooks), _workspace);
    workColumn->addWidget(_cart, 1);
    // Stretch factors of 65 and 35: of 1000 free pixels the items get about 650 and the checkout
    // 350, as far as their size limits allow. When one pane is hidden the other takes the whole
    // width.
    bodyRow->addWidget(_workspace, 65);

    CounterCheckoutPanel::Hooks panelHooks;
    panelHooks.changed = [this] { refresh(); };
    panelHooks.save = [this](bool print) { submit(print); };
    panelHooks.findProduct = [this](const QString &id) { return currentProduct(id); };
    panelHooks.openPlaceOfSupply = [this] { showPlaceOfSupply(); };
    _checkout = new CounterCheckoutPanel(*_bill, std::move(panelHooks), _wideBody);
    bodyRow->addWidget(_checkout, 35);

    // Focus stops carry their own key rules (see handleStop).
    for (CounterStop stop : { CounterStop::customer, CounterStop::doctor, CounterStop::addItem, CounterStop::scan,
             CounterStop::discount, CounterStop::charges, CounterStop::save, CounterStop::printAndSave })
        if (QWidget *widget = stopWidget(stop))
            widget->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::StrongFocus);
    // Comes before refresh(), which reads _wide for the header and its date.
    relayout();
    refresh();
}

// The one place that ties a stop to its widget. It gives null for a stop whose widget is not
// built, so callers have to test the result.
QWidget *AddInvoiceScreen::stopWidget(CounterStop stop) const
{
    switch (stop) {
    case CounterStop::customer:
        return _customerBar ? _customerBar->customerField() : nullptr;
    case CounterStop::doctor:
        return _customerBar ? _customerBar->doctorField() : nullptr;
    case CounterStop::search:
        return _search;
    case CounterStop::addItem:
        return _addItem;
    case CounterStop::scan:
        return _scanButton;
    case CounterStop::discount:
        return _checkout ? _checkout->discountField() : nullptr;
    case CounterStop::charges:
        return _checkout ? _checkout->chargesField() : nullptr;
    case CounterStop::save:
        return _checkout ? _checkout->saveButton() : nullptr;
    case CounterStop::printAndSave:
        return _checkout ? _checkout->printAndSaveButton() : nullptr;
    case CounterStop::none:
        break;
    }
    return nullptr;
}

// The search field is left out on purpose of its keys: eventFilter() deals with them itself. The
// test for a null widget keeps null from matching a stop that is not built.
CounterStop AddInvoiceScreen::stopOf(QObject *widget) const
{
    for (CounterStop stop : { CounterStop::customer, CounterStop::doctor, CounterStop::addItem, CounterStop::scan,
             CounterStop::discount, CounterStop::charges, CounterStop::save, CounterStop::printAndSave })
        if (widget && stopWidget(stop) == widget)
            return stop;
    return CounterStop::none;
}

// Gives the focus at once when the widget can be seen, else keeps the stop in _pendingFocus for
// refresh() to serve. There is room for one waiting stop, so a later request replaces an earlier
// one.
void AddInvoiceScreen::focusStop(CounterStop stop, bool selectAll)
{
    if (stop == CounterStop::search && !_isSearchOpen) {
        // The search field shows only while the search is open: the request waits for it.
        _pendingFocus = stop;
        return;
    }
    QWidget *widget = stopWidget(stop);
    if (!widget)
        return;
    // Also the case while the whole screen is not shown yet; showEvent() refreshes and so picks
    // the request up.
    if (!widget->isVisible()) {
        _pendingFocus = stop;
        return;
    }
    // A focus that succeeds drops an older request, which would otherwise pull the focus away at
    // the next refresh.
    _pendingFocus.reset();
    if (_tabs && !_wide) {
        const bool checkoutStop = stop == CounterStop::discount || stop == CounterStop::charges
            || stop == CounterStop::save || stop == CounterStop::printAndSave;
        _tabs->setCurrentIndex(checkoutStop ? 1 : 0);
    }
    widget->setFocus(Qt::ShortcutFocusReason);
    // With the old value selected, the next digits typed replace it instead of being added to it.
    if (auto *field = qobject_cast<QLineEdit *>(widget); field && selectAll && !field->text().isEmpty())
        field->selectAll();
}

void AddInvoiceScreen::relayout()
{
    if (!_wideBody)
        return;
    // A width of 0 counts as wide, so both panes are shown until the screen has a real size.
    _wide = width() >= kWideFrom || width() == 0;
    _tabs->setVisible(!_wide);
    _workspace->setVisible(_wide || _tabs->currentIndex() == 0);
    _checkout->setVisible(_wide || _tabs->currentIndex() == 1);
}

void AddInvoiceScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panes are set on every resize, the full redraw is not. Going from 950 to 850 pixels
    // changes the layout and redraws; from 1200 to 1000 both panes stay and relayout() is enough.
    const bool wasWide = _wide;
    relayout();
    if (wasWide != _wide || width() < kCompactBelow)
        refresh();
}

void AddInvoiceScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    refresh();
}

// Draws the screen anew from the bill and the settings. It can be called at any time and
// repeatedly, so whoever changes the bill calls it afterwards rather than touching widgets
// directly.
void AddInvoiceScreen::refresh()
{
    // While handleHook() takes a scan out of a field, redraws are put off and merely noted as
    // owed, so that the field's change and the scan share one.
    if (_refreshHeld) {
        _refreshOwed = true;
        return;
    }
    // Counts redraws that were not held back. handleHook() compares the count before and after a
    // scan to learn whether one took place.
    ++_refreshes;
    if (_unavailable || !_wideBody)
        return;
    const SettingsState current = settings();
    const QString symbol = current.currencySymbol();
    const bool compact = width() > 0 && width() < kCompactBelow;
    const bool editing = _bill->effectiveInvoice() != nullptr;

    // The header, made again when its texts change.
    const QString title = editing ? QStringLiteral("Edit Invoice")
                                  : (compact ? QStringLiteral("Billing") : QStringLiteral("Billing Counter"));
    const QString business = current.businessName.value_or(QString()).trimmed();
    const QString subtitle = (editing ? QStringLiteral("EDIT MODE · ") : QString()) + _bill->invoiceNumber
        + QStringLiteral(" · ") + (business.isEmpty() ? QStringLiteral("My Store") : business);
    // Joins what decides the header, so it is rebuilt only when one of these parts changes. The
    // key ends in the wide flag and the empty flag: 11 for a wide screen with an empty cart, 10
    // once the first item is in, which brings the Clear button.
    const QString key = title + QLatin1Char('|') + subtitle + QLatin1Char('|') + QString::number(_wide)
        + QString::number(_bill->cart.isEmpty());
    if (!_header || _header->property("key").toString() != key) {
        QWidget *row = findChild<QWidget *>(QStringLiteral("counterHeaderRow"));
        // The old header may hold this button as one of its actions and would delete it along with
        // its own children, so the screen takes it back first.
        _clearHeader->setParent(this);
        _clearHeader->hide();
        delete _header;
        ImmersiveScreenHeader::Options options;
        options.title = title;
        options.subtitle = subtitle;
        options.backFallbackRoute = QStringLiteral("/finance/invoices");
        options.hideOnWideLayout = false;
        if (!_bill->cart.isEmpty()) {
            _clearHeader->show();
            options.actions.append(_clearHeader);
        }
        if (_wide) {
            auto *date = new QLabel(QLocale(QLocale::English, QLocale::UnitedStates)
                                        .toString(_deps.clock->now().date(), QStringLiteral("ddd, d MMM yyyy")));
            date->setObjectName(QStringLiteral("todayChipLabel"));
            options.actions.append(date);
        }
        _header = new ImmersiveScreenHeader(options, row);
        // Its back control wears the outline of the header's other buttons.
        if (auto *back = _header->findChild<QPushButton *>(QStringLiteral("backButton")))
            counter_looks::outline(back);
        _header->setProperty("key", key);
        row->layout()->addWidget(_header);
        _subtitle->setText(subtitle);
    }

    const BillTotals totals = _bill->totals();
    _tabs->setTabText(0, QStringLiteral("Items (") + QString::number(_bill->cart.size()) + QLatin1Char(')'));
    _tabs->setTabText(
        1, QStringLiteral("Checkout (") + symbol + formatExactAmount(totals.grandTotal()) + QLatin1Char(')'));

    _toolbar->setVisible(!_isSearchOpen);
    _searchBar->setVisible(_isSearchOpen);
    _clearAll->setVisible(!_bill->cart.isEmpty());
    counter_looks::dangerText(_clearAll, current.isDark());
    counter_looks::segmentTabs(_tabs, current.isDark());
    dressPills(current.isDark());
    // Outside a pharmacy the pill appears as soon as the doctor fields are open or a doctor is
    // chosen, so a bill that has one can still be changed.
    _doctorPill->setVisible(current.isPharmacy() || _bill->showDoctorFields || _bill->selectedDoctor);

    _customerBar->refresh(current);
    _cart->refresh(current);
    _checkout->refresh(current, compact);
    // The widget that was waited for is shown now, or will be as soon as the screen is. The focus
    // is set from the event loop, after this redraw, and focusStop() checks visibility again. The
    // text is not selected in this late case.
    if (_pendingFocus) {
        const CounterStop waiting = *_pendingFocus;
        if (QWidget *widget = stopWidget(waiting); widget && widget->isVisibleTo(this))
            QMetaObject::invokeMethod(
                this, [this, waiting] { focusStop(waiting, false); }, Qt::QueuedConnection);
    }
}

void AddInvoiceScreen::dressPills(bool dark)
{
    // refresh() comes here on each redraw, but styles and sizes depend on the theme alone, so the
    // work is done the first time and after a change of theme.
    if (_pillsLook == int(dark))
        return;
    _pillsLook = int(dark);
    // The row scrolls sideways on a narrow toolbar: a slim bar under the pills, in the
    // theme's outline, where the style's bar lay over their lower edge.
    const palette::Colours &c = palette::colours(dark);
    constexpr int kBar = 6;
    QScrollBar *bar = _pillsArea->horizontalScrollBar();
    bar->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: %1px; background: transparent; margin: 0; }"
                                      " QScrollBar::handle:horizontal { background: %2; border-radius: %3px;"
                                      " min-width: 28px; }"
                                      " QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                                      " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {"
                                      " background: transparent; }")
                           .arg(kBar)
                           .arg(palette::css(dark ? c.inputBorder : c.outline))
                           .arg(kBar / 2));
    // The area must hold the tallest pill and the scroll bar below it. With pills 30 pixels high
    // that is 30 + 6 plus the tight spacing; it replaces the provisional 40 from buildUi().
    int tallest = 0;
    for (const QPushButton *pill : _pillsArea->widget()->findChildren<QPushButton *>())
        tallest = std::max(tallest, pill->sizeHint().height());
    _pillsArea->setFixedHeight(tallest + kBar + palette::spacing::kTight);
}

void AddInvoiceScreen::message(const CounterMessage &shown)
{
    _lastMessage = shown;
    FloatingMessageContent content;
    content.text = shown.text;
    content.colour = messageColour(shown.colour);
    // A duration of 0 means no wish of its own: the default of FloatingMessageContent then stays.
    if (shown.durationMs > 0)
        content.durationMs = shown.durationMs;
    if (QWidget *over = window())
        FloatingMessage::show(over, content);
}

// A catalogue with the counter's indexes over it, and how it differs from the one before.
struct CounterCatalogueIndexes
{
    // The indexes are built from this very list and answer with positions in it, so list and
    // indexes must be swapped together.
    QList<Product> catalogue;
    ProductCodeIndex codes;
    ProductSearchIndex search;
    ProductIdIndex byId;
    QList<Product> changed; // new, or changed in any field
    QSet<QString> gone; // no longer in the catalogue
};

namespace {

// Works on its argument alone and touches no member of the screen, so the worker thread can run it
// as well as the constructor.
CounterCatalogueIndexes indexesOf(const QList<Product> &products)
{
    CounterCatalogueIndexes built;
    built.catalogue = products;
    built.codes = ProductCodeIndex(products);
    built.search = ProductSearchIndex(products);
    built.byId = ProductIdIndex(products);
    return built;
}

} // namespace

// Builds the indexes on the calling thread and replaces all four parts together. It serves the
// first catalogue, when there is nothing older to go on using meanwhile.
void AddInvoiceScreen::indexProducts(const QList<Product> &products)
{
    _indexPending = false; // a reindexing still running is of an older list
    CounterCatalogueIndexes built = indexesOf(products);
    _catalogue = std::move(built.catalogue);
    _codeIndex = std::move(built.codes);
    _searchIndex = std::move(built.search);
    _productIndexById = std::move(built.byId);
}

// Needs a catalogue to compare with: *_catalogue is read without a test, and productsChanged()
// calls this only when there is one.
void AddInvoiceScreen::reindexOffThread(const QList<Product> &products)
{
    if (!_indexing) {
        _indexing = new QFutureWatcher<std::shared_ptr<CounterCatalogueIndexes>>(this);
        connect(_indexing, &QFutureWatcherBase::finished, this, [this] {
            if (catchUpIndexes()) // else taken already, by a scan or a line that could not wait
                refresh();
        });
    }
    // From here on a lookup through catchUpIndexes() waits for the worker instead of answering
    // from the old list. Plain findProduct() and searchChanged() go on with the old one.
    _indexPending = true;
    // A newer reindexing replaces one still running: the watcher then reports only it, and
    // its changes are counted from the catalogue the counter has.
    _indexing->setFuture(QtConcurrent::run([products, previous = *_catalogue] {
        auto built = std::make_shared<CounterCatalogueIndexes>(indexesOf(products));
        // Points into the lambda's own copy of the old list, which a swap on the main thread does
        // not touch. Entries are struck out as the new list is read, so what remains at the end
        // are the products that went.
        QHash<QString, const Product *> before;
        before.reserve(previous.size());
        for (const Product &product : previous)
            before.insert(product.id, &product);
        // With A, B and C before and A, a changed B and D now, B and D are added to the changed
        // ones and C is left over as gone. An id that comes twice in the new list counts as
        // changed the second time, its entry being struck out already.
        for (const Product &product : products) {
            const auto it = before.constFind(product.id);
            if (it == before.cend() || !(**it == product))
                built->changed.append(product);
            if (it != before.cend())
                before.erase(it);
        }
        built->gone = QSet<QString>(before.keyBegin(), before.keyEnd());
        return built;
    }));
}

// Takes over the result of a reindexing, waiting for it if need be, and says whether there was one
// to take. Both the watcher and the code that cannot wait for it come here; whoever is first makes
// the swap and the other gets false.
bool AddInvoiceScreen::catchUpIndexes()
{
    if (!_indexPending || !_indexing)
        return false;
    // Cleared before the result is taken, so the watcher's later signal finds nothing to do and
    // the swap is not made twice.
    _indexPending = false;
    const std::shared_ptr<CounterCatalogueIndexes> built = _indexing->future().result(); // waits if it runs
    // A drawing up the stack may still hold lines of the old catalogue: it is let go once
    // this event is done, and on a worker. The open search is then found again in the new.
    auto retired = std::make_shared<
        std::tuple<std::optional<QList<Product>>, ProductCodeIndex, ProductSearchIndex, ProductIdIndex>>(
        std::exchange(_catalogue, std::move(built->catalogue)), std::exchange(_codeIndex, std::move(built->codes)),
        std::exchange(_searchIndex, std::move(built->search)),
        std::exchange(_productIndexById, std::move(built->byId)));
    QMetaObject::invokeMethod(
        this,
        [this, retired] {
            releaseOffThread(std::move(*retired));
            if (_isSearchOpen)
                searchChanged(_search->text());
        },
        Qt::QueuedConnection);
    // A reload after a sale or a purchase changes a few products: only their batches are
    // read again. A reload that changed no product came from the batches alone.
    _batchCache->forget(built->gone);
    _batchCache->fetch(built->changed.isEmpty() ? *_catalogue : built->changed, true);
    return true;
}

// Three cases: no list keeps the old catalogue, a first list is indexed at once so that the
// counter can sell, and a later one goes to a worker. The last case has no refresh() here because
// the watcher calls it once the indexes are in.
void AddInvoiceScreen::productsChanged()
{
    const ProductsLoaded *loaded = _deps.products ? _deps.products->loaded() : nullptr;
    if (!loaded) {
        // A failed reload keeps the catalogue the counter has.
        refresh();
        return;
    }
    if (!_catalogue) {
        indexProducts(loaded->products);
        _batchCache->fetch(*_catalogue, true);
        refresh();
        return;
    }
    reindexOffThread(loaded->products);
}

void AddInvoiceScreen::openSearch()
{
    if (_unavailable)
        return;
    if (!_wide && _tabs)
        _tabs->setCurrentIndex(0);
    _isSearchOpen = true;
    // Shows the search bar, which must be visible before it can be given the focus. Text left in
    // the field is selected, so typing replaces it.
    refresh();
    _search->setFocus(Qt::ShortcutFocusReason);
    _search->selectAll();
}

void AddInvoiceScreen::closeSearch()
{
    _isSearchOpen = false;
    clearSearchField();
    refresh();
}

// clear() does not send textEdited, so the results are emptied by a direct call, and a search
// still waiting on the timer is stopped.
void AddInvoiceScreen::clearSearchField()
{
    _searchTyping->stop();
    _search->clear();
    searchChanged(QString());
}

// Finds the rows anew for the text and moves the highlight to the first one; a caller who wants to
// keep the highlight has to save it. It uses the catalogue at hand and does not wait for a
// reindexing.
void AddInvoiceScreen::searchChanged(const QString &text)
{
    _searchEntries.clear();
    _searchHighlight = 0;
    const QList<Product> *products = loadedProducts();
    const QList<int> matched = products ? _searchIndex.match(text) : QList<int>();
    // A query lists the first screenfuls of products, not the whole catalogue, and says so.
    const int shown = int(std::min<qsizetype>(matched.size(), CounterSearchPanel::kProductCap));
    QList<const Product *> matches;
    matches.reserve(shown);
    for (int i = 0; i < shown; ++i)
        matches.append(&products->at(matched.at(i)));
    _searchEntries = buildSearchEntries(matches, _batchCache->batchesByProduct(), _batchCache->returnsByProduct());
    const SettingsState current = settings();
    _searchBar->showResults(
        text, _searchEntries, shown, int(matched.size()), current.currencySymbol(), current.isDark());
}

void AddInvoiceScreen::pickSearchRow(int row)
{
    if (row < 0 || row >= _searchEntries.size())
        return;
    if (_indexPending) {
        // The rows shown were found in an older catalogue: the pick takes the same product
        // and batch from the newest, or nothing when it no longer matches.
        const ProductBatchSearchEntry picked = _searchEntries.at(row);
        // The picked row was copied above because searchChanged() empties _searchEntries. The
        // catalogue is caught up first, so the search then runs over the new products.
        catchUpIndexes();
        searchChanged(_search->text());
        row = -1;
        for (int i = 0; i < _searchEntries.size() && row < 0; ++i) {
            const ProductBatchSearchEntry &entry = _searchEntries.at(i);
            // Product and batch number alone do not name a row: returned stock is told apart from
            // the ordinary stock of the same batch by its flag.
            if (entry.product.id == picked.product.id && entry.batchNumber == picked.batchNumber
                && entry.isReturned == picked.isReturned)
                row = i;
        }
        if (row < 0)
            return;
    }
    // The cart is changed inside this call. A refusal leaves the search open with its text and
    // rows, so the cashier can pick another row.
    const SearchPickOutcome outcome = selectBatchSearchEntry(_searchEntries.at(row), _bill->cart);
    if (!outcome.added) {
        message(CounterMessage { outcome.refusal, CounterMessage::Colour::error, 0 });
        return;
    }
    _bill->refreshReceived();
    // The field is emptied but the search stays open and gets the focus again, so the next item
    // can be typed at once.
    clearSearchField();
    refresh();
    _search->setFocus(Qt::OtherFocusReason);
}

// Treats the typed text as a code, for Enter on a search without rows. The text is read before the
// field is cleared, and empty text does nothing.
void AddInvoiceScreen::submitSearch()
{
    const QString code = _search->text().trimmed().toLower();
    if (code.isEmpty())
        return;
    clearSearchField();
    processScannedCode(code);
    // An unknown code may have opened a dialog, and taking the focus back would send the cashier's
    // typing to the field behind it.
    if (_isSearchOpen && !QApplication::activeModalWidget())
        _search->setFocus(Qt::OtherFocusReason);
}

// The common path for a wedge scanner, the camera, a code typed into the search and the code the
// screen was opened with. The newest catalogue is taken first, so a product stored a moment ago is
// found and not offered as new.
void AddInvoiceScreen::processScannedCode(const QString &code)
{
    catchUpIndexes();
    const ScanOutcome outcome = processScannedBarcode(code, loadedProducts(), _codeIndex, _bill->cart);
    if (outcome.sound == ScanOutcome::Sound::beep)
        ScannerFeedbackHelper::playBeep();
    else if (outcome.sound == ScanOutcome::Sound::error)
        ScannerFeedbackHelper::playError();
    if (outcome.kind == ScanOutcome::Kind::unknown && !StaffSession::instance().allows(StaffSession::kEditInventory)) {
        // A new product is a stock edit: staff without that right bill only what exists.
        ScannerFeedbackHelper::playError();
        message(CounterMessage { QStringLiteral("Barcode ") + outcome.code
                + QStringLiteral(" is not in inventory. Ask the owner to add it."),
            CounterMessage::Colour::error, 0 });
        return;
    }
    if (outcome.kind == ScanOutcome::Kind::unknown) {
        QuickAddHooks hooks;
        hooks.store = _deps.quickAddStore;
        hooks.reloadProducts = [this] {
            if (_deps.products)
                _deps.products->add(LoadProducts {});
        };
        hooks.showSuccess = [this](const QString &text) {
            // The dialog has put the product into the cart by now, so the received amount and the
            // redraw follow before the message is shown.
            _bill->refreshReceived();
            refresh();
            message(CounterMessage { text, CounterMessage::Colour::success, 0 });
        };
        showQuickAddProductDialog(this, outcome.code, _bill->cart, std::move(hooks));
        // Leaves without a redraw, as the cart has not changed yet. handleHook() relies on the
        // redraw count to notice this.
        return;
    }
    _bill->refreshReceived();
    refresh();
    if (!outcome.message.isEmpty())
        message(CounterMessage { outcome.message,
            outcome.kind == ScanOutcome::Kind::added ? CounterMessage::Colour::success : CounterMessage::Colour::error,
            outcome.durationMs });
}

void AddInvoiceScreen::openScanner()
{
    // Continuous: every accepted code goes into the cart as a wedge scan does, the sheet
    // staying open for the next until "Done".
    BarcodeScannerSheet::Options options;
    options.continuous = true;
    QPointer<AddInvoiceScreen> self(this);
    options.onBarcodeScanned = [self](const QString &code) {
        // Goes the same way as a scan by wedge, so an unknown code or a refusal from the camera is
        // handled alike.
        if (self)
            self->processScannedCode(code);
    };
    // The strip shows the bill as the sheet opens.
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("scannerStatusStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#scannerStatusStrip { background: %1; border-radius: %2px; } QLabel { color: "
                                        "%3; font-weight: %4; }")
                             .arg(palette::css(palette::showcase::kNight))
                             .arg(palette::radius::kSmall)
                             .arg(palette::css(palette::showcase::kLight))
                             .arg(palette::font::kBold));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
    auto *items = new QLabel(QStringLiteral("🛒 Items in Bill: ") + QString::number(_bill->cart.size()), strip);
    items->setObjectName(QStringLiteral("scannerItemsLabel"));
    auto *total = new QLabel(QStringLiteral("Total: ₹") + formatExactAmount(_bill->totals().grandTotal()), strip);
    total->setObjectName(QStringLiteral("scannerTotalLabel"));
    stripRow->addWidget(items);
    stripRow->addStretch(1);
    stripRow->addWidget(total);
    options.statusView = strip;
    BarcodeScannerSheet::show(this, QStringLiteral("POS Barcode Scanner"),
        QStringLiteral("Express Multi-Scan Active · Point at products to add"), std::move(options));
}

void AddInvoiceScreen::submit(bool print)
{
    if (_unavailable) {
        _save->submit(print);
        return;
    }
    _save->submit(print);
}

void AddInvoiceScreen::clearCart()
{
    if (_bill->cart.isEmpty())
        return;
    showClearCartDialog();
}

// Does not block: open() returns at once and the answer comes by signal, after which the box
// deletes itself. The pressed button is compared with the one kept here, so Cancel or Escape
// changes nothing.
void AddInvoiceScreen::showClearCartDialog()
{
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Clear Cart?"),
        QStringLiteral("Are you sure you want to remove all items from the current bill?"), QMessageBox::NoButton,
        this);
    box->setObjectName(QStringLiteral("clearCartDialog"));
    box->addButton(QStringLiteral("CANCEL"), QMessageBox::RejectRole);
    QPushButton *clear = box->addButton(QStringLiteral("CLEAR ALL"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("clearAllConfirmButton"));
    clear->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::state::kError)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton *pressed) {
        if (pressed == clear) {
            _bill->clearCart();
            refresh();
        }
    });
    box->open();
}

void AddInvoiceScreen::showPlaceOfSupply()
{
    // The seller's state as it is now; it stays so while the dialog is open.
    const QString seller = _bill->sellerStateCode;
    QPointer<AddInvoiceScreen> self(this);
    // Each choice redraws the bill behind the dialog, and a received amount that follows
    // the total follows it here too.
    auto changed = [self] {
        // Uses self without a test, so the hooks below must check it before they call this.
        self->_bill->refreshReceived();
        self->refresh();
    };
    PlaceOfSupplyDialog::Hooks hooks;
    // Null tells the dialog that the bill is no longer there; otherwise it reads the bill's live
    // value and sees its own choices.
    hooks.current = [self]() -> const PlaceOfSupply * { return self ? &self->_bill->placeOfSupply : nullptr; };
    hooks.choose = [self, seller, changed](const QString &code) {
        if (!self)
            return;
        self->_bill->placeOfSupply.choose(code, seller);
        changed();
    };
    hooks.switchToIntraState = [self, seller, changed] {
        if (!self)
            return;
        self->_bill->placeOfSupply.switchToIntraState(seller);
        changed();
    };
    hooks.setReverseCharge = [self, changed](bool on) {
        if (!self)
            return;
        self->_bill->placeOfSupply.reverseCharge = on;
        changed();
    };
    hooks.resetAuto = [self, seller, changed] {
        if (!self)
            return;
        const CounterBill &bill = *self->_bill;
        self->_bill->placeOfSupply.resetAuto(bill.customer(), seller);
        changed();
    };
    showPlaceOfSupplyDialog(this, seller, std::move(hooks));
}

// The callback keeps the product id and not the line, because the cart can change while the dialog
// is open and a pointer into it might then be stale.
void AddInvoiceScreen::showItemDiscount(const QString &productId)
{
    const CartLine *line = _bill->cart.lineOf(productId);
    if (!line)
        return;
    QPointer<AddInvoiceScreen> self(this);
    showItemDiscountDialog(this, *line, settings().currencySymbol(), [self, productId](bool isPercent, double value) {
        if (!self)
            return;
        self->_bill->cart.updateItemDiscount(productId, isPercent, value);
        self->_bill->refreshReceived();
        self->refresh();
    });
}

void AddInvoiceScreen::showChangeRate(const QString &productId)
{
    const CartLine *line = _bill->cart.lineOf(productId);
    if (!line)
        return;
    QPointer<AddInvoiceScreen> self(this);
    showChangeRateDialog(this, *line, settings().currencySymbol(), [self, productId](double rate) {
        if (!self)
            return;
        // The product is looked up when the rate is accepted, not when the dialog opens, so a
        // reload in between counts. It is null if the product has left the catalogue.
        self->_bill->cart.changeRate(productId, self->currentProduct(productId), rate);
        self->_bill->refreshReceived();
        self->refresh();
    });
}

// The picker can open the quick-add dialog on top of itself through addNew, which is why that
// takes the widget to open over. If the screen has gone meanwhile, the picker gets a finished
// future with no contact.
void AddInvoiceScreen::showPicker()
{
    QPointer<AddInvoiceScreen> self(this);
    auto addNew = [self](QWidget *context, const QString &prefilled) -> QFuture<std::optional<Contact>> {
        if (!self)
            return QtFuture::makeReadyFuture(std::optional<Contact>());
        return showQuickAddCustomer(context, self->_deps.contacts, prefilled, self->_deps.newId,
            [self] { return self ? self->_deps.clock->now() : QDateTime::currentDateTime(); });
    };
    showContactPicker(this, _deps.contacts, addNew)
        .then(lifetimeSafeContext(), [self](const std::optional<Contact> &picked) {
            if (!self || !picked)
                return;
            self->_bill->choosePickedContact(*picked);
            self->refresh();
        });
}

void AddInvoiceScreen::quickAddCustomer(const QString &prefilled, bool fromBar)
{
    Q_UNUSED(fromBar);
    QPointer<AddInvoiceScreen> self(this);
    showQuickAddCustomer(this, _deps.contacts, prefilled, _deps.newId, [self] {
        return self ? self->_deps.clock->now() : QDateTime::currentDateTime();
    }).then(lifetimeSafeContext(), [self](const std::optional<Contact> &added) {
        if (!self || !added)
            return;
        // A contact added here is reported to the bill as new, where showPicker() reports one as
        // picked; the bill has a separate method for each.
        self->_bill->chooseNewContact(*added);
        self->refresh();
    });
}

void AddInvoiceScreen::quickAddDoctor(const QString &prefilled)
{
    QPointer<AddInvoiceScreen> self(this);
    QuickAddDoctorDialog::Store store;
    store.insert = _deps.insertDoctor;
    store.reload = [self]() -> QFuture<void> {
        if (!self || !self->_deps.loadDoctors)
            return QtFuture::makeReadyFuture();
        // The returned future ends after the bill has received the new list, so code that waits
        // for the reload finds the doctors there.
        return self->_deps.loadDoctors().then(lifetimeSafeContext(), [self](const std::vector<Doctor> &doctors) {
            if (self)
                self->_bill->doctorsLoaded(doctors);
        });
    };
    store.newId = _deps.newId;
    store.now = [self] { return self ? self->_deps.clock->now() : QDateTime::currentDateTime(); };
    showQuickAddDoctor(this, prefilled, std::move(store))
        .then(lifetimeSafeContext(), [self](const std::optional<Doctor> &doctor) {
            if (!self || !doctor)
                return;
            self->_bill->chooseDoctor(*doctor, CounterBill::DoctorWay::quickAdd);
            self->refresh();
        });
}

void AddInvoiceScreen::openDirectory()
{
    if (!_deps.doctorPicker)
        return;
    QPointer<AddInvoiceScreen> self(this);
    _deps.doctorPicker->pickDoctor(this, [self](const Doctor &doctor) {
        if (!self)
            return;
        self->_bill->chooseDoctor(doctor, CounterBill::DoctorWay::directory);
        self->refresh();
        self->loadDoctors();
    });
}

// Reads the doctors in the background and hands them to the bill. Without a loader nothing
// happens, and after a failed read the bill keeps the list it had.
void AddInvoiceScreen::loadDoctors()
{
    if (!_deps.loadDoctors)
        return;
    QPointer<AddInvoiceScreen> self(this);
    // One continuation takes the result and the failure: a second one chained to it would
    // be run (and abort) if the program quits while the first is still queued.
    _deps.loadDoctors().then(lifetimeSafeContext(), [self](QFuture<std::vector<Doctor>> done) {
        try {
            done.waitForFinished(); // finished already; rethrows the read's failure
        } catch (const std::exception &error) {
            qDebug() << "AddInvoiceScreen::loadDoctors: Error loading doctors:" << error.what();
            return;
        }
        // A cancelled read finishes without a result, and asking such a future for one would not
        // be valid.
        if (!self || done.resultCount() == 0)
            return;
        self->_bill->doctorsLoaded(done.result());
        self->refresh();
    });
}

// Carries out what the key hook or a pill asked for. Scanned does nothing here because
// handleHook() deals with the code before it would get this far.
void AddInvoiceScreen::act(CounterAction action)
{
    switch (action) {
    case CounterAction::openSearch:
        openSearch();
        break;
    case CounterAction::focusCustomer:
        // With a party already chosen there is nothing to type at the customer, so the focus moves
        // on to adding items.
        if (_bill->selectedContact)
            focusStop(CounterStop::addItem, false);
        else
            focusStop(CounterStop::customer, true);
        refresh();
        break;
    case CounterAction::showDoctor:
        _bill->showDoctorFields = true;
        // The fields must be shown before the doctor field can take the focus; otherwise the
        // request would have to wait.
        refresh();
        focusStop(CounterStop::doctor, false);
        break;
    case CounterAction::saveAndPrint:
        submit(true);
        break;
    case CounterAction::focusDiscount:
        focusStop(CounterStop::discount, true);
        refresh();
        break;
    case CounterAction::closeSearch:
        closeSearch();
        focusStop(CounterStop::addItem, false);
        break;
    case CounterAction::scanned:
    case CounterAction::none:
        break;
    }
}

// Three ways to see that a key is not for the counter: a modal dialog is up, the key's widget lies
// in another window, or another window of the program is active, as with a dialog that is not
// modal. No active window at all does not count as a dialog.
bool AddInvoiceScreen::counterDialogOpen(QObject *target) const
{
    auto *widget = qobject_cast<QWidget *>(target);
    if (QApplication::activeModalWidget())
        return true;
    if (widget && widget->window() != window())
        return true;
    QWidget *active = QApplication::activeWindow();
    return active && active != window();
}

// Gives the key to the hook, which recognises shortcuts and scan bursts, and carries out its
// answer. True means the key is used up and must not reach the widget.
bool AddInvoiceScreen::handleHook(QKeyEvent &event)
{
    CounterKeyContext context;
    context.textInputFocused = KeyboardShortcutService::isAnyTextInputFocused();
    context.searchOpen = _isSearchOpen;
    context.isSaving = _bill->isSaving;
    context.cartEmpty = _bill->cart.isEmpty();
    const CounterKeyOutcome outcome = _hook->handle(describe(event), context);
    if (outcome.action == CounterAction::scanned) {
        // A burst that went into a focused field comes back out of it.
        if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            field && !outcome.typedIntoField.isEmpty()) {
            int caret = field->cursorPosition();
            const QString cleaned = takeScanOutOfField(field->text(), caret, outcome.typedIntoField);
            if (cleaned != field->text()) {
                field->setText(cleaned);
                // setText() leaves the cursor at the end of the text, so it has to be put in its
                // place afterwards.
                field->setCursorPosition(caret);
                // setText() does not send textEdited, so it is sent by hand for the listeners that
                // follow typing. The hold ends with this block, before the scan is processed, or
                // the scan's own redraw would be held back as well.
                const QScopedValueRollback hold(_refreshHeld, true);
                Q_EMIT field->textEdited(cleaned);
            }
        }
        const bool owed = std::exchange(_refreshOwed, false);
        // If the count stands at 41 here and a known code brings it to 42, the field's change was
        // drawn along with it. If it is still 41, the owed redraw is made below.
        const quint64 before = _refreshes;
        processScannedCode(outcome.code);
        if (owed && _refreshes == before)
            refresh(); // the scan drew nothing (an unknown code): the field's change still shows
        return true;
    }
    if (outcome.action != CounterAction::none)
        act(outcome.action);
    return outcome.handled;
}

// Collects the facts about the focused stop, lets counterStopKey() decide and carries out the
// decision. False leaves the key to handleArrow() and then to the widget itself.
bool AddInvoiceScreen::handleStop(QWidget *widget, QKeyEvent &event)
{
    const CounterStop stop = stopOf(widget);
    if (stop == CounterStop::none)
        return false;
    CounterStopContext context;
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        const int caret = field->cursorPosition();
        // An empty field counts as being at both ends, so an arrow can leave it either way. In
        // "250" the caret before the 2 is at the start and behind the 0 at the end; a selection
        // rules out the start.
        context.caretAtStart = field->text().isEmpty() || (caret == 0 && !field->hasSelectedText());
        context.caretAtEnd = field->text().isEmpty() || caret >= field->text().size();
    }
    context.doctorChosenOrTyped = !_bill->doctorName.isEmpty() || _bill->selectedDoctor;
    context.isSaving = _bill->isSaving;
    const CounterStopOutcome outcome = counterStopKey(stop, describe(event), context);
    if (!outcome.handled)
        return false;
    using Act = CounterStopOutcome::Act;
    switch (outcome.act) {
    case Act::openSearch:
        openSearch();
        break;
    case Act::save:
        submit(false);
        break;
    case Act::saveAndPrint:
        submit(true);
        break;
    case Act::openCamera:
        openScanner();
        break;
    case Act::none:
        break;
    }
    // The search needs openSearch(), since focusStop() would just store the request while the
    // search is closed.
    if (outcome.focus == CounterStop::search)
        openSearch();
    else if (outcome.focus != CounterStop::none)
        focusStop(outcome.focus, outcome.selectAll);
    return true;
}

// Moves the focus to the nearest widget in the direction of the arrow, measured between centres in
// the coordinates of _wideBody. It works in the wide layout alone; false hands the key back.
bool AddInvoiceScreen::handleArrow(QKeyEvent &event)
{
    if (!_wide || !_wideBody)
        return false;
    const int key = event.key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    QWidget *focused = QApplication::focusWidget();
    // Text fields keep their arrows for the caret. Leaving a field by arrow is decided in
    // handleStop(), which comes first.
    if (!focused || !_wideBody->isAncestorOf(focused) || qobject_cast<QLineEdit *>(focused))
        return false;
    const QPoint from = focused->mapTo(_wideBody, focused->rect().center());
    QWidget *best = nullptr;
    qint64 bestScore = 0;
    const QList<QWidget *> candidates = _wideBody->findChildren<QWidget *>();
    for (QWidget *candidate : candidates) {
        if (candidate == focused || !candidate->isVisibleTo(_wideBody) || !candidate->isEnabled()
            || !(candidate->focusPolicy() & Qt::TabFocus))
            continue;
        const QPoint to = candidate->mapTo(_wideBody, candidate->rect().center());
        const int dx = to.x() - from.x();
        const int dy = to.y() - from.y();
        // A centre has to lie more than 4 pixels ahead, so neighbours in a row whose heights
        // differ slightly are not taken as above or below one another.
        const bool ahead = (key == Qt::Key_Right && dx > 4) || (key == Qt::Key_Left && dx < -4)
            || (key == Qt::Key_Down && dy > 4) || (key == Qt::Key_Up && dy < -4);
        if (!ahead)
            continue;
        // Along the direction counts once, across it three times.
        const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
        // For Right, a widget 200 across and 10 down scores 200 + 30 = 230, and one 100 across and
        // 60 down scores 100 + 180 = 280, so the first wins though it is farther off. On equal
        // scores the one found first stays.
        const qint64 score = qint64(std::abs(horizontal ? dx : dy)) + 3 * qint64(std::abs(horizontal ? dy : dx));
        if (!best || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    if (!best)
        return false;
    best->setFocus(Qt::TabFocusReason);
    return true;
}

// Sees each event of the program before its widget does, and true swallows it. Order decides who
// gets a key: the rows of the search, then the hook for shortcuts and scans, then Enter in the
// search, then the rules of the focus stop, and last the plain arrows.
bool AddInvoiceScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Key-ups of the Alt keys go to another program once the window loses the keyboard.
    if (event->type() == QEvent::ApplicationDeactivate
        || (event->type() == QEvent::WindowDeactivate && watched == window()))
        _hook->releaseAll();
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    if (_unavailable || _fetching || !isVisible())
        return false;
    // Every key reaches the focused widget first and then climbs to its parents: act once,
    // where it is first delivered.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target)
        return false;
    // The focused widget, or the window when nothing has the focus. Any other receiver is a parent
    // that the same key has climbed to, and acting there would do the work twice.
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : target->window();
    if (target != first)
        return false;
    auto &key = static_cast<QKeyEvent &>(*event);
    // Key-ups, and keys for one of the counter's dialogs, only tell which Alt keys are held.
    if (event->type() == QEvent::KeyRelease || counterDialogOpen(target)) {
        _hook->track(describe(key));
        return false;
    }

    // The search bar's own keys: rows by Up and Down (and the page keys), the highlighted
    // row by Enter, and Right in the empty field on to the bill discount.
    if (target == _search && _isSearchOpen) {
        const int k = key.key();
        if (k == Qt::Key_Down || k == Qt::Key_Up || k == Qt::Key_PageDown || k == Qt::Key_PageUp) {
            if (_searchTyping->isActive()) { // the rows of the text typed so far, before moving
                _searchTyping->stop();
                searchChanged(_search->text());
            }
            // Without rows the key is still swallowed, so it does not move the focus out of the
            // search.
            if (_searchEntries.isEmpty())
                return true;
            // The page keys move by one row too, just like the arrows.
            const int step = (k == Qt::Key_Down || k == Qt::Key_PageDown) ? 1 : -1;
            _searchHighlight = moveSearchHighlight(_searchHighlight, step, int(_searchEntries.size()));
            _searchBar->setHighlight(_searchHighlight);
            return true;
        }
        // With text in the field, Right keeps its usual work of moving the caret.
        if (k == Qt::Key_Right && key.modifiers() == Qt::NoModifier && _search->text().isEmpty()) {
            closeSearch();
            focusStop(CounterStop::discount, true);
            return true;
        }
    }
    // Comes before Enter is looked at below, so a key that the hook claims for a scan does not
    // also pick the highlighted row.
    if (handleHook(key))
        return true;
    if (target == _search && _isSearchOpen && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
        if (_searchTyping->isActive()) { // Enter right after the last key picks from its results
            _searchTyping->stop();
            searchChanged(_search->text());
        }
        // With no rows the highlight is 0 and 0 < 0 fails, so the text is tried as a code instead.
        if (_searchHighlight < _searchEntries.size())
            pickSearchRow(_searchHighlight);
        else
            submitSearch();
        return true;
    }
    if (handleStop(target, key))
        return true;
    return handleArrow(key);
}

} // namespace tarvello
