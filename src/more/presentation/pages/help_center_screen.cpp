/*
 * Builds a scrolling help page of questions whose answers open and close beneath them, with a box
 * below that opens a mail to support. The constructor makes one card per entry of `questions()`,
 * and `buildFaqItem` appends each answer label to `_answers`, so an entry's position is also the
 * index that `isExpanded` takes. Whether an answer is open is held only by its label's own
 * visibility. The contact button runs `launchMail`, which opens the address built by
 * `supportMailLink`. Settings signals and palette or style events both lead to `restyle`, which
 * rebuilds the style sheet only when the page turns dark or light.
 */
#include "more/presentation/pages/help_center_screen.h"

#include "core/config/maker_contact.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/page_scaffold.h"
#include "core/presentation/widgets/tap_target.h"
#include "core/theme/palette.h"

#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tarvello {

namespace {

Q_LOGGING_CATEGORY(lcHelpCenter, "tarvello.more.help")

constexpr int kHelpColumnWidth = 760;

// Makes a label without a parent, so the caller must place it in a layout or otherwise give it an
// owner. `role` is the value that the `helpRole` selectors in `restyle` match; a role not named
// there gets the plain QLabel rule.
QLabel *helpLabel(const QString &text, const char *role, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setProperty("helpRole", QLatin1String(role));
    label->setObjectName(QLatin1String(objectName));
    // Plain text keeps Qt from guessing at rich text, so characters such as "<" appear as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

const QList<HelpCenterScreen::Question> &HelpCenterScreen::questions()
{
    // Built on the first call and kept, so the returned reference stays valid. Inserting an entry
    // shifts the index of those after it, and with it their object names and their place in
    // `isExpanded`.
    static const QList<Question> list {
        { QStringLiteral("How do I add a new invoice?"),
            QStringLiteral("You can add a new invoice by tapping the \"+\" button on the Finance screen or the quick "
                           "action button on the Dashboard.") },
        { QStringLiteral("How do I change my business currency?"),
            QStringLiteral("Go to the More tab, select Currency Settings, and choose your preferred currency. All "
                           "financial data will update automatically.") },
        { QStringLiteral("Is my data backed up?"),
            QStringLiteral("Tarvello is an offline-first app. Your data is stored on your device. When Google "
                           "Drive or the Cloud Vault is connected, your books are backed up by themselves shortly "
                           "after every change.") },
        { QStringLiteral("How do I reset all my data?"),
            QStringLiteral("You can perform a master reset from the Account page. This will permanently delete all "
                           "transactions while keeping your settings.") },
        { QStringLiteral("How are taxes calculated?"),
            QStringLiteral("Taxes are calculated based on the tax rate you set during invoice creation. You can "
                           "enable or disable tax application per invoice.") },
    };
    return list;
}

QString HelpCenterScreen::encodeQueryParameters(const QList<std::pair<QString, QString>> &parameters)
{
    // The characters a URI component keeps as they are besides letters, digits and "-._~".
    const QByteArray kept("!*'()");
    // Keys and values are encoded one by one, before the separators go in, so an "&" or "=" inside
    // a value cannot split it: "a&b" becomes "a%26b". A space becomes "%20", not "+", which a mail
    // link would take as a literal plus sign.
    QStringList pairs;
    for (const auto &[key, value] : parameters) {
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(key, kept)) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(value, kept));
    }
    return pairs.join(QLatin1Char('&'));
}

QUrl HelpCenterScreen::supportMailLink()
{
    const QString query
        = encodeQueryParameters({ { QStringLiteral("subject"), QStringLiteral("Support Request - Tarvello App") } });
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    // A mailto link has no host: the mailbox is its path, and the subject follows as
    // "?subject=Support%20Request%20-%20Tarvello%20App".
    link.setPath(config::supportMailbox());
    // The query is already percent-encoded; strict mode takes it as it stands, without Qt's
    // tolerant repairs.
    link.setQuery(query, QUrl::StrictMode);
    return link;
}

HelpCenterScreen::HelpCenterScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("helpCenterScreen"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the page colour set in `restyle` would not show.
    setAttribute(Qt::WA_StyledBackground);

    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Help Center");
    header.backFallbackRoute = QStringLiteral("/more");
    // Made first, so its controls come first in the Tab order.
    auto *headerWidget = new ImmersiveScreenHeader(header, this);

    auto *content = new QWidget;
    content->setProperty("helpRole", QStringLiteral("page"));
    const page_scaffold::CentredColumn centred = page_scaffold::centredColumn(content, kHelpColumnWidth,
        QMargins(palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection,
            palette::spacing::kSection),
        palette::spacing::kMedium);
    QVBoxLayout *column = centred.column;

    column->addWidget(helpLabel(QStringLiteral("Frequently Asked Questions"), "heading", "faqHeadingLabel"));
    const QList<Question> &list = questions();
    // The cards must be built in ascending order from 0, because `buildFaqItem` appends to
    // `_answers` and does not place by `index`.
    for (int i = 0; i < list.size(); ++i)
        column->addWidget(buildFaqItem(i, list[i].question, list[i].answer));
    column->addSpacing(palette::spacing::kLarge);

    auto *support = new QFrame;
    support->setObjectName(QStringLiteral("supportBox"));
    support->setProperty("helpRole", QStringLiteral("support"));
    auto *supportColumn = new QVBoxLayout(support);
    supportColumn->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection);
    supportColumn->setSpacing(palette::spacing::kSmall);
    auto *icon = helpLabel(QStringLiteral("🎧"), "supportIcon", "supportIconLabel");
    icon->setAlignment(Qt::AlignHCenter);
    supportColumn->addWidget(icon);
    auto *still = helpLabel(QStringLiteral("Still need help?"), "heading", "stillNeedHelpLabel");
    still->setAlignment(Qt::AlignHCenter);
    supportColumn->addWidget(still);
    auto *note = helpLabel(QStringLiteral("Our support team is available to assist you with any questions or issues."),
        "muted", "supportNoteLabel");
    note->setAlignment(Qt::AlignHCenter);
    supportColumn->addWidget(note);
    supportColumn->addSpacing(palette::spacing::kSmall);
    auto *contact = new QPushButton(QStringLiteral("Contact Support"));
    contact->setObjectName(QStringLiteral("contactSupportButton"));
    contact->setCursor(Qt::PointingHandCursor);
    connect(contact, &QPushButton::clicked, this, &HelpCenterScreen::launchMail);
    supportColumn->addWidget(contact);
    column->addWidget(support);
    // The stretch takes up spare height, so on a tall window the cards stay together at the top.
    column->addStretch(1);

    page_scaffold::headerOverScrollingContent(this, headerWidget, content, QStringLiteral("helpScrollArea"));

    // The settings holder is optional; without it the page still follows the theme through
    // `changeEvent`.
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, &HelpCenterScreen::restyle);
    // Styles the page at once, without waiting for a signal or an event.
    restyle();
}

QWidget *HelpCenterScreen::buildFaqItem(int index, const QString &question, const QString &answer)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("faqItem%1").arg(index));
    card->setProperty("helpRole", QStringLiteral("card"));
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *row = new TapTarget;
    row->setObjectName(QStringLiteral("faqQuestion%1").arg(index));
    row->setProperty("helpRole", QStringLiteral("question"));
    row->setAccessibleName(question);
    row->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    // The stretch of 1 gives the question all the spare width and so keeps the arrow at the right
    // edge.
    line->addWidget(helpLabel(question, "question", "faqQuestionLabel"), 1);
    auto *arrow = helpLabel(QStringLiteral("▾"), "arrow", "faqArrowLabel");
    arrow->setWordWrap(false);
    line->addWidget(arrow);
    stack->addWidget(row);
    auto *answerLabel = helpLabel(answer, "answer", "faqAnswerLabel");
    answerLabel->setContentsMargins(palette::spacing::kLarge, 0, palette::spacing::kLarge, palette::spacing::kMedium);
    answerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden explicitly, so the answer stays closed when the page around it is shown.
    answerLabel->setVisible(false);
    stack->addWidget(answerLabel);
    _answers.append(answerLabel);
    // The answer label is the connection's context object, so the connection ends when the label
    // is destroyed. The arrow belongs to the same card.
    connect(row, &TapTarget::activated, answerLabel, [answerLabel, arrow] {
        // `isVisibleTo` the parent asks only about the label's own state, whereas `isVisible`
        // would also be false while the page is not on screen. A closed answer yields false, so
        // `open` becomes true, the label is shown and the arrow turns to "▴".
        const bool open = !answerLabel->isVisibleTo(answerLabel->parentWidget());
        answerLabel->setVisible(open);
        arrow->setText(open ? QStringLiteral("▴") : QStringLiteral("▾"));
    });
    return card;
}

bool HelpCenterScreen::isExpanded(int index) const
{
    // An index outside the list counts as closed, so callers need not check the range first.
    if (index < 0 || index >= _answers.size())
        return false;
    QWidget *answer = _answers[index];
    return answer->isVisibleTo(answer->parentWidget());
}

void HelpCenterScreen::launchMail()
{
    // A launcher passed in `_deps` takes precedence over the platform's own.
    UrlLauncher &launcher = _deps.launcher ? *_deps.launcher : platform::urlLauncher();
    const QUrl link = supportMailLink();
    // A launch can fail by returning false or by throwing. Both end in the debug log, and a
    // standard exception must not leave a slot and pass into Qt's event loop.
    try {
        if (!launcher.launch(link))
            qCDebug(lcHelpCenter).noquote() << "Could not launch mail: no program opened" << link.toString();
    } catch (const std::exception &error) {
        qCDebug(lcHelpCenter).noquote() << "Could not launch mail:" << error.what();
    }
}

// Tells dark from light by the window colour's lightness, which runs from 0 to 255: 30 counts as
// dark, 240 as light. Only that choice is compared, so a palette change within the same theme
// leaves the sheet alone.
void HelpCenterScreen::restyle()
{
    // The root view dresses the application in the chosen theme; the page follows it.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    if (_styled && dark == _styledDark)
        return;
    // Both flags must be set before `setStyleSheet` below: that call can send a StyleChange event,
    // which leads back here through `changeEvent`, and the check above then ends the round.
    _styled = true;
    _styledDark = dark;
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };
    // Each `arg` fills the lowest marker still open, at all its places, so the arguments must
    // follow the marker numbers: three colours, the radius as %4, then three more colours. The
    // question row keeps a transparent 2px border, so gaining the focus recolours it without
    // shifting the text.
    QString sheet = QStringLiteral(
        "QWidget#helpCenterScreen { background: %1; }\n"
        "QWidget[helpRole=\"page\"], QScrollArea { background: transparent; border: none; }\n"
        "QFrame[helpRole=\"card\"] { background: %2; border: 1px solid %3; border-radius: %4px; }\n"
        "QFrame[helpRole=\"question\"] { background: transparent; border: 2px solid transparent;"
        " border-radius: %4px; }\n"
        "QFrame[helpRole=\"question\"]:focus { border: 2px solid %5; }\n"
        "QFrame[helpRole=\"support\"] { background: %6; border: 1px solid %7; border-radius: %4px; }\n")
                        .arg(css(c.pageBackground), css(c.formPanel), css(c.cardBorder))
                        .arg(palette::radius::kCard)
                        .arg(css(c.primary), css(c.accentTint), css(c.accentBorder));
    // Numbering starts again at %1, since this is a separate string. %3 and %5 each serve two
    // rules, so changing one of those arguments changes the headings and the questions together.
    sheet += QStringLiteral("QLabel { background: transparent; color: %1; font-size: %2px; }\n"
                            "QLabel[helpRole=\"heading\"] { color: %3; font-size: %4px; font-weight: %5; }\n"
                            "QLabel[helpRole=\"question\"] { color: %3; font-weight: %5; }\n"
                            "QLabel[helpRole=\"answer\"], QLabel[helpRole=\"muted\"], QLabel[helpRole=\"arrow\"]"
                            " { color: %6; }\n"
                            "QLabel[helpRole=\"supportIcon\"] { font-size: %7px; }\n")
                 .arg(css(c.mainText))
                 .arg(palette::font::kBody)
                 .arg(css(c.heading))
                 .arg(palette::font::kTitle)
                 .arg(palette::font::kBold)
                 .arg(css(c.bodyText))
                 .arg(palette::font::kHeadline + 8);
    // The border has the button's own colour until it gains the focus, and the same width in both
    // states, so the button does not change size.
    sheet += QStringLiteral("QPushButton#contactSupportButton { background: %1; color: %2; border: 2px solid %1;"
                            " border-radius: %3px; padding: 10px; font-weight: %4; font-size: %5px; }\n"
                            "QPushButton#contactSupportButton:focus { border: 2px solid %6; }\n")
                 .arg(css(c.primary), css(c.onPrimary))
                 .arg(palette::radius::kCard)
                 .arg(palette::font::kBold)
                 .arg(palette::font::kBody)
                 .arg(css(c.heading));
    // Replaces the whole former sheet, so each rule must be present in every rebuild.
    setStyleSheet(sheet);
}

void HelpCenterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Either event may arrive several times for one theme change; the check in `restyle` makes the
    // repeats cheap.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

} // namespace tarvello
