// The production services behind the root view: the stored settings, the data-change
// hook and the shadow-vault copy.
#pragma once

#include "core/presentation/tarvello_app.h"

namespace tarvello {

class ContactBloc;
class ExpenseBloc;
class FinanceBloc;
class PartiesRepository;
class ProductBloc;
class ProductRepository;
class SearchInvoiceFeed;

// The root view's dependencies as the program runs: settings stored in the business database.
TarvelloApp::Deps productionRootDeps();
// The shared holders of the screen areas, children of `app`: the product store over the
// business database, the party holder and the dashboard's, loading at once, and the sales
// holder, loading when a screen first shows its list.
void createSharedHolders(TarvelloApp &app);
// The shared product store over `repository` (none gives an empty store whose writes
// refuse), a child of `app`: it loads at once, again for each account signed in and after
// a restore, and feeds universal search.
ProductBloc *createProductStore(TarvelloApp &app, std::shared_ptr<ProductRepository> repository);
// The shared party holder over `repository`, a child of `app`: it loads at once, again for
// each account signed in, fills the party route's lookup and universal search's parties.
ContactBloc *createContactStore(TarvelloApp &app, std::shared_ptr<PartiesRepository> repository);
// The shared expense and finance holders, made (and loading) the first time they are asked
// for, children of `app` from then on; null when `app` has no party holder to share the
// books with (the root view was built without the party holders).
ExpenseBloc *expenseStore(TarvelloApp &app);
FinanceBloc *financeStore(TarvelloApp &app);
// The sales rows of universal search over the business database, made (and reading) the
// first time search opens; again after each change to the sales, a restore or a sign-in.
SearchInvoiceFeed *searchInvoiceFeed(TarvelloApp &app);
// Points the database change signal at the sync coordinator.
void installDataChangeHook();
// A mirror copy of the business database into the shadow vault (waits for it).
void syncShadowVault();

} // namespace tarvello
