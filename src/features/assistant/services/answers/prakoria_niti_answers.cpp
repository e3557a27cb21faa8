// The four sets of strategy tips: dues recovery, sales growth, cost control and the general
// set on cash, customers, stock and margin.
#include "features/assistant/services/answers/conversational_answers.h"

namespace tarvello::detail {
namespace {

// Answers a request for business tips with one of four fixed cards. The question is matched
// against word lists in a set order, the first list that matches picks the card, and the general
// card is the default. Cards, rows, buttons and word lists are all constants, so no figure from
// the shop's books enters an answer. Texts with three wordings give English first, then Hindi,
// then a mixed form mostly in Latin letters.
constexpr AiColor kTipsDarkAmber = 0xFFD97706;
constexpr AiColor kTipsDarkGreen = 0xFF059669;
constexpr AiColor kTipsGreen = 0xFF10B981;
constexpr AiColor kTipsRed = 0xFFEF4444;

// ---- tipsGeneral
constexpr AiText kTipsGeneralTitle { "Prakoria Niti 📜 (Business Strategy)", "प्राकोरिया नीति 📜 (व्यापार सूत्र)",
    "प्राकोरिया नीति 📜 (Duruda Sutras)" };
constexpr AiText kTipsGeneralHeadline { "\"Treasury is the Root of Power\" — Cash is King",
    "\"कोश मूलो दण्ड:\" — रोकड़ ही व्यापार का प्राण है", "\"कोश मूलो दण्ड:\" — Rokad hi Duruda ka Pran Hai" };
// The 4 is plain text in all three wordings and has to agree with the number of rows in
// kTipsGeneralRows.
constexpr AiText kTipsGeneralDescription { "4 timeless Arthashastra principles to scale your business profitably:",
    "अर्थशास्त्र के 4 सूत्र जो आपके व्यापार को मजबूत और मुनाफाबख्श बनाएंगे:",
    "Arthashastra ke 4 sutra jo aapke vyapar ko mazboot aur munafabakhsh banayenge:" };
// The numbers 1 to 4 are part of the labels, so moving a row means renumbering it in each
// language. The short value at the end of each row is the same English in all three wordings,
// unlike in the other sets, where the second is Hindi. The 15-20% margin in the last row appears
// only in the third wording and is advice, not a computed figure.
constexpr AiRowText kTipsGeneralRows[] = {
    { { "1. Cash Flow First", "1. रोकड़ और कैश फ्लो", "1. Rokad & Cash Flow" },
        { "Minimize credit and reridar your drawer daily. Trapped cash stalls business.",
            "उधार कम रखें और रोज शाम को गल्ला टैली करें। रुकी हुई रोकड़ व्यापार को रोक देती है।",
            "Udhar kam rakhein aur roz sham ko galla tally karein. Ruki hui rokad vyapar ko rok deti hai." },
        { "Cash First", "Cash First", "Cash First" } },
    { { "2. 80/20 Customer Rule", "2. 80/20 ग्राहक नीति", "2. 80/20 Grahak Niti" },
        { "20% loyal customers drive 80% of revenue. Give VIPs dedicated care.",
            "20% वफादार ग्राहक 80% बिक्री लाते हैं। वीआईपी ग्राहकों को विशेष सम्मान दें।",
            "20% vafadar grahak 80% bikri laate hain. VIP grahakon ko vishesh samman aur offer dein." },
        { "VIP Retention", "VIP Retention", "VIP Retention" } },
    { { "3. Stock Parikrama (Velocity)", "3. स्टॉक परिक्रमा (गति)", "3. Stock Parikrama (Velocity)" },
        { "Stagnant inventory is toxic. Liquidate items unsold after 30 days.",
            "रुका हुआ माल व्यापार का जहर है। जो माल 30 दिन से न बिके, उसे ऑफर में निकालें।",
            "Ruka hua maal vyapar ka zehar hai. Jo maal 30 din se na bike, usey offer me nikaalein." },
        { "Fast Turnover", "Fast Turnover", "Fast Turnover" } },
    { { "4. Profit Over Volume", "4. मात्रा से अधिक मुनाफा", "4. Munafa over Volume" },
        { "High sales without profit is vain. Maintain healthy gross margins.",
            "केवल बिक्री बढ़ाना काफी नहीं। हर बिल पर अच्छा मार्जिन सुनिश्चित करें।",
            "Kewal bikri badhana kafi nahi. Har bill par 15-20% margin sunishchit karein." },
        { "Protect Margin", "Protect Margin", "Protect Margin" } },
};
constexpr AiText kTipsGeneralButton1 { "Business Health", "व्यापार स्थिति", "Business Health" };
// Leads to the contacts page, as the button of the dues card does, but with a shorter label.
constexpr AiText kTipsGeneralButton2 { "Pending Dues", "बाकी उधार", "Pending Udhar" };

// ---- tipsCost
constexpr AiText kTipsCostTitle { "Prakoria Cost Optimization Niti 📉", "प्राकोरिया खर्च नियंत्रण नीति 📉",
    "प्राकोरिया खर्च नियंत्रण नीति 📉" };
constexpr AiText kTipsCostHeadline { "A Penny Saved is a Penny Earned", "बचाया गया हर रुपया शुद्ध मुनाफे में जुड़ता है",
    "Bachaya Gaya Har Rupya Shuddh Munafa Hai" };
// Here too the 4 is typed into the text and must follow the length of kTipsCostRows.
constexpr AiText kTipsCostDescription { "4 strategic principles to eliminate waste and boost net profits:",
    "अनावश्यक खर्चे रोकने और शुद्ध मुनाफा बढ़ाने के 4 सूत्र:", "Faltu kharche rokne aur net profit badhane ke 4 vyapar sutra:" };
// Each row is a label, a detail and a short value, in that order, each with its three wordings.
// Swapping two of the inner groups still compiles, as they have the same form, but puts the text
// in the wrong place on the card.
constexpr AiRowText kTipsCostRows[] = {
    { { "1. Supplier Benchmarking", "1. सप्लायर दर मिलान", "1. Supplier Rate Compare" },
        { "Compare procurement rates across 2-3 vendors every quarter to secure wholesale discounts.",
            "हर 3 महीने में 2-3 सप्लायर्स के भाव की तुलना करें ताकि थोक खरीद पर सही दाम मिले।",
            "Har 3 mahine me 2-3 suppliers ke rate compare karein taaki saste daam par maal mile." },
        { "Best Sourcing", "सस्ती खरीद", "Smart Sourcing" } },
    { { "2. Zero Shrinkage Policy", "2. शून्य बर्बादी नीति", "2. Zero Barbadi Policy" },
        { "Track damaged or expired stock weekly to eliminate inventory leakage.",
            "खराब या एक्सपायर होने वाले सामान की हर हफ्ते जांच करें ताकि नुकसान शून्य हो।",
            "Damage ya expire hone wale maal ko weekly check karein taaki nuksan na ho." },
        { "Loss Prevention", "नुकसान रोकें", "Loss Prevention" } },
    { { "3. Daily Drawer Reconciliation", "3. दैनिक गल्ला मिलान", "3. Roz Galla Tally" },
        { "Match cash collected with recorded sales every evening to prevent petty leakages.",
            "रोज शाम को गल्ले के नकद की बिक्री बिलों से जांच करें ताकि कोई रोकड़ न छूटे।",
            "Roz sham ko galle ke cash ka bill se milan karein taaki koi rokad leak na ho." },
        { "Cash Tally", "गल्ला टैली", "Cash Tally" } },
    { { "4. Discard Unproductive Costs", "4. गैर-जरूरी खर्चों की छंटनी", "4. Faltu Kharche Band" },
        { "Review recurring monthly subscriptions, freight, and utility costs regularly.",
            "अनावश्यक मासिक खर्चों, अतिरिक्त किराए और अन्य लागतों की नियमित समीक्षा करें।",
            "Unnecessary monthly subscriptions aur extra overheads par lagam lagayein." },
        { "Cut Overhead", "लागत कटौती", "Cut Overhead" } },
};
constexpr AiText kTipsCostButton1 { "View Expenses", "खर्च देखें", "Kharche Dekhein" };

// ---- tipsSales
constexpr AiText kTipsSalesTitle { "Prakoria Sales Growth Strategy 📈", "प्राकोरिया बिक्री वृद्धि नीति 📈",
    "प्राकोरिया बिक्री वृद्धि नीति 📈" };
constexpr AiText kTipsSalesHeadline { "Customer Delight Drives Exponential Growth",
    "संतुष्ट ग्राहक ही व्यापार की सच्ची पूंजी है", "Santusht Grahak hi Duruda ki Asli Poonji Hai" };
// Counts the rows of kTipsSalesRows in words, so it needs an edit when a tip is added or dropped.
constexpr AiText kTipsSalesDescription { "4 proven strategies to accelerate your daily business revenue:",
    "दैनिक बिक्री और व्यापारिक आय बढ़ाने के 4 अचूक सूत्र:", "Daily bikri aur aavak badhane ke 4 vyapar sutra:" };
// The 20% in the second tip is general advice; nothing here works out who the top buyers are. It
// stands in the label in two of the wordings and in the detail in the other, so a change has to
// touch both fields.
constexpr AiRowText kTipsSalesRows[] = {
    { { "1. Bundle & Cross-Sell", "1. कॉम्बो और बंडल ऑफर", "1. Combo & Upsell Strategy" },
        { "Bundle slow-moving items with high-demand products at an attractive combo price.",
            "धीमी गति से बिकने वाले सामान को लोकप्रिय सामान के साथ बंडल बनाकर आकर्षक कीमत पर बेचें।",
            "Dheeme bikne wale maal ko fast-seller ke sath bundle banakar attractive daam par bechein." },
        { "Combo Offers", "कॉम्बो ऑफर", "Combo Offers" } },
    { { "2. 80/20 VIP Focus", "2. शीर्ष 20% ग्राहकों पर ध्यान", "2. Top 20% Grahakon par Dhyan" },
        { "Reward top 20% buyers with priority service and personalized festive discounts.",
            "अपने सबसे वफादार ग्राहकों को विशेष सम्मान और त्योहारी ऑफर देकर जोड़े रखें।",
            "Apne sabse vafadar grahakon ko vishesh samman aur festive discount dekar baandh kar rakhein." },
        { "VIP Retention", "वीआईपी ग्राहक", "VIP Retention" } },
    { { "3. WhatsApp Broadcasts", "3. व्हाट्सएप कैटलॉग संदेश", "3. WhatsApp Broadcast" },
        { "Broadcast new stock and weekly special offers directly to existing customer contacts.",
            "नए स्टॉक और विशेष छूट की जानकारी सीधे अपने ग्राहकों को व्हाट्सएप पर भेजें।",
            "Naye maal aur vishesh offers ki suchna WhatsApp par existing grahakon tak pahunchayein." },
        { "WhatsApp Reach", "व्हाट्सएप ब्रॉडकास्ट", "WhatsApp Reach" } },
    { { "4. Fast Billing & Digital Pay", "4. त्वरित बिलिंग अनुभव", "4. Fast Billing Experience" },
        { "Speed up checkout queues with instant QR payments. Fast service brings repeat footfall.",
            "काउंटर पर क्यूआर और तेज बिलिंग से ग्राहकों का समय बचाएं। तेज सेवा से ग्राहक दोबारा आता है।",
            "Counter par QR aur fast billing se grahak ka samay bachayein. Tez seva se grahak bar-bar aata hai." },
        { "Quick Checkout", "तेज बिलिंग", "Tez Billing" } },
};
constexpr AiText kTipsSalesButton1 { "View Sales Report", "बिक्री रिपोर्ट देखें", "Bikri Report Dekhein" };

// ---- tipsDues
constexpr AiText kTipsDuesTitle { "Prakoria Debt Recovery Niti 💰", "प्राकोरिया उधार वसूली नीति 💰",
    "प्राकोरिया उधार वसूली नीति 💰" };
constexpr AiText kTipsDuesHeadline { "Firmness with Courtesy Ensures Debt Recovery",
    "विनम्रता और दृढ़ता ही समय पर वसूली कराती है", "Vinamrata aur Dridhata se hi Udhar Nikalta Hai" };
// The promise of 4 strategies must match kTipsDuesRows in every wording.
constexpr AiText kTipsDuesDescription {
    "4 proven strategies to recover stuck customer dues without losing relationships:",
    "ग्राहक का संबंध खोए बिना फंसा हुआ उधार निकालने के 4 अचूक सूत्र:",
    "Grahak se talluk bigade bina fasa udhar nikalne ke 4 vyapar sutra:"
};
// The limits in these tips are written out more than once. The 3 days of the first tip stand in
// its detail and again in its value, and the 50% of the third in each wording of its detail.
// Change them together, or the row contradicts itself.
constexpr AiRowText kTipsDuesRows[] = {
    { { "1. Timely Follow-up", "1. समयबद्ध तकाजा", "1. Samay par Taqaza" },
        { "Send payment reminder within 3 days of due date. Delays weaken recovery.",
            "तय तारीख के 3 दिन के भीतर पहला संदेश भेजें। जितनी देर करेंगे, वसूली उतनी कठिन होगी।",
            "Due date ke 3 din me pehla reminder dein. Jitna late karenge, paisa utna fasega." },
        { "Within 3 Days", "3 दिन में तकाजा", "3 Din Me Taqaza" } },
    { { "2. Installment Settlement", "2. किस्तों में वापसी", "2. Chhoti Kishton me Wapsi" },
        { "If large amount is stuck, collect in 2-3 weekly installments rather than all at once.",
            "यदि बड़ी रकम अटकी है, तो ग्राहक को साप्ताहिक छोटी किस्तों में चुकाने का विकल्प दें।",
            "Agar bada amount fasa hai, toh weekly instalments me wapas lene ka rasta nikaalein." },
        { "Part Payments", "आसान किस्तें", "Part Payments" } },
    { { "3. Cash-First for New Orders", "3. नए माल पर रोकड़ शर्त", "3. Naye Maal par Rokad Shart" },
        { "Do not issue fresh inventory on credit until at least 50% past dues are cleared.",
            "जब तक पुराना 50% उधार साफ न हो, नया माल केवल नकद या यूपीआई पर दें।",
            "Jab tak purana 50% clear na ho, naya maal kewal nagad ya UPI par dein." },
        { "Cash-Only Rule", "नया माल केवल नकद", "Cash-Only Rule" } },
    { { "4. WhatsApp Statement Sharing", "4. व्हाट्सएप पर पारदर्शी हिसाब", "4. WhatsApp Ledger Share" },
        { "Share transparent bill summary directly on WhatsApp with payment link/QR.",
            "ग्राहक को व्हाट्सएप पर स्पष्ट बिल और क्यूआर कोड भेजकर भुगतान का आसान रास्ता दें।",
            "Grahak ko WhatsApp par saaf hisab aur payment QR bhejkar easy payment options dein." },
        { "Clear Ledger", "स्पष्ट बहीखाता", "Clear Ledger" } },
};
constexpr AiText kTipsDuesButton1 { "View Pending Dues", "बाकी उधार देखें", "Pending Udhar Dekhein" };

// ---- Buttons
constexpr AiButtonText kTipsGeneralButtons[] = {
    { kTipsGeneralButton1, "/", kTipsGreen, ai_icon::kHealthShield },
    { kTipsGeneralButton2, "/finance/contacts", kTipsRed, ai_icon::kWallet },
};
// The cost, sales and dues cards have one button each, against two on the general card. It stays
// an array even for one button, since the card takes its buttons as a list.
constexpr AiButtonText kTipsCostButtons[] = { { kTipsCostButton1, "/finance", kTipsDarkGreen, ai_icon::kReceipt } };
// Opens the same page as the cost button; only the label, colour and icon differ.
constexpr AiButtonText kTipsSalesButtons[] = { { kTipsSalesButton1, "/finance", kTipsGreen, ai_icon::kBarChart } };
// Red marks the buttons that lead to dues, here and on the general card, while the dues card
// itself keeps the amber accent.
constexpr AiButtonText kTipsDuesButtons[] = { { kTipsDuesButton1, "/finance/contacts", kTipsRed, ai_icon::kWallet } };

// ---- Cards
constexpr AiFixedCard kTipsGeneralCard { kTipsGeneralTitle, kTipsGeneralHeadline, kTipsGeneralDescription,
    kTipsGeneralRows, kTipsGeneralButtons, kTipsDarkAmber, ai_icon::kOpenBook };
// The parts go in by position: title, headline, description, rows, buttons, colour, icon. The
// three leading texts share one type, so the compiler will not notice if two of them change
// places.
constexpr AiFixedCard kTipsCostCard { kTipsCostTitle, kTipsCostHeadline, kTipsCostDescription, kTipsCostRows,
    kTipsCostButtons, kTipsDarkGreen, ai_icon::kPiggyBank };
constexpr AiFixedCard kTipsSalesCard { kTipsSalesTitle, kTipsSalesHeadline, kTipsSalesDescription, kTipsSalesRows,
    kTipsSalesButtons, kTipsGreen, ai_icon::kRisingTrend };
// Shares its amber accent with the general card, so the title and icon tell the two apart.
constexpr AiFixedCard kTipsDuesCard { kTipsDuesTitle, kTipsDuesHeadline, kTipsDuesDescription, kTipsDuesRows,
    kTipsDuesButtons, kTipsDarkAmber, ai_icon::kClipboardTick };

// The tip groups in the order they are tried; a question holding none gets the general set.
constexpr const char *kDuesWords[] = { "udhar", "debt", "recovery", "vasooli", "ugahi", "उधार", "वसूली" };
// Write new words in lower case, because the question is lowered before the search. Devanagari has
// no letter case and is unaffected.
constexpr const char *kSalesWords[] = { "bikri", "sales", "badhaye", "badhana", "grow", "बिक्री", "बढ़ाएं" };
// An entry may be a phrase: "kam kare" holds a space and is looked for as one piece.
constexpr const char *kCostWords[] = { "kharcha", "kharch", "expense", "cost", "kam kare", "bachat", "खर्च", "बचत" };

// Ties a word list to the card it selects. Both members only refer to data held elsewhere, which
// works because the lists and cards are constants that live as long as the program.
struct TipGroup
{
    // A span lets the lists differ in length: the dues and sales lists have seven entries, the
    // cost list eight.
    std::span<const char *const> words;
    // Each group must name a card, as _executePrakoriaNiti dereferences the chosen pointer without
    // a null test.
    const AiFixedCard *card;
};
// Position is priority. "udhar kam kare" holds a dues word and a cost phrase, and gets the dues
// card because that group stands first. Put a new group where it should win over the ones after
// it.
constexpr TipGroup kTipGroups[] = {
    { kDuesWords, &kTipsDuesCard },
    { kSalesWords, &kTipsSalesCard },
    { kCostWords, &kTipsCostCard },
};

} // namespace

// Of the parsed intent only the language is used; the choice of card rests on the question's own
// words. No handler context is passed in, so there is no database at hand here.
AiQueryResult _executePrakoriaNiti(const ParsedAiIntent &parsed, const QString &question)
{
    // Lowered once, ahead of the loop, and used for matching only.
    const QString lowered = question.toLower();
    // Starting from the general card means that an empty question, or one that matches no group,
    // needs no branch of its own.
    const AiFixedCard *chosen = &kTipsGeneralCard;
    for (const TipGroup &group : kTipGroups) {
        // Leaving the loop at the first match is what gives the table its priority. Without the
        // break a later group could overwrite the choice, and "udhar kam kare" would end on the
        // cost card.
        if (aiHoldsAnyOf(lowered, group.words)) {
            chosen = group.card;
            break;
        }
    }
    // The question is handed on as it was typed, not in its lowered form.
    return aiFixedAnswer(*chosen, parsed.language, question);
}

} // namespace tarvello::detail
