// How far a ZIP package or archive is opened: members read, bytes inflated over all of them,
// and the size of any one member. A package beyond them is refused, not read in part.
#pragma once

#include <QtCore/QtGlobal>

namespace tarvello {

inline constexpr qint64 kOfficeZipEntryLimit = 4000;
inline constexpr qint64 kOfficeZipExpandedLimit = 100663296; // 96 MiB
inline constexpr qint64 kOfficeZipMemberLimit = 33554432; // 32 MiB

} // namespace tarvello
