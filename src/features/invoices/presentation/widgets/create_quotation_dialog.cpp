// The quotation editor.
#include "features/invoices/presentation/widgets/create_quotation_dialog.h"

#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/dialog_parts.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/failure_message.h"
#include "core/utils/money.h"
#include "features/invoices/data/quotation_book.h"
#include "features/invoices/presentation/invoice_desk_actions.h"
#include "features/invoices/presentation/widgets/desk_style.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvello {

namespace {

// Edits or creates a price quotation in an overlay: a loading page, then a form with customer,
// validity, lines and notes. load shows the form first and reads products and contacts on a
// worker; codes entered before they arrive wait in a list that takeCatalogue works off. _items
// holds the lines: a change to it is followed by rebuildLines, which makes the table anew and
// refreshes the totals. SuggestionPopup reports picked rows by number, and the editor maps them
// back through the indexes it kept. save checks, builds and stores off the UI thread, then closes
// the editor on success.
constexpr int kQuoteSuggestionRows = 8;
constexpr int kQuoteEditorWidth = 860;
constexpr int kQuoteEditorHeight = 680;

// Whole quantities lose their decimals and others are rounded to one: 3 shows as 3, 2.5 as 2.5 and
// 1.26 as 1.3. This is for display only; the line keeps its exact quantity.
QString quoteLineQuantity(double quantity)
{
    return quantity == std::floor(quantity) ? QString::number(quantity, 'f', 0) : QString::number(quantity, 'f', 1);
}

QPushButton *quoteButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(escapeAmpersands(text), parent);
    button->setObjectName(objectName);
    // Without this Enter in a field could press one of these buttons, as a dialog takes an
    // auto-default button for its default.
    button->setAutoDefault(false);
    // The theme's outline look, padded as the desk's card buttons are.
    button->setProperty("role", QStringLiteral("outline"));
    button->setStyleSheet(QStringLiteral("QPushButton {") + desk_style::compactPadding() + QStringLiteral(" }"));
    return button;
}

QLabel *quoteFieldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    // With a buddy set, a single ampersand in the text would turn into a shortcut mark, so the
    // text is escaped first.
    auto *label = new QLabel(escapeAmpersands(text), parent);
    label->setBuddy(buddy);
    label->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
    return label;
}

} // namespace

// --- SuggestionPopup ---------------------------------------------------------------------

SuggestionPopup::SuggestionPopup(QLineEdit *field, QWidget *host, const QString &objectName)
    : QObject(field)
    , _field(field)
    , _host(host)
    , _list(new QListWidget(host))
{
    _list->setObjectName(objectName);
    // The list must not take the focus: the field keeps the keyboard while its event filter steers
    // the list.
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setFrameShape(QFrame::StyledPanel);
    _list->hide();
    // The filter sees the field's keys before the field does, which is what lets the popup take
    // Enter and Escape for itself.
    _field->installEventFilter(this);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { Q_EMIT picked(_list->row(item)); });
}

void SuggestionPopup::show(const QStringList &texts)
{
    _list->clear();
    // Nothing to suggest closes the list, and so does a field that is not on screen, since the
    // list's place is worked out from it.
    if (texts.isEmpty() || !_field->isVisible()) {
        _list->hide();
        return;
    }
    _list->addItems(texts);
    _list->setCurrentRow(0);
    const QPoint below = _field->mapTo(_host, QPoint(0, _field->height()));
    const int rowHeight = std::max(_list->sizeHintForRow(0), 24);
    // The height is the rows shown times the row height, plus both frame edges and two spare
    // pixels. Three texts at 24 pixels with a frame of 1 give 3 * 24 + 2 + 2 = 76; twenty texts
    // stop at eight rows, 196, and the rest scrolls. A short field still gets a list 320 wide.
    _list->setGeometry(below.x(), below.y(), std::max(_field->width(), 320),
        std::min(int(texts.size()), kQuoteSuggestionRows) * rowHeight + 2 * _list->frameWidth() + 2);
    _list->show();
    _list->raise();
}

void SuggestionPopup::hide()
{
    _list->hide();
}

bool SuggestionPopup::isShown() const
{
    return _list->isVisible() && _list->count() > 0;
}

bool SuggestionPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::FocusOut) {
        // A click on the list comes after the field loses the focus: let it land first.
        QMetaObject::invokeMethod(
            _list,
            [list = QPointer<QListWidget>(_list), field = QPointer<QLineEdit>(_field)] {
                if (list && field && !field->hasFocus())
                    list->hide();
            },
            Qt::QueuedConnection);
    }
    if (watched == _field && event->type() == QEvent::KeyPress && isShown()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // At least one here, because isShown asks for it, so the remainders below do not divide by
        // zero.
        const int rows = _list->count();
        switch (key->key()) {
        case Qt::Key_Down:
            // The choice wraps at the ends: with three rows, Down from row 2 gives (2 + 1) % 3 =
            // 0, and Up from row 0 gives (0 + 3 - 1) % 3 = 2.
            _list->setCurrentRow((_list->currentRow() + 1) % rows);
            return true;
        case Qt::Key_Up:
            _list->setCurrentRow((_list->currentRow() + rows - 1) % rows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Returning true keeps Enter from the field, so its returnPressed does not fire for
            // the same key. With no current row, which is -1, the first one is picked.
            Q_EMIT picked(std::max(0, _list->currentRow()));
            return true;
        case Qt::Key_Escape:
            // Escape is used up on the list, so the dialog does not see this press.
            hide();
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- CustomQuotationItemDialog -----------------------------------------------------------

CustomQuotationItemDialog::CustomQuotationItemDialog(QWidget *context, std::function<QString()> newId,
    const Clock *clock, std::function<void(const QuotationItem &)> added)
    : OverlayDialog(context)
    , _newId(std::move(newId))
    , _clock(clock)
    , _added(std::move(added))
{
    setObjectName(QStringLiteral("customQuotationItemDialog"));
    const bool dark = isDark(context);
    QFrame *card = dialogCard(QStringLiteral("customItemCard"), dark, 460);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kSmall);
    layout->addWidget(dialogHeading(QStringLiteral("Add Custom Item / Service"), card));

    _name = new QLineEdit(card);
    _name->setObjectName(QStringLiteral("customItemNameLineEdit"));
    styleInput(_name, QStringLiteral("e.g. Annual Maintenance"), QString());
    layout->addWidget(quoteFieldLabel(QStringLiteral("Item / Service Name *"), _name, card));
    layout->addWidget(_name);

    auto *row = new QHBoxLayout;
    row->setSpacing(palette::spacing::kSmall);
    const auto column = [&](const QString &label, QLineEdit *field) {
        auto *box = new QVBoxLayout;
        box->addWidget(quoteFieldLabel(label, field, card));
        box->addWidget(field);
        return box;
    };
    _quantity = decimalField(QStringLiteral("customItemQuantityLineEdit"), QString(), card);
    // Quantity starts at 1 and tax at 0, so that a plain item needs only the two starred fields
    // typed.
    _quantity->setText(QStringLiteral("1"));
    _rate = decimalField(QStringLiteral("customItemRateLineEdit"), QString(), card);
    _gst = decimalField(QStringLiteral("customItemGstLineEdit"), QString(), card);
    _gst->setText(QStringLiteral("0"));
    auto *quantityColumn = column(QStringLiteral("Qty"), _quantity);
    _quantityError = dialogErrorLabel(QStringLiteral("customItemQuantityError"), dark, card);
    quantityColumn->addWidget(_quantityError);
    row->addLayout(quantityColumn, 1);
    row->addLayout(column(QStringLiteral("Rate (₹) *"), _rate), 1);
    row->addLayout(column(QStringLiteral("GST %"), _gst), 1);
    layout->addLayout(row);
    // textEdited fires for the user's typing and not for setText, so the error goes as soon as the
    // quantity is edited by hand.
    connect(_quantity, &QLineEdit::textEdited, _quantityError, &QLabel::hide);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = quoteButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), card);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *addButton = quoteButton(QStringLiteral("Add Item"), QStringLiteral("addCustomItemButton"), card);
    // The one default button of this dialog: Enter in a field adds the item.
    addButton->setDefault(true);
    connect(addButton, &QPushButton::clicked, this, &CustomQuotationItemDialog::add);
    buttons->addWidget(addButton);
    layout->addLayout(buttons);

    setContent(card);
    _name->setFocus(Qt::OtherFocusReason);
}

// The raw texts go to quotation_desk::customItem, which answers with a line or without one, and
// with an error text when the quantity is at fault. The time comes from the given clock, else from
// the platform's. _newId is called without a check, so it has to be set.
void CustomQuotationItemDialog::add()
{
    quotation_desk::CustomItemInput input;
    input.name = _name->text();
    input.quantity = _quantity->text();
    input.rate = _rate->text();
    input.gst = _gst->text();
    const qint64 nowMs = (_clock ? _clock->now() : platform::clock().now()).toMSecsSinceEpoch();
    const quotation_desk::CustomItemResult result = quotation_desk::customItem(input, _newId(), nowMs);
    // Without a line the dialog stays open with everything as typed. A quantity error needs the
    // relayout, because showing the label makes the card taller.
    if (!result.line) {
        if (!result.quantityError.isEmpty()) {
            _quantityError->setText(result.quantityError);
            _quantityError->show();
            relayout();
            _quantity->setFocus(Qt::OtherFocusReason);
            _quantity->selectAll();
        }
        return;
    }
    // The line is handed over before accept, so the editor already holds it when the end of this
    // dialog sends the focus back to the search.
    if (_added)
        _added(*result.line);
    accept();
}

// --- CreateQuotationDialog ---------------------------------------------------------------

struct CreateQuotationDialog::CatalogueRead
{
    // Set on success and null when error is set. Shared and const, so the finished lists can pass
    // between threads without a copy and without a change.
    std::shared_ptr<const quotation_desk::Suggestions> lists;
    QString error; // why the lists could not be read
};

namespace {

QString quoteReadError(const std::exception_ptr &failure)
{
    try {
        // Only throwing again gives the type back. An exception with an empty text, or one not
        // derived from std::exception, falls through to the fixed words at the end.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        if (!text.isEmpty())
            return text;
    } catch (...) { }
    return QStringLiteral("unknown error");
}

// Frees the lists on a pool thread when this was the last hold on them.
void releaseCatalogueOffThread(std::shared_ptr<const quotation_desk::Suggestions> lists)
{
    if (!lists)
        return;
    // The lambda is mutable so that it can drop its own hold on the pool thread. The future is not
    // waited for: letting go of a QFuture does not stop the work.
    [[maybe_unused]] const QFuture<void> freeing
        = QtConcurrent::run([held = std::move(lists)]() mutable { held.reset(); });
}

} // namespace

CreateQuotationDialog *CreateQuotationDialog::show(
    QWidget *context, Deps deps, std::optional<Quotation> quotation, std::function<void()> onSaved)
{
    // The dialog deletes itself once closed, so the returned pointer is good only while it is
    // open; a caller that keeps it needs a guarded pointer.
    auto *dialog = new CreateQuotationDialog(context, std::move(deps), std::move(quotation), std::move(onSaved));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    return dialog;
}

// Builds both pages with their widgets still unfilled and starts load last, so that whatever load
// brings finds them in place. A given quotation makes this an edit; without one it is new, and
// that choice steers the title, the save button's text and whether save inserts or updates.
CreateQuotationDialog::CreateQuotationDialog(
    QWidget *context, Deps deps, std::optional<Quotation> quotation, std::function<void()> onSaved)
    : OverlayDialog(context)
    , _deps(std::move(deps))
    , _edited(std::move(quotation))
    , _onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("createQuotationDialog"));
    if (!_deps.book)
        _deps.book = databaseQuotationBook();
    _dark = isDark(context);
    // The time of opening becomes the date of a new quotation and the source of its fallback
    // number when none can be read; an edit replaces it with the quotation's own date.
    _date = now();
    const palette::Colours &c = palette::colours(_dark);

    QFrame *card = dialogCard(QStringLiteral("quotationEditorCard"), _dark, kQuoteEditorWidth);
    // Takes the width limits off the card, so that it can shrink in a small window and contentSize
    // can decide the size.
    card->setMinimumWidth(0);
    card->setMaximumWidth(QWIDGETSIZE_MAX);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(card);
    outer->addWidget(_pages);

    auto *loading = new QWidget(_pages);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    auto *loadingText = desk_style::secondary(
        QStringLiteral("Initializing Quotation Builder..."), loading, QStringLiteral("quotationLoadingLabel"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch(1);
    // Page 0 is the loading text and the form added later is page 1; showForm relies on these
    // numbers.
    _pages->addWidget(loading);

    auto *form = new QWidget(_pages);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);

    // Header.
    auto *header = new QHBoxLayout;
    header->addWidget(
        desk_style::badge(QStringLiteral("📄"), palette::accent::kBlue, form, QStringLiteral("quoteIcon")));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _title = new QLabel(form);
    _title->setObjectName(QStringLiteral("quotationEditorTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                              .arg(palette::font::kHeavy)
                              .arg(palette::font::kBody + 3));
    titles->addWidget(_title);
    _subtitle = desk_style::secondary(QString(), form, QStringLiteral("quotationEditorSubtitle"));
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);
    auto *close = quoteButton(QStringLiteral("✕"), QStringLiteral("closeButton"), form);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &CreateQuotationDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    _catalogueNotice
        = desk_style::tinted(QStringLiteral("Reading products and parties… Type on: suggestions appear "
                                            "once they are read, and codes entered meanwhile are added then."),
            palette::accent::kBlue, false, form, QStringLiteral("catalogueNotice"));
    _catalogueNotice->setWordWrap(true);
    column->addWidget(_catalogueNotice);

    _loadWarning = desk_style::tinted(QString(), palette::accent::kOrange, false, form, QStringLiteral("loadWarning"));
    _loadWarning->setWordWrap(true);
    _loadWarning->hide();
    column->addWidget(_loadWarning);

    // The middle part scrolls when the window is short.
    auto *scroll = new QScrollArea(form);
    scroll->setObjectName(QStringLiteral("quotationEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *middle = new QWidget(scroll);
    auto *body = new QVBoxLayout(middle);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(palette::spacing::kMedium);

    auto *customerRow = new QHBoxLayout;
    customerRow->setSpacing(palette::spacing::kMedium);
    _customer = new QLineEdit(middle);
    _customer->setObjectName(QStringLiteral("quotationCustomerLineEdit"));
    styleInput(_customer, QStringLiteral("e.g. City Traders / Walk-in Buyer"), QStringLiteral("👤"));
    _phone = new QLineEdit(middle);
    _phone->setObjectName(QStringLiteral("quotationPhoneLineEdit"));
    styleInput(_phone, QStringLiteral("9876543210"), QString());
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _validity = new QComboBox(middle);
    _validity->setObjectName(QStringLiteral("quotationValidityComboBox"));
    // The days go in as item data, which is what is read back; the text is only for the eye.
    for (int days : quotation_desk::kValidityChoices)
        _validity->addItem(QStringLiteral("%1 Days").arg(days), days);
    const auto labelled = [&](const QString &label, QWidget *field, int stretch) {
        auto *box = new QVBoxLayout;
        box->setSpacing(palette::spacing::kTight);
        box->addWidget(quoteFieldLabel(label, field, middle));
        box->addWidget(field);
        customerRow->addLayout(box, stretch);
    };
    labelled(QStringLiteral("Customer / Business Name *"), _customer, 3);
    labelled(QStringLiteral("Phone Number"), _phone, 2);
    labelled(QStringLiteral("Validity"), _validity, 1);
    body->addLayout(customerRow);

    auto *entryRow = new QHBoxLayout;
    _search = new QLineEdit(middle);
    _search->setObjectName(QStringLiteral("quotationProductSearchLineEdit"));
    styleInput(_search, QStringLiteral("Search product catalog or scan barcode to add..."), QStringLiteral("🔍"));
    entryRow->addWidget(_search, 1);
    _customButton = quoteButton(QStringLiteral("+ Custom Item"), QStringLiteral("customItemButton"), middle);
    entryRow->addWidget(_customButton);
    body->addLayout(entryRow);

    // The lines table.
    _linesBox = new QFrame(middle);
    _linesBox->setObjectName(QStringLiteral("quotationLinesBox"));
    _linesBox->setStyleSheet(QStringLiteral("QFrame#quotationLinesBox { border: 1px solid %1; border-radius: %2px; }")
                                 .arg(palette::css(c.cardBorder))
                                 .arg(palette::radius::kSmall));
    _lines = new QVBoxLayout(_linesBox);
    _lines->setContentsMargins(
        palette::spacing::kSmall, palette::spacing::kSmall, palette::spacing::kSmall, palette::spacing::kSmall);
    _lines->setSpacing(palette::spacing::kTight);
    body->addWidget(_linesBox);

    _notes = new QPlainTextEdit(middle);
    _notes->setObjectName(QStringLiteral("quotationNotesTextEdit"));
    _notes->setPlaceholderText(QStringLiteral("Validity, advance payment terms, delivery estimate..."));
    _notes->setTabChangesFocus(true);
    // Room for four lines and a little edge: a line spacing of 16 gives 16 * 4 + 12 = 76 pixels.
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 4 + 12);
    body->addWidget(quoteFieldLabel(QStringLiteral("Quotation Terms & Notes"), _notes, middle));
    body->addWidget(_notes);
    body->addStretch(1);
    scroll->setWidget(middle);
    desk_style::clearBackground(scroll);
    column->addWidget(scroll, 1);

    // Footer.
    auto *footer = new QHBoxLayout;
    auto *sums = new QVBoxLayout;
    _footer = desk_style::secondary(QString(), form, QStringLiteral("quotationFooterLine"));
    sums->addWidget(_footer);
    _total = new QLabel(form);
    _total->setObjectName(QStringLiteral("quotationTotalLine"));
    _total->setTextFormat(Qt::PlainText);
    _total->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; color: %3; }")
                              .arg(palette::font::kHeavy)
                              .arg(palette::font::kBody + 5)
                              .arg(palette::css(palette::accent::kBlue)));
    sums->addWidget(_total);
    footer->addLayout(sums, 1);
    _cancel = quoteButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), form);
    connect(_cancel, &QPushButton::clicked, this, &CreateQuotationDialog::reject);
    footer->addWidget(_cancel);
    _save = new BusyButton(_edited ? QStringLiteral("Update Quotation") : QStringLiteral("Save Quotation"), form);
    _save->setObjectName(QStringLiteral("saveQuotationButton"));
    _save->setAutoDefault(false);
    _save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: %3px %4px; "
                       "border-radius: %5px; font-weight: %6; }"
                       " QPushButton:focus { border: 2px solid %7; }")
            .arg(palette::css(palette::dialog_accent::kBlue), palette::css(palette::dashboard::kOnAccent))
            .arg(palette::spacing::kSmall)
            .arg(palette::spacing::kLarge)
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold)
            .arg(palette::css(palette::brand::kAccentDeep)));
    connect(_save, &QPushButton::clicked, this, &CreateQuotationDialog::save);
    footer->addWidget(_save);
    column->addLayout(footer);
    _pages->addWidget(form);

    // The card hosts the lists, so they can lie over the scroll area and the footer; as children
    // of the scrolled part they would be cut off at its edge.
    _customerPopup = new SuggestionPopup(_customer, card, QStringLiteral("customerSuggestionsList"));
    _productPopup = new SuggestionPopup(_search, card, QStringLiteral("productSuggestionsList"));
    // textEdited is used because it stays quiet when the code itself calls setText, so filling a
    // field from a pick does not open the list again.
    connect(_customer, &QLineEdit::textEdited, this, &CreateQuotationDialog::refreshCustomerSuggestions);
    connect(_search, &QLineEdit::textEdited, this, &CreateQuotationDialog::refreshProductSuggestions);
    connect(_search, &QLineEdit::returnPressed, this, &CreateQuotationDialog::waitForCatalogue);
    connect(_customerPopup, &SuggestionPopup::picked, this, &CreateQuotationDialog::pickContact);
    connect(_productPopup, &SuggestionPopup::picked, this, &CreateQuotationDialog::pickProduct);
    // activated fires only for the user's choice. Setting the index from code, even to -1 for a
    // period not in the list, therefore leaves _validityDays alone.
    connect(_validity, qOverload<int>(&QComboBox::activated), this, &CreateQuotationDialog::chooseValidity);
    connect(_customButton, &QPushButton::clicked, this, &CreateQuotationDialog::openCustomItem);

    _pages->setCurrentIndex(0);
    setContent(card);
    load();
}

QDateTime CreateQuotationDialog::now() const
{
    return _deps.clock ? _deps.clock->now() : platform::clock().now();
}

QString CreateQuotationDialog::newId() const
{
    return _deps.newId ? _deps.newId() : QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QPushButton *CreateQuotationDialog::saveButton() const
{
    return _save;
}

QSize CreateQuotationDialog::contentSize(QSize area) const
{
    const int margin = palette::spacing::kLarge;
    // Small while loading, large afterwards, and within the window less a margin both times. With
    // a margin of 24, an area of 800 by 600 would give the form 776 by 576, and a large one gives
    // it 860 by 680.
    if (_loading)
        return QSize(std::min(360, area.width() - margin), std::min(140, area.height() - margin));
    return QSize(
        std::min(kQuoteEditorWidth, area.width() - margin), std::min(kQuoteEditorHeight, area.height() - margin));
}

void CreateQuotationDialog::mousePressEvent(QMouseEvent *event)
{
    // A press on the barrier leaves the editor open: what is typed stays.
    if (content() && !content()->geometry().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    OverlayDialog::mousePressEvent(event);
}

void CreateQuotationDialog::reject()
{
    // While a save runs the dialog stays, so that a failure can still be shown over it with the
    // typed values kept.
    if (_saving)
        return;
    // With a list open, the first request closes just the list and the next one the editor.
    if (_customerPopup->isShown() || _productPopup->isShown()) {
        _customerPopup->hide();
        _productPopup->hide();
        return;
    }
    OverlayDialog::reject();
}

CreateQuotationDialog::~CreateQuotationDialog()
{
    // Tearing down long lists would hold up the UI thread, so the hold is moved to the pool; a
    // null one costs nothing.
    releaseCatalogueOffThread(std::move(_catalogue));
}

const quotation_desk::Suggestions &CreateQuotationDialog::suggestions() const
{
    // An empty set serves until the catalogue comes, and for good when it failed, so callers can
    // ask without a null check.
    static const quotation_desk::Suggestions none;
    return _catalogue ? *_catalogue : none;
}

void CreateQuotationDialog::load()
{
    if (_edited) {
        // An edit has everything its form needs; queued so that a caller that connects to
        // ready() right after construction hears it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                showForm();
                readCatalogue();
            },
            Qt::QueuedConnection);
        // An edit keeps its own number, so the query below is not made for it.
        return;
    }
    // Only the number comes before the form; it is one small query. The catalogue follows
    // it, so that it does not queue behind the catalogue on the connection.
    const qint64 startedMs = _date.toMSecsSinceEpoch();
    // The worker holds the book and the time, not the dialog, so it can run on after the editor
    // has closed. The pair is the number and an error text, and an empty error means the number
    // was read.
    QFuture<std::pair<QString, QString>> numbered
        = QtConcurrent::run([book = _deps.book, startedMs]() -> std::pair<QString, QString> {
              try {
                  return { book->nextNumber(), QString() };
              } catch (...) {
                  // The fallback takes the digits from the eighth on: 1700000123456 gives
                  // QUO-123456. The form can open with it, but the error text goes along, and the
                  // catalogue is then not asked for.
                  return { QStringLiteral("QUO-") + QString::number(startedMs).mid(7),
                      quoteReadError(std::current_exception()) };
              }
          });
    numbered.then(lifetimeSafeContext(),
        [self = QPointer<CreateQuotationDialog>(this)](const std::pair<QString, QString> &outcome) {
            if (!self)
                return;
            self->_number = outcome.first;
            self->showForm();
            // With no number the database is not answering: nothing is suggested.
            if (outcome.second.isEmpty())
                self->readCatalogue();
            else
                self->takeCatalogue(nullptr, outcome.second);
        });
}

void CreateQuotationDialog::showForm()
{
    if (_edited) {
        const Quotation &q = *_edited;
        _number = q.quotationNumber;
        _date = q.date;
        // setText does not fire textEdited, so filling the fields opens no suggestion list. A
        // missing value becomes an empty text.
        _customer->setText(q.customerName.value_or(QString()));
        _phone->setText(q.customerPhone.value_or(QString()));
        _address = q.customerAddress.value_or(QString());
        _notes->setPlainText(q.notes.value_or(QString()));
        _items = q.items;
        _validityDays = quotation_desk::validityDays(q, _validityDays);
    } else {
        // Only a new quotation gets the default notes; an edited one without notes opens empty, so
        // opening it adds nothing by itself.
        _notes->setPlainText(quotation_desk::defaultNotes(_validityDays));
    }
    // Stays -1 when the stored period is not one of the choices: the box then shows none, while
    // _validityDays keeps the real number and is saved unless the user picks another.
    int choice = -1;
    for (int i = 0; i < _validity->count(); ++i) {
        if (_validity->itemData(i).toInt() == _validityDays)
            choice = i;
    }
    _validity->setCurrentIndex(choice);
    _title->setText(
        _edited ? QStringLiteral("Edit Quotation / Estimate") : QStringLiteral("New Price Quotation / Estimate"));
    _subtitle->setText(_number + QStringLiteral(" • Quotations do not affect daily sales profit or inventory stock"));
    rebuildLines();
    // Cleared before relayout, since contentSize answers with the small size as long as _loading
    // is set; save does nothing until then as well.
    _loading = false;
    _pages->setCurrentIndex(1);
    relayout();
    _customer->setFocus(Qt::OtherFocusReason);
    Q_EMIT ready();
}

void CreateQuotationDialog::readCatalogue()
{
    // The lists and their lower-cased names are made on the pool thread; the UI thread
    // only takes the finished lists.
    QFuture<CatalogueRead> read = QtConcurrent::run([book = _deps.book] {
        CatalogueRead outcome;
        try {
            QList<Product> products = book->products();
            QList<Contact> contacts = book->contacts();
            outcome.lists
                = std::make_shared<const quotation_desk::Suggestions>(std::move(products), std::move(contacts));
        } catch (...) {
            // The exception is turned into text here, so the continuation gets a plain result to
            // take instead of a failed future.
            outcome.error = quoteReadError(std::current_exception());
        }
        return outcome;
    });
    read.then(lifetimeSafeContext(), [self = QPointer<CreateQuotationDialog>(this)](QFuture<CatalogueRead> finished) {
        // Taken out of the future, so that the future holds no share of the lists.
        CatalogueRead outcome = finished.takeResult();
        // A closed editor still has to let go of the lists, and that happens on the pool thread as
        // in the destructor.
        if (self)
            self->takeCatalogue(std::move(outcome.lists), outcome.error);
        else
            releaseCatalogueOffThread(std::move(outcome.lists));
    });
}

void CreateQuotationDialog::takeCatalogue(
    std::shared_ptr<const quotation_desk::Suggestions> lists, const QString &error)
{
    // Cleared first on both paths: from here on waitForCatalogue takes no more codes.
    _catalogueLoading = false;
    _catalogueNotice->hide();
    if (!error.isEmpty()) {
        _loadFailed = true;
        // Nothing can be matched: the codes entered meanwhile stay in the search as typed.
        _waitingCodes.clear();
        _loadWarning->setText(QStringLiteral("Products and parties could not be read (") + error
            + QStringLiteral("), so nothing is suggested. Lines can still be added as custom items."));
        _loadWarning->show();
        relayout();
        Q_EMIT catalogueArrived();
        return;
    }
    releaseCatalogueOffThread(std::exchange(_catalogue, std::move(lists)));

    // Codes entered meanwhile are added as Enter on their first suggestion would have.
    QString lastCode;
    QString lastSuggestion;
    // exchange empties the member before the loop, so save stops refusing because of waiting
    // codes. A code entered twice stands twice in the list and is worked off twice, in the order
    // of entry.
    for (const QString &code : std::exchange(_waitingCodes, {})) {
        const std::vector<int> match = _catalogue->products(code, 1);
        if (match.empty())
            continue;
        const Product &product = _catalogue->products().at(match.front());
        quotation_desk::addProduct(_items, product, newId());
        // Only matched codes are remembered; an empty lastCode below means no line changed and the
        // table need not be rebuilt.
        lastCode = code;
        lastSuggestion = quotation_desk::productSuggestion(product);
    }
    if (!lastCode.isEmpty())
        rebuildLines();
    // If the search still holds that last code, it now shows the suggestion, selected, just as
    // pickProduct leaves it. If it holds some other text, the suggestions for that text are shown
    // instead, provided the field has the focus.
    if (!lastCode.isEmpty() && _search->text() == lastCode) {
        _search->setText(lastSuggestion);
        _search->selectAll();
    } else if (_search->hasFocus()) {
        refreshProductSuggestions();
    }
    if (_customer->hasFocus())
        refreshCustomerSuggestions();
    relayout();
    Q_EMIT catalogueArrived();
}

void CreateQuotationDialog::waitForCatalogue()
{
    // Enter with suggestions shown picks one (the popup takes that key); this is Enter
    // before the catalogue has arrived, typically a scanner ending its code.
    if (!_catalogueLoading || _search->text().trimmed().isEmpty())
        return;
    // The text is kept as typed, untrimmed, because takeCatalogue compares it with the search
    // field to see whether it still stands there.
    _waitingCodes << _search->text();
    // Selected, so the next code replaces it.
    _search->selectAll();
}

void CreateQuotationDialog::chooseValidity(int index)
{
    // Only the days change; notes already in the form keep the text they have.
    if (index >= 0)
        _validityDays = _validity->itemData(index).toInt();
}

void CreateQuotationDialog::refreshCustomerSuggestions()
{
    // The indexes are kept in the order of the rows, so that pickContact can turn a row number
    // back into a contact. With no matches there are no texts, and the popup hides.
    _shownContacts = suggestions().contacts(_customer->text(), kQuoteSuggestionRows);
    QStringList texts;
    for (int index : _shownContacts)
        texts << suggestions().contacts().at(index).name;
    _customerPopup->show(texts);
}

void CreateQuotationDialog::refreshProductSuggestions()
{
    _shownProducts = suggestions().products(_search->text(), kQuoteSuggestionRows);
    QStringList texts;
    for (int index : _shownProducts)
        texts << quotation_desk::productSuggestion(suggestions().products().at(index));
    _productPopup->show(texts);
}

void CreateQuotationDialog::pickContact(int row)
{
    // The row is a position in the last suggestions, not in the whole catalogue; one outside them
    // is ignored.
    if (row < 0 || std::size_t(row) >= _shownContacts.size())
        return;
    const Contact &contact = suggestions().contacts().at(_shownContacts[std::size_t(row)]);
    _customer->setText(contact.name);
    if (contact.phone)
        _phone->setText(*contact.phone);
    if (contact.address)
        _address = *contact.address;
    _customerPopup->hide();
    _phone->setFocus(Qt::OtherFocusReason);
}

void CreateQuotationDialog::pickProduct(int row)
{
    if (row < 0 || std::size_t(row) >= _shownProducts.size())
        return;
    const Product product = suggestions().products().at(_shownProducts[std::size_t(row)]);
    _search->setText(quotation_desk::productSuggestion(product));
    // Selected, so the next scan or name typed replaces it.
    _search->selectAll();
    _productPopup->hide();
    addProduct(product);
}

void CreateQuotationDialog::addProduct(const Product &product)
{
    quotation_desk::addProduct(_items, product, newId());
    rebuildLines();
}

void CreateQuotationDialog::addLine(const QuotationItem &line)
{
    _items.append(line);
    rebuildLines();
}

void CreateQuotationDialog::openCustomItem()
{
    auto *dialog = new CustomQuotationItemDialog(
        this, [this] { return newId(); }, _deps.clock,
        [self = QPointer<CreateQuotationDialog>(this)](const QuotationItem &line) {
            if (self)
                self->addLine(line);
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The signal comes for an added item and for a cancelled one, so the focus returns either way.
    connect(dialog, &QDialog::finished, this, [self = QPointer<CreateQuotationDialog>(this)](int) {
        if (!self)
            return;
        // The keyboard goes on in the editor, at the search for the next line.
        self->activateWindow();
        self->_search->setFocus(Qt::OtherFocusReason);
    });
    dialog->present();
}

void CreateQuotationDialog::rebuildLines()
{
    // Read before anything is removed: hiding a focused button moves the focus away, and its name
    // and row number are needed to find the button that takes its place.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && _linesBox->isAncestorOf(focused);
    const QString focusedName = hadFocus ? focused->objectName() : QString();
    const int focusedRow = hadFocus ? focused->property("row").toInt() : -1;
    // takeAt hands over the layout item, which has to be deleted here and does not take its widget
    // along. The widget's name is cleared so that a lookup by name finds the new rows and not the
    // ones waiting for deletion.
    while (QLayoutItem *item = _lines->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Gone from the table at once, deleted once the click that got here returns.
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const palette::Colours &c = palette::colours(_dark);
    const auto rowLayout = [](QWidget *row) {
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(palette::spacing::kTight, 2, palette::spacing::kTight, 2);
        layout->setSpacing(palette::spacing::kSmall);
        return layout;
    };
    const auto cell = [](const QString &text, QWidget *parent, const QString &name, int width, Qt::Alignment align) {
        auto *label = new QLabel(text, parent);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(align | Qt::AlignVCenter);
        if (width > 0)
            label->setFixedWidth(width);
        return label;
    };

    auto *head = new QWidget(_linesBox);
    head->setObjectName(QStringLiteral("quotationLinesHead"));
    QHBoxLayout *headLayout = rowLayout(head);
    const QString headStyle = QStringLiteral("QLabel { color: %1; font-weight: %2; font-size: %3px; }")
                                  .arg(palette::css(c.secondaryText))
                                  .arg(palette::font::kBold)
                                  .arg(palette::font::kCaption);
    // Width 0 marks the column that takes the remaining space. The others repeat the widths used
    // in the rows below (120, 100, 60, 110, 36), so a change has to be made in both places to keep
    // the columns in line.
    for (const auto &[text, width] : std::initializer_list<std::pair<QString, int>> {
             { QStringLiteral("ITEM / SERVICE"), 0 }, { QStringLiteral("QTY"), 120 }, { QStringLiteral("RATE"), 100 },
             { QStringLiteral("GST %"), 60 }, { QStringLiteral("TOTAL"), 110 }, { QString(), 36 } }) {
        QLabel *label = cell(text, head, QString(), width, width == 0 ? Qt::AlignLeft : Qt::AlignRight);
        label->setStyleSheet(headStyle);
        headLayout->addWidget(label, width == 0 ? 1 : 0);
    }
    _lines->addWidget(head);

    if (_items.isEmpty()) {
        auto *empty = desk_style::secondary(
            QStringLiteral("No items added yet. Search a product above or add a custom service."), _linesBox,
            QStringLiteral("quotationNoLinesLabel"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(60);
        _lines->addWidget(empty);
    }
    QWidget *refocus = nullptr;
    // A change to _items has to be followed by a rebuild, since the click handlers made here hold
    // the line's index and not the line.
    for (int i = 0; i < _items.size(); ++i) {
        const QuotationItem &line = _items.at(i);
        auto *row = new QWidget(_linesBox);
        row->setObjectName(QStringLiteral("quotationLine"));
        QHBoxLayout *layout = rowLayout(row);
        layout->addWidget(cell(line.itemName, row, QStringLiteral("lineName"), 0, Qt::AlignLeft), 1);
        auto *quantityBox = new QWidget(row);
        quantityBox->setFixedWidth(120);
        auto *quantityLayout = new QHBoxLayout(quantityBox);
        quantityLayout->setContentsMargins(0, 0, 0, 0);
        quantityLayout->setSpacing(2);
        auto *minus = quoteButton(QStringLiteral("−"), QStringLiteral("minusButton"), quantityBox);
        minus->setAccessibleName(QStringLiteral("Less of ") + line.itemName);
        auto *plus = quoteButton(QStringLiteral("+"), QStringLiteral("plusButton"), quantityBox);
        plus->setAccessibleName(QStringLiteral("More of ") + line.itemName);
        for (QPushButton *button : { minus, plus }) {
            button->setFixedWidth(30);
            button->setProperty("row", i);
        }
        quantityLayout->addWidget(minus);
        quantityLayout->addWidget(
            cell(quoteLineQuantity(line.quantity), quantityBox, QStringLiteral("lineQuantity"), 0, Qt::AlignHCenter),
            1);
        quantityLayout->addWidget(plus);
        layout->addWidget(quantityBox);
        layout->addWidget(
            cell(quotation_desk::rupees(line.unitPrice), row, QStringLiteral("lineRate"), 100, Qt::AlignRight));
        layout->addWidget(cell(QString::number(qint64(line.taxRate)) + QStringLiteral("%"), row,
            QStringLiteral("lineGst"), 60, Qt::AlignRight));
        QLabel *total = cell(quotation_desk::rupees(line.total), row, QStringLiteral("lineTotal"), 110, Qt::AlignRight);
        total->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
        layout->addWidget(total);
        auto *remove = quoteButton(QStringLiteral("🗑"), QStringLiteral("deleteLineButton"), row);
        remove->setFixedWidth(36);
        remove->setProperty("row", i);
        remove->setAccessibleName(QStringLiteral("Remove ") + line.itemName);
        remove->setStyleSheet(QStringLiteral("QPushButton {") + desk_style::compactPadding()
            + QStringLiteral(" color: %1; }").arg(palette::css(palette::state::kDeepRed)));
        layout->addWidget(remove);
        connect(minus, &QPushButton::clicked, this, [this, i] {
            quotation_desk::decrease(_items, i);
            rebuildLines();
        });
        connect(plus, &QPushButton::clicked, this, [this, i] {
            quotation_desk::increase(_items, i);
            rebuildLines();
        });
        connect(remove, &QPushButton::clicked, this, [this, i] {
            if (i < _items.size())
                _items.removeAt(i);
            rebuildLines();
        });
        _lines->addWidget(row);
        // Clamped to the last line: with three lines and the last one's delete button pressed,
        // focusedRow is 2, two lines remain, and min(2, 1) puts the focus on the delete button of
        // row 1. With no lines left, nothing is found and the search gets it.
        if (hadFocus && i == std::min(focusedRow, int(_items.size()) - 1))
            refocus = row->findChild<QPushButton *>(focusedName);
    }
    // The keyboard stays on the same button of the same line, or on the search.
    if (hadFocus)
        (refocus ? refocus : static_cast<QWidget *>(_search))->setFocus(Qt::OtherFocusReason);
    refreshTotals();
}

void CreateQuotationDialog::refreshTotals()
{
    // The sum is held in paise and turned into rupees only for the text: 125050 paise are 1250.50
    // rupees.
    const quotation_desk::Totals totals = quotation_desk::totals(_items);
    _footer->setText(quotation_desk::footerLine(_items, totals));
    _total->setText(QStringLiteral("Grand Estimate Total: ") + quotation_desk::rupees(paiseToRupees(totals.total)));
}

void CreateQuotationDialog::save()
{
    // A second press during a save would start a second store; before the form is shown there is
    // nothing to store.
    if (_saving || _loading)
        return;
    // The fields are read as they stand, so the rules in quotation_desk get the raw texts. The
    // address has no field of its own: it comes from the edited quotation or from a picked
    // contact.
    quotation_desk::EditorValues values;
    values.number = _number;
    values.date = _date;
    values.validityDays = _validityDays;
    values.customerName = _customer->text();
    values.phone = _phone->text();
    values.address = _address;
    values.notes = _notes->toPlainText();
    values.items = _items;
    if (!_waitingCodes.isEmpty()) {
        // Saving now would leave out the lines those codes stand for.
        InvoiceDeskActions::message(this, quotation_desk::kCodesWaiting, true, 4000);
        return;
    }
    // An empty text means the values pass. The refusal also tells where to go: a missing name
    // focuses the customer, another reason the search, where lines are added.
    const QString refusal = quotation_desk::refusal(values);
    if (!refusal.isEmpty()) {
        InvoiceDeskActions::message(this, refusal, true, 4000);
        (refusal == quotation_desk::kNameRequired ? _customer : _search)->setFocus(Qt::OtherFocusReason);
        return;
    }
    const Quotation quotation = quotation_desk::build(values, _edited, newId(), now());
    const bool isNew = !_edited;
    // Set before the worker starts; reject and save both look at it, and the continuation takes it
    // back on success and failure alike.
    _saving = true;
    _save->setBusy(true);
    _cancel->setEnabled(false);
    // insert answers with a number, which is the one reported from then on; for an update the
    // quotation's own is returned. A failure travels as an exception pointer, to be worded on the
    // UI thread.
    QtConcurrent::run([book = _deps.book, quotation, isNew]() -> std::pair<QString, std::exception_ptr> {
        try {
            if (isNew)
                return { book->insert(quotation), nullptr };
            book->update(quotation);
            return { quotation.quotationNumber, nullptr };
        } catch (...) {
            return { QString(), std::current_exception() };
        }
    })
        .then(lifetimeSafeContext(),
            [self = QPointer<CreateQuotationDialog>(this)](const std::pair<QString, std::exception_ptr> &outcome) {
                if (!self)
                    return;
                self->_saving = false;
                self->_save->setBusy(false);
                self->_cancel->setEnabled(true);
                if (outcome.second) {
                    // Everything typed stays, so the user can try again or cancel.
                    InvoiceDeskActions::message(self,
                        failureMessage(outcome.second, QStringLiteral("The quotation could not be saved.")), true,
                        6000);
                    return;
                }
                // An insert that returns no number falls back on the one shown in the editor.
                const QString number = outcome.first.isEmpty() ? self->_number : outcome.first;
                // The callback and the signal come before accept, while the dialog is still open.
                if (self->_onSaved)
                    self->_onSaved();
                Q_EMIT self->stored(number);
                // The parent is noted before accept, which ends the dialog; the message goes over
                // the parent because the editor itself is closing.
                QWidget *over = self->parentWidget();
                self->accept();
                if (over)
                    InvoiceDeskActions::message(over, quotation_desk::savedMessage(number), false);
            });
}

} // namespace tarvello
