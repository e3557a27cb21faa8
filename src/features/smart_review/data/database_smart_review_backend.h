// The bill review over the business database, the in-house numbering and the shared
// product and party holders.
#pragma once

#include "features/smart_review/domain/smart_review_backend.h"

#include <functional>
#include <memory>

namespace tarvello {

class ContactBloc;
class ProductBloc;

// Reads and posts run off the calling thread; the reloads go to the holders while they
// live (either may be null). `currencySymbol` may be empty ("₹").
std::shared_ptr<SmartReviewBackend> databaseSmartReviewBackend(
    ProductBloc *products, ContactBloc *contacts, std::function<QString()> currencySymbol = {});

} // namespace tarvello
