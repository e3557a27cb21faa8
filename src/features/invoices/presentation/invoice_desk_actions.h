// Everything the invoice desk does to one invoice from its card and its actions sheet:
// the sheet, receiving a payment, mark paid, cancel and delete (each asked first where it
// cannot be taken back), the three prints, the WhatsApp bill and the document preview.
// Messages follow what the books answer, never go before it.
#pragma once

#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/presentation/widgets/invoice_card.h"
#include "features/invoices/presentation/widgets/invoice_preview_dialog.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace tarvello {

class ContactBloc;
class InvoiceActionsSheet;
class InvoiceBloc;
class InvoicePaymentBook;
class InvoicePaymentDialog;
class SettingsBloc;

class InvoiceDeskActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceDeskActions)

public:
    struct Deps
    {
        InvoiceBloc *invoices = nullptr; // mark paid, cancel, delete, and the reload after a payment
        ContactBloc *contacts = nullptr; // reloaded after a payment or mark paid
        const SettingsBloc *settings = nullptr; // read when an action starts
        std::function<ProductsById()> products; // the loaded catalogue for the documents
        std::shared_ptr<InvoicePaymentBook> payments; // the database's when null
        // Opens a location on top of the desk (the counter for an edit).
        std::function<void(const QString &location, const QVariant &extra)> push;
        // The document preview; InvoicePreviewDialog::show when left empty.
        std::function<void(QWidget *context, invoice_desk::PreviewSubject subject)> preview;
    };

    explicit InvoiceDeskActions(Deps deps, QObject *parent = nullptr);

    // The card's handlers: receive pay, view, print A4, edit, WhatsApp and the sheet.
    InvoiceCardActions cardActions();

    InvoiceActionsSheet *showActionsSheet(
        QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact);
    // Refuses (red message) a cancelled or settled invoice; else opens the dialog.
    InvoicePaymentDialog *showReceivePaymentDialog(QWidget *context, const Invoice &invoice);
    void markPaid(QWidget *context, const Invoice &invoice);
    void cancelInvoice(QWidget *context, const Invoice &invoice);
    void deleteInvoice(QWidget *context, const Invoice &invoice);
    // Makes the document and opens the print dialog; the future finishes when it is done.
    QFuture<void> print(
        QWidget *context, invoice_desk::PrintKind kind, const Invoice &invoice, const std::optional<Contact> &contact);
    void shareWhatsApp(QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact);
    void openPreview(QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact);
    void edit(const Invoice &invoice);

    // The preview's dependencies as this desk gives them.
    InvoicePreviewDialog::Deps previewDeps() const;

    // A transient bottom message over `context`'s window: green, or red for a failure.
    static void message(QWidget *context, const QString &text, bool failure, int ms = 4000);

private:
    void run(QWidget *context, invoice_desk::SheetAction action, const Invoice &invoice,
        const std::optional<Contact> &contact);
    // Sends `event` built with a completion that shows `done` (or the failure in red).
    void change(QWidget *context, const QString &done, bool reloadContacts,
        const std::function<void(std::function<void(std::exception_ptr)>)> &send);

    Deps _deps;
};

} // namespace tarvello
