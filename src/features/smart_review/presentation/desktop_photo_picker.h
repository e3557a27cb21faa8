// The photo picker of this desktop build: the gallery is the open-file dialog filtered to
// images; there is no camera.
#pragma once

#include "features/smart_review/presentation/smart_add_screen.h"

namespace tarvello {

// Gallery: one PNG, JPEG or WEBP file (a PDF is refused), at most 20 MB; nothing when the
// dialog is cancelled. Camera: fails with an unsupported-operation error. `quality` is
// for pickers that re-encode; files are handed over as they are.
QFuture<std::optional<SmartAddScreen::PickedPhoto>> pickDesktopPhoto(SmartAddPhotoSource source, int quality);

} // namespace tarvello
