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
    };

    // True when the books were replaced and committed.
    bool restored = false;
    Refusal refusal = Refusal::None;
    // The refusing guard's sentence; empty otherwise.
    QString message;
    // Whose books the file holds (the account id its metadata names); empty when it does
    // not say.
    QString shopId;
};

} // namespace tarvello
