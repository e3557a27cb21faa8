// The searchable unit picker: suggested units, dimension filters, the catalogue list and
// a unit of the user's own.
#pragma once

#include "core/models/unit_definition.h"
#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QFuture>
#include <QtCore/QSet>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace tarvello {

// The label a dimension goes by in the picker ("Weight" for mass) and its row icon.
QString unitDimensionLabel(UnitDimension dimension);
QString unitDimensionIcon(UnitDimension dimension);

// What the picker's list is filtered by.
struct UnitPickerFilter
{
    QString search; // as typed
    QStringList suggestions; // codes or any text naming a unit
    std::optional<UnitDimension> dimension;
    bool suggestedOnly = true;
    QString initialValue; // the unit chosen before the picker opened
};

// The units to list, in catalogue order: those of the dimension filter (if any); with an
// empty search, the "Suggested" chip and suggestions, only the suggested ones; with a
// search, those whose name, code, symbol or an alias contains it (ignoring case) in the
// whole catalogue. The unit named by the initial value comes first when it is not
// among them.
QList<const UnitDefinition *> unitPickerVisibleUnits(const UnitPickerFilter &filter);

// The picker's rows.
class UnitListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitListModel)

public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        DimensionLabelRole, // the line under the title, "Weight"
        CurrentRole, // bool: the unit chosen before the picker opened
    };

    explicit UnitListModel(QObject *parent = nullptr);

    // Replaces the rows; `currentCode` marks the row of the unit chosen before.
    void setUnits(QList<const UnitDefinition *> units, const QString &currentCode);
    const UnitDefinition *unitAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the name and symbol, "Kilogram  (kg)"; decoration: the dimension's icon
    // glyph; font: bold for the current row.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<const UnitDefinition *> _units;
    QString _currentCode;
};

class UnitPickerDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitPickerDialog)

public:
    // Opens the picker over `context`'s window, without blocking. The future finishes
    // with the chosen unit (a catalogue code, or the normalised custom text), or with
    // nothing when the picker was closed without a choice.
    static QFuture<std::optional<QString>> pick(
        QWidget *context, const QString &initialValue, const QStringList &suggestions, bool dark);

    UnitPickerDialog(QWidget *context, QString initialValue, QStringList suggestions, bool dark);
    ~UnitPickerDialog() override;

    // The unit chosen so far; nothing until a row or "Use custom" was taken.
    std::optional<QString> choice() const { return _choice; }
    const UnitPickerFilter &filter() const { return _filter; }
    UnitListModel *model() const { return _model; }

protected:
    QSize contentSize(QSize area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void choose(const QString &code);
    void chooseRow(const QModelIndex &index);

    UnitPickerFilter _filter;
    bool _dark;
    std::optional<QString> _choice;
    UnitListModel *_model = nullptr;
    QLineEdit *_search = nullptr;
    QLineEdit *_custom = nullptr;
    QPushButton *_useCustom = nullptr;
    QButtonGroup *_chips = nullptr;
    QLabel *_caption = nullptr;
    QListView *_list = nullptr;
    QLabel *_empty = nullptr;
};

} // namespace tarvello
