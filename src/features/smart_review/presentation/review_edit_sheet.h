// The sheet that edits one line of the review, or adds a new one. Its values are its own
// until "Save Changes" or "Add Item"; closing it any other way drops them.
#pragma once

#include "core/models/smart_extracted_item.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class ToggleSwitch;

class ReviewEditSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewEditSheet)

public:
    struct Deps
    {
        // A new in-house code; none when the numbering cannot give one.
        std::function<void(std::function<void(std::optional<QString>)> answer)> generateCode;
        std::function<QDateTime()> now;
        std::function<void(QDate initial, QDate first, QDate last, std::function<void(QDate)> picked)> pickDate;
    };

    // Edit mode with a line, add mode without; `inclusive` is the add mode's tax mode.
    ReviewEditSheet(Deps deps, std::optional<SmartExtractedItem> line, bool inclusive, QWidget *parent = nullptr);

    bool isAddMode() const { return !_line; }
    std::optional<QDateTime> expiry() const { return _expiry; }
    bool taxInclusive() const { return _inclusive; }

    // What saving produces: the edited line, or the new one; none when the sheet refuses
    // (a blank name, a quantity that is not above 0).
    std::optional<SmartExtractedItem> result();
    // Saves: accepts with `saved` emitted, or stays open.
    void save();

Q_SIGNALS:
    void saved(const SmartExtractedItem &line);

private:
    void showTaxMode();
    void showExpiry();

    Deps _deps;
    std::optional<SmartExtractedItem> _line;
    bool _inclusive = true;
    std::optional<QDateTime> _expiry;
    QLineEdit *_name = nullptr;
    QLineEdit *_quantity = nullptr;
    QLabel *_quantityError = nullptr;
    QLineEdit *_unit = nullptr;
    QLineEdit *_selling = nullptr;
    QLineEdit *_purchase = nullptr;
    QLineEdit *_barcode = nullptr;
    QLineEdit *_taxRate = nullptr;
    QLineEdit *_brand = nullptr;
    QLineEdit *_category = nullptr;
    QLineEdit *_batch = nullptr;
    QPushButton *_expiryButton = nullptr;
    ToggleSwitch *_taxSwitch = nullptr;
    QLabel *_taxTitle = nullptr;
    QLabel *_taxNote = nullptr;
};

} // namespace tarvello
