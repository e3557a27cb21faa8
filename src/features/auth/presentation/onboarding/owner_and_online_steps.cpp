// The wizard's owner and online-presence steps.
#include "features/auth/presentation/onboarding/owner_and_online_steps.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/auth/presentation/auth_form_rules.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Builds the first and last views of the wizard, along with the input and heading helpers they
// use. An input starts with the stored answer and writes changes straight back to it, so a view
// holds no answers of its own and the inputs must outlive it. Required fields are registered with
// a form, which does the checking when the wizard asks. On the owner step the name also drives a
// greeting, and Return hands control back to the wizard.
QLabel *note(const QString &icon, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(icon + QStringLiteral("  ") + text, parent);
    label->setWordWrap(true);
    label->setProperty("role", QStringLiteral("accentTile"));
    label->setStyleSheet(QStringLiteral("padding: 10px; font-size: 12px;"));
    return label;
}

// Pairs the field label with an Optional chip; the stretch at the end keeps both at the left.
QWidget *optionalLabel(const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(fieldLabel(text, row));
    auto *chip = new QLabel(QStringLiteral("Optional"), row);
    chip->setProperty("role", QStringLiteral("chip"));
    chip->setStyleSheet(QStringLiteral("font-size: 10px;"));
    line->addWidget(chip);
    line->addStretch();
    return row;
}

} // namespace

// Binds an input to one of the wizard's answers.
QLineEdit *boundInput(QString &answer, const QString &name, QWidget *parent)
{
    // The stored answer is set before the signal is connected, so building the input does not
    // write anything back.
    auto *input = new QLineEdit(answer, parent);
    input->setObjectName(name);
    // The lambda keeps a reference to the answer, not a copy. With the parent as context the
    // connection ends when the parent is destroyed. textChanged also reports changes made by code,
    // unlike textEdited.
    QObject::connect(input, &QLineEdit::textChanged, parent, [&answer](const QString &text) { answer = text; });
    return input;
}

// Capitalises the first letter of each word as it is typed.
void capitaliseWords(QLineEdit *input)
{
    // textEdited reports edits by the user and not setText(), so the correction below does not
    // call this handler again.
    QObject::connect(input, &QLineEdit::textEdited, input, [input](const QString &text) {
        QString fixed = text;
        for (int i = 0; i < fixed.size(); ++i) {
            // A letter counts as the first of a word at the start or after white space: ramesh
            // kumar becomes Ramesh Kumar. Other letters are left alone, so capitals inside a word
            // survive. The whole text is scanned, which covers pasted text too.
            if ((i == 0 || fixed.at(i - 1).isSpace()) && fixed.at(i).isLower())
                fixed[i] = fixed.at(i).toUpper();
        }
        if (fixed != text) {
            // setText() moves the cursor to the end, which would disturb typing in the middle of a
            // name. Letters are replaced one for one, so the old position still fits the new text.
            const int cursor = input->cursorPosition();
            input->setText(fixed);
            input->setCursorPosition(cursor);
        }
    });
}

QWidget *stepHeading(const QString &icon, const QString &first, const QString &second, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *tile = new QLabel(icon, row);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setProperty("role", QStringLiteral("accentTile"));
    tile->setStyleSheet(QStringLiteral("font-size: 18px;"));
    line->addWidget(tile);
    // With an empty second text the first one is shown as it stands; otherwise the first becomes a
    // small muted line above the bold second. Escaping applies to the two-line form, which is
    // HTML.
    auto *texts = new QLabel(second.isEmpty()
            ? first
            : QStringLiteral("<span style='color:%3;font-size:11px'>%1</span><br><b>%2</b>")
                  .arg(first.toHtmlEscaped(), second.toHtmlEscaped(), palette::css(palette::brand::kMutedInk)),
        row);
    texts->setObjectName(QStringLiteral("stepHeadingLabel"));
    texts->setProperty("role", QStringLiteral("heading"));
    line->addWidget(texts, 1);
    return row;
}

// ----- Creator -----

CreatorDetailsStep::CreatorDetailsStep(OnboardingInputs &inputs, std::function<void()> next, QWidget *parent)
    : WizardStep(parent)
    , _inputs(inputs)
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("step_creator"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        stepHeading(QStringLiteral("👤"), QStringLiteral("Step 1 of 4 • Creator Details"), QString(), this));
    _greeting = new QLabel(this);
    _greeting->setObjectName(QStringLiteral("greetingLabel"));
    _greeting->setProperty("role", QStringLiteral("heading"));
    _greeting->setStyleSheet(QStringLiteral("font-size: 20px;"));
    column->addWidget(_greeting);
    _greetingLine = new QLabel(this);
    _greetingLine->setWordWrap(true);
    _greetingLine->setProperty("role", QStringLiteral("body"));
    column->addWidget(_greetingLine);
    column->addSpacing(8);
    column->addWidget(fieldLabel(QStringLiteral("Creator / Owner Name *"), this));
    // Bound to the wizard's own field, so a name pre-filled from the account or typed on an
    // earlier visit appears at once.
    _name = boundInput(_inputs.ownerName, QStringLiteral("ownerNameLineEdit"), this);
    styleInput(_name, QStringLiteral("e.g. Ramesh Kumar Gupta"), QStringLiteral("👤"));
    capitaliseWords(_name);
    column->addWidget(_name);
    // Registers the name with its rule; the widget returned goes directly under the input it
    // belongs to.
    column->addWidget(_form->add(_name, auth_forms::ownerNameError));
    column->addWidget(note(QStringLiteral("ℹ"),
        QStringLiteral("This name will appear on signature slips and your business dashboard."), this));
    column->addStretch();
    connect(_name, &QLineEdit::textChanged, this, &CreatorDetailsStep::updateGreeting);
    // Return acts through the wizard's callback, which validates before moving on. That call may
    // replace this view, so nothing follows it here.
    connect(_name, &QLineEdit::returnPressed, this, [next] {
        if (next)
            next();
    });
    // The input got its text before the signal was connected, so the first greeting has to be set
    // by hand.
    updateGreeting();
}

CreatorDetailsStep::~CreatorDetailsStep() = default;

bool CreatorDetailsStep::validate()
{
    return _form->validate();
}

void CreatorDetailsStep::focusFirst()
{
    _name->setFocus();
}

// Chooses between a personal greeting and a question, at the start and after each change of the
// name.
void CreatorDetailsStep::updateGreeting()
{
    // Reads the input itself, so it needs no argument from the signal. Trimming affects the
    // greeting alone: two spaces count as no name, while the stored answer keeps them.
    const QString name = _name->text().trimmed();
    if (!name.isEmpty()) {
        _greeting->setText(QStringLiteral("Welcome, ") + name + QStringLiteral("! 👋"));
        _greetingLine->setText(QStringLiteral(
            "We've pre-filled your name from your account. Confirm or adjust it below for your workspace."));
    } else {
        _greeting->setText(QStringLiteral("Who is setting up this workspace?"));
        _greetingLine->setText(QStringLiteral("Enter your name as the owner or authorized administrator."));
    }
}

// ----- Online presence -----

OnlinePresenceStep::OnlinePresenceStep(OnboardingInputs &inputs, QWidget *parent)
    : WizardStep(parent)
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("step_online"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        stepHeading(QStringLiteral("🌐"), QStringLiteral("Step 4 of 4"), QStringLiteral("Online Presence"), this));
    auto *heading = new QLabel(QStringLiteral("Connect your digital identity"), this);
    heading->setProperty("role", QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 20px;"));
    column->addWidget(heading);
    auto *line = new QLabel(
        QStringLiteral("Add your business contact information to display on customer invoices and online statements."),
        this);
    line->setWordWrap(true);
    line->setProperty("role", QStringLiteral("body"));
    column->addWidget(line);
    column->addSpacing(8);

    column->addWidget(fieldLabel(QStringLiteral("Official Business Email *"), this));
    // The reference to the inputs is not stored in this class; the bound fields refer to the
    // single answers directly.
    _email = boundInput(inputs.businessEmail, QStringLiteral("businessEmailLineEdit"), this);
    // The hint is meant for on-screen keyboards and does not check the text; the rule registered
    // below does that.
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    styleInput(_email, QStringLiteral("e.g. accounts@sharmatraders.in"), QStringLiteral("✉"));
    column->addWidget(_email);
    column->addWidget(_form->add(_email, auth_forms::businessEmailError));

    column->addWidget(optionalLabel(QStringLiteral("Business Website"), this));
    // Not registered with the form, so whatever is typed here passes, and an empty text becomes an
    // absent value when the answers are collected. The social links work the same way.
    QLineEdit *website = boundInput(inputs.website, QStringLiteral("websiteLineEdit"), this);
    website->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    styleInput(website, QStringLiteral("e.g. https://sharmatraders.in"), QStringLiteral("🔗"));
    column->addWidget(website);

    column->addWidget(optionalLabel(QStringLiteral("Social / Online Links"), this));
    QLineEdit *social = boundInput(inputs.socialLinks, QStringLiteral("socialLinksLineEdit"), this);
    styleInput(social, QStringLiteral("e.g. @sharmatraders, https://wa.me/919812345678"), QStringLiteral("💬"));
    column->addWidget(social);
    column->addWidget(note(QStringLiteral("🛡"),
        QStringLiteral("Almost done! Clicking Complete Setup will save your business profile to your Tarvello account "
                       "and unlock your dashboard."),
        this));
    column->addStretch();
    // Fixes the order email, website, social links; the wizard sets the order of its own buttons
    // separately.
    QWidget::setTabOrder(_email, website);
    QWidget::setTabOrder(website, social);
}

OnlinePresenceStep::~OnlinePresenceStep() = default;

bool OnlinePresenceStep::validate()
{
    // The email is the one field registered with this form, so it alone can keep the user from
    // saving.
    return _form->validate();
}

void OnlinePresenceStep::focusFirst()
{
    _email->setFocus();
}

} // namespace tarvello
