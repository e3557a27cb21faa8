// The staff member form sheet and the removal dialog.
#include "features/teams/presentation/member_form_sheet.h"

#include "core/config/config_values.h"
#include "core/net/async_task.h"
#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/team_service.h"
#include "core/theme/palette.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// The position in this list numbers the chips' object names, so roleChip0 is Cashier and roleChip3
// is Store Manager, and it sets the order the arrow keys follow. The text itself is what a member
// stores as role, and refresh() finds the chosen chip by comparing it. The constructor spells out
// "Cashier" on its own as the starting role, so renaming that entry means changing both places.
const QStringList &teamRoles()
{
    static const QStringList roles { QStringLiteral("Cashier"), QStringLiteral("Billing Operator"),
        QStringLiteral("Sales Associate"), QStringLiteral("Store Manager") };
    return roles;
}

// The name of the backend's mail service, as the form credits it.
QString mailServiceName()
{
    return config::value(QStringLiteral("staff.mail-service-name"), QStringLiteral("Tarvello Mail"));
}

QLabel *formText(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Wrapping makes the label's height depend on its width. StaffRemovalDialog::contentSize()
    // counts on this when it asks the panel for a height at a fixed width.
    label->setWordWrap(true);
    setRole(label, role);
    return label;
}

QPushButton *plainButton(const QString &text, const QString &role, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // A push button in a dialog is auto-default unless told otherwise, and would then answer Enter
    // itself while focused. With this off, Enter goes on to the dialog's own key handling.
    button->setAutoDefault(false);
    setRole(button, role);
    // The quiet look leaves no room of its own around a symbol.
    if (role == QLatin1String("quiet")) {
        button->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; }")
                                  .arg(palette::spacing::kTight)
                                  .arg(palette::spacing::kSmall));
    }
    return button;
}

} // namespace

// The key is the name a permission is stored under. The two flags that end each row say what a
// missing key reads as, and whether the switch shows the opposite of the stored value. The list is
// static because _switches keeps pointers to its rows for as long as a sheet lives; a list built
// per call would leave them dangling.
const QList<TeamPermissionRow> &MemberFormSheet::permissionRows()
{
    static const QList<TeamPermissionRow> rows {
        { "can_view_pos", "💳 POS Billing & Invoice Creation",
            "Allows staff to punch bills and print receipts for customers.", true, false },
        { "can_view_inventory", "📦 View Inventory Items",
            "Allows staff to search stock and view retail selling prices.", true, false },
        { "can_view_purchase_price", "🛡️ Hide Purchase Rate & Margin (Anti-Theft)",
            "Wholesale purchase rate and profit margins stay 100% hidden from staff.", false, true },
        { "can_view_financials", "🔒 Lock Financials (Net Profit, Bank, Cash)",
            "Staff cannot view store net earnings, cash in hand, or bank reridars.", false, true },
        { "can_view_contacts", "👥 View Customer Contacts",
            "Search customer phone numbers for digital receipt dispatch.", true, false },
        { "can_manage_settings", "⚙️ Business Settings & Configuration",
            "Strictly locks business profile, GST tax rates, and thermal settings.", false, false },
    };
    return rows;
}

MemberFormSheet::MemberFormSheet(
    QWidget *context, TeamService &service, std::optional<TeamMember> editing, TeamMessage message)
    : OverlayDialog(context)
    , _service(service)
    , _editing(std::move(editing))
    , _message(std::move(message))
{
    setObjectName(QStringLiteral("memberFormSheet"));
    // Eight hex digits of a random UUID follow the prefix, as in stf_3f2a9c1e; with braces left
    // in, the first of the eight would be "{". The id is drawn once per sheet, so each call of
    // memberFromForm() for a new member returns the same one. An edit keeps the member's own id
    // instead.
    _newId = QStringLiteral("stf_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    _role = _editing ? _editing->role : QStringLiteral("Cashier");
    _verified = _editing && _editing->isEmailVerified;
    // Must be set before build(), because permissionRow() reads the stored values to give each
    // switch its first position.
    _permissions = _editing ? _editing->permissions : TeamMember::defaultPermissions();
    build();
    // Comes after build(), since refresh() uses the widgets made there without checking for null.
    // It also gives the send button its first label, which build() leaves empty.
    refresh();
}

void MemberFormSheet::build()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("memberFormScrollArea"));
    // Lets the panel take the width of the scroll area, so fields and wrapped texts follow the
    // sheet's width and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setRole(scroll, QStringLiteral("formPanel"));
    auto *panel = new QFrame;
    setRole(panel, QStringLiteral("formPanel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kSection);
    layout->setSpacing(palette::spacing::kSmall);

    auto *titleRow = new QHBoxLayout;
    auto *title = formText(_editing ? QStringLiteral("Edit Staff Member") : QStringLiteral("Add Store Staff"),
        QStringLiteral("heading"), panel);
    title->setObjectName(QStringLiteral("formTitleLabel"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(palette::font::kTitle);
    title->setFont(titleFont);
    titleRow->addWidget(title, 1);
    auto *close = plainButton(QStringLiteral("✕"), QStringLiteral("quiet"), panel);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(QStringLiteral("Close"));
    // Tab passes over this button; it takes focus only from a click.
    close->setFocusPolicy(Qt::ClickFocus);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);
    layout->addWidget(
        formText(QStringLiteral(
                     "Configure staff profile, 4-digit quick PIN, email OTP verification, and tab-level access locks."),
            QStringLiteral("body"), panel));

    layout->addWidget(fieldLabel(QStringLiteral("Staff Full Name *"), panel));
    _name = new QLineEdit(_editing ? _editing->name : QString(), panel);
    _name->setObjectName(QStringLiteral("nameLineEdit"));
    styleInput(_name, QStringLiteral("e.g. Ramesh Kumar"), QStringLiteral("👤"));
    layout->addWidget(_name);

    layout->addWidget(fieldLabel(QStringLiteral("Staff Email Address *"), panel));
    _email = new QLineEdit(_editing ? _editing->email : QString(), panel);
    _email->setObjectName(QStringLiteral("emailLineEdit"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    styleInput(_email, QStringLiteral("e.g. ramesh.staff@gmail.com"), QStringLiteral("✉"));
    // The tick sits inside the field at its right end. It and the badge below the field are shown
    // and hidden together by refresh(), from _verified.
    _emailCheck = _email->addAction(
        textIcon(QStringLiteral("✔"), _email, QColor::fromRgba(palette::state::kSuccess)), QLineEdit::TrailingPosition);
    _emailCheck->setObjectName(QStringLiteral("emailVerifiedAction"));
    _emailCheck->setToolTip(QStringLiteral("Email verified"));
    layout->addWidget(_email);
    // The verification belongs to the address that was checked: an edited address is
    // checked again.
    connect(_email, &QLineEdit::textEdited, this, [this] {
        // While the address is unverified there is nothing to withdraw, so ordinary typing does
        // not lay the sheet out again. The signal is textEdited, which fires for the user's
        // changes and not for setText().
        if (!_verified)
            return;
        _verified = false;
        refresh();
    });

    _verifiedBadge = formText(
        QStringLiteral("✔ Email Verified via %1 OTP").arg(mailServiceName()), QStringLiteral("successText"), panel);
    _verifiedBadge->setObjectName(QStringLiteral("verifiedBadgeLabel"));
    layout->addWidget(_verifiedBadge);
    _sendCode = new BusyButton(QString(), panel);
    _sendCode->setObjectName(QStringLiteral("sendOtpButton"));
    _sendCode->setAutoDefault(false);
    setRole(_sendCode, QStringLiteral("outline"));
    connect(_sendCode, &QPushButton::clicked, this, &MemberFormSheet::sendCode);
    layout->addWidget(_sendCode);

    _codeBox = new QFrame(panel);
    _codeBox->setObjectName(QStringLiteral("otpBox"));
    setRole(_codeBox, QStringLiteral("infoPanel"));
    auto *codeLayout = new QVBoxLayout(_codeBox);
    codeLayout->addWidget(fieldLabel(QStringLiteral("Enter 6-Digit OTP"), _codeBox));
    auto *codeRow = new QHBoxLayout;
    _code = new QLineEdit(_codeBox);
    _code->setObjectName(QStringLiteral("otpLineEdit"));
    _code->setMaxLength(6);
    // The pattern accepts any length from zero to six digits so that a code can be typed digit by
    // digit. A short code such as 482 is therefore valid here, and verifyCode() checks the full
    // length.
    _code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), _code));
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    styleInput(_code, QStringLiteral("482913"), QStringLiteral("🔑"));
    codeRow->addWidget(_code, 1);
    _verify = new BusyButton(QStringLiteral("Verify"), _codeBox);
    _verify->setObjectName(QStringLiteral("verifyOtpButton"));
    _verify->setAutoDefault(false);
    setRole(_verify, QStringLiteral("primary"));
    connect(_verify, &QPushButton::clicked, this, &MemberFormSheet::verifyCode);
    codeRow->addWidget(_verify);
    codeLayout->addLayout(codeRow);
    layout->addWidget(_codeBox);

    auto *pinRow = new QHBoxLayout;
    auto *pinColumn = new QVBoxLayout;
    pinColumn->addWidget(fieldLabel(QStringLiteral("4-Digit Staff PIN *"), panel));
    auto *pinField = new QHBoxLayout;
    // The stored PIN is a hash: an edit starts empty and keeps it unless a new one is typed.
    _pin = new QLineEdit(QString(), panel);
    _pin->setObjectName(QStringLiteral("pinLineEdit"));
    _pin->setMaxLength(4);
    // As with the code field, a partly typed PIN passes the validator; save() is where exactly
    // four digits are required.
    _pin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), _pin));
    _pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    styleInput(_pin,
        _editing && _editing->hasOwnPin ? QStringLiteral("Empty keeps the current PIN") : QStringLiteral("e.g. 4821"),
        QStringLiteral("🔒"));
    pinField->addWidget(_pin, 1);
    _pinEye = plainButton(QStringLiteral("👁"), QStringLiteral("quiet"), panel);
    _pinEye->setObjectName(QStringLiteral("pinVisibilityButton"));
    // Only the flag changes here; refresh() turns it into the echo mode and the button's tooltip.
    connect(_pinEye, &QPushButton::clicked, this, [this] {
        _pinHidden = !_pinHidden;
        refresh();
    });
    pinField->addWidget(_pinEye);
    pinColumn->addLayout(pinField);
    pinRow->addLayout(pinColumn, 1);
    auto *phoneColumn = new QVBoxLayout;
    phoneColumn->addWidget(fieldLabel(QStringLiteral("Phone (Optional)"), panel));
    _phone = new QLineEdit(_editing ? _editing->phone.value_or(QString()) : QString(), panel);
    _phone->setObjectName(QStringLiteral("phoneLineEdit"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    styleInput(_phone, QStringLiteral("9876543210"), QStringLiteral("📞"));
    phoneColumn->addWidget(_phone);
    pinRow->addLayout(phoneColumn, 1);
    layout->addLayout(pinRow);

    layout->addWidget(formText(QStringLiteral("Assigned Counter Role"), QStringLiteral("caption"), panel));
    auto *chips = new QHBoxLayout;
    for (qsizetype i = 0; i < teamRoles().size(); ++i) {
        const QString role = teamRoles().at(i);
        auto *chip = plainButton(role, QStringLiteral("filterChip"), panel);
        chip->setObjectName(QStringLiteral("roleChip%1").arg(i));
        chip->setCheckable(true);
        // A click flips a checkable button before this runs, so clicking the chosen chip would
        // leave it unchecked. Since there is no button group, refresh() puts every chip's state
        // right from _role. The role is captured by value because the loop variable is gone by the
        // time of the click.
        connect(chip, &QPushButton::clicked, this, [this, role] {
            // The chosen chip stays chosen; another one makes its role the form's.
            _role = role;
            refresh();
        });
        chips->addWidget(chip);
        _roleChips.append(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);

    auto *locks = new QFrame(panel);
    locks->setObjectName(QStringLiteral("permissionBox"));
    setRole(locks, QStringLiteral("quietPanel"));
    auto *lockLayout = new QVBoxLayout(locks);
    lockLayout->addWidget(
        formText(QStringLiteral("Tab-Level Permission Locks (Anti-Theft)"), QStringLiteral("heading"), locks));
    lockLayout->addWidget(formText(
        QStringLiteral("Control which sections this staff member can see and open."), QStringLiteral("faint"), locks));
    for (const TeamPermissionRow &row : permissionRows())
        lockLayout->addWidget(permissionRow(row));
    layout->addWidget(locks);

    // The doubled ampersand shows as one; a single one in a button's text would mark the next
    // character as a shortcut key.
    _saveButton = new BusyButton(
        _editing ? QStringLiteral("Save Staff Changes") : QStringLiteral("Save && Activate Staff Member"), panel);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setDefault(true);
    setRole(_saveButton, QStringLiteral("primary"));
    connect(_saveButton, &QPushButton::clicked, this, &MemberFormSheet::save);
    layout->addWidget(_saveButton);

    scroll->setWidget(panel);
    setContent(scroll);
    _name->setFocus();
}

// Builds one switch row and records it in _switches for refresh(). The row must come from
// permissionRows(), because its address is kept after this call returns.
QWidget *MemberFormSheet::permissionRow(const TeamPermissionRow &row)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, palette::spacing::kTight, 0, palette::spacing::kTight);
    auto *texts = new QVBoxLayout;
    auto *label = new QLabel(QString::fromUtf8(row.label), box);
    label->setWordWrap(true);
    setRole(label, QStringLiteral("caption"));
    if (row.inverted) {
        // The two lock rows stand out in the accent colour.
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(palette::css(palette::brand::kAccent)));
    }
    texts->addWidget(label);
    texts->addWidget(formText(QString::fromUtf8(row.subtitle), QStringLiteral("faint"), box));
    layout->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(box);
    toggle->setObjectName(QStringLiteral("permissionSwitch_%1").arg(QLatin1String(row.key)));
    toggle->setAccessibleName(QString::fromUtf8(row.label));
    const QString key = QLatin1String(row.key);
    const bool stored = _permissions.value(key, row.missingReadsAs);
    // For an inverted row the switch means "locked", while the stored value means "may view". If
    // can_view_financials is missing it reads as false, so the switch stands on; turning it off
    // stores true. The position is set before the signal is connected: otherwise this call could
    // write a permission and run refresh() while build() has not yet made the save button.
    toggle->setChecked(row.inverted ? !stored : stored);
    connect(toggle, &QAbstractButton::toggled, this, [this, key, inverted = row.inverted](bool on) {
        // The same inversion in the other direction, so what is stored keeps the sense of its key
        // and not that of the switch.
        _permissions.set(key, inverted ? !on : on);
        refresh();
    });
    layout->addWidget(toggle);
    _switches.append({ &row, toggle });
    return box;
}

// Brings the widgets in line with the form's flags. Handlers change a flag and then call this,
// rather than touching widgets themselves, so a new piece of state needs its display added here.
// It leaves the text of the input fields alone and can be called at any time after build().
void MemberFormSheet::refresh()
{
    _verifiedBadge->setVisible(_verified);
    _emailCheck->setVisible(_verified);
    _sendCode->setVisible(!_verified);
    // The configured service name goes into a button's text, where a lone ampersand would be taken
    // as a shortcut mark, so it is escaped first.
    _sendCode->setLabel(_codeSent
            ? QStringLiteral("Resend OTP")
            : QStringLiteral("➤ Send Verification OTP (%1 • ₹0 cost)").arg(escapeAmpersands(mailServiceName())));
    _sendCode->setBusy(_sendingCode);
    // The code box needs a sent code and an address still unverified. A successful check hides it,
    // and so does a failed resend, because sendCode() then sets _codeSent to false.
    _codeBox->setVisible(_codeSent && !_verified);
    _verify->setBusy(_checkingCode);
    _pin->setEchoMode(_pinHidden ? QLineEdit::Password : QLineEdit::Normal);
    _pinEye->setToolTip(_pinHidden ? QStringLiteral("Show PIN") : QStringLiteral("Hide PIN"));
    for (QPushButton *chip : std::as_const(_roleChips))
        chip->setChecked(chip->text() == _role);
    for (const auto &[row, toggle] : std::as_const(_switches)) {
        const bool stored = _permissions.value(QLatin1String(row->key), row->missingReadsAs);
        // Without the blocker a changed position would emit toggled, whose handler writes the
        // permission and calls refresh() again from inside this one.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(row->inverted ? !stored : stored);
    }
    _saveButton->setBusy(_saving);
    // Last, because showing or hiding the badge, the send button and the code box changes the
    // height the panel asks for.
    placeSheet();
}

// Collects the form into a member without checking it; save() does the checks. Values the form has
// no field for, such as the id, the active flag and the creation time, are carried over from the
// edited member, so an edit does not reset them.
TeamMember MemberFormSheet::memberFromForm() const
{
    TeamMember member;
    member.id = _editing ? _editing->id : _newId;
    member.name = _name->text().trimmed();
    member.email = _email->text().trimmed();
    const QString phone = _phone->text().trimmed();
    // A blank phone is stored as no value, not as an empty string.
    member.phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    member.role = _role;
    // This is the PIN as typed, not yet hashed; save() replaces it with the hash before
    // submitting. If nothing was typed and the edited member has a PIN, the stored hash is put
    // back on the next lines.
    member.pin = _pin->text().trimmed();
    if (member.pin.isEmpty() && _editing && _editing->hasOwnPin)
        member.pin = _editing->pin;
    member.hasOwnPin = !member.pin.isEmpty();
    member.isEmailVerified = _verified;
    member.isActive = _editing ? _editing->isActive : true;
    member.permissions = _permissions;
    member.createdAt = _editing ? _editing->createdAt : QDateTime::currentDateTime();
    return member;
}

// Checks name, email and PIN in that order and reports only the first that fails. The data then
// takes one of two paths to submit(): straight on when the current PIN is kept, or by way of the
// hash when a new one was typed.
void MemberFormSheet::save()
{
    if (_saving)
        return;
    const TeamMember member = memberFromForm();
    const QColor error = message_colours::error;
    if (member.name.isEmpty()) {
        _message(QStringLiteral("Please enter staff name"), error, FloatingMessageContent::kDefaultMs);
        return;
    }
    if (member.email.isEmpty() || !member.email.contains(QLatin1Char('@'))) {
        _message(QStringLiteral("Please enter a valid email address"), error, FloatingMessageContent::kDefaultMs);
        return;
    }
    const QString typedPin = _pin->text().trimmed();
    // The same condition under which memberFromForm() restores the stored hash; the two have to
    // change together. An edit with the field empty passes, 482 is refused for its length, and an
    // empty field is refused for a new member or one without a PIN of their own.
    const bool keepsPin = typedPin.isEmpty() && _editing && _editing->hasOwnPin;
    if (!keepsPin && typedPin.size() != 4) {
        _message(QStringLiteral("Please set a 4-digit security PIN"), error, FloatingMessageContent::kDefaultMs);
        return;
    }
    // Set before the hash starts, so a second click or Enter during hashing or saving returns at
    // the top. The flag is cleared when the service answers in submit().
    _saving = true;
    refresh();
    if (keepsPin) {
        // No typed PIN is handed over, since member already holds the stored hash.
        submit(member, std::nullopt);
        return;
    }
    // The slow hash runs off the UI thread; the busy button shows meanwhile.
    QPointer<MemberFormSheet> self(this);
    TeamService::hashPin(typedPin).then(lifetimeSafeContext(), [self, member, typedPin](const QString &hash) {
        // The sheet may have been closed during hashing. In that case nothing is submitted.
        if (!self)
            return;
        TeamMember hashed = member;
        hashed.pin = hash;
        self->submit(hashed, typedPin);
    });
}

void MemberFormSheet::submit(const TeamMember &member, const std::optional<QString> &typedPin)
{
    // Copied out along with the message callback and the name, because the continuation may run
    // after the sheet, and with it _editing, has gone.
    const bool edit = _editing.has_value();
    QPointer<MemberFormSheet> self(this);
    TeamMessage message = _message;
    _service.saveMember(member, typedPin)
        .then(lifetimeSafeContext(), [self, message, edit, name = member.name](bool reached) {
            // The sheet closes whether or not the server was reached; only the wording for an edit
            // depends on the answer. The message stands outside this check so that it also appears
            // when the sheet was closed first.
            if (self) {
                self->_saving = false;
                self->accept();
            }
            if (!edit) {
                message(QStringLiteral("Staff \"%1\" added with 4-Digit PIN & permissions!").arg(name),
                    message_colours::success, FloatingMessageContent::kDefaultMs);
            } else if (reached) {
                message(QStringLiteral("Staff profile updated and synced!"), message_colours::success,
                    FloatingMessageContent::kDefaultMs);
            } else {
                message(QStringLiteral("Staff profile updated on this computer. The Tarvello server could not be "
                                       "reached; the change is sent again when the staff list next loads."),
                    message_colours::notice, FloatingMessageContent::kDefaultMs);
            }
        });
}

void MemberFormSheet::sendCode()
{
    if (_sendingCode)
        return;
    const QString email = _email->text().trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        _message(QStringLiteral("Please enter a valid email address first"), message_colours::error,
            FloatingMessageContent::kDefaultMs);
        return;
    }
    _sendingCode = true;
    refresh();
    QString name = _name->text().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Staff Member");
    QPointer<MemberFormSheet> self(this);
    TeamMessage message = _message;
    _service.sendVerificationOtp(email, name).then(lifetimeSafeContext(), [self, message](StaffCodeResult result) {
        if (self) {
            self->_sendingCode = false;
            // A failure also clears an earlier success, so the button goes back to its first label
            // and the code box disappears. The focus moves only after refresh() has made the code
            // field visible.
            self->_codeSent = result.success;
            self->refresh();
            if (result.success)
                self->_code->setFocus();
        }
        message(result.message, result.success ? message_colours::success : message_colours::error,
            FloatingMessageContent::kDefaultMs);
    });
}

// Checks the typed code against the address as it stands in the field now. A wrong code leaves the
// box open with its text, ready to be corrected; a right one marks the address verified and moves
// on to the PIN.
void MemberFormSheet::verifyCode()
{
    if (_checkingCode)
        return;
    const QString code = _code->text().trimmed();
    if (code.size() != 6) {
        _message(QStringLiteral("Please enter full 6-digit OTP"), message_colours::error,
            FloatingMessageContent::kDefaultMs);
        return;
    }
    _checkingCode = true;
    refresh();
    QPointer<MemberFormSheet> self(this);
    TeamMessage message = _message;
    _service.verifyOtp(code, _email->text().trimmed())
        .then(lifetimeSafeContext(), [self, message](StaffCodeResult result) {
            if (self) {
                self->_checkingCode = false;
                if (result.success) {
                    self->_verified = true;
                    self->_codeSent = false;
                }
                self->refresh();
                if (result.success)
                    self->_pin->setFocus();
            }
            message(result.message, result.success ? message_colours::success : message_colours::error,
                FloatingMessageContent::kDefaultMs);
        });
}

// Takes at most 640 pixels of width and nine tenths of the height; beyond that the panel scrolls.
// In an area of 1000 by 800, a panel asking for 900 wants 902 and gets 640 by 720. The cast relies
// on the content being the scroll area that build() installs.
QSize MemberFormSheet::contentSize(QSize area) const
{
    const QWidget *panel = content() ? static_cast<const QScrollArea *>(content())->widget() : nullptr;
    const int width = std::min(area.width(), 640);
    const int wanted = panel ? panel->sizeHint().height() + 2 : 0;
    return { width, std::min(wanted, area.height() * 9 / 10) };
}

void MemberFormSheet::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    placeSheet();
}

void MemberFormSheet::placeSheet()
{
    // The sheet rises from the bottom edge rather than floating in the middle.
    if (QWidget *sheet = content()) {
        const QSize size = contentSize(this->size());
        // Centred across and flush with the bottom: a 640 by 720 sheet in a 1000 by 800 window
        // starts at x 180, y 80.
        sheet->setGeometry(QRect(QPoint((width() - size.width()) / 2, height() - size.height()), size));
    }
}

void MemberFormSheet::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Tested before the general Enter case below, so Enter in the code field checks the code
    // instead of saving the form.
    if (enter && _code->hasFocus()) {
        verifyCode();
        return;
    }
    // Arrow keys walk the role chips; Space chooses the focused one.
    for (qsizetype i = 0; i < _roleChips.size(); ++i) {
        if (!_roleChips.at(i)->hasFocus())
            continue;
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) {
            // The remainder wraps the walk round: from the last of four chips, (3 + 1) % 4 gives
            // 0. Only the focus moves; _role stays as it was until the chip is clicked or Space is
            // pressed.
            _roleChips.at((i + 1) % _roleChips.size())->setFocus(Qt::TabFocusReason);
            return;
        }
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up) {
            // The size is added before subtracting, since the remainder of a negative number is
            // negative in C++. From the first of four chips, (0 + 4 - 1) % 4 gives 3.
            _roleChips.at((i + _roleChips.size() - 1) % _roleChips.size())->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (enter) {
        save();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

StaffRemovalDialog::StaffRemovalDialog(QWidget *context, TeamService &service, TeamMember member, TeamMessage message)
    : OverlayDialog(context, palette::dialog_accent::kDeepBarrier)
    , _service(service)
    , _member(std::move(member))
    , _message(std::move(message))
{
    setObjectName(QStringLiteral("staffRemovalDialog"));
    auto *panel = new QFrame;
    setRole(panel, QStringLiteral("formCard"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kLarge);
    auto *title = formText(QStringLiteral("Remove %1?").arg(_member.name), QStringLiteral("heading"), panel);
    title->setObjectName(QStringLiteral("removalTitleLabel"));
    layout->addWidget(title);
    // Name and role are filled in by one call, so a name that happens to contain %2 is not
    // substituted a second time.
    auto *text = formText(QStringLiteral("Are you sure you want to remove %1 (%2) from your store staff? Their PIN and "
                                         "access will be revoked immediately.")
                              .arg(_member.name, _member.role),
        QStringLiteral("body"), panel);
    text->setObjectName(QStringLiteral("removalTextLabel"));
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = plainButton(QStringLiteral("Cancel"), QStringLiteral("quiet"), panel);
    // A word, padded as the Remove beside it is.
    cancel->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; }")
                              .arg(palette::spacing::kSmall)
                              .arg(palette::spacing::kMedium));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    _removeButton = new BusyButton(QStringLiteral("Remove"), panel);
    _removeButton->setObjectName(QStringLiteral("removeButton"));
    // Each arg() call fills the lowest markers still open: the pair takes %1 and %2, then the
    // radius %3 and the focus colour %4. The calls must stay in that order.
    _removeButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border-radius: %3px; padding: 8px 18px; font-weight: 700; }"
            "QPushButton:focus { border: 2px solid %4; }")
            .arg(palette::css(palette::state::kDeepRed), palette::css(palette::dashboard::kOnAccent))
            .arg(palette::radius::kSmall)
            .arg(palette::css(palette::brand::kAccentDeep)));
    connect(_removeButton, &QPushButton::clicked, this, &StaffRemovalDialog::remove);
    buttons->addWidget(_removeButton);
    layout->addLayout(buttons);
    setContent(panel);
    // Layout requests are sent to the panel, not to the dialog, so the dialog has to watch it to
    // notice them in eventFilter().
    panel->installEventFilter(this);
    // Focus starts on Cancel, so pressing Space at once dismisses the dialog.
    cancel->setFocus();
}

bool StaffRemovalDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The base class sees the event first and its answer is returned unchanged; the new layout is
    // an addition and does not consume the event.
    const bool handled = OverlayDialog::eventFilter(watched, event);
    // A new font or theme re-wraps the question: the panel takes the height it now needs.
    if (watched == content() && event->type() == QEvent::LayoutRequest)
        relayout();
    return handled;
}

QSize StaffRemovalDialog::contentSize(QSize area) const
{
    // The wrapped question needs the height its width gives it.
    const int width = std::min(area.width(), 460);
    // The width is settled first, at 460 or less, because the height follows from how the text
    // wraps at it. A layout without such a dependency reports a negative height, and the size hint
    // is used instead. The result never exceeds the area.
    const int height = content() ? content()->heightForWidth(width) : 0;
    return QSize(width, height > 0 ? height : content()->sizeHint().height()).boundedTo(area);
}

void StaffRemovalDialog::remove()
{
    if (_removing)
        return;
    // Not cleared again, because the answer closes the dialog; each dialog sends one removal at
    // most.
    _removing = true;
    _removeButton->setBusy(true);
    QPointer<StaffRemovalDialog> self(this);
    TeamMessage message = _message;
    // The member's name is copied into the continuation, so the message can still name them if the
    // dialog has already gone.
    _service.deleteMember(_member.id).then(lifetimeSafeContext(), [self, message, name = _member.name](bool) {
        if (self)
            self->accept();
        message(QStringLiteral("%1 removed from store staff").arg(name), message_colours::neutral,
            FloatingMessageContent::kDefaultMs);
    });
}

} // namespace tarvello
