// The photo source sheet.
#include "features/item_editor/presentation/photo_source_sheet.h"

#include "core/theme/palette.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Offers three sources for a bill photo on a sheet at the bottom edge of the window and reports
// the chosen one. show creates the sheet, arranges its deletion and presents it; the constructor
// builds the card and its buttons from a small table. A click leads to choose, which takes the
// callback out of the sheet, closes it and only then runs the callback. contentSize limits the
// card's size and resizeEvent keeps it at the bottom.
PhotoSourceSheet *PhotoSourceSheet::show(QWidget *context, std::function<void(Choice)> chosen)
{
    auto *sheet = new PhotoSourceSheet(context, std::move(chosen));
    // finished comes after a choice as well as after a dismissal, so both free the sheet. Deletion
    // is deferred because the signal is sent from inside the sheet's own closing. A caller must
    // not keep the returned pointer past that moment.
    connect(sheet, &QDialog::finished, sheet, [sheet](int) { sheet->deleteLater(); });
    sheet->present();
    return sheet;
}

PhotoSourceSheet::PhotoSourceSheet(QWidget *context, std::function<void(Choice)> chosen)
    : OverlayDialog(context)
    , _chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("photoSourceSheet"));
    setWindowTitle(QStringLiteral("Upload Bill / Items Photo"));
    const palette::Colours &c = palette::colours(isDark(context));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("photoSourceCard"));
    // Only the two upper corners get this radius, as the lower edge lies against the window's
    // edge.
    const QString radius = QString::number(palette::radius::kCard + 8);
    // The rules are tied to the card's object name, so renaming the card without changing them
    // here would drop the whole look.
    card->setStyleSheet(
        QStringLiteral("QFrame#photoSourceCard { background: %1; border: 1px solid %2;"
                       " border-top-left-radius: %3px; border-top-right-radius: %3px; }"
                       "QFrame#photoSourceCard QLabel { background: transparent; border: none; }"
                       "QFrame#photoSourceCard QPushButton { text-align: left; background: transparent;"
                       " border: none; border-radius: %4px; padding: 10px; color: %5; }"
                       "QFrame#photoSourceCard QPushButton:focus { background: %6; }")
            .arg(palette::css(c.formPanel), palette::css(c.cardBorder), radius,
                QString::number(palette::radius::kSmall), palette::css(c.heading), palette::css(c.rowSelected)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(palette::spacing::kSmall);
    // Only a drawn bar; nothing is connected to it.
    auto *handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px; border: none;").arg(palette::css(c.outline)));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Upload Bill / Items Photo"));
    title->setObjectName(QStringLiteral("photoSourceTitleLabel"));
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
                             .arg(palette::font::kTitle)
                             .arg(palette::font::kHeavy)
                             .arg(palette::css(c.heading)));
    layout->addWidget(title);
    auto *line = new QLabel(QStringLiteral("Take a photo of physical bill or choose from your gallery:"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(c.bodyText)));
    layout->addWidget(line);
    struct Entry
    {
        QString name, glyph, title, subtitle;
        Choice choice;
    };
    // The order here is the order on screen, and the first entry takes the focus. A new Choice
    // needs an entry here and a case in the callback that receives it.
    const Entry entries[] = {
        { QStringLiteral("openCameraButton"), QStringLiteral("📷"), QStringLiteral("Open Camera"),
            QStringLiteral("Click photo of physical bill or items list"), Choice::camera },
        { QStringLiteral("chooseGalleryButton"), QStringLiteral("🖼"), QStringLiteral("Choose from Gallery"),
            QStringLiteral("Select existing photo from phone gallery"), Choice::gallery },
        { QStringLiteral("browseFilesButton"), QStringLiteral("📂"), QStringLiteral("Browse Files / PDF"),
            QStringLiteral("Select PDF invoice or storage file"), Choice::files },
    };
    bool first = true;
    QPushButton *firstButton = nullptr;
    for (const Entry &entry : entries) {
        // A divider goes before every entry but the first, so three entries have two lines between
        // them and none at the ends.
        if (!first) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::css(c.hairline)));
            layout->addWidget(divider);
        }
        auto *button = new QPushButton(entry.glyph + QStringLiteral("   ") + entry.title + QLatin1Char('\n')
            + QStringLiteral("      ") + entry.subtitle);
        button->setObjectName(entry.name);
        // The button's text mixes a glyph, padding and a line break; assistive tools get the plain
        // title and subtitle instead.
        button->setAccessibleName(entry.title);
        button->setAccessibleDescription(entry.subtitle);
        // Copied by value because the table is gone once the constructor returns, long before a
        // click.
        const Choice choice = entry.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { this->choose(choice); });
        layout->addWidget(button);
        if (first)
            firstButton = button;
        first = false;
    }
    setContent(card);
    // Gives keyboard users a starting point, which the :focus background makes visible.
    if (firstButton)
        firstButton->setFocus(Qt::OtherFocusReason);
}

void PhotoSourceSheet::choose(Choice choice)
{
    // The sheet is closed before the pick opens, so no picker is stacked on it; nothing of
    // the sheet is touched after the pick.
    std::function<void(Choice)> chosen = std::move(_chosen);
    // A moved-from std::function has no specified content, so it is emptied by hand. A second call
    // then finds no callback and runs no second pick.
    _chosen = nullptr;
    accept();
    // Calling an empty std::function would throw, and the constructor accepts one.
    if (chosen)
        chosen(choice);
}

// At most 560 wide and never larger than the area: with 1200 by 800 and a card that wants 340 in
// height it gives 560 by 340; with 400 by 300 it gives 400 by 300.
QSize PhotoSourceSheet::contentSize(QSize area) const
{
    const int width = qMin(560, area.width());
    return QSize(width, qMin(content()->sizeHint().height(), area.height()));
}

void PhotoSourceSheet::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that the move below has the last word on the height. A card of
    // 340 in a window of 800 is put at y 460; its x is left alone.
    OverlayDialog::resizeEvent(event);
    // A sheet sits on the bottom edge of the window.
    if (QWidget *card = content())
        card->move(card->x(), height() - card->height());
}

} // namespace tarvello
