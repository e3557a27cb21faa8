// Indian GST helpers: state names, GSTIN state codes, PIN-code states, rate slabs.
#include "core/utils/indian_gst_utils.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

struct PrefixRule
{
    int prefix; // first three digits of a PIN
    const char *code; // state code, or nullptr when the prefix is shared
};

// Three-digit prefixes, decided before the two-digit ranges below (Uttarakhand, the union
// territories and the Bihar–Jharkhand border cut across those ranges). A prefix used by
// post offices of two states or territories gives no state.
constexpr PrefixRule prefixRules[] = {
    { 160, nullptr }, // Chandigarh and Punjab (Mohali)
    { 194, "38" }, // Ladakh
    { 244, nullptr }, // Uttar Pradesh (Moradabad, Rampur) and Uttarakhand (Kashipur)
    { 245, "09" }, // Uttar Pradesh (Hapur)
    { 246, nullptr }, // Uttarakhand (Pauri, Chamoli) and Uttar Pradesh (Bijnor)
    { 247, nullptr }, // Uttar Pradesh (Saharanpur) and Uttarakhand (Roorkee)
    { 248, "05" }, // Uttarakhand (Dehradun)
    { 249, "05" }, // Uttarakhand (Haridwar, Tehri)
    { 262, nullptr }, // Uttar Pradesh (Pilibhit) and Uttarakhand (Pithoragarh)
    { 263, "05" }, // Uttarakhand (Nainital, Almora)
    { 362, nullptr }, // Gujarat and Diu
    { 396, nullptr }, // Gujarat, Daman and Dadra & Nagar Haveli
    { 403, "30" }, // Goa
    { 533, nullptr }, // Andhra Pradesh and Yanam (Puducherry)
    { 605, nullptr }, // Puducherry and Tamil Nadu (Villupuram)
    { 609, nullptr }, // Tamil Nadu and Karaikal (Puducherry)
    { 673, nullptr }, // Kerala and Mahe (Puducherry)
    { 737, "11" }, // Sikkim
    { 744, "35" }, // Andaman and Nicobar Islands
    { 814, "20" }, // Jharkhand (Deoghar, Dumka, Godda)
    { 815, "20" }, // Jharkhand (Giridih)
    { 816, "20" }, // Jharkhand (Sahebganj, Pakur)
    { 821, "10" }, // Bihar (Sasaram, Bhabua)
    { 823, "10" }, // Bihar (Gaya)
    { 824, "10" }, // Bihar (Aurangabad)
};

struct RangeRule
{
    int from, to; // first two digits of a PIN, both ends included
    const char *code;
};

// The states of the two-digit prefixes; a prefix not listed gives no state.
constexpr RangeRule twoDigitRules[] = {
    { 11, 11, "07" },
    { 12, 13, "06" },
    { 14, 15, "03" },
    { 17, 17, "02" },
    { 18, 19, "01" },
    { 20, 28, "09" },
    { 30, 34, "08" },
    { 36, 39, "24" },
    { 40, 44, "27" },
    { 45, 48, "23" },
    { 49, 49, "22" },
    { 50, 50, "36" },
    { 51, 53, "37" },
    { 56, 59, "29" },
    { 60, 64, "33" },
    { 67, 69, "32" },
    { 70, 74, "19" },
    { 75, 77, "21" },
    { 78, 78, "18" },
    { 80, 81, "10" },
    { 82, 83, "20" },
    { 84, 85, "10" },
};

// The north-east shares 79; its third digit decides.
constexpr RangeRule northEastRules[] = {
    { 790, 792, "12" },
    { 793, 794, "17" },
    { 795, 795, "14" },
    { 796, 796, "15" },
    { 797, 798, "13" },
    { 799, 799, "16" },
};

template<std::size_t N> const char *codeInRanges(const RangeRule (&rules)[N], int value)
{
    for (const RangeRule &rule : rules) {
        if (value >= rule.from && value <= rule.to)
            return rule.code;
    }
    return nullptr;
}

// The six digits of the first PIN standing on its own in `text`, or an empty text.
// Besides digits, a PIN is not joined by a dash or slash to further digits, so that
// house numbers written "8-3-318" or "12-345-678" are never taken for one.
QString isolatedPin(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![0-9])(?<![0-9][-/])([1-9][0-9]{2})[ -]?([0-9]{3})(?![0-9])(?![-/][0-9])"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    return match.captured(1) + match.captured(2);
}

} // namespace

const QList<IndianGstUtils::StateEntry> &IndianGstUtils::stateNames()
{
    static const QList<StateEntry> entries = {
        { QStringLiteral("01"), QStringLiteral("Jammu and Kashmir") },
        { QStringLiteral("02"), QStringLiteral("Himachal Pradesh") },
        { QStringLiteral("03"), QStringLiteral("Punjab") },
        { QStringLiteral("04"), QStringLiteral("Chandigarh") },
        { QStringLiteral("05"), QStringLiteral("Uttarakhand") },
        { QStringLiteral("06"), QStringLiteral("Haryana") },
        { QStringLiteral("07"), QStringLiteral("Delhi") },
        { QStringLiteral("08"), QStringLiteral("Rajasthan") },
        { QStringLiteral("09"), QStringLiteral("Uttar Pradesh") },
        { QStringLiteral("10"), QStringLiteral("Bihar") },
        { QStringLiteral("11"), QStringLiteral("Sikkim") },
        { QStringLiteral("12"), QStringLiteral("Arunachal Pradesh") },
        { QStringLiteral("13"), QStringLiteral("Nagaland") },
        { QStringLiteral("14"), QStringLiteral("Manipur") },
        { QStringLiteral("15"), QStringLiteral("Mizoram") },
        { QStringLiteral("16"), QStringLiteral("Tripura") },
        { QStringLiteral("17"), QStringLiteral("Meghalaya") },
        { QStringLiteral("18"), QStringLiteral("Assam") },
        { QStringLiteral("19"), QStringLiteral("West Bengal") },
        { QStringLiteral("20"), QStringLiteral("Jharkhand") },
        { QStringLiteral("21"), QStringLiteral("Odisha") },
        { QStringLiteral("22"), QStringLiteral("Chhattisgarh") },
        { QStringLiteral("23"), QStringLiteral("Madhya Pradesh") },
        { QStringLiteral("24"), QStringLiteral("Gujarat") },
        { QStringLiteral("26"), QStringLiteral("Dadra and Nagar Haveli and Daman and Diu") },
        { QStringLiteral("27"), QStringLiteral("Maharashtra") },
        { QStringLiteral("29"), QStringLiteral("Karnataka") },
        { QStringLiteral("30"), QStringLiteral("Goa") },
        { QStringLiteral("31"), QStringLiteral("Lakshadweep") },
        { QStringLiteral("32"), QStringLiteral("Kerala") },
        { QStringLiteral("33"), QStringLiteral("Tamil Nadu") },
        { QStringLiteral("34"), QStringLiteral("Puducherry") },
        { QStringLiteral("35"), QStringLiteral("Andaman and Nicobar Islands") },
        { QStringLiteral("36"), QStringLiteral("Telangana") },
        { QStringLiteral("37"), QStringLiteral("Andhra Pradesh") },
        { QStringLiteral("38"), QStringLiteral("Ladakh") },
        { QStringLiteral("97"), QStringLiteral("Other Territory") },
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
        const auto rule = std::find_if(
            std::begin(prefixRules), std::end(prefixRules), [p3](const PrefixRule &r) { return r.prefix == p3; });
        if (rule != std::end(prefixRules))
            code = rule->code;
        else
            code = p2 == 79 ? codeInRanges(northEastRules, p3) : codeInRanges(twoDigitRules, p2);
    }
    if (!code)
        return std::nullopt;

    const QString stateCode = QString::fromLatin1(code);
    return StateEntry { stateCode, stateName(stateCode).value_or(QString()) };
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
    static const QList<double> slabs = { 0.0, 5.0, 12.0, 18.0, 28.0, 40.0 };
    return slabs;
}

bool IndianGstUtils::isGstRateSlab(double ratePercent)
{
    if (!std::isfinite(ratePercent))
        return false;
    const QList<double> &slabs = gstRateSlabs();
    return std::any_of(
        slabs.begin(), slabs.end(), [ratePercent](double slab) { return std::abs(slab - ratePercent) < 1e-9; });
}

QString IndianGstUtils::homeStateCode(const QString &businessGstin, const QString &businessPincode)
{
    const QString gstin = businessGstin.trimmed();
    if (!gstin.isEmpty()) {
        if (const auto code = extractStateCodeFromGstin(gstin))
            return *code;
    }
    const QString pincode = businessPincode.trimmed();
    if (!pincode.isEmpty()) {
        if (const auto state = resolveStateFromPincode(pincode))
            return state->code;
    }
    return QStringLiteral("21");
}

} // namespace tarvello
