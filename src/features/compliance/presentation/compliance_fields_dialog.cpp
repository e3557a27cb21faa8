// The generic compliance form.
#include "features/compliance/presentation/compliance_fields_dialog.h"

#include "core/database/compliance_record_store.h"
#include "core/presentation/widgets/validated_form.h"
#include "features/compliance/domain/off_ui_thread.h"
#include "features/compliance/presentation/compliance_dialog_style.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Shows a form built from a list of keys and labels and gives back the completed map once it is
// saved. The constructor makes one entry per label, tying a key to its input and error line, and
// the later steps loop over these entries. Saving checks required fields, lays the entered text
// over the initial values, runs the prescription check if asked for, and hands the map to the
// caller's save function. The dialog closes after that succeeds; a failure is shown and the form
// opens up again. A missing pharmacist can be filled in from here, after which saving is tried
// once more.
struct ComplianceFieldsDialog::Field
{
    QString key;
    bool required = false;
    // One of the two inputs is set and the other stays null; the code tests line and otherwise
    // uses area without a further check. The widgets belong to the dialog's widget tree, so these
    // pointers are borrowed.
    QLineEdit *line = nullptr; // one line, or
    QPlainTextEdit *area = nullptr; // two lines for an address
    QLabel *message = nullptr;
};

namespace {

// An initial value as the text its field starts with.
QString initialText(const JsonMap &initial, const QString &key)
{
    const std::string name = key.toStdString();
    // A missing key and a null both start the field empty.
    if (!initial.is_object() || !initial.contains(name) || initial.at(name).is_null())
        return {};
    const JsonMap &value = initial.at(name);
    // Arrays and objects have no plain text form, so they appear as JSON, such as [1,2].
    return value.is_string() || value.is_number() || value.is_boolean() ? toQString(value)
                                                                        : fromStdString(value.dump());
}

} // namespace

ComplianceFieldsDialog::ComplianceFieldsDialog(QWidget *context, ComplianceFieldsForm form, OnSave onSave)
    : OverlayDialog(context)
    , _form(std::move(form))
    , _onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("complianceFieldsDialog"));
    setWindowTitle(_form.title);
    const bool dark = isDark(context);

    _card = compliance_style::card(QStringLiteral("complianceFieldsCard"), dark);
    auto *outer = new QVBoxLayout(_card);
    outer->setContentsMargins(0, 0, 0, 0);
    // The fields sit inside a scroll area, so a form taller than the window can still be reached;
    // contentSize relies on this.
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("complianceFieldsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(_scroll);
    auto *body = new QWidget;
    _scroll->setWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kMedium);

    auto *heading = new QHBoxLayout;
    auto *icon = compliance_style::label(QStringLiteral("⚕"), QStringLiteral("title"));
    icon->setWordWrap(false);
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        compliance_style::label(_form.title, QStringLiteral("title"), QStringLiteral("complianceFieldsTitleLabel")));
    if (!_form.schedules.isEmpty())
        titles->addWidget(compliance_style::label(QStringLiteral("Schedule: ")
                + _form.schedules.join(QStringLiteral(", ")) + QStringLiteral(" Controlled Supply"),
            QStringLiteral("muted"), QStringLiteral("complianceScheduleLabel")));
    heading->addLayout(titles, 1);
    _close = compliance_style::closeButton(QStringLiteral("complianceFieldsCloseButton"), QStringLiteral("Close"));
    connect(_close, &QPushButton::clicked, this, &ComplianceFieldsDialog::reject);
    heading->addWidget(_close, 0, Qt::AlignTop);
    layout->addLayout(heading);

    layout->addWidget(
        compliance_style::label(_form.note, QStringLiteral("note"), QStringLiteral("complianceFieldsNoteLabel")));

    // Object names are made from the key: patient_name gives patient_nameLabel,
    // patient_nameLineEdit and patient_nameErrorLabel. Renaming a key therefore renames the
    // widgets too.
    for (const auto &[key, text] : _form.labels) {
        Field field;
        field.key = key;
        field.required = _form.requiredFields.contains(key);
        layout->addWidget(compliance_style::label(field.required ? text + QStringLiteral(" *") : text,
            QStringLiteral("caption"), key + QStringLiteral("Label")));
        const QString value = initialText(_form.initial, key);
        // The key alone decides the kind of input: prescriber_address contains "address" and gets
        // the two-line box.
        if (key.contains(QLatin1String("address"))) {
            field.area = new QPlainTextEdit(value);
            field.area->setObjectName(key + QStringLiteral("TextEdit"));
            // Tab would otherwise be typed into the text instead of moving to the next field.
            field.area->setTabChangesFocus(true);
            field.area->setAccessibleName(text);
            const int lineHeight = field.area->fontMetrics().lineSpacing();
            // With a line spacing of 16 the box is 2 * 16 + 22 = 54 pixels high.
            field.area->setFixedHeight(2 * lineHeight + 22);
            layout->addWidget(field.area);
        } else {
            field.line = new QLineEdit(value);
            field.line->setObjectName(key + QStringLiteral("LineEdit"));
            field.line->setAccessibleName(text);
            layout->addWidget(field.line);
        }
        field.message = compliance_style::label(QString(), QStringLiteral("error"), key + QStringLiteral("ErrorLabel"));
        field.message->hide();
        layout->addWidget(field.message);
        // The entry is copied into the list, so its pointers have to be set before this point.
        _fields.push_back(field);
    }

    if (_form.prescriptionCheck) {
        _verified = compliance_style::checkBox(
            QStringLiteral("Prescription verified for this supply"), QStringLiteral("prescriptionVerifiedCheckBox"));
        const std::string key = "prescription_verified";
        // The box starts ticked only for a real boolean true; a missing value or one of another
        // type leaves it unticked.
        _verified->setChecked(_form.initial.is_object() && _form.initial.contains(key)
            && _form.initial.at(key).is_boolean() && _form.initial.at(key).get<bool>());
        layout->addWidget(_verified);
    }

    _error = compliance_style::label(QString(), QStringLiteral("error"), QStringLiteral("complianceFieldsErrorLabel"));
    _error->hide();
    layout->addWidget(_error);
    // Without the callback _pharmacist stays null, which save() tests for. With it the button is
    // created hidden and appears once a save finds the pharmacist missing.
    if (_form.fillPharmacist) {
        _pharmacist = compliance_style::button(QStringLiteral("Set Up Shop Pharmacist"), QStringLiteral("plain"),
            QStringLiteral("complianceFieldsPharmacistButton"));
        _pharmacist->hide();
        connect(_pharmacist, &QPushButton::clicked, this, [this] { fillPharmacist(); });
        layout->addWidget(_pharmacist, 0, Qt::AlignLeft);
    }

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = compliance_style::button(
        QStringLiteral("Cancel"), QStringLiteral("plain"), QStringLiteral("complianceFieldsCancelButton"));
    connect(_cancel, &QPushButton::clicked, this, &ComplianceFieldsDialog::reject);
    // A single & would mark a shortcut letter, so the doubled one is what shows as "Save &
    // Continue".
    _save = compliance_style::button(
        QStringLiteral("Save && Continue"), QStringLiteral("primary"), QStringLiteral("complianceFieldsSaveButton"));
    // Enter in a one-line field presses this button, as the other buttons made here have
    // auto-default turned off.
    _save->setDefault(true);
    connect(_save, &QPushButton::clicked, this, &ComplianceFieldsDialog::save);
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    layout->addLayout(actions);

    setContent(_card);
    // The close button is followed by the first field, or by Cancel when the form has no fields.
    setTabOrder(_close,
        _fields.empty() ? static_cast<QWidget *>(_cancel)
                        : (_fields.front().line ? static_cast<QWidget *>(_fields.front().line)
                                                : static_cast<QWidget *>(_fields.front().area)));
    if (!_fields.empty()) {
        QWidget *first = _fields.front().line ? static_cast<QWidget *>(_fields.front().line)
                                              : static_cast<QWidget *>(_fields.front().area);
        first->setFocus();
    }
}

// Defined here because destroying the list of fields needs the full definition of Field, which the
// class itself only declares.
ComplianceFieldsDialog::~ComplianceFieldsDialog() = default;

QString ComplianceFieldsDialog::errorText() const
{
    // isHidden() tells whether the line itself was hidden; isVisible() would also be false while
    // the dialog as a whole is not on screen.
    return _error->isHidden() ? QString() : _error->text();
}

QSize ComplianceFieldsDialog::contentSize(QSize area) const
{
    const QWidget *body = _scroll->widget();
    const int wanted = body->sizeHint().height() + 2;
    // In an area 400 wide and 600 high, a body wanting 700 gets at most 384 by 568, since 702
    // exceeds the height allowed; the scroll area takes up the rest.
    return QSize(qMin(kWidth, area.width() - 16), qMin(wanted, area.height() - 32));
}

void ComplianceFieldsDialog::mousePressEvent(QMouseEvent *event)
{
    // A click beside the form does not close it: an entry half made is never dropped.
    event->accept();
}

void ComplianceFieldsDialog::reject()
{
    // Cancel and the close button end up here. The dialog must stay open during a save, because
    // runSave still works on its widgets after the wait.
    if (_saving)
        return;
    OverlayDialog::reject();
}

QString ComplianceFieldsDialog::fieldText(const Field &field) const
{
    return field.line ? field.line->text() : field.area->toPlainText();
}

void ComplianceFieldsDialog::setError(const QString &text)
{
    _error->setText(text);
    // An empty text hides the line. The dialog's height follows its content, so the layout is
    // worked out again after each change.
    _error->setVisible(!text.isEmpty());
    relayout();
}

void ComplianceFieldsDialog::setSaving(bool saving)
{
    // The flag stops save(), reject() and fillPharmacist(), while disabling the inputs keeps what
    // is on screen equal to the map being saved.
    _saving = saving;
    for (const Field &field : _fields) {
        if (field.line)
            field.line->setEnabled(!saving);
        else
            field.area->setEnabled(!saving);
    }
    if (_verified)
        _verified->setEnabled(!saving);
    _close->setEnabled(!saving);
    _cancel->setEnabled(!saving);
    _save->setEnabled(!saving);
    _save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save && Continue"));
}

void ComplianceFieldsDialog::save()
{
    if (_saving)
        return;
    QWidget *firstFailing = nullptr;
    for (const Field &field : _fields) {
        // Spaces alone count as empty. The loop does not stop at the first failure, so all marks
        // are brought up to date in one go, and marks from an earlier try are cleared.
        const bool fails = field.required && fieldText(field).trimmed().isEmpty();
        field.message->setText(fails ? QStringLiteral("Required") : QString());
        field.message->setVisible(fails);
        if (fails && !firstFailing)
            firstFailing = field.line ? static_cast<QWidget *>(field.line) : static_cast<QWidget *>(field.area);
    }
    relayout();
    if (firstFailing) {
        firstFailing->setFocus();
        return;
    }
    // Starting from the initial values keeps entries that have no field, such as the pharmacist's
    // name and registration number. Entries that do have a field are overwritten with the trimmed
    // text.
    JsonMap map = _form.initial.is_object() ? _form.initial : JsonMap::object();
    for (const Field &field : _fields)
        map[field.key.toStdString()] = toJson(fieldText(field).trimmed());
    if (_form.prescriptionCheck) {
        // The tick must be in the map before the check below, which looks at the map and not at
        // the widgets.
        map["prescription_verified"] = _verified->isChecked();
        const QSet<QString> schedules(_form.schedules.begin(), _form.schedules.end());
        // This second check sees the whole map, so it can report things the required marks do not
        // cover, such as a pharmacist with no field on the form.
        const QStringList missing = ComplianceRecordStore::missingPrescription(map, schedules);
        if (!missing.isEmpty()) {
            setError(QStringLiteral("Required: ") + missing.join(QStringLiteral(", ")));
            // The pharmacist comes from the shop's licence profile: offered from here.
            const bool noPharmacist = missing.contains(QStringLiteral("Dispensing pharmacist"))
                || missing.contains(QStringLiteral("Pharmacist registration"));
            // The button shows only while a pharmacist entry is among the missing ones and is
            // hidden again otherwise. The two texts compared above must match the wording
            // missingPrescription returns, or it would never appear.
            if (_pharmacist) {
                _pharmacist->setVisible(noPharmacist);
                if (noPharmacist)
                    _pharmacist->setFocus();
                // The layout done in setError came before the button was shown or hidden, so it is
                // repeated.
                relayout();
            }
            return;
        }
    }
    runSave(std::move(map));
}

Async<void> ComplianceFieldsDialog::runSave(JsonMap map)
{
    setSaving(true);
    setError(QString());
    // With no save function the dialog accepts at once and the caller gets the map as the answer.
    if (_onSave) {
        std::exception_ptr failure;
        QFuture<void> pending;
        try {
            // The call may throw before it returns a future, so it has its own try. That error and
            // one from the awaited work both end up in failure and are shown in the same way.
            pending = _onSave(map);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            try {
                co_await pending;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // A future can be cancelled without carrying an exception; unless this is turned into a
        // failure, the dialog would close as if saved. Testing failure first keeps an exception
        // already caught.
        if (!failure && pending.isCanceled())
            failure = std::make_exception_ptr(std::runtime_error("The save did not finish."));
        if (failure) {
            // Every value stays as entered, so the user can correct it and save again.
            setError(failureText(failure));
            setSaving(false);
            co_return;
        }
    }
    // The result is stored before accept(), since showComplianceFields reads it for the answer.
    // The flag is cleared directly, not through setSaving, so the inputs stay disabled while the
    // dialog closes.
    _saved = std::move(map);
    _saving = false;
    accept();
}

Async<void> ComplianceFieldsDialog::fillPharmacist()
{
    if (_saving || !_form.fillPharmacist)
        co_return;
    // Nothing is being saved during this wait, so the user can close the dialog. The coroutine
    // must not touch a member after the wait until self has been tested.
    const QPointer<ComplianceFieldsDialog> self(this);
    JsonMap profile;
    std::exception_ptr failure;
    try {
        QFuture<JsonMap> filled = _form.fillPharmacist();
        profile = co_await filled;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(failureText(failure));
        co_return;
    }
    // The values go into _form.initial because save() builds its map from there. A key the profile
    // lacks leaves the earlier value in place.
    for (const char *key : { "pharmacist_name", "pharmacist_reg_no" })
        if (profile.is_object() && profile.contains(key))
            _form.initial[key] = profile.at(key);
    // Hidden before saving again; save() brings it back if the pharmacist is still missing.
    _pharmacist->hide();
    // On with the sale: the form saves as if pressed again, or says what is still missing.
    save();
}

QFuture<std::optional<JsonMap>> showComplianceFields(
    QWidget *context, ComplianceFieldsForm form, ComplianceFieldsDialog::OnSave onSave)
{
    auto *dialog = new ComplianceFieldsDialog(context, std::move(form), std::move(onSave));
    // The answer is set up before the dialog is presented, so its end is already being waited for
    // when it opens. The dialog fills in its saved map only after a successful save.
    QFuture<std::optional<JsonMap>> answer
        = answerOf<JsonMap>(dialog, [dialog]() -> std::optional<JsonMap> { return dialog->saved(); });
    dialog->present();
    return answer;
}

} // namespace tarvello
