// The document preview dialog.
#include "features/invoices/presentation/widgets/invoice_preview_dialog.h"

#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/pdf_service/pdf_service.h"
#include "core/theme/palette.h"
#include "features/invoices/presentation/desk_documents.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtPdf/QPdfDocument>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

using invoice_desk::PreviewFormat;

// Shows an invoice or quotation as page images and lets the user print it, save it or send a
// WhatsApp message about it. render() gathers settings and products on the calling thread, then a
// worker produces the PDF bytes and turns the pages into images, and showPages() puts them on
// screen or shows the failure. _pdf holds the bytes that print() and saveAs() use, and it is empty
// from the start of a rendering until a good result arrives. _generation tells the newest
// rendering from superseded ones, while _pending counts those still running. The format buttons
// are created in the order of kFormats, and dressFormatButtons() relies on that order.
constexpr PreviewFormat kFormats[] = { PreviewFormat::a4, PreviewFormat::a5, PreviewFormat::thermal };
// Pixels per point of the pages on screen.
constexpr double kPreviewScale = 1.25;

// Besides the shared look, this escapes ampersands, which Qt would otherwise read as shortcut
// markers, and turns auto-default off so that a focused button does not claim the Enter key.
QPushButton *headerButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(escapeAmpersands(text), parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The dialog has to live on the heap because it deletes itself on closing. The returned pointer is
// therefore valid only until then, and a caller that keeps it longer needs a QPointer.
InvoicePreviewDialog *InvoicePreviewDialog::show(QWidget *context, Deps deps, invoice_desk::PreviewSubject subject)
{
    auto *dialog = new InvoicePreviewDialog(context, std::move(deps), std::move(subject));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    return dialog;
}

InvoicePreviewDialog::InvoicePreviewDialog(QWidget *context, Deps deps, invoice_desk::PreviewSubject subject)
    : OverlayDialog(context)
    , _deps(std::move(deps))
    , _subject(std::move(subject))
{
    setObjectName(QStringLiteral("invoicePreviewDialog"));
    setAccessibleName(_subject.documentTitle());
    // The theme is read once and kept, because dressFormatButtons() restyles the buttons later,
    // when the context widget is no longer at hand.
    _dark = isDark(context);
    const palette::Colours &c = palette::colours(_dark);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("previewCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#previewCard { background: %1; border: 1px solid %2; border-radius: %3px; } "
                       "QLabel { color: %4; }")
            .arg(palette::css(c.formPanel), palette::css(c.cardBorder))
            .arg(palette::radius::kCard)
            .arg(palette::css(c.mainText)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kMedium);

    // The header: icon, title with its status chip and customer line, the format switch,
    // WhatsApp and close.
    auto *header = new QHBoxLayout;
    header->setSpacing(palette::spacing::kMedium);
    const bool quotation = _subject.isQuotation();
    const QRgb docColour = quotation ? palette::dialog_accent::kTeal : palette::dialog_accent::kBlue;
    auto *icon = new QLabel(quotation ? QStringLiteral("📝") : QStringLiteral("🧾"), card);
    icon->setObjectName(QStringLiteral("previewIconLabel"));
    icon->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; }")
                            .arg(palette::css(docColour))
                            .arg(palette::font::kHeadline));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(card);
    title->setObjectName(QStringLiteral("previewTitleLabel"));
    // Plain text here and on the subtitle and file name shows names containing markup characters
    // literally.
    title->setTextFormat(Qt::PlainText);
    title->setText(_subject.documentTitle());
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                             .arg(palette::font::kHeavy)
                             .arg(palette::font::kTitle));
    titleRow->addWidget(title);
    // A quotation has no paid state to signal, so it stays teal. An invoice is green when paid and
    // deep red otherwise.
    const QRgb statusColour = quotation
        ? palette::dialog_accent::kTeal
        : (_subject.isPaid() ? palette::dialog_accent::kGreen : palette::state::kDeepRed);
    auto *status = new QLabel(card);
    status->setObjectName(QStringLiteral("previewStatusLabel"));
    status->setText(quotation ? _subject.statusText() : QStringLiteral("● ") + _subject.statusText());
    status->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: %2px; padding: 1px "
                                         "%3px; font-weight: %4; font-size: %5px; }")
                              .arg(palette::css(statusColour))
                              .arg(palette::radius::kSmall)
                              .arg(palette::spacing::kSmall)
                              .arg(palette::font::kBold)
                              .arg(palette::font::kCaption));
    titleRow->addWidget(status);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    auto *subtitle = new QLabel(card);
    subtitle->setObjectName(QStringLiteral("previewSubtitleLabel"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setText(_subject.subtitle());
    subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(palette::css(c.secondaryText)));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);

    for (PreviewFormat format : kFormats) {
        QPushButton *button = headerButton(invoice_desk::formatLabel(format),
            QStringLiteral("formatButton_") + invoice_desk::formatValue(format), card);
        button->setCheckable(true);
        // The format is captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, format] { selectFormat(format); });
        header->addWidget(button);
        _formatButtons << button;
    }
    QPushButton *whatsApp = headerButton(QStringLiteral("WhatsApp"), QStringLiteral("previewWhatsAppButton"), card);
    whatsApp->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: "
                       "%4px %5px; font-weight: %6; } QPushButton:focus { border: 2px solid %7; }")
            .arg(palette::css(palette::reports::kWhatsApp), palette::css(palette::dashboard::kOnAccent))
            .arg(palette::radius::kSmall)
            .arg(palette::spacing::kTight)
            .arg(palette::spacing::kMedium)
            .arg(palette::font::kBold)
            .arg(palette::css(palette::dialog_accent::kBlue)));
    connect(whatsApp, &QPushButton::clicked, this, &InvoicePreviewDialog::shareWhatsApp);
    header->addWidget(whatsApp);
    QPushButton *close = headerButton(QStringLiteral("✕"), QStringLiteral("closePreviewButton"), card);
    close->setToolTip(QStringLiteral("Close Preview"));
    close->setAccessibleName(QStringLiteral("Close Preview"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

    // The pane: progress, the pages, or a failure with a retry.
    _pane = new QStackedWidget(card);
    _pane->setObjectName(QStringLiteral("previewPane"));
    _progress = new QWidget(_pane);
    _progress->setObjectName(QStringLiteral("previewProgress"));
    auto *progressLayout = new QVBoxLayout(_progress);
    progressLayout->addStretch(1);
    auto *bar = new QProgressBar(_progress);
    // An equal minimum and maximum of 0 makes the bar a busy indicator, as the rendering reports
    // no progress steps.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(200);
    progressLayout->addWidget(bar, 0, Qt::AlignHCenter);
    auto *rendering = new QLabel(QStringLiteral("Rendering High-Fidelity Vector Document..."), _progress);
    rendering->setObjectName(QStringLiteral("renderingLabel"));
    progressLayout->addWidget(rendering, 0, Qt::AlignHCenter);
    progressLayout->addStretch(1);
    _pane->addWidget(_progress);

    _scroll = new QScrollArea(_pane);
    _scroll->setObjectName(QStringLiteral("previewPagesScrollArea"));
    // Lets the page host grow with the viewport, which keeps the pages centred when the window is
    // wider than they are.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; }").arg(palette::css(c.cardBorder)));
    _pageHost = new QWidget(_scroll);
    _pageHost->setObjectName(QStringLiteral("previewPages"));
    _pageHost->setStyleSheet(
        QStringLiteral("QWidget#previewPages { background: %1; }").arg(palette::css(c.cardBorder)));
    _pageLayout = new QVBoxLayout(_pageHost);
    _pageLayout->setSpacing(palette::spacing::kLarge);
    _pageLayout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    _scroll->setWidget(_pageHost);
    _pane->addWidget(_scroll);

    _failure = new QWidget(_pane);
    _failure->setObjectName(QStringLiteral("previewFailure"));
    auto *failureLayout = new QVBoxLayout(_failure);
    failureLayout->addStretch(1);
    _failureText = new QLabel(_failure);
    _failureText->setObjectName(QStringLiteral("renderErrorLabel"));
    // The text can include an exception's message, so it is shown literally and not parsed as rich
    // text.
    _failureText->setTextFormat(Qt::PlainText);
    _failureText->setWordWrap(true);
    _failureText->setAlignment(Qt::AlignCenter);
    _failureText->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(palette::css(c.errorText)));
    failureLayout->addWidget(_failureText);
    QPushButton *retryButton = headerButton(QStringLiteral("Retry"), QStringLiteral("retryRenderButton"), _failure);
    connect(retryButton, &QPushButton::clicked, this, &InvoicePreviewDialog::retry);
    failureLayout->addWidget(retryButton, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    _pane->addWidget(_failure);
    layout->addWidget(_pane, 1);

    // The action bar of the document.
    auto *actions = new QHBoxLayout;
    auto *fileName = new QLabel(card);
    fileName->setObjectName(QStringLiteral("previewFileNameLabel"));
    fileName->setTextFormat(Qt::PlainText);
    fileName->setText(_subject.fileName());
    fileName->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(palette::css(c.secondaryText)));
    actions->addWidget(fileName, 1);
    _saveButton = headerButton(QStringLiteral("💾 Save As PDF"), QStringLiteral("previewSaveButton"), card);
    connect(_saveButton, &QPushButton::clicked, this, &InvoicePreviewDialog::saveAs);
    actions->addWidget(_saveButton);
    _printButton = headerButton(QStringLiteral("🖨 Print"), QStringLiteral("previewPrintButton"), card);
    connect(_printButton, &QPushButton::clicked, this, &InvoicePreviewDialog::print);
    actions->addWidget(_printButton);
    layout->addLayout(actions);

    setContent(card);
    dressFormatButtons();
    // Must stay last: render() switches the pane and disables the print and save buttons, so those
    // widgets have to exist already.
    render();
}

// Takes 92 percent of the area in each direction, with a floor of 320 by 240. An area of 1000 by
// 800 gives 920 by 736, while a width of 300 would give 276 and is raised to 320.
QSize InvoicePreviewDialog::contentSize(QSize area) const
{
    // Most of the window.
    return { std::max(320, int(area.width() * 0.92)), std::max(240, int(area.height() * 0.92)) };
}

// The modifiers must be exactly Ctrl, so Ctrl+Shift+P goes on to the base class. These keys bypass
// the disabled state of the buttons, which is why print() and saveAs() check isRendered()
// themselves.
void InvoicePreviewDialog::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+P prints and Ctrl+S saves, as in any document window.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_P) {
        print();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_S) {
        saveAs();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

void InvoicePreviewDialog::selectFormat(PreviewFormat format)
{
    if (format == _format) {
        // Clicking the format already chosen makes Qt uncheck its button, so the buttons are
        // dressed again to restore the check, without a new rendering.
        dressFormatButtons();
        return;
    }
    // Set before the two calls below, since both read _format.
    _format = format;
    dressFormatButtons();
    render();
}

void InvoicePreviewDialog::retry()
{
    render();
}

void InvoicePreviewDialog::dressFormatButtons()
{
    const palette::Colours &c = palette::colours(_dark);
    for (int n = 0; n < int(_formatButtons.size()); ++n) {
        // Button n stands for kFormats[n], so the list of buttons and the array must keep the same
        // order and length.
        const bool chosen = kFormats[n] == _format;
        QPushButton *button = _formatButtons.at(n);
        button->setChecked(chosen);
        button->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; border-radius: %3px; border: 1px solid "
                                             "%4; background: %5; color: %6; font-weight: %7; }"
                                             " QPushButton:focus { border: 2px solid %8; }")
                                  .arg(palette::spacing::kTight)
                                  .arg(palette::spacing::kMedium)
                                  .arg(palette::radius::kSmall)
                                  .arg(palette::css(chosen ? palette::dialog_accent::kBlue : c.cardBorder),
                                      palette::css(chosen ? palette::dialog_accent::kBlue : c.formPanel),
                                      palette::css(chosen ? palette::dashboard::kOnAccent : c.mainText))
                                  .arg(chosen ? QString::number(palette::font::kBold) : QStringLiteral("normal"))
                                  .arg(palette::css(palette::dialog_accent::kTeal)));
    }
}

// Starts a rendering of the current format and returns at once. The old bytes and page sizes are
// dropped first, so nothing from the previous format can be printed or saved while the new one is
// being made.
void InvoicePreviewDialog::render()
{
    // The number travels with the worker and comes back to showPages(). If A4 starts as 1 and the
    // user switches to A5, which starts as 2, the result carrying 1 no longer matches and is
    // discarded.
    const quint64 generation = ++_generation;
    ++_renders;
    // Raised once per rendering started and lowered once in showPages(), whether or not the result
    // is used. isRendered() needs it to be back at 0.
    ++_pending;
    _pdf.clear();
    _pageSizes.clear();
    _pane->setCurrentWidget(_progress);
    _printButton->setEnabled(false);
    _saveButton->setEnabled(false);
    // Settings and products are read here, on the calling thread, and packed into the request, so
    // the worker does not reach into the dialog or the settings object.
    const SettingsState settings = _deps.settings ? _deps.settings->state() : SettingsState {};
    const ProductsById products = _deps.products ? _deps.products() : ProductsById {};
    const DocumentRequest request
        = desk_documents::previewRequest(_format, _subject, settings, products, platform::clock().now());
    const bool thermal = _format == PreviewFormat::thermal;
    // Copying the function into a local lets the worker call it even after the dialog and its
    // _deps are gone.
    auto make = _deps.render ? _deps.render
                             : std::function<QByteArray(const DocumentRequest &, bool)>(&desk_documents::render);
    QtConcurrent::run([request, thermal, make]() -> Pages {
        Pages pages;
        try {
            pages.pdf = make(request, thermal);
            // The buffer reads straight from pages.pdf, so those bytes must stay unchanged while
            // the document is open. It is declared before the document so that it is destroyed
            // after it and the document never outlives its source.
            QBuffer buffer(&pages.pdf);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            // Bytes that do not load as a PDF, or that hold no pages, become an error here instead
            // of an empty preview.
            if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) {
                pages.error = QStringLiteral("The document could not be read back for the preview.");
                return pages;
            }
            for (int page = 0; page < document.pageCount(); ++page) {
                const QSizeF points = document.pagePointSize(page);
                pages.sizes << points;
                // Sizes in points are scaled by 1.25 and rounded to whole pixels: a page of 595 by
                // 842 points becomes 744 by 1053.
                const QSize pixels(int(std::lround(points.width() * kPreviewScale)),
                    int(std::lround(points.height() * kPreviewScale)));
                // The worker produces QImage, which can be used off the GUI thread. The conversion
                // to QPixmap waits for showPages().
                pages.images << document.render(page, pixels);
            }
        } catch (const std::exception &error) {
            // Exceptions are turned into text so that the continuation still runs; without that,
            // _pending would never drop and the progress page would stay. Pages finished before
            // the throw may remain in the result, but showPages() looks at the error first.
            pages.error = QStringLiteral("Could not render the document: ") + QString::fromUtf8(error.what());
        } catch (...) {
            pages.error = QStringLiteral("Could not render the document.");
        }
        return pages;
    }).then(lifetimeSafeContext(), [self = QPointer<InvoicePreviewDialog>(this), generation](const Pages &pages) {
        // The dialog may have been closed and deleted while the worker ran, in which case the
        // result is dropped.
        if (self)
            self->showPages(generation, pages);
    });
}

void InvoicePreviewDialog::showPages(quint64 generation, const Pages &pages)
{
    // Lowered before the generation check, because a superseded rendering has finished too. If it
    // returned without this, isRendered() would stay false for good.
    --_pending;
    if (generation != _generation)
        return; // a newer format is on its way
    // Taking an item out of the layout leaves both the item and its widget to the caller, so both
    // are deleted. For the trailing stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = _pageLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // On failure _pdf stays empty and the print and save buttons stay disabled, as render() left
    // them. Retry starts over with the same format.
    if (!pages.error.isEmpty()) {
        _failureText->setText(pages.error);
        _pane->setCurrentWidget(_failure);
        Q_EMIT renderFailed(pages.error);
        return;
    }
    _pdf = pages.pdf;
    _pageSizes = pages.sizes;
    for (int n = 0; n < int(pages.images.size()); ++n) {
        auto *page = new QLabel(_pageHost);
        page->setObjectName(QStringLiteral("previewPage"));
        // Paper is white in either theme; the rendered page itself is transparent.
        page->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; }")
                                .arg(palette::css(palette::colours(false).formPanel),
                                    palette::css(palette::colours(false).cardBorder)));
        page->setPixmap(QPixmap::fromImage(pages.images.at(n)));
        page->setAccessibleName(QStringLiteral("Page ") + QString::number(n + 1));
        _pageLayout->addWidget(page, 0, Qt::AlignHCenter);
    }
    // The stretch takes up the spare height, so a short document sits at the top of the pane.
    _pageLayout->addStretch(1);
    _pane->setCurrentWidget(_scroll);
    _printButton->setEnabled(true);
    _saveButton->setEnabled(true);
    Q_EMIT rendered();
}

// Shows a short notice over this dialog, in the error colour for a failure and the success colour
// otherwise.
void InvoicePreviewDialog::message(const QString &text, bool failure)
{
    FloatingMessageContent content;
    content.text = text;
    content.colour = failure ? message_colours::error : message_colours::success;
    FloatingMessage::show(this, content);
}

// Sends the bytes already on screen, so the printout matches the preview and nothing is rendered
// again. The page format is worked out from the selected format, with the roll flagged separately.
void InvoicePreviewDialog::print()
{
    if (!isRendered())
        return;
    const bool thermal = _format == PreviewFormat::thermal;
    const PrintPageFormat paper = PdfService::printPageFormat(thermal, invoice_desk::formatValue(_format));
    // Starting from failed means that an exception, which leaves the variable untouched, ends in
    // the same message as a reported failure. Other results pass without a message.
    PrintResult result = PrintResult::failed;
    try {
        result = platform::printing().printDocument(_pdf, _subject.fileName(), paper);
    } catch (const std::exception &error) {
        qDebug() << "InvoicePreviewDialog::print:" << error.what();
    }
    if (result == PrintResult::failed)
        message(QStringLiteral("Could not print ") + _subject.fileName() + QLatin1Char('.'), true);
}

void InvoicePreviewDialog::saveAs()
{
    if (!isRendered())
        return;
    const std::optional<QString> path = platform::fileSelector().saveFile(
        QStringLiteral("Save ") + _subject.documentTitle(), _subject.fileName(), { QStringLiteral("PDF (*.pdf)") });
    // Without a chosen path nothing is written and no message appears.
    if (!path)
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing the full length or committing fails, a file already at that path keeps its old
    // content.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(_pdf) != _pdf.size() || !file.commit()) {
        message(
            QStringLiteral("Could not save ") + _subject.fileName() + QStringLiteral(": ") + file.errorString(), true);
        return;
    }
    message(QStringLiteral("Saved ") + _subject.fileName(), false);
}

// Works from the subject alone, so it does not wait for a rendering. The link is launched only if
// isAllowed() accepts it; a refused link and a failed launch end in the same message.
void InvoicePreviewDialog::shareWhatsApp()
{
    const QUrl link = _subject.whatsAppLink();
    if (UrlLauncher::isAllowed(link) && platform::urlLauncher().launch(link))
        return;
    message(QStringLiteral("Could not open WhatsApp."), true);
}

} // namespace tarvello
