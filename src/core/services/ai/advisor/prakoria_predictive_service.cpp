// The rule-based advisor over the books.
#include "core/services/ai/advisor/prakoria_predictive_service.h"

#include "core/database/books_support.h"
#include "core/database/database_helper.h"
#include "core/database/reports_book.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/advisor/gst_anomaly_scan.h"
#include "core/utils/date_text.h"

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello {
namespace {

// One row of the festival table: a calendar day plus the words that tie products to it. Month and
// day carry no year; getFestivalDemandPredictions adds it.
struct Festival
{
    const char *name;
    int month;
    int day;
    // Lower-case ASCII, as lowerContainsAny requires. Rows with fewer than ten words leave null
    // pointers at the end, so a reader must test for null before using an entry.
    std::array<const char *, 10> keywords;
};

// Fixed calendar days, the same every year.
const std::array<Festival, 7> kFestivals = { {
    { "Diwali & Dhanteras", 11, 1,
        { "gift", "sweet", "mithai", "lamp", "light", "oil", "dry fruit", "silver", "electronics", "hamper" } },
    { "Durga Puja & Dussehra", 10, 12, { "puja", "cloth", "saree", "apparel", "incense", "ghee", "dairy", "prasad" } },
    { "Chhath Puja", 11, 7, { "fruit", "banana", "coconut", "jaggery", "wheat", "basket", "sup" } },
    { "Christmas & New Year", 12, 25, { "cake", "chocolates", "gift", "beverage", "snack", "party" } },
    { "Makar Sankranti & Pongal", 1, 14, { "til", "jaggery", "rice", "kite", "sweet" } },
    { "Holi Festival", 3, 25, { "color", "gulal", "pichkari", "sweet", "gujiya", "thandai" } },
    { "Eid ul-Fitr", 4, 10, { "sevaiyan", "dry fruit", "dates", "attar", "perfume", "kurta" } },
} };

// 86,400,000 milliseconds. Integer division by it drops the started day, so the result is in whole
// days.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// Reads a database value as a finite number. Null, non-numeric text, infinity and NaN become 0,
// which matters because the stock read this way is later clamped and cast to an integer, and that
// cast is undefined for NaN.
double advisorReal(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0.0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// Fixed notation without exponent or digit grouping: 1234.5 gives "1234.50".
QString twoDecimals(double amount)
{
    return QString::number(amount, 'f', 2);
}

// The first match of `pattern` (ignoring case) in `text`, if any.
QRegularExpressionMatch firstMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    return expression.match(text);
}

// Whether `utf8` lowered (as QString::toLower lowers it) contains one of `keywords` (lower
// case ASCII). ASCII text is lowered into `scratch`, without a string of its own; other
// text goes the QString way.
bool lowerContainsAny(QByteArrayView utf8, const std::vector<std::string> &keywords, std::string &scratch)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // for ASCII. Empty text counts as ASCII and matches no non-empty keyword.
    const bool ascii
        = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        const QString lower = QString::fromUtf8(utf8).toLower();
        return std::any_of(keywords.begin(), keywords.end(), [&](const std::string &keyword) {
            return lower.contains(QLatin1StringView(keyword.data(), qsizetype(keyword.size())));
        });
    }
    scratch.assign(utf8.data() ? utf8.data() : "", size_t(utf8.size()));
    for (char &c : scratch)
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return std::any_of(keywords.begin(), keywords.end(),
        [&](const std::string &keyword) { return scratch.find(keyword) != std::string::npos; });
}

// Cuts the first occurrence by text, not by match position, because earlier cuts have shifted the
// positions in the working copy. If an earlier cut already took part of the text, nothing is found
// and nothing changes.
void removeOnce(QString &working, const QString &found)
{
    const qsizetype at = working.indexOf(found);
    if (at >= 0)
        working.remove(at, found.size());
}

} // namespace

// Passes an empty Source on, so the defaults are set in one place.
PrakoriaPredictiveService::PrakoriaPredictiveService()
    : PrakoriaPredictiveService(Source {})
{ }

// Fills in whichever callbacks the caller left empty; a test or another host can replace one and
// keep the default for the other.
PrakoriaPredictiveService::PrakoriaPredictiveService(Source source)
    : _source(std::move(source))
{
    // The lambda asks the helper at call time, so the database is looked up anew for each request
    // and not fixed at construction. The owner id below works the same way.
    if (!_source.database)
        _source.database = [] { return DatabaseHelper::instance().database(); };
    if (!_source.ownerId)
        _source.ownerId = [] { return DatabaseHelper::_currentUserId(); };
}

// Pairs the first star with the first underperformer, the second with the second, and so on, in
// the matrix's order. The result is empty when either group is empty.
std::vector<JsonMap> PrakoriaPredictiveService::generateDeadStockCombos()
{
    const auto db = _source.database();
    books::BooksContext context = books::helperContext(*db);
    context.currentUserId = _source.ownerId;
    // The matrix's plain figures: only the first five stars and underperformers (by revenue)
    // are paired, so no JSON or name is built for the thousands of others.
    const books::ItemMatrix matrix
        = books::ReportsBook(context).itemMatrix(std::nullopt, std::nullopt, /*withTexts=*/false);
    // Pointers into the const matrix, so the matrix must outlive both lists and the pairing loop.
    std::vector<const books::ItemFigures *> stars;
    std::vector<const books::ItemFigures *> traps;
    constexpr std::size_t kPairs = 5;
    // Goes on while either list is short, so one full list does not end the search for the other;
    // the size tests inside keep the full one at five. quadrants[i] classifies items[i].
    for (std::size_t i = 0; i < matrix.items.size() && (stars.size() < kPairs || traps.size() < kPairs); ++i) {
        if (matrix.quadrants[i] == books::ItemQuadrant::star && stars.size() < kPairs)
            stars.push_back(&matrix.items[i]);
        else if (matrix.quadrants[i] == books::ItemQuadrant::underperformer && traps.size() < kPairs)
            traps.push_back(&matrix.items[i]);
    }
    std::vector<JsonMap> combos;
    // The shorter list decides: five stars and two underperformers give two combos.
    const std::size_t pairs = std::min(stars.size(), traps.size());
    // The matrix was built without texts, so names are read by rowid for the chosen items, at most
    // ten queries.
    const auto nameOf = [&db](const books::ItemFigures &item) {
        return db->scalar(QStringLiteral("SELECT name FROM products WHERE rowid = ?"), { item.rowid }).toString();
    };
    for (std::size_t i = 0; i < pairs; ++i) {
        const books::ItemFigures &anchor = *stars[i];
        const books::ItemFigures &slow = *traps[i];
        const QString anchorName = nameOf(anchor);
        const QString slowName = nameOf(slow);
        const double original = anchor.sellingPrice + slow.sellingPrice;
        // The discount falls on the slow item alone. With an anchor at 100 and a slow item at 50,
        // the original price is 150, the promo price 135 and the savings 15. The factor must agree
        // with the 30% quoted in the rationale.
        const double promo = anchor.sellingPrice + 0.7 * slow.sellingPrice;
        JsonMap combo = JsonMap::object();
        combo["title"] = toJson(QString(anchorName + QStringLiteral(" + ") + slowName + QStringLiteral(" Saver Pack")));
        combo["anchorProduct"] = toJson(anchorName);
        combo["deadStockProduct"] = toJson(slowName);
        combo["deadStockUnitsAvailable"] = slow.currentStock;
        combo["originalPrice"] = original;
        combo["promoPrice"] = promo;
        combo["savings"] = original - promo;
        combo["rationale"] = toJson(QString(QStringLiteral("Pair high-velocity anchor (") + anchorName
            + QStringLiteral(") with slow-moving stock (") + slowName
            + QStringLiteral(") at a 30% bundle incentive to liquidate capital.")));
        combos.push_back(std::move(combo));
    }
    return combos;
}

// The namespace qualifier is needed: a bare call would find this member itself, not the free
// function that does the scan.
JsonMap PrakoriaPredictiveService::scanGstAnomalies(std::size_t listed)
{
    return tarvello::scanGstAnomalies(*_source.database(), _source.ownerId(), listed);
}

// Weights the remaining amounts by how long they are overdue to estimate what comes in within 7,
// 15 and 30 days. The three figures are cumulative, not separate slices, so they must not be added
// together.
JsonMap PrakoriaPredictiveService::getCashflowPredictions()
{
    const auto db = _source.database();
    books::BooksContext context = books::helperContext(*db);
    context.currentUserId = _source.ownerId;
    const JsonMap ageing = books::ReportsBook(context).getAgingReport();
    double in7 = 0.0;
    double in15 = 0.0;
    double in30 = 0.0;
    double critical = 0.0;
    qint64 count = 0;
    // All four buckets go through the same weighting; the day count of the row decides, not its
    // bucket. A bucket missing from the report is skipped.
    for (const char *bucket : { "bucket0To30", "bucket31To60", "bucket61To90", "bucket90Plus" }) {
        const JsonMap *rows = readArray(ageing, bucket);
        if (!rows)
            continue;
        for (const JsonMap &row : *rows) {
            ++count;
            const double amount = readDouble(row, "remaining_amount");
            const qint64 age = readInt(row, "days_overdue");
            // Example: 1,000 that is 10 days overdue skips this branch and adds 400, 750 and 900
            // to the three windows. Negative ages would land here too.
            if (age <= 7) {
                in7 += 0.9 * amount;
                in15 += 0.95 * amount;
                in30 += amount;
            } else if (age <= 15) {
                in7 += 0.4 * amount;
                in15 += 0.75 * amount;
                in30 += 0.9 * amount;
            } else if (age <= 30) {
                // At 16 to 30 days overdue nothing is expected within a week, so in7 stays
                // untouched.
                in15 += 0.5 * amount;
                in30 += 0.75 * amount;
            } else {
                // Beyond 30 days the amount enters no inflow window and is reported as critical
                // instead.
                critical += amount;
            }
        }
    }
    const double grandTotal = readDouble(ageing, "grandTotalDue");
    // Avoids dividing by zero when nothing is due.
    const double divisor = grandTotal > 0.0 ? grandTotal : 1.0;
    JsonMap result = JsonMap::object();
    result["next7DaysInflow"] = in7;
    result["next15DaysInflow"] = in15;
    result["next30DaysInflow"] = in30;
    result["criticalOverdue"] = critical;
    result["totalPendingDues"] = grandTotal;
    // The share of all dues expected within 30 days, in percent. An expected 900 against a total
    // of 2,000 gives 45; the clamp keeps the figure within 0 to 100.
    result["predictedCollectionRate"] = in30 > 0.0 ? std::clamp(in30 / divisor * 100.0, 0.0, 100.0) : 0.0;
    result["pendingCustomerCount"] = count;
    return result;
}

// Picks the upcoming festivals, matches the catalogue against their keywords in a single query,
// then returns one map per festival, soonest first. A festival without matching products is still
// returned, with an empty item list.
std::vector<JsonMap> PrakoriaPredictiveService::getFestivalDemandPredictions()
{
    // Read once, so all targets and day counts refer to the same moment.
    const QDateTime now = platform::clock().now();
    // The festivals of the next 60 days, in the table's order, each with the items it matches.
    struct Coming
    {
        const Festival *festival;
        QDateTime target;
        qint64 days;
        std::vector<std::string> keywords;
        JsonMap items = JsonMap::array();
        qint64 critical = 0;
    };
    std::vector<Coming> coming;
    for (const Festival &festival : kFestivals) {
        QDateTime target(QDate(now.date().year(), festival.month, festival.day), QTime(0, 0));
        // Its own day after midnight already counts as past: next year's comes next.
        if (target < now)
            target = QDateTime(QDate(now.date().year() + 1, festival.month, festival.day), QTime(0, 0));
        // Partial days are dropped: from 20 December 18:00 to 25 December 00:00 is 4 days and 6
        // hours, so 4. For the same reason a festival 60 days and some hours away still passes the
        // limit below.
        const qint64 days = now.msecsTo(target) / kDayMs;
        if (days < 0 || days > 60)
            continue;
        // The festival pointer refers to the constant table, so it stays valid; items and critical
        // take their default initializers.
        Coming next { &festival, target, days, {} };
        for (const char *word : festival.keywords) {
            if (word)
                next.keywords.emplace_back(word);
        }
        coming.push_back(std::move(next));
    }
    // With no festival near, the database is not touched.
    if (coming.empty())
        return {};

    // One pass over the catalogue, in its order: items with an expiry date first, by that
    // date, then by name. Only the matched items are kept, so no list of the whole
    // catalogue is built.
    {
        const auto db = _source.database();
        // Held from prepare to the last step. The statement is declared after the lock, so it is
        // destroyed before the lock is released, and the database handle outlives both.
        QMutexLocker hold(&db->lock());
        sqlite::Statement rows = db->prepare(QStringLiteral("SELECT id, name, category, current_stock FROM products "
                                                            "WHERE ")
            + books::ownerFilter()
            + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL) ORDER BY "
                             "CASE WHEN expiry_date IS NOT NULL AND TRIM(expiry_date) != '' THEN 0 ELSE 1 END, "
                             "expiry_date ASC, name ASC"));
        rows.bindAll({ _source.ownerId() });
        std::string scratch;
        while (rows.step()) {
            // Non-owning views, so they are used up within this step; the entries below copy their
            // text into strings.
            const QByteArrayView name = rows.utf8(1);
            // A missing category reads as empty text.
            const QByteArrayView category = rows.utf8(2);
            const double stock = advisorReal(rows.column(3));
            // One product can belong to several festivals. On 30 October "Gift box" matches both
            // the 1 November and the 25 December rows and is listed under each.
            for (Coming &festival : coming) {
                if (!lowerContainsAny(name, festival.keywords, scratch)
                    && !lowerContainsAny(category, festival.keywords, scratch))
                    continue;
                const bool low = stock <= 10.0;
                festival.critical += low ? 1 : 0;
                // Tops the stock up to 30 when it is under 20: a stock of 5 gives 25, 19.5 gives
                // 10 after truncation, and 20 gives 0. A deeply negative stock is capped at an
                // order of 200. The low-stock limit of 10 is separate, so 15 is not low yet still
                // gets a reorder of 15.
                const qint64 reorder
                    = stock >= 20.0 ? 0 : static_cast<qint64>(std::trunc(std::clamp(30.0 - stock, 10.0, 200.0)));
                JsonMap entry = JsonMap::object();
                entry["id"] = toJson(rows.text(0));
                entry["name"] = toJson(QString::fromUtf8(name));
                entry["stock"] = stock;
                // Only a null category becomes "General"; an empty one stays empty.
                entry["category"]
                    = toJson(rows.columnType(2) == sqlite::Statement::ColumnType::Null ? QStringLiteral("General")
                                                                                       : QString::fromUtf8(category));
                entry["isLowStock"] = low;
                entry["recommendedReorder"] = reorder;
                festival.items.push_back(std::move(entry));
            }
        }
    }

    std::vector<JsonMap> festivals;
    for (Coming &next : coming) {
        JsonMap entry = JsonMap::object();
        entry["festivalName"] = next.festival->name;
        entry["daysUntil"] = next.days;
        entry["targetDate"] = toJson(isoDateTimeText(next.target));
        // Must be read before the items are moved out two lines below.
        entry["matchedProductCount"] = next.items.size();
        entry["criticalStockCount"] = next.critical;
        entry["items"] = std::move(next.items);
        // 15 days still counts as urgent; 16 gets the preparation advice.
        entry["actionAdvice"] = next.days > 15
            ? "Prepare catalog: Expected 35-50% demand jump based on seasonal trends."
            : "Urgent: Festive surge starts within 2 weeks. Stock up high-velocity festive lines now.";
        festivals.push_back(std::move(entry));
    }
    // Soonest first; festivals on the same day keep the table's order.
    std::vector<std::size_t> order(festivals.size());
    // Indices are sorted instead of the maps because the day counts live in coming, which runs
    // parallel to festivals.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return coming[a].days < coming[b].days; });
    std::vector<JsonMap> sorted;
    sorted.reserve(order.size());
    // Each index occurs once in order, so no map is moved from twice.
    for (const std::size_t index : order)
        sorted.push_back(std::move(festivals[index]));
    return sorted;
}

// Every pattern searches the untouched input, while its match is cut from a working copy; what
// remains becomes the name. "Sugar 12 pcs buy 40 mrp 50 gst 5%" gives the name "Sugar", stock 12,
// unit "pcs", purchase price 40, MRP 50, tax 5 and, by the fallback, selling price 50.
JsonMap PrakoriaPredictiveService::parseQuickItemInput(const QString &text)
{
    const QString input = text.trimmed();
    JsonMap result = JsonMap::object();
    // Blank input gets a map with these three keys alone, so callers cannot count on mrp, unit or
    // the others being there.
    if (input.isEmpty()) {
        result["name"] = "New Product";
        result["purchasePrice"] = 0.0;
        result["sellingPrice"] = 0.0;
        return result;
    }
    QString working = input;
    const auto numberOf
        = [](const QRegularExpressionMatch &match, int group) { return match.captured(group).toDouble(); };

    // Stays JSON null unless a code is found. The digits are kept as text, so leading zeros
    // survive; a run of nine or more digits does not match at all.
    JsonMap hsnCode = nullptr;
    if (const auto match = firstMatch(QStringLiteral(R"(\bhsn[:\s]*([0-9]{4,8})\b)"), input); match.hasMatch()) {
        hsnCode = toJson(match.captured(1));
        removeOnce(working, match.captured(0));
    }
    double taxRate = 0.0;
    // The labelled form, "gst 18", wins. Otherwise the first number followed by a percent sign is
    // taken, with or without the word after it, as in "18% gst". The label is group 1 here, so the
    // rate is group 2.
    if (const auto match = firstMatch(QStringLiteral(R"(\b(tax|gst)[:\s]*([0-9]+(?:\.[0-9]+)?)%?)"), input);
        match.hasMatch()) {
        taxRate = numberOf(match, 2);
        removeOnce(working, match.captured(0));
    } else if (const auto percent = firstMatch(QStringLiteral(R"(\b([0-9]+(?:\.[0-9]+)?)\s*%\s*(?:gst|tax)?)"), input);
               percent.hasMatch()) {
        taxRate = numberOf(percent, 1);
        removeOnce(working, percent.captured(0));
    }
    // Gives 0 for a price that is absent, which the fallbacks below treat as missing. The pattern
    // must hold the number in group 1, hence the non-capturing groups around the labels.
    const auto priceOf = [&](const QString &pattern) {
        const auto match = firstMatch(pattern, input);
        if (!match.hasMatch())
            return 0.0;
        removeOnce(working, match.captured(0));
        return numberOf(match, 1);
    };
    double purchasePrice = priceOf(QStringLiteral(R"(\b(?:buy|cost|purchase|cp|pur)[:\s]*([0-9]+(?:\.[0-9]+)?)\b)"));
    double sellingPrice = priceOf(QStringLiteral(R"(\b(?:sell|sp|sale|rate)[:\s]*([0-9]+(?:\.[0-9]+)?)\b)"));
    double mrp = priceOf(QStringLiteral(R"(\bmrp[:\s]*([0-9]+(?:\.[0-9]+)?)\b)"));
    double stock = 0.0;
    QString unit = QStringLiteral("pcs");
    if (const auto match = firstMatch(QStringLiteral(R"(\b(?:qty|stock)[:\s]*([0-9]+(?:\.[0-9]+)?)\b)"), input);
        match.hasMatch()) {
        stock = numberOf(match, 1);
        removeOnce(working, match.captured(0));
    } else if (const auto counted = firstMatch(
                   QStringLiteral(R"(\b([0-9]+(?:\.[0-9]+)?)\s*(pcs|pieces|strips|boxes|kg|gm|packet|packets|ltr)\b)"),
                   input);
               counted.hasMatch()) {
        stock = numberOf(counted, 1);
        // Matching ignores case, so "3 KG" is stored as "kg".
        unit = counted.captured(2).toLower();
        removeOnce(working, counted.captured(0));
    }
    JsonMap batchNumber = nullptr;
    if (const auto match = firstMatch(QStringLiteral(R"(\bbatch[:\s]*([a-zA-Z0-9_-]+)\b)"), input); match.hasMatch()) {
        batchNumber = toJson(match.captured(1));
        removeOnce(working, match.captured(0));
    }

    // The hyphen stands last in the brackets, so it is literal and not a range. Separators inside
    // a name go too: "Tea-Bag" becomes "Tea Bag". simplified() then closes the gaps left by the
    // cuts.
    static const QRegularExpression separators(QStringLiteral("[@,;:-]+"));
    QString name = working.replace(separators, QStringLiteral(" ")).simplified();
    // Nothing but fields was typed, so the name gets the millisecond part of the current time, 0
    // to 999.
    if (name.isEmpty())
        name = QStringLiteral("Product ") + QString::number(platform::clock().now().time().msec());

    // The order of these three steps matters, as each builds on the one before. With only "buy
    // 40", the selling price becomes 50 and then the MRP 50; with "buy 40 mrp 60", the selling
    // price is 60 and the markup is not used. A typed 0 counts as missing.
    if (sellingPrice == 0.0 && mrp > 0.0)
        sellingPrice = mrp;
    if (sellingPrice == 0.0 && purchasePrice > 0.0)
        sellingPrice = 1.25 * purchasePrice;
    if (mrp == 0.0 && sellingPrice > 0.0)
        mrp = sellingPrice;

    result["name"] = toJson(name);
    result["purchasePrice"] = purchasePrice;
    result["sellingPrice"] = sellingPrice;
    result["mrp"] = mrp;
    result["taxRate"] = taxRate;
    result["currentStock"] = stock;
    result["unit"] = toJson(unit);
    result["hsnCode"] = std::move(hsnCode);
    result["batchNumber"] = std::move(batchNumber);
    return result;
}

// Infinity and NaN show as ₹0.00, so a message never contains "inf" or "nan".
QString PrakoriaPredictiveService::_currency(double amount)
{
    return QStringLiteral("₹") + twoDecimals(std::isfinite(amount) ? amount : 0.0);
}

// Builds the message text only; nothing is sent or stored here. The name and invoice number go in
// as given, and the amount passes through _currency.
QString PrakoriaPredictiveService::generatePoliteWhatsAppReminder(
    const QString &customerName, const QString &invoiceNumber, double amount)
{
    const QString text = QStringLiteral("Namaste ") + customerName
        + QStringLiteral(" ji 🙏,\n\nHope you are doing well!\n\n")
        + QStringLiteral("This is a gentle, courteous note regarding Invoice #") + invoiceNumber
        + QStringLiteral(" for ") + _currency(amount)
        + QStringLiteral(", which is currently due for payment (14 days).\n\n"
                         "We value your continued relationship with us. Kindly clear this at your earliest "
                         "convenience.\n\nIf you have already paid, please ignore this message.\n"
                         "Thank you for your support! 🤝");
    return text.trimmed();
}

} // namespace tarvello
