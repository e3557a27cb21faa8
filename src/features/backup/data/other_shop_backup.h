// The refusal of a backup file that holds another shop's books, carrying what the file
// says about itself so the user can be asked whether to restore it anyway.
#pragma once

#include "features/backup/data/backup_description.h"
#include "features/backup/data/drive_auth_exception.h"

namespace tarvello {

// A restore the user started found another shop's books in the file; nothing was
// restored. what() is the guard's sentence. Only a restore the user started throws it,
// so that they can be asked a second time; an automatic one stays refused.
class OtherShopBackupRefused final : public DriveAuthException
{
public:
    OtherShopBackupRefused(const QString &message, BackupDescription file)
        : DriveAuthException(message)
        , _file(std::move(file))
    { }

    const BackupDescription &file() const { return _file; }

private:
    BackupDescription _file;
};

} // namespace tarvello
