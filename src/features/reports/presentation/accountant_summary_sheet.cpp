// The accountant summary sheet.
#include "features/reports/presentation/accountant_summary_sheet.h"

#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "features/reports/domain/accountant_summary.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

// The category for the fallback taken in sendToWhatsApp; Qt's logging rules can switch it by this
// name.
Q_LOGGING_CATEGORY(lcCaSummary, "tarvello.reports.summary")

namespace tarvello {

namespace {

// QGuiApplication may return no clipboard, in which case the text is dropped without an error.
void copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Both actions call this after the sheet has closed. A page destroyed in the meantime arrives here
// as null through its QPointer, and then no message is shown.
void notify(QWidget *page, const QString &text, const QColor &colour)
{
    if (!page)
        return;
    FloatingMessageContent content;
    content.text = text;
    content.colour = colour;
    content.durationMs = 4000;
    FloatingMessage::show(page, content);
}

} // namespace

// The sheet takes its colours from the page's theme once, here, so a later theme change does not
// restyle an open sheet. The signal is connected before the sheet is presented, and both accept()
// and reject() emit finished, so either way of closing schedules the deletion. A caller that keeps
// the returned pointer has to allow for that.
AccountantSummarySheet *AccountantSummarySheet::open(QWidget *page, const QString &summary)
{
    auto *sheet = new AccountantSummarySheet(page, summary, isDark(page));
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->present();
    return sheet;
}

// Builds the whole card first, hands it to the base class with setContent and connects the buttons
// last. The page is held in a QPointer because the sheet only borrows it, and the summary is
// copied because both actions need it after the caller has returned.
AccountantSummarySheet::AccountantSummarySheet(QWidget *page, const QString &summary, bool dark)
    : OverlayDialog(page)
    , _page(page)
    , _summary(summary)
{
    setObjectName(QStringLiteral("accountantSummarySheet"));
    setWindowTitle(QStringLiteral("Share Financial Summary with CA"));
    const palette::Colours &c = palette::colours(dark);
    const QString accent = palette::css(dark ? palette::reports::kAccentOnDark : palette::reports::kAccent);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("caSheetCard"));
    // The border rule names the card's object name because QLabel is itself a QFrame: a plain
    // QFrame selector would draw a border round each label. The arg calls fill the lowest numbered
    // markers first, so their order has to follow %1 to %10; the small radius, for example, is %7
    // and serves the icon, the text box and the buttons.
    card->setStyleSheet(
        QStringLiteral("QFrame#caSheetCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#caSheetCard QLabel { background: transparent; color: %4; }"
                       "QLabel#caSheetNoteLabel { color: %5; }"
                       "QLabel#caSheetIconLabel { background: %6; border-radius: %7px; }"
                       "QPlainTextEdit { background: %8; color: %4; border: 1px solid %2; border-radius: %7px;"
                       " padding: 8px; }"
                       "QPushButton { min-height: 40px; border-radius: %7px; font-weight: %9; padding: 0 14px; }"
                       "QPushButton:focus { border: 2px solid %10; }")
            .arg(palette::css(c.menuBackground), palette::css(c.cardBorder))
            .arg(palette::radius::kCard)
            .arg(palette::css(c.mainText), palette::css(c.secondaryText), palette::css(c.successTint))
            .arg(palette::radius::kSmall)
            .arg(palette::css(c.inputFill))
            .arg(palette::font::kBold)
            .arg(palette::css(c.fieldFocusBorder)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("caSheetIconLabel"));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(glyphIcon(QStringLiteral("⤴"), QColor(accent), 20).pixmap(20, 20));
    header->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Share Financial Summary with CA"));
    title->setObjectName(QStringLiteral("caSheetTitleLabel"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    title->setWordWrap(true);
    header->addWidget(title, 1);
    auto *close = new QPushButton(QStringLiteral("✕"));
    close->setObjectName(QStringLiteral("caSheetCloseButton"));
    // The button shows only a cross, so a screen reader needs this name.
    close->setAccessibleName(QStringLiteral("Close"));
    close->setFlat(true);
    // None of the three buttons is an auto default, so QDialog does not press one of them when
    // Enter is hit.
    close->setAutoDefault(false);
    close->setFixedWidth(40);
    header->addWidget(close);
    layout->addLayout(header);

    auto *note = new QLabel(QStringLiteral("Your complete P&L, GST output, closing inventory, and debtors reridar are "
                                           "formatted for immediate CA verification."));
    note->setObjectName(QStringLiteral("caSheetNoteLabel"));
    note->setWordWrap(true);
    layout->addWidget(note);

    _text = new QPlainTextEdit(summary);
    _text->setObjectName(QStringLiteral("caSummaryTextEdit"));
    _text->setReadOnly(true);
    // setReadOnly replaces the interaction flags, so selection by keyboard has to be added after
    // it.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the buttons and does not get caught in the text box.
    _text->setTabChangesFocus(true);
    // A fixed-width font without wrapping keeps any columns made with spaces in the summary
    // aligned; long lines scroll sideways.
    _text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _text->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(_text->font());
    // Room for 19 lines plus 24 pixels for padding and frame: a line spacing of 16 gives 16 * 19 +
    // 24 = 328. The metrics are taken after setFont so that they measure the fixed font.
    _text->setMinimumHeight(metrics.lineSpacing() * 19 + 24);
    layout->addWidget(_text, 1);

    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("⧉ Copy Text"));
    copy->setObjectName(QStringLiteral("copyCaTextButton"));
    copy->setAutoDefault(false);
    copy->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; color: %1; }").arg(accent));
    auto *whatsApp = new QPushButton(QStringLiteral("💬 WhatsApp CA"));
    whatsApp->setObjectName(QStringLiteral("whatsAppCaButton"));
    whatsApp->setAutoDefault(false);
    whatsApp->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; color: %2; }")
            .arg(palette::css(palette::reports::kWhatsApp), palette::css(palette::reports::kOnWhatsApp)));
    buttons->addWidget(copy, 1);
    buttons->addWidget(whatsApp, 1);
    layout->addLayout(buttons);
    setContent(card);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this, &AccountantSummarySheet::copyText);
    connect(whatsApp, &QPushButton::clicked, this, &AccountantSummarySheet::sendToWhatsApp);
    // Keyboard focus starts on the copy button and not on the close button, which comes first in
    // the layout.
    copy->setFocus();
}

QSize AccountantSummarySheet::contentSize(QSize area) const
{
    // Leaves 32 pixels of the width free and stops at 640: an area 500 wide gives 468, one 1000
    // wide gives 640. The height is what the content asks for, cut to the area.
    return QSize(std::min(area.width() - 32, 640), content()->sizeHint().height()).boundedTo(area);
}

// Copies first, then closes, then reports, so the message appears on the page and not beneath the
// open sheet.
void AccountantSummarySheet::copyText()
{
    copyToClipboard(_summary);
    QPointer<QWidget> page = _page;
    accept();
    notify(page, QStringLiteral("CA Report copied to clipboard!"), QColor::fromRgba(palette::reports::kAccent));
}

void AccountantSummarySheet::sendToWhatsApp()
{
    const QString summary = _summary;
    // The summary and the page pointer are taken into locals before accept(), which emits finished
    // and so schedules this sheet's deletion; the lines after it then do not depend on the sheet's
    // members.
    QPointer<QWidget> page = _page;
    accept();
    // A launch that succeeds ends here without a message. When it fails, the text goes to the
    // clipboard and the message says so, so the tap still leaves the user with the report.
    if (platform::urlLauncher().launch(clickToChatUrl(QString(), summary)))
        return;
    qCDebug(lcCaSummary) << "AccountantSummarySheet::sendToWhatsApp: no handler opened the link; copied instead";
    copyToClipboard(summary);
    notify(page, QStringLiteral("WhatsApp not detected. Report copied to clipboard!"), message_colours::neutral);
}

} // namespace tarvello
