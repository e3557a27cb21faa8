// The card view. Colours: the card's own accent (data of the answer) and the theme's
// palette; nothing else.
#include "features/assistant/presentation/ai_result_card_view.h"

#include "core/models/smart_extracted_item.h"
#include "core/theme/palette.h"
#include "features/assistant/presentation/ai_flow_layout.h"
#include "features/assistant/services/bill_upload.h"

#include <QtCore/QHash>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

QString colorName(AiColor color)
{
    // HexArgb writes alpha first, the order in which Qt style sheets read eight digits: 0xff2e7d32
    // becomes "#ff2e7d32".
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

// The colour at `alpha` (12 % unless told) over whatever lies below: tiles, chips and
// frames of the card's colour.
QString tintOf(AiColor color, int alpha = 31)
{
    // The given alpha replaces the colour's own. It runs from 0 to 255, so 31 is about 12 % and
    // the 110 used for the card's frame about 43 %.
    QColor tint = QColor::fromRgba(color);
    tint.setAlpha(alpha);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alpha());
}

// Works on its own copy of the text: "Salt & Oil" becomes "Salt && Oil", which the button shows
// with a single ampersand.
QString escapedMnemonic(QString text)
{
    // A "&" in an answer's label is text, not a mnemonic.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// For texts of unknown length. Wrapping makes the label's height depend on its width, and through
// the layouts the height of the whole card. The plain text format matters because a QLabel would
// otherwise guess, and render text that looks like HTML as markup.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// For short texts that stay on one line. The style is a run of declarations without a selector and
// must end with a semicolon, because more declarations are put right behind it.
QLabel *plain(const QString &text, QWidget *parent, const QString &style = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Without a style of its own the label gets no sheet at all and takes its look from the
    // widgets above it and the application.
    if (!style.isEmpty())
        label->setStyleSheet(QStringLiteral("QLabel { %1 border: none; background: transparent; }").arg(style));
    return label;
}

QPushButton *button(const QString &text, const QString &objectName, QWidget *parent)
{
    // The common base of all buttons in the card; the callers add only the look. The object name
    // allows a button to be found or styled by name.
    auto *pushed = new QPushButton(escapedMnemonic(text), parent);
    pushed->setObjectName(objectName);
    // Enter belongs to the question field, never to a card's button.
    pushed->setAutoDefault(false);
    pushed->setCursor(Qt::PointingHandCursor);
    // Buttons can be reached with Tab as well as by click, which is why each look below has a
    // focus state.
    pushed->setFocusPolicy(Qt::StrongFocus);
    return pushed;
}

// A filled button of the card: white on the action's colour.
QPushButton *filledButton(const QString &text, AiColor color, const QString &objectName, QWidget *parent)
{
    QPushButton *pushed = button(text, objectName, parent);
    // The border has the fill's colour until the button gets the focus. It is there at full width
    // all the time, so focus only recolours it and the button does not change size.
    pushed->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid %2;"
                                         " border-radius: %3px; padding: 5px 12px; font-weight: 600; }"
                                         " QPushButton:focus { border-color: %4; }")
                              .arg(palette::css(palette::kLight.onPrimary), colorName(color))
                              .arg(palette::radius::kSmall)
                              .arg(palette::css(palette::brand::kAccentDeep)));
    return pushed;
}

// A small chip of a row: the action's icon and label in its colour on a tint of it.
QPushButton *chipButton(const QString &text, AiColor color, const QString &objectName, QWidget *parent)
{
    QPushButton *pushed = button(text, objectName, parent);
    // Text and border share %1, the full colour, and only the background is tinted. Focus shows as
    // a border of two pixels instead of one.
    pushed->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1;"
                                         " border-radius: %3px; padding: 2px 8px; font-size: %4px; font-weight: 600; }"
                                         " QPushButton:focus { border-width: 2px; }")
                              .arg(colorName(color), tintOf(color))
                              .arg(palette::radius::kSmall)
                              .arg(palette::font::kCaption));
    return pushed;
}

} // namespace

QString AiResultCardView::glyphFor(const QString &icon)
{
    // Built on the first call and shared by all cards. Names are matched exactly, upper and lower
    // case included.
    static const QHash<QString, QString> glyphs {
        { QStringLiteral("hourglass"), QStringLiteral("⏳") },
        { QStringLiteral("error"), QStringLiteral("⚠") },
        { QStringLiteral("info"), QStringLiteral("ℹ") },
        { QStringLiteral("edit"), QStringLiteral("✎") },
        { QStringLiteral("check"), QStringLiteral("✓") },
        { QStringLiteral("inventory"), QStringLiteral("📦") },
        { QStringLiteral("qr_code_scanner"), QStringLiteral("▦") },
        { QStringLiteral("arrow_forward"), QStringLiteral("→") },
        { QStringLiteral("whatsapp"), QStringLiteral("✆") },
        { QStringLiteral("call"), QStringLiteral("☎") },
        { QStringLiteral("refresh"), QStringLiteral("↻") },
        { QStringLiteral("add"), QStringLiteral("⊕") },
        { QStringLiteral("favorite"), QStringLiteral("♥") },
        { QStringLiteral("point_of_sale"), QStringLiteral("▤") },
        { QStringLiteral("trending_up"), QStringLiteral("↗") },
        { QStringLiteral("trending_down"), QStringLiteral("↘") },
        { QStringLiteral("shopping_basket"), QStringLiteral("◫") },
        { QStringLiteral("schedule"), QStringLiteral("◷") },
        { QStringLiteral("account_balance"), QStringLiteral("⌂") },
        { QStringLiteral("warning"), QStringLiteral("⚠") },
        { QStringLiteral("lightbulb"), QStringLiteral("💡") },
        { QStringLiteral("help_outline"), QStringLiteral("❔") },
        { QStringLiteral("workspace_premium"), QStringLiteral("🏅") },
        { QStringLiteral("chat_bubble"), QStringLiteral("💬") },
        { QStringLiteral("sentiment_satisfied"), QStringLiteral("☺") },
        { QStringLiteral("wb_sunny"), QStringLiteral("☀") },
        { QStringLiteral("nightlight"), QStringLiteral("☾") },
        { QStringLiteral("waving_hand"), QStringLiteral("👋") },
        { QStringLiteral("flash_on"), QStringLiteral("⚡") },
        { QStringLiteral("add_circle"), QStringLiteral("⊕") },
        { QStringLiteral("health_and_safety"), QStringLiteral("⛨") },
        { QStringLiteral("menu_book"), QStringLiteral("📖") },
        { QStringLiteral("account_balance_wallet"), QStringLiteral("👛") },
        { QStringLiteral("savings"), QStringLiteral("🐷") },
        { QStringLiteral("receipt_long"), QStringLiteral("🧾") },
        { QStringLiteral("bar_chart"), QStringLiteral("📊") },
        { QStringLiteral("assignment_turned_in"), QStringLiteral("📋") },
    };
    // An unknown or empty name still gets a glyph, so the icon tile and the button labels never
    // lack their symbol.
    return glyphs.value(icon, QStringLiteral("✦"));
}

// For callers without a currency of their own: passes on the rupee sign and leaves all the
// building to the other constructor.
AiResultCardView::AiResultCardView(const AiQueryResult &card, QWidget *parent)
    : AiResultCardView(card, QStringLiteral("₹"), parent)
{ }

// Builds the whole widget tree once, from top to bottom: the question, then a framed body with
// head, headline, description, breakdown, extracted products and actions. Parts without data are
// left out instead of being added empty. Labels take their texts and click handlers capture
// copies, so nothing built here refers to the card after construction. Clicks leave the view as
// signals; it carries out no action itself.
AiResultCardView::AiResultCardView(const AiQueryResult &card, const QString &currencySymbol, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("aiResultCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    if (card.showsQuestion()) {
        auto *bubble = wrapped(card.query, this);
        bubble->setObjectName(QStringLiteral("questionBubble"));
        // Palette roles instead of fixed colours, so the bubble follows the theme and not the
        // card's accent.
        bubble->setStyleSheet(
            QStringLiteral("QLabel { background: palette(highlight); color: palette(highlighted-text);"
                           " border-radius: 12px; padding: 6px 12px; }"));
        // The alignment keeps a short question at its own width on the right; without it the
        // bubble would fill the whole row.
        column->addWidget(bubble, 0, Qt::AlignRight);
    }

    const QString accent = colorName(card.color);
    auto *body = new QFrame(this);
    body->setObjectName(QStringLiteral("cardBody"));
    // A dynamic property that style sheets can select on. It is set before the widget is first
    // shown, so no repolish is needed.
    body->setProperty("role", QStringLiteral("card"));
    // The selector names this one frame. A bare "QFrame" would also match the labels inside, as
    // QLabel is a QFrame, and would draw a border around each of them.
    body->setStyleSheet(QStringLiteral("QFrame#cardBody { border: 1px solid %1; border-radius: %2px; }")
                            .arg(tintOf(card.color, 110))
                            .arg(palette::radius::kCard));
    column->addWidget(body);
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(14, 12, 14, 12);
    inner->setSpacing(4);

    // Created without a parent; addLayout() further down hands it to the body's layout, which then
    // owns it.
    auto *head = new QHBoxLayout;
    head->setSpacing(palette::spacing::kSmall);
    auto *icon = plain(glyphFor(card.icon), body);
    icon->setObjectName(QStringLiteral("cardIcon"));
    icon->setAlignment(Qt::AlignCenter);
    // Glyphs differ in width; a fixed square lets the title start at the same place on every card.
    icon->setFixedSize(30, 30);
    icon->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; font-size: 16px;"
                                       " border: none; }")
                            .arg(accent, tintOf(card.color))
                            .arg(palette::radius::kSmall));
    auto *title = wrapped(card.title, body);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; border: none; }"));
    auto *timing = plain(QStringLiteral("⚡ 6ms"), body, QStringLiteral("font-size: 11px;"));
    timing->setObjectName(QStringLiteral("cardTiming"));
    timing->setProperty("role", QStringLiteral("secondary"));
    head->addWidget(icon, 0, Qt::AlignVCenter);
    // Only the title stretches, so it takes the width that icon and timing leave over and wraps
    // within it.
    head->addWidget(title, 1);
    head->addWidget(timing, 0, Qt::AlignVCenter);
    inner->addLayout(head);

    auto *headline = wrapped(card.headline, body);
    headline->setObjectName(QStringLiteral("cardHeadline"));
    headline->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 22px; font-weight: 700; border: none; }").arg(accent));
    inner->addWidget(headline);
    auto *description = wrapped(card.description, body);
    description->setObjectName(QStringLiteral("cardDescription"));
    description->setProperty("role", QStringLiteral("secondary"));
    inner->addWidget(description);

    // Without items the box is left out altogether, as its padding and background would show even
    // when empty.
    if (!card.breakdownItems.isEmpty()) {
        auto *rows = new QFrame(body);
        rows->setObjectName(QStringLiteral("breakdownBox"));
        // Selected by name for the same reason as the body: the look must not spread to the labels
        // in the rows.
        rows->setStyleSheet(QStringLiteral("QFrame#breakdownBox { background: palette(alternate-base);"
                                           " border: none; border-radius: %1px; }")
                                .arg(palette::radius::kSmall));
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(10, 8, 10, 8);
        rowsLayout->setSpacing(6);
        for (const AiBreakdownItem &item : card.breakdownItems) {
            auto *row = new QWidget(rows);
            row->setObjectName(QStringLiteral("breakdownRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto *label = wrapped(item.label, row);
            label->setObjectName(QStringLiteral("breakdownLabel"));
            label->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; border: none; }"));
            texts->addWidget(label);
            // The detail is optional; without it the label stands alone and the row is one line
            // lower.
            if (item.detail) {
                auto *detail = wrapped(*item.detail, row);
                detail->setObjectName(QStringLiteral("breakdownDetail"));
                detail->setProperty("role", QStringLiteral("secondary"));
                detail->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(palette::font::kCaption));
                texts->addWidget(detail);
            }
            // The texts take the spare width, which pushes value and chip to the right edge of
            // each row.
            line->addLayout(texts, 1);
            // Not wrapped, so an amount is never broken over two lines; a long label wraps beside
            // it instead.
            auto *value = plain(item.value, row, QStringLiteral("color: %1; font-weight: 700;").arg(accent));
            value->setObjectName(QStringLiteral("breakdownValue"));
            line->addWidget(value, 0, Qt::AlignVCenter);
            if (item.action) {
                // The item belongs to the caller's card, which may be gone by the time of a click,
                // so the handler below gets its own copy of the action.
                const AiAction action = *item.action;
                auto *chip = chipButton(glyphFor(action.icon) + QLatin1Char(' ') + action.label,
                    action.colorOn(card.color), QStringLiteral("rowActionButton"), row);
                // With the view as context object the connection ends when the view is destroyed.
                connect(chip, &QPushButton::clicked, this, [this, action] { Q_EMIT actionTriggered(action); });
                line->addWidget(chip, 0, Qt::AlignVCenter);
            }
            rowsLayout->addWidget(row);
        }
        inner->addWidget(rows);
    }

    // Tells a missing list from an empty one and skips both. buildExtractedProducts() dereferences
    // the list without a check, so this condition must stay in front of it.
    if (card.extractedProducts && !card.extractedProducts->isEmpty())
        inner->addWidget(buildExtractedProducts(card, currencySymbol));

    if (!card.actions.isEmpty()) {
        // Wraps the buttons onto further lines when the card is narrow. It gets its owner through
        // addLayout() below; the buttons already have the body as parent.
        auto *buttons = new AiFlowLayout(palette::spacing::kSmall, 6);
        for (const AiAction &action : card.actions) {
            auto *pushed = filledButton(glyphFor(action.icon) + QLatin1Char(' ') + action.label,
                action.colorOn(card.color), QStringLiteral("cardActionButton"), body);
            // The action is captured by value, because the loop variable only refers to an entry
            // of the card's list.
            connect(pushed, &QPushButton::clicked, this, [this, action] { Q_EMIT actionTriggered(action); });
            buttons->addWidget(pushed);
        }
        // The extra space belongs to the buttons, so a card without actions does not end in a gap.
        inner->addSpacing(4);
        inner->addLayout(buttons);
    }
}

// Builds the box with the list of products read from a file: a head with the total, a limited
// number of rows, a line for the rest and two buttons. The card must have extractedProducts set.
// The caller adds the returned box to the body's layout, which makes the body its parent.
QWidget *AiResultCardView::buildExtractedProducts(const AiQueryResult &card, const QString &currencySymbol)
{
    const QList<SmartExtractedItem> &items = *card.extractedProducts;
    const QString green = palette::css(palette::state::kSuccess);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("extractedProductsCard"));
    box->setStyleSheet(QStringLiteral("QFrame#extractedProductsCard { border: 1px solid %1; border-radius: %2px;"
                                      " background: %3; }")
                           .arg(green)
                           .arg(palette::radius::kSmall)
                           .arg(tintOf(palette::state::kSuccess)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(6);

    auto *head = new QHBoxLayout;
    // Held at the top, so the glyph stays level with the first title line when a source line
    // follows below.
    head->addWidget(plain(glyphFor(QStringLiteral("inventory")), box), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    // Counts all products, not just the rows listed below.
    auto *count
        = plain(QStringLiteral("Extracted Products (%1)").arg(items.size()), box, QStringLiteral("font-weight: 700;"));
    count->setObjectName(QStringLiteral("extractedCountLabel"));
    titles->addWidget(count);
    if (card.sourceFileName) {
        auto *source = plain(QStringLiteral("Source: ") + *card.sourceFileName, box);
        source->setObjectName(QStringLiteral("extractedSourceLabel"));
        source->setProperty("role", QStringLiteral("secondary"));
        // With the Ignored policy the text's length has no say in the width: a long file name is
        // cut off at the edge instead of widening the card.
        source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles->addWidget(source);
    }
    head->addLayout(titles, 1);
    auto *ready = plain(QStringLiteral("AI READY"), box,
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 6px; font-size: 10px;"
                       " font-weight: 700;")
            .arg(palette::css(palette::kLight.onPrimary), green));
    ready->setObjectName(QStringLiteral("aiReadyBadge"));
    head->addWidget(ready, 0, Qt::AlignTop);
    layout->addLayout(head);

    // Runs by index, since a barcode click reports the product's position. Rows start at 0 and
    // skip nothing, so row and list position are the same.
    for (qsizetype i = 0; i < items.size() && i < kListedProducts; ++i) {
        const SmartExtractedItem &item = items[i];
        auto *row = new QWidget(box);
        row->setObjectName(QStringLiteral("extractedProductRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = plain(item.name, row, QStringLiteral("font-weight: 600;"));
        name->setObjectName(QStringLiteral("extractedNameLabel"));
        // As with the file name, a long product name gives way, so the price beside it stays fully
        // visible.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        auto *stock = new QHBoxLayout;
        auto *stockText
            = plain(QStringLiteral("Stock: ") + uploadQuantityText(item.quantity) + QLatin1Char(' ') + item.unit, row);
        stockText->setProperty("role", QStringLiteral("secondary"));
        stock->addWidget(stockText);
        // An empty barcode counts as none; it would otherwise give a chip without text.
        if (item.barcode && !item.barcode->isEmpty()) {
            auto *code = chipButton(*item.barcode, palette::state::kSuccess, QStringLiteral("barcodeChipButton"), row);
            // The position is copied into the handler as an int; a reference to the loop variable
            // would dangle once the loop ends.
            connect(code, &QPushButton::clicked, this, [this, index = int(i)] { Q_EMIT barcodeRequested(index); });
            stock->addWidget(code);
        }
        // Takes up the spare width, so the barcode chip stays next to the stock text instead of
        // being stretched.
        stock->addStretch(1);
        texts->addLayout(stock);
        line->addLayout(texts, 1);
        // A product without a price text shows a dash, which keeps the price column filled in
        // every row.
        auto *price = plain(uploadPriceText(item, currencySymbol).value_or(QStringLiteral("-")), row,
            QStringLiteral("font-weight: 700;"));
        price->setObjectName(QStringLiteral("extractedPriceLabel"));
        line->addWidget(price, 0, Qt::AlignVCenter);
        layout->addWidget(row);
    }
    // Appears only when rows were left out. If kListedProducts were 5, eight products would give
    // five rows and "+ 3 more items in list"; with exactly five there would be no such line.
    if (items.size() > kListedProducts) {
        auto *more = plain(QStringLiteral("+ %1 more items in list").arg(items.size() - kListedProducts), box);
        more->setObjectName(QStringLiteral("moreItemsLabel"));
        more->setProperty("role", QStringLiteral("secondary"));
        layout->addWidget(more);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kSmall);
    // The number on the button is the full count, so it includes the products that are not listed
    // as rows.
    auto *save = filledButton(QStringLiteral("✓ Save Stock (%1)").arg(items.size()), palette::state::kSuccessButton,
        QStringLiteral("saveStockButton"), box);
    // The click is only passed on; no stock is written here.
    connect(save, &QPushButton::clicked, this, &AiResultCardView::saveStockRequested);
    auto *review = button(QStringLiteral("✎ Review"), QStringLiteral("reviewButton"), box);
    // Outlined instead of filled, in the same green, which leaves Save Stock as the more prominent
    // of the two.
    review->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                         " border-radius: %2px; padding: 5px 12px; font-weight: 600; }"
                                         " QPushButton:focus { border-width: 2px; }")
                              .arg(palette::css(palette::state::kSuccessButton))
                              .arg(palette::radius::kSmall));
    connect(review, &QPushButton::clicked, this, &AiResultCardView::reviewRequested);
    // Equal stretch factors share the spare width evenly between the two buttons.
    buttons->addWidget(save, 1);
    buttons->addWidget(review, 1);
    layout->addLayout(buttons);
    return box;
}

} // namespace tarvello
