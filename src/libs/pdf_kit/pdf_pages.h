// The three ways a document's blocks become pages: a multi-page flow on a fixed page
// with a running header and a footer, an endless page as tall as its content (of a
// roll printer), and one single fixed page that everything must fit on.
#pragma once

#include "libs/pdf_kit/pdf_blocks.h"
#include "libs/pdf_kit/pdf_types.h"

#include <functional>
#include <vector>

namespace tarvello::pdf {

class Document;

struct PageFormat
{
    double width = 595.28;
    double height = 841.89;
    Insets margins;

    static constexpr double pointsPerMm = 72.0 / 25.4;
};

// The block for page `pageNumber` (from 1) of `pageCount`; none for no block.
using PageBlockBuilder = std::function<BlockPtr(int pageNumber, int pageCount)>;

struct MultiPageLayout
{
    PageFormat format;
    // A rectangle along the margins of every page (none when not visible).
    Stroke pageBorder;
    // Space between the margins (and the border) and what the page holds.
    Insets contentPadding;
    PageBlockBuilder header; // at the top of a page
    PageBlockBuilder footer; // at the bottom of a page
    std::vector<BlockPtr> content;
};

// Flows the content over as many pages as it needs. A block that does not fit the rest
// of a page is broken where it can be (tables between rows, repeating their header)
// or moves to the next page whole; gaps at the top of a page are dropped. A block
// taller than a whole page that cannot be broken is cut by the page edge. Returns the
// number of pages added.
int renderMultiPage(Document &document, const MultiPageLayout &layout);

// Pages of the width, each as tall as what it holds plus the margins. Content goes on
// one page while it fits the tallest page libharu writes (maxPageHeight) and continues
// on further pages of the same width after that. Returns the number of pages added.
int renderEndlessPage(Document &document, double width, const Insets &margins, const std::vector<BlockPtr> &content);

// One page of the format holding `content` inside the margins. Content taller than the
// page is scaled down until it fits, so that nothing is lost.
void renderSinglePage(Document &document, const PageFormat &format, const BlockPtr &content);

} // namespace tarvello::pdf
