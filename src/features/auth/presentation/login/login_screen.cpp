// The login screen: its state, the three steps, the handlers and the two layouts.
#include "features/auth/presentation/login/login_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/auth_form_rules.h"
#include "features/auth/presentation/login/login_dialogs.h"
#include "features/auth/presentation/login/otp_code_boxes.h"

#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QAction>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// The form column takes its colours from the theme's form roles; only the accent buttons
// and the dark showcase half are painted in fixed brand colours.
const QString kAccent = palette::css(palette::brand::kAccent);

// Heading of a step. The colour comes from the theme through the "role" property; only the size is
// set here, so a theme change needs no edit in this place.
QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("stepTitleLabel"));
    label->setProperty("role", QStringLiteral("heading"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 24px;"));
    return label;
}

QLabel *lineLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("role", QStringLiteral("body"));
    label->setStyleSheet(QStringLiteral("font-size: 13px;"));
    return label;
}

// Outside a dialog a push button is not auto-default and reacts to Space but not to Enter. Turning
// it on lets the keyboard user press the focused link with Enter as well.
QPushButton *linkButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("role", QStringLiteral("link"));
    return button;
}

// `colour` fills the normal state only; the disabled and focused looks share the accent tones
// whatever the colour. All three values go in through one arg() call, which fills %1 to %3 in a
// single pass.
void stylePrimary(QPushButton *button, const QString &colour)
{
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; font-weight: 700; border-radius: 10px; padding: 10px; }"
            "QPushButton:disabled { background: %2; }"
            "QPushButton:focus { border: 2px solid %3; }")
            .arg(colour, palette::css(palette::brand::kAccentSoft), palette::css(palette::brand::kAccentDeep)));
}

// Keeps two inputs of one shared text in step.
void shareText(QLineEdit *a, QLineEdit *b)
{
    // The comparison ends the echo. Typing "a" in the first input sets the second, whose own
    // textChanged calls back, finds the texts equal and stops. Without it setText() could also
    // move the cursor of the input being typed in.
    QObject::connect(a, &QLineEdit::textChanged, b, [b](const QString &text) {
        if (b->text() != text)
            b->setText(text);
    });
    QObject::connect(b, &QLineEdit::textChanged, a, [a](const QString &text) {
        if (a->text() != text)
            a->setText(text);
    });
}

// Equal stretches on both sides keep the text and its link together in the middle. Adding `link`
// to the row moves it under `line`, whatever parent it was made with.
QWidget *centredLine(const QString &text, QPushButton *link, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(lineLabel(text, line));
    row->addWidget(link);
    row->addStretch();
    return line;
}

} // namespace

// The order matters: the steps come first, then the two pages with their empty slots, then the
// timer. applyLayout() needs the slots and refresh() writes to widgets of all three steps, so
// neither may run earlier.
LoginScreen::LoginScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _signInForm(std::make_unique<ValidatedForm>())
    , _signUpForm(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("loginScreen"));
    // Without an injected service the shared instance is used, so the rest of the class can use
    // `_deps.auth` without testing it.
    if (!_deps.auth)
        _deps.auth = &AuthService::instance();
    setAutoFillBackground(true);
    QFont inter = font();
    // Inter comes first and the inherited family second, so text still has a font where Inter is
    // not installed.
    inter.setFamilies({ QStringLiteral("Inter"), inter.family() });
    setFont(inter);

    // Made without a parent on purpose: applyLayout() places it in a slot, and takes the missing
    // parent as the sign that this has not happened yet.
    _stepArea = new QWidget;
    _stepArea->setObjectName(QStringLiteral("stepAreaWidget"));
    auto *area = new QVBoxLayout(_stepArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(20);
    _modeSwitcher = buildModeSwitcher();
    area->addWidget(_modeSwitcher);
    _steps = new QStackedWidget(_stepArea);
    _steps->setObjectName(QStringLiteral("stepsStackedWidget"));
    _steps->setProperty("role", QStringLiteral("inForm"));
    // The order in the stack is a contract with refresh(), which picks index 0 for sign-in, 1 for
    // sign-up and 2 for the code. Sign-in must also be built before sign-up, because
    // buildSignUpStep() links its fields to the sign-in ones.
    _steps->addWidget(buildSignInStep());
    _steps->addWidget(buildSignUpStep());
    _steps->addWidget(buildOtpStep());
    area->addWidget(_steps);
    area->addStretch();

    _layouts = new QStackedWidget(this);
    _desktopPage = buildDesktopLayout();
    _mobilePage = buildMobileLayout();
    // Neither layout's minimum may hold the window wide: below 860 the compact one shows.
    _desktopPage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _mobilePage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _layouts->addWidget(_desktopPage);
    _layouts->addWidget(_mobilePage);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_layouts);

    _resendTimer = new QTimer(this);
    _resendTimer->setObjectName(QStringLiteral("resendTimer"));
    // The interval sets how often the countdown is redrawn, not how long it lasts:
    // resendCountdown() works from the clock.
    _resendTimer->setInterval(_deps.resendTickMs);
    connect(_resendTimer, &QTimer::timeout, this, &LoginScreen::tickResend);

    applyLayout();
    refresh();
    // Runs after the first refresh(), so the screen is already consistent in its default mode if
    // reading the stored mode throws.
    checkInitialAuthMode();
    _deps.auth->warmUpBackend();
}

LoginScreen::~LoginScreen() = default;

// ----- Steps -----

QWidget *LoginScreen::buildModeSwitcher()
{
    auto *switcher = new QFrame;
    switcher->setObjectName(QStringLiteral("modeSwitcherFrame"));
    switcher->setProperty("role", QStringLiteral("segmentTrack"));
    auto *row = new QHBoxLayout(switcher);
    row->setContentsMargins(4, 4, 4, 4);
    // Both segments get the same look and behaviour here. Auto-default is set for the same reason
    // as on the links: Enter should press the focused one.
    const auto segment = [switcher](const QString &name, const QString &text) {
        auto *button = new QPushButton(text, switcher);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setAutoDefault(true);
        button->setMinimumHeight(36);
        button->setProperty("role", QStringLiteral("segment"));
        return button;
    };
    _signInSegment = segment(QStringLiteral("signInSegmentButton"), QStringLiteral("Sign In"));
    _signUpSegment = segment(QStringLiteral("signUpSegmentButton"), QStringLiteral("Sign Up"));
    row->addWidget(_signInSegment);
    row->addWidget(_signUpSegment);
    connect(_signInSegment, &QPushButton::clicked, this, [this] { setSignUp(false); });
    connect(_signUpSegment, &QPushButton::clicked, this, [this] { setSignUp(true); });
    return switcher;
}

// Both password fields share one `_obscurePassword` flag. The eye in either field flips it and
// refresh() applies the echo mode to both, so a password shown on one step is also shown on the
// other.
QLineEdit *LoginScreen::passwordField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    styleInput(field, hint, QStringLiteral("🔒"));
    QAction *eye = field->addAction(textIcon(QStringLiteral("👁"), field), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("showPasswordAction"));
    eye->setToolTip(QStringLiteral("Show password"));
    connect(eye, &QAction::triggered, this, [this] {
        _obscurePassword = !_obscurePassword;
        refresh();
    });
    return field;
}

QWidget *LoginScreen::buildSignInStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("signInStepWidget"));
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(titleLabel(QStringLiteral("Welcome back"), step));
    column->addWidget(
        lineLabel(QStringLiteral("Sign in with your email and password to access your dashboard."), step));
    column->addSpacing(12);

    column->addWidget(fieldLabel(QStringLiteral("Email Address"), step));
    _signInEmail = new QLineEdit(step);
    _signInEmail->setObjectName(QStringLiteral("signInEmailLineEdit"));
    _signInEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    styleInput(_signInEmail, QStringLiteral("you@yourshop.in"), QStringLiteral("✉"));
    column->addWidget(_signInEmail);
    column->addWidget(_signInForm->add(_signInEmail, auth_forms::signInEmailError));

    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(fieldLabel(QStringLiteral("Password"), step));
    passwordRow->addStretch();
    // Sits beside the label, above the input, but comes last in the tab order set at the end of
    // this method.
    QPushButton *forgot = linkButton(QStringLiteral("forgotPasswordButton"), QStringLiteral("Forgot Password?"), step);
    passwordRow->addWidget(forgot);
    column->addLayout(passwordRow);
    _signInPassword = passwordField(QStringLiteral("signInPasswordLineEdit"), QStringLiteral("••••••••"), step);
    column->addWidget(_signInPassword);
    column->addWidget(_signInForm->add(_signInPassword, auth_forms::signInPasswordError));
    column->addSpacing(8);

    _signInButton = new BusyButton(QStringLiteral("Sign In to Dashboard"), step);
    _signInButton->setObjectName(QStringLiteral("signInButton"));
    stylePrimary(_signInButton, kAccent);
    column->addWidget(_signInButton);

    auto *divider = new QHBoxLayout;
    // A widget can sit in just one place of a layout, so this is called twice to get a separate
    // line for either side of "OR".
    const auto rule = [step] {
        auto *line = new QFrame(step);
        line->setFrameShape(QFrame::HLine);
        line->setProperty("role", QStringLiteral("hairline"));
        return line;
    };
    divider->addWidget(rule(), 1);
    divider->addWidget(lineLabel(QStringLiteral("OR"), step));
    divider->addWidget(rule(), 1);
    column->addLayout(divider);

    _otpSignInButton = new BusyButton(QStringLiteral("✉  Sign In with Email OTP"), step);
    _otpSignInButton->setObjectName(QStringLiteral("otpSignInButton"));
    _otpSignInButton->setProperty("role", QStringLiteral("outline"));
    column->addWidget(_otpSignInButton);
    QPushButton *toSignUp = linkButton(QStringLiteral("signUpLinkButton"), QStringLiteral("Sign Up"), step);
    column->addWidget(centredLine(QStringLiteral("Don't have an account? "), toSignUp, step));

    // setFocus has two overloads, one of which takes a focus reason; qOverload<> picks the one
    // without arguments for the connection.
    connect(_signInEmail, &QLineEdit::returnPressed, _signInPassword, qOverload<>(&QWidget::setFocus));
    // Enter and the button run the same handler, whose loading test drops the second call if both
    // come during one request.
    connect(_signInPassword, &QLineEdit::returnPressed, this, [this] { handleSignIn(); });
    connect(_signInButton, &QPushButton::clicked, this, [this] { handleSignIn(); });
    connect(_otpSignInButton, &QPushButton::clicked, this, [this] { handleSendLoginOtp(); });
    connect(forgot, &QPushButton::clicked, this, &LoginScreen::showForgotPasswordDialog);
    connect(toSignUp, &QPushButton::clicked, this, [this] { setSignUp(true); });
    // The chain goes from the email straight to the password, then to the two sign-in buttons and
    // the links. By creation order "Forgot Password?" would come between the email and the
    // password.
    QWidget::setTabOrder(_signInEmail, _signInPassword);
    QWidget::setTabOrder(_signInPassword, _signInButton);
    QWidget::setTabOrder(_signInButton, _otpSignInButton);
    QWidget::setTabOrder(_otpSignInButton, toSignUp);
    QWidget::setTabOrder(toSignUp, forgot);
    return step;
}

QWidget *LoginScreen::buildSignUpStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("signUpStepWidget"));
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(titleLabel(QStringLiteral("Create your account"), step));
    column->addWidget(
        lineLabel(QStringLiteral("Enter your details below. We'll send an OTP code to verify your email."), step));
    column->addSpacing(12);

    column->addWidget(fieldLabel(QStringLiteral("Full Name"), step));
    _name = new QLineEdit(step);
    _name->setObjectName(QStringLiteral("fullNameLineEdit"));
    styleInput(_name, QStringLiteral("Asha Verma"), QStringLiteral("👤"));
    column->addWidget(_name);
    // add() registers the rule with the sign-up form, which is separate from the sign-in form.
    // handleSignUp() thus validates these three fields and leaves the messages of the other step
    // alone.
    column->addWidget(_signUpForm->add(_name, auth_forms::fullNameError));

    column->addWidget(fieldLabel(QStringLiteral("Email Address"), step));
    _signUpEmail = new QLineEdit(step);
    _signUpEmail->setObjectName(QStringLiteral("signUpEmailLineEdit"));
    _signUpEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    styleInput(_signUpEmail, QStringLiteral("you@yourshop.in"), QStringLiteral("✉"));
    column->addWidget(_signUpEmail);
    column->addWidget(_signUpForm->add(_signUpEmail, auth_forms::signInEmailError));

    column->addWidget(fieldLabel(QStringLiteral("Password"), step));
    _signUpPassword
        = passwordField(QStringLiteral("signUpPasswordLineEdit"), QStringLiteral("Min. 6 characters"), step);
    column->addWidget(_signUpPassword);
    column->addWidget(_signUpForm->add(_signUpPassword, auth_forms::signUpPasswordError));

    auto *termsRow = new QHBoxLayout;
    _terms = new QCheckBox(QStringLiteral("I agree to the "), step);
    _terms->setObjectName(QStringLiteral("termsCheckBox"));
    _terms->setProperty("role", QStringLiteral("form"));
    termsRow->addWidget(_terms);
    // In button text a single & marks a shortcut letter, so && is needed to show one.
    QPushButton *termsLink = linkButton(QStringLiteral("termsLinkButton"), QStringLiteral("Terms && Conditions"), step);
    termsLink->setStyleSheet(QStringLiteral("QPushButton { text-decoration: underline; }"));
    termsRow->addWidget(termsLink);
    termsRow->addStretch();
    column->addLayout(termsRow);

    _signUpButton = new BusyButton(QStringLiteral("Sign Up && Verify Email"), step);
    _signUpButton->setObjectName(QStringLiteral("signUpButton"));
    stylePrimary(_signUpButton, kAccent);
    column->addWidget(_signUpButton);
    QPushButton *toSignIn = linkButton(QStringLiteral("signInLinkButton"), QStringLiteral("Sign In"), step);
    column->addWidget(centredLine(QStringLiteral("Already have an account? "), toSignIn, step));

    // More than a convenience: the code step reads the address from `_signInEmail` even after a
    // sign-up, to show it, to verify the code and to send it again. Without this link it would be
    // empty or stale there.
    shareText(_signInEmail, _signUpEmail);
    shareText(_signInPassword, _signUpPassword);
    connect(_name, &QLineEdit::returnPressed, _signUpEmail, qOverload<>(&QWidget::setFocus));
    connect(_signUpEmail, &QLineEdit::returnPressed, _signUpPassword, qOverload<>(&QWidget::setFocus));
    connect(_signUpPassword, &QLineEdit::returnPressed, this, [this] { handleSignUp(); });
    connect(_signUpButton, &QPushButton::clicked, this, [this] { handleSignUp(); });
    // The page is opened through the caller's `push`. When none was given, the click does nothing.
    connect(termsLink, &QPushButton::clicked, this, [this] {
        if (_deps.push)
            _deps.push(QStringLiteral("/legal?type=terms"));
    });
    connect(toSignIn, &QPushButton::clicked, this, [this] { setSignUp(false); });
    QWidget::setTabOrder(_name, _signUpEmail);
    QWidget::setTabOrder(_signUpEmail, _signUpPassword);
    QWidget::setTabOrder(_signUpPassword, _terms);
    QWidget::setTabOrder(_terms, termsLink);
    QWidget::setTabOrder(termsLink, _signUpButton);
    QWidget::setTabOrder(_signUpButton, toSignIn);
    return step;
}

QWidget *LoginScreen::buildOtpStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("codeStepWidget"));
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Its text stays empty here because it depends on how the code step was reached; refresh()
    // fills it in.
    _backFromCode = linkButton(QStringLiteral("backFromCodeButton"), QString(), step);
    column->addWidget(_backFromCode, 0, Qt::AlignLeft);
    column->addWidget(titleLabel(QStringLiteral("Enter verification code"), step));
    _codeEmail = new QLabel(step);
    _codeEmail->setObjectName(QStringLiteral("codeEmailLabel"));
    // refresh() puts the address in bold with markup, and escapes it for that reason. Both belong
    // together: plain text here would show the tags.
    _codeEmail->setTextFormat(Qt::RichText);
    _codeEmail->setWordWrap(true);
    _codeEmail->setProperty("role", QStringLiteral("body"));
    _codeEmail->setStyleSheet(QStringLiteral("font-size: 13px;"));
    column->addWidget(_codeEmail);
    column->addSpacing(8);
    _boxes = new OtpCodeBoxes(step);
    column->addWidget(_boxes);
    column->addSpacing(8);
    _verifyButton = new BusyButton(QStringLiteral("Verify && Setup Profile"), step);
    _verifyButton->setObjectName(QStringLiteral("verifyButton"));
    stylePrimary(_verifyButton, palette::css(palette::state::kSuccessButton));
    column->addWidget(_verifyButton);
    _resendLabel = new QLabel(step);
    _resendLabel->setObjectName(QStringLiteral("resendLabel"));
    _resendLabel->setProperty("role", QStringLiteral("faint"));
    column->addWidget(_resendLabel, 0, Qt::AlignHCenter);
    _resendButton = linkButton(QStringLiteral("resendButton"), QStringLiteral("Resend Code"), step);
    column->addWidget(_resendButton, 0, Qt::AlignHCenter);

    connect(_backFromCode, &QPushButton::clicked, this, &LoginScreen::leaveCodeStep);
    // A complete code is verified without a press of the button. The button stays useful for
    // another try with the same digits after a failure.
    connect(_boxes, &OtpCodeBoxes::completed, this, [this] { handleVerifyOtp(); });
    connect(_verifyButton, &QPushButton::clicked, this, [this] { handleVerifyOtp(); });
    connect(_resendButton, &QPushButton::clicked, this, [this] { handleResendOtp(); });
    QWidget::setTabOrder(_backFromCode, _boxes->box(0));
    // Links each box to the one before it, so Tab goes through the digits in order. With the lines
    // around the loop the chain runs from the back link through the boxes to the verify and resend
    // buttons.
    for (int i = 1; i < OtpCodeBoxes::kDigits; ++i)
        QWidget::setTabOrder(_boxes->box(i - 1), _boxes->box(i));
    QWidget::setTabOrder(_boxes->box(OtpCodeBoxes::kDigits - 1), _verifyButton);
    QWidget::setTabOrder(_verifyButton, _resendButton);
    return step;
}

// ----- Layouts -----

QWidget *LoginScreen::buildBrandHeader(bool onDark, int logoSide, QWidget *parent)
{
    // Each layout gets its own header from here: 36 wide with white text and a badge on the dark
    // half, 38 wide with the theme's heading colour in the compact layout.
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("brandHeaderWidget"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setFixedSize(logoSide, logoSide);
    const QPixmap image(QStringLiteral(":/assets/images/app_logo.png"));
    if (!image.isNull()) {
        logo->setPixmap(image.scaled(logoSide, logoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // No logo asset: the accent square with a wallet stands in.
        logo->setText(QStringLiteral("👛"));
        logo->setAlignment(Qt::AlignCenter);
        logo->setStyleSheet(
            QStringLiteral("background: %1; color: white; border-radius: 10px; font-size: 20px;").arg(kAccent));
    }
    row->addWidget(logo);
    auto *name = new QLabel(QStringLiteral("Tarvello"), header);
    // The dark half does not follow the theme, so white is fixed there. Elsewhere the heading role
    // lets the name change with the theme.
    if (onDark) {
        name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800; color: white;"));
    } else {
        name->setProperty("role", QStringLiteral("heading"));
        name->setStyleSheet(QStringLiteral("font-size: 22px;"));
    }
    row->addWidget(name);
    if (onDark) {
        auto *badge = new QLabel(QStringLiteral("Desktop"), header);
        badge->setStyleSheet(
            QStringLiteral("color: %1; border: 1px solid %2; border-radius: 8px; padding: 2px 8px; font-size: 11px;")
                .arg(palette::css(palette::showcase::kText), palette::css(palette::showcase::kRim)));
        row->addWidget(badge);
    }
    row->addStretch();
    return header;
}

QWidget *LoginScreen::buildProductPreviewCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("productPreviewFrame"));
    // The selector by object name limits the border and background to the frame. A bare style
    // sheet would pass down to the labels inside and draw a box around every line.
    card->setStyleSheet(QStringLiteral("#productPreviewFrame { background: rgba(30, 41, 59, 191); border-radius: 14px;"
                                       " border: 1px solid rgba(255, 255, 255, 20); }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(9);
    auto *head = new QHBoxLayout;
    auto *built = new QLabel(QStringLiteral("<span style='color:%1'>✔</span> Built for Indian Retailers")
                                 .arg(palette::css(palette::showcase::kSky)),
        card);
    built->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; font-size: 12px;").arg(palette::css(palette::showcase::kMuted)));
    head->addWidget(built);
    head->addStretch();
    auto *badge = new QLabel(QStringLiteral("RETAIL & POS"), card);
    badge->setStyleSheet(QStringLiteral(
        "color: %1; background: rgba(255,255,255,25); border-radius: 6px; padding: 2px 6px; font-size: 10px;")
                             .arg(palette::css(palette::showcase::kLight)));
    head->addWidget(badge);
    column->addLayout(head);
    struct Feature
    {
        QString icon;
        QRgb colour;
        QString title;
        QString description;
    };
    // The rows below are built from this table alone, so adding or removing an entry needs no
    // change to the loop.
    const Feature features[] = {
        { QStringLiteral("🧾"), palette::showcase::kSky, QStringLiteral("GST Invoicing & Quick Billing"),
            QStringLiteral("Professional A4 & Thermal 2") + QLatin1Char('"') + QStringLiteral("/3") + QLatin1Char('"')
                + QStringLiteral(" printing with UPI QR") },
        { QStringLiteral("📦"), palette::showcase::kMint, QStringLiteral("Multi-Batch Inventory & FEFO"),
            QStringLiteral("Automated expiry tracking and low-stock alerts") },
        { QStringLiteral("⚡"), palette::showcase::kGold, QStringLiteral("100% Offline-First POS"),
            QStringLiteral("Bill seamlessly without internet; auto-syncs when online") },
        { QStringLiteral("☁"), palette::showcase::kLilac, QStringLiteral("Continuous Cloud Vault"),
            QStringLiteral("Backups of your books, restored on any PC") },
    };
    for (const Feature &feature : features) {
        auto *row = new QHBoxLayout;
        auto *tile = new QLabel(feature.icon, card);
        tile->setFixedSize(26, 26);
        tile->setAlignment(Qt::AlignCenter);
        // The tile takes the feature's own colour twice: at full strength for the icon and at
        // alpha 38 of 255, about 15 percent, as the background.
        const QColor tint = QColor::fromRgba(feature.colour);
        tile->setStyleSheet(
            QStringLiteral("background: rgba(%1,%2,%3,38); color: %4; border-radius: 7px; font-size: 13px;")
                .arg(tint.red())
                .arg(tint.green())
                .arg(tint.blue())
                .arg(palette::css(feature.colour)));
        row->addWidget(tile, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        // Both lines wrap: the card narrows with the window and cuts no text.
        auto *title = new QLabel(feature.title, card);
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("color: white; font-weight: 600; font-size: 12px;"));
        texts->addWidget(title);
        auto *description = new QLabel(feature.description, card);
        description->setWordWrap(true);
        description->setStyleSheet(
            QStringLiteral("color: %1; font-size: 11px;").arg(palette::css(palette::showcase::kMuted)));
        texts->addWidget(description);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    return card;
}

QWidget *LoginScreen::buildDesktopLayout()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("desktopLayoutWidget"));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(32, 24, 32, 24);
    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("loginCardFrame"));
    card->setMaximumSize(1080, 720);
    card->setProperty("role", QStringLiteral("formCard"));
    card->setStyleSheet(QStringLiteral("#loginCardFrame { border-radius: 24px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    QColor shade = QColor::fromRgba(palette::showcase::kNight);
    // Alpha 30 of 255 makes the shadow about 12 percent opaque.
    shade.setAlpha(30);
    shadow->setColor(shade);
    card->setGraphicsEffect(shadow);
    // The card grows up to its maximum; the spacers take what is left, so it stays centred.
    auto *across = new QHBoxLayout;
    // With 1020 pixels between the margins the shares are 10, 1000 and 10. At 1836 the card's
    // share would be 1800, but it stops at 1080 and each spacer gets 378.
    across->addStretch(1);
    across->addWidget(card, 100);
    across->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(across, 100);
    outer->addStretch(1);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *halves = new QHBoxLayout(card);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    auto *presentation = new QFrame(card);
    presentation->setObjectName(QStringLiteral("presentationFrame"));
    // Only the left corners are rounded, to follow the card's outline; the right edge meets the
    // form half and stays straight.
    presentation->setStyleSheet(
        QStringLiteral("#presentationFrame { border-top-left-radius: 24px; border-bottom-left-radius: 24px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
            .arg(palette::css(palette::showcase::kNight), palette::css(palette::showcase::kNightBlue)));
    auto *left = new QVBoxLayout(presentation);
    left->setContentsMargins(44, 44, 44, 44);
    left->setSpacing(14);
    left->addWidget(buildBrandHeader(true, 36, presentation));
    left->addStretch();
    auto *headline = new QLabel(QStringLiteral("The modern financial\nengine for your business."), presentation);
    headline->setStyleSheet(QStringLiteral("color: white; font-weight: 800; font-size: 28px;"));
    left->addWidget(headline);
    auto *pitch = new QLabel(
        QStringLiteral("Manage stock, generate invoices, and track live profits with zero "
                       "friction. Your books stay on this PC and back up by themselves when you are online."),
        presentation);
    pitch->setWordWrap(true);
    pitch->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(palette::css(palette::showcase::kMuted)));
    left->addWidget(pitch);
    left->addWidget(buildProductPreviewCard(presentation));
    left->addStretch();
    auto *footer = new QLabel(
        QStringLiteral("🔒 Books kept on this PC • Cloud backups • Sent over encrypted connections"), presentation);
    footer->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(palette::css(palette::showcase::kDim)));
    left->addWidget(footer);
    halves->addWidget(presentation, 1);

    auto *scroll = new QScrollArea(card);
    // Lets the panel follow the width of the viewport. With the horizontal bar switched off,
    // content wider than that could not be scrolled to, so the form half also gets a minimum
    // width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(360);
    scroll->setFrameShape(QFrame::NoFrame);
    // The card shows through the scroll area, its viewport and the panel inside.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *formPanel = new QWidget;
    formPanel->setObjectName(QStringLiteral("formPanelWidget"));
    auto *formColumn = new QVBoxLayout(formPanel);
    formColumn->setContentsMargins(52, 36, 52, 36);
    auto *slotHost = new QWidget(formPanel);
    slotHost->setMaximumWidth(400);
    // Stays empty until applyLayout() moves the step area in. The host around it holds the form to
    // 400 pixels and is centred in the panel.
    _desktopSlot = new QVBoxLayout(slotHost);
    _desktopSlot->setContentsMargins(0, 0, 0, 0);
    formColumn->addStretch();
    formColumn->addWidget(slotHost, 0, Qt::AlignHCenter);
    formColumn->addStretch();
    scroll->setWidget(formPanel);
    halves->addWidget(scroll, 1);
    return page;
}

// The whole page scrolls here, header included, whereas in the desktop layout the form half
// scrolls by itself. `_mobileSlot` is the counterpart of `_desktopSlot` and also starts out empty.
QWidget *LoginScreen::buildMobileLayout()
{
    auto *page = new QScrollArea;
    page->setObjectName(QStringLiteral("mobileLayoutWidget"));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto *content = new QFrame;
    content->setProperty("role", QStringLiteral("formPanel"));
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 32, 24, 32);
    auto *column = new QWidget(content);
    column->setMaximumWidth(420);
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->addWidget(buildBrandHeader(false, 38, column));
    items->addSpacing(28);
    _mobileSlot = new QVBoxLayout;
    items->addLayout(_mobileSlot);
    items->addStretch();
    outer->addWidget(column, 1, Qt::AlignHCenter);
    // Set after the content has its layout, because QScrollArea does not show a widget whose
    // layout is added later.
    page->setWidget(content);
    return page;
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first; applyLayout() then returns early unless the new
    // width crosses the limit.
    QWidget::resizeEvent(event);
    applyLayout();
}

void LoginScreen::applyLayout()
{
    // The limit itself belongs to the desktop side: a width equal to kDesktopMinWidth shows the
    // desktop layout, one pixel less the compact one.
    const bool desktop = width() >= kDesktopMinWidth;
    // The parent test is for the first call, when `_desktop` may already equal the computed value
    // although the step area sits in neither slot. Without it the form could stay out of both
    // layouts.
    if (desktop == _desktop && _stepArea->parentWidget())
        return;
    _desktop = desktop;
    // Read before the move, because giving a widget a new parent makes it lose the keyboard focus.
    // It is restored below if it was inside the step area, so resizing the window does not
    // interrupt typing.
    QWidget *focused = QApplication::focusWidget();
    // The one step area moves between the layouts, so typed text and the countdown stay.
    (desktop ? _desktopSlot : _mobileSlot)->addWidget(_stepArea);
    _layouts->setCurrentWidget(desktop ? _desktopPage : _mobilePage);
    if (focused && _stepArea->isAncestorOf(focused))
        focused->setFocus();
}

// ----- State -----

LoginScreen::Step LoginScreen::step() const
{
    // The code step takes precedence over the mode. `_isSignUp` keeps its value meanwhile, which
    // is how leaveCodeStep() gets back to the step the user came from.
    if (_showOtpStep)
        return Step::Code;
    return _isSignUp ? Step::SignUp : Step::SignIn;
}

// Worked out from the start time on each call, so late or missed timer ticks cannot make it drift.
// Part seconds are dropped: after 12999 ms, 12 seconds have passed. Before a code has been sent it
// gives the full time, and once the time is over it stays at 0.
int LoginScreen::resendCountdown() const
{
    if (!_resendStartedAt.isValid())
        return kResendSeconds;
    const qint64 elapsed = _resendStartedAt.msecsTo(platform::clock().now()) / 1000;
    return int(qMax<qint64>(0, kResendSeconds - elapsed));
}

// Brings the widgets in line with the state fields and changes none of those fields, so it can be
// called at any time and any number of times. Code that changes a field has to call it afterwards,
// directly or through setLoading() or startResendTimer().
void LoginScreen::refresh()
{
    const Step shown = step();
    QWidget *target = _steps->widget(shown == Step::SignIn ? 0 : shown == Step::SignUp ? 1 : 2);
    if (_steps->currentWidget() != target)
        _steps->setCurrentWidget(target);
    _modeSwitcher->setVisible(shown != Step::Code);
    // setChecked() does not emit clicked, so this does not run setSignUp() again.
    _signInSegment->setChecked(!_isSignUp);
    _signUpSegment->setChecked(_isSignUp);

    // One mode for both fields keeps them alike when the user changes from one step to the other.
    const QLineEdit::EchoMode echo = _obscurePassword ? QLineEdit::Password : QLineEdit::Normal;
    _signInPassword->setEchoMode(echo);
    _signUpPassword->setEchoMode(echo);

    // One flag blocks the actions of all steps together, so a running sign-in also holds back
    // sign-up and verification.
    _signInButton->setBusy(_isLoading);
    _otpSignInButton->setEnabled(!_isLoading);
    _signUpButton->setBusy(_isLoading);
    _verifyButton->setBusy(_isLoading);

    _backFromCode->setText(_isLoginOtp ? QStringLiteral("← Back to Sign In") : QStringLiteral("← Back to Sign Up"));
    // The address is typed text placed into markup; escaping makes characters such as < appear as
    // typed instead of being read as tags.
    _codeEmail->setText(
        QStringLiteral("We sent a 6-digit passcode to <b>%1</b>").arg(_signInEmail->text().trimmed().toHtmlEscaped()));
    // Read once so that the label and the button agree. At 1 the label still shows, at 0 the
    // button replaces it, and the two are not visible together.
    const int left = resendCountdown();
    _resendLabel->setText(QStringLiteral("Didn't receive code? Resend in %1s").arg(left));
    _resendLabel->setVisible(left >= 1);
    _resendButton->setVisible(left <= 0);
}

void LoginScreen::setSignUp(bool signUp)
{
    // Choosing the current mode again does nothing, unless the code step is open: then the call
    // still has to close it.
    if (_isSignUp == signUp && !_showOtpStep)
        return;
    _isSignUp = signUp;
    _showOtpStep = false;
    _isLoginOtp = false;
    refresh();
    (signUp ? _name : _signInEmail)->setFocus();
}

// Handlers call this with true before their first wait and with false right after it. The
// refresh() inside shows the change at once.
void LoginScreen::setLoading(bool loading)
{
    _isLoading = loading;
    refresh();
}

// `_isSignUp` is left as it is, so the user returns to the step the code was requested from. The
// digits are cleared so that a later code starts with empty boxes. The resend timer keeps running
// and is stopped by tickResend() when its time is up.
void LoginScreen::leaveCodeStep()
{
    _showOtpStep = false;
    _isLoginOtp = false;
    _boxes->clear();
    refresh();
    (_isSignUp ? _name : _signInEmail)->setFocus();
}

// Picks the first step from three sources, in this order: the `mode` item of the launch query, the
// launch fragment, the stored preference. With "?mode=signup#signin" the result is sign-up. A
// value other than the two known ones leaves the mode unchanged.
void LoginScreen::checkInitialAuthMode()
{
    try {
        const std::optional<QVariant> stored = platform::preferences().value(QStringLiteral("auth_initial_mode"));
        std::optional<QString> candidate;
        const QUrlQuery query(_deps.launchUri);
        if (query.hasQueryItem(QStringLiteral("mode"))) {
            // A `mode` item with an empty or unknown value still counts as a candidate, so neither
            // the fragment nor the stored preference is looked at then.
            candidate = query.queryItemValue(QStringLiteral("mode"));
        } else {
            const QString fragment = _deps.launchUri.fragment();
            // Searches inside the fragment, so a route such as "/signin" matches too. If both
            // words occur, sign-in wins because it is tested first.
            if (fragment.contains(QStringLiteral("signin")))
                candidate = QStringLiteral("signin");
            else if (fragment.contains(QStringLiteral("signup")))
                candidate = QStringLiteral("signup");
        }
        if (!candidate && stored)
            candidate = stored->toString();
        // An empty optional equals no string, so without a candidate both comparisons fail and the
        // mode stays as it was.
        if (candidate == QStringLiteral("signin"))
            _isSignUp = false;
        else if (candidate == QStringLiteral("signup"))
            _isSignUp = true;
        refresh();
    } catch (const std::exception &) {
        // The default mode (sign-in) stands.
    }
}

// ----- Sign-in -----

Async<void> LoginScreen::handleSignIn()
{
    // The loading test stands first, so Enter pressed again during a request neither sends a
    // second one nor changes the field messages.
    if (_isLoading || !_signInForm->validate())
        co_return;
    setLoading(true);
    // The address is trimmed but the password goes out as typed, since spaces may be part of it.
    const SignInResult result = co_await _deps.auth->signIn(_signInEmail->text().trimmed(), _signInPassword->text());
    // Lifted before the result is examined, so every branch below leaves a usable form. A code
    // request started from the notice dialog would otherwise be dropped by the loading test in
    // handleSendLoginOtp().
    setLoading(false);
    if (result.success) {
        co_await finishSignIn(result.onboardingCompleted, QStringLiteral("Signed in successfully!"));
        co_return;
    }
    // The follow-up is chosen from the wording of the service's message, compared in lower case,
    // so a change of that wording changes what is offered here. Order counts as well: a text with
    // both "sign up" and "email otp" takes the first branch.
    const QString lower = result.message.toLower();
    if (lower.contains(QStringLiteral("no account")) || lower.contains(QStringLiteral("sign up"))) {
        // Stays on screen because it carries the next step: its button switches to sign-up, where
        // the shared fields already hold the typed address and password.
        FloatingMessage::show(this,
            { result.message, message_colours::accent, QStringLiteral("🔍"), FloatingMessageContent::kStays,
                QStringLiteral("Sign Up"), [this] { setSignUp(true); } });
    } else if (lower.contains(QStringLiteral("without a password")) || lower.contains(QStringLiteral("email otp"))) {
        showPasswordlessAccountDialog(_signInEmail->text().trimmed());
    } else if (lower.contains(QStringLiteral("incorrect password"))) {
        // Offers the reset dialog right where the failure is reported; that dialog opens with the
        // address from the sign-in field.
        FloatingMessage::show(this,
            { result.message, message_colours::deepRed, QStringLiteral("⏲"), FloatingMessageContent::kStays,
                QStringLiteral("Reset"), [this] { showForgotPasswordDialog(); } });
    } else {
        showErrorSnackBar(result.message);
    }
}

// Common end of all three ways in: password, login code and sign-up code. `successMessage` is
// taken by value because it is used after the wait, when a reference to the caller's temporary
// might no longer be valid.
Async<void> LoginScreen::finishSignIn(bool onboardingCompleted, QString successMessage)
{
    // The preceding service call is expected to have left a staged token. If it is missing or
    // empty there is no session to activate, so the user is told and stays on this screen.
    const std::optional<QString> token = _deps.auth->stagedIdToken();
    if (!token || token->isEmpty()) {
        setLoading(false);
        FloatingMessage::show(this,
            { QStringLiteral("Secure sign-in could not be established. Please try again."), message_colours::error,
                QStringLiteral("⚠") });
        co_return;
    }
    const bool active = co_await _deps.auth->activateStagedSession();
    if (active) {
        // The countdown has no further use once the user is signed in.
        _resendTimer->stop();
        // Said only once the account is really active here, not when the password matched.
        if (!successMessage.isEmpty())
            FloatingMessage::show(this, { successMessage, message_colours::success, QStringLiteral("✔") });
        if (_deps.go)
            _deps.go(onboardingCompleted ? QStringLiteral("/") : QStringLiteral("/onboarding"));
        co_return;
    }
    setLoading(false);
    // The credentials were accepted but the session did not start on this computer, hence a
    // message of its own instead of one about a wrong password or code.
    showErrorSnackBar(QStringLiteral("Your session could not be started on this computer. Please try again."));
}

void LoginScreen::showPasswordlessAccountDialog(const QString &email)
{
    auto *dialog = new PasswordlessAccountDialog(email, this);
    // The dialog frees itself when closed, so no pointer to it is kept. open() returns at once
    // instead of blocking, and the user's choice comes back through the two signals.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PasswordlessAccountDialog::setPasswordChosen, this, &LoginScreen::showForgotPasswordDialog);
    // handleSendLoginOtp() reads the address from the sign-in field again and does not use the one
    // given to the dialog.
    connect(dialog, &PasswordlessAccountDialog::codeSignInChosen, this, [this] { handleSendLoginOtp(); });
    dialog->open();
}

void LoginScreen::showForgotPasswordDialog()
{
    // Starts with whatever is in the sign-in field, even an incomplete address; the dialog
    // validates it before sending.
    auto *dialog = new ForgotPasswordDialog(_deps.auth, _signInEmail->text().trimmed(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shown on this screen and not in the dialog, which closes right after emitting the signal.
    connect(dialog, &ForgotPasswordDialog::sent, this, [this](const QString &message) {
        FloatingMessage::show(this, { message, message_colours::success, QStringLiteral("✉"), 5000 });
    });
    dialog->open();
}

void LoginScreen::showErrorSnackBar(const QString &text)
{
    FloatingMessage::show(this, { text, message_colours::error, QStringLiteral("⚠") });
}

// ----- Sign-up and one-time codes -----

Async<void> LoginScreen::handleSignUp()
{
    // Field errors come before the terms check below, so the user sees the messages under the
    // inputs first.
    if (_isLoading || !_signUpForm->validate())
        co_return;
    // The check box is not registered with the validated form, so it needs its own test and
    // reports through a floating message.
    if (!_terms->isChecked()) {
        showErrorSnackBar(QStringLiteral("You must agree to the Terms & Conditions to sign up."));
        co_return;
    }
    setLoading(true);
    // Copied before the wait, so the message at the end names the address the code was sent to
    // even if the field changes in between.
    const QString email = _signUpEmail->text().trimmed();
    const PlainResult result = co_await _deps.auth->signUp(email, _name->text().trimmed(), _signUpPassword->text());
    setLoading(false);
    if (!result.success) {
        showErrorSnackBar(result.message);
        co_return;
    }
    // Both flags must be set before startResendTimer(), whose refresh() is what brings the code
    // step up. `_isLoginOtp` being false makes verification and resending use the sign-up calls.
    _showOtpStep = true;
    _isLoginOtp = false;
    startResendTimer();
    focusFirstBoxSoon();
    FloatingMessage::show(
        this, { QStringLiteral("Verification code sent to ") + email, message_colours::success, QStringLiteral("✉") });
}

Async<void> LoginScreen::handleSendLoginOtp()
{
    const QString email = _signInEmail->text().trimmed();
    // Tests the address alone instead of validating the sign-in form, because that would also
    // demand a password, which this way in does not need.
    if (!auth_forms::isUsableEmail(email)) {
        showErrorSnackBar(QStringLiteral("Please enter a valid email address to receive verification code"));
        co_return;
    }
    if (_isLoading)
        co_return;
    // Set before the wait, so a second press while the code is being requested ends at the loading
    // test above.
    setLoading(true);
    const bool sent = co_await _deps.auth->requestOtp(email);
    setLoading(false);
    if (!sent) {
        showErrorSnackBar(QStringLiteral("Failed to send verification code. Please check connection and try again."));
        co_return;
    }
    _showOtpStep = true;
    // Marks the code as a login code: handleVerifyOtp() then calls verifyOtp(), handleResendOtp()
    // requests another one, and the back link names the sign-in step.
    _isLoginOtp = true;
    startResendTimer();
    focusFirstBoxSoon();
    FloatingMessage::show(
        this, { QStringLiteral("Verification code sent to ") + email, message_colours::success, QStringLiteral("✉") });
}

// Waits for the configured delay before focusing. The user may have left the code step by then, so
// the flag is tested again when the timer fires; otherwise the focus would jump to a box out of
// view. With `this` as context the call is dropped if the screen is destroyed first.
void LoginScreen::focusFirstBoxSoon()
{
    QTimer::singleShot(_deps.codeFocusDelayMs, this, [this] {
        if (_showOtpStep)
            _boxes->focusFirst();
    });
}

void LoginScreen::startResendTimer()
{
    // Set before refresh(), which computes the countdown from it. In the other order the first
    // display would still use the previous code's start time, and the resend button could stay
    // visible until the next tick.
    _resendStartedAt = platform::clock().now();
    _resendTimer->start();
    refresh();
}

void LoginScreen::tickResend()
{
    // On the last tick the timer stops, but refresh() must still run: it is what replaces the
    // waiting text with the resend button.
    if (resendCountdown() <= 0)
        _resendTimer->stop();
    refresh();
}

Async<void> LoginScreen::handleVerifyOtp()
{
    // Called by the boxes once they are full and by the button at any moment, so an incomplete
    // code has to be turned down here before anything is sent.
    const QString code = _boxes->code();
    if (code.size() < OtpCodeBoxes::kDigits) {
        showErrorSnackBar(QStringLiteral("Please enter the full 6-digit verification code"));
        co_return;
    }
    if (_isLoading)
        co_return; // the sixth digit and the button must not verify the same code twice
    setLoading(true);
    const QString email = _signInEmail->text().trimmed();
    // The two kinds of code go to different service calls. The login one returns a plain bool, so
    // the onboarding state is fetched from the service afterwards; the sign-up one carries it in
    // its result.
    if (_isLoginOtp) {
        const bool verified = co_await _deps.auth->verifyOtp(email, code);
        setLoading(false);
        if (verified)
            co_await finishSignIn(_deps.auth->stagedOnboardingCompleted());
        else
            showErrorSnackBar(QStringLiteral("Invalid or expired verification code. Please try again."));
        co_return;
    }
    const SignInResult result = co_await _deps.auth->verifySignUpOtp(email, code);
    setLoading(false);
    if (result.success)
        co_await finishSignIn(result.onboardingCompleted);
    else
        showErrorSnackBar(result.message);
}

Async<void> LoginScreen::handleResendOtp()
{
    const QString email = _signInEmail->text().trimmed();
    bool sent = false;
    // A login code is requested again by address alone. For a sign-up the whole request is
    // repeated, which works because the name and password fields keep their text while the code
    // step is shown.
    if (_isLoginOtp)
        sent = co_await _deps.auth->requestOtp(email);
    else
        sent = (co_await _deps.auth->signUp(email, _name->text().trimmed(), _signUpPassword->text())).success;
    if (!sent) {
        // Nothing was sent: say so, and leave "Resend Code" for another try.
        showErrorSnackBar(QStringLiteral("Failed to send verification code. Please check connection and try again."));
        co_return;
    }
    // Reached only after a successful send. It records a new start time, so the button gives way
    // to the countdown again and the full waiting time applies to the new code.
    startResendTimer();
    FloatingMessage::show(
        this, { QStringLiteral("A fresh verification code was sent to ") + email, message_colours::accent });
}

} // namespace tarvello
