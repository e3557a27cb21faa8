// The counter's top bar: the customer half (typed name with suggestions, the picker and
// quick add, or the chosen party with its dues), the doctor area (typed name, shortcut
// keys, directory and quick add, or the chosen doctor), the doctor chips and the
// credit-limit warning. refresh() draws it from the open bill.
#pragma once

#include "core/models/contact.h"
#include "core/models/doctor.h"
#include "features/billing/domain/customer_suggestions.h"

#include <QtWidgets/QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace tarvello {

class CounterBill;
struct SettingsState;

class CounterCustomerBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CounterCustomerBar)

public:
    struct Hooks
    {
        std::function<void()> changed;
        std::function<QList<Contact>()> contacts; // the loaded parties; empty when not loaded
        std::function<void()> openPicker;
        std::function<void(const QString &prefilledName)> quickAddCustomer;
        std::function<void()> openDirectory;
        std::function<void(const QString &prefilledName)> quickAddDoctor;
        std::function<void()> suggestionPicked; // the step after a suggestion (next frame)
        std::function<void()> focusSearch;
    };

    CounterCustomerBar(CounterBill &bill, Hooks hooks, QWidget *parent = nullptr);
    ~CounterCustomerBar() override;

    void refresh(const SettingsState &settings);

    QLineEdit *customerField() const { return _customer; }
    QLineEdit *doctorField() const { return _doctor; }
    QListWidget *suggestions() const { return _suggestions; }
    // How long the field waits after a key before it offers parties and redraws the bill:
    // a scanner's burst (keys at most 75 ms apart) never waits that long.
    static constexpr int kSuggestionDelayMs = 120;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSuggestions();
    void customerTyped();
    void pickSuggestion(int row);

    CounterBill &_bill;
    Hooks _hooks;
    bool _pharmacy = false;
    QString _symbol;

    QWidget *_customerEntry = nullptr;
    QLineEdit *_customer = nullptr;
    QWidget *_customerChosen = nullptr;
    QLabel *_customerName = nullptr;
    QLabel *_dueBadge = nullptr;
    QWidget *_divider = nullptr;
    QWidget *_doctorArea = nullptr;
    QWidget *_doctorEntry = nullptr;
    QLineEdit *_doctor = nullptr;
    QWidget *_doctorChosen = nullptr;
    QLabel *_doctorName = nullptr;
    QLabel *_regBadge = nullptr;
    QPushButton *_addDoctor = nullptr;
    QWidget *_chipsRow = nullptr;
    QHBoxLayout *_chipsLayout = nullptr;
    QLabel *_creditWarning = nullptr;
    QListWidget *_suggestions = nullptr;
    QList<Contact> _suggested;
    CustomerSuggestionIndex _index;
    QTimer *_typing = nullptr;
    bool _dark = false;
    bool _styled = false;
    QString _chipsKey;
    QString _warningSheet;
};

} // namespace tarvello
