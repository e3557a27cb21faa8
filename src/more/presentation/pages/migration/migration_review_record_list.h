// The staged records of one page as a single list view: a model over the page rows, a
// delegate that paints each record as a card, and the view that expands a card to the
// indented JSON of its review suggestions, normalized and raw payloads.
#pragma once

#include "more/presentation/pages/migration/migration_review_mapping.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

#include <optional>
#include <vector>

namespace tarvello::migration_review {

// The rows of the page on screen. A row's payloads are decoded the first time one of its
// texts is asked for (in practice when its card is first painted), so a page of 200 rows
// costs only what the visible cards need.
class RecordListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordListModel)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        GlyphRole, // the record's symbol
        SourceRole, // "Source: " and the file
        DetailRole, // the indented JSON the expanded card shows
        ExpandedRole, // bool; the only role setData changes
    };

    explicit RecordListModel(QObject *parent = nullptr);

    // Replaces the page; every card starts collapsed.
    void setRows(std::vector<QVariantMap> rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const RecordCardText &textOf(int row) const;

    std::vector<QVariantMap> _rows;
    mutable std::vector<std::optional<RecordCardText>> _texts;
    std::vector<char> _expanded;
};

// Paints a record as the workspace's cards look: symbol, bold title, muted subtitle and the
// chevron, on the card colour with its border, the border in the accent while the card is
// the current one of a focused list. An expanded card's source line and JSON are real
// labels (a persistent editor), so the JSON can be selected and copied.
class RecordCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordCardDelegate)

public:
    explicit RecordCardDelegate(QObject *parent = nullptr);

    // Which of the theme's palettes the cards are painted from.
    void setDark(bool dark) { _dark = dark; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int headerHeight(const QFont &font) const;
    QRect detailRect(const QRect &itemRect, const QFont &font) const;

    bool _dark = false;
};

// One focus stop for the whole page: Up and Down move between the cards, Enter, Return or
// Space (or a click) expands or collapses the current one, and Tab moves on past the list.
class RecordListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordListView)

public:
    explicit RecordListView(QWidget *parent = nullptr);

    RecordListModel *recordModel() const { return _model; }
    RecordCardDelegate *cardDelegate() const { return _delegate; }
    // Shows a new page, collapsed and scrolled to its first card (the current one while the
    // list has the focus).
    void setRows(std::vector<QVariantMap> rows);
    void setExpanded(const QModelIndex &index, bool expanded);
    void toggle(const QModelIndex &index);
    // The expanded card's source line and JSON labels; null while the card is collapsed.
    QWidget *detailWidget(const QModelIndex &index) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RecordListModel *_model;
    RecordCardDelegate *_delegate;
};

} // namespace tarvello::migration_review
