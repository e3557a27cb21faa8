// The sale the counter hands to the sales holder: the invoice and its lines built from
// the cart, the bill's figures and the checkout entries.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "features/billing/domain/bill_totals.h"
#include "features/billing/domain/place_of_supply.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct CartLine;

struct SaleDraft
{
    QString id; // the stored invoice's on an edit, else a new one
    QString userId = QStringLiteral("local_default_user");
    QString invoiceNumber;
    QDateTime date; // the stored invoice's on an edit, else now
    QDateTime createdAt;
    QDateTime now;
    QDateTime dueDate;
    const Contact *customer = nullptr; // the picked party, or the one the typed name matched
    QString typedCustomerName;
    QList<CartLine> lines;
    QString paymentMethod = kDefaultPaymentMethod; // how it was paid; the chips say how much
    PlaceOfSupply placeOfSupply;
    QString currencySymbol = QStringLiteral("₹");
    std::optional<QString> doctorName;
    std::optional<QString> doctorRegNo;
    std::optional<QString> doctorId;
    QString customFieldLabel;
    QString customFieldValue;
};

// The customer name a sale stores: the party's, else the typed one, else "Cash Sale".
QString saleCustomerName(const Contact *customer, const QString &typedName);

// Builds the sale. `totals` must be the figures of `draft.lines` (in cart order). Each
// line gets a new id, its batch written once into its name tag, and its share of the bill
// discount and tax split from the breakdown. The paid amount leaves out the change
// handed back, and the payment method is a real mode, never the chip's label.
Invoice buildSaleInvoice(const SaleDraft &draft, const BillTotals &totals, const std::function<QString()> &newLineId);

} // namespace tarvello
