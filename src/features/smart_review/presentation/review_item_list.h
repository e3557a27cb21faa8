// The list of the review: one row per line, drawn as a card by ReviewCardDelegate.
#pragma once

#include "features/smart_review/presentation/review_card_texts.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QStyledItemDelegate>

namespace tarvello {

class SmartReviewState;

class SmartReviewItemModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartReviewItemModel)

public:
    enum Role {
        LineIndexRole = Qt::UserRole + 1, // the line's position
        BandKindRole, // smart_review::BandKind as int
        BandTextRole,
        ChipsRole, // QStringList, in order
        ChipKindsRole, // QList<int> of CardChip::Kind
        MatchedRole,
        NeedsReviewRole,
    };

    SmartReviewItemModel(const SmartReviewState &state, QString currencySymbol, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The state's lines changed: rows are counted again.
    void reload();
    static int rowOfLine(qsizetype lineIndex) { return int(lineIndex); }

private:
    const SmartReviewState &_state;
    QString _symbol;
};

class ReviewCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewCardDelegate)

public:
    explicit ReviewCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where the parts of a card go inside `rect`.
    struct Geometry
    {
        QRect frame;
        QRect band;
        QRect name;
        QRect edit;
        QRect remove;
        QList<QRect> chips;
    };
    static Geometry geometry(const QRect &rect, const QStringList &chips, const QFont &font);

Q_SIGNALS:
    void openRequested(qsizetype lineIndex);
    void removeRequested(qsizetype lineIndex);
    void taxModeFlipRequested(qsizetype lineIndex);
};

} // namespace tarvello
