// The discard question of the item dialog.
#include "features/item_editor/presentation/discard_changes_dialog.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Asks whether typed item details may be thrown away and reports the answer as a boolean through a
// future. The flag starts as false, and only the Discard button sets it before accepting; Keep
// Editing just rejects. Because the future reads the flag however the dialog was closed, a
// dismissal counts as keeping the details.
QFuture<std::optional<bool>> DiscardChangesDialog::ask(QWidget *context)
{
    auto *dialog = new DiscardChangesDialog(context, isDark(context));
    // The value is always wrapped, so a dismissed dialog gives false and not an empty optional.
    auto future = answerOf<bool>(dialog, [dialog] { return std::optional<bool>(dialog->discard()); });
    dialog->present();
    return future;
}

DiscardChangesDialog::DiscardChangesDialog(QWidget *context, bool dark)
    : OverlayDialog(context, palette::dialog_accent::kDeepBarrier)
{
    setObjectName(QStringLiteral("discardChangesDialog"));
    setWindowTitle(QStringLiteral("Discard changes?"));
    const palette::Colours &c = palette::colours(dark);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("discardCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#discardCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#discardCard QLabel { background: transparent; border: none; }")
            .arg(palette::css(c.formPanel), palette::css(c.cardBorder), QString::number(palette::radius::kCard)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(palette::spacing::kMedium);
    auto *title = new QLabel(QStringLiteral("Discard changes?"));
    title->setProperty("role", QStringLiteral("heading"));
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    auto *text = new QLabel(QStringLiteral("The details you typed for this item will be lost."));
    text->setProperty("role", QStringLiteral("body"));
    // Wrapping makes the card's height depend on its width, which is why contentSize() fixes the
    // width first.
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *keep = new QPushButton(QStringLiteral("Keep Editing"));
    keep->setObjectName(QStringLiteral("keepEditingButton"));
    keep->setProperty("role", QStringLiteral("outline"));
    // Keep Editing is the default and also gets the focus at the end, so a stray Enter does not
    // lose the details.
    keep->setDefault(true);
    auto *discardButton = new QPushButton(QStringLiteral("Discard"));
    discardButton->setObjectName(QStringLiteral("discardButton"));
    discardButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                       " padding: 8px 16px; font-weight: %3; } QPushButton:focus { border: 2px solid %4; }")
            .arg(palette::css(palette::state::kDeepRed), QString::number(palette::radius::kSmall),
                QString::number(palette::font::kBold), palette::css(c.mainText)));
    buttons->addWidget(keep);
    buttons->addWidget(discardButton);
    layout->addLayout(buttons);
    connect(keep, &QPushButton::clicked, this, &QDialog::reject);
    connect(discardButton, &QPushButton::clicked, this, [this] {
        // Set before accept(), because closing is what lets the answer be read.
        _discard = true;
        accept();
    });
    setContent(card);
    keep->setFocus();
}

QSize DiscardChangesDialog::contentSize(QSize area) const
{
    // At most 400px, with 48px left free: an area 420px wide gives 372px.
    const int width = qMax(0, qMin(400, area.width() - 48));
    const int height = content()->heightForWidth(width);
    // heightForWidth() gives -1 when the height does not depend on the width; the size hint is
    // used then. Either height is cut to the area less 48px.
    return QSize(width, qMin(height > 0 ? height : content()->sizeHint().height(), qMax(0, area.height() - 48)));
}

} // namespace tarvello
