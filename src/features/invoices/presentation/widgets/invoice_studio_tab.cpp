// The invoice studio tab.
#include "features/invoices/presentation/widgets/invoice_studio_tab.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/tap_target.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/pdf_service/pdf_service.h"
#include "core/theme/palette.h"
#include "features/invoices/presentation/studio_signature.h"
#include "features/invoices/presentation/widgets/desk_style.h"
#include "features/invoices/presentation/widgets/invoice_sample_view.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

using invoice_studio::StudioChoices;
using invoice_studio::StudioTemplate;

// Cards have a fixed width so that the description can be broken into lines by measuring when a
// card is made.
constexpr int kCardWidth = 210;
// Half of this is the swatch's corner radius, so 34 gives a radius of 17 and a round button.
constexpr int kSwatchSize = 34;

// A row of controls that takes one Tab stop: Tab lands on the row's current item, Left
// and Right move through the items and make the one reached current; Space chooses it.
class ArrowRow final : public QObject
{
public:
    // An event filter rather than a widget: it watches controls that live in some other layout.
    // The scroll area may be null when the row does not scroll.
    ArrowRow(QScrollArea *scroll, QObject *parent)
        : QObject(parent)
        , _scroll(scroll)
    { }

    // Replaces the row's items. Earlier items that still exist keep the filter, but indexOf no
    // longer finds them, so their events pass through untouched.
    void setItems(const QList<QWidget *> &items, int current)
    {
        _items.clear();
        if (items.isEmpty())
            return;
        for (QWidget *item : items) {
            _items.append(item);
            item->installEventFilter(this);
        }
        // The clamp keeps the index within the list. Without a valid current item no control would
        // accept Tab and the row could not be reached by keyboard.
        setCurrent(std::clamp(current, 0, int(items.size()) - 1));
    }

    // Gives the current item StrongFocus and the others ClickFocus. Tab then skips the others, yet
    // a click or a call to setFocus still reaches them.
    void setCurrent(int index)
    {
        _current = index;
        for (int n = 0; n < _items.size(); ++n) {
            if (_items.at(n))
                _items.at(n)->setFocusPolicy(n == index ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const int at = indexOf(watched);
            if (at >= 0) {
                // Runs however the focus arrived, by Tab, arrow key or mouse, so the item last
                // used is the one Tab returns to.
                setCurrent(at);
                if (_scroll)
                    _scroll->ensureWidgetVisible(_items.at(at), 24, 0);
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Turns the key into a step of 1, -1 or 0, where 0 means the key is not for this row.
            // Space falls in that last group and reaches the control itself.
            const int step = key->key() == Qt::Key_Right ? 1 : (key->key() == Qt::Key_Left ? -1 : 0);
            const int at = indexOf(watched);
            if (step != 0 && at >= 0 && key->modifiers() == Qt::NoModifier) {
                // Moving focus is enough here: the FocusIn that follows calls setCurrent and
                // scrolls the item into view. There is no wrap-around, so Right on the last of
                // five items gives 5 and nothing moves.
                const int next = at + step;
                if (next >= 0 && next < _items.size() && _items.at(next))
                    _items.at(next)->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                // The key is consumed at the ends of the row as well. Otherwise the button's own
                // arrow handling could move the focus elsewhere.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int indexOf(QObject *watched) const
    {
        // A deleted item reads as null and so cannot match the watched object. The result is -1
        // for anything that is not in the row.
        for (int n = 0; n < _items.size(); ++n) {
            if (_items.at(n) == watched)
                return n;
        }
        return -1;
    }

    // Guarded pointers, because the scroll area and the items belong to other parents and may be
    // destroyed first. The template cards are deleted on every rebuild of the strip.
    QPointer<QScrollArea> _scroll;
    QList<QPointer<QWidget>> _items;
    int _current = 0;
};

// Wraps a row of controls in a frameless area that scrolls sideways. The vertical bar is off, so
// callers fix the height themselves to suit the content.
QScrollArea *sidewaysScroll(QWidget *content, QWidget *parent, const QString &objectName)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setProperty("role", QStringLiteral("chipRow"));
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keeps the scroll area out of the Tab order; focus belongs to the controls inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    desk_style::clearBackground(scroll);
    return scroll;
}

QLabel *boldLabel(const QString &text, QWidget *parent, const QString &objectName, int size = palette::font::kBody)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Plain text stops Qt from guessing the format and reading a label that looks like markup as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }").arg(palette::font::kBold).arg(size));
    return label;
}

QFrame *studioDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    // The name is matched by the divider rule in restyle, which gives the line its theme colour.
    line->setObjectName(QStringLiteral("studioDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Two lines of `text` at most at `width` in `font`, the second cut with an ellipsis.
QString twoLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    // Text that fits on one line is returned as it stands.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The longest run of whole words that fills the first line.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    int used = 0;
    // Adds whole words until the next one would overflow. For "A modern clean layout", if "A
    // modern" fits and "A modern clean" does not, the loop ends with used = 2 and "clean layout"
    // goes to the second line.
    for (; used < words.size(); ++used) {
        const QString candidate = first.isEmpty() ? words.at(used) : first + QLatin1Char(' ') + words.at(used);
        if (metrics.horizontalAdvance(candidate) > width)
            break;
        first = candidate;
    }
    // The first word alone is wider than the line, so there is nowhere to break and the whole text
    // becomes one shortened line.
    if (first.isEmpty())
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString rest = words.mid(used).join(QLatin1Char(' '));
    return first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

} // namespace

// The order matters. The choices are loaded first because the builders set their controls from
// them; the widgets come next; rebuildStrip, restyle, refresh and applyWidth run last because they
// use members that the builders create.
InvoiceStudioTab::InvoiceStudioTab(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("invoiceStudioTab"));
    _dark = desk_style::isDark(this);
    // A template source passed in through the dependencies takes the place of the PDF service's
    // own list.
    _templates
        = invoice_studio::templatesFrom(_deps.templates ? _deps.templates() : PdfService::getAvailableTemplates());
    // Without a settings holder the tab still works on the default choices, but save then does
    // nothing.
    if (_deps.settings) {
        const SettingsState &s = _deps.settings->state();
        // From here on the tab edits its own copy. The settings are not touched until save sends
        // the whole set back.
        _choices.templateId = s.invoiceTemplateId;
        _choices.accentColor = s.invoiceAccentColor;
        _choices.title = s.invoiceTitle;
        _choices.showLogo = s.invoiceShowLogo;
        _choices.showGstin = s.invoiceShowGstin;
        _choices.showPhone = s.invoiceShowPhone;
        _choices.showAddress = s.invoiceShowAddress;
        _choices.showHsn = s.invoiceShowHsn;
        _choices.showBatchExpiry = s.invoiceShowBatchExpiry;
        _choices.showDiscount = s.invoiceShowDiscount;
        _choices.showBankDetails = s.invoiceShowBankDetails;
        _choices.showUpiQr = s.invoiceShowUpiQr;
        _choices.qrPosition = s.invoiceQrPosition;
        _choices.showTerms = s.invoiceShowTerms;
        _choices.bankOrder = s.invoiceBankOrder;
        _choices.showSignature = s.invoiceShowSignature;
        _choices.signatureBase64 = s.authorizedSignatureBase64;
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("studioScrollArea"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar and a resizable content widget, the page follows the viewport's width
    // and scrolls only downwards.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(_scroll);

    auto *content = new QWidget(_scroll);
    content->setObjectName(QStringLiteral("studioContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, 0);
    column->setSpacing(palette::spacing::kLarge);
    column->addWidget(buildBanner(content));
    // A plain QBoxLayout, because its direction can be changed later: applyWidth puts controls and
    // preview side by side or one above the other.
    _body = new QBoxLayout(QBoxLayout::TopToBottom);
    _body->setSpacing(palette::spacing::kLarge);
    _body->addWidget(buildControls(content), 1, Qt::AlignTop);
    _body->addWidget(buildPreviewCard(content), 1, Qt::AlignTop);
    column->addLayout(_body);
    column->addStretch(1);
    // An empty widget whose height applyWidth sets, which leaves free space under the last card.
    _bottomSpacer = new QWidget(content);
    _bottomSpacer->setObjectName(QStringLiteral("studioBottomSpace"));
    column->addWidget(_bottomSpacer);
    _scroll->setWidget(content);
    desk_style::clearBackground(_scroll);

    // restyle resets the strip's styling marker, so the cards take their colours after the rest of
    // the page exists. The refresh that follows fills in the texts and the sample.
    rebuildStrip();
    restyle();
    refresh();
    applyWidth();
}

// Builds the banner's structure and texts once. Its colours come from restyle, which addresses the
// frame by its object name.
QWidget *InvoiceStudioTab::buildBanner(QWidget *parent)
{
    _banner = new QFrame(parent);
    _banner->setObjectName(QStringLiteral("studioBanner"));
    auto *layout = new QHBoxLayout(_banner);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kMedium);
    auto *symbol = new QLabel(QStringLiteral("🎨"), _banner);
    symbol->setObjectName(QStringLiteral("studioBannerSymbol"));
    symbol->setStyleSheet(QStringLiteral("QLabel { font-size: 28px; background: transparent; }"));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(palette::spacing::kTight);
    texts->addWidget(boldLabel(QStringLiteral("Invoice Customization Studio"), _banner,
        QStringLiteral("studioTitleLabel"), palette::font::kTitle));
    auto *text = new QLabel(invoice_studio::bannerText(_templates), _banner);
    text->setObjectName(QStringLiteral("studioBannerText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    return _banner;
}

// Builds the left-hand column. It also fills _chips and creates _strip, _stripLayout and _cardRow,
// which rebuildStrip needs, so it must run before that.
QWidget *InvoiceStudioTab::buildControls(QWidget *parent)
{
    auto *controls = new QWidget(parent);
    controls->setObjectName(QStringLiteral("studioControls"));
    auto *layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kMedium);

    auto *headingRow = new QHBoxLayout;
    auto *heading
        = boldLabel(invoice_studio::layoutHeading(_templates), controls, QStringLiteral("layoutHeadingLabel"));
    heading->setWordWrap(true);
    headingRow->addWidget(heading, 1);
    headingRow->addWidget(desk_style::badge(
        QStringLiteral("100% Ink-Saving"), palette::state::kSuccessDeep, controls, QStringLiteral("inkSavingBadge")));
    layout->addLayout(headingRow);

    // The category chips.
    auto *chipStrip = new QWidget(controls);
    chipStrip->setObjectName(QStringLiteral("categoryChipStrip"));
    auto *chipLayout = new QHBoxLayout(chipStrip);
    chipLayout->setContentsMargins(2, 2, 2, 2);
    chipLayout->setSpacing(palette::spacing::kSmall);
    auto *chipScroll = sidewaysScroll(chipStrip, controls, QStringLiteral("categoryChipScroll"));
    QList<QWidget *> chipWidgets;
    for (const QString &category : invoice_studio::templateCategories()) {
        // A button treats a single ampersand as a shortcut marker, so the shown text is escaped.
        // The property keeps the raw category, which refresh compares with the current choice.
        auto *chip = new QPushButton(escapeAmpersands(category), chipStrip);
        chip->setObjectName(QStringLiteral("categoryChip"));
        chip->setProperty("category", category);
        chip->setCheckable(true);
        // Stops a surrounding dialog from treating the chip as the button that Enter presses.
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        // The category is captured by value because the loop variable is gone by the time a chip
        // is clicked.
        connect(chip, &QPushButton::clicked, this, [this, category] { selectCategory(category); });
        chipLayout->addWidget(chip);
        _chips.append(chip);
        chipWidgets.append(chip);
    }
    chipLayout->addStretch(1);
    // The height is fixed from the chips' own hint plus 14, since content taller than the area
    // could not be scrolled to.
    chipScroll->setFixedHeight(chipStrip->sizeHint().height() + 14);
    auto *chipRow = new ArrowRow(chipScroll, this);
    chipRow->setItems(chipWidgets, 0);
    layout->addWidget(chipScroll);

    // The template strip; its cards are made for the chosen category.
    _strip = new QWidget(controls);
    _strip->setObjectName(QStringLiteral("templateStrip"));
    _stripLayout = new QHBoxLayout(_strip);
    _stripLayout->setContentsMargins(2, 2, 2, 2);
    _stripLayout->setSpacing(palette::spacing::kMedium);
    _stripScroll = sidewaysScroll(_strip, controls, QStringLiteral("templateStripScroll"));
    // Starts without items; rebuildStrip hands it the cards each time they are made.
    _cardRow = new ArrowRow(_stripScroll, this);
    layout->addWidget(_stripScroll);

    // The accent swatches.
    layout->addWidget(
        boldLabel(QStringLiteral("2. Theme Accent Color Palette"), controls, QStringLiteral("accentHeading")));
    auto *swatchRowWidget = new QWidget(controls);
    swatchRowWidget->setObjectName(QStringLiteral("accentSwatchRow"));
    auto *swatchLayout = new QHBoxLayout(swatchRowWidget);
    swatchLayout->setContentsMargins(6, 6, 6, 6);
    swatchLayout->setSpacing(palette::spacing::kMedium);
    QList<QWidget *> swatchWidgets;
    for (const invoice_studio::AccentSwatch &swatch : invoice_studio::accentColors()) {
        auto *button = new QPushButton(swatchRowWidget);
        button->setObjectName(QStringLiteral("accentSwatch"));
        // refreshSwatches reads this property to find the button's colour, so the buttons need no
        // separate table.
        button->setProperty("hex", swatch.hex);
        // The button has no text apart from a tick when chosen, so its name is given to assistive
        // tools here and to the mouse user as a tooltip.
        button->setAccessibleName(swatch.name);
        button->setToolTip(swatch.name);
        button->setFixedSize(kSwatchSize, kSwatchSize);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        const QString hex = swatch.hex;
        connect(button, &QPushButton::clicked, this, [this, hex] { selectAccent(hex); });
        swatchLayout->addWidget(button);
        _swatches.append(button);
        swatchWidgets.append(button);
    }
    swatchLayout->addStretch(1);
    // The swatches sit directly in the column, so there is no scroll area to move.
    auto *swatchRow = new ArrowRow(nullptr, this);
    int selectedSwatch = 0;
    // Index n is the same in the colour list and in swatchWidgets, because the buttons were made
    // in the list's order. If no colour matches the stored accent, the first swatch stays the Tab
    // stop.
    for (int n = 0; n < invoice_studio::accentColors().size(); ++n) {
        if (invoice_studio::swatchMatches(invoice_studio::accentColors().at(n).hex, _choices.accentColor))
            selectedSwatch = n;
    }
    swatchRow->setItems(swatchWidgets, selectedSwatch);
    layout->addWidget(swatchRowWidget);

    layout->addWidget(buildOptionsCard(controls));
    return controls;
}

// Builds one labelled switch bound to a boolean of the choices. The pointer to member picks the
// field, so a single handler serves every switch.
ToggleSwitch *InvoiceStudioTab::addSwitch(QBoxLayout *layout, QWidget *parent, const QString &label,
    const char *objectName, bool StudioChoices::*field, QLabel **subtitle, bool isBold)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(objectName) + QStringLiteral("Row"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = isBold ? boldLabel(label, row, QStringLiteral("switchLabel")) : new QLabel(label, row);
    title->setObjectName(QStringLiteral("switchLabel"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    texts->addWidget(title);
    // The subtitle is made only when the caller passes a place for it. It starts empty, and the
    // caller or refresh supplies its text.
    if (subtitle) {
        *subtitle = desk_style::secondary(QString(), row, QStringLiteral("switchSubtitle"));
        (*subtitle)->setWordWrap(true);
        texts->addWidget(*subtitle);
    }
    rowLayout->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(row);
    toggle->setObjectName(QLatin1String(objectName));
    toggle->setAccessibleName(label);
    // Set before the signal is connected. A change reported at this point would run refresh while
    // the rows and the preview it uses are not built yet.
    toggle->setChecked(_choices.*field);
    toggle->setOnColour(QColor::fromRgba(palette::dialog_accent::kBlue));
    // Captures the field by value and writes straight into _choices before refreshing, so the
    // sample and the dependent rows see the new value.
    connect(toggle, &ToggleSwitch::toggled, this, [this, field](bool on) {
        _choices.*field = on;
        refresh();
    });
    rowLayout->addWidget(toggle, 0, Qt::AlignVCenter);
    layout->addWidget(row);
    _switches.append({ toggle, field });
    return toggle;
}

// Builds the options in the order they appear. Every control takes its starting value from
// _choices, and no handler may fire during building, since refresh relies on widgets made further
// down.
QWidget *InvoiceStudioTab::buildOptionsCard(QWidget *parent)
{
    _optionsCard = new QFrame(parent);
    _optionsCard->setObjectName(QStringLiteral("fieldsOptionsCard"));
    auto *layout = new QVBoxLayout(_optionsCard);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kSmall);
    layout->addWidget(
        boldLabel(QStringLiteral("3. Fields & Customization Options"), _optionsCard, QStringLiteral("optionsHeading")));

    layout->addWidget(fieldLabel(QStringLiteral("Invoice Title / Heading"), _optionsCard));
    _title = new QLineEdit(_optionsCard);
    _title->setObjectName(QStringLiteral("invoiceTitleLineEdit"));
    styleInput(_title, QStringLiteral("e.g. TAX INVOICE, RETAIL INVOICE, BILL OF SUPPLY"), QString());
    // Filled before the connection below, because the handler updates the sample view and that
    // view does not exist yet.
    _title->setText(_choices.title);
    // Typing changes nothing but the sample, so the handler skips the full refresh of cards,
    // swatches and signature on every keystroke.
    connect(_title, &QLineEdit::textChanged, this, [this](const QString &text) {
        _choices.title = text;
        refreshSample();
    });
    layout->addWidget(_title);
    layout->addWidget(studioDivider(_optionsCard));

    // The subtitle's pointer is kept in a member because refresh rewrites its text depending on
    // whether a logo is stored.
    addSwitch(layout, _optionsCard, QStringLiteral("Show Store Logo"), "showLogoSwitch", &StudioChoices::showLogo,
        &_logoSubtitle);
    addSwitch(layout, _optionsCard, QStringLiteral("Show Store GSTIN"), "showGstinSwitch", &StudioChoices::showGstin);
    addSwitch(layout, _optionsCard, QStringLiteral("Show Store Phone"), "showPhoneSwitch", &StudioChoices::showPhone);
    addSwitch(
        layout, _optionsCard, QStringLiteral("Show Store Address"), "showAddressSwitch", &StudioChoices::showAddress);
    addSwitch(layout, _optionsCard, QStringLiteral("Show HSN / SAC Codes in Table"), "showHsnSwitch",
        &StudioChoices::showHsn);
    addSwitch(layout, _optionsCard, QStringLiteral("Show Batch & Expiry Details"), "showBatchExpirySwitch",
        &StudioChoices::showBatchExpiry);
    QLabel *discountSubtitle = nullptr;
    addSwitch(layout, _optionsCard, QStringLiteral("Show Discount Details"), "showDiscountSwitch",
        &StudioChoices::showDiscount, &discountSubtitle);
    discountSubtitle->setText(QStringLiteral("Controls printed discount details only; invoice totals are unchanged."));
    addSwitch(layout, _optionsCard, QStringLiteral("Show Bank Details (A/C & IFSC)"), "showBankDetailsSwitch",
        &StudioChoices::showBankDetails);
    addSwitch(layout, _optionsCard, QStringLiteral("Show Dynamic UPI QR Code (Scan to Pay)"), "showUpiQrSwitch",
        &StudioChoices::showUpiQr);

    // A drop-down row: its label, then the choices; a choice without a value sets the
    // default.
    const auto dropDown
        = [&](const QString &label, const char *objectName, const QList<invoice_studio::Choice> &choices,
              QString StudioChoices::*field, const QString &fallback, QComboBox **combo) {
              // The lambda borrows the surrounding locals by reference, which works because it is
              // called only within this function.
              auto *row = new QWidget(_optionsCard);
              row->setObjectName(QLatin1String(objectName) + QStringLiteral("Row"));
              auto *rowLayout = new QHBoxLayout(row);
              rowLayout->setContentsMargins(palette::spacing::kLarge, 0, 0, 0);
              auto *caption = new QLabel(label, row);
              caption->setObjectName(QStringLiteral("dropDownLabel"));
              caption->setTextFormat(Qt::PlainText);
              rowLayout->addWidget(caption);
              *combo = new QComboBox(row);
              (*combo)->setObjectName(QLatin1String(objectName));
              // A stored value that is not in the list makes findData return -1, and the lower
              // bound turns that into entry 0. The first entry is then shown while _choices keeps
              // the stored value until the user picks another.
              for (const invoice_studio::Choice &choice : choices)
                  (*combo)->addItem(choice.label, choice.value);
              (*combo)->setCurrentIndex(std::max(0, (*combo)->findData(_choices.*field)));
              caption->setBuddy(*combo);
              QComboBox *box = *combo;
              // Connected after the items and the starting index are set, so filling the box does
              // not count as a choice. This handler outlives the function and therefore copies the
              // box, field and fallback.
              connect(box, &QComboBox::currentIndexChanged, this, [this, box, field, fallback](int index) {
                  const QString value = index >= 0 ? box->itemData(index).toString() : QString();
                  // An entry with an empty value stands for the default: for the QR position it
                  // stores "bottom", for the bank placement "above_terms".
                  _choices.*field = value.isEmpty() ? fallback : value;
                  refresh();
              });
              rowLayout->addWidget(*combo, 1);
              layout->addWidget(row);
              return row;
          };
    // The row is kept in a member so that refresh can hide it while the UPI code is switched off.
    _qrRow = dropDown(QStringLiteral("QR Code Position:"), "qrPositionComboBox", invoice_studio::qrPositions(),
        &StudioChoices::qrPosition, QStringLiteral("bottom"), &_qrPosition);
    addSwitch(
        layout, _optionsCard, QStringLiteral("Show Terms & Conditions"), "showTermsSwitch", &StudioChoices::showTerms);
    _bankRow = dropDown(QStringLiteral("Bank Details Placement:"), "bankOrderComboBox",
        invoice_studio::bankPlacements(), &StudioChoices::bankOrder, QStringLiteral("above_terms"), &_bankOrder);
    layout->addWidget(studioDivider(_optionsCard));
    // No subtitle is wanted, so null is passed explicitly to reach the last argument, which makes
    // the label bold.
    addSwitch(layout, _optionsCard, QStringLiteral("Show Authorized Signature Block"), "showSignatureSwitch",
        &StudioChoices::showSignature, nullptr, true);

    // The signature row: the image or "No Signature", upload or change, remove.
    _signatureRow = new QWidget(_optionsCard);
    _signatureRow->setObjectName(QStringLiteral("signatureRow"));
    auto *signatureLayout = new QHBoxLayout(_signatureRow);
    signatureLayout->setContentsMargins(0, 0, 0, 0);
    signatureLayout->setSpacing(palette::spacing::kMedium);
    _signatureBox = new QLabel(_signatureRow);
    _signatureBox->setObjectName(QStringLiteral("signaturePreviewLabel"));
    // The box keeps its size whatever image it shows; refreshSignature scales the picture to fit
    // inside it.
    _signatureBox->setFixedSize(100, 50);
    _signatureBox->setAlignment(Qt::AlignCenter);
    signatureLayout->addWidget(_signatureBox);
    // The caption is left empty because refreshSignature chooses between uploading and changing.
    _uploadSignature = new QPushButton(_signatureRow);
    _uploadSignature->setObjectName(QStringLiteral("uploadSignatureButton"));
    _uploadSignature->setAutoDefault(false);
    connect(_uploadSignature, &QPushButton::clicked, this, &InvoiceStudioTab::pickSignature);
    signatureLayout->addWidget(_uploadSignature);
    _removeSignature = new QPushButton(QStringLiteral("Remove Signature"), _signatureRow);
    _removeSignature->setObjectName(QStringLiteral("removeSignatureButton"));
    _removeSignature->setAutoDefault(false);
    _removeSignature->setFlat(true);
    connect(_removeSignature, &QPushButton::clicked, this, &InvoiceStudioTab::removeSignature);
    signatureLayout->addWidget(_removeSignature);
    signatureLayout->addStretch(1);
    layout->addWidget(_signatureRow);
    return _optionsCard;
}

// Builds the preview side. Pill, design line and sample stay empty until refreshSample fills all
// three from one computed layout.
QWidget *InvoiceStudioTab::buildPreviewCard(QWidget *parent)
{
    _previewCard = new QFrame(parent);
    _previewCard->setObjectName(QStringLiteral("livePreviewCard"));
    auto *layout = new QVBoxLayout(_previewCard);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kSmall);
    auto *top = new QHBoxLayout;
    top->addWidget(boldLabel(QStringLiteral("SAMPLE LAYOUT PREVIEW"), _previewCard,
                       QStringLiteral("samplePreviewTitle"), palette::font::kCaption),
        1);
    _pill = new QLabel(_previewCard);
    _pill->setObjectName(QStringLiteral("templatePillLabel"));
    _pill->setTextFormat(Qt::PlainText);
    top->addWidget(_pill);
    layout->addLayout(top);
    _designLine = desk_style::secondary(QString(), _previewCard, QStringLiteral("designLineLabel"));
    _designLine->setWordWrap(true);
    layout->addWidget(_designLine);
    _sample = new InvoiceSampleView(_previewCard);
    layout->addWidget(_sample);
    _save = new QPushButton(QStringLiteral("✓  Save Settings"), _previewCard);
    _save->setObjectName(QStringLiteral("saveSettingsButton"));
    _save->setAutoDefault(false);
    _save->setCursor(Qt::PointingHandCursor);
    // None of these colours depend on the theme, so the button is styled once here and restyle
    // leaves it alone.
    _save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 12px; "
                       "font-weight: %4; } QPushButton:focus { border: 2px solid %5; }")
            .arg(palette::css(palette::dialog_accent::kBlue), palette::css(palette::dashboard::kOnAccent))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold)
            .arg(palette::css(palette::brand::kAccentDeep)));
    connect(_save, &QPushButton::clicked, this, &InvoiceStudioTab::save);
    layout->addWidget(_save);
    return _previewCard;
}

// Replaces the strip's cards with those of the chosen category. It runs from the constructor and
// from a category change, not from a card's own signal: the old cards are deleted at once, and a
// card must not be destroyed while it is still reporting its activation.
void InvoiceStudioTab::rebuildStrip()
{
    for (TapTarget *card : std::as_const(_cards))
        delete card;
    _cards.clear();
    // Removes what is left in the layout, such as the trailing stretch. Otherwise every rebuild
    // would add another one.
    while (QLayoutItem *item = _stripLayout->takeAt(0))
        delete item;
    const QList<StudioTemplate> shown = invoice_studio::filterTemplatesByCategory(_templates, _choices.category);
    QList<QWidget *> items;
    // Stays 0 when the selected template is not in this category, so the first card becomes the
    // Tab stop.
    int current = 0;
    for (const StudioTemplate &entry : shown) {
        auto *card = new TapTarget(_strip);
        card->setObjectName(QStringLiteral("templateCard"));
        // Read back by refreshStrip to tell which card is the selected one.
        card->setProperty("templateId", entry.id);
        card->setAccessibleName(entry.name);
        card->setFixedWidth(kCardWidth);
        card->setCursor(Qt::PointingHandCursor);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(3);
        auto *tagRow = new QHBoxLayout;
        auto *tag = new QLabel(invoice_studio::cardTag(entry), card);
        tag->setObjectName(QStringLiteral("cardTagLabel"));
        tag->setTextFormat(Qt::PlainText);
        tagRow->addWidget(tag, 1);
        // Left empty here; refreshStrip puts in a tick, a star or nothing.
        auto *mark = new QLabel(card);
        mark->setObjectName(QStringLiteral("cardMarkLabel"));
        tagRow->addWidget(mark);
        layout->addLayout(tagRow);
        // Long names are cut with an ellipsis; the whole name is the card's accessible name.
        QLabel *name = desk_style::fitted(entry.name, desk_style::Fit::elide, card, QStringLiteral("cardNameLabel"));
        name->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
        layout->addWidget(name);
        auto *desc = new QLabel(card);
        desc->setObjectName(QStringLiteral("cardDescLabel"));
        desc->setTextFormat(Qt::PlainText);
        // The same font object measures the text in twoLines and is set on the label. If the two
        // differed, the breaks would fall in the wrong place.
        QFont small = desc->font();
        small.setPixelSize(palette::font::kCaption - 1);
        desc->setFont(small);
        // The usable width is 210 - 22 = 188: the card's width less its two side margins of 10 and
        // 2 more. The tooltip carries the full description when this one is cut.
        desc->setText(twoLines(entry.desc, small, kCardWidth - 22));
        desc->setToolTip(entry.desc);
        layout->addWidget(desc);
        auto *ink = new QLabel(card);
        ink->setObjectName(QStringLiteral("cardInkLabel"));
        ink->setTextFormat(Qt::RichText);
        // This label is rich text, so the template's colour string is escaped before it goes into
        // the markup. An empty colour uses the fallback dot.
        ink->setText(QStringLiteral("<span style=\"color:%1\">●</span> Light Ink Save")
                         .arg(entry.color.isEmpty() ? invoice_studio::kCardDotFallback : entry.color.toHtmlEscaped()));
        layout->addWidget(ink);
        layout->addStretch(1);
        // Copied because the entry belongs to a local list that is gone when the card is
        // activated.
        const QString id = entry.id;
        connect(card, &TapTarget::activated, this, [this, id] { selectTemplate(id); });
        _stripLayout->addWidget(card);
        // Shown now, not when the layout's queued show arrives: a Tab pressed right after
        // the chip must reach the new cards.
        card->show();
        // Read before the card is appended, so the size equals this card's index: 2 for the third
        // card.
        if (entry.id == _choices.templateId)
            current = int(_cards.size());
        _cards.append(card);
        items.append(card);
    }
    _stripLayout->addStretch(1);
    // Done after the cards are in place, because the hint depends on the tallest of them.
    _stripScroll->setFixedHeight(_strip->sizeHint().height() + 16);
    // The cast holds because buildControls stores an ArrowRow in this member and nothing here
    // replaces it.
    static_cast<ArrowRow *>(_cardRow)->setItems(items, current);
    // New cards go to the end of the focus chain; they belong right after the chips.
    QWidget *previous = _chips.last();
    // Links the chain pair by pair, from the last chip to the first card and on to the next. It
    // relies on there being at least one chip.
    for (QWidget *card : std::as_const(items)) {
        QWidget::setTabOrder(previous, card);
        previous = card;
    }
    // The chosen template is usually unchanged by a rebuild, and refreshStrip would then skip the
    // new, still unstyled cards. Clearing the marker forces the work.
    _stripStyledFor.reset();
    refreshStrip();
}

// Clicking the chip that is already chosen unchecks it, because the button toggles itself before
// this runs. The refresh in that branch checks it again without rebuilding the cards.
void InvoiceStudioTab::selectCategory(const QString &category)
{
    if (category == _choices.category) {
        refresh(); // the chip stays checked
        return;
    }
    _choices.category = category;
    // Runs after the category is stored, since the filter reads it. The refresh that follows finds
    // the strip already styled and passes over it.
    rebuildStrip();
    refresh();
}

void InvoiceStudioTab::selectTemplate(const QString &templateId)
{
    // Looks the template up again by id, because pickTemplate takes the whole entry. An id that is
    // not in the list leaves the choices as they were.
    for (const StudioTemplate &entry : std::as_const(_templates)) {
        if (entry.id == templateId) {
            _choices.pickTemplate(entry);
            break;
        }
    }
    refresh();
}

void InvoiceStudioTab::selectAccent(const QString &hex)
{
    // Stores the swatch's own hex text, the form that is later saved and compared by
    // swatchMatches.
    _choices.accentColor = hex;
    refresh();
}

void InvoiceStudioTab::pickSignature()
{
    try {
        // A picker passed in through the dependencies takes the place of the standard one. An
        // empty optional means nothing was picked, and the current signature then stays.
        const std::optional<QString> picked = _deps.pickSignature ? _deps.pickSignature() : studio_signature::pick();
        if (!picked)
            return;
        _choices.signatureBase64 = *picked;
    } catch (const std::exception &error) {
        // A failed load is reported and the method returns before the refresh, so the earlier
        // signature remains both stored and shown.
        showMessage(QStringLiteral("Failed to load signature: ") + QString::fromUtf8(error.what()), true);
        return;
    }
    refresh();
}

void InvoiceStudioTab::removeSignature()
{
    // Saved as empty text, so the signature stays removed after the next opening.
    _choices.signatureBase64 = QString();
    refresh();
    // The refresh hides the remove button once no signature is left, and that button held the
    // focus. Moving it here keeps the keyboard user in the same row.
    _uploadSignature->setFocus(Qt::OtherFocusReason);
}

// Sends the choices to the settings holder and returns at once. The outcome arrives later through
// the holder's signals and is handled in finishSave.
void InvoiceStudioTab::save()
{
    // A second click while a save is running is ignored, so the two connections below are not made
    // twice.
    if (_saving || !_deps.settings)
        return;
    UpdateInvoiceCustomization event;
    event.invoiceTemplateId = _choices.templateId;
    event.invoiceAccentColor = _choices.accentColor;
    // The title passes through savedTitle instead of being copied straight from the field, unlike
    // the other values.
    event.invoiceTitle = _choices.savedTitle();
    event.authorizedSignatureBase64 = _choices.signatureBase64; // absent while never set
    event.invoiceShowLogo = _choices.showLogo;
    event.invoiceShowGstin = _choices.showGstin;
    event.invoiceShowPhone = _choices.showPhone;
    event.invoiceShowAddress = _choices.showAddress;
    event.invoiceShowBankDetails = _choices.showBankDetails;
    event.invoiceShowUpiQr = _choices.showUpiQr;
    event.invoiceShowTerms = _choices.showTerms;
    event.invoiceShowSignature = _choices.showSignature;
    event.invoiceShowHsn = _choices.showHsn;
    event.invoiceShowBatchExpiry = _choices.showBatchExpiry;
    event.invoiceShowDiscount = _choices.showDiscount;
    event.invoiceQrPosition = _choices.qrPosition;
    event.invoiceBankOrder = _choices.bankOrder;

    // "Saved" is said only once the holder has written everything; the holder reports a
    // failed write through errorOccurred before it goes idle.
    _saving = true;
    // Clears the error of an earlier save, which would otherwise make this one count as failed.
    _saveError.reset();
    // Keeps the first error and ignores later ones. Both connections are made before the event is
    // added, so a signal sent during that call is not missed.
    _onError = connect(_deps.settings, &SettingsBloc::errorOccurred, this, [this](const QString &message) {
        if (!_saveError)
            _saveError = message;
    });
    _onIdle = connect(_deps.settings, &SettingsBloc::idle, this, &InvoiceStudioTab::finishSave);
    _deps.settings->add(event);
}

// Ends the save begun in save. The optional error decides the outcome: empty means that no failure
// was reported before the holder became idle.
void InvoiceStudioTab::finishSave()
{
    // Both connections go first. Left in place, the holder's later work for other screens would
    // show the saved message again.
    disconnect(_onError);
    disconnect(_onIdle);
    // Cleared before saveFinished is emitted, so a listener may start another save straight away.
    _saving = false;
    const bool ok = !_saveError;
    if (ok)
        showMessage(QStringLiteral("Invoice template & design preferences saved!"), false);
    else
        showMessage(*_saveError, true);
    // Emitted after the message is shown, for success and failure alike.
    Q_EMIT saveFinished(ok);
}

void InvoiceStudioTab::showMessage(const QString &text, bool error)
{
    FloatingMessageContent message;
    message.text = text;
    message.colour = error ? message_colours::error : QColor::fromRgba(palette::dialog_accent::kBlue);
    message.durationMs = 4000;
    FloatingMessage::show(this, message);
}

int InvoiceStudioTab::bottomSpace() const
{
    // setFixedHeight in applyWidth sets minimum and maximum together, so the minimum gives the
    // intended height even before the layout has run.
    return _bottomSpacer->minimumHeight();
}

// Brings the display into line with _choices after a change. It does not write to the switches,
// the title field or the drop-downs: those are where the values come from, and setting them here
// could call this method again.
void InvoiceStudioTab::refresh()
{
    for (QPushButton *chip : std::as_const(_chips))
        chip->setChecked(chip->property("category").toString() == _choices.category);
    refreshStrip();
    refreshSwatches();
    // A missing path and an empty one count the same, and so does a missing settings holder: the
    // text then invites the user to add a logo.
    _logoSubtitle->setText(_deps.settings && !_deps.settings->state().businessLogoPath.value_or(QString()).isEmpty()
            ? QStringLiteral("Uses the logo saved in Business Profile.")
            : QStringLiteral("Add a logo in Business Profile to print it here."));
    // Hiding a row does not clear its value. A QR position chosen earlier stays in _choices, is
    // saved, and is back when the switch is turned on again.
    _qrRow->setVisible(_choices.showUpiQr);
    // The placement is given relative to the terms, so this row follows the terms switch and not
    // the one for bank details.
    _bankRow->setVisible(_choices.showTerms);
    _signatureRow->setVisible(_choices.showSignature);
    refreshSignature();
    refreshSample();
}

void InvoiceStudioTab::refreshStrip()
{
    // Restyling every card is the costliest step of a rebuild: only a new choice needs it.
    if (_stripStyledFor == _choices.templateId)
        return;
    // Recorded as an optional: an empty one equals no template id, so a reset makes the next call
    // restyle. Anything else that changes the cards' look, such as new cards or another theme, has
    // to reset it first.
    _stripStyledFor = _choices.templateId;
    const palette::Colours &c = palette::colours(_dark);
    for (TapTarget *card : std::as_const(_cards)) {
        const QString id = card->property("templateId").toString();
        const bool selected = id == _choices.templateId;
        // The festive template stands out even when it is not chosen, but selection wins: a
        // selected card has a 3-pixel blue border, an unselected festive one 2 pixels of amber,
        // and the others 1 pixel of the theme's border colour.
        const bool festive = id == invoice_studio::kFestiveDefaultId;
        const QRgb border
            = selected ? palette::dialog_accent::kBlue : (festive ? palette::accent::kAmber : c.cardBorder);
        card->setStyleSheet(
            QStringLiteral("QFrame#templateCard { background: %1; border: %2px solid %3; border-radius: "
                           "%4px; } QFrame#templateCard:focus { border: 2px solid %5; } "
                           "QLabel { background: transparent; border: none; }")
                .arg(palette::css(c.formPanel))
                .arg(selected ? 3 : (festive ? 2 : 1))
                .arg(palette::css(border))
                .arg(palette::radius::kCard)
                .arg(palette::css(selected ? palette::dialog_accent::kBlue : palette::dialog_accent::kTeal)));
        // Found by the object name given in rebuildStrip. The result is used without a check, so
        // the names in both places must stay the same.
        auto *tag = card->findChild<QLabel *>(QStringLiteral("cardTagLabel"));
        const QRgb tagColour = festive && !selected ? palette::accent::kAmber : c.secondaryText;
        tag->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                               .arg(palette::css(tagColour))
                               .arg(palette::font::kCaption - 2)
                               .arg(palette::font::kBold));
        auto *mark = card->findChild<QLabel *>(QStringLiteral("cardMarkLabel"));
        mark->setText(selected ? QStringLiteral("✔") : (festive ? QStringLiteral("★") : QString()));
        mark->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                                .arg(palette::css(selected ? palette::dialog_accent::kBlue : palette::accent::kAmber)));
    }
}

void InvoiceStudioTab::refreshSwatches()
{
    const QRgb ring = palette::dashboard::kOnAccent;
    for (QPushButton *swatch : std::as_const(_swatches)) {
        const QString hex = swatch->property("hex").toString();
        // Compared through swatchMatches rather than as plain text. When the stored accent matches
        // no swatch, none is ticked.
        const bool chosen = invoice_studio::swatchMatches(hex, _choices.accentColor);
        const QColor colour = QColor::fromRgba(invoice_studio::accentRgb(hex));
        swatch->setText(chosen ? QStringLiteral("✓") : QString());
        swatch->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; border: %4; "
                           "font-weight: %5; } QPushButton:focus { border: 3px solid %6; }")
                .arg(colour.name(QColor::HexRgb), palette::css(ring))
                .arg(kSwatchSize / 2)
                .arg(chosen ? QStringLiteral("3px solid ") + palette::css(ring) : QStringLiteral("none"))
                .arg(palette::font::kBold)
                .arg(palette::css(palette::dialog_accent::kTeal)));
        // The glow marks the chosen swatch. An existing effect is reused and only recoloured, as
        // this runs on every refresh.
        if (chosen) {
            auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(swatch->graphicsEffect());
            if (!glow) {
                glow = new QGraphicsDropShadowEffect(swatch);
                swatch->setGraphicsEffect(glow);
            }
            glow->setColor(colour);
            glow->setBlurRadius(14);
            glow->setOffset(0, 0);
        } else if (swatch->graphicsEffect()) {
            // Setting a null effect also deletes the old one, because the widget owns it.
            swatch->setGraphicsEffect(nullptr);
        }
    }
}

void InvoiceStudioTab::refreshSignature()
{
    const palette::Colours &c = palette::colours(_dark);
    const bool has = _choices.hasSignature();
    // Stays null when there is no signature and also when the stored text does not decode to an
    // image. Both cases show "No Signature", but the buttons follow `has`, so an unreadable
    // signature can still be changed or removed.
    QPixmap image;
    if (has)
        image.loadFromData(QByteArray::fromBase64(_choices.signatureBase64->toLatin1()));
    if (!image.isNull()) {
        // Leaves 3 pixels free on each side: the 100 by 50 box gives 94 by 44. An image of 400 by
        // 100 is limited by its width and comes out at about 94 by 23.
        _signatureBox->setPixmap(
            image.scaled(_signatureBox->size() - QSize(6, 6), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // Clears the previous picture before the text takes its place in the label.
        _signatureBox->setPixmap(QPixmap());
        _signatureBox->setText(QStringLiteral("No Signature"));
    }
    // The background comes from the light palette in both themes, like the sample sheet, while the
    // border follows the current theme.
    _signatureBox->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: %3px; "
                                                "color: %4; font-size: %5px; }")
                                     .arg(palette::css(palette::kLight.formPanel), palette::css(c.cardBorder))
                                     .arg(palette::radius::kSmall / 2)
                                     .arg(palette::css(palette::brand::kFaintInk))
                                     .arg(palette::font::kCaption - 1));
    _uploadSignature->setText(has ? QStringLiteral("Change Signature") : QStringLiteral("Upload Signature"));
    _removeSignature->setVisible(has);
    _removeSignature->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; font-weight: %2; } QPushButton:focus { text-decoration: "
                       "underline; }")
            .arg(palette::css(palette::state::kDeepRed))
            .arg(palette::font::kBold));
}

// Computes the layout from the choices and the shop's current settings, then spreads it over the
// pill, the design line and the sample. The shop details are read anew on each call, so a changed
// profile shows at the next refresh.
void InvoiceStudioTab::refreshSample()
{
    // Without a settings holder the details stay at their defaults, and sampleLayout works from
    // those.
    invoice_studio::ShopDetails shop;
    if (_deps.settings) {
        const SettingsState &s = _deps.settings->state();
        shop.businessName = s.businessName;
        shop.businessPhone = s.businessPhone;
        shop.businessAddress = s.businessAddress;
        shop.businessGstin = s.businessGstin;
        shop.upiId = s.upiId;
        shop.bankName = s.bankName;
        shop.bankAccountNumber = s.bankAccountNumber;
    }
    invoice_studio::SampleLayout sample = invoice_studio::sampleLayout(_choices, shop, _templates);
    const QColor accent = QColor::fromRgba(sample.accent);
    _pill->setText(sample.pill);
    _pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 10px; "
                                        "font-size: %3px; font-weight: %4; }")
                             .arg(accent.name(QColor::HexRgb), palette::css(palette::dashboard::kOnAccent))
                             .arg(palette::font::kCaption - 2)
                             .arg(palette::font::kBold));
    _designLine->setText(sample.designLine);
    // Must come last: the sample is moved away here, and the accent, pill text and design line are
    // read from it above.
    _sample->setSample(std::move(sample));
}

// Applies the colours that depend on the theme, at construction and after a theme change.
// Swatches, template pill and save button use fixed colours, and the sample keeps its light ones,
// so they are not touched.
void InvoiceStudioTab::restyle()
{
    const palette::Colours &c = palette::colours(_dark);
    // Matching by object name limits the card look to that one frame. A plain QFrame rule would
    // also draw borders round the frames and labels inside it.
    const QString card = QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }");
    // The three-argument call fills %1 to %3 and the next one the radius in %4. The text added at
    // the end has its own %1 and is filled separately before the two are joined.
    _banner->setStyleSheet(card.arg(_banner->objectName(), palette::css(c.accentTint), palette::css(c.accentBorder))
                               .arg(palette::radius::kCard)
        + QStringLiteral(" QLabel { background: transparent; border: none; color: %1; }").arg(palette::css(c.heading)));
    _optionsCard->setStyleSheet(
        card.arg(_optionsCard->objectName(), palette::css(c.formPanel), palette::css(c.cardBorder))
            .arg(palette::radius::kCard)
        + QStringLiteral(" QFrame#studioDivider { color: %1; }").arg(palette::css(c.hairline)));
    // The card around the sample darkens with the theme; the sheet itself stays white.
    _previewCard->setStyleSheet(
        card.arg(_previewCard->objectName(), palette::css(_dark ? c.surfaceHighest : c.formPanel),
                palette::css(c.cardBorder))
            .arg(palette::radius::kCard));
    const QString chip = QStringLiteral(
        "QPushButton#categoryChip { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 5px "
        "14px; } QPushButton#categoryChip:checked { background: %4; color: %5; border-color: %4; font-weight: %6; } "
        "QPushButton#categoryChip:focus { border: 2px solid %7; }");
    // The checked and focused looks are part of the style sheet, so refresh only has to set the
    // checked state and need not restyle a chip.
    for (QPushButton *button : std::as_const(_chips)) {
        button->setStyleSheet(
            chip.arg(palette::css(c.chipFill), palette::css(c.mainText), palette::css(c.cardBorder),
                    palette::css(palette::dialog_accent::kBlue), palette::css(palette::dashboard::kOnAccent))
                .arg(palette::font::kBold)
                .arg(palette::css(palette::dialog_accent::kTeal)));
    }
    // The template has not changed, only the colours, so the marker is cleared to keep
    // refreshStrip from returning early.
    _stripStyledFor.reset();
    refreshStrip();
    refreshSignature();
}

// Chooses the arrangement from the width of the whole window, not of this tab, so space taken by
// other parts of the window does not count.
void InvoiceStudioTab::applyWidth()
{
    const int width = window()->width();
    const bool sideBySide = width >= kSideBySideWidth;
    // The layout's real direction is checked as well as the flag, because the body starts out top
    // to bottom whatever the flag says. When both already agree, the layout is left alone.
    if (sideBySide != _sideBySide
        || _body->direction() != (sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
        _sideBySide = sideBySide;
        _body->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // This runs on every call, since the narrow limit is separate from the side-by-side one and
    // may be crossed without a change of direction.
    _bottomSpacer->setFixedHeight(width < kNarrowWidth ? kNarrowBottomSpace : kBottomSpace);
}

void InvoiceStudioTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void InvoiceStudioTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may have measured before the tab was placed in its final window, when
    // window() could still be the tab itself. Showing it is the moment to measure again.
    applyWidth();
}

void InvoiceStudioTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events arrive for many reasons, such as a new font or the enabled state. Restyling is
    // kept for a switch between light and dark because it sets the style sheets of the whole page.
    if (themeFlipped(event, _dark))
        restyle();
}

} // namespace tarvello
