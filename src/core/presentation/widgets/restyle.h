// Style sheets set only when they change.
#pragma once

class QString;
class QWidget;

namespace tarvello {

// Sets the widget's style sheet unless it already holds this text. Setting one re-polishes
// the widget and all of its children even when the text is the same, which a redraw that
// runs on every key or scan cannot afford.
void restyle(QWidget *widget, const QString &sheet);

} // namespace tarvello
