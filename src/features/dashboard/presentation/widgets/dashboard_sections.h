// The sections the home screen lays out, and what each is given when it is built.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>
#include <QtGui/QRgb>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tarvello {

class DashboardBloc;
struct DashboardLoaded;
struct Product;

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
    // The theme in force (only shades change with it).
    bool dark = false;
    // Opens the quick restock of `product` over `context`; `done` gets true once a restock
    // was stored and nothing when the form was closed otherwise.
    std::function<void(QWidget *context, const Product &product, std::function<void(std::optional<bool>)> done)>
        openRestock;
    // Opens the stock alert sheet over the home screen with `rows` (returns at once).
    std::function<void(const std::vector<JsonMap> &rows, const QString &title, const QString &subtitle, QRgb accent)>
        showStockSheet;
    // Hides the out-of-stock toast for the rest of the screen's life.
    std::function<void()> dismissToast;
    // Opens the add item dialog with its defaults; `onClosed` runs when it closes.
    std::function<void(QWidget *context, std::function<void()> onClosed)> openAddItemDialog;
    // Opens the assistant sheet (returns at once); empty when no assistant is there.
    std::function<void()> openAdvisor;
};

using DashboardSectionBuilder = std::function<QWidget *(const DashboardSectionContext &)>;

// The home screen's own sections: the key figure tiles, the sales overview card, the
// bottom section (recent invoices, the stock reorder radar and the counter shortcuts),
// and the out-of-stock toast.
QWidget *buildKeyFiguresSection(const DashboardSectionContext &context);
QWidget *buildSalesOverviewSection(const DashboardSectionContext &context);
QWidget *buildBottomSection(const DashboardSectionContext &context);
QWidget *buildOutOfStockToast(const DashboardSectionContext &context);
// The collections card, and the floating advisor button (none without an assistant).
QWidget *buildCollectionsSection(const DashboardSectionContext &context);
QWidget *buildAdvisorButton(const DashboardSectionContext &context);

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
