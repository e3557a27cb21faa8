/*
 * Asks where a photo comes from and reports a failed extraction, each in an overlay that answers
 * through a future instead of blocking. A static show() creates the dialog, whose constructor
 * builds the card and wires its buttons, then takes the future and presents it. A clicked button
 * ends the dialog through accept() or reject(), and a choice is stored before that. Both cards
 * share one style sheet, bound to the card's object name.
 */
#include "features/smart_review/presentation/smart_add_dialogs.h"

#include "core/theme/palette.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

QString smartAddCardCss(const QString &name, bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    // Each arg() fills the lowest markers still open, so the calls must follow the numbers: three
    // strings for %1 to %3, the radius for %4, and so on to %8. The rules select by object name,
    // so the card must bear the name passed here.
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                          "QFrame#%1 QLabel { background: transparent; border: none; color: %5; }"
                          "QFrame#%1 QLabel[role=\"muted\"] { color: %6; }"
                          "QFrame#%1 QPushButton { text-align: left; padding: 10px 14px; border: 1px solid %3;"
                          " border-radius: %7px; background: %2; color: %5; }"
                          "QFrame#%1 QPushButton:focus { border: 2px solid %8; }")
        .arg(name, palette::css(c.menuBackground), palette::css(c.cardBorder))
        .arg(palette::radius::kCard * 2)
        .arg(palette::css(c.mainText), palette::css(c.secondaryText))
        .arg(palette::radius::kSmall)
        .arg(palette::css(palette::dialog_accent::kBlue));
}

QLabel *smartAddTitle(const QString &text, const QString &name, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(name);
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kHeavy));
    return title;
}

} // namespace

QFuture<std::optional<SmartAddPhotoSource>> SmartAddPhotoSheet::show(QWidget *context)
{
    auto *sheet = new SmartAddPhotoSheet(context, isDark(context));
    // The answer is read later through the captured pointer, and the future is taken before the
    // sheet can be clicked.
    auto future = answerOf<SmartAddPhotoSource>(sheet, [sheet] { return sheet->answer(); });
    sheet->present();
    return future;
}

SmartAddPhotoSheet::SmartAddPhotoSheet(QWidget *context, bool dark)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("photoSourceSheet"));
    setWindowTitle(QStringLiteral("Photo / Image"));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("photoSourceCard"));
    card->setStyleSheet(smartAddCardCss(card->objectName(), dark));
    card->setMinimumWidth(360);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(palette::spacing::kSmall);
    column->addWidget(smartAddTitle(QStringLiteral("Photo / Image"), QStringLiteral("photoSourceTitle"), card));
    auto *camera = new QPushButton(QStringLiteral("📷  Take a Photo"), card);
    camera->setObjectName(QStringLiteral("takePhotoButton"));
    auto *gallery = new QPushButton(QStringLiteral("🖼  Choose from Gallery"), card);
    gallery->setObjectName(QStringLiteral("chooseFromGalleryButton"));
    // Return presses the entry that has the focus.
    for (QPushButton *entry : { camera, gallery }) {
        entry->setAutoDefault(true);
        entry->setCursor(Qt::PointingHandCursor);
        column->addWidget(entry);
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("cancelPhotoSourceButton"));
    // Keeps Return from pressing Cancel; Space still does when it has the focus.
    cancel->setAutoDefault(false);
    column->addWidget(cancel, 0, Qt::AlignRight);
    setContent(card);
    connect(camera, &QPushButton::clicked, this, [this] {
        // Stored before accept(), which signals the end at once. Cancelling leaves `_answer`
        // empty, which means no choice.
        _answer = SmartAddPhotoSource::camera;
        accept();
    });
    connect(gallery, &QPushButton::clicked, this, [this] {
        _answer = SmartAddPhotoSource::gallery;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The gallery entry starts with the focus, so Return picks it although the camera is listed
    // first.
    gallery->setFocus();
}

QFuture<std::optional<bool>> ExtractionFailedDialog::show(QWidget *context, const QString &message)
{
    auto *dialog = new ExtractionFailedDialog(context, isDark(context), message);
    // There is nothing to choose, so the answer is a constant and the dialog is not read.
    auto future = answerOf<bool>(dialog, [] { return std::optional<bool>(true); });
    dialog->present();
    return future;
}

ExtractionFailedDialog::ExtractionFailedDialog(QWidget *context, bool dark, const QString &message)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("extractionFailedDialog"));
    setWindowTitle(QStringLiteral("Extraction Failed"));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("extractionFailedCard"));
    card->setStyleSheet(smartAddCardCss(card->objectName(), dark));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(palette::spacing::kMedium);
    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(QStringLiteral("⛔"), card);
    icon->setObjectName(QStringLiteral("extractionFailedIcon"));
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 24px;").arg(palette::css(palette::state::kDeepRed)));
    heading->addWidget(icon);
    heading->addWidget(
        smartAddTitle(QStringLiteral("Extraction Failed"), QStringLiteral("extractionFailedTitle"), card), 1);
    column->addLayout(heading);
    auto *text = new QLabel(message, card);
    text->setObjectName(QStringLiteral("extractionFailedMessage"));
    text->setWordWrap(true);
    // A failure text may hold characters that look like tags; plain text shows them as they are,
    // where automatic detection could take them for markup.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selects the muted rule of the card's sheet. It must be set before the dialog is shown, as a
    // style sheet does not follow a later property change by itself.
    text->setProperty("role", QStringLiteral("muted"));
    column->addWidget(text);
    auto *ok = new QPushButton(QStringLiteral("OK"), card);
    ok->setObjectName(QStringLiteral("extractionFailedOkButton"));
    ok->setAutoDefault(true);
    ok->setDefault(true);
    column->addWidget(ok, 0, Qt::AlignRight);
    setContent(card);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

QSize ExtractionFailedDialog::contentSize(QSize area) const
{
    // Leaves 48 free in each direction and is at most 440 wide: an area of 400 by 300 gives a
    // width of 352 and a height of at most 252. An area below 48 gives 0, not a negative size.
    const int width = qMax(0, qMin(440, area.width() - 48));
    // The message wraps, so the height depends on the width chosen above. When the card reports no
    // height for that width, its size hint is used instead.
    const int height = content() ? content()->heightForWidth(width) : 0;
    return QSize(width, qMin(height > 0 ? height : content()->sizeHint().height(), qMax(0, area.height() - 48)));
}

} // namespace tarvello
