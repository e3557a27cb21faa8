// The cart's kept text layouts draw, pixel for pixel, what the style draws for the same
// cells, in both themes; texts the style would cut or wrap are left to the style.
#include "features/billing/presentation/widgets/cart_text_delegate.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>

using namespace tarvello;

namespace {

struct Cell
{
    const char *text;
    Qt::Alignment alignment;
    bool bold = false;
    QRgb colour = 0;
};

// Texts as the cart shows them: names with their tax line, batches, packs, amounts,
// margins in colour, and some too long for their column.
const Cell kCells[] = {
    { "1", Qt::AlignLeft },
    { "Assam Tea 250g\nCGST 9% + SGST 9% (GST 18%)", Qt::AlignLeft, true },
    { "Assam Tea 250g\nIGST 12%", Qt::AlignLeft | Qt::AlignTop, true },
    { "साबुन 100 ग्राम\nGST 0% (Exempt)", Qt::AlignLeft, true },
    { "BATCH-2026-0001", Qt::AlignLeft },
    { "10 Tab", Qt::AlignHCenter },
    { "₹1,250.50", Qt::AlignRight },
    { "+20% (₹10.00)", Qt::AlignHCenter, false, 0xff2e7d32 },
    { "-5% (₹2.50)", Qt::AlignHCenter, false, 0xffc62828 },
    { "₹59.00", Qt::AlignRight, true, 0xff1565c0 },
    { "A very long product name that cannot fit in its column at all, however wide", Qt::AlignLeft, true },
    { "Namewithoutanyspacesthatislongerthanthecolumnitsitsin", Qt::AlignLeft },
    { "Line one\nLine two\nLine three\nLine four", Qt::AlignLeft },
    { "", Qt::AlignLeft },
};

QTableWidget *cartLikeTable(bool kept)
{
    auto *table = new QTableWidget(int(std::size(kCells)), 3);
    if (kept)
        table->setItemDelegate(new CartTextDelegate(table));
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->setDefaultSectionSize(52);
    const int widths[] = { 240, 90, 130 };
    for (int c = 0; c < 3; ++c)
        table->horizontalHeader()->resizeSection(c, widths[c]);
    for (int row = 0; row < int(std::size(kCells)); ++row) {
        for (int c = 0; c < 3; ++c) {
            const Cell &cell = kCells[row];
            auto *item = new QTableWidgetItem(QString::fromUtf8(cell.text));
            item->setTextAlignment(cell.alignment | Qt::AlignVCenter);
            if (cell.colour)
                item->setForeground(QColor::fromRgba(cell.colour));
            QFont font = item->font();
            font.setBold(cell.bold);
            item->setFont(font);
            table->setItem(row, c, item);
        }
    }
    // A fourth column without items, as under the cart's cell widgets.
    table->setColumnCount(4);
    table->horizontalHeader()->resizeSection(3, 40);
    table->resize(540, 52 * int(std::size(kCells)) + 40);
    return table;
}

} // namespace

TEST(CartTextDelegate, DrawsWhatTheStyleDrawsInBothThemes)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedAppTheme theme(dark);
        std::unique_ptr<QTableWidget> styled(cartLikeTable(false));
        std::unique_ptr<QTableWidget> kept(cartLikeTable(true));
        auto *delegate = qobject_cast<CartTextDelegate *>(kept->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        for (int pass = 0; pass < 2; ++pass) { // the first paint lays out, the second draws from the kept layouts
            const QImage want = styled->grab().toImage();
            const QImage got = kept->grab().toImage();
            ASSERT_EQ(got.size(), want.size());
            for (int row = 0; row < int(std::size(kCells)); ++row) {
                const QRect cells = kept->visualRect(kept->model()->index(row, 0))
                                        .united(kept->visualRect(kept->model()->index(row, 3)))
                                        .translated(kept->viewport()->pos());
                EXPECT_EQ(got.copy(cells), want.copy(cells)) << "row " << row << " pass " << pass;
            }
            EXPECT_EQ(got, want) << "pass " << pass;
        }
        // Every cell that fits is drawn from a kept layout, laid out once; the cut ones are not kept.
        EXPECT_GE(delegate->keptLayouts(), 20);
        const qsizetype laid = delegate->keptLayouts();
        kept->viewport()->repaint();
        EXPECT_EQ(delegate->keptLayouts(), laid);
    }
}
