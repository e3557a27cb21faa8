// The splash screen.
#include "core/presentation/splash/splash_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/splash/splash_sequence.h"
#include "core/services/security/app_lock_service.h"
#include "core/theme/palette.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Builds the splash page, drives a SplashSequence from a timer and leaves for the next location.
// Each tick hands the current time to the sequence, whose signals update the status line, the
// highlight card with its dots, and the progress bar. The sequence's hand-over signal, the launch
// button and the plain Enter, Space and Escape keys all end in finishSplash(). That method acts
// once: it stops the timer, picks the location from the session, onboarding, target and lock
// state, and passes it to the go callback.
constexpr int kTickMs = 16;
const QColor kBackground = QColor::fromRgba(palette::showcase::kSplashNight);
const QColor kGreen = QColor::fromRgba(palette::state::kSuccess);

qint64 nowMs()
{
    // The sequence's start and its later ticks both read this clock, so their difference is the
    // elapsed time.
    return platform::clock().now().toMSecsSinceEpoch();
}

QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *widget = new QLabel(text, parent);
    widget->setStyleSheet(style);
    widget->setWordWrap(true);
    return widget;
}

} // namespace

const QList<SplashScreen::Highlight> &SplashScreen::highlights()
{
    // Built on the first call and shared afterwards. The sequence picks cards by an index below
    // SplashSequence::kHighlightCount, so this list needs at least that many entries; change the
    // two together.
    static const QList<Highlight> cards = {
        { QStringLiteral("CHAIN KI NEEND AUR PARIVAAR"),
            QStringLiteral("Raat ko ghanto register milana aur hisaab mein phaskar thak jana?"),
            QStringLiteral("Dukaan band hote hi 100% pakka hisaab — samay par ghar aur chain ki neend."),
            QStringLiteral("👪"), QColor::fromRgba(palette::state::kSuccess) },
        { QStringLiteral("SUPERFAST BILLING COUNTER"),
            QStringLiteral("Bheed ke samay lambi line aur gusse mein customer ka bina liye lautna?"),
            QStringLiteral("3-second barcode rapid billing — zero wait time, har grahak muskurata hua jaye."),
            QStringLiteral("⚡"), QColor::fromRgba(palette::state::kNotice) },
        { QStringLiteral("MEHNAT KI KAMAI KA SURAKSHA"),
            QStringLiteral("Expiry dawaiyon aur dead stock mein dukaan ki kamai doobna?"),
            QStringLiteral("Mahine pehle smart alerts aur 1-click supplier return — mehnat ka har rupaya surakshit."),
            QStringLiteral("💊"), QColor::fromRgba(palette::kind::kContact) },
        { QStringLiteral("UDHAAR MEIN BHAROSA AUR IZZAT"),
            QStringLiteral("Udhaar maangne mein jhijhak aur rishte kharab hone ka darr?"),
            QStringLiteral(
                "Saaf digital ledger aur sammanjanak WhatsApp hisaab — rishta bhi salamat, paisa bhi wapas."),
            QStringLiteral("🤝"), QColor::fromRgba(palette::kind::kHelp) },
        { QStringLiteral("100% OFFLINE BHAROSA"),
            QStringLiteral("Internet ya bijli band hone par billing thap aur data khone ka dar?"),
            QStringLiteral("Bina internet ke bhi tez chalta counter — aapka ek-ek bill aapke PC mein 100% surakshit."),
            QStringLiteral("🛡"), QColor::fromRgba(palette::showcase::kTeal) },
    };
    return cards;
}

SplashScreen::SplashScreen(Deps deps, std::optional<QString> targetLocation, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _targetLocation(std::move(targetLocation))
{
    setObjectName(QStringLiteral("splashScreen"));
    // Without a focus policy that accepts focus, the keys that skip the splash would not reach
    // keyPressEvent() reliably.
    setFocusPolicy(Qt::StrongFocus);
    // After this fallback finishSplash() can use the lock without a null check.
    if (!_deps.lock)
        _deps.lock = &AppLockService::instance();

    auto *outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    auto *column = new QWidget(this);
    column->setMaximumWidth(620);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(12);

    auto *logo = label(QStringLiteral("T"),
        QStringLiteral("font-size: 44px; font-weight: 900; color: white;"
                       "background: %1; border-radius: 18px;")
            .arg(palette::css(palette::state::kSuccess)),
        column);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setFixedSize(82, 82);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto *nameRow = new QHBoxLayout();
    nameRow->addStretch(1);
    nameRow->addWidget(
        label(QStringLiteral("Tarvello"), QStringLiteral("font-size: 40px; font-weight: 900; color: white;"), column));
    nameRow->addWidget(label(QStringLiteral("● DESKTOP EDITION"),
        QStringLiteral("font-size: 10px; font-weight: 700; color: %1; border: 1px solid %2;"
                       "border-radius: 8px; padding: 2px 6px;")
            .arg(palette::css(palette::showcase::kMintPale), palette::css(palette::showcase::kMintDeep)),
        column));
    nameRow->addStretch(1);
    layout->addLayout(nameRow);
    auto *tagline = label(QStringLiteral("Har Durudai Aur Chemist Ka Bharosemand Sathi · Retail OS"),
        QStringLiteral("color: %1;").arg(palette::css(palette::showcase::kMuted)), column);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);

    auto *card = new QWidget(column);
    card->setObjectName(QStringLiteral("highlightCard"));
    card->setStyleSheet(QStringLiteral("#highlightCard { background: %1; border-radius: 14px; }")
                            .arg(palette::css(palette::showcase::kPanel)));
    auto *cardLayout = new QVBoxLayout(card);
    _cardTitle = label(QString(), QString(), card);
    _cardTitle->setObjectName(QStringLiteral("highlightTitleLabel"));
    _problem = label(QString(),
        QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px;")
            .arg(palette::css(palette::showcase::kRosePale), palette::css(palette::showcase::kRoseNight)),
        card);
    _solution = label(QString(),
        QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px;")
            .arg(palette::css(palette::showcase::kMintPale), palette::css(palette::showcase::kMintNightPanel)),
        card);
    cardLayout->addWidget(_cardTitle);
    cardLayout->addWidget(_problem);
    cardLayout->addWidget(_solution);
    layout->addWidget(card);

    auto *dotsRow = new QHBoxLayout();
    dotsRow->addStretch(1);
    // One dot for each highlight index the sequence can send; showHighlight() matches dots to
    // cards by position.
    for (int i = 0; i < SplashSequence::kHighlightCount; ++i) {
        auto *dot = new QLabel(column);
        dot->setFixedHeight(6);
        _dots.append(dot);
        dotsRow->addWidget(dot);
    }
    dotsRow->addStretch(1);
    layout->addLayout(dotsRow);

    _progress = new QProgressBar(column);
    _progress->setObjectName(QStringLiteral("splashProgressBar"));
    // The bar takes whole numbers while progress runs from 0 to 1, so a thousand steps keep the
    // movement smooth: 0.25 becomes 250.
    _progress->setRange(0, 1000);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    _progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                            "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                 .arg(palette::css(palette::showcase::kTrack), palette::css(palette::state::kSuccess)));
    layout->addWidget(_progress);

    auto *bottom = new QHBoxLayout();
    _status = new QLabel(column);
    _status->setObjectName(QStringLiteral("statusLabel"));
    _status->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::showcase::kText)));
    // With the width hint ignored, a long status text cannot widen the column; the label takes the
    // room left beside the button and the text is cut to fit.
    _status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(_status, 1);
    auto *launch = new QPushButton(QStringLiteral("Launch Now →"), column);
    launch->setObjectName(QStringLiteral("launchNowButton"));
    launch->setFlat(true);
    launch->setFocusPolicy(Qt::NoFocus); // Enter and Space belong to the screen
    launch->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; border: none;").arg(palette::css(palette::showcase::kMint)));
    connect(launch, &QPushButton::clicked, this, &SplashScreen::finishSplash);
    bottom->addWidget(launch);
    layout->addLayout(bottom);
    outer->addWidget(column);

    _sequence = new SplashSequence(this);
    // The probe is only stored here and asked when the sequence needs the answer, so a session
    // restored during the splash still counts. A missing callback counts as signed out.
    _sequence->setSignedInProbe([this] { return _deps.isLoggedIn && _deps.isLoggedIn(); });
    connect(_sequence, &SplashSequence::statusChanged, this, [this](const QString &status) {
        // The text is cut to the label's present width, but never to less than 100 pixels, as the
        // first status arrives before the layout has run. The tool tip and the fullText property
        // keep the whole text.
        _status->setText(_status->fontMetrics().elidedText(status, Qt::ElideRight, qMax(100, _status->width())));
        _status->setToolTip(status);
        _status->setProperty("fullText", status);
    });
    connect(_sequence, &SplashSequence::highlightChanged, this, &SplashScreen::showHighlight);
    connect(_sequence, &SplashSequence::progressChanged, this,
        [this](double progress) { _progress->setValue(int(progress * 1000)); });
    connect(_sequence, &SplashSequence::handOverDue, this, &SplashScreen::finishSplash);
    // Comes after the connections because start() sends the first status at once, and a later
    // connection would miss it.
    _sequence->start(nowMs());
    // start() sends no highlight signal, so the first card is filled in by hand.
    showHighlight(0);

    _ticker = new QTimer(this);
    _ticker->setInterval(kTickMs);
    connect(_ticker, &QTimer::timeout, this, &SplashScreen::tick);
    _ticker->start();
}

QString SplashScreen::statusText() const
{
    return _sequence->status();
}

int SplashScreen::highlightIndex() const
{
    return _sequence->highlightIndex();
}

void SplashScreen::tick()
{
    // Passes the time itself rather than counting ticks, so late or dropped timer events do not
    // slow the splash down.
    _sequence->advanceTo(nowMs());
}

void SplashScreen::showHighlight(int index)
{
    // The index must be within highlights(), as at() does no recovery from a bad one.
    const Highlight &card = highlights().at(index);
    _cardTitle->setText(card.icon + QStringLiteral("  ") + card.title);
    _cardTitle->setStyleSheet(
        QStringLiteral("font-weight: 800; letter-spacing: 1px; color: ") + card.accent.name() + QLatin1Char(';'));
    _problem->setText(QStringLiteral("✕  ") + card.problem);
    _solution->setText(QStringLiteral("✓  ") + card.solution);
    for (int i = 0; i < _dots.size(); ++i) {
        const bool current = i == index;
        // The current dot is drawn as a bar 20 pixels wide in the card's accent colour; the others
        // stay 6 by 6.
        _dots[i]->setFixedWidth(current ? 20 : 6);
        _dots[i]->setStyleSheet(QStringLiteral("border-radius: 3px; background: ")
            + (current ? card.accent.name() : palette::css(palette::showcase::kRim)) + QLatin1Char(';'));
    }
    // The labels repaint themselves, but the lower right glow takes its colour from the current
    // card, so the screen's own background must be painted again too.
    update();
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Takes the keyboard each time the screen is shown, so the keys work without a click first.
    setFocus();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // Paints a round glow that fades from a partly see-through centre to nothing at the radius.
    // Only the square around the centre is filled: a screen 1000 pixels wide gives a radius of 450
    // and a square of 900. The colour comes in by value, so changing its alpha leaves the shared
    // constants and cards as they are.
    const auto glow = [&painter](QPointF centre, qreal radius, QColor colour) {
        QRadialGradient gradient(centre, radius);
        colour.setAlpha(70);
        gradient.setColorAt(0, colour);
        colour.setAlpha(0);
        gradient.setColorAt(1, colour);
        painter.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), gradient);
    };
    glow(QPointF(0, 0), width() * 0.45, kGreen);
    // The sequence stores its new index before it signals, so this matches the card on show.
    glow(QPointF(width(), height()), width() * 0.45, highlights().at(_sequence->highlightIndex()).accent);
}

void SplashScreen::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is left out of the mask on purpose of matching: Enter on the number pad
    // carries it and still counts as plain.
    const bool plain
        = (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Escape)) {
        event->accept();
        finishSplash();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SplashScreen::isUnsetTarget(const std::optional<QString> &target)
{
    // The splash and login locations count as no target, since going there after sign-in would
    // lead the user back instead of on. The comparison is exact, so a location with a query part
    // is kept as a real target.
    return !target || target->isEmpty() || *target == QStringLiteral("/splash") || *target == QStringLiteral("/login");
}

void SplashScreen::finishSplash()
{
    if (_finished)
        return;
    // Set before go() is called, so a second click, key press or hand-over signal, even one raised
    // during the navigation, returns above.
    _finished = true;
    _ticker->stop();
    _sequence->stopHighlights();
    const auto go = [this](const QString &location) {
        if (_deps.go)
            _deps.go(location);
    };
    // The order matters: without a session neither onboarding nor the target is looked at, and
    // unfinished onboarding comes before the lock. A missing callback counts as "no" in both
    // checks.
    if (!_deps.isLoggedIn || !_deps.isLoggedIn()) {
        go(QStringLiteral("/login"));
        return;
    }
    if (!_deps.onboardingCompleted || !_deps.onboardingCompleted()) {
        go(QStringLiteral("/onboarding"));
        return;
    }
    std::optional<QString> target = _targetLocation;
    // The location given to the constructor wins; the router's query is read only when that one is
    // unset. With "/splash" given and a query of from=/bills, the target becomes "/bills".
    if (isUnsetTarget(target) && _deps.currentQueryParameters) {
        const QMap<QString, QString> query = _deps.currentQueryParameters();
        // The first name present is taken, so "from" beats "redirect", and "redirect" beats
        // "target".
        for (const QString &name : { QStringLiteral("from"), QStringLiteral("redirect"), QStringLiteral("target") }) {
            if (query.contains(name)) {
                target = query.value(name);
                break;
            }
        }
    }
    // Checked again because the query may have held nothing, or a splash or login location; the
    // home location is the last resort.
    if (isUnsetTarget(target))
        target = QStringLiteral("/");
    if (_deps.lock->isPinEnabled() && !_deps.lock->isUnlocked()) {
        // The target travels inside a query value, so its own separators must be encoded:
        // "/bills?id=7" becomes "%2Fbills%3Fid%3D7" and stays one value.
        go(QStringLiteral("/app-lock?redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(*target)));
        return;
    }
    go(*target);
}

} // namespace tarvello
