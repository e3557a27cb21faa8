// The fixed cards of the conversational answers and the screen opener.
#include "features/assistant/services/answers/conversational_answers.h"

namespace tarvello::detail {
namespace {

// Builds the answers whose wording is fixed in advance. Each card joins three-language texts,
// sample rows, optional buttons, a colour and an icon, and aiFixedAnswer turns one into an
// AiQueryResult by picking a single language for every text. The _execute functions mostly just
// name their card; the greeting one first searches the question for keywords to choose among five,
// and the navigate one assembles its card on the spot because its button depends on the parsed
// route. Nothing here looks up business data or keeps state between calls, so the same intent and
// question select the same texts.
constexpr AiColor kIndigo = 0xFF6366F1;
// Used for buttons, while kIndigo colours whole cards, so changing one leaves the other as it is.
// kGreen, by contrast, serves both roles.
constexpr AiColor kButtonIndigo = 0xFF4F46E5;
constexpr AiColor kSlate = 0xFF64748B;
constexpr AiColor kCyan = 0xFF06B6D4;
constexpr AiColor kAmber = 0xFFF59E0B;
constexpr AiColor kGreen = 0xFF10B981;
constexpr AiColor kPink = 0xFFEC4899;
constexpr AiColor kViolet = 0xFF8B5CF6;

// ---- navigate
constexpr AiText kNavigateTitle { "Quick Execution", "त्वरित कार्य", "Quick Action" };
// The navigate texts have no constant card below: _executeNavigate combines them with a button
// that is known only once the route is.
constexpr AiText kNavigateHeadline { "Ready to proceed", "आगे बढ़ने के लिए तैयार", "Aage badhne ke liye taiyar" };
constexpr AiText kNavigateDescription { "Tap the action button below to execute.", "नीचे दिए गए बटन पर टैप करें।",
    "Neeche diye button par tap karein." };

// ---- unknown
constexpr AiText kUnknownTitle { "I didn't quite catch that 😊", "समझ नहीं आया 😊", "Samajh nahi aaya 😊" };
// Every AiText here lists its wording in the same order: English, Hindi in Devanagari, then Hindi
// in Latin letters. The order is positional, so two swapped strings still compile and simply show
// up under the wrong language.
constexpr AiText kUnknownHeadline { "Would you like to check these?", "क्या आप यह देखना चाहते हैं?",
    "Kya aap yeh dekhna chahte hain?" };
constexpr AiText kUnknownDescription { "Ask me anything about your business finances, dues, or stock:",
    "आप मुझसे व्यापार के हिसाब-किताब के बारे में पूछ सकते हैं:", "Aap mujhse vyapar ke hisab-kitab ke bare me pooch sakte hain:" };
// A row is label, detail, value. Here the sample question itself is the label, the detail is left
// empty and the value is a short topic tag. Rows appear in the result in the order of this array.
constexpr AiRowText kUnknownRows[] = {
    { { "⚡ \"What is today's sales?\"", "⚡ \"आज की कुल बिक्री कितनी है?\"", "⚡ \"Aaj ka sale kitna hua?\"" }, {},
        { "Sales", "बिक्री", "Sales" } },
    { { "💰 \"Who owes me money?\"", "💰 \"किसका उधार बाकी है?\"", "💰 \"Kiska udhar baki hai?\"" }, {},
        { "Dues", "उधार", "Udhar" } },
    { { "📦 \"Low stock items\"", "📦 \"कम स्टॉक वाला सामान\"", "📦 \"Low stock items\"" }, {},
        { "Stock", "स्टॉक", "Stock" } },
    { { "🩺 \"Business health check\"", "🩺 \"व्यापार स्वास्थ्य बताओ\"",
          "🩺 \"Business health batao\"" },
        {}, { "Health", "स्वास्थ्य", "Health" } },
};

// ---- help
constexpr AiText kHelpTitle {
    "How I can help your business:", "मैं आपकी क्या मदद कर सकता हूँ:", "Main aapki kya madad kar sakta hoon:"
};
constexpr AiText kHelpHeadline { "You can ask questions like:", "आप ये सब पूछ सकते हैं:", "Aap yeh sab pooch sakte hain:" };
constexpr AiText kHelpDescription { "Ask naturally in simple English, Hinglish, or Hindi.",
    "हिंदी, हिंग्लिश या इंग्लिश में आसान भाषा में सवाल पूछिए।", "Hinglish, Hindi ya English me aasan bhasha me sawal poochiye." };
// Unlike the unknown card's rows, these name the topic in the label and put the sample question in
// the detail, so the middle field is filled in every row.
constexpr AiRowText kHelpRows[] = {
    { { "Sales / Turnover", "बिक्री / टर्नओवर", "Bikri / Sales" },
        { "\"What is today's sales?\"", "\"आज की कुल बिक्री कितनी हुई?\"", "\"Aaj ka sale kitna hua?\"" },
        { "Sales", "बिक्री", "Sales" } },
    { { "Pending Dues", "बाकी उधार", "Udhar / Dues" },
        { "\"Who owes me money?\"", "\"किसका उधार बाकी है?\"", "\"Kiska udhar baki hai?\"" },
        { "Dues", "उधार", "Dues" } },
    { { "Customer Dues", "ग्राहक बकाया", "Customer Specific" },
        { "\"How much does Vinod owe?\"", "\"विनोद का उधार कितना है?\"", "\"Vinod ka udhar kitna hai?\"" },
        { "Contact", "ग्राहक", "Contact" } },
    { { "Stock Alert", "स्टॉक चेतावनी", "Stock Alert" },
        { "\"Which items are low in stock?\"", "\"कौन सा माल खत्म होने वाला है?\"",
            "\"Konsa maal khatam hone wala hai?\"" },
        { "Stock", "स्टॉक", "Stock" } },
    { { "Profit / Margin", "शुद्ध मुनाफा", "Profit / Margin" },
        { "\"What is today's net profit?\"", "\"आज का मुनाफा कितना है?\"", "\"Aaj ka munafa kitna hai?\"" },
        { "Profit", "मुनाफा", "Profit" } },
    { { "Direct Action", "त्वरित कार्य", "Direct Action" },
        { "\"Create invoice\" / \"Add expense\"", "\"बिल बनाओ\" / \"खर्चा जोड़ो\"",
            "\"Naya bill banao\" / \"Create invoice\"" },
        { "Action", "कार्य", "Action" } },
};

// ---- whoAreYou
constexpr AiText kWhoAreYouTitle { "I am Dizodevi VO 👑", "मैं हूँ Dizodevi VO 👑", "Main hoon Dizodevi VO 👑" };
constexpr AiText kWhoAreYouHeadline { "Your Digital Business Strategist", "आपका डिजिटल व्यापार रणनीतिकार",
    "Aapka Digital Business Strategist" };
constexpr AiText kWhoAreYouDescription {
    "100% offline, private, and instant intelligence for your business in Tarvello.",
    "टारवेलो ऐप में 100% ऑफलाइन और तुरंत आपके व्यापार का हिसाब और रणनीति संभालता हूँ।",
    "Tarvello app me 100% offline aur instantly aapke vyapar ka hisab-kitab aur strategy sambhalta hoon."
};
// These rows state properties of the assistant instead of sample questions, so their labels carry
// no quotation marks. The detail stays empty, as the label says everything.
constexpr AiRowText kWhoAreYouRows[] = {
    { { "⚡ 100% Local & Offline", "⚡ 100% लोकल और ऑफलाइन", "⚡ 100% Local & Offline" }, {},
        { "Instant", "त्वरित", "Instant" } },
    { { "🔒 Zero Cloud / Complete Privacy", "🔒 शून्य क्लाउड / पूर्ण गोपनीयता", "🔒 Zero Cloud / Complete Privacy" }, {},
        { "On-Device", "सुरक्षित", "On-Device" } },
    { { "🗣️ English, Hinglish & Hindi",
          "🗣️ हिंदी, हिंग्लिश और इंग्लिश",
          "🗣️ Hinglish, Hindi & English" },
        {}, { "Multilingual", "बहुभाषी", "Multilingual" } },
    { { "📈 360° Business Health", "📈 360° व्यापार स्वास्थ्य", "📈 360° Business Health" }, {},
        { "Analytics", "विश्लेषण", "Analytics" } },
};

// ---- smallTalk
constexpr AiText kSmallTalkTitle { "At your service! 🤝",
    "आपके व्यापार की सेवा में हाजिर! 🤝",
    "Aapke Duruda ki sewa me hazir! 🤝" };
constexpr AiText kSmallTalkHeadline { "What's on the agenda for business today?", "आज व्यापार में क्या योजना है?",
    "Aaj business me kya plan hai?" };
constexpr AiText kSmallTalkDescription {
    "Create an invoice, check customer dues, or inspect inventory — just say the word!",
    "नया बिल बनाना हो, बाकी उधार देखना हो या स्टॉक चेक करना हो — बताइए!",
    "Naya bill banana ho, pending udhar dekhna ho ya stock check karna ho — bataiye!"
};
// The escaped quotation marks are part of the displayed label and mark the text as something the
// user can ask. The rows themselves carry no target; navigation comes only from the card's
// buttons.
constexpr AiRowText kSmallTalkRows[] = {
    { { "⚡ \"What is today's sales?\"", "⚡ \"आज की कुल बिक्री कितनी है?\"", "⚡ \"Aaj ka sale kitna hua?\"" }, {},
        { "Sales", "बिक्री", "Sales" } },
    { { "🩺 \"Business health check\"", "🩺 \"व्यापार स्वास्थ्य बताओ\"",
          "🩺 \"Business health batao\"" },
        {}, { "Health", "स्वास्थ्य", "Health" } },
    { { "📄 \"Create invoice\"", "📄 \"नया बिल बनाओ\"", "📄 \"Naya bill banao\"" }, {},
        { "New Invoice", "नया बिल", "New Invoice" } },
    { { "💰 \"Who owes me money?\"", "💰 \"किसका उधार बाकी है?\"", "💰 \"Kiska udhar baki hai?\"" }, {},
        { "Udhar", "उधार", "Udhar" } },
};
// Only the label is kept here. Its route, colour and icon are paired with it in kSmallTalkButtons,
// so a new wording that promises something else needs a matching target there.
constexpr AiText kSmallTalkButton1 { "Create Invoice", "नया बिल बनाएं", "Naya Bill Banao" };
constexpr AiText kSmallTalkButton2 { "Business Health", "व्यापार स्वास्थ्य", "Business Health" };

// ---- appreciation
constexpr AiText kAppreciationTitle { "Thank you so much! 🙏", "दिल से धन्यवाद! 🙏", "Dil se dhanyawad! 🙏" };
constexpr AiText kAppreciationHeadline { "Your business growth is my priority!", "आपका व्यापार बढ़ेगा, तो हमें खुशी होगी!",
    "Aapka vyapar badhega, toh hum khush honge!" };
constexpr AiText kAppreciationDescription { "Prakoria is always here to help you maximize your business profits.",
    "प्राकोरिया हमेशा आपके व्यापार के मुनाफे के लिए तत्पर है।",
    "Prakoria hamesha aapke business ke fayde aur munafey ke liye taiyaar hai." };
// Laid out like the help rows, with a topic as label and a sample question as detail, but the
// labels also carry an emoji.
constexpr AiRowText kAppreciationRows[] = {
    { { "🩺 Business Health", "🩺 व्यापार स्वास्थ्य", "🩺 Duruda ka haal" },
        { "\"How is business?\"", "\"व्यापार का हाल बताओ\"", "\"Business health batao\"" },
        { "Health", "स्वास्थ्य", "Health" } },
    { { "⚡ Today's Sales", "⚡ आज की बिक्री", "⚡ Aaj ka sale" },
        { "\"What is today's sales?\"", "\"आज कितनी बिक्री हुई?\"", "\"Aaj kitni bikri hui?\"" },
        { "Sales", "बिक्री", "Sales" } },
    { { "💰 Pending Dues", "💰 बाकी उधार", "💰 Pending udhar" },
        { "\"Who owes me money?\"", "\"किसका उधार बाकी है?\"", "\"Kiska udhar baki hai?\"" },
        { "Dues", "उधार", "Udhar" } },
    { { "📦 Low Stock Alert", "📦 कम स्टॉक चेतावनी", "📦 Low stock alert" },
        { "\"Low stock items\"", "\"कौन सा माल कम है?\"", "\"Konsa maal kam hai?\"" }, { "Stock", "स्टॉक", "Stock" } },
};
// Shown on two cards, since kHowAreYouCard uses the same button array as kAppreciationCard. A
// wording that only fits a reply to praise would look out of place on the greeting.
constexpr AiText kAppreciationButton1 { "Business Health", "व्यापार स्वास्थ्य", "Business Health" };
constexpr AiText kAppreciationButton2 { "Today's Sales", "आज की बिक्री", "Aaj Ka Sale" };

// ---- howAreYou
constexpr AiText kHowAreYouTitle { "I am doing great! 😊", "मैं बिल्कुल बढ़िया हूँ! 😊", "Main bilkul badhiya hoon! 😊" };
constexpr AiText kHowAreYouHeadline { "How is your business doing today?", "आपका व्यापार कैसा चल रहा है?",
    "Aapka vyapar kaisa chal raha hai?" };
constexpr AiText kHowAreYouDescription { "Feel free to ask about sales, pending dues, profit, or inventory!",
    "व्यापार का हिसाब-किताब, आज की बिक्री या उधार चेक करना हो तो बताइए!",
    "Duruda ka hisab-kitab, aaj ki bikri ya udhar check karna ho toh bataiye!" };
constexpr AiRowText kHowAreYouRows[] = {
    { { "⚡ \"What is today's sales?\"", "⚡ \"आज की कुल बिक्री कितनी है?\"", "⚡ \"Aaj ka sale kitna hua?\"" }, {},
        { "Sales", "बिक्री", "Sales" } },
    { { "🩺 \"How is business health?\"", "🩺 \"व्यापार स्वास्थ्य बताओ\"",
          "🩺 \"Duruda ka haal batao\"" },
        {}, { "Health", "स्वास्थ्य", "Health" } },
    { { "💰 \"Who owes me money?\"", "💰 \"किसका उधार बाकी है?\"", "💰 \"Kiska udhar baki hai?\"" }, {},
        { "Dues", "उधार", "Udhar" } },
    { { "📦 \"Low stock items\"", "📦 \"कम स्टॉक वाला सामान\"", "📦 \"Low stock items\"" }, {},
        { "Stock", "स्टॉक", "Stock" } },
};

// ---- thanks
constexpr AiText kThanksTitle { "You're most welcome! 🙏", "आपका स्वागत है! 🙏", "Aapka swagat hai! 🙏" };
constexpr AiText kThanksHeadline { "Happy to help your business!", "मदद करके खुशी हुई!", "Khushi hui madad karke!" };
constexpr AiText kThanksDescription { "Whenever you need to check finances, bills, or inventory, I am here.",
    "कभी भी कोई हिसाब, बिल या स्टॉक चेक करना हो, मैं यहीं हूँ।",
    "Kabhi bhi koi hisab, invoice ya stock check karna ho, main yahin hoon." };
constexpr AiRowText kThanksRows[] = {
    { { "⚡ Create new invoice", "⚡ नया बिल बनाएं", "⚡ Naya bill banayein" }, {},
        { "New Invoice", "नया बिल", "Create Bill" } },
    { { "📊 Check today's profit", "📊 आज का मुनाफा देखें", "📊 Aaj ka munafa dekhein" }, {},
        { "Check Profit", "मुनाफा", "Check Profit" } },
};

// ---- morning
constexpr AiText kMorningTitle { "Good Morning! ☀️", "शुभ प्रभात! ☀️",
    "Shubh Prabhat! ☀️" };
constexpr AiText kMorningHeadline { "Wishing you a profitable day!", "नए दिन की शुभकामनाएं!",
    "Naye din ki shubhkaamnaayein!" };
constexpr AiText kMorningDescription { "Let's start today's business. Check your stock alerts and pending dues.",
    "आइए आज का व्यापार शुरू करें। स्टॉक और बाकी भुगतान चेक कर लीजिए।",
    "Aaiye aaj ka business shuru karein. Stock aur pending payments check kar lijiye." };
// Two rows are enough: aiFixedAnswer loops over whatever the array holds, so cards may differ in
// row count without any other change.
constexpr AiRowText kMorningRows[] = {
    { { "📦 Check low stock items", "📦 कम स्टॉक सामान चेक करें", "📦 Low stock items check karein" }, {},
        { "Stock", "स्टॉक", "Stock" } },
    { { "💰 View pending dues", "💰 बाकी उधार देखें", "💰 Pending udhar dekhein" }, {}, { "Dues", "उधार", "Udhar" } },
};

// ---- evening
constexpr AiText kEveningTitle { "Good Evening! 🌙", "शुभ संध्या! 🌙", "Shubh Sandhya! 🌙" };
constexpr AiText kEveningHeadline { "How was business today?", "आज का दिन कैसा रहा?", "Aaj ka din kaisa raha?" };
constexpr AiText kEveningDescription { "Check your day-end closing and drawer cash tally.",
    "आज की कुल बिक्री और गल्ले का हिसाब चेक कर लीजिए।", "Aaj ki kul bikri aur collection ka hisab check kar lijiye." };
constexpr AiRowText kEveningRows[] = {
    { { "⚡ Today's total sales", "⚡ आज की कुल बिक्री", "⚡ Aaj ki kul bikri" }, {},
        { "Sales", "बिक्री", "Today's Sales" } },
    { { "📊 Today's net profit", "📊 आज का मुनाफा", "📊 Aaj ka munafa" }, {}, { "Profit", "मुनाफा", "Today's Profit" } },
};

// ---- hello
constexpr AiText kHelloTitle { "Hello! 🙏", "नमस्ते! 🙏", "Namaste! 🙏" };
constexpr AiText kHelloHeadline { "How can I help your business today?", "मैं आपकी क्या मदद करूँ?",
    "Main aapki kya madad karoon?" };
constexpr AiText kHelloDescription { "Ask me anything about sales, dues, inventory, or profit.",
    "आप मुझसे व्यापार की बिक्री, उधार या स्टॉक के बारे में पूछ सकते हैं।",
    "Aap mujhse vyapar ki bikri, udhar ya stock ke baare me pooch sakte hain." };
constexpr AiRowText kHelloRows[] = {
    { { "⚡ \"What is today's sales?\"", "⚡ \"आज की कुल बिक्री कितनी हुई?\"", "⚡ \"Aaj ka sale kitna hua?\"" }, {},
        { "Sales", "बिक्री", "Sales" } },
    { { "💰 \"Who owes me money?\"", "💰 \"किसका उधार बाकी है?\"", "💰 \"Kiska udhar baki hai?\"" }, {},
        { "Dues", "उधार", "Udhar" } },
    { { "📦 \"Which items are low in stock?\"", "📦 \"कौन सा सामान कम है?\"", "📦 \"Konsa maal kam hai?\"" }, {},
        { "Stock", "स्टॉक", "Stock" } },
    { { "🩺 \"Business health check\"", "🩺 \"व्यापार स्वास्थ्य बताओ\"",
          "🩺 \"Business health batao\"" },
        {}, { "Health", "स्वास्थ्य", "Health" } },
};

// ---- Buttons
constexpr AiText kCreateNow { "Create Now", "अभी बनाएं", "Abhi Banayein" };
constexpr AiText kOpen { "Open", "खोलें", "Kholein" };

// Each entry is label, target route, colour, icon. The order is the order of the buttons in the
// result, so creating an invoice comes first here.
constexpr AiButtonText kSmallTalkButtons[] = {
    { kSmallTalkButton1, "/finance/add", kButtonIndigo, ai_icon::kPlus },
    { kSmallTalkButton2, "/", kGreen, ai_icon::kHealthShield },
};
// Also the how-are-you greeting's.
constexpr AiButtonText kAppreciationButtons[] = {
    { kAppreciationButton1, "/", kGreen, ai_icon::kHealthShield },
    { kAppreciationButton2, "/finance", kButtonIndigo, ai_icon::kRisingTrend },
};

// ---- Cards
constexpr AiFixedCard kUnknownCard { kUnknownTitle, kUnknownHeadline, kUnknownDescription, kUnknownRows, {}, kSlate,
    ai_icon::kLightBulb };
// The fields are positional: title, headline, description, rows, buttons, colour, icon. The three
// texts share one type, so the compiler does not notice if they are swapped. The empty braces
// before the colour mean no buttons, which leaves the result's action list empty.
constexpr AiFixedCard kHelpCard { kHelpTitle, kHelpHeadline, kHelpDescription, kHelpRows, {}, kCyan,
    ai_icon::kQuestionCircle };
constexpr AiFixedCard kWhoAreYouCard { kWhoAreYouTitle, kWhoAreYouHeadline, kWhoAreYouDescription, kWhoAreYouRows, {},
    kAmber, ai_icon::kAwardBadge };
constexpr AiFixedCard kSmallTalkCard { kSmallTalkTitle, kSmallTalkHeadline, kSmallTalkDescription, kSmallTalkRows,
    kSmallTalkButtons, kIndigo, ai_icon::kChatBubble };
constexpr AiFixedCard kAppreciationCard { kAppreciationTitle, kAppreciationHeadline, kAppreciationDescription,
    kAppreciationRows, kAppreciationButtons, kGreen, ai_icon::kHeart };
// Borrows the buttons of the appreciation card but keeps its own rows; an edit to
// kAppreciationButtons therefore changes both cards.
constexpr AiFixedCard kHowAreYouCard { kHowAreYouTitle, kHowAreYouHeadline, kHowAreYouDescription, kHowAreYouRows,
    kAppreciationButtons, kGreen, ai_icon::kSmile };
constexpr AiFixedCard kThanksCard { kThanksTitle, kThanksHeadline, kThanksDescription, kThanksRows, {}, kPink,
    ai_icon::kHeart };
constexpr AiFixedCard kMorningCard { kMorningTitle, kMorningHeadline, kMorningDescription, kMorningRows, {}, kAmber,
    ai_icon::kSun };
constexpr AiFixedCard kEveningCard { kEveningTitle, kEveningHeadline, kEveningDescription, kEveningRows, {}, kViolet,
    ai_icon::kMoon };
// The fallback greeting. It has no entry in kGreetingGroups and is reached only when none of the
// groups there matches.
constexpr AiFixedCard kHelloCard { kHelloTitle, kHelloHeadline, kHelloDescription, kHelloRows, {}, kIndigo,
    ai_icon::kWavingHand };

// The greeting groups in the order they are tried; a question holding none is a hello.
constexpr const char *kHowAreYouWords[] = { "kaise", "kaisa", "haal", "how are you", "how r u", "how are u",
    "kya chal raha", "sab theek", "theek ho", "कैसे", "कैसा", "हाल" };
// Words are matched as substrings, so a stem covers its longer forms: "thank" also finds "thanks"
// and "thank you". Entries must be lower case, because the question is lowered before the search
// and a capital letter here could never match.
constexpr const char *kThanksWords[] = { "thank", "thx", "dhanyawad", "shukriya", "धन्यवाद", "शुक्रिया" };
constexpr const char *kMorningWords[] = { "morning", "prabhat", "प्रभात" };
constexpr const char *kEveningWords[] = { "evening", "sandhya", "संध्या" };

// Ties a keyword list to the card it selects. Both members only refer to data held elsewhere, so
// what they point at must outlive the group; the arrays and cards used below have static storage
// and do.
struct GreetingGroup
{
    std::span<const char *const> words;
    const AiFixedCard *card;
};
// Order decides when a question fits several groups. "Good morning, kaise ho?" holds both "kaise"
// and "morning" and gets the how-are-you card, because that group stands first. Moving the
// time-of-day groups up would make them hide the question that follows such a greeting.
constexpr GreetingGroup kGreetingGroups[] = {
    { kHowAreYouWords, &kHowAreYouCard },
    { kThanksWords, &kThanksCard },
    { kMorningWords, &kMorningCard },
    { kEveningWords, &kEveningCard },
};

} // namespace

// Copies a fixed card into a result, resolving every three-language text to the one language
// passed in. The question is stored unchanged as the query. Row and button order is kept, and an
// empty list simply adds nothing, so a caller may count on one action for each button in the card.
AiQueryResult aiFixedAnswer(const AiFixedCard &texts, AiLanguage language, const QString &question)
{
    AiQueryResult card;
    card.query = question;
    card.title = texts.title.in(language);
    card.headline = texts.headline.in(language);
    card.description = texts.description.in(language);
    // The icon is a narrow string in the card and a QString in the result, hence the conversion;
    // button icons and targets below go through the same step.
    card.icon = QString::fromUtf8(texts.icon);
    card.color = texts.color;
    // An empty detail is passed on like any other text, so a row without one still becomes a
    // breakdown item with its label and value.
    for (const AiRowText &row : texts.rows)
        card.breakdownItems.append(aiRow(row.label.in(language), row.detail.in(language), row.value.in(language)));
    for (const AiButtonText &button : texts.buttons) {
        AiAction action = aiNavigateButton(
            button.label.in(language), QString::fromUtf8(button.target), QString::fromUtf8(button.icon));
        // The colour is not among the arguments of aiNavigateButton, so it is set afterwards, and
        // before the append, which stores the action in the result.
        action.color = button.color;
        card.actions.append(action);
    }
    return card;
}

// Tells whether the text contains at least one of the words, stopping at the first hit. The caller
// must pass lower-case text, as the comparison is case-sensitive and nothing is folded here. An
// empty list gives false, while an empty word would match every text, so the lists must not
// contain one.
bool aiHoldsAnyOf(const QString &lowered, std::span<const char *const> words)
{
    for (const char *word : words) {
        // The words are byte strings that include Devanagari, so they have to be decoded as UTF-8
        // before they can match. The test ignores word boundaries: a hit inside a longer word
        // counts too.
        if (lowered.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

// Only the language is taken from the parsed intent. The question does not influence the card and
// is merely carried along as the query, which also holds for the help, who-are-you, small-talk and
// appreciation answers.
AiQueryResult _executeUnknown(const ParsedAiIntent &parsed, const QString &question)
{
    return aiFixedAnswer(kUnknownCard, parsed.language, question);
}

AiQueryResult _executeHelp(const ParsedAiIntent &parsed, const QString &question)
{
    return aiFixedAnswer(kHelpCard, parsed.language, question);
}

AiQueryResult _executeWhoAreYou(const ParsedAiIntent &parsed, const QString &question)
{
    return aiFixedAnswer(kWhoAreYouCard, parsed.language, question);
}

AiQueryResult _executeSmallTalk(const ParsedAiIntent &parsed, const QString &question)
{
    return aiFixedAnswer(kSmallTalkCard, parsed.language, question);
}

AiQueryResult _executeAppreciation(const ParsedAiIntent &parsed, const QString &question)
{
    return aiFixedAnswer(kAppreciationCard, parsed.language, question);
}

// Picks one of five cards by searching the question itself, since the intent is used only for its
// language. "Good Morning" fails the how-are-you and thanks lists and matches "morning"; a bare
// "Hi" matches no list and stays with the hello card.
AiQueryResult _executeGreeting(const ParsedAiIntent &parsed, const QString &question)
{
    // Lowering makes "THANKS" match the entry "thank". It is done on a copy, so the query stored
    // in the result keeps the user's own spelling.
    const QString lowered = question.toLower().trimmed();
    const AiFixedCard *chosen = &kHelloCard;
    for (const GreetingGroup &group : kGreetingGroups) {
        if (aiHoldsAnyOf(lowered, group.words)) {
            chosen = group.card;
            // Without this stop a later group would overwrite the choice, and the last match would
            // win instead of the first.
            break;
        }
    }
    return aiFixedAnswer(*chosen, parsed.language, question);
}

// Answers with a single button that opens the parsed route. The result is built through
// aiFixedAnswer like the others, then the button's target is filled in, because the route is known
// only at run time.
AiQueryResult _executeNavigate(const ParsedAiIntent &parsed, const QString &question)
{
    // A missing route falls back to "/", the same target the business health buttons use. The
    // fallback covers only an absent value; a route that is present but empty is kept as it is.
    const QString route = parsed.route.value_or(QStringLiteral("/"));
    // Chooses the look of the button, not where it leads. "/finance/add" contains "add" and gets
    // "Create Now" with the plus icon, whereas "/" or "/finance" gets "Open" with the forward
    // arrow.
    const bool creates = route.contains(QStringLiteral("add"));
    // The empty target is a placeholder, overwritten once the result exists. The array must hold
    // exactly this one button for the step that does so.
    const AiButtonText button[] = { { creates ? kCreateNow : kOpen, "", kButtonIndigo,
        creates ? ai_icon::kPlusCircle : ai_icon::kForwardArrow } };
    // No rows are given, so the breakdown stays empty. The card is a local, as is its button
    // array, and both last until aiFixedAnswer has finished reading them.
    const AiFixedCard texts { kNavigateTitle, kNavigateHeadline, kNavigateDescription, {}, button, kIndigo,
        ai_icon::kLightning };
    AiQueryResult card = aiFixedAnswer(texts, parsed.language, question);
    // front() needs a non-empty list, which holds because aiFixedAnswer appended one action for
    // the one button above. Dropping that button would make this access invalid.
    card.actions.front().target = route;
    return card;
}

} // namespace tarvello::detail
