/*
 * Shows the lines of an imported bill and lets the user correct, price, label and save them. The
 * screen owns a SmartReviewState that holds the data: buttons, keys, cards and the edit sheet call
 * into it, and its changed signal leads back to refresh(), which brings the widgets up to date.
 * The rows, the strip of pills and the tax segments each remember what they last showed and skip
 * work when it is the same. A finished save arrives as the saved signal, and showSuccess() then
 * leads away from the screen.
 */
#include "features/smart_review/presentation/smart_review_screen.h"

#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/theme/palette.h"
#include "core/utils/amount_parser.h"
#include "core/utils/counted_text.h"
#include "features/smart_review/presentation/review_buttons.h"
#include "features/smart_review/presentation/review_date_picker.h"
#include "features/smart_review/presentation/review_edit_sheet.h"
#include "features/smart_review/presentation/review_item_list.h"
#include "features/smart_review/presentation/wholesaler_card.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Makes both the plain badges and the clickable buttons of the strip, so that they look alike.
// Only with button set does the result take focus and clicks.
QPushButton *pill(const QString &text, QRgb colour, const char *name, QWidget *parent, bool button = false)
{
    auto *p = new QPushButton(parent);
    p->setObjectName(QLatin1String(name));
    QString shown = text;
    // Doubled because a button text would take a single ampersand as a shortcut mark. The
    // replacement works on a copy, as it changes the string in place.
    p->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    p->setFocusPolicy(button ? Qt::StrongFocus : Qt::NoFocus);
    // The background is the text colour at an alpha of 36 out of 255, about 14 percent. It is
    // written out as four numbers, while %1 gives the full colour to both text and border.
    QColor tint = QColor::fromRgba(colour);
    tint.setAlpha(36);
    p->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(%2, %3, %4, %5); border: 1px solid %1;"
                                    " border-radius: %6px; padding: 4px 10px; font-weight: %7; }")
                         .arg(palette::css(colour))
                         .arg(tint.red())
                         .arg(tint.green())
                         .arg(tint.blue())
                         .arg(tint.alpha())
                         .arg(palette::radius::kSmall)
                         .arg(palette::font::kBold));
    // A badge is a button only for its looks. Letting the mouse pass through keeps it from
    // appearing pressed or hovered.
    if (!button)
        p->setAttribute(Qt::WA_TransparentForMouseEvents);
    return p;
}

// The disabled rule replaces the background alone; text colour, weight, radius and padding still
// come from the first rule.
QString filledButtonCss(QRgb fill)
{
    return QStringLiteral(
        "QPushButton { background: %1; color: %2; font-weight: %3; border-radius: %4px; padding: 8px 14px; }"
        "QPushButton:disabled { background: %5; }")
        .arg(palette::css(fill), palette::css(palette::reports::kOnAccent))
        .arg(palette::font::kBold)
        .arg(palette::radius::kButtonLight)
        .arg(palette::css(palette::accent::kGrey));
}

} // namespace

// The state is built from _deps.backend and not from the parameter, which has already been moved
// from at that point. The widgets come next, and the signals and the first refresh() last, because
// refresh() touches nearly all of them.
SmartReviewScreen::SmartReviewScreen(Deps deps, SmartReviewInput input, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _state(std::make_unique<SmartReviewState>(std::move(input), _deps.backend))
{
    setObjectName(QStringLiteral("smartReviewScreen"));
    _dark = OverlayDialog::isDark(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header's actions, the bulk chips, the empty page's button and Cancel wear the
    // theme's looks; Save and the pills are filled in their own colours.
    QPushButton *print
        = smart_review::themedButton(QStringLiteral("🖨"), "outline", QStringLiteral("printLabelsButton"), this);
    print->setToolTip(QStringLiteral("Print Barcode Labels"));
    print->setAccessibleName(QStringLiteral("Print Barcode Labels"));
    connect(print, &QPushButton::clicked, this, &SmartReviewScreen::printLabels);
    QPushButton *add
        = smart_review::themedButton(QStringLiteral("+"), "outline", QStringLiteral("addMissingItemButton"), this);
    add->setToolTip(QStringLiteral("Add Missing Item"));
    add->setAccessibleName(QStringLiteral("Add Missing Item"));
    // An index of -1 asks openSheet() for a new line; the button of the empty page does the same.
    connect(add, &QPushButton::clicked, this, [this] { openSheet(-1); });
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Review Imported Items");
    header.subtitle = QStringLiteral("Batch Inward & Barcodes");
    header.backFallbackRoute = QStringLiteral("/items");
    header.actions = { print, add };
    header.hideOnWideLayout = false;
    layout->addWidget(new ImmersiveScreenHeader(header, this));

    auto *top = new QWidget(this);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    topColumn->setSpacing(palette::spacing::kSmall);
    // Stays empty here; refreshStrip() fills it and rebuilds it whenever its figures change.
    _strip = new QWidget(top);
    _stripRow = new QHBoxLayout(_strip);
    _stripRow->setContentsMargins(0, 0, 0, 0);
    _stripRow->setSpacing(palette::spacing::kSmall);
    topColumn->addWidget(_strip);

    auto *taxRow = new QHBoxLayout;
    taxRow->addWidget(new QLabel(QStringLiteral("🧾 Wholesale Tax Mode:"), top));
    _inclusiveSegment = new QPushButton(top);
    _inclusiveSegment->setObjectName(QStringLiteral("inclusiveSegmentButton"));
    _exclusiveSegment = new QPushButton(top);
    _exclusiveSegment->setObjectName(QStringLiteral("exclusiveSegmentButton"));
    // The click changes only the state. Texts and highlighting of both segments follow in
    // refreshSegments(), so they cannot drift from the stored mode.
    connect(_inclusiveSegment, &QPushButton::clicked, this, [this] { _state->setAllTaxInclusive(true); });
    connect(_exclusiveSegment, &QPushButton::clicked, this, [this] { _state->setAllTaxInclusive(false); });
    taxRow->addWidget(_inclusiveSegment, 1);
    taxRow->addWidget(_exclusiveSegment, 1);
    topColumn->addLayout(taxRow);

    auto *bulkScroll = new QScrollArea(top);
    bulkScroll->setFrameShape(QFrame::NoFrame);
    bulkScroll->setWidgetResizable(true);
    bulkScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bulk = new QWidget(bulkScroll);
    auto *bulkRow = new QHBoxLayout(bulk);
    bulkRow->setContentsMargins(0, 0, 0, 0);
    bulkRow->addWidget(new QLabel(QStringLiteral("Bulk Price:"), bulk));
    QPushButton *mrp = smart_review::themedButton(
        QStringLiteral("🏷 Sell at MRP"), "filterChip", QStringLiteral("sellAtMrpChip"), bulk);
    connect(mrp, &QPushButton::clicked, this, [this] { _state->applySellAtMrp(); });
    bulkRow->addWidget(mrp);
    // The percentage is captured by value, so each chip keeps its own number. It also goes into
    // the object name: 10 gives margin10Chip.
    for (int percent : { 10, 20, 30 }) {
        QPushButton *chip = smart_review::themedButton(QStringLiteral("+%1% Margin").arg(percent), "filterChip",
            QStringLiteral("margin%1Chip").arg(percent), bulk);
        connect(chip, &QPushButton::clicked, this, [this, percent] { _state->applyBulkMargin(percent); });
        bulkRow->addWidget(chip);
    }
    bulkRow->addStretch();
    bulkScroll->setWidget(bulk);
    // Measured after the chips are in, since the height is fixed from their size hint. The
    // vertical bar is off, so a narrow window can only scroll the chips sideways.
    bulkScroll->setFixedHeight(bulk->sizeHint().height() + palette::spacing::kTight);
    topColumn->addWidget(bulkScroll);
    layout->addWidget(top);

    // The order of the two pages matters: refreshRows() picks them by number, 0 for the empty page
    // and 1 for the lines.
    _body = new QStackedWidget(this);
    auto *empty = new QWidget(_body);
    empty->setObjectName(QStringLiteral("emptyReviewState"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *emptyIcon = new QLabel(QStringLiteral("📦"), empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kHeadline * 3));
    emptyColumn->addWidget(emptyIcon);
    auto *emptyText = new QLabel(QStringLiteral("No items in review list"), empty);
    emptyText->setObjectName(QStringLiteral("emptyReviewLabel"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    QPushButton *manual = smart_review::themedButton(
        QStringLiteral("+ Add Item Manually"), "outline", QStringLiteral("addItemManuallyButton"), empty);
    connect(manual, &QPushButton::clicked, this, [this] { openSheet(-1); });
    emptyColumn->addWidget(manual, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    _body->addWidget(empty);

    // With lines: the supplier card above the cards of the lines.
    auto *page = new QWidget(_body);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(palette::spacing::kLarge, 0, palette::spacing::kLarge, 0);
    pageColumn->setSpacing(palette::spacing::kMedium);
    _list = new QListView(page);
    _list->setObjectName(QStringLiteral("reviewListView"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the cards differ in height; with uniform sizes the view would reuse the first row's
    // size for the rest.
    _list->setUniformItemSizes(false);
    _list->setResizeMode(QListView::Adjust);
    // Lines are changed through the edit sheet and not in place, so the view must not open editors
    // of its own.
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sees keys before the list does. Otherwise T would start the list's type-ahead
    // search instead of flipping the tax mode.
    _list->installEventFilter(this);
    _model = new SmartReviewItemModel(*_state, currencySymbol(), this);
    _card = new WholesalerCard(
        *_state, currencySymbol(), [this] { return now(); },
        [this](QDate initial, QDate first, QDate last, std::function<void(QDate)> picked) {
            smart_review::pickDay(this, QStringLiteral("Bill Date"), initial, first, last, std::move(picked));
        });
    _card->setParent(page);
    pageColumn->addWidget(_card);
    pageColumn->addWidget(_list, 1);
    auto *delegate = new ReviewCardDelegate(_list);
    _list->setItemDelegate(delegate);
    _list->setModel(_model);
    connect(delegate, &ReviewCardDelegate::openRequested, this, &SmartReviewScreen::openSheet);
    connect(delegate, &ReviewCardDelegate::removeRequested, this, &SmartReviewScreen::removeLine);
    connect(delegate, &ReviewCardDelegate::taxModeFlipRequested, this, &SmartReviewScreen::flipTaxMode);
    _body->addWidget(page);
    layout->addWidget(_body, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("reviewBottomBar"));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    _cancel = smart_review::themedButton(QStringLiteral("Cancel"), "quiet", QStringLiteral("cancelButton"), bottom);
    _cancel->setMinimumHeight(44);
    // The screen does not close itself: leaving is up to the supplied handler, and without one the
    // click has no effect.
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_deps.close)
            _deps.close();
    });
    _save = new QPushButton(bottom);
    _save->setObjectName(QStringLiteral("saveStockButton"));
    _save->setMinimumHeight(44);
    _save->setStyleSheet(filledButtonCss(palette::state::kSuccessButton));
    connect(_save, &QPushButton::clicked, this, [this] { _state->confirmAndSave(); });
    bottomRow->addWidget(_cancel, 1);
    bottomRow->addWidget(_save, 2);
    layout->addWidget(bottom);

    // The state's three ways back to the screen: changed redraws, message shows a note, saved
    // opens the success dialog.
    connect(_state.get(), &SmartReviewState::changed, this, &SmartReviewScreen::refresh);
    connect(_state.get(), &SmartReviewState::message, this, &SmartReviewScreen::say);
    connect(_state.get(), &SmartReviewState::saved, this, &SmartReviewScreen::showSuccess);
    // No real count is -1, so the first refresh() takes the reload branch and selects the right
    // page, even for a bill with no lines.
    _lineCount = -1;
    refresh();
    setFocusProxy(_list);
}

SmartReviewScreen::~SmartReviewScreen()
{
    // The card and the list read the state: both go before it.
    delete _body;
    // Handlers such as the one for a finished edit sheet test _list before using it, so it must
    // not keep pointing at a deleted widget.
    _body = nullptr;
    _list = nullptr;
    _card = nullptr;
}

// A missing settings object and an empty symbol end in the same fallback.
QString SmartReviewScreen::currencySymbol() const
{
    const QString symbol = _deps.settings ? _deps.settings->state().currencySymbol() : QString();
    return symbol.isEmpty() ? QStringLiteral("₹") : symbol;
}

// The single source of time for the supplier card and the edit sheet, so a supplied clock reaches
// both.
QDateTime SmartReviewScreen::now() const
{
    return _deps.now ? _deps.now() : QDateTime::currentDateTime();
}

// Runs on each change of the state and may be called more often. The bottom bar is set every time;
// saving needs at least one line and no save under way, and Cancel is blocked during a save.
void SmartReviewScreen::refresh()
{
    refreshRows();
    _card->refresh();
    refreshStrip();
    refreshSegments();
    const qsizetype lines = _state->items().size();
    const bool saving = _state->isSaving();
    _cancel->setEnabled(!saving);
    _save->setEnabled(!saving && lines > 0);
    _save->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("✓ Save Stock (%1 Items)").arg(lines));
}

// Chooses the cheapest update that is enough: a different number of lines reloads the model, the
// same number with a new revision only announces changed data, and an unchanged revision does
// nothing. A line swapped for another counts as changed data.
void SmartReviewScreen::refreshRows()
{
    const qsizetype lines = _state->items().size();
    const quint64 revision = _state->linesRevision();
    if (lines != _lineCount) {
        // Rows come and go: the model is counted again, the current row kept in range.
        _lineCount = lines;
        // Remembered before the reload and then clamped. With row 4 current and five lines,
        // removing one leaves four, and min(4, 3) selects row 3, the new last one. With no current
        // row nothing is selected.
        const int row = _list->currentIndex().isValid() ? _list->currentIndex().row() : -1;
        _model->reload();
        if (lines > 0 && row >= 0)
            _list->setCurrentIndex(_model->index(std::min<int>(row, int(lines) - 1)));
        _body->setCurrentIndex(lines > 0 ? 1 : 0);
    } else if (lines > 0 && _rowsShown != revision) {
        // Covers all rows from 0 to the last, since the revision does not tell which line changed.
        // The test for lines > 0 keeps that range valid.
        Q_EMIT _model->dataChanged(_model->index(0), _model->index(int(lines) - 1));
    }
    // Stored after either branch, so that a reload is not followed by a needless update on the
    // next call.
    _rowsShown = revision;
}

// The looks depend on the tax mode and the theme only, so that pair is the key for skipping the
// work.
void SmartReviewScreen::refreshSegments()
{
    const bool inclusive = _state->allTaxInclusive();
    if (_segmentsShown == std::pair(inclusive, _dark))
        return;
    _segmentsShown = std::pair(inclusive, _dark);
    _inclusiveSegment->setText(inclusive ? QStringLiteral("● With GST (Incl)") : QStringLiteral("○ With GST (Incl)"));
    _exclusiveSegment->setText(
        inclusive ? QStringLiteral("○ Without GST (Base)") : QStringLiteral("● Without GST (Base)"));
    // Set before the style sheets below. A selector on a dynamic property is not evaluated again
    // when the property changes; assigning the sheet anew is what makes the highlight move.
    _inclusiveSegment->setProperty("selected", inclusive);
    _exclusiveSegment->setProperty("selected", !inclusive);
    const palette::Colours &c = _dark ? palette::kDark : palette::kLight;
    const QString segment
        = QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px; padding: 6px; }"
                         "QPushButton[selected=\"true\"] { background: %3; color: %4; font-weight: %5; }")
              .arg(palette::css(c.outline))
              .arg(palette::radius::kSmall)
              .arg(palette::css(c.successTint), palette::css(c.successText))
              .arg(palette::font::kBold);
    _inclusiveSegment->setStyleSheet(segment);
    _exclusiveSegment->setStyleSheet(segment);
}

// Works in two stages: gather the figures, then rebuild the pills only if one of them differs from
// what is shown. A new figure that affects the strip has to be part of StripFigures, or its change
// will not be noticed.
void SmartReviewScreen::refreshStrip()
{
    const QList<SmartExtractedItem> &items = _state->items();
    StripFigures figures = _stripShown.value_or(StripFigures {});
    // The counts walk over the lines, so they are renewed only with a new revision and otherwise
    // taken from the last strip. Saving and theme can change without one and are read every time.
    if (_stripCounted != _state->linesRevision()) {
        _stripCounted = _state->linesRevision();
        figures.detected = items.size();
        figures.restock = _state->matchedProducts().size();
        figures.review = 0;
        for (const SmartExtractedItem &line : items)
            figures.review += line.needsReview ? 1 : 0;
        figures.missing = _state->newLinesWithoutCode().size();
    }
    figures.saving = _state->isSaving();
    figures.dark = _dark;
    if (_stripShown == figures)
        return;
    _stripShown = figures;

    // The old pills are still children of the strip until the event loop deletes them.
    // deleteLater() is needed because this can run inside a click on one of them, as saving or
    // generating codes changes the state. hide() takes them off the screen at once and marks them
    // as explicitly hidden, so the loop at the end passes over them. The layout items have to be
    // deleted here, since takeAt() gives up ownership; the stretch is an item without a widget.
    while (QLayoutItem *item = _stripRow->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const qsizetype detected = figures.detected;
    // Lines without a matched product count as new: 12 detected with 4 to restock leave 8. Either
    // pill is left out when its number is zero.
    const qsizetype created = detected - figures.restock;
    const palette::Colours &c = _dark ? palette::kDark : palette::kLight;
    _stripRow->addWidget(pill(countedText(detected, QStringLiteral("Item Detected"), QStringLiteral("Items Detected")),
        c.mainText, "detectedPill", _strip));
    if (figures.restock > 0)
        _stripRow->addWidget(pill(
            QStringLiteral("⟳ %1 to Restock").arg(figures.restock), palette::state::kSuccess, "restockPill", _strip));
    if (created > 0)
        _stripRow->addWidget(
            pill(QStringLiteral("+ ") + countedText(created, QStringLiteral("New Item"), QStringLiteral("New Items")),
                palette::accent::kBlue, "newItemsPill", _strip));
    if (figures.review > 0)
        _stripRow->addWidget(pill(QStringLiteral("⚠ %1 Needs Review").arg(figures.review), palette::accent::kAmber,
            "needsReviewPill", _strip));
    // Offered only while new lines lack a code. Unlike the badges before it, this one is a real
    // button.
    if (figures.missing > 0) {
        QPushButton *generate = pill(QStringLiteral("▥ Generate ")
                + countedText(figures.missing, QStringLiteral("Barcode"), QStringLiteral("Barcodes")),
            palette::accent::kAmber, "generateBarcodesButton", _strip, true);
        connect(generate, &QPushButton::clicked, this, [this] { _state->autoGenerateMissingBarcodes(); });
        _stripRow->addWidget(generate);
    }
    // A second way to save beside the button in the bottom bar. Its condition for being enabled
    // matches the one in refresh(), and the two have to be changed together.
    _stripSave = pill(figures.saving ? QStringLiteral("… Save Stock (%1)").arg(detected)
                                     : QStringLiteral("✓ Save Stock (%1)").arg(detected),
        palette::state::kSuccessButton, "stripSaveButton", _strip, true);
    _stripSave->setEnabled(!figures.saving && detected > 0);
    connect(_stripSave, &QPushButton::clicked, this, [this] { _state->confirmAndSave(); });
    _stripRow->addWidget(_stripSave);
    _stripRow->addStretch();
    // Shown at once, not on the next turn of the event loop: a repaint never misses them.
    for (QPushButton *piece : _strip->findChildren<QPushButton *>())
        if (!piece->testAttribute(Qt::WA_WState_ExplicitShowHide))
            piece->show();
}

void SmartReviewScreen::say(const SmartReviewMessage &message)
{
    if (_deps.showMessage)
        _deps.showMessage(this, message);
}

// Opens the dialog after a save and decides where to go when it closes. The three callbacks and
// the closing step share one flag: a callback sets it, and closing then navigates no further.
void SmartReviewScreen::showSuccess(const SmartReviewSuccess &success)
{
    auto handled = std::make_shared<bool>(false);
    // The callbacks belong to the dialog's options and may run when the screen is gone; the
    // guarded pointer is then null and they do nothing but set the flag.
    QPointer<SmartReviewScreen> self(this);
    ItemSuccessOptions options;
    options.itemCount = success.itemCount;
    QList<ItemSuccessLine> lines;
    for (const SmartExtractedItem &line : success.lines)
        lines.append({ line.name, line.quantity, line.unit, line.sku, line.barcode, line.sellingPrice });
    options.itemsList = lines;
    options.onViewInventory = [self, handled] {
        *handled = true;
        if (self && self->_deps.go)
            self->_deps.go(QStringLiteral("/items"));
    };
    options.onStartBilling = [self, handled] {
        *handled = true;
        if (self && self->_deps.go)
            self->_deps.go(QStringLiteral("/finance/add"));
    };
    const QString symbol = success.currencySymbol;
    // Lines and symbol are captured as copies of what was saved, so the labels do not depend on
    // the state at the time of the click.
    options.onPrintBarcodes = [self, handled, lines = success.lines, symbol] {
        *handled = true;
        if (!self || !self->_deps.printLabels)
            return;
        QList<BarcodeLabelData> labels;
        for (const SmartExtractedItem &line : lines) {
            // A line with a barcode uses it, one without falls back to its SKU, and a line whose
            // code ends up empty gets no label.
            const QString code = line.barcode ? *line.barcode : line.sku.value_or(QString());
            if (!code.isEmpty())
                labels.append({ line.name, code, line.sellingPrice, symbol });
        }
        if (!labels.isEmpty())
            self->_deps.printLabels(self, QStringLiteral("Imported Products Barcodes"), labels);
    };
    const QString closeRoute = success.closeRoute;
    ItemSuccessDialog::show(this, success.code, success.currencySymbol, success.name, success.unit, success.quantity,
        success.price, std::move(options))
        .then(this, [self, handled, closeRoute] {
            // Reached without a choice only when the dialog was simply closed. The screen then
            // goes back if there is something to go back to, and otherwise opens the route that
            // came with the save.
            if (*handled || !self)
                return;
            if (self->_deps.canPop && self->_deps.canPop()) {
                if (self->_deps.pop)
                    self->_deps.pop();
            } else if (self->_deps.go) {
                self->_deps.go(closeRoute);
            }
        });
}

// Labels for the lines still under review. The state decides on each line's code, and lines
// without one are passed over.
void SmartReviewScreen::printLabels()
{
    QList<BarcodeLabelData> labels;
    const QString symbol = currencySymbol();
    for (const SmartExtractedItem &line : _state->items()) {
        const std::optional<QString> code = _state->labelCode(line);
        if (!code)
            continue;
        labels.append({ line.name, *code, line.sellingPrice, symbol });
    }
    // With no code at all the user gets a note instead of an empty label sheet.
    if (labels.isEmpty()) {
        say({ QStringLiteral("No barcodes detected. Please add barcodes or edit items first."),
            SmartReviewMessage::Tone::red, SmartReviewMessage::kDefaultMs });
        return;
    }
    if (_deps.printLabels)
        _deps.printLabels(this, QStringLiteral("Imported Bill Barcode Labels"), labels);
}

// Edits the line at the index, or adds a new one for any index outside the list. The sheet gets a
// copy of the line, so nothing changes in the state until it reports saved.
void SmartReviewScreen::openSheet(qsizetype index)
{
    std::optional<SmartExtractedItem> line;
    if (index >= 0 && index < _state->items().size())
        line = _state->items().at(index);
    else
        index = -1;
    ReviewEditSheet::Deps deps;
    deps.now = [this] { return now(); };
    deps.pickDate = [this](QDate initial, QDate first, QDate last, std::function<void(QDate)> picked) {
        smart_review::pickDay(window(), QStringLiteral("Expiry Date"), initial, first, last, std::move(picked));
    };
    // The closure holds its own share of the backend and does not capture the screen, so a code
    // that arrives late does not reach into a closed screen.
    const std::shared_ptr<SmartReviewBackend> backend = _deps.backend;
    deps.generateCode = [backend](std::function<void(std::optional<QString>)> answer) {
        // Each way out answers: a missing backend, an empty list and a failed request all give
        // nothing, so the sheet is not left waiting.
        if (!backend || !backend->generateCodes) {
            answer(std::nullopt);
            return;
        }
        // Asks for one code. With the application object as context, the answer is delivered on
        // the main thread, where the sheet may be touched.
        backend->generateCodes(1, {})
            .then(qApp,
                [answer](const QStringList &codes) {
                    answer(codes.isEmpty() ? std::nullopt : std::optional<QString>(codes.first()));
                })
            .onFailed(qApp, [answer] { answer(std::nullopt); });
    };
    auto *sheet = new ReviewEditSheet(std::move(deps), line, _state->allTaxInclusive(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const QString lineId = line ? line->id : QString();
    connect(sheet, &ReviewEditSheet::saved, this, [this, index, lineId](const SmartExtractedItem &saved) {
        if (index < 0) {
            _state->addItem(saved);
        } else {
            // The line may have moved while the sheet was open.
            qsizetype at = index;
            if (at >= _state->items().size() || _state->items().at(at).id != lineId) {
                // Stays -1 when no line carries the id any more; the edit is then dropped instead
                // of overwriting another line.
                at = -1;
                for (qsizetype i = 0; i < _state->items().size(); ++i)
                    if (_state->items().at(i).id == lineId)
                        at = i;
            }
            if (at >= 0)
                _state->replaceItem(at, saved);
        }
        refresh();
    });
    // Runs for saving and cancelling alike, so that Enter, Delete and T work on the list again
    // straight away.
    connect(sheet, &QDialog::finished, this, [this] {
        if (_list)
            _list->setFocus();
    });
    // open() returns at once and the result arrives by signal, which is why the handlers are
    // connected before it.
    sheet->open();
}

void SmartReviewScreen::removeLine(qsizetype index)
{
    if (index < 0 || index >= _state->items().size())
        return;
    _state->removeItem(index);
    // A paid amount that is not a number, or more than what is left, follows the new total.
    const double total = _state->totalBill();
    const std::optional<double> paid = AmountParser::value(_state->paidText());
    // With a new total of 300, a paid text of 400 becomes 300, while 200 stays as it was typed.
    if (!paid || *paid > total)
        _state->setPaidText(smart_review::noDecimals(total));
}

// Changes the mode of this one line, whereas the segments at the top set it for all. The line is
// copied, altered and put back whole, because the state takes changes through replaceItem().
void SmartReviewScreen::flipTaxMode(qsizetype index)
{
    if (index < 0 || index >= _state->items().size())
        return;
    SmartExtractedItem line = _state->items().at(index);
    line.isTaxInclusive = !line.isTaxInclusive;
    _state->replaceItem(index, line);
    refresh();
}

bool SmartReviewScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // An invalid index gives an empty variant, which converts to 0 and would look like the
        // first line. The isValid() test below is therefore needed beside line >= 0.
        const qsizetype line = _list->currentIndex().data(SmartReviewItemModel::LineIndexRole).toLongLong();
        if (_list->currentIndex().isValid() && line >= 0) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                openSheet(line);
                // Returning true stops the key here, so the list does not act on it as well; keys
                // not handled go on to it.
                return true;
            case Qt::Key_Delete:
                removeLine(line);
                return true;
            case Qt::Key_T:
                flipTaxMode(line);
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// refresh() needs the widgets, hence the test of _model for events that come early. The rows need
// the extra update(): a new theme leaves the lines' revision as it was, so refreshRows() announces
// nothing and the cards would keep their old colours.
bool SmartReviewScreen::event(QEvent *event)
{
    if (themeFlipped(event, _dark) && _model) {
        refresh();
        _list->viewport()->update();
    }
    return QWidget::event(event);
}

} // namespace tarvello
