// The invoice desk's actions on one invoice.
#include "features/invoices/presentation/invoice_desk_actions.h"

#include "core/database/database_errors.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/invoices/data/invoice_payment_book.h"
#include "features/invoices/domain/invoice_desk.h"
#include "features/invoices/presentation/desk_documents.h"
#include "features/invoices/presentation/widgets/desk_question.h"
#include "features/invoices/presentation/widgets/invoice_actions_sheet.h"
#include "features/invoices/presentation/widgets/invoice_payment_dialog.h"
#include "features/parties/presentation/bloc/contact_bloc.h"

#include <QtCore/QPromise>
#include <QtWidgets/QApplication>

namespace tarvello {

namespace {

// A failed change as the user reads it: the books' sentence without its kind's prefix.
QString failureSentence(const std::exception_ptr &failure)
{
    // The pointer hides the type, so the failure is thrown again to be sorted by the catches. A
    // DatabaseException gives its bare message; anything else goes through the invoice bloc's own
    // wording.
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseException &error) {
        return error.message();
    } catch (...) {
        return InvoiceBloc::errorText(failure);
    }
}

} // namespace

// The card handlers and the actions sheet end in the same methods, so a rule placed there holds
// for both ways in. Work that is answered later (a dialog, a question, a completion, a finished
// print) holds the window through QPointer, and this object through QPointer or as the context of
// a connection, because either can be gone by then. Mark paid, cancel, delete and edit do nothing
// when the dependency they send to is empty.
InvoiceDeskActions::InvoiceDeskActions(Deps deps, QObject *parent)
    : QObject(parent)
    , _deps(std::move(deps))
{
    if (!_deps.payments)
        _deps.payments = databasePaymentBook();
}

InvoiceCardActions InvoiceDeskActions::cardActions()
{
    InvoiceCardActions actions;
    // The handlers are handed out and can outlive this object; the guarded pointer turns a late
    // call into nothing instead of a call on a deleted object.
    QPointer<InvoiceDeskActions> self(this);
    actions.receivePayment = [self](QWidget *context, const Invoice &invoice) {
        if (self)
            self->showReceivePaymentDialog(context, invoice);
    };
    actions.view = [self](QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact) {
        if (self)
            self->openPreview(context, invoice, contact);
    };
    actions.printA4 = [self](QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact) {
        if (self)
            self->print(context, invoice_desk::PrintKind::a4, invoice, contact);
    };
    actions.edit = [self](QWidget *, const Invoice &invoice, const std::optional<Contact> &) {
        if (self)
            self->edit(invoice);
    };
    actions.shareWhatsApp = [self](QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact) {
        if (self)
            self->shareWhatsApp(context, invoice, contact);
    };
    actions.more = [self](QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact) {
        if (self)
            self->showActionsSheet(context, invoice, contact);
    };
    return actions;
}

void InvoiceDeskActions::message(QWidget *context, const QString &text, bool failure, int ms)
{
    // Without a context the application's active window carries the message; with neither there is
    // nowhere to draw it and it is dropped. Taking window() rather than the context itself keeps
    // the message when a card is rebuilt under it.
    QWidget *over = context ? context->window() : QApplication::activeWindow();
    if (!over)
        return;
    FloatingMessageContent content;
    content.text = text;
    content.colour = failure ? message_colours::error : message_colours::success;
    content.durationMs = ms;
    FloatingMessage::show(over, content);
}

InvoiceActionsSheet *InvoiceDeskActions::showActionsSheet(
    QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact)
{
    auto *sheet = new InvoiceActionsSheet(invoice, context);
    // The card may be made anew while the sheet is open; its window stays.
    QPointer<QWidget> window(context ? context->window() : nullptr);
    // The signal comes however the sheet ends, so an empty choice means there is nothing to run.
    // The choice is read before the sheet is given up to deleteLater, and the invoice and contact
    // are copies taken when the sheet opened.
    connect(sheet, &QDialog::finished, this, [this, sheet, window, invoice, contact](int) {
        const std::optional<invoice_desk::SheetAction> chosen = sheet->chosen();
        sheet->deleteLater();
        if (chosen && window)
            run(window, *chosen, invoice, contact);
    });
    sheet->present();
    return sheet;
}

void InvoiceDeskActions::run(
    QWidget *context, invoice_desk::SheetAction action, const Invoice &invoice, const std::optional<Contact> &contact)
{
    using invoice_desk::SheetAction;
    switch (action) {
    case SheetAction::preview:
        openPreview(context, invoice, contact);
        break;
    case SheetAction::printA4:
        print(context, invoice_desk::PrintKind::a4, invoice, contact);
        break;
    case SheetAction::printA5:
        print(context, invoice_desk::PrintKind::a5, invoice, contact);
        break;
    case SheetAction::printThermal:
        print(context, invoice_desk::PrintKind::thermal, invoice, contact);
        break;
    case SheetAction::edit:
        edit(invoice);
        break;
    case SheetAction::receivePayment:
        showReceivePaymentDialog(context, invoice);
        break;
    case SheetAction::markPaid:
        markPaid(context, invoice);
        break;
    case SheetAction::cancel:
        cancelInvoice(context, invoice);
        break;
    case SheetAction::remove:
        deleteInvoice(context, invoice);
        break;
    }
}

InvoicePaymentDialog *InvoiceDeskActions::showReceivePaymentDialog(QWidget *context, const Invoice &invoice)
{
    // The check sits before the dialog is made, so a caller gets null for an invoice that cannot
    // take a payment and has to expect that.
    if (!invoice_desk::canCollectPayment(invoice)) {
        message(context, invoice_desk::kCannotCollect, true);
        return nullptr;
    }
    QPointer<QWidget> window(context ? context->window() : nullptr);
    QPointer<InvoiceDeskActions> self(this);
    // The callback refreshes sales and contacts first and shows the message last. It gives up at
    // once when the desk is gone, and skips just the message when only the window is.
    auto *dialog = new InvoicePaymentDialog(
        invoice, _deps.payments,
        [self, window](double amount, double change, const QString &mode) {
            if (!self)
                return;
            // The payment's change signal refreshes the desk; the shared sales list is read
            // again only when a screen has asked for it (never loaded just for this).
            if (self->_deps.invoices)
                self->_deps.invoices->refresh();
            if (self->_deps.contacts)
                self->_deps.contacts->add(LoadContacts {});
            if (window)
                message(window, invoice_desk::paymentMessage(amount, change, mode), false);
        },
        context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    return dialog;
}

// Common path of the changes sent to the invoice bloc. `send` is called at once and must pass the
// completer on with its event; a null exception pointer means success. Contacts are reloaded only
// on success and only when asked. message is static, so the result is still shown when this object
// is gone but the window is not.
void InvoiceDeskActions::change(QWidget *context, const QString &done, bool reloadContacts,
    const std::function<void(std::function<void(std::exception_ptr)>)> &send)
{
    QPointer<QWidget> window(context ? context->window() : nullptr);
    QPointer<InvoiceDeskActions> self(this);
    send([self, window, done, reloadContacts](std::exception_ptr failure) {
        if (failure) {
            if (window)
                message(window, failureSentence(failure), true);
            return;
        }
        if (reloadContacts && self && self->_deps.contacts)
            self->_deps.contacts->add(LoadContacts {});
        if (window)
            message(window, done, false);
    });
}

void InvoiceDeskActions::markPaid(QWidget *context, const Invoice &invoice)
{
    if (!_deps.invoices)
        return;
    // The lambda can hold a plain this because change calls it before returning; only the
    // completer is kept for later.
    change(context, invoice_desk::kMarkedPaid, true, [this, id = invoice.id](auto completer) {
        _deps.invoices->add(UpdateInvoiceStatusEvent { id, InvoiceStatus::paid, std::move(completer) });
    });
}

void InvoiceDeskActions::cancelInvoice(QWidget *context, const Invoice &invoice)
{
    if (!_deps.invoices)
        return;
    // The question is answered later, when the card that asked may have been rebuilt, so its
    // window is kept instead.
    QPointer<QWidget> window(context ? context->window() : nullptr);
    QPointer<InvoiceDeskActions> self(this);
    DeskQuestion::ask(context, invoice_desk::cancelQuestion(invoice), [self, window, id = invoice.id](bool yes) {
        if (!yes || !self || !self->_deps.invoices)
            return;
        self->change(window, invoice_desk::kCancelled, false, [self, id](auto completer) {
            self->_deps.invoices->add(CancelInvoiceEvent { id, std::move(completer) });
        });
    });
}

void InvoiceDeskActions::deleteInvoice(QWidget *context, const Invoice &invoice)
{
    if (!_deps.invoices)
        return;
    QPointer<QWidget> window(context ? context->window() : nullptr);
    QPointer<InvoiceDeskActions> self(this);
    // Same order as a cancel: ask, check again, then send, with the message only after the bloc
    // has answered. Only the id is carried over, not the invoice as it was when the question
    // opened.
    DeskQuestion::ask(context, invoice_desk::deleteQuestion(invoice), [self, window, id = invoice.id](bool yes) {
        if (!yes || !self || !self->_deps.invoices)
            return;
        self->change(window, invoice_desk::kDeleted, false, [self, id](auto completer) {
            self->_deps.invoices->add(DeleteInvoiceEvent { id, std::move(completer) });
        });
    });
}

QFuture<void> InvoiceDeskActions::print(
    QWidget *context, invoice_desk::PrintKind kind, const Invoice &invoice, const std::optional<Contact> &contact)
{
    // Settings and products are read once, as the print starts, so a change made while the worker
    // is busy does not reach this document. Without them, default settings and an empty catalogue
    // are used.
    const SettingsState settings = _deps.settings ? _deps.settings->state() : SettingsState {};
    const ProductsById products = _deps.products ? _deps.products() : ProductsById {};
    message(context, invoice_desk::printNotice(kind), false, 1000);
    QPointer<QWidget> window(context ? context->window() : nullptr);
    // The print is tied to the window, so closing it ends the wait; this object takes that place
    // when there is no window.
    QObject *anchor = window ? static_cast<QObject *>(window.data()) : this;
    // The continuation runs on this object's thread, so it may touch widgets. An outcome that is
    // not ok but has no sentence shows nothing.
    return desk_documents::print(anchor, kind, desk_documents::printRequest(kind, invoice, contact, settings, products))
        .then(this, [window](const desk_documents::PrintOutcome &outcome) {
            if (!outcome.ok && !outcome.error.isEmpty() && window)
                message(window, outcome.error, true);
        });
}

void InvoiceDeskActions::shareWhatsApp(QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact)
{
    const SettingsState settings = _deps.settings ? _deps.settings->state() : SettingsState {};
    const QUrl link = invoice_desk::billLink(
        contact, invoice_desk::billMessage(invoice, contact, settings.businessName, settings.upiId));
    // The link must pass the launcher's check before it is launched. A refused link and a failed
    // launch end in the same red message, and success shows none.
    if (UrlLauncher::isAllowed(link) && platform::urlLauncher().launch(link))
        return;
    message(context, QStringLiteral("Could not open WhatsApp."), true);
}

InvoicePreviewDialog::Deps InvoiceDeskActions::previewDeps() const
{
    InvoicePreviewDialog::Deps deps;
    deps.settings = _deps.settings;
    deps.products = _deps.products;
    return deps;
}

void InvoiceDeskActions::openPreview(QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact)
{
    invoice_desk::PreviewSubject subject;
    subject.invoice = invoice;
    subject.customer = contact;
    // A preview given in the deps takes the whole subject over; the built-in dialog is used only
    // when there is none.
    if (_deps.preview) {
        _deps.preview(context, std::move(subject));
        return;
    }
    InvoicePreviewDialog::show(context, previewDeps(), std::move(subject));
}

void InvoiceDeskActions::edit(const Invoice &invoice)
{
    if (_deps.push)
        _deps.push(QStringLiteral("/finance/add"), QVariant::fromValue(invoice));
}

} // namespace tarvello
