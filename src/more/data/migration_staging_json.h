// JSON text of the staging database's list columns.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello {

// `texts` as a compact JSON array of strings ("[]" when empty), UTF-8 kept as is.
QString migrationJsonTextArray(const QStringList &texts);

} // namespace tarvello
