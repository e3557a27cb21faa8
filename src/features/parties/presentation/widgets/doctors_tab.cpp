// The doctor page of the party directory and its add dialog.
#include "features/parties/presentation/widgets/doctors_tab.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/inventory/presentation/bloc/run_then.h"
#include "features/parties/domain/directory_rules.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtCore/QDebug>
#include <QtCore/QUuid>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Shows the doctors as cards with a delete button each, and adds new ones through a dialog.
// DoctorsTab::reload reads the rows through runThen into this struct, and showDoctors then
// rebuilds the list page or switches to the empty page. Deleting a doctor and saving one both end
// in reload, so the cards come from a fresh read and are not patched in place. The constructor
// does not load: the progress page stays until reload is called. AddDoctorDialog does its own
// insert and reports back through doctorSaved.
struct DoctorRead
{
    QList<Doctor> doctors;
    bool ok = false;
};

// Empties the layout for reuse. The caller owns each item it takes and deletes it, but the widget
// is still a child of the page, so it is hidden at once and deleted when the event loop next runs.
// Only direct items are visited; rows inside a card go with the card.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// Builds the three pages once; afterwards only the contents of _listLayout are replaced.
DoctorsTab::DoctorsTab(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("doctorsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    layout->addWidget(_stack);

    auto *progress = new QLabel(QStringLiteral("Loading doctors…"), _stack);
    progress->setObjectName(QStringLiteral("doctorsProgressLabel"));
    progress->setAlignment(Qt::AlignCenter);
    // The order of the addWidget calls fixes the page numbers used elsewhere: 0 is progress, 1 the
    // empty view and 2 the list. A new page belongs at the end, or reload and showDoctors need new
    // numbers.
    _stack->addWidget(progress);

    auto *empty = new QWidget(_stack);
    empty->setObjectName(QStringLiteral("doctorsEmptyView"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setAlignment(Qt::AlignCenter);
    auto *icon = new QLabel(QStringLiteral("🩺"), empty);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 40px;"));
    auto *heading = new QLabel(QStringLiteral("No Doctors Registered"), empty);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    auto *text = new QLabel(
        QStringLiteral("Add prescribing doctors to link them with medical invoices and print their Reg No on bills."),
        empty);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setProperty("role", QStringLiteral("secondary"));
    auto *addFirst = parties_style::filledButton(QStringLiteral("Add Prescribing Doctor"), palette::kind::kProduct,
        empty, QStringLiteral("addFirstDoctorButton"));
    connect(addFirst, &QPushButton::clicked, this, &DoctorsTab::openAddDialog);
    emptyLayout->addWidget(icon);
    emptyLayout->addWidget(heading);
    emptyLayout->addWidget(text);
    emptyLayout->addWidget(addFirst, 0, Qt::AlignCenter);
    _stack->addWidget(empty);

    _list = new QWidget(_stack);
    _list->setObjectName(QStringLiteral("doctorsList"));
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(palette::spacing::kSmall);
    _stack->addWidget(_list);
}

// Switches to the progress page, which covers the old cards during the read, and leaves the rest
// to the callback. Overlapping calls are allowed.
void DoctorsTab::reload()
{
    // Two quick deletions may start reads 4 and 5; when 4 comes back, _generation is 5 and its
    // rows, which may still hold the second doctor, are ignored.
    const quint64 generation = ++_generation;
    _loading = true;
    _stack->setCurrentIndex(0);
    auto books = _deps.books;
    runThen(
        this,
        [books] {
            DoctorRead read;
            try {
                for (const JsonMap &row : books->getDoctors())
                    read.doctors.append(Doctor::fromMap(row));
                // Set only after the whole loop, so an exception halfway leaves ok false and the
                // doctors gathered so far are not shown as a full list.
                read.ok = true;
            } catch (const std::exception &error) {
                qDebug() << "DoctorsTab::reload:" << error.what();
            }
            return read;
        },
        [this, generation](const DoctorRead &read) {
            // A failed read leaves the progress line; only the newest read shows.
            if (generation != _generation || !read.ok)
                return;
            _loading = false;
            showDoctors(read.doctors);
            // Emitted once the cards or the empty view are in place, so a listener can look at the
            // finished page.
            Q_EMIT loaded();
        });
}

// Replaces all cards with one per doctor, in the order given, followed by the button for adding
// another.
void DoctorsTab::showDoctors(const QList<Doctor> &doctors)
{
    _doctors = doctors;
    // Done before the empty test, so removing the last doctor also clears its card from the hidden
    // list page.
    clearLayout(_listLayout);
    if (doctors.isEmpty()) {
        _stack->setCurrentIndex(1);
        return;
    }
    for (const Doctor &doctor : doctors) {
        QFrame *card = parties_style::card(_list, QStringLiteral("doctorCard"));
        card->setProperty("doctorId", doctor.id);
        auto *row = new QHBoxLayout;
        row->addWidget(parties_style::avatar(QStringLiteral("⚕"), palette::accent::kTeal, 36, card));
        auto *column = new QVBoxLayout;
        auto *top = new QHBoxLayout;
        auto *name = new QLabel(directory::doctorTitle(doctor.name), card);
        name->setObjectName(QStringLiteral("doctorNameLabel"));
        name->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
        top->addWidget(name);
        // Both checks are needed: the number may be absent, and the add dialog assigns an empty
        // string when its field is left blank.
        if (doctor.regNo && !doctor.regNo->isEmpty())
            top->addWidget(parties_style::pill(
                QStringLiteral("Reg: ") + *doctor.regNo, palette::accent::kBlue, card, QStringLiteral("regNoLabel")));
        top->addStretch();
        column->addLayout(top);
        auto *details = new QLabel(directory::doctorDetails(doctor), card);
        details->setObjectName(QStringLiteral("doctorDetailsLabel"));
        details->setProperty("role", QStringLiteral("secondary"));
        column->addWidget(details);
        row->addLayout(column, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteDoctorButton"));
        remove->setText(QStringLiteral("🗑"));
        remove->setToolTip(QStringLiteral("Delete doctor"));
        remove->setFocusPolicy(Qt::StrongFocus);
        remove->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 16px; } "
                                             "QToolButton:focus { border: 2px solid palette(highlight); }")
                                  .arg(palette::css(palette::state::kError)));
        // A copy, because doctor refers to an element of the list passed in, which may be gone by
        // the time the button is clicked.
        const QString id = doctor.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            auto books = _deps.books;
            runThen(
                this,
                [books, id] {
                    try {
                        books->deleteDoctor(id);
                        return true;
                    } catch (const std::exception &error) {
                        qDebug() << "DoctorsTab::delete:" << error.what();
                        return false;
                    }
                },
                [this](bool) { reload(); });
        });
        row->addWidget(remove);
        // Relies on the card having a QVBoxLayout; with another layout type the cast would give
        // null.
        qobject_cast<QVBoxLayout *>(card->layout())->addLayout(row);
        _listLayout->addWidget(card);
    }
    auto *another = new QPushButton(QStringLiteral("+ Add Another Doctor"), _list);
    another->setObjectName(QStringLiteral("addAnotherDoctorButton"));
    another->setProperty("role", QStringLiteral("outline"));
    connect(another, &QPushButton::clicked, this, &DoctorsTab::openAddDialog);
    _listLayout->addWidget(another);
    // Takes up the spare height, so a few cards stay together at the top.
    _listLayout->addStretch();
    // Switched last, once the cards are complete.
    _stack->setCurrentIndex(2);
}

// Shared by the button of the empty view and the one below the cards. open does not block, so the
// outcome arrives by signal, and the dialog deletes itself when closed.
void DoctorsTab::openAddDialog()
{
    auto *dialog = new AddDoctorDialog(_deps.books, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AddDoctorDialog::doctorSaved, this, [this](const Doctor &doctor) {
        // A dialog that is cancelled never sends doctorSaved, so the list is read again only after
        // a successful insert.
        reload();
        if (_deps.showSuccess)
            _deps.showSuccess(QStringLiteral("Doctor \"") + doctor.name + QStringLiteral("\" added successfully!"));
    });
    dialog->open();
}

AddDoctorDialog::AddDoctorDialog(std::shared_ptr<PartiesRepository> books, QWidget *parent)
    : QDialog(parent)
    , _books(std::move(books))
{
    setObjectName(QStringLiteral("addDoctorDialog"));
    setWindowTitle(QStringLiteral("Add Prescribing Doctor"));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("⚕  Add Prescribing Doctor"), this);
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    layout->addWidget(title);
    // Adds a caption and its input below each other and returns the input, so the order of the
    // calls below is the order on screen and of the Tab key.
    const auto field = [this, layout](const QString &label, const QString &hint, const QString &name) {
        layout->addWidget(fieldLabel(label, this));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        layout->addWidget(edit);
        return edit;
    };
    _name = field(
        QStringLiteral("Doctor Name *"), QStringLiteral("e.g. Dr. Rakesh Iyer"), QStringLiteral("doctorNameLineEdit"));
    _regNo = field(QStringLiteral("Medical Reg No (MCI / State Council)"), QStringLiteral("e.g. MCI-45892"),
        QStringLiteral("regNoLineEdit"));
    _specialization = field(QStringLiteral("Specialization (Optional)"), QStringLiteral("e.g. MBBS, MD (Medicine)"),
        QStringLiteral("specializationLineEdit"));
    _clinic = field(QStringLiteral("Clinic / Hospital Name"), QStringLiteral("e.g. Sunrise Care Clinic"),
        QStringLiteral("clinicLineEdit"));
    _phone = field(QStringLiteral("Phone Number"), QStringLiteral("e.g. 9876543210"), QStringLiteral("phoneLineEdit"));
    // Only a hint for on-screen keyboards; it does not check the text, and save stores whatever
    // was typed, trimmed.
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _saveButton = parties_style::filledButton(
        QStringLiteral("Save Doctor"), palette::kind::kProduct, this, QStringLiteral("saveDoctorButton"));
    // Return in one of the fields then presses this button.
    _saveButton->setDefault(true);
    connect(_saveButton, &QPushButton::clicked, this, &AddDoctorDialog::save);
    buttons->addWidget(cancel);
    buttons->addWidget(_saveButton);
    layout->addLayout(buttons);
}

// Builds the doctor from the fields, inserts it through runThen and closes the dialog only if that
// worked.
void AddDoctorDialog::save()
{
    const QString name = _name->text().trimmed();
    // Only the name is required. A name of spaces is empty after trimming and stops here, as does
    // a second call while an insert is running.
    if (name.isEmpty() || _saving)
        return;
    Doctor doctor;
    // The id is made here and not by the insert, so the doctor sent out with doctorSaved already
    // carries it.
    doctor.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // An unowned row: every account's counter may pick it.
    doctor.userId = QStringLiteral("local_default_user");
    doctor.name = name;
    doctor.regNo = _regNo->text().trimmed();
    doctor.specialization = _specialization->text().trimmed();
    doctor.clinicHospital = _clinic->text().trimmed();
    doctor.phone = _phone->text().trimmed();
    doctor.createdAt = QDateTime::currentDateTime();
    // Copied and not read from the clock again, so a new row has two equal times.
    doctor.updatedAt = doctor.createdAt;
    _saving = true;
    _saveButton->setEnabled(false);
    auto books = _books;
    runThen(
        this,
        [books, map = doctor.toMap()] {
            try {
                books->insertDoctor(map);
                return true;
            } catch (const std::exception &error) {
                qDebug() << "AddDoctorDialog::save:" << error.what();
                return false;
            }
        },
        [this, doctor](bool ok) {
            // Both are reset before the result is tested, so the user can try again after a
            // failure.
            _saving = false;
            _saveButton->setEnabled(true);
            // A failed insert keeps the dialog and what was typed.
            if (!ok)
                return;
            // Set before the signal, so a handler already finds the new doctor in _saved. The
            // signal in turn goes out before accept, while the dialog is still open.
            _saved = doctor;
            Q_EMIT doctorSaved(doctor);
            accept();
        });
}

} // namespace tarvello
