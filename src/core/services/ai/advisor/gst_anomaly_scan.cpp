// The GST scan reads the owner's products, invoices and every line once each, each table in
// its stored order, and keeps the texts it reads in flat buffers, so that a bill costs no
// allocation of its own until it turns out to need a place in the result.
#include "core/services/ai/advisor/gst_anomaly_scan.h"

#include "core/database/books_support.h"
#include "core/database/posted_invoice.h"
#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutexLocker>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {
namespace {

// A stored figure as the scan reads it: numbers as they are, numeric text parsed whole (so
// "12abc" counts 0, unlike SQLite's own conversion), anything else or not finite 0.
double scannedFigure(const sqlite::Statement::Cell &cell)
{
    double number = 0.0;
    bool ok = true;
    switch (cell.type) {
    case sqlite::Statement::ColumnType::Integer:
    case sqlite::Statement::ColumnType::Real:
        number = cell.real;
        break;
    case sqlite::Statement::ColumnType::Text:
        number = QString::fromUtf8(cell.bytes).toDouble(&ok);
        break;
    case sqlite::Statement::ColumnType::Blob:
        number = cell.bytes.toByteArray().toDouble(&ok);
        break;
    case sqlite::Statement::ColumnType::Null:
        break;
    }
    return ok && std::isfinite(number) ? number : 0.0;
}

// A text kept in one of the scan's buffers; `present` is false for NULL.
struct KeptText
{
    quint32 at = 0;
    quint32 size = 0;
    bool present = false;
};

KeptText keep(std::string &buffer, QByteArrayView text)
{
    const KeptText kept { quint32(buffer.size()), quint32(text.size()), true };
    buffer.append(text.data() ? text.data() : "", size_t(text.size()));
    return kept;
}

KeptText keepCell(std::string &buffer, const sqlite::Statement::Cell &cell)
{
    if (cell.type == sqlite::Statement::ColumnType::Null)
        return {};
    return keep(buffer, cell.bytes);
}

std::string_view viewOf(const std::string &buffer, KeptText text)
{
    return std::string_view(buffer).substr(text.at, text.size);
}

// One scanned invoice and what its lines add up to: the expected tax and, as a chain through
// the missing-code list in the lines' stored order, the lines whose product has no HSN code.
struct ScannedInvoice
{
    qint64 rowid = 0;
    KeptText id;
    KeptText number;
    KeptText customerName;
    KeptText date;
    bool hasContact = false;
    double total = 0.0;
    double subtotal = 0.0;
    double tax = 0.0;
    int lineCount = 0;
    double expectedTax = 0.0;
    qint32 firstMissing = -1;
    qint32 lastMissing = -1;
};

// A line without an HSN code: the name it was billed under, and the next such line of its bill.
struct MissingCode
{
    KeptText name;
    qint32 next = -1;
};

qint64 paiseOf(double rupees)
{
    return std::llround(rupees * 100.0);
}

std::string twoDecimalsUtf8(double amount)
{
    return QByteArray::number(amount, 'f', 2).toStdString();
}

JsonMap textOr(const std::string &buffer, KeptText text, const char *absent)
{
    return text.present ? JsonMap(std::string(viewOf(buffer, text))) : JsonMap(absent);
}

// Texts kept in one buffer, found again by their bytes: an open-addressing table of slots
// that each carry the text's hash and place, so that a look-up mostly costs one read of
// the table and one of the buffer. Of two equal texts the one inserted last is found.
class KeptTextIndex
{
public:
    KeptTextIndex(const std::string &buffer, std::size_t count)
        : _buffer(buffer)
    {
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        _slots.resize(size);
    }

    void insert(KeptText text, std::uint32_t value)
    {
        const std::string_view key = viewOf(_buffer, text);
        const std::uint32_t hash = hashOf(key);
        _slots[placeOf(key, hash)] = { hash, text.at, text.size, value, true };
    }

    const std::uint32_t *find(std::string_view key) const
    {
        const Slot &slot = _slots[placeOf(key, hashOf(key))];
        return slot.used ? &slot.value : nullptr;
    }

private:
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        std::uint32_t value = 0;
        bool used = false;
    };

    static std::uint32_t hashOf(std::string_view key) { return std::uint32_t(std::hash<std::string_view> {}(key)); }

    // The slot holding `key`, else the free one where it belongs (the table is never full).
    std::size_t placeOf(std::string_view key, std::uint32_t hash) const
    {
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot &slot = _slots[at];
            if (!slot.used || (slot.hash == hash && std::string_view(_buffer).substr(slot.at, slot.size) == key))
                return at;
        }
    }

    const std::string &_buffer;
    std::vector<Slot> _slots;
};

// Where each scanned invoice sits by its row id: a table indexed by row id when the ids
// are dense enough for one, else a binary search of the invoices (held in row id order).
class RowidPlaces
{
public:
    explicit RowidPlaces(std::vector<ScannedInvoice> &invoices)
        : _invoices(invoices)
    {
        if (invoices.empty())
            return;
        _first = invoices.front().rowid;
        // In unsigned arithmetic, which cannot overflow, whatever the ids.
        const quint64 last = quint64(invoices.back().rowid) - quint64(_first);
        if (last >= quint64(invoices.size()) * 4 + 1024)
            return;
        _places.assign(std::size_t(last) + 1, -1);
        for (std::size_t at = 0; at < invoices.size(); ++at)
            _places[std::size_t(quint64(invoices[at].rowid) - quint64(_first))] = qint32(at);
    }

    ScannedInvoice *find(qint64 rowid) const
    {
        if (!_places.empty()) {
            // A row id below the first wraps past the table's end.
            const quint64 offset = quint64(rowid) - quint64(_first);
            if (offset >= _places.size())
                return nullptr;
            const qint32 at = _places[std::size_t(offset)];
            return at < 0 ? nullptr : &_invoices[std::size_t(at)];
        }
        const auto at = std::lower_bound(_invoices.begin(), _invoices.end(), rowid,
            [](const ScannedInvoice &invoice, qint64 wanted) { return invoice.rowid < wanted; });
        return at != _invoices.end() && at->rowid == rowid ? &*at : nullptr;
    }

private:
    std::vector<ScannedInvoice> &_invoices;
    qint64 _first = 0;
    std::vector<qint32> _places;
};

// What a scanned invoice is flagged for.
constexpr std::uint8_t kMissingCode = 1;
constexpr std::uint8_t kMismatch = 2;
constexpr std::uint8_t kHighValue = 4;
constexpr std::uint8_t kZeroTax = 8;

} // namespace

JsonMap scanGstAnomalies(sqlite::Database &db, const QString &owner, std::size_t listed)
{
    QMutexLocker hold(&db.lock()); // one connection for all the reads
    const sqlite::ConnectionHold calls(db);

    // The active products of the account, by id, with whether they carry an HSN code. Each
    // owner term stays off the owner index: every row is read, in stored order. The ids are
    // kept side by side in one buffer, which the look-ups of every line keep in cache.
    std::string productIds;
    std::vector<std::pair<KeptText, bool>> products;
    {
        sqlite::Statement rows = db.prepare(QStringLiteral("SELECT id, hsn_code FROM products WHERE ")
            + books::ownerScanFilter() + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL)"));
        rows.bindAll({ owner });
        while (rows.step())
            products.emplace_back(keep(productIds, rows.cell(0, calls).bytes), !rows.text(1).trimmed().isEmpty());
    }
    KeptTextIndex hasHsn(productIds, products.size());
    for (const auto &[id, coded] : products)
        hasHsn.insert(id, coded ? 1 : 0);

    // The invoices in stored order, which costs far less than walking the date index to every
    // row and reading it there.
    std::string invoiceTexts;
    std::vector<ScannedInvoice> invoices;
    {
        sqlite::Statement rows = db.prepare(
            QStringLiteral("SELECT i.rowid, i.id, i.invoice_number, i.customer_name, i.contact_id, i.date, "
                           "i.total_amount, i.subtotal, i.tax_amount FROM invoices i WHERE ")
            + books::ownerScanFilter(QStringLiteral("i.")) + QStringLiteral(" AND ")
            + postedInvoiceCondition(QStringLiteral("i.")) + QStringLiteral(" ORDER BY i.rowid"));
        rows.bindAll({ owner });
        while (rows.step()) {
            ScannedInvoice &invoice = invoices.emplace_back();
            invoice.rowid = rows.cell(0, calls).integer;
            invoice.id = keep(invoiceTexts, rows.cell(1, calls).bytes);
            invoice.number = keepCell(invoiceTexts, rows.cell(2, calls));
            invoice.customerName = keepCell(invoiceTexts, rows.cell(3, calls));
            invoice.hasContact = !rows.cell(4, calls).bytes.isEmpty();
            invoice.date = keep(invoiceTexts, rows.cell(5, calls).bytes);
            invoice.total = scannedFigure(rows.cell(6, calls));
            invoice.subtotal = scannedFigure(rows.cell(7, calls));
            invoice.tax = scannedFigure(rows.cell(8, calls));
        }
    }
    // Newest first, of one date the last stored first: the order of the date index walked
    // from its end, which gives it reading nothing but row ids.
    std::vector<ScannedInvoice *> newestFirst;
    newestFirst.reserve(invoices.size());
    {
        const RowidPlaces places(invoices);
        sqlite::Statement order
            = db.prepare(QStringLiteral("SELECT rowid FROM invoices ORDER BY date DESC, rowid DESC"));
        while (order.step()) {
            if (ScannedInvoice *invoice = places.find(order.cell(0, calls).integer))
                newestFirst.push_back(invoice);
        }
    }
    // By id, the keys pointing into the text buffer, which no longer grows; made when a line
    // first needs it. Of two invoices with one id (both stored without one) the later in
    // newest-first order wins.
    std::optional<KeptTextIndex> invoiceById;
    const auto lookUp = [&](QByteArrayView id) -> ScannedInvoice * {
        if (!invoiceById) {
            invoiceById.emplace(invoiceTexts, invoices.size());
            for (ScannedInvoice *invoice : newestFirst)
                invoiceById->insert(invoice->id, std::uint32_t(invoice - invoices.data()));
        }
        const std::uint32_t *at = invoiceById->find(std::string_view(id.data(), std::size_t(id.size())));
        return at ? &invoices[*at] : nullptr;
    };

    // Every line in its stored order; lines of invoices not scanned are passed over. A line of
    // the same bill as the line before takes that bill. Lines are mostly stored right after
    // their bill, so the bill stored after the last one found is tried before the look-up;
    // only an id of its own names one bill.
    std::string lineNames;
    std::vector<MissingCode> missing;
    {
        sqlite::Statement lines = db.prepare(QStringLiteral(
            "SELECT invoice_id, product_id, item_name_snapshot, quantity, unit_price, tax_rate FROM invoice_items "
            "ORDER BY rowid"));
        std::string previousId;
        ScannedInvoice *invoice = nullptr;
        std::size_t next = 0;
        bool first = true;
        while (lines.step()) {
            const QByteArrayView invoiceId = lines.cell(0, calls).bytes;
            if (first || QByteArrayView(previousId.data(), qsizetype(previousId.size())) != invoiceId) {
                if (next < invoices.size() && !invoiceId.isEmpty()
                    && viewOf(invoiceTexts, invoices[next].id)
                        == std::string_view(invoiceId.data(), std::size_t(invoiceId.size())))
                    invoice = &invoices[next];
                else
                    invoice = lookUp(invoiceId);
                if (invoice)
                    next = std::size_t(invoice - invoices.data()) + 1;
                previousId.assign(invoiceId.data() ? invoiceId.data() : "", size_t(invoiceId.size()));
                first = false;
            }
            if (!invoice)
                continue;
            const QByteArrayView productId = lines.cell(1, calls).bytes;
            const std::uint32_t *coded = hasHsn.find(std::string_view(productId.data(), std::size_t(productId.size())));
            if (!coded || *coded == 0) {
                const sqlite::Statement::Cell name = lines.cell(2, calls);
                const bool named = name.type != sqlite::Statement::ColumnType::Null;
                const auto at = qint32(missing.size());
                missing.push_back({ keep(lineNames, named ? name.bytes : QByteArrayView("Item")), -1 });
                if (invoice->lastMissing >= 0)
                    missing[size_t(invoice->lastMissing)].next = at;
                else
                    invoice->firstMissing = at;
                invoice->lastMissing = at;
            }
            invoice->expectedTax += scannedFigure(lines.cell(3, calls)) * scannedFigure(lines.cell(4, calls))
                * scannedFigure(lines.cell(5, calls)) / 100.0;
            ++invoice->lineCount;
        }
    }

    // The flags of every bill, worked out in stored order; the newest-first walk below then
    // reads the bills' own rows only for those it lists.
    std::vector<std::uint8_t> flags(invoices.size());
    qint64 flagged = 0;
    for (std::size_t at = 0; at < invoices.size(); ++at) {
        const ScannedInvoice &invoice = invoices[at];
        // Compared in whole paise, so a difference of exactly 2 rupees is not a mismatch.
        const bool mismatch
            = invoice.lineCount > 0 && std::llabs(paiseOf(invoice.tax) - paiseOf(invoice.expectedTax)) > 200;
        const bool highValue = invoice.total >= 50000.0 && !invoice.hasContact;
        const bool zeroTax = invoice.tax == 0.0 && invoice.subtotal > 1000.0;
        flags[at] = std::uint8_t((invoice.firstMissing >= 0 ? kMissingCode : 0) | (mismatch ? kMismatch : 0)
            | (highValue ? kHighValue : 0) | (zeroTax ? kZeroTax : 0));
        flagged += flags[at] != 0 ? 1 : 0;
    }

    JsonMap anomalies = JsonMap::array();
    anomalies.get_ref<JsonMap::array_t &>().reserve(std::min(listed, std::size_t(flagged)));
    for (const ScannedInvoice *scanned : newestFirst) {
        if (anomalies.size() == listed)
            break;
        const std::uint8_t flag = flags[std::size_t(scanned - invoices.data())];
        if (flag == 0)
            continue;
        const ScannedInvoice &invoice = *scanned;
        const bool mismatch = (flag & kMismatch) != 0;
        const bool highValue = (flag & kHighValue) != 0;
        const bool zeroTax = (flag & kZeroTax) != 0;
        std::size_t count = std::size_t(mismatch) + std::size_t(highValue) + std::size_t(zeroTax);
        for (qint32 at = invoice.firstMissing; at >= 0; at = missing[size_t(at)].next)
            ++count;
        JsonMap issues = JsonMap::array();
        issues.get_ref<JsonMap::array_t &>().reserve(count);
        for (qint32 at = invoice.firstMissing; at >= 0; at = missing[size_t(at)].next) {
            constexpr std::string_view head = "Product \"";
            constexpr std::string_view tail = "\" has missing HSN code.";
            const std::string_view name = viewOf(lineNames, missing[size_t(at)].name);
            std::string issue;
            issue.reserve(head.size() + name.size() + tail.size());
            issue.append(head).append(name).append(tail);
            issues.push_back(std::move(issue));
        }
        if (mismatch)
            issues.push_back("Tax amount mismatch: Recorded ₹" + twoDecimalsUtf8(invoice.tax) + ", Calculated ₹"
                + twoDecimalsUtf8(invoice.expectedTax) + ".");
        if (highValue)
            issues.push_back("High value bill (₹" + QByteArray::number(invoice.total, 'f', 0).toStdString()
                + ") billed without registered party or GSTIN.");
        if (zeroTax)
            issues.push_back("Zero tax recorded on invoice > ₹1,000 (Verify if items are GST-exempt).");
        JsonMap anomaly = JsonMap::object();
        anomaly.get_ref<JsonMap::object_t &>().reserve(6); // the six keys below, without regrowing
        anomaly["invoiceId"] = std::string(viewOf(invoiceTexts, invoice.id));
        anomaly["invoiceNumber"] = textOr(invoiceTexts, invoice.number, "Invoice");
        anomaly["customerName"] = textOr(invoiceTexts, invoice.customerName, "Walk-in Customer");
        anomaly["totalAmount"] = invoice.total;
        anomaly["date"] = std::string(viewOf(invoiceTexts, invoice.date));
        anomaly["issues"] = std::move(issues);
        anomalies.push_back(std::move(anomaly));
    }

    const auto scanned = static_cast<qint64>(invoices.size());
    const qint64 clean = scanned - flagged;
    JsonMap result = JsonMap::object();
    result["complianceScore"]
        = scanned == 0 ? 100 : std::lround(static_cast<double>(clean) / static_cast<double>(scanned) * 100.0);
    result["totalScanned"] = scanned;
    result["cleanInvoices"] = clean;
    result["anomalyCount"] = flagged;
    result["isReadyForFiling"] = flagged == 0;
    result["anomalies"] = std::move(anomalies);
    return result;
}

} // namespace tarvello
