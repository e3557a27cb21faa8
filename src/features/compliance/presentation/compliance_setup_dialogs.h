// The owner-entered compliance setup: the shop's licence profile (in its GST-only and full
// forms), a supplier's drug licence and a product's reviewed drug schedules.
#pragma once

#include "core/net/async_task.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "core/utils/json_map.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QFuture>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tarvello {

class ComplianceReportsService;
struct OwnedEntity;

// Makes the compliance reports service of the shop signed in now (the production default).
using ComplianceServiceFactory = std::function<std::shared_ptr<ComplianceReportsService>()>;

class PharmacyLicenceSetupDialog final
{
public:
    PharmacyLicenceSetupDialog() = delete;

    // The labels of the form, in order: four business and tax fields, and with `gstOnly`
    // false the six licence and pharmacist fields after them.
    static std::vector<std::pair<QString, QString>> labels(bool gstOnly);

    // Reads the profile, then opens the form over `context` with the whole profile as its
    // initial values (so the GST-only form hands the stored licence values back unchanged).
    // A failed read shows its text in a message at the bottom of the window; a refused save
    // keeps the form open with the refusal. Finishes when the form closed.
    static QFuture<void> show(QWidget *context, bool gstOnly, ComplianceServiceFactory service = {});
};

// The selectable suppliers or products as "name · id" entries, and the few of them that
// contain the typed text; kept as plain rows so a list of tens of thousands filters per key
// press without rebuilding items.
class ComplianceEntityModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceEntityModel)

public:
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit ComplianceEntityModel(QObject *parent = nullptr);

    // Every entity, in the given order.
    void setEntities(std::vector<OwnedEntity> entities);
    // The entities of `other`, shared with it (the list is never changed in place).
    void setEntities(const ComplianceEntityModel &other);
    // Keeps the entries whose label ("name · id") contains `text`, ignoring case (all for
    // an empty text).
    void setFilter(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QString idAt(int row) const;
    int entityCount() const;

private:
    // Labels are built for the rows a view asks for, not for every entity up front.
    std::shared_ptr<const std::vector<OwnedEntity>> _entities;
    std::vector<int> _shown;
};

class ComplianceEntitySetupDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceEntitySetupDialog)

public:
    static constexpr int kWidth = 560;

    // Opens the supplier-licence (`supplierMode`) or the medicine-classification dialog
    // over `context`; a click outside closes it. It deletes itself when it closes.
    static ComplianceEntitySetupDialog *show(
        QWidget *context, bool supplierMode, ComplianceServiceFactory service = {});

    ComplianceEntitySetupDialog(QWidget *context, bool supplierMode, ComplianceServiceFactory service);
    ~ComplianceEntitySetupDialog() override;

    bool isLoaded() const { return _loaded; }
    bool isSaving() const { return _saving; }
    std::optional<QString> selectedId() const { return _selectedId; }
    QStringList tickedSchedules() const { return _ticked; }
    QString errorText() const;
    ComplianceEntityModel *entities() const { return _model; }

    // Chooses an entity (none: the empty choice), clears the entry and reads its saved setup.
    void choose(const std::optional<QString> &id);
    void save();

Q_SIGNALS:
    void entitiesLoaded();
    void setupLoaded(const QString &id);

protected:
    QSize contentSize(QSize area) const override;

private:
    Async<void> load();
    Async<void> readSetup(QString id);
    Async<void> store();
    std::shared_ptr<ComplianceReportsService> service();
    void setError(const QString &text);
    void setSaving(bool saving);
    void tick(const QString &code, bool on);

    bool _supplierMode;
    ComplianceServiceFactory _factory;
    std::shared_ptr<ComplianceReportsService> _service;
    bool _loaded = false;
    bool _saving = false;
    std::optional<QString> _selectedId;
    QStringList _ticked;

    ComplianceEntityModel *_model = nullptr;
    QStackedWidget *_body = nullptr;
    QComboBox *_combo = nullptr;
    QCompleter *_completer = nullptr;
    std::vector<std::pair<QString, QCheckBox *>> _ticks;
    QLineEdit *_text = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
};

} // namespace tarvello
