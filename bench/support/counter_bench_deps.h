// The counter wired to the business database's holders, as a benchmark opens it: no
// navigation, the walk-in owner, fresh ids and the wall clock.
#pragma once

#include "core/platform/clock.h"
#include "features/billing/presentation/bloc/search_batch_cache.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"

#include <QtCore/QUuid>

namespace tarvello::bench {

inline AddInvoiceScreen::Deps counterDeps(
    InvoiceBloc &invoices, ProductBloc &products, ContactBloc &contacts, SettingsBloc &settings, const Clock &clock)
{
    AddInvoiceScreen::Deps deps;
    deps.invoices = &invoices;
    deps.products = &products;
    deps.contacts = &contacts;
    deps.settings = &settings;
    deps.batches = databaseSearchBatchReader();
    deps.canPop = [] { return false; };
    deps.pop = [] {};
    deps.go = [](const QString &) {};
    deps.userId = [] { return QStringLiteral("local_default_user"); };
    deps.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    deps.clock = &clock;
    return deps;
}

} // namespace tarvello::bench
