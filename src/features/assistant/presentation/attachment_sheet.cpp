// The upload choice sheet. This build has no camera, so the photo comes from a file.
#include "features/assistant/presentation/attachment_sheet.h"

#include "core/theme/palette.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Offers two upload choices as a modal sheet and hands the picked one to a callback. The table
// below supplies the rows, and the constructor lists them in table order. Activating a row stores
// the choice and accepts the dialog, and the finished handler set up in open() then reads it.
// Closing the sheet any other way leaves the choice empty, so the callback is not run.
struct ChoiceText
{
    QString title;
    QString subtitle;
    QString glyph;
};

// The order is tied to choose(): row 0 means the gallery image and any later row means the
// document.
const ChoiceText kChoices[] = {
    { QStringLiteral("Gallery Image"), QStringLiteral("Bill / invoice ki photo select karein (JPG/PNG)"),
        QStringLiteral("🖼") },
    { QStringLiteral("Document (PDF / Word .docx)"), QStringLiteral("Supplier invoice, rate list ya inventory sheet"),
        QStringLiteral("📄") },
};

} // namespace

AttachmentSheet *AttachmentSheet::open(QWidget *context, std::function<void(Choice)> chosen)
{
    auto *sheet = new AttachmentSheet(context);
    // Connected before present(), so no close can be missed. The choice is copied out before
    // deleteLater(), and an empty callback is tolerated.
    connect(sheet, &QDialog::finished, sheet, [sheet, chosen = std::move(chosen)](int) {
        const std::optional<Choice> choice = sheet->choice();
        sheet->deleteLater();
        if (choice && chosen)
            chosen(*choice);
    });
    sheet->present();
    sheet->choices()->setFocus(Qt::OtherFocusReason);
    return sheet;
}

AttachmentSheet::AttachmentSheet(QWidget *context)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("attachmentSheet"));
    setWindowTitle(QStringLiteral("Upload Bill / Product List"));
    setBarrierLabel(QStringLiteral("Dismiss"));

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("attachmentSheetPanel"));
    panel->setProperty("role", QStringLiteral("card"));
    panel->setMinimumWidth(420);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kSection);
    layout->setSpacing(palette::spacing::kSmall);
    auto *title = new QLabel(QStringLiteral("Upload Bill / Product List"));
    title->setObjectName(QStringLiteral("attachmentTitleLabel"));
    title->setProperty("role", QStringLiteral("heading"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    layout->addWidget(title);
    auto *line = new QLabel(QStringLiteral(
        "PDF, Word (.docx), ya Bill Photo se products extract karein aur auto-barcode generate karein."));
    line->setObjectName(QStringLiteral("attachmentLineLabel"));
    line->setWordWrap(true);
    line->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(line);

    _choices = new QListWidget;
    _choices->setObjectName(QStringLiteral("attachmentChoiceList"));
    _choices->setFrameShape(QFrame::NoFrame);
    _choices->setSpacing(4);
    _choices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _choices->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const ChoiceText &choice : kChoices) {
        auto *item = new QListWidgetItem(choice.glyph + QStringLiteral("  ") + choice.title + QLatin1Char('\n')
            + QStringLiteral("      ") + choice.subtitle);
        item->setToolTip(choice.subtitle);
        _choices->addItem(item);
    }
    _choices->setCurrentRow(0);
    // Room for exactly two rows: a row hint of 40 px gives 40 * 2 + 24 = 104 px. Scroll bars are
    // off, so a third choice needs a larger factor here.
    _choices->setFixedHeight(_choices->sizeHintForRow(0) * 2 + 24);
    connect(
        _choices, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(_choices->row(item)); });
    layout->addWidget(_choices);
    setContent(panel);
}

// A negative row, which QListWidget::row() gives for an item not in the list, is ignored. The
// choice must be set before accept(), because the finished handler reads it.
void AttachmentSheet::choose(int row)
{
    if (row < 0)
        return;
    _choice = row == 0 ? Choice::galleryImage : Choice::document;
    accept();
}

} // namespace tarvello
