// The template catalogue and design resolution.
#include "core/services/pdf_service/template_catalog.h"

namespace tarvello {

namespace {

// Holds the table of invoice templates and turns a template id, page size and user choices into
// the settings a document is drawn with. The raw table is converted once into a shared list, which
// templateCatalog hands out. templateAccent looks up a template's colour there and parses it with
// parseColor, and resolveDesign combines that colour with the user's and derives style numbers
// from the template's position. The order of the table is therefore data: moving a row changes how
// designs look.
struct RawEntry
{
    // Compared exactly, including case. Several ids are spelled out again in resolveDesign,
    // templateAccent, PdfService and buildPartyDetails, so renaming one here needs the same change
    // there.
    const char *id;
    const char *name;
    const char *tag;
    const char *desc;
    // Text in the form # and six hex digits. parseColor reads it for the accent, and
    // getAvailableTemplates passes it on unparsed.
    const char *color;
    const char *icon;
};

// clang-format off
constexpr RawEntry rawCatalog[] = {
    { "corporate_gst_audit", "Corporate Audited B2B", "Rule 46 CGST (Default)", "Formal GSTR-1 audited standard format with statutory HSN, Taxable Value, CGST, SGST breakdown. Zero ink waste.", "#1E293B", "receipt_long" },
    { "slate_monochrome", "Slate Monochrome (Ink Saver)", "0% Color Ink Waste", "Pure black and white hairline borders. Designed for economical laser printing.", "#111827", "print" },
    { "nordic_frost", "Nordic Frost Minimal", "Clean Scandinavian", "Ultra-clean icy cyan minimal layout with generous whitespace and ink-saving headers.", "#0284C7", "ac_unit" },
    { "steel_industrial", "Steel & Engineering", "Heavy Manufacturing", "Industrial slate and charcoal format for machinery, fabrication, and hardware suppliers.", "#475569", "precision_manufacturing" },
    { "krishi_kisan", "Krishi & Agro Mandi", "Farming & Seeds", "Agritech format for fertilizers, seeds, and pesticide billing with batch tracking.", "#15803D", "agriculture" },
    { "optical_eyewear", "Optical & Eyewear Clinic", "Specs & Lenses", "Eyewear-themed invoice styling using item and tax details stored in the product record.", "#0284C7", "visibility" },
    { "stationery_books", "Books & Stationery Mart", "School & Office Supply", "Bookstore and office-supply styling for standard item, quantity, price, and tax details.", "#B45309", "menu_book" },
    { "bakery_patisserie", "Bakery & Confectionery", "Cakes & Bakes", "Warm golden artisan bakery bill for cakes, pastries, and party orders.", "#D97706", "cake" },
    { "saloon_spa", "Salon & Wellness Spa", "Beauty & Cosmetics", "Luxury rose-gold template for salon services, hair styling, and cosmetics.", "#BE185D", "spa" },
    { "pet_veterinary", "Pet Care & Veterinary", "Vet Clinic & Pet Shop", "Pet-care and veterinary styling for standard item, quantity, price, and tax details.", "#0D9488", "pets" },
    { "gym_fitness", "Gym & Sports Arena", "Fitness & Nutrition", "Athletic orange-slate invoice for supplements, sports gear, and gym packages.", "#EA580C", "fitness_center" },
    { "solar_renewable", "Solar & Green Energy", "Clean Tech", "Green energy layout for solar panels, inverters, and battery installation bills.", "#16A34A", "solar_power" },
    { "timber_plywood", "Timber & Plywood Depot", "Wood & Laminates", "Timber and plywood styling; dimensions are not separate invoice fields yet.", "#78350F", "forest" },
    { "paint_hardware", "Paints & Interior Depot", "Colors & Hardware", "Vibrant dual-tone invoice for wall paints, primers, rollers, and hardware.", "#2563EB", "format_paint" },
    { "dairy_milk", "Dairy & Fresh Milk Hub", "Daily Dairy", "Clean dairy format for milk packets, curd, paneer, and daily morning accounts.", "#0284C7", "water_drop" },
    { "sweet_mithai", "Mithai & Halwai Bhandar", "Traditional Sweets", "Traditional sweet shop bill with per-kg rate, gift box packing, and festive notes.", "#C2410C", "cookie" },
    { "furniture_decor", "Furniture & Home Decor", "Living & Interior", "Furniture and home-decor styling; assembly and warranty details can be included in the terms text.", "#854D0E", "chair" },
    { "mobile_accessories", "Mobile & Gadgets Zone", "Smartphones & Tech", "Technology retail styling; barcode is not treated as a verified IMEI or serial number.", "#7C3AED", "smartphone" },
    { "dry_fruits_spices", "Dry Fruits & Spices Mart", "Premium Gourmet", "Royal saffron invoice for premium cashews, almonds, and whole spices.", "#D97706", "grain" },
    { "meat_poultry", "Meat & Fresh Poultry", "Cold Storage", "Meat and poultry styling for standard item, quantity, price, and tax details.", "#991B1B", "set_meal" },
    { "event_caterer", "Event & Banquet Caterer", "Weddings & Parties", "Event and catering styling; event dates and plate-count fields are not separate invoice fields yet.", "#6B21A8", "celebration" },
    { "printing_packaging", "Printing Press & Flex", "Flex & Offset", "Commercial printing invoice for visiting cards, banners, and carton boxes.", "#0891B2", "print" },
    { "hotel_resort", "Hotel & Guest House", "Hospitality & Rooms", "Hospitality styling for standard invoice details; stay dates and room-service fields are not separate fields yet.", "#1E3A8A", "hotel" },
    { "ceramic_tiles", "Tiles & Sanitaryware Mart", "Marble & Ceramic", "Ceramic and building-material styling for standard item and quantity details.", "#334155", "grid_view" },
    { "vijaya_dashami", "Vijaya Dashami Festive", "Dussehra Special (Default)", "Shubh Kesari & Gold ornamental borders with festive blessing banner. 100% ink-saving design.", "#D97706", "auto_awesome" },
    { "diwali_shubh_labh", "Diwali Shubh Labh", "Festival of Lights", "Deepak motif with warm golden ornamental borders and auspicious prosperity header.", "#B45309", "wb_sunny" },
    { "modern_supermarket", "Supermarket Retail", "Big Savings Pack", "Retail-oriented styling with MRP and applicable GST details.", "#047857", "shopping_cart" },
    { "compact_purja_slip", "Counter Purja Slip", "Mandi & Fast POS", "Ultra-compact ink-saving purja cash memo format for rapid counter billing.", "#111827", "receipt" },
    { "creative_gradient", "Creative Magenta", "Modern Wave", "Clean magenta accent border, branded logo badge, and ink-friendly striped item table.", "#8B1E64", "palette" },
    { "corporate_geometric", "Corporate Executive", "Navy & Gold", "Structured dual-column Billed To & Account cards, crisp table borders, and formal payment terms.", "#1E3A8A", "business" },
    { "classic_emerald", "Classic Emerald", "Double Ruling", "Reridard corporate layout with elegant accent banner and double ruling.", "#005C48", "dashboard" },
    { "modern_minimalist", "Modern Minimalist", "Zero Ink", "Clean typography, borderless tables, and crisp hairline accents.", "#2563EB", "view_stream" },
    { "gst_tax_pro", "GST Tax Pro", "GSTR-1 Ready", "Statutory columns: HSN, Taxable Value, CGST, SGST, IGST breakdown.", "#059669", "account_reridar" },
    { "tally_heritage", "Tally Heritage", "Indian Standard", "Traditional boxed ledger grid format with formal accounting borders.", "#1E293B", "table_chart" },
    { "royal_sapphire", "Royal Sapphire", "Corporate B2B", "Deep corporate navy border with ice-blue enterprise styling.", "#1E3A8A", "domain" },
    { "burgundy_luxury", "Burgundy Luxury", "Premium Boutique", "Rich wine red with gold accent dividing lines for luxury retail.", "#831843", "auto_awesome" },
    { "eco_sage", "Eco Sage", "Organic & Agro", "Soft herbal green with rounded pill tags, ideal for wellness & FMCG.", "#2E7D32", "eco" },
    { "retail_elegance", "Retail Elegance", "Departmental", "Split header with clean store branding and prominent totals section.", "#7C3AED", "store" },
    { "compact_dense", "Compact Single-Page", "Zero Spilling", "Compact spacing intended to use page space efficiently; final page count depends on invoice contents.", "#0F766E", "compress" },
    { "pharma_standard", "Pharma Healthcare", "Medical Stores", "Pharmacy-oriented styling with batch and expiry display when saved invoice items contain those details.", "#0284C7", "local_pharmacy" },
    { "electronics_serial", "Electronics & Tech", "Smartphones & Appliances", "Electronics styling; barcode is labeled as a barcode, while IMEI and warranty fields are not separate invoice fields yet.", "#4F46E5", "smartphone" },
    { "jewellery_gold", "Jewellery & Gold", "Precious Goods", "Warm amber styling for precious-goods invoices; purity and hallmark details are not separate verified fields yet.", "#B45309", "diamond" },
    { "footwear_apparel", "Footwear & Apparel Retail", "Shoes & Fashion", "Footwear and apparel styling; article, color, and size matrix fields are not separate invoice columns yet.", "#0284C7", "checkroom" },
    { "fmcg_wholesale", "FMCG Wholesale Mandi", "Bulk & Distribution", "Wholesale-oriented styling for standard item, quantity, price, and tax details.", "#15803D", "inventory_2" },
    { "hardware_electrical", "Hardware & Electrical", "Tools & Equipment", "Hardware and electrical styling; certification and warranty details are not separate invoice fields yet.", "#C2410C", "build" },
    { "auto_garage", "Auto Garage & Spares", "Vehicles & Motors", "Automotive styling; vehicle, odometer, and job-card details are not separate invoice fields yet.", "#475569", "directions_car" },
    { "textile_saree", "Textile & Saree House", "Fabrics & Silks", "Textile styling for standard item, quantity, unit, price, and tax details.", "#BE185D", "dry_cleaning" },
    { "restaurant_fnb", "Restaurant & Cafe", "Dine-in & F&B", "Restaurant styling; table, steward, and KOT references are not separate invoice fields yet.", "#D97706", "restaurant" },
    { "logistics_transport", "Logistics & Transport", "Freight & Bilty", "Transport styling; LR/Bilty, vehicle, and e-way bill details are not separate invoice fields yet.", "#1E3A8A", "local_shipping" },
    { "service_consulting", "Professional Consulting", "Services & IT", "Services styling using standard description, SAC/HSN, tax, and payment fields available in the invoice.", "#4338CA", "psychology" },
    { "thermal_80mm", "Thermal Receipt (80mm)", "3-Inch Roll", "High-speed POS thermal receipt for counter billing printers.", "#374151", "receipt" },
    { "thermal_58mm", "Thermal Pocket (58mm)", "2-Inch Mini", "Compact roll format for handheld Bluetooth battery printers.", "#4B5563", "receipt_long" },
};
// clang-format on

const pdf::Color amber = pdf::Color::rgb(0xD97706);

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid and can be kept. C++ guarantees that the initialisation of a local static runs once
// even when several threads call at the same time.
const QList<TemplateEntry> &templateCatalog()
{
    static const QList<TemplateEntry> catalog = [] {
        QList<TemplateEntry> entries;
        // Keeps the order of the raw table, so an index in this list is the same as the row number
        // there, counted from 0.
        for (const RawEntry &raw : rawCatalog)
            entries.append({ QString::fromUtf8(raw.id), QString::fromUtf8(raw.name), QString::fromUtf8(raw.tag),
                QString::fromUtf8(raw.desc), QString::fromUtf8(raw.color), QString::fromUtf8(raw.icon) });
        return entries;
    }();
    return catalog;
}

// Reads six digits as red, green and blue, and eight as the same with alpha in front: "#1E293B" is
// an opaque colour, while "#801E293B" carries alpha 80. Anything else gives the fallback,
// including the three-digit short form, so a caller gets a usable colour for whatever text it
// passes.
pdf::Color parseColor(const QString &text, const pdf::Color &fallback)
{
    if (text.isEmpty())
        return fallback;
    // The # goes first and the spaces after it, so " #1E293B " is reduced to the six digits before
    // the length is checked.
    const QString digits = QString(text).remove(QLatin1Char('#')).trimmed();
    if (digits.size() != 6 && digits.size() != 8)
        return fallback;
    // Catches text of the right length that is not hexadecimal, such as "GGGGGG". Eight hex digits
    // are the most that fit in 32 bits, so a text that passes the length check cannot overflow.
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!ok)
        return fallback;
    return digits.size() == 6 ? pdf::Color::rgb(value) : pdf::Color::argb(value);
}

// Searches the catalogue by id and falls back to amber both for an unknown id and for a colour
// that cannot be parsed.
pdf::Color templateAccent(const QString &templateId)
{
    // Has to come before the search: the catalogue gives this template #111827 for display in the
    // list, while the document itself is drawn in pure black.
    if (templateId == QStringLiteral("slate_monochrome"))
        return pdf::black;
    for (const TemplateEntry &entry : templateCatalog()) {
        if (entry.id == templateId)
            return parseColor(entry.color, amber);
    }
    return amber;
}

// Works in a fixed order, because later steps use earlier results: first the page size, then the
// style numbers, the accent and last the flags. An A5 page overrides the template in nearly all of
// them, giving a compact black layout with the QR code in the header.
ResolvedDesign resolveDesign(
    const QString &templateId, const QString &pageSize, const QString &accentColor, const QString &qrPosition)
{
    ResolvedDesign resolved;
    // Either the page size is A5, in any case, or the template id itself contains a5.
    resolved.isA5 = pageSize.toUpper() == QStringLiteral("A5") || templateId.toLower().contains(QStringLiteral("a5"));
    resolved.layoutTemplateId = resolved.isA5 ? QStringLiteral("a5_compact") : templateId;

    // A5 has one layout, so it needs no style numbers and keeps the defaults of ResolvedDesign.
    if (!resolved.isA5) {
        const QList<TemplateEntry> &catalog = templateCatalog();
        // Searches just the first designCount entries. That count must not exceed the size of the
        // catalogue, as the index is not checked here. An id that is not found leaves designIndex
        // at its default, and the styles below are then derived from that.
        for (int i = 0; i < designCount; ++i) {
            if (catalog[i].id == templateId) {
                resolved.design.designIndex = i;
                break;
            }
        }
        // Reads the position like a number with mixed digits: header style changes with each row,
        // table style every 5 rows and totals style every 25. For tally_heritage at position 33
        // this gives header 33 % 5 = 3, table (33 / 5) % 5 = 6 % 5 = 1 and totals 33 / 25 = 1,
        // which is odd, so 1. Positions 0 to 49 each give a different combination. Inserting a row
        // in the middle of the table shifts the look of the designs after it.
        const int number = resolved.design.designIndex;
        resolved.headerStyle = number % 5;
        resolved.tableStyle = (number / 5) % 5;
        resolved.totalsStyle = (number / 25) % 2 != 0 ? 1 : 0;
    }

    const pdf::Color templateColor = templateAccent(templateId);
    // Two particular colours are treated like no choice at all and leave the template its own
    // colour. With nordic_frost, "#D97706" gives the template's #0284C7, while "#2563EB" is taken
    // as the user's colour. The comparison is on the exact text.
    const bool userKeepsTemplateColor
        = accentColor.isEmpty() || accentColor == QStringLiteral("#005C48") || accentColor == QStringLiteral("#D97706");
    // The template colour is also the fallback for parsing, so an unreadable accent gives the same
    // result as an empty one.
    resolved.accent = userKeepsTemplateColor ? templateColor : parseColor(accentColor, templateColor);
    // Must stay after the accent is chosen, since it replaces the user's colour too. A5 pages and
    // these two templates are drawn in black whatever was picked.
    if (resolved.isA5 || templateId == QStringLiteral("slate_monochrome")
        || templateId == QStringLiteral("compact_purja_slip"))
        resolved.accent = pdf::black;

    // The flags below fall into two groups. Compact and minimal are switched on by A5, on top of
    // the templates that ask for them. Tally, GST and electronics need the larger page, so their
    // templates lose that special treatment on A5.
    const bool a4 = !resolved.isA5;
    resolved.isCompact = templateId == QStringLiteral("compact_dense")
        || templateId == QStringLiteral("compact_purja_slip") || resolved.isA5;
    resolved.isTally = templateId == QStringLiteral("tally_heritage") && a4;
    resolved.isGstPro
        = (templateId == QStringLiteral("gst_tax_pro") || templateId == QStringLiteral("corporate_gst_audit")) && a4;
    resolved.isMinimal = templateId == QStringLiteral("modern_minimalist") || resolved.isA5;
    resolved.isElectronics = templateId == QStringLiteral("electronics_serial") && a4;
    // On A5 the caller's choice of position is ignored; on other pages it is passed through
    // without being checked.
    resolved.effectiveQrPosition = resolved.isA5 ? QStringLiteral("header") : qrPosition;
    return resolved;
}

} // namespace tarvello
