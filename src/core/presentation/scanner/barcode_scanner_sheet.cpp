// The scanner sheet.
#include "core/presentation/scanner/barcode_scanner_sheet.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/scanner/camera_scanner.h"
#include "core/services/scanner/scanner_feedback_helper.h"
#include "core/theme/palette.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Builds a modal sheet that gathers codes from the camera handler and the typed field and passes
// both through handleDetectedCode(). There the repeat guard decides, then come the beep, the
// refreshed texts and the caller's per-code callback. In single mode an accepted code is stored
// and closes the sheet; in continuous mode the sheet stays open and counts. Closing runs through
// done(), which reports to the caller once. The constructor creates the widgets before the first
// setTypedEntryShown() and refreshTexts(), because those two use them.
constexpr int kFrameWidth = 260;
constexpr int kFrameHeight = 180;
// Travel of the scan line inside the frame: from 0 to 168, so the 2 px line stays within the 180
// px height.
constexpr int kSweepPx = 168;
// Time for one direction; a full down-and-up cycle takes twice this, 3000 ms.
constexpr int kSweepMs = 1500;

QString sheetStyle()
{
    using namespace palette;
    const Colours &c = kDark;
    // Each arg() fills the lowest-numbered marker left, so the calls below must stay in marker
    // order: surface is %1, the card radius %2, and so on to outline as %10. A new colour needs
    // the next number and a call at the matching place.
    return QStringLiteral(
        "#scannerSheet { background: %1; border-top-left-radius: %2px; border-top-right-radius: %2px; }"
        "#scannerSheet QLabel { color: %3; }"
        "#scannerSheet #scannerSubtitleLabel, #scannerSheet #noCameraLabel { color: %4; }"
        "#scannerCameraArea { background: %5; border-radius: %6px; }"
        "#scannerFrame { border: 2px solid %7; border-radius: %6px; background: transparent; }"
        "#scannerLine { background: %7; }"
        "#scannerBannerLabel { background: %8; color: %3; border-radius: %6px; padding: 6px 10px; }"
        "#scannerSheet QLineEdit { background: %9; color: %3; border: 1px solid %10; "
        "border-radius: %6px; padding: 8px; }"
        "#scannerSheet QPushButton, #scannerSheet QToolButton { color: %3; background: %9; "
        "border: 1px solid %10; border-radius: %6px; padding: 6px 12px; }"
        "#scannerSheet QPushButton:focus, #scannerSheet QToolButton:focus { border-color: %7; }"
        "#scannerSheet #scannerDoneButton { background: %8; border-color: %8; }")
        .arg(css(c.surface))
        .arg(radius::kCard)
        .arg(css(c.mainText))
        .arg(css(c.secondaryText))
        .arg(css(c.background))
        .arg(radius::kSmall)
        .arg(css(c.primary))
        .arg(css(state::kSuccess))
        .arg(css(c.surfaceHighest))
        .arg(css(c.outline));
}

} // namespace

// Compares with the last accepted code alone, so A, B, A in quick succession gives three
// acceptances. A rejected repeat does not renew the time: with A accepted at 10000 ms, A at 11000
// is dropped, and A at 11400 is accepted again because 1400 is not below the limit. A code held in
// view therefore counts again at intervals.
std::optional<QString> ScanRepeatGuard::accept(const QString &code, qint64 nowMs)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed == _lastCode && nowMs - _lastMs < kRepeatMs)
        return std::nullopt;
    _lastCode = trimmed;
    _lastMs = nowMs;
    ++_count;
    return trimmed;
}

// A null context gives a sheet without a parent, which then takes the fixed fallback size. The
// returned pointer is good until the sheet closes and deletes itself, so a caller that keeps it
// should guard it.
BarcodeScannerSheet *BarcodeScannerSheet::show(
    QWidget *context, const QString &title, const QString &subtitle, Options options, Done done)
{
    auto *sheet = new BarcodeScannerSheet(
        context ? context->window() : nullptr, title, subtitle, std::move(options), std::move(done));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    // Focus is set again after opening, when the sheet is on screen and the field can take the
    // keyboard.
    if (sheet->_typedField && sheet->_typedRow->isVisibleTo(sheet))
        sheet->_typedField->setFocus();
    return sheet;
}

BarcodeScannerSheet::BarcodeScannerSheet(
    QWidget *parent, const QString &title, const QString &subtitle, Options options, Done doneHandler)
    : QDialog(parent)
    , _options(std::move(options))
    , _done(std::move(doneHandler))
    , _camera(createCameraScanner())
{
    setObjectName(QStringLiteral("scannerSheet"));
    setWindowTitle(title);
    setStyleSheet(sheetStyle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);

    auto *handle = new QWidget(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(palette::css(palette::kDark.outline)));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    // Header.
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(QStringLiteral("▥"), this);
    header->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("scannerTitleLabel"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto *subtitleLabel = new QLabel(this);
    subtitleLabel->setObjectName(QStringLiteral("scannerSubtitleLabel"));
    // Cuts the subtitle at 420 px so that a long one cannot stretch the header; the tooltip keeps
    // the full text.
    subtitleLabel->setText(subtitleLabel->fontMetrics().elidedText(subtitle, Qt::ElideRight, 420));
    subtitleLabel->setToolTip(subtitle);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    header->addLayout(texts, 1);
    _torchButton = new QToolButton(this);
    _torchButton->setObjectName(QStringLiteral("torchButton"));
    _torchButton->setText(QStringLiteral("⚡"));
    _torchButton->setToolTip(QStringLiteral("Turn On Flash"));
    _torchButton->setEnabled(_camera->isAvailable());
    connect(_torchButton, &QToolButton::clicked, this, [this] {
        _camera->toggleTorch();
        // Asks the camera for the state after the toggle instead of assuming that it changed.
        _torchButton->setToolTip(
            _camera->isTorchOn() ? QStringLiteral("Turn Off Flash") : QStringLiteral("Turn On Flash"));
    });
    auto *switchButton = new QToolButton(this);
    switchButton->setObjectName(QStringLiteral("switchCameraButton"));
    switchButton->setText(QStringLiteral("⟲"));
    switchButton->setToolTip(QStringLiteral("Switch Camera"));
    switchButton->setEnabled(_camera->isAvailable());
    connect(switchButton, &QToolButton::clicked, this, [this] { _camera->switchCamera(); });
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("closeScannerButton"));
    closeButton->setText(QStringLiteral("✕"));
    closeButton->setToolTip(QStringLiteral("Close Scanner"));
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(_torchButton);
    header->addWidget(switchButton);
    header->addWidget(closeButton);
    layout->addLayout(header);

    if (_options.statusView) {
        // Reparenting hands ownership to the sheet, so the view is destroyed with it and the
        // caller must not delete it later.
        _options.statusView->setParent(this);
        layout->addWidget(_options.statusView);
    }

    // Camera area with its scanning frame and line.
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("scannerCameraArea"));
    area->setAttribute(Qt::WA_StyledBackground);
    area->setMinimumHeight(kFrameHeight + 40);
    auto *areaLayout = new QVBoxLayout(area);
    QWidget *view = _camera->createView(area);
    areaLayout->addWidget(view, 1);
    _banner = new QLabel(area);
    _banner->setObjectName(QStringLiteral("scannerBannerLabel"));
    _banner->hide();
    areaLayout->addWidget(_banner, 0, Qt::AlignHCenter | Qt::AlignBottom);
    // The frame belongs to no layout because it lies over the camera view; eventFilter() centres
    // it whenever the area is resized. It lets mouse events through to what is below.
    _frame = new QWidget(area);
    _frame->setObjectName(QStringLiteral("scannerFrame"));
    _frame->setAttribute(Qt::WA_StyledBackground);
    _frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    _frame->resize(kFrameWidth, kFrameHeight);
    _scanLine = new QWidget(_frame);
    _scanLine->setObjectName(QStringLiteral("scannerLine"));
    _scanLine->setAttribute(Qt::WA_StyledBackground);
    _scanLine->setGeometry(8, 0, kFrameWidth - 16, 2);
    area->installEventFilter(this);
    layout->addWidget(area, 1);
    _sweep = new QVariantAnimation(this);
    _sweep->setStartValue(0);
    // The halfway key makes one loop go down and back: 0 at the start, 84 after 750 ms, 168 after
    // 1500 ms and 0 again after 3000 ms. Without it the start and end values are equal and the
    // line would not move.
    _sweep->setKeyValueAt(0.5, kSweepPx);
    _sweep->setEndValue(0);
    _sweep->setDuration(2 * kSweepMs);
    _sweep->setLoopCount(-1);
    connect(_sweep, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { _scanLine->move(_scanLine->x(), value.toInt()); });
    _sweep->start();
    if (_camera->isAvailable())
        _camera->setDetectionHandler([this](const QStringList &codes) {
            // Takes the first non-empty code of a batch and drops the others, so one detection
            // yields at most one scan.
            for (const QString &code : codes) {
                if (!code.isEmpty()) {
                    handleDetectedCode(code);
                    return;
                }
            }
        });

    // Typed entry.
    _typedRow = new QWidget(this);
    auto *typedLayout = new QHBoxLayout(_typedRow);
    typedLayout->setContentsMargins(0, 0, 0, 0);
    _typedField = new QLineEdit(_typedRow);
    _typedField->setObjectName(QStringLiteral("typedCodeLineEdit"));
    _typedField->setPlaceholderText(QStringLiteral("Type barcode numbers manually..."));
    _typedField->installEventFilter(this);
    auto *addButton = new QPushButton(QStringLiteral("Add"), _typedRow);
    addButton->setObjectName(QStringLiteral("addTypedCodeButton"));
    // Push buttons in a dialog are auto-default unless told otherwise; turned off here and on the
    // buttons below, so Enter does not press one of them by surprise.
    addButton->setAutoDefault(false);
    connect(addButton, &QPushButton::clicked, this, &BarcodeScannerSheet::submitTyped);
    typedLayout->addWidget(_typedField, 1);
    typedLayout->addWidget(addButton);
    layout->addWidget(_typedRow);

    // Bottom row.
    auto *bottom = new QHBoxLayout;
    _typedToggle = new QPushButton(this);
    _typedToggle->setObjectName(QStringLiteral("typedEntryButton"));
    _typedToggle->setAutoDefault(false);
    connect(_typedToggle, &QPushButton::clicked, this, [this] { setTypedEntryShown(!isTypedEntryShown()); });
    bottom->addWidget(_typedToggle);
    bottom->addStretch(1);
    if (_options.continuous) {
        _doneButton = new QPushButton(this);
        _doneButton->setObjectName(QStringLiteral("scannerDoneButton"));
        _doneButton->setAutoDefault(false);
        // Rejecting loses nothing in continuous mode: the codes were already handed over one by
        // one, and done() reports no code there.
        connect(_doneButton, &QPushButton::clicked, this, &QDialog::reject);
        bottom->addWidget(_doneButton);
    }
    layout->addLayout(bottom);

    // Without a camera, typed entry is the way in: show it from the start.
    setTypedEntryShown(!_camera->isAvailable());
    refreshTexts();

    if (QWidget *window = parentWidget()) {
        // Takes 72% of the window height, at least 420, and the window width held between 520 and
        // 720. A 1000 x 800 window gives 720 x 576; a 400 x 500 one gives 520 x 420.
        const int height = int(window->height() * 0.72);
        resize(std::max(520, std::min(window->width(), 720)), std::max(height, 420));
    } else {
        resize(560, 520);
    }
}

BarcodeScannerSheet::~BarcodeScannerSheet()
{
    // The animation is a child and outlives this body, so it is stopped before the widgets it
    // moves are torn down.
    if (_sweep)
        _sweep->stop();
}

bool BarcodeScannerSheet::isTypedEntryShown() const
{
    // Asks whether the row would show if the sheet did, which gives the right answer before the
    // sheet is opened too; isVisible() would be false then.
    return _typedRow->isVisibleTo(this);
}

void BarcodeScannerSheet::setTypedEntryShown(bool shown)
{
    _typedRow->setVisible(shown);
    _typedToggle->setText(shown ? QStringLiteral("⌨ Hide Keyboard") : QStringLiteral("⌨ Type Barcode Manually"));
    if (shown)
        _typedField->setFocus();
}

void BarcodeScannerSheet::submitTyped()
{
    const QString text = _typedField->text().trimmed();
    if (text.isEmpty())
        return;
    // Cleared before the code is handed on, because in single mode that call closes the sheet.
    _typedField->clear();
    handleDetectedCode(text);
}

// Returns false for an empty code or a repeat, with no beep and no callback. Otherwise the texts
// are refreshed before the caller's callback runs, so the sheet already shows the new count by
// then.
bool BarcodeScannerSheet::handleDetectedCode(const QString &code)
{
    const auto accepted = _guard.accept(code, platform::clock().now().toMSecsSinceEpoch());
    if (!accepted)
        return false;
    ScannerFeedbackHelper::playBeep();
    refreshTexts();
    if (_options.onBarcodeScanned)
        _options.onBarcodeScanned(*accepted);
    if (!_options.continuous) {
        // Stored before accept(), since that leads straight into done(), which reads it.
        _result = accepted;
        accept();
    }
    return true;
}

void BarcodeScannerSheet::refreshTexts()
{
    // The banner stays hidden until the first accepted code of a continuous session, and in single
    // mode throughout.
    if (_options.continuous && _guard.count() > 0) {
        _banner->setText(QStringLiteral("✔ Scanned: ") + _guard.lastCode() + QStringLiteral(" (Total: ")
            + QString::number(_guard.count()) + QLatin1Char(')'));
        _banner->show();
    }
    // The button exists in continuous mode alone. With three accepted codes it reads "Done (3
    // Scanned)".
    if (_doneButton) {
        _doneButton->setText(_guard.count() == 0
                ? QStringLiteral("Done")
                : QStringLiteral("Done (") + QString::number(_guard.count()) + QStringLiteral(" Scanned)"));
    }
}

// Accepting and rejecting both end here. In single mode a rejected sheet has no stored result, so
// the caller receives nothing, the same answer as for a continuous session.
void BarcodeScannerSheet::done(int result)
{
    if (!_answered) {
        // Set before anything else runs, so a further call made during closing or from the
        // callback goes to the base class and does not report twice.
        _answered = true;
        _sweep->stop();
        const std::optional<QString> code = _options.continuous ? std::nullopt : _result;
        QDialog::done(result);
        // Called after the base class has closed the dialog, so the caller can open something else
        // without this sheet in front.
        if (_done)
            _done(code);
        return;
    }
    QDialog::done(result);
}

bool BarcodeScannerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _typedField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            submitTyped();
            // Consuming Enter keeps it from going on to the dialog's own key handling after the
            // code is submitted.
            return true;
        }
    }
    if (_frame && watched == _frame->parentWidget() && event->type() == QEvent::Resize) {
        const QWidget *area = _frame->parentWidget();
        // Centres the frame in the area: at 500 x 220 it goes to (120, 20). Raising it keeps it
        // above the camera view.
        _frame->move((area->width() - _frame->width()) / 2, (area->height() - _frame->height()) / 2);
        _frame->raise();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvello
