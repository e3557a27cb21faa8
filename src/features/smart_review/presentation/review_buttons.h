// The theme's looks that the review screens' buttons wear.
#pragma once

#include <QtCore/QString>

class QPushButton;
class QWidget;

namespace tarvello::smart_review {

// A button in the theme's `role` look ("outline", "quiet" or "filterChip"): its colours
// come from the theme; an outline or quiet one gets room around its words.
QPushButton *themedButton(const QString &text, const char *role, const QString &objectName, QWidget *parent);

} // namespace tarvello::smart_review
