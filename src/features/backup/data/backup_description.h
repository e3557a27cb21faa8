// What a backup file says about itself before it is restored: whose books it holds,
// whether it can be checked, and the payment details it would bring into the shop.
#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

namespace tarvello {

struct BackupDescription
{
    QString shopId; // the account id the metadata names; empty when it says none
    QString shopName; // business_info.json's shop name; empty when absent
    bool verifiable = false; // the metadata declares a payload digest
    QString upiId;
    QString bankName;
    QString bankAccountNumber;
    QString bankIfsc;

    friend bool operator==(const BackupDescription &, const BackupDescription &) = default;
};

namespace backup {

// Reads the description from `bytes` without holding business_info.json whole. Throws
// BackupFormatError when the bytes are no backup file or that entry is malformed.
BackupDescription describeBackup(QByteArrayView bytes);

} // namespace backup
} // namespace tarvello
