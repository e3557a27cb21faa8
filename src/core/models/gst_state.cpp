// The GST state table.
#include "core/models/gst_state.h"

namespace tarvello {

// Holds the GST states as one constant table and finds a row by its code. The list is built on the
// first call to all() and shared from then on, and fromCode returns a pointer into it in place of
// a copy. That makes the list's constancy part of the contract: changing it at run time could move
// the rows under pointers already handed out. The supply type's text form stands apart and does
// not use the table.
const QList<GstState> &GstState::all()
{
    // The flag follows the tax levied, not the constitutional status: Delhi, Puducherry and Jammu
    // & Kashmir are union territories with legislatures that levy SGST, so theirs is false.
    static const QList<GstState> rows = {
        { QStringLiteral("01"), QStringLiteral("Jammu & Kashmir"), false },
        { QStringLiteral("02"), QStringLiteral("Himachal Pradesh"), false },
        { QStringLiteral("03"), QStringLiteral("Punjab"), false },
        { QStringLiteral("04"), QStringLiteral("Chandigarh"), true },
        { QStringLiteral("05"), QStringLiteral("Uttarakhand"), false },
        { QStringLiteral("06"), QStringLiteral("Haryana"), false },
        { QStringLiteral("07"), QStringLiteral("Delhi"), false },
        { QStringLiteral("08"), QStringLiteral("Rajasthan"), false },
        { QStringLiteral("09"), QStringLiteral("Uttar Pradesh"), false },
        { QStringLiteral("10"), QStringLiteral("Bihar"), false },
        { QStringLiteral("11"), QStringLiteral("Sikkim"), false },
        { QStringLiteral("12"), QStringLiteral("Arunachal Pradesh"), false },
        { QStringLiteral("13"), QStringLiteral("Nagaland"), false },
        { QStringLiteral("14"), QStringLiteral("Manipur"), false },
        { QStringLiteral("15"), QStringLiteral("Mizoram"), false },
        { QStringLiteral("16"), QStringLiteral("Tripura"), false },
        { QStringLiteral("17"), QStringLiteral("Meghalaya"), false },
        { QStringLiteral("18"), QStringLiteral("Assam"), false },
        { QStringLiteral("19"), QStringLiteral("West Bengal"), false },
        { QStringLiteral("20"), QStringLiteral("Jharkhand"), false },
        { QStringLiteral("21"), QStringLiteral("Odisha"), false },
        { QStringLiteral("22"), QStringLiteral("Chhattisgarh"), false },
        { QStringLiteral("23"), QStringLiteral("Madhya Pradesh"), false },
        { QStringLiteral("24"), QStringLiteral("Gujarat"), false },
        { QStringLiteral("26"), QStringLiteral("Dadra & Nagar Haveli and Daman & Diu"), true },
        { QStringLiteral("27"), QStringLiteral("Maharashtra"), false },
        { QStringLiteral("28"), QStringLiteral("Andhra Pradesh (Old)"), false },
        { QStringLiteral("29"), QStringLiteral("Karnataka"), false },
        { QStringLiteral("30"), QStringLiteral("Goa"), false },
        { QStringLiteral("31"), QStringLiteral("Lakshadweep"), true },
        { QStringLiteral("32"), QStringLiteral("Kerala"), false },
        { QStringLiteral("33"), QStringLiteral("Tamil Nadu"), false },
        { QStringLiteral("34"), QStringLiteral("Puducherry"), false },
        { QStringLiteral("35"), QStringLiteral("Andaman & Nicobar Islands"), true },
        { QStringLiteral("36"), QStringLiteral("Telangana"), false },
        { QStringLiteral("37"), QStringLiteral("Andhra Pradesh"), false },
        { QStringLiteral("38"), QStringLiteral("Ladakh"), true },
        { QStringLiteral("97"), QStringLiteral("Other Territory"), false },
    };
    return rows;
}

// Codes are compared as text and not padded: " 04 " finds Chandigarh, while "4" and the absent
// "25" find nothing. Callers must be ready for nullptr.
const GstState *GstState::fromCode(const QString &code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    // The row has to be bound by reference; with a copy, the address returned below would dangle.
    for (const GstState &row : all()) {
        if (row.code == wanted)
            return &row;
    }
    return nullptr;
}

QString toString(GstSupplyType type)
{
    switch (type) {
    case GstSupplyType::intraState:
        return QStringLiteral("GstSupplyType.intraState");
    case GstSupplyType::interState:
        return QStringLiteral("GstSupplyType.interState");
    // Leaves the switch for the final return, which also answers for a value outside the
    // enumeration.
    case GstSupplyType::unknown:
        break;
    }
    return QStringLiteral("GstSupplyType.unknown");
}

} // namespace tarvello
