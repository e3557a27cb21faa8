// Parties' balances as the party list computes them.
#include "features/assistant/services/answers/party_balances.h"

#include "core/database/books_support.h"
#include "core/database/parties_book.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello::detail {

// Splits the owner's party dues into receivables and payables. It points a books context at the
// same database, makes context.ownerId its current user and reads the dues through PartiesBook.
// Supplier balances count by size, so -500 adds 500; other parties count only above 0.
PartyBalances partyBalances(const AiHandlerContext &context)
{
    books::BooksContext books = books::helperContext(*context.database);
    const QString owner = context.ownerId;
    // The lambda holds its own copy of the owner id, so it does not depend on context.
    books.currentUserId = [owner] { return owner; };
    PartyBalances balances;
    for (const JsonMap &party : books::PartiesBook(books).getPartyDues()) {
        const QString type = readString(party, "type").trimmed().toLower();
        const double due = readDouble(party, "pending_due");
        if (type == QLatin1String("vendor") || type == QLatin1String("supplier")) {
            balances.payable += std::abs(due);
            const auto phone = readOptionalString(party, "phone");
            balances.suppliers.push_back({ readString(party, "id"), readString(party, "name"),
                phone ? QVariant(*phone) : QVariant(), std::abs(due) });
        } else if (due > 0) {
            balances.receivable += due;
        }
    }
    // A stable sort keeps suppliers with equal balances in the order the book returned them.
    std::stable_sort(balances.suppliers.begin(), balances.suppliers.end(),
        [](const PartyBalance &a, const PartyBalance &b) { return a.pendingDue > b.pendingDue; });
    return balances;
}

} // namespace tarvello::detail
