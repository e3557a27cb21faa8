// The assistant panel's suggestion chips: their labels in order and the question each sends.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello {

// The 54 chip labels, in the order the panel shows them.
const QStringList &aiSuggestionLabels();

// The question a chip sends: its label without the leading emoji (every character before
// the first letter, digit or blank of any script), trimmed. A label without one is sent whole.
QString aiSuggestionQuery(const QString &label);

} // namespace tarvello
