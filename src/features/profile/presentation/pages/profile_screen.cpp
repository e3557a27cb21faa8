/*
 * Builds the account page and keeps it in step with the settings state. The constructor lays out
 * header, logo, names, tiles and reset button; after that each stateChanged signal goes through
 * render() for the content and restyle() for the colours. Navigation, messages and file picking
 * come in through Deps, and missing callbacks are skipped. Edits flow the other way as events:
 * pickImage() adds the chosen path to the settings, and the page redraws when a new state arrives.
 * The reset button asks for owner approval, then opens the confirmation dialog, whose outcome is
 * passed to showMessage.
 */
#include "features/profile/presentation/pages/profile_screen.h"

#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/page_scaffold.h"
#include "core/presentation/widgets/tap_target.h"
#include "core/theme/palette.h"
#include "features/profile/presentation/pages/master_reset_dialog.h"
#include "features/profile/presentation/widgets/profile_logo_circle.h"

#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>

namespace tarvello {

namespace {

Q_LOGGING_CATEGORY(lcAccount, "tarvello.profile.account")

constexpr int kAccountColumnWidth = 640;
constexpr int kResetMessageMs = 4000;

// The accountRole property is what the selectors in restyle() match, so a role without a rule
// there keeps the general label look. Plain text matters for the business and user names, where
// characters such as < must show as typed.
QLabel *accountLabel(const QString &text, const char *role, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setProperty("accountRole", QLatin1String(role));
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A caption in capitals, then a flat outlined card holding the tiles.
QWidget *accountSection(const QString &caption, const char *objectName, const QList<QWidget *> &tiles)
{
    auto *section = new QWidget;
    section->setObjectName(QLatin1String(objectName));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kSmall);
    column->addWidget(accountLabel(caption.toUpper(), "caption", "sectionCaptionLabel"));
    auto *card = new QFrame;
    card->setProperty("accountRole", QStringLiteral("card"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (QWidget *tile : tiles)
        rows->addWidget(tile);
    column->addWidget(card);
    return section;
}

// One tile: icon, title and subtitle, a chevron, then a thin divider below.
QWidget *accountTile(const char *objectName, const QString &icon, const QString &title, const QString &subtitle,
    std::function<void()> open)
{
    // The divider sits next to the tile inside this box, not within the tile, so the line stays
    // outside the tap area and the focus border.
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *tile = new TapTarget;
    tile->setObjectName(QLatin1String(objectName));
    tile->setProperty("accountRole", QStringLiteral("tile"));
    tile->setAccessibleName(title);
    tile->setCursor(Qt::PointingHandCursor);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(accountLabel(title, "title", "tileTitleLabel"));
    texts->addWidget(accountLabel(subtitle, "muted", "tileSubtitleLabel"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    row->setSpacing(palette::spacing::kMedium);
    row->addWidget(accountLabel(icon, "icon", "tileIconLabel"));
    row->addLayout(texts, 1);
    row->addWidget(accountLabel(QStringLiteral("›"), "chevron", "tileChevronLabel"));
    // The tile is also the connection's context, so the callback is dropped together with the
    // tile.
    QObject::connect(tile, &TapTarget::activated, tile, std::move(open));
    stack->addWidget(tile);
    auto *divider = new QFrame;
    divider->setProperty("accountRole", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    stack->addWidget(divider);
    return box;
}

} // namespace

ProfileScreen::ProfileScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("profileScreen"));
    // A QWidget subclass does not paint a style sheet background without this attribute, so the
    // page colour set in restyle() would not show.
    setAttribute(Qt::WA_StyledBackground);

    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Account");
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("accountBackButton"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setProperty("accountRole", QStringLiteral("back"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, &ProfileScreen::leave);
    header.leading = back;
    header.backFallbackRoute = QStringLiteral("/more");
    // Made first, so its controls come first in the Tab order.
    auto *headerWidget = new ImmersiveScreenHeader(header, this);

    auto *content = new QWidget;
    content->setProperty("accountRole", QStringLiteral("page"));
    const page_scaffold::CentredColumn centred = page_scaffold::centredColumn(content, kAccountColumnWidth,
        QMargins(palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection,
            palette::spacing::kSection),
        palette::spacing::kSmall);
    centred.box->setObjectName(QStringLiteral("accountColumn"));
    QVBoxLayout *column = centred.column;

    _logo = new ProfileLogoCircle(kLogoRadius);
    connect(_logo, &TapTarget::activated, this, &ProfileScreen::pickImage);
    column->addWidget(_logo, 0, Qt::AlignHCenter);
    column->addSpacing(palette::spacing::kSmall);
    _businessName = accountLabel({}, "name", "businessNameLabel");
    _businessName->setAlignment(Qt::AlignHCenter);
    _businessName->setWordWrap(true);
    column->addWidget(_businessName);
    _userName = accountLabel({}, "muted", "userNameLabel");
    _userName->setAlignment(Qt::AlignHCenter);
    column->addWidget(_userName);
    column->addSpacing(palette::spacing::kSection);

    column->addWidget(accountSection(QStringLiteral("Business Profile"), "businessProfileSection",
        { accountTile("editBusinessTile", QStringLiteral("🏪"), QStringLiteral("Edit Business Details"),
            QStringLiteral("Update name and address"), [this] {
                if (_deps.go)
                    _deps.go(QStringLiteral("/profile/edit?tab=profile"));
            }) }));
    column->addSpacing(palette::spacing::kLarge);
    column->addWidget(accountSection(QStringLiteral("Preferences & Hardware"), "preferencesSection",
        { accountTile("keyboardShortcutsTile", QStringLiteral("⌨"), QStringLiteral("Keyboard Shortcuts"),
            QStringLiteral("Customize POS hotkeys, billing keys & shortcuts"), [this] {
                if (_deps.go)
                    _deps.go(QStringLiteral("/profile/shortcuts"));
            }) }));
    column->addSpacing(palette::spacing::kSection);
    auto *reset = new QPushButton(QStringLiteral("Master Reset: Clear All Data"));
    reset->setObjectName(QStringLiteral("masterResetButton"));
    reset->setProperty("accountRole", QStringLiteral("danger"));
    reset->setCursor(Qt::PointingHandCursor);
    // Clearing the books is the owner's: the master PIN first, once one is set.
    connect(reset, &QPushButton::clicked, this, [this] {
        // The approval may be answered after this page is gone; the guarded pointer is then null
        // and nothing opens.
        QPointer<ProfileScreen> self(this);
        requestOwnerApproval(this, QStringLiteral("A master reset clears every record of the shop."), [self] {
            if (self)
                self->showResetConfirmation();
        });
    });
    column->addWidget(reset);
    column->addStretch(1);

    page_scaffold::headerOverScrollingContent(this, headerWidget, content, QStringLiteral("accountScrollArea"));

    if (_deps.settings) {
        connect(_deps.settings, &SettingsBloc::stateChanged, this, [this](const SettingsState &state) {
            render(state);
            restyle();
        });
        // The signal reports only later states, so the current one is drawn by hand.
        render(_deps.settings->state());
    } else {
        render(SettingsState());
    }
    restyle();
}

ProfileScreen::~ProfileScreen() = default;

// An absent path, one made of blanks, a missing file and an unreadable format all end as nullopt.
// Blanks are trimmed only for the test; the reader gets the path as stored.
std::optional<QImage> ProfileScreen::profileImage(const std::optional<QString> &path)
{
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    QImageReader reader(*path);
    // Applies the orientation stored in the file's metadata, so a photo taken sideways is shown
    // upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Not the opposite of logoShowsImage(): a stored path whose file cannot be read gives tintOnly,
// and both then return false.
bool ProfileScreen::logoShowsIcon() const
{
    return _logo->shows() == ProfileLogoCircle::Shows::icon;
}

bool ProfileScreen::logoShowsImage() const
{
    return _logo->shows() == ProfileLogoCircle::Shows::image;
}

// The logo has three outcomes: no usable path shows the icon, a readable file shows the image, and
// a path that cannot be read leaves the tint alone. The file is read again on every call, even
// when the state changed in some other setting.
void ProfileScreen::render(const SettingsState &state)
{
    const bool hasPath = state.businessLogoPath && !state.businessLogoPath->trimmed().isEmpty();
    if (!hasPath) {
        _logo->setLogo(ProfileLogoCircle::Shows::icon, std::nullopt);
    } else {
        std::optional<QImage> image = profileImage(state.businessLogoPath);
        // A moved-from optional still reports that it holds a value, so the choice is right
        // whichever argument is evaluated first.
        _logo->setLogo(image ? ProfileLogoCircle::Shows::image : ProfileLogoCircle::Shows::tintOnly, std::move(image));
    }
    // The fallback covers an absent name only; a stored empty string is shown as empty.
    _businessName->setText(state.businessName.value_or(QStringLiteral("My Business")));
    _userName->setText(state.userName.value_or(QStringLiteral("User")));
}

void ProfileScreen::leave()
{
    // When a page can be popped the method ends in this branch, even without a pop callback. The
    // route to More is for the case where nothing can be popped, or where canPop was not supplied.
    if (_deps.canPop && _deps.canPop()) {
        if (_deps.pop)
            _deps.pop();
        return;
    }
    if (_deps.go)
        _deps.go(QStringLiteral("/more"));
}

void ProfileScreen::pickImage()
{
    FileSelector &files = _deps.files ? *_deps.files : platform::fileSelector();
    // A file picker may run an event loop of its own, during which this page can be destroyed or
    // hidden. The pointer is taken before the call so that this can be noticed afterwards.
    QPointer<ProfileScreen> self(this);
    std::optional<QString> picked;
    try {
        picked = files.openFile(QStringLiteral("Choose Business Logo"),
            { QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)") });
    } catch (const std::exception &error) {
        qCWarning(lcAccount).noquote() << "Could not open the image picker:" << error.what();
        return;
    }
    // Order matters: self is tested before isVisible() and _deps, which read this object. A result
    // without a path ends here too and leaves the stored logo alone.
    if (!picked || !self || !isVisible() || !_deps.settings)
        return;
    _deps.settings->add(UpdateBusinessLogo { *picked });
}

MasterResetDialog *ProfileScreen::resetDialog() const
{
    return _resetDialog.data();
}

void ProfileScreen::showResetConfirmation()
{
    // One dialog at a time. The pointer clears itself when the dialog is deleted, which allows the
    // next one.
    if (_resetDialog)
        return;
    auto *dialog = new MasterResetDialog(this, _deps.settings);
    _resetDialog = dialog;
    // deleteLater waits for the event loop, so the dialog is still alive when its finish() emits
    // resetFinished after done().
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    auto showMessage = _deps.showMessage;
    QPointer<ProfileScreen> self(this);
    connect(dialog, &MasterResetDialog::resetFinished, this, [self, showMessage](const QString &error) {
        // Told only after the holder has finished: success once the records are gone,
        // the failure otherwise.
        if (!self || !showMessage)
            return;
        if (error.isEmpty())
            showMessage(QStringLiteral("All data has been cleared."), false, kResetMessageMs);
        else
            showMessage(error, true, kResetMessageMs);
    });
    dialog->present();
}

// Alt must be the sole modifier: Alt+Left goes back, while Ctrl+Alt+Left is passed to the base
// class.
void ProfileScreen::keyPressEvent(QKeyEvent *event)
{
    // The system back request runs the same step as the back arrow.
    if (event->key() == Qt::Key_Back || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Derives the theme from the lightness of the window colour (0 to 255): #202020 has 32 and counts
// as dark, #F5F5F5 has 245 and counts as light. The sheet is built on the first call and again
// only when that answer changes.
void ProfileScreen::restyle()
{
    // The root view dresses the application in the chosen theme; the page follows it.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    if (_styled && dark == _styledDark)
        return;
    // Recorded before setStyleSheet(), which itself raises a StyleChange and so comes back here
    // through changeEvent(). With the flags already set, the nested call returns at the check
    // above; set afterwards, they would let it recurse.
    _styled = true;
    _styledDark = dark;
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };
    _logo->setColours(c.primary, c.onPrimary, c.pageBackground);
    // The transparent 2px border on a tile reserves the room of the focus border, so focus changes
    // the colour without moving the contents.
    QString sheet
        = QStringLiteral("QWidget#profileScreen { background: %1; }\n"
                         "QWidget[accountRole=\"page\"], QScrollArea { background: transparent; border: none; }\n"
                         "QFrame[accountRole=\"card\"] { background: %2; border: 1px solid %3;"
                         " border-radius: %4px; }\n"
                         "QFrame[accountRole=\"divider\"] { background: %3; border: none; }\n"
                         "QFrame[accountRole=\"tile\"] { background: transparent; border: 2px solid transparent;"
                         " border-radius: %4px; }\n"
                         "QFrame[accountRole=\"tile\"]:focus { border: 2px solid %5; }\n")
              .arg(css(c.pageBackground), css(c.formPanel), css(c.cardBorder))
              .arg(palette::radius::kCard)
              .arg(css(c.primary));
    // Markers start again at %1 in this piece, which is why its values are filled in before it is
    // appended. The plain QLabel rule sets the default, and the role rules override it by being
    // more specific.
    sheet += QStringLiteral("QLabel { background: transparent; color: %1; }\n"
                            "QLabel[accountRole=\"caption\"] { color: %2; font-size: %3px; font-weight: %4; }\n"
                            "QLabel[accountRole=\"title\"] { color: %5; font-weight: %4; font-size: %6px; }\n"
                            "QLabel[accountRole=\"muted\"] { color: %7; font-size: %6px; }\n"
                            "QLabel[accountRole=\"name\"] { color: %5; font-size: %8px; font-weight: %4; }\n"
                            "QLabel[accountRole=\"icon\"], QLabel[accountRole=\"chevron\"] { color: %7;"
                            " font-size: %9px; }\n")
                 .arg(css(c.mainText), css(c.primary))
                 .arg(palette::font::kCaption)
                 .arg(palette::font::kBold)
                 .arg(css(c.heading))
                 .arg(palette::font::kBody)
                 .arg(css(c.bodyText))
                 .arg(palette::font::kHeadline)
                 .arg(palette::font::kTitle);
    // An alpha of 0.08 is about 20 of 255, so the HexArgb name used below starts with #14. The
    // shorter #RRGGBB form would drop the alpha and paint the button in the solid error colour.
    QColor faintRed = QColor::fromRgba(c.error);
    faintRed.setAlphaF(0.08);
    sheet += QStringLiteral("QPushButton[accountRole=\"danger\"] { background: %1; color: %2; border: 1px solid %2;"
                            " border-radius: %3px; padding: 12px; font-weight: %4; font-size: %5px; }\n"
                            "QPushButton[accountRole=\"danger\"]:focus { border: 2px solid %2; }\n"
                            "QPushButton[accountRole=\"back\"] { background: transparent; color: %6; border: 2px solid"
                            " transparent; border-radius: %3px; font-size: %7px; padding: 2px 10px; }\n"
                            "QPushButton[accountRole=\"back\"]:focus { border: 2px solid %8; }\n")
                 .arg(faintRed.name(QColor::HexArgb), css(c.error))
                 .arg(palette::radius::kCard)
                 .arg(palette::font::kBold)
                 .arg(palette::font::kBody)
                 .arg(css(c.heading))
                 .arg(palette::font::kTitle)
                 .arg(css(c.primary));
    setStyleSheet(sheet);
}

void ProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Either event can follow a theme switch; restyle() ignores those that leave light or dark as
    // it was.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

} // namespace tarvello
