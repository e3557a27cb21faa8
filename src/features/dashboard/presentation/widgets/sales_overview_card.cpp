// The home screen's sales overview card, its window pills and the sales trend chart.
#include "features/dashboard/presentation/widgets/sales_overview_card.h"

#include "core/theme/palette.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/widgets/dashboard_look.h"
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCore/QEasingCurve>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {

namespace {

// Category labels must differ; a repeated label gets invisible marks that tell it apart.
QString distinct(const QString &label, QStringList &seen)
{
    QString unique = label;
    // QCategoryAxis refuses a label it already holds. Each repeat gains zero-width spaces until it
    // is new: three equal labels end up with none, one and two of them.
    while (seen.contains(unique))
        unique += QChar(0x200B);
    seen << unique;
    return unique;
}

void clearCategories(QCategoryAxis *axis)
{
    // categoriesLabels() returns its list by value, so removing categories does not disturb the
    // loop.
    for (const QString &label : axis->categoriesLabels())
        axis->remove(label);
}

// Undoes distinct() on copies of the labels, leaving the axis as it is. Labels that were equal
// before come back equal, so the result can hold duplicates.
QStringList visibleLabels(QCategoryAxis *axis)
{
    QStringList labels;
    for (QString label : axis->categoriesLabels())
        labels << label.remove(QChar(0x200B));
    return labels;
}

} // namespace

SalesTrendChart::SalesTrendChart(QWidget *parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("salesTrendChart"));
    setFixedHeight(kHeight);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setFocusPolicy(Qt::NoFocus);

    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 4, 4, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kAnimationMs);
    chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));

    const QColor green = QColor::fromRgb(palette::dashboard::kSales);
    // The area takes its upper edge from a line series of its own. That series is not added to the
    // chart with addSeries(), so it gets the chart as its parent instead.
    _areaTop = new QLineSeries(chart);
    _area = new QAreaSeries(_areaTop);
    QLinearGradient fade(QPointF(0, 0), QPointF(0, 1));
    // In this mode the coordinates 0 to 1 span the filled shape, so the fade runs from its top to
    // its bottom whatever its size.
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = green;
    top.setAlphaF(0.22);
    QColor bottom = green;
    bottom.setAlpha(0);
    fade.setColorAt(0, top);
    fade.setColorAt(1, bottom);
    _area->setBrush(fade);
    _area->setPen(Qt::NoPen);

    _line = new QLineSeries;
    _line->setPen(QPen(green, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    _dots = new QScatterSeries;
    _dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    _dots->setMarkerSize(7); // radius 3.5
    _dots->setBrush(QColor::fromRgb(palette::dashboard::kDot));
    _dots->setPen(QPen(green, 2.5));
    // The signal comes on entering a dot and again on leaving it, with state false. A point's x is
    // its index in the series, which is how the tooltip finds its value.
    connect(_dots, &QScatterSeries::hovered, this, [this](const QPointF &point, bool state) {
        if (!state) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(QCursor::pos(), pointText(qRound(point.x())), this);
    });

    chart->addSeries(_area);
    chart->addSeries(_line);
    chart->addSeries(_dots);

    _x = new QCategoryAxis;
    _x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    _x->setGridLineVisible(false);
    _x->setLineVisible(false);
    _y = new QCategoryAxis;
    _y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    _y->setLineVisible(false);
    chart->addAxis(_x, Qt::AlignBottom);
    chart->addAxis(_y, Qt::AlignLeft);
    // An axis can be attached only when both it and the series are in the chart, so this has to
    // follow addSeries() and addAxis().
    for (QAbstractSeries *series : std::initializer_list<QAbstractSeries *> { _area, _line, _dots }) {
        series->attachAxis(_x);
        series->attachAxis(_y);
    }
    setChart(chart);
    // Colours the axes now that they exist; any earlier change event was turned away by the guard
    // in recolour().
    recolour();
}

// Replaces the whole data set. A value's x is its position in the list, so the label at the same
// position stands under it. The lengths are not compared: a label without a value simply has no
// point above it.
void SalesTrendChart::setSeries(const QList<double> &values, const QStringList &labels, const QString &currencySymbol)
{
    _values = values;
    _symbol = currencySymbol;
    QList<QPointF> points;
    points.reserve(values.size());
    // Starting from 0 means that an empty or wholly negative series asks chartTop() for the top of
    // 0.
    double largest = 0;
    for (qsizetype j = 0; j < values.size(); ++j) {
        points << QPointF(double(j), values[j]);
        largest = std::max(largest, values[j]);
    }
    _top = dashboard_texts::chartTop(largest);
    // replace() swaps all points in one go, so a series is not redrawn point by point. The line,
    // the area's edge and the dots must get the same points to stay together.
    _line->replace(points);
    _areaTop->replace(points);
    _dots->replace(points);

    const qsizetype last = labels.size() - 1;
    // append() refuses a category that does not end above the last one, so the old set has to go
    // before the new one starts again at 0.
    clearCategories(_x);
    QStringList seen;
    // The first label sits on 0, which a category can only end on when the axis starts
    // just below it.
    _x->setStartValue(-1e-6);
    for (qsizetype j = 0; j < labels.size(); ++j)
        _x->append(distinct(labels[j], seen), double(j));
    // Seven labels give the range 0 to 6. With one label or none, last is 0 or -1 and the range
    // becomes 0 to 1, since it must not have zero width.
    _x->setRange(0, last > 0 ? double(last) : 1.0);

    clearCategories(_y);
    // The value labels need to differ from one another, not from the bucket labels.
    seen.clear();
    _y->setStartValue(-1e-6);
    // A top of 1000 gives steps of 250 and five labels, from 0 to 1000. If two steps format to the
    // same text, distinct() keeps both.
    const double step = _top / 4;
    for (int k = 0; k <= 4; ++k)
        _y->append(distinct(dashboard_texts::chartAxisLabel(step * k, _symbol), seen), step * k);
    _y->setRange(0, _top);
}

QStringList SalesTrendChart::valueLabels() const
{
    return visibleLabels(_y);
}

QStringList SalesTrendChart::bucketLabels() const
{
    return visibleLabels(_x);
}

QString SalesTrendChart::pointText(int index) const
{
    // An index outside the values gives an empty string, for which QToolTip shows no tip.
    if (index < 0 || index >= _values.size())
        return {};
    return dashboard_texts::formatCurrency(_values[index], _symbol);
}

void SalesTrendChart::changeEvent(QEvent *event)
{
    // The base class handles the change first. recolour() then touches the axes and not the view's
    // own palette or style, so it does not set off another change event.
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        recolour();
}

void SalesTrendChart::recolour()
{
    // A style or palette change can come while the view is still being built.
    if (!_x || !_y)
        return;
    const palette::Colours &c = palette::colours(dashboard_look::isDark(this));
    QFont font = this->font();
    font.setPixelSize(palette::font::kCaption - 1);
    for (QCategoryAxis *axis : { _x, _y }) {
        axis->setLabelsColor(QColor::fromRgba(c.bodyText));
        axis->setLabelsFont(font);
    }
    QColor grid = QColor::fromRgba(c.hairline);
    _y->setGridLinePen(QPen(grid, 1));
}

TimeframePill::TimeframePill(const QString &caption, bool selected, QWidget *parent)
    : QPushButton(caption, parent)
    , _selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    setMinimumHeight(30);
    // The width is measured in bold even for a plain pill, so the caption fits in both states and
    // choosing a window does not change the pill's width.
    QFont bold = font();
    bold.setBold(true);
    setMinimumWidth(QFontMetrics(bold).horizontalAdvance(caption) + 2 * palette::spacing::kLarge);
}

// Paints the whole pill without calling the base class, so the style's own frame, hover and
// pressed looks do not appear.
void TimeframePill::paintEvent(QPaintEvent *)
{
    const bool dark = dashboard_look::isDark(this);
    const palette::Colours &c = palette::colours(dark);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Half the height as radius makes the ends semicircles: a 30 px pill has a 28 px box and a
    // radius of 14.
    const qreal round = box.height() / 2;
    if (_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(dark ? palette::dashboard::kPillOnDark : palette::dashboard::kPillOnLight));
        painter.drawRoundedRect(box, round, round);
    }
    // Focus is drawn apart from selection and after the fill, so a chosen pill shows its ring too.
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(c.fieldFocusBorder), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, round, round);
    }
    QFont text = font();
    text.setBold(_selected);
    painter.setFont(text);
    painter.setPen(QColor::fromRgba(_selected ? palette::dashboard::kOnAccent : c.bodyText));
    painter.drawText(rect(), Qt::AlignCenter, this->text());
}

// Builds the card from one state; a different timeframe needs a new card, as a pill's selection is
// fixed at construction. The pills keep a pointer to the context's bloc, which must therefore
// outlive the card.
SalesOverviewCard::SalesOverviewCard(const DashboardSectionContext &context, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("salesOverviewSection"));
    setProperty("role", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);

    _header = new QGridLayout;
    _header->setContentsMargins(0, 0, 0, 0);
    _header->setHorizontalSpacing(palette::spacing::kMedium);
    _header->setVerticalSpacing(palette::spacing::kSmall);
    _header->setColumnStretch(0, 1);
    _title = new QLabel(QStringLiteral("Sales Overview"));
    _title->setObjectName(QStringLiteral("salesOverviewTitle"));
    _title->setProperty("role", QStringLiteral("heading"));
    _title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    _pills = new QWidget;
    _pills->setObjectName(QStringLiteral("timeframePills"));
    auto *pills = new QHBoxLayout(_pills);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(palette::spacing::kTight);
    const struct
    {
        const char *value, *caption, *name;
    } choices[] = {
        { "Today", "Today", "todayPill" },
        { "Weekly", "7 Days", "weeklyPill" },
        { "Monthly", "30 Days", "monthlyPill" },
    };
    // The value is compared with the state and sent to the bloc, while the caption is just for
    // show. A timeframe that matches none of the three leaves every pill plain.
    for (const auto &choice : choices) {
        const QString value = QLatin1String(choice.value);
        auto *pill = new TimeframePill(QLatin1String(choice.caption), context.state.timeframe == value);
        pill->setObjectName(QLatin1String(choice.name));
        // The holder reloads the whole home screen for the window, the chosen one too.
        connect(
            pill, &QPushButton::clicked, this, [bloc = &context.bloc, value] { bloc->add(UpdateTimeframe { value }); });
        pills->addWidget(pill);
    }
    layout->addLayout(_header);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(palette::spacing::kSmall);
    auto *dot = new QLabel;
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 5px;").arg(palette::css(palette::dashboard::kSales)));
    legend->addWidget(dot);
    auto *legendText = new QLabel(QStringLiteral("Sales Trend"));
    legendText->setProperty("role", QStringLiteral("body"));
    legend->addWidget(legendText);
    // The chart plots what the sales tile counts, and says so.
    auto *legendNote = new QLabel(dashboard_texts::salesNote());
    legendNote->setObjectName(QStringLiteral("salesTrendNote"));
    legendNote->setProperty("role", QStringLiteral("faint"));
    legend->addWidget(legendNote);
    legend->addStretch(1);
    layout->addLayout(legend);

    // The labels decide, not the values: buckets with zero sales still get a chart. Without labels
    // _chart stays null, and so does what chart() returns.
    if (context.state.salesChartLabels.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No sales data available for this timeframe"));
        empty->setObjectName(QStringLiteral("noSalesDataLabel"));
        empty->setProperty("role", QStringLiteral("faint"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(220);
        layout->addWidget(empty);
    } else {
        _chart = new SalesTrendChart;
        _chart->setSeries(context.state.salesChartValues, context.state.salesChartLabels, context.currencySymbol);
        layout->addWidget(_chart);
    }
    placePills();
}

void SalesOverviewCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placePills();
}

// Puts the title and pills in one row, or the pills in a second row below the limit: a card of 559
// px stacks them, one of 560 px does not.
void SalesOverviewCard::placePills()
{
    const bool below = width() < kPillsBelowWidth;
    // _pillsBelow starts as false, which is also the answer for a wide card. Without _placed the
    // first call there would return before anything was put in the grid.
    if (_placed && below == _pillsBelow)
        return;
    _placed = true;
    _pillsBelow = below;
    _header->removeWidget(_title);
    _header->removeWidget(_pills);
    _header->addWidget(_title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (below)
        _header->addWidget(_pills, 1, 0, Qt::AlignLeft);
    else
        _header->addWidget(_pills, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace tarvello
