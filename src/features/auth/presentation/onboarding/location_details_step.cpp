// The wizard's location step.
#include "features/auth/presentation/onboarding/location_details_step.h"

#include "core/presentation/widgets/validated_form.h"
#include "features/auth/presentation/auth_form_rules.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Asks for a six-digit PIN code and previews the place it belongs to. User edits are reduced to
// digits; a text change is stored in the shared inputs and, at six characters, starts a lookup
// that suspends until the answer comes. Its outcome is kept in _result and _error, with _loading
// for the wait, and refresh() draws the page from these three. The caller hears of an accepted
// answer, or of a cleared one, through the result callback. A generation number lets late answers
// be recognised and dropped.
constexpr int kPinLength = 6;

QLabel *badge(const QString &caption, const QString &name, QGridLayout *grid, int row, int column, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setProperty("role", QStringLiteral("formPanel"));
    box->setStyleSheet(QStringLiteral("border-radius: 8px;"));
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(10, 6, 10, 6);
    auto *captionLabel = new QLabel(caption, box);
    captionLabel->setProperty("role", QStringLiteral("body"));
    captionLabel->setStyleSheet(QStringLiteral("font-size: 10px;"));
    lines->addWidget(captionLabel);
    auto *value = new QLabel(box);
    value->setObjectName(name);
    value->setProperty("role", QStringLiteral("heading"));
    value->setMinimumWidth(40);
    lines->addWidget(value);
    grid->addWidget(box, row, column);
    return value;
}

// A blank value shows as a dash. Long text is cut to the label's width but to no less than 120
// pixels, since a label not laid out yet may report a small width: 40 is treated as 120, 200 stays
// 200. The tooltip keeps the full text.
void setBadge(QLabel *label, const QString &value)
{
    const QString shown = value.trimmed().isEmpty() ? QStringLiteral("—") : value;
    label->setToolTip(shown);
    label->setText(label->fontMetrics().elidedText(shown, Qt::ElideRight, qMax(120, label->width())));
}

} // namespace

LocationDetailsStep::LocationDetailsStep(
    OnboardingInputs &inputs, Lookup lookup, ResultAction onResult, QWidget *parent)
    : WizardStep(parent)
    , _inputs(inputs)
    , _lookup(std::move(lookup))
    , _onResult(std::move(onResult))
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("step_location"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        stepHeading(QStringLiteral("📍"), QStringLiteral("Step 3 of 4"), QStringLiteral("Location Details"), this));
    auto *heading = new QLabel(QStringLiteral("Where is your business located?"), this);
    heading->setProperty("role", QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 20px;"));
    column->addWidget(heading);
    auto *line = new QLabel(
        QStringLiteral(
            "Enter your 6-digit postal PIN code. We will automatically detect your city, district, and state."),
        this);
    line->setWordWrap(true);
    line->setProperty("role", QStringLiteral("body"));
    column->addWidget(line);
    column->addSpacing(8);

    column->addWidget(fieldLabel(QStringLiteral("Postal Pincode *"), this));
    auto *pinRow = new QHBoxLayout;
    _pin = new QLineEdit(_inputs.pincode, this);
    _pin->setObjectName(QStringLiteral("pincodeLineEdit"));
    _pin->setInputMethodHints(Qt::ImhDigitsOnly);
    styleInput(_pin, QStringLiteral("110001"), QStringLiteral("📮"));
    QFont big = _pin->font();
    big.setPixelSize(20);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    _pin->setFont(big);
    pinRow->addWidget(_pin, 1);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("pincodeStatusLabel"));
    _status->setFixedWidth(28);
    pinRow->addWidget(_status);
    column->addLayout(pinRow);
    column->addWidget(_form->add(_pin, auth_forms::pincodeError));

    auto *errorRow = new QHBoxLayout;
    _errorLabel = new QLabel(this);
    _errorLabel->setObjectName(QStringLiteral("lookupErrorLabel"));
    _errorLabel->setProperty("role", QStringLiteral("fieldError"));
    _errorLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
    errorRow->addWidget(_errorLabel, 1);
    _retry = new QPushButton(QStringLiteral("Retry"), this);
    _retry->setObjectName(QStringLiteral("retryButton"));
    _retry->setAutoDefault(true);
    _retry->setFlat(true);
    _retry->setProperty("role", QStringLiteral("link"));
    errorRow->addWidget(_retry);
    column->addLayout(errorRow);

    _preview = new QFrame(this);
    _preview->setObjectName(QStringLiteral("previewFrame"));
    _preview->setStyleSheet(QStringLiteral("#previewFrame { border-radius: 12px; }"));
    auto *previewColumn = new QVBoxLayout(_preview);
    _previewTitle = new QLabel(_preview);
    _previewTitle->setObjectName(QStringLiteral("previewTitleLabel"));
    _previewTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    previewColumn->addWidget(_previewTitle);
    _previewLine = new QLabel(
        QStringLiteral("Type your 6-digit pincode above to automatically fetch City, District, State, and Country."),
        _preview);
    _previewLine->setWordWrap(true);
    _previewLine->setProperty("role", QStringLiteral("body"));
    _previewLine->setStyleSheet(QStringLiteral("font-size: 12px;"));
    previewColumn->addWidget(_previewLine);
    _badges = new QWidget(_preview);
    auto *grid = new QGridLayout(_badges);
    grid->setContentsMargins(0, 0, 0, 0);
    _city = badge(QStringLiteral("City / Block"), QStringLiteral("cityValueLabel"), grid, 0, 0, _badges);
    _district = badge(QStringLiteral("District"), QStringLiteral("districtValueLabel"), grid, 0, 1, _badges);
    _state = badge(QStringLiteral("State"), QStringLiteral("stateValueLabel"), grid, 1, 0, _badges);
    _country = badge(QStringLiteral("Country"), QStringLiteral("countryValueLabel"), grid, 1, 1, _badges);
    previewColumn->addWidget(_badges);
    _postalAreas = new QLabel(_preview);
    _postalAreas->setObjectName(QStringLiteral("postalAreasLabel"));
    _postalAreas->setWordWrap(true);
    _postalAreas->setProperty("role", QStringLiteral("successText"));
    _postalAreas->setStyleSheet(QStringLiteral("font-size: 12px;"));
    previewColumn->addWidget(_postalAreas);
    column->addWidget(_preview);
    auto *note = new QLabel(
        QStringLiteral("Note: As per privacy guidelines, only your postal pincode is stored in the database."), this);
    note->setWordWrap(true);
    note->setProperty("role", QStringLiteral("faint"));
    note->setStyleSheet(QStringLiteral("font-size: 11px;"));
    column->addWidget(note);
    column->addStretch();

    // textEdited follows only the user's edits, so the setText() in onEdited() does not call
    // onEdited() again. textChanged follows both, so a code set by program also reaches the inputs
    // and onChanged().
    connect(_pin, &QLineEdit::textEdited, this, &LocationDetailsStep::onEdited);
    connect(_pin, &QLineEdit::textChanged, this, [this](const QString &text) {
        _inputs.pincode = text;
        onChanged();
    });
    connect(_retry, &QPushButton::clicked, this, [this] { lookupPincode(_pin->text().trimmed()); });
    // The stored code was set before the signals were connected and so started no lookup. After a
    // first refresh() hides the error row and the badges, a code of six characters is looked up
    // here.
    refresh();
    if (_pin->text().trimmed().size() == kPinLength)
        lookupPincode(_pin->text().trimmed());
}

// Defaulted here, where ValidatedForm is a complete type, as the unique_ptr member requires.
LocationDetailsStep::~LocationDetailsStep() = default;

bool LocationDetailsStep::validate()
{
    return _form->validate();
}

void LocationDetailsStep::focusFirst()
{
    _pin->setFocus();
}

void LocationDetailsStep::onEdited(const QString &text)
{
    // Digits only, at most six: anything else typed or pasted is dropped.
    QString digits;
    for (const QChar c : text) {
        // Compares with ASCII digits, so digits of other scripts, which QChar::isDigit() would let
        // through, are dropped as well. Pasting "1100-0199" gives "110001": the dash goes, and so
        // do the digits after the sixth.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < kPinLength)
            digits += c;
    }
    if (digits != text) {
        // setText() moves the cursor to the end, so its position is read before and put back
        // after, capped at the new length: cursor 9 with six digits left becomes 6.
        const int cursor = qMin(_pin->cursorPosition(), int(digits.size()));
        _pin->setText(digits);
        _pin->setCursorPosition(cursor);
    }
}

// Six characters start a lookup. A shorter code with a result on show withdraws it: deleting one
// digit of "110001" clears the preview and tells the caller there is no place any more. Without a
// result the page is only redrawn; a lookup still under way notices the change itself when it
// resumes.
void LocationDetailsStep::onChanged()
{
    const QString code = _pin->text().trimmed();
    if (code.size() == kPinLength) {
        lookupPincode(code);
    } else if (_result) {
        clearResult();
    } else {
        refresh();
    }
}

void LocationDetailsStep::clearResult()
{
    _result.reset();
    _error.clear();
    refresh();
    if (_onResult)
        _onResult(std::nullopt);
}

// The code is taken by value because the coroutine needs it after the wait, when a caller's string
// may be gone. The length test matters for Retry, as the other callers check the length before
// calling.
Async<void> LocationDetailsStep::lookupPincode(QString code)
{
    if (code.size() != kPinLength) {
        ++_generation; // an answer still under way no longer counts
        _loading = false;
        clearResult();
        co_return;
    }
    // Each request takes the next number. If request 1 is waiting when a new code starts request
    // 2, answer 1 finds 1 != 2 and leaves without touching _loading, which now belongs to request
    // 2.
    const quint64 generation = ++_generation;
    _loading = true;
    _error.clear();
    refresh();
    const std::optional<PincodeInfo> answer = co_await _lookup(code);
    // Resumed only while the step exists. An answer for an older request, or for a code
    // the user has changed meanwhile, is dropped: it must not overwrite newer input.
    if (generation != _generation)
        co_return;
    // Same request, but the field has changed without starting another, for example by losing a
    // digit. No newer lookup will end the waiting state, so it is ended here.
    if (_pin->text().trimmed() != code) {
        _loading = false;
        refresh();
        co_return;
    }
    _loading = false;
    // An empty answer replaces an older result too, so no place is previewed beside the error
    // message.
    _result = answer;
    if (!answer)
        _error = QStringLiteral("Could not find details for this pincode. Please verify.");
    refresh();
    if (_onResult)
        _onResult(answer);
}

// Derives the changing parts of the page from _loading, _result and _error, so it must be called
// after one of them changes and does no harm when called again.
void LocationDetailsStep::refresh()
{
    // Waiting wins over a result, since the result of the former code may still be held while a
    // new one is looked up.
    _status->setText(_loading ? QStringLiteral("⏳") : _result ? QStringLiteral("✅") : QString());
    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());
    _retry->setVisible(!_error.isEmpty());
    _retry->setEnabled(!_loading);
    if (_result) {
        setRole(_preview, QStringLiteral("successPanel"));
        _previewTitle->setText(QStringLiteral("✨ Auto-Detected Postal Location"));
        setRole(_previewTitle, QStringLiteral("successText"));
        _previewLine->hide();
        _badges->show();
        setBadge(_city, _result->block);
        setBadge(_district, _result->district);
        setBadge(_state, _result->state);
        setBadge(_country, _result->country);
        _postalAreas->setText(QStringLiteral("Postal areas: ") + _result->postOffices.join(QStringLiteral(", ")));
        // An answer may come without post offices; the line is then hidden instead of showing a
        // bare caption.
        _postalAreas->setVisible(!_result->postOffices.isEmpty());
    } else {
        setRole(_preview, QStringLiteral("quietPanel"));
        _previewTitle->setText(QStringLiteral("ℹ Location Auto-Fill Preview"));
        setRole(_previewTitle, QStringLiteral("caption"));
        _previewLine->show();
        _badges->hide();
        _postalAreas->hide();
    }
}

} // namespace tarvello
