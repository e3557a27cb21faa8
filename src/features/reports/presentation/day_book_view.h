// The "Day Book" tab: one day's money in (its invoices) and out (its expenses), the three
// figure tiles, and the ways to the expenses log and the expense form.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDate>
#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace tarvello {

class MetricTile;
class ReportRowList;

class DayBookView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayBookView)

public:
    explicit DayBookView(QWidget *parent = nullptr);

    // `dayBook` as the day-book query gives it (missing lists read as empty, missing
    // numbers as 0); `day` is the day the heading names.
    void setDayBook(const JsonMap &dayBook);
    void setDay(const QDate &day);

    QString headingText() const;
    MetricTile *inflowTile() const { return _inflow; }
    MetricTile *outflowTile() const { return _outflow; }
    MetricTile *closingTile() const { return _closing; }
    ReportRowList *inflowList() const { return _inflows; }
    ReportRowList *outflowList() const { return _outflows; }
    bool isClosingNegative() const { return _negative; }

Q_SIGNALS:
    void changeDateRequested();
    void manageExpensesRequested();
    void addExpenseRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void colourClosing();

    QLabel *_heading = nullptr;
    MetricTile *_inflow = nullptr;
    MetricTile *_outflow = nullptr;
    MetricTile *_closing = nullptr;
    ReportRowList *_inflows = nullptr;
    ReportRowList *_outflows = nullptr;
    QWidget *_noInflows = nullptr;
    QWidget *_noOutflows = nullptr;
    bool _negative = false;
};

} // namespace tarvello
