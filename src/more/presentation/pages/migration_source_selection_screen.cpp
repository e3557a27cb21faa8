// The Data Migration page: its title bar, the steps in one scrolling column and the sections
// that follow the controller's state.
#include "more/presentation/pages/migration_source_selection_screen.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "more/presentation/pages/migration/migration_source_texts.h"
#include "more/presentation/pages/migration/migration_source_widgets.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace tarvello {

using namespace migration_source;

namespace {

// The label has no parent yet; the layout it is added to gives it one. `role` ends up in the
// dynamic property "migRole", and `objectName` is what findChild or a style sheet can look the
// label up by.
QLabel *pageLabel(const QString &text, const char *role, const char *objectName)
{
    auto *label = new WrapLabel(text);
    label->setProperty("migRole", QLatin1String(role));
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    // These labels also show folder paths and error texts. Plain text keeps Qt from taking a "<"
    // in them for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A button box hides and shows its buttons again when its style changes (a theme switch), and
// hiding the focused button hands the focus to the next one. This keeps the focus where it was.
class KeepFocusThroughStyleChange : public QObject
{
public:
    using QObject::QObject;

protected:
    // Takes over the delivery of a style change: it notes the focused widget, lets the button box
    // handle the event in full and then puts the focus back. Other events, and style changes while
    // the focus is outside the box, pass through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *buttons = qobject_cast<QWidget *>(watched);
        // A QPointer, because handling the event runs other code that could delete the widget; the
        // pointer then turns null and the focus is left alone.
        QPointer<QWidget> focused = QApplication::focusWidget();
        if (event->type() != QEvent::StyleChange || !buttons || !focused || !buttons->isAncestorOf(focused))
            return false;
        // sendEvent runs the event filters again, so the filter has to be off while it resends;
        // otherwise it would call itself without end.
        buttons->removeEventFilter(this);
        QCoreApplication::sendEvent(buttons, event);
        buttons->installEventFilter(this);
        if (focused && focused->isVisible())
            focused->setFocus(Qt::OtherFocusReason);
        // The box has already had the event from the resend above; returning false would deliver
        // it a second time.
        return true;
    }
};

// Takes items from the front until takeAt returns null. The widgets are deleted at once, not at
// the next turn of the event loop, so a caller must first drop the raw pointers it holds to them.
// Widgets inside a nested layout would not be deleted; the slots hold only the section widgets
// that showIn adds.
void emptyLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Adds a rebuilt section and shows it at once (a layout would show it only at the next turn of
// the event loop), so the keyboard can reach it straight away.
void showIn(QVBoxLayout *slot, QWidget *section)
{
    // Adding comes first because it gives the section its parent; show() on a widget without a
    // parent would open it as a window of its own.
    slot->addWidget(section);
    section->show();
}

// The focusable widgets below `layout`, in the order the page shows them.
void collectFocusChain(QLayout *layout, QList<QWidget *> &chain)
{
    // Goes depth first and puts a widget before its own children. Only what sits in a layout is
    // found; spacers are neither layout nor widget and drop out. Hidden and disabled widgets are
    // collected too, so that focusNextPrevChild can find the place of a button that was just
    // disabled; it skips the unusable ones itself.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *inner = item->layout()) {
            collectFocusChain(inner, chain);
        } else if (QWidget *widget = item->widget()) {
            if (widget->focusPolicy() & Qt::TabFocus)
                chain << widget;
            if (widget->layout())
                collectFocusChain(widget->layout(), chain);
        }
    }
}

QString noSourceInfo()
{
    return QStringLiteral("Choose your current software and a drive or folder. Discovery checks only that software’s "
                          "data-file types, peeks at personal-library folder names only to find a vendor-named data "
                          "folder, and never reads personal files, changes source files, or uploads them.");
}

// `label` is the chosen card's label as the state holds it. Like the text above, this tells the
// user what discovery reads, so it has to change together with what the scanner does.
QString sourceInfo(const QString &label)
{
    return QStringLiteral("Selected source: ") + label
        + QStringLiteral(". Discovery uses local file names and limited format signatures only; it does not read "
                         "transaction rows, extract records, or import data.");
}

} // namespace

// The controller is built from the member `_deps`, since the parameter has been moved from by
// then. Members are initialised in the order the class declares them, so `_deps` must stay
// declared before `_controller`. The controller must also exist before buildBody, which connects
// buttons to it.
MigrationSourceSelectionScreen::MigrationSourceSelectionScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _controller(new MigrationSourceSelectionController(_deps.services, _deps.pool, this))
{
    setObjectName(QStringLiteral("migrationSourceSelectionScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("migrationScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area would otherwise be a Tab stop of its own, beside the widgets inside it.
    _scroll->setFocusPolicy(Qt::NoFocus);
    auto *holder = new QWidget;
    holder->setProperty("migRole", QStringLiteral("page"));
    auto *centring = new QHBoxLayout(holder);
    centring->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kSection);
    // With stretches 1, 100 and 1 the column takes nearly all the room until it reaches the
    // maximum width set by fitWidth; the rest is then shared by both sides. With 1400 pixels of
    // room and a limit of 1080, about 160 remain on each side.
    centring->addStretch(1);
    _column = buildBody();
    centring->addWidget(_column, 100);
    centring->addStretch(1);
    _scroll->setWidget(holder);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    _titleBar = buildTitleBar();
    page->addWidget(_titleBar);
    page->addWidget(_scroll, 1);

    connect(
        _controller, &MigrationSourceSelectionController::stateChanged, this, &MigrationSourceSelectionScreen::render);
    connect(_controller, &MigrationSourceSelectionController::progressChanged, this,
        &MigrationSourceSelectionScreen::renderProgress);
    // Settings are optional; without them isDark goes by the application's palette and changeEvent
    // notices a switch.
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, &MigrationSourceSelectionScreen::restyle);
    restyle();
    render();
    fitWidth();
    // Comes last, so that whatever state changes it causes find the widgets built and the signals
    // connected.
    _controller->refreshSavedJobs();
}

MigrationSourceSelectionScreen::~MigrationSourceSelectionScreen() = default;

// Sits above the scroll area, so it stays in place while the column scrolls. fitWidth shows it
// only in a narrow window.
QWidget *MigrationSourceSelectionScreen::buildTitleBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("migrationTitleBar"));
    bar->setProperty("migRole", QStringLiteral("page"));
    auto *backButton = new QPushButton(QStringLiteral("←"));
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setToolTip(QStringLiteral("Back to Settings & More"));
    backButton->setAccessibleName(QStringLiteral("Back to Settings & More"));
    backButton->setProperty("migRole", QStringLiteral("tool"));
    backButton->setAutoDefault(false);
    connect(backButton, &QPushButton::clicked, this, &MigrationSourceSelectionScreen::back);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kSmall);
    row->addWidget(backButton);
    row->addWidget(pageLabel(QStringLiteral("Data Migration"), "title", "pageTitleLabel"), 1);
    return bar;
}

// Builds once what stays for the life of the page and leaves three empty slots for scan results,
// extraction result and saved runs. Texts, visibility and the slots' contents are filled in by
// render, so nothing here reads the controller's state.
QWidget *MigrationSourceSelectionScreen::buildBody()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("migrationColumn"));
    column->setProperty("migRole", QStringLiteral("page"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kLarge);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(palette::spacing::kTight);
    heading->addWidget(pageLabel(QStringLiteral("Migrate Data from Existing Software"), "headline", "headingLabel"));
    heading->addWidget(pageLabel(QStringLiteral("Choose the software, then select a drive to locate its company data."),
        "muted", "subheadingLabel"));
    layout->addLayout(heading);

    _sourceRow = new QBoxLayout(QBoxLayout::LeftToRight);
    _sourceRow->setSpacing(palette::spacing::kMedium);
    for (int i = 0; i < int(kSourceOptions.size()); ++i) {
        auto *sourceCard = new SourceCard(i);
        // The card's label serves as the key of a source: chooseSource receives it, and render
        // compares it with the state's selectedSource to mark the chosen card.
        connect(sourceCard, &TapTarget::activated, _controller,
            [this, sourceCard] { _controller->chooseSource(sourceCard->label()); });
        _sourceRow->addWidget(sourceCard, 1);
        _sourceCards.push_back(sourceCard);
    }
    layout->addLayout(_sourceRow);

    auto *browseStep = new QVBoxLayout;
    browseStep->setSpacing(palette::spacing::kSmall);
    browseStep->addWidget(
        pageLabel(QStringLiteral("2. Choose a drive or folder to scan"), "title", "browseHeadingLabel"));
    browseStep->addWidget(pageLabel(
        QStringLiteral("Choose C:, D:, a USB drive, or a folder. You do not need to know the company-data folder; the "
                       "scanner will search inside the selected location."),
        "muted", "browseTextLabel"));
    _browse = new SpinnerButton(QStringLiteral("Browse drives / folders"));
    _browse->setObjectName(QStringLiteral("browseButton"));
    _browse->setProperty("migRole", QStringLiteral("outlined"));
    _browse->setRestingIcon(glyphIcon(QStringLiteral("📁")));
    connect(_browse, &QPushButton::clicked, _controller, &MigrationSourceSelectionController::browseFolder);
    browseStep->addWidget(_browse, 0, Qt::AlignLeft);
    _browseHint = pageLabel(QStringLiteral("Select a source software above to continue."), "muted", "browseHintLabel");
    browseStep->addWidget(_browseHint);
    layout->addLayout(browseStep);

    _folderSection = new QWidget;
    _folderSection->setObjectName(QStringLiteral("folderSection"));
    _folderSection->setProperty("migRole", QStringLiteral("page"));
    auto *folderColumn = new QVBoxLayout(_folderSection);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    folderColumn->setSpacing(palette::spacing::kSmall);
    auto *folderResult = new QFrame;
    folderResult->setObjectName(QStringLiteral("folderResult"));
    folderResult->setProperty("migRole", QStringLiteral("folderResult"));
    auto *folderRow = new QHBoxLayout(folderResult);
    folderRow->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
    auto *folderGlyph = pageLabel(QStringLiteral("📂"), "icon", "folderIconLabel");
    folderGlyph->setWordWrap(false);
    auto *folderTexts = new QVBoxLayout;
    _folderPath = pageLabel(QString(), "strong", "folderPathLabel");
    _folderPath->setWordWrap(false);
    _folderPath->setMinimumWidth(40);
    // With the Ignored policy the length of the path has no say in the layout: the label gets the
    // width that is left, and the path is cut to fit it. Otherwise a long path would push the
    // column wider.
    _folderPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderTexts->addWidget(_folderPath);
    folderTexts->addWidget(pageLabel(QStringLiteral("Selected scan root. The full recursive scan starts only when you "
                                                    "press the scan button below."),
        "muted", "folderNoteLabel"));
    folderRow->addWidget(folderGlyph, 0, Qt::AlignTop);
    folderRow->addLayout(folderTexts, 1);
    folderColumn->addWidget(folderResult);
    folderColumn->addSpacing(palette::spacing::kSmall);
    folderColumn->addWidget(
        pageLabel(QStringLiteral("3. Scan and locate the company database"), "title", "scanHeadingLabel"));
    folderColumn->addWidget(pageLabel(
        QStringLiteral("The scanner searches the selected scope locally and ranks likely ERP-data folders. In a "
                       "personal library it checks folder names only to locate a vendor-named ERP folder; it does not "
                       "inspect unrelated personal files. It checks selected-software file types and limited "
                       "signatures only; it does not read business rows, upload, or modify source files."),
        "muted", "scanTextLabel"));
    _scan = new SpinnerButton(QStringLiteral("Scan drive for company data"));
    _scan->setObjectName(QStringLiteral("scanButton"));
    _scan->setProperty("migRole", QStringLiteral("filled"));
    _scan->setRestingIcon(glyphIcon(QStringLiteral("🔍")));
    connect(_scan, &QPushButton::clicked, _controller, &MigrationSourceSelectionController::scanSelectedFolder);
    _cancelScan = new QPushButton(QStringLiteral("Cancel scan"));
    _cancelScan->setObjectName(QStringLiteral("cancelScanButton"));
    _cancelScan->setProperty("migRole", QStringLiteral("outlined"));
    connect(_cancelScan, &QPushButton::clicked, _controller, &MigrationSourceSelectionController::cancelScan);
    auto *scanRow = new QHBoxLayout;
    scanRow->setContentsMargins(0, 0, 0, 0);
    scanRow->setSpacing(palette::spacing::kSmall);
    scanRow->addWidget(_scan);
    scanRow->addWidget(_cancelScan);
    scanRow->addStretch(1);
    folderColumn->addLayout(scanRow);
    layout->addWidget(_folderSection);

    // Each slot is a layout of its own, so one section can be emptied and rebuilt without moving
    // or touching its neighbours.
    _scanResultsSlot = new QVBoxLayout;
    _scanResultsSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_scanResultsSlot);
    _extractionSlot = new QVBoxLayout;
    _extractionSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_extractionSlot);
    _savedJobsSlot = new QVBoxLayout;
    _savedJobsSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_savedJobsSlot);

    _error = pageLabel(QString(), "error", "errorLabel");
    // Lets the user select an error message with the mouse and copy it.
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_error);

    auto *infoBox = new QFrame;
    infoBox->setObjectName(QStringLiteral("infoBox"));
    infoBox->setProperty("migRole", QStringLiteral("info"));
    auto *infoRow = new QHBoxLayout(infoBox);
    infoRow->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
    auto *infoGlyph = pageLabel(QStringLiteral("ℹ"), "strong", "infoIconLabel");
    infoGlyph->setWordWrap(false);
    _info = pageLabel(QString(), "muted", "infoLabel");
    infoRow->addWidget(infoGlyph, 0, Qt::AlignTop);
    infoRow->addWidget(_info, 1);
    layout->addWidget(infoBox);
    // Takes up the spare height, so a short page stays at the top instead of being spread out.
    layout->addStretch(1);
    return column;
}

// Runs on each stateChanged. Texts, visibility and enabled states are simply set again; the three
// sections are costly and would lose focus and opened rows, so each is rebuilt only when its
// revision in the state differs from the one it was built from. A change to a section's data
// without a new revision would not show.
void MigrationSourceSelectionScreen::render()
{
    const MigrationSourceSelectionState &state = _controller->state();
    for (SourceCard *sourceCard : _sourceCards) {
        sourceCard->setChosen(state.selectedSource && sourceCard->label() == *state.selectedSource);
        // The scan reads for the source it started with; the cards wait for it.
        sourceCard->setEnabled(!state.isScanning);
    }

    if (state.isBrowsing) {
        _browse->setText(QStringLiteral("Reading folder details…"));
        _browse->setSpinning(true);
    } else {
        _browse->setText(state.selection ? QStringLiteral("Choose another drive / folder")
                                         : QStringLiteral("Browse drives / folders"));
        _browse->setSpinning(false);
    }
    _browse->setEnabled(state.selectedSource && !state.isBrowsing);
    _browseHint->setVisible(!state.selectedSource);

    _folderSection->setVisible(state.selection.has_value());
    if (state.selection) {
        _folderPath->setToolTip(state.selection->path);
        // The label may not have its real width yet, so at least 200 pixels are assumed: a width
        // of 40 gives a path cut to 200, a width of 640 one cut to 640. The tooltip keeps the
        // whole path.
        _folderPath->setText(_folderPath->fontMetrics().elidedText(
            state.selection->path, Qt::ElideMiddle, qMax(_folderPath->width(), 200)));
    }

    bool rebuilt = false;
    // This object ends with render, while the buttons call back much later: a builder has to copy
    // the functions it connects and not keep a reference to `actions`.
    SectionActions actions;
    actions.extract
        = [this](const MigrationLocationCandidate &candidate) { _controller->extractFromCandidate(candidate); };
    actions.reviewExtracted = [this] { _controller->openExtractedReview(); };
    actions.resume = [this](const QVariantMap &run) { _controller->resumeSavedJob(run); };
    actions.review = [this](const QVariantMap &run) { _controller->openSavedJobReview(run); };
    actions.remove = [this](const QVariantMap &run) { confirmDeleteRun(run); };
    if (_scanBuiltFrom != state.scanRevision) {
        _scanBuiltFrom = state.scanRevision;
        rebuilt = true;
        // Cleared before emptyLayout deletes the cards these pointers lead to. buildScanResults
        // appends, so leftovers would also stay in front of the new cards.
        _candidateCards.clear();
        emptyLayout(_scanResultsSlot);
        if (state.scanResult)
            showIn(_scanResultsSlot, buildScanResults(state, actions, _candidateCards));
    }
    // Comes after the scan section, so when both revisions change at once the new cards are the
    // ones told about the run. The run line is looked up each time because it is replaced with the
    // scan results and is absent without them.
    if (_runBuiltFrom != state.runRevision) {
        _runBuiltFrom = state.runRevision;
        // The run line and the cards' run change in place: a page of 30 cards is not built
        // again when its scan is saved.
        if (auto *runLine = _column->findChild<QLabel *>(QStringLiteral("runLineLabel")))
            showRunLine(runLine, state);
        for (CandidateCard *candidateCard : _candidateCards)
            candidateCard->setHasRun(state.jobId.has_value());
    }
    if (_extractionBuiltFrom != state.extractionRevision) {
        _extractionBuiltFrom = state.extractionRevision;
        rebuilt = true;
        emptyLayout(_extractionSlot);
        if (state.extractionResult)
            showIn(_extractionSlot, buildExtractionResult(state, actions));
    }
    if (_savedJobsBuiltFrom != state.savedJobsRevision) {
        _savedJobsBuiltFrom = state.savedJobsRevision;
        rebuilt = true;
        // Same order as for the candidate cards: the pointers go before the buttons they lead to.
        _resumeButtons.clear();
        emptyLayout(_savedJobsSlot);
        if (!state.savedJobs.empty())
            showIn(_savedJobsSlot, buildSavedJobs(state, actions, _resumeButtons));
    }
    // Set at every render and not only after a rebuild, as an extraction can start or end while
    // the list of saved runs stays the same.
    for (QPushButton *resume : _resumeButtons)
        resume->setEnabled(!state.isExtracting);

    _error->setVisible(state.error.has_value());
    _error->setText(state.error.value_or(QString()));
    _info->setText(state.selectedSource ? sourceInfo(*state.selectedSource) : noSourceInfo());
    // Has to follow the rebuilds: it gives freshly built candidate cards their extraction state.
    renderProgress();

    if (rebuilt)
        fitWidth();
}

// Also runs alone on progressChanged, so a growing file count updates the scan buttons and the
// cards without going through the sections. It must therefore not rely on anything render has just
// done.
void MigrationSourceSelectionScreen::renderProgress()
{
    const MigrationSourceSelectionState &state = _controller->state();
    if (state.isScanning) {
        _scan->setText(QStringLiteral("Scanning ")
            + countedText(state.scannedCount, QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral("…"));
        _scan->setSpinning(true);
    } else {
        _scan->setText(QStringLiteral("Scan drive for company data"));
        _scan->setSpinning(false);
    }
    // Only the walk can be cancelled; saving its run takes a moment and is not cut short. The
    // focus moves between the two buttons before one of them is disabled or hidden, so that
    // Space on the scan button can be followed by Space on Cancel.
    const bool cancelShown = state.isScanning && !state.scanResult;
    _cancelScan->setText(state.isCancellingScan ? QStringLiteral("Stopping scan…") : QStringLiteral("Cancel scan"));
    if (cancelShown) {
        // Shown first, because a hidden button cannot take the focus at once.
        _cancelScan->setVisible(true);
        if (_scan->hasFocus())
            _cancelScan->setFocus(Qt::OtherFocusReason);
        _scan->setEnabled(!state.isScanning);
    } else {
        // The mirror image: the scan button is enabled first, because a disabled button cannot
        // take the focus.
        _scan->setEnabled(!state.isScanning);
        if (_cancelScan->hasFocus())
            _scan->setFocus(Qt::OtherFocusReason);
        _cancelScan->setVisible(false);
    }
    for (CandidateCard *candidateCard : _candidateCards)
        candidateCard->showExtraction(state);
}

// Qt calls this for Tab with `next` true and for Shift+Tab with false. The chain is collected
// afresh on each call, so it has no stale pointers to sections deleted since.
bool MigrationSourceSelectionScreen::focusNextPrevChild(bool next)
{
    // Sections are rebuilt as the state changes and their new widgets would join the end of
    // the window's focus chain: Tab follows the order the page shows instead.
    QList<QWidget *> chain;
    if (_titleBar->isVisible())
        collectFocusChain(_titleBar->layout(), chain);
    collectFocusChain(_column->layout(), chain);
    // From the focused widget, also one that was just disabled (Qt then asks for the next
    // one), to the nearest widget that can take the focus.
    // A widget that was just disabled with nothing usable after it hands the focus back up
    // the page rather than to its top.
    QWidget *focus = QApplication::focusWidget();
    const qsizetype at = chain.indexOf(focus);
    // Also covers no focus at all: a null pointer is not in the chain, so `focus` can be used
    // below without a check.
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    const auto moveFocus = [&](bool forward) {
        // With five widgets and the focus at 2, forward tries 3 and 4 and stops at 5; backward
        // tries 1 and 0 and stops at -1. The index must stay a signed type for that last step.
        for (qsizetype to = at + (forward ? 1 : -1); to >= 0 && to < chain.size(); to += forward ? 1 : -1) {
            QWidget *candidate = chain[to];
            if (!candidate->isVisibleTo(this) || !candidate->isEnabled())
                continue;
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Scrolls to widgets in the column; for the back button, which lies outside the scroll
            // area, it does nothing.
            _scroll->ensureWidgetVisible(candidate);
            return true;
        }
        return false;
    };
    // The other direction is tried only from a disabled widget. From an enabled one at the end of
    // the chain Tab goes on to Qt's own handling, so the keyboard is not held inside the page.
    if (moveFocus(next) || (!focus->isEnabled() && moveFocus(!next)))
        return true;
    return QWidget::focusNextPrevChild(next);
}

// Sets the column's width limit, the direction of the source cards, the title bar's visibility and
// the cut of the folder path. It runs after each resize and after a section was rebuilt.
void MigrationSourceSelectionScreen::fitWidth()
{
    // The room beside the page margins and the scroll bar; the viewport may not have its
    // size yet while the page is first shown.
    const int available = width() - 2 * palette::spacing::kLarge - _scroll->verticalScrollBar()->sizeHint().width();
    // At 1179 pixels available the column stops at 900; from 1180 it may grow to 1080, which still
    // leaves 50 on each side.
    const int widest = available >= 1180 ? 1080 : 900;
    _column->setMaximumWidth(widest);
    const int body = qMin(available, widest);
    _sourceRow->setDirection(body >= kNarrowWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Goes by the whole window, while the source cards go by the room of the column; the two can
    // therefore switch at different moments.
    _titleBar->setVisible(window()->width() < kNarrowWidth);
    if (const auto &selection = _controller->state().selection)
        _folderPath->setText(
            _folderPath->fontMetrics().elidedText(selection->path, Qt::ElideMiddle, qMax(_folderPath->width(), 200)));
}

void MigrationSourceSelectionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}

// Each callback may be unset. The page is popped only if canPop says so and pop exists; otherwise
// go leads to "/more", as when there is no page to return to.
void MigrationSourceSelectionScreen::back()
{
    if (_deps.canPop && _deps.canPop() && _deps.pop)
        _deps.pop();
    else if (_deps.go)
        _deps.go(QStringLiteral("/more"));
}

bool MigrationSourceSelectionScreen::isDark() const
{
    if (_deps.settings)
        return _deps.settings->state().isDark();
    // The application's palette: the page's own style sheet colours the widget's palette.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

// A deleted run's staged rows and copies cannot be brought back, so the row's button asks
// first. Cancel is the default, and Enter or Escape keep the run; the deleting button is no
// automatic default, so taking the focus does not make it the one Enter presses: deleting takes
// Space on it or a click.
void MigrationSourceSelectionScreen::confirmDeleteRun(const QVariantMap &run)
{
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteRunConfirmBox"));
    // open() below returns at once, so the box lives on the heap and deletes itself once it is
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Delete run"));
    // The run's title becomes part of the text and is shown literally, even if it contains markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Delete the run \"") + savedRunSpokenTitle(run) + QStringLiteral("\"?"));
    box->setInformativeText(QStringLiteral("Its staged rows and the copies of its files are deleted and cannot be "
                                           "brought back. The source files stay as they are."));
    QPushButton *remove = box->addButton(QStringLiteral("Delete run"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteRunButton"));
    remove->setAutoDefault(false);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteRunButton"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The filter belongs to the box and is deleted with it.
    if (auto *buttons = box->findChild<QDialogButtonBox *>())
        buttons->installEventFilter(new KeepFocusThroughStyleChange(box));
    // `run` is captured by value, since the caller's reference may be gone when the answer comes.
    // With the page as context the connection ends with the page. Any button other than `remove`
    // leaves the run alone.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, run](QAbstractButton *clicked) {
        if (clicked == remove)
            _controller->deleteSavedJob(run);
    });
    box->open();
}

void MigrationSourceSelectionScreen::restyle()
{
    const bool dark = isDark();
    // settings report changes other than the theme too, and a style sheet costs a new styling of
    // the whole page, so an unchanged theme stops here. The first call always goes through.
    if (_styled && dark == _styledDark)
        return;
    // Both fields are set before setStyleSheet, because that call sends a StyleChange to this page
    // and changeEvent calls restyle again; the check above then ends the nested call.
    _styled = true;
    _styledDark = dark;
    setStyleSheet(pageStyleSheet(dark));
}

void MigrationSourceSelectionScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

} // namespace tarvello
