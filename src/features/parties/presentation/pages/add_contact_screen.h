// The party form: adds a customer or vendor, or edits one, with local GSTIN decoding.
#pragma once

#include "core/models/contact.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvello {

class ContactBloc;
class ImmersiveScreenHeader;
class SettingsBloc;
class ValidatedForm;

class AddContactScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddContactScreen)

public:
    static constexpr int kWideLayoutWidth = 900;

    struct Deps
    {
        ContactBloc *contacts = nullptr;
        SettingsBloc *settings = nullptr; // the currency symbol of the amount fields
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
        // A note over the window: green, or red for an error; it outlives the form.
        std::function<void(const QString &text, bool isError)> showMessage;
        std::function<QDateTime()> now; // the current time when empty
    };

    // With `contact` the form edits that party (`initialType` is then ignored).
    AddContactScreen(
        Deps deps, std::optional<Contact> contact, std::optional<ContactType> initialType, QWidget *parent = nullptr);
    ~AddContactScreen() override;

    bool isEditing() const { return _editing.has_value(); }
    bool isWideLayout() const { return _wide; }
    ContactType selectedType() const { return _type; }
    QString openingSide() const { return _side; }
    QDateTime openingDate() const { return _openingDate; }
    bool isSaving() const { return _saving; }
    // The strip under the GSTIN field, as shown: empty when hidden.
    QString detectionText() const;
    bool validBadgeShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildForm(QWidget *parent);
    void onGstinChanged();
    void autoFetch();
    void setType(ContactType type);
    void setSide(const QString &side);
    void pickDate();
    void submit();
    void leave();
    void applyWidth();
    QDateTime now() const;

    Deps _deps;
    std::optional<Contact> _editing;
    ContactType _type = ContactType::customer;
    QString _side = QStringLiteral("dr");
    QDateTime _openingDate;
    bool _wide = false;
    bool _saving = false;
    bool _sameAsBilling = false;

    QWidget *_headerBox = nullptr;
    ImmersiveScreenHeader *_header = nullptr;
    QWidget *_titleRow = nullptr;
    QList<QBoxLayout *> _pairs;
    std::unique_ptr<ValidatedForm> _form;
    QLineEdit *_name = nullptr;
    QLineEdit *_company = nullptr;
    QLineEdit *_gstin = nullptr;
    QFrame *_strip = nullptr;
    QLabel *_stripText = nullptr;
    QLabel *_validBadge = nullptr;
    QLineEdit *_phone = nullptr;
    QLineEdit *_email = nullptr;
    QPlainTextEdit *_billing = nullptr;
    QPlainTextEdit *_shipping = nullptr;
    QCheckBox *_sameBox = nullptr;
    QLineEdit *_opening = nullptr;
    QLineEdit *_creditLimit = nullptr;
    QPushButton *_customerCard = nullptr;
    QPushButton *_vendorCard = nullptr;
    QPushButton *_debit = nullptr;
    QPushButton *_credit = nullptr;
    QPushButton *_dateButton = nullptr;
    QList<QPushButton *> _saveButtons;
};

} // namespace tarvello
