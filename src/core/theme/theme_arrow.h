// The drop-down arrow fields draw, as an image file a style sheet can name.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

namespace tarvello::theme {

// The path of a downward chevron drawn in `colour`, written once into the user's cache
// folder: a style sheet can only name an image by file, and the colour is the theme's.
// Empty when the file cannot be written; callers then keep the style's own arrow.
QString chevronImage(const QColor &colour);

} // namespace tarvello::theme
