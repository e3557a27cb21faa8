// Which invoice rows are sales: the one condition every figure of sold goods shares.
#pragma once

#include <QtCore/QString>

namespace tarvello {

// SQL that holds for an invoice row that is a posted sale: neither cancelled nor a draft
// (in any letter case; a null status is no sale either). `alias` qualifies the column
// ("i." for invoices as i, "" for none). Constant text with no values to bind.
QString postedInvoiceCondition(const QString &alias = {});

} // namespace tarvello
