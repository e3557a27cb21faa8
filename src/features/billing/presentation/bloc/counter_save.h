// The billing counter's save: the checks, prescription capture, the posting through the
// sales holder, the shared reloads, printing the saved bill, then the next sale or
// leaving. Widget-free: everything it asks of the screen and the services is a seam, so
// the whole routine runs headless in tests.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/models/prescription_capture_result.h"
#include "core/net/async_task.h"
#include "core/platform/native_services.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace tarvello {

class CounterBill;

// A bottom message of the counter.
struct CounterMessage
{
    enum class Colour { neutral, success, error, warning };
    QString text;
    Colour colour = Colour::neutral;
    int durationMs = 0; // 0: the default time
};

// What the counter offers prescription capture for one save.
struct CounterPrescriptionAsk
{
    std::optional<QString> prescriberName;
    std::optional<QString> prescriberRegNo;
    std::optional<QString> invoiceId; // only on an edit of a stored invoice
    QStringList productIds;
    std::optional<QString> doctorAddress;
};

struct CounterSaveSeams
{
    // Each future may fail; its exception's text is what the counter shows.
    std::function<QFuture<PrescriptionCaptureResult>(const CounterPrescriptionAsk &)> capture;
    // Whether the database holds an invoice with this id (an edit, not a converted quotation).
    std::function<QFuture<bool>(const QString &invoiceId)> isStored;
    // Posts through the sales holder and finishes once the handle is completed, failing
    // with the posting's exception.
    std::function<QFuture<void>(bool isEdit, const Invoice &, const std::optional<JsonMap> &details)> post;
    // The number the posting gave the stored invoice.
    std::function<QFuture<QString>(const QString &invoiceId)> storedNumber;
    // The preview of the next sale's number.
    std::function<QFuture<QString>(const QDateTime &date)> previewNumber;
    // Renders the saved bill in the print format and hands it to the print dialog.
    std::function<QFuture<PrintResult>(const Invoice &, const std::optional<Contact> &customer)> print;
    std::function<void()> reloadShared; // LoadProducts, LoadContacts, LoadDashboardData
    std::function<void(const CounterMessage &)> message;
    std::function<void()> leave; // after an edit: pop, else "/finance/invoices"
    std::function<void()> changed; // redraw
    std::function<QList<Contact>()> contacts; // the loaded parties, empty when not loaded
    std::function<QString()> userId;
    std::function<QDateTime()> now;
    std::function<QString()> newId;
    QString currencySymbol = QStringLiteral("₹");
};

class InvoiceBloc;

// The post seam through the sales holder: a create or edit event with a completion handle;
// the future finishes when the handle is completed (failing with the posting's exception).
// A new sale with a `quotationId` bills that quotation.
QFuture<void> postThroughInvoiceBloc(InvoiceBloc &bloc, bool isEdit, const Invoice &invoice,
    const std::optional<JsonMap> &details, const QString &quotationId = {});

class CounterSaveFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CounterSaveFlow)

public:
    // `bill` must outlive the flow (the screen owns both). A flow destroyed mid-save
    // stops there; a posting already sent completes in the sales holder.
    CounterSaveFlow(CounterBill &bill, CounterSaveSeams seams, QObject *parent = nullptr);
    ~CounterSaveFlow() override;

    // The save, with or without printing. Ignored while a save runs.
    Async<void> submit(bool print);

    // The invoice the last successful save posted (as printed), for tests and the desk.
    const std::optional<Invoice> &lastSaved() const { return _lastSaved; }

Q_SIGNALS:
    void finished();

private:
    void stopSaving();
    void say(const QString &text, CounterMessage::Colour colour, int ms = 0);

    CounterBill &_bill;
    CounterSaveSeams _seams;
    std::optional<Invoice> _lastSaved;
};

} // namespace tarvello
