// The item dialog: chooser, frame, mode cards and footer.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "core/net/async_task.h"
#include "core/presentation/item_editor/wholesale_tax_selection_dialog.h"
#include "core/presentation/scanner/barcode_scanner_sheet.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/tap_target.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/ai/ai_service.h"
#include "core/theme/palette.h"
#include "features/item_editor/presentation/bill_totals_editor.h"
#include "features/item_editor/presentation/discard_changes_dialog.h"
#include "features/item_editor/presentation/item_save_backend.h"
#include "features/item_editor/presentation/manual_item_form.h"
#include "features/item_editor/presentation/manual_item_saver.h"
#include "features/item_editor/presentation/smart_import_flow.h"
#include "features/item_editor/presentation/smart_import_view.h"

#include <QtCore/QLoggingCategory>

#include <stdexcept>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// The width in pixels where the wide layout starts. isWide holds the dialog's own width against
// it, contentSize the area offered to the dialog.
constexpr int kWideFrom = 720;

// The label is created without a parent; the layout it is added to hands it to the page, which
// then deletes it.
QLabel *textLabel(const QString &text, const QString &style, bool wrap = false)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(style);
    label->setWordWrap(wrap);
    return label;
}

QToolButton *iconButton(const QString &name, const QString &glyph, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tooltip);
    // The button's text is a bare glyph, so the tooltip also serves as the name that a screen
    // reader speaks.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumSize(32, 32);
    return button;
}

// The saved vendors offered as suggestions, loaded once per dialog; a failure offers none.
Async<void> loadSupplierContacts(AddItemDialog &dialog)
{
    // This copy lives in the coroutine's frame and keeps the backend alive while the load is
    // pending.
    std::shared_ptr<ItemSaveBackend> backend = dialog.backend();
    try {
        dialog.state().setSupplierContacts(co_await backend->loadContacts());
    } catch (const std::exception &error) {
        qDebug() << "Error loading suppliers for the item dialog:" << error.what();
    }
    // Reached after success and failure alike, so the form does not stay in its loading state.
    // suppliersRequested remains set, which means a failed load is not tried again by this dialog.
    dialog.state().isLoadingSuppliers = false;
    dialog.refreshForm();
}

// Fills the supplier section of an edited item from its latest purchase, where the user
// has typed nothing yet.
Async<void> loadLinkedSupplier(AddItemDialog &dialog, QString productId)
{
    std::shared_ptr<ItemSaveBackend> backend = dialog.backend();
    try {
        // productId is a by-value parameter, so the frame owns the text for as long as the query
        // runs. No row leaves the supplier section as it is.
        const std::optional<JsonMap> row = co_await backend->supplierForProduct(productId);
        if (row) {
            dialog.state().applyLinkedSupplier(*row);
            dialog.refreshForm();
        }
    } catch (const std::exception &error) {
        qDebug() << "Error loading linked supplier for edit:" << error.what();
    }
}

// Lets the user replace the computed purchase figures. busy points at the dialog's guard flag; it
// is raised after both input checks, so a refusal with a message leaves it down, and it is lowered
// as soon as the editor answers.
Async<void> editPurchaseSummary(AddItemDialog &dialog, bool *busy)
{
    AddItemDialogState &state = dialog.state();
    // The quantity is read once, so the check below and the amounts offered for editing rest on
    // the same number.
    const double quantity = state.stockQuantity();
    if (state.supplierNameController.trimmed().isEmpty()) {
        dialog.showError(QStringLiteral("Pehle supplier select ya enter karein."));
        co_return;
    }
    if (quantity <= 0) {
        dialog.showError(QStringLiteral("Pehle Initial Stock quantity enter karein."));
        co_return;
    }
    *busy = true;
    const std::optional<QMap<QString, double>> figures = co_await BillTotalsEditor::show(
        &dialog, state.purchaseAmounts(quantity).toMap(), QStringLiteral("Purchase Bill Totals"));
    *busy = false;
    // Without an answer the earlier override, if there is one, stays in force.
    if (!figures || !dialog.isVisible())
        co_return;
    state.setPurchaseSummaryOverride(*figures);
    dialog.refreshForm();
}

// A new in-house code into the barcode field, replacing what it held; one at a time.
Async<void> generateIntoField(AddItemDialog &dialog)
{
    AddItemDialogState &state = dialog.state();
    // Raised before the first wait, because generateBarcode tests this flag to turn away a second
    // request. The refresh lets the form take up the new state.
    state.isGeneratingBarcode = true;
    dialog.refreshForm();
    try {
        std::shared_ptr<ItemSaveBackend> backend = dialog.backend();
        // Thrown inside the try block so that an absent generator is reported in the same way as a
        // failing one: "Failed to generate barcode: no code generator".
        if (!backend || !backend->generateCode)
            throw std::runtime_error("no code generator");
        // Stays empty when no product list is loaded; the generator is then called without known
        // codes.
        QSet<QString> known;
        if (backend->loadedProducts)
            if (const std::optional<QList<Product>> loaded = backend->loadedProducts())
                known = codesInUse(*loaded);
        const QString code = co_await backend->generateCode(known);
        // A code that arrives after the dialog was closed is dropped.
        if (dialog.isVisible()) {
            state.barcodeController = code;
            dialog.refreshForm();
        }
    } catch (const std::exception &error) {
        dialog.showError(QStringLiteral("Failed to generate barcode: ") + QString::fromUtf8(error.what()));
    }
    // Runs on both paths. If it were skipped after a failure, generateBarcode would refuse further
    // requests.
    state.isGeneratingBarcode = false;
    if (dialog.isVisible())
        dialog.refreshForm();
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setProperty("role", QStringLiteral("hairline"));
    return line;
}

} // namespace

// The dialog owns itself: it is created here and deletes itself once it has finished, so the
// returned pointer must not be kept beyond that. onClosed runs for a saved and for an abandoned
// dialog, while the object still exists.
AddItemDialog *AddItemDialog::show(QWidget *context, Deps deps, AddItemMode initialMode,
    std::optional<Product> productToEdit, std::function<void()> onClosed)
{
    auto *dialog = new AddItemDialog(context, std::move(deps), initialMode, std::move(productToEdit));
    connect(dialog, &QDialog::finished, dialog, [dialog, onClosed = std::move(onClosed)](int) {
        if (onClosed)
            onClosed();
        // Deferred, because finished is emitted from inside the dialog's own methods, which still
        // have to return.
        dialog->deleteLater();
    });
    dialog->present();
    return dialog;
}

// Builds the state first, then the card that frames the pages, and then the first page. rebuild
// reads _state and adds to _rootLayout, so both have to exist before it is called.
AddItemDialog::AddItemDialog(QWidget *context, Deps deps, AddItemMode initialMode, std::optional<Product> productToEdit)
    : OverlayDialog(context)
    , _deps(std::move(deps))
    , _opener(context)
{
    setObjectName(QStringLiteral("addItemDialog"));
    // Read before productToEdit is moved into the state further down; afterwards the test would
    // say nothing about the product.
    setWindowTitle(productToEdit ? QStringLiteral("Edit Item") : QStringLiteral("Add Item"));
    // The store type is read once; an unreadable setting gives a grocery store.
    const SettingsState *settings = settingsState();
    const StoreAdaptiveConfig config
        = StoreAdaptiveConfig::fromType(settings ? settings->businessType : QStringLiteral("Retail & Grocery"));
    _state = std::make_unique<AddItemDialogState>(config, initialMode, std::move(productToEdit));

    const palette::Colours &c = palette::colours(isDark(context));
    _root = new QFrame;
    _root->setObjectName(QStringLiteral("addItemDialogCard"));
    // The selector names this one frame. A plain QFrame rule would also draw the border around
    // frames and labels inside the card, since QLabel is a QFrame.
    _root->setStyleSheet(
        QStringLiteral("QFrame#addItemDialogCard { background: %1; border: 1px solid %2;"
                       " border-radius: %3px; }")
            .arg(palette::css(c.formPanel), palette::css(c.cardBorder), QString::number(palette::radius::kCard + 4)));
    _rootLayout = new QVBoxLayout(_root);
    _rootLayout->setContentsMargins(0, 0, 0, 0);
    _rootLayout->setSpacing(0);
    setContent(_root);
    rebuild();
    // Started after the first page is built, because the answer is written into the state and then
    // shown by refreshing the form. The callback is optional and is tested like the backend
    // itself.
    if (_state->isEditing() && _deps.backend && _deps.backend->supplierForProduct)
        loadLinkedSupplier(*this, _state->productToEdit()->id);
}

AddItemDialog::~AddItemDialog() = default;

// Null when no settings were handed in; callers supply their own fallback for that. The result is
// fetched anew at each use instead of being stored, so a setting changed while the dialog is open
// is seen.
const SettingsState *AddItemDialog::settingsState() const
{
    return _deps.settings ? &_deps.settings->state() : nullptr;
}

bool AddItemDialog::isWide() const
{
    return width() >= kWideFrom;
}

// The chooser takes the height of its content up to 92 percent of the area; the other modes take a
// fixed share, whatever they contain. An area of 1000 by 700 gives the form 780 by 616, and one of
// 600 by 800 gives it 576 by 650.
QSize AddItemDialog::contentSize(QSize area) const
{
    const bool wide = area.width() >= kWideFrom;
    if (_state->currentMode == AddItemMode::select) {
        const int width = wide ? qMin(780, area.width() - 24) : area.width() - 24;
        // heightForWidth gives a value below zero when the layout has no height that depends on
        // the width; the size hint then stands in.
        const int wanted = _root->heightForWidth(width);
        const int height
            = qMin(wanted > 0 ? wanted : _root->sizeHint().height(), static_cast<int>(area.height() * 0.92));
        // In an area narrower than the margins the subtraction goes negative, so both sides stop
        // at 0.
        return QSize(qMax(0, width), qMax(0, height));
    }
    const int width = wide ? qMin(780, area.width() - 32) : area.width() - 24;
    return QSize(qMax(0, width), qMax(0, qMin(650, static_cast<int>(area.height() * 0.88))));
}

void AddItemDialog::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    // Rebuilds when the width crosses the breakpoint, as from 800 to 700, but not from 800 to 750;
    // otherwise each step of a drag would replace the page and move the focus. _builtWide has no
    // value until the first page is built.
    if (_builtWide && *_builtWide != isWide())
        rebuild();
}

// Throws the current page away and builds a new one from _state. Mode switches, width changes and
// the start or end of a line correction all end here, so whatever has to survive them must be kept
// in _state and not in a widget.
void AddItemDialog::rebuild()
{
    // The form follows a store type changed in the settings while a new item is typed.
    const SettingsState *settings = settingsState();
    if (settings && !_state->isEditing() && !_state->editingExtractedIndex) {
        const StoreAdaptiveConfig current = StoreAdaptiveConfig::fromType(settings->businessType);
        // Compared first so that the defaults are applied on a real change of store type and not
        // at every rebuild.
        if (_state->appliedStoreType != current.storeType())
            _state->applyAdaptiveDefaults(current);
    }
    // Must be read before the old page is hidden, because hiding a page takes the focus away from
    // the widgets in it.
    const bool hadFocusInside = _page && _page->isAncestorOf(QApplication::focusWidget());
    if (_page) {
        // Deleted once the event that switched has been handled: it may come from a button
        // on the page.
        _page->setObjectName(QStringLiteral("replacedPage"));
        // The old page stays a child of the card until the event loop deletes it, so it has to be
        // out of sight at once. It has already given up its object name, which the new page may
        // take.
        _page->hide();
        _page->deleteLater();
    }
    // These point into the page just given up. The builders set those that the new page has, so
    // null means "not on this page", which refreshFooter, refreshForm and submitManual rely on.
    _form = nullptr;
    _smartView = nullptr;
    _primary = nullptr;
    _addAnother = nullptr;
    _billTotals = nullptr;
    _page = _state->currentMode == AddItemMode::select ? buildChooser() : buildFrame();
    _rootLayout->addWidget(_page);
    // Shown now, not when the layout gets to it: the focus goes into it below.
    _page->show();
    // Records what the page was built for. resizeEvent and refreshSmartImport compare against
    // these two to decide whether the page still fits.
    _builtWide = isWide();
    _builtMode = _state->currentMode;
    // Comes after the page is in place, because contentSize depends on the mode and, for the
    // chooser, on the content of the card.
    relayout();
    if (_form) {
        // A line of a bill is corrected without the supplier section. The tab order is applied
        // last, when it is settled which sections show.
        _form->setSupplierSectionVisible(!_state->editingExtractedIndex);
        ensureSupplierContactsLoaded();
        _form->applyTabOrder();
    }
    // The name field comes first, then the smart view's own choice, then the page itself. A line
    // under correction is left out here, since startEditingExtractedItem sets the focus after its
    // rebuild.
    if (_form && !_state->editingExtractedIndex)
        _form->focusName();
    else if (_smartView)
        _smartView->focusDefault();
    else if (hadFocusInside || !_page->isAncestorOf(QApplication::focusWidget()))
        _page->setFocus(Qt::OtherFocusReason);
}

// Builds the first page, with one card for each way of adding items. The cards stand side by side
// when wide and below each other when narrow; the choice is fixed at build time, which is why
// crossing the breakpoint needs a new page.
QWidget *AddItemDialog::buildChooser()
{
    const bool wide = isWide();
    const palette::Colours &c = palette::colours(isDark(_opener));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("itemChooserPage"));
    page->setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("itemChooserBody"));
    body->setStyleSheet(QStringLiteral("QWidget#itemChooserBody { background: transparent; }"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(palette::spacing::kLarge);

    auto *heading = new QHBoxLayout;
    auto *tile = textLabel(QStringLiteral("📦"),
        QStringLiteral("background: %1; border-radius: 10px; padding: 8px; font-size: 20px;")
            .arg(palette::css(c.accentTint)));
    auto *titles = new QVBoxLayout;
    auto *title = textLabel(QStringLiteral("Add Items to Inventory"),
        QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
            .arg(palette::font::kTitle + 2)
            .arg(palette::font::kHeavy)
            .arg(palette::css(c.heading)));
    title->setObjectName(QStringLiteral("chooserTitleLabel"));
    titles->addWidget(title);
    titles->addWidget(textLabel(QStringLiteral("Choose how you would like to add items"),
        QStringLiteral("color: %1;").arg(palette::css(c.bodyText))));
    QToolButton *close = iconButton(QStringLiteral("closeButton"), QStringLiteral("✕"), QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &AddItemDialog::reject);
    heading->addWidget(tile);
    heading->addLayout(titles, 1);
    heading->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(heading);

    // One entry describes a whole card. name is the stem of the object names, so "smartImport"
    // yields smartImportCard, smartImportStripButton and smartImportButton, while smart selects
    // the colours, the ribbon and the action.
    struct CardText
    {
        QString name, ribbon, title, tag, text, strip, button;
        bool smart;
    };
    const CardText cards[] = {
        { QStringLiteral("smartImport"), QStringLiteral("🔥 RECOMMENDED • 10X FASTER"),
            QStringLiteral("Smart AI Import"), QStringLiteral("POPULAR"),
            QStringLiteral(
                "Upload Word documents (.docx), Bill photos/receipts, or Excel spreadsheets (.xlsx, .csv). AI "
                "extracts all items, prices, quantities and barcodes instantly."),
            QStringLiteral("⚡ Extract all items in 5 seconds · Zero typing"), QStringLiteral("Select Smart Import →"),
            true },
        { QStringLiteral("manualEntry"), QStringLiteral("Standard • Form"), QStringLiteral("Manual Entry"), QString(),
            QStringLiteral(
                "Add items one-by-one by typing selling price, cost, live margin %, stock alert, and barcode "
                "manually."),
            QStringLiteral("Manual typing && step-by-step fields"), QStringLiteral("Select Manual Entry →"), false },
    };
    // The cast gives both branches the type QBoxLayout; pointers to the two different layout
    // classes have no common type that the compiler would find by itself.
    QBoxLayout *row = wide ? static_cast<QBoxLayout *>(new QHBoxLayout) : new QVBoxLayout;
    row->setSpacing(wide ? 20 : 16);
    for (const CardText &card : cards) {
        const QRgb accent = card.smart ? palette::dialog_accent::kViolet : palette::dialog_accent::kBlue;
        auto *frame = new QFrame;
        frame->setObjectName(card.name + QStringLiteral("Card"));
        QColor edge = QColor::fromRgba(accent);
        edge.setAlphaF(card.smart ? 0.6 : 0.3);
        // The border rule is tied to the card's name and the labels inside are reset. The ribbon
        // and the tag still keep their fill, because a widget's own style sheet wins over that of
        // its parent.
        frame->setStyleSheet(
            QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 14px; }"
                           "QFrame#%1 QLabel { background: transparent; border: none; }")
                .arg(frame->objectName(), palette::css(c.card), card.smart ? QStringLiteral("2") : QStringLiteral("1"),
                    palette::css(edge.rgba())));
        auto *cardLayout = new QVBoxLayout(frame);
        cardLayout->setContentsMargins(16, 16, 16, 16);
        cardLayout->setSpacing(palette::spacing::kSmall);
        QLabel *ribbon = textLabel(card.ribbon,
            card.smart
                ? QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 "
                                 "%2); color: white; border-radius: 8px; padding: 3px 8px; font-weight: %3;"
                                 " font-size: %4px; }")
                      .arg(palette::css(palette::dialog_accent::kViolet), palette::css(palette::accent::kViolet))
                      .arg(palette::font::kBold)
                      .arg(palette::font::kCaption - 1)
                : QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 3px 8px;"
                                 " font-size: %3px; }")
                      .arg(palette::css(c.chipFill), palette::css(c.secondaryText))
                      .arg(palette::font::kCaption - 1));
        // Keeps the ribbon as narrow as its text; the vertical layout would otherwise stretch it
        // across the card.
        ribbon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        cardLayout->addWidget(ribbon);
        cardLayout->addWidget(textLabel(card.smart ? QStringLiteral("🖼  ➜  ✨") : QStringLiteral("☰  ✚"),
            QStringLiteral("font-size: 28px; color: %1; padding: 8px 0;").arg(palette::css(accent))));
        auto *titleRow = new QHBoxLayout;
        titleRow->addWidget(textLabel(card.title,
            QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
                .arg(palette::font::kTitle - 1)
                .arg(palette::font::kHeavy)
                .arg(palette::css(c.heading))));
        if (!card.tag.isEmpty())
            titleRow->addWidget(textLabel(card.tag,
                QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 1px 6px; font-size: %2px;"
                               " font-weight: %3;")
                    .arg(palette::css(palette::state::kNotice))
                    .arg(palette::font::kCaption - 2)
                    .arg(palette::font::kBold)));
        titleRow->addStretch();
        cardLayout->addLayout(titleRow);
        cardLayout->addWidget(textLabel(card.text, QStringLiteral("color: %1;").arg(palette::css(c.bodyText)), true));
        // The strip and the button of a card share this action. Manual entry switches at once,
        // while smart import first asks about the tax.
        std::function<void()> choose;
        if (card.smart)
            choose = [this] { handleSmartAiSelect(); };
        else
            choose = [this] { switchMode(AddItemMode::manual); };
        // A button reads a single ampersand as the mark of a shortcut key, so the strip text has
        // to double the one it wants to show.
        auto *strip = new QPushButton(card.strip);
        strip->setObjectName(card.name + QStringLiteral("StripButton"));
        // lighter() darkens for a factor below 100, so 60 gives a deep strip for the dark theme
        // and 185 a pale one for the light theme.
        strip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                            " padding: 6px 10px; text-align: left; }"
                                            "QPushButton:focus { border: 2px solid %2; }")
                                 .arg(palette::css(QColor::fromRgba(accent).lighter(isDark(_opener) ? 60 : 185).rgba()),
                                     palette::css(isDark(_opener) ? c.mainText : accent)));
        connect(strip, &QPushButton::clicked, this, choose);
        cardLayout->addWidget(strip);
        auto *button = new QPushButton(card.button);
        button->setObjectName(card.name + QStringLiteral("Button"));
        button->setMinimumHeight(40);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                             "10px; font-weight: %2; } QPushButton:focus { border: 2px solid %3; }")
                                  .arg(palette::css(accent))
                                  .arg(palette::font::kBold)
                                  .arg(palette::css(c.mainText)));
        connect(button, &QPushButton::clicked, this, choose);
        // Pushes the button to the bottom edge, so that the buttons of two cards side by side line
        // up although their texts differ in length.
        cardLayout->addStretch();
        cardLayout->addWidget(button);
        row->addWidget(frame, 1);
    }
    layout->addLayout(row);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return page;
}

// Builds the page for manual and smart mode. Header and footer lie outside the scroll area, so
// they stay in view while the body scrolls; the footer with the save buttons belongs to manual
// mode.
QWidget *AddItemDialog::buildFrame()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("itemFramePage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(divider());
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("itemBodyScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("itemBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(20, 16, 20, 16);
    bodyLayout->setSpacing(palette::spacing::kLarge);
    // While a line is corrected the cards are left out, and the way back leads through the
    // header's arrow or the footer's left button.
    if (!_state->editingExtractedIndex)
        bodyLayout->addWidget(buildModeCards());
    if (_state->currentMode == AddItemMode::manual) {
        const SettingsState *settings = settingsState();
        // The form works on the dialog's state by reference, so a value written there by a
        // coroutine or the scanner is shown after a refresh.
        _form = new ManualItemForm(
            *_state, isWide(), isDark(_opener), settings ? settings->currencySymbol() : QStringLiteral("₹"));
        connect(_form, &ManualItemForm::saveRequested, this, [this] { submitManual(false); });
        // Dereferences the product being edited, so the form may send this signal only while there
        // is one.
        connect(_form, &ManualItemForm::restockRequested, this, [this] { restockInstead(*_state->productToEdit()); });
        // The match is looked up when the signal arrives, not when the form is built, because it
        // changes with the typed name. If it has gone by then, nothing happens.
        connect(_form, &ManualItemForm::restockDuplicateRequested, this, [this] {
            if (const std::optional<Product> &match = _form->duplicate())
                restockInstead(*match);
        });
        connect(_form, &ManualItemForm::generateRequested, this, &AddItemDialog::generateBarcode);
        connect(_form, &ManualItemForm::scanRequested, this, &AddItemDialog::scanBarcode);
        connect(_form, &ManualItemForm::previewRequested, this, &AddItemDialog::previewBarcode);
        _form->setDuplicateFinder([this](const QString &name) { return findMatchingExistingProduct(name); });
        bodyLayout->addWidget(_form);
    } else if (_deps.buildSmartImportView) {
        // A view supplied from outside takes the place of the built-in one. _smartView stays null
        // in that case, so refreshSmartImport has to rebuild the whole page.
        bodyLayout->addWidget(_deps.buildSmartImportView(*this));
    } else {
        _smartView = new SmartImportView(*this, isWide(), isDark(_opener), currencySymbol());
        bodyLayout->addWidget(_smartView);
        // Takes up the spare height, so the view stays at the top of a tall body.
        bodyLayout->addStretch();
    }
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    if (_state->currentMode == AddItemMode::manual) {
        layout->addWidget(divider());
        layout->addWidget(buildFooter());
        // Gives the primary button its label, which buildFooter leaves empty, and disables the
        // buttons again if the page was rebuilt during a save.
        refreshFooter();
    }
    return page;
}

QWidget *AddItemDialog::buildHeader()
{
    const palette::Colours &c = palette::colours(isDark(_opener));
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("itemHeader"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(palette::spacing::kMedium);
    // The state decides whether there is an arrow and what its tooltip says; the handler tests the
    // state again when it is pressed.
    if (_state->hasBackButton()) {
        QToolButton *back = iconButton(QStringLiteral("backButton"), QStringLiteral("←"), _state->backTooltip());
        connect(back, &QToolButton::clicked, this, [this] {
            // Cancelling the edit of an extracted line comes with the review of a bill.
            if (_state->editingExtractedIndex)
                cancelEditExtractedItem();
            else
                switchMode(AddItemMode::select);
        });
        layout->addWidget(back);
    }
    const bool extracted = _state->editingExtractedIndex.has_value();
    // Violet marks the correction of an extracted line and blue the other cases; buildFooter makes
    // the same choice, so header and primary button match.
    const QRgb accent = extracted ? palette::dialog_accent::kViolet : palette::dialog_accent::kBlue;
    QColor tint = QColor::fromRgba(accent);
    tint.setAlphaF(0.14);
    layout->addWidget(textLabel(extracted ? QStringLiteral("✨") : QStringLiteral("📦"),
        QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 6px; font-size: 18px;")
            .arg(palette::css(tint.rgba()), palette::css(accent))));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = textLabel(_state->title(),
        QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
            .arg(palette::font::kTitle)
            .arg(palette::font::kHeavy)
            .arg(palette::css(c.heading)));
    title->setObjectName(QStringLiteral("titleLabel"));
    // Ignored makes the layout disregard the width of the text, so a long title is cut off instead
    // of widening the dialog.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLabel *subtitle = textLabel(_state->subtitle(),
        QStringLiteral("color: %1; font-size: %2px;").arg(palette::css(c.bodyText)).arg(palette::font::kCaption));
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    layout->addLayout(titles, 1);
    QToolButton *close = iconButton(QStringLiteral("closeButton"), QStringLiteral("✕"), QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &AddItemDialog::reject);
    layout->addWidget(close);
    return header;
}

// Builds the two cards that switch between manual and smart mode inside the frame, with the
// current mode outlined more strongly.
QWidget *AddItemDialog::buildModeCards()
{
    // Texts, badge and padding are chosen for this width once, so the narrow wording appears
    // through a rebuild and not through a resize.
    const bool wide = isWide();
    const bool dark = isDark(_opener);
    const palette::Colours &c = palette::colours(dark);
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("modeCards"));
    auto *layout = new QHBoxLayout(cards);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    struct ModeCard
    {
        QString name, icon, title, subtitle, badge;
        AddItemMode mode;
    };
    const ModeCard entries[] = {
        { QStringLiteral("manualModeCard"), QStringLiteral("✎"), QStringLiteral("Manual Entry"),
            wide ? QStringLiteral("Enter details yourself") : QStringLiteral("One-by-one"), QString(),
            AddItemMode::manual },
        { QStringLiteral("smartModeCard"), QStringLiteral("✨"), QStringLiteral("Smart Upload"),
            wide ? QStringLiteral("Photo / Invoice / PDF / Excel") : QStringLiteral("Photo / File"),
            wide ? QStringLiteral("✨ AI POWERED") : QStringLiteral("AI"), AddItemMode::smart },
    };
    for (const ModeCard &entry : entries) {
        const bool selected = _state->currentMode == entry.mode;
        const bool smart = entry.mode == AddItemMode::smart;
        // Copied for the handler below: entries is a local array and is gone by the time a card is
        // pressed.
        const AddItemMode mode = entry.mode;
        auto *card = new TapTarget;
        connect(card, &TapTarget::activated, this, [this, mode] { switchMode(mode); });
        card->setObjectName(entry.name);
        card->setProperty("selected", selected);
        card->setAccessibleName(entry.title);
        QColor glow = QColor::fromRgba(palette::dialog_accent::kBlue);
        glow.setAlphaF(dark ? 0.20 : 0.08);
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }"
                                           "QFrame#%1:focus { border: 3px solid %5; }"
                                           "QFrame#%1 QLabel { background: transparent; border: none; }")
                                .arg(entry.name, palette::css(selected ? glow.rgba() : c.card),
                                    selected ? QStringLiteral("2") : QStringLiteral("1"),
                                    palette::css(selected ? palette::dialog_accent::kBlue : c.cardBorder),
                                    palette::css(palette::dialog_accent::kTeal)));
        auto *row = new QHBoxLayout(card);
        const int pad = wide ? 12 : 8;
        row->setContentsMargins(pad, pad, pad, pad);
        row->setSpacing(wide ? 10 : 6);
        QLabel *icon = textLabel(entry.icon,
            smart ? QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                                   " color: white; border-radius: 8px; padding: %3px; font-size: %4px; }")
                        .arg(palette::css(palette::dialog_accent::kBlue), palette::css(palette::dialog_accent::kViolet))
                        .arg(wide ? 6 : 4)
                        .arg(wide ? 18 : 14)
                  : QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: %3px;"
                                   " font-size: %4px; }")
                        .arg(palette::css(c.accentTint), palette::css(palette::dialog_accent::kBlue))
                        .arg(wide ? 6 : 4)
                        .arg(wide ? 18 : 14));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *title = textLabel(entry.title,
            QStringLiteral("font-weight: %1; color: %2;").arg(palette::font::kBold).arg(palette::css(c.heading)));
        QLabel *subtitle = textLabel(entry.subtitle,
            QStringLiteral("color: %1; font-size: %2px;")
                .arg(palette::css(c.bodyText))
                .arg(palette::font::kCaption - 1));
        subtitle->setObjectName(entry.name + QStringLiteral("SubtitleLabel"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        // The manual card has no badge text, and skipping it avoids an empty coloured label.
        if (!entry.badge.isEmpty()) {
            QLabel *badge = textLabel(entry.badge,
                QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 2px 6px; font-size: %2px;"
                               " font-weight: %3;")
                    .arg(palette::css(palette::dialog_accent::kViolet))
                    .arg(palette::font::kCaption - 2)
                    .arg(palette::font::kBold));
            badge->setObjectName(entry.name + QStringLiteral("BadgeLabel"));
            row->addWidget(badge, 0, Qt::AlignTop);
        }
        layout->addWidget(card, 1);
    }
    return cards;
}

// Builds the row of buttons below the form. Some are optional, and their member pointers stay null
// when they are not made, which refreshFooter allows for.
QWidget *AddItemDialog::buildFooter()
{
    const palette::Colours &c = palette::colours(isDark(_opener));
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("itemFooter"));
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(16, 10, 16, 12);
    layout->setSpacing(palette::spacing::kSmall);
    const bool extracted = _state->editingExtractedIndex.has_value();
    // The same button has two meanings: during a correction it returns to the list of lines,
    // otherwise it closes the dialog by way of the question about unsaved changes. The handler
    // tests the state itself, so it has to agree with the label chosen here.
    auto *back = new QPushButton(extracted ? QStringLiteral("← Back to List") : QStringLiteral("← Cancel"));
    back->setObjectName(QStringLiteral("cancelButton"));
    back->setProperty("role", QStringLiteral("outline"));
    back->setMinimumHeight(40);
    connect(back, &QPushButton::clicked, this, [this] {
        if (_state->editingExtractedIndex)
            cancelEditExtractedItem();
        else
            reject();
    });
    layout->addWidget(back);
    layout->addStretch();
    // The state weighs the width too, so this button can come and go when a resize rebuilds the
    // page.
    if (_state->showsSaveAndAddAnother(isWide())) {
        _addAnother = new QPushButton(QStringLiteral("Save && Add Another"));
        _addAnother->setObjectName(QStringLiteral("saveAndAddAnotherButton"));
        _addAnother->setProperty("role", QStringLiteral("outline"));
        _addAnother->setMinimumHeight(40);
        connect(_addAnother, &QPushButton::clicked, this, [this] { submitManual(true); });
        layout->addWidget(_addAnother);
    }
    // Created without text, because the label depends on whether a save is running; refreshFooter
    // writes it.
    _primary = new QPushButton;
    _primary->setObjectName(QStringLiteral("primaryButton"));
    _primary->setMinimumHeight(40);
    const QRgb accent = extracted ? palette::dialog_accent::kViolet : palette::dialog_accent::kBlue;
    _primary->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                           "10px; padding: 0 18px; font-weight: %2; }"
                                           "QPushButton:disabled { background: %3; }"
                                           "QPushButton:focus { border: 2px solid %4; }")
                                .arg(palette::css(accent))
                                .arg(palette::font::kBold)
                                .arg(palette::css(QColor::fromRgba(accent).lighter(140).rgba()))
                                .arg(palette::css(c.mainText)));
    // Also used for a corrected line: submitManual finds out from the state which of the two is
    // meant.
    connect(_primary, &QPushButton::clicked, this, [this] { submitManual(false); });
    layout->addWidget(_primary);
    // Shown if there is something to handle the press. An editor handed in from outside takes
    // precedence, and the built-in one is used when there is a backend.
    if (_state->showsBillTotals() && (_deps.editBillTotals || _deps.backend)) {
        _billTotals = iconButton(
            QStringLiteral("billTotalsButton"), QStringLiteral("✎"), QStringLiteral("Edit supplier bill totals"));
        connect(_billTotals, &QToolButton::clicked, this, [this] {
            if (_deps.editBillTotals)
                _deps.editBillTotals(*this);
            else
                editManualPurchaseSummary();
        });
        layout->addWidget(_billTotals);
    }
    return footer;
}

// Brings the footer in line with isSaving without building it again, so the form and its focus are
// left alone during a save.
void AddItemDialog::refreshFooter()
{
    // There is no primary button in the chooser and in smart mode; setSaving may still be called
    // there.
    if (!_primary)
        return;
    const bool saving = _state->isSaving;
    // The visible text needs its ampersands doubled for the button, whereas the accessible name
    // below takes the label as it is.
    _primary->setText(saving ? QStringLiteral("◌ Saving...") : escapeAmpersands(_state->primaryLabel()));
    _primary->setAccessibleName(_state->primaryLabel());
    // All the buttons that start a save or change its figures are locked together. The cancel
    // button stays usable.
    _primary->setEnabled(!saving);
    if (_addAnother)
        _addAnother->setEnabled(!saving);
    if (_billTotals)
        _billTotals->setEnabled(!saving);
}

void AddItemDialog::switchMode(AddItemMode mode)
{
    // Back to smart mode while a line is corrected is the cancel of that correction.
    if (_state->editingExtractedIndex && mode == AddItemMode::smart) {
        cancelEditExtractedItem();
        return;
    }
    // The state has to change first, because rebuild picks the page to build from currentMode.
    _state->switchMode(mode);
    rebuild();
}

void AddItemDialog::refreshSmartImport()
{
    // An import that reports while the user is in manual mode leaves the form untouched. Its
    // results show when smart mode is opened again, since the view is then built anew.
    if (_state->currentMode != AddItemMode::smart)
        return;
    // Only the smart view follows the import's state; the header and the mode cards
    // around it stay as they were built for this mode and width.
    if (_smartView && _builtMode == AddItemMode::smart && _builtWide == isWide() && !_state->editingExtractedIndex) {
        // Replacing just the view keeps the scroll area and the surrounding page. All conditions
        // above must hold, as the header, the cards and the view depend on mode, width and
        // correction.
        replaceSmartView();
        return;
    }
    rebuild();
}

// Swaps a freshly built view into the place of the old one. The caller must have made sure that
// _smartView is set, which refreshSmartImport does.
void AddItemDialog::replaceSmartView()
{
    SmartImportView *old = _smartView;
    // Deleted once the event that changed the state has been handled: it may come from a
    // button in the view.
    old->setObjectName(QStringLiteral("replacedSmartView"));
    old->hide();
    _smartView = new SmartImportView(*this, isWide(), isDark(_opener), currencySymbol());
    // replaceWidget hands back the layout item of the old view and leaves its deletion to the
    // caller. The widget itself is not deleted with the item, hence the separate deleteLater.
    delete old->parentWidget()->layout()->replaceWidget(old, _smartView);
    old->deleteLater();
    // A widget added to a page already on screen starts out hidden, and it has to be visible to
    // take the focus in the next step.
    _smartView->show();
    _smartView->focusDefault();
}

// For progress messages: the existing view is asked to update itself, so it is not replaced and
// the focus is not moved. Without the built-in view there is nothing to do.
void AddItemDialog::refreshBusyStatus()
{
    if (_smartView)
        _smartView->refreshStatus();
}

// Services handed in with the dependencies take the place of the application's AI service. The
// result is a copy, so a running extraction does not depend on the dialog's member.
SmartExtractionServices AddItemDialog::extractionServices() const
{
    return _deps.extraction ? *_deps.extraction : SmartExtractionServices::over(AIService::instance());
}

// Uses the same fallback as the constructor but reads the setting at the time of the call, so
// finishing a correction follows the store type valid at that moment.
StoreAdaptiveConfig AddItemDialog::currentStoreConfig() const
{
    const SettingsState *settings = settingsState();
    return StoreAdaptiveConfig::fromType(settings ? settings->businessType : QStringLiteral("Retail & Grocery"));
}

void AddItemDialog::startEditingExtractedItem(int index)
{
    // Refused during an extraction, when the list of lines may still change, and when the state
    // does not accept the index. The page is left as it is in both cases.
    if (_state->isExtracting || !_state->startEditingExtractedItem(index))
        return;
    rebuild();
    // The form opens on the line's name, ready to be corrected.
    if (_form)
        _form->focusName();
}

void AddItemDialog::removeExtractedItem(int index)
{
    // The page is rebuilt only after the state has taken the line out, since the view draws its
    // rows from the state.
    if (!_state->removeExtractedItem(index))
        return;
    rebuild();
}

// Writes the form back into the line of the bill and returns to the list. Nothing is sent to the
// backend here; that waits for importExtractedItems.
void AddItemDialog::saveEditedExtractedItem()
{
    if (!_form || !_state->editingExtractedIndex)
        return;
    // The form shows its own messages, so a failed check ends here and the correction stays open.
    if (!_form->showValidation())
        return;
    const std::optional<SmartExtractedItem> updated = _state->saveEditedExtractedItem(currentStoreConfig());
    if (!updated)
        return;
    rebuild();
    // updated is a value of its own, so the name can still be read after the rebuild has replaced
    // the form.
    showSuccess(QStringLiteral("Updated \"") + updated->name + QStringLiteral("\" in import review list!"), 2000);
}

// Shared by the header's arrow, the footer's left button and switchMode, so that leaving a
// correction takes the same steps from each of them.
void AddItemDialog::cancelEditExtractedItem()
{
    _state->cancelEditExtractedItem(currentStoreConfig());
    rebuild();
}

void AddItemDialog::importExtractedItems()
{
    // An empty list or a running extraction leaves nothing settled to import, so the request is
    // ignored without a message.
    if (_state->isExtracting || _state->extractedItems.isEmpty())
        return;
    // Tried in this order: a handler supplied from outside, then the built-in flow, which needs a
    // backend. With neither, the user is told so.
    if (_deps.importExtractedItems)
        _deps.importExtractedItems(*this);
    else if (_deps.backend)
        smart_import_flow::importExtractedItems(*this);
    else
        showNotice(QStringLiteral("Saving imported stock is not available here."));
}

// Says nothing once the dialog is hidden, because saves and loads can finish after it was closed.
// showError and showNotice keep to the same rule.
void AddItemDialog::showSuccess(const QString &message, int durationMs)
{
    if (!isVisible())
        return;
    FloatingMessageContent content;
    content.text = message;
    content.colour = message_colours::success;
    content.durationMs = durationMs;
    FloatingMessage::show(this, content);
}

// Asks whether the prices include tax before entering smart mode. The answer arrives later through
// a future, so the method returns while the question is still open.
void AddItemDialog::handleSmartAiSelect()
{
    if (_asking)
        return;
    // Stays set until the question is answered, so a second press on the card does not open
    // another one.
    _asking = true;
    WholesaleTaxSelectionDialog::show(this).then(
        this, [self = QPointer<AddItemDialog>(this)](const std::optional<bool> &answer) {
            if (!self)
                return;
            self->_asking = false;
            // An empty answer means the question was dismissed and the chooser stays open. This
            // differs from the answer false, which does go on to smart mode.
            if (!answer || !self->isVisible())
                return;
            // Stored before the switch, so that the state already holds the choice when the smart
            // page is built.
            self->_state->isTaxInclusive = *answer;
            self->switchMode(AddItemMode::smart);
        });
}

void AddItemDialog::showError(const QString &message)
{
    if (!isVisible())
        return;
    FloatingMessageContent content;
    content.text = message;
    // Sets no duration of its own, unlike showSuccess, so the default of the message applies.
    content.colour = message_colours::error;
    FloatingMessage::show(this, content);
}

// The single entry for the footer buttons and the form's save signal. It first sorts out a line
// correction, then validates, and then passes the save on; addAnother has no effect on a
// correction.
void AddItemDialog::submitManual(bool addAnother)
{
    // Turns away a second press while a save is running, which would otherwise submit the same
    // item twice.
    if (_state->isSaving || !_form)
        return;
    if (_state->editingExtractedIndex) {
        saveEditedExtractedItem();
        return;
    }
    if (!_form->showValidation()) {
        // A message of a field the form does not show is said aloud.
        const QList<FieldError> errors = _state->validate();
        // Errors of visible fields are already marked in the form. The first one without a field
        // is shown as a message, because the save would otherwise be refused with no reason in
        // sight.
        for (const FieldError &error : errors) {
            if (!_form->hasField(error.field)) {
                showError(error.message);
                break;
            }
        }
        return;
    }
    // A handler from outside goes first, then the built-in saver. Either is given the dialog and
    // reads the typed values from its state.
    if (_deps.submitManual)
        _deps.submitManual(*this, addAnother);
    else if (_deps.backend)
        manual_item_saver::submit(*this, addAnother);
}

// Flag and footer change together here. submitManual and editManualPurchaseSummary test the flag,
// so setting it without the refresh would leave buttons that look usable but do nothing.
void AddItemDialog::setSaving(bool saving)
{
    _state->isSaving = saving;
    refreshFooter();
}

void AddItemDialog::showNotice(const QString &message)
{
    if (!isVisible())
        return;
    FloatingMessageContent content;
    content.text = message;
    content.colour = message_colours::notice;
    FloatingMessage::show(this, content);
}

QString AddItemDialog::currencySymbol() const
{
    const SettingsState *settings = settingsState();
    // Falls back to the rupee sign without settings, just as the manual form does when it is
    // built.
    return settings ? settings->currencySymbol() : QStringLiteral("₹");
}

void AddItemDialog::refreshForm(bool focusName)
{
    // Loads that finish after a switch to the chooser or to smart mode end up here without a form;
    // their values are in the state and show when a form is next built.
    if (!_form)
        return;
    _form->refresh();
    if (focusName)
        _form->focusName();
}

void AddItemDialog::closeSaved()
{
    // A close request that follows the save must not ask about changes that have just been stored.
    _discardConfirmed = true;
    OverlayDialog::accept();
}

void AddItemDialog::editManualPurchaseSummary()
{
    // One editor at a time, and none during a save, whose figures must not change under it. The
    // flag itself is handled by editPurchaseSummary through the pointer.
    if (_editingTotals || _state->isSaving)
        return;
    editPurchaseSummary(*this, &_editingTotals);
}

void AddItemDialog::ensureSupplierContactsLoaded()
{
    if (_state->suppliersRequested || !_deps.backend || !_deps.backend->loadContacts)
        return;
    // Set before the load starts, because rebuild calls this method each time it builds a form;
    // later calls return at the test above.
    _state->suppliersRequested = true;
    _state->isLoadingSuppliers = true;
    loadSupplierContacts(*this);
}

// The close buttons and the footer's cancel come through here. An unchanged dialog closes at once;
// otherwise the user is asked first and the closing happens in the answer's handler.
void AddItemDialog::reject()
{
    if (_discardConfirmed || !_state->hasChanges()) {
        OverlayDialog::reject();
        // Comes after the close, so a screen opened by the follow-up does not appear while this
        // dialog is still up.
        runAfterClose();
        return;
    }
    // The question is already open, so a second close request is dropped rather than asking twice.
    if (_confirming)
        return;
    _confirming = true;
    DiscardChangesDialog::ask(this).then(
        this, [self = QPointer<AddItemDialog>(this)](const std::optional<bool> &discard) {
            if (!self)
                return;
            self->_confirming = false;
            // Dismissing the question without an answer counts as going on with the edit.
            if (discard.value_or(false)) {
                self->_discardConfirmed = true;
                // Calls the base class directly: the decision has been made, and the override
                // would start the sequence again.
                self->OverlayDialog::reject();
                self->runAfterClose();
            } else {
                // Kept editing: what was to follow the close is dropped.
                self->_afterClose = nullptr;
            }
        });
}

// Closes the dialog and then runs next, provided the user agrees to lose the typed input. While a
// question is open the call is ignored, so the step already waiting is not replaced.
void AddItemDialog::closeThen(std::function<void()> next)
{
    if (_confirming)
        return;
    // Stored before reject is called, because an unchanged dialog closes and runs the step within
    // that very call.
    _afterClose = std::move(next);
    reject();
}

void AddItemDialog::runAfterClose()
{
    // Taken out of the member before it is called, so it runs at most once even if it leads back
    // here. The explicit null is needed because a moved-from function has no defined content.
    std::function<void()> next = std::move(_afterClose);
    _afterClose = nullptr;
    if (next)
        next();
}

void AddItemDialog::restockInstead(const Product &product)
{
    // The restock opens on the screen the dialog came from, once the dialog is gone; typed
    // input is given up only after the usual question.
    QPointer<QWidget> opener = _opener;
    auto restock = _deps.openRestock;
    // Captures copies and not the dialog: product may refer to something the dialog owns, and the
    // opener can vanish before the user answers. The restock is then given a null widget.
    closeThen([opener, restock, product] {
        if (restock)
            restock(opener ? opener.data() : nullptr, product);
    });
}

// Feeds the form's duplicate notice. An edited product is left out, since it would be found as its
// own duplicate.
std::optional<Product> AddItemDialog::findMatchingExistingProduct(const QString &typedName)
{
    if (_state->isEditing() || !_deps.backend || !_deps.backend->loadedProducts)
        return std::nullopt;
    // Fetched at each call, so products loaded since the form was built are taken into account.
    // With no list loaded there is no match.
    const std::optional<QList<Product>> loaded = _deps.backend->loadedProducts();
    if (!loaded)
        return std::nullopt;
    return _names.find(typedName, *loaded);
}

void AddItemDialog::generateBarcode()
{
    // The flag is raised at the start of generateIntoField and lowered at its end, so requests do
    // not overlap.
    if (_state->isGeneratingBarcode)
        return;
    generateIntoField(*this);
}

void AddItemDialog::scanBarcode()
{
    BarcodeScannerSheet::show(this, QStringLiteral("Scan Product Barcode"),
        QStringLiteral("Point camera at packet or tag barcode to auto-fill"), {},
        [self = QPointer<AddItemDialog>(this)](const std::optional<QString> &code) {
            // The scanner may answer after the dialog is gone, hence the guarded pointer. A
            // cancelled or empty scan leaves the typed barcode in place.
            if (!self || !self->isVisible() || !code || code->isEmpty())
                return;
            // Taken as the scanner delivered it.
            self->_state->barcodeController = *code;
            self->refreshForm();
        });
}

void AddItemDialog::previewBarcode()
{
    // The trimmed code is used for the preview alone; the field keeps what was typed. A blank
    // field opens no preview.
    const QString code = _state->barcodeController.trimmed();
    if (code.isEmpty() || !_deps.previewBarcode)
        return;
    _deps.previewBarcode(this, code, currencySymbol(), AddItemDialogState::readNumber(_state->sellingPriceController),
        _state->nameController.trimmed());
}

} // namespace tarvello
