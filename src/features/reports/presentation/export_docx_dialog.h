// The sales register export dialog: the period options, a custom range with two date
// pickers, the count and total of the sales in the period, and the download.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/utils/json_map.h"
#include "features/reports/data/sales_report_docx_service.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace tarvello {

class ExportDocxDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportDocxDialog)

public:
    struct Deps
    {
        // Every invoice row of the account, newest first. Runs off the UI thread; throws
        // (what() is the reason) when the rows cannot be read.
        std::function<std::vector<JsonMap>()> loadInvoices;
        // Writes the document for the rows, the label and the bounds at `target` (empty:
        // the writer's own place). Runs off the UI thread; throws with the reason.
        std::function<SalesReportFile(const std::vector<JsonMap> &, const QString &, const std::optional<QDateTime> &,
            const std::optional<QDateTime> &, const QString &target)>
            writeReport;
        // The file name proposed for the register. Runs off the UI thread, with the load.
        std::function<QString()> suggestName;
        // Asks where the register goes, proposing `suggestedName`; nothing when the user
        // cancels. UI thread. Unset: nothing is asked.
        std::function<std::optional<QString>(const QString &suggestedName)> chooseTarget;
        // Shows the written file in its folder; whether it opened. UI thread.
        std::function<bool(const SalesReportFile &)> share;

        // The business database, the sales register writer, the file dialog and the
        // platform's sharing.
        static Deps production();
    };

    struct Option
    {
        const char *label;
        const char *icon;
    };
    static const std::vector<Option> &options();

    // Opens the dialog over `context`'s window on the reports page's period; returns at
    // once (the dialog is modal to that window and deletes itself when it closes).
    static ExportDocxDialog *show(QWidget *context, const QString &periodLabel,
        const std::optional<QDateTime> &periodStart, const std::optional<QDateTime> &periodEnd,
        Deps deps = Deps::production());

    ExportDocxDialog(QWidget *context, bool dark, const QString &periodLabel,
        const std::optional<QDateTime> &periodStart, const std::optional<QDateTime> &periodEnd, Deps deps);
    ~ExportDocxDialog() override;

    // The label the document gets for an option chosen on `today`: "Custom Period" for
    // the custom range, "Financial Year 2025-2026" for this financial year, else the option.
    static QString documentLabel(const QString &option, const QDate &today);
    // The rows whose date lies within the start's day and the end's day (both whole
    // days, inclusive), in the given order; every row when either bound is missing.
    static std::vector<JsonMap> matching(
        const std::vector<JsonMap> &rows, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

    QString selectedOption() const { return _selected; }
    std::optional<QDateTime> start() const { return _start; }
    std::optional<QDateTime> end() const { return _end; }
    bool isLoading() const { return _loading; }
    bool isExporting() const { return _exporting; }
    std::vector<JsonMap> filteredInvoices() const { return matching(_invoices, _start, _end); }

    // What the option chips, the date fields and the download button do.
    void selectOption(const QString &label);
    void pickCustomStartDate();
    void pickCustomEndDate();
    void exportDocx();

Q_SIGNALS:
    void invoicesLoaded();
    void exportEnded(bool succeeded);

protected:
    QSize contentSize(QSize area) const override;

private:
    void applyPresetDates(const QString &label);
    void loadInvoices();
    void refresh();
    QPushButton *chip(const QString &label) const;

    Deps _deps;
    bool _dark = false;
    QPointer<QWidget> _context;
    std::shared_ptr<bool> _alive;

    QString _selected = QStringLiteral("This Month");
    std::optional<QDateTime> _start;
    std::optional<QDateTime> _end;
    std::vector<JsonMap> _invoices;
    QString _suggestedName;
    bool _loading = true;
    bool _exporting = false;
    std::optional<QString> _loadError;

    QWidget *_card = nullptr;
    QList<QPushButton *> _chips;
    QWidget *_customBox = nullptr;
    QPushButton *_fromButton = nullptr;
    QPushButton *_toButton = nullptr;
    QLabel *_rangeLabel = nullptr;
    QLabel *_countLabel = nullptr;
    QLabel *_badge = nullptr;
    QPushButton *_closeButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    QPushButton *_downloadButton = nullptr;
};

// The reports page's entry: opens the dialog on the page's period.
void showExportDocxDialog(QWidget *context, const QString &periodLabel, const std::optional<QDateTime> &periodStart,
    const std::optional<QDateTime> &periodEnd);

} // namespace tarvello
