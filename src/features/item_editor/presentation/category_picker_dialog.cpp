// The keyboard category picker of the item form.
#include "features/item_editor/presentation/category_picker_dialog.h"

#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Shows a list of category names over another widget and hands the chosen name back through a
// future. pick() creates the dialog, ties the future to choice() and then presents it, while the
// constructor fills the list and marks the starting row. Clicks and filtered key presses both end
// in choose(), which stores the name and accepts. A list row and an index into _categories mean
// the same entry throughout, so the two must keep the same order and length.
const QString kTick = QStringLiteral("   ✓");

} // namespace

QFuture<std::optional<QString>> CategoryPickerDialog::pick(QWidget *context, const QStringList &categories, int start)
{
    auto *dialog = new CategoryPickerDialog(context, categories, start, isDark(context));
    // choice() holds a value only after choose() has stored one, so closing the dialog in another
    // way leaves the answer empty.
    auto future = answerOf<QString>(dialog, [dialog] { return dialog->choice(); });
    dialog->present();
    return future;
}

CategoryPickerDialog::CategoryPickerDialog(QWidget *context, const QStringList &categories, int start, bool dark)
    : OverlayDialog(context)
    , _categories(categories)
{
    setObjectName(QStringLiteral("categoryPickerDialog"));
    setWindowTitle(QStringLiteral("Select Category"));
    const palette::Colours &c = palette::colours(dark);
    QColor tint = QColor::fromRgba(palette::dialog_accent::kBlue);
    tint.setAlphaF(dark ? 0.22 : 0.10);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("categoryPickerCard"));
    // Unselected rows carry a transparent 1px border, so a row keeps its size when selection gives
    // it a visible one.
    card->setStyleSheet(
        QStringLiteral("QFrame#categoryPickerCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#categoryPickerCard QLabel { background: transparent; border: none; color: %4; }"
                       "QListWidget { background: transparent; border: none; outline: none; color: %4; }"
                       "QListWidget::item { padding: 8px 10px; border: 1px solid transparent; border-radius: 8px; }"
                       "QListWidget::item:selected { background: %5; border: 1px solid %6; color: %6; }")
            .arg(palette::css(c.formPanel), palette::css(c.cardBorder), QString::number(palette::radius::kCard),
                palette::css(c.mainText), palette::css(tint.rgba()), palette::css(palette::dialog_accent::kBlue)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 12);
    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(QStringLiteral("📁"));
    auto *title = new QLabel(QStringLiteral("Select Category"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle - 2).arg(palette::font::kBold));
    heading->addWidget(icon);
    heading->addWidget(title, 1);
    layout->addLayout(heading);
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("categoryListWidget"));
    _list->addItems(categories);
    // The filter sees key presses before the list does, so eventFilter() can replace the list's
    // own handling of the arrows and Enter. It relies on the list having the keyboard focus.
    _list->installEventFilter(this);
    layout->addWidget(_list, 1);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(_list->row(item)); });
    setContent(card);
    // A start outside the list, such as -1 for a category that was not found, falls back to row 0.
    highlight(start >= 0 && start < categories.size() ? start : 0);
    _list->setFocus();
}

int CategoryPickerDialog::highlighted() const
{
    return _list->currentRow();
}

// Rewrites every row instead of only the old and the new one, so bold and tick are also taken off
// the previous row without having to remember it.
void CategoryPickerDialog::highlight(int row)
{
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem *item = _list->item(i);
        QFont font = item->font();
        font.setBold(i == row);
        item->setFont(font);
        // The text is rebuilt from _categories, not from the item, whose text may already end in a
        // tick.
        item->setText(_categories.at(i) + (i == row ? kTick : QString()));
    }
    _list->setCurrentRow(row);
    _list->scrollToItem(_list->item(row));
}

void CategoryPickerDialog::choose(int row)
{
    // currentRow() is -1 when no row is current, so Enter on an empty list chooses nothing and
    // leaves the dialog open.
    if (row < 0 || row >= _categories.size())
        return;
    _choice = _categories.at(row);
    accept();
}

bool CategoryPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int count = static_cast<int>(_categories.size());
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // Held-key repeats and an empty list skip the move but are still swallowed below;
            // otherwise the list would move its own current row and leave tick and bold behind.
            if (!key->isAutoRepeat() && count > 0) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // C++ keeps the sign in a remainder, hence the added count. With 5 rows, Up from
                // row 0 gives -1, then 4; Down from row 4 gives 0.
                highlight(((highlighted() + step) % count + count) % count);
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A repeat from a key that is still held down does not choose.
            if (!key->isAutoRepeat())
                choose(highlighted());
            return true;
        default:
            break;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

QSize CategoryPickerDialog::contentSize(QSize area) const
{
    // Leaves 48px free in each direction and never goes below zero: an area of 800 by 400 gives
    // 360 by 352.
    return QSize(qMax(0, qMin(360, area.width() - 48)), qMax(0, qMin(520, area.height() - 48)));
}

} // namespace tarvello
