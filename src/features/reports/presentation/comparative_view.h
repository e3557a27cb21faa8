// The "Comparative" tab: this calendar month against the previous one in four cards, each
// with its month-on-month change on a green (favourable) or red pill.
#pragma once

#include "core/utils/json_map.h"

#include <QtWidgets/QFrame>

class QLabel;
class QVBoxLayout;

namespace tarvello {

// A change's pill: the arrow points up at zero or more; the text is the change's size
// with one decimal and "% MoM"; favourable is a rise (or no change) where higher is
// better, and a fall where it is not.
struct GrowthPill
{
    bool up = true;
    bool favourable = true;
    QString text;
};
GrowthPill growthPill(double growthPct, bool higherIsBetter);

class ComparisonCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComparisonCard)

public:
    ComparisonCard(const QString &title, bool higherIsBetter, bool isCurrency, QWidget *parent = nullptr);

    void setFigures(double thisMonth, double lastMonth, double growthPct);

    QString title() const;
    const GrowthPill &pill() const { return _pill; }
    QString pillText() const; // arrow and change, as shown
    QString thisMonthText() const;
    QString lastMonthText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void stylePill();

    bool _higherIsBetter;
    bool _isCurrency;
    GrowthPill _pill;
    QLabel *_title = nullptr;
    QLabel *_pillLabel = nullptr;
    QLabel *_thisMonth = nullptr;
    QLabel *_lastMonth = nullptr;
};

class ComparativeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComparativeView)

public:
    explicit ComparativeView(QWidget *parent = nullptr);

    // Missing maps read as empty, missing numbers as 0.
    void setComparative(const JsonMap &comparative);

    // "Gross Sales Turnover", "Total Operating Expenses", "Net Bottom-Line Profit",
    // "Total Invoices Count", in that order.
    QList<ComparisonCard *> cards() const { return _cards; }

private:
    QList<ComparisonCard *> _cards;
};

} // namespace tarvello
