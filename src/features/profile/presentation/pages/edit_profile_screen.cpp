// The business profile editor.
#include "features/profile/presentation/pages/edit_profile_screen.h"

#include "core/platform/file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_back_button.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/profile/domain/profile_editor_rules.h"
#include "features/profile/presentation/widgets/profile_form_parts.h"
#include "features/profile/presentation/widgets/store_type_tile.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>
#include <utility>

namespace tarvello {
namespace {

// Builds the business profile page and carries its values to and from the settings holder. The
// constructor makes the header, the four sections and two Save buttons, then fills the fields from
// the stored state. Later edits stay in the widgets until save() checks them, asks for approval
// when payment details changed and passes them to commitSave(); a store-type tap is instead
// written at once. Both kinds of write share _writing and _writeError, and the holder's idle
// signal ends them. The width decides the layout, through applyWidth() and arrangeTiles().
struct StoreTypeChoice
{
    const char *icon;
    const char *title;
    const char *description;
    // The text stored as the business type. loadFromSettings() selects the tile whose value equals
    // the normalised stored type, so a spelling that normalizeStoreType() does not return would
    // leave the tile unselected when the page is opened again.
    const char *value;
};

// The store types a shop can be, in the order the tiles show them.
constexpr StoreTypeChoice kStoreTypes[] = {
    { "🛒", "Retail & Grocery / Kirana", "FMCG, General Store, Daily Essentials (Fast 1-tap checkout)",
        "Retail & Grocery" },
    { "💊", "Pharmacy & Medical Store", "Medicines, Healthcare (Enables Batch No. & Expiry Date tracking)",
        "Pharmacy & Medical" },
    { "📱", "Electronics & Mobile Store", "Smartphones, Appliances, Gadgets (Enables IMEI & Serial tracking)",
        "Electronics & Mobile" },
    { "👕", "Apparel & Garments", "Clothing, Footwear, Fashion (Enables Size & Color variations)",
        "Apparel & Garments" },
    { "🛠", "General Services & Repairs", "Consulting, Repair Services, Agency (Hourly/Fixed billing)",
        "General Services" },
};

// One pill of the section bar. The key names the button and is turned into a section by
// sectionFor(); a null badge means that none is drawn.
struct SectionPill
{
    const char *title;
    const char *key;
    const char *badge;
};

// The order is that of _sections, since selectSection() uses one index for both. Each key must
// also lead back to its own index: "profile" matches no word in sectionFor() and gives 0, "upi"
// gives 1, "bank" 2, and "signature", which contains "sign", 3.
constexpr SectionPill kPills[] = {
    { "Business Info", "profile", nullptr },
    { "UPI & QR Code", "upi", nullptr },
    { "Bank Details", "bank", "Soon" },
    { "Signature Stamp", "signature", nullptr },
};

// Decodes the literals of the tables as UTF-8; some are emoji, which a Latin-1 conversion would
// break into stray characters.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Makes the widgets before it styles or fills them, because restyle(), loadFromSettings() and
// selectSection() reach into all four sections. The settings holder may be null: the page then
// opens on default values and save() reports the lack.
EditProfileScreen::EditProfileScreen(Deps deps, std::optional<QString> initialSection, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("editProfileScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _headerBox = new QWidget(this);
    _headerBox->setObjectName(QStringLiteral("profileHeaderBox"));
    auto *headerLayout = new QVBoxLayout(_headerBox);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Business Profile");
    // Calls goBack(), so this button, the system back keys and the mouse's back button share one
    // way out.
    auto *back = new AppBackButton([this] { goBack(); }, QStringLiteral("/more"));
    back->setObjectName(QStringLiteral("profileBackButton"));
    back->setAutoDefault(true);
    header.leading = back;
    header.backFallbackRoute = QStringLiteral("/more");
    // The header's own hiding is off because applyWidth() shows and hides the whole box around it.
    header.hideOnWideLayout = false;
    headerLayout->addWidget(new ImmersiveScreenHeader(header, _headerBox));
    layout->addWidget(_headerBox);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("profileScrollArea"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(_scroll);
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    _column = new QWidget(content);
    _column->setObjectName(QStringLiteral("profileColumn"));
    _column->setMaximumWidth(kMaxContentWidth);
    // The column takes the width up to its maximum. The stretches at its sides have no share until
    // then and split what is left, which keeps the column in the middle.
    centre->addStretch(0);
    centre->addWidget(_column, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(_column);
    column->setSpacing(palette::spacing::kLarge);
    column->addWidget(buildSectionBar(_column));
    // The indexes are the values of profile_editor::Section, from 0 for the business information
    // to 3 for the signature.
    _sections[0] = buildProfileSection(_column);
    _sections[1] = buildUpiSection(_column);
    _sections[2] = buildBankSection(_column);
    _sections[3] = buildSignatureSection(_column);
    for (QWidget *section : _sections)
        column->addWidget(section);
    column->addStretch(1);
    _scroll->setWidget(content);
    layout->addWidget(_scroll, 1);
    // scrollToSection() uses this one animation again and again, so two scrolls cannot pull the
    // bar in different directions.
    _scrollAnimation = new QPropertyAnimation(_scroll->verticalScrollBar(), "value", this);
    _scrollAnimation->setDuration(200);
    _scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    _bottomBar = new QFrame(this);
    _bottomBar->setObjectName(QStringLiteral("profileBottomBar"));
    _bottomBar->setProperty("role", QStringLiteral("card"));
    auto *bottom = new QHBoxLayout(_bottomBar);
    bottom->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    auto *bottomSave = profile_form::button(
        QStringLiteral("Save Business Settings"), QStringLiteral("bottomSaveButton"), _bottomBar);
    bottomSave->setStyleSheet(profile_form::filledStyle(palette::accent::kBlue));
    bottomSave->setMinimumHeight(44);
    bottom->addWidget(bottomSave);
    layout->addWidget(_bottomBar);
    _saveButtons.append(bottomSave);
    // buildSectionBar() has already added its button to the list, so the loop reaches both. A
    // button appended after this point would not be connected.
    for (QPushButton *button : std::as_const(_saveButtons))
        connect(button, &QPushButton::clicked, this, &EditProfileScreen::save);

    if (_deps.settings) {
        // Keeps the first error raised while a write is pending. Errors that arrive while this
        // page writes nothing are left alone.
        connect(_deps.settings, &SettingsBloc::errorOccurred, this, [this](const QString &error) {
            if (_writing && _writeError.isEmpty())
                _writeError = error;
        });
        // Idle closes the pending write. With _saving set it belongs to a full save, which
        // finishSave() completes; otherwise it ends a store-type tap, which stays silent unless it
        // failed. With no write pending here the signal is ignored.
        connect(_deps.settings, &SettingsBloc::idle, this, [this] {
            if (!_writing)
                return;
            _writing = false;
            if (_saving) {
                finishSave();
                return;
            }
            // A store-type tap that could not be stored.
            if (!_writeError.isEmpty() && isVisible())
                message(_writeError, true);
            _writeError.clear();
        });
    }

    // The system back (Alt+Left, the keyboard's Back key) leaves as the Back button does,
    // wherever the focus is on the page.
    auto *systemBack = new QAction(this);
    // The platform's own back keys come first; the two fixed ones are added only where that list
    // lacks them.
    QList<QKeySequence> backKeys = QKeySequence::keyBindings(QKeySequence::Back);
    for (const QKeySequence &key : { QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back) }) {
        if (!backKeys.contains(key))
            backKeys.append(key);
    }
    systemBack->setShortcuts(backKeys);
    // Limits the keys to a focus on the page or in one of its children, so they do not act for the
    // rest of the window.
    systemBack->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(systemBack, &QAction::triggered, this, &EditProfileScreen::goBack);
    addAction(systemBack);

    // Set before restyle(), which picks its colours by this flag.
    _dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    restyle();
    loadFromSettings();
    selectSection(profile_editor::sectionFor(initialSection));
    // Gives the page its wide or narrow form now, without waiting for the first resize event.
    applyWidth();
}

EditProfileScreen::~EditProfileScreen() = default;

// Makes the row of pills and the Save button of the wide layout. The pills sit in a scroll area of
// their own, so a narrow page can scroll them sideways instead of cutting them off.
QWidget *EditProfileScreen::buildSectionBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("sectionBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(palette::spacing::kMedium);
    auto *pillsScroll = new QScrollArea(bar);
    pillsScroll->setObjectName(QStringLiteral("sectionPillsScrollArea"));
    pillsScroll->setProperty("role", QStringLiteral("chipRow"));
    pillsScroll->setFrameShape(QFrame::NoFrame);
    pillsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pillsScroll->setWidgetResizable(true);
    // Tab goes straight to the pills instead of stopping at the area around them.
    pillsScroll->setFocusPolicy(Qt::NoFocus);
    pillsScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *pills = new QWidget(pillsScroll);
    auto *pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(2, 2, 2, 2);
    pillRow->setSpacing(palette::spacing::kSmall);
    // Fills _pills in the order of kPills, which selectSection() relies on, so that array needs a
    // place for each pill.
    for (size_t i = 0; i < std::size(kPills); ++i) {
        const SectionPill &pill = kPills[i];
        auto *button = new profile_form::PillButton(pills);
        button->setObjectName(utf8(pill.key) + QStringLiteral("PillButton"));
        button->setAutoDefault(true);
        button->setCursor(Qt::PointingHandCursor);
        // A click toggles a checkable button before clicked() is sent, so pressing the pill of the
        // open section would uncheck it. selectSection(), reached through scrollToSection(), puts
        // the right state back.
        button->setCheckable(true);
        // The title stands in a child label and the button's own text is empty, so a screen reader
        // needs the name from here.
        button->setAccessibleName(utf8(pill.title));
        button->setStyleSheet(profile_form::pillStyle());
        auto *inner = new QHBoxLayout(button);
        inner->setContentsMargins(16, 8, 16, 8);
        inner->setSpacing(palette::spacing::kSmall);
        auto *text = new QLabel(button);
        text->setTextFormat(Qt::PlainText);
        text->setText(utf8(pill.title));
        text->setObjectName(QStringLiteral("pillTitleLabel"));
        // Lets a click on the label reach the button underneath; the badge below needs the same.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(text);
        if (pill.badge) {
            auto *badge = new QLabel(utf8(pill.badge), button);
            badge->setObjectName(QStringLiteral("soonBadgeLabel"));
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            badge->setStyleSheet(
                QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; "
                               "padding: 1px 6px; font-size: %3px; font-weight: %4; }")
                    .arg(palette::css(palette::reports::kOnAccent), palette::css(palette::state::kNotice))
                    .arg(palette::font::kCaption - 2)
                    .arg(palette::font::kBold));
            inner->addWidget(badge);
        }
        const QString key = utf8(pill.key);
        connect(button, &QPushButton::clicked, this, [this, key] { scrollToSection(key); });
        pillRow->addWidget(button);
        _pills[i] = button;
    }
    pillRow->addStretch(1);
    pillsScroll->setWidget(pills);
    // Measured after the loop, because the hint depends on the pills in the row. The height is
    // fixed at that hint plus 14 px, so the area does not grow with the page.
    pillsScroll->setFixedHeight(pills->sizeHint().height() + 14);
    row->addWidget(pillsScroll, 1);

    _barSave = profile_form::button(QStringLiteral("Save Settings"), QStringLiteral("barSaveButton"), bar);
    _barSave->setIcon(textIcon(QStringLiteral("✓"), nullptr, QColor::fromRgba(palette::reports::kOnAccent)));
    _barSave->setStyleSheet(profile_form::filledStyle(palette::accent::kBlue));
    row->addWidget(_barSave, 0, Qt::AlignVCenter);
    _saveButtons.append(_barSave);
    return bar;
}

// Stacks three cards: the store types, the contact details and the invoice terms. Each card's
// layout is cast to QVBoxLayout and used unchecked, so profile_form::card() must go on giving its
// frame one; for another kind the cast yields null.
QWidget *EditProfileScreen::buildProfileSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("profileSection"));
    auto *cards = new QVBoxLayout(section);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(palette::spacing::kLarge);

    QFrame *storeCard = profile_form::card(section, QStringLiteral("storeTypeCard"));
    profile_form::cardHeader(storeCard, QStringLiteral("🏪"), QStringLiteral("Store & Industry Configuration"),
        QStringLiteral("Selecting your store type dynamically enables Batch/Expiry (Medical) or IMEI (Electronics)"));
    _tileGrid = new QGridLayout;
    _tileGrid->setSpacing(palette::spacing::kMedium);
    for (const StoreTypeChoice &choice : kStoreTypes) {
        auto *tile = new StoreTypeTile(
            utf8(choice.icon), utf8(choice.title), utf8(choice.description), utf8(choice.value), storeCard);
        // Spaces and ampersands are dropped from the value: "Retail & Grocery" gives
        // "RetailGroceryStoreTile".
        tile->setObjectName(QString(utf8(choice.value)).remove(QLatin1Char(' ')).remove(QLatin1Char('&'))
            + QStringLiteral("StoreTile"));
        connect(tile, &StoreTypeTile::activated, this, [this, tile] { chooseStoreType(tile->value()); });
        connect(tile, &StoreTypeTile::stepRequested, this, [this, tile](int delta) {
            // The focus stops at the ends and does not wrap: with five tiles, a step of 1 from
            // index 4 gives 5, which is out of range and leaves the focus where it is.
            const qsizetype at = _tiles.indexOf(tile) + delta;
            if (at >= 0 && at < _tiles.size())
                _tiles.at(at)->setFocus(Qt::TabFocusReason);
        });
        _tiles.append(tile);
    }
    qobject_cast<QVBoxLayout *>(storeCard->layout())->addLayout(_tileGrid);
    _tileCard = storeCard;
    // The card's width can change while the page's does not, for example when the vertical scroll
    // bar appears, so eventFilter() watches the card itself.
    storeCard->installEventFilter(this);
    cards->addWidget(storeCard);

    QFrame *contactCard = profile_form::card(section, QStringLiteral("contactCard"));
    profile_form::cardHeader(contactCard, QStringLiteral("🧾"), QStringLiteral("Business & Contact Information"),
        QStringLiteral("Printed on invoices, thermal receipts, estimates, and GST summaries"));
    auto *contactBody = qobject_cast<QVBoxLayout *>(contactCard->layout());
    // Adds a row for two fields and records it in _pairs, where applyWidth() switches it between
    // side by side and stacked. The row joins the card at the moment of the call, so the calls
    // must follow the order of the fields on the screen.
    const auto pair = [this, contactBody] {
        auto *row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(palette::spacing::kMedium);
        contactBody->addLayout(row);
        _pairs.append(row);
        return row;
    };
    _businessName = profile_form::lineField(
        QStringLiteral("businessNameLineEdit"), QStringLiteral("e.g. Velmora Supermarket"), QStringLiteral("🏬"));
    _userName = profile_form::lineField(
        QStringLiteral("userNameLineEdit"), QStringLiteral("e.g. Darvik Korvani"), QStringLiteral("👤"));
    QBoxLayout *names = pair();
    names->addWidget(profile_form::labelled(QStringLiteral("Business / Shop Name"), true, _businessName, contactCard),
        1, Qt::AlignTop);
    names->addWidget(profile_form::labelled(QStringLiteral("Owner / Contact Person"), false, _userName, contactCard), 1,
        Qt::AlignTop);
    _phone = profile_form::lineField(
        QStringLiteral("phoneLineEdit"), QStringLiteral("e.g. 9876543210"), QStringLiteral("📞"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _gstin = profile_form::lineField(
        QStringLiteral("gstinLineEdit"), QStringLiteral("e.g. 21AAAAA0000A1Z5"), QStringLiteral("🧾"));
    _gstin->setInputMethodHints(Qt::ImhUppercaseOnly);
    // save() upper-cases the text once more, so the stored GSTIN does not depend on how it was
    // entered.
    profile_form::typeInCapitals(_gstin);
    _gstinError = new QLabel;
    _gstinError->setObjectName(QStringLiteral("gstinErrorLabel"));
    _gstinError->setProperty("role", QStringLiteral("fieldError"));
    _gstinError->setWordWrap(true);
    // Hidden explicitly, so showing the page does not bring it up. save() shows it with the
    // problem, and the next change of the GSTIN text takes it away.
    _gstinError->hide();
    connect(_gstin, &QLineEdit::textChanged, _gstinError, &QWidget::hide);
    QBoxLayout *numbers = pair();
    numbers->addWidget(
        profile_form::labelled(QStringLiteral("Phone / Helpline Number"), false, _phone, contactCard), 1, Qt::AlignTop);
    numbers->addWidget(
        profile_form::labelled(QStringLiteral("GSTIN Number (Optional)"), false, _gstin, contactCard, _gstinError), 1,
        Qt::AlignTop);
    _address = profile_form::textField(
        QStringLiteral("addressEdit"), QStringLiteral("Shop No, Market Road, City, PIN Code..."), 2);
    contactBody->addWidget(
        profile_form::labelled(QStringLiteral("Store Address & Location"), false, _address, contactCard));
    // The shop name is part of the payment link, so the QR code follows it as well as the UPI id.
    connect(_businessName, &QLineEdit::textChanged, this, &EditProfileScreen::refreshUpiPreview);
    cards->addWidget(contactCard);

    QFrame *termsCard = profile_form::card(section, QStringLiteral("termsCard"));
    profile_form::cardHeader(termsCard, QStringLiteral("📜"), QStringLiteral("Invoice Terms & Conditions"),
        QStringLiteral("Printed on thermal receipts and standard A4 tax invoices"));
    _terms = profile_form::textField(QStringLiteral("termsEdit"),
        QStringLiteral("1. Goods once sold will not be returned without bill.\n2. Subject to local jurisdiction."), 3);
    qobject_cast<QVBoxLayout *>(termsCard->layout())
        ->addWidget(
            profile_form::labelled(QStringLiteral("Terms & Conditions (Lines separated)"), false, _terms, termsCard));
    cards->addWidget(termsCard);
    return section;
}

// Makes the UPI card: the id field and, under it, the panel with the live QR code, hidden until
// the id can form a link. No field may be given a text before this has run, because
// refreshUpiPreview() uses _upiId, _qrPanel and _qr without checking them.
QWidget *EditProfileScreen::buildUpiSection(QWidget *parent)
{
    QFrame *card = profile_form::card(parent, QStringLiteral("upiSection"));
    profile_form::cardHeader(card, QStringLiteral("📲"), QStringLiteral("UPI & Instant Payment QR"),
        QStringLiteral("Printed automatically on invoice receipts so customers can scan with PhonePe/GPay to pay"));
    auto *body = qobject_cast<QVBoxLayout *>(card->layout());
    _upiId = profile_form::lineField(QStringLiteral("upiIdLineEdit"),
        QStringLiteral("e.g. storename@okhdfcbank or 9876543210@paytm"), QStringLiteral("💳"));
    body->addWidget(profile_form::labelled(QStringLiteral("UPI ID / VPA"), false, _upiId, card));
    connect(_upiId, &QLineEdit::textChanged, this, &EditProfileScreen::refreshUpiPreview);

    _qrPanel = new QFrame(card);
    _qrPanel->setObjectName(QStringLiteral("qrPreviewPanel"));
    _qrPanel->setProperty("role", QStringLiteral("infoPanel"));
    _qrPanel->setStyleSheet(QStringLiteral("#qrPreviewPanel { border-radius: %1px; }").arg(palette::radius::kCard));
    auto *panel = new QHBoxLayout(_qrPanel);
    panel->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    panel->setSpacing(palette::spacing::kLarge);
    _qr = new UpiQrPreview(70, _deps.encodeQr, _qrPanel);
    panel->addWidget(_qr, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Live QR Preview"), _qrPanel);
    title->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    texts->addWidget(title);
    auto *line = new QLabel(
        QStringLiteral("Scan this code using PhonePe, GPay, or Paytm to verify your UPI ID before saving."), _qrPanel);
    line->setWordWrap(true);
    line->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(line);
    texts->addStretch(1);
    panel->addLayout(texts, 1);
    body->addWidget(_qrPanel);
    _qrPanel->hide();
    return card;
}

// Makes the bank card, whose fields can be seen but not edited. loadFromSettings() still fills
// them and save() still reads them, so they must exist for the stored bank details to be written
// back unchanged in substance.
QWidget *EditProfileScreen::buildBankSection(QWidget *parent)
{
    QFrame *card = profile_form::card(parent, QStringLiteral("bankSection"));
    profile_form::cardHeader(card, QStringLiteral("🏦"), QStringLiteral("Bank Account Details"),
        QStringLiteral("For NEFT, RTGS, IMPS direct transfers on A4 Tax Invoices"));
    auto *body = qobject_cast<QVBoxLayout *>(card->layout());

    auto *notice = new QFrame(card);
    notice->setObjectName(QStringLiteral("bankNotice"));
    QColor amberTint = QColor::fromRgba(palette::state::kNotice);
    amberTint.setAlpha(40);
    notice->setStyleSheet(QStringLiteral("#bankNotice { background: %1; border: 1px solid %2; border-radius: %3px; }")
                              .arg(palette::css(amberTint.rgba()), palette::css(palette::state::kNotice))
                              .arg(palette::radius::kSmall));
    auto *noticeLayout = new QVBoxLayout(notice);
    noticeLayout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    auto *noticeHead = new QHBoxLayout;
    _noticeTitle = new QLabel(QStringLiteral("⏳ Feature Coming Soon"), notice);
    _noticeTitle->setObjectName(QStringLiteral("bankNoticeTitleLabel"));
    noticeHead->addWidget(_noticeTitle);
    auto *disabledBadge = new QLabel(QStringLiteral("DISABLED"), notice);
    disabledBadge->setObjectName(QStringLiteral("disabledBadgeLabel"));
    disabledBadge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; "
                       "padding: 1px 6px; font-size: %3px; font-weight: %4; }")
            .arg(palette::css(palette::reports::kOnAccent), palette::css(palette::accent::kAmber))
            .arg(palette::font::kCaption - 2)
            .arg(palette::font::kHeavy));
    noticeHead->addWidget(disabledBadge);
    noticeHead->addStretch(1);
    noticeLayout->addLayout(noticeHead);
    auto *noticeText = new QLabel(QStringLiteral("Bank account details configuration is temporarily disabled and "
                                                 "coming soon in an upcoming update. Use UPI & QR Code for customer "
                                                 "bill payments."),
        notice);
    noticeText->setWordWrap(true);
    noticeText->setStyleSheet(QStringLiteral("background: transparent;"));
    noticeLayout->addWidget(noticeText);
    body->addWidget(notice);

    // Shown, dimmed and out of reach of the mouse and the keyboard; Save writes them back.
    const auto dimmed = [](QWidget *box) {
        // The effect covers the whole box, label included. A box owns its effect, and an effect
        // serves one widget at a time, so each box gets a new one.
        auto *effect = new QGraphicsOpacityEffect(box);
        effect->setOpacity(0.6);
        box->setGraphicsEffect(effect);
        return box;
    };
    _bankName = profile_form::lineField(QStringLiteral("bankNameLineEdit"),
        QStringLiteral("Coming Soon (e.g. State Bank of India)"), QStringLiteral("🏦"));
    _bankAccount = profile_form::lineField(
        QStringLiteral("bankAccountLineEdit"), QStringLiteral("Coming Soon (e.g. 123456789012)"), QStringLiteral("#"));
    _bankAccount->setInputMethodHints(Qt::ImhDigitsOnly);
    _bankIfsc = profile_form::lineField(
        QStringLiteral("bankIfscLineEdit"), QStringLiteral("Coming Soon (e.g. SBIN0001234)"), QStringLiteral("🔢"));
    _bankIfsc->setInputMethodHints(Qt::ImhUppercaseOnly);
    for (QLineEdit *field : { _bankName, _bankAccount, _bankIfsc }) {
        field->setEnabled(false);
        field->setFocusPolicy(Qt::NoFocus);
    }
    body->addWidget(dimmed(profile_form::labelled(QStringLiteral("Bank Name"), false, _bankName, card)));
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setSpacing(palette::spacing::kMedium);
    row->addWidget(
        dimmed(profile_form::labelled(QStringLiteral("Account Number"), false, _bankAccount, card)), 1, Qt::AlignTop);
    row->addWidget(
        dimmed(profile_form::labelled(QStringLiteral("IFSC Code"), false, _bankIfsc, card)), 1, Qt::AlignTop);
    body->addLayout(row);
    // This row is made without the pair() helper of the profile section, so it is recorded here to
    // be stacked with the others on a narrow page.
    _pairs.append(row);
    return card;
}

// Makes the signature card: the preview beside the buttons that choose and remove the picture.
// Both buttons change only _signature and what is shown; the settings get the result when the page
// is saved.
QWidget *EditProfileScreen::buildSignatureSection(QWidget *parent)
{
    QFrame *card = profile_form::card(parent, QStringLiteral("signatureSection"));
    profile_form::cardHeader(card, QStringLiteral("✍"), QStringLiteral("Authorized Signature"),
        QStringLiteral("Upload your business signature to print automatically on invoices"));
    auto *body = qobject_cast<QVBoxLayout *>(card->layout());
    auto *row = new QHBoxLayout;
    row->setSpacing(palette::spacing::kLarge);
    _signaturePreview = new QLabel(card);
    _signaturePreview->setObjectName(QStringLiteral("signaturePreviewLabel"));
    // refreshSignature() scales the picture to this size, so it must be fixed before the first
    // refresh.
    _signaturePreview->setFixedSize(140, 70);
    _signaturePreview->setAlignment(Qt::AlignCenter);
    row->addWidget(_signaturePreview);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(palette::spacing::kSmall);
    // Left without a text because refreshSignature() sets one, depending on whether a signature is
    // held.
    _uploadSignature = profile_form::button(QString(), QStringLiteral("uploadSignatureButton"), card);
    _uploadSignature->setProperty("role", QStringLiteral("outline"));
    connect(_uploadSignature, &QPushButton::clicked, this, &EditProfileScreen::pickSignature);
    buttons->addWidget(_uploadSignature);
    _removeSignature
        = profile_form::button(QStringLiteral("Remove Signature"), QStringLiteral("removeSignatureButton"), card);
    _removeSignature->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; "
                       "padding: 4px 14px; font-weight: %3; } "
                       "QPushButton:focus { border: 2px solid palette(highlight); }")
            .arg(palette::css(palette::state::kDeepRed))
            .arg(palette::radius::kButtonLight)
            .arg(palette::font::kBold));
    connect(_removeSignature, &QPushButton::clicked, this, [this] {
        // Removal is held as an empty text, not as an absent one, and save() passes it on as it
        // is.
        _signature = QString();
        refreshSignature();
        // refreshSignature() has just hidden the button that was pressed, so the focus is handed
        // to the one that stays.
        _uploadSignature->setFocus(Qt::OtherFocusReason);
    });
    buttons->addWidget(_removeSignature);
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addStretch(1);
    body->addLayout(row);
    return card;
}

// Fills the fields from the holder's state at this moment, with an absent value shown as empty
// text. The constructor calls it, and the signal handlers do not, so a finished write does not
// replace what the user is typing.
void EditProfileScreen::loadFromSettings()
{
    const SettingsState state = _deps.settings ? _deps.settings->state() : SettingsState();
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    _businessName->setText(text(state.businessName));
    _userName->setText(text(state.userName));
    _phone->setText(text(state.businessPhone));
    _address->setPlainText(text(state.businessAddress));
    _gstin->setText(text(state.businessGstin));
    _upiId->setText(text(state.upiId));
    _terms->setPlainText(text(state.invoiceTerms));
    _bankName->setText(text(state.bankName));
    _bankAccount->setText(text(state.bankAccountNumber));
    _bankIfsc->setText(text(state.bankIfsc));
    // The tiles are compared with the normalised type, and save() writes back that form unless
    // another tile is chosen.
    _storeType = StoreAdaptiveConfig::normalizeStoreType(std::nullopt, state.businessType);
    for (StoreTypeTile *tile : std::as_const(_tiles))
        tile->setSelected(tile->value() == _storeType);
    _signature = state.authorizedSignatureBase64;
    refreshSignature();
    // setText() sends no signal when the text stays the same, as with an empty stored id, so the
    // preview is brought up to date here in any case.
    refreshUpiPreview();
}

// Opens the section for the key and glides the page to its top. These are two steps:
// selectSection() changes what is visible at once, while the scroll waits for the new layout.
void EditProfileScreen::scrollToSection(const QString &key)
{
    // A key no pill has opens the business information, as an unknown link does.
    const int index = profile_editor::sectionFor(key);
    selectSection(index < 0 ? int(profile_editor::businessInfo) : index);
    // The index is 0 or more here, as the array access needs; selectSection() on its own also
    // takes -1.
    QPointer<QWidget> target = _sections[size_t(_section)];
    // The positions are right only after the layout has dealt with the change of visibility, so
    // measuring waits for the next turn of the event loop. The page may be hidden by then, hence
    // the check inside.
    QTimer::singleShot(0, this, [this, target] {
        if (!target || !isVisible())
            return;
        QScrollBar *bar = _scroll->verticalScrollBar();
        // Turns the section's top into a scroll position within the bar's range: a section at 900
        // with a bar that ends at 640 scrolls to 640.
        const int top = qBound(bar->minimum(), target->mapTo(_scroll->widget(), QPoint(0, 0)).y(), bar->maximum());
        // Stopped before the values change, so a second click starts from where the bar stands
        // now.
        _scrollAnimation->stop();
        _scrollAnimation->setStartValue(bar->value());
        _scrollAnimation->setEndValue(top);
        _scrollAnimation->start();
    });
}

// Shows one section, or all four for a negative index, and marks its pill. With -1 no pill is
// checked, since no position equals it. The two loops of widgets share the index, so _sections and
// _pills must have the same length and order.
void EditProfileScreen::selectSection(int index)
{
    _section = index;
    for (size_t i = 0; i < _sections.size(); ++i) {
        _sections[i]->setVisible(index < 0 || int(i) == index);
        _pills[i]->setChecked(int(i) == index);
        // White on the filled pill; the theme's text colour on the plain ones.
        if (auto *title = _pills[i]->findChild<QLabel *>(QStringLiteral("pillTitleLabel")))
            title->setStyleSheet(int(i) == index
                    ? QStringLiteral("font-weight: 600; background: transparent; color: %1;")
                          .arg(palette::css(palette::reports::kOnAccent))
                    : QStringLiteral("font-weight: 600; background: transparent;"));
    }
}

void EditProfileScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// Chooses between the wide and the narrow form. The header and the bottom bar belong to the narrow
// one and the section bar's Save button to the wide one, so one of the two Save buttons is on show
// at a time. It runs at construction and at each resize, so it must be harmless to repeat.
void EditProfileScreen::applyWidth()
{
    _wide = width() >= kWideLayoutWidth;
    _headerBox->setVisible(!_wide);
    _bottomBar->setVisible(!_wide);
    _barSave->setVisible(_wide);
    const int side = _wide ? 32 : 16;
    _column->layout()->setContentsMargins(side, palette::spacing::kLarge, side, palette::spacing::kSection);
    for (QBoxLayout *row : std::as_const(_pairs))
        row->setDirection(_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    arrangeTiles();
}

// Arranges the tiles anew when their card changes size. The event is not consumed, so the card
// still handles its own resize.
bool EditProfileScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _tileCard && event->type() == QEvent::Resize)
        arrangeTiles();
    return QWidget::eventFilter(watched, event);
}

// Lays the tiles out in one or two columns by the room in their card. It runs at each resize, so
// it returns early when the number of columns is the same and the grid is filled. At the first
// call the grid is still empty, so the tiles are placed whatever the number.
void EditProfileScreen::arrangeTiles()
{
    // The card's own width, once laid out; before that the page's, less its margins.
    const int cardWidth = _tileCard->isVisible() ? _tileCard->width() : width() - 64;
    // Two columns need both the wide form and 600 px of card: a page of 640 px that is not shown
    // yet counts as 576 and gets one column.
    const int perRow = _wide && cardWidth >= 600 ? 2 : 1;
    if (perRow == _tilesPerRow && _tileGrid->count() == _tiles.size())
        return;
    _tilesPerRow = perRow;
    // Taking a tile out of the layout does not delete it, as its parent still owns it. All leave
    // the grid before any is placed again, so old and new cells do not mix.
    for (StoreTypeTile *tile : std::as_const(_tiles))
        _tileGrid->removeWidget(tile);
    // In two columns the fourth tile, index 3, goes to row 1, column 1, and the fifth, index 4, to
    // row 2, column 0.
    for (qsizetype i = 0; i < _tiles.size(); ++i)
        _tileGrid->addWidget(_tiles.at(i), int(i / perRow), int(i % perRow));
    // A grid keeps a column it once had, so in the one-column form the second column's stretch
    // goes back to 0.
    for (int c = 0; c < 2; ++c)
        _tileGrid->setColumnStretch(c, c < perRow ? 1 : 0);
}

// Marks the tile and writes the type at once, without waiting for Save. Only the business type is
// filled in, so unsaved edits in the other fields stay on the page. Without a settings holder the
// choice is kept in _storeType alone.
void EditProfileScreen::chooseStoreType(const QString &value)
{
    _storeType = value;
    for (StoreTypeTile *tile : std::as_const(_tiles))
        tile->setSelected(tile->value() == value);
    if (!_deps.settings)
        return;
    // While an earlier write is still pending its error is kept, so a quick second tap does not
    // lose it.
    if (!_writing)
        _writeError.clear();
    _writing = true;
    UpdateBusinessDetails details;
    details.businessType = value;
    _deps.settings->add(details);
}

// isHidden() tells whether the panel itself was hidden, so the answer still holds while another
// section is open. A hidden panel may have an outdated link in _qr, which must not be returned.
std::optional<QString> EditProfileScreen::upiPreviewLink() const
{
    if (_qrPanel->isHidden())
        return std::nullopt;
    return _qr->link();
}

// Runs at each change of the UPI id or the shop name. When no link can be made the panel is hidden
// and _qr keeps its old one; a link that has not changed is not set again.
void EditProfileScreen::refreshUpiPreview()
{
    const std::optional<QString> link = profile_editor::upiPaymentLink(_upiId->text(), _businessName->text());
    _qrPanel->setVisible(link.has_value());
    if (link && *link != _qr->link())
        _qr->setLink(*link);
}

// A QLabel holds either a text or a picture, so a picture in the preview gives an empty answer.
QString EditProfileScreen::signaturePreviewText() const
{
    return _signaturePreview->pixmap().isNull() ? _signaturePreview->text() : QString();
}

// Shows what _signature holds. Text that is absent, blank or not base64 gives "No Signature",
// bytes that are no readable picture give "Invalid Signature", and a picture is scaled into the
// label. It must be called after each change of _signature, since nothing else updates the preview
// and the buttons.
void EditProfileScreen::refreshSignature()
{
    const std::optional<QByteArray> bytes = profile_editor::decodeSignature(_signature);
    QImage image;
    if (!bytes) {
        _signaturePreview->setText(QStringLiteral("No Signature"));
    } else if (!image.loadFromData(*bytes)) {
        _signaturePreview->setText(QStringLiteral("Invalid Signature"));
    } else {
        // The room is 132 by 62 px, the label's 140 by 70 less 8 each way, and the proportions are
        // kept: a picture of 660 by 220 becomes 132 by 44.
        _signaturePreview->setPixmap(QPixmap::fromImage(
            image.scaled(_signaturePreview->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Goes by the held text and not by whether it could be read, so a signature that does not
    // decode can still be changed or removed.
    const bool held = _signature && !_signature->isEmpty();
    _uploadSignature->setText(held ? QStringLiteral("Change Signature") : QStringLiteral("Upload Signature Image"));
    _removeSignature->setVisible(held);
}

// Lets the user choose a picture and keeps it in _signature as bare base64, which
// decodeSignature() reads as well as a data URL. _signature changes only after the bytes have been
// read, so a cancelled dialog or a failed read leaves the earlier one in place.
void EditProfileScreen::pickSignature()
{
    // Taken before the dialog opens, since "this" may be gone when it returns; the error path
    // checks it too.
    QPointer<EditProfileScreen> self(this);
    try {
        FileSelector &files = _deps.files ? *_deps.files : platform::fileSelector();
        const std::optional<QString> path = files.openFile(
            QStringLiteral("Select Signature Image"), { QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)") });
        // The dialog ran its own event loop: the page may have been closed meanwhile.
        if (!self || !path || path->isEmpty())
            return;
        FileSystem &fileSystem = platform::fileSystem();
        // Links are resolved first, so the size and the bytes are asked of the same path. The size
        // is then the number of bytes to read.
        const QString resolved = fileSystem.resolveLinks(fileSystem.absolute(*path));
        const qint64 size = fileSystem.status(resolved, LinkHandling::followLink).size;
        const QByteArray bytes = fileSystem.readHead(resolved, size);
        _signature = QString::fromLatin1(bytes.toBase64());
        refreshSignature();
    } catch (const std::exception &error) {
        if (self)
            message(QStringLiteral("Failed to load image: ") + QString::fromUtf8(error.what()), true);
    }
}

// Checks and gathers the fields, then saves at once or after approval. The order matters: a wrong
// GSTIN stops the save before anything is written, and a missing settings holder is reported
// before its state is read.
void EditProfileScreen::save()
{
    if (_saving)
        return;
    if (const QString problem = profile_editor::gstinProblem(_gstin->text()); !problem.isEmpty()) {
        // The field must be on screen to be put right.
        if (_sections[0]->isHidden())
            selectSection(profile_editor::businessInfo);
        _gstinError->setText(problem);
        _gstinError->show();
        _gstin->setFocus(Qt::OtherFocusReason);
        _scroll->ensureWidgetVisible(_gstin);
        return;
    }
    if (!_deps.settings) {
        message(QStringLiteral("Failed to update business details: settings are not available"), true);
        return;
    }
    UpdateBusinessDetails details;
    details.userName = _userName->text().trimmed();
    details.businessName = _businessName->text().trimmed();
    details.businessType = _storeType;
    details.businessPhone = _phone->text().trimmed();
    details.businessAddress = _address->toPlainText().trimmed();
    // The same trimmed and upper-cased form that gstinProblem() has just judged is the one that is
    // stored.
    details.businessGstin = _gstin->text().trimmed().toUpper();
    details.upiId = _upiId->text().trimmed();
    details.invoiceTerms = _terms->toPlainText().trimmed();
    details.bankName = _bankName->text().trimmed();
    details.bankAccountNumber = _bankAccount->text().trimmed();
    details.bankIfsc = _bankIfsc->text().trimmed().toUpper();
    UpdateInvoiceCustomization signature;
    signature.authorizedSignatureBase64 = _signature;

    // Where customers' money goes is the owner's to change: a changed UPI id or bank
    // account waits for the master PIN (at once when none is set).
    const SettingsState &before = _deps.settings->state();
    // An absent and an empty value count as the same, and spaces at the ends are ignored, so a
    // page without a UPI id can be saved untouched with no approval. Case does count: a stored
    // "abcd0001234" differs from the upper-cased IFSC.
    const auto differs = [](const std::optional<QString> &stored, const std::optional<QString> &typed) {
        return stored.value_or(QString()).trimmed() != typed.value_or(QString()).trimmed();
    };
    // The bank fields are compared although they cannot be edited, which matters when the stored
    // values have changed since the page was filled.
    const bool paymentChanged = differs(before.upiId, details.upiId) || differs(before.bankName, details.bankName)
        || differs(before.bankAccountNumber, details.bankAccountNumber) || differs(before.bankIfsc, details.bankIfsc);
    if (!paymentChanged) {
        commitSave(details, signature);
        return;
    }
    // The callback may run after the page has been closed, so it holds a guarded pointer. It also
    // holds copies of the values, so what gets stored is what stood in the fields when Save was
    // pressed, not a later edit.
    QPointer<EditProfileScreen> self(this);
    requestOwnerApproval(
        this, QStringLiteral("Payment details decide where customers' money goes."), [self, details, signature] {
            if (self)
                self->commitSave(details, signature);
        });
}

// Hands both updates to the settings holder and locks the Save buttons until the idle signal. The
// guards of save() are repeated because the approval takes time and another save may have begun
// meanwhile.
void EditProfileScreen::commitSave(const UpdateBusinessDetails &details, const UpdateInvoiceCustomization &signature)
{
    if (_saving || !_deps.settings)
        return;
    _saving = true;
    // A store-type tap may still be pending; its error is then kept and reported with this save.
    if (!_writing)
        _writeError.clear();
    // Set before the updates are added, because the signal handlers ignore what arrives while it
    // is false.
    _writing = true;
    for (QPushButton *button : std::as_const(_saveButtons))
        button->setEnabled(false);
    // The message and the way out wait for the holder's idle signal (finishSave).
    _deps.settings->add(details);
    _deps.settings->add(signature);
}

// Ends a save once the holder is idle. The buttons are freed before any of the returns, so the
// page can be used again after a failure or when it is shown later.
void EditProfileScreen::finishSave()
{
    _saving = false;
    for (QPushButton *button : std::as_const(_saveButtons))
        button->setEnabled(true);
    // Takes the error and clears it in one step, so the next write does not start with it.
    const QString error = std::exchange(_writeError, QString());
    // The user has gone elsewhere by now, so neither a message nor a change of route may disturb
    // what is on the screen.
    if (!isVisible())
        return;
    // After a failure the page stays open with the typed values, so the user can try again.
    if (!error.isEmpty()) {
        message(error, true);
        return;
    }
    message(QStringLiteral("Business profile & store configuration updated!"), false);
    if (_deps.go)
        _deps.go(QStringLiteral("/more"));
}

// Returns to the page before this one if there is one, else goes to "/more". It does not ask about
// unsaved edits. The callbacks may be empty; when canPop() is true but pop is not set, nothing
// happens.
void EditProfileScreen::goBack()
{
    if (_deps.canPop && _deps.canPop()) {
        if (_deps.pop)
            _deps.pop();
        return;
    }
    if (_deps.go)
        _deps.go(QStringLiteral("/more"));
}

// Change events come for many reasons, a new font or enabling among them, so the style sheets are
// built again only when themeFlipped() reports it.
void EditProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (themeFlipped(event, _dark))
        restyle();
}

// Sets the style sheets that carry the theme's colours as fixed values. They do not follow a
// change of theme by themselves, so a widget styled with such a colour must be set here and not
// only in its build method.
void EditProfileScreen::restyle()
{
    // The multi-line fields dress as the page's one-line fields do (the theme's form inputs).
    const palette::Colours &colours = palette::colours(_dark);
    const QString fieldStyle
        = QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 10px; color: %3; "
                         "padding: 4px 8px; } QPlainTextEdit:focus { border: 2px solid %4; }")
              .arg(palette::css(colours.inputFill), palette::css(colours.inputBorder), palette::css(colours.inputText),
                  palette::css(colours.primary));
    _address->setStyleSheet(fieldStyle);
    _terms->setStyleSheet(fieldStyle);
    _signaturePreview->setStyleSheet(
        QStringLiteral("QLabel { border: 1px dashed %1; border-radius: %2px; color: %3; background: %4; }")
            .arg(palette::css(colours.outline))
            .arg(palette::radius::kSmall)
            .arg(palette::css(colours.faintText), palette::css(colours.inputFill)));
    // The transparent background lets the amber tint of the notice show behind the title.
    _noticeTitle->setStyleSheet(QStringLiteral("font-weight: %1; color: %2; background: transparent;")
                                    .arg(palette::font::kBold)
                                    .arg(palette::css(colours.warningText)));
}

// The mouse's back button leaves the page as the Back button does. A release that a child widget
// accepts does not arrive here.
void EditProfileScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        goBack();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Passes the text on to the showMessage callback and drops it when none is set, so the callers
// need no check of their own.
void EditProfileScreen::message(const QString &text, bool isError)
{
    if (_deps.showMessage)
        _deps.showMessage(text, isError);
}

} // namespace tarvello
