// The 52 document templates (50 A4/A5 designs and two thermal receipts), their accent
// colours, and how a template id and page size resolve into the styles and flags the
// document sections are drawn with.
#pragma once

#include "core/models/invoice_template_design.h"
#include "libs/pdf_kit/pdf_types.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace tarvello {

struct TemplateEntry
{
    QString id;
    QString name;
    QString tag;
    QString desc;
    QString color; // swatch, "#RRGGBB"
    QString icon; // stock icon name for the template designer
};

// The catalogue in its fixed order: 0 to 49 the designs (their position is the design
// number), 50 "thermal_80mm" and 51 "thermal_58mm".
const QList<TemplateEntry> &templateCatalog();

inline constexpr int designCount = 50;

// The template's accent: its swatch, pure black for "slate_monochrome", amber (#D97706)
// for an id not in the catalogue.
pdf::Color templateAccent(const QString &templateId);

// "#RGB" text with six (alpha FF) or eight (alpha first) hexadecimal digits, hash signs
// and surrounding blanks ignored; anything else gives the fallback.
pdf::Color parseColor(const QString &text, const pdf::Color &fallback);

// What the frame derives from the template, the page size and the user's accent.
struct ResolvedDesign
{
    bool isA5 = false;
    QString layoutTemplateId; // "a5_compact" on A5, else the template id
    InvoiceTemplateDesign design; // 0 on A5 and for unknown ids
    int headerStyle = 0; // 0 "Business masthead" … 4 "Editorial header"
    int tableStyle = 0; // 0 "Full grid" … 4 "Wide-item ledger"
    int totalsStyle = 0; // 0 "Two-column totals", 1 "Wide summary column"
    pdf::Color accent;
    bool isCompact = false;
    bool isTally = false;
    bool isGstPro = false;
    bool isMinimal = false;
    bool isElectronics = false;
    QString effectiveQrPosition; // "header" or "bottom"
};

ResolvedDesign resolveDesign(
    const QString &templateId, const QString &pageSize, const QString &accentColor, const QString &qrPosition);

} // namespace tarvello
