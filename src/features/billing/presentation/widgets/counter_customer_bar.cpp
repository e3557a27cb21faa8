// The counter's customer and doctor bar.
#include "features/billing/presentation/widgets/counter_customer_bar.h"

#include "core/presentation/settings/settings_state.h"
#include "core/theme/palette.h"
#include "features/billing/domain/counter_bill.h"
#include "features/billing/presentation/widgets/counter_looks.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Builds a row of controls for a bill's customer and doctor, and keeps it in step with that bill.
// The connected controls either write the bill and then call the changed hook, or pass the job to
// another hook, while refresh() reads the bill back into the widgets. Customer and doctor each
// have an entry half and a chosen half, and refresh() shows one of the two depending on whether
// the bill holds a selection. Typing a customer name also feeds a delayed lookup that fills a
// floating suggestion list.
QPushButton *barButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    counter_looks::outline(button);
    return button;
}

// In button text a single & marks the next letter as a shortcut and is not drawn; a doubled one is
// drawn as a plain &. So "A & B" is passed on as "A && B".
QString escapeMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Builds both halves of the customer and doctor areas and connects them, but hides neither half,
// so refresh() has to run before the bar is right on screen. Only the contacts and
// suggestionPicked hooks are tested before use; an empty std::function throws when called, so the
// other hooks must be set.
CounterCustomerBar::CounterCustomerBar(CounterBill &bill, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , _bill(bill)
    , _hooks(std::move(hooks))
{
    // The style sheet in refresh() selects by this name, which keeps its background and bottom
    // border off the child widgets. Change both together.
    setObjectName(QStringLiteral("customerBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
    auto *row = new QHBoxLayout;
    column->addLayout(row);

    // Customer half.
    auto *customerHalf = new QWidget(this);
    auto *customerLayout = new QHBoxLayout(customerHalf);
    customerLayout->setContentsMargins(0, 0, 0, 0);
    customerLayout->addWidget(new QLabel(QStringLiteral("👤"), customerHalf));
    // Entry and chosen halves share one slot in the layout with equal stretch, so swapping their
    // visibility does not move the rest of the row.
    _customerEntry = new QWidget(customerHalf);
    auto *entryLayout = new QHBoxLayout(_customerEntry);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    _customer = new QLineEdit(_customerEntry);
    _customer->setObjectName(QStringLiteral("customerLineEdit"));
    _customer->setPlaceholderText(QStringLiteral("Customer / Phone (Alt+C) (or Walk-In)..."));
    entryLayout->addWidget(_customer, 1);
    auto *saved = barButton(QStringLiteral("Saved"), QStringLiteral("savedCustomersButton"), _customerEntry);
    auto *addNew = barButton(QStringLiteral("+ New"), QStringLiteral("newCustomerButton"), _customerEntry);
    entryLayout->addWidget(saved);
    entryLayout->addWidget(addNew);
    customerLayout->addWidget(_customerEntry, 1);
    _customerChosen = new QWidget(customerHalf);
    auto *chosenLayout = new QHBoxLayout(_customerChosen);
    chosenLayout->setContentsMargins(0, 0, 0, 0);
    _customerName = new QLabel(_customerChosen);
    _customerName->setObjectName(QStringLiteral("chosenCustomerLabel"));
    _dueBadge = new QLabel(_customerChosen);
    _dueBadge->setObjectName(QStringLiteral("customerDueLabel"));
    auto *change = barButton(QStringLiteral("Change"), QStringLiteral("changeCustomerButton"), _customerChosen);
    auto *clear = barButton(QStringLiteral("✕"), QStringLiteral("clearCustomerButton"), _customerChosen);
    clear->setToolTip(QStringLiteral("Clear Customer"));
    chosenLayout->addWidget(_customerName, 1);
    chosenLayout->addWidget(_dueBadge);
    chosenLayout->addWidget(change);
    chosenLayout->addWidget(clear);
    customerLayout->addWidget(_customerChosen, 1);
    row->addWidget(customerHalf, 6);

    _divider = new QFrame(this);
    static_cast<QFrame *>(_divider)->setFrameShape(QFrame::VLine);
    row->addWidget(_divider);

    // Doctor area.
    _doctorArea = new QWidget(this);
    auto *doctorLayout = new QHBoxLayout(_doctorArea);
    doctorLayout->setContentsMargins(0, 0, 0, 0);
    doctorLayout->addWidget(new QLabel(QStringLiteral("⚕"), _doctorArea));
    _doctorEntry = new QWidget(_doctorArea);
    auto *doctorEntryLayout = new QHBoxLayout(_doctorEntry);
    doctorEntryLayout->setContentsMargins(0, 0, 0, 0);
    _doctor = new QLineEdit(_doctorEntry);
    _doctor->setObjectName(QStringLiteral("doctorLineEdit"));
    _doctor->setPlaceholderText(QStringLiteral("Doctor Name (Dr. ...) (Alt+D)"));
    doctorEntryLayout->addWidget(_doctor, 1);
    auto *doctorSaved = barButton(QStringLiteral("Saved"), QStringLiteral("savedDoctorsButton"), _doctorEntry);
    auto *doctorNew = barButton(QStringLiteral("+ New"), QStringLiteral("newDoctorButton"), _doctorEntry);
    doctorEntryLayout->addWidget(doctorSaved);
    doctorEntryLayout->addWidget(doctorNew);
    doctorLayout->addWidget(_doctorEntry, 1);
    _doctorChosen = new QWidget(_doctorArea);
    auto *doctorChosenLayout = new QHBoxLayout(_doctorChosen);
    doctorChosenLayout->setContentsMargins(0, 0, 0, 0);
    _doctorName = new QLabel(_doctorChosen);
    _doctorName->setObjectName(QStringLiteral("chosenDoctorLabel"));
    _regBadge = new QLabel(_doctorChosen);
    _regBadge->setObjectName(QStringLiteral("doctorRegLabel"));
    auto *doctorChange = barButton(QStringLiteral("Change"), QStringLiteral("changeDoctorButton"), _doctorChosen);
    auto *removeDoctor = barButton(QStringLiteral("✕"), QStringLiteral("removeDoctorButton"), _doctorChosen);
    removeDoctor->setToolTip(QStringLiteral("Remove Doctor"));
    doctorChosenLayout->addWidget(_doctorName, 1);
    doctorChosenLayout->addWidget(_regBadge);
    doctorChosenLayout->addWidget(doctorChange);
    doctorChosenLayout->addWidget(removeDoctor);
    doctorLayout->addWidget(_doctorChosen, 1);
    // The stretch of 5 against the customer's 6 counts only while this area is visible; when it is
    // hidden, the layout gives its width to the customer half.
    row->addWidget(_doctorArea, 5);
    _addDoctor = barButton(QStringLiteral("⊕ Doctor"), QStringLiteral("addDoctorButton"), this);
    row->addWidget(_addDoctor);

    _chipsRow = new QWidget(this);
    _chipsLayout = new QHBoxLayout(_chipsRow);
    _chipsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_chipsRow);
    _creditWarning = new QLabel(this);
    _creditWarning->setObjectName(QStringLiteral("creditWarningLabel"));
    column->addWidget(_creditWarning);

    _suggestions = new QListWidget(this);
    _suggestions->setObjectName(QStringLiteral("customerSuggestionsList"));
    // The ToolTip flag makes the list a window of its own, so it can float over whatever lies
    // below the bar and is placed in screen coordinates. The bar is still its parent and deletes
    // it.
    _suggestions->setWindowFlags(Qt::ToolTip);
    // Without this, a click on the list could take focus from the name field, and losing that
    // focus hides the list.
    _suggestions->setFocusPolicy(Qt::NoFocus);
    _suggestions->hide();

    // The name is the bill's at once; the suggestions and the redraw wait for a pause.
    _typing = new QTimer(this);
    _typing->setSingleShot(true);
    _typing->setInterval(kSuggestionDelayMs);
    connect(_typing, &QTimer::timeout, this, &CounterCustomerBar::customerTyped);
    // textEdited fires for the user's edits and not for setText(), so the text refresh() puts into
    // the field does not start another lookup.
    connect(_customer, &QLineEdit::textEdited, this, [this](const QString &text) {
        _bill.customerName = text;
        if (text.trimmed().isEmpty()) {
            // Cleared (also when a scan's burst is taken back out): nothing to look up.
            _typing->stop();
            customerTyped();
            return;
        }
        // Starting a running timer sets it back to its full interval, so a quick run of keys ends
        // in one customerTyped() call after the last of them.
        _typing->start();
    });
    // The clicked item is turned into its row number, which is also its index in _suggested
    // because the list is filled in that order.
    connect(_suggestions, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { pickSuggestion(_suggestions->row(item)); });
    connect(saved, &QPushButton::clicked, this, [this] { _hooks.openPicker(); });
    connect(change, &QPushButton::clicked, this, [this] { _hooks.openPicker(); });
    connect(addNew, &QPushButton::clicked, this, [this] { _hooks.quickAddCustomer(_customer->text().trimmed()); });
    connect(clear, &QPushButton::clicked, this, [this] {
        _bill.clearCustomer();
        _hooks.changed();
    });
    // The bill reports whether the typed text settled on a doctor. Focus moves to the search only
    // then, and after the changed hook; otherwise the user goes on typing here.
    connect(_doctor, &QLineEdit::textEdited, this, [this](const QString &text) {
        const bool chosen = _bill.doctorTextChanged(text);
        _hooks.changed();
        if (chosen)
            _hooks.focusSearch();
    });
    connect(_doctor, &QLineEdit::returnPressed, this, [this] {
        _bill.doctorSubmitted();
        _hooks.changed();
        _hooks.focusSearch();
    });
    connect(doctorSaved, &QPushButton::clicked, this, [this] { _hooks.openDirectory(); });
    connect(doctorChange, &QPushButton::clicked, this, [this] { _hooks.openDirectory(); });
    connect(doctorNew, &QPushButton::clicked, this, [this] { _hooks.quickAddDoctor(_doctor->text().trimmed()); });
    connect(removeDoctor, &QPushButton::clicked, this, [this] {
        _bill.removeDoctor(_pharmacy);
        _hooks.changed();
    });
    // Only sets a flag on the bill; the area itself appears when refresh() asks the bill whether
    // to show it.
    connect(_addDoctor, &QPushButton::clicked, this, [this] {
        _bill.showDoctorFields = true;
        _hooks.changed();
    });
    // Lets eventFilter() see the field's focus loss, which is what closes the suggestion list.
    _customer->installEventFilter(this);
}

CounterCustomerBar::~CounterCustomerBar() = default;

// Queues the hiding so that it runs after the current event has been handled, and passes the event
// on so that the field still does its own focus handling.
bool CounterCustomerBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _customer && event->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(_suggestions, &QWidget::hide, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Runs when typing pauses, or at once when the field is emptied. The bill is matched first, so the
// changed hook reports a bill that already reflects the typed name.
void CounterCustomerBar::customerTyped()
{
    // The typed name may stand for a stored party: its state sets the place of supply.
    _bill.matchTypedName(_hooks.contacts ? _hooks.contacts() : QList<Contact>());
    showSuggestions();
    _hooks.changed();
}

// Matches the field's text against the contacts and shows the result under the field. _suggested
// and the list rows are filled together and must stay in the same order, since pickSuggestion()
// uses the row as an index.
void CounterCustomerBar::showSuggestions()
{
    const QList<Contact> contacts = _hooks.contacts ? _hooks.contacts() : QList<Contact>();
    // The index is kept between calls and built again only when it no longer fits the contact
    // list, so a pause in typing does not normally cost a rebuild.
    if (!_index.isFor(contacts))
        _index = CustomerSuggestionIndex(contacts);
    _suggested = _index.match(_customer->text());
    _suggestions->clear();
    // The lookup is delayed, so the user may have left the field by now; a list opened then would
    // have no focus loss left to close it.
    if (_suggested.isEmpty() || !_customer->hasFocus()) {
        _suggestions->hide();
        return;
    }
    for (const Contact &contact : std::as_const(_suggested)) {
        // Shown without decimals: a due of 1249.6 reads as 1250. Zero or a negative due reads as
        // "Paid".
        const QString due = contact.pendingDue > 0
            ? QStringLiteral("Udhar: ") + _symbol + QString::number(contact.pendingDue, 'f', 0)
            : QStringLiteral("Paid");
        _suggestions->addItem(QStringLiteral("👤 ") + contact.name
            + (contact.phone ? QStringLiteral("  ") + *contact.phone : QString()) + QStringLiteral("    ") + due);
    }
    const QPoint below = _customer->mapToGlobal(QPoint(0, _customer->height()));
    // Allows 26 pixels a row plus 6, up to 220: three matches give 84, eight give 214, and nine
    // would need 240, so they are cut to 220 and the list scrolls.
    _suggestions->setGeometry(below.x(), below.y(), 320, std::min(220, 26 * int(_suggested.size()) + 6));
    _suggestions->show();
    _suggestions->raise();
}

void CounterCustomerBar::pickSuggestion(int row)
{
    // QListWidget::row() gives -1 for an item it does not hold, so both ends are checked before
    // indexing.
    if (row < 0 || row >= _suggested.size())
        return;
    _bill.chooseSuggestedContact(_suggested.at(row));
    _suggestions->hide();
    _hooks.changed();
    // Optional hook, queued so that it runs after the click on the list has been handled. With the
    // bar as context, the call is dropped if the bar is destroyed first.
    if (_hooks.suggestionPicked)
        QMetaObject::invokeMethod(
            this, [this] { _hooks.suggestionPicked(); }, Qt::QueuedConnection);
}

// Draws the whole bar from the bill and the settings. It can run often, even in the middle of
// typing, so text, style sheets and chips are replaced only when they differ.
void CounterCustomerBar::refresh(const SettingsState &settings)
{
    // Kept for code that runs between redraws: removing a doctor needs _pharmacy, and the
    // suggestion list needs _symbol.
    _pharmacy = settings.isPharmacy();
    _symbol = settings.currencySymbol();
    const palette::Colours &c = palette::colours(settings.isDark());
    // A style sheet set again re-polishes the whole bar: only when the theme turns.
    if (!_styled || _dark != settings.isDark()) {
        _styled = true;
        _dark = settings.isDark();
        setStyleSheet(QStringLiteral("QWidget#customerBar { background: %1; border-bottom: 1px solid %2; }")
                          .arg(palette::css(_dark ? palette::showcase::kNightBlue : c.card), palette::css(c.hairline)));
        // A QWidget subclass does not paint a style sheet's background by itself; this attribute
        // makes it do so.
        setAttribute(Qt::WA_StyledBackground, true);
    }

    const bool chosen = _bill.selectedContact.has_value();
    _customerEntry->setVisible(!chosen);
    _customerChosen->setVisible(chosen);
    // setText() moves the cursor to the end, so writing back equal text would disturb someone
    // editing in the middle of a name.
    if (!chosen && _customer->text() != _bill.customerName)
        _customer->setText(_bill.customerName);
    if (chosen) {
        const Contact &party = *_bill.selectedContact;
        QString name = escapeMnemonic(party.name);
        if (party.phone && !party.phone->isEmpty())
            name += QStringLiteral("  (") + *party.phone + QLatin1Char(')');
        _customerName->setText(name);
        const QString dueSheet
            = QStringLiteral("color: %1;")
                  .arg(palette::css(party.pendingDue > 0 ? palette::accent::kOrange : c.successText));
        _dueBadge->setText(party.pendingDue > 0
                ? QStringLiteral("Udhar: ") + _symbol + QString::number(party.pendingDue, 'f', 0)
                : QStringLiteral("All Paid"));
        if (_dueBadge->styleSheet() != dueSheet)
            _dueBadge->setStyleSheet(dueSheet);
    }

    // The doctor area with its divider and the add button exclude each other: exactly one of the
    // two is set visible.
    const bool doctorShown = _bill.isDoctorAreaShown(_pharmacy);
    _divider->setVisible(doctorShown);
    _doctorArea->setVisible(doctorShown);
    _addDoctor->setVisible(!doctorShown);
    const bool doctorChosen = _bill.selectedDoctor.has_value();
    _doctorEntry->setVisible(!doctorChosen);
    _doctorChosen->setVisible(doctorChosen);
    if (!doctorChosen && _doctor->text() != _bill.doctorName)
        _doctor->setText(_bill.doctorName);
    if (doctorChosen) {
        _doctorName->setText(QStringLiteral("Dr. ") + doctorNameWithoutTitle(_bill.selectedDoctor->name));
        // A doctor without a registration number and one with an empty number are treated alike:
        // the badge is hidden.
        const QString reg = _bill.selectedDoctor->regNo.value_or(QString());
        _regBadge->setVisible(!reg.isEmpty());
        _regBadge->setText(QStringLiteral("Reg: ") + reg);
    }

    // Doctor chips, made again only when they change.
    const std::vector<Doctor> chips = _bill.quickChipDoctors(_pharmacy);
    // One string stands for all chips: \x1f parts the fields and \x1e ends each doctor, so "ab" +
    // "c" and "a" + "bc" give different keys. A click hands over the chip's own copy of the
    // doctor, so a field left out here could change while the chip still passes on the old value.
    QString chipsKey;
    for (const Doctor &doctor : chips) // each chip holds its doctor as drawn
        chipsKey += QStringList { doctor.id, doctor.name, doctor.regNo.value_or(QString()),
            doctor.specialization.value_or(QString()), doctor.clinicHospital.value_or(QString()),
            doctor.phone.value_or(QString()), doctor.address.value_or(QString()),
            doctor.shortcutKey.value_or(QString()) }
                        .join(QLatin1Char('\x1f'))
            + QLatin1Char('\x1e');
    _chipsRow->setVisible(!chips.empty());
    if (chipsKey != _chipsKey) {
        _chipsKey = chipsKey;
        // Later: the chip pressed may be the one whose click is redrawing the bar.
        while (QLayoutItem *item = _chipsLayout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // Hidden at once because the widget lives on until control returns to the event
                // loop, and it is no longer placed by the layout.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    // An empty layout means the chips were just cleared or never made; with an unchanged key the
    // existing ones stay.
    if (!chips.empty() && _chipsLayout->count() == 0) {
        _chipsLayout->addWidget(new QLabel(QStringLiteral("Dr Shortcuts:"), _chipsRow));
        for (const Doctor &doctor : chips) {
            const QString key = doctor.shortcutKey.value_or(QString());
            // Shortcut key "3" and name "Mehta" give "[3] Mehta"; without a key the name stands
            // alone.
            auto *chip = new QPushButton((key.isEmpty() ? QString() : QLatin1Char('[') + key + QStringLiteral("] "))
                    + escapeMnemonic(doctor.name),
                _chipsRow);
            chip->setObjectName(QStringLiteral("doctorChipButton"));
            _chipsLayout->addWidget(chip);
            // The doctor is captured by value, because the chips vector is gone by the time the
            // chip is clicked.
            connect(chip, &QPushButton::clicked, this, [this, doctor] {
                _bill.chooseDoctor(doctor, CounterBill::DoctorWay::chip);
                _hooks.changed();
                _hooks.focusSearch();
            });
        }
        _chipsLayout->addStretch(1);
    }

    // An empty text from the bill means there is nothing to warn about, and hides the label.
    const QString warning = _bill.creditWarning(_symbol);
    _creditWarning->setVisible(!warning.isEmpty());
    _creditWarning->setText(QStringLiteral("⚠ ") + warning);
    const QString warningSheet = QStringLiteral("color: %1; background: %2; padding: 4px 8px;")
                                     .arg(palette::css(c.errorText), palette::css(c.errorTint));
    // The colours change only with the theme, so the last sheet is remembered to avoid styling the
    // label again on each redraw.
    if (warningSheet != _warningSheet) {
        _warningSheet = warningSheet;
        _creditWarning->setStyleSheet(warningSheet);
    }
}

} // namespace tarvello
