// The counter's checkout panel.
#include "features/billing/presentation/widgets/counter_checkout_panel.h"

#include "core/presentation/settings/settings_state.h"
#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/restyle.h"
#include "core/services/pdf_service/pdf_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/product_unit_math.h"
#include "features/billing/domain/counter_bill.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QComboBox>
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

// A chip whose text is cut with "…" in its middle when the panel is too narrow for all of
// it, so the start and the end (the state code) stay, the whole text in its tooltip:
// centred text that does not fit would lose both ends.
class FittingChip final : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // Keeps the whole text apart from what the chip shows, since text() may hold a cut copy. Call
    // this rather than setText(): the next resize writes over the shown text from _full, and the
    // tooltip would still hold the old one.
    void setFullText(const QString &text)
    {
        _full = text;
        setToolTip(text);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QToolButton::resizeEvent(event);
        fit();
    }

private:
    // Cuts from _full each time, so a chip that was narrowed gets its missing letters back when it
    // widens. A chip 48 px wide leaves 48 - 22 = 26 px for text. At 22 px or less, as before a
    // layout has given it room, the text is set whole.
    void fit()
    {
        // Must follow the stylesheet in paintChip(): 10 px of side padding and a 1 px border, on
        // both sides. If that padding changes and this does not, text is cut too early or runs
        // under the edge.
        constexpr int kPadding = 2 * 10 + 2; // the chip's side padding and border
        const int room = width() - kPadding;
        setText(room > 0 ? fontMetrics().elidedText(_full, Qt::ElideMiddle, room) : _full);
    }

    QString _full;
};

namespace {

// Two decimals, with the symbol in front of the number. Callers that want a sign before the symbol
// add it themselves, as the discount line does with "-".
QString money2(const QString &symbol, double amount)
{
    return symbol + QString::number(amount, 'f', 2);
}

// The ink that reads best on `fill`: the light theme's white or the dark theme's black,
// whichever stands further from it (the WCAG contrast of the two).
QRgb inkOn(QRgb fill)
{
    // Relative luminance, 0 for black to 1 for white: each sRGB channel is made linear, then
    // weighted by how bright the eye finds it.
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            // Dark channel values lie on the straight part of the sRGB curve, the rest on the
            // power part: 10 / 255 = 0.039 is divided by 12.92, while 11 / 255 = 0.043 goes
            // through pow().
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const QRgb white = palette::kLight.onPrimary;
    const QRgb black = palette::kDark.onPrimary;
    // Each ratio has the lighter colour on top, so this relies on the first ink being lighter than
    // the fill and the second darker. For a mid grey of 128 with pure white and black, the
    // luminance is about 0.216: white gives 1.05 / 0.266 = 3.9, black 0.266 / 0.05 = 5.3, so black
    // is taken.
    const double onWhite = (luminance(white) + 0.05) / (luminance(fill) + 0.05);
    const double onBlack = (luminance(fill) + 0.05) / (luminance(black) + 0.05);
    return onWhite >= onBlack ? white : black;
}

// A chip or card that shows whether it is chosen by its fill; a chosen one's text takes
// the ink that reads on its fill (the dark theme's own ink is black, unreadable on the
// deep green).
void paintChip(QToolButton *chip, bool on, QRgb colour, bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    // The .arg() calls fill the lowest numbers still open, so their order matters: the radius
    // takes %1, the group of three takes %2 to %4, then the weight %5 and the focus border %6. A
    // new placeholder must be numbered to fit its call.
    restyle(chip,
        QStringLiteral("QToolButton { border-radius: %1px; padding: 6px 10px; border: 1px solid %2; background: %3; "
                       "color: %4; font-weight: %5; } QToolButton:focus { border: 2px solid %6; }")
            .arg(palette::radius::kSmall)
            .arg(palette::css(on ? colour : c.hairline), palette::css(on ? colour : c.card),
                palette::css(on ? inkOn(colour) : c.mainText))
            .arg(palette::font::kBold)
            .arg(palette::css(c.fieldFocusBorder)));
}

// Makes a chip without text or colour; the caller sets the text and paintChip() the look. The type
// parameter lets the two tax chips be FittingChip, whose text is cut to the room, while the others
// stay plain tool buttons.
template<typename Chip = QToolButton> Chip *makeChip(const QString &objectName, QWidget *parent)
{
    auto *chip = new Chip(parent);
    chip->setObjectName(objectName);
    chip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Chips share the panel's width rather than widening it past the window.
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // With the Ignored policy the text no longer sets a width, so this is what keeps a chip from
    // shrinking to nothing in a crowded row.
    chip->setMinimumWidth(48);
    chip->setFocusPolicy(Qt::StrongFocus);
    return chip;
}

// The coloured circle beside a template's name. The pixmap starts transparent so that the corners
// around the circle show the list's own background.
QPixmap dot(const QString &colourText)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour(colourText);
    // Drops any transparency in the colour text, so that a "#80RRGGBB" entry is drawn as solid as
    // a "#RRGGBB" one.
    colour.setAlpha(255);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 10, 10);
    return pixmap;
}

// One row of the constructor's table of payment chips. The status is held by reference, so an
// entry is meant only for the loop that builds the chips; what must outlive it is copied into the
// button's properties and its click handler.
struct PaymentChip
{
    const char *label;
    const QString &status;
    QRgb colour;
};

struct FormatCard
{
    const char *title;
    const char *caption;
    const QString &format;
};

} // namespace

// Builds each widget once and wires it; the state-dependent texts, colours and visibility come
// from refresh(), which the owner has to call before the panel is of use. Handlers follow one
// path: write the user's choice to the bill, then call changed(), leaving the redrawing to a later
// refresh(). The changed and save hooks are called without a test and must be set;
// openPlaceOfSupply and findProduct may be empty. The bill is held by reference and has to outlive
// the panel.
CounterCheckoutPanel::CounterCheckoutPanel(CounterBill &bill, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , _bill(bill)
    , _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("checkoutPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("checkoutScrollArea"));
    // The body takes the width of the viewport. As the sideways scroll bar is off, anything wider
    // would be out of reach, which is why the chips ignore their own text width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    column->setSpacing(palette::spacing::kMedium);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Tax chips.
    auto *taxRow = new QHBoxLayout;
    _gstChip = makeChip<FittingChip>(QStringLiteral("gstChipButton"), body);
    _placeChip = makeChip<FittingChip>(QStringLiteral("placeOfSupplyChipButton"), body);
    taxRow->addWidget(_gstChip);
    taxRow->addWidget(_placeChip);
    column->addLayout(taxRow);
    connect(_gstChip, &QToolButton::clicked, this, [this] {
        _bill.setApplyGst(!_bill.cart.applyGst());
        _hooks.changed();
    });
    // Changes nothing on the bill itself and so does not call changed(); whatever the hook opens
    // has to bring about the refresh after a state is picked.
    connect(_placeChip, &QToolButton::clicked, this, [this] {
        if (_hooks.openPlaceOfSupply)
            _hooks.openPlaceOfSupply();
    });

    // Discount and extra charges.
    auto *grid = new QGridLayout;
    auto *discountHead = new QHBoxLayout;
    discountHead->addWidget(new QLabel(QStringLiteral("Discount"), body));
    _percentPart = makeChip(QStringLiteral("discountPercentButton"), body);
    _percentPart->setText(QStringLiteral("%"));
    _amountPart = makeChip(QStringLiteral("discountAmountButton"), body);
    discountHead->addWidget(_percentPart);
    discountHead->addWidget(_amountPart);
    grid->addLayout(discountHead, 0, 0);
    _chargesLabel = new QLabel(QStringLiteral("Extra Charges (+)"), body);
    grid->addWidget(_chargesLabel, 0, 1);
    _discount = new QLineEdit(body);
    _discount->setObjectName(QStringLiteral("discountLineEdit"));
    _discount->setPlaceholderText(QStringLiteral("0"));
    _charges = new QLineEdit(body);
    _charges->setObjectName(QStringLiteral("additionalChargesLineEdit"));
    _charges->setPlaceholderText(QStringLiteral("0"));
    grid->addWidget(_discount, 1, 0);
    grid->addWidget(_charges, 1, 1);
    grid->setColumnStretch(0, 6);
    grid->setColumnStretch(1, 5);
    column->addLayout(grid);
    _discountApplied = new QLabel(body);
    _discountApplied->setObjectName(QStringLiteral("discountAppliedLabel"));
    column->addWidget(_discountApplied);
    connect(_percentPart, &QToolButton::clicked, this, [this] {
        _bill.switchDiscountMode(true);
        _hooks.changed();
    });
    connect(_amountPart, &QToolButton::clicked, this, [this] {
        _bill.switchDiscountMode(false);
        _hooks.changed();
    });
    // textEdited fires for the user's typing but not for setText(). With textChanged, the writes
    // of syncText() during refresh() would come back here as if typed and set off another round of
    // changed().
    connect(_discount, &QLineEdit::textEdited, this, [this](const QString &text) {
        _bill.setDiscountText(text);
        _hooks.changed();
    });
    connect(_charges, &QLineEdit::textEdited, this, [this](const QString &text) {
        _bill.setAdditionalChargesText(text);
        _hooks.changed();
    });
    // Only these two fields clear a "0" or select their text on a tap; the amount received field
    // is left out of the filter.
    _discount->installEventFilter(this);
    _charges->installEventFilter(this);

    // Payment chips.
    const PaymentChip chips[] = { { "Paid in Full", payment_status::paid, palette::state::kSuccess },
        { "Partial", payment_status::partial, palette::state::kNotice },
        { "Unpaid (Udhar)", payment_status::unpaid, palette::state::kError } };
    auto *paymentRow = new QHBoxLayout;
    for (const PaymentChip &chip : chips) {
        QToolButton *button = makeChip(QStringLiteral("payment%1ChipButton").arg(chip.status), body);
        button->setText(QString::fromUtf8(chip.label));
        button->setProperty("status", chip.status);
        // refresh() reads the status and colour back from these properties, so it needs no table
        // of its own; the property names and the QRgb type must match there.
        button->setProperty("colour", chip.colour);
        paymentRow->addWidget(button);
        _paymentChips.append(button);
        // The capture copies the status text, since the click comes long after the chips array of
        // this constructor has gone.
        connect(button, &QToolButton::clicked, this, [this, status = chip.status] {
            _bill.choosePaymentStatus(status);
            _hooks.changed();
        });
    }
    column->addLayout(paymentRow);

    _receivedLabel = new QLabel(body);
    column->addWidget(_receivedLabel);
    _received = new QLineEdit(body);
    _received->setObjectName(QStringLiteral("amountReceivedLineEdit"));
    column->addWidget(_received);
    connect(_received, &QLineEdit::textEdited, this, [this](const QString &text) {
        _bill.setAmountReceivedText(text);
        _hooks.changed();
    });
    _changeBox = new QLabel(body);
    _changeBox->setObjectName(QStringLiteral("changeOrDueLabel"));
    column->addWidget(_changeBox);

    // Starts empty: summaryLine() adds rows as refresh() needs them, and the rows are kept for
    // reuse.
    _summary = new QWidget(body);
    _summaryLayout = new QVBoxLayout(_summary);
    _summaryLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_summary);

    auto *netPanel = new QFrame(body);
    netPanel->setObjectName(QStringLiteral("netTotalPanel"));
    auto *netLayout = new QGridLayout(netPanel);
    auto *netTitle = new QLabel(QStringLiteral("NET TOTAL\nTotal Payable"), netPanel);
    _netTotal = new QLabel(netPanel);
    _netTotal->setObjectName(QStringLiteral("netTotalLabel"));
    _netTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _margin = new QLabel(netPanel);
    _margin->setObjectName(QStringLiteral("marginLabel"));
    netLayout->addWidget(netTitle, 0, 0);
    netLayout->addWidget(_netTotal, 0, 1);
    netLayout->addWidget(_margin, 1, 0, 1, 2);
    column->addWidget(netPanel);
    // Takes up the spare height, so that in a tall window the rows stay together at the top
    // instead of spreading out.
    column->addStretch(1);

    // Footer, below a divider.
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);
    // A child of the panel and not of the scrolled body, so the format cards and save buttons stay
    // in place while the rest scrolls.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("checkoutFooter"));
    // A note after a scan must leave the save buttons in sight.
    FloatingMessage::keepClear(footer);
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kMedium);
    const FormatCard cards[]
        = { { "A4 GST Bill", "Full Page", print_format::a4 }, { "A5 Half Sheet", "50% Paper Saver", print_format::a5 },
              { "Thermal Slip", "80mm POS Roll", print_format::thermal } };
    auto *cardRow = new QHBoxLayout;
    int cardIndex = 0;
    for (const FormatCard &card : cards) {
        // The cards are named by position, 0 to 2, so changing the order of the table above also
        // changes which format an object name stands for.
        QToolButton *button = makeChip(QStringLiteral("printFormat%1CardButton").arg(cardIndex++), footer);
        button->setText(QString::fromUtf8(card.title) + QLatin1Char('\n') + QString::fromUtf8(card.caption));
        button->setProperty("format", card.format);
        cardRow->addWidget(button);
        _formatCards.append(button);
        connect(button, &QToolButton::clicked, this, [this, format = card.format] {
            _bill.printFormat = format;
            _hooks.changed();
        });
    }
    footerColumn->addLayout(cardRow);

    _templateRow = new QWidget(footer);
    auto *templateLayout = new QHBoxLayout(_templateRow);
    templateLayout->setContentsMargins(0, 0, 0, 0);
    templateLayout->addWidget(new QLabel(QStringLiteral("Template:"), _templateRow));
    _templates = new QComboBox(_templateRow);
    _templates->setObjectName(QStringLiteral("templateComboBox"));
    // The list is read once, when the panel is made. Each item carries the template's id as its
    // data, which is what goes to the bill and what refresh() searches for; the name is only
    // shown. An entry without a colour gets a neutral dot.
    for (const JsonMap &entry : PdfService::getAvailableTemplates())
        _templates->addItem(
            QIcon(dot(toQString(entry.value("color", palette::css(palette::state::kNeutral).toStdString())))),
            toQString(entry.value("name", std::string())), toQString(entry.value("id", std::string())));
    templateLayout->addWidget(_templates, 1);
    footerColumn->addWidget(_templateRow);
    // activated fires for a choice by the user and not for setCurrentIndex(), so refresh() can
    // move the selection without writing back to the bill.
    connect(_templates, &QComboBox::activated, this, [this](int index) {
        _bill.invoiceTemplateId = _templates->itemData(index).toString();
        _hooks.changed();
    });

    auto *buttons = new QHBoxLayout;
    _saveButton = new QPushButton(footer);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _printButton = new BusyButton(QString(), footer);
    _printButton->setObjectName(QStringLiteral("printAndSaveButton"));
    buttons->addWidget(_saveButton, 2);
    buttons->addWidget(_printButton, 3);
    footerColumn->addLayout(buttons);
    outer->addWidget(footer);
    // Both buttons share one hook; the flag tells it whether to print as well.
    connect(_saveButton, &QPushButton::clicked, this, [this] { _hooks.save(false); });
    connect(_printButton, &QPushButton::clicked, this, [this] { _hooks.save(true); });
}

// The widgets belong to their Qt parents and go with the panel, so nothing is deleted by hand.
CounterCheckoutPanel::~CounterCheckoutPanel() = default;

QPushButton *CounterCheckoutPanel::printAndSaveButton() const
{
    return _printButton;
}

// Writes only a text that differs. setText() moves the cursor to the end and clears the undo
// history, so without the test each refresh() after a keystroke would throw the cursor out of the
// middle of a number being edited.
void CounterCheckoutPanel::syncText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

bool CounterCheckoutPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A tap on the discount or charges field: "0" is cleared, other text selected, so that
    // typing replaces it.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (field && (field == _discount || field == _charges)) {
            if (field->text() == QLatin1String("0")) {
                field->clear();
                // clear() does not emit textEdited, so the signal is sent by hand to tell the
                // bill. Otherwise the bill would keep its "0" and the next syncText() would put it
                // back in the field.
                Q_EMIT field->textEdited(QString());
            } else if (event->type() == QEvent::MouseButtonPress) {
                // The filter runs before the field handles the press, which would place the cursor
                // and drop a selection made now. Queued, the selection comes after the press is
                // done. Focus gained with the Tab key needs no such step, as QLineEdit then
                // selects its text itself.
                QMetaObject::invokeMethod(field, &QLineEdit::selectAll, Qt::QueuedConnection);
            }
        }
    }
    // The event is passed on and not swallowed, so the field still gets its focus and its press.
    return QWidget::eventFilter(watched, event);
}

// Fills the next row of the summary, making a row only when those at hand are used up. It counts
// on refresh() having set _summaryUsed to 0 first, and on calls coming in display order. A colour
// of 0 means the plain text style.
void CounterCheckoutPanel::summaryLine(const QString &label, const QString &value, QRgb colour)
{
    if (_summaryUsed == _summaryRows.size()) {
        auto *row = new QWidget(_summary);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto *left = new QLabel(row);
        auto *right = new QLabel(row);
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(left);
        layout->addWidget(right, 1);
        _summaryLayout->addWidget(row);
        _summaryRows.append(qMakePair(left, right));
    }
    const auto [left, right] = _summaryRows.at(_summaryUsed++);
    left->setText(label);
    right->setText(value);
    // An empty style is set on purpose when there is no colour: the row may have held a coloured
    // amount in the last drawing and would keep that look.
    restyle(right,
        colour ? QStringLiteral("color: %1; font-weight: %2;").arg(palette::css(colour)).arg(palette::font::kBold)
               : QString());
    // The row may have been hidden by an earlier, shorter summary.
    left->parentWidget()->show();
}

// Draws the whole panel from the bill and the settings, and is the one place that does so; it can
// be called after any change, as it writes no field of the bill. In compact form the longer chip
// and button texts are shortened.
void CounterCheckoutPanel::refresh(const SettingsState &settings, bool compact)
{
    const bool dark = settings.isDark();
    const palette::Colours &c = palette::colours(dark);
    _symbol = settings.currencySymbol();
    const BillTotals totals = _bill.totals();
    const bool gst = _bill.cart.applyGst();
    const bool editing = _bill.invoiceArgument.has_value();

    _gstChip->setFullText(gst
            ? (compact ? QStringLiteral("✔ With GST") : QStringLiteral("✔ With GST (Tax Invoice)"))
            : (compact ? QStringLiteral("⊖ Without GST") : QStringLiteral("⊖ Without GST (Cash Memo)")));
    paintChip(_gstChip, gst, palette::reports::kAccent, dark);
    _placeChip->setVisible(gst);
    // An inter-state bill kept without its state says so until a state is picked.
    const QString code = _bill.placeOfSupply.stateCode.value_or(
        _bill.placeOfSupply.isInterState ? QStringLiteral("State not known") : QStringLiteral("21"));
    if (_bill.placeOfSupply.isInterState)
        _placeChip->setFullText(
            (compact ? QStringLiteral("⚡ Inter-State · IGST · ") : QStringLiteral("⚡ Inter-State (IGST) · ")) + code
            + QStringLiteral(" ▾"));
    else
        _placeChip->setFullText(
            (compact ? QStringLiteral("Intra-State · CGST+SGST · ") : QStringLiteral("Intra-State (CGST+SGST) · "))
            + code + QStringLiteral(" ▾"));
    // Painted as chosen in both cases, since this chip is no on/off switch: the colour tells the
    // two kinds of supply apart.
    paintChip(
        _placeChip, true, _bill.placeOfSupply.isInterState ? palette::accent::kViolet : palette::accent::kTeal, dark);

    _amountPart->setText(_symbol);
    paintChip(_percentPart, _bill.isDiscountPercent, palette::reports::kAccent, dark);
    paintChip(_amountPart, !_bill.isDiscountPercent, palette::reports::kAccent, dark);
    syncText(_discount, _bill.discountText);
    syncText(_charges, _bill.additionalChargesText);
    _discountApplied->setVisible(totals.discountAmount() > 0);
    _discountApplied->setText(QStringLiteral("✔ Discount Applied: -") + money2(_symbol, totals.discountAmount()));
    restyle(_discountApplied, QStringLiteral("color: %1;").arg(palette::css(c.successText)));

    for (QToolButton *chip : std::as_const(_paymentChips))
        paintChip(chip, chip->property("status").toString() == _bill.paymentStatus,
            chip->property("colour").value<QRgb>(), dark);
    const bool unpaid = _bill.paymentStatus == payment_status::unpaid;
    _receivedLabel->setVisible(!unpaid);
    _received->setVisible(!unpaid);
    _receivedLabel->setText(QStringLiteral("Amount Received (") + _symbol + QLatin1Char(')'));
    // With the field empty, the grand total is shown as a hint only; it is not written to the
    // bill.
    _received->setPlaceholderText(formatExactAmount(totals.grandTotal()));
    syncText(_received, _bill.amountReceivedText);

    QString box;
    QRgb boxColour = 0;
    // Differences up to 0.01 count as settled, so that rounding left over in the doubles does not
    // bring up the box. At a change of 20 it reads "Change to Return: " with the symbol and 20.00,
    // or the refund wording while an invoice is being edited. The amount due is looked at only
    // when there is no change to return.
    if (totals.changeToReturn() > 0.01) {
        box = (editing ? QStringLiteral("Refund Cash to Customer: ") : QStringLiteral("Change to Return: "))
            + money2(_symbol, totals.changeToReturn());
        boxColour = editing ? palette::state::kNotice : palette::state::kSuccess;
    } else if (totals.remainingDue() > 0.01) {
        box = QStringLiteral("Udhar / Reridar Due: ") + money2(_symbol, totals.remainingDue());
        boxColour = palette::accent::kOrange;
    }
    _changeBox->setVisible(!box.isEmpty());
    _changeBox->setText(box);
    // With no colour chosen the box is hidden, so its old style may stay.
    if (boxColour)
        restyle(_changeBox,
            QStringLiteral("border: 1px solid %1; color: %1; border-radius: %2px; padding: 8px; "
                           "font-weight: %3;")
                .arg(palette::css(boxColour))
                .arg(palette::radius::kSmall)
                .arg(palette::font::kBold));

    // Summary lines: the rows of the last drawing take the new texts.
    _summaryUsed = 0;
    if (totals.discountAmount() > 0) {
        summaryLine(QStringLiteral("Gross Total"), money2(_symbol, totals.grossBillTotal()));
        summaryLine(QStringLiteral("Bill Discount"), QStringLiteral("-") + money2(_symbol, totals.discountAmount()),
            c.successText);
        summaryLine(QStringLiteral("Taxable Subtotal"), money2(_symbol, totals.subtotal()));
    } else {
        summaryLine(QStringLiteral("Subtotal"), money2(_symbol, totals.subtotal()));
    }
    if (gst) {
        const double tax = totals.taxTotal();
        // Without tax the lines stay, with a plain zero and no "+" or colour, so that a bill with
        // GST on still shows which taxes apply.
        auto taxValue = [&](double amount) -> QString {
            return tax > 0 ? QStringLiteral("+") + money2(_symbol, amount) : _symbol + QStringLiteral(" 0.00");
        };
        if (_bill.placeOfSupply.isInterState) {
            const std::optional<QString> &state = _bill.placeOfSupply.stateCode;
            summaryLine(
                state ? QStringLiteral("Total IGST (") + *state + QLatin1Char(')') : QStringLiteral("Total IGST"),
                taxValue(tax), tax > 0 ? palette::accent::kViolet : 0);
        } else {
            // Within the state the tax is split in two equal halves: a tax of 36 shows as +18.00
            // and +18.00, while an inter-state bill shows +36.00 on one line.
            summaryLine(QStringLiteral("Total CGST"), taxValue(tax / 2), tax > 0 ? palette::accent::kTeal : 0);
            summaryLine(QStringLiteral("Total SGST"), taxValue(tax / 2), tax > 0 ? palette::accent::kTeal : 0);
        }
    }
    if (totals.additionalCharges() > 0)
        summaryLine(
            QStringLiteral("Additional Charges"), QStringLiteral("+") + money2(_symbol, totals.additionalCharges()));
    // Tested by size because the rounding can go either way; only a positive one needs its sign
    // added, as the number brings its own minus.
    if (std::abs(totals.roundOff()) > 0.001)
        summaryLine(QStringLiteral("Round Off"),
            (totals.roundOff() > 0 ? QStringLiteral("+") : QString()) + money2(_symbol, totals.roundOff()));

    // Hides what the last drawing used and this one did not. After five lines (discount and two
    // GST halves), a plain bill without GST needs one, so rows 1 to 4 are hidden and wait for
    // reuse.
    for (qsizetype row = _summaryUsed; row < _summaryRows.size(); ++row)
        _summaryRows.at(row).first->parentWidget()->hide();

    _netTotal->setText(_symbol + formatExactAmount(totals.grandTotal()));
    restyle(_netTotal,
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kHeadline).arg(palette::font::kHeavy));

    // Estimated margin over the lines whose product and purchase price are known.
    bool anyCost = false;
    double margin = 0;
    for (const CartLine &line : _bill.cart.lines()) {
        const Product *product = _hooks.findProduct ? _hooks.findProduct(line.item.productId) : nullptr;
        // A line without a known cost is left out altogether; counting its price with no cost
        // would show it as pure profit.
        if (!product || product->purchasePrice <= 0)
            continue;
        anyCost = true;
        // The purchase price is per stock unit, so it is scaled to the unit sold. Two strips at 50
        // with 5 off, from a box bought at 400 with 0.1 box to the strip: 2 x 50 - 5 - 400 x 0.1 x
        // 2 = 15 profit.
        const double units = ProductUnitMath::stockUnitsPerUnit(*product, line.item.unit).value_or(0.0);
        margin += line.item.unitPrice * line.item.quantity - line.item.discountAmount
            - product->purchasePrice * units * line.item.quantity;
    }
    // Staff without the right to purchase rates see no margin either.
    _margin->setVisible(anyCost && StaffSession::instance().allows(StaffSession::kViewPurchasePrice));
    if (margin < 0) {
        // The sign is turned because the text already carries the minus. A margin of exactly 0
        // takes the profit wording below.
        _margin->setText(QStringLiteral("↘ Est. Loss on Bill  -") + _symbol + formatExactAmount(-margin));
        restyle(_margin, QStringLiteral("color: %1;").arg(palette::css(c.errorText)));
    } else {
        _margin->setText(QStringLiteral("↗ Est. Profit Margin  +") + _symbol + formatExactAmount(margin));
        restyle(_margin, QStringLiteral("color: %1;").arg(palette::css(c.successText)));
    }

    for (QToolButton *card : std::as_const(_formatCards))
        paintChip(card, card->property("format").toString() == _bill.printFormat, palette::reports::kAccent, dark);
    // Goes by a piece of the format's name, case included, so a new or renamed format gets the
    // template choice only if its name contains "Standard" or "A5".
    _templateRow->setVisible(
        _bill.printFormat.contains(QLatin1String("Standard")) || _bill.printFormat.contains(QLatin1String("A5")));
    // findData() gives -1 for an id that is not in the list; the selection then stays where it
    // was.
    const int templateIndex = _templates->findData(_bill.invoiceTemplateId);
    if (templateIndex >= 0 && templateIndex != _templates->currentIndex())
        _templates->setCurrentIndex(templateIndex);

    _saveButton->setText(
        compact ? QStringLiteral("SAVE") : (editing ? QStringLiteral("SAVE ONLY") : QStringLiteral("SAVE BILL")));
    const QString amount = QStringLiteral(" (") + _symbol + formatExactAmount(totals.grandTotal()) + QLatin1Char(')');
    // In a button's text a single "&" marks a shortcut letter, so it is doubled to show as one.
    const QString printLabel = editing ? QStringLiteral("UPDATE && PRINT") : QStringLiteral("PRINT && SAVE");
    _printButton->setLabel(printLabel + (compact ? QString() : amount) + QStringLiteral("  [F4]"));
    _printButton->setBusy(_bill.isSaving);
    // Keeps a second save from being started here while one is running. The flag is read only in
    // refresh(), so whoever sets or clears it has to call refresh() for the buttons to follow.
    _saveButton->setEnabled(!_bill.isSaving);
    restyle(_saveButton,
        QStringLiteral("QPushButton { border: 2px solid %1; color: %1; border-radius: %2px; "
                       "padding: 10px; font-weight: %3; }")
            .arg(palette::css(dark ? palette::reports::kAccentOnDark : palette::reports::kAccent))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold));
    restyle(_printButton,
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: "
                       "10px; font-weight: %4; }")
            .arg(palette::css(palette::brand::kLink), palette::css(c.onPrimary))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold));
}

} // namespace tarvello
