// The sales register export dialog.
#include "features/reports/presentation/export_docx_dialog.h"

#include "core/database/database_helper.h"
#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/report_date_picker.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// One line of text cut with an ellipsis when it does not fit; text() keeps it whole.
class ExportRangeLine final : public QLabel
{
public:
    // Stores the whole text and shows as much of it as fits. The accessible name and the tooltip
    // get the uncut text, so a range that is cut on screen can still be read in full.
    void setFullText(const QString &text)
    {
        _full = text;
        setAccessibleName(text);
        setToolTip(text);
        elide();
    }
    // Gives the uncut text. The label's own text is what elide() last set and may end in an
    // ellipsis.
    QString fullText() const { return _full; }
    // A plain label asks for at least the width of its text, which would keep a narrow dialog from
    // shrinking. A minimum width of 0 lets the layout squeeze the line, and elide() then cuts the
    // text to the space given.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The width is final only after a resize, so the cut is worked out again here from _full.
        // Cutting the already cut text would not let it grow back when the dialog widens.
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // The qMax keeps the width given to the font metrics from going below 0 when margins take up
    // the whole label.
    void elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, contentsRect().width()))); }

    QString _full;
};

// Local midnight at the start of the day. Used for range starts and for picked dates, whose time
// of day carries no meaning.
QDateTime startOfDay(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// The year the financial year holding `date` began in (April to March).
int financialYearStart(const QDate &date)
{
    // 31 March 2025 has month 3 and gives 2024, while 1 April 2025 has month 4 and gives 2025.
    return date.month() >= 4 ? date.year() : date.year() - 1;
}

// The C locale keeps the month names English whatever the system language is: 5 April 2024 reads
// "05 Apr 2024".
QString rangeDate(const QDateTime &moment)
{
    return QLocale::c().toString(moment.date(), QStringLiteral("dd MMM yyyy"));
}

// Text for a date button: 5 April 2024 reads "05/04/2024", and an unset bound reads "Select".
QString fieldDate(const std::optional<QDateTime> &moment)
{
    return moment ? QLocale::c().toString(moment->date(), QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Select");
}

} // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. The labels double as keys: applyPresetDates(), documentLabel(), refresh() and the pickers
// compare against them, so a label changed here must be changed there too. The order is the order
// of the chips.
const std::vector<ExportDocxDialog::Option> &ExportDocxDialog::options()
{
    static const std::vector<Option> list = {
        { "This Month", "🗓" },
        { "Last 30 Days", "🕘" },
        { "This FY", "📈" },
        { "Last 1 Year", "📅" },
        { "Custom Range", "📆" },
        { "All Time", "∞" },
    };
    return list;
}

// Wires the dialog to the real database, writer, file chooser and share step. The functions run on
// different threads: loadInvoices, suggestName and writeReport are called from a worker, while
// chooseTarget runs in the click handler and share in the application object's thread. A
// replacement has to suit the thread it is called on.
ExportDocxDialog::Deps ExportDocxDialog::Deps::production()
{
    Deps deps;
    deps.loadInvoices = [] { return DatabaseHelper::instance().getInvoices(); };
    deps.writeReport = [](const std::vector<JsonMap> &rows, const QString &label, const std::optional<QDateTime> &start,
                           const std::optional<QDateTime> &end, const QString &target) {
        // The chosen path travels inside the sources object, as writeReport takes the target from
        // there and not as an argument of its own.
        SalesReportSources sources;
        sources.target = target;
        return SalesReportDocxService::writeReport(rows, label, start, end, sources);
    };
    deps.suggestName = [] { return suggestedDocxFileName(); };
    deps.chooseTarget = [](const QString &suggestedName) {
        return platform::fileSelector().saveFile(
            QStringLiteral("Save sales register"), suggestedName, { QStringLiteral("Word documents (*.docx)") });
    };
    deps.share = [](const SalesReportFile &file) { return shareDocxFile(file.path, file.fileName); };
    return deps;
}

// Opens the dialog over `context` and returns at once. The dialog deletes itself on closing, so
// the returned pointer must not be used after that. The dark or light look is read once here and
// kept for the dialog's whole life.
ExportDocxDialog *ExportDocxDialog::show(QWidget *context, const QString &periodLabel,
    const std::optional<QDateTime> &periodStart, const std::optional<QDateTime> &periodEnd, Deps deps)
{
    auto *dialog = new ExportDocxDialog(context, isDark(context), periodLabel, periodStart, periodEnd, std::move(deps));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    return dialog;
}

void showExportDocxDialog(QWidget *context, const QString &periodLabel, const std::optional<QDateTime> &periodStart,
    const std::optional<QDateTime> &periodEnd)
{
    ExportDocxDialog::show(context, periodLabel, periodStart, periodEnd);
}

// The period name written into the document. Two options are reworded: "Custom Range" becomes
// "Custom Period", and "This FY" on 10 February 2025 becomes "Financial Year 2024-2025". Other
// labels pass through unchanged.
QString ExportDocxDialog::documentLabel(const QString &option, const QDate &today)
{
    if (option == QLatin1String("Custom Range"))
        return QStringLiteral("Custom Period");
    if (option == QLatin1String("This FY")) {
        const int year = financialYearStart(today);
        return QStringLiteral("Financial Year %1-%2").arg(year).arg(year + 1);
    }
    return option;
}

// Picks the rows dated within the range, keeping their order. Whole days count at both ends,
// whatever time of day the bounds carry.
std::vector<JsonMap> ExportDocxDialog::matching(
    const std::vector<JsonMap> &rows, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    // Without both bounds there is no range, so every row is returned, including rows with no
    // readable date. With a range set, such rows are left out.
    if (!start || !end)
        return rows;
    const QDateTime lower = startOfDay(start->date());
    // The last millisecond of the end day, as QDateTime counts in milliseconds. The end picker
    // stores midnight, so with an end of 5 May 00:00 an invoice of 5 May 18:30 still falls inside.
    const QDateTime upper(end->date(), QTime(23, 59, 59, 999));
    std::vector<JsonMap> out;
    for (const JsonMap &row : rows) {
        if (!row.is_object())
            continue;
        const auto it = row.find("date");
        if (it == row.end() || it->is_null())
            continue;
        // A date that cannot be parsed gives no value, and the row is then skipped instead of
        // failing the whole filter.
        const std::optional<QDateTime> date = SalesReportDocxService::parseIsoDateTime(toQString(*it));
        if (date && *date >= lower && *date <= upper)
            out.push_back(row);
    }
    return out;
}

// Builds the widgets, settles the opening option and bounds, paints the state once and then starts
// reading the invoices. The order matters: refresh() touches nearly every widget made here, so it
// must not run before they exist.
ExportDocxDialog::ExportDocxDialog(QWidget *context, bool dark, const QString &periodLabel,
    const std::optional<QDateTime> &periodStart, const std::optional<QDateTime> &periodEnd, Deps deps)
    : OverlayDialog(context)
    , _deps(std::move(deps))
    , _dark(dark)
    , _context(context)
    , _alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("exportDocxDialog"));
    setWindowTitle(QStringLiteral("Export Sales Register (.docx)"));
    const palette::Colours &c = palette::colours(dark);

    _card = new QFrame;
    _card->setObjectName(QStringLiteral("exportDocxCard"));
    // Each arg() call fills the lowest numbered marker still open, so the chain has to follow %1
    // to %9 in order. A marker used several times, such as %5, is filled everywhere at once.
    // Adding a colour in the middle means renumbering the markers after it.
    _card->setStyleSheet(QStringLiteral(
        "QFrame#exportDocxCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
        "QFrame#exportDocxCard QLabel { background: transparent; color: %4; }"
        "QLabel[role=\"muted\"] { color: %5; }"
        "QLabel[role=\"caption\"] { color: %5; font-size: %6px; font-weight: %7; }"
        "QPushButton#closeExportDocxButton, QPushButton#cancelExportDocxButton { background: transparent;"
        " color: %5; border: none; padding: 8px 14px; font-weight: %7; border-radius: %8px; }"
        "QPushButton#closeExportDocxButton:focus, QPushButton#cancelExportDocxButton:focus"
        " { border: 2px solid %9; }")
                             .arg(palette::css(c.menuBackground), palette::css(c.cardBorder))
                             .arg(palette::radius::kField)
                             .arg(palette::css(c.mainText), palette::css(c.secondaryText))
                             .arg(palette::font::kCaption - 1)
                             .arg(palette::font::kBold)
                             .arg(palette::radius::kSmall)
                             .arg(palette::css(palette::reports::kDocxBlue)));
    auto *layout = new QVBoxLayout(_card);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kMedium);

    // Header.
    auto *header = new QHBoxLayout;
    auto *tile = new QLabel(QStringLiteral("📄"));
    tile->setObjectName(QStringLiteral("exportDocxTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(44, 44);
    // In the dark look the tile uses the icon's own blue at a quarter of its opacity, so the card
    // shows through. The light look has a ready pale fill. The alpha set here reaches the style
    // sheet through rgba().
    QColor tileFill = QColor::fromRgba(dark ? palette::reports::kDocxBlue : palette::reports::kDocxTile);
    if (dark)
        tileFill.setAlphaF(0.25);
    tile->setStyleSheet(QStringLiteral("QLabel#exportDocxTile { background: %1; color: %2; border-radius: %3px;"
                                       " font-size: 22px; }")
                            .arg(palette::css(tileFill.rgba()), palette::css(palette::reports::kDocxBlue))
                            .arg(palette::radius::kCard));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("Export Sales Register (.docx)"));
    title->setObjectName(QStringLiteral("exportDocxTitleLabel"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kHeavy));
    auto *subtitle = new QLabel(QStringLiteral("Choose period for store sales report & item register"));
    subtitle->setObjectName(QStringLiteral("exportDocxSubtitleLabel"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setProperty("role", QStringLiteral("muted"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    _closeButton = new QPushButton(QStringLiteral("✕"));
    _closeButton->setObjectName(QStringLiteral("closeExportDocxButton"));
    _closeButton->setToolTip(QStringLiteral("Close"));
    _closeButton->setAccessibleName(QStringLiteral("Close"));
    // Push buttons in a dialog become the default button when focused unless this is off. Turning
    // it off here, on the chips, the date buttons and Cancel leaves Download as the default for
    // the Enter key.
    _closeButton->setAutoDefault(false);
    header->addWidget(tile, 0, Qt::AlignTop);
    header->addSpacing(palette::spacing::kMedium);
    header->addLayout(titles, 1);
    header->addWidget(_closeButton, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto *caption = new QLabel(QStringLiteral("REPORT PERIOD"));
    caption->setObjectName(QStringLiteral("reportPeriodCaptionLabel"));
    caption->setProperty("role", QStringLiteral("caption"));
    layout->addWidget(caption);

    // The option chips, three to a row.
    auto *chips = new QGridLayout;
    chips->setHorizontalSpacing(palette::spacing::kSmall);
    chips->setVerticalSpacing(palette::spacing::kSmall);
    const QString chipStyle
        = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                         " padding: 7px 10px; text-align: left; }"
                         "QPushButton:checked { background: %5; color: %6; border: 1px solid %5; font-weight: %7; }"
                         "QPushButton:focus { border: 2px solid %8; }")
              .arg(palette::css(dark ? c.chipFill : palette::reports::kDocxChip),
                  palette::css(dark ? c.mainText : palette::reports::kDocxChipText),
                  palette::css(dark ? c.outline : palette::reports::kDocxChipBorder))
              .arg(palette::radius::kSmall)
              .arg(palette::css(palette::reports::kDocxBlue), palette::css(palette::reports::kOnAccent))
              .arg(palette::font::kBold)
              .arg(palette::css(dark ? palette::reports::kAccentOnDark : palette::brand::kAccentDeep));
    int index = 0;
    for (const Option &option : options()) {
        const QString label = QString::fromUtf8(option.label);
        auto *button = new QPushButton(QString::fromUtf8(option.icon) + QStringLiteral("  ") + label);
        button->setObjectName(QStringLiteral("periodOptionButton"));
        // The button text starts with the icon, so the bare label is kept as a property. chip()
        // and refresh() find and mark the buttons through it.
        button->setProperty("optionLabel", label);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(chipStyle);
        connect(button, &QPushButton::clicked, this, [this, label] { selectOption(label); });
        // Index 0 to 2 fill the first row and 3 to 5 the second: "Last 1 Year" has index 3 and
        // lands in row 1, column 0.
        chips->addWidget(button, index / 3, index % 3);
        _chips.append(button);
        ++index;
    }
    layout->addLayout(chips);

    // The custom range.
    _customBox = new QFrame;
    _customBox->setObjectName(QStringLiteral("customRangeBox"));
    _customBox->setStyleSheet(
        QStringLiteral("QFrame#customRangeBox { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#customRangeBox QPushButton { background: %4; color: %5; border: 1px solid %2;"
                       " border-radius: %6px; padding: 8px 10px; text-align: left; }"
                       "QFrame#customRangeBox QPushButton:focus { border: 2px solid %7; }")
            .arg(palette::css(c.inputFill), palette::css(c.inputBorder))
            .arg(palette::radius::kCard)
            .arg(palette::css(c.menuBackground), palette::css(c.inputText))
            .arg(palette::radius::kSmall)
            .arg(palette::css(palette::reports::kDocxBlue)));
    auto *custom = new QHBoxLayout(_customBox);
    custom->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    // Builds one captioned date column and hands the new button back through the reference, so
    // _fromButton and _toButton are set once both calls are done. The returned layout has no owner
    // until addLayout() takes it, and the clicks can be connected only afterwards.
    auto dateField = [this](const QString &captionText, const QString &name, QPushButton *&button) {
        auto *column = new QVBoxLayout;
        column->setSpacing(palette::spacing::kTight);
        auto *label = new QLabel(captionText);
        label->setProperty("role", QStringLiteral("caption"));
        button = new QPushButton;
        button->setObjectName(name);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        column->addWidget(label);
        column->addWidget(button);
        return column;
    };
    custom->addLayout(dateField(QStringLiteral("FROM DATE"), QStringLiteral("fromDateButton"), _fromButton), 1);
    auto *arrow = new QLabel(QStringLiteral("→"));
    arrow->setProperty("role", QStringLiteral("muted"));
    custom->addWidget(arrow, 0, Qt::AlignBottom);
    custom->addLayout(dateField(QStringLiteral("TO DATE"), QStringLiteral("toDateButton"), _toButton), 1);
    connect(_fromButton, &QPushButton::clicked, this, &ExportDocxDialog::pickCustomStartDate);
    connect(_toButton, &QPushButton::clicked, this, &ExportDocxDialog::pickCustomEndDate);
    layout->addWidget(_customBox);

    // The summary.
    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("exportSummaryBox"));
    summary->setStyleSheet(QStringLiteral("QFrame#exportSummaryBox { background: %1; border: 1px solid %2;"
                                          " border-radius: %3px; }")
                               .arg(palette::css(c.inputFill), palette::css(c.hairline))
                               .arg(palette::radius::kCard));
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(14, 12, 14, 12);
    auto *summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(4);
    auto *rangeRow = new QHBoxLayout;
    auto *rangeIcon = new QLabel(QStringLiteral("📆"));
    auto *rangeLine = new ExportRangeLine;
    rangeLine->setObjectName(QStringLiteral("exportRangeLabel"));
    rangeLine->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    // Kept as a plain label pointer, but refresh() casts it back to ExportRangeLine. Another kind
    // of label stored here would make that cast invalid.
    _rangeLabel = rangeLine;
    rangeRow->addWidget(rangeIcon);
    rangeRow->addWidget(rangeLine, 1);
    summaryTexts->addLayout(rangeRow);
    _countLabel = new QLabel;
    _countLabel->setObjectName(QStringLiteral("exportCountLabel"));
    _countLabel->setWordWrap(true);
    summaryTexts->addWidget(_countLabel);
    summaryRow->addLayout(summaryTexts, 1);
    _badge = new QLabel;
    _badge->setObjectName(QStringLiteral("exportCountBadge"));
    _badge->setStyleSheet(QStringLiteral("QLabel#exportCountBadge { background: %1; color: %2; border-radius: %3px;"
                                         " padding: 4px 10px; font-weight: %4; }")
                              .arg(palette::css(palette::reports::kAccent), palette::css(palette::reports::kOnAccent))
                              .arg(palette::radius::kSmall)
                              .arg(palette::font::kBold));
    summaryRow->addWidget(_badge, 0, Qt::AlignVCenter);
    layout->addWidget(summary);

    // The buttons.
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    _cancelButton = new QPushButton(QStringLiteral("Cancel"));
    _cancelButton->setObjectName(QStringLiteral("cancelExportDocxButton"));
    _cancelButton->setAutoDefault(false);
    _downloadButton = new QPushButton;
    _downloadButton->setObjectName(QStringLiteral("downloadDocxButton"));
    _downloadButton->setDefault(true);
    _downloadButton->setCursor(Qt::PointingHandCursor);
    _downloadButton->setMinimumHeight(40);
    _downloadButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                       " padding: 0 18px; font-weight: %4; }"
                       "QPushButton:disabled { background: %5; color: %6; }"
                       "QPushButton:focus { border: 2px solid %7; }")
            .arg(palette::css(palette::reports::kDocxBlue), palette::css(palette::reports::kOnAccent))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold)
            .arg(palette::css(dark ? c.outline : palette::reports::kDocxChipBorder),
                palette::css(dark ? c.secondaryText : palette::reports::kOnAccent),
                palette::css(dark ? palette::reports::kAccentOnDark : palette::brand::kAccentDeep)));
    footer->addWidget(_cancelButton);
    footer->addWidget(_downloadButton);
    layout->addLayout(footer);

    setContent(_card);
    connect(_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(_downloadButton, &QPushButton::clicked, this, &ExportDocxDialog::exportDocx);

    // Opening: an option of the same label is chosen, else "This Month"; the page's bounds
    // are kept whenever it has both, even when the label was replaced.
    for (const Option &option : options()) {
        if (periodLabel == QLatin1String(option.label))
            _selected = periodLabel;
    }
    // Both bounds are taken or neither. A lone bound from the page is dropped for the preset's
    // pair, which keeps _start and _end either both set or both empty.
    if (periodStart && periodEnd) {
        _start = periodStart;
        _end = periodEnd;
    } else {
        applyPresetDates(_selected);
    }
    refresh();
    // The focus starts on the close button, one Tab before the first option.
    _closeButton->setFocus();
    // Started last, because its result ends in refresh(), which needs the finished widgets and the
    // chosen range.
    loadInvoices();
}

// The callbacks in this file hold only weak pointers to _alive. Those expire when the member goes
// with the dialog, which is how a late result learns that `this` may no longer be used. Keeping a
// strong copy in a callback would defeat the check.
ExportDocxDialog::~ExportDocxDialog()
{
    *_alive = false;
}

// At most 500 pixels wide, and less when the area minus a margin on both sides is narrower. The
// height is asked for at that width because the wrapped labels grow taller as the card gets
// narrower. The result never exceeds the area.
QSize ExportDocxDialog::contentSize(QSize area) const
{
    const int width = qMin(500, area.width() - 2 * palette::spacing::kLarge);
    const int height = content()->layout()->hasHeightForWidth() ? content()->layout()->heightForWidth(width)
                                                                : content()->sizeHint().height();
    return QSize(width, height).boundedTo(area);
}

// Finds the chip by its bare label, or gives null when no option has it. selectOption() relies on
// the null to turn down unknown labels.
QPushButton *ExportDocxDialog::chip(const QString &label) const
{
    for (QPushButton *button : _chips) {
        if (button->property("optionLabel").toString() == label)
            return button;
    }
    return nullptr;
}

// Sets both bounds for an option. The clock is read once, so start and end come from the same
// moment. On 10 February 2025 "This FY" runs from 1 April 2024 to now.
void ExportDocxDialog::applyPresetDates(const QString &label)
{
    const QDateTime now = platform::clock().now();
    const QDate today = now.date();
    if (label == QLatin1String("This Month")) {
        _start = startOfDay(QDate(today.year(), today.month(), 1));
        _end = now;
    } else if (label == QLatin1String("Last 30 Days")) {
        // Exactly 30 times 24 hours back, keeping the time of day: 15 June 10:00 gives 16 May
        // 10:00. matching() widens this to the whole of 16 May.
        _start = now.addSecs(-30LL * 24 * 3600);
        _end = now;
    } else if (label == QLatin1String("This FY")) {
        _start = startOfDay(QDate(financialYearStart(today), 4, 1));
        _end = now;
    } else if (label == QLatin1String("Last 1 Year")) {
        _start = now.addSecs(-365LL * 24 * 3600);
        _end = now;
    } else if (label == QLatin1String("Custom Range")) {
        // The bounds already in place are kept as the starting point: coming from "This FY", the
        // fields show that year. Coming from "All Time" they are empty, so the current month up to
        // now is filled in.
        if (!_start)
            _start = startOfDay(QDate(today.year(), today.month(), 1));
        if (!_end)
            _end = now;
    } else {
        // "All Time" is stored as no bounds at all, which matching() reads as no filter. An
        // unknown label would land here too, so callers check it first.
        _start.reset();
        _end.reset();
    }
}

// Switches the period and repaints. It is ignored during an export, and for a label without a
// chip, which would otherwise clear the bounds.
void ExportDocxDialog::selectOption(const QString &label)
{
    if (_exporting || !chip(label))
        return;
    _selected = label;
    applyPresetDates(label);
    refresh();
}

// Lets the user pick the first day of a custom range. The picker answers later through a callback,
// so the new date and the repaint happen there and not when this method returns.
void ExportDocxDialog::pickCustomStartDate()
{
    if (_exporting || _selected != QLatin1String("Custom Range"))
        return;
    const QDate today = platform::clock().now().date();
    DatePickRequest request;
    request.helpText = QStringLiteral("Select Start Date (From)");
    request.initial = _start ? _start->date() : today;
    request.first = QDate(2020, 1, 1);
    request.last = today.addDays(365);
    const std::weak_ptr<bool> alive = _alive;
    ReportDatePicker::pick(this, request)
        .then(lifetimeSafeContext(), [this, alive](const std::optional<QDate> &picked) {
            // The dialog may have closed while the picker was open, so this test comes before any
            // member is touched. No picked date means the user backed out, and the range stays as
            // it was.
            if (alive.expired() || !picked)
                return;
            _start = startOfDay(*picked);
            // A start after the end pulls the end along: with 1 to 10 May set, choosing 20 May
            // gives 20 May to 20 May, a range of one full day. An end on or after the new start is
            // left alone.
            if (_end && _end->date() < *picked)
                _end = startOfDay(*picked);
            refresh();
        });
}

void ExportDocxDialog::pickCustomEndDate()
{
    if (_exporting || _selected != QLatin1String("Custom Range"))
        return;
    const QDate today = platform::clock().now().date();
    DatePickRequest request;
    request.helpText = QStringLiteral("Select End Date (To)");
    request.initial = _end ? _end->date() : today;
    // The end cannot be picked before the current start, so no correction is needed afterwards.
    // The start picker has no such limit and moves the end instead.
    request.first = _start ? _start->date() : QDate(2020, 1, 1);
    request.last = today.addDays(365);
    const std::weak_ptr<bool> alive = _alive;
    ReportDatePicker::pick(this, request)
        .then(lifetimeSafeContext(), [this, alive](const std::optional<QDate> &picked) {
            if (alive.expired() || !picked)
                return;
            _end = startOfDay(*picked);
            refresh();
        });
}

// Reads the invoices and a proposed file name on a worker thread, so the dialog stays responsive,
// then takes the result over in a callback. Failures travel as text in the result and do not leave
// the worker as exceptions.
void ExportDocxDialog::loadInvoices()
{
    struct Loaded
    {
        std::vector<JsonMap> rows;
        std::optional<QString> failure;
        QString suggestedName;
    };
    // The worker gets copies of the two functions and not `this`, as the dialog may be gone before
    // the reading ends.
    auto load = _deps.loadInvoices;
    auto suggest = _deps.suggestName;
    QtConcurrent::run([load, suggest]() -> Loaded {
        Loaded loaded;
        try {
            // An empty function gets its own readable message, which the count line then shows
            // after "Could not load invoices: ".
            if (!load)
                throw std::runtime_error("no invoice source");
            loaded.rows = load();
            // A draft is no sale: it is neither counted nor exported.
            std::erase_if(loaded.rows, [](const JsonMap &row) { return SalesReportDocxService::isDraft(row); });
        } catch (const std::exception &error) {
            // A failure halfway, such as in the draft filter, must not leave some rows behind next
            // to an error text.
            loaded.rows.clear();
            loaded.failure = QString::fromUtf8(error.what());
        }
        // Kept in a try of its own, so a failing name suggestion spoils neither the rows nor the
        // load result. The name stays empty and exportDocx() falls back to "SalesReport.docx".
        try {
            if (suggest)
                loaded.suggestedName = suggest();
        } catch (const std::exception &) { } // the dialog proposes a plain name instead
        return loaded;
    }).then(lifetimeSafeContext(), [this, alive = std::weak_ptr<bool>(_alive)](Loaded result) {
        if (alive.expired())
            return; // closed while the books were read
        // The fields are all set before refresh(), which derives the count, the badge and the
        // Download button from them together. invoicesLoaded is sent after a failed load as well,
        // so it means that loading has ended.
        _invoices = std::move(result.rows);
        _suggestedName = result.suggestedName;
        _loadError = result.failure;
        _loading = false;
        refresh();
        Q_EMIT invoicesLoaded();
    });
}

// Brings the widgets in line with the selected option, the bounds and the loading, error and
// exporting state. Code that changes one of these calls this afterwards. It can be called
// repeatedly, as it sets each state outright.
void ExportDocxDialog::refresh()
{
    const palette::Colours &c = palette::colours(_dark);
    for (QPushButton *button : std::as_const(_chips)) {
        // A click on a checkable button toggles it, so clicking the chosen chip would uncheck it.
        // Setting the mark from _selected puts it back and keeps exactly the chosen chip marked.
        button->setChecked(button->property("optionLabel").toString() == _selected);
        button->setEnabled(!_exporting);
    }
    const bool custom = _selected == QLatin1String("Custom Range");
    _customBox->setVisible(custom);
    _fromButton->setText(QStringLiteral("📅  ") + fieldDate(_start));
    _toButton->setText(QStringLiteral("📅  ") + fieldDate(_end));
    _fromButton->setEnabled(!_exporting);
    _toButton->setEnabled(!_exporting);

    // ExportRangeLine has no Q_OBJECT macro, so qobject_cast could not tell it from a plain label.
    // The static cast holds because the constructor stores that type here.
    static_cast<ExportRangeLine *>(_rangeLabel)
        ->setFullText(_start && _end ? rangeDate(*_start) + QStringLiteral(" to ") + rangeDate(*_end)
                                     : QStringLiteral("All Time Invoices (Full Register)"));

    // The same call supplies the rows in exportDocx(), so the number shown and the rows written
    // follow one filter.
    const std::vector<JsonMap> rows = filteredInvoices();
    const qsizetype count = static_cast<qsizetype>(rows.size());
    QRgb colour = c.secondaryText;
    if (_loading) {
        _countLabel->setText(QStringLiteral("Checking sales records..."));
    } else if (_loadError) {
        _countLabel->setText(QStringLiteral("Could not load invoices: ") + *_loadError);
        colour = palette::reports::kLoss;
    } else {
        // Cancelled invoices are listed (and counted) but are no sales.
        double total = 0;
        for (const JsonMap &row : rows) {
            // With invoices of 1000 and 500 and a cancelled one of 200, the line counts 3 invoices
            // but totals 1500.
            if (!SalesReportDocxService::isCancelled(row))
                total += readDouble(row, "total_amount", 0.0);
        }
        _countLabel->setText(countedText(count, QStringLiteral("invoice"), QStringLiteral("invoices"))
            + QStringLiteral(" matching • Total Sales: ") + formatIndianMoney(total));
        colour = count == 0 ? palette::reports::kDocxNoMatch
                            : (_dark ? palette::reports::kAccentOnDark : palette::reports::kAccent);
    }
    _countLabel->setStyleSheet(
        QStringLiteral("color: %1; font-weight: %2;").arg(palette::css(colour)).arg(palette::font::kBold));
    _badge->setVisible(!_loading && !_loadError && count > 0);
    _badge->setText(countedText(count, QStringLiteral("Invoice"), QStringLiteral("Invoices")));

    _closeButton->setEnabled(!_exporting);
    _cancelButton->setEnabled(!_exporting);
    // Download stays enabled when nothing matches, so that a click can explain the empty range in
    // a message. It is off while loading, while exporting and after a failed load.
    _downloadButton->setEnabled(!_loading && !_exporting && !_loadError);
    _downloadButton->setText(
        _exporting ? QStringLiteral("◌  Generating .docx...") : QStringLiteral("⬇  Download .docx"));
    // Comes last, since the texts and the custom box's visibility set above change the height that
    // contentSize() works out.
    relayout();
}

// Checks the state, asks for a target, writes the document on a worker and reports the outcome.
// The guard repeats the condition of the Download button, so a direct call cannot start a second
// export either.
void ExportDocxDialog::exportDocx()
{
    if (_exporting || _loading || _loadError)
        return;
    const std::vector<JsonMap> rows = filteredInvoices();
    if (rows.empty()) {
        FloatingMessageContent message;
        message.text = QStringLiteral("No invoices found for the selected date range.");
        message.colour = QColor::fromRgba(palette::reports::kDocxNote);
        message.durationMs = 4000;
        FloatingMessage::show(this, message);
        return;
    }
    QString target;
    if (_deps.chooseTarget) {
        // The chooser runs before _exporting is set. Backing out therefore returns with the dialog
        // unchanged and needs nothing undone.
        const std::optional<QString> chosen
            = _deps.chooseTarget(_suggestedName.isEmpty() ? QStringLiteral("SalesReport.docx") : _suggestedName);
        if (!chosen || chosen->isEmpty())
            return; // the user kept the register unsaved
        target = *chosen;
    }
    // Set before refresh(), which disables the chips, the date fields and the buttons by it. Range
    // and selection thus stay put while the document is written.
    _exporting = true;
    refresh();

    const QString label = documentLabel(_selected, platform::clock().now().date());
    const qsizetype count = static_cast<qsizetype>(rows.size());
    // The worker and the callback use these copies, so the work can finish without the dialog. The
    // guarded pointer to the page turns null if the page itself is destroyed.
    auto write = _deps.writeReport;
    auto share = _deps.share;
    const std::optional<QDateTime> start = _start;
    const std::optional<QDateTime> end = _end;
    const std::weak_ptr<bool> alive = _alive;
    QPointer<QWidget> context = _context;
    // The file and the share sheet complete even when the dialog is closed meanwhile;
    // only the messages and the dialog's own state need it open.
    QtConcurrent::run([write, rows, label, start, end, target]() -> std::pair<SalesReportFile, std::optional<QString>> {
        // Turns an exception from the writer into text, paired with an empty file result. The
        // callback tells success from failure by whether that text is present.
        try {
            if (!write)
                throw std::runtime_error("no document writer");
            return { write(rows, label, start, end, target), std::nullopt };
        } catch (const std::exception &error) {
            return { {}, QString::fromUtf8(error.what()) };
        }
    })
        .then(QCoreApplication::instance(),
            [this, alive, share, count, context](std::pair<SalesReportFile, std::optional<QString>> result) {
                const std::optional<QString> failure = result.second;
                // The register is saved once written: a folder that does not open is said,
                // not taken for a failed export.
                bool shown = true;
                // Sharing happens only after a successful write, and before the check for a closed
                // dialog, so it also takes place when the dialog is gone. With no share function,
                // `shown` stays true and the message carries no folder note.
                if (!failure && share) {
                    try {
                        shown = share(result.first);
                    } catch (const std::exception &) {
                        shown = false;
                    }
                }
                if (alive.expired())
                    return;
                // Cleared before refresh(), so a failure makes the buttons usable again. The
                // dialog then stays open with its range, and the user can try once more.
                _exporting = false;
                if (failure) {
                    refresh();
                    FloatingMessageContent message;
                    message.text = QStringLiteral("Failed to generate DOCX report: ") + *failure;
                    message.colour = message_colours::deepRed;
                    FloatingMessage::show(this, message);
                    Q_EMIT exportEnded(false);
                    return;
                }
                Q_EMIT exportEnded(true);
                // Accepting closes the dialog, which deletes itself on closing. The lines after
                // this use only captured values, and the message is shown over the page instead of
                // the dialog.
                accept();
                if (context) {
                    FloatingMessageContent message;
                    message.text = countedText(count, QStringLiteral("invoice"), QStringLiteral("invoices"))
                        + QStringLiteral(" exported to .docx successfully! 📄 Saved as ")
                        + QDir::toNativeSeparators(result.first.path)
                        + (shown ? QString() : QStringLiteral(" (its folder could not be opened)"));
                    message.icon = QStringLiteral("✔");
                    message.colour = QColor::fromRgba(palette::reports::kAccent);
                    FloatingMessage::show(context, message);
                }
            });
}

} // namespace tarvello
