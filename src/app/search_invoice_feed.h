// The sales that universal search lists, read on their own: a few columns of every
// invoice, without lines, so that search never waits for (or holds) the whole sales list.
#pragma once

#include "core/services/universal_search_index.h"
#include "core/utils/json_map.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>
#include <vector>

namespace tarvello {

class ChangeWatch;
class MutationNotifier;

class SearchInvoiceFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchInvoiceFeed)

public:
    // `read` runs on a worker thread and may throw; `publish` gets each list read, on the
    // feed's thread. A failed read is logged and publishes nothing.
    using Read = std::function<QList<SearchInvoice>()>;
    using Publish = std::function<void(QList<SearchInvoice>)>;
    SearchInvoiceFeed(Read read, Publish publish, QObject *parent = nullptr);

    // Reads the list; of overlapping reads only the newest one started publishes.
    void load();
    // Loads again after a committed write to the sales books, once loaded at least once.
    void followChanges(MutationNotifier &notifier);
    bool hasLoaded() const { return _started; }

    // The search rows of the database's invoice summaries, in their order; a row that
    // cannot be read as an invoice is left out.
    static QList<SearchInvoice> fromSummaries(const std::vector<JsonMap> &rows);

Q_SIGNALS:
    // No read is running any more.
    void idle();

private:
    Read _read;
    Publish _publish;
    ChangeWatch *_changes = nullptr;
    quint64 _generation = 0;
    int _running = 0;
    bool _started = false;
};

} // namespace tarvello
