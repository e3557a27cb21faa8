// The place a postal PIN code names, as the location step shows it.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello {

struct PincodeInfo
{
    QString block; // the first post office's block, else its district
    QString district;
    QString state;
    QString country; // "India" when the lookup gives none
    QStringList postOffices; // distinct names, sorted
};

} // namespace tarvello
