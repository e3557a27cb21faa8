// The dialog in which one compliance register is read: its period, search, pages of 30,
// downloads, the statement template, and the bill or working report behind each row; and
// the dialog that shows that bill with its lines and correction audit.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "features/reports/domain/compliance_register_view_model.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QFuture>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace tarvello {

// What opens a register: the heading, its icon and colour, the reports screen's period
// label and the report id of the service's dispatch.
struct ComplianceRegisterRequest
{
    QColor color;
    QString icon;
    QString periodLabel;
    QString description;
    QString reportId;
    QString title;
    // The service to read through; a new one for the current shop when absent.
    std::shared_ptr<ComplianceReportsService> service;
    // Replaces the bounds of periodLabel (each bound that is set).
    std::optional<ComplianceRange> initialRange;
};

class ComplianceRegisterViewModal final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceRegisterViewModal)

public:
    using Rows = ComplianceReportsService::Rows;
    static constexpr int kWidth = 1200;

    // The reads and the statement import, each run off the UI thread by the dialog's
    // default; tests delay or fail them. Production: getReportRows then checkScope,
    // sourceDocument and importStatement.
    struct Deps
    {
        std::function<QFuture<Rows>(const QString &reportId, const ComplianceRange &range)> loadRows;
        std::function<QFuture<ComplianceSourceDocument>(const QString &kind, const QString &id)> sourceDocument;
        std::function<QFuture<void>(const QString &period, const QString &fileName, const Rows &records)>
            importStatement;

        static Deps of(std::shared_ptr<ComplianceReportsService> service);
    };

    // Shows the register over `context`'s window (Escape or a click outside closes it);
    // the future finishes when it closed.
    static QFuture<void> show(QWidget *context, ComplianceRegisterRequest request);
    static QFuture<void> show(QWidget *context, ComplianceRegisterRequest request, Deps deps);

    ComplianceRegisterViewModal(QWidget *context, ComplianceRegisterRequest request, std::optional<Deps> deps = {});
    ~ComplianceRegisterViewModal() override;

    // For tests and the shell: the state shown.
    bool isLoading() const { return _loading; }
    bool isExporting() const { return _exporting; }
    QString errorText() const { return _error; }
    const ComplianceRegisterRows &rows() const { return _rows; }
    ComplianceRange range() const { return _range; }
    const ComplianceRegisterRequest &request() const { return _request; }
    std::shared_ptr<ComplianceReportsService> service() const { return _service; }

    // A new load of the current range; an older one still running is dropped when it ends.
    void load();
    // Saves the filtered rows as "pdf", "xlsx", "csv" or "json".
    void download(const QString &format);
    void downloadTemplate();
    // Picks a reviewed statement file (JSON or CSV), reads it, asks for its period and
    // stores it as a new version; reloads once it is stored. A file that cannot be read
    // shows "Statement import failed: " and the reason; a refused import stays in the form.
    void importStatement();
    // Runs the action of the row at `index` of rows() ("Open bill", "Open working report").
    void openRow(int index);
    // Asks for a first and a last day, then loads that range.
    void pickPeriod();

    // The statement template's bytes.
    static QByteArray statementTemplate();

protected:
    QSize contentSize(QSize area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void message(const QString &text, bool failure);
    QString periodText() const { return compliancePeriodText(_range); }

    ComplianceRegisterRequest _request;
    std::shared_ptr<ComplianceReportsService> _service;
    Deps _deps;
    ComplianceRegisterRows _rows;
    ComplianceRegisterTableModel *_model = nullptr;
    ComplianceRange _range;
    bool _loading = true;
    bool _exporting = false;
    QString _error;
    int _loadCount = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    QLineEdit *_search = nullptr;
    QPushButton *_period = nullptr;
    QPushButton *_refresh = nullptr;
    QToolButton *_downloadMenu = nullptr;
    QLabel *_count = nullptr;
    QPushButton *_import = nullptr;
    QStackedWidget *_body = nullptr;
    QTableView *_table = nullptr;
    QLabel *_errorLabel = nullptr;
    QWidget *_pager = nullptr;
    QLabel *_pagerText = nullptr;
    QPushButton *_previous = nullptr;
    QPushButton *_next = nullptr;
};

// The stored bill behind a register row: its header fields, saved lines and correction
// audit; for a posted sale, the review of its recipient identity and of its prescription.
class SourceDocumentDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SourceDocumentDialog)

public:
    static constexpr int kWidth = 800;

    // `invoiceId` is the sale's id, none for a purchase.
    SourceDocumentDialog(QWidget *context, ComplianceSourceDocument document, std::optional<QString> invoiceId,
        std::shared_ptr<ComplianceReportsService> service);
    ~SourceDocumentDialog() override;

    static QString titleOf(const JsonMap &header);
    // "key with blanks: value" per non-null header entry but user_id, in stored order.
    static QStringList headerLines(const JsonMap &header);
    // The non-null entries of a line as "key: value", joined by "  ·  ".
    static QString lineText(const JsonMap &line);

    void reviewIdentity();
    void reviewPrescription();

protected:
    QSize contentSize(QSize area) const override;

private:
    ComplianceSourceDocument _document;
    std::optional<QString> _invoiceId;
    std::shared_ptr<ComplianceReportsService> _service;
};

} // namespace tarvello
