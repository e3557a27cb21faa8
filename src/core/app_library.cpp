// Anchor of the application library; the code lives in the layer libraries it links whole.
#include <QtCore/QtGlobal>

extern "C" Q_DECL_EXPORT const char *tarvelloAppVersion()
{
    return "7.1.0";
}
