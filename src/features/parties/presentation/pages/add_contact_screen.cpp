// The party form.
#include "features/parties/presentation/pages/add_contact_screen.h"

#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/amount_parser.h"
#include "core/utils/date_text.h"
#include "core/utils/text_bounds.h"
#include "features/parties/domain/party_form_rules.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QTextCursor>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {
namespace {

// A pasted address longer than the books keep is cut where typing would have stopped,
// the cursor at the cut.
void keepWithin(QPlainTextEdit *edit, int limit)
{
    // The edit is both sender and context, so the connection ends with it. textChanged fires for
    // typing, pasting and setPlainText alike, so text set by code is held to the limit too.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        // The limit itself is allowed: with a limit of 200, a text of 200 passes untouched and one
        // of 201 is cut. The size counts UTF-16 units, not visible characters.
        if (text.size() <= limit)
            return;
        // Without the blocker, setPlainText would emit textChanged again and re-enter this slot
        // from inside itself.
        const QSignalBlocker quiet(edit);
        edit->setPlainText(text_bounds::cut(text, limit));
        // setPlainText leaves the cursor at the start, so it is moved to where typing would go on.
        edit->moveCursor(QTextCursor::End);
        // The slots after this one in the same emission read the cut text.
    });
}

// Dresses a checkable type card: the accent at full strength makes the checked border, and the
// same colour at alpha 30 of 255, about 12 percent, fills it.
QString partyTypeStyle(QRgb accent)
{
    QColor tint = QColor::fromRgba(accent);
    tint.setAlpha(30);
    // The focus rule stands last because it and the checked rule weigh the same, and the later one
    // wins: a checked card with keyboard focus shows the highlight border. The first arg fills %1,
    // the two-string arg fills %2 and %3 together.
    return QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: 1px solid palette(mid); "
                          "border-radius: %1px; } QPushButton:checked { border: 2px solid %2; background: %3; } "
                          "QPushButton:focus { border: 2px solid palette(highlight); }")
        .arg(palette::radius::kCard)
        .arg(palette::css(accent), palette::css(tint.rgba()));
}

QString sideStyle(QRgb accent)
{
    // Each arg call fills the lowest place markers left: the radius takes %1, the two colours %2
    // and %3, the weight %4. %2 appears twice, as background and border colour, and one argument
    // fills both.
    return QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: %1px; padding: 6px 10px; } "
                          "QPushButton:checked { background: %2; color: %3; border-color: %2; font-weight: %4; } "
                          "QPushButton:focus { border: 2px solid palette(highlight); }")
        .arg(palette::radius::kSmall)
        .arg(palette::css(accent), palette::css(palette::reports::kOnAccent))
        .arg(palette::font::kBold);
}

// A label above a field, with a red " *" when required.
QWidget *labelled(const QString &label, bool required, QWidget *field, QWidget *parent, QWidget *below = nullptr)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kTight);
    auto *caption = new QLabel(box);
    // Rich text is needed for the coloured star, which is why the label is escaped first: a label
    // holding "&" or "<" still shows as written.
    caption->setTextFormat(Qt::RichText);
    caption->setText(label.toHtmlEscaped()
        + (required ? QStringLiteral("<span style=\"color:%1\"> *</span>").arg(palette::css(palette::state::kError))
                    : QString()));
    caption->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(caption);
    // Fields are often created without a parent; from here the box owns them and deletes them with
    // the form.
    field->setParent(box);
    layout->addWidget(field);
    // The optional widget is the form's error label, placed directly under the field it speaks
    // for.
    if (below) {
        below->setParent(box);
        layout->addWidget(below);
    }
    return box;
}

} // namespace

AddContactScreen::AddContactScreen(
    Deps deps, std::optional<Contact> contact, std::optional<ContactType> initialType, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _editing(std::move(contact))
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("addContactScreen"));
    // Type, side and date are settled before buildForm runs, because the date button takes its
    // text from _openingDate while it is built. The buttons for type and side are brought into
    // line at the end of the constructor.
    if (_editing) {
        _type = _editing->type;
        // Only "cr", in upper or lower case, reads as credit. Any other stored value, an empty one
        // included, becomes "dr", so _side starts as one of the two values the side buttons know.
        _side = _editing->openingReridarType.compare(QLatin1String("cr"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("cr")
            : QStringLiteral("dr");
        _openingDate = _editing->openingReridarDate.value_or(now());
    } else {
        _type = initialType.value_or(ContactType::customer);
        // A new vendor starts on the credit side; a customer, or a form opened with no type given,
        // starts on debit. This is just the starting side: switching the type later does not move
        // it.
        _side = initialType == ContactType::vendor ? QStringLiteral("cr") : QStringLiteral("dr");
        _openingDate = now();
    }
    const QString title = _editing ? QStringLiteral("Edit Contact") : QStringLiteral("Add New Party");
    const QString subtitle = QStringLiteral("Manage customers and suppliers for billing, udhar khata & ledger");
    const QString saveText = _editing ? QStringLiteral("Update Party") : QStringLiteral("Save Party");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *headerSave = parties_style::filledButton(
        saveText, palette::kind::kAddCustomer, nullptr, QStringLiteral("headerSaveButton"));
    // The header, the title row and the form's foot each have a save button. They share this list
    // so that one loop connects them and submit can lock and unlock them together.
    _saveButtons.append(headerSave);
    ImmersiveScreenHeader::Options header;
    header.title = title;
    header.subtitle = subtitle;
    header.showBackButton = true;
    header.backFallbackRoute = QStringLiteral("/finance/contacts");
    header.actions = { headerSave };
    header.hideOnWideLayout = false;
    // The header shows itself as its window resizes; its box decides whether it is shown.
    _headerBox = new QWidget(this);
    _headerBox->setObjectName(QStringLiteral("formHeaderBox"));
    auto *headerLayout = new QVBoxLayout(_headerBox);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    _header = new ImmersiveScreenHeader(header, _headerBox);
    headerLayout->addWidget(_header);
    layout->addWidget(_headerBox);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("partyFormScrollArea"));
    // The content follows the viewport's width, so the form reflows with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kSection);
    column->setSpacing(palette::spacing::kLarge);

    _titleRow = new QWidget(content);
    _titleRow->setObjectName(QStringLiteral("formTitleRow"));
    auto *titleLayout = new QHBoxLayout(_titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, _titleRow);
    titleLabel->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kHeadline).arg(palette::font::kHeavy));
    titles->addWidget(titleLabel);
    auto *subtitleLabel = new QLabel(subtitle, _titleRow);
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setProperty("role", QStringLiteral("secondary"));
    titles->addWidget(subtitleLabel);
    titleLayout->addLayout(titles, 1);
    auto *titleSave = parties_style::filledButton(
        saveText, palette::kind::kAddCustomer, _titleRow, QStringLiteral("titleSaveButton"));
    _saveButtons.append(titleSave);
    titleLayout->addWidget(titleSave, 0, Qt::AlignTop);
    column->addWidget(_titleRow);

    // This creates the input fields, so it has to come before anything below that reads or fills
    // them.
    column->addWidget(buildForm(content));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &AddContactScreen::leave);
    bottom->addWidget(cancel);
    auto *save
        = parties_style::filledButton(saveText, palette::kind::kAddCustomer, content, QStringLiteral("saveButton"));
    _saveButtons.append(save);
    bottom->addWidget(save);
    column->addLayout(bottom);
    column->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Runs after all three buttons are in the list; a button appended later would not be connected
    // to submit.
    for (QPushButton *button : std::as_const(_saveButtons))
        connect(button, &QPushButton::clicked, this, &AddContactScreen::submit);

    // Filling comes after building, so the limits apply to stored values as well: a GSTIN beyond
    // 15 characters is truncated by its line edit, and an overlong address is cut by keepWithin.
    // The same-for-shipping box stays unticked even when both stored addresses match.
    if (_editing) {
        _name->setText(_editing->name);
        _company->setText(_editing->company.value_or(QString()));
        _gstin->setText(_editing->gstin.value_or(QString()));
        _email->setText(_editing->email.value_or(QString()));
        _phone->setText(_editing->phone.value_or(QString()));
        _billing->setPlainText(_editing->address.value_or(QString()));
        _shipping->setPlainText(_editing->shippingAddress.value_or(QString()));
        _opening->setText(party_form::amountFieldText(_editing->openingReridar));
        _creditLimit->setText(party_form::amountFieldText(_editing->creditLimit));
    }
    // Called by hand because a new party's empty GSTIN never emits textChanged, and the detection
    // strip would stay visible with no text.
    onGstinChanged();
    // The type and side were chosen before the buttons existed; these two calls put the check
    // marks on them.
    setType(_type);
    setSide(_side);
    // Picks one of the two title bars for the current width at once; without it both would be laid
    // out until the first resize event.
    applyWidth();
    // Giving focus to the screen puts the cursor in the name field.
    setFocusProxy(_name);
}

// Defaulted here, where ValidatedForm is a complete type, as the unique_ptr holding it needs in
// order to delete it.
AddContactScreen::~AddContactScreen() = default;

QDateTime AddContactScreen::now() const
{
    // A clock handed in through the dependencies takes precedence over the system clock, so the
    // default opening date and the time given to buildContact can be controlled from outside.
    return _deps.now ? _deps.now() : QDateTime::currentDateTime();
}

QWidget *AddContactScreen::buildForm(QWidget *parent)
{
    auto *form = new QWidget(parent);
    auto *cards = new QVBoxLayout(form);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(palette::spacing::kLarge);
    // Makes one card with its icon, heading and subtitle, adds it to the column, and returns the
    // frame together with its layout. Callers parent their widgets to the first and add their rows
    // to the second.
    const auto section = [form, cards](const QString &icon, const QString &title, const QString &subtitle,
                             QWidget *headerExtra = nullptr) {
        QFrame *card = parties_style::card(form);
        auto *head = new QHBoxLayout;
        head->addWidget(parties_style::avatar(icon, palette::accent::kBlue, 32, card));
        auto *texts = new QVBoxLayout;
        auto *heading = new QLabel(card);
        heading->setTextFormat(Qt::PlainText);
        heading->setText(title);
        heading->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
        texts->addWidget(heading);
        auto *line = new QLabel(card);
        line->setTextFormat(Qt::PlainText);
        line->setText(subtitle);
        line->setWordWrap(true);
        line->setProperty("role", QStringLiteral("secondary"));
        texts->addWidget(line);
        head->addLayout(texts, 1);
        // The extra widget arrives without a parent, since its card does not exist when it is
        // created; the card takes ownership here.
        if (headerExtra) {
            headerExtra->setParent(card);
            head->addWidget(headerExtra);
        }
        // Relies on parties_style::card giving the frame a QVBoxLayout. With another kind of
        // layout the cast yields null and the next line would dereference it.
        auto *body = qobject_cast<QVBoxLayout *>(card->layout());
        body->addLayout(head);
        cards->addWidget(card);
        return std::pair<QFrame *, QVBoxLayout *>(card, body);
    };
    // Makes a row of two fields that applyWidth can turn into a stack. Being in _pairs is what
    // makes a row turn; a plain QHBoxLayout stays side by side at any width.
    const auto pair = [this](QVBoxLayout *body) {
        auto *row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(palette::spacing::kMedium);
        body->addLayout(row);
        _pairs.append(row);
        return row;
    };

    // Party classification.
    auto [typeCard, typeBody] = section(QStringLiteral("🏷"), QStringLiteral("Party Classification"),
        QStringLiteral("Select whether this party is a customer who buys or vendor who supplies"));
    auto *types = new QHBoxLayout;
    _customerCard = new QPushButton(QStringLiteral("Customer\nBuyer / Client (Debtor)"), typeCard);
    _customerCard->setObjectName(QStringLiteral("customerTypeButton"));
    _customerCard->setCheckable(true);
    _customerCard->setStyleSheet(partyTypeStyle(palette::state::kSuccess));
    _vendorCard = new QPushButton(QStringLiteral("Vendor / Supplier\nSeller / Wholesaler (Creditor)"), typeCard);
    _vendorCard->setObjectName(QStringLiteral("vendorTypeButton"));
    _vendorCard->setCheckable(true);
    _vendorCard->setStyleSheet(partyTypeStyle(palette::accent::kBlue));
    // A click toggles a checkable button by itself, so clicking the selected card would uncheck
    // it; setType sets both cards again and keeps one chosen. The signal is clicked, which
    // setChecked does not emit, so there is no loop.
    connect(_customerCard, &QPushButton::clicked, this, [this] { setType(ContactType::customer); });
    connect(_vendorCard, &QPushButton::clicked, this, [this] { setType(ContactType::vendor); });
    types->addWidget(_customerCard, 1);
    types->addWidget(_vendorCard, 1);
    typeBody->addLayout(types);

    // Primary information.
    auto [primaryCard, primaryBody] = section(QStringLiteral("👤"), QStringLiteral("Primary Information"),
        QStringLiteral("Enter party name, business title & GST registration"));
    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("nameLineEdit"));
    _name->setPlaceholderText(QStringLiteral("e.g. Ramesh Kumar"));
    // The form keeps the check and hands back the label that shows its message. An empty result
    // means the text is accepted; a name of blanks alone is refused because it is trimmed first.
    QLabel *nameError = _form->add(_name, [](const QString &text) {
        return text.trimmed().isEmpty() ? QStringLiteral("Party name is required") : QString();
    });
    nameError->setProperty("role", QStringLiteral("fieldError"));
    _name->setMaxLength(text_bounds::kName);
    _company = new QLineEdit;
    _company->setObjectName(QStringLiteral("companyLineEdit"));
    _company->setMaxLength(text_bounds::kName);
    _company->setPlaceholderText(QStringLiteral("e.g. Shree Ganesh Kirana Store"));
    QBoxLayout *namesRow = pair(primaryBody);
    namesRow->addWidget(labelled(QStringLiteral("Full Name"), true, _name, primaryCard, nameError), 1);
    namesRow->addWidget(labelled(QStringLiteral("Company / Business Name"), false, _company, primaryCard), 1);

    auto *gstinBox = new QWidget;
    auto *gstinLayout = new QVBoxLayout(gstinBox);
    gstinLayout->setContentsMargins(0, 0, 0, 0);
    auto *gstinRow = new QHBoxLayout;
    _gstin = new QLineEdit(gstinBox);
    _gstin->setObjectName(QStringLiteral("gstinLineEdit"));
    _gstin->setPlaceholderText(QStringLiteral("e.g. 21AAAAA0000A1Z5"));
    // A GSTIN has fifteen characters, so further typing is ignored and a longer paste is
    // truncated.
    _gstin->setMaxLength(15);
    // textEdited fires for the user's edits but not for setText, so the setText below does not
    // call this slot again. For the same reason a value loaded from a contact is shown as it was
    // stored.
    connect(_gstin, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Letters capitalised as typed.
        const int cursor = _gstin->cursorPosition();
        // setText sends the cursor to the end, so its earlier position is put back and a letter
        // can be corrected mid-number. Text already in capitals is left alone, as setText would
        // also clear the undo history.
        if (text != text.toUpper()) {
            _gstin->setText(text.toUpper());
            _gstin->setCursorPosition(cursor);
        }
    });
    // textChanged covers typing, the capitalising above and loading a contact, so the strip
    // follows the field whichever way it was changed.
    connect(_gstin, &QLineEdit::textChanged, this, &AddContactScreen::onGstinChanged);
    auto *fetch = new QPushButton(QStringLiteral("Auto-Fetch"), gstinBox);
    fetch->setObjectName(QStringLiteral("autoFetchButton"));
    connect(fetch, &QPushButton::clicked, this, &AddContactScreen::autoFetch);
    gstinRow->addWidget(_gstin, 1);
    gstinRow->addWidget(fetch);
    gstinLayout->addLayout(gstinRow);
    _strip = new QFrame(gstinBox);
    _strip->setObjectName(QStringLiteral("gstinStrip"));
    QColor stripTint = QColor::fromRgba(palette::state::kSuccess);
    stripTint.setAlpha(30);
    // The rule names the object because QLabel is itself a QFrame: a plain QFrame rule would also
    // paint the two labels inside the strip.
    _strip->setStyleSheet(QStringLiteral("QFrame#gstinStrip { background: %1; border-radius: %2px; }")
                              .arg(palette::css(stripTint.rgba()))
                              .arg(palette::radius::kSmall));
    auto *stripLayout = new QHBoxLayout(_strip);
    stripLayout->setContentsMargins(
        palette::spacing::kSmall, palette::spacing::kTight, palette::spacing::kSmall, palette::spacing::kTight);
    _stripText
        = parties_style::tinted(QString(), palette::state::kSuccess, true, _strip, QStringLiteral("gstinStripLabel"));
    stripLayout->addWidget(_stripText, 1);
    _validBadge = new QLabel(QStringLiteral("VALID GSTIN"), _strip);
    _validBadge->setObjectName(QStringLiteral("validGstinBadge"));
    _validBadge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; "
                       "padding: 2px 8px; font-size: %4px; font-weight: %5; }")
            .arg(palette::css(palette::state::kSuccessButton), palette::css(palette::reports::kOnAccent))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kCaption)
            .arg(palette::font::kBold));
    stripLayout->addWidget(_validBadge);
    gstinLayout->addWidget(_strip);
    primaryBody->addWidget(labelled(QStringLiteral("GSTIN Number (Optional)"), false, gstinBox, primaryCard));

    // Contact details.
    auto [contactCard, contactBody] = section(QStringLiteral("📞"), QStringLiteral("Contact Details"),
        QStringLiteral("Used for sending automated WhatsApp invoices & payment reminders"));
    _phone = new QLineEdit;
    _phone->setObjectName(QStringLiteral("phoneLineEdit"));
    _phone->setPlaceholderText(QStringLiteral("e.g. 9876543210"));
    // Input hints steer on-screen keyboards and restrict nothing. Phone and email have no check in
    // the form, so whatever is typed there passes validation.
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _email = new QLineEdit;
    _email->setObjectName(QStringLiteral("emailLineEdit"));
    _email->setPlaceholderText(QStringLiteral("e.g. ramesh@example.com"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    QBoxLayout *contactRow = pair(contactBody);
    contactRow->addWidget(labelled(QStringLiteral("Phone Number"), false, _phone, contactCard), 1);
    contactRow->addWidget(labelled(QStringLiteral("Email Address"), false, _email, contactCard), 1);

    // Addresses.
    _sameBox = new QCheckBox(QStringLiteral("Same for Shipping"));
    _sameBox->setObjectName(QStringLiteral("sameForShippingCheckBox"));
    auto [addressCard, addressBody] = section(QStringLiteral("📍"), QStringLiteral("Addresses"),
        QStringLiteral("Configure billing address and optional dispatch/shipping location"), _sameBox);
    _billing = new QPlainTextEdit;
    _billing->setObjectName(QStringLiteral("billingAddressEdit"));
    _billing->setPlaceholderText(QStringLiteral("Plot / Shop No, Street, City, State, PIN..."));
    // Tab moves on to the next field instead of putting a tab character into the address.
    _billing->setTabChangesFocus(true);
    // Room for three lines of text plus 18 pixels: a line spacing of 17 gives 69. Longer addresses
    // scroll.
    _billing->setFixedHeight(_billing->fontMetrics().lineSpacing() * 3 + 18);
    _shipping = new QPlainTextEdit;
    _shipping->setObjectName(QStringLiteral("shippingAddressEdit"));
    _shipping->setPlaceholderText(QStringLiteral("Warehouse / Delivery address..."));
    _shipping->setTabChangesFocus(true);
    // A fixed height takes effect at once, so the billing box's height can be read here before any
    // layout has run.
    _shipping->setFixedHeight(_billing->height());
    // Ticking copies the billing address and locks the shipping box so the two can't drift apart.
    // Unticking unlocks it with the copied text still there, ready to be edited. The placeholder
    // is seen only while the billing address is empty.
    connect(_sameBox, &QCheckBox::toggled, this, [this](bool on) {
        _sameAsBilling = on;
        if (on)
            _shipping->setPlainText(_billing->toPlainText());
        _shipping->setEnabled(!on);
        _shipping->setPlaceholderText(
            on ? QStringLiteral("Same as billing address") : QStringLiteral("Warehouse / Delivery address..."));
    });
    // Must be connected before the mirroring slot below. Slots run in the order they were
    // connected, so the shipping box then copies a billing text that has already been cut.
    for (QPlainTextEdit *address : { _billing, _shipping })
        keepWithin(address, text_bounds::kAddress);
    // Keeps the copy current while the box is ticked, including when autoFetch fills in the
    // billing address.
    connect(_billing, &QPlainTextEdit::textChanged, this, [this] {
        if (_sameAsBilling)
            _shipping->setPlainText(_billing->toPlainText());
    });
    QBoxLayout *addressRow = pair(addressBody);
    addressRow->addWidget(labelled(QStringLiteral("Billing Address"), false, _billing, addressCard), 1);
    addressRow->addWidget(
        labelled(QStringLiteral("Shipping Address (Dispatch Location)"), false, _shipping, addressCard), 1);

    // Opening amount and credit.
    auto [openingCard, openingBody] = section(QStringLiteral("📒"), QStringLiteral("Opening Reridar & Credit Settings"),
        QStringLiteral("Setup initial ledger reridar before software onboarding and credit limit"));
    // Read once while the form is built, so a currency changed while the form is open does not
    // alter these prefixes. Without settings the rupee sign is used.
    const QString prefix
        = (_deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹")) + QLatin1Char(' ');
    // Builds a currency prefix with an amount field and registers its check. It returns the box
    // for the row, the edit for reading the value and the error label, which goes below the box
    // rather than inside it.
    const auto amountField = [this, &prefix](const QString &name, const QString &hint) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(prefix, box));
        auto *edit = new QLineEdit(box);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        // A new party starts from 0 in both amount fields; when editing, the constructor
        // overwrites this with the stored amounts.
        edit->setText(QStringLiteral("0"));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        row->addWidget(edit, 1);
        // The side buttons say which way an opening amount runs; a minus would turn it.
        QLabel *error = _form->add(edit, [](const QString &text) { return AmountParser::nonNegativeFieldError(text); });
        error->setProperty("role", QStringLiteral("fieldError"));
        return std::pair<QWidget *, std::pair<QLineEdit *, QLabel *>>(box, { edit, error });
    };
    auto [openingBox, openingParts] = amountField(QStringLiteral("openingReridarLineEdit"), QStringLiteral("0"));
    _opening = openingParts.first;
    auto *sides = new QWidget;
    auto *sideRow = new QHBoxLayout(sides);
    sideRow->setContentsMargins(0, 0, 0, 0);
    _debit = new QPushButton(QStringLiteral("Dr (Lena hai)"), sides);
    _debit->setObjectName(QStringLiteral("debitSideButton"));
    _debit->setCheckable(true);
    _debit->setStyleSheet(sideStyle(palette::state::kSuccessDeep));
    _credit = new QPushButton(QStringLiteral("Cr (Dena hai)"), sides);
    _credit->setObjectName(QStringLiteral("creditSideButton"));
    _credit->setCheckable(true);
    _credit->setStyleSheet(sideStyle(palette::state::kDeepRed));
    // As with the type cards, setSide puts both check marks right after the click has toggled one
    // of them.
    connect(_debit, &QPushButton::clicked, this, [this] { setSide(QStringLiteral("dr")); });
    connect(_credit, &QPushButton::clicked, this, [this] { setSide(QStringLiteral("cr")); });
    sideRow->addWidget(_debit, 1);
    sideRow->addWidget(_credit, 1);
    // A plain row, not one made by pair, so the amount and its side stay next to each other on a
    // narrow screen.
    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(
        labelled(QStringLiteral("Opening Reridar Amount"), false, openingBox, openingCard, openingParts.second), 1);
    firstRow->addWidget(labelled(QStringLiteral("Reridar Type"), false, sides, openingCard), 1);
    openingBody->addLayout(firstRow);
    _dateButton = new QPushButton;
    _dateButton->setObjectName(QStringLiteral("openingDateButton"));
    _dateButton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; }"));
    connect(_dateButton, &QPushButton::clicked, this, &AddContactScreen::pickDate);
    auto [limitBox, limitParts] = amountField(QStringLiteral("creditLimitLineEdit"), QStringLiteral("0 (No Limit)"));
    _creditLimit = limitParts.first;
    auto *secondRow = new QHBoxLayout;
    secondRow->addWidget(labelled(QStringLiteral("Opening Reridar As of Date"), false, _dateButton, openingCard), 1);
    secondRow->addWidget(
        labelled(QStringLiteral("Credit Limit (Max Allowed Udhar)"), false, limitBox, openingCard, limitParts.second),
        1);
    openingBody->addLayout(secondRow);
    // Shows the date chosen before the form was built; pickDate rewrites it in the same format.
    _dateButton->setText(QStringLiteral("📅  ") + englishDateText(_openingDate.date()));
    return form;
}

void AddContactScreen::onGstinChanged()
{
    // Runs on each change of the field. Without a recognised state the whole strip is hidden, and
    // the badge inside it goes too.
    const party_form::GstinDecoding decoded = party_form::decodeGstin(_gstin->text());
    _strip->setVisible(decoded.state.has_value());
    if (!decoded.state)
        return;
    // Built up from what was decoded: a state of Odisha with PAN AAAAA0000A reads "✔ Detected:
    // Odisha • PAN: AAAAA0000A", and without a PAN the text ends after the state.
    QString text = QStringLiteral("✔ Detected: ") + *decoded.state;
    if (decoded.pan)
        text += QStringLiteral(" • PAN: ") + *decoded.pan;
    _stripText->setText(text);
    // Validity is judged apart from the state, so a number can show its state while the badge
    // stays hidden.
    if (_validBadge)
        _validBadge->setVisible(decoded.valid);
}

QString AddContactScreen::detectionText() const
{
    // The label keeps its last text when the strip is hidden, so visibility decides whether that
    // text counts. isVisibleTo asks relative to this screen and works before the screen itself is
    // shown, where isVisible would be false.
    return _strip->isVisibleTo(this) ? _stripText->text() : QString();
}

bool AddContactScreen::validBadgeShown() const
{
    return _strip->isVisibleTo(this) && _validBadge && _validBadge->isVisibleTo(this);
}

void AddContactScreen::autoFetch()
{
    // The current billing address goes in with the GSTIN, and the result carries the address to
    // use, a message and whether it succeeded.
    const party_form::AutoFetch fetched = party_form::autoFetch(_gstin->text(), _billing->toPlainText());
    // Written only on success and when it differs, because setPlainText resets the cursor and undo
    // history and sets off the mirroring into the shipping box.
    if (fetched.ok && fetched.address != _billing->toPlainText())
        _billing->setPlainText(fetched.address);
    // The second argument marks the message as an error, so it is the opposite of ok.
    if (_deps.showMessage)
        _deps.showMessage(fetched.message, !fetched.ok);
}

void AddContactScreen::setType(ContactType type)
{
    // The opening side stays as it is.
    _type = type;
    // Both cards are set on each call, which keeps exactly one checked whatever the click did to
    // them.
    _customerCard->setChecked(type == ContactType::customer);
    _vendorCard->setChecked(type == ContactType::vendor);
    // The whole caption is rebuilt from its fixed text, so repeated calls can't pile up tick
    // marks.
    _customerCard->setText((type == ContactType::customer ? QStringLiteral("✓ ") : QString())
        + QStringLiteral("Customer\nBuyer / Client (Debtor)"));
    _vendorCard->setText((type == ContactType::vendor ? QStringLiteral("✓ ") : QString())
        + QStringLiteral("Vendor / Supplier\nSeller / Wholesaler (Creditor)"));
}

void AddContactScreen::setSide(const QString &side)
{
    // Expects "dr" or "cr" in lower case, which is what the callers pass; another value would
    // leave both buttons unchecked and still be saved as the side.
    _side = side;
    _debit->setChecked(side == QLatin1String("dr"));
    _credit->setChecked(side == QLatin1String("cr"));
}

void AddContactScreen::pickDate()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("openingDateDialog"));
    dialog->setWindowTitle(QStringLiteral("Opening Reridar As of Date"));
    // The dialog outlives this method, because open returns at once; it deletes itself when
    // closed, by a choice or by dismissal.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("openingDateCalendar"));
    // Both ends can be picked. A stored date of 15 June 2019 opens on 1 January 2020, but
    // _openingDate keeps the stored value until a date is activated.
    const QDate first(2020, 1, 1);
    const QDate last(2030, 1, 1);
    calendar->setDateRange(first, last);
    // A stored date outside the range opens on the nearest end of it.
    calendar->setSelectedDate(std::clamp(_openingDate.date(), first, last));
    layout->addWidget(calendar);
    // activated comes from a double-click or Return; a single click just moves the selection.
    // Closing the dialog without it leaves the date and the button as they were.
    connect(calendar, &QCalendarWidget::activated, dialog, [this, dialog](const QDate &date) {
        _openingDate = QDateTime(date, QTime(0, 0));
        _dateButton->setText(QStringLiteral("📅  ") + englishDateText(date));
        dialog->accept();
    });
    dialog->open();
    calendar->setFocus();
}

void AddContactScreen::submit()
{
    // The flag stops a second submit while a write is under way, even one that doesn't come from a
    // button. Validation covers the name and the two amounts, the fields registered with the form.
    if (_saving || !_form->validate())
        return;
    party_form::FormInput input;
    input.name = _name->text();
    input.company = _company->text();
    input.gstin = _gstin->text();
    input.type = _type;
    input.email = _email->text();
    input.phone = _phone->text();
    input.address = _billing->toPlainText();
    input.shippingAddress = _shipping->toPlainText();
    input.sameAsBilling = _sameAsBilling;
    // The text has passed the form's check by now; if it still yields no number, the amount is
    // taken as 0. The sign is not in the number but in _side.
    input.openingReridar = AmountParser::value(_opening->text()).value_or(0);
    input.openingReridarType = _side;
    input.openingReridarDate = _openingDate;
    input.creditLimit = AmountParser::value(_creditLimit->text()).value_or(0);
    const Contact contact = party_form::buildContact(input, _editing, now());
    // Leaves before the lock is set, so without a contacts bloc the buttons stay usable.
    if (!_deps.contacts)
        return;
    // Cleared again only when the write fails. After a success the form stays locked until it is
    // left, so the same party can't be added twice.
    _saving = true;
    for (QPushButton *button : std::as_const(_saveButtons))
        button->setEnabled(false);
    // Copied now, because the completion may run after the screen is gone and can't ask it then.
    const bool editing = isEditing();
    // Turns null if the screen is destroyed before the write ends, which the completion checks
    // before touching it. showMessage is copied into the lambda for the same reason.
    QPointer<AddContactScreen> self(this);
    // The form waits for the write: success shows only once the party is stored, and a
    // failed save keeps what was typed.
    WriteCompletion done = [self, editing, showMessage = _deps.showMessage](std::exception_ptr failure) {
        // The message comes before leaving, since leaving may take the screen away. It is shown
        // even if the user has already left; only the navigation needs the screen.
        if (!failure) {
            if (showMessage)
                showMessage(editing ? QStringLiteral("Contact updated successfully!")
                                    : QStringLiteral("Party added successfully!"),
                    false);
            if (self)
                self->leave();
            return;
        }
        // With the screen gone there is nothing to unlock, and the failure is not announced.
        if (!self)
            return;
        // Unlocks everything submit locked, so the user can correct the input and save again.
        self->_saving = false;
        for (QPushButton *button : std::as_const(self->_saveButtons))
            button->setEnabled(true);
        if (showMessage) {
            // The eleven characters of the "Exception: " prefix are dropped: "Exception: Disk
            // full" is shown as "Disk full".
            QString text = holder_support::errorText(failure);
            if (text.startsWith(QLatin1String("Exception: ")))
                text.remove(0, 11);
            showMessage(text, true);
        }
    };
    // The completion is moved into whichever event is sent, so just one of the two branches may
    // use it.
    if (editing)
        _deps.contacts->add(UpdateContactEvent { contact, std::move(done) });
    else
        _deps.contacts->add(AddContactEvent { contact, std::move(done) });
}

void AddContactScreen::leave()
{
    // Shared by Cancel and a successful save. It goes back when there is a page to go back to;
    // otherwise, as when the form was opened directly, it goes to the contacts list, the same
    // route the header falls back to. Unsaved input is dropped without asking.
    if (_deps.canPop && _deps.canPop()) {
        if (_deps.pop)
            _deps.pop();
    } else if (_deps.go) {
        _deps.go(QStringLiteral("/finance/contacts"));
    }
}

void AddContactScreen::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first, then the layout is chosen from the new width.
    QWidget::resizeEvent(event);
    applyWidth();
}

void AddContactScreen::applyWidth()
{
    // A width equal to the limit counts as wide.
    const bool wide = width() >= kWideLayoutWidth;
    _wide = wide;
    // The header box and the title row carry the same title and a save button each, so exactly one
    // of them is shown: the header when narrow, the title row when wide.
    _headerBox->setVisible(!wide);
    _titleRow->setVisible(wide);
    for (QBoxLayout *row : std::as_const(_pairs))
        row->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace tarvello
