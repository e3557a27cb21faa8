// The suggestion chips' labels and questions.
#include "features/assistant/services/ai_suggestions.h"

#include <QtCore/QStringView>

namespace tarvello {

// Holds the chip labels as one fixed list and derives the question a chip sends from the label
// itself, so there is no second table to keep in step. A label's wording is therefore also the
// wording of its question: changing the words on a chip changes what is asked, while changing only
// its leading emoji does not. The two functions share no state, and the second takes a label from
// outside the list just as well.
const QStringList &aiSuggestionLabels()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls build nothing.
    static const QStringList labels {
        QStringLiteral("💡 2/10 Net 30 discount"),
        QStringLiteral("🚨 40L GST / 1.5Cr limit"),
        QStringLiteral("⚖️ Sec 269ST ₹2L cash rule"),
        QStringLiteral("🔍 HSN & GST slab audit"),
        QStringLiteral("⚙️ Job work ITC-04 aging"),
        QStringLiteral("🛡️ Bad debt aging matrix"),
        QStringLiteral("📜 194Q TDS threshold"),
        QStringLiteral("⚖️ MSMED 3x interest"),
        QStringLiteral("📅 RBI holiday planner"),
        QStringLiteral("🛡️ GSTR-2B ITC guard"),
        QStringLiteral("🔍 B2B GSTIN check"),
        QStringLiteral("📦 Wholesale margin floor"),
        QStringLiteral("🏦 Cheque PDC clearing"),
        QStringLiteral("🏛️ 1.5 Cr Composition"),
        QStringLiteral("🔥 Dead stock flash sale"),
        QStringLiteral("🤝 Supplier 45-day credit"),
        QStringLiteral("🚚 E-Way distance check"),
        QStringLiteral("💵 Galla rokad tally"),
        QStringLiteral("🪔 Festive stock preorder"),
        QStringLiteral("🌟 High margin stars"),
        QStringLiteral("⚡ Zero fee UPI audit"),
        QStringLiteral("🏢 Overhead burn ratio"),
        QStringLiteral("🏛️ 40 Lakh GST limit"),
        QStringLiteral("⏳ Near expiry stock"),
        QStringLiteral("🩺 Munafa leakage check"),
        QStringLiteral("🛡️ Safe credit limit"),
        QStringLiteral("🔍 HSN & GST slab"),
        QStringLiteral("🚛 E-Way Bill check"),
        QStringLiteral("🏦 Bank BRS hisab"),
        QStringLiteral("👑 VIP Loyalty LTV"),
        QStringLiteral("🔮 Cashflow forecast"),
        QStringLiteral("🚨 Overdue recovery"),
        QStringLiteral("🔄 Smart reorder"),
        QStringLiteral("🤝 Vendor negotiation"),
        QStringLiteral("🩺 Business health"),
        QStringLiteral("⚡ Aaj ka sale"),
        QStringLiteral("💰 Kiska udhar baki hai"),
        QStringLiteral("📜 Prakoria Niti"),
        QStringLiteral("💎 High margin maal"),
        QStringLiteral("💤 Inactive grahak"),
        QStringLiteral("🏪 Galla hisab"),
        QStringLiteral("📦 Dead stock"),
        QStringLiteral("🚚 Supplier hisab"),
        QStringLiteral("📈 Sales growth"),
        QStringLiteral("🧾 GST summary"),
        QStringLiteral("💵 Cash vs UPI"),
        QStringLiteral("📢 Reminder bhejo"),
        QStringLiteral("📦 Low stock items"),
        QStringLiteral("📊 Aaj ka munafa"),
        QStringLiteral("🏷️ Category sale"),
        QStringLiteral("💸 Is mahine ka kharcha"),
        QStringLiteral("🩺 व्यापार का हाल"),
        QStringLiteral("📄 Naya bill banao"),
        QStringLiteral("आज की कुल बिक्री"),
    };
    return labels;
}

QString aiSuggestionQuery(const QString &label)
{
    qsizetype start = 0;
    // Walks whole code points, because an emoji beyond the 16-bit range is stored as two QChars,
    // and neither half can be classed on its own.
    for (const char32_t code : QStringView(label).toUcs4()) {
        if (QChar::isLetterOrNumber(code) || QChar::isSpace(code))
            break;
        // `start` counts QChars, the unit mid() takes. In "💡 2/10 Net 30 discount" the bulb adds 2
        // and the blank stops the loop, so mid(2) trims to "2/10 Net 30 discount". A sign followed
        // by a variation selector, as in "⚖️ Sec 269ST ₹2L cash rule", adds 1 for each of the two.
        start += QChar::requiresSurrogates(code) ? 2 : 1;
    }
    return label.mid(start).trimmed();
}

} // namespace tarvello
