// The answer of a restore from a backup file.
#pragma once

#include <QtCore/QString>

namespace tarvello {

struct RestoreResult
{
    // Why the books were not replaced.
    enum class Refusal {
        None, // restored
        CoreEntriesMissing, // "items.json", "sales.json" or "parties.json" is not in the file
        ZeroData, // an empty backup never replaces books that hold records
        AntiDowngrade, // the backup has far fewer items than the books
        OtherShop, // the file holds another shop's books and the user did not agree to them
        Unverified, // the file declares no digest to check it by and the user did not accept that
    };

    // True when the books were replaced and committed.
    bool restored = false;
    Refusal refusal = Refusal::None;
    // The refusing guard's sentence; empty otherwise.
    QString message;
    // Whose books the file holds (the account id its metadata names); empty when it does
    // not say.
    QString shopId;
    // The signed-in account the restore weighed the file against.
    QString ownShopId;
};

// What the user agreed to for a restore they started and confirmed themselves. An
// automatic restore agrees to neither.
struct RestoreConsent
{
    // The file holds another shop's books, and both shops were named to the user.
    bool otherShop = false;
    // The file declares no digest, and the user was told it cannot be verified.
    bool unverified = false;
};

} // namespace tarvello
