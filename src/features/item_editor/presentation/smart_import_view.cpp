// The smart import body of the item dialog.
#include "features/item_editor/presentation/smart_import_view.h"

#include "core/presentation/widgets/tap_target.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "features/item_editor/domain/smart_import.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/item_editor/presentation/extracted_item_delegate.h"
#include "features/item_editor/presentation/smart_import_flow.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Returns a label without a parent. Each caller adds it to a layout, and it is the layout that
// gives it a parent and so an owner. A label that is made here and never added to a layout would
// leak.
QLabel *styledLabel(const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

// A label that cuts its text with an ellipsis to the width it gets.
class ElidedText final : public QLabel
{
public:
    // The constructor stores the text without showing it: the label stays blank until its first
    // resize event, when the width is known. The tooltip and accessible name carry the full text,
    // so nothing is lost to the reader when the visible text is cut.
    explicit ElidedText(QString text)
        : _full(std::move(text))
    {
        // Ignored makes the layout disregard the width of the text. With a normal policy a long
        // file or supplier name would push its row wider, and each setText during a resize would
        // change the width hint and could set off another layout pass.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(_full);
        setAccessibleName(_full);
    }
    const QString &fullText() const { return _full; }

protected:
    // Cuts from the stored full text, never from the text on show, so the label regains letters
    // when it grows again. The cut is made only on a resize: after a change of font alone, the old
    // cut stays until the width or height next changes.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

// Fixes only the thin side at one pixel and leaves the other side free, so the layout stretches
// the line along the row or column it separates.
QFrame *thinDivider(bool vertical, QRgb colour)
{
    auto *line = new QFrame;
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::css(colour)));
    return line;
}

// Builds the solid buttons for scanning and saving. The caller connects the click and may override
// the height: the scan button and the lower save button use 46, the save button in the bill header
// 34.
QPushButton *filledButton(const QString &name, const QString &text, QRgb colour, const palette::Colours &c)
{
    // A single ampersand in button text marks a keyboard mnemonic and is not drawn, so "Scan &
    // Extract" must be escaped to show its sign. The accessible name takes the unescaped text,
    // because screen readers would otherwise get the doubled sign.
    auto *button = new QPushButton(escapeAmpersands(text));
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setMinimumHeight(40);
    // The arguments fill the markers in rising order: colour, radius, weight, disabled colour,
    // focus border. The disabled colour is derived from the button's own colour with lighter(140),
    // which is 40 percent brighter, so a new button colour needs no second value.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                         "%2px; padding: 0 16px; font-weight: %3; }"
                                         "QPushButton:disabled { background: %4; }"
                                         "QPushButton:focus { border: 2px solid %5; }")
                              .arg(palette::css(colour))
                              .arg(palette::radius::kButtonLight + 2)
                              .arg(palette::font::kBold)
                              .arg(palette::css(QColor::fromRgba(colour).lighter(140).rgba()))
                              .arg(palette::css(c.mainText)));
    return button;
}

// The borderless counterpart of filledButton, with the same ampersand handling. As it has no
// border to thicken, keyboard focus is shown by underlining the text.
QPushButton *textButton(const QString &name, const QString &text, QRgb colour)
{
    auto *button = new QPushButton(escapeAmpersands(text));
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; font-weight: %2; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(palette::css(colour))
                              .arg(palette::font::kBold));
    return button;
}

// Both forms of the bill header use this button, and the click is connected by buildBillHeader.
// The visible text is just a pencil sign, so the tooltip and the accessible name have to say what
// it does.
QToolButton *editTotalsButton(const palette::Colours &c)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("editTotalsButton"));
    button->setText(QStringLiteral("✎"));
    button->setToolTip(QStringLiteral("Edit invoice totals"));
    button->setAccessibleName(QStringLiteral("Edit invoice totals"));
    button->setAutoRaise(true);
    // A tool button takes focus only by Tab by default. StrongFocus lets a click give it focus
    // too, as with the push buttons next to it.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumSize(32, 32);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(palette::css(c.accentText)));
    return button;
}

// The list of lines: Enter edits the current line, Delete removes it, Space previews its code.
class ExtractedItemsList final : public QListWidget
{
public:
    explicit ExtractedItemsList(AddItemDialog &dialog)
        : _dialog(dialog)
    { }

protected:
    // Handles the three shortcuts before the base class sees them. Returning at once keeps the
    // list from also treating Enter as activation or Space as selection, and since the event stays
    // accepted, Enter does not travel on to the dialog, where it could press the default button.
    void keyPressEvent(QKeyEvent *event) override
    {
        const int row = currentRow();
        // The row is -1 when the list has no current line, and then no shortcut runs. Auto-repeat
        // is left out so that holding Delete down removes one line rather than a run of them.
        if (row >= 0 && !event->isAutoRepeat()) {
            switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                _dialog.startEditingExtractedItem(row);
                return;
            case Qt::Key_Delete:
                _dialog.removeExtractedItem(row);
                return;
            case Qt::Key_Space:
                smart_import_flow::previewCode(_dialog, row);
                return;
            default:
                break;
            }
        }
        QListWidget::keyPressEvent(event);
    }

private:
    AddItemDialog &_dialog;
};

} // namespace

// Picks one of three bodies from the dialog's state: busy, review or upload. The choice is made
// only here, so a view keeps the body it was built with. Handlers that change the state must
// therefore call the dialog's refreshSmartImport afterwards; refreshStatus alone updates text in
// place. The dialog is held by reference and must outlive the view.
SmartImportView::SmartImportView(AddItemDialog &dialog, bool wide, bool dark, const QString &currencySymbol)
    : _dialog(dialog)
    , _wide(wide)
    , _dark(dark)
    , _symbol(currencySymbol)
{
    setObjectName(QStringLiteral("smartImportView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const AddItemDialogState &state = _dialog.state();
    // The order matters: a running scan wins over lines left from an earlier one. The review also
    // needs at least one line, so an empty result shows the upload body even when
    // showExtractedReview is set.
    if (state.isExtracting)
        layout->addWidget(buildBusy());
    else if (state.showExtractedReview && !state.extractedItems.isEmpty())
        layout->addWidget(buildReview());
    else
        layout->addWidget(buildUpload());
}

// Each build method records which widget should start with the focus: the busy container, the scan
// button or first source card, or the list of lines. Here that choice is only applied, so the
// caller can do it once the view is in place.
void SmartImportView::focusDefault()
{
    if (_focusTarget)
        _focusTarget->setFocus(Qt::OtherFocusReason);
}

// Updates the progress text without rebuilding the view. Only buildBusy sets _status, so in the
// upload and review bodies this does nothing.
void SmartImportView::refreshStatus()
{
    if (_status)
        _status->setText(_dialog.state().extractionStatus);
}

QWidget *SmartImportView::buildBusy()
{
    const palette::Colours &c = palette::colours(_dark);
    auto *busy = new QWidget;
    busy->setObjectName(QStringLiteral("smartBusyView"));
    // The busy body has no control of its own that takes focus, so the container accepts it. That
    // gives the keyboard focus a place inside the view while the scan runs.
    busy->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(busy);
    layout->setContentsMargins(0, 48, 0, 48);
    layout->setSpacing(palette::spacing::kMedium);
    layout->addStretch();
    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("extractionProgressBar"));
    // A range from 0 to 0 puts the bar in its endless, moving state, as there is no known share of
    // work done to show.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    // Kept in _status so that refreshStatus can replace the text as the scan moves on. The line
    // below it is fixed and stays the same through the whole scan.
    _status = styledLabel(_dialog.state().extractionStatus,
        QStringLiteral("font-weight: %1; font-size: %2px; color: %3;")
            .arg(palette::font::kBold)
            .arg(palette::font::kBody + 2)
            .arg(palette::css(c.heading)));
    _status->setObjectName(QStringLiteral("extractionStatusLabel"));
    _status->setAlignment(Qt::AlignCenter);
    layout->addWidget(_status);
    QLabel *muted = styledLabel(QStringLiteral("Extracting items and barcodes with Dizodevi VO..."),
        QStringLiteral("color: %1;").arg(palette::css(c.bodyText)));
    muted->setAlignment(Qt::AlignCenter);
    layout->addWidget(muted);
    layout->addStretch();
    _focusTarget = busy;
    return busy;
}

// The source cards are shown whether or not a file is chosen, so another file can be picked while
// one is waiting. The file card and scan button come on top only when there are bytes to scan.
QWidget *SmartImportView::buildUpload()
{
    const palette::Colours &c = palette::colours(_dark);
    auto *upload = new QWidget;
    upload->setObjectName(QStringLiteral("smartUploadView"));
    auto *layout = new QVBoxLayout(upload);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kMedium);
    const AddItemDialogState &state = _dialog.state();
    if (state.selectedFileBytes) {
        layout->addWidget(buildSelectedFileCard());
        QPushButton *scan = filledButton(QStringLiteral("scanButton"),
            QStringLiteral("✨  Scan & Extract Items with AI"), palette::dialog_accent::kViolet, c);
        // Replaces the accessible name that filledButton took from the text, so that the sparkle
        // sign and the double space are not read aloud.
        scan->setAccessibleName(QStringLiteral("Scan & Extract Items with AI"));
        scan->setMinimumHeight(46);
        connect(scan, &QPushButton::clicked, this, [this] { smart_import_flow::startExtraction(_dialog); });
        layout->addWidget(scan);
        layout->addWidget(thinDivider(false, c.hairline));
        // Must be set before buildSourceCards runs, because that method gives the focus to its
        // first card only when no target has been chosen yet.
        _focusTarget = scan;
    }
    QLabel *instruction
        = styledLabel(QStringLiteral("Upload a Word document, Bill photo, or Excel spreadsheet to auto-extract items:"),
            QStringLiteral("color: %1; font-weight: %2;").arg(palette::css(c.captionText)).arg(palette::font::kBold));
    instruction->setObjectName(QStringLiteral("uploadInstructionLabel"));
    instruction->setWordWrap(true);
    layout->addWidget(instruction);
    layout->addWidget(buildSourceCards());
    layout->addStretch();
    return upload;
}

// Call this only while selectedFileBytes holds a value: the size line reads it without a test.
// buildUpload checks that first. The name and the kind may both be missing and have their own
// fallbacks.
QWidget *SmartImportView::buildSelectedFileCard()
{
    const palette::Colours &c = palette::colours(_dark);
    const AddItemDialogState &state = _dialog.state();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("selectedFileCard"));
    // The object name in the selector keeps the border off the labels inside. QLabel derives from
    // QFrame, so a plain QFrame rule would draw a box around each of them too.
    card->setStyleSheet(
        QStringLiteral("QFrame#selectedFileCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#selectedFileCard QLabel { background: transparent; border: none; }")
            .arg(palette::css(c.accentTint), palette::css(c.accentBorder))
            .arg(palette::radius::kCard));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(palette::spacing::kMedium);
    const std::optional<SmartImportKind> kind = state.selectedInputType;
    // Comparing an empty optional with a kind gives false, so a file with no recorded kind ends at
    // the receipt sign, together with the kinds other than Word and Excel.
    const QString glyph = kind == SmartImportKind::docx ? QStringLiteral("📄")
        : kind == SmartImportKind::excel                ? QStringLiteral("📊")
                                                        : QStringLiteral("🧾");
    row->addWidget(styledLabel(glyph, QStringLiteral("font-size: 22px;")));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedText(state.selectedFileName.value_or(QStringLiteral("Selected File")));
    name->setObjectName(QStringLiteral("selectedFileNameLabel"));
    name->setStyleSheet(
        QStringLiteral("font-weight: %1; color: %2;").arg(palette::font::kBold).arg(palette::css(c.heading)));
    texts->addWidget(name);
    QLabel *size = styledLabel(smart_import::selectedFileSizeText(state.selectedFileBytes->size()),
        QStringLiteral("color: %1; font-size: %2px;").arg(palette::css(c.bodyText)).arg(palette::font::kCaption));
    size->setObjectName(QStringLiteral("selectedFileSizeLabel"));
    texts->addWidget(size);
    row->addLayout(texts, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("clearFileButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Remove file"));
    close->setAccessibleName(QStringLiteral("Remove file"));
    close->setAutoRaise(true);
    close->setMinimumSize(32, 32);
    // The state is cleared before the refresh, so that the dialog refreshes from a state without
    // the file. The other way round, the card could still be shown for a file that is gone.
    connect(close, &QToolButton::clicked, this, [this] {
        _dialog.state().clearSelectedFile();
        _dialog.refreshSmartImport();
    });
    row->addWidget(close);
    return card;
}

// Lays out the ways to choose a file from a table of cards. Wide dialogs get three cards in one
// row. Narrow ones get five, where camera and gallery are separate cards and general files have
// their own. To add a source, add a table row and check the placement below.
QWidget *SmartImportView::buildSourceCards()
{
    const palette::Colours &c = palette::colours(_dark);
    struct Card
    {
        QString name, title, subtitle, glyph;
        QRgb accent;
        // The action as a plain function pointer. Every pick in smart_import_flow takes just the
        // dialog, so one loop can connect all the cards.
        void (*run)(AddItemDialog &);
    };
    QList<Card> cards;
    if (_wide) {
        cards = {
            { QStringLiteral("wordSourceCard"), QStringLiteral("Word Document"),
                QStringLiteral("Import from .docx table/catalog"), QStringLiteral("📄"), palette::accent::kBlue,
                &smart_import_flow::pickDocx },
            { QStringLiteral("photoSourceCard"), QStringLiteral("Bill Photo / Receipt"),
                QStringLiteral("AI camera & photo invoices"), QStringLiteral("🧾"), palette::accent::kViolet,
                &smart_import_flow::pickPhotoOrReceipt },
            { QStringLiteral("excelSourceCard"), QStringLiteral("Excel Spreadsheet"),
                QStringLiteral("Import from .xlsx, .xls, .csv"), QStringLiteral("📊"), palette::dialog_accent::kGreen,
                &smart_import_flow::pickExcel },
        };
    } else {
        cards = {
            { QStringLiteral("cameraSourceCard"), QStringLiteral("Take Photo"),
                QStringLiteral("Physical bill scan (AI)"), QStringLiteral("📷"), palette::accent::kViolet,
                &smart_import_flow::pickFromCamera },
            { QStringLiteral("gallerySourceCard"), QStringLiteral("Gallery Photo"),
                QStringLiteral("Photo invoice (AI)"), QStringLiteral("🖼"), palette::accent::kOrange,
                &smart_import_flow::pickFromGallery },
            { QStringLiteral("wordSourceCard"), QStringLiteral("Word Document"), QStringLiteral("Import .docx table"),
                QStringLiteral("📄"), palette::accent::kBlue, &smart_import_flow::pickDocx },
            { QStringLiteral("excelSourceCard"), QStringLiteral("Excel / CSV"), QStringLiteral("Import spreadsheet"),
                QStringLiteral("📊"), palette::dialog_accent::kGreen, &smart_import_flow::pickExcel },
            { QStringLiteral("filesSourceCard"), QStringLiteral("PDF / Files"),
                QStringLiteral("Browse PDF invoice or documents"), QStringLiteral("📂"), palette::accent::kTeal,
                &smart_import_flow::pickFromFiles },
        };
    }
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("sourceCards"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(_wide ? palette::spacing::kMedium : palette::spacing::kSmall);
    const int pad = _wide ? 14 : 10;
    for (int i = 0; i < cards.size(); ++i) {
        const Card &card = cards.at(i);
        // Copied out so that the connected lambda holds the pointer itself. The table is local and
        // gone when this method returns, long before a click, so capturing the card by reference
        // would leave it dangling.
        auto run = card.run;
        auto *frame = new TapTarget;
        connect(frame, &TapTarget::activated, this, [this, run] { run(_dialog); });
        frame->setObjectName(card.name);
        frame->setAccessibleName(card.title);
        frame->setAccessibleDescription(card.subtitle);
        QColor tint = QColor::fromRgba(card.accent);
        // The icon's background is the card's accent at 12 percent opacity, or 22 percent in the
        // dark theme. The border and the card's own background do not use the accent.
        tint.setAlphaF(_dark ? 0.22 : 0.12);
        // The card's name is both the object name set above and the selector here, so the two must
        // stay equal or the card loses its background, its border and its focus ring. The marker
        // %1 appears three times and one argument fills them all.
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                                            "QFrame#%1:focus { border: 2px solid %5; }"
                                            "QFrame#%1 QLabel { background: transparent; border: none; }")
                                 .arg(card.name, palette::css(c.card), palette::css(c.cardBorder))
                                 .arg(palette::radius::kCard)
                                 .arg(palette::css(palette::dialog_accent::kTeal)));
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(pad, pad, pad, pad);
        row->setSpacing(_wide ? 10 : 8);
        QLabel *icon = styledLabel(card.glyph,
            QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: %3px; font-size: %4px; }")
                .arg(palette::css(tint.rgba()))
                .arg(palette::radius::kSmall)
                .arg(_wide ? 8 : 6)
                .arg(_wide ? 20 : 16));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedText(card.title);
        title->setObjectName(card.name + QStringLiteral("TitleLabel"));
        title->setStyleSheet(
            QStringLiteral("font-weight: %1; color: %2;").arg(palette::font::kBold).arg(palette::css(c.heading)));
        auto *subtitle = new ElidedText(card.subtitle);
        subtitle->setObjectName(card.name + QStringLiteral("SubtitleLabel"));
        subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                    .arg(palette::css(c.bodyText))
                                    .arg(palette::font::kCaption - (_wide ? 0 : 1)));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        // Narrow cards fill two columns: index 3 goes to row 3 / 2 = 1, column 3 % 2 = 1. Index 4
        // takes the whole of row 2. A sixth narrow card would land on that same cell, so it needs
        // a new rule here.
        if (_wide)
            layout->addWidget(frame, 0, i);
        else if (i < 4)
            layout->addWidget(frame, i / 2, i % 2);
        else
            layout->addWidget(frame, 2, 0, 1, 2);
        // The first card becomes the focus target only if no scan button has claimed it. Later
        // cards then find the target set.
        if (!_focusTarget)
            _focusTarget = frame;
    }
    // Equal stretch gives columns the same width whatever their texts. The titles and subtitles
    // ask for no width of their own, so they are cut to fit rather than widening a column.
    for (int column = 0; column < layout->columnCount(); ++column)
        layout->setColumnStretch(column, 1);
    return grid;
}

// Stacks the bill header, the count row, the missing code strip, the list and the save button. The
// header and the strip appear only when they have something to show. The constructor calls this
// only with at least one extracted line.
QWidget *SmartImportView::buildReview()
{
    const palette::Colours &c = palette::colours(_dark);
    const AddItemDialogState &state = _dialog.state();
    const int lines = static_cast<int>(state.extractedItems.size());
    auto *review = new QWidget;
    review->setObjectName(QStringLiteral("extractedReview"));
    auto *layout = new QVBoxLayout(review);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kMedium);
    // A null header means that the bill has no figures or supplier to show, and the review then
    // starts with the count row.
    if (QWidget *header = buildBillHeader())
        layout->addWidget(header);

    auto *countRow = new QHBoxLayout;
    QLabel *count = styledLabel(
        countedText(lines, QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" ready to import"),
        QStringLiteral("font-weight: %1; color: %2;").arg(palette::font::kBold).arg(palette::css(c.heading)));
    count->setObjectName(QStringLiteral("readyCountLabel"));
    countRow->addWidget(count, 1);
    QPushButton *print = textButton(QStringLiteral("printLabelsButton"), QStringLiteral("Print Labels"), c.accentText);
    connect(print, &QPushButton::clicked, this, [this] { smart_import_flow::printLabels(_dialog); });
    QPushButton *rescan = textButton(QStringLiteral("rescanButton"), QStringLiteral("Rescan"), c.accentText);
    // The state is changed first and the dialog refreshed after, the same order as when a file is
    // removed, so the refresh works from the new state.
    connect(rescan, &QPushButton::clicked, this, [this] {
        _dialog.state().rescan();
        _dialog.refreshSmartImport();
    });
    countRow->addWidget(print);
    countRow->addWidget(rescan);
    layout->addLayout(countRow);

    const int missing = smart_import::countWithoutCode(state.extractedItems);
    // The strip is left out altogether when each line has a code, and with it the button that
    // generates codes. The count is taken when the view is built.
    if (missing > 0) {
        auto *warning = new QFrame;
        warning->setObjectName(QStringLiteral("missingCodesStrip"));
        warning->setStyleSheet(QStringLiteral("QFrame#missingCodesStrip { background: %1; border-radius: %2px; }"
                                              "QFrame#missingCodesStrip QLabel { color: %3; background: transparent; }")
                                   .arg(palette::css(c.warningTint))
                                   .arg(palette::radius::kSmall)
                                   .arg(palette::css(c.warningText)));
        auto *row = new QHBoxLayout(warning);
        row->setContentsMargins(12, 6, 6, 6);
        QLabel *text = new QLabel(
            QStringLiteral("⚠  ") + QString::number(missing) + QStringLiteral(" item(s) have no barcode."));
        text->setObjectName(QStringLiteral("missingCodesLabel"));
        row->addWidget(text, 1);
        QPushButton *generate
            = textButton(QStringLiteral("autoGenerateButton"), QStringLiteral("Auto-Generate Barcodes"), c.warningText);
        connect(generate, &QPushButton::clicked, this, [this] { smart_import_flow::autoGenerateBarcodes(_dialog); });
        row->addWidget(generate);
        layout->addWidget(warning);
    }

    layout->addWidget(buildItemList());

    QPushButton *save = filledButton(QStringLiteral("saveStockButton"),
        QStringLiteral("Save Stock (") + countedText(lines, QStringLiteral("Item"), QStringLiteral("Items"))
            + QLatin1Char(')'),
        palette::dialog_accent::kGreen, c);
    save->setMinimumHeight(46);
    save->setEnabled(lines > 0);
    // This button and the one in the bill header both go through the dialog's own
    // importExtractedItems, so a change to how saving starts belongs there and reaches both. The
    // other review actions call smart_import_flow directly.
    connect(save, &QPushButton::clicked, this, [this] { _dialog.importExtractedItems(); });
    layout->addWidget(save);
    // Valid only after buildItemList has run, since that is where _list is set. With the list as
    // target, its keyboard shortcuts work as soon as the review takes the focus.
    _focusTarget = _list;
    return review;
}

// Returns null when the bill calls for no header, and the caller must test for that. Otherwise it
// builds either a one-line totals bar or a supplier card with a strip of figures. Both offer the
// same edit and save buttons and take their amounts from one set of figures.
QWidget *SmartImportView::buildBillHeader()
{
    const palette::Colours &c = palette::colours(_dark);
    const AddItemDialogState &state = _dialog.state();
    const smart_import::BillFigures figures = smart_import::billFigures(state.extractedItems, state.extractedMetadata);
    const smart_import::BillHeader kind = smart_import::billHeader(state.extractedMetadata, figures);
    if (kind == smart_import::BillHeader::none)
        return nullptr;
    const int lines = static_cast<int>(state.extractedItems.size());
    // The two button makers run only inside this method, so they may capture the palette by
    // reference. The click handlers inside them run much later and capture nothing but this.
    auto saveButton = [this, &c, lines] {
        QPushButton *save = filledButton(QStringLiteral("headerSaveStockButton"),
            QStringLiteral("Save Stock (") + QString::number(lines) + QLatin1Char(')'), palette::dialog_accent::kGreen,
            c);
        save->setMinimumHeight(34);
        save->setEnabled(lines > 0);
        connect(save, &QPushButton::clicked, this, [this] { _dialog.importExtractedItems(); });
        return save;
    };
    auto editButton = [this, &c] {
        QToolButton *edit = editTotalsButton(c);
        connect(edit, &QToolButton::clicked, this, [this] { smart_import_flow::editTotals(_dialog); });
        return edit;
    };
    const QString green = palette::css(palette::dialog_accent::kGreen);
    auto *frame = new QFrame;
    // The selector is chosen here by kind, while the object name is set further down in each
    // branch. The two spellings must match, or the frame is drawn without its background and
    // border.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                                        "QFrame#%1 QLabel { background: transparent; border: none; }")
                             .arg(kind == smart_import::BillHeader::supplierCard ? QStringLiteral("supplierCard")
                                                                                 : QStringLiteral("totalsBar"),
                                 palette::css(c.card), palette::css(c.cardBorder))
                             .arg(palette::radius::kCard));
    if (kind == smart_import::BillHeader::totalsBar) {
        frame->setObjectName(QStringLiteral("totalsBar"));
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(12, 8, 8, 8);
        row->setSpacing(palette::spacing::kMedium);
        const QString style = QStringLiteral("color: %1;").arg(palette::css(c.captionText));
        const struct
        {
            QString name, caption;
            double amount;
        } parts[] = {
            { QStringLiteral("taxableFigureLabel"), QStringLiteral("Taxable: "), figures.taxable },
            { QStringLiteral("cgstFigureLabel"), QStringLiteral("CGST: "), figures.cgst },
            { QStringLiteral("sgstFigureLabel"), QStringLiteral("SGST: "), figures.sgst },
            { QStringLiteral("totalFigureLabel"), QStringLiteral("Total: "), figures.total },
        };
        for (const auto &part : parts) {
            // The total is recognised by its label name and drawn green and bold. Renaming that
            // label in the table means changing this comparison too, and the same holds for the
            // supplier card below.
            const bool total = part.name == QLatin1String("totalFigureLabel");
            QLabel *label = styledLabel(part.caption + smart_import::amountText(_symbol, part.amount),
                total ? QStringLiteral("color: %1; font-weight: %2;").arg(green).arg(palette::font::kBold) : style);
            label->setObjectName(part.name);
            row->addWidget(label);
        }
        row->addStretch();
        row->addWidget(editButton());
        row->addWidget(saveButton());
        return frame;
    }
    frame->setObjectName(QStringLiteral("supplierCard"));
    // Read without a test, so this branch relies on billHeader answering supplierCard only when
    // there is metadata.
    const DocxInvoiceMetadata &meta = *state.extractedMetadata;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 10, 10);
    layout->setSpacing(palette::spacing::kSmall);
    auto *top = new QHBoxLayout;
    top->setSpacing(palette::spacing::kMedium);
    top->addWidget(styledLabel(QStringLiteral("🏪"),
        QStringLiteral("background: %1; border-radius: %2px; padding: 6px; font-size: 18px;")
            .arg(palette::css(c.accentTint))
            .arg(palette::radius::kSmall)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    // A name made only of spaces counts as missing and gives way to the general wording. Trimming
    // is used for the test alone: a real name is shown just as it was stored.
    const QString supplier = meta.supplierName && !meta.supplierName->trimmed().isEmpty()
        ? *meta.supplierName
        : QStringLiteral("Wholesaler / Supplier");
    auto *name = new ElidedText(supplier);
    name->setObjectName(QStringLiteral("supplierNameLabel"));
    name->setStyleSheet(QStringLiteral("font-weight: %1; font-size: %2px; color: %3;")
                            .arg(palette::font::kHeavy)
                            .arg(palette::font::kBody + 2)
                            .arg(palette::css(c.heading)));
    nameRow->addWidget(name, 1);
    QLabel *badge = styledLabel(QStringLiteral("Parties"),
        QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 1px 6px; font-size: %3px;")
            .arg(palette::css(c.accentTint), palette::css(c.accentTintText))
            .arg(palette::font::kCaption - 2));
    nameRow->addWidget(badge);
    texts->addLayout(nameRow);
    // A missing GSTIN or bill number shows as N/A, while a missing date drops its part altogether.
    // With no GSTIN, bill 118 and the date 5 March 2024, the line reads "GSTIN: N/A · Bill: 118 ·
    // Date: 05/03/2024".
    QString line = QStringLiteral("GSTIN: ") + meta.supplierGstin.value_or(QStringLiteral("N/A"))
        + QStringLiteral(" · Bill: ") + meta.billNumber.value_or(QStringLiteral("N/A"));
    if (meta.billDate)
        line += QStringLiteral(" · Date: ") + meta.billDate->toString(QStringLiteral("dd/MM/yyyy"));
    auto *details = new ElidedText(line);
    details->setObjectName(QStringLiteral("supplierDetailsLabel"));
    details->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(palette::css(c.bodyText)).arg(palette::font::kCaption));
    texts->addWidget(details);
    top->addLayout(texts, 1);
    top->addWidget(editButton());
    top->addWidget(saveButton());
    layout->addLayout(top);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(palette::spacing::kSmall);
    // The amount labels have the same object names as in the totals bar, so a lookup by name works
    // with either header; only one is ever built. The tax captions include the rate: a cgstPercent
    // of "9" gives "CGST (9%)".
    const struct
    {
        QString name, caption;
        double amount;
    } cells[] = {
        { QStringLiteral("taxableFigureLabel"), QStringLiteral("TAXABLE COST"), figures.taxable },
        { QStringLiteral("cgstFigureLabel"), QStringLiteral("CGST (") + figures.cgstPercent + QStringLiteral("%)"),
            figures.cgst },
        { QStringLiteral("sgstFigureLabel"), QStringLiteral("SGST (") + figures.sgstPercent + QStringLiteral("%)"),
            figures.sgst },
        { QStringLiteral("totalFigureLabel"), QStringLiteral("TOTAL BILL (NET)"), figures.total },
    };
    bool first = true;
    for (const auto &cell : cells) {
        // Puts a line before each cell except the first, so four cells get three dividers. The
        // dividers have no stretch, which leaves the width to be shared equally by the cells.
        if (!first)
            strip->addWidget(thinDivider(true, c.hairline));
        first = false;
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel *caption = styledLabel(cell.caption,
            QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                .arg(palette::css(c.faintText))
                .arg(palette::font::kCaption - 2)
                .arg(palette::font::kBold));
        caption->setObjectName(cell.name + QStringLiteral("Caption"));
        const bool total = cell.name == QLatin1String("totalFigureLabel");
        QLabel *amount = styledLabel(smart_import::amountText(_symbol, cell.amount),
            QStringLiteral("color: %1; font-weight: %2;")
                .arg(total ? green : palette::css(c.heading))
                .arg(palette::font::kBold));
        amount->setObjectName(cell.name);
        column->addWidget(caption);
        column->addWidget(amount);
        strip->addLayout(column, 1);
    }
    layout->addLayout(strip);
    return frame;
}

// Fills the list from the extracted lines in order, so a row number is also the index into
// extractedItems. The keys and the delegate's signals pass that number straight to the dialog, so
// the list must not be sorted or filtered on its own.
QWidget *SmartImportView::buildItemList()
{
    const palette::Colours &c = palette::colours(_dark);
    const AddItemDialogState &state = _dialog.state();
    auto *list = new ExtractedItemsList(_dialog);
    _list = list;
    list->setObjectName(QStringLiteral("extractedItemsList"));
    list->setAccessibleName(QStringLiteral("Extracted items"));
    list->setAccessibleDescription(QStringLiteral("Enter edits the line, Delete removes it, Space shows its barcode"));
    // Lets the view measure one row and use its size for the rest. It holds only while all rows
    // are equally tall, which the height calculation below also assumes.
    list->setUniformItemSizes(true);
    // Without tracking, a widget gets mouse moves only while a button is held down.
    list->setMouseTracking(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setStyleSheet(QStringLiteral("QListWidget#extractedItemsList { background: %1; border: 1px solid %2;"
                                       " border-radius: %3px; }"
                                       "QListWidget#extractedItemsList:focus { border: 2px solid %4; }")
                            .arg(palette::css(c.formPanel), palette::css(c.cardBorder))
                            .arg(palette::radius::kCard)
                            .arg(palette::css(palette::dialog_accent::kTeal)));
    // A view does not take ownership of its delegate, so the list is made its parent and the
    // delegate goes when the list does.
    auto *delegate = new ExtractedItemDelegate(_dark, list);
    list->setItemDelegate(delegate);
    for (int i = 0; i < state.extractedItems.size(); ++i)
        ExtractedItemDelegate::fill(new QListWidgetItem(list), state.extractedItems.at(i), _symbol);
    const int rows = static_cast<int>(state.extractedItems.size());
    const int rowHeight = ExtractedItemDelegate::kRowHeight;
    const int cap = _wide ? 350 : 280;
    // The list is as tall as its rows up to the cap, then scrolls. The extra 4 pixels match the 2
    // pixel focus border at top and bottom. With rows of 60 pixels, three rows would give 184,
    // while six would need 364 and be held to 350 on a wide dialog or 280 on a narrow one.
    list->setFixedHeight(qMin(cap, rows * rowHeight + 4));
    // Without a current row the key handler would ignore Enter, Delete and Space until the user
    // had chosen a line.
    if (rows > 0)
        list->setCurrentRow(0);
    // The delegate's three requests lead to the same actions as the three keys in
    // ExtractedItemsList. A change to one of these actions should be made in both places, so that
    // mouse and keyboard keep doing the same thing.
    connect(delegate, &ExtractedItemDelegate::editRequested, this,
        [this](int row) { _dialog.startEditingExtractedItem(row); });
    connect(
        delegate, &ExtractedItemDelegate::removeRequested, this, [this](int row) { _dialog.removeExtractedItem(row); });
    connect(delegate, &ExtractedItemDelegate::codeRequested, this,
        [this](int row) { smart_import_flow::previewCode(_dialog, row); });
    return list;
}

} // namespace tarvello
