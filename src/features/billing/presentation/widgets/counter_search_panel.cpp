// The counter's search bar and its drawn result rows.
#include "features/billing/presentation/widgets/counter_search_panel.h"

#include "core/theme/palette.h"
#include "features/billing/domain/bill_totals.h"
#include "features/billing/presentation/widgets/counter_looks.h"

#include <QtCore/QAbstractListModel>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// Whole stock without decimals, a fraction with one.
QString stockQuantity(double quantity)
{
    // The finite check comes first because casting NaN or an infinity to qint64 is undefined;
    // those fall through to the decimal form. So 12.0 gives "12" and 2.5 gives "2.5".
    if (std::isfinite(quantity) && quantity == std::trunc(quantity))
        return QString::number(qint64(quantity));
    // Rounded to one decimal, so a fraction just under a whole still shows its decimal: 2.96 reads
    // "3.0".
    return QString::number(quantity, 'f', 1);
}

} // namespace

// Works out a row's strings once per drawing, so the delegate just measures and paints. It reads
// nothing but the entry and the symbol, which lets it be checked without a widget.
SearchRowTexts searchRowTexts(const ProductBatchSearchEntry &entry, const QString &symbol)
{
    SearchRowTexts texts;
    texts.name = entry.product.name;
    const QString brand = entry.product.brand.value_or(QString());
    const QString category = entry.product.category.value_or(QString());
    // The trim matters when there is a category but no brand: " • Tablets" becomes "• Tablets".
    if (!brand.isEmpty() || !category.isEmpty())
        texts.subtitle = QString(brand + QStringLiteral(" • ") + category).trimmed();
    // The order of the badges counts: paint() draws them left to right and cuts or drops from the
    // end, so the batch number outlasts the expiry, and the expiry the supplier.
    if (!entry.batchNumber.isEmpty())
        texts.badges.append(QLatin1Char('#') + entry.batchNumber);
    if (entry.expiryText)
        texts.badges.append(QStringLiteral("Exp: ") + *entry.expiryText);
    const QString supplier = entry.supplierName.value_or(QString()).trimmed();
    if (!supplier.isEmpty())
        texts.badges.append(supplier);

    // Two prices are shown when both are set and lie more than 0.01 apart. Rate 90 with MRP 100
    // strikes out the 100; rate 100.005 with MRP 100 counts as the same price and shows once.
    if (entry.rate > 0 && entry.mrp > 0 && std::abs(entry.rate - entry.mrp) > 0.01) {
        texts.struckMrp = QStringLiteral("MRP ") + symbol + formatExactAmount(entry.mrp);
        texts.price = QStringLiteral("Rate ") + symbol + formatExactAmount(entry.rate);
    } else {
        // A missing MRP falls back to the rate: with mrp 0 and rate 40 the amount shown is 40.
        texts.price = QStringLiteral("MRP ") + symbol + formatExactAmount(entry.mrp > 0 ? entry.mrp : entry.rate);
    }

    const QString q = stockQuantity(entry.quantity);
    // The order of these tests decides the chip. Returned stock is tested first, so an entry with
    // isReturned set and quantity 0 reads as returned, not as out of stock. trackStock is tested
    // before the plain quantity check, or a service with quantity 0 would be called out of stock.
    if (entry.isReturned && entry.quantity <= 0) {
        texts.stock = SearchRowTexts::Stock::returned;
        texts.stockText = QStringLiteral("↩ Returned to Supplier");
    } else if (entry.isReturned) {
        texts.stock = SearchRowTexts::Stock::partlyReturned;
        texts.stockText = QStringLiteral("↩ ") + q + QStringLiteral(" in stock (Partially Returned)");
    } else if (!entry.product.trackStock) {
        texts.stock = SearchRowTexts::Stock::notKept; // no chip: its 0 is no shortage
    } else if (entry.quantity <= 0) {
        texts.stock = SearchRowTexts::Stock::out;
        texts.stockText = QStringLiteral("Out of Stock");
    } else {
        // texts.stock keeps its default here, inStock.
        texts.stockText = q + QStringLiteral(" in stock");
    }
    return texts;
}

// Trims the query itself, so a caller may pass the field's raw text.
QString searchNoMatchText(const QString &query)
{
    return QStringLiteral("No product matches \"") + query.trimmed() + QStringLiteral("\".");
}

// With 50 shown of 73 matched the note names both numbers. The empty string for an uncut list is
// what makes showResults() hide the label.
QString searchCapText(int shown, int matched)
{
    if (matched <= shown)
        return {};
    return QStringLiteral("Showing the first %1 of %2 matching products. Type more to narrow the list.")
        .arg(shown)
        .arg(matched);
}

// The rows of one drawing, their texts worked out once.
class SearchResultsModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The swap has to sit between the begin and end calls, which tell the view to forget its old
    // indexes and lay the rows out anew.
    void reset(QList<SearchRowTexts> rows)
    {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    }
    // The index must be in range; at() does not check it in a release build. The delegate passes
    // rows the view got from this same model.
    const SearchRowTexts &row(int index) const { return _rows.at(index); }
    // highlight and dark are plain fields that send no signal when changed. Whoever sets them must
    // cause the redraw: showResults() sets them just before reset(), and setHighlight() updates
    // the viewport.
    int highlight = 0;
    bool dark = false;

    // A flat list: rows have no children, so a valid parent gives 0.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _rows.size())
            return {};
        // The delegate paints from row(), not from this text. It serves rowText() and assistive
        // tools, and leaves out empty parts so no " | " stands beside nothing.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            const SearchRowTexts &r = _rows.at(index.row());
            QStringList parts { r.name };
            if (!r.subtitle.isEmpty())
                parts << r.subtitle;
            parts << r.badges;
            if (!r.struckMrp.isEmpty())
                parts << r.struckMrp;
            parts << r.price;
            if (!r.stockText.isEmpty())
                parts << r.stockText;
            return parts.join(QStringLiteral(" | "));
        }
        return {};
    }

private:
    QList<SearchRowTexts> _rows;
};

namespace {

// The colours of one chip. They are filled by position as text, fill, border, and since all share
// one type, a swapped order would compile unnoticed.
struct ChipColours
{
    QRgb text;
    QRgb fill;
    QRgb border;
};

// Picks the chip's colours from the stock state. The rose ink and fill trade places between the
// themes, so the text contrasts with its chip in both.
ChipColours stockColours(SearchRowTexts::Stock stock, const palette::Colours &c, bool dark)
{
    // Rose, for stock that went back to its supplier: apart from the red of "Out of Stock".
    const QRgb roseInk = dark ? palette::showcase::kRosePale : palette::showcase::kRoseNight;
    const QRgb roseFill = dark ? palette::showcase::kRoseNight : palette::showcase::kRosePale;
    switch (stock) {
    case SearchRowTexts::Stock::returned:
        return { roseInk, roseFill, roseFill };
    case SearchRowTexts::Stock::partlyReturned:
        // In-stock green with a rose edge: there is stock to sell, but some of it went back.
        return { c.successText, c.successTint, palette::showcase::kRosePale };
    case SearchRowTexts::Stock::out:
        return { c.errorText, c.errorTint, c.errorTint };
    case SearchRowTexts::Stock::inStock:
    // notKept has an empty stockText, so paint() draws no chip for it; it is listed here so that
    // the switch names each state.
    case SearchRowTexts::Stock::notKept:
        break;
    }
    return { c.successText, c.successTint, c.successTint };
}

// A rounded chip with `text`, right-aligned at `right` when `fromRight`; returns its rect.
QRect drawChip(QPainter &painter, const QString &text, int x, int centreY, const ChipColours &colours, bool fromRight)
{
    // Measures with the painter's current font, so the caller must set the chip's font before
    // calling.
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(text) + 2 * palette::spacing::kSmall;
    const int height = metrics.height() + palette::spacing::kTight;
    // x is the chip's right edge when fromRight, else its left. With x 500 and a width of 80, a
    // right-aligned chip starts at 420.
    const QRect rect(fromRight ? x - width : x, centreY - height / 2, width, height);
    painter.setPen(QColor::fromRgba(colours.border));
    painter.setBrush(QColor::fromRgba(colours.fill));
    // The half-pixel inset puts the one-pixel outline on pixel centres; with antialiasing it would
    // otherwise blur over two pixels.
    painter.drawRoundedRect(
        QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), palette::radius::kSmall, palette::radius::kSmall);
    painter.setPen(QColor::fromRgba(colours.text));
    painter.drawText(rect, Qt::AlignCenter, text);
    return rect;
}

// Paints each row straight from the model's prepared texts. The model is borrowed, not owned, and
// must live as long as the view paints.
class SearchRowDelegate final : public QStyledItemDelegate
{
    static constexpr int kNameShare = 150; // the name's least share of a wide row
    static constexpr int kNameFloor = 120; // what the name keeps for the badges' sake
    static constexpr int kLeastBadge = 48; // a cut badge narrower than this is left out

public:
    explicit SearchRowDelegate(SearchResultsModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , _model(model)
    { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height must stay the same for all rows: the list is set to uniform item sizes, and
        // showResults() computes its height from the same constant.
        return { option.rect.width(), CounterSearchPanel::kRowHeight };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const SearchRowTexts &row = _model->row(index.row());
        const palette::Colours &c = palette::colours(_model->dark);
        const bool highlighted = index.row() == _model->highlight;
        const QRect rect = option.rect;
        const int pad = palette::spacing::kMedium;
        // Paired with restore() at the end. The view goes on to the next row with the same
        // painter, so a font, pen or brush left behind would leak into it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The background follows the model's highlight, not the view's selection, because the list
        // takes no focus and the keyboard's row is set through setHighlight().
        painter->fillRect(rect, QColor::fromRgba(highlighted ? c.rowSelected : c.card));
        painter->setPen(QColor::fromRgba(c.hairline));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());

        QFont base = option.font;
        QFont bold = base;
        bold.setBold(true);
        QFont small = base;
        small.setPixelSize(palette::font::kCaption);

        // Right to left: the stock chip, the price, then the badges; the name takes the rest.
        const int centreY = rect.center().y();
        painter->setFont(small);
        // Without a stock text an empty rect at the right edge stands in for the chip, so the
        // price is still placed from chip.left() and moves right into the free space.
        const QRect chip = row.stockText.isEmpty() ? QRect(rect.right(), centreY, 0, 0)
                                                   : drawChip(*painter, row.stockText, rect.right() - pad, centreY,
                                                       stockColours(row.stock, c, _model->dark), true);

        painter->setFont(bold);
        const QFontMetrics boldMetrics(bold);
        int priceLeft = chip.left() - pad - boldMetrics.horizontalAdvance(row.price);
        painter->setPen(QColor::fromRgba(c.mainText));
        painter->drawText(QRect(priceLeft, rect.top(), chip.left() - pad - priceLeft, rect.height()),
            Qt::AlignVCenter | Qt::AlignRight, row.price);
        if (!row.struckMrp.isEmpty()) {
            QFont struck = small;
            struck.setStrikeOut(true);
            painter->setFont(struck);
            const int width = QFontMetrics(struck).horizontalAdvance(row.struckMrp);
            // priceLeft moves on past the struck MRP, since the badges' right limit is taken from
            // it below.
            priceLeft -= palette::spacing::kSmall + width;
            painter->setPen(QColor::fromRgba(c.secondaryText));
            painter->drawText(QRect(priceLeft, rect.top(), width, rect.height()), Qt::AlignVCenter, row.struckMrp);
        }

        // The name takes a little over a quarter. In a narrow list (the checkout beside it)
        // it gives the badges what they need down to a floor, and a last badge still too wide
        // (the supplier) is cut short rather than dropped.
        painter->setFont(small);
        const QFontMetrics smallMetrics(small);
        const int chipPad = 2 * palette::spacing::kSmall;
        // Starts with the gap before the first badge, less one kTight, because the loop adds a
        // kTight after every badge, the last included, where none is needed.
        int badgesWidth = pad - palette::spacing::kTight;
        for (const QString &text : row.badges)
            badgesWidth += smallMetrics.horizontalAdvance(text) + chipPad + palette::spacing::kTight;
        const int badgesRight = priceLeft - pad;
        // 7/25 is 28 percent: a row 1000 wide gives the name 280, while one 400 wide would give
        // 112 and is raised to 150.
        int nameRight = rect.left() + std::max(kNameShare, (rect.width() * 7) / 25);
        // When name and badges collide, the name gives way by what is missing. With the row
        // starting at 0, nameRight 280, badgesWidth 400 and badgesRight 600, nameRight drops to
        // 200, unless the floor is higher.
        if (nameRight + badgesWidth > badgesRight)
            nameRight = std::max(rect.left() + pad + kNameFloor, badgesRight - badgesWidth);
        int badgeX = nameRight + pad;
        // In light the grey chip fill is the row's own colour, so a badge is a white chip
        // with an outline there; in dark the grey chip stands off the row as it is.
        const ChipColours badge = _model->dark ? ChipColours { c.mainText, c.chipFill, c.chipFill }
                                               : ChipColours { c.captionText, c.chipOn, c.outline };
        for (const QString &text : row.badges) {
            const int room = badgesRight - badgeX;
            QString shown = text;
            // A badge that fits is drawn whole, however narrow. One that does not is cut to the
            // room left, less the chip's padding, so the finished chip stays clear of the price.
            if (smallMetrics.horizontalAdvance(text) + chipPad > room) {
                // Stops the loop rather than skipping one badge, so a later, shorter badge never
                // appears in place of an earlier one.
                if (room < kLeastBadge)
                    break;
                shown = smallMetrics.elidedText(text, Qt::ElideRight, room - chipPad);
            }
            badgeX = drawChip(*painter, shown, badgeX, centreY, badge, false).right() + palette::spacing::kTight;
        }

        // Leaves out the left padding; at the floor this area is exactly kNameFloor wide.
        const QRect nameArea(rect.left() + pad, rect.top(), nameRight - rect.left() - pad, rect.height());
        painter->setFont(bold);
        painter->setPen(QColor::fromRgba(highlighted ? c.accentText : c.mainText));
        const QString name = boldMetrics.elidedText(row.name, Qt::ElideRight, nameArea.width());
        if (row.subtitle.isEmpty()) {
            painter->drawText(nameArea, Qt::AlignVCenter | Qt::AlignLeft, name);
        } else {
            // Name and subtitle meet at the row's middle: the name sits at the bottom of the upper
            // half, the subtitle at the top of the lower one.
            const QRect top(nameArea.left(), rect.top() + palette::spacing::kTight, nameArea.width(),
                rect.height() / 2 - palette::spacing::kTight);
            painter->drawText(top, Qt::AlignBottom | Qt::AlignLeft, name);
            painter->setFont(small);
            painter->setPen(QColor::fromRgba(c.secondaryText));
            const QRect bottom(nameArea.left(), rect.top() + rect.height() / 2, nameArea.width(), rect.height() / 2);
            painter->drawText(bottom, Qt::AlignTop | Qt::AlignLeft,
                QFontMetrics(small).elidedText(row.subtitle, Qt::ElideRight, nameArea.width()));
        }
        painter->restore();
    }

private:
    SearchResultsModel *_model;
};

} // namespace

// Builds the widgets once and wires their clicks to the hooks; later calls just fill, show and
// hide them. Each hook is tested before its call because an empty std::function throws when
// called, so a caller may leave any of them unset.
CounterSearchPanel::CounterSearchPanel(Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("searchBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(palette::spacing::kSmall, palette::spacing::kSmall, palette::spacing::kSmall, 0);
    column->setSpacing(palette::spacing::kTight);

    auto *bar = new QHBoxLayout;
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("productSearchLineEdit"));
    _field->setPlaceholderText(
        QStringLiteral("🔍 Search by name, brand, salt, barcode... (↑/↓ to choose batch, Enter to add)"));
    _clear = new QToolButton(this);
    _clear->setObjectName(QStringLiteral("clearSearchButton"));
    _clear->setText(QStringLiteral("✕"));
    _clear->setToolTip(QStringLiteral("Clear"));
    // Taking no focus keeps the cursor in the field when the button is clicked, so typing can go
    // on.
    _clear->setFocusPolicy(Qt::NoFocus);
    auto *closeSearch = new QToolButton(this);
    closeSearch->setObjectName(QStringLiteral("closeSearchButton"));
    closeSearch->setText(QStringLiteral("⨯"));
    closeSearch->setToolTip(QStringLiteral("Close Search (Esc)"));
    closeSearch->setFocusPolicy(Qt::NoFocus);
    auto *camera = new QToolButton(this);
    camera->setObjectName(QStringLiteral("searchCameraButton"));
    camera->setText(QStringLiteral("▦"));
    camera->setToolTip(QStringLiteral("Scan Barcode with Camera"));
    auto *done = new QPushButton(QStringLiteral("✕ Done (Esc)"), this);
    done->setObjectName(QStringLiteral("searchDoneButton"));
    // The list's type is spelled out because tool buttons and push buttons share no type the
    // compiler could deduce from the braces.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *> { _clear, closeSearch, camera, done })
        counter_looks::outline(button);
    bar->addWidget(_field, 1);
    bar->addWidget(_clear);
    bar->addWidget(closeSearch);
    bar->addWidget(camera);
    bar->addWidget(done);
    column->addLayout(bar);

    _results = new QWidget(this);
    _results->setObjectName(QStringLiteral("searchResultsPanel"));
    auto *results = new QVBoxLayout(_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    _model = new SearchResultsModel(this);
    _list = new QListView(_results);
    _list->setObjectName(QStringLiteral("searchResultsList"));
    _list->setModel(_model);
    // The view owns neither its delegate nor its model, so each gets a parent to delete it: the
    // list for the delegate, the panel for the model.
    _list->setItemDelegate(new SearchRowDelegate(_model, _list));
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setMouseTracking(false);
    _cap = new QLabel(_results);
    _cap->setObjectName(QStringLiteral("searchCapLabel"));
    _cap->setWordWrap(true);
    _noMatch = new QWidget(_results);
    _noMatch->setObjectName(QStringLiteral("searchNoMatchPanel"));
    auto *noMatch = new QHBoxLayout(_noMatch);
    auto *info = new QLabel(QStringLiteral("ℹ"), _noMatch);
    _noMatchText = new QLabel(_noMatch);
    _noMatchText->setObjectName(QStringLiteral("searchNoMatchLabel"));
    // The label repeats what was typed. Left to detect the format, it could take a query such as
    // "<b>x</b>" for rich text and lose the tags.
    _noMatchText->setTextFormat(Qt::PlainText);
    _createProduct = new QPushButton(QStringLiteral("+ Create Product"), _noMatch);
    _createProduct->setObjectName(QStringLiteral("searchCreateProductButton"));
    counter_looks::outline(_createProduct);
    noMatch->addWidget(info);
    noMatch->addWidget(_noMatchText, 1);
    noMatch->addWidget(_createProduct);
    results->addWidget(_list);
    results->addWidget(_cap);
    results->addWidget(_noMatch);
    column->addWidget(_results);
    _results->hide();

    // The row number is the entry's place in the list last given to showResults(), so the hook's
    // owner must look it up in that same list.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (_hooks.pick)
            _hooks.pick(index.row());
    });
    connect(_clear, &QToolButton::clicked, this, [this] {
        // Emptying the field comes first: its textChanged hides the Clear button, and the hook
        // then finds the field already empty.
        _field->clear();
        _field->setFocus(Qt::OtherFocusReason);
        if (_hooks.clear)
            _hooks.clear();
    });
    const auto close = [this] {
        if (_hooks.close)
            _hooks.close();
    };
    connect(closeSearch, &QToolButton::clicked, this, close);
    connect(done, &QPushButton::clicked, this, close);
    connect(camera, &QToolButton::clicked, this, [this] {
        if (_hooks.openCamera)
            _hooks.openCamera();
    });
    connect(_createProduct, &QPushButton::clicked, this, [this] {
        if (_hooks.createProduct)
            _hooks.createProduct();
    });
    connect(_field, &QLineEdit::textChanged, this, [this] { syncClear(); });
    // No textChanged has fired yet, so the button's first state is set by hand; otherwise Clear
    // would show beside an empty field.
    syncClear();
}

CounterSearchPanel::~CounterSearchPanel() = default;

void CounterSearchPanel::syncClear()
{
    // A field holding nothing but spaces counts as empty, as it does in showResults().
    _clear->setVisible(!_field->text().trimmed().isEmpty());
}

// Replaces all rows and puts the highlight back on the first, so a caller that wants another row
// must call setHighlight() afterwards. A blank query hides the whole results panel; a query
// without rows swaps the list for the no-match panel.
void CounterSearchPanel::showResults(const QString &query, QList<ProductBatchSearchEntry> entries, int shown,
    int matched, const QString &symbol, bool dark)
{
    const QString trimmed = query.trimmed();
    _model->dark = dark;
    _model->highlight = 0;
    QList<SearchRowTexts> rows;
    rows.reserve(entries.size());
    for (const ProductBatchSearchEntry &entry : std::as_const(entries))
        rows.append(searchRowTexts(entry, symbol));
    _model->reset(std::move(rows));
    _results->setVisible(!trimmed.isEmpty());
    const bool any = _model->rowCount() > 0;
    _list->setVisible(any);
    _noMatch->setVisible(!trimmed.isEmpty() && !any);
    _noMatchText->setText(searchNoMatchText(trimmed));
    const QString cap = searchCapText(shown, matched);
    _cap->setText(cap);
    _cap->setVisible(any && !cap.isEmpty());
    // The 2 is the list's border, one pixel above and one below. Three rows give 3 * 52 + 2 = 158;
    // six would give 314 and are held to 280, from where the list scrolls.
    _list->setFixedHeight(std::min(kMaxResultsHeight, std::max(1, _model->rowCount()) * kRowHeight + 2));
    _list->scrollToTop();
    // Style sheets are costly to set, so this runs on the first drawing and when the theme turns.
    // _styled is needed because _dark starts false, and a first drawing in light would look
    // unchanged.
    if (!_styled || _dark != dark)
        applyLook(dark);
}

// Styles the labels and the list's frame. The rows take their colours from the model's dark flag
// when painted.
void CounterSearchPanel::applyLook(bool dark)
{
    _styled = true;
    _dark = dark;
    const palette::Colours &c = palette::colours(dark);
    _cap->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; padding: %3px;")
                            .arg(palette::css(c.secondaryText))
                            .arg(palette::font::kCaption)
                            .arg(palette::spacing::kTight));
    _noMatchText->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(c.secondaryText)));
    _list->setStyleSheet(QStringLiteral("QListView { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(palette::css(c.card), palette::css(c.cardBorder))
                             .arg(palette::radius::kSmall));
}

// Accepts any number: one outside the rows, such as -1, scrolls nowhere and leaves no row
// highlighted, since paint() finds no match.
void CounterSearchPanel::setHighlight(int row)
{
    _model->highlight = row;
    if (row >= 0 && row < _model->rowCount())
        _list->scrollTo(_model->index(row), QAbstractItemView::EnsureVisible);
    // The rows are painted on the viewport, and the changed field sends no signal, so both the old
    // and the new row need this repaint.
    _list->viewport()->update();
}

int CounterSearchPanel::rowCount() const
{
    return _model->rowCount();
}

QString CounterSearchPanel::rowText(int row) const
{
    // A row out of range yields an invalid index, for which data() returns nothing, so the result
    // is an empty string.
    return _model->data(_model->index(row), Qt::DisplayRole).toString();
}

} // namespace tarvello
