// The plain card view. Colours: the card's own accent (data of the answer) and the theme's
// palette roles; nothing else.
#include "features/assistant/presentation/ai_result_card_view.h"

#include <QtCore/QHash>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

QString colorName(AiColor color)
{
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *buttonFor(const AiAction &action, AiColor cardColor, QWidget *parent)
{
    auto *button = new QPushButton(AiResultCardView::glyphFor(action.icon) + QLatin1Char(' ') + action.label, parent);
    // A "&" in an answer's label is text, not a mnemonic.
    button->setText(button->text().replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setObjectName(QStringLiteral("cardActionButton"));
    // Enter belongs to the question field, never to a card's button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px;"
                                         " padding: 4px 10px; background: transparent; }")
                              .arg(colorName(action.colorOn(cardColor))));
    return button;
}

} // namespace

QString AiResultCardView::glyphFor(const QString &icon)
{
    static const QHash<QString, QString> glyphs {
        { QStringLiteral("hourglass"), QStringLiteral("⏳") },
        { QStringLiteral("error"), QStringLiteral("⚠") },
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
    return glyphs.value(icon, QStringLiteral("✦"));
}

AiResultCardView::AiResultCardView(const AiQueryResult &card, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("aiResultCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    if (card.showsQuestion()) {
        auto *bubble = wrapped(card.query, this);
        bubble->setObjectName(QStringLiteral("questionBubble"));
        bubble->setStyleSheet(
            QStringLiteral("QLabel { background: palette(highlight); color: palette(highlighted-text);"
                           " border-radius: 12px; padding: 6px 12px; }"));
        column->addWidget(bubble, 0, Qt::AlignRight);
    }

    auto *body = new QFrame(this);
    body->setObjectName(QStringLiteral("cardBody"));
    body->setProperty("role", QStringLiteral("card"));
    column->addWidget(body);
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(14, 12, 14, 12);
    inner->setSpacing(4);

    const QString accent = colorName(card.color);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(glyphFor(card.icon), body);
    icon->setObjectName(QStringLiteral("cardIcon"));
    icon->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 18px; border: none; }").arg(accent));
    auto *title = wrapped(card.title, body);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; border: none; }"));
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addWidget(title, 1);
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

    for (const AiBreakdownItem &item : card.breakdownItems) {
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        auto *label = wrapped(item.label, body);
        label->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; border: none; }"));
        texts->addWidget(label);
        if (item.detail) {
            auto *detail = wrapped(*item.detail, body);
            detail->setProperty("role", QStringLiteral("secondary"));
            texts->addWidget(detail);
        }
        row->addLayout(texts, 1);
        auto *value = new QLabel(item.value, body);
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; border: none; }").arg(accent));
        row->addWidget(value, 0, Qt::AlignTop);
        if (item.action) {
            auto *button = buttonFor(*item.action, card.color, body);
            connect(
                button, &QPushButton::clicked, this, [this, action = *item.action] { Q_EMIT actionTriggered(action); });
            row->addWidget(button, 0, Qt::AlignTop);
        }
        inner->addLayout(row);
    }

    if (!card.actions.isEmpty()) {
        auto *buttons = new QHBoxLayout;
        for (const AiAction &action : card.actions) {
            auto *button = buttonFor(action, card.color, body);
            connect(button, &QPushButton::clicked, this, [this, action] { Q_EMIT actionTriggered(action); });
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        inner->addLayout(buttons);
    }
}

} // namespace tarvello
