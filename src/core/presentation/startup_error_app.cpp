// The start-up recovery screen.
#include "core/presentation/startup_error_app.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Builds the whole recovery screen in one pass: a centred card with a warning sign, a heading, an
// explanation, the caller's error text and a reload button. The layouts give every part a parent,
// so no member pointers are kept and nothing is deleted by hand. The screen retries nothing
// itself: a press only emits reloadRequested, and whoever shows it has to connect to that signal
// and start again.
StartupErrorApp::StartupErrorApp(const QString &error, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startupErrorApp"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The theme is fixed rather than read from the settings, and the white card below is styled to
    // suit its light colours.
    AppTheme::apply(*this, AppTheme::lightTheme());

    auto *outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);

    // No parent yet; adding it to the outer layout at the end makes it a child of this widget, as
    // the card's layout does for the labels and the button.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("recoveryCard"));
    card->setProperty("role", QStringLiteral("card"));
    // The id selector holds the white fill to the card; a bare rule would reach the labels and the
    // button inside it too.
    card->setStyleSheet(QStringLiteral("#recoveryCard { background: white; }"));
    card->setMaximumWidth(520);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(14);

    auto *icon = new QLabel(QStringLiteral("⚠"));
    icon->setObjectName(QStringLiteral("warningIconLabel"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(56, 56);
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px; font-size: 24pt;")
                            .arg(palette::css(palette::failure::kIconTint), palette::css(palette::kLight.error)));

    auto *heading = new QLabel(QStringLiteral("Application Startup Failed"));
    heading->setObjectName(QStringLiteral("recoveryHeadingLabel"));
    heading->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: 700;"));

    auto *explanation = new QLabel(QStringLiteral(
        "Tarvello encountered an error initializing storage or services. You can reload to retry initialization."));
    explanation->setObjectName(QStringLiteral("recoveryTextLabel"));
    explanation->setWordWrap(true);

    auto *errorBox = new QLabel(error);
    errorBox->setObjectName(QStringLiteral("recoveryErrorLabel"));
    errorBox->setWordWrap(true);
    errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorBox->setStyleSheet(
        QStringLiteral("font-family: monospace; font-size: 12pt; color: %1;"
                       " background: %2; border: 1px solid %3; border-radius: 8px;"
                       " padding: 10px;")
            .arg(palette::css(palette::failure::kDetailText), palette::css(palette::failure::kDetailFill),
                palette::css(palette::failure::kDetailBorder)));

    auto *reload
        = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Reload Application"));
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setProperty("role", QStringLiteral("primary"));
    reload->setDefault(true);
    connect(reload, &QPushButton::clicked, this, &StartupErrorApp::reloadRequested);

    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(explanation);
    layout->addWidget(errorBox);
    layout->addWidget(reload);
    outer->addWidget(card);
    // Giving the screen focus lands on the button, so a keyboard user can reload at once.
    setFocusProxy(reload);
}

} // namespace tarvello
