// The doctor directory and the doctor form.
#include "features/compliance/presentation/doctor_directory_dialog.h"

#include "core/database/database_helper.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/list_row_delegate.h"
#include "features/compliance/domain/doctor_directory_rules.h"
#include "features/compliance/domain/off_ui_thread.h"
#include "features/compliance/presentation/compliance_dialog_style.h"

#include <QtCore/QUuid>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Lists prescribing doctors with search, add, edit and delete, and can hand a picked doctor back
// to its opener. The directory keeps the full list from its last good read and pushes a filtered
// copy into the list model, so the view, the empty page and the action buttons follow from one
// redraw step. Reads and writes run off the UI thread through replaceable functions, and the
// coroutines resume to update the widgets. The form gathers one doctor, has the shortcut key
// checked and the row written in one background task, then closes and tells the directory, which
// reads the list again.
constexpr int kDirectoryWidth = 820;
constexpr int kDirectoryHeight = 720;
constexpr int kFormWidth = 620;

// Turns blank input into an absent value, so optional columns do not receive strings of spaces: "
// " gives nullopt and " MD " gives "MD".
std::optional<QString> filledText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The list model
// ---------------------------------------------------------------------------------------

DoctorListModel::DoctorListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

// The reset tells the view that its old indexes are void, so the highlighted row is lost as well.
// showList() therefore sets the current row again after calling this.
void DoctorListModel::setDoctors(std::vector<Doctor> doctors)
{
    beginResetModel();
    _doctors = std::move(doctors);
    endResetModel();
}

int DoctorListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(_doctors.size());
}

// Without a shortcut key the badge is the position in the rows now shown, so row 0 gives "#1".
// That number belongs to the filtered list and can change with the search text; it is not stored
// with the doctor.
QString DoctorListModel::badge(const Doctor &doctor, int row)
{
    if (doctor.shortcutKey && !doctor.shortcutKey->isEmpty())
        return *doctor.shortcutKey;
    return QStringLiteral("#") + QString::number(row + 1);
}

// An absent or empty value drops its whole part, label included. Key 2 and registration MCI-45892
// give "Key: 2   Reg: MCI-45892"; with neither, the result is empty and data() leaves the line
// out.
QString DoctorListModel::chips(const Doctor &doctor)
{
    QStringList parts;
    if (doctor.shortcutKey && !doctor.shortcutKey->isEmpty())
        parts.append(QStringLiteral("Key: ") + *doctor.shortcutKey);
    if (doctor.regNo && !doctor.regNo->isEmpty())
        parts.append(QStringLiteral("Reg: ") + *doctor.regNo);
    return parts.join(QStringLiteral("   "));
}

QString DoctorListModel::detailLine(const Doctor &doctor)
{
    QStringList parts;
    // Absent and empty values are skipped before joining, so no bullet is left dangling. With just
    // a specialization "MBBS" and a phone number the line reads "MBBS • 📞 9876543210".
    auto add = [&parts](const std::optional<QString> &value, const QString &prefix) {
        if (value && !value->isEmpty())
            parts.append(prefix + *value);
    };
    add(doctor.specialization, QString());
    add(doctor.clinicHospital, QString());
    add(doctor.phone, QStringLiteral("📞 "));
    add(doctor.address, QStringLiteral("📍 "));
    return parts.join(QStringLiteral(" • "));
}

QVariant DoctorListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Doctor &doctor = _doctors[size_t(index.row())];
    // Up to two lines, chips first and details below. An empty line is not added, so a doctor with
    // details but no key or registration gets one line without a leading break.
    const QString subtitle = [&] {
        QStringList lines;
        if (const QString c = chips(doctor); !c.isEmpty())
            lines.append(c);
        if (const QString d = detailLine(doctor); !d.isEmpty())
            lines.append(d);
        return lines.join(QLatin1Char('\n'));
    }();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The plain-text form of a row carries the same facts the delegate receives through its
        // separate roles, so assistive tools can read the whole entry.
        return QString(badge(doctor, index.row()) + QStringLiteral("  ") + doctor.name
            + (subtitle.isEmpty() ? QString() : QString(QStringLiteral("\n") + subtitle)));
    case ListRowDelegate::GlyphRole:
        return badge(doctor, index.row());
    case ListRowDelegate::TitleRole:
        return doctor.name;
    case ListRowDelegate::SubtitleRole:
        return subtitle;
    case ListRowDelegate::ColourRole:
        // Passed explicitly as uint, so a reader of this role has to take the colour as a packed
        // number and not as a QColor.
        return QVariant::fromValue<uint>(palette::reports::kAccentBright);
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// The directory
// ---------------------------------------------------------------------------------------

DoctorDirectoryDialog::Deps DoctorDirectoryDialog::Deps::production()
{
    Deps deps;
    // The database helper is looked up when a function is called, not when the set is built. The
    // load, insert, update and delete functions are run through offUiThread(), so replacements
    // must be able to work away from the UI thread and must not touch widgets; now() is called
    // directly by the dialogs.
    deps.loadDoctors = [] { return DatabaseHelper::instance().getDoctors(); };
    deps.insertDoctor = [](const JsonMap &row) { DatabaseHelper::instance().insertDoctor(row); };
    deps.updateDoctor = [](const JsonMap &row) { DatabaseHelper::instance().updateDoctor(row); };
    deps.deleteDoctor = [](const QString &id) { DatabaseHelper::instance().deleteDoctor(id); };
    deps.now = [] { return QDateTime::currentDateTime(); };
    return deps;
}

DoctorDirectoryDialog *DoctorDirectoryDialog::show(QWidget *context, OnSelected onDoctorSelected, Deps deps)
{
    auto *dialog = new DoctorDirectoryDialog(context, std::move(onDoctorSelected), std::move(deps));
    // The dialog is deleted after it closes, so a caller must not use the returned pointer beyond
    // that point without tracking its lifetime.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    return dialog;
}

// Builds the widgets first and starts reading last, because showList() uses the model, the list,
// the stacked pages and the action buttons. An empty onDoctorSelected gives a plain management
// directory; a filled one adds the Select button and changes what a double click does.
DoctorDirectoryDialog::DoctorDirectoryDialog(QWidget *context, OnSelected onDoctorSelected, Deps deps)
    : OverlayDialog(context)
    , _onSelected(std::move(onDoctorSelected))
    , _deps(std::move(deps))
    , _dark(isDark(context))
{
    setObjectName(QStringLiteral("doctorDirectoryDialog"));
    setWindowTitle(QStringLiteral("Prescribing Doctors Directory"));
    QFrame *card = compliance_style::card(QStringLiteral("doctorDirectoryCard"), _dark);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kMedium);

    auto *heading = new QHBoxLayout;
    auto *icon = compliance_style::label(QStringLiteral("⚕"), QStringLiteral("title"));
    icon->setWordWrap(false);
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(compliance_style::label(QStringLiteral("Prescribing Doctors Directory"), QStringLiteral("title"),
        QStringLiteral("doctorDirectoryTitle")));
    titles->addWidget(compliance_style::label(
        QStringLiteral("Configure prescribing doctors with numeric POS shortcut keys (1, 2, 3...) for seamless billing "
                       "&& statutory inspection registers.")
            .replace(QStringLiteral("&&"), QStringLiteral("&")),
        QStringLiteral("muted")));
    heading->addLayout(titles, 1);
    QPushButton *add = compliance_style::button(
        QStringLiteral("+ Add Doctor"), QStringLiteral("primary"), QStringLiteral("addDoctorButton"));
    connect(add, &QPushButton::clicked, this, [this] { openForm(); });
    heading->addWidget(add, 0, Qt::AlignTop);
    QPushButton *close = compliance_style::closeButton(QStringLiteral("closeDirectoryButton"), QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &DoctorDirectoryDialog::reject);
    heading->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(heading);

    _searchField = new QLineEdit;
    _searchField->setObjectName(QStringLiteral("doctorSearchLineEdit"));
    _searchField->setPlaceholderText(
        QStringLiteral("Search by Doctor name, shortcut key (e.g. 1, 2), registration no, or clinic..."));
    _searchField->setClearButtonEnabled(true);
    // Lets eventFilter() take the Up and Down keys from the search field, so the highlight can be
    // moved while typing goes on.
    _searchField->installEventFilter(this);
    connect(_searchField, &QLineEdit::textChanged, this, &DoctorDirectoryDialog::setSearch);
    layout->addWidget(_searchField);

    _body = new QStackedWidget;
    _body->setObjectName(QStringLiteral("doctorDirectoryBody"));
    // The order of the addWidget calls on _body fixes the page numbers showList() switches to: 0
    // loading, 1 list, 2 empty message. Inserting a page in between means changing those numbers
    // too.
    _body->addWidget(compliance_style::label(
        QStringLiteral("Loading doctors..."), QStringLiteral("muted"), QStringLiteral("doctorsLoadingLabel")));
    _model = new DoctorListModel(this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("doctorListView"));
    _list->setModel(_model);
    _list->setItemDelegate(new ListRowDelegate(ListRowDelegate::Subtitle::wrap, false, _list));
    _list->setSpacing(4); // 8 pixels between two cards
    // The Tab key passes the list by; keyboard users move the highlight from the search field
    // instead.
    _list->setFocusPolicy(Qt::ClickFocus);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setWordWrap(true);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // With a selection callback a double click picks the doctor; without one it opens the doctor
    // for editing.
    connect(_list, &QListView::doubleClicked, this, [this] { _onSelected ? selectCurrent() : editCurrent(); });
    _body->addWidget(_list);
    auto *empty = new QWidget;
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    _emptyTitle = compliance_style::label(QString(), QStringLiteral("title"), QStringLiteral("doctorsEmptyTitle"));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyHint = compliance_style::label(QString(), QStringLiteral("muted"), QStringLiteral("doctorsEmptyHint"));
    _emptyHint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(_emptyTitle);
    emptyLayout->addWidget(_emptyHint);
    emptyLayout->addStretch(1);
    _body->addWidget(empty);
    layout->addWidget(_body, 1);

    // The actions on the highlighted doctor (arrow keys in the search move it).
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _edit = compliance_style::button(
        QStringLiteral("✎ Edit"), QStringLiteral("plain"), QStringLiteral("editDoctorButton"));
    _edit->setToolTip(QStringLiteral("Edit Doctor"));
    connect(_edit, &QPushButton::clicked, this, &DoctorDirectoryDialog::editCurrent);
    _delete = compliance_style::button(
        QStringLiteral("🗑 Delete"), QStringLiteral("danger"), QStringLiteral("deleteDoctorButton"));
    _delete->setToolTip(QStringLiteral("Delete Doctor"));
    connect(_delete, &QPushButton::clicked, this, &DoctorDirectoryDialog::deleteCurrent);
    // _select stays null when there is no callback, so code that touches it has to test it first,
    // as showList() and the tab order below do.
    if (_onSelected) {
        _select = compliance_style::button(
            QStringLiteral("Select"), QStringLiteral("primary"), QStringLiteral("selectDoctorButton"));
        _select->setDefault(true);
        connect(_select, &QPushButton::clicked, this, &DoctorDirectoryDialog::selectCurrent);
        actions->addWidget(_select);
    }
    actions->addWidget(_edit);
    actions->addWidget(_delete);
    layout->addLayout(actions);

    setContent(card);
    // Set after setContent(), since Qt needs both widgets in the same window to chain them. From
    // the search field, Tab goes to Select if it exists and otherwise to Edit.
    setTabOrder(_searchField, _select ? static_cast<QWidget *>(_select) : static_cast<QWidget *>(_edit));
    _searchField->setFocus();
    showList();
    refresh();
}

DoctorDirectoryDialog::~DoctorDirectoryDialog() = default;

QSize DoctorDirectoryDialog::contentSize(QSize area) const
{
    // Keeps 16 pixels of the area free in each direction when it is smaller than the preferred
    // size: an area of 800 by 600 gives 784 by 584, while a large one gives 820 by 720.
    return QSize(qMin(kDirectoryWidth, area.width() - 16), qMin(kDirectoryHeight, area.height() - 16));
}

bool DoctorDirectoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _searchField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && _model->rowCount() > 0) {
            // With nothing highlighted the step counts from row 0. The result is clamped and does
            // not wrap: with three rows, Down on row 2 computes 3 and stays at 2, and Up on row 0
            // stays at 0.
            const int row = _list->currentIndex().isValid() ? _list->currentIndex().row() : 0;
            const int next = qBound(0, row + (key->key() == Qt::Key_Down ? 1 : -1), _model->rowCount() - 1);
            _list->setCurrentIndex(_model->index(next));
            // Reports the key as handled, so the line edit does not see it. With an empty list the
            // arrows fall through to the base class like other keys.
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

// The filter returns positions in _doctors, not doctors, and the rows are copied in the order it
// gives. Model rows therefore do not match positions in _doctors once a search is active.
std::vector<Doctor> DoctorDirectoryDialog::shownDoctors() const
{
    std::vector<Doctor> shown;
    for (const int index : doctor_rules::filtered(_doctors, _search))
        shown.push_back(_doctors[size_t(index)]);
    return shown;
}

void DoctorDirectoryDialog::setSearch(const QString &text)
{
    _search = text;
    showList();
}

// The single place that brings the model, the visible page and the buttons in line with _doctors,
// _search and _loading. Call it after changing any of the three. It does not read the database.
void DoctorDirectoryDialog::showList()
{
    _model->setDoctors(shownDoctors());
    // The model reset dropped the highlight, so the first match becomes current. After typing a
    // search, Select, Edit and Delete act on that top row without a further key press.
    if (_model->rowCount() > 0)
        _list->setCurrentIndex(_model->index(0));
    const bool any = _model->rowCount() > 0;
    // Loading wins over the rows: during a repeated read the model still holds the earlier
    // doctors, but the loading page covers them.
    if (_loading) {
        _body->setCurrentIndex(0);
    } else if (any) {
        _body->setCurrentIndex(1);
    } else {
        _body->setCurrentIndex(2);
        // Doctors exist but none is shown, so the search text excluded them and is quoted back.
        // With no doctors at all the page invites adding the first one.
        if (!_doctors.empty()) {
            _emptyTitle->setText(QStringLiteral("No doctors matching \"") + _search + QStringLiteral("\""));
            _emptyHint->setText(QStringLiteral("Try searching with a different name or number."));
        } else {
            _emptyTitle->setText(QStringLiteral("No Prescribing Doctors Added Yet"));
            _emptyHint->setText(
                QStringLiteral("Click \"+ Add Doctor\" to register your first doctor with a POS shortcut key."));
        }
    }
    // The buttons need a current row in a settled list; current() applies the same loading rule,
    // so a call arriving another way finds no doctor either.
    const bool chosen = !_loading && any;
    if (_select)
        _select->setEnabled(chosen);
    _edit->setEnabled(chosen);
    _delete->setEnabled(chosen);
}

void DoctorDirectoryDialog::refresh()
{
    load();
}

// Reads the doctors in the background and swaps them in when done. Several calls may overlap, and
// the newest one decides the result. doctorsLoaded() is emitted after a failed read as well, so it
// means the read has ended, not that it brought new rows.
Async<void> DoctorDirectoryDialog::load()
{
    // Numbers this read so that a late answer can be recognised. If read 4 is still running when
    // read 5 starts, read 4 finds _generation at 5 on return and leaves without touching the list,
    // the loading state or the signal.
    const quint64 generation = ++_generation;
    _loading = true;
    showList();
    std::vector<Doctor> loaded;
    bool failed = false;
    try {
        QFuture<std::vector<JsonMap>> read = offUiThread(_deps.loadDoctors);
        const std::vector<JsonMap> rows = co_await read;
        // Taken once, so the rows of one read are converted with the same time. The conversion is
        // inside the try block and fills a local list, so a row that throws cannot leave _doctors
        // half replaced.
        const QDateTime now = _deps.now();
        for (const JsonMap &row : rows)
            loaded.push_back(Doctor::fromMap(row, now));
    } catch (...) {
        // A failed read keeps the list shown; the directory says nothing more.
        failed = true;
    }
    if (generation != _generation)
        co_return;
    if (!failed)
        _doctors = std::move(loaded);
    _loading = false;
    showList();
    Q_EMIT doctorsLoaded();
}

// Returns a copy, so the doctor stays valid when the model is reset or the dialog closes. Gives
// nothing while a read is running, because the rows behind the loading page are about to be
// replaced.
std::optional<Doctor> DoctorDirectoryDialog::current() const
{
    const QModelIndex index = _list->currentIndex();
    if (_loading || !index.isValid() || index.row() >= _model->rowCount())
        return std::nullopt;
    return _model->doctorAt(index.row());
}

void DoctorDirectoryDialog::selectCurrent()
{
    const std::optional<Doctor> doctor = current();
    if (!doctor || !_onSelected)
        return;
    // The callback is copied out of the dialog before accept(), and the doctor is already a local
    // copy. Nothing after the close then depends on members of a dialog that deletes itself.
    const OnSelected onSelected = _onSelected;
    accept(); // the directory closes before the counter takes the doctor
    onSelected(*doctor);
}

void DoctorDirectoryDialog::editCurrent()
{
    if (const std::optional<Doctor> doctor = current())
        openForm(doctor);
}

void DoctorDirectoryDialog::deleteCurrent()
{
    if (const std::optional<Doctor> doctor = current())
        confirmDelete(*doctor);
}

void DoctorDirectoryDialog::openForm(const std::optional<Doctor> &existing)
{
    // The form gets its own copies of the doctors and the functions. That list serves to suggest a
    // free key; the check on saving reads the stored doctors afresh.
    auto *form = new DoctorFormDialog(this, existing, _doctors, _deps);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->present();
}

// Called by the form once its write has succeeded and it has closed. The list is read again
// instead of being patched in memory, and a doctor without a key is announced with "-" between the
// brackets.
void DoctorDirectoryDialog::doctorSaved(const Doctor &doctor)
{
    refresh();
    FloatingMessage::show(this,
        { QStringLiteral("Doctor \"") + doctor.name + QStringLiteral("\" saved with Shortcut Key [")
                + doctor.shortcutKey.value_or(QStringLiteral("-")) + QStringLiteral("]!"),
            QColor::fromRgba(palette::accent::kTeal), QStringLiteral("✓"), FloatingMessageContent::kDefaultMs, {},
            {} });
}

void DoctorDirectoryDialog::confirmDelete(const Doctor &doctor)
{
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Delete Doctor?"),
        QStringLiteral("Are you sure you want to delete ") + doctor.name
            + QStringLiteral("? Historical invoices will keep their recorded prescriber snapshots."),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteDoctorConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteDoctorButton"));
    QPushButton *yes = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    yes->setObjectName(QStringLiteral("confirmDeleteDoctorButton"));
    yes->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: %2; }")
                           .arg(palette::css(palette::state::kDeepRed))
                           .arg(palette::font::kBold));
    // Enter on the freshly opened question cancels, so deleting takes a deliberate choice of the
    // other button.
    box->setDefaultButton(cancel);
    // The doctor is captured by value because the question does not block: the list may be
    // reloaded before the answer comes. Anything but a click on Delete leaves the doctor alone.
    connect(box, &QMessageBox::finished, this, [this, box, yes, doctor](int) {
        if (box->clickedButton() == yes)
            remove(doctor);
    });
    box->open();
}

// Takes the doctor by value, since a coroutine keeps its parameters across the wait while a
// reference could outlive what it points to. On failure the list is left as it is and the reason
// is shown; on success it is read again.
Async<void> DoctorDirectoryDialog::remove(Doctor doctor)
{
    std::exception_ptr failure;
    try {
        // The task carries copies of the delete function and the id, so the worker does not reach
        // into the dialog. An exception from the delete surfaces at the co_await below.
        QFuture<void> write = offUiThread([remover = _deps.deleteDoctor, id = doctor.id] { remover(id); });
        co_await write;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        FloatingMessage::show(this,
            { QStringLiteral("Could not delete the doctor: ") + failureText(failure), message_colours::error, {},
                FloatingMessageContent::kDefaultMs, {}, {} });
        co_return;
    }
    refresh();
    FloatingMessage::show(this,
        { QStringLiteral("Deleted ") + doctor.name, message_colours::neutral, {}, FloatingMessageContent::kDefaultMs,
            {}, {} });
}

// ---------------------------------------------------------------------------------------
// The doctor form
// ---------------------------------------------------------------------------------------

DoctorFormDialog::DoctorFormDialog(DoctorDirectoryDialog *directory, std::optional<Doctor> existing,
    std::vector<Doctor> doctors, DoctorDirectoryDialog::Deps deps)
    : OverlayDialog(directory)
    , _directory(directory)
    , _existing(std::move(existing))
    , _doctors(std::move(doctors))
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("doctorFormDialog"));
    // Having a doctor to start from is what makes this an edit. It picks the texts here, and the
    // same test later chooses between update and insert.
    const bool editing = _existing.has_value();
    setWindowTitle(editing ? QStringLiteral("Edit Doctor Profile") : QStringLiteral("Add Prescribing Doctor"));
    QFrame *card = compliance_style::card(QStringLiteral("doctorFormCard"), isDark(directory));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kSmall);

    auto *heading = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(
        compliance_style::label(windowTitle(), QStringLiteral("title"), QStringLiteral("doctorFormTitle")));
    titles->addWidget(compliance_style::label(
        QStringLiteral("Statutory inspection compliance & POS speed-dial key"), QStringLiteral("muted")));
    heading->addLayout(titles, 1);
    QPushButton *close
        = compliance_style::closeButton(QStringLiteral("closeDoctorFormButton"), QStringLiteral("Close (Esc)"));
    connect(close, &QPushButton::clicked, this, &DoctorFormDialog::reject);
    heading->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(heading);

    // Must outlive the reference below, which is bound to it when a new doctor is added.
    const Doctor blank;
    const Doctor &d = _existing ? *_existing : blank;
    // A doctor's own key is kept; otherwise the next free one is filled in, also when editing a
    // doctor who has none. The suggestion is ordinary field text, so saving without clearing it
    // assigns that key.
    const QString key
        = d.shortcutKey && !d.shortcutKey->isEmpty() ? *d.shortcutKey : doctor_rules::nextFreeShortcut(_doctors);
    struct FieldRow
    {
        const char *key;
        const char *label;
        const char *badge;
        const char *hint;
        QString value;
    };
    // The first entry of a row is the field's key: it names the line edit and is what save()
    // passes to field(). Renaming one here means renaming it there, and in the comparisons inside
    // the loop.
    const FieldRow rows[] = {
        { "name", "DOCTOR FULL NAME *", "Mandatory", "e.g. Dr. Arvind Kesar Pallekar", d.name },
        { "specialization", "SPECIALIZATION / DEGREE", nullptr, "e.g. MBBS, MD (General Medicine), DCH",
            d.specialization.value_or(QString()) },
        { "reg_no", "REGISTRATION NO. (MCI / COUNCIL)", "Inspection Req", "e.g. MCI-45892 / WBMC-9812",
            d.regNo.value_or(QString()) },
        { "shortcut_key", "POS SHORTCUT KEY", "Speed Dial", "e.g. 1, 2, 3", key },
        { "clinic_hospital", "CLINIC / HOSPITAL NAME (OPTIONAL)", nullptr, "e.g. Greenleaf Care Clinic && Lab",
            d.clinicHospital.value_or(QString()) },
        { "phone", "PHONE NUMBER", nullptr, "e.g. 9876543210", d.phone.value_or(QString()) },
        { "address", "LOCATION / CITY", nullptr, "e.g. Station Road, Market", d.address.value_or(QString()) },
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(palette::spacing::kMedium);
    grid->setVerticalSpacing(palette::spacing::kTight);
    // Rows of the grid: name; specialization; registration + key; clinic; phone + location.
    const int rowOf[] = { 0, 1, 2, 2, 3, 4, 4 };
    const int columnOf[] = { 0, 0, 0, 1, 0, 0, 1 };
    const bool wide[] = { true, true, false, false, true, false, false };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const FieldRow &row = rows[i];
        auto *cell = new QVBoxLayout;
        cell->setSpacing(3);
        auto *caption = new QHBoxLayout;
        caption->addWidget(compliance_style::label(QLatin1String(row.label), QStringLiteral("caption")));
        if (row.badge)
            caption->addWidget(compliance_style::label(QLatin1String(row.badge), QStringLiteral("chip")));
        caption->addStretch(1);
        cell->addLayout(caption);
        auto *edit = new QLineEdit(row.value);
        edit->setObjectName(QLatin1String(row.key) + QStringLiteral("LineEdit"));
        edit->setPlaceholderText(QString::fromUtf8(row.hint).replace(QStringLiteral("&&"), QStringLiteral("&")));
        edit->setAccessibleName(QLatin1String(row.label));
        cell->addWidget(edit);
        if (QLatin1String(row.key) == QLatin1String("name")) {
            _nameError = compliance_style::label(QString(), QStringLiteral("error"), QStringLiteral("nameErrorLabel"));
            _nameError->hide();
            cell->addWidget(_nameError);
        } else if (QLatin1String(row.key) == QLatin1String("shortcut_key")) {
            // The hint shapes what an on-screen keyboard offers; the key itself is read and stored
            // as text.
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
            _keyError
                = compliance_style::label(QString(), QStringLiteral("error"), QStringLiteral("shortcut_keyErrorLabel"));
            _keyError->hide();
            cell->addWidget(_keyError);
        } else if (QLatin1String(row.key) == QLatin1String("phone")) {
            edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        }
        // Enter in any of the fields saves. This can arrive together with a click on the save
        // button, which the _saving test in save() absorbs.
        connect(edit, &QLineEdit::returnPressed, this, &DoctorFormDialog::save);
        grid->addLayout(cell, rowOf[i], columnOf[i], 1, wide[i] ? 2 : 1);
        _fields.emplace_back(QLatin1String(row.key), edit);
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    layout->addLayout(grid);

    // Shows the key the form opened with, or 1 if there was none; the text does not follow later
    // typing.
    layout->addWidget(compliance_style::label(QStringLiteral("Tip: In POS billing screen, typing the shortcut key [")
            + (key.isEmpty() ? QStringLiteral("1") : key)
            + QStringLiteral("] instantly auto-selects this doctor & fills statutory registration."),
        QStringLiteral("note"), QStringLiteral("doctorFormTipLabel")));

    _error = compliance_style::label(QString(), QStringLiteral("error"), QStringLiteral("doctorFormErrorLabel"));
    _error->hide();
    layout->addWidget(_error);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = compliance_style::button(
        QStringLiteral("Cancel"), QStringLiteral("plain"), QStringLiteral("cancelDoctorFormButton"));
    connect(_cancel, &QPushButton::clicked, this, &DoctorFormDialog::reject);
    _save = compliance_style::button(editing ? QStringLiteral("Update Profile") : QStringLiteral("Save Doctor"),
        QStringLiteral("primary"), QStringLiteral("saveDoctorButton"));
    connect(_save, &QPushButton::clicked, this, &DoctorFormDialog::save);
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    layout->addLayout(actions);

    setContent(card);
    setTabOrder(close, field(QStringLiteral("name")));
    field(QStringLiteral("name"))->setFocus();
}

DoctorFormDialog::~DoctorFormDialog() = default;

QSize DoctorFormDialog::contentSize(QSize area) const
{
    // The height follows the content, so showing an error label changes the wanted size. That is
    // why the error paths call relayout() after setting their message.
    return QSize(qMin(kFormWidth, area.width() - 16), qMin(content()->sizeHint().height(), area.height() - 16));
}

// Gives null for an unknown key. The callers use the result directly, so they must pass one of the
// keys in the constructor's table.
QLineEdit *DoctorFormDialog::field(const QString &key) const
{
    for (const auto &[name, edit] : _fields)
        if (name == key)
            return edit;
    return nullptr;
}

// Checks the name, builds the complete doctor from the fields and passes it to store(), which does
// the waiting. A blank name stops here, before anything reaches the database.
void DoctorFormDialog::save()
{
    // Disabled buttons do not stop Enter in a field, so this flag is what prevents a second write
    // while one is running.
    if (_saving)
        return;
    const QString name = field(QStringLiteral("name"))->text();
    const bool blankName = name.trimmed().isEmpty();
    _nameError->setText(blankName ? QStringLiteral("Please enter doctor name") : QString());
    _nameError->setVisible(blankName);
    // Clears the refusal of an earlier attempt, since the key may have been changed in the
    // meantime.
    _keyError->hide();
    if (blankName) {
        field(QStringLiteral("name"))->setFocus();
        relayout();
        return;
    }
    const QDateTime now = _deps.now();
    Doctor doctor;
    // An edit keeps its id and, further down, its creation time, so the update addresses the same
    // doctor. A new doctor gets a fresh id at each attempt, which is harmless to retries because a
    // refused key means nothing was inserted.
    doctor.id = _existing ? _existing->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    doctor.userId = QStringLiteral("local_default_user");
    doctor.name = doctor_rules::prefixedName(name);
    doctor.specialization = filledText(field(QStringLiteral("specialization"))->text());
    doctor.regNo = filledText(field(QStringLiteral("reg_no"))->text());
    doctor.shortcutKey = filledText(field(QStringLiteral("shortcut_key"))->text());
    doctor.clinicHospital = filledText(field(QStringLiteral("clinic_hospital"))->text());
    doctor.phone = filledText(field(QStringLiteral("phone"))->text());
    doctor.address = filledText(field(QStringLiteral("address"))->text());
    doctor.createdAt = _existing ? _existing->createdAt : now;
    doctor.updatedAt = now;
    store(std::move(doctor));
}

// Ends in one of three ways: an exception shows the general error, a key conflict shows the key
// error, and success closes the form. The first two keep the form open with the typed values.
Async<void> DoctorFormDialog::store(Doctor doctor)
{
    _saving = true;
    _save->setEnabled(false);
    _cancel->setEnabled(false);
    _error->hide();
    const bool editing = _existing.has_value();
    std::optional<Doctor> holder;
    std::exception_ptr failure;
    try {
        // The key is checked against the stored doctors at the moment of saving, so a key
        // taken meanwhile in another window is refused too.
        QFuture<std::optional<Doctor>> write = offUiThread([deps = _deps, doctor, editing]() -> std::optional<Doctor> {
            std::vector<Doctor> stored;
            for (const JsonMap &row : deps.loadDoctors())
                stored.push_back(Doctor::fromMap(row));
            // Returning the other doctor leaves before either write, so a conflict changes nothing
            // in storage. An empty result means that the write call returned normally.
            if (std::optional<Doctor> other
                = doctor_rules::keyHolder(stored, doctor.shortcutKey.value_or(QString()), doctor.id))
                return other;
            if (editing)
                deps.updateDoctor(doctor.toMap());
            else
                deps.insertDoctor(doctor.toMap());
            return std::nullopt;
        });
        holder = co_await write;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, because the exception was caught above; without it, a
    // failed save would leave the form locked.
    _saving = false;
    _save->setEnabled(true);
    _cancel->setEnabled(true);
    if (failure) {
        _error->setText(QStringLiteral("Could not save the doctor: ") + failureText(failure));
        _error->show();
        relayout();
        co_return;
    }
    if (holder) {
        _keyError->setText(QStringLiteral("Key ") + doctor.shortcutKey.value_or(QString())
            + QStringLiteral(" is already used by ") + holder->name + QStringLiteral("."));
        _keyError->show();
        field(QStringLiteral("shortcut_key"))->setFocus();
        relayout();
        co_return;
    }
    // Copied before accept(), as the form deletes itself on closing. The guarded pointer turns
    // null if the directory has gone, in which case the doctor stays saved and the notice is
    // skipped.
    const QPointer<DoctorDirectoryDialog> directory = _directory;
    accept();
    if (directory)
        directory->doctorSaved(doctor);
}

} // namespace tarvello
