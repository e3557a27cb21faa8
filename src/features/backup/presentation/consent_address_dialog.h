// The Google sign-in's address, shown when no browser opens on this computer.
#pragma once

#include <QtCore/QFuture>

class QUrl;
class QWidget;

namespace tarvello {

class ConsentAddressDialog
{
public:
    // Over `context`'s window: says that no browser opened, shows `address` to open in a
    // browser of the user's own, with "Copy Address" (to the clipboard) and "Close".
    // The sign-in keeps waiting for the browser's answer meanwhile.
    static QFuture<bool> show(QWidget *context, const QUrl &address);
};

} // namespace tarvello
