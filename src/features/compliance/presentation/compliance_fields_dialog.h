// The generic compliance form: a heading, a note, labelled text fields with initial values
// and required marks, optionally the prescription-verification tick, and an asynchronous
// save that keeps the form open with the failure's text when it is refused.
#pragma once

#include "core/net/async_task.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "features/compliance/domain/prescription_capture_plan.h"

#include <QtCore/QFuture>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tarvello {

class ComplianceFieldsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceFieldsDialog)

public:
    // Receives the saved map; a failure (the database error kinds, or any exception) keeps
    // the form open with its text. Runs on the UI thread; heavy work goes off it.
    using OnSave = std::function<QFuture<void>(const JsonMap &)>;

    static constexpr int kWidth = 520;

    ComplianceFieldsDialog(QWidget *context, ComplianceFieldsForm form, OnSave onSave);
    ~ComplianceFieldsDialog() override;

    // The saved map once the dialog closed after a save; nothing otherwise.
    const std::optional<JsonMap> &saved() const { return _saved; }
    bool isSaving() const { return _saving; }
    QString errorText() const;

    // What the save button does: validate, build the map, check completeness, await
    // `onSave`, then close with the map.
    void save();

    // Escape, the close button and Cancel: no result, except while saving.
    void reject() override;

protected:
    QSize contentSize(QSize area) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Field;
    Async<void> runSave(JsonMap map);
    Async<void> fillPharmacist();
    void setSaving(bool saving);
    void setError(const QString &text);
    QString fieldText(const Field &field) const;

    ComplianceFieldsForm _form;
    OnSave _onSave;
    std::vector<Field> _fields;
    bool _saving = false;
    std::optional<JsonMap> _saved;

    QFrame *_card = nullptr;
    QScrollArea *_scroll = nullptr;
    QCheckBox *_verified = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_pharmacist = nullptr; // with a fillPharmacist hook: shown when the pharmacist is missing
    QPushButton *_close = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
};

// Opens the form over `context`'s window (a click outside does not close it) and finishes
// with the saved map, or with nothing when the user left by Cancel, the close button or
// Escape, or when the window went away.
QFuture<std::optional<JsonMap>> showComplianceFields(
    QWidget *context, ComplianceFieldsForm form, ComplianceFieldsDialog::OnSave onSave = {});

} // namespace tarvello
