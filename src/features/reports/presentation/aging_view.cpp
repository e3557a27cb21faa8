// The ageing tab and its payment reminders.
#include "features/reports/presentation/aging_view.h"

#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/indian_money_format.h"
#include "core/utils/then_later.h"
#include "features/reports/domain/accountant_summary.h"
#include "features/reports/domain/payment_reminder.h"
#include "features/reports/domain/reports_bloc.h"
#include "features/reports/presentation/metric_tile.h"
#include "features/reports/presentation/report_row_list.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

// Shows unpaid customer bills as four age totals, a grand total and a list whose rows can send a
// reminder. setAging starts a new report: it fills the totals, flattens the bucket lists into
// _dues and hands the row list a callback. Through it rowAt serves rows from _dues, or asks the
// loader for the next page when a row lies past their end. remind indexes the same _dues, so their
// order must stay the order on screen. Set the loader before setAging, since the number of rows
// offered depends on it.
Q_LOGGING_CATEGORY(lcAging, "tarvello.reports.aging")

namespace tarvello {

// The limits are tested from the highest down, so the first match wins and each limit itself
// belongs to the younger band: 91 is critical, 90 urgent, 60 follow-up, 30 current. Zero and
// negative days fall through to current.
QRgb agingColour(qint64 days)
{
    if (days > 90)
        return palette::reports::kAgeingCritical;
    if (days > 60)
        return palette::reports::kAgeingUrgent;
    if (days > 30)
        return palette::reports::kAgeingFollowUp;
    return palette::reports::kAgeingCurrent;
}

namespace {

// Gives the fallback for a row that is no object and for a missing, null or blank value. The key
// is checked first because reading a missing key from a const JSON object is undefined. Trimming
// only decides blankness; the text itself is returned with its spaces.
QString agingText(const JsonMap &row, const char *key, const QString &fallback)
{
    if (!row.is_object() || !row.contains(key) || row[key].is_null())
        return fallback;
    const QString text = toQString(row[key]);
    return text.trimmed().isEmpty() ? fallback : text;
}

} // namespace

AgingView::AgingView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("agingView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);

    auto *buckets = new QHBoxLayout;
    buckets->setSpacing(palette::spacing::kMedium);
    // The order of this table is a contract: setAging fills the tiles by position, so its list of
    // total keys must run from youngest to oldest too.
    const struct
    {
        const char *label;
        QRgb colour;
        const char *caption;
    } table[] = {
        { "0-30 Days", palette::reports::kAgeingCurrent, "Normal credit" },
        { "31-60 Days", palette::reports::kAgeingFollowUp, "Follow-up" },
        { "61-90 Days", palette::reports::kAgeingUrgent, "Urgent" },
        { "90+ Days", palette::reports::kAgeingCritical, "Critical risk" },
    };
    for (const auto &bucket : table) {
        auto *tile = new MetricTile(QString::fromLatin1(bucket.label), formatIndianMoney(0), QString(), bucket.colour);
        tile->setObjectName(QStringLiteral("agingBucketTile"));
        tile->setCaption(QString::fromLatin1(bucket.caption));
        tile->setBorderOpacity(0.3);
        buckets->addWidget(tile, 1);
        _buckets.append(tile);
    }
    column->addLayout(buckets);

    QFrame *summary = reportCard(QStringLiteral("agingSummaryCard"));
    auto *summaryRow = new QHBoxLayout;
    auto *totals = new QVBoxLayout;
    QLabel *caption = secondaryLabel(QStringLiteral("TOTAL OUTSTANDING RECEIVABLES"), 12);
    caption->setWordWrap(false);
    totals->addWidget(caption);
    _total = new QLabel;
    _total->setObjectName(QStringLiteral("agingTotalLabel"));
    _total->setProperty("role", QStringLiteral("accentAmount"));
    _total->setStyleSheet(QStringLiteral("QLabel { font-size: 24px; font-weight: %1; color: %2; }")
                              .arg(palette::font::kBold)
                              .arg(palette::css(palette::reports::kGain)));
    totals->addWidget(_total);
    summaryRow->addLayout(totals, 1);
    _pending = new QLabel;
    _pending->setObjectName(QStringLiteral("pendingInvoicesLabel"));
    _pending->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; color: %1; border-radius: 12px;"
                                           " padding: 4px 12px; font-weight: %2; }")
                                .arg(palette::css(palette::reports::kAgeingCritical))
                                .arg(palette::font::kBold));
    summaryRow->addWidget(_pending, 0, Qt::AlignRight | Qt::AlignVCenter);
    qobject_cast<QVBoxLayout *>(summary->layout())->addLayout(summaryRow);
    column->addWidget(summary);

    auto *heading = new QLabel(QStringLiteral("Customer Dues Breakdown (Sorted by Overdue Days)"));
    heading->setObjectName(QStringLiteral("agingHeadingLabel"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; font-weight: %1; }").arg(palette::font::kBold));
    column->addWidget(heading);

    _rows = new ReportRowList;
    _rows->setObjectName(QStringLiteral("agingRowList"));
    _rows->setAccessibleName(QStringLiteral("Customer dues; Enter sends a reminder"));
    // The chip's row number goes straight to remind, which takes it as an index into _dues.
    connect(_rows, &ReportRowList::chipActivated, this, &AgingView::remind);
    column->addWidget(_rows);
    QFrame *allPaid = reportCard(QStringLiteral("allPaidCard"));
    QLabel *allPaidText = new QLabel(QStringLiteral("🎉 Wonderful! All customer accounts are fully paid."));
    allPaidText->setObjectName(QStringLiteral("allPaidLabel"));
    allPaidText->setAlignment(Qt::AlignCenter);
    allPaidText->setWordWrap(true);
    allPaid->layout()->addWidget(allPaidText);
    _allPaid = allPaid;
    column->addWidget(_allPaid);
    column->addStretch();

    // Must come last, since it writes to the tiles, labels and list created above. The empty
    // report leaves zero totals and the all-paid card on show until real figures arrive.
    setAging(JsonMap::object());
}

void AgingView::setAging(const JsonMap &aging)
{
    // Same order as the tiles built in the constructor: index 0 is 0-30 days, index 3 is 90+.
    const char *totals[] = { "total0To30", "total31To60", "total61To90", "total90Plus" };
    for (int i = 0; i < 4; ++i)
        _buckets[i]->setValue(formatIndianMoney(readDouble(aging, totals[i])));
    _total->setText(formatIndianMoney(readDouble(aging, "grandTotalDue")));

    // A page still on its way for the former report carries the old number and is dropped on
    // arrival. That dropped page never clears _loading, so the flag is reset here; otherwise the
    // new report could not load any further rows.
    ++_generation;
    _loading = false;
    _dues.clear();
    appendDues(aging);
    // Every open bill counts, also those past the listed ones.
    _count = std::max(qint64(_dues.size()), readInt(aging, "openInvoiceCount"));
    // The count is the larger of the listed bills and the reported number: 100 listed with 250
    // reported gives 250, while a report without that number gives 100.
    _pending->setText(QString::number(_count) + QStringLiteral(" Pending Invoices"));
    showRows();
    _rows->setVisible(_count > 0);
    _allPaid->setVisible(_count == 0);
}

// Also used for later pages, whose bills go behind those already held. The whole list therefore
// stays sorted only if each page continues where the last one ended.
void AgingView::appendDues(const JsonMap &aging)
{
    // Most overdue first: the buckets from 90+ down, each in its own order.
    for (const char *bucket : { "bucket90Plus", "bucket61To90", "bucket31To60", "bucket0To30" }) {
        const JsonMap *list = readArray(aging, bucket);
        // A bucket that is missing adds nothing, and the others are still read.
        if (!list)
            continue;
        for (const JsonMap &invoice : *list) {
            Due due;
            due.customer = agingText(invoice, "customer_name", QStringLiteral("Customer"));
            due.invoiceNumber = agingText(invoice, "invoice_number", QString());
            due.phone = agingText(invoice, "phone", QString());
            due.remaining = readDouble(invoice, "remaining_amount");
            due.days = readInt(invoice, "days_overdue");
            _dues.append(due);
        }
    }
}

void AgingView::showRows()
{
    // With a loader the list offers a row for every counted bill, read or not, and asking for an
    // unread one starts the loading. Without a loader only the bills in hand are offered, as
    // nothing could fill the rest.
    const qsizetype shown = _loader ? qsizetype(_count) : _dues.size();
    _rows->setRows(shown, [this](qsizetype index) { return rowAt(index); });
}

// Builds one row on demand, and may start a page load as a side effect. An unread row comes back
// blank and is asked for again once the page has arrived and showRows has run.
ReportListRow AgingView::rowAt(qsizetype index)
{
    ReportListRow row;
    if (index >= _dues.size()) {
        // Not read yet: a blank card while the next bills are read.
        if (_loader && !_loading) {
            // Set before the loader is called, so that other blank rows coming into sight do not
            // request the same page again.
            _loading = true;
            const quint64 generation = _generation;
            const qint64 from = _dues.size();
            // The page is used only if the view still exists, the report is the same and _dues has
            // not grown since the request. With 100 bills held, the request starts at 100 and its
            // answer is appended only while the size is still 100.
            thenLater(_loader(from, kAgingListed), [view = QPointer<AgingView>(this), generation, from](JsonMap page) {
                if (!view || view->_generation != generation || view->_dues.size() != from)
                    return 0;
                view->_loading = false;
                view->appendDues(page);
                // Without lowering the count, the blank rows would stay and ask for the same empty
                // page again and again. If 120 were counted but only 100 can be read, the list
                // shrinks to 100 rows.
                if (view->_dues.size() == from) // nothing more to read: the count was ahead of the bills
                    view->_count = from;
                view->showRows();
                return 0;
            });
        }
        return row;
    }
    const Due &due = _dues.at(index);
    row.badge = QString::number(due.days) + QLatin1Char('d');
    row.badgeColour = agingColour(due.days);
    row.title = due.customer;
    row.subtitle = QStringLiteral("Invoice #") + due.invoiceNumber + QStringLiteral(" • Overdue: ")
        + countedText(due.days, QStringLiteral("day"), QStringLiteral("days"));
    row.trailing = formatIndianMoney(due.remaining);
    row.chip = QStringLiteral("💬 Remind");
    row.chipColour = palette::reports::kWhatsApp;
    return row;
}

QString AgingView::totalText() const
{
    return _total->text();
}

QString AgingView::pendingText() const
{
    return _pending->text();
}

bool AgingView::isAllPaidShown() const
{
    // Asks for the card's own hidden flag rather than isVisible, which would be false whenever the
    // tab itself is not on screen.
    return !_allPaid->isHidden();
}

void AgingView::remind(int row)
{
    // The bound is the bills read, not the count, so a row that is still blank sends nothing.
    if (row < 0 || row >= _dues.size())
        return;
    const Due &due = _dues.at(row);
    const QString message = paymentReminderText(due.customer, due.invoiceNumber, due.remaining, due.days);
    // A launched link ends the work here; the clipboard is touched only when the launch reports
    // failure.
    if (platform::urlLauncher().launch(clickToChatUrl(reminderPhoneDigits(due.phone), message)))
        return;
    qCDebug(lcAging) << "AgingView::remind: no handler opened the link; copied instead";
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(message);
    FloatingMessageContent content;
    content.text = QStringLiteral("Reminder copied to clipboard!");
    content.colour = message_colours::neutral;
    content.durationMs = 4000;
    FloatingMessage::show(this, content);
}

} // namespace tarvello
