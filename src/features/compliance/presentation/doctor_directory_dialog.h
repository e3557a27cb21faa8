// The shop's prescribing doctors with their speed-dial keys: the list and its search, the
// doctor form, deletion, and the pick the billing counter makes.
#pragma once

#include "core/models/doctor.h"
#include "core/net/async_task.h"
#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QAbstractListModel>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tarvello {

// The shown doctors as rows for ListRowDelegate: the badge (key, or "#" and the position
// in the shown list), the name, the "Key: " and "Reg: " chips and the detail line.
class DoctorListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoctorListModel)

public:
    explicit DoctorListModel(QObject *parent = nullptr);

    void setDoctors(std::vector<Doctor> doctors);
    const Doctor &doctorAt(int row) const { return _doctors.at(size_t(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The badge of the doctor shown at `row` (from 0).
    static QString badge(const Doctor &doctor, int row);
    // The chips ("Key: 3", "Reg: MMC-1") and the detail line, each only where present.
    static QString chips(const Doctor &doctor);
    static QString detailLine(const Doctor &doctor);

private:
    std::vector<Doctor> _doctors;
};

class DoctorDirectoryDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoctorDirectoryDialog)

public:
    using OnSelected = std::function<void(const Doctor &)>;

    // The doctors table through the database service. Each runs off the UI thread and may
    // throw; a failed write's text is shown.
    struct Deps
    {
        std::function<std::vector<JsonMap>()> loadDoctors; // already in directory order
        std::function<void(const JsonMap &)> insertDoctor;
        std::function<void(const JsonMap &)> updateDoctor;
        std::function<void(const QString &)> deleteDoctor;
        std::function<QDateTime()> now;

        static Deps production();
    };

    // Opens the directory over `context`'s window. With `onDoctorSelected`, every doctor
    // can be picked: the directory closes first, then the action runs with the doctor.
    static DoctorDirectoryDialog *show(
        QWidget *context, OnSelected onDoctorSelected = {}, Deps deps = Deps::production());

    DoctorDirectoryDialog(QWidget *context, OnSelected onDoctorSelected, Deps deps);
    ~DoctorDirectoryDialog() override;

    bool isLoading() const { return _loading; }
    const std::vector<Doctor> &doctors() const { return _doctors; }
    // The doctors the search shows, in directory order.
    std::vector<Doctor> shownDoctors() const;
    DoctorListModel *model() const { return _model; }

    void setSearch(const QString &text);
    // Reads the doctors again; a failure keeps the list shown.
    void refresh();
    // Opens the doctor form for a new doctor (none) or for `existing`.
    void openForm(const std::optional<Doctor> &existing = std::nullopt);
    // Asks, then deletes the doctor.
    void confirmDelete(const Doctor &doctor);
    // The current row's doctor: picked, edited, deleted.
    void selectCurrent();
    void editCurrent();
    void deleteCurrent();

    // Called by the form once a doctor was stored.
    void doctorSaved(const Doctor &doctor);

Q_SIGNALS:
    void doctorsLoaded();

protected:
    QSize contentSize(QSize area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Async<void> load();
    Async<void> remove(Doctor doctor);
    void showList();
    std::optional<Doctor> current() const;

    OnSelected _onSelected;
    Deps _deps;
    bool _dark = false;
    std::vector<Doctor> _doctors;
    bool _loading = true;
    quint64 _generation = 0;
    QString _search;

    DoctorListModel *_model = nullptr;
    QLineEdit *_searchField = nullptr;
    QStackedWidget *_body = nullptr;
    QListView *_list = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyHint = nullptr;
    QPushButton *_select = nullptr;
    QPushButton *_edit = nullptr;
    QPushButton *_delete = nullptr;
};

// The add or edit form of one doctor, over the directory.
class DoctorFormDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoctorFormDialog)

public:
    DoctorFormDialog(DoctorDirectoryDialog *directory, std::optional<Doctor> existing, std::vector<Doctor> doctors,
        DoctorDirectoryDialog::Deps deps);
    ~DoctorFormDialog() override;

    void save();
    bool isSaving() const { return _saving; }

protected:
    QSize contentSize(QSize area) const override;

private:
    Async<void> store(Doctor doctor);
    QLineEdit *field(const QString &key) const;

    QPointer<DoctorDirectoryDialog> _directory;
    std::optional<Doctor> _existing;
    std::vector<Doctor> _doctors;
    DoctorDirectoryDialog::Deps _deps;
    bool _saving = false;

    std::vector<std::pair<QString, QLineEdit *>> _fields;
    QLabel *_nameError = nullptr;
    QLabel *_keyError = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_cancel = nullptr;
};

} // namespace tarvello
