// Every book of the stored business: sales and their changes, purchases, payments,
// catalogue, stock inward, supplier returns, parties and the report queries.
#pragma once

#include "core/database/catalogue_book.h"
#include "core/database/invoice_changes_book.h"
#include "core/database/parties_book.h"
#include "core/database/payments_book.h"
#include "core/database/purchases_book.h"
#include "core/database/reports_book.h"
#include "core/database/returns_book.h"
#include "core/database/sales_book.h"
#include "core/database/stock_book.h"
