// The "Item Profit Matrix" tab: the catalogue in four quadrants by units sold
// and margin, cards that filter the list by quadrant, and one row per product.
#pragma once

#include "core/utils/json_map.h"

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace tarvello {

class ReportRowList;

// One quadrant card: icon and count on the first line, the title and a grey
// subtitle under them, tinted in its colour (stronger, with a 2-pixel border,
// when selected).
class QuadrantCard final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuadrantCard)

public:
    QuadrantCard(
        const QString &title, const QString &subtitle, const QString &icon, QRgb colour, QWidget *parent = nullptr);

    void setCount(const QString &count);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QString count() const { return _count; }
    QString title() const { return _title; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title;
    QString _subtitle;
    QString _icon;
    QRgb _colour;
    QString _count;
    bool _selected = false;
};

// The chip colour of a quadrant text: "Star" amber, "Hidden Gem" purple,
// "Volume Driver" blue, "Underperformer" red, anything else grey.
QRgb quadrantColour(const QString &quadrant);

class ItemProfitMatrixView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemProfitMatrixView)

public:
    explicit ItemProfitMatrixView(QWidget *parent = nullptr);
    ~ItemProfitMatrixView() override;

    // Missing lists read as empty; the filter stays as it stood. The shared form keeps the
    // loaded result alive while shown instead of copying it (null shows an empty report);
    // rows are formatted as they come into sight.
    void setReport(std::shared_ptr<const JsonMap> itemProfitability);
    void setReport(const JsonMap &itemProfitability);

    // "All", "Stars", "Gems", "Drivers" or "Traps".
    QString filter() const { return _filter; }
    // Sets the filter to `value`, or back to "All" when it already was `value`.
    void toggleFilter(const QString &value);
    QList<QuadrantCard *> quadrantCards() const { return _cards; }
    QString showingText() const;
    QPushButton *resetButton() const { return _reset; }
    ReportRowList *rowList() const { return _rows; }
    bool isNoProductsShown() const;

private:
    void refresh();

    std::shared_ptr<const JsonMap> _report; // never null
    QString _filter = QStringLiteral("All");
    QList<QuadrantCard *> _cards;
    QLabel *_showing = nullptr;
    QPushButton *_reset = nullptr;
    ReportRowList *_rows = nullptr;
    QWidget *_none = nullptr;
};

} // namespace tarvello
