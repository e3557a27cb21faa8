// The barcode preview, its bars and the label-paper chooser.
#include "features/inventory/presentation/dialogs/barcode_dialogs.h"

#include "core/presentation/widgets/floating_message.h"
#include "core/theme/palette.h"
#include "features/inventory/presentation/dialogs/dialog_frame.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <zint.h>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// The paper chooser's width and inner margin; its option cards wrap within them.
constexpr int kOptionsWidth = 460;
// At this margin the 460-wide content leaves 460 - 2 * 20 = 420 pixels for the option cards and
// the wrapped question.
constexpr int kOptionsMargin = 20;

} // namespace

// Holds one size of 260 by 64, the same as sizeHint(). The bars themselves are kept as fractions
// of the width, so nothing in them depends on these numbers.
Code128View::Code128View(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("code128View"));
    setFixedSize(260, 64);
}

// Encodes the code once and keeps the result as fractions of the symbol's width; paintEvent() only
// scales them. Each way of failing (an empty code, a character above 0xFF, no symbol from zint, an
// encoding error) leaves _bars empty, which is what isEncodable() reports and what makes the
// widget paint the plain block.
void Code128View::setCode(const QString &code)
{
    // _encoded is needed beside the comparison because _code starts out empty: without it a first
    // call with an empty code would look like a repeat.
    if (_encoded && code == _code)
        return; // the same code: the bars stand
    _code = code;
    _encoded = true;
    // The old bars go before anything can fail, so a code that cannot be encoded does not keep
    // showing the bars of the one before it.
    _bars.clear();
    // Starting from false for an empty code sends it down the same path as an unencodable one. The
    // check on 0xFF has to come before toLatin1(), which cannot represent higher characters and
    // would hand zint a different text from the one shown under the bars.
    bool latin1 = !code.isEmpty();
    for (const QChar c : code) {
        if (c.unicode() > 0xFF)
            latin1 = false;
    }
    if (latin1) {
        const QByteArray bytes = code.toLatin1();
        if (zint_symbol *symbol = ZBarcode_Create()) {
            // The code is passed as plain bytes with its explicit length. zint's own readable text
            // is switched off, since the bars are drawn alone and the preview writes the code in a
            // label below them.
            symbol->symbology = BARCODE_CODE128;
            symbol->show_hrt = 0;
            symbol->input_mode = DATA_MODE;
            const int result = ZBarcode_Encode(
                symbol, reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
            // zint's warnings have values below ZINT_ERROR and still yield a symbol, so only real
            // errors are turned away. The width is checked as well because it is the divisor for
            // the bars.
            if (result < ZINT_ERROR && ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR && symbol->vector
                && symbol->vector->width > 0) {
                // Dividing by the whole width makes the bars independent of pixels. In a symbol
                // 200 units wide, a bar at 20 that is 4 wide becomes 0.1 and 0.02, which the
                // 260-pixel widget paints at 26 with a width of 5.2.
                const double total = symbol->vector->width;
                for (const zint_vector_rect *rect = symbol->vector->rectangles; rect; rect = rect->next)
                    _bars.emplace_back(double(rect->x) / total, double(rect->width) / total);
            }
            // This frees the vector and its rectangles too, so the fractions have to be copied out
            // before it. It runs whether or not the encoding worked.
            ZBarcode_Delete(symbol);
        }
    }
    update();
}

// Paints the bars over the full height and leaves the gaps between them untouched, so the light
// parts of the barcode are whatever lies behind the widget; in the preview that is the white card.
void Code128View::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_bars.empty()) {
        painter.fillRect(rect(), QColor::fromRgba(palette::inventory::kUnencodableBarcode));
        return;
    }
    // Positions stay fractional here. Rounding each bar's start and width to whole numbers first
    // would change the proportions between bars and gaps that a scanner reads.
    const double w = width();
    for (const auto &[x, barWidth] : _bars)
        painter.fillRect(QRectF(x * w, 0, barWidth * w, height()), QColor::fromRgba(palette::inventory::kBarInk));
}

// The dialog deletes itself after it finishes, by either paper or cancel, so the returned pointer
// is good only while the chooser is open. The connection is made before present() so that no way
// of closing can come ahead of it.
BarcodePrintOptionsDialog *BarcodePrintOptionsDialog::show(
    QWidget *context, const QString &jobTitle, const QList<BarcodeLabelData> &labels, Printer printer)
{
    auto *dialog = new BarcodePrintOptionsDialog(context, jobTitle, labels, std::move(printer));
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->present();
    return dialog;
}

// Builds the whole chooser: title and label count, one card per paper, and Cancel. An empty
// printer is replaced by barcode_labels::printLabels here, so choose() can call _printer without
// testing it. The labels are taken over as a list of the dialog's own, and the count shown is that
// list's size.
BarcodePrintOptionsDialog::BarcodePrintOptionsDialog(
    QWidget *context, QString jobTitle, QList<BarcodeLabelData> labels, Printer printer)
    : OverlayDialog(context)
    , _jobTitle(std::move(jobTitle))
    , _labels(std::move(labels))
    , _printer(printer ? std::move(printer) : Printer(barcode_labels::printLabels))
{
    setObjectName(QStringLiteral("barcodePrintOptions"));
    const bool dark = isDark(context);
    const palette::Colours &c = palette::colours(dark);
    auto *content = new QFrame;
    content->setObjectName(QStringLiteral("printOptionsContent"));
    content->setStyleSheet(QStringLiteral("QFrame#printOptionsContent { background: %1; border-radius: %2px; } "
                                          "QLabel { color: %3; }")
                               .arg(palette::css(c.surface))
                               .arg(palette::radius::kCard)
                               .arg(palette::css(c.mainText)));
    content->setFixedWidth(kOptionsWidth);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(kOptionsMargin, kOptionsMargin, kOptionsMargin, kOptionsMargin);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("🖨"), content));
    auto *titles = new QVBoxLayout;
    titles->addWidget(dialog_frame::title(QStringLiteral("Print Barcode Labels"), content));
    auto *count = new QLabel(
        QStringLiteral("Total ") + QString::number(_labels.size()) + QStringLiteral(" product label(s) ready"),
        content);
    count->setObjectName(QStringLiteral("labelCount"));
    titles->addWidget(count);
    titleRow->addLayout(titles, 1);
    layout->addLayout(titleRow);
    auto *question = new QLabel(QStringLiteral("Aap kis paper par print karna chahte hain?"), content);
    question->setWordWrap(true);
    layout->addWidget(question);
    // One row of the table below. The texts are UTF-8 and are decoded as such; the name is the
    // button's object name and is kept to Latin-1.
    struct Card
    {
        QRgb colour;
        const char *badge;
        const char *title;
        const char *text;
        BarcodePrintMode mode;
        const char *name;
    };
    // The titles are written with "&&", the form in which a button's text shows a single
    // ampersand. They end up in plain labels and in the accessible name, where both characters
    // would be visible, so the loop reduces them to one.
    const Card cards[] = {
        { palette::state::kSuccessDeep, "RECOMMENDED FOR SHOPS", "1. A4 Sticker Sheet (Peel && Stick)",
            "Oddy 24L ya Avery pre-cut sticker paper. Scissor ki zaroorat nahi — ungli se peel karke direct product "
            "par chipkayein!",
            BarcodePrintMode::stickerSheet, "stickerSheetOption" },
        { palette::accent::kBlue, "SCISSOR / CUTTER GRID", "2. Normal A4 Paper (With Cut Guides)",
            "Sadharan photocopy / A4 paper. Seedhi dashed cutting lines (✂) ke sath print hoga — 15 seconds me "
            "straight cut lagayein.",
            BarcodePrintMode::scissorsCut, "cutGuidesOption" },
        { palette::accent::kAmber, "THERMAL BARCODE PRINTER", "3. Thermal Label Roll (Continuous Strip)",
            "TVS, TSC, Zebra ya 2-inch/3-inch thermal barcode sticker roll printer ke liye single-strip layout.",
            BarcodePrintMode::thermalRoll, "thermalRollOption" },
    };
    for (const Card &card : cards) {
        auto *button = new QPushButton(content);
        button->setObjectName(QString::fromLatin1(card.name));
        // A push button's own text does not wrap; the card's lines are labels on it.
        const QString title = QString::fromUtf8(card.title).replace(QStringLiteral("&&"), QStringLiteral("&"));
        // The button has no text of its own, so without these two a screen reader would find
        // nothing to read on it.
        button->setAccessibleName(title);
        button->setAccessibleDescription(QString::fromUtf8(card.text));
        QColor tint = QColor::fromRgba(card.colour);
        // The card is a thin wash of its own colour: 40 of 255 is about 16 percent on the dark
        // surface, 22 of 255 about 9 percent on the light one.
        tint.setAlpha(dark ? 40 : 22);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px; background: %1; "
                                             "border: 1px solid %2; border-radius: %3px; color: %4; } "
                                             "QPushButton:focus { border: 2px solid %2; }")
                                  .arg(palette::css(tint.rgba()), palette::css(card.colour))
                                  .arg(palette::radius::kCard)
                                  .arg(palette::css(c.mainText)));
        auto *lines = new QVBoxLayout(button);
        lines->setContentsMargins(12, 10, 12, 10);
        lines->setSpacing(2);
        // Adds one wrapped line to the current card. The labels let mouse events through, so a
        // press on the text reaches the button beneath. The captures are references to locals of
        // this pass of the loop, so the helper must not be kept for later.
        const auto addLine = [&](const QString &text, const QString &sheet) {
            auto *label = new QLabel(text, button);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setStyleSheet(sheet);
            lines->addWidget(label);
        };
        addLine(QString::fromUtf8(card.badge),
            QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: transparent; }")
                .arg(palette::css(card.colour))
                .arg(palette::font::kCaption - 1)
                .arg(palette::font::kBold));
        addLine(
            title, QStringLiteral("QLabel { font-weight: %1; background: transparent; }").arg(palette::font::kBold));
        addLine(QString::fromUtf8(card.text), QStringLiteral("QLabel { background: transparent; }"));
        // The card is as tall as its wrapped lines at the width it gets.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        button->setSizePolicy(policy);
        button->setMinimumHeight(86);
        // Copied out because the card table is a local of the constructor, while the click comes
        // long after it has returned.
        const BarcodePrintMode mode = card.mode;
        connect(button, &QPushButton::clicked, this, [this, mode] { choose(mode); });
        layout->addWidget(button);
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelPrintButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setContent(content);
}

// Closes the chooser first and prints on a later turn of the event loop, so it is off the screen
// while the printer function runs. Everything the printing needs is copied into the queued call,
// because the dialog may be deleted by then.
void BarcodePrintOptionsDialog::choose(BarcodePrintMode mode)
{
    const QString jobName = _jobTitle + barcode_labels::jobSuffix(mode);
    const QList<BarcodeLabelData> labels = _labels;
    Printer printer = _printer;
    // Guarded, since the parent window can be destroyed between the choice and the end of
    // printing. The failure message is then dropped, while the printing itself goes ahead.
    QPointer<QWidget> over(parentWidget());
    accept();
    // No context object is given on purpose of lifetime: tied to this dialog, the call would be
    // cancelled as soon as the dialog was deleted. It therefore captures no `this`.
    QTimer::singleShot(0, [jobName, labels, printer, over, mode] {
        const barcode_labels::PrintReport report = printer(jobName, labels, mode);
        if (report.outcome == barcode_labels::PrintOutcome::failed && over)
            FloatingMessage::show(over,
                { QStringLiteral("Could not print the labels: ") + report.error, message_colours::error, {}, 4000, {},
                    {} });
    });
}

// _done is set after construction and before present(), so it is in place before the user can
// close the preview. The dialog deletes itself after finishing, which limits how long the returned
// pointer may be used.
BarcodePreviewDialog *BarcodePreviewDialog::show(QWidget *context, const QString &code, const QString &currencySymbol,
    std::optional<double> price, const QString &productName, std::function<void(std::optional<QString>)> done,
    BarcodePrintOptionsDialog::Printer printer)
{
    auto *dialog = new BarcodePreviewDialog(context, code, currencySymbol, price, productName, std::move(printer));
    dialog->_done = std::move(done);
    // Every ending goes through finished, so this one handler tells the caller the outcome.
    // _answer holds the code only if the apply button set it; otherwise it is still empty and
    // reports a plain close.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int) {
        if (dialog->_done)
            dialog->_done(dialog->_answer);
        // Dropping the callback releases whatever it captured and keeps a second finished signal
        // from reporting again before the delayed deletion happens.
        dialog->_done = {};
        dialog->deleteLater();
    });
    dialog->present();
    return dialog;
}

// The printer may be empty here: it is merely kept and passed on to the paper chooser, which
// supplies the default.
BarcodePreviewDialog::BarcodePreviewDialog(QWidget *context, QString code, QString currencySymbol,
    std::optional<double> price, QString productName, BarcodePrintOptionsDialog::Printer printer)
    : OverlayDialog(context)
    , _code(std::move(code))
    , _currencySymbol(std::move(currencySymbol))
    , _price(price)
    , _productName(std::move(productName))
    , _printer(std::move(printer))
{
    setObjectName(QStringLiteral("barcodePreview"));
    const bool dark = isDark(context);
    const palette::Colours &c = palette::colours(dark);
    auto *content = new QFrame;
    content->setObjectName(QStringLiteral("previewContent"));
    content->setStyleSheet(QStringLiteral("QFrame#previewContent { background: %1; border-radius: %2px; } "
                                          "QLabel { color: %3; }")
                               .arg(palette::css(c.surface))
                               .arg(palette::radius::kCard)
                               .arg(palette::css(c.mainText)));
    content->setFixedWidth(420);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 20);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(dialog_frame::title(QStringLiteral("▥ Product Barcode"), content), 1);
    auto *close = new QToolButton(content);
    close->setObjectName(QStringLiteral("closePreviewButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    // The card is white in both themes, as a label is.
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("barcodeCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#barcodeCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       " QFrame#barcodeCard QLabel { color: %4; background: transparent; }")
            .arg(palette::css(palette::inventory::kLabelPaper), palette::css(palette::kLight.cardBorder))
            .arg(palette::radius::kSmall)
            .arg(palette::css(palette::inventory::kBarInk)));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setAlignment(Qt::AlignHCenter);
    const QString shownName = _productName.isEmpty() ? QStringLiteral("Product Item") : _productName;
    auto *name = new QLabel(card);
    name->setObjectName(QStringLiteral("previewName"));
    // The content is 420 wide with side margins of 20, which leaves 380 for the card; cutting the
    // name at 340 keeps room for the card's own margins. Only the preview is shortened, as label()
    // passes the full name.
    name->setText(name->fontMetrics().elidedText(shownName, Qt::ElideRight, 340));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
    cardLayout->addWidget(name);
    // A missing price and a price of zero or less both leave the line out. Otherwise it is rounded
    // to whole units, halves upwards: 149.5 shows as 150 and 149.4 as 149. label() hands on the
    // unrounded value.
    if (_price && *_price > 0) {
        auto *mrp = new QLabel(
            QStringLiteral("MRP: ") + _currencySymbol + u' ' + QString::number(std::round(*_price), 'f', 0), card);
        mrp->setObjectName(QStringLiteral("previewMrp"));
        mrp->setAlignment(Qt::AlignCenter);
        cardLayout->addWidget(mrp);
    }
    _bars = new Code128View(card);
    _bars->setCode(_code);
    cardLayout->addWidget(_bars, 0, Qt::AlignHCenter);
    auto *codeLabel = new QLabel(_code, card);
    codeLabel->setObjectName(QStringLiteral("previewCode"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    // Absolute spacing adds 3 pixels after each character whatever the font size, which makes a
    // long run of digits easier to compare with a printed one.
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    codeLabel->setFont(mono);
    codeLabel->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(codeLabel);
    layout->addWidget(card);

    auto *row = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("⧉ Copy Code"), content);
    copy->setObjectName(QStringLiteral("copyCodeButton"));
    auto *print = new QPushButton(QStringLiteral("🖨 Print Label"), content);
    print->setObjectName(QStringLiteral("printLabelButton"));
    row->addWidget(copy, 1);
    row->addWidget(print, 1);
    layout->addLayout(row);
    auto *apply = new QPushButton(QStringLiteral("Apply to Item"), content);
    apply->setObjectName(QStringLiteral("applyCodeButton"));
    dialog_frame::fill(apply, palette::dialog_accent::kBlue);
    layout->addWidget(apply);
    connect(copy, &QPushButton::clicked, this, [this] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(_code);
        FloatingMessage::show(this,
            { QStringLiteral("Barcode copied to clipboard!"), message_colours::success, QStringLiteral("✓"), 1000, {},
                {} });
    });
    // The chooser opens on top and the preview stays open, so the code can still be applied after
    // printing. The label is built at the press and sent as a list of one.
    connect(print, &QPushButton::clicked, this,
        [this] { BarcodePrintOptionsDialog::show(this, QStringLiteral("Barcode - ") + _code, { label() }, _printer); });
    // The answer has to be stored before accept(), because accept() emits finished, and the
    // handler set up in show() reads it there.
    connect(apply, &QPushButton::clicked, this, [this] {
        _answer = _code;
        accept();
    });
    setContent(content);
    apply->setFocus();
}

BarcodeLabelData BarcodePreviewDialog::label() const
{
    return { _productName.isEmpty() ? QStringLiteral("Product Item") : _productName, _code, _price, _currencySymbol };
}

} // namespace tarvello
