// What the A4/A5 frame prepares for the document sections (header, party block, items
// table, bottom section), the builders of those sections, and the small block helpers
// they share. Every text that reaches a page goes through documents::text(), which
// cleans it for the built-in face.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/services/pdf_service/document_text.h"
#include "core/services/pdf_service/document_values.h"
#include "core/services/pdf_service/template_catalog.h"
#include "libs/pdf_kit/pdf_blocks.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::documents {

using pdf::BlockPtr;
using pdf::BoxStyle;
using pdf::Color;
using pdf::CrossAlign;
using pdf::HAlign;
using pdf::Insets;
using pdf::MainAlign;

struct DocumentFrame
{
    Invoice invoice; // with its tax split reconciled
    std::optional<Contact> customer;
    ProductsById products;
    MoneyFormat money;
    ResolvedDesign design;
    QString shownBusinessName; // never empty
    std::optional<QString> shownAddress;
    std::optional<QString> shownGstin;
    std::optional<QString> shownPhone;
    QString invoiceTitle;
    bool isInterState = false;
    bool showUpiQr = true;
    std::optional<QString> upiId;
    bool showBankDetails = true;
    bool showDiscount = true;
    bool showHsn = true;
    bool showBatchExpiry = true;
    bool showSignature = true;
    bool showTerms = true;
    std::optional<QString> bankAccountNumber;
    std::optional<QString> bankIfsc;
    std::optional<QString> bankName;
    QString bankOrder;
    std::optional<QString> signatureBase64;
    std::optional<QString> terms;

    bool isA5() const { return design.isA5; }
    // A payment QR is printed only for a UPI id and a bill with something left to pay.
    bool upiQrAllowed() const;
    bool headerQrWanted() const { return upiQrAllowed() && design.effectiveQrPosition == QStringLiteral("header"); }
    bool bottomQrWanted() const { return upiQrAllowed() && design.effectiveQrPosition == QStringLiteral("bottom"); }
    // The UPI link for the amount still due, with the bill number as its note.
    QString upiLink() const;
    // Whether the title is the tax invoice's; designs with fixed tax-invoice wording
    // print the document's own title in its place otherwise (quotations).
    bool isTaxInvoice() const;
};

BlockPtr buildHeader(const DocumentFrame &frame);
BlockPtr buildPartyDetails(const DocumentFrame &frame);
BlockPtr buildItemsTable(const DocumentFrame &frame);
BlockPtr buildBottomSection(const DocumentFrame &frame);

// ---- block helpers ----

constexpr Color hex(quint32 rgb)
{
    return Color::rgb(rgb);
}

// The text colours the sections share.
inline constexpr Color slate = hex(0x1E293B);
inline constexpr Color grey = hex(0x616161);
inline constexpr Color darkGrey = hex(0x424242);
inline constexpr Color lightGrey = hex(0x757575);
inline constexpr Color paidGreen = hex(0x2E7D32);
inline constexpr Color dueRed = hex(0xC62828);

// The value when it is wanted and not empty, else none (the shown business details).
std::optional<QString> shownIf(bool wanted, const std::optional<QString> &value);

struct TextOptions
{
    bool bold = false;
    Color color = pdf::black;
    pdf::HAlign align = pdf::HAlign::left;
    int maxLines = 0;
    double letterSpacing = 0.0;
};

// Text cut to kMaxDocumentText characters and cleaned by safePdfText(), in the given size.
BlockPtr text(const QString &value, double size, TextOptions options = {});
inline BlockPtr boldText(const QString &value, double size, Color color = pdf::black)
{
    return text(value, size, { .bold = true, .color = color });
}

BlockPtr column(std::vector<BlockPtr> children, pdf::CrossAlign cross = pdf::CrossAlign::start);
BlockPtr row(std::vector<pdf::Row::Child> children, pdf::CrossAlign cross = pdf::CrossAlign::start,
    pdf::MainAlign main = pdf::MainAlign::start);
BlockPtr box(BlockPtr child, pdf::BoxStyle style);
BlockPtr gap(double height);
BlockPtr hgap(double width);
// An element of no size.
BlockPtr nothing();
// A full-width rule.
BlockPtr rule(double thickness, Color color);
// Black QR modules of `link`, side x side, low error correction.
BlockPtr qrCode(const QString &link, double side);
// A label at the left edge and a value at the right edge of one line.
BlockPtr labelValueRow(const BlockPtr &label, const BlockPtr &value);

} // namespace tarvello::documents
