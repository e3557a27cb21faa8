// The two picker sheets of the business-details step: the operating model (seven types
// or a custom one) and the trade (a searchable list of sixteen, or a custom one).
#pragma once

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace tarvello {

// Both sheets emit `picked` with the chosen text and close; closing without a pick
// changes nothing.
class BusinessTypePicker final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusinessTypePicker)

public:
    // `current`: the business-type input's text.
    BusinessTypePicker(const QString &current, QWidget *parent = nullptr);

    bool isCustomEntryShown() const;

Q_SIGNALS:
    void picked(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCustomEntry();
    void onActivated(QListWidgetItem *item);
    void apply();

    QListWidget *_list = nullptr;
    QWidget *_customRow = nullptr;
    QLineEdit *_custom = nullptr;
};

class BusinessCategoryPicker final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusinessCategoryPicker)

public:
    BusinessCategoryPicker(const QString &current, QWidget *parent = nullptr);

    bool isCustomEntryShown() const;
    // The labels of the listed matches, in order (the custom entry not included).
    QStringList shownCategories() const;

Q_SIGNALS:
    void picked(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runSearch(const QString &text);
    void onActivated(QListWidgetItem *item);
    void apply();

    QString _current;
    QString _search;
    QLineEdit *_searchInput = nullptr;
    QPushButton *_clear = nullptr;
    QStackedWidget *_results = nullptr;
    QListWidget *_list = nullptr;
    QWidget *_customRow = nullptr;
    QLineEdit *_custom = nullptr;
    QLabel *_noMatch = nullptr;
    QPushButton *_useSearch = nullptr;
};

} // namespace tarvello
