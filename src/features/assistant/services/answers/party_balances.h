// What parties owe and are owed, from the parties' computed balances (their open bills and
// opening amounts): customers' receivables, and what is payable to suppliers.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

#include <QtCore/QVariant>

#include <vector>

namespace tarvello::detail {

struct PartyBalance
{
    QString id;
    QString name;
    QVariant phone;
    // The party's computed balance: what it owes us (a customer) or we owe it (a supplier).
    double pendingDue = 0.0;
};

struct PartyBalances
{
    // Customers' balances above 0, summed.
    double receivable = 0.0;
    // Suppliers' ("vendor" or "supplier") balances, summed.
    double payable = 0.0;
    // The suppliers, largest balance first.
    std::vector<PartyBalance> suppliers;
};

// The owner's parties. Throws when a query fails.
PartyBalances partyBalances(const AiHandlerContext &context);

} // namespace tarvello::detail
