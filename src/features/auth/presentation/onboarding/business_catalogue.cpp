// The fixed lists of the business-details pickers.
#include "features/auth/presentation/onboarding/business_catalogue.h"

namespace tarvello {

// Holds the built-in business types and categories and answers lookups on them. Both lists are
// handed out by const reference, so callers share one copy, and their row order is the order
// callers see. The category search ignores case and accepts partial text, while the type check
// wants a whole label in its exact case. Both lookups go through the list functions, so a new row
// is picked up without touching them.
const std::vector<BusinessTypeItem> &businessTypes()
{
    // Built on the first call, with thread-safe initialisation, and kept until the program ends,
    // so returned references stay valid. The strings fill the fields by position, so swapping two
    // in a row still compiles but puts text in the wrong field. The symbols need the source to be
    // read as UTF-8.
    static const std::vector<BusinessTypeItem> types = {
        { QStringLiteral("Retail Shop"), QStringLiteral("Direct sales to walk-in consumers & counters"),
            QStringLiteral("🏪") },
        { QStringLiteral("Wholesale / Distribution"),
            QStringLiteral("Bulk supply to retailers, dealers & commercial clients"), QStringLiteral("📦") },
        { QStringLiteral("Services & Agency"),
            QStringLiteral("Consulting, maintenance, repair & professional services"), QStringLiteral("🛠") },
        { QStringLiteral("Manufacturing & Workshop"), QStringLiteral("Production, fabrication & assembly of goods"),
            QStringLiteral("🦾") },
        { QStringLiteral("Trader & Reseller"), QStringLiteral("Buy and sell goods across regions"),
            QStringLiteral("⇄") },
        { QStringLiteral("Freelancer & Consultant"), QStringLiteral("Individual professionals, gig work & contractors"),
            QStringLiteral("📍") },
        { QStringLiteral("E-Commerce & Online Store"), QStringLiteral("Online orders, shipping & digital storefronts"),
            QStringLiteral("🛍") },
    };
    return types;
}

const std::vector<BusinessCategoryItem> &businessCategories()
{
    // The last string of each row holds extra search words. "laptop", for example, appears in
    // neither the label nor the description of Electronics & Mobile and is found through these
    // words alone.
    static const std::vector<BusinessCategoryItem> categories = {
        { QStringLiteral("Grocery & FMCG"), QStringLiteral("Supermarket, Kirana, Spices, Dairy & Daily Provisions"),
            QStringLiteral("🧺"),
            QStringLiteral("kirana provision food drinks fmcg milk oil rice wheat grains supermarket") },
        { QStringLiteral("Clothing & Fashion"), QStringLiteral("Apparel, Garments, Footwear, Tailoring & Textiles"),
            QStringLiteral("👗"),
            QStringLiteral("clothes garments shoes shirts sarees denim fabrics boutique tailoring fashion") },
        { QStringLiteral("Electronics & Mobile"), QStringLiteral("Smartphones, Computers, Gadgets, Cables & Repairs"),
            QStringLiteral("📱"),
            QStringLiteral("phones laptop pc accessories chargers tablets repair gadgets tv electronics") },
        { QStringLiteral("Pharmacy & Healthcare"),
            QStringLiteral("Medical Store, Chemist, Diagnostics & Clinic Supplies"), QStringLiteral("💊"),
            QStringLiteral("medicine pharma clinic doctor drugs healthcare chemist bandage") },
        { QStringLiteral("Cafe & Restaurant"), QStringLiteral("Food Court, Dining, Fast Food, Bakery & Cloud Kitchen"),
            QStringLiteral("☕"), QStringLiteral("food cafe hotel bakery coffee tea burger dining bar kitchen snack") },
        { QStringLiteral("Hardware, Tools & Sanitary"),
            QStringLiteral("Pipes, Sanitaryware, Paints, Electricals & Construction Tools"), QStringLiteral("🔧"),
            QStringLiteral("hardware tools pipes sanitary paint cement wire tiles plumbing electricals") },
        { QStringLiteral("IT, Software & Digital Agency"),
            QStringLiteral("Software Development, Web Design, SEO & Marketing"), QStringLiteral("💻"),
            QStringLiteral("tech software it coding digital design website hosting consulting app agency") },
        { QStringLiteral("Automobiles & Spare Parts"),
            QStringLiteral("Bike/Car Spares, Service Centers, Tyres & Lubricants"), QStringLiteral("🚗"),
            QStringLiteral("vehicle bike car auto parts tyre oil garage repair motor workshop") },
        { QStringLiteral("Stationery, Books & Printing"),
            QStringLiteral("Office Supplies, School Books, Xerox, Printing & Gifts"), QStringLiteral("📚"),
            QStringLiteral("paper books xerox pens stationery printing notebook school office gifts") },
        { QStringLiteral("Jewellery & Watches"),
            QStringLiteral("Gold, Silver, Artificial Jewellery, Diamonds & Watches"), QStringLiteral("💍"),
            QStringLiteral("gold silver jewellery ornaments ring necklace luxury watch") },
        { QStringLiteral("Beauty, Salon & Cosmetics"),
            QStringLiteral("Parlour, Cosmetics, Perfumes, Salon & Personal Care"), QStringLiteral("💄"),
            QStringLiteral("makeup salon parlour cosmetics perfume hair grooming spa beauty") },
        { QStringLiteral("Furniture & Interior Decor"),
            QStringLiteral("Home/Office Furniture, Furnishing, Lighting & Decor"), QStringLiteral("🛋"),
            QStringLiteral("wood sofa bed table chair interior curtain lighting home decor furniture") },
        { QStringLiteral("Agriculture & Agro-Chemicals"),
            QStringLiteral("Fertilizers, Seeds, Pesticides & Farm Equipments"), QStringLiteral("🌾"),
            QStringLiteral("kisan farm seeds fertilizer agro chemicals tractor plants pesticide farming") },
        { QStringLiteral("Logistics, Courier & Transport"),
            QStringLiteral("Parcel, Freight, Moving, Warehousing & Fleet Services"), QStringLiteral("🚚"),
            QStringLiteral("shipping courier cargo transport freight fleet delivery warehouse logistics") },
        { QStringLiteral("Education, Books & Coaching"),
            QStringLiteral("Coaching Classes, Training Institutes, Academy & Tutors"), QStringLiteral("🎓"),
            QStringLiteral("coaching tuition classes school college training academy institute education") },
        { QStringLiteral("Event Management & Media"),
            QStringLiteral("Photography, Tent & Decoration, Catering & Audio/Visual"), QStringLiteral("🎉"),
            QStringLiteral("wedding events tent catering photo video dj lights stage party") },
    };
    return categories;
}

// Returns copies in list order, without ranking, so the caller may change or keep the result
// without affecting the shared list.
std::vector<BusinessCategoryItem> matchingCategories(const QString &search)
{
    // Only the ends are trimmed; spaces inside the search stay and must match exactly.
    const QString needle = search.toLower().trimmed();
    // A blank or all-space search means no filter and gives the whole list, copied by the by-value
    // return.
    if (needle.isEmpty())
        return businessCategories();
    std::vector<BusinessCategoryItem> found;
    for (const BusinessCategoryItem &item : businessCategories()) {
        // The needle is matched as one piece anywhere in a field, even inside a word. "car" finds
        // Automobiles & Spare Parts, but also Pharmacy & Healthcare, Beauty through "Care" and
        // Logistics through "cargo". "shoes shirts" finds Clothing & Fashion, while "shoes denim"
        // finds nothing because those words are not adjacent. Joining the tests with "or" adds an
        // item once, however many fields match.
        if (item.label.toLower().contains(needle) || item.searchText.toLower().contains(needle)
            || item.description.toLower().contains(needle))
            found.push_back(item);
    }
    // Empty when nothing matched, unlike the full list a blank search gives.
    return found;
}

// Tells a label from the list apart from other text. Renaming a label above makes text holding the
// old one count as unlisted.
bool isListedBusinessType(const QString &text)
{
    // Case is kept here, unlike in the category search: " Retail Shop " is accepted, "retail shop"
    // is not.
    const QString label = text.trimmed();
    for (const BusinessTypeItem &item : businessTypes()) {
        // Compares the whole label, so "Retail" alone does not match "Retail Shop".
        if (item.label == label)
            return true;
    }
    // Blank text also ends here, since no label is empty.
    return false;
}

} // namespace tarvello
