// The GST state table: two-digit state codes, names and the union-territory flag.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace tarvello {

// One constant row of the GST state table.
struct GstState
{
    QString code; // two digits with a leading zero: "04"
    QString name; // as printed: "Jammu & Kashmir"
    bool isUnionTerritory; // UTGST instead of SGST on an intra-state supply

    // The 38 rows in code order, "28" ("Andhra Pradesh (Old)") and "97" included, no "25".
    static const QList<GstState> &all();

    // The row whose code equals `code` trimmed of surrounding white space, or nullptr.
    // The pointer refers into all() and stays valid for the life of the program.
    static const GstState *fromCode(const QString &code);
};

// How one bill's supply is classified; derived from two state rows, never stored.
enum class GstSupplyType { intraState, interState, unknown };

// "GstSupplyType.intraState" and so on.
QString toString(GstSupplyType type);

} // namespace tarvello
