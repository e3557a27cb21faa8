// The four key figure tiles at the top of the home screen: sales, profit, purchases and
// low stock, each a tap target that opens where its figure comes from.
#pragma once

#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include "core/presentation/widgets/tap_target.h"
#include <QtGui/QColor>

#include <QtWidgets/QFrame>

#include <functional>

class QGridLayout;
class QLabel;

namespace tarvello {

// One tile: an accent-tinted icon, the title and an arrow, the value in large type and a
// small tinted sub-label. Focusable; Enter, Return, Space or a click activates it.
class KeyFigureTile final : public TapTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyFigureTile)

public:
    struct Look
    {
        QRgb accent = 0;
        QString icon;
        QString title;
        QString value;
        QString subLabel;
        QRgb subLabelColour = 0;
        QString subLabelIcon;
        // What the figure counts, in small type beside it ("excl. GST"); none when empty.
        QString note;
    };

    explicit KeyFigureTile(const Look &look, QWidget *parent = nullptr);

    QString title() const { return _look.title; }
    QString value() const { return _look.value; }
    QString subLabel() const { return _look.subLabel; }
    QString note() const { return _look.note; }
    QColor subLabelColour() const { return QColor::fromRgba(_look.subLabelColour); }
    QColor accent() const { return QColor::fromRgba(_look.accent); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look _look;
};

// The four tiles: one row of four on wide windows, two rows of two from 600 px, else one
// column. The arrangement follows the window as it is resized.
class KeyFiguresSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyFiguresSection)

public:
    static constexpr int kTwoColumnWidth = 600;

    explicit KeyFiguresSection(const DashboardSectionContext &context, QWidget *parent = nullptr);

    // Tiles per row now: 4, 2 or 1.
    int columns() const { return _columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    bool _wide = false;
    int _columns = 0;
    QGridLayout *_grid = nullptr;
    QList<KeyFigureTile *> _tiles;
};

} // namespace tarvello
