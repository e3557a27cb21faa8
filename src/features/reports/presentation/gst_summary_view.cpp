// The GST summary tab.
#include "features/reports/presentation/gst_summary_view.h"

#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Tones of the tab, applied by restyle() for the theme in force: the dark green of tax
// figures and the slab chip, the blue of inter-state tax.
enum class GstTone { Plain, Muted, Green, Blue };

// Only records the style a label should have, as dynamic properties; nothing changes on screen
// until restyle() turns them into a style sheet. A label that never passes through here has no
// "gstTone" and is left alone by restyle().
void tone(QLabel *label, GstTone kind, int pixels, bool bold)
{
    label->setProperty("gstTone", int(kind));
    label->setProperty("gstPixels", pixels);
    label->setProperty("gstBold", bold);
}

// The label comes back without a parent, so the caller has to put it into a widget's layout, which
// then owns it. It also stays unstyled until the next restyle().
QLabel *slabLabel(const QString &text, const QString &objectName, GstTone kind, int pixels, bool bold)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    tone(label, kind, pixels, bold);
    return label;
}

// Appends a caption and amount pair to the card. `kind` is the prefix of both object names, so
// "cgst" gives "cgstLineLabel" and "cgstAmountLabel"; changing a prefix changes the names the
// header promises. The caption takes the spare width, which pushes the amount to the right edge.
void addLine(QVBoxLayout *card, const QString &kind, const QString &label, double amount, GstTone labelTone,
    GstTone amountTone, bool bold)
{
    auto *row = new QHBoxLayout;
    row->addWidget(slabLabel(label, kind + QStringLiteral("LineLabel"), labelTone, 13, bold), 1);
    QLabel *value = slabLabel(formatIndianMoney(amount), kind + QStringLiteral("AmountLabel"), amountTone, 13, bold);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value);
    card->addLayout(row);
}

// Builds the card for one slab from top to bottom: chip and invoice count, turnover, the tax lines
// that apply, then the slab total. The card has no parent yet; setSummary() adds it to the layout
// and then runs restyle().
QWidget *slabCard(const JsonMap &slab)
{
    QFrame *card = reportCard(QStringLiteral("gstSlabCard"));
    // The card's layout has to be a QVBoxLayout, because every line below is added through this
    // pointer.
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    auto *head = new QHBoxLayout;
    QLabel *chip = slabLabel(readString(slab, "slabLabel"), QStringLiteral("slabChipLabel"), GstTone::Green, 12, true);
    // Makes restyle() use the filled chip look, which replaces the colour of the Green tone; the
    // size and weight given above still apply.
    chip->setProperty("gstChip", true);
    head->addWidget(chip, 0, Qt::AlignLeft);
    head->addStretch(1);
    QLabel *count
        = slabLabel(countedText(readInt(slab, "invoiceCount"), QStringLiteral("Invoice"), QStringLiteral("Invoices")),
            QStringLiteral("slabInvoicesLabel"), GstTone::Muted, 12, false);
    head->addWidget(count);
    layout->addLayout(head);

    addLine(layout, QStringLiteral("taxable"), QStringLiteral("Taxable Turnover:"), readDouble(slab, "taxableAmount"),
        GstTone::Plain, GstTone::Plain, true);
    const double cgst = readDouble(slab, "cgst");
    const double sgst = readDouble(slab, "sgst");
    const double utgst = readDouble(slab, "utgst");
    const double igst = readDouble(slab, "igst");
    // The two halves of intra-state tax appear as a pair: when either is above zero both lines are
    // added, even if the other reads 0. A slab with only igst at 180 skips this block and gets the
    // IGST line alone.
    if (cgst > 0 || sgst > 0) {
        addLine(layout, QStringLiteral("cgst"), QStringLiteral("CGST (Intra-State):"), cgst, GstTone::Muted,
            GstTone::Plain, false);
        addLine(layout, QStringLiteral("sgst"), QStringLiteral("SGST (Intra-State):"), sgst, GstTone::Muted,
            GstTone::Plain, false);
    }
    // A union territory's share stands on its own line, so the lines add up to the slab tax.
    if (utgst > 0)
        addLine(layout, QStringLiteral("utgst"), QStringLiteral("UTGST (Intra-UT):"), utgst, GstTone::Muted,
            GstTone::Plain, false);
    if (igst > 0)
        addLine(layout, QStringLiteral("igst"), QStringLiteral("IGST (Inter-State):"), igst, GstTone::Blue,
            GstTone::Blue, false);
    layout->addWidget(reportDivider());
    // The total is the slab's own "totalTax", not a sum of the lines above it.
    addLine(layout, QStringLiteral("total"), QStringLiteral("Total Slab Tax:"), readDouble(slab, "totalTax"),
        GstTone::Plain, GstTone::Green, true);
    return card;
}

} // namespace

GstSummaryView::GstSummaryView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gstSummaryView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);

    QFrame *totals = reportCard(QStringLiteral("gstTotalsCard"));
    auto *totalsRow = new QHBoxLayout;
    // A widget keeps its first layout and Qt refuses a second one, so the card's own layout must
    // be deleted before the horizontal one can be set.
    delete totals->layout();
    totals->setLayout(totalsRow);
    totalsRow->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    // Stacks a centred caption over its value. Both callers add the result with stretch 1, so the
    // two halves share the width evenly around the thin rule.
    const auto half = [](const QString &caption, QLabel *value) {
        auto *box = new QVBoxLayout;
        QLabel *label = slabLabel(caption, QStringLiteral("gstTotalCaptionLabel"), GstTone::Muted, 12, true);
        label->setAlignment(Qt::AlignCenter);
        value->setAlignment(Qt::AlignCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->addWidget(label);
        box->addWidget(value);
        return box;
    };
    _taxable = slabLabel(QString(), QStringLiteral("totalTaxableLabel"), GstTone::Plain, 20, true);
    _tax = slabLabel(QString(), QStringLiteral("totalTaxLabel"), GstTone::Green, 20, true);
    totalsRow->addLayout(half(QStringLiteral("TOTAL TAXABLE VALUE"), _taxable), 1);
    auto *rule = new QFrame;
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("QFrame { background: palette(mid); border: none; }"));
    totalsRow->addWidget(rule);
    totalsRow->addLayout(half(QStringLiteral("OUTPUT GST COLLECTED"), _tax), 1);
    column->addWidget(totals);

    QLabel *heading = slabLabel(QStringLiteral("Statutory GST Rate Slabs (GSTR-1 Breakdown)"),
        QStringLiteral("gstSlabsHeadingLabel"), GstTone::Plain, 15, true);
    heading->setWordWrap(true);
    column->addWidget(heading);

    QFrame *empty = reportCard(QStringLiteral("noGstSlabsCard"));
    QLabel *emptyText = secondaryLabel(QStringLiteral("No GST taxable sales recorded for this period."), 13);
    emptyText->setObjectName(QStringLiteral("noGstSlabsLabel"));
    emptyText->setAlignment(Qt::AlignCenter);
    empty->layout()->addWidget(emptyText);
    _empty = empty;
    column->addWidget(_empty);

    // The slab cards live in a holder of their own, so setSummary() can empty the whole `_slabs`
    // layout without touching the totals, the heading or the empty card.
    _slabHolder = new QWidget;
    _slabs = new QVBoxLayout(_slabHolder);
    _slabs->setContentsMargins(0, 0, 0, 0);
    _slabs->setSpacing(palette::spacing::kMedium);
    column->addWidget(_slabHolder);
    column->addStretch();

    // Starts from an empty list, which fills in the totals, shows the empty card and styles the
    // labels for the first time. It has to come last, since setSummary() uses the widgets created
    // above.
    setSummary(JsonMap::array());
}

// Rebuilds everything from the given list instead of updating cards in place, so pointers from an
// earlier slabCards() call are dead afterwards.
void GstSummaryView::setSummary(const JsonMap &slabs)
{
    // takeAt() hands the item over to the caller and does not delete the widget it holds, so both
    // are deleted here. Without the first delete the old cards would remain as children of the
    // holder.
    while (QLayoutItem *item = _slabs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The headline figures are sums over the slabs: taxable amounts of 1000 and 500 with taxes of
    // 180 and 25 give 1500 and 205.
    double taxable = 0;
    double tax = 0;
    if (slabs.is_array()) {
        for (const JsonMap &slab : slabs) {
            taxable += readDouble(slab, "taxableAmount");
            tax += readDouble(slab, "totalTax");
            _slabs->addWidget(slabCard(slab));
        }
    }
    _taxable->setText(formatIndianMoney(taxable));
    _tax->setText(formatIndianMoney(tax));
    // Counting the cards covers both an empty list and a value that is not a list; exactly one of
    // the empty card and the holder is shown.
    const bool none = _slabs->count() == 0;
    _empty->setVisible(none);
    _slabHolder->setVisible(!none);
    // New cards carry only their tone properties so far. This must follow addWidget(), which makes
    // them descendants that restyle() can find.
    restyle();
}

QString GstSummaryView::totalTaxableText() const
{
    return _taxable->text();
}

QString GstSummaryView::totalTaxText() const
{
    return _tax->text();
}

// The view keeps ownership of the cards; the pointers hold until the next setSummary().
QList<QWidget *> GstSummaryView::slabCards() const
{
    QList<QWidget *> cards;
    for (int i = 0; i < _slabs->count(); ++i)
        if (QWidget *card = _slabs->itemAt(i)->widget())
            cards.append(card);
    return cards;
}

bool GstSummaryView::isEmptyShown() const
{
    // Asks whether the card itself was hidden. isVisible() would also be false whenever a parent,
    // such as an unselected tab, is not on screen.
    return !_empty->isHidden();
}

void GstSummaryView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // `_slabs` is null until the constructor creates it, so a palette change arriving earlier is
    // ignored; the constructor's closing setSummary() styles the labels anyway.
    if (event->type() == QEvent::PaletteChange && _slabs)
        restyle();
}

// Derives each toned label's style sheet from its stored properties and the current palette, so it
// can be run again at any time, after new cards or a theme change.
void GstSummaryView::restyle()
{
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as a dark theme.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const palette::Colours &c = palette::colours(dark);
    const QString green = palette::css(dark ? palette::reports::kAccentOnDark : palette::reports::kAccent);
    for (QLabel *label : findChildren<QLabel *>()) {
        const QVariant kind = label->property("gstTone");
        if (!kind.isValid())
            continue;
        // Plain labels keep this value, which takes the text colour from the widget's palette.
        QString colour = QStringLiteral("palette(text)");
        switch (GstTone(kind.toInt())) {
        case GstTone::Muted:
            colour = palette::css(c.secondaryText);
            break;
        case GstTone::Green:
            colour = green;
            break;
        case GstTone::Blue:
            colour = palette::css(dark ? palette::accent::kBlue : palette::reports::kDocxBlue);
            break;
        case GstTone::Plain:
            break;
        }
        // The rule is left open here and closed by whichever branch below adds the colours. A 13
        // pixel label that is not bold starts with "font-size: 13px; font-weight: 400; ".
        QString sheet = QStringLiteral("QLabel { font-size: %1px; font-weight: %2; ")
                            .arg(label->property("gstPixels").toInt())
                            .arg(label->property("gstBold").toBool() ? palette::font::kBold : 400);
        if (label->property("gstChip").toBool())
            sheet += QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px; }")
                         .arg(palette::css(palette::reports::kOnAccent), palette::css(palette::reports::kAccent));
        else
            sheet += QStringLiteral("color: %1; }").arg(colour);
        // Setting a sheet makes Qt parse it and polish the label again, so labels whose sheet is
        // unchanged are skipped.
        if (label->styleSheet() != sheet)
            label->setStyleSheet(sheet);
    }
}

} // namespace tarvello
