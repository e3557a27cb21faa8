// The searchable unit picker.
#include "core/presentation/item_editor/unit_picker_dialog.h"

#include "core/presentation/widgets/validated_form.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Lets the user choose a unit from the catalog, or type a custom one, and returns the answer as a
// future. The filter held by the dialog is the shared state: the search box and the chips write to
// it and then call rebuild(), which has unitPickerVisibleUnits() work out the rows and passes them
// to the list model, whose roles the row delegate paints. A clicked or activated row and the
// custom button end in choose(), which stores the answer and accepts the dialog. The constructor
// fills the list once itself, so the dialog is complete before pick() presents it.
QString unitDimensionLabel(UnitDimension dimension)
{
    switch (dimension) {
    case UnitDimension::count:
        return QStringLiteral("Count");
    case UnitDimension::mass:
        return QStringLiteral("Weight");
    case UnitDimension::volume:
        return QStringLiteral("Volume");
    case UnitDimension::length:
        return QStringLiteral("Length");
    case UnitDimension::area:
        return QStringLiteral("Area");
    case UnitDimension::time:
        return QStringLiteral("Time");
    case UnitDimension::package:
        return QStringLiteral("Packaged item");
    case UnitDimension::service:
        return QStringLiteral("Service");
    }
    // Reached only by a value outside the listed enumerators. The switch has no default, so a
    // compiler that checks enum switches can point out a dimension added later without a label.
    return {};
}

// Count and package share an icon, as do length and area, so the icon alone does not identify the
// dimension; the row shows the label as well.
QString unitDimensionIcon(UnitDimension dimension)
{
    switch (dimension) {
    case UnitDimension::count:
    case UnitDimension::package:
        return QStringLiteral("📦");
    case UnitDimension::mass:
        return QStringLiteral("⚖");
    case UnitDimension::volume:
        return QStringLiteral("💧");
    case UnitDimension::length:
    case UnitDimension::area:
        return QStringLiteral("📏");
    case UnitDimension::time:
        return QStringLiteral("🕒");
    case UnitDimension::service:
        return QStringLiteral("🛠");
    }
    return {};
}

// Walks the catalog in its own order and keeps the units that pass the dimension, the suggestions
// and the search, in that order. The result holds addresses of the catalog's entries, not copies,
// so those entries must outlive the list. The unit found for the initial value is in the result
// whatever the filter says.
QList<const UnitDefinition *> unitPickerVisibleUnits(const UnitPickerFilter &filter)
{
    const QString query = filter.search.trimmed().toLower();
    QSet<QString> suggested;
    // Suggestions are compared with unit codes below, so they are normalized first; the set also
    // folds different spellings of one code together. A suggestion whose result is no catalog code
    // just matches nothing.
    for (const QString &suggestion : filter.suggestions)
        suggested.insert(UnitCatalog::normalize(suggestion));
    const UnitDefinition *current = UnitCatalog::find(filter.initialValue);
    // The suggestions narrow the list only while nothing is typed and no dimension is set: a
    // search goes through the whole catalog even with the "Suggested" chip checked. Without
    // suggestions all units are listed, rather than none.
    const bool onlySuggested = query.isEmpty() && filter.suggestedOnly && !filter.dimension && !suggested.isEmpty();

    QList<const UnitDefinition *> kept;
    bool currentKept = false;
    for (const UnitDefinition &unit : UnitCatalog::units()) {
        if (filter.dimension && unit.dimension != *filter.dimension)
            continue;
        if (onlySuggested && !suggested.contains(unit.code))
            continue;
        if (!query.isEmpty()) {
            // Both sides are in lower case and any part of the text may match, so " KG " is
            // searched as "kg", and "g" also finds a unit whose code is "kg". The aliases are
            // tried only when name, code and symbol have failed.
            bool matches = unit.name.toLower().contains(query) || unit.code.toLower().contains(query)
                || unit.symbol.toLower().contains(query);
            for (qsizetype i = 0; !matches && i < unit.aliases.size(); ++i)
                matches = unit.aliases.at(i).toLower().contains(query);
            if (!matches)
                continue;
        }
        kept.append(&unit);
        currentKept = currentKept || (current && unit.code == current->code);
    }
    // A current unit that the filter dropped goes to the top, so the user still sees what is set.
    // A search that matches nothing therefore leaves one row when there is a current unit, and an
    // empty list only when there is none.
    if (current && !currentKept)
        kept.prepend(current);
    return kept;
}

// ---- the list model

UnitListModel::UnitListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

// Replaces the rows and the current code inside one model reset, so a view never sees new rows
// with the old mark. The reset also makes attached views drop their selection and current index.
void UnitListModel::setUnits(QList<const UnitDefinition *> units, const QString &currentCode)
{
    beginResetModel();
    _units = std::move(units);
    _currentCode = currentCode;
    endResetModel();
}

// Null for a row out of range, including the -1 that an invalid index reports, so callers can pass
// on a view's row unchecked but must test the result.
const UnitDefinition *UnitListModel::unitAt(int row) const
{
    return row >= 0 && row < _units.size() ? _units.at(row) : nullptr;
}

int UnitListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has rows. Returning the size for a valid parent
    // would claim children under every unit.
    return parent.isValid() ? 0 : int(_units.size());
}

QVariant UnitListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, indexes of another model and rows beyond the end, which makes the
    // unchecked at() below hold.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UnitDefinition *unit = _units.at(index.row());
    const bool current = unit->code == _currentCode;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The explicit QString matters when Qt's string builder is enabled: the + chain then has a
        // builder type, which does not turn into a QVariant by itself.
        return QString(unit->name + QStringLiteral("  (") + unit->symbol + QLatin1Char(')'));
    case Qt::DecorationRole:
        // A text, not a QIcon: Qt's stock delegate would not draw it as a decoration, so the row
        // delegate reads this role as a string and draws it.
        return unitDimensionIcon(unit->dimension);
    case Qt::FontRole: {
        QFont font;
        font.setBold(current);
        return font;
    }
    case CodeRole:
        return unit->code;
    case DimensionLabelRole:
    case Qt::AccessibleDescriptionRole:
        return unitDimensionLabel(unit->dimension);
    case CurrentRole:
        return current;
    default:
        return {};
    }
}

QHash<int, QByteArray> UnitListModel::roleNames() const
{
    // Starts from the inherited names so that the standard roles, such as "display", stay
    // available beside the added ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(CodeRole, "code");
    names.insert(DimensionLabelRole, "dimensionLabel");
    names.insert(CurrentRole, "current");
    return names;
}

namespace {

// Paints a unit row: the dimension icon, the title over the dimension label, a check
// mark on the current unit and a thin divider under every row but the last.
class UnitRowDelegate final : public QStyledItemDelegate
{
public:
    UnitRowDelegate(bool dark, QObject *parent)
        : QStyledItemDelegate(parent)
        , _colours(palette::colours(dark))
    { }

    // The height is the same for each row, which the list's uniform item sizes depend on. It has
    // to hold what paint() places: the title from 8 to 27 pixels below the top and the dimension
    // label from 29 to 46, with the divider on the last line, 53.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(200, 54); }

    // Draws the whole row without calling the base class, so the selection and focus backgrounds
    // have to be painted here too. Painter changes stay between save() and restore(), because the
    // view uses the same painter for other rows.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QRect box = option.rect;
        const bool current = index.data(UnitListModel::CurrentRole).toBool();
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        if (selected || focused) {
            QColor tint = QColor::fromRgba(palette::dialog_accent::kBlue);
            // The focused row gets the stronger tint; a row that is selected without focus, for
            // example while the user is in the search box, gets the weaker one.
            tint.setAlphaF(focused ? 0.16 : 0.10);
            painter->fillRect(box, tint);
        }
        const QColor blue = QColor::fromRgba(palette::dialog_accent::kBlue);
        const QColor text = QColor::fromRgba(_colours.mainText);
        const QColor muted = QColor::fromRgba(_colours.secondaryText);

        QFont iconFont = option.font;
        iconFont.setPixelSize(18);
        painter->setFont(iconFont);
        painter->setPen(current ? blue : muted);
        const QRect iconBox(box.left() + 12, box.top(), 28, box.height());
        painter->drawText(iconBox, Qt::AlignCenter, index.data(Qt::DecorationRole).toString());

        const int textLeft = iconBox.right() + 12;
        // The title gives up room only on the current row. In a row from x = 0 to 499 the text
        // starts at 51 and is 440 wide, or 408 with the check mark; it then ends at 458, and the
        // mark's box starts at 463.
        const int checkWidth = current ? 32 : 0;
        const QRect titleBox(textLeft, box.top() + 8, box.right() - textLeft - checkWidth - 8, 20);
        QFont titleFont = option.font;
        titleFont.setPixelSize(palette::font::kBody + 1);
        titleFont.setBold(current);
        painter->setFont(titleFont);
        painter->setPen(text);
        // The text is measured with the title font as just set up, bold included; the wider bold
        // text of the current row would otherwise be cut off instead of elided.
        painter->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, titleBox.width()));

        QFont subFont = option.font;
        subFont.setPixelSize(palette::font::kCaption);
        painter->setFont(subFont);
        painter->setPen(muted);
        painter->drawText(QRect(textLeft, titleBox.bottom() + 2, titleBox.width(), 18),
            Qt::AlignLeft | Qt::AlignVCenter, index.data(UnitListModel::DimensionLabelRole).toString());

        if (current) {
            painter->setFont(iconFont);
            painter->setPen(blue);
            painter->drawText(QRect(box.right() - checkWidth - 4, box.top(), checkWidth, box.height()), Qt::AlignCenter,
                QStringLiteral("✓"));
        }
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(QColor::fromRgba(_colours.cardBorder));
            painter->drawLine(box.left() + 12, box.bottom(), box.right() - 12, box.bottom());
        }
        painter->restore();
    }

private:
    // A reference, not a copy: what palette::colours() returns must outlive the delegate.
    const palette::Colours &_colours;
};

} // namespace

// ---- the dialog

QFuture<std::optional<QString>> UnitPickerDialog::pick(
    QWidget *context, const QString &initialValue, const QStringList &suggestions, bool dark)
{
    auto *dialog = new UnitPickerDialog(context, initialValue, suggestions, dark);
    // The future is tied to the dialog before it is presented, so no early close can be missed.
    // The lambda holds a bare pointer and may run only while the dialog exists.
    auto future = answerOf<QString>(dialog, [dialog] { return dialog->choice(); });
    dialog->present();
    return future;
}

// Builds the card from top to bottom, then connects the signals, then fills the list. The filter's
// initial value and suggestions are set first because the closing rebuild() reads them.
UnitPickerDialog::UnitPickerDialog(QWidget *context, QString initialValue, QStringList suggestions, bool dark)
    : OverlayDialog(context)
    , _dark(dark)
{
    setObjectName(QStringLiteral("unitPickerDialog"));
    setWindowTitle(QStringLiteral("Select unit"));
    _filter.initialValue = std::move(initialValue);
    _filter.suggestions = std::move(suggestions);

    const palette::Colours &c = palette::colours(dark);
    const QString text = palette::css(c.mainText);
    const QString muted = palette::css(c.secondaryText);
    const QString blue = palette::css(palette::dialog_accent::kBlue);
    QColor blueTint = QColor::fromRgba(palette::dialog_accent::kBlue);
    blueTint.setAlphaF(dark ? 0.22 : 0.10);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("unitPickerCard"));
    // Filled in two steps: the first arg() call takes nine values for %1 to %9, the second the
    // remaining %10 and %11. Placeholders go by number, not by their place in the text, so a new
    // one should be %12 with its value added to the second call.
    card->setStyleSheet(QStringLiteral(
        "QFrame#unitPickerCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
        "QFrame#unitPickerCard QLabel { color: %4; background: transparent; }"
        "QLabel[role=\"muted\"] { color: %5; }"
        "QLineEdit { background: %6; color: %4; border: 1px solid %7; border-radius: %8px;"
        " padding: 8px 12px; }"
        "QLineEdit:focus { border: 2px solid %9; }"
        "QPushButton[role=\"chip\"] { background: transparent; color: %4; border: 1px solid %7;"
        " border-radius: 14px; padding: 5px 12px; }"
        "QPushButton[role=\"chip\"]:checked { background: %10; color: %9; border-color: %9;"
        " font-weight: 700; }"
        "QPushButton[role=\"chip\"]:focus { border: 2px solid %9; }"
        "QPushButton#useCustomButton { background: %9; color: white; border: none;"
        " border-radius: %11px; padding: 8px 14px; font-weight: 700; }"
        "QPushButton#useCustomButton:disabled { background: %7; color: %5; }"
        "QPushButton#useCustomButton:focus { border: 2px solid %4; }"
        "QToolButton { background: transparent; color: %5; border: none; font-size: 16px; padding: 4px; }"
        "QToolButton:focus { border: 2px solid %9; border-radius: 8px; }"
        "QListView { background: transparent; border: 1px solid %2; border-radius: %11px; outline: none; }"
        "QFrame#unitPickerCard QLabel#unitInfoLabel { background: %10; border-radius: %11px; padding: 8px 10px; }"
        "QScrollBar:horizontal { height: 4px; background: transparent; border: none; }"
        "QScrollBar::handle:horizontal { background: %7; border-radius: 2px; min-width: 24px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }")
                            .arg(palette::css(c.menuBackground), palette::css(c.cardBorder),
                                QString::number(palette::radius::kCard * 2), text, muted, palette::css(c.fieldFill),
                                palette::css(c.fieldBorder), QString::number(palette::radius::kSmall + 4), blue)
                            .arg(palette::css(blueTint.rgba()), QString::number(palette::radius::kSmall)));

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(palette::spacing::kMedium);

    // Header.
    auto *header = new QHBoxLayout;
    auto *tile = new QLabel(QStringLiteral("📏"));
    tile->setObjectName(QStringLiteral("unitPickerTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(42, 42);
    // The tile needs a style sheet of its own: the card's sheet makes its labels transparent, and
    // a widget's own sheet takes precedence over that of an ancestor.
    tile->setStyleSheet(
        QStringLiteral("QLabel#unitPickerTile { background: %1; border-radius: %2px; font-size: 20px; }")
            .arg(palette::css(blueTint.rgba()), QString::number(palette::radius::kCard)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Select unit"));
    title->setObjectName(QStringLiteral("unitPickerTitleLabel"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kHeavy));
    auto *subtitle = new QLabel(QStringLiteral("Choose a suitable stock/sale unit for this item"));
    subtitle->setProperty("role", QStringLiteral("muted"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("closePickerButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(tile);
    header->addSpacing(palette::spacing::kMedium);
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    // Search.
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("unitSearchLineEdit"));
    _search->setPlaceholderText(QStringLiteral("Search kg, gram, ml, bottle, strip…"));
    _search->addAction(
        textIcon(QStringLiteral("🔍"), nullptr, QColor::fromRgba(c.secondaryText)), QLineEdit::LeadingPosition);
    _search->installEventFilter(this);
    layout->addWidget(_search);

    // Chips: "Suggested", "All", then one per dimension.
    auto *chipRow = new QWidget;
    chipRow->setObjectName(QStringLiteral("unitChipRow"));
    chipRow->setStyleSheet(QStringLiteral("QWidget#unitChipRow { background: transparent; }"));
    auto *chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 2, 0, 2);
    chipLayout->setSpacing(palette::spacing::kSmall);
    _chips = new QButtonGroup(this);
    // Exactly one chip stays checked: clicking the checked chip again does not clear it, so there
    // is always a filter mode to show.
    _chips->setExclusive(true);
    const auto addChip = [&](const QString &label, const QString &name, int id) {
        auto *chip = new QPushButton(label);
        chip->setObjectName(name);
        // The style sheet selects chips by this property. It is set before the button is first
        // styled; a later change would need the style applied again to show.
        chip->setProperty("role", QStringLiteral("chip"));
        chip->setCheckable(true);
        // Push buttons in a QDialog are auto-default, so without this Enter in a text box could
        // click a chip. The custom button below turns it off for the same reason.
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        _chips->addButton(chip, id);
        chipLayout->addWidget(chip);
    };
    // The ids carry the meaning of a click: the handler takes any id below kSuggestedChip as a
    // dimension value. Further special chips therefore need ids above 100, and dimension values
    // must stay below it.
    constexpr int kSuggestedChip = 100; // the dimensions take 0 to 7
    constexpr int kAllChip = 101;
    addChip(QStringLiteral("Suggested"), QStringLiteral("suggestedChipButton"), kSuggestedChip);
    addChip(QStringLiteral("All"), QStringLiteral("allChipButton"), kAllChip);
    for (UnitDimension dimension :
        { UnitDimension::count, UnitDimension::mass, UnitDimension::volume, UnitDimension::length, UnitDimension::area,
            UnitDimension::time, UnitDimension::package, UnitDimension::service })
        addChip(
            unitDimensionLabel(dimension), unitDimensionName(dimension) + QStringLiteral("ChipButton"), int(dimension));
    chipLayout->addStretch(1);
    // This does not run the click handler: idClicked reports clicks, not setChecked(). The first
    // rebuild() uses the filter's initial suggestedOnly, so that default has to agree with the
    // chip checked here.
    _chips->button(kSuggestedChip)->setChecked(true);
    auto *chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("unitChipScroll"));
    chipScroll->setProperty("role", QStringLiteral("chipRow"));
    chipScroll->setWidget(chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea#unitChipScroll { background: transparent; }"));
    chipScroll->viewport()->setAutoFillBackground(false);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured after the chips are in, since the hint depends on them. The 12 extra pixels leave
    // room for the thin horizontal scroll bar, which would otherwise take height from the chips;
    // vertical scrolling is off, so anything cut off could not be reached.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 12);
    layout->addWidget(chipScroll);

    _caption = new QLabel(QStringLiteral("Recommended for this business/item"));
    _caption->setObjectName(QStringLiteral("recommendedCaptionLabel"));
    _caption->setProperty("role", QStringLiteral("muted"));
    _caption->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kCaption).arg(palette::font::kBold));
    layout->addWidget(_caption);

    // The list, or its empty state.
    _model = new UnitListModel(this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("unitListView"));
    _list->setModel(_model);
    // setItemDelegate() does not take ownership, so the list is made the delegate's parent to have
    // it deleted along. The model is parented to the dialog in the same way.
    _list->setItemDelegate(new UnitRowDelegate(dark, _list));
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->installEventFilter(this);
    layout->addWidget(_list, 1);
    // Takes the same place and stretch as the list. rebuild() shows one of the two, and as a
    // layout gives hidden widgets no room, the card does not shift.
    _empty = new QLabel(QStringLiteral("No matching units"));
    _empty->setObjectName(QStringLiteral("noMatchingUnitsLabel"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setProperty("role", QStringLiteral("muted"));
    layout->addWidget(_empty, 1);

    auto *info = new QLabel(QStringLiteral("kg↔g and L↔ml are measurable conversions. Box, strip, bottle and similar "
                                           "pack sizes need a product-specific conversion."));
    info->setObjectName(QStringLiteral("unitInfoLabel"));
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption));
    layout->addWidget(info);

    auto *customRow = new QHBoxLayout;
    _custom = new QLineEdit;
    _custom->setObjectName(QStringLiteral("customUnitLineEdit"));
    _custom->setPlaceholderText(QStringLiteral("Custom unit for this item"));
    _useCustom = new QPushButton(QStringLiteral("Use custom"));
    _useCustom->setObjectName(QStringLiteral("useCustomButton"));
    _useCustom->setAutoDefault(false);
    // The text box starts empty and has sent no textChanged yet, so the disabled state has to be
    // set by hand.
    _useCustom->setEnabled(false);
    customRow->addWidget(_custom, 1);
    customRow->addWidget(_useCustom);
    layout->addLayout(customRow);

    auto *note = new QLabel(QStringLiteral("Custom units stay item-specific and are not converted automatically."));
    note->setObjectName(QStringLiteral("customUnitNoteLabel"));
    note->setProperty("role", QStringLiteral("muted"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption));
    layout->addWidget(note);

    setContent(card);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &search) {
        _filter.search = search;
        rebuild();
    });
    // Sets both filter fields on each click, so nothing remains of the previous chip. Id 100 gives
    // suggestedOnly without a dimension, 101 neither, and 3 gives UnitDimension(3) with
    // suggestedOnly off. The search text is kept and still applies.
    connect(_chips, &QButtonGroup::idClicked, this, [this](int id) {
        _filter.suggestedOnly = id == kSuggestedChip;
        _filter.dimension = id < kSuggestedChip ? std::optional<UnitDimension>(UnitDimension(id)) : std::nullopt;
        rebuild();
    });
    connect(_custom, &QLineEdit::textChanged, this,
        [this](const QString &custom) { _useCustom->setEnabled(!custom.trimmed().isEmpty()); });
    connect(_useCustom, &QPushButton::clicked, this, [this] {
        // The custom text goes through the same normalize() as the suggestions, so the answer has
        // the form that is compared with catalog codes. Blank text is refused here as well as by
        // the disabled button.
        if (!_custom->text().trimmed().isEmpty())
            choose(UnitCatalog::normalize(_custom->text()));
    });
    connect(_list, &QListView::clicked, this, &UnitPickerDialog::chooseRow);
    // Enter on a row arrives only as activated. Where the platform activates on a single click,
    // one click sends both signals, which choose() allows for.
    connect(_list, &QListView::activated, this, &UnitPickerDialog::chooseRow);

    rebuild();
    // Neither box takes focus at the start; the list does, and typing there goes on in
    // the search box.
    _list->setFocus();
}

UnitPickerDialog::~UnitPickerDialog() = default;

// At most 560 by 680, with at least 20 pixels free on each side: an area of 400 by 900 gives 360
// by 680. The outer qMax() keeps a tiny area, such as 30 wide, from giving a negative size.
QSize UnitPickerDialog::contentSize(QSize area) const
{
    return QSize(qMax(0, qMin(560, area.width() - 40)), qMax(0, qMin(680, area.height() - 40)));
}

// Brings the list, the empty text and the caption in line with the filter; whoever changes the
// filter has to call it. The model is filled first because the visibility of the list depends on
// its new row count.
void UnitPickerDialog::rebuild()
{
    const UnitDefinition *current = UnitCatalog::find(_filter.initialValue);
    _model->setUnits(unitPickerVisibleUnits(_filter), current ? current->code : QString());
    const bool empty = _model->rowCount() == 0;
    _list->setVisible(!empty);
    _empty->setVisible(empty);
    // Without suggestions the "Suggested" chip lists all units, so the caption calling them
    // recommended is hidden.
    _caption->setVisible(!_filter.dimension && _filter.suggestedOnly && !_filter.suggestions.isEmpty());
}

// Does nothing when the index has no unit behind it, so the dialog stays open.
void UnitPickerDialog::chooseRow(const QModelIndex &index)
{
    if (const UnitDefinition *unit = _model->unitAt(index.row()))
        choose(unit->code);
}

void UnitPickerDialog::choose(const QString &code)
{
    if (_choice)
        return; // a click and its activation both arrive; the first decides
    // Stored before accept(), since the future's answer is read from the dialog once it closes.
    // Closing by reject() never comes through here and leaves the choice unset.
    _choice = code;
    accept();
}

// Links the keyboard use of the list and the search box. Returning true keeps the key from the
// watched widget; keys not handled here go on to the base class.
bool UnitPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list && event->type() == QEvent::KeyPress) {
        // Typing on the list searches: the key goes on into the search box.
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Only the first character is tested. Arrow keys have no text, and Enter, Escape and
        // Backspace give control characters, so all of these stay with the list, as do Space and
        // shortcuts with Ctrl, Alt or Meta. Shift is not excluded, so capitals reach the search.
        const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isSpace()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (printable) {
            _search->setFocus();
            // insert() sends textChanged at once, so the list is already rebuilt when this
            // returns. Swallowing the key afterwards keeps the list from also using it for its own
            // jump-to-row search.
            _search->insert(typed);
            return true;
        }
    }
    if (watched == _search && event->type() == QEvent::KeyPress) {
        // Down from the search box goes into the list, at its first row.
        auto *key = static_cast<QKeyEvent *>(event);
        // With no rows the list is hidden and could not take the focus, so the key is left to the
        // search box.
        if (key->key() == Qt::Key_Down && _model->rowCount() > 0) {
            _list->setFocus();
            // The model reset of the last search has cleared the view's current row, so it is set
            // here; Enter then has a row to activate.
            _list->setCurrentIndex(_model->index(0));
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

} // namespace tarvello
