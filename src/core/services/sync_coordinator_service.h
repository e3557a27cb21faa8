// The cloud sync coordinator as the start-up needs it: the pending-changes flag and the
// data-change entry point. Uploads arrive with the backup subsystem.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarvello {

class SyncCoordinatorService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncCoordinatorService)

public:
    // Created on first use; reads the stored pending flag (`zirizir_azurede_riri`).
    static SyncCoordinatorService &instance();
    // For tests: forgets the instance so the next use creates it afresh.
    static void resetInstance();

    // Marks changes pending (and stores the flag). Without a connected cloud target the
    // status reads "Saved locally on this device".
    void notifyDataChanged();

    bool hasPendingChanges() const { return _pending; }
    // True while Google Drive or the server vault is connected.
    bool isCloudConnected() const { return _cloudConnected; }
    void setCloudConnected(bool connected);
    // An upload succeeded: clears the pending flag.
    void markSynced();
    QString statusText() const { return _status; }

Q_SIGNALS:
    void statusChanged(const QString &status);

private:
    SyncCoordinatorService();
    void setPending(bool pending);

    bool _pending = false;
    bool _cloudConnected = false;
    QString _status;
};

} // namespace tarvello
