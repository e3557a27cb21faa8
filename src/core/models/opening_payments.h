// How a payment towards a party's opening amount is told apart from one against a bill.
#pragma once

namespace tarvello::books {

// What a payment towards a party's opening amount holds in place of an invoice or bill
// id (`invoice_payments.invoice_id`, `purchase_payments.purchase_id`). The opening stays
// as entered; every balance takes these payments off it.
inline constexpr const char *kOpeningPaymentRef = "opening_reridar";

} // namespace tarvello::books
