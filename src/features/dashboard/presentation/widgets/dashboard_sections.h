// The sections the home screen lays out, and what each is given when it is built.
#pragma once

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace tarvello {

class DashboardBloc;
struct DashboardLoaded;

// Handed to every section at every build. Sections are rebuilt for each loaded state and
// whenever the window crosses a layout width, so they keep no state of their own.
struct DashboardSectionContext
{
    const DashboardLoaded &state;
    QString currencySymbol;
    bool wide = false;
    DashboardBloc &bloc;
    // Asks for the debounced reload (after a screen or dialog a section opened has closed).
    std::function<void()> requestReload;
    // Opens a location over the home screen; `onClosed` runs when it is popped.
    std::function<void(const QString &location, std::function<void()> onClosed)> push;
};

using DashboardSectionBuilder = std::function<QWidget *(const DashboardSectionContext &)>;

// Builders of the sections, in page order; an empty builder gives a plain card that holds
// the section's place.
struct DashboardSections
{
    DashboardSectionBuilder keyFigures;
    DashboardSectionBuilder salesOverview;
    DashboardSectionBuilder collections;
    DashboardSectionBuilder bottom;
    // Floating over the page: the out-of-stock toast (only while it is shown) and the
    // advisor button. No widget when empty.
    DashboardSectionBuilder outOfStockToast;
    DashboardSectionBuilder advisorButton;
};

} // namespace tarvello
