// The quick restock dialog.
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"

#include "core/models/product_batch.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/inventory/data/inventory_store.h"
#include "features/inventory/domain/restock_rules.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include <QtCore/QPointer>
#include <QtCore/QStringListModel>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

using restock::quantityText;

// Carries the result of the background read in loadBatches() back to the dialog in one value, so
// the work step returns data and touches no widget.
struct LoadedBatches
{
    // Stays false unless both the batches and the contacts were read. The receiving step tests it
    // before replacing what the dialog already holds.
    bool ok = false;
    QList<ProductBatch> batches;
    std::vector<JsonMap> contacts;
};

// The date picker used when Options brings none. It opens without blocking and answers through
// `picked`, which is tied to the accepted signal only: on Cancel or Escape nothing is called, and
// the caller keeps the date it had.
void defaultPickDate(QWidget *parent, QDate initial, QDate first, QDate last, std::function<void(QDate)> picked)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("expiryPicker"));
    dialog->setWindowTitle(QStringLiteral("Select Batch Expiry Date"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Select Batch Expiry Date"), dialog));
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("expiryCalendar"));
    // The range goes in before the selection, so the initial date is applied against the limits
    // that count. With today as `first`, a past day cannot be chosen.
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(initial);
    layout->addWidget(calendar);
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    auto *set = new QPushButton(QStringLiteral("SET EXPIRY"), dialog);
    set->setObjectName(QStringLiteral("setExpiryButton"));
    set->setDefault(true);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(set);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(set, &QPushButton::clicked, dialog, &QDialog::accept);
    // Activating a day (a double click or Enter in the calendar) counts as pressing SET EXPIRY, so
    // both routes end in the same accepted handler.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::accepted, dialog, [calendar, picked] { picked(calendar->selectedDate()); });
    dialog->open();
    calendar->setFocus();
}

// Makes a plain line edit for an amount. The input method hint only steers on-screen keyboards; it
// does not stop letters from being typed or pasted, which is why submit() still has to check the
// text.
QLineEdit *numberField(QWidget *parent, const QString &name, const QString &hint)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Makes an error line that starts hidden and takes no room until a check fails. submit() fills and
// shows it; editing the quantity or batch number hides the matching line again.
QLabel *errorLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(dialog_frame::ink(palette::state::kError));
    label->hide();
    return label;
}

} // namespace

// Builds the dialog, sizes it for the window of `context` and opens it without blocking. The
// outcome arrives through `done`, not through the return value: true after a successful restock,
// an empty optional when the dialog closes in another way. The returned pointer is not the
// caller's to delete, and it dangles once the dialog has closed.
QuickRestockDialog *QuickRestockDialog::show(QWidget *context, const Product &product, ProductBloc *products,
    std::function<void(std::optional<bool>)> done, Options options)
{
    auto *dialog = new QuickRestockDialog(context ? context->window() : nullptr, product, products, std::move(options));
    // Set before open(), so that no close can come before the callback is in place.
    dialog->_done = std::move(done);
    // The presentation has to be known before the next calls, since both the surface style and the
    // placement are derived from it.
    dialog->_presentation = dialog_frame::presentationFor(dialog_frame::windowWidthOf(context), kDialogBreakpoint);
    dialog->setStyleSheet(dialog_frame::surfaceStyle(dialog->_dark, dialog->_presentation));
    // The body sits in a scroll area, so its own size is settled first and its height is then
    // passed on explicitly; the dialog's own hint would not reflect the full content.
    dialog->_bodyWidget->adjustSize();
    dialog_frame::place(dialog, context, dialog->_presentation, kMaxWidth, kMaxHeight, 0.9,
        dialog->_bodyWidget->sizeHint().height() + 4);
    dialog->open();
    // The preset quantity is selected as a whole, so the first digit typed replaces it: typing 7
    // gives 7, not 107.
    dialog->_quantity->setFocus();
    dialog->_quantity->selectAll();
    return dialog;
}

// The steps depend on their order. Theme and default options come first because build() and
// loadBatches() read them; build() must precede generateBatchNumber(), which writes into a field
// that build() creates; loading comes last, as its result goes into those widgets.
QuickRestockDialog::QuickRestockDialog(QWidget *parent, Product product, ProductBloc *products, Options options)
    : QDialog(parent)
    , _product(std::move(product))
    , _products(products)
    , _options(std::move(options))
{
    setObjectName(QStringLiteral("quickRestockDialog"));
    setWindowTitle(QStringLiteral("Quick Restock"));
    setAttribute(Qt::WA_DeleteOnClose);
    _dark = OverlayDialog::isDark(parent);
    // An absent store is replaced here once, so that loadBatches() can use the pointer without a
    // check.
    if (!_options.store)
        _options.store = databaseInventoryStore();
    if (!_options.pickDate)
        _options.pickDate = defaultPickDate;
    build();
    // This first number is made while no batches are known yet. loadBatches() compares it with the
    // stored ones once they arrive and makes another if it is taken.
    generateBatchNumber();
    loadBatches();
    // Covers each way of closing that did not go through finishWith() already, such as Cancel, the
    // ✕ button or Escape. After a successful restock _finished is set by then, so the caller is
    // not told a second, empty result.
    connect(this, &QDialog::finished, this, [this](int) {
        if (!_finished)
            finishWith(std::nullopt);
    });
}

QuickRestockDialog::~QuickRestockDialog() = default;

// Creates the widgets from top to bottom and wires them up. Values from the product are read here
// once; later changes come only from refresh(), for quantity and projection, and from
// showBatches(), for the batch panel.
void QuickRestockDialog::build()
{
    const palette::Colours &c = palette::colours(_dark);
    // Decided once from the product as it was handed in. The icon and the stock pill share it, and
    // it does not follow what is typed in the quantity field.
    const bool low = restock::isLowStock(_product);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    // Kept because show() measures this widget to find the height the whole content wants.
    _bodyWidget = body;
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kSmall);

    auto *handle = new QFrame(body);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(
        QStringLiteral("QFrame#dragHandle { background: %1; border-radius: 2px; }").arg(palette::css(c.outline)));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    // Header.
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(low ? QStringLiteral("⚠") : QStringLiteral("⊞"), body);
    icon->setObjectName(QStringLiteral("restockStatusIcon"));
    icon->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 22px; }")
                            .arg(palette::css(low ? palette::accent::kAmber : palette::state::kSuccess)));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *name = dialog_frame::title(QString(), body);
    name->setObjectName(QStringLiteral("restockProductName"));
    // The text is set only after the label exists, because it is shortened with that label's own
    // font metrics. A name wider than 300 pixels ends in an ellipsis, so a long name cannot push
    // the unit badge and the close button aside.
    name->setText(name->fontMetrics().elidedText(_product.name, Qt::ElideRight, 300));
    nameRow->addWidget(name);
    auto *unit = new QLabel(_product.unit.toUpper(), body);
    unit->setObjectName(QStringLiteral("restockUnitBadge"));
    unit->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 1px 6px; "
                                       "font-size: %4px; }")
                            .arg(palette::css(c.chipFill), palette::css(c.secondaryText))
                            .arg(palette::radius::kSmall)
                            .arg(palette::font::kCaption - 1));
    nameRow->addWidget(unit);
    nameRow->addStretch(1);
    titles->addLayout(nameRow);
    auto *subtitle = new QLabel(QStringLiteral("Quick Inward & Multi-Batch Restock"), body);
    subtitle->setStyleSheet(dialog_frame::ink(c.secondaryText));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *close = new QToolButton(body);
    close->setObjectName(QStringLiteral("closeRestockButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    // Without focus on click, the field being edited keeps the cursor. The step, quick add and
    // regenerate buttons below follow the same rule.
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    // Current stock panel.
    auto *stockPanel = new QFrame(body);
    stockPanel->setObjectName(QStringLiteral("stockPanel"));
    stockPanel->setStyleSheet(dialog_frame::tintedPanel(QStringLiteral("stockPanel"), c.outline, 20));
    auto *stockLayout = new QVBoxLayout(stockPanel);
    auto *stockRow = new QHBoxLayout;
    stockRow->addWidget(dialog_frame::caption(QStringLiteral("CURRENT ON-HAND STOCK"), stockPanel, _dark));
    stockRow->addStretch(1);
    auto *stockPill = new QLabel(
        quantityText(_product.currentStock) + u' ' + _product.unit + QStringLiteral(" Available"), stockPanel);
    stockPill->setObjectName(QStringLiteral("stockPill"));
    const QRgb pillColour = low ? palette::state::kError : palette::state::kSuccess;
    QColor pillTint = QColor::fromRgba(pillColour);
    pillTint.setAlpha(36);
    stockPill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 2px "
                                            "8px; font-weight: %4; }")
                                 .arg(palette::css(pillColour), palette::css(pillTint.rgba()))
                                 .arg(palette::radius::kSmall)
                                 .arg(palette::font::kBold));
    stockRow->addWidget(stockPill);
    stockLayout->addLayout(stockRow);
    _progress = new QProgressBar(stockPanel);
    _progress->setObjectName(QStringLiteral("batchProgress"));
    // A range of 0 to 0 makes Qt show a busy indicator without a percentage. loadBatches() hides
    // it when the read has ended, whether it succeeded or not.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(3);
    _progress->setTextVisible(false);
    stockLayout->addWidget(_progress);
    // An empty slot that showBatches() clears and fills. Its widgets are parented to the stock
    // panel, reached there through the progress bar's parent.
    _batchArea = new QVBoxLayout;
    stockLayout->addLayout(_batchArea);
    layout->addWidget(stockPanel);

    // Supplier.
    layout->addWidget(dialog_frame::caption(QStringLiteral("WHOLESALER / SUPPLIER (OPTIONAL)"), body, _dark));
    _supplier = new QLineEdit(body);
    _supplier->setObjectName(QStringLiteral("supplierField"));
    _supplier->setPlaceholderText(QStringLiteral("🏢  e.g. Sharma Traders, Gupta Distributors..."));
    // The model starts empty and is filled by loadBatches(). Until then the completer has nothing
    // to offer, and offerAllSuppliers() returns early.
    _suggestionModel = new QStringListModel(this);
    _completer = new QCompleter(_suggestionModel, this);
    _completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the name and, with the line above, in any letter case: typing "trad"
    // finds "Sharma Traders". The field still accepts names that are not in the list.
    _completer->setFilterMode(Qt::MatchContains);
    _completer->setCompletionMode(QCompleter::PopupCompletion);
    _supplier->setCompleter(_completer);
    // Installed here for the supplier field; the other fields get theirs at the end of build().
    // The filter opens the list on focus and on the Down key.
    _supplier->installEventFilter(this);
    // An empty field offers every supplier; a completer alone offers nothing until typed,
    // and closes its list when the text goes, after this signal: so offer them next.
    connect(_supplier, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            QTimer::singleShot(0, this, &QuickRestockDialog::offerAllSuppliers);
    });
    layout->addWidget(_supplier);

    // Quantity.
    layout->addWidget(dialog_frame::caption(QStringLiteral("1. RESTOCK QUANTITY *"), body, _dark));
    auto *qtyRow = new QHBoxLayout;
    _quantity = numberField(body, QStringLiteral("quantityField"), QStringLiteral("e.g. 20"));
    // Set before textChanged is connected, so this preset does not trigger refresh(). The explicit
    // refresh() at the end of build() brings the projection and the submit caption in line with
    // it.
    _quantity->setText(QStringLiteral("10"));
    _quantity->setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; font-weight: %2; }")
                                 .arg(palette::font::kTitle)
                                 .arg(palette::font::kBold));
    qtyRow->addWidget(_quantity, 1);
    qtyRow->addWidget(new QLabel(_product.unit, body));
    for (const double delta : { -5.0, 5.0 }) {
        auto *step = new QToolButton(body);
        step->setObjectName(delta < 0 ? QStringLiteral("decreaseFive") : QStringLiteral("addFive"));
        step->setText(delta < 0 ? QStringLiteral("−") : QStringLiteral("+"));
        step->setToolTip(delta < 0 ? QStringLiteral("Decrease 5") : QStringLiteral("Add 5"));
        step->setFocusPolicy(Qt::NoFocus);
        // Both step buttons and the quick add chips go through applyQuickQty(), the only
        // difference being the sign and size of the amount. `delta` is captured by value because
        // the loop variable is gone when the click comes.
        connect(step, &QToolButton::clicked, this, [this, delta] { applyQuickQty(delta); });
        qtyRow->addWidget(step);
    }
    layout->addLayout(qtyRow);
    _quantityError = errorLabel(body, QStringLiteral("quantityError"));
    layout->addWidget(_quantityError);
    auto *quickRow = new QHBoxLayout;
    quickRow->addWidget(new QLabel(QStringLiteral("Quick add: "), body));
    for (const int amount : { 5, 10, 20, 50, 100 }) {
        auto *chip = new QPushButton(QStringLiteral("+") + QString::number(amount), body);
        chip->setObjectName(QStringLiteral("quickAdd%1").arg(amount));
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setMaximumWidth(64);
        connect(chip, &QPushButton::clicked, this, [this, amount] { applyQuickQty(amount); });
        quickRow->addWidget(chip);
    }
    quickRow->addStretch(1);
    layout->addLayout(quickRow);

    // Batch number and expiry.
    auto *batchRow = new QHBoxLayout;
    auto *batchColumn = new QVBoxLayout;
    batchColumn->addWidget(dialog_frame::caption(QStringLiteral("2. NEW BATCH NO. *"), body, _dark));
    auto *batchField = new QHBoxLayout;
    _batchNumber = new QLineEdit(body);
    _batchNumber->setObjectName(QStringLiteral("batchNumberField"));
    _batchNumber->setPlaceholderText(QStringLiteral("e.g. 7894"));
    batchField->addWidget(_batchNumber, 1);
    auto *regenerate = new QToolButton(body);
    regenerate->setObjectName(QStringLiteral("generateBatchButton"));
    regenerate->setText(QStringLiteral("↻"));
    regenerate->setToolTip(QStringLiteral("Auto generate unique batch code"));
    regenerate->setFocusPolicy(Qt::NoFocus);
    // A click replaces whatever is in the field, a hand-typed number included.
    connect(regenerate, &QToolButton::clicked, this, &QuickRestockDialog::generateBatchNumber);
    batchField->addWidget(regenerate);
    batchColumn->addLayout(batchField);
    _batchError = errorLabel(body, QStringLiteral("batchError"));
    batchColumn->addWidget(_batchError);
    batchRow->addLayout(batchColumn, 3);
    auto *expiryColumn = new QVBoxLayout;
    expiryColumn->addWidget(dialog_frame::caption(QStringLiteral("EXPIRY DATE"), body, _dark));
    _expiryBox = new QPushButton(QStringLiteral("📅 Set Exp"), body);
    _expiryBox->setObjectName(QStringLiteral("expiryBox"));
    // Reachable with Tab, while a mouse click leaves the focus where it was. The arrow and Enter
    // route in eventFilter() does not pass through this button.
    _expiryBox->setFocusPolicy(Qt::TabFocus);
    connect(_expiryBox, &QPushButton::clicked, this, &QuickRestockDialog::pickExpiry);
    expiryColumn->addWidget(_expiryBox);
    expiryColumn->addStretch(1);
    batchRow->addLayout(expiryColumn, 2);
    layout->addLayout(batchRow);

    // Prices.
    auto *prices = new QGridLayout;
    const QString prefix = QStringLiteral("₹ ");
    _mrp = numberField(body, QStringLiteral("mrpField"), QStringLiteral("MRP"));
    _selling = numberField(body, QStringLiteral("sellingField"), QStringLiteral("Same as MRP"));
    _purchase = numberField(body, QStringLiteral("purchaseField"), QStringLiteral("Cost"));
    // The position in this list is also the grid column: caption in row 0, field in row 1.
    // Reordering the entries moves the fields on screen but does not change the key routes in
    // eventFilter().
    const QList<std::pair<QString, QLineEdit *>> priceFields { { QStringLiteral("MRP (₹)"), _mrp },
        { QStringLiteral("SELLING RATE (OPTIONAL)"), _selling }, { QStringLiteral("PURCHASE RATE (₹)"), _purchase } };
    // Without the right to purchase rates the cost is not shown: the batch takes the
    // item's cost as it stands.
    const bool costShown = StaffSession::instance().allows(StaffSession::kViewPurchasePrice);
    for (int i = 0; i < priceFields.size(); ++i) {
        // The field is hidden and left out of the grid, yet it still exists and is filled below.
        // send() reads its text as usual, which is how the item's cost reaches the request, and
        // eventFilter() sends the focus past it.
        if (priceFields[i].second == _purchase && !costShown) {
            _purchase->hide();
            continue;
        }
        prices->addWidget(dialog_frame::caption(priceFields[i].first, body, _dark), 0, i);
        auto *cell = new QHBoxLayout;
        cell->addWidget(new QLabel(prefix, body));
        cell->addWidget(priceFields[i].second, 1);
        prices->addLayout(cell, 1, i);
        prices->setColumnStretch(i, 1);
    }
    // A price of zero or less counts as not set: the field stays empty and shows its placeholder
    // instead of a 0. The selling rate is never prefilled, so an existing one does not appear
    // here.
    if (_product.mrp > 0)
        _mrp->setText(restock::priceText(_product.mrp));
    if (_product.purchasePrice > 0)
        _purchase->setText(restock::priceText(_product.purchasePrice));
    layout->addLayout(prices);
    _priceError = errorLabel(body, QStringLiteral("priceError"));
    layout->addWidget(_priceError);

    // Projection.
    auto *projection = new QFrame(body);
    projection->setObjectName(QStringLiteral("projectionPanel"));
    projection->setStyleSheet(dialog_frame::tintedPanel(QStringLiteral("projectionPanel"), palette::state::kSuccess));
    auto *projectionLayout = new QVBoxLayout(projection);
    _projection = new QLabel(projection);
    _projection->setObjectName(QStringLiteral("projectionLabel"));
    _projection->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                                   .arg(palette::css(palette::state::kSuccess))
                                   .arg(palette::font::kBold));
    _projectionNote = new QLabel(projection);
    _projectionNote->setObjectName(QStringLiteral("projectionNote"));
    projectionLayout->addWidget(_projection);
    projectionLayout->addWidget(_projectionNote);
    layout->addWidget(projection);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    _cancel = new QPushButton(QStringLiteral("Cancel"), body);
    _cancel->setObjectName(QStringLiteral("cancelRestockButton"));
    _cancel->setFocusPolicy(Qt::TabFocus);
    // Push buttons in a QDialog are auto-default, which lets Enter press them. Switching it off
    // for both leaves the Return key to eventFilter().
    _cancel->setAutoDefault(false);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    _submit = new QPushButton(body);
    _submit->setObjectName(QStringLiteral("submitRestockButton"));
    _submit->setAutoDefault(false);
    dialog_frame::fill(_submit, palette::state::kSuccessButton);
    connect(_submit, &QPushButton::clicked, this, &QuickRestockDialog::submit);
    buttons->addWidget(_cancel, 1);
    buttons->addWidget(_submit, 2);
    layout->addLayout(buttons);

    // These widgets share one filter that moves the focus between them. A field added to this list
    // also needs its own branch in eventFilter(), or its keys just pass through.
    for (QWidget *w :
        { static_cast<QWidget *>(_quantity), static_cast<QWidget *>(_batchNumber), static_cast<QWidget *>(_mrp),
            static_cast<QWidget *>(_selling), static_cast<QWidget *>(_purchase), static_cast<QWidget *>(_submit) })
        w->installEventFilter(this);
    connect(_quantity, &QLineEdit::textChanged, this, &QuickRestockDialog::refresh);
    // Fires for typed text and for a generated number alike, so a new code clears the error too.
    connect(_batchNumber, &QLineEdit::textChanged, this, [this] { _batchError->hide(); });
    refresh();
    showBatches();
}

// Recomputes the projection and the submit caption from the quantity text. It runs on each change
// of that text, at the end of build() and after a failed write.
void QuickRestockDialog::refresh()
{
    // Text that does not read as a number counts as 0 here rather than as an error. With 12 in
    // stock, "10" projects 22, while an unreadable entry leaves the projection at 12; refusing it
    // is the job of submit().
    const double added = restock::readNumber(_quantity->text()).value_or(0.0);
    const double projected = _product.currentStock + added;
    _projection->setText(QStringLiteral("NEW TOTAL STOCK: ") + quantityText(projected) + u' ' + _product.unit);
    _projectionNote->setText(projected > restock::minimumStock(_product)
            ? QStringLiteral("🎉 Low stock alert will be automatically resolved!")
            : QStringLiteral("Stock will increase safely without overwriting old batch."));
    // While a write is running the button shows its waiting text, which must not be overwritten.
    // The doubled && is Qt's way to show a single &, as one alone would mark a shortcut letter.
    if (!_submitting)
        _submit->setText(QStringLiteral("✓ Inward && Restock (") + quantityText(added) + u' ' + _product.unit + u')');
    // Any change of the quantity withdraws the old complaint; the new value is judged at the next
    // submit.
    _quantityError->hide();
}

void QuickRestockDialog::applyQuickQty(double delta)
{
    // Only the text is changed. The projection, caption and error follow through the textChanged
    // connection to refresh().
    _quantity->setText(quantityText(restock::applyQuickQty(_quantity->text(), delta)));
}

// Puts a fresh number in the field, made from the current time and the keys of the batches known
// so far. Before loading has finished _batches is empty, hence the second look in loadBatches().
void QuickRestockDialog::generateBatchNumber()
{
    _batchNumber->setText(restock::smartBatchNumber(platform::clock().now(), restock::batchKeys(_batches)));
}

// Asks for the expiry through the picker in Options, which may answer at any later time or not at
// all.
void QuickRestockDialog::pickExpiry()
{
    const QDate today = platform::clock().now().date();
    QPointer<QuickRestockDialog> self(this);
    // Starts at the date chosen earlier, or a year (365 days) ahead when there is none, and limits
    // the choice to today through 3650 days on. The guarded pointer is needed because the picker's
    // answer can arrive after this dialog has been deleted.
    _options.pickDate(this, _expiry.value_or(today.addDays(365)), today, today.addDays(3650), [self](QDate date) {
        if (!self || !date.isValid())
            return;
        // The full date is kept for the request, while the button shows month and year only: 15
        // March 2027 appears as 03/27.
        self->_expiry = date;
        self->_expiryBox->setText(QStringLiteral("📅 ") + date.toString(QStringLiteral("MM/yy")));
        self->_expiryBox->setStyleSheet(QStringLiteral("QPushButton { font-weight: %1; }").arg(palette::font::kBold));
    });
}

// Reads batches and contacts in a work step and applies them in a second step. The work step
// captures copies of the store pointer and the product id and uses no member of the dialog; the
// shared pointer keeps the store alive while it runs.
void QuickRestockDialog::loadBatches()
{
    _loading = true;
    std::shared_ptr<InventoryStore> store = _options.store;
    const QString id = _product.id;
    runThen(
        this,
        [store, id] {
            LoadedBatches loaded;
            try {
                // Taken once, so that all rows are converted against the same moment.
                const QDateTime now = platform::clock().now();
                for (const JsonMap &row : store->getProductBatches(id))
                    loaded.batches << ProductBatch::fromMap(row, now);
                loaded.contacts = store->getContacts();
                // Reached only when neither read threw, so `ok` vouches for both lists together.
                loaded.ok = true;
            } catch (const std::exception &) {
                // Drops rows that were already converted before the exception. The receiver gets
                // either everything or nothing, never half a list.
                loaded = {};
            }
            return loaded;
        },
        [this](const LoadedBatches &loaded) {
            // Must be cleared before showBatches() below, which draws nothing while loading is
            // marked.
            _loading = false;
            _progress->hide();
            if (loaded.ok) {
                // Assigned first, because the suggestions, the supplier prefill and the number
                // check all read _batches. Only a number starting with "B-" is replaced in that
                // check: a hand-typed 7894 that exists stays, and submit() asks about topping it
                // up.
                _batches = loaded.batches;
                _suggestions = restock::supplierSuggestions(loaded.contacts, _batches);
                _suggestionModel->setStringList(_suggestions);
                // Loading can end after the user began typing, so a supplier already entered is
                // left alone. setText() does not emit textEdited, so the prefill does not open the
                // supplier list.
                if (_supplier->text().isEmpty()) {
                    if (auto prefill = restock::supplierPrefill(_batches))
                        _supplier->setText(*prefill);
                }
                // A generated number that an existing batch already has is made anew.
                if (restock::existingBatch(_batches, _batchNumber->text())
                    && _batchNumber->text().startsWith(QLatin1String("B-")))
                    generateBatchNumber();
            }
            // Runs after a failed read as well; with no batches to show, the panel then falls back
            // to the product's own batch line.
            showBatches();
        });
}

// Rebuilds the batch part of the stock panel from _batches: nothing while loading, one line for
// the product itself when the list is empty, otherwise a grid of chips and a note.
void QuickRestockDialog::showBatches()
{
    // takeAt() hands the layout item to the caller, so it is deleted here. A layout does not own
    // its widgets; one placed directly in the area is removed through deleteLater(), which is also
    // fine if it still has events pending.
    while (QLayoutItem *item = _batchArea->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (_loading)
        return;
    // The progress bar is only hidden after loading, not deleted, so its parent, the stock panel,
    // can still be found through it.
    QWidget *host = _progress->parentWidget();
    if (_batches.isEmpty()) {
        // A missing number and one made of blanks are treated alike and shown as DEFAULT. The
        // stock has one fixed decimal here, so 12 with the unit pcs reads "Primary Batch: #DEFAULT
        // (12.0 pcs)".
        QString own = _product.batchNumber.value_or(QString()).trimmed();
        if (own.isEmpty())
            own = QStringLiteral("DEFAULT");
        auto *primary = new QLabel(QStringLiteral("Primary Batch: #") + own + QStringLiteral(" (")
                + QString::number(_product.currentStock, 'f', 1) + u' ' + _product.unit + u')',
            host);
        primary->setObjectName(QStringLiteral("primaryBatchLabel"));
        _batchArea->addWidget(primary);
        return;
    }
    auto *grid = new QGridLayout;
    int index = 0;
    for (const ProductBatch &batch : _batches) {
        QString text
            = u'#' + batch.batchNumber + QStringLiteral(": ") + quantityText(batch.quantity) + u' ' + _product.unit;
        if (batch.expiryDate)
            text += QStringLiteral(" (Exp: ") + batch.expiryDate->toString(QStringLiteral("MM/yy")) + u')';
        const QString supplier = batch.supplierName.value_or(QString()).trimmed();
        if (!supplier.isEmpty())
            text += QStringLiteral("  · ") + supplier;
        // A batch at or below zero stays in the list, but in grey and with another icon, so
        // used-up batches remain visible as history.
        const bool empty = batch.quantity <= 0;
        auto *chip = new QLabel((empty ? QStringLiteral("🗄 ") : QStringLiteral("📦 ")) + text, host);
        chip->setObjectName(QStringLiteral("batchChip"));
        const QRgb colour = empty ? palette::accent::kGrey : palette::accent::kAmber;
        QColor tint = QColor::fromRgba(colour);
        tint.setAlpha(30);
        chip->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 2px 6px; }")
                .arg(palette::css(colour), palette::css(tint.rgba()))
                .arg(palette::radius::kSmall));
        // Two chips per row, filled from left to right: the fifth batch has index 4 and lands in
        // row 2, column 0, counted from zero.
        grid->addWidget(chip, index / 2, index % 2);
        ++index;
    }
    _batchArea->addLayout(grid);
    auto *note
        = new QLabel(QStringLiteral("💡 Old batches are securely kept in history. They will NOT be overwritten."), host);
    note->setObjectName(QStringLiteral("batchesNote"));
    note->setStyleSheet(QStringLiteral("QLabel { font-style: italic; }"));
    note->setWordWrap(true);
    _batchArea->addWidget(note);
}

// Checks the input in the order quantity, batch number, prices, and stops at the first failure
// with the focus in that field. It then asks before adding to a batch that exists, and only after
// that reaches send().
void QuickRestockDialog::submit()
{
    // Both the button's click and the key handling in eventFilter() lead here; a call during a
    // running write is ignored, so the stock is not added twice.
    if (_submitting)
        return;
    const std::optional<double> quantity = restock::readNumber(_quantity->text());
    // Unreadable text gives an empty optional, and that fails in the same way as 0 or a negative
    // amount.
    const bool quantityOk = quantity && *quantity > 0;
    const bool batchOk = !_batchNumber->text().trimmed().isEmpty();
    _quantityError->setText(QStringLiteral("Enter quantity > 0"));
    // Both marks are set before either return, so with two bad fields both show their error, while
    // the floating message and the focus go to the quantity first.
    _quantityError->setVisible(!quantityOk);
    _batchError->setText(QStringLiteral("Enter batch no"));
    _batchError->setVisible(!batchOk);
    if (!quantityOk) {
        FloatingMessage::show(this,
            { QStringLiteral("Please enter a valid quantity greater than 0"), message_colours::error, {}, 4000, {},
                {} });
        _quantity->setFocus();
        return;
    }
    if (!batchOk) {
        FloatingMessage::show(
            this, { QStringLiteral("Please specify a batch number"), message_colours::error, {}, 4000, {}, {} });
        _batchNumber->setFocus();
        return;
    }
    // A price that does not read as an amount is refused, never saved as no price.
    _priceError->hide();
    for (const auto &[name, field] :
        { std::pair { QStringLiteral("MRP"), _mrp }, std::pair { QStringLiteral("Selling rate"), _selling },
            std::pair { QStringLiteral("Purchase rate"), _purchase } }) {
        // An empty result means the text is acceptable. Otherwise the name is put in front of the
        // reason, as all three price fields share one error line.
        const QString error = restock::priceError(field->text());
        if (error.isEmpty())
            continue;
        _priceError->setText(name + QStringLiteral(": ") + error);
        _priceError->show();
        field->setFocus();
        field->selectAll();
        return;
    }
    // The number matches a loaded batch, so this restock would raise its quantity instead of
    // starting a new one. The question makes that a deliberate choice and names the amount already
    // held.
    if (const auto existing = restock::existingBatch(_batches, _batchNumber->text())) {
        auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Top Up Existing Batch?"),
            QStringLiteral("Batch #") + existing->batchNumber + QStringLiteral(" already holds ")
                + quantityText(existing->quantity) + u' ' + _product.unit
                + QStringLiteral(". The new stock will be added to that batch."),
            QMessageBox::NoButton, this);
        box->setObjectName(QStringLiteral("topUpConfirm"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        QPushButton *yes = box->addButton(QStringLiteral("Add to Batch"), QMessageBox::AcceptRole);
        yes->setObjectName(QStringLiteral("topUpYes"));
        box->addButton(QStringLiteral("Change Batch No."), QMessageBox::RejectRole);
        box->setDefaultButton(yes);
        QPointer<QuickRestockDialog> self(this);
        // With custom buttons the int passed by finished() does not identify the choice, so the
        // clicked button is compared instead. Any outcome other than "Add to Batch", Escape
        // included, sends nothing and returns to the batch number.
        connect(box, &QMessageBox::finished, this, [self, box, yes](int) {
            if (!self)
                return;
            if (box->clickedButton() == yes)
                self->send();
            else
                self->_batchNumber->setFocus();
        });
        // open() does not block, so submit() ends here and the handler above carries on from the
        // answer.
        box->open();
        return;
    }
    send();
}

// Switches the dialog between input and waiting. The flag is set first because refresh() reads it:
// with the old value still in place, the caption would stay on the waiting text after a failure.
void QuickRestockDialog::setSubmitting(bool submitting)
{
    _submitting = submitting;
    _cancel->setEnabled(!submitting);
    _submit->setEnabled(!submitting);
    if (submitting)
        _submit->setText(QStringLiteral("⏳ Inwarding..."));
    else
        refresh();
}

// Writes the restock through the bloc. It reads the fields again but does not repeat the checks,
// so it should be reached only by way of submit().
void QuickRestockDialog::send()
{
    // The values are matched by position: quantity, batch number, supplier, expiry, MRP, selling,
    // purchase. Nearly all are plain strings, so two swapped entries would still compile and put a
    // value in the wrong place.
    restock::RestockInput input { _quantity->text(), _batchNumber->text(), _supplier->text(), _expiry, _mrp->text(),
        _selling->text(), _purchase->text() };
    const RestockRequest request = restock::buildRequest(_product, input);
    // Tested before the waiting state begins, so the dialog stays usable with its input intact.
    if (!_products) {
        FloatingMessage::show(this,
            { QStringLiteral("Failed to restock: the product store is not available"), message_colours::error, {}, 4000,
                {}, {} });
        return;
    }
    setSubmitting(true);
    QPointer<QuickRestockDialog> self(this);
    // The success message needs a widget that outlives this dialog, so it is shown over the parent
    // window, itself guarded in case it closes first.
    QPointer<QWidget> over(parentWidget());
    // Composed now, while the product and the request are at hand, and handed to the callback as a
    // copy. For 10 pcs of Rice it reads: Restocked +10 pcs of "Rice"! Batch #7894 added.
    const QString confirmation = QStringLiteral("Restocked +") + quantityText(request.quantity) + u' ' + _product.unit
        + QStringLiteral(" of \"") + _product.name + QStringLiteral("\"! Batch #") + request.batchNumber
        + QStringLiteral(" added.");
    _products->add(RestockProductBatchEvent {
        request, [self, over, confirmation](const QString &error) {
            if (!self)
                return;
            // An empty error string means success. On failure the buttons come back and the dialog
            // stays open with all its input, so the user can try again.
            if (!error.isEmpty()) {
                self->setSubmitting(false);
                FloatingMessage::show(
                    self, { QStringLiteral("Failed to restock: ") + error, message_colours::error, {}, 4000, {}, {} });
                return;
            }
            QWidget *anchor = over ? over.data() : nullptr;
            // Has to come before accept(). That call emits finished(), whose handler would
            // otherwise report an empty result to the caller instead of true.
            self->finishWith(true);
            self->accept();
            if (anchor)
                FloatingMessage::show(
                    anchor, { confirmation, message_colours::success, QStringLiteral("✓"), 4000, {}, {} });
        } });
}

// Reports the outcome at most once, however the dialog ends. The flag is set before the callback
// runs, so a callback that closes the dialog does not cause a second report.
void QuickRestockDialog::finishWith(std::optional<bool> result)
{
    if (_finished)
        return;
    _finished = true;
    if (_done)
        _done(result);
}

// Opens the full supplier list under an empty field. It is often called through a zero timer, so
// it checks the text again: something may have been typed or prefilled in between.
void QuickRestockDialog::offerAllSuppliers()
{
    if (_suggestions.isEmpty() || !_supplier->text().isEmpty())
        return;
    // An empty prefix matches each entry, which also clears the filter left by earlier typing.
    _completer->setCompletionPrefix(QString());
    _completer->complete();
}

// Opens the supplier list and gives the form its keyboard route. Returning true consumes a key, so
// the widget itself does not see it; what is not mapped goes on to QDialog and then to the widget.
bool QuickRestockDialog::eventFilter(QObject *watched, QEvent *event)
{
    // When the user moves into the field (not when the list itself hands the focus back),
    // after the field has taken it, or its own focus handling closes the list again.
    if (watched == _supplier && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
            || reason == Qt::ShortcutFocusReason)
            QTimer::singleShot(0, this, &QuickRestockDialog::offerAllSuppliers);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int k = key->key();
    // Only for an empty field with the list closed. In other cases Down keeps its usual meaning
    // for the completer.
    if (watched == _supplier && k == Qt::Key_Down && _supplier->text().isEmpty() && !_completer->popup()->isVisible()) {
        offerAllSuppliers();
        return true;
    }
    const bool enter = k == Qt::Key_Return;
    // The branches below only choose a target; the move itself happens once at the end. With
    // Return the route is quantity, batch number, MRP, purchase rate, submit. The selling rate is
    // optional and therefore off that route: it is reached with Right from the MRP or Left from
    // the purchase rate.
    QWidget *target = nullptr;
    bool doSubmit = false;
    if (watched == _quantity) {
        if (k == Qt::Key_Down || enter)
            target = _batchNumber;
    } else if (watched == _batchNumber) {
        if (k == Qt::Key_Up)
            target = _quantity;
        else if (k == Qt::Key_Down || enter)
            target = _mrp;
    } else if (watched == _mrp) {
        if (k == Qt::Key_Up)
            target = _batchNumber;
        else if (k == Qt::Key_Right)
            target = _selling;
        else if (k == Qt::Key_Down || enter)
            target = _purchase;
    } else if (watched == _selling) {
        if (k == Qt::Key_Left)
            target = _mrp;
        else if (k == Qt::Key_Right || enter)
            target = _purchase;
        else if (k == Qt::Key_Down)
            target = _submit;
    } else if (watched == _purchase) {
        if (k == Qt::Key_Left)
            target = _selling;
        else if (k == Qt::Key_Down || enter)
            target = _submit;
    } else if (watched == _submit) {
        if (k == Qt::Key_Up)
            target = _mrp;
        else if (enter || k == Qt::Key_Space)
            doSubmit = true;
    }
    // Applied after all branches, so each route to a hidden cost field ends at the button instead:
    // Return in the MRP then goes straight to submit.
    if (target == _purchase && _purchase->isHidden())
        target = _submit;
    if (target) {
        // With the Tab reason a QLineEdit selects its whole text, so the next entry replaces the
        // old value, just as after a real Tab.
        target->setFocus(Qt::TabFocusReason);
        return true;
    }
    // The key is consumed after submitting. Passed on, Space would also press the button and
    // trigger a second click when released.
    if (doSubmit) {
        submit();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Receives keys that the focused child left unhandled. QDialog would answer Enter by pressing its
// default button, so that key stops here; the rest keep their usual handling, and Escape still
// rejects the dialog.
void QuickRestockDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter never closes the dialog by itself; only the submit button submits.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tarvello
