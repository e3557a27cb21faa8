// The security settings screen.
#include "more/presentation/pages/security_settings_screen.h"

#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/app_lock/recovery_key_dialog.h"
#include "core/services/security/app_lock_service.h"
#include "core/theme/palette.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Builds the page's rows over the app-lock service and keeps the widgets in step with it.
// loadState() copies the service's PIN flag and auto-lock minutes into two cached fields, and
// render() writes those fields into the widgets. The switch opens a dialog whose success signal
// leads back to loadState(), while the combo box writes to the service and reads the minutes back
// before rendering. The constructor has to create the widgets before it calls loadState(), since
// render() uses them without null checks.
QLabel *subtitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("body"));
    label->setWordWrap(true);
    return label;
}

// A settings row: title and subtitle on the left, a control on the right.
QWidget *row(const QString &title, QLabel *sub, QWidget *control, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *grid = new QGridLayout(widget);
    auto *heading = new QLabel(title, widget);
    heading->setProperty("role", QStringLiteral("heading"));
    grid->addWidget(heading, 0, 0);
    grid->addWidget(sub, 1, 0);
    // The control spans both text rows, so it is centred against title and subtitle together.
    grid->addWidget(control, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    // The text column takes the spare width, which keeps the controls at the right edge.
    grid->setColumnStretch(0, 1);
    return widget;
}

} // namespace

// Built once on first use, so the returned reference stays valid between calls. The labels become
// the combo box texts and the minutes its item data; 0 means no timeout, and render() has a
// separate text for it.
const QList<QPair<QString, int>> &SecuritySettingsScreen::autoLockChoices()
{
    static const QList<QPair<QString, int>> choices = {
        { QStringLiteral("Never"), 0 },
        { QStringLiteral("5 Mins"), 5 },
        { QStringLiteral("10 Mins"), 10 },
        { QStringLiteral("15 Mins"), 15 },
        { QStringLiteral("30 Mins"), 30 },
    };
    return choices;
}

SecuritySettingsScreen::SecuritySettingsScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("securitySettingsScreen"));
    // After this fallback the rest of the class uses the lock without a null check. The two
    // callbacks have no fallback, so the handlers here test them before calling.
    if (!_deps.lock)
        _deps.lock = &AppLockService::instance();

    // Dressed as the other settings pages: a page title, then cards in the theme's colours.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    outer->setSpacing(palette::spacing::kMedium);
    auto *title = new QLabel(QStringLiteral("Security & Password"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setProperty("role", QStringLiteral("heading"));
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    outer->addWidget(title);

    auto *card = new QFrame(this);
    card->setProperty("role", QStringLiteral("card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    auto *heading = new QLabel(QStringLiteral("🛡 Master App Lock Protection"), card);
    heading->setProperty("role", QStringLiteral("heading"));
    cardLayout->addWidget(heading);
    cardLayout->addWidget(subtitle(QStringLiteral("Require a 4-6 digit PIN every time Tarvello starts up or when "
                                                  "stepping away with Ctrl + L."),
        card));
    outer->addWidget(card);

    auto *settingsCard = new QFrame(this);
    settingsCard->setObjectName(QStringLiteral("securityRowsCard"));
    settingsCard->setProperty("role", QStringLiteral("card"));
    auto *settings = new QVBoxLayout(settingsCard);
    settings->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    outer->addWidget(settingsCard);

    _switch = new QCheckBox(this);
    _switch->setObjectName(QStringLiteral("pinLockCheckBox"));
    _switch->setProperty("role", QStringLiteral("form"));
    _switchSubtitle = subtitle(QString(), this);
    settings->addWidget(row(QStringLiteral("Enable Master PIN Lock"), _switchSubtitle, _switch, this));
    // The switch shows only what was last read: a dialog decides whether it moves.
    connect(_switch, &QCheckBox::clicked, this, [this](bool on) {
        // The box has already toggled when clicked arrives, so this puts the last read state back.
        // With the PIN off, a click gives on = true, the box returns to unchecked, and cancelling
        // the dialog leaves nothing to undo. setChecked() does not emit clicked, so the handler is
        // not entered again.
        _switch->setChecked(_pinEnabled);
        if (on) {
            showSetPinDialog(false);
        } else if (_deps.lock->isDisableRefused()) {
            // Said before the PIN is asked for; the service refuses it either way.
            if (_deps.showMessage)
                _deps.showMessage(AppLockService::disableRefusalText(), 4000);
        } else {
            showDisablePinDialog();
        }
    });

    // These rows share one parent so that render() can show or hide them together with the PIN
    // state.
    _lockedRows = new QWidget(this);
    auto *rows = new QVBoxLayout(_lockedRows);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *change = new QPushButton(QStringLiteral("›"), _lockedRows);
    change->setObjectName(QStringLiteral("changePinButton"));
    connect(change, &QPushButton::clicked, this, [this] { showSetPinDialog(true); });
    rows->addWidget(row(QStringLiteral("Change Master PIN"),
        subtitle(QStringLiteral("Update your current 4-6 digit security PIN"), _lockedRows), change, _lockedRows));

    _autoLock = new QComboBox(_lockedRows);
    _autoLock->setObjectName(QStringLiteral("autoLockComboBox"));
    for (const auto &choice : autoLockChoices())
        _autoLock->addItem(choice.first, choice.second);
    _autoLockSubtitle = subtitle(QString(), _lockedRows);
    // activated comes from a user's choice and not from setCurrentIndex(), so render() can select
    // an entry without writing it back to the service.
    connect(_autoLock, &QComboBox::activated, this, [this](int index) {
        _deps.lock->setAutoLockTimeoutMinutes(_autoLock->itemData(index).toInt());
        // Read back rather than taken from the chosen item, so the page shows the value the
        // service reports.
        _minutes = _deps.lock->getAutoLockTimeoutMinutes();
        render();
    });
    rows->addWidget(row(QStringLiteral("Auto-Lock On Inactivity"), _autoLockSubtitle, _autoLock, _lockedRows));

    auto *lockNow = new QPushButton(QStringLiteral("Lock Now"), _lockedRows);
    lockNow->setObjectName(QStringLiteral("lockNowButton"));
    connect(lockNow, &QPushButton::clicked, this, [this] {
        // The session is locked before the message and the page change, so neither callback runs
        // while it is still open.
        _deps.lock->lockSession();
        if (_deps.showMessage)
            _deps.showMessage(QStringLiteral("Session locked. Enter PIN to resume."), 4000);
        if (_deps.go)
            _deps.go(QStringLiteral("/app-lock"));
    });
    rows->addWidget(row(QStringLiteral("Quick Lock Desktop Now"),
        subtitle(QStringLiteral("Press Ctrl + L or click here to lock immediately"), _lockedRows), lockNow,
        _lockedRows));
    settings->addWidget(_lockedRows);
    outer->addStretch(1);

    loadState();
}

void SecuritySettingsScreen::loadState()
{
    _pinEnabled = _deps.lock->isPinEnabled();
    _minutes = _deps.lock->getAutoLockTimeoutMinutes();
    render();
}

void SecuritySettingsScreen::render()
{
    _switch->setChecked(_pinEnabled);
    _switchSubtitle->setText(
        _pinEnabled ? QStringLiteral("Active (App asks PIN on launch)") : QStringLiteral("Disabled"));
    _lockedRows->setVisible(_pinEnabled);
    // The lookup goes by minutes, not by label: 15 finds index 3. Minutes outside the choices give
    // -1, which would clear the selection if passed on, so the current entry is kept instead.
    const int index = _autoLock->findData(_minutes);
    if (index >= 0)
        _autoLock->setCurrentIndex(index);
    _autoLockSubtitle->setText(_minutes == 0
            ? QStringLiteral("Never (Only on app restart or Ctrl+L)")
            : QStringLiteral("After ") + QString::number(_minutes) + QStringLiteral(" minutes of inactivity"));
}

// Serves both first set-up (false) and PIN change (true). open() returns at once, so the result
// arrives through pinSet, and the dialog deletes itself on closing.
void SecuritySettingsScreen::showSetPinDialog(bool changeMode)
{
    auto *dialog = new SetPinDialog(*_deps.lock, changeMode, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SetPinDialog::pinSet, this, [this](const QString &key) {
        // Refreshed first, so the page behind the recovery key dialog already shows the new PIN
        // state.
        loadState();
        showRecoveryKeyDisplayDialog(key);
    });
    dialog->open();
}

// Only turnedOff reloads the page. Closing the dialog any other way needs no repair, because the
// switch was put back before it opened.
void SecuritySettingsScreen::showDisablePinDialog()
{
    auto *dialog = new DisablePinDialog(*_deps.lock, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DisablePinDialog::turnedOff, this, &SecuritySettingsScreen::loadState);
    dialog->open();
}

// The key is handed straight to the dialog and is not kept in a field of this screen.
void SecuritySettingsScreen::showRecoveryKeyDisplayDialog(const QString &recoveryKey)
{
    auto *dialog = new RecoveryKeyDialog(recoveryKey, _deps.showMessage, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tarvello
