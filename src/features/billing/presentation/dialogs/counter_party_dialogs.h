// The counter's party dialogs: the customer picker, the quick add of a customer (which
// waits for its insert) and the quick add of a prescribing doctor.
#pragma once

#include "core/models/contact.h"
#include "core/models/doctor.h"
#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QFuture>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvello {

class ContactBloc;

// "Select Customer": the loaded customers searched by name, phone or company.
class ContactPickerDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactPickerDialog)

public:
    // Opens the quick add over the picker; finishes with the new customer or none.
    using AddNew = std::function<QFuture<std::optional<Contact>>(QWidget *context, const QString &prefilledName)>;

    ContactPickerDialog(QWidget *context, ContactBloc *contacts, AddNew addNew);
    ~ContactPickerDialog() override;

    const std::optional<Contact> &picked() const { return _picked; }
    QListWidget *list() const { return _list; }
    void setQuery(const QString &query);
    void pickCurrent();
    void addNew();

protected:
    QSize contentSize(QSize area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    QPointer<ContactBloc> _contacts;
    AddNew _addNew;
    QString _query;
    std::optional<Contact> _picked;
    QList<Contact> _shown;
    QFrame *_card = nullptr;
    QLineEdit *_search = nullptr;
    QListWidget *_list = nullptr;
    QLabel *_status = nullptr;
    QPushButton *_retry = nullptr;
    QPushButton *_addButton = nullptr;
};

// Opens the picker; finishes with the chosen customer or none.
QFuture<std::optional<Contact>> showContactPicker(
    QWidget *context, ContactBloc *contacts, ContactPickerDialog::AddNew addNew);

// "Quick Add Customer". "Add & Select" sends the customer to the party holder and waits
// for its insert: the dialog closes with the stored customer, or stays open with the
// failure's text, so a bill never carries a party that was not stored.
class QuickAddCustomerDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickAddCustomerDialog)

public:
    QuickAddCustomerDialog(QWidget *context, ContactBloc *contacts, const QString &prefilledName,
        std::function<QString()> newId, std::function<QDateTime()> now);
    ~QuickAddCustomerDialog() override;

    void submit();
    const std::optional<Contact> &added() const { return _added; }
    QString errorText() const;

protected:
    QSize contentSize(QSize area) const override;

private:
    QPointer<ContactBloc> _contacts;
    std::function<QString()> _newId;
    std::function<QDateTime()> _now;
    std::optional<Contact> _added;
    bool _saving = false;
    QFrame *_card = nullptr;
    QLineEdit *_name = nullptr;
    QLineEdit *_phone = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_add = nullptr;
};

QFuture<std::optional<Contact>> showQuickAddCustomer(QWidget *context, ContactBloc *contacts,
    const QString &prefilledName, std::function<QString()> newId, std::function<QDateTime()> now);

// "Add New Doctor": stores the doctor, reloads the directory and closes with it.
class QuickAddDoctorDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickAddDoctorDialog)

public:
    struct Store
    {
        std::function<QFuture<void>(const Doctor &)> insert;
        std::function<QFuture<void>()> reload; // the counter's directory
        std::function<QString()> newId;
        std::function<QDateTime()> now;
    };

    QuickAddDoctorDialog(QWidget *context, const QString &prefilledName, Store store);
    ~QuickAddDoctorDialog() override;

    void submit();
    const std::optional<Doctor> &added() const { return _added; }

protected:
    QSize contentSize(QSize area) const override;

private:
    Store _store;
    std::optional<Doctor> _added;
    bool _saving = false;
    QFrame *_card = nullptr;
    QList<QLineEdit *> _fields;
    QLabel *_error = nullptr;
};

QFuture<std::optional<Doctor>> showQuickAddDoctor(
    QWidget *context, const QString &prefilledName, QuickAddDoctorDialog::Store store);

} // namespace tarvello
