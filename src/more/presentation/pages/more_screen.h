// The "Settings & More" page: its card groups of entries that open further pages.
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

namespace tarvello {

class SettingsBloc;

class MoreScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoreScreen)

public:
    struct Deps
    {
        // Opens a location on top of this page, so that back returns here.
        std::function<void(const QString &location)> push;
        SettingsBloc *settings = nullptr; // the theme; without it the palette tells light from dark
    };

    explicit MoreScreen(Deps deps, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Deps _deps;
    bool _styled = false;
    bool _styledDark = false;
};

} // namespace tarvello
