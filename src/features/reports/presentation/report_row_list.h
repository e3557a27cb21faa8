// A list of report rows drawn as cards (a round badge, a title over a subtitle, an amount
// or chip on the right) by one view over a model, so a day of thousands of bills paints
// only the rows in sight. The list is as tall as its rows and scrolls with its page.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtWidgets/QListView>

#include <functional>
#include <unordered_map>

namespace tarvello {

struct ReportListRow
{
    QString badge; // the symbol in the round badge on the left; none when empty
    QRgb badgeColour = 0;
    QString title;
    QString subtitle;
    QString trailing; // the amount on the right, bold
    QRgb trailingColour = 0; // 0: the normal text colour
    QString chip; // a small filled label under the amount; none when empty
    QRgb chipColour = 0;
    QString note; // a small grey line under the amount (instead of a chip); none when empty
    QString leadingChip; // a small filled label in place of the badge; none when empty
    QRgb leadingChipColour = 0;
};

class ReportRowModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportRowModel)

public:
    enum Role {
        RowRole = Qt::UserRole + 60, // the ReportListRow index into rows()
    };
    // Makes the row at an index of what it was given; must not fail.
    using RowMaker = std::function<ReportListRow(qsizetype index)>;

    explicit ReportRowModel(QObject *parent = nullptr);

    void setRows(QList<ReportListRow> rows);
    // `count` rows, each made by `make` when it is first drawn or asked for and kept
    // until the next set: a catalogue of thousands formats only the rows in sight.
    void setRows(qsizetype count, RowMaker make);
    qsizetype size() const { return _count; }
    // 0 <= index < size().
    const ReportListRow &row(qsizetype index) const;
    // Every row, made now where it was not yet (tests, assistive tools).
    const QList<ReportListRow> &rows() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display text: title, subtitle and the amount, one per line (tests, assistive tools).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    qsizetype _count = 0;
    RowMaker _make; // empty when every row was given
    mutable QList<ReportListRow> _rows; // all of them, when given or once rows() was asked
    mutable std::unordered_map<qsizetype, ReportListRow> _made; // made one by one
};

class ReportRowList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportRowList)

public:
    // The height of one card with the gap below it.
    static constexpr int kRowHeight = 72;

    explicit ReportRowList(QWidget *parent = nullptr);

    void setRows(QList<ReportListRow> rows);
    void setRows(qsizetype count, ReportRowModel::RowMaker make);
    const QList<ReportListRow> &rows() const { return _model->rows(); }
    ReportRowModel *rowModel() const { return _model; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where row `row`'s chip is drawn, in viewport coordinates (empty when it has none).
    QRect chipRect(int row) const;

Q_SIGNALS:
    // The chip of a row was clicked, or Enter or Space was pressed on the current row
    // while it has a chip.
    void chipActivated(int row);

protected:
    // The list does not scroll itself; the page it sits in is moved to show the row.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ReportRowModel *_model;
};

} // namespace tarvello
