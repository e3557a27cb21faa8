// What the invoice desk hands the billing counter when a quotation becomes a sale: the
// unsaved sale and the quotation it bills. The quotation is marked converted only by the
// saving of that sale, inside the sale's transaction.
#pragma once

#include "core/models/invoice.h"

#include <QtCore/QMetaType>
#include <QtCore/QString>

namespace tarvello {

struct QuotationConversion
{
    Invoice invoice; // unsaved and unnumbered: the counter numbers it when it is saved
    QString quotationId;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::QuotationConversion)
