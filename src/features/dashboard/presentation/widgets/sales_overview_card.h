// The home screen's sales overview: the time window pills and the sales trend chart.
#pragma once

#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include <QtCharts/QChartView>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

class QGridLayout;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QAreaSeries;
class QCategoryAxis;

namespace tarvello {

class DashboardBloc;

// The sales line: one point per bucket, white dots ringed in green, a fading area under
// it, value labels at four steps up to a round top and the bucket labels below.
class SalesTrendChart final : public QChartView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesTrendChart)

public:
    static constexpr int kHeight = 250;
    static constexpr int kAnimationMs = 150;

    explicit SalesTrendChart(QWidget *parent = nullptr);

    // Shows a new series; the axes follow its largest value and its labels.
    void setSeries(const QList<double> &values, const QStringList &labels, const QString &currencySymbol);

    double axisTop() const { return _top; }
    QStringList valueLabels() const;
    QStringList bucketLabels() const;
    // The tooltip text of the point at `index` (its value in the home screen's money format).
    QString pointText(int index) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolour();

    QLineSeries *_line = nullptr;
    QLineSeries *_areaTop = nullptr;
    QScatterSeries *_dots = nullptr;
    QAreaSeries *_area = nullptr;
    QCategoryAxis *_x = nullptr;
    QCategoryAxis *_y = nullptr;
    QList<double> _values;
    QString _symbol;
    double _top = 1000;
};

// A window pill: filled dark with a white bold caption when chosen, plain otherwise.
class TimeframePill final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeframePill)

public:
    TimeframePill(const QString &caption, bool selected, QWidget *parent = nullptr);
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected;
};

// The card: "Sales Overview" with the pills (on their own line below 560 px of card),
// the "Sales Trend" legend and the chart, or a note when the window has no buckets.
class SalesOverviewCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesOverviewCard)

public:
    static constexpr int kPillsBelowWidth = 560;

    explicit SalesOverviewCard(const DashboardSectionContext &context, QWidget *parent = nullptr);

    bool pillsBelowTitle() const { return _pillsBelow; }
    SalesTrendChart *chart() const { return _chart; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePills();

    QGridLayout *_header = nullptr;
    QLabel *_title = nullptr;
    QWidget *_pills = nullptr;
    SalesTrendChart *_chart = nullptr;
    bool _pillsBelow = false;
    bool _placed = false;
};

} // namespace tarvello
