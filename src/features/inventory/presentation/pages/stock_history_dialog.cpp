// The stock history dialog.
#include "features/inventory/presentation/pages/stock_history_dialog.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include "core/theme/palette.h"
#include "features/inventory/domain/product_list_rules.h"
#include "features/inventory/domain/stock_history_rules.h"
#include "features/inventory/presentation/bloc/product_repository.h"

#include <QtCore/QFuture>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Shows one product's stock movements in a window-modal dialog, with a tone-coloured icon and
// title, the stock line, an optional note, the time and the amount for each movement. show()
// creates and opens the dialog. The constructor lays out the fixed header and an empty scrolling
// list, then calls load() last because load() adds to that list. load() reads the movements
// through the repository, and its result callback turns them into rows by way of
// describeMovement(). The two helpers here give a movement's tone its colour and glyph.
QRgb movementColour(MovementTone tone)
{
    switch (tone) {
    case MovementTone::reversal:
        return palette::accent::kTeal;
    case MovementTone::sale:
        return palette::accent::kOrange;
    case MovementTone::inward:
        return palette::state::kSuccess;
    case MovementTone::other:
        break;
    }
    return palette::accent::kBlue;
}

// Mirrors movementColour(): a tone added to the enum needs a case in both switches, or it falls
// through to the blue colour and the two-way arrows used for other movements.
QString movementGlyph(MovementTone tone)
{
    switch (tone) {
    case MovementTone::reversal:
        return QStringLiteral("↶");
    case MovementTone::sale:
        return QStringLiteral("🛒");
    case MovementTone::inward:
        return QStringLiteral("＋");
    case MovementTone::other:
        break;
    }
    return QStringLiteral("⇄");
}

} // namespace

// Returns at once, because open() does not wait for the dialog to close. The pointer is valid only
// while the dialog is open, as closing deletes it. Without a context the dialog has no parent
// window.
StockHistoryDialog *StockHistoryDialog::show(
    QWidget *context, const Product &product, std::shared_ptr<ProductRepository> repository)
{
    auto *dialog = new StockHistoryDialog(context ? context->window() : nullptr, product, std::move(repository));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

StockHistoryDialog::StockHistoryDialog(QWidget *parent, Product product, std::shared_ptr<ProductRepository> repository)
    : QDialog(parent)
    , _product(std::move(product))
    , _repository(std::move(repository))
{
    setObjectName(QStringLiteral("stockHistoryDialog"));
    setWindowTitle(QStringLiteral("Stock History"));
    // A parent 600 wide and 800 high gives a 600 x 600 dialog; a parent of 720 or more, or none at
    // all, gives 580 x 600.
    if (parent && parent->width() < 720)
        resize(parent->width(), int(parent->height() * 0.75));
    else
        resize(580, 600);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *name = new QLabel(this);
    name->setObjectName(QStringLiteral("historyProductLabel"));
    // Cut once with an ellipsis at 380 pixels, so a long product name cannot push the badge and
    // the close button out of the header.
    name->setText(name->fontMetrics().elidedText(_product.name, Qt::ElideRight, 380));
    name->setStyleSheet(
        QStringLiteral("font-weight: %1; font-size: %2px;").arg(palette::font::kBold).arg(palette::font::kTitle));
    auto *stock = new QLabel(QStringLiteral("Current Stock: ") + quantityTwoDecimals(_product.currentStock)
            + QLatin1Char(' ') + _product.unit,
        this);
    stock->setObjectName(QStringLiteral("historyStockLabel"));
    titles->addWidget(name);
    titles->addWidget(stock);
    header->addLayout(titles, 1);
    auto *badge = new QLabel(QStringLiteral("Audit Ledger"), this);
    badge->setObjectName(QStringLiteral("auditLedgerBadge"));
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: %2px; padding: 2px 8px; }")
            .arg(palette::css(palette::accent::kBlue))
            .arg(palette::radius::kSmall));
    header->addWidget(badge);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeHistoryButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto *scroll = new QScrollArea(this);
    // The body follows the width of the viewport, and the top alignment below keeps a short
    // history from spreading over the whole height.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    _rows = new QVBoxLayout(body);
    _rows->setAlignment(Qt::AlignTop);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    load();
}

// Puts a placeholder in the list, reads the movements, then replaces the placeholder with the rows
// or with a note that there are none. isLoading() stays true from here until the result callback
// runs.
void StockHistoryDialog::load()
{
    _loading = true;
    auto *spinner = new QLabel(QStringLiteral("Loading…"), this);
    spinner->setAlignment(Qt::AlignCenter);
    _rows->addWidget(spinner);
    // The work gets its own copies of the repository pointer and the id, so it needs no member of
    // the dialog while it reads.
    auto repo = _repository;
    const QString id = _product.id;
    runThen(
        this,
        [repo, id]() -> std::vector<JsonMap> {
            try {
                return repo->getStockMovements(id);
            } catch (const std::exception &) {
                return {}; // shown as an empty history
            }
        },
        [this, spinner](const std::vector<JsonMap> &rows) {
            // Deleting the label also takes it out of the layout, so the rows start at the top of
            // the list.
            delete spinner;
            _loading = false;
            if (rows.empty()) {
                auto *empty = new QLabel(QStringLiteral("No stock movements recorded yet."), this);
                empty->setObjectName(QStringLiteral("noMovementsLabel"));
                empty->setAlignment(Qt::AlignCenter);
                empty->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::accent::kGrey)));
                _rows->addWidget(empty);
                return;
            }
            // Rows appear in the order the repository returned them; nothing is sorted here.
            for (size_t i = 0; i < rows.size(); ++i) {
                const MovementRow m = describeMovement(rows[i], _product.unit);
                auto *row = new QWidget(this);
                row->setObjectName(QStringLiteral("movementRow"));
                auto *line = new QHBoxLayout(row);
                // The tone colours the icon and the title, while the amount below takes red or
                // green from its own flag.
                const QString colour = palette::css(movementColour(m.tone));
                auto *icon = new QLabel(movementGlyph(m.tone), row);
                icon->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(colour));
                line->addWidget(icon);
                auto *texts = new QVBoxLayout;
                auto *title = new QLabel(m.title, row);
                title->setObjectName(QStringLiteral("movementTitleLabel"));
                title->setStyleSheet(
                    QStringLiteral("color: %1; font-weight: %2;").arg(colour).arg(palette::font::kBold));
                texts->addWidget(title);
                texts->addWidget(new QLabel(m.stockLine, row));
                if (!m.note.isEmpty()) {
                    auto *note = new QLabel(m.note, row);
                    note->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                            .arg(palette::css(palette::accent::kGrey))
                                            .arg(palette::font::kCaption));
                    texts->addWidget(note);
                }
                texts->addWidget(new QLabel(m.time, row));
                line->addLayout(texts, 1);
                auto *amount = new QLabel(m.amount, row);
                amount->setObjectName(QStringLiteral("movementAmountLabel"));
                amount->setStyleSheet(
                    QStringLiteral("color: %1; font-weight: %2;")
                        .arg(palette::css(m.amountIsRed ? palette::state::kError : palette::state::kSuccess))
                        .arg(palette::font::kBold));
                line->addWidget(amount, 0, Qt::AlignTop);
                _rows->addWidget(row);
                // Dividers go between rows and not after the last: three movements get two
                // dividers, after indexes 0 and 1.
                if (i + 1 < rows.size()) {
                    auto *divider = new QFrame(this);
                    divider->setFrameShape(QFrame::HLine);
                    _rows->addWidget(divider);
                }
            }
        });
}

} // namespace tarvello
