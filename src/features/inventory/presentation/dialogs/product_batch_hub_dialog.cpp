// The product batch hub and its batch edit.
#include "features/inventory/presentation/dialogs/product_batch_hub_dialog.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/inventory/data/inventory_store.h"
#include "features/inventory/domain/restock_rules.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/run_then.h"
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"
#include "features/inventory/presentation/widgets/inventory_style.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {
namespace {

// Shows a product's batches with their stock, rates, expiry and supplier returns, and edits a
// single batch in a second dialog. The hub reads everything on a worker thread into one result,
// which the handler copies into the members on the dialog's thread before header and body are
// rebuilt from them. Actions that lead elsewhere copy what they need, close the hub and open the
// next dialog on a later turn of the event loop. The edit dialog checks its fields, writes through
// the same store on a worker, and reports success through a callback.
struct HubLoad
{
    // Set only after the last read has succeeded. While it is false the other fields may be half
    // filled and must not be used.
    bool ok = false;
    QList<ProductBatch> batches;
    // Return rows stay in their raw form; batchCard() picks those of its batch and reads the
    // fields by key.
    std::vector<JsonMap> returns;
    // Empty when the store has no row for the id, in which case the hub goes on with the product
    // it was opened with.
    std::optional<Product> product;
};

QString hubQuantity(double value)
{
    return restock::quantityText(value);
}

QString hubPrice(const QString &symbol, double value)
{
    return symbol + restock::priceText(value);
}

// Makes a caption and its value as one rich-text label. Both texts are escaped, because a unit or
// currency symbol containing "<" would otherwise be read as markup. The strings go in through a
// single arg() call, which fills its places in one pass, so a "%1" inside a value is not taken for
// a placeholder.
QLabel *column(
    QWidget *parent, const QString &captionText, const QString &value, QRgb colour, bool dark, const QString &name)
{
    auto *box = new QLabel(parent);
    box->setObjectName(name);
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<span style='font-size:%1px; color:%2; font-weight:700'>%3</span><br>"
                                "<span style='color:%4; font-weight:700'>%5</span>")
                     .arg(palette::font::kCaption - 2)
                     .arg(palette::css(palette::colours(dark).secondaryText), captionText.toHtmlEscaped(),
                         palette::css(colour), value.toHtmlEscaped()));
    return box;
}

} // namespace

// The constructor has already started the load when the presentation and context are set here.
// That order works because runThen() delivers through the event loop, so the handler cannot run
// before this function returns. The dialog deletes itself on closing, so the returned pointer must
// not be used after that.
ProductBatchHubDialog *ProductBatchHubDialog::show(QWidget *context, const Product &product, Options options)
{
    auto *dialog = new ProductBatchHubDialog(context ? context->window() : nullptr, product, std::move(options));
    dialog->_presentation = dialog_frame::presentationFor(dialog_frame::windowWidthOf(context), kDialogBreakpoint);
    dialog->setStyleSheet(dialog_frame::surfaceStyle(dialog->_dark, dialog->_presentation));
    dialog->_context = context;
    // Placed before open(), as a sheet changes the window flags, and again once the batches have
    // arrived and the real height is known.
    dialog->fit();
    dialog->open();
    return dialog;
}

// Builds the fixed frame: a header that stays in place and a scrolling body under it. Both are
// refilled later through their layouts, while the two host widgets live as long as the dialog.
// Without a store in the options the database one is used, so later code can rely on
// _options.store.
ProductBatchHubDialog::ProductBatchHubDialog(QWidget *parent, Product product, Options options)
    : QDialog(parent)
    , _product(std::move(product))
    , _options(std::move(options))
{
    setObjectName(QStringLiteral("productBatchHub"));
    setWindowTitle(QStringLiteral("Batches"));
    // With this attribute accept() and reject() also lead to deletion, which is why the button
    // handlers below copy members before they close the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    _dark = OverlayDialog::isDark(parent);
    if (!_options.store)
        _options.store = databaseInventoryStore();
    auto *layout = new QVBoxLayout(this);
    _header = new QWidget(this);
    _headerLayout = new QVBoxLayout(_header);
    _headerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_header);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    _body = new QVBoxLayout(inner);
    _body->setAlignment(Qt::AlignTop);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);
    // The header can be shown at once from the product passed in; the load then replaces it with
    // the stored state.
    buildHeader();
    showBody();
    load();
}

// The colours are written into style sheet strings when the parts are built, so a new theme does
// not reach them by itself. The surface, header and body are therefore built again from the
// members, without another read from the store.
void ProductBatchHubDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Header and cards were dressed for the theme they were built in.
    if (themeFlipped(event, _dark)) {
        setStyleSheet(dialog_frame::surfaceStyle(_dark, _presentation));
        buildHeader();
        showBody();
        inventory_style::showLaidOut(_headerLayout);
        inventory_style::showLaidOut(_body);
        // Left to a later turn so the rebuilt widgets are laid out before they are measured. With
        // `this` as context the call is dropped if the dialog goes first.
        QTimer::singleShot(0, this, &ProductBatchHubDialog::fit);
    }
}

// Empties the header and builds it again from _product. It runs at construction, after a theme
// change and after a successful load, so it must not rely on widgets of an earlier run.
void ProductBatchHubDialog::buildHeader()
{
    inventory_style::clearLayout(_headerLayout);
    const palette::Colours &c = palette::colours(_dark);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("📦"), _header));
    auto *name = dialog_frame::title(QString(), _header);
    name->setObjectName(QStringLiteral("hubProductName"));
    name->setText(name->fontMetrics().elidedText(_product.name, Qt::ElideRight, 360));
    row->addWidget(name);
    // Zero and negative stock both count as out of stock and turn the pill to the error colour.
    const bool inStock = _product.currentStock > 0;
    const QRgb pillColour = inStock ? palette::state::kSuccess : palette::state::kError;
    QColor tint = QColor::fromRgba(pillColour);
    tint.setAlpha(36);
    auto *pill
        = new QLabel(hubQuantity(_product.currentStock) + u' ' + _product.unit + QStringLiteral(" in stock"), _header);
    pill->setObjectName(QStringLiteral("hubStockPill"));
    pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 2px 8px; }")
                            .arg(palette::css(pillColour), palette::css(tint.rgba()))
                            .arg(palette::radius::kSmall));
    row->addWidget(pill);
    row->addStretch(1);
    auto *close = new QToolButton(_header);
    close->setObjectName(QStringLiteral("closeHubButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    _headerLayout->addLayout(row);
    // An absent barcode and an empty one are treated alike, and so is the category below.
    const QString barcode
        = _product.barcode && !_product.barcode->isEmpty() ? *_product.barcode : QStringLiteral("N/A");
    const QString category
        = _product.category && !_product.category->isEmpty() ? *_product.category : QStringLiteral("General");
    auto *details = new QLabel(QStringLiteral("Barcode: ") + barcode + QStringLiteral(" • Category: ") + category
            + QStringLiteral(" • GST: ") + QString::number(_product.taxRate, 'f', 0) + u'%',
        _header);
    details->setObjectName(QStringLiteral("hubDetails"));
    details->setStyleSheet(dialog_frame::ink(c.secondaryText));
    _headerLayout->addWidget(details);
}

// Reads batches, returns and product in one piece of work on a worker thread. That part captures
// the store and the id by value and no `this`, so it can finish even if the dialog is closed
// meanwhile. The handler touches the members, and runThen() skips it once the dialog is gone.
void ProductBatchHubDialog::load()
{
    _loading = true;
    std::shared_ptr<InventoryStore> store = _options.store;
    const QString id = _product.id;
    runThen(
        this,
        [store, id] {
            HubLoad loaded;
            // A failure has to become a value here. An exception leaving the work would pass over
            // the continuation in runThen(), the handler would not run, and the loading text would
            // stay.
            try {
                // Taken once, so the batches and the product are all read against the same moment.
                const QDateTime now = platform::clock().now();
                for (const JsonMap &row : store->getProductBatches(id))
                    loaded.batches << ProductBatch::fromMap(row, now);
                loaded.returns = store->getBatchReturnHistory(id);
                if (const auto row = store->getProductById(id))
                    loaded.product = Product::fromMap(*row, now);
                loaded.ok = true;
            } catch (const std::exception &) {
                loaded.ok = false;
            }
            return loaded;
        },
        [this](const HubLoad &loaded) {
            _loading = false;
            // After a failed read the batches, returns and product keep their earlier values; only
            // the loading state ends.
            if (loaded.ok) {
                _batches = loaded.batches;
                _returns = loaded.returns;
                if (loaded.product)
                    _product = *loaded.product;
                // The stored stock or name may differ from the product the caller passed, so the
                // header is built anew.
                buildHeader();
            }
            showBody();
            // Once the new parts are shown, so that the layout counts them.
            QTimer::singleShot(0, this, &ProductBatchHubDialog::fit);
        });
}

// Works out the height the content wants and leaves the limits to place(). The scroll area's own
// size hint is bounded and does not follow long content, so header and body are added up directly,
// with three spacings for the layout around them.
void ProductBatchHubDialog::fit()
{
    QWidget *inner = _body->parentWidget();
    inner->adjustSize();
    const int height = _header->sizeHint().height() + inner->sizeHint().height() + 3 * palette::spacing::kMedium;
    // The 100000 takes the fixed height limit out of play, which leaves the share of the window:
    // in a window 1000 high the hub grows to 880 at most, and longer lists scroll.
    dialog_frame::place(this, _context, _presentation, kWidth, 100000, 0.88, height);
}

// Selects and sums the records the same way as batchCard(), including the number of batches in the
// match, so it gives the figure the card shows.
double ProductBatchHubDialog::returnedQuantityFor(const QString &batchNumber) const
{
    return restock::returnedQuantity(restock::returnRecordsForBatch(_returns, batchNumber, int(_batches.size())));
}

// Replaces the whole body according to the state: the loading text alone, the actions with an
// empty notice, or the actions with one card per batch. It reads only members, so it can be called
// again whenever they or the theme change.
void ProductBatchHubDialog::showBody()
{
    inventory_style::clearLayout(_body);
    QWidget *host = _body->parentWidget();
    // Returning here also keeps the action buttons away until the load has ended, so they are not
    // pressed with the product still being read.
    if (_loading) {
        auto *spinner = new QLabel(QStringLiteral("Loading batches…"), host);
        spinner->setObjectName(QStringLiteral("hubSpinner"));
        spinner->setAlignment(Qt::AlignCenter);
        _body->addWidget(spinner);
        return;
    }
    auto *actions = new QWidget(host);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto *editMaster = new QPushButton(QStringLiteral("Edit Master Item Info"), actions);
    editMaster->setObjectName(QStringLiteral("editMasterButton"));
    auto *restockButton = new QPushButton(QStringLiteral("+ Add New Batch / Restock"), actions);
    restockButton->setObjectName(QStringLiteral("hubRestockButton"));
    dialog_frame::fill(restockButton, palette::state::kSuccessButton);
    actionRow->addWidget(editMaster, 1);
    actionRow->addWidget(restockButton, 1);
    // The next dialog opens over the hub's parent, as the hub itself will be closed. The guard
    // turns null if that window is destroyed before the queued call runs.
    QPointer<QWidget> context(parentWidget());
    connect(editMaster, &QPushButton::clicked, this, [this, context] {
        // The product and the callback are copied before reject(), which starts the deletion of
        // the dialog that owns them.
        const Product product = _product;
        auto edit = _options.editProduct;
        reject();
        if (edit)
            QTimer::singleShot(0, [context, product, edit] { edit(context, product); });
    });
    connect(restockButton, &QPushButton::clicked, this, [this, context] {
        const Product product = _product;
        auto restockOpener = _options.restock;
        // A plain pointer that is used after the hub has closed, so the bloc has to outlive the
        // queued call.
        ProductBloc *products = _options.products;
        auto store = _options.store;
        reject();
        // Waiting for the next turn lets the hub close first, so the two dialogs do not stack. An
        // opener from the options takes precedence; without one the quick restock dialog gets the
        // hub's own store and bloc.
        QTimer::singleShot(0, [context, product, restockOpener, products, store] {
            if (restockOpener)
                restockOpener(context, product);
            else
                QuickRestockDialog::show(context, product, products, {}, { store, {} });
        });
    });
    _body->addWidget(actions);

    auto *countRow = new QHBoxLayout;
    auto *count = dialog_frame::caption(
        QStringLiteral("BATCHES & CONSIGNMENTS (") + QString::number(_batches.size()) + u')', host, _dark);
    count->setObjectName(QStringLiteral("batchCount"));
    countRow->addWidget(count);
    countRow->addStretch(1);
    auto *hint = new QLabel(QStringLiteral("Click \"Edit Batch\" to change rates or expiry"), host);
    hint->setStyleSheet(
        QStringLiteral("QLabel { font-style: italic; font-size: %1px; }").arg(palette::font::kCaption - 1));
    countRow->addWidget(hint);
    // The two labels were created on the body's host; setLayout() moves them to this widget, so
    // they belong to the row and go with it when the body is cleared.
    auto *countHost = new QWidget(host);
    countHost->setLayout(countRow);
    _body->addWidget(countHost);

    // The action buttons above stay available in this state, since restocking is the way to get a
    // first batch.
    if (_batches.isEmpty()) {
        auto *empty
            = new QLabel(QStringLiteral("No batches recorded yet. Click \"+ Add New Batch\" to restock."), host);
        empty->setObjectName(QStringLiteral("noBatchesPanel"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(80);
        _body->addWidget(empty);
        return;
    }
    for (const ProductBatch &batch : _batches)
        _body->addWidget(batchCard(batch));
}

// Builds one batch's card: number and supplier, expiry, the rates, any supplier returns and the
// edit button. The return records are selected once and serve the border, the heading's total and
// the lines, so the three cannot disagree.
QWidget *ProductBatchHubDialog::batchCard(const ProductBatch &batch)
{
    QWidget *host = _body->parentWidget();
    const palette::Colours &c = palette::colours(_dark);
    const auto records = restock::returnRecordsForBatch(_returns, batch.batchNumber, int(_batches.size()));
    const double returned = restock::returnedQuantity(records);
    auto *card = new QFrame(host);
    card->setObjectName(QStringLiteral("batchCard"));
    // The first match wins. A batch with returns gets the rose border even if stock is left, one
    // with stock and no returns the success colour, and an empty one the ordinary border.
    QRgb border = c.cardBorder;
    if (returned > 0)
        border = palette::showcase::kRosePale;
    else if (batch.quantity > 0)
        border = palette::state::kSuccess;
    // Keeps the chosen colour readable as a property, without picking it out of the style sheet.
    card->setProperty("borderColour", palette::css(border));
    card->setStyleSheet(
        QStringLiteral("QFrame#batchCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(palette::css(c.card), palette::css(border))
            .arg(palette::radius::kCard));
    auto *layout = new QVBoxLayout(card);
    auto *top = new QHBoxLayout;
    auto *chip = new QLabel(u'#' + batch.batchNumber, card);
    chip->setObjectName(QStringLiteral("batchNumberChip"));
    chip->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 2px 8px; font-weight: %3; }")
            .arg(palette::css(c.chipFill))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold));
    top->addWidget(chip);
    // A missing name and one made of spaces both end up empty here and get no tag.
    const QString supplier = batch.supplierName.value_or(QString()).trimmed();
    if (!supplier.isEmpty()) {
        auto *tag = new QLabel(QStringLiteral("🏢 ") + supplier, card);
        tag->setObjectName(QStringLiteral("batchSupplierTag"));
        tag->setStyleSheet(dialog_frame::ink(palette::accent::kBlue));
        top->addWidget(tag);
    }
    top->addStretch(1);
    if (batch.expiryDate) {
        const QDateTime now = platform::clock().now();
        QRgb colour = c.secondaryText;
        QString tone = QStringLiteral("neutral");
        // Expired is tested first, so a batch for which both tests hold is shown as expired and
        // not as expiring soon. The tone property names the outcome beside the colour.
        if (batch.isExpired(now)) {
            colour = palette::state::kError;
            tone = QStringLiteral("expired");
        } else if (batch.isExpiringSoon(now)) {
            colour = palette::accent::kAmber;
            tone = QStringLiteral("soon");
        }
        auto *expiry
            = new QLabel(QStringLiteral("📅 Exp: ") + batch.expiryDate->toString(QStringLiteral("dd/MM/yyyy")), card);
        expiry->setObjectName(QStringLiteral("batchExpiryPill"));
        expiry->setProperty("tone", tone);
        expiry->setStyleSheet(dialog_frame::ink(colour));
        top->addWidget(expiry);
    }
    layout->addLayout(top);
    auto *grid = new QGridLayout;
    const QString &symbol = _options.currencySymbol;
    grid->addWidget(column(card, QStringLiteral("AVAILABLE STOCK"), hubQuantity(batch.quantity) + u' ' + _product.unit,
                        batch.quantity > 0 ? palette::state::kSuccess : palette::accent::kGrey, _dark,
                        QStringLiteral("availableStock")),
        0, 0);
    grid->addWidget(
        column(card, QStringLiteral("MRP"), hubPrice(symbol, batch.mrp), c.mainText, _dark, QStringLiteral("batchMrp")),
        0, 1);
    grid->addWidget(column(card, QStringLiteral("SELLING RATE"), hubPrice(symbol, batch.sellingPrice),
                        palette::accent::kBlue, _dark, QStringLiteral("batchSelling")),
        0, 2);
    // A member without the right to purchase rates sees the batch without its cost.
    const bool costShown = StaffSession::instance().allows(StaffSession::kViewPurchasePrice);
    // The session is asked each time a card is built, and without the right the column is not
    // created at all instead of being shown blank.
    if (costShown)
        grid->addWidget(column(card, QStringLiteral("PURCHASE RATE"), hubPrice(symbol, batch.purchasePrice), c.mainText,
                            _dark, QStringLiteral("batchPurchase")),
            0, 3);
    // Only columns that exist get a stretch, so three or four of them share the width equally. A
    // stretch on an unused fourth column would leave a gap at the right.
    for (int i = 0; i < (costShown ? 4 : 3); ++i)
        grid->setColumnStretch(i, 1);
    layout->addLayout(grid);
    if (returned > 0) {
        auto *box = new QFrame(card);
        box->setObjectName(QStringLiteral("returnBox"));
        box->setStyleSheet(dialog_frame::tintedPanel(QStringLiteral("returnBox"), palette::state::kError, 24));
        auto *boxLayout = new QVBoxLayout(box);
        auto *head = new QLabel(QStringLiteral("Supplier Return: ") + hubQuantity(returned) + u' ' + _product.unit
                + QStringLiteral(" returned to wholesaler (Debit Note)"),
            box);
        head->setObjectName(QStringLiteral("returnHeading"));
        head->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                                .arg(palette::css(palette::state::kErrorText))
                                .arg(palette::font::kBold));
        boxLayout->addWidget(head);
        for (const JsonMap &record : records) {
            const QString number = readString(record, "return_number").trimmed();
            const QString reason = readString(record, "reason").trimmed();
            // Whole quantities are written with one decimal; others take the general format, so
            // 2.5 stays "2.5" without trailing zeros.
            const double qty = readDouble(record, "returned_qty");
            // The plain decimal form, which always shows a decimal ("5.0").
            const QString qtyText = qty == std::floor(qty) ? QString::number(qty, 'f', 1) : QString::number(qty);
            auto *line
                = new QLabel(QStringLiteral("• Return #") + (number.isEmpty() ? QStringLiteral("Voucher") : number)
                        + QStringLiteral(": ") + qtyText + u' ' + _product.unit + QStringLiteral(" (")
                        + (reason.isEmpty() ? QStringLiteral("Returned to supplier") : reason) + u')',
                    box);
            line->setObjectName(QStringLiteral("returnLine"));
            boxLayout->addWidget(line);
        }
        layout->addWidget(box);
    }
    auto *editRow = new QHBoxLayout;
    editRow->addStretch(1);
    auto *edit = new QPushButton(QStringLiteral("Edit Batch (Full Form)"), card);
    edit->setObjectName(QStringLiteral("editBatchButton"));
    // The batch is captured by value because the parameter refers to an element of _batches, and a
    // finished load replaces that list.
    connect(edit, &QPushButton::clicked, this, [this, batch] { editBatch(batch); });
    editRow->addWidget(edit);
    layout->addLayout(editRow);
    return card;
}

// Closes the hub and opens the edit dialog over the hub's parent on the next turn. Product, store
// and bloc are copied first, and the queued call takes its own copy of the batch, whose original
// belongs to the closing hub's button.
void ProductBatchHubDialog::editBatch(const ProductBatch &batch)
{
    QPointer<QWidget> context(parentWidget());
    const Product product = _product;
    auto store = _options.store;
    ProductBloc *products = _options.products;
    reject();
    QTimer::singleShot(0, [context, product, batch, store, products] {
        // Runs after a successful save. The hub no longer exists then, so the bloc is asked
        // directly to reload the product list; without a bloc nothing is reloaded.
        BatchEditDialog::show(context, product, batch, store, [products] {
            if (products)
                products->add(LoadProducts {});
        });
    });
}

// The callback is stored before open(), so it is there for the first possible save. Focus goes to
// the MRP field once the dialog is open. The dialog deletes itself on closing.
BatchEditDialog *BatchEditDialog::show(QWidget *context, const Product &product, const ProductBatch &batch,
    std::shared_ptr<InventoryStore> store, std::function<void()> saved)
{
    auto *dialog = new BatchEditDialog(context ? context->window() : nullptr, product, batch, std::move(store));
    dialog->_saved = std::move(saved);
    dialog->open();
    dialog->_mrp->setFocus();
    return dialog;
}

// Fills the form from the batch copy it was given, not from a fresh read. _purchase is created
// only for members who may see purchase rates and must be tested for null wherever it is used. A
// null store falls back to the database one.
BatchEditDialog::BatchEditDialog(
    QWidget *parent, Product product, ProductBatch batch, std::shared_ptr<InventoryStore> store)
    : QDialog(parent)
    , _product(std::move(product))
    , _batch(std::move(batch))
    , _store(store ? std::move(store) : databaseInventoryStore())
{
    setObjectName(QStringLiteral("batchEditDialog"));
    setWindowTitle(QStringLiteral("Edit Batch #") + _batch.batchNumber);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialog_frame::title(QStringLiteral("Edit Batch #") + _batch.batchNumber, this));
    auto *note
        = new QLabel(_product.name + QStringLiteral(" · only this batch changes; the item stays as it is."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    const auto field = [this](const QString &name, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        return edit;
    };
    _mrp = field(QStringLiteral("batchMrpField"), restock::priceText(_batch.mrp));
    _selling = field(QStringLiteral("batchSellingField"), restock::priceText(_batch.sellingPrice));
    // Without the right to purchase rates the cost is not shown, and the save keeps it.
    if (StaffSession::instance().allows(StaffSession::kViewPurchasePrice))
        _purchase = field(QStringLiteral("batchPurchaseField"), restock::priceText(_batch.purchasePrice));
    _expiry = field(QStringLiteral("batchExpiryField"),
        _batch.expiryDate ? _batch.expiryDate->toString(QStringLiteral("dd/MM/yyyy")) : QString());
    _expiry->setPlaceholderText(QStringLiteral("dd/mm/yyyy (blank: none)"));
    form->addRow(QStringLiteral("MRP"), _mrp);
    form->addRow(QStringLiteral("Selling rate"), _selling);
    if (_purchase)
        form->addRow(QStringLiteral("Purchase rate"), _purchase);
    form->addRow(QStringLiteral("Expiry"), _expiry);
    layout->addLayout(form);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("batchEditError"));
    _error->setStyleSheet(dialog_frame::ink(palette::state::kError));
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a QDialog are auto-default, so Cancel could otherwise take the Enter key
    // when it has the focus. Save is the default button, and Enter in a field presses it.
    cancel->setAutoDefault(false);
    _saveButton = new QPushButton(QStringLiteral("Save Batch"), this);
    _saveButton->setObjectName(QStringLiteral("saveBatchButton"));
    _saveButton->setDefault(true);
    dialog_frame::fill(_saveButton, palette::state::kSuccessButton);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(_saveButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_saveButton, &QPushButton::clicked, this, &BatchEditDialog::save);
    resize(420, sizeHint().height());
}

// Checks the fields, writes them on a worker thread and closes only on success. The values are
// read from the widgets before the work starts, because widgets may not be touched from the
// worker.
void BatchEditDialog::save()
{
    // _saving is set when a write starts and cleared when its result arrives, so a second call in
    // between does not start another one.
    if (_saving)
        return;
    // Reads one rate. A blank field gives no value and is not an error, "0" is accepted, and "abc"
    // or "-5" sets ok to false. The flag is only ever cleared here, so one bad field is enough to
    // stop the save whatever the later ones hold.
    const auto rate = [](QLineEdit *edit, bool &ok) -> std::optional<double> {
        if (edit->text().trimmed().isEmpty())
            return std::nullopt;
        const auto value = restock::readNumber(edit->text());
        if (!value || *value < 0)
            ok = false;
        return value;
    };
    bool ok = true;
    const auto mrp = rate(_mrp, ok);
    const auto selling = rate(_selling, ok);
    // A hidden purchase field gives no value, the same as a blank one, so the store is not handed
    // a cost that the member could not see.
    const auto purchase = _purchase ? rate(_purchase, ok) : std::nullopt;
    std::optional<QDateTime> expiry;
    // A blank expiry is allowed and passes on no date; text that cannot be read as a date counts
    // as an error like a bad rate.
    if (!_expiry->text().trimmed().isEmpty()) {
        expiry = ProductBatch::parseDateSafe(_expiry->text().trimmed());
        if (!expiry)
            ok = false;
    }
    // Nothing has been written or disabled yet, so the user can correct the entry and save again.
    if (!ok) {
        _error->setText(QStringLiteral("Enter rates as numbers of 0 or more and the expiry as dd/mm/yyyy."));
        _error->show();
        return;
    }
    _saving = true;
    _saveButton->setEnabled(false);
    _error->hide();
    // Copies for the worker, which must not reach into the dialog: it may be closed and deleted
    // while the write is still running, and the write then finishes without it.
    auto store = _store;
    const QString id = _batch.id;
    runThen(
        this,
        [store, id, mrp, selling, purchase, expiry]() -> QString {
            // The outcome travels back as a string, empty for success. Catching here matters,
            // since an escaping exception would keep the handler from running and leave the save
            // button disabled.
            try {
                store->updateProductBatch(id, mrp, selling, purchase, expiry);
                return {};
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
        },
        [this](const QString &error) {
            // Both outcomes end the saving state. After a failure the dialog stays open with the
            // entries intact, ready for another try.
            _saving = false;
            _saveButton->setEnabled(true);
            if (!error.isEmpty()) {
                _error->setText(QStringLiteral("Failed to update batch: ") + error);
                _error->show();
                return;
            }
            // The parent and the text are taken before accept(), while the dialog's members can
            // still be relied on.
            QWidget *over = parentWidget();
            const QString text = QStringLiteral("Batch #") + _batch.batchNumber + QStringLiteral(" updated.");
            if (_saved)
                _saved();
            // The callback has run by now, so the caller's refresh is already requested when the
            // dialog closes. The message goes over the parent window because the dialog itself is
            // disappearing, and is left out when there is no parent.
            accept();
            if (over)
                FloatingMessage::show(over, { text, message_colours::success, QStringLiteral("✓"), 4000, {}, {} });
        });
}

} // namespace tarvello
