// The wizard's business-details step.
#include "features/auth/presentation/onboarding/business_details_step.h"

#include "core/presentation/widgets/validated_form.h"
#include "features/auth/presentation/auth_form_rules.h"
#include "features/auth/presentation/onboarding/business_pickers.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Builds the page that asks for the business name, type, category and an optional GSTIN. Name and
// GSTIN are typed; type and category are read-only fields whose clicks and keys pass through
// eventFilter(), which opens a sheet instead. A sheet answers through its picked signal: the text
// goes into the field, the changed callback runs and focus moves on to the next field. Name, type
// and category are registered with one ValidatedForm, and validate() returns that form's verdict.
// The inputs object is held by reference, so it must outlive the step.
BusinessDetailsStep::BusinessDetailsStep(OnboardingInputs &inputs, std::function<void()> changed, QWidget *parent)
    : WizardStep(parent)
    , _inputs(inputs)
    , _changed(std::move(changed))
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("step_business"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        stepHeading(QStringLiteral("🏪"), QStringLiteral("Step 2 of 4"), QStringLiteral("Business Details"), this));
    auto *heading = new QLabel(QStringLiteral("Tell us about your business"), this);
    heading->setProperty("role", QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 20px;"));
    column->addWidget(heading);
    auto *line = new QLabel(
        QStringLiteral("We will customize invoices, taxes, and reports to match your business model."), this);
    line->setWordWrap(true);
    line->setProperty("role", QStringLiteral("body"));
    column->addWidget(line);
    column->addSpacing(8);

    column->addWidget(fieldLabel(QStringLiteral("Business Name *"), this));
    _name = boundInput(_inputs.businessName, QStringLiteral("businessNameLineEdit"), this);
    styleInput(_name, QStringLiteral("e.g. Sharma General Store"), QStringLiteral("🏢"));
    capitaliseWords(_name);
    column->addWidget(_name);
    column->addWidget(_form->add(_name, auth_forms::businessNameError));

    // Type and category are picked, never typed: the fields open their sheets on a
    // click, Enter, Space or Down.
    const auto pickerField = [this](QString &answer, const QString &name, const QString &hint, const QString &icon) {
        // Read-only keeps typed text out, while the field can still take focus and so receive the
        // keys that open its sheet. The filter makes this step see each event before the field
        // does.
        QLineEdit *field = boundInput(answer, name, this);
        field->setReadOnly(true);
        styleInput(field, hint, icon);
        field->addAction(textIcon(QStringLiteral("⇕"), field), QLineEdit::TrailingPosition);
        field->setCursor(Qt::PointingHandCursor);
        field->installEventFilter(this);
        return field;
    };
    column->addWidget(fieldLabel(QStringLiteral("Business Type *"), this));
    _type = pickerField(_inputs.businessType, QStringLiteral("businessTypeLineEdit"),
        QStringLiteral("Click to select business type (e.g. Retail, Wholesale...)"), QStringLiteral("▦"));
    column->addWidget(_type);
    column->addWidget(_form->add(_type, auth_forms::businessTypeError));

    column->addWidget(fieldLabel(QStringLiteral("Business Category *"), this));
    _category = pickerField(_inputs.businessCategory, QStringLiteral("businessCategoryLineEdit"),
        QStringLiteral("Click to search & select category (e.g. Electronics, Grocery...)"), QStringLiteral("🏷"));
    column->addWidget(_category);
    column->addWidget(_form->add(_category, auth_forms::businessCategoryError));

    auto *gstinLabel = new QWidget(this);
    auto *gstinRow = new QHBoxLayout(gstinLabel);
    gstinRow->setContentsMargins(0, 0, 0, 0);
    gstinRow->addWidget(fieldLabel(QStringLiteral("GSTIN Number"), gstinLabel));
    auto *chip = new QLabel(QStringLiteral("Optional"), gstinLabel);
    chip->setProperty("role", QStringLiteral("chip"));
    chip->setStyleSheet(QStringLiteral("font-size: 10px;"));
    gstinRow->addWidget(chip);
    gstinRow->addStretch();
    column->addWidget(gstinLabel);
    // GSTIN is not added to _form, so validate() neither demands nor checks it. The upper-case
    // setting below is a hint to input methods and does not change typed text by itself.
    QLineEdit *gstin = boundInput(_inputs.gstin, QStringLiteral("gstinLineEdit"), this);
    gstin->setInputMethodHints(Qt::ImhUppercaseOnly);
    styleInput(gstin, QStringLiteral("e.g. 27AAAAA0000A1Z5"), QStringLiteral("🧾"));
    column->addWidget(gstin);
    column->addStretch();
    QWidget::setTabOrder(_name, _type);
    QWidget::setTabOrder(_type, _category);
    QWidget::setTabOrder(_category, gstin);
}

// Defaulted here because the header only forward-declares ValidatedForm: unique_ptr needs the
// complete type to delete it.
BusinessDetailsStep::~BusinessDetailsStep() = default;

bool BusinessDetailsStep::validate()
{
    return _form->validate();
}

void BusinessDetailsStep::focusFirst()
{
    _name->setFocus();
}

// Turns a left click or an opening key on the two picker fields into a sheet. Other keys and
// buttons go on to the base class, so Tab still leaves the field. Returning true keeps the handled
// event from the line edit.
bool BusinessDetailsStep::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _type && watched != _category)
        return WizardStep::eventFilter(watched, event);
    bool open = false;
    if (event->type() == QEvent::MouseButtonPress) {
        open = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        open = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Down;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click follows a press that has already opened the sheet; it is swallowed so
        // that the line edit does not select text.
        return true;
    }
    if (!open)
        return WizardStep::eventFilter(watched, event);
    if (watched == _type)
        openBusinessTypePicker();
    else
        openBusinessCategoryPicker();
    return true;
}

void BusinessDetailsStep::openBusinessTypePicker()
{
    // Created for one use: open() returns at once, so the sheet lives on the heap and deletes
    // itself on closing. A sheet closed without a pick emits nothing and leaves the field as it
    // is.
    auto *picker = new BusinessTypePicker(_type->text(), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &BusinessTypePicker::picked, this, [this](const QString &text) {
        _type->setText(text);
        if (_changed)
            _changed();
        _category->setFocus();
    });
    picker->open();
}

void BusinessDetailsStep::openBusinessCategoryPicker()
{
    auto *picker = new BusinessCategoryPicker(_category->text(), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &BusinessCategoryPicker::picked, this, [this](const QString &text) {
        _category->setText(text);
        if (_changed)
            _changed();
        // The GSTIN field has no member and is found by the name passed in the constructor. If the
        // two names differ, the search gives null and focus stays where it is.
        if (auto *gstin = findChild<QLineEdit *>(QStringLiteral("gstinLineEdit")))
            gstin->setFocus();
    });
    picker->open();
}

} // namespace tarvello
