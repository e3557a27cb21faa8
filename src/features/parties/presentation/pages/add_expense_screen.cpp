// The expense entry.
#include "features/parties/presentation/pages/add_expense_screen.h"

#include "core/models/expense.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/amount_parser.h"
#include "features/parties/domain/money_flow_rules.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/widgets/date_pick.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Builds a one-page form for a single expense, checks it and hands it to the expense holder. The
// constructor lays out the fields and ties both save buttons and the Return key to submit(), which
// validates, fills an Expense and sends it with a callback. That callback leaves the screen, or
// shows the failure and unlocks the form for a retry. The description text is the one source for
// the chips: clicking a chip writes the text, and markChips() derives from it which chip is lit.
// _selectedDate holds the date, and the date field only displays it.
QString isoDay(const QDateTime &when)
{
    return when.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// The red of the screen's chips and save button.
constexpr QRgb kExpenseRed = palette::state::kDeepRed;

} // namespace

// Each step relies on the members before it: now() reads _deps, the validators need _form, and
// markChips() at the end reads _description and _chips, so it can run only once both are built.
AddExpenseScreen::AddExpenseScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("addExpenseScreen"));
    _selectedDate = now();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *headerSave = new QPushButton(QStringLiteral("SAVE"));
    headerSave->setObjectName(QStringLiteral("headerSaveButton"));
    headerSave->setFlat(true);
    connect(headerSave, &QPushButton::clicked, this, &AddExpenseScreen::submit);
    _saveButtons.append(headerSave);
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Add Expense");
    header.backFallbackRoute = QStringLiteral("/finance/expenses");
    header.actions = { headerSave };
    header.hideOnWideLayout = false;
    header.backOnWideLayout = false; // the top bar's back serves there
    layout->addWidget(new ImmersiveScreenHeader(header, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kSection);
    column->setSpacing(palette::spacing::kSmall);

    column->addWidget(fieldLabel(QStringLiteral("Amount"), content));
    _amount = new QLineEdit(content);
    _amount->setObjectName(QStringLiteral("amountLineEdit"));
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _amount->setPlaceholderText(QStringLiteral("Enter amount"));
    _amount->setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; font-weight: %2; padding: 8px; }")
                               .arg(palette::font::kHeadline)
                               .arg(palette::font::kBold));
    auto *amountRow = new QHBoxLayout;
    // The symbol is read once here, so a currency change while the form is open leaves the prefix
    // as it was; without a settings holder the rupee sign is used.
    const QString symbol = _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹");
    QLabel *prefix = new QLabel(symbol + QLatin1Char(' '), content);
    prefix->setObjectName(QStringLiteral("currencyPrefixLabel"));
    prefix->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kHeadline).arg(palette::font::kBold));
    amountRow->addWidget(prefix);
    amountRow->addWidget(_amount, 1);
    column->addLayout(amountRow);
    // An amount the parser refuses ("NaN", "12abc") is refused here too, never saved as 0;
    // a negative expense would raise the profit it is meant to lower.
    column->addWidget(_form->add(_amount, [](const QString &text) {
        if (text.isEmpty())
            return QStringLiteral("Required");
        return AmountParser::nonNegativeFieldError(text, true);
    }));

    auto *chipRow = new QHBoxLayout;
    for (const QString &label : money_flow::kExpenseChips) {
        auto *chip = new QPushButton(label, content);
        chip->setObjectName(QStringLiteral("expenseChip"));
        chip->setProperty("chip", label);
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, label] { pickChip(label); });
        chipRow->addWidget(chip);
        _chips.append(chip);
    }
    chipRow->addStretch();
    column->addLayout(chipRow);

    column->addWidget(fieldLabel(QStringLiteral("Description"), content));
    _description = new QLineEdit(content);
    _description->setObjectName(QStringLiteral("descriptionLineEdit"));
    _description->setPlaceholderText(QStringLiteral("Fuel / Rent / Food"));
    column->addWidget(_description);
    column->addWidget(_form->add(
        _description, [](const QString &text) { return text.isEmpty() ? QStringLiteral("Required") : QString(); }));
    // Typing counts as much as clicking: writing a chip's exact label by hand lights that chip,
    // and one more letter puts it out.
    connect(_description, &QLineEdit::textChanged, this, [this] { markChips(); });

    auto *pair = new QHBoxLayout;
    auto *dateColumn = new QVBoxLayout;
    dateColumn->addWidget(fieldLabel(QStringLiteral("Date"), content));
    _date = new QLineEdit(content);
    _date->setObjectName(QStringLiteral("dateLineEdit"));
    _date->setReadOnly(true);
    _date->setAlignment(Qt::AlignCenter);
    _date->setText(isoDay(_selectedDate));
    _date->installEventFilter(this);
    _date->setToolTip(QStringLiteral("Press Space or Enter to pick the date"));
    dateColumn->addWidget(_date);
    pair->addLayout(dateColumn, 1);
    auto *methodColumn = new QVBoxLayout;
    methodColumn->addWidget(fieldLabel(QStringLiteral("Method"), content));
    _method = new QComboBox(content);
    _method->setObjectName(QStringLiteral("methodComboBox"));
    _method->addItems(money_flow::kExpenseMethods);
    methodColumn->addWidget(_method);
    methodColumn->addStretch();
    pair->addLayout(methodColumn, 1);
    column->addLayout(pair);

    _error = parties_style::tinted(QString(), palette::state::kError, false, content, QStringLiteral("errorLabel"));
    _error->setWordWrap(true);
    _error->hide();
    column->addWidget(_error);

    QPushButton *save = parties_style::filledButton(
        QStringLiteral("Save Expense"), kExpenseRed, content, QStringLiteral("saveExpenseButton"));
    save->setMinimumHeight(44);
    connect(save, &QPushButton::clicked, this, &AddExpenseScreen::submit);
    _saveButtons.append(save);
    column->addWidget(save);
    column->addStretch();
    // QScrollArea needs the content to have its layout before it is set, so this comes after the
    // column is filled.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Return in a field saves, as the shopkeeper expects of a short form.
    for (QLineEdit *field : { _amount, _description })
        connect(field, &QLineEdit::returnPressed, this, &AddExpenseScreen::submit);
    markChips();
    setFocusProxy(_amount);
    _amount->setFocus();
}

// Defined here, where ValidatedForm is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
AddExpenseScreen::~AddExpenseScreen() = default;

// Turns the read-only date field into a picker button. Handled events return true, so the line
// edit never sees them; the rest, Tab among them, go on to the base class and keep their usual
// effect.
bool AddExpenseScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _date) {
        if (event->type() == QEvent::MouseButtonRelease) {
            selectDate();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                selectDate();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QDateTime AddExpenseScreen::now() const
{
    return _deps.now ? _deps.now() : QDateTime::currentDateTime();
}

QString AddExpenseScreen::paymentMethod() const
{
    return _method->currentText();
}

// The picker answers through a callback, which may come after the screen is gone, so it holds a
// QPointer instead of a bare this. Days from 1 January 2000 to 1 January 2101 are offered.
void AddExpenseScreen::selectDate()
{
    parties_style::pickDate(this, QStringLiteral("expenseDateDialog"), QStringLiteral("Expense Date"),
        _selectedDate.date(), QDate(2000, 1, 1), QDate(2101, 1, 1), [self = QPointer<AddExpenseScreen>(this)](QDate d) {
            if (self)
                self->setPickedDate(d);
        });
}

// A picked day is stored at midnight, while the starting value carries the current time. The
// comparison covers both: opened on 5 May at 14:30, picking 5 May still changes the value to
// 00:00, and picking it again returns early.
void AddExpenseScreen::setPickedDate(QDate date)
{
    const QDateTime picked(date, QTime(0, 0));
    if (picked == _selectedDate)
        return;
    _selectedDate = picked;
    _date->setText(isoDay(_selectedDate));
}

// Qt has already flipped the checkable chip when this runs. A new text lights the right chip
// through textChanged, but clicking the lit chip leaves the text unchanged and sends no signal, so
// without the last call that chip would look switched off while its label still stands in the
// description.
void AddExpenseScreen::pickChip(const QString &label)
{
    if (_description->text() != label)
        _description->setText(label);
    markChips();
}

// Redraws the chips from the description, compared exactly and with case: "Fuel" lights a chip of
// that label, "fuel" does not. setChecked() does not emit clicked, so this cannot call pickChip()
// again.
void AddExpenseScreen::markChips()
{
    for (QPushButton *chip : std::as_const(_chips)) {
        const bool on = chip->property("chip").toString() == _description->text();
        chip->setChecked(on);
        chip->setStyleSheet(on ? QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; "
                                                "padding: 4px 10px; }")
                                     .arg(palette::css(kExpenseRed))
                                     .arg(palette::radius::kSmall)
                               : QString());
    }
}

// Disabling the buttons does not stop the Return key in the fields, so submit() also checks
// _saving itself.
void AddExpenseScreen::setSaving(bool saving)
{
    _saving = saving;
    for (QPushButton *button : std::as_const(_saveButtons))
        button->setEnabled(!saving);
}

void AddExpenseScreen::submit()
{
    if (_saving || !_form->validate())
        return;
    Expense expense;
    expense.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    expense.description = _description->text();
    expense.amount = money_flow::amountOrZero(_amount->text());
    expense.date = _selectedDate;
    expense.paymentMethod = _method->currentText();
    expense.createdAt = now();
    if (!_deps.expenses) {
        leave();
        return;
    }
    setSaving(true);
    _error->hide();
    // The answer can arrive after the user has left, so the callback checks the pointer before it
    // touches the screen. A null failure means stored; then _saving stays set, so nothing can be
    // sent twice while the screen goes away.
    QPointer<AddExpenseScreen> self(this);
    _deps.expenses->add(CreateExpenseEvent { expense, [self](std::exception_ptr failure) {
                                                if (!self)
                                                    return;
                                                if (!failure) {
                                                    self->leave();
                                                    return;
                                                }
                                                self->setSaving(false);
                                                self->_error->setText(QStringLiteral("Could not save the expense: ")
                                                    + holder_support::errorText(failure));
                                                self->_error->show();
                                            } });
}

// Going back is preferred, so the user returns to where the form was opened. The route is used
// only when canPop is unset or returns false; with canPop true and no pop hook nothing happens.
void AddExpenseScreen::leave()
{
    if (_deps.canPop && _deps.canPop()) {
        if (_deps.pop)
            _deps.pop();
    } else if (_deps.go) {
        _deps.go(QStringLiteral("/reports?tab=expenses"));
    }
}

} // namespace tarvello
