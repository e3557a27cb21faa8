// The record list of a record tab: what its model tells of each page row, how a card opens
// and closes, and that the cards are painted in the theme's colours.
#include "more/presentation/pages/migration/migration_review_record_list.h"

#include "core/theme/palette.h"
#include "review_fake_source.h"

#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::migration_review;

namespace {

// Builds a page of party rows whose texts follow from their index. Locators start at row:2, which
// a card shows as row 3. The day is a 1 followed by the last digit of the index, so it stays
// between 10 and 19 and the date is valid for any count.
std::vector<QVariantMap> pageOf(int count)
{
    std::vector<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(test::stagedRow(QStringLiteral("party_master_candidate"), QStringLiteral("row:%1").arg(i + 2),
            QStringLiteral("2024-25"),
            QStringLiteral(R"({"party_name": "Party %1", "transaction_date": "2024-06-1%2"})").arg(i).arg(i % 10),
            QStringLiteral(R"({"Name": "Party %1"})").arg(i)));
    return rows;
}

} // namespace

TEST(ReviewRecordListModel, EachRoleReadsItsPartOfTheRow)
{
    RecordListModel model;
    // Checks the model's rules at each change it signals and ends the run at the first breach, so
    // setRows() is tested beyond the checks written here.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<QVariantMap> rows = pageOf(2);
    // A row whose payloads are not JSON still makes a card.
    rows.push_back(test::stagedRow(QStringLiteral("raw_record"), QStringLiteral("line:9"), QString(),
        QStringLiteral("{broken"), QStringLiteral("not json")));
    model.setRows(rows);
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex first = model.index(0, 0);
    // The plain display text equals the title, so code that knows only Qt's own roles still gets a
    // name for the card.
    EXPECT_EQ(first.data(RecordListModel::TitleRole).toString(), QStringLiteral("Party 0"));
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("Party 0"));
    EXPECT_EQ(first.data(RecordListModel::SubtitleRole).toString(),
        QStringLiteral("party_master_candidate · row 3 · 2024-06-10"));
    EXPECT_EQ(first.data(RecordListModel::GlyphRole).toString(), recordIconGlyph(RecordIcon::groups));
    // Compared with the mapping functions themselves: their wording is tested elsewhere, and here
    // the model only has to pass it on.
    EXPECT_EQ(first.data(RecordListModel::SourceRole).toString(), recordCardText(rows[0]).source);
    EXPECT_EQ(first.data(RecordListModel::DetailRole).toString(), recordDetailJson(rows[0]));
    // Title and subtitle are joined into one text for screen readers, because the painted parts of
    // a card are not widgets they could read.
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Party 0, party_master_candidate · row 3 · 2024-06-10"));
    const QModelIndex broken = model.index(2, 0);
    // With neither payload readable, the title falls back to the record type and the icon to the
    // dataset one.
    EXPECT_EQ(broken.data(RecordListModel::TitleRole).toString(), QStringLiteral("raw_record"));
    EXPECT_EQ(broken.data(RecordListModel::GlyphRole).toString(), recordIconGlyph(RecordIcon::dataset));
    EXPECT_FALSE(model.flags(first) & Qt::ItemIsEditable) << "the review never writes";
}

TEST(ReviewRecordListModel, OnlyTheOpenStateChangesAndANewPageClosesEveryCard)
{
    RecordListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(pageOf(3));
    // Attached after setRows(), so it counts only changes to single cards.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex second = model.index(1, 0);
    // Refused writes return false and send no signal; the count of one further down covers that as
    // well.
    EXPECT_FALSE(model.setData(second, QStringLiteral("Renamed"), RecordListModel::TitleRole));
    EXPECT_FALSE(model.setData(second, QStringLiteral("Renamed"), Qt::EditRole));
    EXPECT_EQ(second.data(RecordListModel::TitleRole).toString(), QStringLiteral("Party 1"));
    EXPECT_TRUE(model.setData(second, true, RecordListModel::ExpandedRole));
    EXPECT_TRUE(model.setData(second, true, RecordListModel::ExpandedRole));
    EXPECT_EQ(changed.count(), 1) << "setting the same state again is no change";
    EXPECT_TRUE(second.data(RecordListModel::ExpandedRole).toBool());
    EXPECT_FALSE(model.index(0, 0).data(RecordListModel::ExpandedRole).toBool());
    // The new page has the same content, which shows that the open state belongs to the page and
    // is not matched up again by record.
    model.setRows(pageOf(3));
    EXPECT_FALSE(model.index(1, 0).data(RecordListModel::ExpandedRole).toBool());
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}

// Forty cards in a window 420 pixels high do not fit, so the list can scroll. The window is made
// active and the focus awaited, because the keys and the accent border both depend on it.
class ReviewRecordListView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(640, 420);
        view.setRows(pageOf(40));
        view.show();
        QApplication::setActiveWindow(&view);
        view.setFocus();
        QTRY_VERIFY(view.hasFocus());
    }
    // What a pixel of the painted cards shows.
    QRgb pixel(const QImage &image, QPoint at) const { return image.pixelColor(at).rgb() & 0xFFFFFF; }

    RecordListView view;
};

TEST_F(ReviewRecordListView, EnterOpensTheCurrentCardInsideItsOwnRow)
{
    // Gaining the focus has already made the first card current, without a key press.
    ASSERT_TRUE(view.currentIndex().isValid());
    const QModelIndex first = view.model()->index(0, 0);
    const QModelIndex second = view.model()->index(1, 0);
    const int collapsed = view.visualRect(first).height();
    EXPECT_EQ(view.visualRect(second).height(), collapsed) << "closed cards are all one height";

    // Down only moves to the next card; opening takes a key of its own.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex(), second);
    QTest::keyClick(&view, Qt::Key_Enter);
    // Only an open card has a detail widget, so the closed first card gives none.
    ASSERT_TRUE(view.detailWidget(second));
    EXPECT_FALSE(view.detailWidget(first));
    // The extra height is checked as more than 40 pixels, not as an exact number, since it depends
    // on the font.
    EXPECT_GT(view.visualRect(second).height(), collapsed + 40);
    // The row has to grow around the widget; otherwise the detail would cover the cards below.
    EXPECT_TRUE(view.visualRect(second).contains(view.detailWidget(second)->geometry()));
    EXPECT_GE(view.visualRect(view.model()->index(2, 0)).top(), view.visualRect(second).bottom())
        << "the next card moves down below the open one";
    auto *json = view.detailWidget(second)->findChild<QLabel *>(QStringLiteral("recordDetailLabel"));
    ASSERT_TRUE(json);
    EXPECT_EQ(json->text(), second.data(RecordListModel::DetailRole).toString());
    EXPECT_TRUE(json->textInteractionFlags() & Qt::TextSelectableByMouse);

    // A click on a card's title row toggles it too; the other card stays as it was.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(first).topLeft() + QPoint(40, 12));
    EXPECT_TRUE(first.data(RecordListModel::ExpandedRole).toBool());
    EXPECT_TRUE(second.data(RecordListModel::ExpandedRole).toBool());
    // Space works on the current card. That it closes the first one shows that the click also
    // moved the current card there.
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(first.data(RecordListModel::ExpandedRole).toBool());
    EXPECT_EQ(view.visualRect(first).height(), collapsed);

    // A held Space does not flap the card open and shut.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    // Built by hand with the auto-repeat flag set, which keyClick() does not offer. The card is
    // closed at this point, so acting on the repeat would open it and fail the check.
    QApplication::sendEvent(&view, &repeat);
    EXPECT_FALSE(first.data(RecordListModel::ExpandedRole).toBool());
}

TEST_F(ReviewRecordListView, ANewPageOpensClosedAtTheTop)
{
    // Opens the first card, so there is an open state the new page could wrongly keep.
    QTest::keyClick(&view, Qt::Key_Return);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&view, Qt::Key_Down);
    // Makes sure the list really has scrolled; without that, the return to the top would prove
    // nothing.
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    view.setRows(pageOf(40));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view.detailWidget(view.model()->index(0, 0)));
    EXPECT_EQ(view.currentIndex().row(), 0) << "the focused list stays on a card";

    // Tabbing back into the list after a new page came in lands on its first card.
    view.clearFocus();
    view.setRows(pageOf(5));
    // Without the focus a new page leaves no card current; the card is chosen when the focus comes
    // back.
    EXPECT_FALSE(view.currentIndex().isValid());
    view.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(view.currentIndex().row(), 0);
    // The key works at once, with no arrow key needed first.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.model()->index(0, 0).data(RecordListModel::ExpandedRole).toBool());
}

TEST_F(ReviewRecordListView, CardsArePaintedFromTheThemesPalette)
{
    // Switches the same view between both themes, so colours kept from the first round would fail
    // in the second.
    for (const bool dark : { false, true }) {
        view.cardDelegate()->setDark(dark);
        const palette::Colours &c = palette::colours(dark);
        // Grabs the viewport and not the whole view, because visualRect() counts in viewport
        // coordinates.
        const QImage image = view.viewport()->grab().toImage();
        const QRect current = view.visualRect(view.currentIndex());
        const QRect other = view.visualRect(view.model()->index(1, 0));
        // Inside a card, away from its texts: the card colour; its edge: the border, in the
        // accent on the current card of the focused list.
        EXPECT_EQ(pixel(image, QPoint(other.left() + 4, other.center().y())), c.formPanel & 0xFFFFFF) << dark;
        // The edge is sampled at half height, away from the corners. The second card is not
        // current, so it shows the plain border.
        EXPECT_EQ(pixel(image, QPoint(other.left(), other.center().y())), c.cardBorder & 0xFFFFFF) << dark;
        EXPECT_EQ(pixel(image, QPoint(current.left(), current.center().y())), c.primary & 0xFFFFFF) << dark;
    }
}
