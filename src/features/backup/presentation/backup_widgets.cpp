// The pieces of the backup screens and the backup dialog.
#include "features/backup/presentation/backup_widgets.h"

#include "core/presentation/widgets/floating_message.h"
#include "core/theme/palette.h"

#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tarvello {

namespace {

// A step of 30 degrees every 80 ms makes 12 frames, so a full turn takes 960 ms.
constexpr int kSpinIntervalMs = 80;
constexpr int kSpinStep = 30;

// `colour` at the opacity a tinted panel is filled with.
QString tintOf(QRgb colour, int alpha)
{
    QColor tint = QColor::fromRgba(colour);
    // Replaces the colour's own alpha instead of scaling it: 140 of 255 gives about 55% opacity,
    // whatever the colour had before.
    tint.setAlpha(alpha);
    return palette::css(tint.rgba());
}

void drawArc(QPainter &painter, const QRectF &box, QRgb colour, int angle)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(colour), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes a growing angle turn clockwise. At angle 30 the arc starts at -480 and spans 4320,
    // three quarters of a circle. The callers inset the box so that the 2.5 wide stroke is not cut
    // off at the edge.
    painter.drawArc(box, -angle * 16, 270 * 16);
}

// Where a dialog for `context` opens: over the modal dialog or sheet that shows over the
// context's window (a restore question from the Drive sheet), else over the context, so
// the keyboard goes to the newest dialog.
QWidget *dialogAnchor(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    QWidget *modal = QApplication::activeModalWidget();
    // The context stays the anchor when it has no window, when no visible modal is up, or when the
    // modal is the context's own window.
    if (!window || !modal || modal == window || !modal->isVisible())
        return context;
    // Climbs the modal's parents, through stacked dialogs if need be, until one lies in the
    // context's window. A modal without a parent, or one opened over some other window, never
    // matches and is left alone.
    for (QWidget *above = modal->parentWidget(); above; above = above->parentWidget()) {
        if (above->window() == window)
            return modal;
    }
    return context;
}

} // namespace

void showBackupMessage(QWidget *anchor, const QString &text, QRgb colour, const QString &icon)
{
    FloatingMessageContent message;
    message.text = text;
    message.colour = QColor::fromRgba(colour);
    message.icon = icon;
    message.durationMs = kBackupMessageMs;
    FloatingMessage::show(anchor, message);
}

// Buttons take a single & as the mark of a shortcut key and hide it. Doubled, it shows as typed:
// "Tea & Co" becomes "Tea && Co" and reads "Tea & Co" on the button.
QString buttonText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The button comes back without a parent, so the caller has to put it into a layout or own it. The
// style sheet removes the border, so keyboard focus needs its own rule to stay visible, and the
// disabled state uses the same colour at alpha 140.
QPushButton *filledButton(const QString &text, const QString &objectName, QRgb colour)
{
    auto *button = new QPushButton(buttonText(text));
    button->setObjectName(objectName);
    button->setAutoDefault(true);
    button->setMinimumHeight(40);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                       " padding: 8px 16px; font-weight: %3; }"
                       " QPushButton:focus { border: 2px solid palette(text); }"
                       " QPushButton:disabled { background: %4; }")
            .arg(palette::css(colour), QString::number(palette::radius::kSmall), QString::number(palette::font::kBold),
                tintOf(colour, 140)));
    return button;
}

QPushButton *outlineButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(buttonText(text));
    button->setObjectName(objectName);
    button->setAutoDefault(true);
    button->setMinimumHeight(40);
    // Dynamic properties are matched when the style is applied, so the role is set here, before
    // the button is shown.
    button->setProperty("role", QStringLiteral("outline"));
    return button;
}

QPushButton *textButton(const QString &text, const QString &objectName, BackupTone tone)
{
    auto *button = new QPushButton(buttonText(text));
    button->setObjectName(objectName);
    button->setAutoDefault(true);
    button->setFlat(true);
    // The theme's link look gives the ink of either theme; a fixed blue or red read too
    // faintly on the dark page.
    button->setProperty("role", QStringLiteral("link"));
    // Danger is the one tone that changes the look here; the others share the plain link style.
    if (tone == BackupTone::danger)
        button->setProperty("tone", QStringLiteral("danger"));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 10px; }"));
    return button;
}

QLabel *plainLabel(const QString &text, const QString &objectName, const char *role)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    // Left to detect the format, a label would render text that looks like markup. As plain text,
    // a name such as "<b>Shop</b>" appears letter for letter.
    label->setTextFormat(Qt::PlainText);
    // Wrapping also gives the label a height that depends on its width, which
    // BackupDialog::contentSize uses to size the card.
    label->setWordWrap(true);
    if (role)
        label->setProperty("role", QLatin1String(role));
    return label;
}

QFrame *tonedBanner(const QString &objectName, const QString &icon, const QString &text, BackupTone tone)
{
    // The theme's tinted panels, so a switch of theme restyles it; the tone's own green or
    // amber as text stood at 2.1:1 and 2.6:1 on its tint in the light theme.
    const bool warning = tone != BackupTone::plain;
    const char *ink = warning ? "warningText" : "successText";
    auto *banner = new QFrame;
    banner->setObjectName(objectName);
    banner->setProperty("role", warning ? QStringLiteral("warningPanel") : QStringLiteral("successPanel"));
    // The rule names the banner because QLabel is itself a QFrame: a bare QFrame selector would
    // round the labels too. The object name therefore has to be valid as a style sheet id.
    banner->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: %2px; }"
                                         " QFrame#%1 QLabel { background: transparent; border: none; }")
                              .arg(objectName, QString::number(palette::radius::kSmall)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(palette::spacing::kSmall);
    auto *mark = plainLabel(icon, objectName + QStringLiteral("IconLabel"), ink);
    mark->setWordWrap(false);
    mark->setAlignment(Qt::AlignTop);
    row->addWidget(mark);
    auto *line = plainLabel(text, objectName + QStringLiteral("TextLabel"), ink);
    line->setStyleSheet(QStringLiteral("font-weight: 600;"));
    row->addWidget(line, 1);
    return banner;
}

QLabel *statusDot(QRgb colour)
{
    auto *dot = new QLabel;
    dot->setObjectName(QStringLiteral("statusDotLabel"));
    // A side of 8 px with a radius of 4 px makes the square a circle.
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(palette::css(colour)));
    return dot;
}

// The button is the parent, so the spinner and its timer are destroyed with it and no tick reaches
// a dead button.
ButtonSpinner::ButtonSpinner(QAbstractButton *button, QRgb colour)
    : QObject(button)
    , _button(button)
    , _colour(colour)
    , _timer(new QTimer(this))
{
    _timer->setInterval(kSpinIntervalMs);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + kSpinStep) % 360;
        paintFrame();
    });
}

void ButtonSpinner::start()
{
    // A second start must not get further: it would store a spinner frame as the idle icon, and
    // stop() would then put that frame back for good.
    if (_timer->isActive())
        return;
    _idleIcon = _button->icon();
    _timer->start();
    // Draws the first frame now, as the timer's first tick comes only after 80 ms.
    paintFrame();
}

void ButtonSpinner::stop()
{
    // Without a running spinner there is no icon to put back, and a stored one could overwrite an
    // icon set since.
    if (!_timer->isActive())
        return;
    _timer->stop();
    _button->setIcon(_idleIcon);
}

bool ButtonSpinner::isSpinning() const
{
    return _timer->isActive();
}

void ButtonSpinner::paintFrame()
{
    const int side = 16;
    const qreal ratio = _button->devicePixelRatioF();
    // The pixmap is made in device pixels but drawn in logical ones: at a ratio of 1.5 it is 24
    // pixels wide while the arc keeps its 16-unit coordinates, so it stays sharp on dense screens.
    QPixmap frame(int(side * ratio), int(side * ratio));
    frame.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, so it is cleared before the arc is drawn.
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    drawArc(painter, QRectF(2, 2, side - 4, side - 4), _colour, _angle);
    // The painter has to let go of the pixmap before the icon takes a copy.
    painter.end();
    _button->setIconSize(QSize(side, side));
    _button->setIcon(QIcon(frame));
}

BusyIndicator::BusyIndicator(QRgb colour, int side, QWidget *parent)
    : QWidget(parent)
    , _colour(colour)
    , _side(side)
{
    setObjectName(QStringLiteral("progressIndicator"));
    setFixedSize(side, side);
    auto *timer = new QTimer(this);
    timer->setInterval(kSpinIntervalMs);
    connect(timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + kSpinStep) % 360;
        update();
    });
    // Turns from construction to destruction, with no start or stop; the timer is a child and ends
    // with the widget.
    timer->start();
}

QSize BusyIndicator::sizeHint() const
{
    return QSize(_side, _side);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawArc(painter, QRectF(3, 3, _side - 6, _side - 6), _colour, _angle);
}

// Builds one of two forms: a progress card with a spinner and text, or a question with heading,
// body, text and buttons. Progress is always locked, a question only on request, and a lock makes
// reject() do nothing.
BackupDialog::BackupDialog(QWidget *context, BackupDialogContent content)
    : OverlayDialog(dialogAnchor(context), palette::dialog_accent::kDeepBarrier)
    , _locked(content.progress || content.locked)
{
    setObjectName(content.objectName);
    setWindowTitle(content.title);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("backupDialogCard"));
    // The theme's form card follows a switch between light and dark while the dialog shows.
    card->setProperty("role", QStringLiteral("formCard"));
    card->setStyleSheet(QStringLiteral("QFrame#backupDialogCard { border-radius: %1px; }"
                                       " QFrame#backupDialogCard QLabel { background: transparent; border: none; }")
                            .arg(palette::radius::kCard));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kMedium);

    // The progress form ends here without buttons, so its owner has to take it down through
    // closeNow().
    if (content.progress) {
        auto *row = new QHBoxLayout;
        row->setSpacing(palette::spacing::kLarge);
        row->addWidget(new BusyIndicator(content.progressColour));
        auto *text = plainLabel(content.text, QStringLiteral("progressTextLabel"), "heading");
        row->addWidget(text, 1);
        layout->addLayout(row);
        setContent(card);
        return;
    }

    auto *heading = new QHBoxLayout;
    heading->setSpacing(palette::spacing::kSmall);
    if (!content.icon.isEmpty()) {
        auto *icon = plainLabel(content.icon, QStringLiteral("dialogIconLabel"));
        icon->setWordWrap(false);
        icon->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                .arg(palette::css(content.iconColour), QString::number(palette::font::kHeadline)));
        heading->addWidget(icon);
    }
    auto *title = plainLabel(content.title, QStringLiteral("dialogTitleLabel"), "heading");
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    heading->addWidget(title, 1);
    layout->addLayout(heading);
    // Adding the body to the layout makes the card its parent, so the caller no longer owns it.
    if (content.body)
        layout->addWidget(content.body);
    if (!content.text.isEmpty())
        layout->addWidget(plainLabel(content.text, QStringLiteral("dialogTextLabel"), "body"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QList<QPushButton *> made;
    for (const BackupDialogButton &choice : content.buttons) {
        QPushButton *button = choice.fill ? filledButton(choice.text, choice.objectName, *choice.fill)
                                          : outlineButton(choice.text, choice.objectName);
        // Copied out because the closure outlives the content, which is gone once the constructor
        // returns.
        const bool answer = choice.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            _answer = answer;
            // The dialog's own buttons end a locked question too. They call done() directly, since
            // reject() would set the answer to false.
            _locked = false;
            done(answer ? Accepted : Rejected);
        });
        buttons->addWidget(button);
        made.append(button);
    }
    layout->addLayout(buttons);
    setContent(card);
    if (!made.isEmpty())
        made.value(content.focusButton, made.first())->setFocus(Qt::OtherFocusReason);
}

QFuture<bool> BackupDialog::ask(QWidget *context, BackupDialogContent content)
{
    auto *dialog = new BackupDialog(context, std::move(content));
    // The answer is hooked up before the dialog is presented, so an early close is not missed. A
    // dialog that ends without an answer counts as false.
    QFuture<std::optional<bool>> answered
        = answerOf<bool>(dialog, [dialog] { return std::optional<bool>(dialog->answer()); });
    dialog->present();
    return answered.then([](const std::optional<bool> &answer) { return answer.value_or(false); });
}

BackupDialog *BackupDialog::showProgress(QWidget *context, const QString &objectName, const QString &text, QRgb colour)
{
    BackupDialogContent content;
    content.objectName = objectName;
    content.text = text;
    content.progress = true;
    content.progressColour = colour;
    auto *dialog = new BackupDialog(context, std::move(content));
    // The dialog deletes itself on closing, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    return dialog;
}

void BackupDialog::closeNow()
{
    // Calls done() instead of reject(), so the lock does not hold it back. Deletion waits for the
    // event loop, which keeps this object valid until the call returns; callers drop their pointer
    // afterwards.
    _locked = false;
    done(Rejected);
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void BackupDialog::reject()
{
    // Escape, a click on the barrier and the window's close button all end here.
    if (_locked)
        return;
    _answer = false;
    OverlayDialog::reject();
}

QSize BackupDialog::contentSize(QSize area) const
{
    // Leaves 48 px of the area free in each direction and stops at 0: an area 40 px wide gives 0,
    // not -8.
    const int width = qMax(0, qMin(kWidth, area.width() - 48));
    const int height = content()->heightForWidth(width);
    // heightForWidth answers -1 when the content has no width-dependent height, and the size hint
    // steps in. The result is capped by the area: 700 px of content in an area 600 px high gets
    // 552.
    return QSize(width, qMin(height > 0 ? height : content()->sizeHint().height(), qMax(0, area.height() - 48)));
}

} // namespace tarvello
