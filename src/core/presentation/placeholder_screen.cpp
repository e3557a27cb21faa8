// The placeholder page of screens still to come.
#include "core/presentation/placeholder_screen.h"

#include "core/services/router_service.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Builds a centred column of labels from a route request: the screen name, the location and, when
// there are any, the arguments as text. The work happens in the constructor, and the request and
// location are kept as copies for the accessors. For the splash request it also adds a button that
// goes on through the router.
PlaceholderScreen::PlaceholderScreen(const ScreenRequest &request, const QString &location, QWidget *parent)
    : QWidget(parent)
    , _request(request)
    , _location(location)
{
    setObjectName(QStringLiteral("placeholderScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(request.screenName);
    title->setObjectName(QStringLiteral("placeholderTitleLabel"));
    title->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: 700;"));
    auto *where = new QLabel(location);
    where->setObjectName(QStringLiteral("placeholderLocationLabel"));
    where->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(where, 0, Qt::AlignHCenter);
    QStringList passed;
    for (auto it = request.args.begin(); it != request.args.end(); ++it) {
        // A value with no string form shows its type name instead: an int 5 under "id" reads "id:
        // 5", a nested map reads as its type.
        const QString value
            = it.value().canConvert<QString>() ? it.value().toString() : QString::fromLatin1(it.value().typeName());
        passed.append(it.key() + QStringLiteral(": ") + value);
    }
    if (!passed.isEmpty()) {
        auto *args = new QLabel(passed.join(QLatin1Char('\n')));
        args->setObjectName(QStringLiteral("placeholderArgsLabel"));
        args->setProperty("role", QStringLiteral("secondary"));
        layout->addWidget(args, 0, Qt::AlignHCenter);
    }
    if (request.screenName == QLatin1String("SplashScreen")) {
        // The splash decides where a start continues; until it exists, continue here.
        auto *next = new QPushButton(QStringLiteral("Continue"));
        next->setObjectName(QStringLiteral("continueButton"));
        // The default covers a missing key; the click handler covers a key that is present but
        // empty. Both lead to "/".
        const QString target = request.args.value(QStringLiteral("targetLocation"), QStringLiteral("/")).toString();
        // Captures the target by value, since the request reference may be gone by the time of the
        // click.
        connect(next, &QPushButton::clicked, this, [target] {
            if (RouterService *router = RouterService::router())
                router->go(target.isEmpty() ? QStringLiteral("/") : target);
        });
        layout->addWidget(next, 0, Qt::AlignHCenter);
        // Focus given to the page lands on the button, so the keyboard can continue at once.
        setFocusProxy(next);
    }
}

} // namespace tarvello
