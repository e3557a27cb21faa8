// The folder that the user chose as the root of a migration scan.
#pragma once

#include <QtCore/QString>

#include <utility>

namespace tarvello {

struct MigrationFolderSelection
{
    explicit MigrationFolderSelection(QString chosenPath)
        : path(std::move(chosenPath))
    { }

    QString path; // absolute, normalised path of the chosen drive or folder
};

} // namespace tarvello
