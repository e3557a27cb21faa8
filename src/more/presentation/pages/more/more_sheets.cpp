// The More page's sheets, the update dialog, the sign-out confirmation and their look.
#include "more/presentation/pages/more/more_sheets.h"

#include "core/presentation/widgets/tap_target.h"
#include "core/theme/palette.h"
#include "more/presentation/pages/more/more_update_status.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {

namespace {

// Builds the look and layout of several overlay dialogs: a bottom sheet with a heading and an open
// body, an update dialog and a sign-out confirmation. Each constructor fills a panel whose widgets
// carry a moreRole property, and moreStyleSheet turns those roles into colours, borders and fonts,
// so a role name must match in both places. Resizes and content changes lead to contentSize, which
// fits the panel to the space available. Theme changes reach followTheme through each changeEvent,
// which swaps the style sheet without rebuilding widgets. The update dialog also listens to its
// status source and redraws from a snapshot at each change.
QLabel *sheetLabel(const QString &text, const char *role, const char *objectName, bool wrap = true)
{
    auto *label = new QLabel(text);
    label->setProperty("moreRole", QLatin1String(role));
    label->setObjectName(QLatin1String(objectName));
    // Plain text keeps Qt from detecting rich text, so a label or subtitle that contains markup
    // characters appears exactly as written.
    label->setTextFormat(Qt::PlainText);
    // A wrapped label's height depends on its width, which is why the contentSize methods ask for
    // heightForWidth. Icons, marks and the percentage pass false and stay on one line.
    label->setWordWrap(wrap);
    return label;
}

// The button ends the dialog through QDialog::reject, the same result as cancelling. The object
// name matters beyond styling: focusFirst recognises the sheet's close button by it.
QToolButton *closeButton(const char *objectName, QDialog *dialog)
{
    auto *close = new QToolButton;
    close->setObjectName(QLatin1String(objectName));
    close->setProperty("moreRole", QStringLiteral("close"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // A QToolButton takes focus by Tab alone by default; StrongFocus lets a click focus it as
    // well.
    close->setFocusPolicy(Qt::StrongFocus);
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    return close;
}

// Creates the frame that carries the whole style sheet. Widgets placed inside it inherit the
// rules, so they need only a role and no style of their own.
QFrame *panel(const char *role, bool dark)
{
    auto *frame = new QFrame;
    frame->setProperty("moreRole", QLatin1String(role));
    // Remembers which theme the style sheet was made for; followTheme compares against it to skip
    // needless restyling.
    frame->setProperty("styledDark", dark);
    frame->setStyleSheet(moreStyleSheet(dark));
    return frame;
}

// Dresses the dialog's panel again when the theme changes while it shows. The panel takes
// the theme the dialog itself was dressed in, which follows the application's colours:
// the window below is no guide, as a window keeps a palette of its own once one is set
// on it, and the panel stayed dark on a light theme after a switch back.
void followTheme(const OverlayDialog *dialog, const QEvent *event)
{
    // Other change events, such as a new window title, say nothing about colours and are ignored.
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::StyleChange)
        return;
    QWidget *frame = dialog->content();
    const bool dark = OverlayDialog::isDark(dialog);
    // Setting a style sheet makes Qt work through the style of the whole panel again, so it is
    // done only when light and dark really swap. A dialog without a panel yet has nothing to
    // dress.
    if (!frame || frame->property("styledDark").toBool() == dark)
        return;
    // The flag is recorded before the sheet is set, so a change event arriving while the panel
    // restyles finds the values equal and stops.
    frame->setProperty("styledDark", dark);
    frame->setStyleSheet(moreStyleSheet(dark));
}

// A status box of the update dialog: a tinted frame in the tone of its state.
QFrame *statusBox(const char *objectName, const char *tone)
{
    auto *box = new QFrame;
    box->setObjectName(QLatin1String(objectName));
    box->setProperty("moreRole", QStringLiteral("status"));
    box->setProperty("tone", QLatin1String(tone));
    return box;
}

} // namespace

// Builds the panel from top to bottom: handle, heading row, then the body layout. The body is
// still empty when the constructor places the sheet, so that first measurement covers the heading
// alone; contentSize measures the panel afresh at each later placement.
MoreSheet::MoreSheet(QWidget *context, const QString &objectName, const Heading &heading)
    : OverlayDialog(context)
    , _heading(heading)
{
    setObjectName(objectName);
    setWindowTitle(heading.title);
    QFrame *sheet = panel("sheet", isDark(context));
    sheet->setObjectName(objectName + QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSmall, palette::spacing::kSection, palette::spacing::kSection);
    layout->setSpacing(palette::spacing::kMedium);
    auto *handle = new QFrame;
    handle->setProperty("moreRole", QStringLiteral("handle"));
    // The 2px corner radius given to the handle role is half of this 4px height, which makes the
    // ends round. A new height needs a new radius.
    handle->setFixedSize(40, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto *head = new QHBoxLayout;
    head->setSpacing(palette::spacing::kMedium);
    // An empty icon or subtitle adds no label at all, so the heading leaves no gap for it.
    if (!heading.icon.isEmpty())
        head->addWidget(sheetLabel(heading.icon, "sheetIcon", "sheetIconLabel", false), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(sheetLabel(heading.title, "heading", "sheetTitleLabel"));
    if (!heading.subtitle.isEmpty())
        titles->addWidget(sheetLabel(heading.subtitle, "muted", "sheetSubtitleLabel"));
    // The stretch gives the titles the spare width, which pushes the close button to the right
    // edge.
    head->addLayout(titles, 1);
    if (heading.closeButton)
        head->addWidget(closeButton("sheetCloseButton", this), 0, Qt::AlignTop);
    layout->addLayout(head);

    _body = new QVBoxLayout;
    _body->setSpacing(palette::spacing::kSmall);
    // With fullHeight the body takes the height left over by the heading. Otherwise it has no
    // stretch of its own, and the sheet is sized to its content.
    layout->addLayout(_body, heading.fullHeight ? 1 : 0);
    setContent(sheet);
    // Must follow setContent, since placeSheet returns early while there is no panel to move.
    placeSheet();
}

// Looks through the panel's descendants in object tree order, parents before their children, and
// focuses the first that Tab can reach. If the body offers none and the heading asked for no close
// button, the focus stays where it was.
void MoreSheet::focusFirst()
{
    // The first control of the body, else the close button.
    for (QWidget *child : content()->findChildren<QWidget *>()) {
        // The bit test accepts TabFocus as well as StrongFocus, which contains it. The close
        // button is passed over so that it serves only as the fallback. isVisibleTo asks whether
        // the child would show with the panel, so the search also works before the dialog is on
        // screen.
        if (child->focusPolicy() & Qt::TabFocus && child->objectName() != QLatin1String("sheetCloseButton")
            && child->isVisibleTo(content())) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (auto *close = content()->findChild<QWidget *>(QStringLiteral("sheetCloseButton")))
        close->setFocus(Qt::TabFocusReason);
}

// Works out the panel's size within the given area. The width is the heading's maxWidth or the
// area's width, whichever is smaller, and the height is then measured at that width because
// wrapped text grows taller as it narrows.
QSize MoreSheet::contentSize(QSize area) const
{
    const int width = std::min(area.width(), _heading.maxWidth);
    int height = content()->sizeHint().height();
    if (content()->hasHeightForWidth())
        height = std::max(height, content()->heightForWidth(width));
    // A full height sheet takes at least nine tenths of the area: with a height of 805 the integer
    // division gives 80, so the sheet is at least 725 high.
    if (_heading.fullHeight)
        height = std::max(height, area.height() - area.height() / 10);
    // The area's height is the last limit, so content taller than the window cannot push the
    // sheet's top edge out of it.
    return { width, std::min(height, area.height()) };
}

// The base class handles the resize first; the sheet is placed afterwards, so its bottom position
// is the one that stays.
void MoreSheet::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    placeSheet();
}

void MoreSheet::changeEvent(QEvent *event)
{
    OverlayDialog::changeEvent(event);
    followTheme(this, event);
}

// Centres the panel horizontally and rests it on the bottom edge. In a 1000 by 700 dialog, a 600
// by 400 sheet gets its top left corner at x 200 and y 300.
void MoreSheet::placeSheet()
{
    if (!content())
        return;
    const QSize wanted = contentSize(size());
    content()->setGeometry(QRect(QPoint((width() - wanted.width()) / 2, height() - wanted.height()), wanted));
}

// Builds one option of a single choice list. The selection is fixed at creation in three places,
// the property, the glyph and the mark's role, so showing another choice means building the rows
// again or changing all three and restyling.
QWidget *choiceRow(const QString &objectName, const QString &label, bool selected, std::function<void()> choose)
{
    auto *row = new TapTarget;
    row->setObjectName(objectName);
    row->setProperty("moreRole", QStringLiteral("row"));
    // The boolean reads as "true" in a style sheet selector, which is what the selected row rule
    // matches.
    row->setProperty("selected", selected);
    row->setAccessibleName(label);
    row->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    line->setSpacing(palette::spacing::kMedium);
    auto *mark = sheetLabel(
        selected ? QStringLiteral("◉") : QStringLiteral("○"), selected ? "markOn" : "mark", "choiceMarkLabel", false);
    line->addWidget(mark);
    line->addWidget(sheetLabel(label, "title", "choiceLabel"), 1);
    // The row is also the connection's context, so the callback goes away with it. Whatever the
    // callback captures must live at least as long as the row.
    QObject::connect(row, &TapTarget::activated, row, std::move(choose));
    return row;
}

// The card has no parent when returned; the layout it is added to gives it one, and with that its
// owner and its style rules.
QWidget *storageContentStandIn()
{
    // Dressed by the sheet it sits in.
    auto *card = new QFrame;
    card->setProperty("moreRole", QStringLiteral("card"));
    card->setObjectName(QStringLiteral("storageStandInCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->addWidget(sheetLabel(QStringLiteral("Your data is saved on this device."), "title", "storageStandInTitle"));
    column->addWidget(
        sheetLabel(QStringLiteral("Cloud backup and restore will appear here."), "muted", "storageStandInNoteLabel"));
    return card;
}

// Builds one box for each of the four phases up front and lets refresh show the one that applies,
// so a change of phase creates no widgets. The source is kept by reference and must outlive the
// dialog.
UpdateDialog::UpdateDialog(QWidget *context, UpdateStatusSource &source)
    : OverlayDialog(context)
    , _source(source)
{
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QStringLiteral("Windows System Update"));
    QFrame *box = panel("dialog", isDark(context));
    box->setObjectName(QStringLiteral("updateDialogPanel"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection);
    layout->setSpacing(palette::spacing::kLarge);

    auto *head = new QHBoxLayout;
    head->setSpacing(palette::spacing::kMedium);
    head->addWidget(sheetLabel(QStringLiteral("⟳"), "sheetIcon", "updateIconLabel", false), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(sheetLabel(QStringLiteral("Windows System Update"), "heading", "updateTitleLabel"));
    titles->addWidget(
        sheetLabel(QStringLiteral("Current Release: ") + currentReleaseText(), "muted", "updateReleaseLabel"));
    head->addLayout(titles, 1);
    head->addWidget(closeButton("updateDialogCloseButton", this), 0, Qt::AlignTop);
    layout->addLayout(head);

    // Ready: the installer is on disk.
    QFrame *ready = statusBox("updateReadyBox", "red");
    auto *readyColumn = new QVBoxLayout(ready);
    readyColumn->setSpacing(palette::spacing::kSmall);
    readyColumn->addWidget(sheetLabel(QStringLiteral("✔  Update Ready to Install"), "statusTitle", "readyTitleLabel"));
    readyColumn->addWidget(sheetLabel(QStringLiteral("New update is downloaded. Restart Tarvello now to apply the "
                                                     "update quietly in 3 seconds."),
        "statusText", "readyTextLabel"));
    // The doubled ampersand shows as a single one; a lone ampersand would mark a keyboard shortcut
    // and vanish from the text.
    auto *install = new QPushButton(QStringLiteral("Restart && Install Update Now"));
    install->setObjectName(QStringLiteral("installUpdateButton"));
    install->setProperty("moreRole", QStringLiteral("danger"));
    install->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter pressed elsewhere
    // in the dialog could trigger one. Turning it off keeps a stray Enter from starting the
    // restart.
    install->setAutoDefault(false);
    connect(install, &QPushButton::clicked, this, [this] { _source.installAndRestart(); });
    readyColumn->addWidget(install);
    // The phase's numeric value is the slot in _boxes. refresh compares the same numbers, so the
    // enum values must stay within 0 to 3, one box to each.
    _boxes[static_cast<int>(UpdatePhase::ready)] = ready;

    // Downloading in the background.
    QFrame *downloading = statusBox("updateDownloadingBox", "blue");
    auto *downloadColumn = new QVBoxLayout(downloading);
    downloadColumn->setSpacing(palette::spacing::kSmall);
    auto *downloadHead = new QHBoxLayout;
    downloadHead->addWidget(
        sheetLabel(QStringLiteral("Downloading Update in Background..."), "statusTitle", "downloadingTitleLabel"), 1);
    // Created empty; refresh writes the text, as it does for the last checked line below.
    _percent = sheetLabel(QString(), "statusTitle", "downloadPercentLabel", false);
    downloadHead->addWidget(_percent);
    downloadColumn->addLayout(downloadHead);
    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("downloadProgressBar"));
    // A thousand steps let the bar move in tenths of a percent, finer than the text beside it
    // needs. refresh scales the progress fraction by the same 1000, so the two must change
    // together.
    _progress->setRange(0, 1000);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(6);
    downloadColumn->addWidget(_progress);
    downloadColumn->addWidget(sheetLabel(
        QStringLiteral("Billing continues normally without any freezing."), "statusText", "downloadingNoteLabel"));
    _boxes[static_cast<int>(UpdatePhase::downloading)] = downloading;

    // A check is running.
    QFrame *checking = statusBox("updateCheckingBox", "grey");
    auto *checkingRow = new QHBoxLayout(checking);
    checkingRow->setSpacing(palette::spacing::kMedium);
    checkingRow->addWidget(new UpdateSpinner(palette::colours(isDark(context)).bodyText, 18));
    checkingRow->addWidget(
        sheetLabel(QStringLiteral("Scanning VPS update server for new releases..."), "statusText", "checkingTextLabel"),
        1);
    _boxes[static_cast<int>(UpdatePhase::checking)] = checking;

    // Nothing newer.
    QFrame *upToDate = statusBox("updateUpToDateBox", "green");
    auto *upToDateColumn = new QVBoxLayout(upToDate);
    upToDateColumn->setSpacing(palette::spacing::kTight);
    upToDateColumn->addWidget(
        sheetLabel(QStringLiteral("✅  Tarvello is up to date"), "statusTitle", "upToDateTitleLabel"));
    _lastChecked = sheetLabel(QString(), "statusText", "lastCheckedLabel");
    upToDateColumn->addWidget(_lastChecked);
    _boxes[static_cast<int>(UpdatePhase::upToDate)] = upToDate;

    // The boxes go in by phase number, not in the order built above. Hidden ones take no room in
    // the layout, so the visible box appears directly under the heading.
    for (QWidget *status : _boxes)
        layout->addWidget(status);

    auto *check = new QPushButton(QStringLiteral("Check for Updates Now"));
    check->setObjectName(QStringLiteral("checkUpdatesButton"));
    check->setProperty("moreRole", QStringLiteral("outline"));
    check->setCursor(Qt::PointingHandCursor);
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this, [this] { _source.checkForUpdates(); });
    layout->addWidget(check);
    layout->addWidget(sheetLabel(QStringLiteral("100% Data Guarantee: Updating replaces software binaries only. Your "
                                                "local database (dodozer.uz), billing history, inventory, and cloud "
                                                "sync are fully preserved and will NEVER be touched."),
        "muted", "dataGuaranteeLabel"));

    setContent(box);
    // The dialog is the receiver, so Qt drops the connection when it is destroyed. The direct
    // refresh that follows fills in the present state, which otherwise would wait for the next
    // signal. It has to come last because it uses the boxes, labels and bar made above.
    connect(&_source, &UpdateStatusSource::changed, this, &UpdateDialog::refresh);
    refresh();
}

// Redraws everything from the source's current snapshot, whichever phase it is in, so signals may
// arrive in any order or be repeated without harm to the display.
void UpdateDialog::refresh()
{
    const UpdateView view = describeUpdate(_source.snapshot());
    // At most one box passes the test; the others are hidden.
    for (int i = 0; i < 4; ++i)
        _boxes[i]->setVisible(i == static_cast<int>(view.phase));
    _percent->setText(QStringLiteral("%1%").arg(view.percent));
    // A progress of 0.4567 becomes 456, as the cast drops the fraction. The clamp keeps values
    // below 0 or above 1 at the ends of the bar: 1.2 gives 1200 and is set as 1000.
    _progress->setValue(std::clamp(static_cast<int>(_source.snapshot().progress * 1000.0), 0, 1000));
    _lastChecked->setText(view.lastCheckedLine);
    // The boxes differ in height, so the dialog is laid out again once the visible one and its
    // texts are settled.
    relayout();
}

void UpdateDialog::changeEvent(QEvent *event)
{
    OverlayDialog::changeEvent(event);
    followTheme(this, event);
}

// Measures the height at the chosen width, then raises it to the panel's minimum so the contents
// are not squeezed. The area still wins over both: a measured height of 300 with a minimum of 340
// gives 340, but only 320 in an area 320 high.
QSize UpdateDialog::contentSize(QSize area) const
{
    const int width = std::min(area.width(), kWidth);
    const int height
        = content()->hasHeightForWidth() ? content()->heightForWidth(width) : content()->sizeHint().height();
    return QSize(width, std::max(height, content()->minimumSizeHint().height())).boundedTo(area);
}

// Asks the question and reports the answer as the dialog's result, accepted or rejected. Nothing
// is signed out here; acting on the result is left to whoever opened the dialog.
SignOutDialog::SignOutDialog(QWidget *context)
    : OverlayDialog(context, palette::dialog_accent::kDeepBarrier)
{
    setObjectName(QStringLiteral("signOutDialog"));
    setWindowTitle(QStringLiteral("Sign Out?"));
    QFrame *box = panel("dialog", isDark(context));
    box->setObjectName(QStringLiteral("signOutDialogPanel"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection);
    layout->setSpacing(palette::spacing::kMedium);
    auto *head = new QHBoxLayout;
    head->setSpacing(palette::spacing::kMedium);
    head->addWidget(sheetLabel(QStringLiteral("⎋"), "dangerIcon", "signOutIconLabel", false));
    head->addWidget(sheetLabel(QStringLiteral("Sign Out?"), "heading", "signOutTitleLabel"), 1);
    layout->addLayout(head);
    layout->addWidget(sheetLabel(QStringLiteral("Are you sure you want to sign out from this device? Your local data "
                                                "remains safe."),
        "muted", "signOutTextLabel"));
    auto *buttons = new QHBoxLayout;
    // The stretch in front pushes both buttons to the right.
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("signOutCancelButton"));
    cancel->setProperty("moreRole", QStringLiteral("outline"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *confirm = new QPushButton(QStringLiteral("Sign Out"));
    confirm->setObjectName(QStringLiteral("signOutConfirmButton"));
    confirm->setProperty("moreRole", QStringLiteral("danger"));
    // With auto-default off on both buttons, Enter pressed elsewhere in the dialog chooses neither
    // of them.
    confirm->setAutoDefault(false);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    setContent(box);
}

void SignOutDialog::changeEvent(QEvent *event)
{
    OverlayDialog::changeEvent(event);
    followTheme(this, event);
}

// The dialog is 420 wide where there is room and as wide as the area where there is not: 800 gives
// 420, 360 gives 360. The height follows from that width, cut to the area.
QSize SignOutDialog::contentSize(QSize area) const
{
    const int width = std::min(area.width(), 420);
    const int height
        = content()->hasHeightForWidth() ? content()->heightForWidth(width) : content()->sizeHint().height();
    return QSize(width, height).boundedTo(area);
}

// Builds the style text in four blocks and a progress bar rule. In each block arg fills the lowest
// numbered markers still left, so the order of the arguments is what ties a colour to its marker;
// a new marker in the middle shifts the later ones.
QString moreStyleSheet(bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };
    // Order counts here: the hub rule comes after the shared row, tile and hub rule and overrides
    // it at equal weight, while the focus rules win through their extra pseudo-state. Rows and
    // tiles carry a transparent 2px border so that the focus ring recolours it without moving the
    // content. A selected row changes only its background, so it can show the ring too.
    QString sheet
        = QStringLiteral("QFrame[moreRole=\"sheet\"] { background: %1; border: 1px solid %2;"
                         " border-top-left-radius: %3px; border-top-right-radius: %3px; }\n"
                         "QFrame[moreRole=\"dialog\"] { background: %1; border: 1px solid %2; border-radius: %3px; }\n"
                         "QFrame[moreRole=\"card\"] { background: %1; border: 1px solid %2; border-radius: %3px; }\n"
                         "QFrame[moreRole=\"handle\"] { background: %4; border: none; border-radius: 2px; }\n"
                         "QFrame[moreRole=\"divider\"] { background: %4; border: none; }\n"
                         "QFrame[moreRole=\"row\"], QFrame[moreRole=\"tile\"], QFrame[moreRole=\"hub\"]"
                         " { background: transparent; border: 2px solid transparent; border-radius: %3px; }\n"
                         "QFrame[moreRole=\"hub\"] { background: %1; border: 1px solid %2; }\n"
                         "QFrame[moreRole=\"row\"]:focus, QFrame[moreRole=\"tile\"]:focus,"
                         " QFrame[moreRole=\"hub\"]:focus { border: 2px solid %5; }\n"
                         "QFrame[moreRole=\"row\"][selected=\"true\"] { background: %6; }\n")
              .arg(css(c.formPanel), css(c.cardBorder))
              .arg(palette::radius::kCard)
              .arg(css(c.hairline), css(c.primary), css(c.accentTint));
    // The radius and padding take markers 1 and 2, then the eight colours fill 3 to 10 as pairs of
    // background and border, in the order red, blue, grey, green.
    sheet += QStringLiteral("QFrame[moreRole=\"status\"] { border-radius: %1px; padding: %2px; }\n"
                            "QFrame[moreRole=\"status\"][tone=\"red\"] { background: %3; border: 1px solid %4; }\n"
                            "QFrame[moreRole=\"status\"][tone=\"blue\"] { background: %5; border: 1px solid %6; }\n"
                            "QFrame[moreRole=\"status\"][tone=\"grey\"] { background: %7; border: 1px solid %8; }\n"
                            "QFrame[moreRole=\"status\"][tone=\"green\"] { background: %9; border: 1px solid %10; }\n")
                 .arg(palette::radius::kCard)
                 .arg(palette::spacing::kMedium)
                 .arg(css(c.errorTint), css(palette::state::kError), css(c.infoTint), css(c.infoBorder),
                     css(c.chipFill), css(c.cardBorder), css(c.successTint), css(palette::state::kSuccess));
    // The plain QLabel rule sets the default, and the role rules override it because an attribute
    // makes a selector more specific. The transparent background lets the tint of a status box or
    // selected row show behind its text.
    sheet += QStringLiteral("QLabel { background: transparent; color: %1; font-size: %2px; }\n"
                            "QLabel[moreRole=\"heading\"] { color: %3; font-size: %4px; font-weight: %5; }\n"
                            "QLabel[moreRole=\"title\"], QLabel[moreRole=\"statusTitle\"]"
                            " { color: %3; font-weight: %5; }\n"
                            "QLabel[moreRole=\"muted\"], QLabel[moreRole=\"statusText\"], QLabel[moreRole=\"mark\"]"
                            " { color: %6; }\n"
                            "QLabel[moreRole=\"markOn\"] { color: %7; }\n"
                            "QLabel[moreRole=\"sheetIcon\"], QLabel[moreRole=\"dangerIcon\"] { font-size: %8px; }\n"
                            "QLabel[moreRole=\"sheetIcon\"] { color: %7; }\n"
                            "QLabel[moreRole=\"dangerIcon\"] { color: %9; }\n")
                 .arg(css(c.mainText))
                 .arg(palette::font::kBody)
                 .arg(css(c.heading))
                 .arg(palette::font::kTitle)
                 .arg(palette::font::kBold)
                 .arg(css(c.bodyText), css(c.primary))
                 .arg(palette::font::kHeadline)
                 .arg(css(palette::state::kError));
    // The danger button's border has the colour of its fill, so focus only recolours it and the
    // size stays the same. The outline button goes from 1px to 2px when focused.
    sheet += QStringLiteral("QPushButton[moreRole=\"danger\"] { background: %1; color: %2; border: 2px solid %1;"
                            " border-radius: %3px; padding: 10px 18px; font-weight: %4; }\n"
                            "QPushButton[moreRole=\"danger\"]:focus { border: 2px solid %5; }\n"
                            "QPushButton[moreRole=\"outline\"] { background: transparent; color: %6;"
                            " border: 1px solid %7; border-radius: %3px; padding: 10px 18px; font-weight: %4; }\n"
                            "QPushButton[moreRole=\"outline\"]:focus { border: 2px solid %6; }\n"
                            "QToolButton[moreRole=\"close\"] { color: %8; border: 2px solid transparent;"
                            " border-radius: %3px; padding: 4px; font-size: %9px; }\n"
                            "QToolButton[moreRole=\"close\"]:focus { border: 2px solid %6; }\n")
                 .arg(css(palette::state::kDeepRed), css(palette::dashboard::kOnAccent))
                 .arg(palette::radius::kSmall)
                 .arg(palette::font::kBold)
                 .arg(css(c.heading), css(c.accentText), css(c.outline), css(c.bodyText))
                 .arg(palette::font::kTitle);
    // The 3px radius is half the bar's fixed height of 6px, which rounds its ends fully. The
    // progress bar rules use no role, so they apply to any progress bar inside the styled widget.
    sheet += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }\n"
                            "QProgressBar::chunk { background: %2; border-radius: 3px; }\n")
                 .arg(css(c.hairline), css(palette::accent::kBlue));
    return sheet;
}

} // namespace tarvello
