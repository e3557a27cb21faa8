// One row of the review of extracted lines, painted: the tile, the name with its "Edit"
// badge, the quantities and prices, the code chip (or "No barcode"), and the edit and
// remove icons. Clicks on the chip, the icons or the row are told through the signals.
#pragma once

#include <QtWidgets/QStyledItemDelegate>

class QListWidgetItem;

namespace tarvello {

struct SmartExtractedItem;

class ExtractedItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtractedItemDelegate)

public:
    enum Role {
        TitleRole = Qt::UserRole + 60,
        SubtitleRole,
        CodeRole, // the shown code; empty: the line has none
    };
    static constexpr int kRowHeight = 70;

    ExtractedItemDelegate(bool dark, QObject *parent = nullptr);

    // Fills a row from a line. Its display text reads title, subtitle and code (or
    // "No barcode") on three lines, for tests and assistive tools.
    static void fill(QListWidgetItem *item, const SmartExtractedItem &line, const QString &currencySymbol);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where the parts of a row of `rect` lie.
    struct Parts
    {
        QRect tile, title, badge, subtitle, chip, edit, remove;
    };
    Parts parts(const QRect &rect, const QModelIndex &index, const QFont &font) const;

Q_SIGNALS:
    void editRequested(int row);
    void removeRequested(int row);
    void codeRequested(int row);

private:
    bool _dark;
};

} // namespace tarvello
