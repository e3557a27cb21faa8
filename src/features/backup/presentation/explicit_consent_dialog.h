// The question asked before the first Google Drive connection.
#pragma once

#include <QtCore/QFuture>

class QWidget;

namespace tarvello {

class ExplicitConsentDialog
{
public:
    // Opens the consent dialog over `context`'s window; neither Escape nor a click outside
    // closes it. Yields true for "Authorize & Connect", false for "Cancel" (and when the
    // window goes away first).
    static QFuture<bool> show(QWidget *context);
};

} // namespace tarvello
