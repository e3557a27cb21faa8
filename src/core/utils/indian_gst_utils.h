// Indian GST helpers: the place-of-supply state names, GSTIN state codes, the state of
// a postal PIN code, place-of-supply text, the inter-state test and the rate slabs.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

class IndianGstUtils
{
public:
    struct StateEntry
    {
        QString code; // "27"
        QString name; // "Maharashtra"
        bool operator==(const StateEntry &) const = default;
    };

    // The 37 places of supply a picker offers, in the order it lists them. Unlike the
    // GST state table there is no "28", and names spell "and" for "&".
    static const QList<StateEntry> &stateNames();

    // The name under `code` in stateNames() (exact match, not trimmed), or nothing.
    static std::optional<QString> stateName(const QString &code);

    // The first two characters of the GSTIN once blanks and dashes are removed, when
    // they are a code of stateNames(); else nothing. Nothing else of the GSTIN is
    // checked, and there is no case conversion (a GSTIN beginning "28" gives nothing).
    static std::optional<QString> extractStateCodeFromGstin(const QString &gstin);

    // The state of the Indian postal PIN code found in `text`, which may be a bare PIN
    // or a whole address. Only a PIN standing on its own counts: six digits, the first
    // not 0, written plain or with one blank or dash after the third digit, with no
    // digit directly before or after it (so house numbers, phone numbers and street
    // numbers are never read as part of it). The first such PIN decides. Gives nothing
    // when there is none, or when its prefix belongs to more than one state or
    // territory, so that an uncertain place of supply never picks a wrong state.
    static std::optional<StateEntry> resolveStateFromPincode(const QString &text);

    // "27 - Maharashtra" for a code of stateNames() (exact, not trimmed); else the
    // text unchanged ("28" stays "28").
    static QString formatPlaceOfSupply(const QString &stateCode);

    // The seller's home state: the state of the business GSTIN, else of the business PIN
    // code, else "21" when neither tells. The books and the billing counter both use it.
    static QString homeStateCode(const QString &businessGstin, const QString &businessPincode);

    // False when either text is empty; else whether the two differ once trimmed.
    static bool isInterStateSupply(const QString &placeOfSupplyCode, const QString &supplierCode);

    // The GST rate slabs in percent, in ascending order: 0, 5, 12, 18, 28 and 40 (the
    // 40 % slab applies from 22 September 2025). Every rate picker lists these and every
    // slab check goes through isGstRateSlab.
    static const QList<double> &gstRateSlabs();
    static bool isGstRateSlab(double ratePercent);
};

} // namespace tarvello
