// The advisor's GST bookkeeping scan over the owner's posted invoices and their lines.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

#include <cstddef>

namespace tarvello {

namespace sqlite {
class Database;
}

// Flags, per scanned invoice (newest first): each line whose product is not an active one of
// the owner with an HSN code, recorded tax more than 2 rupees away from what the lines'
// rates give (bills with lines only), a bill of 50,000 or more without a party, and zero tax
// on a subtotal above 1,000. The map is the one PredictiveAdvisor::scanGstAnomalies
// describes, with the first `listed` anomalies in it. Cancelled and draft invoices are never
// filed, so they are not scanned.
JsonMap scanGstAnomalies(sqlite::Database &db, const QString &owner, std::size_t listed);

} // namespace tarvello
