// The doctor page of the party directory: the prescribing doctors, added through a small
// dialog and removed at once.
#pragma once

#include "core/models/doctor.h"

#include <QtCore/QList>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tarvello {

class PartiesRepository;

class DoctorsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoctorsTab)

public:
    struct Deps
    {
        std::shared_ptr<PartiesRepository> books;
        // A green note over the window (the page may be rebuilt meanwhile).
        std::function<void(const QString &text)> showSuccess;
    };

    explicit DoctorsTab(Deps deps, QWidget *parent = nullptr);

    // Reads the doctors again; the progress line shows until they arrive (and stays when the
    // read fails).
    void reload();
    // Opens the add dialog (window-modal, not blocking).
    void openAddDialog();
    QList<Doctor> doctors() const { return _doctors; }
    bool isLoading() const { return _loading; }

Q_SIGNALS:
    void loaded();

private:
    void showDoctors(const QList<Doctor> &doctors);

    Deps _deps;
    QStackedWidget *_stack = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QList<Doctor> _doctors;
    quint64 _generation = 0;
    bool _loading = false;
};

// The add dialog: five fields; "Save Doctor" stores a doctor with a name and closes.
class AddDoctorDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddDoctorDialog)

public:
    explicit AddDoctorDialog(std::shared_ptr<PartiesRepository> books, QWidget *parent = nullptr);
    // The doctor stored by the last save, once its write has finished.
    const std::optional<Doctor> &saved() const { return _saved; }

Q_SIGNALS:
    void doctorSaved(const tarvello::Doctor &doctor);

private:
    void save();

    std::shared_ptr<PartiesRepository> _books;
    QLineEdit *_name = nullptr;
    QLineEdit *_regNo = nullptr;
    QLineEdit *_specialization = nullptr;
    QLineEdit *_clinic = nullptr;
    QLineEdit *_phone = nullptr;
    QPushButton *_saveButton = nullptr;
    std::optional<Doctor> _saved;
    bool _saving = false;
};

} // namespace tarvello
