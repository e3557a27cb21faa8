// The counter's customer picker and the quick add of a customer or a doctor.
#include "features/billing/presentation/dialogs/counter_party_dialogs.h"

#include "core/net/async_task.h"
#include "core/presentation/widgets/dialog_parts.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/text_bounds.h"
#include "features/billing/domain/counter_bill.h"
#include "features/billing/presentation/widgets/counter_looks.h"
#include "features/parties/presentation/bloc/contact_bloc.h"

#include <QtCore/QPromise>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tarvello {

namespace {

// Runs three pop-up forms of the billing counter, each handing back one optional record through a
// future: pick a customer, add a customer, add a doctor. The show functions build a dialog, tie
// its result getter to the future, then present it; a dismissal leaves the result empty. The
// picker redraws from the contact bloc's state and can open a nested add form, whose customer
// becomes its own pick. Both add forms lock themselves with a saving flag, wait for the store to
// report, and accept only on success. Callbacks that can outlive a dialog check a guarded pointer
// first.
QString noDecimals(double amount)
{
    // Fixed notation keeps large sums out of exponent form, and zero places rounds to whole
    // rupees: 1249.6 becomes "1250".
    return QString::number(amount, 'f', 0);
}

} // namespace

// Builds the widgets first, then wires the signals, then calls rebuild(), which touches the list,
// the label and both lower buttons and so needs them all to exist.
ContactPickerDialog::ContactPickerDialog(QWidget *context, ContactBloc *contacts, AddNew addNew)
    : OverlayDialog(context)
    , _contacts(contacts)
    , _addNew(std::move(addNew))
{
    setObjectName(QStringLiteral("contactPickerDialog"));
    setWindowTitle(QStringLiteral("Select Customer"));
    const bool dark = isDark(context);
    _card = dialogCard(QStringLiteral("contactPickerCard"), dark, 520);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 18, 20, 18);
    auto *top = new QHBoxLayout;
    top->addWidget(dialogHeading(QStringLiteral("Select Customer"), _card), 1);
    auto *newButton = new QPushButton(QStringLiteral("+ New Customer"), _card);
    newButton->setObjectName(QStringLiteral("newCustomerButton"));
    auto *close = new QPushButton(QStringLiteral("✕"), _card);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(QStringLiteral("Close"));
    counter_looks::outline(newButton);
    counter_looks::outline(close);
    top->addWidget(newButton);
    top->addWidget(close);
    column->addLayout(top);
    _search = new QLineEdit(_card);
    _search->setObjectName(QStringLiteral("customerSearchLineEdit"));
    _search->setClearButtonEnabled(true);
    styleInput(_search, QStringLiteral("Search customer by name or phone..."), QStringLiteral("🔍"));
    column->addWidget(_search);
    _list = new QListWidget(_card);
    _list->setObjectName(QStringLiteral("customerListWidget"));
    _list->setMinimumHeight(300);
    column->addWidget(_list, 1);
    _status = new QLabel(_card);
    _status->setObjectName(QStringLiteral("pickerStatusLabel"));
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    column->addWidget(_status);
    _retry = new QPushButton(QStringLiteral("Retry"), _card);
    _retry->setObjectName(QStringLiteral("retryButton"));
    counter_looks::outline(_retry);
    column->addWidget(_retry);
    _addButton = new QPushButton(_card);
    _addButton->setObjectName(QStringLiteral("addAsCustomerButton"));
    counter_looks::outline(_addButton);
    column->addWidget(_addButton);
    setContent(_card);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(newButton, &QPushButton::clicked, this, &ContactPickerDialog::addNew);
    connect(_addButton, &QPushButton::clicked, this, &ContactPickerDialog::addNew);
    connect(_retry, &QPushButton::clicked, this, [this] {
        if (_contacts)
            _contacts->add(LoadContacts {});
    });
    connect(_search, &QLineEdit::textChanged, this, &ContactPickerDialog::setQuery);
    connect(_list, &QListWidget::itemActivated, this, [this] { pickCurrent(); });
    // Keys typed in the search field pass through eventFilter() first; without this, Down and
    // Enter would not reach the list.
    _search->installEventFilter(this);
    if (_contacts) {
        connect(_contacts, &ContactBloc::stateChanged, this, &ContactPickerDialog::rebuild);
        // A load is requested only when nothing is loaded and none is running, so opening the
        // picker over a filled list costs no second read. The request is queued, so it runs after
        // the constructor has returned, and Qt drops it if the dialog is destroyed before then.
        if (!_contacts->loaded() && !std::holds_alternative<ContactLoading>(_contacts->state()))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The bloc is held by a guarded pointer and may have gone between queueing and
                    // running, hence the second check.
                    if (_contacts)
                        _contacts->add(LoadContacts {});
                },
                Qt::QueuedConnection);
    }
    // stateChanged reports later changes only, so the state the bloc is already in has to be drawn
    // here once.
    rebuild();
    _search->setFocus();
}

ContactPickerDialog::~ContactPickerDialog() = default;

QSize ContactPickerDialog::contentSize(QSize area) const
{
    // Aims at 520 by 600 but keeps 32 pixels of the area free in each direction: an area of 400 by
    // 500 gives 368 by 468.
    return QSize(std::min(520, area.width() - 32), std::min(600, area.height() - 32));
}

bool ContactPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Down and Enter in the search field reach the list, so that a customer is picked by keys.
    if (watched == _search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With an empty list the key is not consumed and goes on to the base class, so the focus
        // does not move to a list with nothing to select.
        if (key->key() == Qt::Key_Down && _list->count() > 0) {
            _list->setFocus();
            _list->setCurrentRow(0);
            return true;
        }
        // Enter takes the highlighted row, or the first one when none is highlighted, so typing a
        // name and pressing Enter picks the top match. The key is consumed because a dialog can
        // otherwise answer Enter by pressing one of its buttons.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !_shown.isEmpty()) {
            if (_list->currentRow() < 0)
                _list->setCurrentRow(0);
            pickCurrent();
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

void ContactPickerDialog::setQuery(const QString &query)
{
    // The trimmed text serves as filter, as wording of the "not found" line and as prefilled name
    // for a new customer, so surrounding blanks reach none of them.
    _query = query.trimmed();
    rebuild();
}

// Redraws everything from the bloc's state and the query. It runs on each keystroke and each state
// change, and the highlighted row is lost each time because the list is refilled.
void ContactPickerDialog::rebuild()
{
    // Row n of the list stands for entry n of _shown, so both are emptied together and later
    // filled in the same order. An empty _shown also stops Enter from picking anything while
    // contacts load or after an error.
    _list->clear();
    _shown.clear();
    // All optional widgets are hidden up front, so each branch below has to show only what it
    // needs and nothing remains from the previous state.
    _retry->hide();
    _addButton->hide();
    _status->hide();
    if (!_contacts) {
        _status->setText(QStringLiteral("Loading…"));
        _status->show();
        return;
    }
    // The error is tested before the loaded contacts, and it is the one state that offers Retry.
    if (const auto *error = std::get_if<ContactError>(&_contacts->state())) {
        _status->setText(error->message);
        _status->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::state::kError)));
        _status->show();
        _retry->show();
        return;
    }
    const ContactsLoaded *loaded = _contacts->loaded();
    if (!loaded) {
        _status->setText(QStringLiteral("Loading…"));
        _status->show();
        return;
    }
    _shown = pickerCustomers(_query, loaded->contacts);
    for (const Contact &contact : std::as_const(_shown)) {
        const QString second = pickerCustomerDetail(contact);
        QString badge;
        // An open due wins over the invoice count: a due of 1250 gives "₹1250 Udhar", no due with
        // three invoices gives "All Paid", and a customer without due or invoices gets no badge.
        if (contact.pendingDue > 0)
            badge = QStringLiteral("   ₹") + noDecimals(contact.pendingDue) + QStringLiteral(" Udhar");
        else if (contact.totalInvoices >= 1)
            badge = QStringLiteral("   All Paid");
        // An empty name has no first letter, so a question mark takes its place.
        const QString initial = contact.name.isEmpty() ? QStringLiteral("?") : contact.name.left(1).toUpper();
        // The four texts go into one arg() call, which replaces all the markers in a single pass;
        // with chained calls, a "%2" inside a customer's name would be taken for a marker.
        _list->addItem(QStringLiteral("(%1)  %2%3\n      %4").arg(initial, contact.name, badge, second));
    }
    if (_shown.isEmpty()) {
        _status->setText(_query.isEmpty() ? QStringLiteral("No customers registered yet")
                                          : QStringLiteral("No customer named \"") + _query + QLatin1Char('"'));
        // Drops the error colour that an earlier failed load may have left on this shared label.
        _status->setStyleSheet(QString());
        _status->show();
        // A single ampersand in button text marks a shortcut and is not drawn, so it is doubled:
        // "A&B" is set as "A&&B" and reads "A&B". The replacement works on a copy because
        // replace() changes its string in place and _query is still needed.
        _addButton->setText(QStringLiteral("Add \"") + QString(_query).replace(QLatin1Char('&'), QStringLiteral("&&"))
            + QStringLiteral("\" as Customer"));
        _addButton->show();
    }
}

// Shared end of the mouse and keyboard paths. Without a valid row it does nothing and the picker
// stays open.
void ContactPickerDialog::pickCurrent()
{
    const int row = _list->currentRow();
    if (row < 0 || row >= _shown.size())
        return;
    // Stored before accept(), because the answer set up in showContactPicker() reads picked() from
    // the dialog.
    _picked = _shown.at(row);
    accept();
}

// Serves both the button at the top and the one under an empty result. The current query goes
// along as the prefilled name, so the cashier need not type it twice.
void ContactPickerDialog::addNew()
{
    if (!_addNew)
        return;
    QPointer<ContactPickerDialog> self(this);
    // The picker stays open beneath the add form. An empty answer, as after a cancel, returns to
    // it unchanged; a customer becomes the pick and closes it. The guarded pointer covers a picker
    // that is gone by the time the answer comes.
    _addNew(this, _query).then(lifetimeSafeContext(), [self](const std::optional<Contact> &contact) {
        if (!self || !contact)
            return;
        self->_picked = *contact;
        self->accept();
    });
}

QFuture<std::optional<Contact>> showContactPicker(
    QWidget *context, ContactBloc *contacts, ContactPickerDialog::AddNew addNew)
{
    auto *dialog = new ContactPickerDialog(context, contacts, std::move(addNew));
    // The answer is connected before the dialog is presented, so its closing cannot be missed.
    // After a dismissal picked() is still empty, and that is what the caller receives.
    auto answer = answerOf<Contact>(dialog, [dialog]() -> std::optional<Contact> { return dialog->picked(); });
    dialog->present();
    return answer;
}

// The id and time sources are passed in as functions and called on submit, so the record carries
// the moment of saving, not that of opening.
QuickAddCustomerDialog::QuickAddCustomerDialog(QWidget *context, ContactBloc *contacts, const QString &prefilledName,
    std::function<QString()> newId, std::function<QDateTime()> now)
    : OverlayDialog(context)
    , _contacts(contacts)
    , _newId(std::move(newId))
    , _now(std::move(now))
{
    setObjectName(QStringLiteral("quickAddCustomerDialog"));
    setWindowTitle(QStringLiteral("Quick Add Customer"));
    const bool dark = isDark(context);
    _card = dialogCard(QStringLiteral("quickAddCustomerCard"), dark, 420);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 18, 20, 18);
    column->addWidget(dialogHeading(QStringLiteral("Quick Add Customer"), _card));
    column->addWidget(new QLabel(QStringLiteral("Customer Name *"), _card));
    _name = new QLineEdit(prefilledName, _card);
    _name->setObjectName(QStringLiteral("customerNameLineEdit"));
    // Limits typing and also cuts a longer prefilled name, which was put in by the constructor
    // before the limit applied.
    _name->setMaxLength(text_bounds::kName);
    styleInput(_name, QStringLiteral("e.g. Sunita Verma"), QStringLiteral("👤"));
    column->addWidget(_name);
    column->addWidget(new QLabel(QStringLiteral("Phone Number (Optional)"), _card));
    _phone = new QLineEdit(_card);
    _phone->setObjectName(QStringLiteral("phoneLineEdit"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    styleInput(_phone, QStringLiteral("e.g. 9876543210"), QStringLiteral("📞"));
    column->addWidget(_phone);
    _error = dialogErrorLabel(QStringLiteral("quickAddErrorLabel"), dark, _card);
    column->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), _card);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // The doubled ampersand is drawn as one; a single one would become a shortcut mark.
    _add = new QPushButton(QStringLiteral("Add && Select"), _card);
    _add->setObjectName(QStringLiteral("addAndSelectButton"));
    counter_looks::outline(cancel);
    counter_looks::primary(_add);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(_add);
    column->addLayout(buttons);
    setContent(_card);
    // Only now is the card inside the dialog, so only now can a button be its default: Enter
    // is "Add & Select", never Cancel.
    cancel->setAutoDefault(false);
    _add->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_add, &QPushButton::clicked, this, &QuickAddCustomerDialog::submit);
    connect(_name, &QLineEdit::returnPressed, this, &QuickAddCustomerDialog::submit);
    connect(_phone, &QLineEdit::returnPressed, this, &QuickAddCustomerDialog::submit);
    _name->setFocus();
}

QuickAddCustomerDialog::~QuickAddCustomerDialog() = default;

QSize QuickAddCustomerDialog::contentSize(QSize area) const
{
    // The height follows the card's own size hint, capped at the area less 32 pixels, so a short
    // form does not leave an empty panel.
    return QSize(std::min(420, area.width() - 32), std::min(_card->sizeHint().height(), area.height() - 32));
}

QString QuickAddCustomerDialog::errorText() const
{
    // isVisible() is true only while the label and its parents are on screen, so the text of an
    // earlier, now hidden failure is not reported.
    return _error->isVisible() ? _error->text() : QString();
}

void QuickAddCustomerDialog::submit()
{
    // Enter in a field can arrive twice, through returnPressed and through the default button. The
    // flag lets only the first start an insert while that one is pending.
    if (_saving)
        return;
    // Without a contact built from the typed text, or with the bloc gone, nothing is sent and the
    // form stays open and unlocked.
    const std::optional<Contact> contact = quickAddCustomer(_name->text(), _phone->text(), _newId(), _now());
    if (!contact || !_contacts)
        return;
    // The lock is set before the event is added; set afterwards, it would stay on for good if the
    // reply came during the add() call.
    _saving = true;
    _add->setEnabled(false);
    _error->hide();
    QPointer<QuickAddCustomerDialog> self(this);
    // The reply may come after the dialog was dismissed, so it holds a guarded pointer and its own
    // copy of the contact. A null failure means that the insert succeeded.
    _contacts->add(AddContactEvent { *contact, [self, contact](std::exception_ptr failure) {
                                        if (!self)
                                            return;
                                        // Unlocked before the outcome is looked at, so a failed
                                        // save can be tried again with the entries intact.
                                        self->_saving = false;
                                        self->_add->setEnabled(true);
                                        if (failure) {
                                            try {
                                                // An exception pointer can be read only by throwing
                                                // it again; anything not derived from std::exception
                                                // carries no text and gets the fixed message.
                                                std::rethrow_exception(failure);
                                            } catch (const std::exception &error) {
                                                self->_error->setText(QString::fromUtf8(error.what()));
                                            } catch (...) {
                                                self->_error->setText(QStringLiteral("The customer was not saved."));
                                            }
                                            self->_error->show();
                                            return;
                                        }
                                        // Set on success alone, so added() stays empty after a
                                        // failure followed by a cancel.
                                        self->_added = contact;
                                        self->accept();
                                    } });
}

QFuture<std::optional<Contact>> showQuickAddCustomer(QWidget *context, ContactBloc *contacts,
    const QString &prefilledName, std::function<QString()> newId, std::function<QDateTime()> now)
{
    auto *dialog = new QuickAddCustomerDialog(context, contacts, prefilledName, std::move(newId), std::move(now));
    auto answer = answerOf<Contact>(dialog, [dialog]() -> std::optional<Contact> { return dialog->added(); });
    dialog->present();
    return answer;
}

QuickAddDoctorDialog::QuickAddDoctorDialog(QWidget *context, const QString &prefilledName, Store store)
    : OverlayDialog(context)
    , _store(std::move(store))
{
    setObjectName(QStringLiteral("quickAddDoctorDialog"));
    setWindowTitle(QStringLiteral("Add New Doctor"));
    const bool dark = isDark(context);
    _card = dialogCard(QStringLiteral("quickAddDoctorCard"), dark, 440);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 18, 20, 18);
    column->addWidget(dialogHeading(QStringLiteral("⚕ Add New Doctor"), _card));
    struct Field
    {
        const char *label;
        const char *hint;
        const char *name;
    };
    // The order is binding: submit() reads the edits by position, 0 for the name up to 4 for the
    // phone. A row added or moved here must be matched there.
    const Field fields[] = { { "Doctor Name *", "e.g. Dr. Anjali Mehta", "doctorNameLineEdit" },
        { "Registration / License No", "e.g. MCI-48291 / Reg-9821", "regNoLineEdit" },
        { "Specialization / Degree", "e.g. MBBS, MD / Pediatrician", "specializationLineEdit" },
        { "Hospital / Clinic Name", "e.g. City Health Clinic", "clinicLineEdit" },
        { "Phone Number (Optional)", "e.g. 9876543210", "doctorPhoneLineEdit" } };
    for (const Field &field : fields) {
        column->addWidget(new QLabel(QString::fromUtf8(field.label), _card));
        auto *edit = new QLineEdit(_card);
        edit->setObjectName(QString::fromLatin1(field.name));
        styleInput(edit, QString::fromUtf8(field.hint), QString());
        column->addWidget(edit);
        _fields.append(edit);
        connect(edit, &QLineEdit::returnPressed, this, &QuickAddDoctorDialog::submit);
    }
    // The first and last rows are addressed by position as well: the name must stay first and the
    // phone last.
    _fields.first()->setText(prefilledName);
    _fields.last()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _error = dialogErrorLabel(QStringLiteral("doctorErrorLabel"), dark, _card);
    column->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), _card);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new QPushButton(QStringLiteral("Save && Select"), _card);
    save->setObjectName(QStringLiteral("saveAndSelectButton"));
    counter_looks::outline(cancel);
    // Teal, as the doctor's chips are; the deep one, where white reads.
    counter_looks::filled(save, palette::kind::kProfile, palette::dashboard::kOnAccent);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    setContent(_card);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QuickAddDoctorDialog::submit);
    _fields.first()->setFocus();
}

QuickAddDoctorDialog::~QuickAddDoctorDialog() = default;

QSize QuickAddDoctorDialog::contentSize(QSize area) const
{
    return QSize(std::min(440, area.width() - 32), std::min(_card->sizeHint().height(), area.height() - 32));
}

void QuickAddDoctorDialog::submit()
{
    if (_saving)
        return;
    // Filled by position, so the order of the members of QuickDoctorInput must agree with that of
    // the rows built in the constructor.
    QuickDoctorInput input { _fields[0]->text(), _fields[1]->text(), _fields[2]->text(), _fields[3]->text(),
        _fields[4]->text() };
    const std::optional<Doctor> doctor = quickAddDoctor(input, _store.newId(), _store.now());
    if (!doctor)
        return;
    // Set before the insert starts, so a second submit during the wait cannot store the doctor
    // twice.
    _saving = true;
    _error->hide();
    QPointer<QuickAddDoctorDialog> self(this);
    // A failed insert skips the continuation and lands in onFailed(), so the directory is reloaded
    // only after a doctor was stored. The reload function is copied into the continuation, which
    // then need not reach into the dialog for it.
    _store.insert(*doctor)
        .then(lifetimeSafeContext(),
            [self, doctor, reload = _store.reload] {
                if (!self)
                    return;
                // The dialog closes only after this second wait, so the counter's directory has
                // been read again before the caller gets the doctor. The dialog can vanish during
                // either wait, hence a check after each.
                reload().then(lifetimeSafeContext(), [self, doctor] {
                    if (!self)
                        return;
                    self->_saving = false;
                    self->_added = doctor;
                    self->accept();
                });
            })
        .onFailed(lifetimeSafeContext(), [self](const std::exception &error) {
            if (!self)
                return;
            // The doctor was not stored: say so and keep the form.
            self->_saving = false;
            self->_error->setText(QString::fromUtf8(error.what()));
            self->_error->show();
        });
}

QFuture<std::optional<Doctor>> showQuickAddDoctor(
    QWidget *context, const QString &prefilledName, QuickAddDoctorDialog::Store store)
{
    auto *dialog = new QuickAddDoctorDialog(context, prefilledName, std::move(store));
    // As with the customer, a dismissed form leaves added() empty and the caller gets no doctor.
    auto answer = answerOf<Doctor>(dialog, [dialog]() -> std::optional<Doctor> { return dialog->added(); });
    dialog->present();
    return answer;
}

} // namespace tarvello
