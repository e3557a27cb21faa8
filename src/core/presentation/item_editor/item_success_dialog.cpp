// The item success dialog: badge, summary of what was added and the next steps.
#include "core/presentation/item_editor/item_success_dialog.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/indian_number_format.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <numbers>
#include <utility>

namespace tarvello {

// Confirms saved items in a dialog: a badge, then either totals with a scrolling list of lines or
// the facts of one item, then the next-step buttons. prepare() constructs the dialog and draws the
// card in advance, present() brings it up, and the first show event starts the entrance animation.
// A button stores its action in _pending and accepts the dialog; the finished handler then runs
// that action, completes the caller's future and schedules deletion. In the list form a model
// feeds the delegate that paints the rows, while the totals are summed directly from the same
// lines.
QString ItemSuccessLine::lineCode() const
{
    if (barcode && !barcode->isEmpty())
        return *barcode;
    return sku.value_or(QString());
}

bool ItemSuccessLine::printable() const
{
    const QString code = barcode ? *barcode : sku.value_or(QString());
    // Trimmed for the test alone: a code made of blanks does not count towards the Print button.
    return !code.trimmed().isEmpty();
}

namespace {

// Shared by the delegate's size hint and the list height worked out in buildSummaryList(). The
// text offsets in the delegate's paint() assume it too: the name takes 7 to 27 and the detail 27
// to 45 of these 52 pixels.
constexpr int kLineHeight = 52;
constexpr int kListMaxHeight = 180;

// `value` with `decimals` places, halves away from zero; not-finite values read as 0.
QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    // Rounds by shifting the point: 2.25 at one place becomes 22.5, rounds to 23 and gives "2.3".
    // A small negative such as -0.04 rounds to negative zero, which still compares equal to 0 and
    // so is caught by the test below.
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0"
    return QString::number(rounded, 'f', decimals);
}

bool isWhole(double value)
{
    // A value that is not finite counts as whole because fixedText() turns it into 0; it then
    // prints as "0" and not as "0.0".
    return !std::isfinite(value) || value == std::floor(value);
}

QFont monospace(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

// A label that cuts its one line of text with an ellipsis instead of growing.
class ElidedLabel final : public QLabel
{
public:
    explicit ElidedLabel(const QString &text)
        : QLabel(text)
    {
        // Ignored makes the layout disregard the text's full width, so a long name or price cannot
        // widen the card. The minimum width below keeps a sliver of 20 pixels.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextFormat(Qt::PlainText);
    }
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Replaces QLabel's own painting, so alignment or wrapping set on the label has no effect
        // here. The text is cut afresh at each paint to the current width, while text() keeps the
        // full string.
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QRect box = contentsRect();
        painter.drawText(
            box, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

// The green badge with its check mark, popping in: scaled from 0.2 along an elastic curve
// and turned from -0.2 radians over 600 ms.
class SuccessBadge final : public QWidget
{
public:
    explicit SuccessBadge(QWidget *parent = nullptr)
        : QWidget(parent)
        , _animation(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("successBadge"));
        setFixedSize(88, 88);
        _animation->setDuration(600);
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _progress = value.toDouble();
            update();
        });
        _animation->start();
    }

    QVariantAnimation *animation() const { return _animation; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The elastic curve passes 1 before settling, so the badge briefly grows beyond full size
        // and ends at exactly 0.2 + 0.8 = 1. The turn has no such swing: at half progress the
        // cubic curve is at 0.875, leaving -0.025 radians, and at the end it is 0.
        QEasingCurve elastic(QEasingCurve::OutElastic);
        elastic.setPeriod(0.4);
        const double scale = 0.2 + 0.8 * elastic.valueForProgress(_progress);
        const double turn = -0.2 * (1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(_progress));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre comes first, so that the turn and the scaling happen
        // about the middle. The circles and the check mark below are therefore given relative to
        // the centre.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(turn * 180.0 / std::numbers::pi);
        painter.scale(scale, scale);
        const QColor green = QColor::fromRgba(palette::dialog_accent::kGreen);
        QColor halo = green;
        halo.setAlphaF(0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(QPointF(0, 0), 42, 42);
        painter.setBrush(green);
        painter.drawEllipse(QPointF(0, 0), 32, 32);
        QPainterPath check;
        check.moveTo(-13, 1);
        check.lineTo(-4, 10);
        check.lineTo(14, -9);
        painter.setPen(
            QPen(QColor::fromRgba(palette::kLight.onPrimary), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    }

private:
    QVariantAnimation *_animation;
    double _progress = 0;
};

// Paints a listed line: check icon, bold name over its quantity and price, and the code
// chip at the end.
class SuccessLineDelegate final : public QStyledItemDelegate
{
public:
    SuccessLineDelegate(bool dark, QObject *parent)
        : QStyledItemDelegate(parent)
        , _colours(palette::colours(dark))
        , _dark(dark)
    { }

    // The width is nominal; paint() works from the rectangle the view hands it.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(200, kLineHeight); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view uses one painter for its rows, so the pen, brush, font and render hint changed
        // here are put back by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect;
        const QColor green = QColor::fromRgba(palette::dialog_accent::kGreen);
        QFont iconFont = option.font;
        iconFont.setPixelSize(16);
        painter->setFont(iconFont);
        painter->setPen(green);
        const QRect iconBox(box.left() + 10, box.top(), 22, box.height());
        painter->drawText(iconBox, Qt::AlignCenter, QStringLiteral("✔"));

        const QString code = index.data(ItemSuccessLineModel::CodeRole).toString();
        const QFont chipFont = monospace(11);
        // The 34 pixels cover the 22 before the code, the 6 after it and 6 to spare. In a row 480
        // wide a code of 90 pixels gives a chip of 124, under the limit of 160; a longer code
        // stops at a third of the row and is elided.
        const int chipWidth
            = code.isEmpty() ? 0 : qMin(box.width() / 3, QFontMetrics(chipFont).horizontalAdvance(code) + 34);
        const int textLeft = iconBox.right() + 10;
        // Leaves a gap before the chip. With the row starting at 0, a width of 480 and a chip of
        // 124, the text starts at 41 and gets 479 - 41 - 124 - 14 = 300 pixels, ending at 341,
        // while the chip starts at 479 - 124 - 8 = 347.
        const int textWidth = box.right() - textLeft - chipWidth - 14;

        QFont nameFont = option.font;
        nameFont.setPixelSize(palette::font::kBody);
        nameFont.setBold(true);
        painter->setFont(nameFont);
        painter->setPen(QColor::fromRgba(_colours.mainText));
        painter->drawText(QRect(textLeft, box.top() + 7, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, textWidth));
        QFont detailFont = option.font;
        detailFont.setPixelSize(palette::font::kCaption - 1);
        painter->setFont(detailFont);
        painter->setPen(QColor::fromRgba(_colours.secondaryText));
        painter->drawText(QRect(textLeft, box.top() + 27, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(detailFont)
                .elidedText(index.data(ItemSuccessLineModel::DetailRole).toString(), Qt::ElideRight, textWidth));

        if (!code.isEmpty()) {
            const QRectF chip(box.right() - chipWidth - 8, box.center().y() - 11, chipWidth, 22);
            QColor tint = QColor::fromRgba(palette::dialog_accent::kBlue);
            tint.setAlphaF(_dark ? 0.24 : 0.10);
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            painter->drawRoundedRect(chip, 6, 6);
            painter->setPen(QColor::fromRgba(palette::dialog_accent::kBlue));
            QFont qrFont = option.font;
            qrFont.setPixelSize(12);
            painter->setFont(qrFont);
            painter->drawText(
                QRectF(chip.left() + 4, chip.top(), 18, chip.height()), Qt::AlignCenter, QStringLiteral("▦"));
            painter->setFont(chipFont);
            const QRectF codeBox(chip.left() + 22, chip.top(), chip.width() - 28, chip.height());
            painter->drawText(codeBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(chipFont).elidedText(code, Qt::ElideRight, int(codeBox.width())));
        }
        // A separator belongs between rows, so the last one gets none.
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(QColor::fromRgba(_colours.cardBorder));
            painter->drawLine(box.left() + 8, box.bottom(), box.right() - 8, box.bottom());
        }
        painter->restore();
    }

private:
    const palette::Colours &_colours;
    bool _dark;
};

// Stands in for the card while the dialog enters: a picture of the card, scaled up with a
// slight overshoot and faded in. The card itself is there all along (and takes the keys),
// only hidden from view.
class EntranceCover final : public QWidget
{
public:
    EntranceCover(QWidget *parent, QPixmap picture)
        : QWidget(parent)
        , _picture(std::move(picture))
    {
        // Clicks during the entrance pass through the picture to the card beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setProgress(double progress)
    {
        _progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Opacity follows the plain progress, clamped to its legal range. The scale uses a curve
        // that goes past 1 before coming back, which would be no valid opacity.
        painter.setOpacity(qBound(0.0, _progress, 1.0));
        const double scale = QEasingCurve(QEasingCurve::OutBack).valueForProgress(_progress);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        // A pixmap's size is in device pixels, so it is divided by the ratio to get widget units:
        // 920 pixels at a ratio of 2 are drawn 460 wide. Without this the card would look twice as
        // large on such a screen.
        const QSizeF size = QSizeF(_picture.size()) / _picture.devicePixelRatio();
        painter.drawPixmap(
            QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), _picture, QRectF(_picture.rect()));
    }

private:
    QPixmap _picture;
    double _progress = 0;
};

} // namespace

// ---- the line model

ItemSuccessLineModel::ItemSuccessLineModel(QList<ItemSuccessLine> lines, QString currencySymbol, QObject *parent)
    : QAbstractListModel(parent)
    , _lines(std::move(lines))
    , _symbol(std::move(currencySymbol))
{ }

int ItemSuccessLineModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(_lines.size());
}

QVariant ItemSuccessLineModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index, one from another model and a row out of range, so the at() below
    // stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ItemSuccessLine &line = _lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return line.name;
    case DetailRole:
    case Qt::AccessibleDescriptionRole:
        // Painted by the delegate and also given to screen readers, so both carry the same words.
        // With the symbol "₹", 2.5 kg at 99.5 reads "Qty: 2.5 kg · Sell: ₹100"; a missing price
        // reads as 0.
        return QString(QStringLiteral("Qty: ") + ItemSuccessDialog::wholeOrOneDecimal(line.quantity) + QLatin1Char(' ')
            + line.unit + QStringLiteral(" · Sell: ") + _symbol
            + ItemSuccessDialog::noDecimals(line.sellingPrice.value_or(0)));
    case CodeRole:
        return line.lineCode();
    default:
        return {};
    }
}

// ---- the dialog

QString ItemSuccessDialog::wholeOrOneDecimal(double value)
{
    // The choice is made on the unrounded value: 3 gives "3" and 2.5 gives "2.5", but 2.96 is not
    // whole and gives "3.0".
    return fixedText(value, isWhole(value) ? 0 : 1);
}

QString ItemSuccessDialog::wholeOrTwoDecimals(double value)
{
    // For the single item's stock, where finer quantities are kept than in the list: 0.125 gives
    // "0.13", 4 gives "4".
    return fixedText(value, isWhole(value) ? 0 : 2);
}

QString ItemSuccessDialog::noDecimals(double value)
{
    // Halves go away from zero, so a price of 99.5 shows as "100".
    return fixedText(value, 0);
}

QFuture<void> ItemSuccessDialog::show(QWidget *context, const std::optional<QString> &code,
    const QString &currencySymbol, const QString &name, const QString &unit, double quantity, double price,
    ItemSuccessOptions options)
{
    QFuture<void> closed;
    // prepare() fills in the future before present() runs, so the caller gets a valid one even if
    // the dialog were closed at once.
    prepare(context, code, currencySymbol, name, unit, quantity, price, std::move(options), &closed)->present();
    return closed;
}

// Creates the dialog without showing it, so that the costly work can be done early. Deletion hangs
// on the finished signal, so a dialog that is prepared but never presented is not deleted by the
// handler here.
ItemSuccessDialog *ItemSuccessDialog::prepare(QWidget *context, const std::optional<QString> &code,
    const QString &currencySymbol, const QString &name, const QString &unit, double quantity, double price,
    ItemSuccessOptions options, QFuture<void> *closed)
{
    auto *dialog = new ItemSuccessDialog(
        context, isDark(context), code, currencySymbol, name, unit, quantity, price, std::move(options));
    // A QPromise can be moved but not copied; the shared pointer lets both handlers below hold the
    // same one and keeps it alive as long as either needs it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    if (closed)
        *closed = promise->future();
    // Runs twice in the normal course, once on finished and once on destroyed, hence the check
    // before finishing.
    auto settle = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    // The order counts: the action runs first, then the future completes, so code waiting on it
    // finds the action already started. Taking the action out of _pending leaves nothing to run a
    // second time, and a dialog dismissed without a button has none. Deletion is deferred because
    // the dialog is still emitting this signal.
    connect(dialog, &QDialog::finished, dialog, [dialog, settle](int) {
        // The dialog is hidden by now: the action starts from the caller's screen.
        if (auto action = std::exchange(dialog->_pending, nullptr))
            action();
        settle();
        dialog->deleteLater();
    });
    // Covers a dialog destroyed without having finished, for instance together with its parent:
    // whoever waits on the future is still released. By then the derived parts are gone, so the
    // handler touches the promise and nothing of the dialog.
    connect(dialog, &QObject::destroyed, dialog, [settle] { settle(); });
    dialog->drawCard();
    return dialog;
}

ItemSuccessDialog::ItemSuccessDialog(QWidget *context, bool dark, std::optional<QString> code, QString currencySymbol,
    QString name, QString unit, double quantity, double price, ItemSuccessOptions options)
    : OverlayDialog(context, palette::dialog_accent::kDeepBarrier)
    , _dark(dark)
    , _code(std::move(code))
    , _symbol(std::move(currencySymbol))
    , _name(std::move(name))
    , _unit(std::move(unit))
    , _quantity(quantity)
    , _price(price)
    , _options(std::move(options))
{
    setObjectName(QStringLiteral("itemSuccessDialog"));
    setBarrierLabel(QStringLiteral("Dismiss"));
    // A list overrides whatever count the caller gave, and it does so before the titles below are
    // chosen, so the heading and the list agree on the number.
    if (_options.itemsList)
        _options.itemCount = int(_options.itemsList->size());
    setWindowTitle(several() ? QStringLiteral("Items Added") : QStringLiteral("Item Added"));

    const palette::Colours &c = palette::colours(dark);
    QColor blueTint = QColor::fromRgba(palette::dialog_accent::kBlue);
    blueTint.setAlphaF(dark ? 0.5 : 0.35);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("itemSuccessCard"));
    // The nine values are filled in by one arg() call, so text put in for one marker is not
    // searched for another. The role selectors match dynamic properties, which must be set before
    // the widget is first styled; a later change would need the widget to be polished again.
    card->setStyleSheet(
        QStringLiteral("QFrame#itemSuccessCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#itemSuccessCard QLabel { background: transparent; border: none; color: %4; }"
                       "QFrame#itemSuccessCard QLabel[role=\"muted\"] { color: %5; }"
                       "QFrame[role=\"box\"] { background: %6; border: 1px solid %2; border-radius: %7px; }"
                       "QFrame[role=\"rule\"] { background: %2; border: none; }"
                       "QListView { background: %6; border: 1px solid %2; border-radius: %7px; outline: none; }"
                       "QPushButton { background: transparent; color: %4; border: 1px solid %2; border-radius: %7px;"
                       " padding: 10px 8px; font-weight: 700; }"
                       "QPushButton:focus { border: 2px solid %8; }"
                       "QPushButton[role=\"filled\"] { background: %8; color: white; border: none; }"
                       "QPushButton[role=\"filled\"]:focus { border: 2px solid %9; }")
            .arg(palette::css(c.menuBackground), palette::css(c.cardBorder),
                QString::number(palette::radius::kCard * 2), palette::css(c.mainText), palette::css(c.secondaryText),
                palette::css(c.card), QString::number(palette::radius::kCard),
                palette::css(palette::dialog_accent::kBlue), palette::css(c.mainText)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(palette::spacing::kMedium);

    auto *badge = new SuccessBadge;
    // Kept so that hasSettled() can tell when the badge has stopped moving.
    _badgeAnimation = badge->animation();
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    auto *title = new QLabel(several()
            ? QStringLiteral("🎉 ") + QString::number(_options.itemCount) + QStringLiteral(" Items Added to Inventory!")
            : QStringLiteral("🎉 Item Added Successfully!"));
    title->setObjectName(QStringLiteral("successTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle + 2).arg(palette::font::kHeavy));
    layout->addWidget(title);
    auto *subtitle = new QLabel(several()
            ? QStringLiteral("All extracted products are reviewed, saved, and ready for instant billing.")
            : QStringLiteral("Product details, price & stock are ready for billing."));
    subtitle->setObjectName(QStringLiteral("successSubtitleLabel"));
    subtitle->setProperty("role", QStringLiteral("muted"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    subtitle->setTextFormat(Qt::PlainText);
    layout->addWidget(subtitle);

    // The same test picks the buttons further down, so a list gets the list's buttons and a single
    // item gets its own pair.
    layout->addWidget(hasList() ? buildSummaryList() : buildSummarySingle());

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kSmall + 2);
    // Wraps a callback so that an unset one does nothing: the button still closes the dialog.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    if (hasList()) {
        // The number on the Print button counts lines with a usable code, not pieces in stock. The
        // button is left out when that count is 0 or when nobody handles printing.
        const int printable = printableCount();
        if (printable > 0 && _options.onPrintBarcodes)
            buttons->addWidget(addButton(QStringLiteral("printBarcodesButton"), QStringLiteral("🖨"),
                                   QStringLiteral("Print (") + QString::number(printable) + QLatin1Char(')'), false,
                                   run(_options.onPrintBarcodes)),
                1);
        buttons->addWidget(addButton(QStringLiteral("viewInventoryButton"), QStringLiteral("▣"),
                               QStringLiteral("Inventory"), false, run(_options.onViewInventory)),
            1);
        // Without a billing callback this button falls back to the inventory one.
        buttons->addWidget(
            addButton(QStringLiteral("startBillingButton"), QStringLiteral("▤"), QStringLiteral("Billing"), true,
                run(_options.onStartBilling ? _options.onStartBilling : _options.onViewInventory)),
            1);
    } else {
        buttons->addWidget(addButton(QStringLiteral("addAnotherButton"), QStringLiteral("+"),
                               QStringLiteral("Add Another"), false, run(_options.onAddAnother)),
            1);
        // Done and the list's Inventory button run the same callback.
        buttons->addWidget(addButton(QStringLiteral("doneButton"), QStringLiteral("✔"), QStringLiteral("Done"), true,
                               run(_options.onViewInventory)),
            1);
    }
    layout->addLayout(buttons);
    setContent(card);
    // No button holds the focus at the start, so a key still held from the form behind
    // runs nothing; Tab reaches the buttons, and Enter presses the focused one.
    card->setFocusPolicy(Qt::ClickFocus);
    card->setFocus();
}

ItemSuccessDialog::~ItemSuccessDialog() = default;

QWidget *ItemSuccessDialog::buildSummaryList()
{
    // Must be called with itemsList set, since it is dereferenced below without a check.
    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("successListSummary"));
    auto *layout = new QVBoxLayout(summary);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kMedium);

    auto *figures = new QFrame;
    figures->setProperty("role", QStringLiteral("box"));
    auto *row = new QHBoxLayout(figures);
    row->setContentsMargins(8, 10, 8, 10);
    const auto addFigure = [&](const QString &name, const QString &caption, const QString &value) {
        // Puts a thin rule before each figure but the first, whose row is still empty.
        if (row->count() > 0) {
            auto *rule = new QFrame;
            rule->setProperty("role", QStringLiteral("rule"));
            rule->setFixedWidth(1);
            row->addWidget(rule);
        }
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *valueLabel = new QLabel(value);
        valueLabel->setObjectName(name);
        valueLabel->setAlignment(Qt::AlignCenter);
        valueLabel->setTextFormat(Qt::PlainText);
        valueLabel->setStyleSheet(
            QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kHeavy));
        auto *captionLabel = new QLabel(caption);
        captionLabel->setProperty("role", QStringLiteral("muted"));
        captionLabel->setAlignment(Qt::AlignCenter);
        captionLabel->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption - 1));
        column->addWidget(valueLabel);
        column->addWidget(captionLabel);
        row->addLayout(column, 1);
    };
    addFigure(
        QStringLiteral("productsFigureLabel"), QStringLiteral("Products"), QString::number(_options.itemsList->size()));
    addFigure(QStringLiteral("totalStockFigureLabel"), QStringLiteral("Total Stock"), wholeOrOneDecimal(totalStock()));
    addFigure(QStringLiteral("retailValueFigureLabel"), QStringLiteral("Retail Value"),
        _symbol + indianGroupedWhole(retailValue()));
    layout->addWidget(figures);

    // Takes its own copy of the lines and belongs to the dialog, because a view does not own its
    // model. The delegate is parented to the list for the same reason.
    _model = new ItemSuccessLineModel(*_options.itemsList, _symbol, this);
    auto *list = new QListView;
    list->setObjectName(QStringLiteral("successLinesListView"));
    list->setModel(_model);
    list->setItemDelegate(new SuccessLineDelegate(_dark, list));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rows = _model->rowCount();
    // Grows with the rows up to the cap, after which the list scrolls. With a frame of 1 pixel,
    // three rows need 156 + 2 + 2 = 160 and fit; four need 212 and are held at 180, which leaves
    // part of a row showing as a hint to scroll.
    list->setFixedHeight(qMin(kListMaxHeight, rows * kLineHeight + 2 * list->frameWidth() + 2));
    layout->addWidget(list);
    return summary;
}

QWidget *ItemSuccessDialog::buildSummarySingle()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("successItemBox"));
    box->setProperty("role", QStringLiteral("box"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(palette::spacing::kSmall + 2);

    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(QStringLiteral("📦"));
    icon->setStyleSheet(QStringLiteral("font-size: 22px;"));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new ElidedLabel(_name.isEmpty() ? QStringLiteral("Unnamed Product") : _name);
    name->setObjectName(QStringLiteral("successItemNameLabel"));
    name->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kBody + 2).arg(palette::font::kBold));
    // A count can come without a list, and then this line tells the number of products in place of
    // the unit.
    auto *line = new QLabel(several() ? QString::number(_options.itemCount) + QStringLiteral(" total products imported")
                                      : QStringLiteral("Unit: ") + _unit.toUpper());
    line->setObjectName(QStringLiteral("successItemLineLabel"));
    line->setProperty("role", QStringLiteral("muted"));
    line->setTextFormat(Qt::PlainText);
    names->addWidget(name);
    names->addWidget(line);
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addLayout(names, 1);
    layout->addLayout(head);

    auto *divider = new QFrame;
    divider->setProperty("role", QStringLiteral("rule"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    auto *facts = new QHBoxLayout;
    facts->setSpacing(palette::spacing::kLarge);
    const auto addFact = [&](const QString &objectName, const QString &caption, const QString &value, bool mono) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *captionLabel = new QLabel(caption);
        captionLabel->setProperty("role", QStringLiteral("muted"));
        captionLabel->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption - 1));
        auto *valueLabel = new ElidedLabel(value);
        valueLabel->setObjectName(objectName);
        // The code gets a fixed-width font through setFont(), the other values their weight
        // through a style sheet; ElidedLabel paints with whichever font results.
        if (mono)
            valueLabel->setFont(monospace(palette::font::kBody));
        else
            valueLabel->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
        column->addWidget(captionLabel);
        column->addWidget(valueLabel);
        facts->addLayout(column, 1);
    };
    addFact(QStringLiteral("sellingPriceValueLabel"), QStringLiteral("Selling Price"),
        _symbol + QLatin1Char(' ') + noDecimals(_price), false);
    addFact(QStringLiteral("stockAddedValueLabel"), QStringLiteral("Stock Added"),
        wholeOrTwoDecimals(_quantity) + QLatin1Char(' ') + _unit, false);
    // The third column appears for a code with something other than blanks in it; otherwise price
    // and stock share the width.
    if (_code && !_code->trimmed().isEmpty())
        addFact(QStringLiteral("barcodeValueLabel"), QStringLiteral("Barcode"), *_code, true);
    layout->addLayout(facts);
    return box;
}

QPushButton *ItemSuccessDialog::addButton(
    const QString &name, const QString &icon, const QString &text, bool filled, std::function<void()> action)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    // Not a default button: the dialog would then press the first one on any Enter.
    // Enter presses the focused button (see eventFilter).
    button->setAutoDefault(false);
    button->installEventFilter(this);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(textIcon(icon, nullptr,
        filled ? QColor::fromRgba(palette::kLight.onPrimary) : QColor::fromRgba(palette::colours(_dark).mainText)));
    if (filled)
        button->setProperty("role", QStringLiteral("filled"));
    // Each button goes through closeThen(), so its action is held back until the dialog has
    // closed.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { closeThen(action); });
    return button;
}

bool ItemSuccessDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(watched);
        // A plain Return on a focused button clicks it, and the event stops here so that the
        // dialog does not handle the same key again. With a modifier held, or for another key, the
        // base class decides.
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            button->click();
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

void ItemSuccessDialog::closeThen(std::function<void()> action)
{
    // Once the dialog is hidden a further click is ignored, so it cannot replace the pending
    // action or accept twice.
    if (!isVisible())
        return;
    // Must be stored before accept(), which emits finished while it runs; the handler set up in
    // prepare() looks for the action at that moment.
    _pending = std::move(action);
    accept();
}

int ItemSuccessDialog::printableCount() const
{
    int count = 0;
    if (_options.itemsList)
        for (const ItemSuccessLine &line : *_options.itemsList)
            count += line.printable() ? 1 : 0;
    return count;
}

double ItemSuccessDialog::totalStock() const
{
    double total = 0;
    // A quantity that is not finite is skipped, as one such line would spoil the whole sum: 10,
    // NaN and 2.5 total 12.5.
    if (_options.itemsList)
        for (const ItemSuccessLine &line : *_options.itemsList)
            total += std::isfinite(line.quantity) ? line.quantity : 0;
    return total;
}

double ItemSuccessDialog::retailValue() const
{
    double total = 0;
    if (_options.itemsList)
        for (const ItemSuccessLine &line : *_options.itemsList) {
            // The product is tested and not its factors, since an infinite quantity with a missing
            // price gives infinity times 0, which is NaN. Ten at 25 plus four without a price come
            // to 250.
            const double value = line.quantity * line.sellingPrice.value_or(0);
            total += std::isfinite(value) ? value : 0;
        }
    return total;
}

bool ItemSuccessDialog::hasSettled() const
{
    // Two animations run on their own clocks, the card's entrance and the badge, and both must be
    // over.
    return _settled && _badgeAnimation->state() == QAbstractAnimation::Stopped;
}

void ItemSuccessDialog::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    // The animation object stays after it has finished, so showing the dialog again does not
    // replay the entrance.
    if (!_entrance)
        startEntrance();
}

void ItemSuccessDialog::drawCard()
{
    // The card has its proper size only after the layout has run; a picture taken earlier would
    // not match at the entrance and would be drawn again.
    relayout();
    _drawnCard = content()->grab();
}

void ItemSuccessDialog::startEntrance()
{
    QWidget *card = content();
    relayout();
    // Drawn beforehand, the card is taken as it is unless its size has changed since.
    QPixmap picture = std::exchange(_drawnCard, QPixmap());
    // The size or the pixel ratio may differ from when the card was drawn, say after the window
    // was resized or moved to another screen. A stale picture would look stretched or blurred, so
    // a new one is taken.
    if (picture.isNull() || picture.deviceIndependentSize() != QSizeF(card->size())
        || picture.devicePixelRatio() != card->devicePixelRatioF())
        picture = card->grab();
    auto *cover = new EntranceCover(this, std::move(picture));
    cover->setGeometry(card->geometry());
    // Comes after the picture is taken, or the grab would be transparent too. Zero opacity is used
    // in place of hide() because a hidden widget would lose the keyboard focus.
    auto *hidden = new QGraphicsOpacityEffect(card);
    hidden->setOpacity(0);
    card->setGraphicsEffect(hidden);
    cover->show();
    cover->raise();
    _cover = cover;
    _entrance = new QVariantAnimation(this);
    _entrance->setDuration(360);
    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    // The cover is the context of this connection, so the link ends when the cover is deleted.
    connect(_entrance, &QVariantAnimation::valueChanged, cover,
        [cover](const QVariant &value) { cover->setProgress(value.toDouble()); });
    connect(_entrance, &QVariantAnimation::finished, this, [this, card] {
        // Removing the effect also deletes it and brings the real card into view, just as the
        // picture over it goes away.
        card->setGraphicsEffect(nullptr);
        delete _cover;
        _cover = nullptr;
        _settled = true;
    });
    _entrance->start();
}

QSize ItemSuccessDialog::contentSize(QSize area) const
{
    // A narrow area shrinks the card: 400 wide gives 372, while 1000 gives the full 520 or 460. An
    // area below 28 gives 0 and not a negative width.
    const int width = qMax(0, qMin(several() ? 520 : 460, area.width() - 28));
    // Wrapped text makes the height depend on the width. A content without such a rule answers
    // with a negative number, and its size hint is used instead; the result never exceeds the
    // area's height less 28.
    int height = content() ? content()->heightForWidth(width) : 0;
    if (height <= 0 && content())
        height = content()->sizeHint().height();
    return QSize(width, qMin(height, qMax(0, area.height() - 28)));
}

} // namespace tarvello
