// The "Aging & Dues" tab: what customers still owe, by age bucket, one row per
// open invoice (most overdue first), each with a WhatsApp payment reminder.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QFuture>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace tarvello {

class MetricTile;
class ReportRowList;
struct ReportListRow;

// The colour of an invoice's age: more than 90 days red, 61-90 deep orange,
// 31-60 deep amber, else (future dates too) blue.
QRgb agingColour(qint64 days);

class AgingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgingView)

public:
    explicit AgingView(QWidget *parent = nullptr);

    // Missing totals read as 0, missing buckets as empty. When the report counts more open
    // bills ("openInvoiceCount") than it lists, the rest are read as they come into sight.
    void setAging(const JsonMap &aging);
    // Reads the ageing report listing `count` open bills from `from` on, off this thread.
    using RowsLoader = std::function<QFuture<JsonMap>(qint64 from, qint64 count)>;
    void setRowsLoader(RowsLoader loader) { _loader = std::move(loader); }

    // "0-30 Days", "31-60 Days", "61-90 Days", "90+ Days".
    QList<MetricTile *> bucketCards() const { return _buckets; }
    QString totalText() const;
    QString pendingText() const;
    ReportRowList *rowList() const { return _rows; }
    bool isAllPaidShown() const;
    // Sends the reminder of row `row` (in the order shown): opens the
    // click-to-chat link, or copies the message when nothing opens it.
    void remind(int row);

private:
    struct Due
    {
        QString customer;
        QString invoiceNumber;
        QString phone;
        double remaining = 0;
        qint64 days = 0;
    };

    // The dues of a report's lists, most overdue first, appended to _dues.
    void appendDues(const JsonMap &aging);
    ReportListRow rowAt(qsizetype index);
    void showRows();

    QList<MetricTile *> _buckets;
    QLabel *_total = nullptr;
    QLabel *_pending = nullptr;
    ReportRowList *_rows = nullptr;
    QWidget *_allPaid = nullptr;
    QList<Due> _dues;
    qint64 _count = 0; // the open bills, listed or not
    RowsLoader _loader;
    bool _loading = false;
    quint64 _generation = 0; // one per report set, so a late page of an older one is dropped
};

} // namespace tarvello
