/*
 * Builds the supplier and bill card and keeps it in step with SmartReviewState, which holds the
 * values while the widgets only display them. The constructor creates the widgets once and wires
 * user input to the state's setters. Data comes back through refresh(), which copies the state
 * into the widgets. The constructor runs refresh() once and connects it to no signal, so a later
 * change shows only when refresh() is called again. Colours come from restyle(), which depends on
 * the theme and on whether the bill is recorded in the khata.
 */
#include "features/smart_review/presentation/wholesaler_card.h"

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/theme/palette.h"
#include "features/smart_review/domain/smart_review_state.h"
#include "features/smart_review/presentation/review_buttons.h"
#include "features/smart_review/presentation/review_card_texts.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Pairs the text the combo shows with the value the state stores. The texts can change freely, but
// the values are compared elsewhere: "credit" drives choosePaymentMode(), the reference row and
// the Full Udhar button, and "cash" is set by Full Paid. The order here is the order in the combo.
const QList<std::pair<QString, QString>> &paymentModes()
{
    static const QList<std::pair<QString, QString>> modes {
        { QStringLiteral("Cash"), QStringLiteral("cash") },
        { QStringLiteral("UPI / QR"), QStringLiteral("upi") },
        { QStringLiteral("Bank Transfer"), QStringLiteral("bank_transfer") },
        { QStringLiteral("Cheque"), QStringLiteral("cheque") },
        { QStringLiteral("Credit / Udhar"), QStringLiteral("credit") },
    };
    return modes;
}

// The reviewCaption property is what the style sheet in restyle() selects on, so a caption made
// without this helper stays unstyled. The object name is optional, because captions with a fixed
// text need no name of their own.
QLabel *caption(const QString &text, QWidget *parent, const char *name = nullptr)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    label->setProperty("reviewCaption", true);
    return label;
}

// The hint is only a placeholder: an untouched field still has empty text, and the example never
// reaches the state.
QLineEdit *field(const QString &hint, const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    return edit;
}

// A caption over a field, as one column.
QWidget *column(QLabel *label, QWidget *value, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kTight);
    // Adding the two widgets to the layout also makes them children of the box, so hiding the box
    // hides caption and value together. The payment reference row relies on this.
    layout->addWidget(label);
    layout->addWidget(value);
    return box;
}

} // namespace

// Keeps a reference to the state, so the state has to be alive for as long as the card can receive
// input. An empty pickDate is allowed and leaves the date button without effect. The currency
// symbol is taken once and used for every amount the card formats.
WholesalerCard::WholesalerCard(SmartReviewState &state, QString currencySymbol, std::function<QDateTime()> now,
    DatePicker pickDate, QWidget *parent)
    : QFrame(parent)
    , _state(state)
    , _symbol(std::move(currencySymbol))
    , _now(std::move(now))
    , _pickDate(std::move(pickDate))
    , _dark(OverlayDialog::isDark(parent))
{
    setObjectName(QStringLiteral("wholesalerCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _heading = new QWidget(this);
    _heading->setObjectName(QStringLiteral("wholesalerHeading"));
    _heading->setAttribute(Qt::WA_StyledBackground);
    // Labels let mouse events pass to their parent, so a click on the title or status text also
    // reaches this filter. The arrow button keeps its own left clicks, so one click on it flips
    // the header once and not twice.
    _heading->installEventFilter(this);
    auto *headingRow = new QHBoxLayout(_heading);
    headingRow->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    _shopTile = new QLabel(QStringLiteral("🏪"), _heading);
    _shopTile->setObjectName(QStringLiteral("shopTile"));
    _shopTile->setAlignment(Qt::AlignCenter);
    _shopTile->setFixedSize(40, 40);
    headingRow->addWidget(_shopTile);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Wholesaler / Supplier && Bill Details"), _heading);
    title->setObjectName(QStringLiteral("wholesalerTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setText(QStringLiteral("Wholesaler / Supplier & Bill Details"));
    titles->addWidget(title);
    auto *statusRow = new QHBoxLayout;
    _status = new QLabel(_heading);
    _status->setObjectName(QStringLiteral("supplierStatusLabel"));
    _due = new QLabel(_heading);
    _due->setObjectName(QStringLiteral("supplierDueLabel"));
    statusRow->addWidget(_status);
    statusRow->addWidget(_due);
    statusRow->addStretch();
    titles->addLayout(statusRow);
    headingRow->addLayout(titles, 1);
    _arrow = new QPushButton(_heading);
    _arrow->setObjectName(QStringLiteral("headerExpandButton"));
    _arrow->setFlat(true);
    _arrow->setToolTip(QStringLiteral("Show or hide the bill details"));
    // Only the state is flipped here. The body and the arrow sign follow in refresh(), so the
    // heading click and the arrow share one path.
    connect(_arrow, &QPushButton::clicked, this, [this] { _state.setHeaderExpanded(!_state.headerExpanded()); });
    headingRow->addWidget(_arrow);
    layout->addWidget(_heading);

    _body = new QWidget(this);
    auto *body = new QVBoxLayout(_body);
    body->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kLarge);
    body->setSpacing(palette::spacing::kMedium);
    auto *divider = new QFrame(_body);
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);

    auto *recordRow = new QHBoxLayout;
    _recordIcon = new QLabel(_body);
    recordRow->addWidget(_recordIcon);
    auto *recordTexts = new QVBoxLayout;
    auto *recordTitle = new QLabel(_body);
    recordTitle->setTextFormat(Qt::PlainText);
    recordTitle->setText(QStringLiteral("Record Bill in Wholesaler Khata & Ledger"));
    recordTitle->setObjectName(QStringLiteral("recordTitle"));
    recordTexts->addWidget(recordTitle);
    auto *recordNote
        = caption(QStringLiteral("Updates purchase history, vendor ledger and tracks remaining Udhar to pay."), _body);
    recordNote->setWordWrap(true);
    recordTexts->addWidget(recordNote);
    recordRow->addLayout(recordTexts, 1);
    _record = new ToggleSwitch(_body);
    _record->setObjectName(QStringLiteral("recordInKhataSwitch"));
    _record->setOnColour(QColor::fromRgba(palette::state::kSuccess));
    _record->setAccessibleName(QStringLiteral("Record Bill in Wholesaler Khata & Ledger"));
    // toggled also fires when refresh() calls setChecked(). The flag keeps that echo from being
    // written back to the state as if the user had moved the switch.
    connect(_record, &QAbstractButton::toggled, this, [this](bool on) {
        if (!_refreshing)
            _state.setRecordInKhata(on);
    });
    recordRow->addWidget(_record);
    body->addLayout(recordRow);

    _fields = new QWidget(_body);
    auto *grid = new QGridLayout(_fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(palette::spacing::kMedium);
    grid->setVerticalSpacing(palette::spacing::kMedium);
    _name = field(QStringLiteral("e.g. ABC Wholesalers"), "supplierNameLineEdit", _fields);
    _gstin = field(QStringLiteral("29ABCDE1234F1Z5"), "supplierGstinLineEdit", _fields);
    _phone = field(QStringLiteral("9876543210"), "supplierPhoneLineEdit", _fields);
    // An input hint picks a suitable on-screen keyboard but rejects nothing, so letters typed here
    // still reach the state. The same holds for the paid amount field.
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _billNumber = field(QStringLiteral("BILL-1029"), "billNumberLineEdit", _fields);
    // The grid has five columns: the first two rows span 3 and 2 of them, the date row 2 and 3,
    // and the reference row all five. A new field has to fit these spans.
    grid->addWidget(
        column(caption(QStringLiteral("Wholesaler / Supplier Name *"), _fields), _name, _fields), 0, 0, 1, 3);
    grid->addWidget(column(caption(QStringLiteral("GSTIN (Optional)"), _fields), _gstin, _fields), 0, 3, 1, 2);
    grid->addWidget(column(caption(QStringLiteral("Mobile / Phone"), _fields), _phone, _fields), 1, 0, 1, 3);
    grid->addWidget(column(caption(QStringLiteral("Bill / Parchi No."), _fields), _billNumber, _fields), 1, 3, 1, 2);
    connect(_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Words start with a capital as they are typed.
        QString shown = text;
        // Only a letter at the start or after white space is raised, and the rest stays as typed:
        // "abc traders" becomes "Abc Traders", while "3m" keeps its small m because a digit
        // precedes it. The test for i == 0 comes first so that at(i - 1) is never read before the
        // start.
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown.at(i).isLetter() && (i == 0 || shown.at(i - 1).isSpace()))
                shown[i] = shown.at(i).toUpper();
        if (shown != text) {
            // setText() moves the cursor to the end, so its place is read first and put back, or
            // typing in the middle of a name would jump. setText() does not emit textEdited, so
            // this handler does not call itself.
            const int cursor = _name->cursorPosition();
            _name->setText(shown);
            _name->setCursorPosition(cursor);
        }
        _state.setSupplierName(shown);
    });
    connect(_gstin, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = _gstin->cursorPosition();
            _gstin->setText(upper);
            _gstin->setCursorPosition(cursor);
        }
        // The state receives the upper-case text, the same as the field now shows. Passing on the
        // raw text would leave the two different, and the next refresh() would write the field
        // again.
        _state.setSupplierGstin(upper);
    });
    connect(_phone, &QLineEdit::textEdited, &_state, &SmartReviewState::setSupplierPhone);
    connect(_billNumber, &QLineEdit::textEdited, &_state, &SmartReviewState::setBillNumber);

    _date = smart_review::themedButton(QString(), "outline", QStringLiteral("billDateButton"), _fields);
    _date->setAccessibleName(QStringLiteral("Bill Date"));
    connect(_date, &QPushButton::clicked, this, &WholesalerCard::openDatePicker);
    grid->addWidget(column(caption(QStringLiteral("Bill Date"), _fields), _date, _fields), 2, 0, 1, 2);
    _mode = new QComboBox(_fields);
    _mode->setObjectName(QStringLiteral("paymentModeComboBox"));
    for (const auto &[label, value] : paymentModes())
        _mode->addItem(label, value);
    // activated fires only for a choice by the user, not for setCurrentIndex() in refresh(). With
    // currentIndexChanged, a mere redraw could run choosePaymentMode() and overwrite the paid
    // amount.
    connect(_mode, &QComboBox::activated, this,
        [this](int index) { choosePaymentMode(_mode->itemData(index).toString()); });
    grid->addWidget(column(caption(QStringLiteral("Payment Mode"), _fields), _mode, _fields), 2, 2, 1, 3);
    _referenceLabel = caption(QString(), _fields, "paymentReferenceCaption");
    _reference = field(QString(), "paymentReferenceLineEdit", _fields);
    connect(_reference, &QLineEdit::textEdited, &_state, &SmartReviewState::setPaymentReference);
    _referenceBox = column(_referenceLabel, _reference, _fields);
    grid->addWidget(_referenceBox, 3, 0, 1, 5);
    body->addWidget(_fields);

    _panel = new QFrame(_body);
    _panel->setObjectName(QStringLiteral("billSummaryPanel"));
    auto *panel = new QVBoxLayout(_panel);
    panel->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    auto *figures = new QHBoxLayout;
    _total = new QLabel(_panel);
    _total->setObjectName(QStringLiteral("totalBillLabel"));
    figures->addWidget(column(caption(QStringLiteral("TOTAL BILL"), _panel), _total, _panel), 1);
    _paid = new QLineEdit(_panel);
    _paid->setObjectName(QStringLiteral("paidAmountLineEdit"));
    _paid->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *paidBox = new QWidget(_panel);
    auto *paidRow = new QHBoxLayout(paidBox);
    paidRow->setContentsMargins(0, 0, 0, 0);
    paidRow->addWidget(new QLabel(_symbol + QLatin1Char(' '), paidBox));
    paidRow->addWidget(_paid, 1);
    connect(_paid, &QLineEdit::textEdited, &_state, &SmartReviewState::setPaidText);
    figures->addWidget(column(caption(QStringLiteral("AMOUNT PAID (₹)"), _panel), paidBox, _panel), 2);
    _remaining = new QLabel(_panel);
    _remaining->setObjectName(QStringLiteral("remainingUdharLabel"));
    figures->addWidget(column(caption(QStringLiteral("REMAINING UDHAR"), _panel), _remaining, _panel), 1);
    panel->addLayout(figures);

    auto *quick = new QHBoxLayout;
    // The quick amounts wear the theme's outline, which reads on the summary's night panel.
    QPushButton *fullPaid = smart_review::themedButton(
        QStringLiteral("✓ Full Paid"), "outline", QStringLiteral("fullPaidButton"), _panel);
    // Sets both values directly and does not go through choosePaymentMode(). The mode becomes cash
    // even if UPI or a cheque was chosen before.
    connect(fullPaid, &QPushButton::clicked, this, [this] {
        _state.setPaidText(smart_review::noDecimals(_state.totalBill()));
        _state.setPaymentMode(QStringLiteral("cash"));
    });
    QPushButton *fullUdhar = smart_review::themedButton(
        QStringLiteral("Full Udhar (₹0 Paid)"), "outline", QStringLiteral("fullUdharButton"), _panel);
    connect(fullUdhar, &QPushButton::clicked, this, [this] {
        _state.setPaidText(QStringLiteral("0"));
        _state.setPaymentMode(QStringLiteral("credit"));
    });
    QPushButton *half = smart_review::themedButton(
        QStringLiteral("50% Advance"), "outline", QStringLiteral("halfAdvanceButton"), _panel);
    // Halves the whole bill, not what remains, so pressing it twice gives the same amount: a bill
    // of 1200 gives 600 each time. The payment mode is not touched.
    connect(half, &QPushButton::clicked, this,
        [this] { _state.setPaidText(smart_review::noDecimals(_state.totalBill() / 2)); });
    for (QPushButton *button : { fullPaid, fullUdhar, half })
        quick->addWidget(button, 1);
    panel->addLayout(quick);

    _taxRow = new QWidget(_panel);
    auto *taxes = new QHBoxLayout(_taxRow);
    taxes->setContentsMargins(0, 0, 0, 0);
    _taxable = new QLabel(_taxRow);
    _taxable->setObjectName(QStringLiteral("taxableLabel"));
    _cgst = new QLabel(_taxRow);
    _cgst->setObjectName(QStringLiteral("cgstLabel"));
    _sgst = new QLabel(_taxRow);
    _sgst->setObjectName(QStringLiteral("sgstLabel"));
    _gst = new QLabel(_taxRow);
    _gst->setObjectName(QStringLiteral("totalGstLabel"));
    _cgstCaption = caption(QString(), _taxRow, "cgstCaptionLabel");
    _sgstCaption = caption(QString(), _taxRow, "sgstCaptionLabel");
    taxes->addWidget(column(caption(QStringLiteral("TAXABLE"), _taxRow), _taxable, _taxRow), 1);
    taxes->addWidget(column(_cgstCaption, _cgst, _taxRow), 1);
    taxes->addWidget(column(_sgstCaption, _sgst, _taxRow), 1);
    taxes->addWidget(column(caption(QStringLiteral("TOTAL GST"), _taxRow), _gst, _taxRow), 1);
    panel->addWidget(_taxRow);
    body->addWidget(_panel);
    layout->addWidget(_body);

    // restyle() goes first because it notes the record state it styled for. refresh() then finds
    // that note up to date and does not build the style sheet a second time.
    restyle();
    refresh();
}

// Writes only when the text differs, because setText() drops the selection and the undo history
// and moves the cursor, which would disturb a user typing in that field. In a focused field the
// cursor is put back, but no further than the new end: at position 4 in "1500", a change to "75"
// leaves it at 2.
void WholesalerCard::setText(QLineEdit *edit, const QString &text)
{
    if (edit->text() == text)
        return;
    const int cursor = edit->cursorPosition();
    edit->setText(text);
    if (edit->hasFocus())
        edit->setCursorPosition(std::min<int>(cursor, int(text.size())));
}

// Style sheet rules that select on a property are not evaluated again when the property changes,
// so the label is unpolished and polished to pick up its new colours. An unchanged tone returns
// early, which spares that work on each keystroke.
void WholesalerCard::setTone(QLabel *label, const QString &tone)
{
    if (label->property("tone").toString() == tone)
        return;
    label->setProperty("tone", tone);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

// Copies the whole state into the widgets and can be called after any change. Unchanged fields are
// left alone, the totals are recomputed only for a new lines revision, and the style sheet is
// rebuilt only when the record switch has moved.
void WholesalerCard::refresh()
{
    _refreshing = true;
    const bool record = _state.recordInKhata();
    const QString typed = _state.supplierName().trimmed();
    const std::optional<Contact> &matched = _state.matchedSupplier();
    // A matched supplier wins over the typed name, and a name of spaces alone counts as empty
    // because it was trimmed. The due amount appears only for a match with a pending due above
    // zero.
    if (matched) {
        _status->setText(QStringLiteral("✓ Existing supplier selected"));
        setTone(_status, QStringLiteral("green"));
        _due->setVisible(matched->pendingDue > 0);
        _due->setText(
            QStringLiteral("(") + smart_review::money(_symbol, matched->pendingDue) + QStringLiteral(" Udhar)"));
    } else if (!typed.isEmpty()) {
        _status->setText(QStringLiteral("+ New supplier will be created"));
        setTone(_status, QStringLiteral("blue"));
        _due->hide();
    } else {
        _status->setText(QStringLiteral("Auto-record delivery bill into Vendor Parties ledger"));
        setTone(_status, QStringLiteral("plain"));
        _due->hide();
    }
    const bool expanded = _state.headerExpanded();
    _arrow->setText(expanded ? QStringLiteral("▲") : QStringLiteral("▼"));
    _body->setVisible(expanded);
    _record->setChecked(record);
    _recordIcon->setText(record ? QStringLiteral("📒") : QStringLiteral("📓"));
    // Turning the record off hides the fields and the summary but not the switch, which sits
    // directly in the body, so recording can be turned on again.
    _fields->setVisible(record);
    _panel->setVisible(record);
    setText(_name, _state.supplierName());
    setText(_gstin, _state.supplierGstin());
    setText(_phone, _state.supplierPhone());
    setText(_billNumber, _state.billNumber());
    setText(_paid, _state.paidText());
    setText(_reference, _state.paymentReference());
    _date->setText(QStringLiteral("📅  ") + _state.billDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The match is on the stored value, not the shown text. A mode that is not in paymentModes()
    // matches no item and leaves the combo as it was.
    for (int i = 0; i < _mode->count(); ++i)
        if (_mode->itemData(i).toString() == _state.paymentMode())
            _mode->setCurrentIndex(i);
    const bool credit = _state.paymentMode() == QLatin1String("credit");
    const double paid = smart_review::paidAmount(_state.paidText());
    // A reference makes sense only for money that has been paid, so the row is hidden for credit
    // and for a paid amount of zero.
    _referenceBox->setVisible(!credit && paid > 0);
    _referenceLabel->setText(smart_review::referenceLabel(_state.paymentMode()));
    // The totals and tax captions depend on the lines alone, so typing a name or a paid amount
    // skips this block. A change to the lines that did not move the revision would leave old
    // figures here.
    if (_totalsOf != _state.linesRevision()) {
        _totalsOf = _state.linesRevision();
        _totals = _state.totals();
        _total->setText(smart_review::money(_symbol, _totals.total));
        _taxRow->setVisible(_totals.tax > 0);
        _taxable->setText(smart_review::money(_symbol, _totals.subtotal));
        _cgstCaption->setText(smart_review::cgstCaption(_state.items()));
        _sgstCaption->setText(smart_review::sgstCaption(_state.items()));
        _cgst->setText(smart_review::money(_symbol, _totals.cgst));
        _sgst->setText(smart_review::money(_symbol, _totals.sgst));
        _gst->setText(smart_review::money(_symbol, _totals.tax));
    }
    // Worked out on each call, outside the block above, because the paid text can change while the
    // lines stay the same. Anything above zero shows red; a settled bill shows green.
    const double remaining = smart_review::remainingPayable(_totals.total, _state.paidText());
    _remaining->setText(smart_review::money(_symbol, remaining));
    setTone(_remaining, remaining > 0 ? QStringLiteral("red") : QStringLiteral("green"));
    if (!_styledRecord || *_styledRecord != record)
        restyle();
    _refreshing = false;
    // Sent after each refresh, even when the height is the same, since rows may have been shown or
    // hidden. The call made from the constructor reaches nobody, as nothing can be connected yet.
    Q_EMIT resized();
}

// Keeps the paid amount in line with the mode. Credit sets it to "0"; any other mode replaces
// exactly "0" with the full bill. With a bill of 1200, credit then UPI goes from "0" to the full
// 1200, while a typed "500" survives a change from cash to UPI.
void WholesalerCard::choosePaymentMode(const QString &mode)
{
    _state.setPaymentMode(mode);
    if (mode == QLatin1String("credit"))
        _state.setPaidText(QStringLiteral("0"));
    else if (_state.paidText() == QLatin1String("0"))
        _state.setPaidText(smart_review::noDecimals(_state.totalBill()));
}

// Offers days from the start of 2020 to a year from today, widened to take in the current bill
// date: a bill from 2018 moves the first day back to its own. The result arrives through a
// callback, so the card has to be alive when the picker answers.
void WholesalerCard::openDatePicker()
{
    if (!_pickDate)
        return;
    const QDate current = _state.billDate().date();
    QDate first(2020, 1, 1);
    QDate last = _now().date().addDays(365);
    // An extracted date outside the usual span stays pickable.
    if (current.isValid()) {
        first = std::min(first, current);
        last = std::max(last, current);
    }
    _pickDate(current, first, last, [this](QDate day) {
        // The picker returns only a day, so the time of the present bill date is carried over:
        // 14:30 stays 14:30 on the new day. Without a valid earlier date the time is midnight.
        const QDateTime was = _state.billDate();
        _state.setBillDate(QDateTime(day, was.isValid() ? was.time() : QTime(0, 0)));
    });
}

// The note under the record title wraps, so an open card needs more height when it is narrow. The
// total variant counts the layout's margins as well.
int WholesalerCard::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : sizeHint().height();
}

bool WholesalerCard::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of any mouse button and consumes it, so the event goes no further up to
    // the card or its parents.
    if (watched == _heading && event->type() == QEvent::MouseButtonRelease) {
        _state.setHeaderExpanded(!_state.headerExpanded());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

bool WholesalerCard::event(QEvent *event)
{
    // The guard is tested first, so events caused by restyle() itself do not even reach the theme
    // check. The event still goes on to QFrame, which needs it for its own handling.
    if (!_restyling && themeFlipped(event, _dark))
        restyle();
    return QFrame::event(event);
}

void WholesalerCard::restyle()
{
    // A new style sheet sends style events of its own: they must not restyle again.
    const QScopedValueRollback<bool> guard(_restyling, true);
    const palette::Colours &c = _dark ? palette::kDark : palette::kLight;
    const bool record = _state.recordInKhata();
    // Noted so that refresh() can tell whether the present style sheet still fits the switch. A
    // theme change lands here as well and keeps the note current.
    _styledRecord = record;
    const QRgb accent = record ? palette::state::kSuccess : palette::accent::kGrey;
    QColor tint = QColor::fromRgba(accent);
    // Alpha 30 of 255 is about 12 percent, so the heading gets a faint wash of the accent that the
    // border and the shop tile show at full strength.
    tint.setAlpha(30);
    const QString tintCss
        = QStringLiteral("rgba(%1, %2, %3, %4)").arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alpha());
    using palette::css;
    // Each arg() fills the lowest marker still open, everywhere it occurs, so the order of the
    // calls must follow the numbers: the third value colours both border and tile. A new value is
    // best added as %21 at the end, as one in the middle shifts all later ones. The tone rules for
    // the remaining amount outrank the panel's general label colour, because an id with a property
    // weighs more than an id with a type.
    setStyleSheet(QStringLiteral(
        "#wholesalerCard { background: %1; border: %2px solid %3; border-radius: %4px; }"
        "#wholesalerHeading { background: %5; border-top-left-radius: %4px; border-top-right-radius: %4px; }"
        "#shopTile { background: %3; color: %6; border-radius: %7px; font-size: %8px; }"
        "#wholesalerTitle, #recordTitle { font-weight: %9; color: %10; }"
        "QLabel[reviewCaption=\"true\"] { color: %11; font-size: %12px; }"
        "#supplierStatusLabel[tone=\"green\"] { color: %13; background: %14; border-radius: %7px; padding: 2px 8px; }"
        "#supplierStatusLabel[tone=\"blue\"] { color: %15; background: %16; border-radius: %7px; padding: 2px 8px; }"
        "#supplierStatusLabel[tone=\"plain\"] { color: %11; font-size: %12px; }"
        "#supplierDueLabel { color: %17; font-weight: %9; }"
        "#billSummaryPanel { background: %18; border-radius: %7px; }"
        "#billSummaryPanel QLabel { color: %19; }"
        "#billSummaryPanel QLabel[reviewCaption=\"true\"] { color: %20; }"
        "#totalBillLabel, #taxableLabel, #cgstLabel, #sgstLabel, #totalGstLabel { font-weight: %9; }"
        "#remainingUdharLabel[tone=\"red\"] { color: %17; font-weight: %9; }"
        "#remainingUdharLabel[tone=\"green\"] { color: %13; font-weight: %9; }")
                      .arg(css(c.card))
                      .arg(record ? 2 : 1)
                      .arg(css(accent))
                      .arg(palette::radius::kCard)
                      .arg(tintCss)
                      .arg(css(palette::reports::kOnAccent))
                      .arg(palette::radius::kSmall)
                      .arg(palette::font::kTitle)
                      .arg(palette::font::kBold)
                      .arg(css(c.mainText))
                      .arg(css(c.secondaryText))
                      .arg(palette::font::kCaption)
                      .arg(css(c.successText))
                      .arg(css(c.successTint))
                      .arg(css(c.accentText))
                      .arg(css(c.infoTint))
                      .arg(css(palette::state::kDeepRed))
                      .arg(css(palette::showcase::kNight))
                      .arg(css(palette::showcase::kLight))
                      .arg(css(palette::showcase::kMuted)));
}

} // namespace tarvello
