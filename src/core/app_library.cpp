// Anchor of the application library; the code lives in the layer libraries it links whole.
#include <QtCore/QtGlobal>

#include "app_version.h"

extern "C" Q_DECL_EXPORT const char *tarvelloAppVersion()
{
    return tarvello::kAppVersion;
}
