// Result and choice rows: whole texts when they wrap, one line when they elide, section
// headers, and the marked row painted in the theme's colour.
#include "core/presentation/widgets/list_row_delegate.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "support/test_support.h"

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// Builds the same small list for each test and checks how the delegate sizes, describes and paints
// its items. The tests address items by position: 0 is the header, 1 the row with this long
// subtitle, 2 the short row marked as chosen. Results are read from the view's item rectangles,
// from the items' texts, flags and roles, and from a picture grabbed off the viewport.
const QString kLong
    = QStringLiteral("Software Development, Web Design, SEO & Marketing, Hosting and Support Contracts");

QListWidget *makeList(QWidget *host, ListRowDelegate::Subtitle subtitle)
{
    auto *list = new QListWidget(host);
    // The view does not take ownership of its delegate, so the list is also passed as the
    // delegate's parent.
    list->setItemDelegate(new ListRowDelegate(subtitle, subtitle == ListRowDelegate::Subtitle::elide, list));
    // Without Adjust the view would not lay its items out again on a resize, and the wrapped row
    // would keep its old height.
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Constructing an item with the list appends it, so the order of these calls fixes the
    // positions the tests use.
    auto *header = new QListWidgetItem(list);
    ListRowDelegate::setHeader(header, QStringLiteral("ITEMS & INVENTORY"), QStringLiteral("12 results"));
    ListRowDelegate::setRow(new QListWidgetItem(list), QStringLiteral("💻"), QStringLiteral("IT & Digital"), kLong,
        QStringLiteral("Stock: 4"), palette::kind::kProduct);
    ListRowDelegate::setRow(new QListWidgetItem(list), QStringLiteral("📦"), QStringLiteral("Short"),
        QStringLiteral("One line"), QString(), palette::kind::kInvoice, true);
    return list;
}

} // namespace

TEST(ListRowDelegate, WrappedRowsGrowAsTheViewNarrowsElidedOnesKeepOneLine)
{
    for (const auto subtitle : { ListRowDelegate::Subtitle::wrap, ListRowDelegate::Subtitle::elide }) {
        QWidget host;
        QListWidget *list = makeList(&host, subtitle);
        host.resize(700, 500);
        list->resize(700, 500);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const int wide = list->visualItemRect(list->item(1)).height();
        list->resize(260, 500);
        // The new layout may come after the resize rather than inside it, so pending work is run
        // before measuring.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(20);
        const int narrow = list->visualItemRect(list->item(1)).height();
        if (subtitle == ListRowDelegate::Subtitle::wrap)
            EXPECT_GT(narrow, wide) << "the long line wraps instead of ending in an ellipsis";
        else
            EXPECT_EQ(narrow, wide);
        EXPECT_LE(list->visualItemRect(list->item(1)).width(), list->viewport()->width());
        // A header is one short line; a row's own size hint wins.
        EXPECT_LT(list->visualItemRect(list->item(0)).height(), wide);
        // 9 pixels is too low for a row with text, so that height can only come from the hint.
        list->item(2)->setSizeHint(QSize(10, 9));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(20);
        EXPECT_EQ(list->visualItemRect(list->item(2)).height(), 9);
    }
}

TEST(ListRowDelegate, RowsKeepTheirTextsForReadersAndHeadersTakeNoFocus)
{
    QWidget host;
    QListWidget *list = makeList(&host, ListRowDelegate::Subtitle::elide);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("ITEMS & INVENTORY    12 results"));
    EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);
    // The item's text keeps the whole subtitle even though this list elides it when painting. The
    // trailing text follows the title in brackets, and row 2, given an empty one, gets no
    // brackets.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("IT & Digital   [Stock: 4]\n") + kLong);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Short\nOne line"));
    EXPECT_TRUE(list->item(2)->data(ListRowDelegate::ChosenRole).toBool());
    EXPECT_EQ(list->item(1)->data(ListRowDelegate::ColourRole).toUInt(), palette::kind::kProduct);
}

TEST(ListRowDelegate, TheMarkedRowTakesTheThemesSelectionColour)
{
    for (const ThemeData &theme : { AppTheme::lightTheme(), AppTheme::darkTheme() }) {
        QWidget host;
        AppTheme::apply(host, theme);
        QListWidget *list = makeList(&host, ListRowDelegate::Subtitle::elide);
        list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
        host.resize(600, 400);
        list->resize(600, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Row 2 is made current before the grab, leaving row 1 as the unmarked one to compare
        // with.
        list->setCurrentRow(2);
        const QImage shown = list->viewport()->grab().toImage();
        const QRect marked = list->visualItemRect(list->item(2));
        const QRect other = list->visualItemRect(list->item(1));
        const QRgb rowSelected = palette::colours(theme.dark).rowSelected;
        // visualItemRect gives viewport coordinates, which match the grabbed image's pixels at a
        // device pixel ratio of 1. The point is near the row's top edge, away from the middle
        // where text could cover the background. QColor built from a pixel is opaque, so
        // rowSelected must be opaque for the two to be equal.
        EXPECT_EQ(QColor(shown.pixel(marked.center().x(), marked.top() + 4)), QColor::fromRgba(rowSelected))
            << (theme.dark ? "dark" : "light");
        EXPECT_NE(QColor(shown.pixel(other.center().x(), other.top() + 4)), QColor::fromRgba(rowSelected));
    }
}
