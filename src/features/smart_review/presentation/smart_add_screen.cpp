/*
 * Takes a Word document or a photo from a picker, turns its bytes into product lines and hands
 * those lines to the review route. The pickers store the file's name, bytes and type in the
 * screen's fields, refresh() redraws the widgets from them, and startExtraction() reads them once
 * the tax question is answered. The busy flag ties the steps together: it is tested before a
 * picker opens, and while it is set the cards and the clear button are disabled. Parsing runs on a
 * pool thread over its own copy of the data. A change to these fields needs a refresh() after it,
 * because no widget observes them.
 */
#include "features/smart_review/presentation/smart_add_screen.h"

#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/widgets/ellipsis_label.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "core/presentation/widgets/page_scaffold.h"
#include "core/presentation/widgets/tap_target.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/services/document/file_picker_helper_stub.h"
#include "core/theme/palette.h"
#include "core/utils/failure_message.h"
#include "features/smart_review/domain/smart_review_state.h"
#include "features/smart_review/presentation/smart_add_extraction.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tarvello {

// One of the two source cards: tinted with a border of its colour and a check mark when
// chosen, plain with a grey add mark otherwise.
class SmartAddSourceCard final : public TapTarget
{
public:
    // Builds the labels but gives them no colours or mark; that waits for the first show(), which
    // the screen's constructor reaches through refresh(). The object name is also the prefix of
    // the children's names and the selector in the card's style sheet, so it has to be unique and
    // usable in a selector.
    SmartAddSourceCard(const QString &name, QRgb colour, const QString &icon, const QString &title, const QString &line,
        QWidget *parent)
        : TapTarget(parent)
        , _colour(colour)
    {
        setObjectName(name);
        setAccessibleName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(
            palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
        row->setSpacing(palette::spacing::kMedium);
        _icon = new QLabel(icon, this);
        _icon->setObjectName(name + QStringLiteral("Icon"));
        _icon->setAlignment(Qt::AlignCenter);
        _icon->setFixedSize(44, 44);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        _title = new QLabel(title, this);
        _title->setObjectName(name + QStringLiteral("Title"));
        _line = new QLabel(line, this);
        _line->setObjectName(name + QStringLiteral("Line"));
        _line->setWordWrap(true);
        texts->addWidget(_title);
        texts->addWidget(_line);
        _mark = new QLabel(this);
        _mark->setObjectName(name + QStringLiteral("Mark"));
        row->addWidget(_icon);
        row->addLayout(texts, 1);
        row->addWidget(_mark);
        setCursor(Qt::PointingHandCursor);
    }

    bool isSelected() const { return _selected; }
    QString markText() const { return _mark->text(); }

    // Takes the chosen state and the theme together and rebuilds the card's looks from them. The
    // name hides the inherited show() for calls made through this class.
    void show(bool selected, bool dark)
    {
        _selected = selected;
        const palette::Colours &c = palette::colours(dark);
        QColor tint = QColor::fromRgba(_colour);
        tint.setAlphaF(dark ? 0.22 : 0.10);
        QColor tile = QColor::fromRgba(_colour);
        tile.setAlphaF(dark ? 0.28 : 0.14);
        const QString name = objectName();
        // The two-argument arg() fills %1 and %2 in one pass, and each later call takes the lowest
        // number left: %3 is the border width, %4 its colour, %5 the radius and %6 the focus ring.
        // The ring takes the card's own colour when chosen and teal otherwise.
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }"
                                     "QFrame#%1:focus { border: 2px solid %6; }"
                                     "QFrame#%1 QLabel { background: transparent; border: none; }")
                          .arg(name, palette::css(selected ? tint.rgba() : c.card))
                          .arg(selected ? 2 : 1)
                          .arg(palette::css(selected ? _colour : c.cardBorder))
                          .arg(palette::radius::kCard)
                          .arg(palette::css(selected ? _colour : palette::dialog_accent::kTeal)));
        // A widget's own style sheet wins over one inherited from its parent, so this tile keeps
        // its background although the card's sheet makes the labels inside it transparent.
        _icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-size: 22px;")
                                 .arg(palette::css(tile.rgba()), palette::css(_colour))
                                 .arg(palette::radius::kCard));
        _title->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                                  .arg(palette::css(c.mainText))
                                  .arg(palette::font::kBody + 2)
                                  .arg(palette::font::kBold));
        _line->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                 .arg(palette::css(c.secondaryText))
                                 .arg(palette::font::kCaption));
        _mark->setText(selected ? QStringLiteral("✔") : QStringLiteral("+"));
        _mark->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: %2;")
                                 .arg(palette::css(selected ? _colour : palette::accent::kGrey))
                                 .arg(palette::font::kBold));
    }

private:
    QRgb _colour;
    bool _selected = false;
    QLabel *_icon = nullptr;
    QLabel *_title = nullptr;
    QLabel *_line = nullptr;
    QLabel *_mark = nullptr;
};

namespace {

// Each colour serves twice: for the source card and for the icon of the chosen file in refresh().
const QRgb kDocxColour = palette::dialog_accent::kBlue;
const QRgb kPhotoColour = palette::dialog_accent::kGreen;

// Cuts a path after its last separator of either kind. In C:\pics\a.jpg the last backslash is at
// position 7, so the result is a.jpg. Without a separator both searches give -1 and the path comes
// back whole; a path that ends in a separator gives an empty name.
QString photoNameOf(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

// Creates the widgets first and calls restyle() and refresh() last, because refresh() dereferences
// the cards, labels and buttons made here. With docxOnly the Word card starts out chosen but no
// file is set, so stage() is still idle.
SmartAddScreen::SmartAddScreen(Deps deps, std::optional<Contact> supplier, bool docxOnly, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _supplier(std::move(supplier))
{
    setObjectName(QStringLiteral("smartAddScreen"));
    if (docxOnly)
        _selectedType = SmartInputType::docx;
    // Has to be known before restyle() and refresh() run at the end, as both pick their colours by
    // it.
    _dark = OverlayDialog::isDark(this);

    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Smart Add Items");
    header.subtitle = QStringLiteral("Catalog & Bill Inward AI");
    header.backFallbackRoute = QStringLiteral("/items");
    header.hideOnWideLayout = false;
    auto *top = new ImmersiveScreenHeader(header, this);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("smartAddContent"));
    const page_scaffold::CentredColumn centred = page_scaffold::centredColumn(content, 720,
        QMargins(
            palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSection),
        palette::spacing::kMedium);
    QVBoxLayout *column = centred.column;
    QWidget *box = centred.box;

    auto *banner = new QFrame(box);
    banner->setObjectName(QStringLiteral("smartAddBanner"));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    bannerRow->setSpacing(palette::spacing::kMedium);
    auto *sparkle = new QLabel(QStringLiteral("✨"), banner);
    sparkle->setObjectName(QStringLiteral("smartAddBannerIcon"));
    auto *bannerTexts = new QVBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Import from Document or Photo"), banner);
    heading->setObjectName(QStringLiteral("smartAddBannerHeading"));
    auto *bannerLine = new QLabel(QStringLiteral("Upload a Word document (.docx) or a photo of a stock list, notebook "
                                                 "register, or invoice."),
        banner);
    bannerLine->setObjectName(QStringLiteral("smartAddBannerLine"));
    bannerLine->setWordWrap(true);
    bannerTexts->addWidget(heading);
    bannerTexts->addWidget(bannerLine);
    bannerRow->addWidget(sparkle, 0, Qt::AlignTop);
    bannerRow->addLayout(bannerTexts, 1);
    column->addWidget(banner);

    auto *select = new QLabel(QStringLiteral("Select Upload Type"), box);
    select->setObjectName(QStringLiteral("selectUploadTypeLabel"));
    column->addWidget(select);

    _docxCard = new SmartAddSourceCard(QStringLiteral("docxSourceCard"), kDocxColour, QStringLiteral("📄"),
        QStringLiteral("Word / DOCX Document"),
        QStringLiteral("Multi-page product lists, tables, or stock sheets (.docx)"), box);
    // The returned Async is dropped here. That loses no error, since pickDocx() catches what the
    // picker throws and shows it itself.
    connect(_docxCard, &TapTarget::activated, this, [this] { pickDocx(); });
    column->addWidget(_docxCard);
    _photoCard = new SmartAddSourceCard(QStringLiteral("photoSourceCard"), kPhotoColour, QStringLiteral("📷"),
        QStringLiteral("Photo / Image"), QStringLiteral("Printed list, handwritten notebook page, or receipt"), box);
    connect(_photoCard, &TapTarget::activated, this, [this] { choosePhotoSource(); });
    column->addWidget(_photoCard);

    _fileRow = new QFrame(box);
    _fileRow->setObjectName(QStringLiteral("chosenFileRow"));
    auto *fileLine = new QHBoxLayout(_fileRow);
    fileLine->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kSmall, palette::spacing::kSmall);
    fileLine->setSpacing(palette::spacing::kMedium);
    _fileIcon = new QLabel(_fileRow);
    _fileIcon->setObjectName(QStringLiteral("chosenFileIcon"));
    auto *fileTexts = new QVBoxLayout;
    fileTexts->setSpacing(2);
    _fileNameLabel = new EllipsisLabel(QString(), Qt::ElideRight, _fileRow);
    _fileNameLabel->setObjectName(QStringLiteral("chosenFileNameLabel"));
    _fileSizeLabel = new QLabel(_fileRow);
    _fileSizeLabel->setObjectName(QStringLiteral("chosenFileSizeLabel"));
    fileTexts->addWidget(_fileNameLabel);
    fileTexts->addWidget(_fileSizeLabel);
    _clearButton = new QToolButton(_fileRow);
    _clearButton->setObjectName(QStringLiteral("clearFileButton"));
    _clearButton->setText(QStringLiteral("✕"));
    _clearButton->setToolTip(QStringLiteral("Remove file"));
    _clearButton->setAccessibleName(QStringLiteral("Remove file"));
    _clearButton->setFocusPolicy(Qt::StrongFocus);
    connect(_clearButton, &QToolButton::clicked, this, &SmartAddScreen::clearFile);
    fileLine->addWidget(_fileIcon);
    fileLine->addLayout(fileTexts, 1);
    fileLine->addWidget(_clearButton);
    column->addWidget(_fileRow);

    _progressCard = new QFrame(box);
    _progressCard->setObjectName(QStringLiteral("extractionProgressCard"));
    auto *progressColumn = new QVBoxLayout(_progressCard);
    progressColumn->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    auto *spinner = new QProgressBar(_progressCard);
    spinner->setObjectName(QStringLiteral("extractionSpinner"));
    spinner->setRange(0, 0); // runs until the extraction ends
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(6);
    _statusLabel = new QLabel(_progressCard);
    _statusLabel->setObjectName(QStringLiteral("extractionStatusLabel"));
    _statusLabel->setAlignment(Qt::AlignCenter);
    auto *scanning = new QLabel(QStringLiteral("Scanning all items, quantities, and tables..."), _progressCard);
    scanning->setObjectName(QStringLiteral("extractionNoteLabel"));
    scanning->setAlignment(Qt::AlignCenter);
    progressColumn->addWidget(spinner);
    progressColumn->addWidget(_statusLabel);
    progressColumn->addWidget(scanning);
    column->addWidget(_progressCard);

    // A button text reads a single ampersand as a shortcut mark, so it is doubled to show one.
    _scanButton = new QPushButton(QStringLiteral("✨ Scan && Extract Items"), box);
    _scanButton->setObjectName(QStringLiteral("scanExtractButton"));
    _scanButton->setMinimumHeight(48);
    connect(_scanButton, &QPushButton::clicked, this, [this] { startExtraction(); });
    column->addWidget(_scanButton);
    column->addStretch(1);

    _themed = { banner, sparkle, heading, bannerLine, select, _fileRow, _progressCard, _scanButton };
    page_scaffold::headerOverScrollingContent(this, top, content, QStringLiteral("smartAddScroll"));
    restyle();
    refresh();
    // Focus given to the screen lands on the Word card, so the keyboard can be used from the
    // start.
    setFocusProxy(_docxCard);
}

// Reads loosely typed route arguments. A missing key gives an invalid variant, which passes
// neither type test, so the screen then opens without a supplier and without a preselected card.
SmartAddScreen *SmartAddScreen::fromArgs(Deps deps, const QVariantMap &args, QWidget *parent)
{
    std::optional<Contact> supplier;
    const QVariant given = args.value(QStringLiteral("supplier"));
    // Compares the exact type instead of trying a conversion, so a value of another type counts as
    // no supplier.
    if (given.metaType() == QMetaType::fromType<Contact>())
        supplier = given.value<Contact>();
    // Only a real bool counts. The text "true" would convert with toBool(), but the type test in
    // front turns it down.
    const QVariant flag = args.value(QStringLiteral("docxOnly"));
    const bool docxOnly = flag.metaType().id() == QMetaType::Bool && flag.toBool();
    return new SmartAddScreen(std::move(deps), std::move(supplier), docxOnly, parent);
}

SmartAddScreen::~SmartAddScreen() = default;

// Busy is tested first because the file stays stored while it is being read. A chosen type without
// a file name is still idle.
SmartAddScreen::Stage SmartAddScreen::stage() const
{
    if (_isProcessing)
        return Stage::busy;
    return _fileName ? Stage::fileChosen : Stage::idle;
}

// One sheet on the screen styles the children by object name, so renaming an object in the
// constructor silently drops its looks. The source cards are not covered here; they carry their
// own sheets and are redrawn by refresh().
void SmartAddScreen::restyle()
{
    const palette::Colours &c = palette::colours(_dark);
    QColor bannerTint = QColor::fromRgba(palette::brand::kAccent);
    bannerTint.setAlphaF(_dark ? 0.22 : 0.08);
    // The places are numbered and arg() fills the lowest ones left, so the calls below must keep
    // this order: the first fills %1 and %2, the next %3, and the last one %14 to %16. %10 and
    // above are read as two-digit places, not as %1 followed by a digit. A new place in the middle
    // shifts all that follow.
    setStyleSheet(QStringLiteral(
        "QFrame#smartAddBanner { background: %1; border: 1px solid %2; border-radius: %3px; }"
        "QFrame#smartAddBanner QLabel { background: transparent; border: none; }"
        "QLabel#smartAddBannerIcon { font-size: 26px; }"
        "QLabel#smartAddBannerHeading { color: %4; font-size: %5px; font-weight: %6; }"
        "QLabel#smartAddBannerLine { color: %7; }"
        "QLabel#selectUploadTypeLabel { color: %4; font-weight: %6; font-size: %8px; }"
        "QFrame#chosenFileRow, QFrame#extractionProgressCard { background: %9; border: 1px solid %10;"
        " border-radius: %3px; }"
        "QFrame#chosenFileRow QLabel, QFrame#extractionProgressCard QLabel { background: transparent; border: none; }"
        "QLabel#chosenFileNameLabel { color: %4; font-weight: %6; }"
        "QLabel#chosenFileSizeLabel, QLabel#extractionNoteLabel { color: %7; font-size: %11px; }"
        "QLabel#extractionStatusLabel { color: %4; font-weight: %6; }"
        "QToolButton#clearFileButton { background: transparent; color: %7; border: none; font-size: 16px;"
        " padding: 4px; }"
        "QToolButton#clearFileButton:focus { border: 2px solid %12; border-radius: %13px; }"
        "QPushButton#scanExtractButton { background: %14; color: %15; font-weight: %6; font-size: %8px;"
        " border: none; border-radius: %3px; padding: 10px 16px; }"
        "QPushButton#scanExtractButton:focus { border: 2px solid %12; }"
        "QPushButton#scanExtractButton:disabled { background: %16; color: %15; }")
                      .arg(palette::css(bannerTint.rgba()), palette::css(c.accentBorder))
                      .arg(palette::radius::kCard)
                      .arg(palette::css(c.mainText))
                      .arg(palette::font::kTitle)
                      .arg(palette::font::kBold)
                      .arg(palette::css(c.secondaryText))
                      .arg(palette::font::kBody + 2)
                      .arg(palette::css(c.card), palette::css(c.cardBorder))
                      .arg(palette::font::kCaption)
                      .arg(palette::css(palette::dialog_accent::kTeal))
                      .arg(palette::radius::kSmall)
                      .arg(palette::css(palette::brand::kAccent), palette::css(palette::reports::kOnAccent),
                          palette::css(palette::accent::kGrey)));
}

// Copies the state into the widgets and changes none of it, so it may run as often as needed once
// the constructor has made them. Each status text set during an extraction becomes visible only
// through this call.
void SmartAddScreen::refresh()
{
    _docxCard->show(_selectedType == SmartInputType::docx, _dark);
    _photoCard->show(_selectedType == SmartInputType::photo, _dark);
    _fileRow->setVisible(_fileName.has_value());
    // Without a file the row is hidden, so its old texts can stay until the next file overwrites
    // them.
    if (_fileName) {
        const bool docx = _selectedType == SmartInputType::docx;
        _fileIcon->setText(docx ? QStringLiteral("📄") : QStringLiteral("🖼"));
        _fileIcon->setStyleSheet(
            QStringLiteral("color: %1; font-size: 22px;").arg(palette::css(docx ? kDocxColour : kPhotoColour)));
        // The field is declared as a plain label, but the constructor stores an EllipsisLabel in
        // it. The cast depends on that; another label type there would make it undefined
        // behaviour.
        static_cast<EllipsisLabel *>(_fileNameLabel)->setFullText(*_fileName);
        _fileSizeLabel->setVisible(_fileBytes.has_value());
        if (_fileBytes)
            _fileSizeLabel->setText(smart_add::sizeLine(_fileBytes->size()));
    }
    _progressCard->setVisible(_isProcessing);
    _statusLabel->setText(_statusText);
    _scanButton->setVisible(!_isProcessing);
    // Tests that bytes are set, not that there are any. A photo with no bytes still enables the
    // button, and startExtraction() then answers with its message.
    _scanButton->setEnabled(_fileBytes.has_value());
    // While busy, the file and its type cannot be changed from these controls, so the row keeps
    // showing what is being read.
    _docxCard->setEnabled(!_isProcessing);
    _photoCard->setEnabled(!_isProcessing);
    _clearButton->setEnabled(!_isProcessing);
}

// Leaves the fields alone until the picker has answered with a usable file, so cancelling or
// failing keeps the earlier choice. Does nothing while busy or when no picker was supplied.
Async<void> SmartAddScreen::pickDocx()
{
    if (_isProcessing || !_deps.pickDocx)
        co_return;
    try {
        QFuture<std::optional<PickedDocResult>> picking = _deps.pickDocx();
        const std::optional<PickedDocResult> picked = co_await picking;
        // A cancelled dialog or an empty file changes nothing.
        if (!picked || picked->bytes.isEmpty())
            co_return;
        _selectedType = SmartInputType::docx;
        _fileName = picked->name;
        _fileBytes = picked->bytes;
        // The type belongs to photos; resetting it leaves nothing behind from a photo chosen
        // before.
        _mimeType.reset();
        refresh();
        // Comes after refresh(), which enables the button: a disabled widget does not take the
        // focus.
        _scanButton->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        // An exception carried by the future is rethrown at the co_await and ends here, before any
        // field was assigned.
        showFailure(QStringLiteral("Failed to pick document: ")
            + failureMessage(std::current_exception(), QStringLiteral("unknown error")));
    }
}

// Asks for the camera or the gallery, then passes the answer to pickPhoto(). A dismissed sheet
// gives no source and ends the step without a change.
Async<void> SmartAddScreen::choosePhotoSource()
{
    if (_isProcessing)
        co_return;
    QFuture<std::optional<PhotoSource>> choosing = SmartAddPhotoSheet::show(this);
    const std::optional<PhotoSource> source = co_await choosing;
    if (source) {
        // Waits for the inner step, so that this future finishes only when the photo is chosen or
        // given up. pickPhoto() tests the busy flag again, since time has passed while the sheet
        // was open.
        QFuture<void> picking = pickPhoto(*source);
        co_await picking;
    }
}

// Follows the same order as pickDocx(): wait, then assign, then redraw. Unlike there, an empty
// image is accepted here and turned down only when the extraction starts.
Async<void> SmartAddScreen::pickPhoto(PhotoSource source)
{
    if (_isProcessing || !_deps.pickPhoto)
        co_return;
    try {
        // The quality is on a scale of 0 to 100.
        QFuture<std::optional<PickedPhoto>> picking = _deps.pickPhoto(source, 90);
        const std::optional<PickedPhoto> picked = co_await picking;
        if (!picked)
            co_return;
        // The bare name is used both for the file row and for finding the MIME type, which the AI
        // reader is given later.
        const QString name = photoNameOf(picked->path);
        _mimeType = photoPickerMimeType(name);
        _selectedType = SmartInputType::photo;
        _fileName = name;
        _fileBytes = picked->bytes;
        refresh();
        _scanButton->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        showFailure(QStringLiteral("Failed to capture or pick photo: ")
            + failureMessage(std::current_exception(), QStringLiteral("unknown error")));
    }
}

// Returns the screen to idle with neither card chosen, also when it was opened with the Word card
// preselected.
void SmartAddScreen::clearFile()
{
    if (_isProcessing)
        return;
    _selectedType.reset();
    _fileName.reset();
    _fileBytes.reset();
    _mimeType.reset();
    refresh();
    // refresh() has just hidden the row that holds the clear button, so the focus is given a new
    // place explicitly.
    _docxCard->setFocus(Qt::OtherFocusReason);
}

// For messages around choosing a file; failures of the reading itself go to ExtractionFailedDialog
// instead. Without a handler the text is dropped.
void SmartAddScreen::showFailure(const QString &text)
{
    if (_deps.showError)
        _deps.showError(this, text);
}

// Runs in a fixed order: check the file, ask the tax mode, turn busy, read, apply the tax mode,
// open the review, turn idle. An early return happens only before the busy flag is set; after
// that, success and failure both reach the reset at the end.
Async<void> SmartAddScreen::startExtraction()
{
    if (_isProcessing)
        co_return;
    if (!_fileBytes || _fileBytes->isEmpty()) {
        showFailure(QStringLiteral("Please select a document or photo first."));
        co_return;
    }
    std::optional<bool> inclusive;
    if (_deps.askTaxMode) {
        QFuture<std::optional<bool>> asking = _deps.askTaxMode(this);
        inclusive = co_await asking;
    }
    // Tests whether there is an answer, not what it is: false is a valid choice (rates without
    // GST) and goes on. A dismissed question and a missing askTaxMode both end here with nothing
    // changed.
    if (!inclusive)
        co_return;
    _isTaxInclusive = *inclusive;
    _isProcessing = true;
    _statusText = QStringLiteral("Scanning document...");
    refresh();

    // A copy that the worker and the services can use without touching the screen's fields.
    // QByteArray shares its data, so the copy is cheap.
    const QByteArray bytes = *_fileBytes;
    // Anything that is not a photo goes to the Word reader. Both pickers set the type together
    // with the bytes.
    const bool docx = _selectedType != SmartInputType::photo;
    // Holds the text until the screen is idle again, so the dialog opens over a screen that no
    // longer shows progress.
    std::optional<QString> failure;
    try {
        smart_add::Extraction extraction;
        if (docx) {
            _statusText = QStringLiteral("Scanning Word document & tables locally...");
            refresh();
            // The task captures only the bytes, not the screen, so it can run to its end even if
            // the screen closes. What the reader throws travels through the future and comes out
            // at the co_await.
            QFuture<smart_add::Extraction> reading
                = QtConcurrent::run([bytes] { return smart_add::readWordBill(bytes); });
            extraction = co_await reading;
        } else {
            _statusText = QStringLiteral("Scanning photo with on-device smart OCR...");
            refresh();
            // Carries the failure out of the handler, because a coroutine may not use co_await
            // inside a catch block and the AI call below has to wait.
            std::exception_ptr localFailure;
            try {
                // A missing recogniser is turned into a failed future, so it takes the same way to
                // the AI reader as one that fails.
                QFuture<QString> recognising = _deps.recognizeText
                    ? _deps.recognizeText(bytes)
                    : QtFuture::makeExceptionalFuture<QString>(
                        std::make_exception_ptr(std::runtime_error("No text recogniser is available.")));
                const QString text = co_await recognising;
                // Parsing sits in the same try block as the recognition: a photo whose text was
                // read but gave no product line also moves on to the AI reader.
                QFuture<smart_add::Extraction> reading
                    = QtConcurrent::run([text] { return smart_add::readPhotoText(text); });
                extraction = co_await reading;
            } catch (...) {
                localFailure = std::current_exception();
            }
            // What the device could not read goes to the AI reader, as the item editor does.
            if (localFailure && !_deps.extractPackageFromImage)
                std::rethrow_exception(localFailure);
            if (localFailure) {
                _statusText = QStringLiteral("Scanning bill with AI...");
                refresh();
                // JPEG is assumed when the MIME type could not be told from the file name.
                QFuture<AISmartExtractionPackage> answer
                    = _deps.extractPackageFromImage(bytes, _mimeType.value_or(QStringLiteral("image/jpeg")));
                AISmartExtractionPackage package = co_await answer;
                // An answer without lines counts as a failure, so the review is not opened on an
                // empty list.
                if (package.items.isEmpty())
                    throw smart_add::NothingFoundError();
                extraction.items = std::move(package.items);
                extraction.metadata = std::move(package.metadata);
            }
        }
        // Must come before the list is put into the map, because QVariant::fromValue stores a copy
        // that later changes would not reach.
        smart_add::applyTaxMode(extraction.items, _isTaxInclusive);
        // All three keys are inserted each time. A missing header or supplier is an invalid
        // QVariant, so a receiver has to test the value and not whether the key exists.
        QVariantMap extra;
        extra.insert(QStringLiteral("items"), QVariant::fromValue(extraction.items));
        extra.insert(
            QStringLiteral("metadata"), extraction.metadata ? QVariant::fromValue(*extraction.metadata) : QVariant());
        extra.insert(QStringLiteral("supplier"), _supplier ? QVariant::fromValue(*_supplier) : QVariant());
        if (_deps.push)
            _deps.push(QStringLiteral("/items/smart-review"), extra);
    } catch (...) {
        failure = smart_add::shownFailure(std::current_exception());
    }
    // Resumed only while the screen lives: a closed screen drops its result above.
    _isProcessing = false;
    refresh();
    if (failure)
        ExtractionFailedDialog::show(this, *failure);
}

// A change of theme needs both calls: restyle() for the screen's own sheet and refresh() for the
// cards and the file icon, which are coloured there. The event goes on to the base class in either
// case.
bool SmartAddScreen::event(QEvent *event)
{
    if (themeFlipped(event, _dark)) {
        restyle();
        refresh();
    }
    return QWidget::event(event);
}

} // namespace tarvello
