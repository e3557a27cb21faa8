// Indian GST helpers: state names, GSTIN state codes, PIN-code states, rate slabs.
#include "core/utils/indian_gst_utils.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

struct PrefixRule
{
    int prefix;        // first three digits of a PIN
    const char *code;  // state code, or nullptr when the prefix is shared
};

// Three-digit prefixes that the two-digit ranges below would give the wrong state.
// A prefix used by post offices of two states or territories gives no state.
constexpr PrefixRule prefixRules[] = {
    {160, nullptr}, // Chandigarh and Punjab (Mohali)
    {194, "38"},    // Ladakh
    {244, nullptr}, // Uttar Pradesh (Moradabad, Rampur) and Uttarakhand (Kashipur)
    {245, "09"},    // Uttar Pradesh (Hapur)
    {246, nullptr}, // Uttarakhand (Pauri, Chamoli) and Uttar Pradesh (Bijnor)
    {247, nullptr}, // Uttar Pradesh (Saharanpur) and Uttarakhand (Roorkee)
    {248, "05"},    // Uttarakhand (Dehradun)
    {249, "05"},    // Uttarakhand (Haridwar, Tehri)
    {262, nullptr}, // Uttar Pradesh (Pilibhit) and Uttarakhand (Pithoragarh)
    {263, "05"},    // Uttarakhand (Nainital, Almora)
    {362, nullptr}, // Gujarat and Diu
    {396, nullptr}, // Gujarat, Daman and Dadra & Nagar Haveli
    {403, "30"},    // Goa
    {533, nullptr}, // Andhra Pradesh and Yanam (Puducherry)
    {605, nullptr}, // Puducherry and Tamil Nadu (Villupuram)
    {609, nullptr}, // Tamil Nadu and Karaikal (Puducherry)
    {673, nullptr}, // Kerala and Mahe (Puducherry)
    {737, "11"},    // Sikkim
    {744, "35"},    // Andaman and Nicobar Islands
    {814, "20"},    // Jharkhand (Deoghar, Dumka, Godda)
    {815, "20"},    // Jharkhand (Giridih)
    {816, "20"},    // Jharkhand (Sahebganj, Pakur)
    {821, "10"},    // Bihar (Sasaram, Bhabua)
    {823, "10"},    // Bihar (Gaya)
    {824, "10"},    // Bihar (Aurangabad)
};

// The state of a two-digit prefix, or nullptr. 79 is decided by its third digit.
const char *stateOfTwoDigits(int p2, int p3)
{
    if (p2 == 11) return "07";
    if (p2 == 12 || p2 == 13) return "06";
    if (p2 == 14 || p2 == 15) return "03";
    if (p2 == 17) return "02";
    if (p2 == 18 || p2 == 19) return "01";
    if (p2 >= 20 && p2 <= 28) return "09";
    if (p2 >= 30 && p2 <= 34) return "08";
    if (p2 >= 36 && p2 <= 39) return "24";
    if (p2 >= 40 && p2 <= 44) return "27";
    if (p2 >= 45 && p2 <= 48) return "23";
    if (p2 == 49) return "22";
    if (p2 == 50) return "36";
    if (p2 >= 51 && p2 <= 53) return "37";
    if (p2 >= 56 && p2 <= 59) return "29";
    if (p2 >= 60 && p2 <= 64) return "33";
    if (p2 >= 67 && p2 <= 69) return "32";
    if (p2 >= 70 && p2 <= 74) return "19";
    if (p2 >= 75 && p2 <= 77) return "21";
    if (p2 == 78) return "18";
    if (p2 == 79) {
        if (p3 <= 792) return "12";
        if (p3 <= 794) return "17";
        if (p3 == 795) return "14";
        if (p3 == 796) return "15";
        if (p3 <= 798) return "13";
        return "16";
    }
    if (p2 == 80 || p2 == 81 || p2 == 84 || p2 == 85) return "10";
    if (p2 == 82 || p2 == 83) return "20";
    return nullptr;
}

// The six digits of the first PIN standing on its own in `text`, or an empty text.
// Besides digits, a PIN is not joined by a dash or slash to further digits, so that
// house numbers written "8-3-318" or "12-345-678" are never taken for one.
QString isolatedPin(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "(?<![0-9])(?<![0-9][-/])([1-9][0-9]{2})[ -]?([0-9]{3})(?![0-9])(?![-/][0-9])"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    return match.captured(1) + match.captured(2);
}

} // namespace

const QList<IndianGstUtils::StateEntry> &IndianGstUtils::stateNames()
{
    static const QList<StateEntry> entries = {
        {QStringLiteral("01"), QStringLiteral("Jammu and Kashmir")},
        {QStringLiteral("02"), QStringLiteral("Himachal Pradesh")},
        {QStringLiteral("03"), QStringLiteral("Punjab")},
        {QStringLiteral("04"), QStringLiteral("Chandigarh")},
        {QStringLiteral("05"), QStringLiteral("Uttarakhand")},
        {QStringLiteral("06"), QStringLiteral("Haryana")},
        {QStringLiteral("07"), QStringLiteral("Delhi")},
        {QStringLiteral("08"), QStringLiteral("Rajasthan")},
        {QStringLiteral("09"), QStringLiteral("Uttar Pradesh")},
        {QStringLiteral("10"), QStringLiteral("Bihar")},
        {QStringLiteral("11"), QStringLiteral("Sikkim")},
        {QStringLiteral("12"), QStringLiteral("Arunachal Pradesh")},
        {QStringLiteral("13"), QStringLiteral("Nagaland")},
        {QStringLiteral("14"), QStringLiteral("Manipur")},
        {QStringLiteral("15"), QStringLiteral("Mizoram")},
        {QStringLiteral("16"), QStringLiteral("Tripura")},
        {QStringLiteral("17"), QStringLiteral("Meghalaya")},
        {QStringLiteral("18"), QStringLiteral("Assam")},
        {QStringLiteral("19"), QStringLiteral("West Bengal")},
        {QStringLiteral("20"), QStringLiteral("Jharkhand")},
        {QStringLiteral("21"), QStringLiteral("Odisha")},
        {QStringLiteral("22"), QStringLiteral("Chhattisgarh")},
        {QStringLiteral("23"), QStringLiteral("Madhya Pradesh")},
        {QStringLiteral("24"), QStringLiteral("Gujarat")},
        {QStringLiteral("26"), QStringLiteral("Dadra and Nagar Haveli and Daman and Diu")},
        {QStringLiteral("27"), QStringLiteral("Maharashtra")},
        {QStringLiteral("29"), QStringLiteral("Karnataka")},
        {QStringLiteral("30"), QStringLiteral("Goa")},
        {QStringLiteral("31"), QStringLiteral("Lakshadweep")},
        {QStringLiteral("32"), QStringLiteral("Kerala")},
        {QStringLiteral("33"), QStringLiteral("Tamil Nadu")},
        {QStringLiteral("34"), QStringLiteral("Puducherry")},
        {QStringLiteral("35"), QStringLiteral("Andaman and Nicobar Islands")},
        {QStringLiteral("36"), QStringLiteral("Telangana")},
        {QStringLiteral("37"), QStringLiteral("Andhra Pradesh")},
        {QStringLiteral("38"), QStringLiteral("Ladakh")},
        {QStringLiteral("97"), QStringLiteral("Other Territory")},
    };
    return entries;
}

std::optional<QString> IndianGstUtils::stateName(const QString &code)
{
    for (const StateEntry &entry : stateNames()) {
        if (entry.code == code)
            return entry.name;
    }
    return std::nullopt;
}

std::optional<QString> IndianGstUtils::extractStateCodeFromGstin(const QString &gstin)
{
    QString compact = gstin.trimmed();
    compact.remove(QLatin1Char('-'));
    compact.remove(QLatin1Char(' '));
    if (compact.size() < 2)
        return std::nullopt;
    const QString candidate = compact.left(2);
    if (!stateName(candidate))
        return std::nullopt;
    return candidate;
}

std::optional<IndianGstUtils::StateEntry> IndianGstUtils::resolveStateFromPincode(const QString &text)
{
    const QString pin = isolatedPin(text);
    if (pin.isEmpty())
        return std::nullopt;

    const int p2 = pin.left(2).toInt();
    const int p3 = pin.left(3).toInt();
    const char *code = nullptr;
    if (pin.startsWith(QStringLiteral("68255"))) {
        code = "31"; // Lakshadweep; the rest of 682 is Kerala
    } else {
        const auto rule = std::find_if(std::begin(prefixRules), std::end(prefixRules),
                                       [p3](const PrefixRule &r) { return r.prefix == p3; });
        code = rule != std::end(prefixRules) ? rule->code : stateOfTwoDigits(p2, p3);
    }
    if (!code)
        return std::nullopt;

    const QString stateCode = QString::fromLatin1(code);
    return StateEntry{stateCode, stateName(stateCode).value_or(QString())};
}

QString IndianGstUtils::formatPlaceOfSupply(const QString &stateCode)
{
    const auto name = stateName(stateCode);
    return name ? stateCode + QStringLiteral(" - ") + *name : stateCode;
}

bool IndianGstUtils::isInterStateSupply(const QString &placeOfSupplyCode, const QString &supplierCode)
{
    if (placeOfSupplyCode.isEmpty() || supplierCode.isEmpty())
        return false;
    return placeOfSupplyCode.trimmed() != supplierCode.trimmed();
}

const QList<double> &IndianGstUtils::gstRateSlabs()
{
    static const QList<double> slabs = {0.0, 5.0, 12.0, 18.0, 28.0, 40.0};
    return slabs;
}

bool IndianGstUtils::isGstRateSlab(double ratePercent)
{
    if (!std::isfinite(ratePercent))
        return false;
    const QList<double> &slabs = gstRateSlabs();
    return std::any_of(slabs.begin(), slabs.end(),
                       [ratePercent](double slab) { return std::abs(slab - ratePercent) < 1e-9; });
}

} // namespace tarvello
