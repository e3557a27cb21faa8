// Where the floating message bar sits in its window: bottom centre, out of the way of what
// the window keeps clear.
#include "core/presentation/widgets/floating_message.h"
#include "support/test_support.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tarvello;

namespace {

struct PlaceCase
{
    const char *name;
    QSize window;
    QRect kept; // in window coordinates; empty: nothing kept clear
    bool keptShown;
    bool besideAtLeft; // the bar's right edge stays left of the kept area
};

TEST(FloatingMessagePlace, TheBarLeavesWhatTheWindowKeepsClearInSight)
{
    const PlaceCase cases[] = {
        { "nothing kept clear", QSize(1204, 720), QRect(), false, false },
        { "save buttons at the right of a wide counter", QSize(1204, 720), QRect(820, 600, 384, 120), true, true },
        { "a footer across a narrow window", QSize(700, 720), QRect(0, 560, 700, 160), true, false },
        { "a kept widget that is hidden", QSize(1204, 720), QRect(300, 600, 600, 120), false, false },
        { "a kept widget away from the bottom", QSize(1204, 720), QRect(820, 0, 384, 200), true, false },
    };
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(c.window);
        auto *kept = new QWidget(&window);
        kept->setGeometry(c.kept);
        kept->setVisible(c.keptShown);
        FloatingMessage::keepClear(kept);
        window.show();
        FloatingMessageContent content;
        content.text = QStringLiteral("✓ Scanned: Sugar Pack (Qty: 1)");
        FloatingMessage *bar = FloatingMessage::show(&window, content);
        ASSERT_NE(bar, nullptr);
        const QRect placed = bar->geometry();
        EXPECT_TRUE(window.rect().contains(placed)) << placed.x() << "," << placed.y();
        if (c.keptShown) {
            EXPECT_FALSE(placed.intersects(c.kept));
        }
        if (c.besideAtLeft) {
            EXPECT_LT(placed.right(), c.kept.left());
            EXPECT_EQ(placed.bottom(), window.height() - 24 - 1); // still along the bottom
        }
        if (!c.keptShown || !c.kept.intersects(QRect(0, 400, c.window.width(), 320))) {
            EXPECT_LE(std::abs(placed.center().x() - window.width() / 2), 1);
        }
    }
}

} // namespace
