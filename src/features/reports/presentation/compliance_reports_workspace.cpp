// The compliance workspaces: their page, the report cards and the details dialog.
#include "features/reports/presentation/compliance_reports_workspace.h"

#include "core/theme/palette.h"
#include "features/compliance/presentation/compliance_dialog_style.h"
#include "features/compliance/presentation/compliance_setup_dialogs.h"
#include "features/compliance/presentation/doctor_directory_dialog.h"
#include "features/reports/presentation/compliance_register_view.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tarvello {

namespace {

// Used for the icon pixmap in the card's constructor and again for the pending rules of the page's
// style sheet, so the two have to stay on one colour.
constexpr QRgb kPendingGrey = palette::kind::kInactive; // slate: a card of a later phase

// Judges the theme by the application's window colour, on a lightness scale from 0 to 255: 127
// counts as dark, 128 as light. It reads the application palette rather than this widget's own, so
// a style sheet or palette set on the workspace does not sway it.
bool workspaceIsDark()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

// A button text shows "&" itself rather than marking a shortcut.
QString buttonText(QString text)
{
    // The text is taken by value because QString::replace changes the string it is called on; the
    // caller's label keeps its single "&".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Chips laid out left to right, wrapping onto as many lines as they need.
class ComplianceChipFlow final : public QWidget
{
public:
    // Serves both as the space between two chips and as the space between two lines.
    static constexpr int kGap = 8;

    // The chips are plain children with no layout behind them. Until place() runs with apply set
    // they have no useful position, which is why resizeEvent() has to call it.
    explicit ComplianceChipFlow(const QStringList &texts)
    {
        setObjectName(QStringLiteral("reportFieldChips"));
        for (const QString &text : texts) {
            QLabel *chip = compliance_style::label(text, QStringLiteral("chip"));
            chip->setWordWrap(false);
            chip->setParent(this);
            _chips.append(chip);
        }
        // The height depends on how many lines the chips wrap onto, so the policy announces
        // height-for-width. Without it a parent layout would go by the size hint's height and
        // could cut off the last lines in a narrow dialog.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // The height here is a starting figure, measured as if the row were 600 wide; heightForWidth()
    // gives the figure for the real width.
    QSize sizeHint() const override { return QSize(ComplianceReportDetailsDialog::kWidth - 48, place(600, false)); }

protected:
    // The one place where chips are moved. The measuring calls pass false, so a layout may ask for
    // heights as often as it likes without disturbing what is on screen.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place(width(), true);
    }

private:
    // Walks the chips once and returns the height they take at this width, 0 for an empty list.
    // With width 200 and chips 90, 90 and 60 wide and 24 high: the first sits at x 0, the second
    // at 98 and ends at 188, the third would run from 196 to 256 and so wraps to x 0, y 32; the
    // result is 32 + 24 = 56.
    int place(int width, bool apply) const
    {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QLabel *chip : _chips) {
            const QSize size = chip->sizeHint();
            // The test for x > 0 keeps a chip that is wider than the whole row on the line it
            // starts; otherwise it would leave an empty line above itself.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + kGap;
                line = 0;
            }
            // A chip wider than the row is cut to the row's width here, while its height is kept.
            if (apply)
                chip->setGeometry(QRect(QPoint(x, y), size.boundedTo(QSize(width, size.height()))));
            x += size.width() + kGap;
            // The tallest chip so far sets the line's height, so chips of different heights do not
            // overlap the line below.
            line = std::max(line, size.height());
        }
        return y + line;
    }

    // In display order. The widget owns the labels as their Qt parent; the list merely refers to
    // them.
    QList<QLabel *> _chips;
};

} // namespace

// ---- the card ----

ComplianceReportCard::ComplianceReportCard(const ComplianceReportDefinition &definition, QRgb accent, QWidget *parent)
    : QFrame(parent)
    , _definition(definition)
{
    setObjectName(definition.id + QStringLiteral("ReportCard"));
    // The "role" and "pending" properties are what the selectors in dress() match. Changing a name
    // or value here without changing the style sheet leaves the card undressed, and a property
    // changed after the sheet was applied would need the style polished again.
    setProperty("role", QStringLiteral("reportCard"));
    setProperty("pending", definition.pending);
    // Takes focus by Tab and by click; the Enter and Space handling and the workspace's arrow keys
    // both depend on the card being able to hold focus.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(definition.title);
    setAccessibleDescription(definition.subtitle);
    // A pending card drops the workspace's accent. The choice is made once, when the icon is
    // drawn, since the pixmap is not redrawn later.
    const QRgb colour = definition.pending ? kPendingGrey : accent;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kMedium);
    column->setSpacing(palette::spacing::kSmall);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setProperty("role", QStringLiteral("cardIcon"));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(glyphIcon(definition.icon, QColor::fromRgba(colour), 20).pixmap(20, 20));
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addStretch(1);
    // badgeText() reads _definition, which the initialiser list has already set by this point.
    auto *badge = new QLabel(badgeText());
    badge->setObjectName(QStringLiteral("cardBadgeLabel"));
    badge->setProperty("role", QStringLiteral("cardBadge"));
    top->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *title = new QLabel(definition.title);
    title->setObjectName(QStringLiteral("cardTitleLabel"));
    title->setProperty("role", QStringLiteral("cardTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto *subtitle = new QLabel(definition.subtitle);
    subtitle->setObjectName(QStringLiteral("cardSubtitleLabel"));
    subtitle->setProperty("role", QStringLiteral("cardSubtitle"));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    // Cards in one grid row share a height, so the stretch takes up the slack of a short subtitle
    // and keeps the closing line at the bottom of the card.
    column->addStretch(1);
    auto *more = new QLabel(QStringLiteral("View report details →"));
    more->setProperty("role", QStringLiteral("cardMore"));
    column->addWidget(more);
}

QString ComplianceReportCard::badgeText() const
{
    return _definition.pending ? QStringLiteral("Separate phase") : QStringLiteral("Working records");
}

// Gives the keyboard the same result as a click. The arrow keys normally do not get this far: the
// workspace's event filter sees them first and consumes them to move the focus.
void ComplianceReportCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        Q_EMIT activated();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Fires on release, not on press. Qt keeps sending mouse events to the widget that was pressed, so
// a release can arrive with the pointer outside the card; the rect test turns dragging off the
// card into a cancel.
void ComplianceReportCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
}

// ---- the details dialog ----

ComplianceReportDetailsDialog::ComplianceReportDetailsDialog(
    QWidget *context, const ComplianceReportDefinition &definition, QRgb accent)
    : OverlayDialog(context)
    , _definition(definition)
{
    // Builds the dialog from top to bottom: heading, a scrolling body and a row of buttons. The
    // optional parts depend on the definition: the formats need a report that is not pending, the
    // link button a label for its source link, and the main button a non-empty action label.
    setObjectName(QStringLiteral("complianceReportDetailsDialog"));
    setWindowTitle(definition.title);
    const bool dark = isDark(context);
    const palette::Colours &c = palette::colours(dark);
    QFrame *card = compliance_style::card(QStringLiteral("complianceDetailsCard"), dark);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge + 4, palette::spacing::kSection, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);

    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("detailsIconLabel"));
    icon->setPixmap(glyphIcon(definition.icon, QColor::fromRgba(accent), 24).pixmap(24, 24));
    heading->addWidget(icon, 0, Qt::AlignVCenter);
    heading->addWidget(
        compliance_style::label(definition.title, QStringLiteral("title"), QStringLiteral("detailsTitleLabel")), 1);
    layout->addLayout(heading);

    // The body goes into the scroll area while the heading and the buttons stay outside it, so
    // they remain in view when contentSize() has to cap the height.
    auto *body = new QWidget;
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(palette::spacing::kSmall);
    lines->addWidget(
        compliance_style::label(definition.subtitle, QStringLiteral("muted"), QStringLiteral("detailsSubtitleLabel")));
    lines->addSpacing(palette::spacing::kTight);
    lines->addWidget(compliance_style::label(QStringLiteral("Source details"), QStringLiteral("caption")));
    lines->addWidget(compliance_style::label(definition.source, QString(), QStringLiteral("detailsSourceLabel")));
    lines->addSpacing(palette::spacing::kTight);
    lines->addWidget(compliance_style::label(QStringLiteral("Report fields"), QStringLiteral("caption")));
    lines->addWidget(new ComplianceChipFlow(definition.fields));
    if (!definition.pending) {
        lines->addSpacing(palette::spacing::kTight);
        lines->addWidget(compliance_style::label(
            QStringLiteral("Download formats"), QStringLiteral("caption"), QStringLiteral("detailsFormatsCaption")));
        lines->addWidget(compliance_style::label(
            complianceFormatsLine(definition), QStringLiteral("muted"), QStringLiteral("detailsFormatsLabel")));
    }
    lines->addSpacing(palette::spacing::kTight);
    QLabel *note
        = compliance_style::label(complianceDetailsNote(definition), QString(), QStringLiteral("detailsNoteLabel"));
    // The first arg call fills %1 and %2 with the two colours, and the second puts the number into
    // %3; the order of the calls has to follow the order of the places.
    note->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 10px; }")
                            .arg(palette::css(c.warningTint), palette::css(c.warningText))
                            .arg(palette::radius::kSmall));
    lines->addWidget(note);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailsScrollArea"));
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area out of the Tab order, so Tab goes from button to button.
    scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll, 1);

    // The card's own focus ring, as its other buttons show it.
    const QString focusRing = palette::css(palette::dialog_accent::kTeal);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kSmall);
    buttons->addStretch(1);
    QPushButton *close = compliance_style::button(
        QStringLiteral("Close"), QStringLiteral("plain"), QStringLiteral("closeDetailsButton"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { closeWith(ComplianceDetailsOutcome::dismissed); });
    // Remembers which button gets the initial focus. Later buttons overwrite it, so the main
    // action wins over the link and the link over Close; with auto-default on, Enter then triggers
    // the strongest action the report offers.
    QPushButton *first = close;
    // No label means there is nowhere to go for this report, and the button is left out rather
    // than disabled.
    if (const std::optional<QString> link = sourceLinkLabel(definition.sourceLink)) {
        QPushButton *linkButton
            = compliance_style::button(buttonText(*link), QStringLiteral("plain"), QStringLiteral("sourceLinkButton"));
        linkButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; }"
                                                 "QPushButton:focus { border: 2px solid %3; }")
                                      .arg(palette::css(accent), tinted(accent, 0.5), focusRing));
        buttons->addWidget(linkButton);
        connect(linkButton, &QPushButton::clicked, this, [this] { closeWith(ComplianceDetailsOutcome::followLink); });
        first = linkButton;
    }
    const QString action = complianceCardActionLabel(definition);
    if (!action.isEmpty()) {
        QPushButton *primary = compliance_style::button(
            buttonText(action), QStringLiteral("primary"), QStringLiteral("detailsActionButton"));
        primary->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; }"
                                              "QPushButton:focus { border: 2px solid %2; }")
                                   .arg(palette::css(accent), focusRing));
        buttons->addWidget(primary);
        connect(primary, &QPushButton::clicked, this, [this] { closeWith(ComplianceDetailsOutcome::mainAction); });
        first = primary;
    }
    layout->addLayout(buttons);
    // Enter presses the focused button.
    for (QPushButton *button : card->findChildren<QPushButton *>())
        button->setAutoDefault(true);
    // The card is handed over when it is complete, and the focus request comes after that, so it
    // is made for a button that already belongs to the dialog's content.
    setContent(card);
    first->setFocus(Qt::OtherFocusReason);
}

ComplianceReportDetailsDialog::~ComplianceReportDetailsDialog() = default;

// Leaves 32 pixels of the area free in both directions. The height is the larger of the layout's
// height at the chosen width and the size hint, which also covers a layout that reports no such
// height. In an area 600 high a content of 700 is cut to 568, and the body scrolls.
QSize ComplianceReportDetailsDialog::contentSize(QSize area) const
{
    const int width = std::min(area.width() - 32, kWidth);
    const int wanted = content()->layout() ? content()->layout()->totalHeightForWidth(width) : 0;
    return QSize(width, std::min(std::max(wanted, content()->sizeHint().height()), area.height() - 32));
}

// The outcome has to be stored before accept() or reject(), because these emit finished() on the
// way and the handler in openDetails() reads outcome() there. Swapping the two steps would give
// the handler the previous value.
void ComplianceReportDetailsDialog::closeWith(ComplianceDetailsOutcome outcome)
{
    _outcome = outcome;
    if (outcome == ComplianceDetailsOutcome::dismissed)
        reject();
    else
        accept();
}

// ---- the workspace ----

ComplianceReportsWorkspace::Deps ComplianceReportsWorkspace::Deps::production()
{
    // Fills in the four functions that open dialogs. goLocation and pushLocation are not set here;
    // whoever creates the workspace supplies them, and followLink() skips a navigation function
    // that is empty.
    Deps deps;
    deps.openRegisterViewer = [](QWidget *context, const ComplianceRegisterRequest &request) {
        // The returned future, which finishes when the register closes, is dropped on purpose of
        // the signature: the workspace does not wait for the register and does not reload after
        // it.
        ComplianceRegisterViewModal::show(context, request);
    };
    deps.openDoctorDirectory = [](QWidget *context) { DoctorDirectoryDialog::show(context); };
    deps.openLicenceProfile
        = [](QWidget *context, bool gstOnly) { PharmacyLicenceSetupDialog::show(context, gstOnly); };
    deps.openEntitySetup
        = [](QWidget *context, bool supplierMode) { ComplianceEntitySetupDialog::show(context, supplierMode); };
    return deps;
}

ComplianceReportsWorkspace::ComplianceReportsWorkspace(ComplianceWorkspace workspace, const QString &periodLabel,
    std::function<void(bool)> onOpenRegister, Deps deps, QWidget *parent)
    : QWidget(parent)
    , _workspace(workspace)
    , _periodLabel(periodLabel)
    , _onOpenRegister(std::move(onOpenRegister))
    , _deps(std::move(deps))
    , _dark(workspaceIsDark())
{
    // The three calls below depend on their order: dress() styles the page that buildPage() makes,
    // and reflow() places the cards that it creates. The first reflow is forced because the grid
    // is still empty, even if the computed columns and margin happen to equal the initial ones.
    setObjectName(workspace == ComplianceWorkspace::gst ? QStringLiteral("gst-tax-workspace")
                                                        : QStringLiteral("pharmacy-inspection-workspace"));
    buildPage();
    dress();
    reflow(true);
}

ComplianceReportsWorkspace::~ComplianceReportsWorkspace() = default;

// The one source of the workspace's colour: icons, style sheet, details dialog and the register's
// request all take it from here. It does not depend on the dark theme, so the icons need no
// redrawing when the theme changes.
QRgb ComplianceReportsWorkspace::accent() const
{
    return _workspace == ComplianceWorkspace::pharmacy ? palette::accent::kViolet : palette::accent::kTeal;
}

void ComplianceReportsWorkspace::buildPage()
{
    const bool pharmacy = _workspace == ComplianceWorkspace::pharmacy;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("workspaceScrollArea"));
    // The page follows the viewport's width, and reflow() chooses the columns from that same
    // width, so a sideways scroll bar is not needed.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFocusPolicy(Qt::NoFocus);
    // The viewport is watched instead of this widget because its width excludes the vertical
    // scroll bar. When the bar appears or goes, the viewport resizes while the workspace does not.
    _scroll->viewport()->installEventFilter(this);
    outer->addWidget(_scroll);

    _page = new QWidget;
    _page->setObjectName(QStringLiteral("workspacePage"));
    auto *column = new QVBoxLayout(_page);
    column->setSpacing(ComplianceGridLayout::kGap);

    auto *header = new QHBoxLayout;
    header->setSpacing(palette::spacing::kMedium);
    _badge = new QLabel;
    _badge->setObjectName(QStringLiteral("workspaceBadgeLabel"));
    _badge->setFixedSize(48, 48);
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setPixmap(glyphIcon(pharmacy ? QStringLiteral("⚕") : QStringLiteral("🏛"), QColor::fromRgba(accent()), 24)
                          .pixmap(24, 24));
    header->addWidget(_badge, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(pharmacy ? QStringLiteral("Pharmacy Inspection") : QStringLiteral("GST & Tax"));
    title->setObjectName(QStringLiteral("workspaceTitleLabel"));
    title->setTextFormat(Qt::PlainText);
    titles->addWidget(title);
    auto *tagline = new QLabel(pharmacy ? QStringLiteral("Purchase, prescription aur inspection records")
                                        : QStringLiteral("Sales, inward tax aur return-preparation workspace"));
    tagline->setObjectName(QStringLiteral("workspaceTaglineLabel"));
    tagline->setWordWrap(true);
    titles->addWidget(tagline);
    header->addLayout(titles, 1);
    _periodChip = new QLabel;
    _periodChip->setObjectName(QStringLiteral("workspacePeriodChipLabel"));
    header->addWidget(_periodChip, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // Passes the field to the method that assigns it. The self-assignment changes nothing; the
    // call is here to fill in the chip, which therefore has to exist already.
    setPeriodLabel(_periodLabel);

    _info = new QFrame;
    _info->setObjectName(QStringLiteral("workspaceInfoFrame"));
    auto *info = new QHBoxLayout(_info);
    info->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    info->setSpacing(palette::spacing::kMedium);
    auto *infoIcon = new QLabel;
    infoIcon->setPixmap(glyphIcon(QStringLiteral("ⓘ"), QColor::fromRgba(accent()), 18).pixmap(18, 18));
    info->addWidget(infoIcon, 0, Qt::AlignTop);
    auto *infoText = new QLabel(pharmacy
            ? QStringLiteral("Apni shop ke inward, prescription aur H1 records dekhein. Licence aur medicine "
                             "classification setup complete karein; missing historical details review ke saath "
                             "dikhenge.")
            : QStringLiteral("Saved sales, purchase tax aur statement matching ke working reports. GSTN filing ke liye "
                             "CA review aur accepted portal format alag se required hain."));
    infoText->setObjectName(QStringLiteral("workspaceInfoLabel"));
    infoText->setWordWrap(true);
    info->addWidget(infoText, 1);
    column->addWidget(_info);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("workspaceSearchLineEdit"));
    _search->setPlaceholderText(
        pharmacy ? QStringLiteral("Search pharmacy reports...") : QStringLiteral("Search GST reports..."));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(40);
    // Lets eventFilter() see the Down key before the line edit does, to lead from the search into
    // the cards.
    _search->installEventFilter(this);
    connect(_search, &QLineEdit::textChanged, this, &ComplianceReportsWorkspace::applySearch);
    column->addWidget(_search);

    _noMatch = new QLabel(QStringLiteral("No matching report. Try another search."));
    _noMatch->setObjectName(QStringLiteral("noMatchingReportLabel"));
    _noMatch->setAlignment(Qt::AlignCenter);
    // Hidden explicitly, or it would appear together with the page before anything has been
    // searched.
    _noMatch->hide();
    column->addWidget(_noMatch);

    _cardHost = new QWidget;
    _cardHost->setObjectName(QStringLiteral("workspaceCardGrid"));
    _cardGrid = new QGridLayout(_cardHost);
    _cardGrid->setContentsMargins(0, 0, 0, 0);
    _cardGrid->setSpacing(ComplianceGridLayout::kGap);
    // One card per catalogue entry is created here and kept for the workspace's life; a search
    // hides cards but does not delete them. They are made as children of _cardHost and are not yet
    // in the grid, which reflow() fills. Their order in _cards is the order on screen and for the
    // arrow keys.
    for (const ComplianceReportDefinition &definition : complianceCatalogue(_workspace)) {
        auto *card = new ComplianceReportCard(definition, accent(), _cardHost);
        card->installEventFilter(this);
        connect(card, &ComplianceReportCard::activated, this, [this, card] { openDetails(card->definition()); });
        _cards.append(card);
    }
    column->addWidget(_cardHost);

    _closing = new QLabel(pharmacy
            ? QStringLiteral(
                "Batch & Stock Movement separate phase mein rahega. Existing purchases, sales aur Expiry & "
                "Return ke source links report details se khol sakte hain.")
            : QStringLiteral("JSON GST portal workflows mein use hota hai. Portal-ready download se pehle exact form, "
                             "period aur GSTN format validation zaroori hai."));
    _closing->setObjectName(QStringLiteral("workspaceClosingNoteLabel"));
    _closing->setWordWrap(true);
    column->addWidget(_closing);
    column->addStretch(1);
    _scroll->setWidget(_page);
}

// Writes the whole style sheet anew for the current _dark value; it runs once from the constructor
// and again when the theme flips. The selectors reach the widgets by the object names and
// properties set in buildPage() and in the card, so these names belong together.
void ComplianceReportsWorkspace::dress()
{
    const palette::Colours &c = palette::colours(_dark);
    const QRgb colour = accent();
    const QString focus = palette::css(_dark ? palette::reports::kAccentOnDark : palette::brand::kAccentDeep);
    // Each arg call fills the lowest numbers still open, so the values below must stay in the
    // order %1 to %20. Text and numbers go in separate calls: the first fills %1 and %2, the next
    // two %3 and %4, and so on. A place added in the middle means renumbering the rest and
    // inserting its value at the same position.
    _page->setStyleSheet(
        QStringLiteral("QWidget#workspacePage { background: transparent; }"
                       "QLabel { background: transparent; color: %1; }"
                       "QLabel#workspaceBadgeLabel { background: %2; border-radius: 24px; }"
                       "QLabel#workspaceTitleLabel { font-size: %3px; font-weight: %4; }"
                       "QLabel#workspaceTaglineLabel, QLabel#noMatchingReportLabel { color: %5; }"
                       "QLabel#workspaceClosingNoteLabel { color: %5; font-size: 11px; }"
                       "QLabel#workspacePeriodChipLabel { background: %6; border: 1px solid %7; border-radius: 14px;"
                       " padding: 4px 12px; font-weight: %4; }"
                       "QFrame#workspaceInfoFrame { background: %2; border: 1px solid %8; border-radius: %9px; }"
                       "QLineEdit#workspaceSearchLineEdit { background: %10; color: %11; border: 1px solid %12;"
                       " border-radius: %9px; padding: 0 12px; }"
                       "QLineEdit#workspaceSearchLineEdit:focus { border: 2px solid %13; }"
                       "QFrame[role=\"reportCard\"] { background: %14; border: 1px solid %15; border-radius: %9px; }"
                       "QFrame[role=\"reportCard\"]:focus { border: 2px solid %13; }"
                       "QLabel[role=\"cardIcon\"] { background: %2; border-radius: 10px; }"
                       "QFrame[pending=\"true\"] QLabel[role=\"cardIcon\"] { background: %16; }"
                       "QLabel[role=\"cardTitle\"] { font-size: 15px; font-weight: %4; }"
                       "QLabel[role=\"cardSubtitle\"] { color: %5; font-size: 12px; }"
                       "QLabel[role=\"cardMore\"] { color: %17; font-size: 12px; font-weight: %4; }"
                       "QFrame[pending=\"true\"] QLabel[role=\"cardMore\"] { color: %18; }"
                       "QLabel[role=\"cardBadge\"] { background: %19; color: %20; border-radius: 9px; padding: 2px 8px;"
                       " font-size: 11px; font-weight: %4; }"
                       "QFrame[pending=\"true\"] QLabel[role=\"cardBadge\"] { background: %16; color: %18; }")
            .arg(palette::css(c.mainText), tinted(colour, 0.12))
            .arg(palette::font::kTitle)
            .arg(palette::font::kBold)
            .arg(palette::css(c.secondaryText), palette::css(c.chipFill), palette::css(c.cardBorder),
                tinted(colour, 0.35))
            .arg(palette::radius::kCard)
            .arg(palette::css(c.inputFill), palette::css(c.inputText), palette::css(c.inputBorder), focus,
                palette::css(c.menuBackground), palette::css(c.cardBorder), tinted(kPendingGrey, 0.14),
                palette::css(colour), palette::css(kPendingGrey))
            .arg(palette::css(c.successTint), palette::css(c.successText)));
}

// Besides changing the chip, this sets the label that runMainAction() puts into the next register
// request. It needs _periodChip, so it cannot be called before buildPage() has made it.
void ComplianceReportsWorkspace::setPeriodLabel(const QString &label)
{
    _periodLabel = label;
    _periodChip->setText(QStringLiteral("📅 ") + label);
}

QString ComplianceReportsWorkspace::searchText() const
{
    return _search->text();
}

// Asks isHidden() and not isVisible(): before the workspace is first shown no card is visible, and
// the reflow in the constructor would lay out an empty grid. isHidden() is true just for cards
// hidden in their own right, here by the search.
QList<ComplianceReportCard *> ComplianceReportsWorkspace::shownCards() const
{
    QList<ComplianceReportCard *> shown;
    for (ComplianceReportCard *card : _cards)
        if (!card->isHidden())
            shown.append(card);
    return shown;
}

QStringList ComplianceReportsWorkspace::shownTitles() const
{
    QStringList titles;
    for (const ComplianceReportCard *card : shownCards())
        titles << card->definition().title;
    return titles;
}

// Tells what reflow() decided from the width, even while the workspace itself is not on screen.
bool ComplianceReportsWorkspace::isPeriodChipShown() const
{
    return !_periodChip->isHidden();
}

// Hides the cards that do not match, then closes the gaps by laying out the rest again.
void ComplianceReportsWorkspace::applySearch()
{
    const auto matches = filterComplianceReports(complianceCatalogue(_workspace), _search->text());
    // The match is by address, not by id. It holds as long as definition() returns the catalogue's
    // own object and the catalogue hands out the same objects on repeated calls; a card holding a
    // copy would match nothing.
    for (ComplianceReportCard *card : _cards)
        card->setHidden(std::find(matches.begin(), matches.end(), &card->definition()) == matches.end());
    _noMatch->setVisible(matches.empty());
    // Forced, because the set of cards has changed while the columns and margin have not, and the
    // early return would otherwise leave the old places.
    reflow(true);
}

// Fits the page to the viewport's width and puts the shown cards into the grid row by row. Without
// force it rebuilds the grid just when the columns or the margin change, so dragging the window's
// edge does not lay out the cards at each pixel.
void ComplianceReportsWorkspace::reflow(bool force)
{
    // The viewport's filter is installed before the grid is made, so this guards against a resize
    // that arrives in between.
    if (!_cardGrid)
        return;
    const int width = _scroll->viewport()->width();
    const ComplianceGridLayout grid = complianceGridLayout(width);
    // Set before the early return because the chip has a width limit of its own, which can be
    // crossed while the columns and the margin stay the same.
    _periodChip->setVisible(width >= ComplianceGridLayout::kChipMinWidth);
    if (!force && grid.columns == _grid.columns && grid.margin == _grid.margin)
        return;
    _grid = grid;
    _page->layout()->setContentsMargins(grid.margin, grid.margin, grid.margin, grid.margin);
    // takeAt() hands over the layout item, which has to be deleted here. The card in it belongs to
    // _cardHost and survives, ready to be placed again.
    while (_cardGrid->count() > 0)
        delete _cardGrid->takeAt(0);
    const QList<ComplianceReportCard *> shown = shownCards();
    // With two columns the card at index 3 goes to row 1, column 1. The column count must be at
    // least 1, as it is the divisor here and in moveFocus().
    for (int i = 0; i < int(shown.size()); ++i)
        _cardGrid->addWidget(shown[i], i / grid.columns, i % grid.columns);
    // A grid layout remembers a column's stretch after its items are gone. Going from three
    // columns to one, columns 1 and 2 must be set back to 0, or they would keep their share of the
    // width while empty. The loop's limit assumes no more than three columns.
    for (int column = 0; column < 3; ++column) {
        _cardGrid->setColumnStretch(column, column < grid.columns ? 1 : 0);
        _cardGrid->setColumnMinimumWidth(column, 0);
    }
}

// Handles three kinds of watched objects: the viewport's resize, Down in the search, and focus and
// arrow keys on the cards. True consumes the event; what is not consumed goes on to its widget.
bool ComplianceReportsWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize) {
        reflow();
        // Not consumed, so the scroll area still gets the resize and can fit the page.
        return false;
    }
    if (watched == _search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        const QList<ComplianceReportCard *> shown = shownCards();
        // With no card shown, Down falls through to the line edit and the focus stays in the
        // search.
        if (!shown.isEmpty()) {
            shown.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    auto *card = qobject_cast<ComplianceReportCard *>(watched);
    // Follows the focus whether it came by Tab, arrow key or click, keeping the page margin free
    // above and below the card. The event itself goes on to the card, which needs it to draw its
    // focus border.
    if (card && event->type() == QEvent::FocusIn)
        _scroll->ensureWidgetVisible(card, 0, _grid.margin);
    if (card && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
            && moveFocus(card, key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Moves by index among the shown cards, so hidden ones are skipped. With five cards in three
// columns: Right from 2 goes on to 3 in the next row, Down from 1 lands on 4, and Up from 1 gives
// -2 and returns to the search. It returns false just when the card is not among those shown.
bool ComplianceReportsWorkspace::moveFocus(ComplianceReportCard *from, int key)
{
    const QList<ComplianceReportCard *> shown = shownCards();
    const int at = int(shown.indexOf(from));
    if (at < 0)
        return false;
    int to = at;
    switch (key) {
    case Qt::Key_Left:
        to = at - 1;
        break;
    case Qt::Key_Right:
        to = at + 1;
        break;
    case Qt::Key_Up:
        to = at - _grid.columns;
        break;
    default:
        to = at + _grid.columns;
        break;
    }
    if (key == Qt::Key_Up && to < 0) {
        // Up from the first row goes back to the search.
        _search->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    // A short last row: Down from above it lands on its last card.
    if (key == Qt::Key_Down && to >= int(shown.size()) && at / _grid.columns < (int(shown.size()) - 1) / _grid.columns)
        to = int(shown.size()) - 1;
    // Reached by Left on the first card, Right on the last, and Down in the last row. With five
    // cards in three columns, Down from 3 gives 6; row 1 is already the last row, so the focus
    // does not move.
    if (to < 0 || to >= int(shown.size()))
        return true; // at the edge: stay, and keep the page from scrolling away
    shown[to]->setFocus(Qt::TabFocusReason);
    return true;
}

// One theme change can bring both event types, and a palette can change without the theme turning.
// Comparing with _dark reduces this to one new style sheet per real flip; the test of _page covers
// events that come before the page exists.
void ComplianceReportsWorkspace::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange)
        return;
    const bool dark = workspaceIsDark();
    if (dark == _dark || !_page)
        return;
    _dark = dark;
    dress();
}

// Opens the card's details and acts on the button chosen there. The doctor directory has no
// details step: its card opens the directory directly, and nothing opens when that function is not
// set.
void ComplianceReportsWorkspace::openDetails(const ComplianceReportDefinition &definition)
{
    if (definition.id == QLatin1String("pharmacy-doctors")) {
        if (_deps.openDoctorDirectory)
            _deps.openDoctorDirectory(this);
        return;
    }
    auto *dialog = new ComplianceReportDetailsDialog(this, definition, accent());
    // The workspace may be destroyed while the dialog is open. The handler is therefore tied to
    // the dialog, so that it still runs and disposes of it, and looks at the workspace through a
    // pointer that turns null.
    const QPointer<ComplianceReportsWorkspace> self = this;
    connect(dialog, &QDialog::finished, dialog, [self, dialog](int) {
        const ComplianceDetailsOutcome outcome = dialog->outcome();
        const ComplianceReportDefinition &chosen = dialog->definition();
        // Deletion waits for the event loop, so chosen, which may refer into the dialog, stays
        // usable for the rest of the handler. It stands before the check of self so that the
        // dialog is also released when the workspace is gone.
        dialog->deleteLater();
        if (!self)
            return;
        // Following a link changes the page, so it is done just while the workspace is still on
        // screen; otherwise it would pull the user away from the page they have moved to. The main
        // action has no such condition.
        if (outcome == ComplianceDetailsOutcome::followLink && self->isVisible())
            self->followLink(chosen.sourceLink);
        else if (outcome == ComplianceDetailsOutcome::mainAction)
            self->runMainAction(chosen);
    });
    dialog->present();
}

// Turns the chosen report into a call of one of the injected functions. A function that is not set
// makes the action do nothing, which lets a caller leave out the dialogs it does not need.
void ComplianceReportsWorkspace::runMainAction(const ComplianceReportDefinition &definition)
{
    switch (complianceCardAction(definition)) {
    case ComplianceCardAction::openRegister:
        if (_deps.openRegisterViewer) {
            // service and initialRange stay unset, so the register makes its own service and takes
            // its bounds from the period label.
            ComplianceRegisterRequest request;
            request.color = QColor::fromRgba(accent());
            request.icon = definition.icon;
            request.periodLabel = _periodLabel;
            request.description = definition.subtitle;
            request.reportId = definition.id;
            request.title = definition.title;
            _deps.openRegisterViewer(this, request);
        }
        break;
    case ComplianceCardAction::licenceProfile:
        // One dialog serves two kinds of report: the id decides the gstOnly flag, which is true
        // for "gst-business-profile" and false for the others. Renaming that id in the catalogue
        // would silently open the other form.
        if (_deps.openLicenceProfile)
            _deps.openLicenceProfile(this, definition.id == QLatin1String("gst-business-profile"));
        break;
    case ComplianceCardAction::entitySetup:
        // The same pattern: supplierMode is true for "pharmacy-supplier-licences" alone.
        if (_deps.openEntitySetup)
            _deps.openEntitySetup(this, definition.id == QLatin1String("pharmacy-supplier-licences"));
        break;
    case ComplianceCardAction::none:
        break;
    }
}

// Leads to the place where the report's source records are kept. Sales and purchases share one
// callback, with true meaning purchases; suppliers and expiry use two different navigation
// functions, so setting one of them does not make the other link work.
void ComplianceReportsWorkspace::followLink(ReportSourceLink link)
{
    switch (link) {
    case ReportSourceLink::sales:
    case ReportSourceLink::purchases:
        if (_onOpenRegister)
            _onOpenRegister(link == ReportSourceLink::purchases);
        break;
    case ReportSourceLink::suppliers:
        if (_deps.goLocation)
            _deps.goLocation(QStringLiteral("/finance/contacts?tab=vendors"));
        break;
    case ReportSourceLink::expiry:
        if (_deps.pushLocation)
            _deps.pushLocation(QStringLiteral("/items/expiry"));
        break;
    case ReportSourceLink::none:
        break;
    }
}

} // namespace tarvello
