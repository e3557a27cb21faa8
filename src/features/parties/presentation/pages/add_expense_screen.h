// The expense entry: one business expense (amount, description, date, method) sent to
// the expense holder; the screen leaves once the expense is stored.
#pragma once

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class ExpenseBloc;
class SettingsBloc;
class ValidatedForm;

class AddExpenseScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddExpenseScreen)

public:
    struct Deps
    {
        ExpenseBloc *expenses = nullptr;
        SettingsBloc *settings = nullptr; // the currency symbol of the amount field
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
        std::function<QDateTime()> now; // the current time when empty
    };

    explicit AddExpenseScreen(Deps deps, QWidget *parent = nullptr);
    ~AddExpenseScreen() override;

    QDateTime selectedDate() const { return _selectedDate; }
    QString paymentMethod() const;
    bool isSaving() const { return _saving; }
    // Takes a date as the picker gives it (at midnight); the same date changes nothing.
    void setPickedDate(QDate date);
    // Validates and saves, as "SAVE" and "Save Expense" do.
    void submit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectDate();
    void pickChip(const QString &label);
    void markChips();
    void leave();
    void setSaving(bool saving);
    QDateTime now() const;

    Deps _deps;
    QDateTime _selectedDate;
    bool _saving = false;
    std::unique_ptr<ValidatedForm> _form;
    QLineEdit *_amount = nullptr;
    QLineEdit *_description = nullptr;
    QLineEdit *_date = nullptr;
    QComboBox *_method = nullptr;
    QLabel *_error = nullptr;
    QList<QPushButton *> _chips;
    QList<QPushButton *> _saveButtons;
};

} // namespace tarvello
