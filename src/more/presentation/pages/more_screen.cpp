// The "Settings & More" page: its summary card, quick access, tile groups, sheets and links.
#include "more/presentation/pages/more_screen.h"

#include "core/config/maker_contact.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/ellipsis_label.h"
#include "core/presentation/widgets/tap_target.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/services/update/desktop_update_service.h"
#include "core/theme/palette.h"
#include "more/data/legal_content_data.h"
#include "more/presentation/pages/help_center_screen.h"
#include "more/presentation/pages/more/more_sheets.h"
#include "more/presentation/pages/more/more_update_status.h"

#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTextBoundaryFinder>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tarvello {

namespace {

// Builds the settings page as one scrolling column and turns its taps into routes, sheets,
// settings events and outside links. rebuild() runs at construction, on a settings change, when
// the e-mail arrives and on a theme change; it replaces the whole content but keeps focus and
// scroll place. Update changes take a lighter path through refreshUpdateTile(), which alters one
// tile in place. buildContent() leaves the quick access cards unplaced and the update tile
// unfilled, so rebuild() must finish both afterwards. The pointers to those parts are shared
// state, renewed with the content.
Q_LOGGING_CATEGORY(lcMoreScreen, "tarvello.more.screen")

QLabel *moreLabel(const QString &text, const char *role, const char *objectName, bool wrap = false)
{
    // The label has no parent yet; the layout it is added to hands it to a widget.
    auto *label = new QLabel(text);
    // The style sheets select labels by this property, so a role without a matching rule in them
    // falls back to the inherited look.
    label->setProperty("moreRole", QLatin1String(role));
    label->setObjectName(QLatin1String(objectName));
    // Business names and e-mail addresses pass through here. Plain text shows a name such as
    // "A<b>C" letter for letter, where Qt's automatic detection could take it for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// Replaces whatever alpha the colour came with and leaves red, green and blue as they were.
QColor withAlpha(QRgb colour, int alpha)
{
    QColor tinted = QColor::fromRgba(colour);
    tinted.setAlpha(alpha);
    return tinted;
}

// A symbol in a square tinted with `tone`.
QLabel *iconSquare(const QString &icon, QRgb tone, const char *objectName = "entryIconLabel")
{
    auto *label = moreLabel(icon, "icon", objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(40, 40);
    // An alpha of 38 out of 255 is about 15 percent, so the square is a faint wash behind the
    // full-strength symbol. The two colours go into one arg() call, and the later calls fill the
    // lowest marker still open. refreshUpdateTile() repeats this style text, so a change here
    // needs the same change there.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-size: %4px; }")
                             .arg(palette::css(withAlpha(tone, 38).rgba()), palette::css(tone))
                             .arg(palette::radius::kSmall)
                             .arg(palette::font::kTitle));
    return label;
}

// A small rounded tag in the colour of `tone`; its text lighter on a dark page, so it reads.
QLabel *tag(const QString &text, QRgb tone, const char *objectName, bool dark)
{
    auto *label = moreLabel(text, "tag", objectName);
    // lighter(165) multiplies the HSV brightness by 1.65. Just the text is lightened; the
    // background and the border below keep the original tone at alpha 30 and 90.
    const QRgb ink = dark ? QColor::fromRgba(tone).lighter(165).rgba() : tone;
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: 2px 8px; font-size: %5px; font-weight: %6; }")
            .arg(palette::css(withAlpha(tone, 30).rgba()), palette::css(ink), palette::css(withAlpha(tone, 90).rgba()))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kCaption - 1)
            .arg(palette::font::kBold));
    return label;
}

// A tone of 0 means "no tone given" and leaves the colour to the page's chevron rule. Fully
// transparent black has that same value, so it cannot be asked for here.
QLabel *chevron(QRgb tone = 0)
{
    auto *label = moreLabel(QStringLiteral("›"), "chevron", "entryChevronLabel");
    if (tone)
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(palette::css(tone)));
    return label;
}

// What tile() needs for one row. The page fills it by position in braces, so a field added or
// moved in the middle shifts the values in those lists; new fields belong at the end, with a
// default.
struct TileParts
{
    const char *name;
    QString icon;
    QRgb tone;
    QString title;
    QString subtitle; // none when empty
    // Handed over to the tile, whose layout makes it a child; null leaves the right end empty.
    QWidget *trailing = nullptr;
    // Its presence decides the kind of frame: with a function the tile can be activated, without
    // one it is a plain row, as for the theme switch or the signed-in account.
    std::function<void()> open; // a tile without one is not a button
    bool danger = false; // a red title
};

// One tile of a group: the tinted icon, the title over its subtitle, the trailing mark.
QWidget *tile(const TileParts &parts)
{
    // The type chosen here and the cast at the end of this function rest on the same test of
    // parts.open. If one condition changes, the other has to follow, or the cast would treat a
    // plain QFrame as a TapTarget.
    QFrame *frame = parts.open ? new TapTarget : new QFrame;
    frame->setObjectName(QLatin1String(parts.name));
    frame->setProperty("moreRole", QStringLiteral("tile"));
    frame->setAccessibleName(parts.title);
    if (parts.open)
        frame->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    row->setSpacing(palette::spacing::kMedium);
    row->addWidget(iconSquare(parts.icon, parts.tone));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(moreLabel(parts.title, parts.danger ? "dangerTitle" : "title", "entryTitleLabel"));
    // An empty subtitle creates no label at all, so the title stands alone and a later findChild
    // for "entrySubtitleLabel" would find nothing.
    if (!parts.subtitle.isEmpty())
        texts->addWidget(moreLabel(parts.subtitle, "muted", "entrySubtitleLabel", true));
    // The stretch of 1 gives spare width to the texts and so pushes the trailing mark to the right
    // edge.
    row->addLayout(texts, 1);
    if (parts.trailing)
        row->addWidget(parts.trailing, 0, Qt::AlignVCenter);
    // The frame is both sender and context, so the handler goes away together with the tile when
    // the page is rebuilt.
    if (parts.open)
        QObject::connect(static_cast<TapTarget *>(frame), &TapTarget::activated, frame, parts.open);
    return frame;
}

// A group caption over its card of tiles separated by thin dividers.
void addGroup(QVBoxLayout *column, const char *captionName, const QString &caption, const char *cardName,
    const QList<QWidget *> &tiles)
{
    // This space is added to the column's own spacing, setting a group further from its
    // predecessor than its caption is from its card.
    column->addSpacing(palette::spacing::kMedium);
    column->addWidget(moreLabel(caption, "group", captionName));
    auto *card = new QFrame;
    card->setObjectName(QLatin1String(cardName));
    card->setProperty("moreRole", QStringLiteral("card"));
    auto *entries = new QVBoxLayout(card);
    entries->setContentsMargins(
        palette::spacing::kTight, palette::spacing::kTight, palette::spacing::kTight, palette::spacing::kTight);
    entries->setSpacing(0);
    // A divider goes in before each tile but the first, so five tiles get four dividers and a
    // single tile gets none. The tiles become children of the card through its layout.
    for (int i = 0; i < tiles.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setProperty("moreRole", QStringLiteral("divider"));
            divider->setFixedHeight(1);
            entries->addWidget(divider);
        }
        entries->addWidget(tiles[i]);
    }
    column->addWidget(card);
}

// The first character of `text` as a reader sees it (a whole grapheme), in upper case.
QString initialOf(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // An "e" followed by a combining accent is two code units but one grapheme, so end is 2 and
    // the accent stays with its letter. For an empty text the finder returns -1, and left(1) of it
    // is again empty.
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : 1).toUpper();
}

} // namespace

// The order carries meaning: buildContent() takes the first entry as the support desk tile and the
// last as the deletion tile with the bin and the error colour, and shows those in between as plain
// legal pages. A new policy belongs between the two ends, and the list must not become empty
// because front() is taken from it.
const QList<MoreScreen::WebPage> &MoreScreen::webPages()
{
    static const QList<WebPage> pages {
        { "supportDeskTile", QStringLiteral("Customer Support Desk"), QStringLiteral("/contact.html"),
            QStringLiteral("Contact Us") },
        { "termsTile", QStringLiteral("Terms of Service"), QStringLiteral("/terms.html"),
            QStringLiteral("Terms & Conditions") },
        { "privacyTile", QStringLiteral("Privacy Policy"), QStringLiteral("/privacy.html"),
            QStringLiteral("Privacy Policy") },
        { "refundTile", QStringLiteral("Refund & Cancellation Policy"), QStringLiteral("/refund.html"),
            QStringLiteral("Refund & Cancellation Policy") },
        { "aboutTile", QStringLiteral("About Us & Company Info"), QStringLiteral("/about.html"),
            QStringLiteral("About Us") },
        { "accountDeletionTile", QStringLiteral("Account & Data Deletion"), QStringLiteral("/account-deletion.html"),
            QStringLiteral("Account & Data Deletion") },
    };
    return pages;
}

// Each text is both the label of a row and the value sent to the settings. The picker marks the
// current row by comparing whole texts, so rewording an entry leaves a previously stored choice
// with no marked row.
const QStringList &MoreScreen::currencyChoices()
{
    static const QStringList choices { QStringLiteral("₹ Indian Rupee (INR)"), QStringLiteral("$ US Dollar (USD)"),
        QStringLiteral("€ Euro (EUR)"), QStringLiteral("£ British Pound (GBP)") };
    return choices;
}

// Builds the link from parts, with the mailbox as the path and the subject as the query. The query
// arrives already encoded, and StrictMode makes QUrl take it as it is instead of trying to repair
// it.
QUrl MoreScreen::featureRequestMailLink()
{
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(config::supportMailbox());
    link.setQuery(HelpCenterScreen::encodeQueryParameters(
                      { { QStringLiteral("subject"), QStringLiteral("Feature Request - Tarvello App") } }),
        QUrl::StrictMode);
    return link;
}

MoreScreen::MoreScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("moreScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // A source passed in stays with whoever made it and has to outlive the page. The one made here
    // is a child of the page and is deleted with it.
    _updates = _deps.updates ? _deps.updates : new DesktopUpdateStatus(DesktopUpdateService::instance(), this);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("moreScrollArea"));
    // Makes the content follow the width of the view, so subtitles wrap and the cards share the
    // row.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the Tab order, so Tab moves between the controls within
    // it.
    _scroll->setFocusPolicy(Qt::NoFocus);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scroll);

    // Without settings the page still works: it shows the values of a default SettingsState, and
    // the switches send nothing.
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, &MoreScreen::rebuild);
    connect(_updates, &UpdateStatusSource::changed, this, &MoreScreen::refreshUpdateTile);
    // The first build needs _scroll and _updates, both set above. It does not wait for the e-mail,
    // so the account tile starts with its fallback text.
    rebuild();

    if (_deps.userEmail) {
        // Passing the page as context runs the continuation in its thread and drops it if the page
        // is gone by then. A failed future skips it, which leaves the account tile at "Local
        // Account".
        _deps.userEmail().then(this, [this](const std::optional<QString> &email) {
            _email = email;
            _emailKnown = true;
            rebuild();
        });
    }
}

MoreScreen::~MoreScreen() = default;

// Judges the theme by the window colour in effect, not by the stored setting. Lightness runs from
// 0 to 255, so 127 counts as dark and 128 as light. The theme switch reads the setting instead,
// and the two can differ until the new palette reaches the page.
bool MoreScreen::isDark() const
{
    return palette().color(QPalette::Window).lightness() < 128;
}

// The page's way to another route. Without a push callback a tap does nothing.
void MoreScreen::pushTo(const QString &location, const QVariant &extra)
{
    if (_deps.push)
        _deps.push(location, extra);
}

void MoreScreen::rebuild()
{
    // The same control keeps the focus, and the page its place, across a rebuild.
    QString focused;
    // Focus is noted just when it lies within the content about to be replaced; focus in an open
    // sheet or elsewhere in the window is left alone. The widget itself will not survive, so its
    // object name is kept, and controls that should regain focus need a distinct one.
    if (QWidget *focus = QApplication::focusWidget();
        focus && _scroll->widget() && _scroll->widget()->isAncestorOf(focus))
        focused = focus->objectName();
    // Read before the swap, since the new content starts at the top.
    const int scrolled = _scroll->verticalScrollBar()->value();

    restyle();
    // The old cards are about to be deleted. The list must be empty before buildContent() appends
    // the new ones, or it would hold eight and placeQuickAccess() would refuse to lay them out.
    _hubCards.clear();
    QWidget *content = buildContent();
    // A rebuild can start inside a signal of a control in the old content: the theme switch sends
    // its event, the settings change, and the page is rebuilt. Taking the widget out and deleting
    // it later lets that control finish, whereas setWidget() on its own would delete it at once.
    if (QWidget *old = _scroll->takeWidget())
        old->deleteLater();
    _scroll->setWidget(content);
    // These two steps complete the new content and rely on the pointers that buildContent() has
    // just renewed.
    placeQuickAccess();
    refreshUpdateTile();
    // The scroll bar limits the value to its range, so a page that has become shorter ends at its
    // bottom.
    _scroll->verticalScrollBar()->setValue(scrolled);
    if (!focused.isEmpty()) {
        if (auto *again = content->findChild<QWidget *>(focused))
            again->setFocus(Qt::OtherFocusReason);
    }
}

void MoreScreen::restyle()
{
    // The root view dresses the application in the chosen theme; the page follows it.
    const bool dark = isDark();
    // Settings changes rebuild the page often, while the style sheet depends on the theme alone.
    // Skipping an unchanged theme saves Qt from restyling the whole tree.
    if (_styled && dark == _styledDark)
        return;
    // Recorded before setStyleSheet() below, because that call sends a StyleChange event to this
    // page. changeEvent() then finds the theme equal to the recorded one and does not start
    // another rebuild.
    _styled = true;
    _styledDark = dark;
    const palette::Colours &c = palette::colours(dark);
    QString sheet = moreStyleSheet(dark);
    // The arg() calls belong to this literal and not to the shared sheet before it, so percent
    // signs there are left alone. The first call fills %1 and %2 together, and the single ones
    // then fill %3 to %7 in order.
    sheet += QStringLiteral("QWidget#moreScreen { background: %1; }\n"
                            "QWidget[moreRole=\"page\"], QScrollArea { background: transparent; border: none; }\n"
                            "QLabel[moreRole=\"group\"] { color: %2; font-size: %3px; font-weight: %4; }\n"
                            "QLabel[moreRole=\"dangerTitle\"] { color: %5; font-weight: %4; }\n"
                            "QLabel[moreRole=\"chevron\"] { color: %2; font-size: %6px; }\n"
                            "QLabel[moreRole=\"footer\"] { color: %7; font-size: %3px; }\n")
                 .arg(palette::css(c.pageBackground), palette::css(c.bodyText))
                 .arg(palette::font::kCaption)
                 .arg(palette::font::kBold)
                 .arg(palette::css(palette::state::kError))
                 .arg(palette::font::kTitle)
                 .arg(palette::css(c.faintText));
    setStyleSheet(sheet);
}

QWidget *MoreScreen::buildContent()
{
    const SettingsState state = _deps.settings ? _deps.settings->state() : SettingsState {};
    const bool dark = isDark();
    // Has no parent until rebuild() puts it into the scroll area, which then owns it together with
    // everything built below.
    auto *content = new QWidget;
    content->setProperty("moreRole", QStringLiteral("page"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kSection);
    column->setSpacing(palette::spacing::kSmall);

    column->addWidget(buildHeroCard());
    column->addSpacing(palette::spacing::kSmall);
    column->addWidget(buildQuickAccessGrid());

    const QString storedName = state.businessName.value_or(QString());
    const QString profileSubtitle = storedName.isEmpty()
        ? QStringLiteral("Setup shop name, GSTIN, Bank A/C, UPI QR & Digital Signature")
        : storedName + QStringLiteral(" • GST, Bank, UPI & Signature");
    auto *lockTag = tag(QStringLiteral("🔒 LOCK"), palette::kind::kShield, "lockTagLabel", dark);
    auto *hotkeysTag = tag(QStringLiteral("⚡ HOTKEYS"), palette::kind::kReport, "hotkeysTagLabel", dark);
    addGroup(column, "businessGroupLabel", QStringLiteral("BUSINESS & INVOICING"), "businessGroupCard",
        {
            tile({ "businessProfileTile", QStringLiteral("🏪"), palette::kind::kProfile,
                QStringLiteral("Business, Bank & UPI Profile"), profileSubtitle, chevron(),
                [this] { pushTo(QStringLiteral("/profile/edit?tab=profile")); } }),
            tile({ "invoiceTemplatesTile", QStringLiteral("🧾"), palette::kind::kInvoice,
                QStringLiteral("Invoice Studio & Templates"),
                QStringLiteral("Choose from 15 invoice templates, colours & layouts"),
                tag(QStringLiteral("15 Templates"), palette::kind::kInvoice, "templatesTagLabel", dark),
                [this] { pushTo(QStringLiteral("/finance/invoices")); } }),
            tile({ "currencyTile", QStringLiteral("💱"), palette::dashboard::kSales, QStringLiteral("Default Currency"),
                state.currency, tag(state.currencySymbol(), palette::dashboard::kSales, "currencyTagLabel", dark),
                [this] { showCurrencyPicker(); } }),
            tile(
                { "securityTile", QStringLiteral("🛡"), palette::kind::kShield, QStringLiteral("Security & Password"),
                    QStringLiteral("Master PIN lock, auto-lock on idle, & recovery key"), lockTag,
                    [this] { pushTo(QStringLiteral("/more/security")); } }),
            tile({ "geminiKeyTile", QStringLiteral("🔑"), palette::accent::kBlue, QStringLiteral("Gemini API Key"),
                QStringLiteral("Your own key for reading bills with Google Gemini"), chevron(),
                [this] { pushTo(QStringLiteral("/more/gemini-key")); } }),
            tile({ "hotkeysTile", QStringLiteral("⌨"), palette::kind::kReport, QStringLiteral("Hotkeys & Shortcuts"),
                QStringLiteral("Configure billing counter & POS keyboard navigation"), hotkeysTag,
                [this] { pushTo(QStringLiteral("/keyboard-shortcuts")); } }),
            tile({ "teamTile", QStringLiteral("👥"), palette::kind::kContact, QStringLiteral("Teams & Staff Management"),
                QStringLiteral("Multi-counter terminal login & staff permissions"), nullptr,
                [this] { pushTo(QStringLiteral("/team")); } }),
            tile({ "migrateDataTile", QStringLiteral("🔄"), palette::accent::kTeal, QStringLiteral("Migrate Data"),
                QStringLiteral("From Marg ERP, Duruda or Tally"), chevron(),
                [this] { pushTo(QStringLiteral("/more/migrate-data")); } }),
        });

    auto *themeSwitch = new ToggleSwitch;
    themeSwitch->setObjectName(QStringLiteral("themeSwitch"));
    themeSwitch->setAccessibleName(QStringLiteral("Dark Theme"));
    // Set before the connection is made, so showing the stored theme does not send a ToggleTheme
    // event. The order matters because the switch is made anew on each rebuild, which such an
    // event could start again.
    themeSwitch->setChecked(state.isDark());
    // The handler changes nothing on the page itself. The new state comes back through
    // stateChanged, and the rebuild then picks the icon, the subtitle and the switch position from
    // it.
    connect(themeSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        if (_deps.settings)
            _deps.settings->add(ToggleTheme { on });
    });
    addGroup(column, "systemGroupLabel", QStringLiteral("SYSTEM SETTINGS"), "systemGroupCard",
        {
            buildUpdateTile(),
            tile({ "storageTile", QStringLiteral("☁"), palette::accent::kBlue,
                QStringLiteral("Storage & Cloud Services"),
                QStringLiteral("Google Drive backup, disaster recovery & 1-click restore"),
                tag(QStringLiteral("Cloud Sync"), palette::accent::kBlue, "cloudSyncTagLabel", dark),
                [this] { showStorageSheet(); } }),
            tile({ "darkThemeTile", state.isDark() ? QStringLiteral("🌙") : QStringLiteral("☀"),
                palette::accent::kViolet, QStringLiteral("Dark Theme"),
                state.isDark() ? QStringLiteral("Currently in OLED Dark Mode")
                               : QStringLiteral("Currently in Bright Light Mode"),
                themeSwitch, {} }),
            tile({ "alertsTile", QStringLiteral("🔔"), palette::state::kNotice, QStringLiteral("Stock & Expiry Alerts"),
                state.notificationsEnabled ? QStringLiteral("Alerts active for low stock")
                                           : QStringLiteral("Notifications disabled"),
                chevron(), [this] { showNotificationSettings(); } }),
            tile({ "languageTile", QStringLiteral("🌐"), palette::kind::kHelp, QStringLiteral("Display Language"),
                QStringLiteral("English (US / India)"), chevron(), [this] { showLanguagePicker(); } }),
        });

    const QList<WebPage> &pages = webPages();
    // The desk page is shown in the support group, apart from the legal pages. Its handler
    // captures a copy of the entry, not this reference.
    const WebPage &desk = pages.front();
    auto *leaving = moreLabel(QStringLiteral("↗"), "chevron", "externalMarkLabel");
    addGroup(column, "supportGroupLabel", QStringLiteral("SUPPORT & COMMUNITY"), "supportGroupCard",
        {
            tile({ "helpCenterTile", QStringLiteral("📘"), palette::kind::kHelp,
                QStringLiteral("Help Center & Tutorials"), QStringLiteral("Billing guides, shortcuts & GST rules"),
                chevron(), [this] { pushTo(QStringLiteral("/more/help")); } }),
            tile({ desk.tileName, QStringLiteral("🎧"), palette::kind::kAddCustomer, desk.tile,
                QStringLiteral("Chat or mail with our support team"), chevron(),
                [this, desk] { openLegalUrl(desk.path, desk.fallbackTitle); } }),
            tile({ "featureRequestTile", QStringLiteral("💡"), palette::accent::kOrange,
                QStringLiteral("Request a Feature"), QStringLiteral("Tell us what tools your business needs"), leaving,
                [this] { launchMail(); } }),
        });

    QList<QWidget *> legalTiles;
    // Starts at 1 because entry 0 is already in the support group. With the six entries of
    // webPages() this makes five tiles, and i == 5 is the deletion tile.
    for (qsizetype i = 1; i < pages.size(); ++i) {
        const WebPage &webPage = pages[i];
        const bool deletion = i == pages.size() - 1;
        legalTiles << tile({ webPage.tileName, deletion ? QStringLiteral("🗑") : QStringLiteral("📄"),
            deletion ? palette::state::kError : palette::kind::kInactive, webPage.tile, QString(), chevron(),
            [this, webPage] { openLegalUrl(webPage.path, webPage.fallbackTitle); } });
    }
    addGroup(column, "legalGroupLabel", QStringLiteral("LEGAL & COMPLIANCE"), "legalGroupCard", legalTiles);

    // "Local Account" stands for three cases: no address callback, an answer that has not come
    // yet, and an answer that is empty or blank.
    const QString email = _email.value_or(QString()).trimmed();
    auto *active = tag(QStringLiteral("● Active"), palette::state::kSuccess, "activeTagLabel", dark);
    addGroup(column, "accountGroupLabel", QStringLiteral("ACCOUNT & SESSION"), "accountGroupCard",
        {
            tile({ "loggedInTile", QStringLiteral("👤"), palette::state::kSuccess, QStringLiteral("Logged in as"),
                email.isEmpty() ? QStringLiteral("Local Account") : email, active, {} }),
            tile({ "signOutTile", QStringLiteral("⎋"), palette::state::kError, QStringLiteral("Sign Out"),
                QStringLiteral("Safely sign out from current device"), chevron(palette::state::kError),
                [this] { confirmSignOut(); }, true }),
        });

    column->addSpacing(palette::spacing::kSection);
    auto *product = moreLabel(QStringLiteral("Tarvello • ") + currentReleaseText(), "footer", "footerProductLabel");
    product->setAlignment(Qt::AlignHCenter);
    column->addWidget(product);
    auto *maker = moreLabel(
        config::kMakerFirmName + QStringLiteral(" • ") + config::makerTownAndState(), "footer", "footerMakerLabel");
    maker->setAlignment(Qt::AlignHCenter);
    column->addWidget(maker);
    // In a window taller than the content the stretch takes the spare height, so the groups stay
    // together at the top.
    column->addStretch(1);
    return content;
}

// Builds the card with the shop's name, tax number, type and edit button from the current
// settings. A missing or blank name becomes "My Business", so the badge has a letter to show, here
// "M".
QWidget *MoreScreen::buildHeroCard()
{
    const SettingsState state = _deps.settings ? _deps.settings->state() : SettingsState {};
    const QString trimmed = state.businessName.value_or(QString()).trimmed();
    const QString name = trimmed.isEmpty() ? QStringLiteral("My Business") : trimmed;
    const QString gstin = state.businessGstin.value_or(QString());

    auto *card = new QFrame;
    // The style sheet below reaches the card and its labels through these object names. Renaming
    // one without its selector would lose its colours. The markers there go past nine, and arg()
    // reads %10 as ten rather than as %1 followed by a zero.
    card->setObjectName(QStringLiteral("businessHeroCard"));
    // The same deep blue in both themes, as the card is the shop's badge rather than a form.
    card->setStyleSheet(
        QStringLiteral(
            "QFrame#businessHeroCard { border-radius: %1px; border: none;"
            " background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 %2, stop: 1 %3); }\n"
            "QFrame#businessHeroCard QLabel { background: transparent; color: %4; }\n"
            "QFrame#businessHeroCard QLabel#heroBadgeLabel { background: %5; border-radius: 28px; font-size: %6px;"
            " font-weight: %7; }\n"
            "QFrame#businessHeroCard QLabel#heroNameLabel { font-size: %6px; font-weight: %7; }\n"
            "QFrame#businessHeroCard QLabel#heroGstinLabel { color: %8; }\n"
            "QFrame#businessHeroCard QLabel#heroVerifiedLabel { color: %9; }\n"
            "QFrame#businessHeroCard QLabel#heroTypeLabel { background: %5; border-radius: %10px; padding: 2px 10px;"
            " font-size: %11px; font-weight: %7; }\n"
            "QToolButton#editProfileButton { background: %5; color: %4; border: 2px solid transparent;"
            " border-radius: %10px; padding: 6px; font-size: %12px; }\n"
            "QToolButton#editProfileButton:focus { border: 2px solid %4; }\n")
            .arg(palette::radius::kCard)
            .arg(palette::css(palette::showcase::kNight), palette::css(palette::kind::kShield),
                palette::css(palette::dashboard::kOnAccent), palette::css(palette::dashboard::kAdvisorRim))
            .arg(palette::font::kTitle + 4)
            .arg(palette::font::kHeavy)
            .arg(palette::css(palette::showcase::kText), palette::css(palette::showcase::kSky))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kCaption)
            .arg(palette::font::kTitle));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection);
    row->setSpacing(palette::spacing::kLarge);
    auto *badge = moreLabel(initialOf(name), "badge", "heroBadgeLabel");
    badge->setAlignment(Qt::AlignCenter);
    // A side of 56 with the radius of 28 from the style sheet makes the badge a circle; the two
    // numbers must change together.
    badge->setFixedSize(56, 56);
    row->addWidget(badge);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(palette::spacing::kTight);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(palette::spacing::kSmall);
    auto *nameLabel = new EllipsisLabel(name);
    nameLabel->setObjectName(QStringLiteral("heroNameLabel"));
    // As wide as the name needs, cut only when the card is narrower; the mark follows it.
    nameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The low minimum lets a long name shrink instead of forcing the whole card, and with it the
    // page, to be wider than the window.
    nameLabel->setMinimumWidth(palette::spacing::kSection);
    nameLine->addWidget(nameLabel);
    nameLine->addWidget(moreLabel(QStringLiteral("✔"), "verified", "heroVerifiedLabel"));
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    texts->addWidget(moreLabel(gstin.isEmpty() ? QStringLiteral("GST Unregistered") : QStringLiteral("GSTIN: ") + gstin,
        "gstin", "heroGstinLabel"));
    auto *pillRow = new QHBoxLayout;
    pillRow->addWidget(moreLabel(state.businessType, "pill", "heroTypeLabel"));
    // The stretch keeps the pill as wide as its text instead of letting its background fill the
    // line.
    pillRow->addStretch(1);
    texts->addLayout(pillRow);
    row->addLayout(texts, 1);

    auto *edit = new QToolButton;
    edit->setObjectName(QStringLiteral("editProfileButton"));
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(QStringLiteral("Edit Business Profile"));
    edit->setAccessibleName(QStringLiteral("Edit Business Profile"));
    // Adds focus by mouse click to a tool button's usual Tab focus.
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setCursor(Qt::PointingHandCursor);
    connect(edit, &QToolButton::clicked, this, [this] { pushTo(QStringLiteral("/profile/edit?tab=profile")); });
    row->addWidget(edit, 0, Qt::AlignTop);
    return card;
}

// Makes the four cards and leaves them without a place in the grid, because their arrangement
// depends on the window's width. placeQuickAccess() sets their rows and columns, and it expects
// exactly four, so another entry in the list needs a change there as well.
QWidget *MoreScreen::buildQuickAccessGrid()
{
    struct Hub
    {
        const char *name;
        QString icon;
        QRgb tone;
        QString title;
        QString subtitle;
        std::function<void()> open;
    };
    const QList<Hub> hubs {
        { "invoiceStudioCard", QStringLiteral("🧾"), palette::kind::kInvoice, QStringLiteral("Invoice Studio"),
            QStringLiteral("15 Templates"), [this] { pushTo(QStringLiteral("/finance/invoices")); } },
        { "reportsHubCard", QStringLiteral("📊"), palette::kind::kReport, QStringLiteral("Reports Hub"),
            QStringLiteral("P&L, GST & Daybook"), [this] { pushTo(QStringLiteral("/reports")); } },
        { "partyLedgerCard", QStringLiteral("📒"), palette::kind::kContact, QStringLiteral("Party Ledger"),
            QStringLiteral("Customers / Vendors"), [this] { pushTo(QStringLiteral("/finance/contacts")); } },
        { "storageCloudCard", QStringLiteral("☁"), palette::accent::kBlue, QStringLiteral("Storage & Cloud"),
            QStringLiteral("Drive Sync & Backup"), [this] { showStorageSheet(); } },
    };
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("quickAccessGrid"));
    // From here on the member refers to the new, still empty grid, which is how placeQuickAccess()
    // knows that these cards have not been laid out.
    _hubGrid = new QGridLayout(grid);
    _hubGrid->setContentsMargins(0, 0, 0, 0);
    _hubGrid->setSpacing(palette::spacing::kMedium);
    for (const Hub &hub : hubs) {
        // Made a child of the grid at once, so the cards take their place in the Tab order
        // before the tiles below, whichever rows they are laid out in.
        auto *card = new TapTarget(grid);
        card->setObjectName(QLatin1String(hub.name));
        card->setProperty("moreRole", QStringLiteral("hub"));
        card->setAccessibleName(hub.title);
        card->setCursor(Qt::PointingHandCursor);
        // Lets the columns share a narrow window evenly, with the titles shortened rather than the
        // cards held at a fixed width.
        card->setMinimumWidth(0);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(
            palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
        column->setSpacing(palette::spacing::kSmall);
        column->addWidget(iconSquare(hub.icon, hub.tone, "hubIconLabel"));
        auto *title = new EllipsisLabel(hub.title);
        title->setObjectName(QStringLiteral("hubTitleLabel"));
        title->setProperty("moreRole", QStringLiteral("title"));
        column->addWidget(title);
        auto *subtitle = new EllipsisLabel(hub.subtitle);
        subtitle->setObjectName(QStringLiteral("hubSubtitleLabel"));
        subtitle->setProperty("moreRole", QStringLiteral("muted"));
        column->addWidget(subtitle);
        connect(card, &TapTarget::activated, card, hub.open);
        // The order of this list decides the position in the grid: index 0 goes to the top left.
        _hubCards << card;
    }
    return grid;
}

// Lays the cards out in one row of four or two rows of two. It is called after each rebuild and on
// each resize, so it returns early when nothing would change.
void MoreScreen::placeQuickAccess()
{
    // A resize can arrive before the content has been built, when there is no grid to fill yet.
    if (!_hubGrid || _hubCards.size() != 4)
        return;
    // Measures the whole window and not this page, so anything standing beside the page does not
    // shift the point at which the layout changes.
    const bool oneRow = window()->width() >= kQuickAccessRowWidth;
    // A rebuild brings an empty grid while _oneRow keeps its old value. Comparing the width class
    // alone would then leave the new cards without a place.
    const bool placed = _hubGrid->count() == 4;
    if (placed && oneRow == _oneRow)
        return;
    _oneRow = oneRow;
    // Takes the cards out of the layout without deleting them; they remain children of the grid
    // widget and keep their Tab order.
    for (QWidget *card : std::as_const(_hubCards))
        _hubGrid->removeWidget(card);
    // Columns 2 and 3 would otherwise keep a stretch of 1 from the four-column layout and hold
    // half the width empty beside the two rows.
    for (int col = 0; col < 4; ++col)
        _hubGrid->setColumnStretch(col, 0);
    const int columns = oneRow ? 4 : 2;
    // Card 3 lands in row 0, column 3 with four columns, and in row 1, column 1 with two.
    for (int i = 0; i < 4; ++i)
        _hubGrid->addWidget(_hubCards[i], i / columns, i % columns);
    for (int col = 0; col < columns; ++col)
        _hubGrid->setColumnStretch(col, 1);
}

// Makes the update tile with an empty holder at its right end and remembers the parts that change.
// refreshUpdateTile() can then follow a download, with its frequent progress signals, without
// rebuilding the page.
QWidget *MoreScreen::buildUpdateTile()
{
    auto *trailing = new QWidget;
    trailing->setObjectName(QStringLiteral("updateTrailing"));
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    // The subtitle is a single space because tile() creates no label for an empty one, and the
    // refresh needs that label to write into.
    QWidget *built = tile({ "systemUpdateTile", QStringLiteral("⟳"), palette::brand::kAccent,
        QStringLiteral("System & Software Update"), QStringLiteral(" "), trailing, [this] { showUpdateDialog(); } });
    // These names come from iconSquare() and tile(). If one changed there, the lookup would give
    // null and the refresh would return without touching the tile.
    _updateIcon = built->findChild<QLabel *>(QStringLiteral("entryIconLabel"));
    _updateSubtitle = built->findChild<QLabel *>(QStringLiteral("entrySubtitleLabel"));
    _updateTrailing = trailing;
    return built;
}

// Brings the tile in line with a fresh snapshot. It runs at the end of a rebuild and on each
// changed() signal, and working from the full snapshot makes repeated calls harmless.
void MoreScreen::refreshUpdateTile()
{
    // Without all three parts there is no tile to update, as before the first build.
    if (!_updateTrailing || !_updateSubtitle || !_updateIcon)
        return;
    const UpdateView view = describeUpdate(_updates->snapshot());
    const bool dark = isDark();
    _updateSubtitle->setText(view.tileSubtitle);
    // A waiting restart turns the icon to the error colour to draw the eye; the other phases use
    // the brand accent.
    const QRgb tone = view.phase == UpdatePhase::ready ? palette::state::kError : palette::brand::kAccent;
    _updateIcon->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-size: %4px; }")
            .arg(palette::css(withAlpha(tone, 38).rgba()), palette::css(tone))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kTitle));
    QLayout *row = _updateTrailing->layout();
    // Not from within the mark's own events, so the old one can go at once.
    while (QLayoutItem *item = row->takeAt(0)) {
        // The widget goes first, while its item can still name it. Deleting a layout item does not
        // delete the widget it holds, so leaving this out would stack old tags in the holder.
        delete item->widget();
        delete item;
    }
    // The holder is empty at this point, and each phase adds exactly one mark. A new phase needs a
    // case here, or the tile would show no mark.
    switch (view.phase) {
    case UpdatePhase::ready:
        row->addWidget(tag(QStringLiteral("⚡ ") + view.tileTag, palette::state::kError, "updateTagLabel", dark));
        break;
    case UpdatePhase::downloading:
        row->addWidget(tag(view.tileTag, palette::accent::kBlue, "updateTagLabel", dark));
        break;
    case UpdatePhase::checking:
        // Its timer starts when it is shown and ends with the widget, so the next refresh stops it
        // simply by emptying the holder.
        row->addWidget(new UpdateSpinner(palette::brand::kAccent, 18));
        break;
    case UpdatePhase::upToDate:
        row->addWidget(tag(QStringLiteral("✔ ") + view.tileTag, palette::state::kSuccess, "updateTagLabel", dark));
        break;
    }
}

// Opens the storage sheet, from its tile or from the quick access card. The pointer returned is
// good until the sheet closes, as it deletes itself then; the same holds for the other sheets and
// dialogs below.
MoreSheet *MoreScreen::showStorageSheet()
{
    MoreSheet::Heading heading;
    heading.title = QStringLiteral("Storage & Cloud Backup");
    heading.subtitle = QStringLiteral("Google Drive & Disaster Recovery");
    heading.icon = QStringLiteral("☁");
    heading.closeButton = true;
    heading.maxWidth = 680;
    auto *sheet = new MoreSheet(this, QStringLiteral("storageSheet"), heading);
    QWidget *card = _deps.makeStorageContent ? _deps.makeStorageContent(sheet) : nullptr;
    sheet->body()->addWidget(card ? card : storageContentStandIn());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    sheet->focusFirst();
    return sheet;
}

// Opens the currency choice. Choosing a row sends the change to the settings and closes the sheet,
// and the page's own tile follows through the rebuild that the new state brings.
MoreSheet *MoreScreen::showCurrencyPicker()
{
    // Without settings the default state's currency is the one marked, matching what the currency
    // tile shows.
    const QString stored = _deps.settings ? _deps.settings->state().currency : SettingsState {}.currency;
    MoreSheet::Heading heading;
    heading.title = QStringLiteral("Select Billing Currency");
    auto *sheet = new MoreSheet(this, QStringLiteral("currencySheet"), heading);
    const QStringList &choices = currencyChoices();
    // Becomes null when the sheet is destroyed, so a row's handler can tell whether there is still
    // a sheet to close.
    QPointer<MoreSheet> guard(sheet);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        // Copied so that the handler, which runs long after this loop, has its own text for the
        // event.
        const QString label = choices[i];
        sheet->body()->addWidget(
            choiceRow(QStringLiteral("currencyRow%1").arg(i), label, label == stored, [this, guard, label] {
                // The event is sent before the sheet closes. Settings may react at once and
                // rebuild the page, which is why the guard is looked at afterwards and not before.
                if (_deps.settings)
                    _deps.settings->add(ChangeCurrency { label });
                if (guard)
                    guard->accept();
            }));
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    sheet->focusFirst();
    return sheet;
}

// Opens the alerts sheet with its one switch. A single toggle counts as the answer: it sends the
// new value and closes the sheet.
MoreSheet *MoreScreen::showNotificationSettings()
{
    const bool enabled = _deps.settings ? _deps.settings->state().notificationsEnabled : true;
    MoreSheet::Heading heading;
    heading.title = QStringLiteral("Stock & Expiry Alerts");
    auto *sheet = new MoreSheet(this, QStringLiteral("alertsSheet"), heading);
    auto *note = new QLabel(QStringLiteral(
        "Receive notifications when inventory items are low, out of stock, or approaching FEFO expiration."));
    note->setObjectName(QStringLiteral("alertsNoteLabel"));
    note->setProperty("moreRole", QStringLiteral("muted"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    sheet->body()->addWidget(note);
    auto *alertSwitch = new ToggleSwitch;
    alertSwitch->setObjectName(QStringLiteral("inventoryAlertsSwitch"));
    alertSwitch->setAccessibleName(QStringLiteral("Inventory Alerts"));
    // Set before the handler is connected. The other way round, showing an enabled state could
    // count as a toggle, which would send an event and close the sheet before it appeared.
    alertSwitch->setChecked(enabled);
    QPointer<MoreSheet> guard(sheet);
    // The sheet is the context, so the connection ends with it, while the settings are reached
    // through the page.
    connect(alertSwitch, &ToggleSwitch::toggled, sheet, [this, guard](bool on) {
        if (_deps.settings)
            _deps.settings->add(ToggleNotifications { on });
        if (guard)
            guard->accept();
    });
    // Passed without an open function, so the row is a plain frame and the switch is its one
    // control.
    sheet->body()->addWidget(
        tile({ "inventoryAlertsRow", QStringLiteral("📦"), palette::state::kNotice, QStringLiteral("Inventory Alerts"),
            QStringLiteral("Alert when items fall below minimum threshold"), alertSwitch, {} }));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    sheet->focusFirst();
    return sheet;
}

// Opens the language sheet with its single, already marked row. Choosing it just closes the sheet;
// no setting is read or written.
MoreSheet *MoreScreen::showLanguagePicker()
{
    MoreSheet::Heading heading;
    heading.title = QStringLiteral("Select Language");
    auto *sheet = new MoreSheet(this, QStringLiteral("languageSheet"), heading);
    QPointer<MoreSheet> guard(sheet);
    sheet->body()->addWidget(
        choiceRow(QStringLiteral("languageRowEnglish"), QStringLiteral("English (Default)"), true, [guard] {
            if (guard)
                guard->accept();
        }));
    auto *note = new QLabel(QStringLiteral("Hindi, Odia & Regional languages coming in next release"));
    note->setObjectName(QStringLiteral("languageNoteLabel"));
    note->setProperty("moreRole", QStringLiteral("muted"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    sheet->body()->addWidget(note);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    sheet->focusFirst();
    return sheet;
}

// Opens the update dialog on the same source the tile uses, so both describe the same state. The
// dialog holds a reference, so the source has to live as long as the dialog does.
UpdateDialog *MoreScreen::showUpdateDialog()
{
    auto *dialog = new UpdateDialog(this, *_updates);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    // Done after present(), and by name, since the dialog keeps its buttons to itself. If no such
    // button exists, the focus stays where present() left it.
    if (auto *check = dialog->findChild<QWidget *>(QStringLiteral("checkUpdatesButton")))
        check->setFocus(Qt::TabFocusReason);
    return dialog;
}

// Asks before signing out and returns at once; the rest runs in continuations. A yes leads to the
// logout callback and then to the login route, while a no ends there with nothing changed.
SignOutDialog *MoreScreen::confirmSignOut()
{
    auto *dialog = new SignOutDialog(this);
    // Hooked up before the dialog is presented, so an answer cannot come first. The dialog's
    // result is turned into yes for Accepted and no for anything else.
    QFuture<std::optional<bool>> answer
        = answerOf<bool>(dialog, [dialog] { return std::optional<bool>(dialog->result() == QDialog::Accepted); });
    answer.then(this, [this](const std::optional<bool> &yes) {
        // An empty answer and an explicit no are treated alike, so signing out needs a definite
        // yes.
        if (!yes.value_or(false))
            return;
        // Without a logout callback a finished future takes its place, so the same path leads on
        // to the login. The page is the context of both continuations below, so neither runs if it
        // is destroyed in the meantime.
        QFuture<void> done = _deps.logout ? _deps.logout() : QtFuture::makeReadyFuture();
        // Signing out never fails from the user's side: whatever the session's end reports,
        // the page goes on to the login.
        done.then(this,
                [this] {
                    if (_deps.go)
                        _deps.go(QStringLiteral("/login"));
                })
            .onFailed(this, [this] {
                if (_deps.go)
                    _deps.go(QStringLiteral("/login"));
            });
    });
    dialog->present();
    // Starts the keyboard on the answer that changes nothing, so a stray key press is less likely
    // to end the session.
    if (auto *cancel = dialog->findChild<QWidget *>(QStringLiteral("signOutCancelButton")))
        cancel->setFocus(Qt::TabFocusReason);
    return dialog;
}

// Shows a web page in the browser or, if that does not work out, its built-in text in the app. A
// bad address, a refused one, a launcher that reports failure and an exception all end in the same
// fallback.
void MoreScreen::openLegalUrl(const QString &path, const QString &title)
{
    UrlLauncher &launcher = _deps.launcher ? *_deps.launcher : platform::urlLauncher();
    bool opened = false;
    try {
        const QUrl address(config::siteBaseUrl() + path, QUrl::StrictMode);
        // The order matters: the checks stop at the first failure, so the launcher is not called
        // with an address that is invalid or not allowed.
        opened = address.isValid() && UrlLauncher::isAllowed(address) && launcher.launch(address);
    } catch (const std::exception &error) {
        // Logged at debug level and not shown to the user, who gets the built-in text instead.
        qCDebug(lcMoreScreen).noquote() << "MoreScreen::openLegalUrl: could not open" << path << error.what();
    } catch (...) {
        qCDebug(lcMoreScreen).noquote() << "MoreScreen::openLegalUrl: could not open" << path;
    }
    if (opened)
        return;
    // The built-in copy, so the text is never out of reach.
    const LegalPolicy policy = LegalContentData::getPolicy(path);
    // The map travels with the route as its extra data. A title given by the caller wins over the
    // policy's own, so "/contact.html" opens under "Contact Us".
    QVariantMap extra;
    extra.insert(QStringLiteral("title"), title.isEmpty() ? policy.title : title);
    extra.insert(QStringLiteral("content"), policy.content);
    pushTo(QStringLiteral("/more/legal"), extra);
}

// Opens a mail with the subject filled in. Unlike the legal pages it has no built-in replacement,
// so a failure leaves the page as it was and just writes to the log.
void MoreScreen::launchMail()
{
    UrlLauncher &launcher = _deps.launcher ? *_deps.launcher : platform::urlLauncher();
    try {
        // A false result means that no program took the link, which is a different case from the
        // exception handled below.
        if (!launcher.launch(featureRequestMailLink()))
            qCDebug(lcMoreScreen).noquote() << "Error launching mail: no mail program opened the link";
    } catch (const std::exception &error) {
        qCDebug(lcMoreScreen).noquote() << "Error launching mail:" << error.what();
    }
}

void MoreScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Most resizes stay on one side of the width limit, and the call then returns without touching
    // the grid.
    placeQuickAccess();
}

// Follows a theme that changes from outside the page. The test of _styled ignores events that come
// before the first build, and the comparison with _styledDark ignores palette and style changes
// that leave the page as dark or as light as it was.
void MoreScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tags' inks follow the theme too, so a change of theme builds the page again.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && _styled
        && isDark() != _styledDark)
        rebuild();
}

} // namespace tarvello
