// How long the names and addresses the shop keeps may be: longer than any real one, and
// short enough that every document prints them whole.
#pragma once

#include <QtCore/QString>

namespace tarvello::text_bounds {

inline constexpr int kName = 200; // a party's, a company's or an item's name
inline constexpr int kAddress = 500; // a billing or shipping address

// `text` cut to at most `limit` UTF-16 units, never between the two halves of a character
// outside the basic plane.
QString cut(const QString &text, int limit);

} // namespace tarvello::text_bounds
