// The failures of a restore from a backup file. what() is the sentence for the user.
#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tarvello::backup {

// The restore failed and left the database as it was.
class BackupRestoreError : public std::runtime_error
{
public:
    explicit BackupRestoreError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// The file, or one of its entries, is not what a backup file holds: not a ZIP, damaged,
// too large, not UTF-8 JSON of the expected shape, or naming what this database lacks.
class BackupFormatError : public BackupRestoreError
{
public:
    using BackupRestoreError::BackupRestoreError;
};

} // namespace tarvello::backup
