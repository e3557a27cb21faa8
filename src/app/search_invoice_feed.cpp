// Reading the search rows of the sales books off the UI thread.
#include "app/search_invoice_feed.h"

#include "core/database/change_watch.h"
#include "core/models/invoice.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include <QtCore/QDebug>

#include <nlohmann/json.hpp>

#include <optional>

namespace tarvello {

SearchInvoiceFeed::SearchInvoiceFeed(Read read, Publish publish, QObject *parent)
    : QObject(parent)
    , _read(std::move(read))
    , _publish(std::move(publish))
{ }

void SearchInvoiceFeed::followChanges(MutationNotifier &notifier)
{
    // Calling again replaces the earlier watch, so two never run side by side; on the first call
    // the pointer is null and delete does nothing.
    delete _changes;
    _changes = new ChangeWatch(
        notifier, DataChange::of({ tables::kInvoices, tables::kContacts }).tables,
        [this] {
            // Changes are ignored until something has called load, so a write to the books never
            // causes the first read.
            if (_started)
                load();
        },
        this);
}

void SearchInvoiceFeed::load()
{
    _started = true;
    // Numbers this read so its result can be matched later: with reads 1 and 2 running,
    // _generation is 2, so read 1 is dropped even if it ends last.
    const quint64 generation = ++_generation;
    ++_running;
    if (_changes)
        _changes->loadStarting();
    // The worker gets its own copy of the reader and so does not touch the feed's fields, which
    // belong to the feed's thread.
    runThen(
        this,
        [read = _read]() -> std::optional<QList<SearchInvoice>> {
            try {
                return read();
            } catch (const std::exception &error) {
                qDebug() << "SearchInvoiceFeed::load:" << error.what();
            } catch (...) {
                qDebug() << "SearchInvoiceFeed::load: unknown error";
            }
            // No value means failure; an empty list is a successful read and is published.
            return std::nullopt;
        },
        [this, generation](const std::optional<QList<SearchInvoice>> &rows) {
            if (rows && generation == _generation && _publish)
                _publish(*rows);
            // Dropped and failed reads count down too, so idle waits for the last overlapping
            // read.
            if (--_running == 0)
                Q_EMIT idle();
        });
}

QList<SearchInvoice> SearchInvoiceFeed::fromSummaries(const std::vector<JsonMap> &rows)
{
    QList<SearchInvoice> found;
    found.reserve(qsizetype(rows.size()));
    for (const JsonMap &row : rows) {
        try {
            // Read as the sales holder reads a row, so search shows what the desk shows.
            const Invoice invoice = Invoice::fromMap(row, {});
            found.append(SearchInvoice { invoice.invoiceNumber, invoice.customerName, invoice.notes,
                invoice.date.toString(Qt::ISODateWithMs), invoice.totalAmount, invoiceStatusName(invoice.status) });
        } catch (const std::exception &error) {
            qDebug() << "SearchInvoiceFeed::fromSummaries:" << error.what();
        }
    }
    return found;
}

} // namespace tarvello
