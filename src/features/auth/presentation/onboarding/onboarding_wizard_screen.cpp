// The onboarding wizard: step state, navigation, the frame around the steps and the save.
#include "features/auth/presentation/onboarding/onboarding_wizard_screen.h"

#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/data/pincode_service.h"
#include "features/auth/presentation/onboarding/business_details_step.h"
#include "features/auth/presentation/onboarding/location_details_step.h"
#include "features/auth/presentation/onboarding/owner_and_online_steps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Runs a four-step form and saves its answers as one profile. The step views edit the shared
// inputs in place, so a view can be thrown away and rebuilt without losing what was typed. Moving
// between steps changes the step index, builds the new view and then redraws the frame from the
// index and the submitting flag. On the last step the answers go to the auth service, while a
// timer races the save: whichever finishes first leaves the screen, and a flag keeps that from
// happening twice. A failed save keeps the user on the last step with a message.
const char *const kStepLabels[] = { "Creator", "Business", "Location", "Online" };

// Turns an empty text into an absent value. The text is not trimmed, so a single space still
// counts as an answer.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Gives `widget` a theme role (none when empty) and its own sheet.
void restyle(QWidget *widget, const QString &role, const QString &sheet)
{
    setRole(widget, role);
    widget->setStyleSheet(sheet);
}

} // namespace

OnboardingWizardScreen::OnboardingWizardScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("onboardingWizardScreen"));
    // Dependencies left unset fall back to the production ones here, before the first use of auth
    // further down in this constructor.
    if (!_deps.auth)
        _deps.auth = &AuthService::instance();
    if (!_deps.lookupPincode)
        _deps.lookupPincode = &PincodeService::fetchPincodeDetails;
    QFont inter = font();
    inter.setFamilies({ QStringLiteral("Inter"), inter.family() });
    setFont(inter);
    // A plain QWidget subclass does not paint a style sheet background by itself; without this
    // attribute the gradient below would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "#onboardingWizardScreen { background: qradialgradient(cx:0.15, cy:0.1, radius:0.9, fx:0.15, fy:0.1,"
        " stop:0 %1, stop:0.45 %2, stop:1 %3); }")
                      .arg(palette::css(palette::showcase::kIndigoNight), palette::css(palette::showcase::kNight),
                          palette::css(palette::showcase::kMidnight)));

    // The name is pre-filled from the account, but a blank one or the literal text User is treated
    // as no name, so the owner field starts empty and has to be filled in.
    const QString cachedName = _deps.auth->cachedUserName().trimmed();
    if (!cachedName.isEmpty() && cachedName != QStringLiteral("User"))
        _inputs.ownerName = cachedName;
    // An account without an address gives an empty text here, which the last step then shows as an
    // empty required field.
    _inputs.businessEmail = _deps.auth->userEmail().value_or(QString());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 16);
    root->addWidget(buildHeader());
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both the viewport and the widget inside it are made transparent; otherwise their own
    // background would cover the gradient of the screen.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent; the scroll area takes ownership when setWidget is called below,
    // after the row has been filled.
    auto *centre = new QWidget;
    auto *row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 12, 0, 12);
    row->addStretch();
    _leftPanel = buildSidePanel(true);
    row->addWidget(_leftPanel, 0, Qt::AlignVCenter);

    auto *card = new QFrame(centre);
    card->setObjectName(QStringLiteral("wizardCardFrame"));
    // The card takes the spare width between the panels, within 320 to 580 pixels; in a narrower
    // window the scroll area scrolls.
    card->setMaximumWidth(580);
    card->setMinimumWidth(320);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->setProperty("role", QStringLiteral("formCard"));
    card->setStyleSheet(QStringLiteral("#wizardCardFrame { border-radius: 20px; }"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(28, 24, 28, 24);
    cardColumn->addWidget(buildProgress());
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", QStringLiteral("hairline"));
    cardColumn->addWidget(divider);
    // An empty place between the divider and the footer. showStep() puts the current step view
    // into it, so the frame around it is built just once.
    _stepSlot = new QVBoxLayout;
    cardColumn->addLayout(_stepSlot);
    auto *footer = new QHBoxLayout;
    _back = new QPushButton(QStringLiteral("← Back"), card);
    _back->setObjectName(QStringLiteral("backButton"));
    // Lets Enter press Back while it has the focus; outside a dialog a push button does not react
    // to Enter by default.
    _back->setAutoDefault(true);
    _back->setMinimumHeight(42);
    _back->setProperty("role", QStringLiteral("quiet"));
    // Back and Next share the row 2 to 3. On the first step Back is hidden and Next takes the
    // whole row.
    footer->addWidget(_back, 2);
    _next = new BusyButton(QStringLiteral("Next Step →"), card);
    _next->setObjectName(QStringLiteral("nextButton"));
    _next->setMinimumHeight(42);
    footer->addWidget(_next, 3);
    cardColumn->addLayout(footer);
    row->addWidget(card, 1);

    _rightPanel = buildSidePanel(false);
    row->addWidget(_rightPanel, 0, Qt::AlignVCenter);
    row->addStretch();
    scroll->setWidget(centre);
    root->addWidget(scroll, 1);

    connect(_next, &QPushButton::clicked, this, &OnboardingWizardScreen::nextStep);
    connect(_back, &QPushButton::clicked, this, &OnboardingWizardScreen::previousStep);
    // Must come last: it fills the step slot, sets the tab order of both buttons and redraws the
    // chip, circles, labels and joins, all of which have to exist by now.
    showStep();
}

OnboardingWizardScreen::~OnboardingWizardScreen() = default;

QWidget *OnboardingWizardScreen::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *mark = new QLabel(QStringLiteral("👛"), header);
    mark->setFixedSize(34, 34);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; font-size: 18px;")
                            .arg(palette::css(palette::brand::kAccent)));
    row->addWidget(mark);
    auto *name = new QLabel(QStringLiteral("Tarvello"), header);
    name->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 800;"));
    row->addWidget(name);
    auto *version = new QLabel(_deps.versionLabel, header);
    version->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %2; border-radius: 8px; padding: 1px 8px; font-size: 11px;")
            .arg(palette::css(palette::brand::kAccentBorder), palette::css(palette::brand::kAccentRim)));
    row->addWidget(version);
    row->addStretch();
    // Left without text here; refresh() writes the step number into it.
    _stepChip = new QLabel(header);
    _stepChip->setObjectName(QStringLiteral("stepChipLabel"));
    _stepChip->setStyleSheet(QStringLiteral(
        "color: white; background: rgba(255,255,255,30); border-radius: 12px; padding: 4px 12px; font-weight: 600;"));
    row->addWidget(_stepChip);
    return header;
}

QWidget *OnboardingWizardScreen::buildProgress()
{
    auto *progress = new QWidget(this);
    progress->setObjectName(QStringLiteral("stepProgressWidget"));
    auto *column = new QVBoxLayout(progress);
    column->setContentsMargins(0, 0, 0, 0);
    auto *circles = new QHBoxLayout;
    auto *labels = new QHBoxLayout;
    // Fills the three lists that refresh() later reads by step index, so their order must follow
    // the step order. With four steps this gives four circles, four labels and three joins.
    for (int i = 0; i < kSteps; ++i) {
        auto *circle = new QLabel(progress);
        circle->setFixedSize(30, 30);
        circle->setAlignment(Qt::AlignCenter);
        circles->addWidget(circle);
        _circles.append(circle);
        // A join stands between two circles, so the last circle has none after it. Join i leads
        // from step i to step i + 1.
        if (i + 1 < kSteps) {
            auto *join = new QFrame(progress);
            join->setFixedHeight(3);
            circles->addWidget(join, 1);
            _joins.append(join);
        }
        auto *label = new QLabel(QString::fromLatin1(kStepLabels[i]), progress);
        // The outer labels hug the edges, where the first and last circles stand, and the ones
        // between are centred.
        label->setAlignment(i == 0 ? Qt::AlignLeft : i + 1 == kSteps ? Qt::AlignRight : Qt::AlignCenter);
        labels->addWidget(label, 1);
        _labels.append(label);
    }
    column->addLayout(circles);
    column->addLayout(labels);
    return progress;
}

// Builds one of the two decorative columns beside the card. The side decides the texts, the object
// name, the alignment and which edge gets the 16 pixel gap towards the card.
QWidget *OnboardingWizardScreen::buildSidePanel(bool left)
{
    struct Feature
    {
        QString icon;
        QString title;
        QString line;
        QString chip;
    };
    const QList<Feature> features = left
        ? QList<Feature> { { QStringLiteral("🧾"), QStringLiteral("Smart GST Invoicing"),
                               QStringLiteral("Instant PDF & Thermal Billing"),
                               QStringLiteral("INV-1048 • ₹14,250 Paid ✓") },
              { QStringLiteral("📦"), QStringLiteral("Realtime POS & Barcode"),
                  QStringLiteral("Continuous Inventory Tracking"), QStringLiteral("140+ Products Synced ⚡") },
              { QStringLiteral("🔐"), QStringLiteral("Data Privacy & Security"),
                  QStringLiteral("Your Books Stay on This PC"), QStringLiteral("Encrypted Connections 🔒") } }
        : QList<Feature> { { QStringLiteral("📊"), QStringLiteral("Live Financial Health"),
                               QStringLiteral("Daily Turnover, Profit & GSTR-1"),
                               QStringLiteral("+24.8% Net Margin 📈") },
              { QStringLiteral("💻"), QStringLiteral("Multi-Device Sync"),
                  QStringLiteral("Real-time Web, Mobile & Desktop"), QStringLiteral("Continuous Offline Sync 🔄") },
              { QStringLiteral("🔔"), QStringLiteral("Instant Customer Alerts"),
                  QStringLiteral("WhatsApp & Email Payment Links"), QStringLiteral("1-Click Reminders 💬") } };
    auto *panel = new QWidget(this);
    panel->setObjectName(left ? QStringLiteral("leftPanelWidget") : QStringLiteral("rightPanelWidget"));
    panel->setMaximumWidth(270);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(left ? 0 : 16, 0, left ? 16 : 0, 0);
    for (int i = 0; i < features.size(); ++i) {
        const Feature &feature = features.at(i);
        auto *card = new QLabel(
            QStringLiteral("<b style='color:white'>%1 %2</b><br><span style='color:%5'>%3</span><br>"
                           "<span style='color:%6;background:%7'>&nbsp;%4&nbsp;</span>")
                .arg(feature.icon, feature.title.toHtmlEscaped(), feature.line.toHtmlEscaped(),
                    feature.chip.toHtmlEscaped(), palette::css(palette::showcase::kMuted),
                    palette::css(palette::showcase::kMintPale), palette::css(palette::showcase::kMintNight)),
            panel);
        card->setStyleSheet(QStringLiteral("background: rgba(30,41,59,200); border: 1px solid rgba(255,255,255,25); "
                                           "border-radius: 14px; padding: 10px;"));
        column->addWidget(card, 0, left ? Qt::AlignRight : Qt::AlignLeft);
        // A dot separates neighbouring cards, so three cards get two dots and none follows the
        // last.
        if (i + 1 < features.size()) {
            auto *dot = new QLabel(QStringLiteral("•"), panel);
            dot->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::brand::kAccentBright)));
            column->addWidget(dot, 0, Qt::AlignHCenter);
        }
    }
    return panel;
}

bool OnboardingWizardScreen::sidePanelsShown() const
{
    // isHidden() looks at the panel's own state, so the answer does not depend on whether the
    // screen itself is on display yet.
    return !_leftPanel->isHidden() && !_rightPanel->isHidden();
}

void OnboardingWizardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both panels switch together at the limit: at 1059 pixels they are hidden, at 1060 they are
    // shown.
    const bool wide = width() >= kSidePanelsMinWidth;
    _leftPanel->setVisible(wide);
    _rightPanel->setVisible(wide);
}

// Replaces the current step view with a new one for the step index. Callers change the index first
// and then call this.
void OnboardingWizardScreen::showStep()
{
    if (_view) {
        _view->hide();
        // Deletion is deferred because the call can come from inside the old view: Return in the
        // owner name field runs nextStep() and ends up here while that field is still emitting its
        // signal. Hiding the view first takes it out of the layout until it is really gone.
        _view->deleteLater();
    }
    switch (_step) {
    case 0:
        // The view gets the inputs by reference and edits them directly. Its callback lets Return
        // in the name field act like the Next button.
        _view = new CreatorDetailsStep(
            _inputs, [this] { nextStep(); }, this);
        break;
    case 1:
        _view = new BusinessDetailsStep(
            _inputs, [this] { refresh(); }, this);
        break;
    case 2:
        // The callback copies the newest answer of the lookup into the wizard, so it outlives the
        // view. An empty answer clears the earlier place.
        _view = new LocationDetailsStep(
            _inputs, _deps.lookupPincode, [this](const std::optional<PincodeInfo> &info) { _pincodeInfo = info; },
            this);
        break;
    // With four steps this is index 3, the last one.
    default:
        _view = new OnlinePresenceStep(_inputs, this);
        break;
    }
    _stepSlot->addWidget(_view);
    _view->show(); // at once, not on the layout's queued show: the focus goes in now
    // The buttons exist from the start while the view is new, so it would come after them in the
    // focus chain; the order is therefore set again for this view.
    QWidget::setTabOrder(_view, _back);
    QWidget::setTabOrder(_back, _next);
    refresh();
    _view->focusFirst();
}

// Redraws the frame from the step index and the submitting flag alone. It keeps no state of its
// own, so it can be called at any time, and it must be called after either value changes.
void OnboardingWizardScreen::refresh()
{
    const QString success = palette::css(palette::state::kSuccess);
    const QString accent = palette::css(palette::brand::kAccent);
    _stepChip->setText(QStringLiteral("Step %1 of %2").arg(_step + 1).arg(kSteps));
    // Steps before the current one get a tick, the current one the accent colour and later ones a
    // muted tile. At index 2 the circles read tick, tick, 3 and 4.
    for (int i = 0; i < kSteps; ++i) {
        QLabel *circle = _circles.at(i);
        const QString round = QStringLiteral("border-radius: 15px; font-weight: 700;");
        if (i < _step) {
            circle->setText(QStringLiteral("✓"));
            // Role and sheet are both replaced in each branch, so a circle loses its earlier look
            // when the user goes back.
            restyle(circle, QString(), QStringLiteral("background: %1; color: white; ").arg(success) + round);
        } else if (i == _step) {
            circle->setText(QString::number(i + 1));
            restyle(circle, QString(), QStringLiteral("background: %1; color: white; ").arg(accent) + round);
        } else {
            circle->setText(QString::number(i + 1));
            restyle(circle, QStringLiteral("accentTile"), QStringLiteral("border-radius: 15px; font-weight: 600;"));
        }
        restyle(_labels.at(i), i == _step ? QStringLiteral("heading") : QStringLiteral("body"),
            i == _step ? QStringLiteral("font-weight: 700; font-size: 12px;") : QStringLiteral("font-size: 12px;"));
        // There is one join fewer than circles, so the last pass skips this. At index 2 joins 0
        // and 1 are coloured as done and join 2 stays a plain connector.
        if (i < _joins.size()) {
            if (i < _step)
                restyle(_joins.at(i), QString(), QStringLiteral("background: %1; border: none;").arg(success));
            else
                restyle(_joins.at(i), QStringLiteral("connector"), QString());
        }
    }
    const bool last = _step == kSteps - 1;
    _back->setVisible(_step > 0);
    // Going back is blocked during a save, matching the check in previousStep().
    _back->setEnabled(!_submitting);
    _next->setLabel(last ? QStringLiteral("Complete Setup ➔") : QStringLiteral("Next Step →"));
    _next->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; border-radius: 10px; }"
                       "QPushButton:disabled { background: %2; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(last ? palette::css(palette::state::kSuccessButton) : accent, palette::css(palette::brand::kFaintInk),
                palette::css(palette::brand::kAccentDeep)));
    _next->setBusy(_submitting);
}

bool OnboardingWizardScreen::validateCurrentStep()
{
    // Checking has a visible effect: the view shows the messages of its failing fields.
    return _view && _view->validate();
}

// Reached from the Next button and from Return in the owner name field, so the checks sit here and
// not in the button.
void OnboardingWizardScreen::nextStep()
{
    // While a save runs the request is dropped before validation, so no field messages change.
    if (_submitting || !validateCurrentStep())
        return;
    if (_step == kSteps - 1) {
        submitOnboarding();
        return;
    }
    ++_step;
    showStep();
}

void OnboardingWizardScreen::previousStep()
{
    // Going back does not validate: half-finished answers stay in the inputs and are checked when
    // the user moves forwards again.
    if (_submitting || _step == 0)
        return;
    --_step;
    showStep();
}

UserOnboardingModel OnboardingWizardScreen::answers() const
{
    UserOnboardingModel model;
    model.creator.name = _inputs.ownerName;
    model.business.name = _inputs.businessName;
    model.business.type = _inputs.businessType;
    model.business.category = _inputs.businessCategory;
    // The tax number, website and social links may be absent; the other texts are passed on even
    // when empty.
    model.business.gstin = unlessEmpty(_inputs.gstin);
    model.location.pincode = _inputs.pincode;
    model.online.website = unlessEmpty(_inputs.website);
    model.online.businessEmail = _inputs.businessEmail;
    model.online.socialLinks = unlessEmpty(_inputs.socialLinks);
    return model;
}

void OnboardingWizardScreen::leave()
{
    // Both the end of the save and the fallback timer can get here; the flag lets just the first
    // one navigate.
    if (_left)
        return;
    // Set before the callback runs, so that a second call arriving during navigation already finds
    // it.
    _left = true;
    if (_deps.go)
        _deps.go(QStringLiteral("/"));
}

Async<void> OnboardingWizardScreen::submitOnboarding()
{
    // Checked again although nextStep() has just done so, which keeps the save guarded whoever
    // calls it.
    if (_submitting || !validateCurrentStep())
        co_return;
    // Set before the first suspension, so a second click during the save is turned away.
    _submitting = true;
    refresh();
    // A slow backend must not hold the user: after the fallback time the shell opens and
    // the save finishes behind it.
    QTimer::singleShot(_deps.fallbackMs, this, [this] {
        // Does nothing when no save is running or the screen was already left. Otherwise it ends
        // the busy state and leaves, which also tells the suspended save below to stay silent.
        if (_submitting && !_left) {
            _submitting = false;
            refresh();
            leave();
        }
    });
    // The settings reload follows the end of the save wherever the user is by then (the
    // fallback may already have removed this screen), so the shell shows the new profile.
    // It is chained into the future this screen awaits: a QFuture takes one continuation.
    QFuture<bool> saved = _deps.auth->saveOnboardingProfile(answers()).then(
        QCoreApplication::instance(), [reload = _deps.reloadSettings](bool done) {
            // Uses its own copy of the callback and no member of the screen, which may no longer
            // exist. The result is handed on unchanged for the code awaiting it. If the save
            // throws, this continuation is skipped and the exception travels on to the await.
            if (done && reload)
                reload();
            return done;
        });
    bool ok = false;
    QString failure;
    try {
        // Control returns to the event loop here, so the fallback timer can fire before the next
        // line runs.
        ok = co_await saved;
    } catch (const std::exception &error) {
        // The exception text becomes part of the notice shown below, and ok stays false.
        failure = QString::fromUtf8(error.what());
    }
    if (_left)
        co_return; // the fallback left already: no welcome for this save
    // The busy state ends before the result is handled, so after a failure the user can correct
    // the answers and submit again.
    _submitting = false;
    refresh();
    if (ok) {
        FloatingMessage::show(this,
            { QStringLiteral("Welcome to Tarvello! Your workspace is ready."), message_colours::success,
                QStringLiteral("✔") });
        leave();
        co_return;
    }
    // Covers a save that answered false without throwing, and an exception with an empty message.
    if (failure.isEmpty())
        failure = QStringLiteral("Your business profile could not be saved. Please try again.");
    FloatingMessage::show(
        this, { QStringLiteral("Submission notice: ") + failure, message_colours::notice, QStringLiteral("⚠") });
}

} // namespace tarvello
