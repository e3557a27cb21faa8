// Pagination of block flows.
#include "libs/pdf_kit/pdf_pages.h"

#include "libs/pdf_kit/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace tarvello::pdf {

namespace {

// A block and its distance from the top of the page's flow area, below any header; paintPage()
// adds the position of the area itself.
struct Placed
{
    BlockPtr block;
    double y = 0.0;
};

using PageContent = std::vector<Placed>;

// Lays the blocks out at `width` and deals them onto pages, the page with index i
// offering `room(i)` of height. Returns the pages and the height used on each.
std::vector<PageContent> paginate(Document &document, double width, const std::function<double(int)> &room,
    const std::vector<BlockPtr> &content, std::vector<double> *used)
{
    // Starting with one page means that empty content still gives a blank page.
    std::vector<PageContent> pages(1);
    std::vector<double> heights(1, 0.0);
    std::deque<BlockPtr> queue(content.begin(), content.end());
    while (!queue.empty()) {
        BlockPtr block = queue.front();
        queue.pop_front();
        if (!block)
            continue;
        // These refer into the vectors and may go stale at the emplace_back() below, so they are
        // taken anew each round.
        PageContent &page = pages.back();
        double &y = heights.back();
        // Gaps at the top of a page are dropped, and the page still counts as empty for the next
        // block.
        if (page.empty() && block->isGap())
            continue;
        const Size size = block->layout(document, Constraints::loose(width));
        const double available = room(int(pages.size()) - 1) - y;
        if (size.height <= available + 1e-6) {
            page.push_back({ block, y });
            y += size.height;
            continue;
        }
        // With 700 of room and 650 used, a block of 120 has 50 available: the head stays here and
        // the tail comes first on the next page. A split has to move content into the head, or the
        // loop would not end.
        if (std::optional<BlockSplit> parts = block->split(document, available)) {
            parts->head->layout(document, Constraints::loose(width));
            page.push_back({ parts->head, y });
            y += parts->head->size().height;
            queue.push_front(parts->tail);
        } else if (page.empty()) {
            // Taller than a whole page and unbreakable: it stands alone and is cut.
            page.push_back({ block, y });
            y += size.height;
        } else {
            // Tried again on a fresh page. That page is empty, so the block is placed there even
            // if it is too tall, and the loop cannot get stuck on it.
            queue.push_front(block);
        }
        pages.emplace_back();
        heights.push_back(0.0);
    }
    // Only the last page can be empty, since a page is closed after something was placed on it,
    // for example when an oversized block ends the content.
    if (pages.size() > 1 && pages.back().empty()) {
        pages.pop_back();
        heights.pop_back();
    }
    if (used)
        *used = heights;
    return pages;
}

void paintPage(Canvas &canvas, const PageContent &page, double x, double y)
{
    for (const Placed &placed : page)
        placed.block->paint(canvas, x, y + placed.y);
}

} // namespace

// Deals the blocks onto pages first and paints afterwards, because headers and footers are given
// the total page count.
int renderMultiPage(Document &document, const MultiPageLayout &layout)
{
    const PageFormat &format = layout.format;
    const double left = format.margins.left + layout.contentPadding.left;
    const double top = format.margins.top + layout.contentPadding.top;
    const double width = format.width - format.margins.horizontal() - layout.contentPadding.horizontal();
    const double height = format.height - format.margins.vertical() - layout.contentPadding.vertical();

    // Running blocks are measured with a wide page count; their height does not
    // depend on the figures.
    auto measure = [&](const PageBlockBuilder &builder, int pageNumber) {
        if (!builder)
            return 0.0;
        BlockPtr block = builder(pageNumber, 999);
        return block ? block->layout(document, Constraints::tight(width)).height : 0.0;
    };
    const double footerHeight = measure(layout.footer, 1);
    // The header is measured for each page, the footer for page 1 only, so footers must be equally
    // tall throughout. An inner height of 700 less a footer of 30 and a header of 50 leaves 620.
    const auto room = [&](int index) { return height - footerHeight - measure(layout.header, index + 1); };
    const std::vector<PageContent> pages = paginate(document, width, room, layout.content, nullptr);

    const int count = int(pages.size());
    for (int index = 0; index < count; ++index) {
        Canvas canvas = document.addPage(format.width, format.height);
        if (layout.pageBorder.visible())
            canvas.strokeRect(format.margins.left, format.margins.top, format.width - format.margins.horizontal(),
                format.height - format.margins.vertical(), layout.pageBorder);
        double y = top;
        if (layout.header) {
            // Built again, now with the real count. It must come out as tall as when measured, or
            // the flow would move down towards the footer.
            if (BlockPtr header = layout.header(index + 1, count)) {
                header->layout(document, Constraints::tight(width));
                header->paint(canvas, left, y);
                y += header->size().height;
            }
        }
        paintPage(canvas, pages[std::size_t(index)], left, y);
        if (layout.footer) {
            if (BlockPtr footer = layout.footer(index + 1, count)) {
                footer->layout(document, Constraints::tight(width));
                footer->paint(canvas, left, top + height - footer->size().height);
            }
        }
    }
    return count;
}

int renderEndlessPage(Document &document, double width, const Insets &margins, const std::vector<BlockPtr> &content)
{
    const double innerWidth = width - margins.horizontal();
    const double room = maxPageHeight - margins.vertical();
    std::vector<double> heights;
    const std::vector<PageContent> pages = paginate(
        document, innerWidth, [room](int) { return room; }, content, &heights);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Rounded up to whole points: 500.2 of content and 40 of margins give 541. The limit
        // applies when a block taller than the largest page is cut.
        const double pageHeight = std::min(maxPageHeight, std::ceil(heights[i] + margins.vertical()));
        // Keeps at least one point between the margins when there is no content.
        Canvas canvas = document.addPage(width, std::max(pageHeight, margins.vertical() + 1.0));
        paintPage(canvas, pages[i], margins.left, margins.top);
    }
    return int(pages.size());
}

void renderSinglePage(Document &document, const PageFormat &format, const BlockPtr &content)
{
    const double width = format.width - format.margins.horizontal();
    const double height = format.height - format.margins.vertical();
    // Added before the test below, so null content still leaves a blank page.
    Canvas canvas = document.addPage(format.width, format.height);
    if (!content)
        return;
    // Laid out wider and scaled down until its height fits; the scaled width then
    // matches the page again. A few rounds settle it, since wrapping text gets
    // shorter as the width grows.
    double scale = 1.0;
    Size size = content->layout(document, Constraints::tight(width));
    for (int round = 0; round < 4 && size.height > height + 1e-6; ++round) {
        scale = std::min(scale, height / size.height) * 0.999;
        size = content->layout(document, Constraints::tight(width / scale));
    }
    // Applies when the block grew taller as it was laid out wider; the height alone then sets the
    // scale, and the result ends up narrower than the page.
    if (size.height * scale > height + 1e-6)
        scale = height / size.height;
    canvas.setTransform(format.margins.left, format.margins.top, scale);
    content->paint(canvas, 0.0, 0.0);
}

} // namespace tarvello::pdf
